/*
 * Reads and writes saved query definitions as ini files. readStateFile loads the file through
 * store::IniFile and checks every key, section by section, into a fresh QueryDefinition. It
 * assigns that to the caller's definition only after every check passes, so a refusal leaves the
 * caller's definition untouched. writeStateFile starts from the existing file's keys when it can
 * read them, overwrites the keys it owns, and writes through QSaveFile. The old file therefore
 * stays in place until the new one is committed. Invalid UTF-8 in the old file selects
 * Windows-1252 for the output when every character fits.
 */
#include "quarvel/StateFile.h"

#include "quarvel/FilterFormula.h"
#include "quarvel/Reachable.h"
#include "store/IniFile.h"
#include "store/TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace quarvel {

namespace {

const QString Infos = QStringLiteral("INFOS");
const QString Select = QStringLiteral("SELECT");
const QString Order = QStringLiteral("ORDER");
const QString Where = QStringLiteral("WHERE");
const QString Commun = QStringLiteral("COMMUN");

// Reading refuses a larger file. Writing does not merge an existing file larger than this, so that
// file's other keys are not kept.
constexpr qint64 MaxFileSize = 4 * 1024 * 1024;

StateFileResult refused(const QString &section, const QString &key, const QString &reason)
{
    return {false, QStringLiteral("Etat refusé : la clé %1 de la section [%2] %3.").arg(key, section, reason)};
}

// A whole number in [low, high] read from the file, or the default when the key is absent.
bool readNumber(const store::IniFile &ini, const QString &section, const QString &key, int low, int high,
                int defaultValue, int *value)
{
    // An absent key gives the default. A present value that is empty, not a whole number, or
    // outside [low, high] fails, and *value is then left unchanged.
    if (!ini.contains(section, key)) {
        *value = defaultValue;
        return true;
    }
    bool ok = false;
    const int n = ini.value(section, key).trimmed().toInt(&ok);
    if (!ok || n < low || n > high)
        return false;
    *value = n;
    return true;
}

// Characters Windows-1252 puts at 0x80..0x9F (0 where it has none).
constexpr char16_t cp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                     0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// The text in Windows-1252; false when a character has no place in it.
bool encodeWindows1252(const QString &text, QByteArray *out)
{
    out->clear();
    out->reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Code points below 0x80, and those from 0xA0 to 0xFF, are written as the same byte. Any
        // other code point must be found in the table, where entry i becomes byte 0x80 + i. A zero
        // entry can never match, since code point zero is taken by the first branch.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out->append(char(u));
            continue;
        }
        int found = -1;
        for (int i = 0; i < 32 && found < 0; ++i)
            if (cp1252High[i] == u)
                found = i;
        // A single character outside the encoding fails the whole text; the caller then writes
        // UTF-8 instead.
        if (found < 0)
            return false;
        out->append(char(0x80 + found));
    }
    return true;
}

}  // namespace

QString withStateExtension(const QString &path)
{
    // The comparison is case-sensitive, so "a.ESX" becomes "a.ESX.esx".
    return path.endsWith(QLatin1String(".esx")) ? path : path + QStringLiteral(".esx");
}

