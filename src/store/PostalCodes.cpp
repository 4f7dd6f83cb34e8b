/*
 * Loads the town and postal-code list from two line files, checks that the index names every pair
 * once, and keeps two sorted views of it: m_entries in folded-town order, and m_byCode, a
 * permutation of entry positions in folded code-then-town order, with m_rankOfEntry as its
 * inverse. Both load and write sort the entries by town first and then call buildOrders, which
 * derives both code-order lists from those entries. The searches are lower_bound calls over one of
 * the two orders on the folded keys. The check and listing methods then look at neighbouring
 * positions, where equal keys sit side by side, to tell one match from several.
 */
#include "store/PostalCodes.h"

#include "store/FrenchText.h"
#include "store/TextFile.h"

#include <QDir>
#include <QSaveFile>

#include <algorithm>
#include <numeric>

namespace store {

namespace {

// The file of that name in the folder, whatever the case of its name; the name as given
// when there is none yet.
QString findFile(const QString &folder, const QString &name)
{
    // Listing the folder and comparing names without case finds the file whatever its case; hidden
    // and system files are listed too, so such a file is not passed over.
    const QDir dir(folder);
    const QStringList present = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &entry : present) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    // With no match the name is used as given, so write creates the file under exactly that name.
    return dir.filePath(name);
}

QString unreadableMessage(const QString &path)
{
    return QStringLiteral("Erreur fatale : impossible de lire la liste des codes postaux (%1)")
        .arg(QDir::toNativeSeparators(path));
}

// The whole text is built first and goes through QSaveFile, which replaces the target only on
// commit; a short write cancels, so the file already there stays as it was. Every line, the last
// one included, ends with '\n'.
bool writeLines(const QString &path, const QStringList &lines)
{
    QString text;
    for (const QString &line : lines)
        text += line + QLatin1Char('\n');
    const QByteArray bytes = text.toUtf8();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

QString PostalCodes::indexMismatchMessage()
{
    return QStringLiteral(
        "Erreur fatale : l'indexe des codes postaux ne comporte pas le bon nombre d'enregistrements");
}

void PostalCodes::clear()
{
    m_entries.clear();
    m_byCode.clear();
    m_rankOfEntry.clear();
}

bool PostalCodes::load(const QString &folder, QString *errorMessage)
{
    // Clearing first means every early return below leaves the list empty.
    clear();
    auto fail = [&](const QString &message) {
        if (errorMessage)
            *errorMessage = message;
        return false;
    };

    const QString townsPath = findFile(folder, TownsFileName);
    const QString indexPath = findFile(folder, IndexFileName);
    bool ok = false;
    QStringList pairLines = readTextLines(townsPath, &ok);
    if (!ok)
        return fail(unreadableMessage(townsPath));
    QStringList indexLines = readTextLines(indexPath, &ok);
    if (!ok)
        return fail(unreadableMessage(indexPath));

    // A stray blank line at the end of a file is no entry.
    if (pairLines.size() % 2 != 0 && pairLines.last().trimmed().isEmpty())
        pairLines.removeLast();
    if (pairLines.size() % 2 != 0)
        return fail(unreadableMessage(townsPath));  // a town without its postal code
    // The index loses all its trailing blank lines, whereas the pair file loses at most one, and
    // only when that makes its count odd: a blank last line in an even file is read as a postal
    // code.
    while (!indexLines.isEmpty() && indexLines.last().trimmed().isEmpty())
        indexLines.removeLast();

    // Six pair lines give three entries, so the index must then have exactly three non-blank
    // lines.
    const qsizetype count = pairLines.size() / 2;
    if (indexLines.size() != count)
        return fail(indexMismatchMessage());

    // The index must name every pair exactly once.
    QList<int> byCode;
    byCode.reserve(count);
    QList<bool> named(count, false);
    for (const QString &line : indexLines) {
        bool isInt = false;
        const int position = QStringView(line).trimmed().toInt(&isInt);
        // Each line must be an integer in [0, count) not seen before; with count lines and no
        // repeat the index is a permutation, such as 2, 0, 1 for three entries, while a second 0
        // or a 3 fails. Spaces around the number are accepted.
        if (!isInt || position < 0 || position >= count || named[position])
            return fail(indexMismatchMessage());
        named[position] = true;
        byCode.append(position);
    }

    QList<Entry> entries;
    entries.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        Entry e;
        e.town = pairLines.at(2 * i);
        e.code = pairLines.at(2 * i + 1);
        e.townKey = foldForCompare(e.town);
        e.codeKey = foldForCompare(e.code);
        entries.append(std::move(e));
    }

    // Put the pairs in our town order (a no-op for a list we wrote) and carry the index
    // along to the new positions.
    QList<int> townOrder(count);
    // The sort is stable, so towns whose folded keys are equal keep their file order.
    std::iota(townOrder.begin(), townOrder.end(), 0);
    std::stable_sort(townOrder.begin(), townOrder.end(),
                     [&](int a, int b) { return entries.at(a).townKey < entries.at(b).townKey; });
    QList<int> newPosition(count);
    m_entries.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        // newPosition maps an old position to its new one. With townOrder = [2, 0, 1], old 2 moves
        // to 0, old 0 to 1 and old 1 to 2, so an index line of 2 becomes 0.
        newPosition[townOrder[i]] = int(i);
        m_entries.append(std::move(entries[townOrder[i]]));
    }
    for (int &position : byCode)
        position = newPosition[position];

