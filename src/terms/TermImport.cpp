/*
 * Imports a company's term file into a term run. A description (an ini file in the data root's
 * desc folder) says which fixed columns of each line feed which zone. readTermLines cuts each line
 * by that description, applies an optional edit mask, and collects per-line errors, duplicate
 * policies included. preselectLines then ticks the clean lines whose policy still has an
 * unvalidated line in the run. importLines writes the ticked lines' amounts into the run in one
 * transaction, adding missing policies first, and ImptTermeReport prints all, the ticked or the
 * unticked lines.
 */
#include "terms/TermImport.h"

#include "terms/TermLines.h"

#include "receipts/Accounts.h"
#include "store/Database.h"
#include "store/IniFile.h"
#include "store/StoreError.h"
#include "store/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlQuery>

namespace terms {

using store::Database;
using store::Money;
using store::refusal;

namespace {

// Zone names with special handling: the first two are text zones, and the third carries a fraction
// code rather than an amount.
const QString numberZone = QStringLiteral("NUM_POLICE");
const QString nameZone = QStringLiteral("NOM");
const QString fractionZone = QStringLiteral("FRAC");

// Text zones are kept as text; every other zone except FRAC is an amount.
bool isTextZone(const QString &zone) { return zone == numberZone || zone == nameZone; }

// A whole number written in the description; missing counts as 0.
std::optional<int> iniInt(const store::IniFile &ini, const QString &section, const QString &key)
{
    const QString text = ini.value(section, key).trimmed();
    if (text.isEmpty())
        return 0;
    bool ok = false;
    const int v = text.toInt(&ok);
    // Text that is not a whole number, such as "1.5" or "12a", gives no value, so readInt can
    // refuse it.
    return ok ? std::optional<int>(v) : std::nullopt;
}

QString descriptionError(const QString &section, const QString &what)
{
    return QStringLiteral("Description de fichier terme incorrecte, section [%1] : %2").arg(section, what);
}

// A missing key still gives 0; any unreadable text throws a refusal that quotes the section, the
// key and the text found.
int readInt(const store::IniFile &ini, const QString &section, const QString &key)
{
    const std::optional<int> v = iniInt(ini, section, key);
    if (!v)
        throw refusal(descriptionError(
            section, QStringLiteral("%1 « %2 » n'est pas un nombre entier.").arg(key, ini.value(section, key).trimmed())));
    return *v;
}

// An amount of a term file: "," or "." as decimal separator, an optional sign.
std::optional<Money> amountOf(const QString &text)
{
    QString t = text.trimmed();
    // Example: " 12,50 " becomes "12.50" before parsing; Money::parse decides what else is
    // accepted.
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return Money::parse(t);
}

// Maps an amount zone to its field on the line. Any zone not named here lands on index; callers
// reach it only with INDIC, because text zones and FRAC never get here.
Money &amountField(ImportLine &line, const QString &zone)
{
    if (zone == QLatin1String("PRIME_NETTE"))
        return line.netPremium;
    if (zone == QLatin1String("PRIME_TTC"))
        return line.premium;
    if (zone == QLatin1String("COMMISSION"))
        return line.commission;
    if (zone == QLatin1String("BONUS"))
        return line.bonus;
    return line.index;
}

// A line's errors build up in one text, separated by spaces.
void addError(ImportLine &line, const QString &reason)
{
    if (!line.error.isEmpty())
        line.error += QLatin1Char(' ');
    line.error += reason;
}

}  // namespace

// The zones a description may name, in a fixed order; parseImportDescription refuses any other
// zone.
const QStringList &importZones()
{
    static const QStringList zones{numberZone,
                                   QStringLiteral("PRIME_NETTE"),
                                   QStringLiteral("PRIME_TTC"),
                                   QStringLiteral("COMMISSION"),
                                   QStringLiteral("BONUS"),
                                   QStringLiteral("INDIC"),
                                   nameZone,
                                   fractionZone};
    return zones;
}

// ---------------------------------------------------------------------------------------
// The description

ImportDescription parseImportDescription(const store::IniFile &ini)
{
    const QString common = QStringLiteral("COMMON");
    ImportDescription d;
    const int count = readInt(ini, common, QStringLiteral("NbChamps"));
    d.skipLines = readInt(ini, common, QStringLiteral("NbSkipLine"));
    // Both counts are read before either is checked, so a non-numeric NbSkipLine is reported ahead
    // of a negative NbChamps.
    if (count < 0)
        throw refusal(descriptionError(common, QStringLiteral("NbChamps ne peut être négatif.")));
    if (d.skipLines < 0)
        throw refusal(descriptionError(common, QStringLiteral("NbSkipLine ne peut être négatif.")));
    bool hasNumber = false;
    // Sections are named CHAMPS1 to CHAMPS<NbChamps>. Unused ones are still appended so fields
    // keeps the section numbering, and only Use equal to 1 marks a field as used.
    for (int n = 1; n <= count; ++n) {
        ImportField f;
        f.section = QStringLiteral("CHAMPS%1").arg(n);
        f.used = ini.value(f.section, QStringLiteral("Use")).trimmed() == QLatin1String("1");
        if (!f.used) {
            d.fields.append(f);
            continue;
        }
        // Type N marks a numeric field; any other Type, or none, makes the field text.
        f.numeric = ini.value(f.section, QStringLiteral("Type")).trimmed().toUpper() == QLatin1String("N");
        f.start = readInt(ini, f.section, QStringLiteral("Start"));
        f.size = readInt(ini, f.section, QStringLiteral("Size"));
        f.format = ini.value(f.section, QStringLiteral("Format")).trimmed();
        f.zone = ini.value(f.section, QStringLiteral("Zone")).trimmed().toUpper();
        // Start is 1-based: readTermLines cuts from index Start - 1.
        if (f.start < 1)
            throw refusal(descriptionError(f.section, QStringLiteral("Start doit valoir au moins 1 (lu : %1).").arg(f.start)));
        if (f.size < 1)
            throw refusal(descriptionError(f.section, QStringLiteral("Size doit valoir au moins 1 (lu : %1).").arg(f.size)));
        if (!importZones().contains(f.zone))
            throw refusal(descriptionError(
                f.section, QStringLiteral("zone « %1 » inconnue (attendu : %2).")
                               .arg(ini.value(f.section, QStringLiteral("Zone")).trimmed(),
                                    importZones().join(QStringLiteral(", ")))));
        // A number cannot feed the policy number or the name. An amount zone may still be typed as
        // text; it is then parsed once the line is cut.
        if (f.numeric && isTextZone(f.zone))
            throw refusal(descriptionError(f.section, QStringLiteral("le type N ne convient pas à la zone %1.").arg(f.zone)));
        hasNumber = hasNumber || f.zone == numberZone;
        d.fields.append(f);
    }
    // A description with no used NUM_POLICE field is refused as a whole.
    if (!hasNumber)
        throw refusal(descriptionError(common, QStringLiteral("aucun champ utilisé ne donne la zone NUM_POLICE.")));
    return d;
}

QString descriptionFolder(const QString &dataRoot) { return QDir(dataRoot).filePath(QStringLiteral("desc")); }

QStringList importDescriptions(const QString &dataRoot)
{
    QStringList names;
    const QDir folder(descriptionFolder(dataRoot));
    // Only readable files whose suffix is ini, in any case, are listed, sorted by name without
    // regard to case and shown without the suffix. completeBaseName keeps inner dots, so a.b.ini
    // lists as a.b.
    for (const QFileInfo &fi : folder.entryInfoList(QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase))
        if (fi.suffix().compare(QLatin1String("ini"), Qt::CaseInsensitive) == 0)
            names << fi.completeBaseName();
    return names;
}

ImportDescription readImportDescription(const QString &dataRoot, const QString &name)
{
    QString file = name.trimmed();
    // Only a file of the folder itself: no separator, no parent, nothing hidden.
    if (file.isEmpty() || file.contains(QLatin1Char('/')) || file.contains(QLatin1Char('\\'))
        || file.startsWith(QLatin1Char('.')))
        throw refusal(QStringLiteral("Nom de description incorrect : « %1 ».").arg(name));
    // The suffix is added unless it is already given, in any case, so "X" and "X.INI" name the
    // same file.
    if (!file.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive))
        file += QStringLiteral(".ini");
    const QDir folder(descriptionFolder(dataRoot));
    QString path = folder.filePath(file);
    // When several entries match without regard to case, the last one in the listing wins, because
    // the loop does not stop.
    if (!QFileInfo::exists(path))
        // The old system's files may differ in case from the name typed.
        for (const QFileInfo &fi : folder.entryInfoList(QDir::Files))
            if (fi.fileName().compare(file, Qt::CaseInsensitive) == 0)
                path = fi.filePath();
    if (!QFileInfo(path).isFile())
        throw refusal(QStringLiteral("La description « %1 » n'existe pas dans le dossier %2.")
                          .arg(file, QDir::toNativeSeparators(folder.path())));
    store::IniFile ini;
    if (!ini.load(path))
        throw refusal(QStringLiteral("Impossible de lire la description « %1 ».").arg(file));
    return parseImportDescription(ini);
}