StateFileResult readStateFile(const QString &path, QueryDefinition &definition)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return {false, QStringLiteral("Le fichier « %1 » est introuvable.").arg(info.fileName())};
    // The size is checked before loading, so an oversized file is never parsed.
    if (info.size() > MaxFileSize)
        return {false, QStringLiteral("Etat refusé : le fichier « %1 » est trop grand.").arg(info.fileName())};
    store::IniFile ini;
    if (!ini.load(path))
        return {false, QStringLiteral("Le fichier « %1 » ne peut pas être lu.").arg(info.fileName())};

    QueryDefinition read;
    read.fileName = path;
    read.name = ini.value(Infos, QStringLiteral("Name"));
    if (!readNumber(ini, Infos, QStringLiteral("Decimal"), 0, QueryDefinition::MaxDecimals,
                    QueryDefinition::DefaultDecimals, &read.decimals))
        return refused(Infos, QStringLiteral("Decimal"), QStringLiteral("n'est pas un nombre de décimales de 0 à 8"));

    int count = 0;
    if (!readNumber(ini, Select, QStringLiteral("Count"), 0, QueryDefinition::MaxColumns, 0, &count))
        return refused(Select, QStringLiteral("Count"),
                       QStringLiteral("n'est pas un nombre de colonnes de 0 à %1").arg(QueryDefinition::MaxColumns));
    for (int i = 0; i < count; ++i) {
        const QString n = QString::number(i);
        ColumnDefinition c;
        // Names are trimmed and lowered before the checks, so " Clients " is kept as "clients".
        c.database = ini.value(Select, QStringLiteral("DBN") + n).trimmed().toLower();
        c.table = ini.value(Select, QStringLiteral("TBN") + n).trimmed().toLower();
        c.field = ini.value(Select, QStringLiteral("FDN") + n).trimmed().toLower();
        c.title = ini.value(Select, QStringLiteral("TITLE") + n);
        c.function = ini.value(Select, QStringLiteral("FUNC") + n);
        // Names must be plain identifiers; one the catalogue no longer knows still loads
        // (the statement then says so), but the hidden database never does.
        if (!isIdentifier(c.database) || c.database == QLatin1String("login"))
            return refused(Select, QStringLiteral("DBN") + n, QStringLiteral("ne nomme pas une base accessible"));
        if (!isIdentifier(c.table))
            return refused(Select, QStringLiteral("TBN") + n, QStringLiteral("ne nomme pas une table"));
        if (!isIdentifier(c.field))
            return refused(Select, QStringLiteral("FDN") + n, QStringLiteral("ne nomme pas un champ"));
        if (!Function::isKnown(c.function))
            return refused(Select, QStringLiteral("FUNC") + n, QStringLiteral("n'est pas une fonction connue"));
        if (!c.title.isEmpty() && !isPlainTitle(c.title))
            return refused(Select, QStringLiteral("TITLE") + n,
                           QStringLiteral("n'est pas un titre admis (lettres, chiffres et « _ » seulement)"));
        if (c.title.size() > 128)
            return refused(Select, QStringLiteral("TITLE") + n, QStringLiteral("est trop long"));
        // A missing SIZEi gives width 64, and 0 is accepted.
        if (!readNumber(ini, Select, QStringLiteral("SIZE") + n, 0, 10000, 64, &c.width))
            return refused(Select, QStringLiteral("SIZE") + n, QStringLiteral("n'est pas une largeur"));
        read.columns.push_back(c);
    }
    // Every refusal above happens before this reordering, so the key numbers in messages follow
    // the file's order.
    read.putUniqueColumnsFirst();

    // count is reused for the sort entries, which are capped by MaxSorts.
    if (!readNumber(ini, Order, QStringLiteral("Count"), 0, QueryDefinition::MaxSorts, 0, &count))
        return refused(Order, QStringLiteral("Count"),
                       QStringLiteral("n'est pas un nombre de tris de 0 à %1").arg(QueryDefinition::MaxSorts));
    for (int i = 0; i < count; ++i) {
        const QString n = QString::number(i);
        SortEntry s;
        s.column = ini.value(Order, QStringLiteral("CHPS") + n).trimmed();
        const QString direction = ini.value(Order, QStringLiteral("ODR") + n).trimmed();
        // An empty CHPSi is kept as a sort entry with an empty column. A non-empty one must have
        // two or three parts, each an identifier. Only a three-part name is refused when its first
        // part is login, in any case.
        if (!s.column.isEmpty()) {
            const QStringList parts = s.column.split(QLatin1Char('.'));
            bool plain = parts.size() == 2 || parts.size() == 3;
            for (const QString &p : parts)
                plain = plain && isIdentifier(p);
            if (!plain || (parts.size() == 3 && parts[0].compare(QLatin1String("login"), Qt::CaseInsensitive) == 0))
                return refused(Order, QStringLiteral("CHPS") + n, QStringLiteral("ne nomme pas une colonne"));
        }
        // A direction is required. A missing ODRi trims to empty, which is neither asc nor desc,
        // so the file is refused.
        if (direction.compare(QLatin1String("desc"), Qt::CaseInsensitive) == 0)
            s.descending = true;
        else if (direction.compare(QLatin1String("asc"), Qt::CaseInsensitive) != 0)
            return refused(Order, QStringLiteral("ODR") + n, QStringLiteral("n'est ni « asc » ni « desc »"));
        read.sorts.push_back(s);
    }

    const QString filter = ini.value(Where, QStringLiteral("RQ"));
    if (!filter.trimmed().isEmpty()) {
        // The prefix must be "WHERE " with exactly one space, in any case. Only the text after its
        // six characters is checked, while the filter is stored with its prefix as written.
        if (!filter.startsWith(QLatin1String("WHERE "), Qt::CaseInsensitive))
            return refused(Where, QStringLiteral("RQ"), QStringLiteral("ne commence pas par « WHERE »"));
        const QString reason = checkFormula(filter.mid(6));
        if (!reason.isEmpty())
            return refused(Where, QStringLiteral("RQ"), QStringLiteral("n'est pas un filtre admis : ") + reason);
        read.filter = filter;
    }

    read.fontName = ini.value(Commun, QStringLiteral("FONTNAME")).trimmed();
    if (read.fontName.isEmpty())
        read.fontName = QueryDefinition::DefaultFontName;
    // An absent FONTSIZE gives the default; a present one must be from 4 to 40.
    if (!readNumber(ini, Commun, QStringLiteral("FONTSIZE"), 4, 40, QueryDefinition::DefaultFontSize, &read.fontSize))
        return refused(Commun, QStringLiteral("FONTSIZE"), QStringLiteral("n'est pas une taille de 4 à 40"));

    definition = std::move(read);
    return {true, {}};
}