    buildOrders(std::move(byCode));
    return true;
}

void PostalCodes::buildOrders(QList<int> byCode)
{
    // Postal code, then town; the index's own order is kept where it already agrees.
    std::stable_sort(byCode.begin(), byCode.end(), [&](int a, int b) {
        const Entry &x = m_entries.at(a);
        const Entry &y = m_entries.at(b);
        if (x.codeKey != y.codeKey)
            return x.codeKey < y.codeKey;
        return x.townKey < y.townKey;
    });
    m_byCode = std::move(byCode);
    // This is the inverse permutation, and it needs byCode to hold each entry once. With m_byCode
    // = [2, 0, 1] it is [1, 2, 0].
    m_rankOfEntry = QList<int>(m_byCode.size());
    for (qsizetype rank = 0; rank < m_byCode.size(); ++rank)
        m_rankOfEntry[m_byCode[rank]] = int(rank);
}

bool PostalCodes::write(const QString &folder, const QList<Pair> &pairs)
{
    // Every pair is checked before anything is written, since an empty or line-breaking text would
    // shift the two-lines-per-pair layout.
    auto isWritable = [](const QString &s) {
        return !s.isEmpty() && !s.contains(QLatin1Char('\n')) && !s.contains(QLatin1Char('\r'));
    };
    for (const Pair &p : pairs) {
        if (!isWritable(p.first) || !isWritable(p.second))
            return false;
    }

    // A scratch list reuses buildOrders. Unlike load, equal towns are ordered by their code, and
    // the code order starts from the identity.
    PostalCodes list;
    for (const Pair &p : pairs)
        list.m_entries.append({p.first, p.second, foldForCompare(p.first), foldForCompare(p.second)});
    std::stable_sort(list.m_entries.begin(), list.m_entries.end(), [](const Entry &x, const Entry &y) {
        if (x.townKey != y.townKey)
            return x.townKey < y.townKey;
        return x.codeKey < y.codeKey;
    });
    QList<int> byCode(list.m_entries.size());
    std::iota(byCode.begin(), byCode.end(), 0);
    list.buildOrders(std::move(byCode));

    QStringList pairLines;
    for (const Entry &e : std::as_const(list.m_entries)) {
        pairLines.append(e.town);
        pairLines.append(e.code);
    }
    QStringList indexLines;
    for (int entry : std::as_const(list.m_byCode))
        indexLines.append(QString::number(entry));

    // The folder is created first; findFile then keeps the case of a file already there.
    if (!QDir().mkpath(folder))
        return false;
    return writeLines(findFile(folder, TownsFileName), pairLines)
        && writeLines(findFile(folder, IndexFileName), indexLines);
}