// ---------------------------------------------------------------------------------------
// Edit masks

QString applyEditMask(const QString &mask, const QString &value)
{
    // The mask proper ends at the first ";" that is not escaped; then come the "keep
    // literals" flag and the blank character (blanks come out as spaces here).
    struct Slot {
        // One output position: an input cell takes a character of the value, and any other cell
        // prints its literal.
        bool input = false;
        QChar literal;
        int caseMode = 0;   // 1 upper, -1 lower
    };
    QList<Slot> cells;
    // Set by "!": a short value is pushed to the right end of the input cells.
    bool rightAlign = false;
    // Case set by ">" or "<" applies to every input cell that follows until it is changed; "<>"
    // turns it off.
    int caseMode = 0;
    qsizetype i = 0;
    for (; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        if (c == QLatin1Char(';'))
            break;
        // A backslash makes the next character a literal, even a mask letter; a backslash at the
        // very end adds nothing.
        if (c == QLatin1Char('\\')) {
            if (++i < mask.size())
                cells.append({false, mask.at(i), 0});
            continue;
        }
        switch (c.unicode()) {
        case '!':
            rightAlign = true;
            break;
        case '>':
            caseMode = 1;
            break;
        case '<':
            if (i + 1 < mask.size() && mask.at(i + 1) == QLatin1Char('>')) {
                caseMode = 0;
                ++i;
            } else {
                caseMode = -1;
            }
            break;
        // Whatever kind of character each mask letter asks for, it takes any character here; only
        // its position and its case mode count.
        case 'L': case 'l': case 'A': case 'a': case 'C': case 'c': case '0': case '9': case '#':
            cells.append({true, {}, caseMode});
            break;
        case '_':
            cells.append({false, QLatin1Char(' '), 0});
            break;
        default:
            cells.append({false, c, 0});
        }
    }
    const QStringList options = mask.mid(i + 1).split(QLatin1Char(';'));
    // With no ";" the value is taken to carry the literals; otherwise only an option "0" says it
    // lacks them. Example: with mask "00/00", both "12/34" and "1234" give "12/34", because a "/"
    // in the value is skipped only where it matches.
    const bool keepLiterals = i >= mask.size() || options.value(0).trimmed() != QLatin1String("0");

    // Fills the cells, the first `blanks` input cells left blank; gives the text and the
    // number of value characters put into input cells.
    const auto fill = [&](int blanks, int *used) {
        QString out;
        qsizetype v = 0;
        int skipped = 0;
        *used = 0;
        for (const Slot &s : cells) {
            if (!s.input) {
                // A value that carries the mask's literals has them where they belong.
                if (keepLiterals && skipped >= blanks && v < value.size() && value.at(v) == s.literal)
                    ++v;
                out += s.literal;
                continue;
            }
            // Blank cells are the leading input cells left empty for right alignment; literals
            // before and between them still print.
            if (skipped < blanks) {
                ++skipped;
                out += QLatin1Char(' ');
                continue;
            }
            // A value shorter than the mask leaves the remaining input cells as spaces; extra
            // value characters are dropped.
            if (v >= value.size()) {
                out += QLatin1Char(' ');
                continue;
            }
            const QChar ch = value.at(v++);
            out += s.caseMode > 0 ? ch.toUpper() : s.caseMode < 0 ? ch.toLower() : ch;
            ++*used;
        }
        return out;
    };
    int used = 0;
    QString text = fill(0, &used);
    // Right alignment refills the cells with as many leading blanks as there are unused input
    // cells. Example: mask "!000;0;_" with value "12" first gives "12 " (2 of 3 cells used), then
    // " 12"; readTermLines turns the space into a zero, giving "012".
    if (rightAlign) {
        int inputs = 0;
        for (const Slot &s : cells)
            inputs += s.input ? 1 : 0;
        if (used < inputs) {
            int again = 0;
            text = fill(inputs - used, &again);
        }
    }
    return text;
}