StateFileResult writeStateFile(const QString &path, const QueryDefinition &definition)
{
    store::IniFile ini;
    bool oldEncoding = false;
    // An existing file that cannot be opened, or is too large, is ignored. The ini then starts
    // empty and the output is UTF-8.
    if (QFileInfo::exists(path)) {
        QFile existing(path);
        if (existing.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = existing.read(MaxFileSize + 1);
            if (bytes.size() <= MaxFileSize) {
                ini = store::IniFile::fromText(store::decodeText(bytes));
                oldEncoding = !store::isValidUtf8(bytes);
            }
        }
    }
    // set returns ini.setValue's result, and each && chain below stops at the first failure.
    const auto set = [&ini](const QString &section, const QString &key, const QString &value) {
        // A line break cannot be held by the format: it becomes a space.
        QString v = value;
        v.replace(QLatin1String("\r\n"), QLatin1String(" ")).replace(QLatin1Char('\n'), QLatin1Char(' '));
        v.replace(QLatin1Char('\r'), QLatin1Char(' '));
        return ini.setValue(section, key, v);
    };
    // Count is written from the current sizes. Numbered keys left over from a longer earlier list
    // stay in the file, but reading only looks below Count, so they are never read.
    bool ok = set(Infos, QStringLiteral("Name"), definition.name)
              && set(Infos, QStringLiteral("Decimal"), QString::number(definition.decimals))
              && set(Select, QStringLiteral("Count"), QString::number(definition.columns.size()));
    for (std::size_t i = 0; ok && i < definition.columns.size(); ++i) {
        const ColumnDefinition &c = definition.columns[i];
        const QString n = QString::number(i);
        ok = set(Select, QStringLiteral("DBN") + n, c.database) && set(Select, QStringLiteral("TBN") + n, c.table)
             && set(Select, QStringLiteral("FDN") + n, c.field)
             && set(Select, QStringLiteral("SIZE") + n, QString::number(c.width))
             && set(Select, QStringLiteral("TITLE") + n, c.title) && set(Select, QStringLiteral("FUNC") + n, c.function);
    }
    ok = ok && set(Order, QStringLiteral("Count"), QString::number(definition.sorts.size()));
    for (std::size_t i = 0; ok && i < definition.sorts.size(); ++i) {
        const QString n = QString::number(i);
        ok = set(Order, QStringLiteral("CHPS") + n, definition.sorts[i].column)
             && set(Order, QStringLiteral("ODR") + n,
                    definition.sorts[i].descending ? QStringLiteral("desc") : QStringLiteral("asc"));
    }
    // An empty filter writes an empty RQ, which reading treats as no filter.
    ok = ok && set(Where, QStringLiteral("RQ"), definition.filter)
         && set(Commun, QStringLiteral("FONTNAME"), definition.fontName)
         && set(Commun, QStringLiteral("FONTSIZE"), QString::number(definition.fontSize));
    const QString failure = QStringLiteral("L'état ne peut pas être enregistré dans « %1 ».").arg(QFileInfo(path).fileName());
    if (!ok)
        return {false, failure};

    QByteArray bytes;
    // UTF-8 is used for a new file, for a file already in UTF-8, and for an old file whose text
    // now holds a character Windows-1252 lacks.
    if (!oldEncoding || !encodeWindows1252(ini.toText(), &bytes))
        bytes = ini.toText().toUtf8();
    QSaveFile file(path);
    // On a failed or short write, cancelWriting drops the temporary file and the existing file
    // stays as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return {false, failure};
    }
    // commit replaces the target only now, once every byte has been written.
    if (!file.commit())
        return {false, failure};
    return {true, {}};
}

}  // namespace quarvel