int PostalCodes::findTown(QStringView prefix) const
{
    if (m_entries.isEmpty())
        return -1;
    const QString key = foldForCompare(prefix);
    const auto it = std::lower_bound(m_entries.cbegin(), m_entries.cend(), key,
                                     [](const Entry &e, const QString &k) { return e.townKey < k; });
    // lower_bound gives the first entry whose key is not below the folded prefix. Every key that
    // begins with the prefix sorts at or after the prefix, so this is the first such town when
    // there is one. Past the end, the last entry is given.
    return it == m_entries.cend() ? int(m_entries.size()) - 1 : int(it - m_entries.cbegin());
}

int PostalCodes::findCode(QStringView prefix) const
{
    if (m_byCode.isEmpty())
        return -1;
    const QString key = foldForCompare(prefix);
    const auto it = std::lower_bound(m_byCode.cbegin(), m_byCode.cend(), key, [&](int entry, const QString &k) {
        return m_entries.at(entry).codeKey < k;
    });
    // The result indexes m_byCode, so it is a rank; callers map it to an entry with m_byCode.
    return it == m_byCode.cend() ? int(m_byCode.size()) - 1 : int(it - m_byCode.cbegin());
}

PostalCodes::Check PostalCodes::checkTown(QStringView town) const
{
    Check check;
    check.entry = findTown(town.trimmed());
    if (check.entry < 0)
        return check;
    const QString key = foldForCompare(town.trimmed());
    const int n = count();
    const int i = check.entry;
    // findTown matches a prefix, but sameTown demands equal keys, so "Saint" typed for
    // "Saint-Denis" stays Unknown while entry still points at the nearest town.
    auto sameTown = [&](int j) { return j >= 0 && j < n && m_entries.at(j).townKey == key; };
    if (!sameTown(i))
        return check;
    // Both neighbours: the town has a single code only when neither carries it too.
    check.match = (sameTown(i - 1) || sameTown(i + 1)) ? Match::Several : Match::Single;
    return check;
}

PostalCodes::Check PostalCodes::checkCode(QStringView code) const
{
    Check check;
    const int rank = findCode(code.trimmed());
    if (rank < 0)
        return check;
    // entry is set before the equality test, so an Unknown result still carries the nearest entry
    // in town order.
    check.entry = m_byCode.at(rank);
    const QString key = foldForCompare(code.trimmed());
    const int n = count();
    auto sameCode = [&](int r) { return r >= 0 && r < n && m_entries.at(m_byCode.at(r)).codeKey == key; };
    if (!sameCode(rank))
        return check;
    check.match = (sameCode(rank - 1) || sameCode(rank + 1)) ? Match::Several : Match::Single;
    return check;
}

QStringList PostalCodes::codesOfTown(QStringView town) const
{
    QStringList codes;
    const QString key = foldForCompare(town.trimmed());
    // max turns the -1 of an empty list into 0, where count() is 0 and the loop stops at once;
    // otherwise it walks forward while the folded town stays equal.
    for (int i = std::max(findTown(town.trimmed()), 0); i < count() && m_entries.at(i).townKey == key; ++i)
        codes.append(m_entries.at(i).code);
    return codes;
}

QStringList PostalCodes::townsOfCode(QStringView code) const
{
    QStringList towns;
    const QString key = foldForCompare(code.trimmed());
    // The walk is over ranks, so the towns come in code-then-town order.
    for (int r = std::max(findCode(code.trimmed()), 0); r < count() && m_entries.at(m_byCode.at(r)).codeKey == key; ++r)
        towns.append(m_entries.at(m_byCode.at(r)).town);
    return towns;
}

} // namespace store