// Turns a file's fraction code into the fraction value as the switch lists: codes 1, 2 and 6 keep
// their value, 3 gives 4, 4 gives 12 and 7 gives 3. Non-numeric text and every other code give 0.
int fractionFromCode(const QString &code)
{
    bool ok = false;
    const int c = code.trimmed().toInt(&ok);
    if (!ok)
        return 0;
    switch (c) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 4;
    case 4: return 12;
    case 6: return 6;
    case 7: return 3;
    default: return 0;   // 5, 8, 9 and unknown codes
    }
}

// ---------------------------------------------------------------------------------------
// Reading a term file

QList<ImportLine> readTermLines(const ImportDescription &description, const QByteArray &bytes)
{
    // skipLines counts physical lines from the top, blank ones included, and lineNumber stays
    // 1-based over the whole file.
    const QStringList texts = store::splitLines(store::decodeText(bytes));
    QList<ImportLine> lines;
    for (qsizetype n = description.skipLines; n < texts.size(); ++n) {
        const QString &text = texts.at(n);
        // Blank lines after the skipped ones are dropped without an error.
        if (text.trimmed().isEmpty())
            continue;
        ImportLine line;
        line.lineNumber = int(n + 1);
        QHash<QString, QString> textOf;   // zone -> text built by appending
        QHash<QString, bool> addedTo;     // numeric zones that received a number
        QStringList problems;
        for (const ImportField &f : description.fields) {
            if (!f.used)
                continue;
            const bool amountZone = !isTextZone(f.zone) && f.zone != fractionZone;
            // Only amount zones need the line to reach Start. A short line just gives an empty
            // policy number, name or fraction, and an empty policy number is reported below.
            if (amountZone && text.size() < f.start) {
                problems << QStringLiteral("ligne trop courte pour %1 (%2).").arg(f.zone, f.section);
                continue;
            }
            // Each field is cut by its 1-based Start and its Size, then trimmed and upper-cased
            // before any mask is applied.
            QString value = text.mid(f.start - 1, f.size).trimmed().toUpper();
            // A blank value stays blank: masked, it would become a run of zeros that
            // looks like a policy number or an amount.
            if (!f.format.isEmpty() && !value.isEmpty())
                value = applyEditMask(f.format, value).replace(QLatin1Char(' '), QLatin1Char('0'));
            if (f.zone == fractionZone) {
                // Several FRAC fields add up their converted codes; an unreadable code adds 0
                // without an error.
                line.fraction += fractionFromCode(value);
                continue;
            }
            if (f.numeric) {
                if (value.trimmed().isEmpty())
                    continue;   // a blank amount is no amount: 0
                const std::optional<Money> m = amountOf(value);
                if (!m) {
                    problems << QStringLiteral("montant illisible pour %1 (%2) : « %3 ».").arg(f.zone, f.section, value);
                    continue;
                }
                // Several numeric fields for the same zone add up.
                amountField(line, f.zone) += *m;
                addedTo[f.zone] = true;
            } else {
                // Text fields of one zone are joined in field order, so a number split over
                // columns comes back whole: "12" then "50" gives "1250".
                textOf[f.zone] += value;
            }
        }
        line.policy = textOf.value(numberZone).trimmed();
        line.nom = textOf.value(nameZone).trimmed();
        // Amounts given as text sections: read once the text is whole.
        for (auto it = textOf.cbegin(); it != textOf.cend(); ++it) {
            // Only amount zones given as text reach amountOf here; a blank one stays 0.
            if (isTextZone(it.key()) || it.value().trimmed().isEmpty())
                continue;
            const std::optional<Money> m = amountOf(it.value());
            if (!m)
                problems << QStringLiteral("montant illisible pour %1 : « %2 ».").arg(it.key(), it.value().trimmed());
            else
                amountField(line, it.key()) += *m;
        }
        // A missing policy number is listed first among the line's problems.
        if (line.policy.isEmpty())
            problems.prepend(QStringLiteral("numéro de police absent."));
        // Each problem's first letter is capitalised as it is added to the line.
        for (const QString &p : problems)
            addError(line, p.at(0).toUpper() + p.mid(1));
        lines.append(line);
    }
    // The same policy twice: the user must choose, none is taken by default.
    QHash<QString, QList<int>> byPolicy;
    // Duplicates are found by comparing policy numbers without regard to case; lines without a
    // number are left out.
    for (int k = 0; k < lines.size(); ++k)
        if (!lines.at(k).policy.isEmpty())
            byPolicy[lines.at(k).policy.toUpper()].append(k);
    for (const QList<int> &same : std::as_const(byPolicy)) {
        if (same.size() < 2)
            continue;
        QStringList numbers;
        for (int k : same)
            numbers << QString::number(lines.at(k).lineNumber);
        for (int k : same)
            addError(lines[k], QStringLiteral("Police présente plusieurs fois dans le fichier (lignes %1).")
                                   .arg(numbers.join(QStringLiteral(", "))));
    }
    return lines;
}

QList<ImportLine> readTermFile(const ImportDescription &description, const QString &path)
{
    QFile file(path);
    // A missing path, a folder, or a file that cannot be opened all give the same refusal.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        throw refusal(QStringLiteral("Impossible de lire le fichier « %1 ».").arg(QDir::toNativeSeparators(path)));
    return readTermLines(description, file.readAll());
}

int preselectLines(Database &db, const RunMonth &month, QList<ImportLine> &lines)
{
    openRun(db, month);
    QSet<QString> pending;
    // The run's QUITERM lines not yet validated (VALIDE null or 0) give the set of policies still
    // waiting, trimmed and upper-cased.
    QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_POLICE FROM %1 WHERE COALESCE(VALIDE, 0) = 0").arg(month.table("QUITERM")));
    while (q.next())
        pending.insert(q.value(0).toString().trimmed().toUpper());
    int ticked = 0;
    for (ImportLine &line : lines) {
        // Every line is reset: it is ticked only if it has no error and its policy is pending. The
        // function returns the count of ticked lines.
        line.ticked = line.error.isEmpty() && pending.contains(line.policy.toUpper());
        ticked += line.ticked ? 1 : 0;
    }
    return ticked;
}

// ---------------------------------------------------------------------------------------
// Import

QString importedMessage(int imported) { return QStringLiteral("%1 terme(s) importé(s)").arg(imported); }

QString cannotAddMessage(const QString &policy) { return QStringLiteral("Impossible d'ajouter la police n°%1").arg(policy); }

ImportResult importLines(Database &db, const RunMonth &month, const QList<ImportLine> &lines)
{
    receipts::requireAccountingWrite();
    openRun(db, month);
    // Any ticked line in error refuses the whole import before the transaction starts, so nothing
    // is written.
    for (const ImportLine &line : lines)
        if (line.ticked && !line.error.isEmpty())
            throw refusal(QStringLiteral("La ligne %1 du fichier (police %2) est en erreur et ne peut être importée : %3")
                              .arg(line.lineNumber)
                              .arg(line.policy.isEmpty() ? QStringLiteral("?") : line.policy, line.error));
    ImportResult r;
    const QString quiterm = month.table("QUITERM");
    // All writes, added policies included, share one transaction, committed after the last line.
    store::Transaction tx(db, {month.name(), QStringLiteral("polices"), QStringLiteral("codes_cab")});
    const QString findPending = QStringLiteral("SELECT NUM_SERIE, COALESCE(S, 0), ANC_PRIME_TTC FROM %1"
                                               " WHERE NUM_POLICE = ? COLLATE FR AND COALESCE(VALIDE, 0) = 0")
                                    .arg(quiterm);
    for (const ImportLine &line : lines) {
        if (!line.ticked)
            continue;
        // Looks up the policy's unvalidated line in the run; its S column shows whether an import
        // already filled it.
        QSqlQuery q = db.exec(findPending, {line.policy});
        if (!q.next()) {
            // Added as by hand, unless the policy is unknown or its line is already validated.
            const bool inRun = db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE NUM_POLICE = ? COLLATE FR").arg(quiterm),
                                         {line.policy})
                                   .toInt()
                               > 0;
            // A line that exists but was not found as pending is validated, and it is not
            // reopened; a policy that cannot be read is refused the same way.
            if (inRun || !readPolicySource(db, line.policy, month)) {
                r.messages << cannotAddMessage(line.policy);
                continue;
            }
            // After the policy is added, its new run line is looked up again so the update below
            // has its NUM_SERIE.
            addPolicy(db, month, line.policy);
            ++r.added;
            q = db.exec(findPending, {line.policy});
            if (!q.next()) {
                r.messages << cannotAddMessage(line.policy);
                continue;
            }
        }
        const int id = q.value(0).toInt();
        // A line with S set was already filled by an import; it is counted as unchanged rather
        // than overwritten.
        if (q.value(1).toInt() != 0) {
            ++r.unchanged;
            continue;
        }
        const Money previous = receipts::moneyOf(q.value(2));
        // Stores the file's amounts, derives the company net from the premium and the commission,
        // and the rise from the former premium. S is set to 1, so a second import leaves the line
        // alone. INDIC gets the index as text with two decimals, INDICE as a number.
        db.exec(QStringLiteral("UPDATE %1 SET PRIME_NETTE = ?, PRIME_TTC = ?, COMMISSION = ?, BONUS = ?, INDIC = ?,"
                               " INDICE = ?, NETCIE = ?, POURCEN_AUGM = ?, S = 1 WHERE NUM_SERIE = ?")
                    .arg(quiterm),
                {line.netPremium.toDouble(), line.premium.toDouble(), line.commission.toDouble(), line.bonus.toDouble(),
                 line.index.toString(2), line.index.toDouble(), companyNetOf(line.premium, line.commission).toDouble(),
                 riseOf(line.premium, previous), id});
        ++r.imported;
    }
    tx.commit();
    return r;
}

// ---------------------------------------------------------------------------------------
// Listing

ImptTermeReport::ImptTermeReport(Database &db, const QList<ImportLine> &lines, Which which)
    : m_lines(lines), m_which(which)
{
    parameters().set(QStringLiteral("firm"), printing::firmName(db));
    // The period parameter is set empty.
    parameters().set(QStringLiteral("period"), QString());
}

printing::ReportLayout ImptTermeReport::layout() const
{
    using printing::CellFormat;
    printing::ReportLayout l;
    l.title = QStringLiteral("Importation Terme");
    l.subtitle = m_which == Which::All       ? QStringLiteral("Toutes les quittances")
                 : m_which == Which::Ticked ? QStringLiteral("Quittances cochées")
                                            : QStringLiteral("Quittances décochées");
    l.orientation = QPageLayout::Landscape;
    l.columns = {
        {QStringLiteral("Police"), 1.1, CellFormat::Text, true},
        {QStringLiteral("Prime nette"), 0.8, CellFormat::Amount},
        {QStringLiteral("Prime ttc"), 0.8, CellFormat::Amount},
        {QStringLiteral("Com."), 0.7, CellFormat::Amount},
        {QStringLiteral("Bonus"), 0.6, CellFormat::Amount},
        {QStringLiteral("Indice"), 0.6, CellFormat::Amount},
        {QStringLiteral("S"), 0.3},
        {QStringLiteral("Frac."), 0.4},
        {QStringLiteral("Nom"), 1.5, CellFormat::Text, true},
        {QStringLiteral("Erreur"), 2.2, CellFormat::Text, true},
    };
    // Totals are kept for the net premium, the premium with taxes and the commission, counting
    // columns from 0.
    l.summedColumns = {1, 2, 3};
    l.grandTotal = [](int count) { return QStringLiteral("%1 quittance(s)").arg(count); };
    l.emptyText = QStringLiteral("Aucune quittance à imprimer");
    return l;
}

std::unique_ptr<printing::RowSource> ImptTermeReport::rows()
{
    std::vector<printing::Row> rows;
    for (const ImportLine &line : std::as_const(m_lines)) {
        // All keeps every line; Ticked and Unticked filter on each line's tick as it stands.
        if ((m_which == Which::Ticked && !line.ticked) || (m_which == Which::Unticked && line.ticked))
            continue;
        // The S column shows Vrai or Faux from the line's tick, not from the run's S flag.
        rows.push_back({line.policy, line.netPremium.toDouble(), line.premium.toDouble(), line.commission.toDouble(),
                        line.bonus.toDouble(), line.index.toDouble(),
                        line.ticked ? QStringLiteral("Vrai") : QStringLiteral("Faux"), line.fraction, line.nom,
                        line.error});
    }
    return std::make_unique<printing::ListRowSource>(std::move(rows));
}

}  // namespace terms
