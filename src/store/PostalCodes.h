#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <utility>

// The list of French towns and their postal codes, kept as two text files in the tables
// folder of the data root and read once into memory:
//   "cp_villes.lst"  pairs of lines, town then postal code, sorted by town;
//   "index_cp.lst"   one position (from 0) per line into those pairs, listing them by
//                    postal code, then town.
// Towns and codes compare without regard to case or accents (compareFrench). An entry is
// a position in the town order; the postal-code order is reached through a rank.

namespace store {

class PostalCodes
{
public:
    static inline const QString TownsFileName = QStringLiteral("cp_villes.lst");
    static inline const QString IndexFileName = QStringLiteral("index_cp.lst");

    // The message shown before the program stops when the two files disagree.
    static QString indexMismatchMessage();

    // Reads both files from `folder` (file names matched without regard to case). On
    // failure the list is left empty and *errorMessage receives the French message to
    // show; the caller shows it and stops. The files must describe the same number of
    // entries, and the index must name every pair exactly once. An entry order that does
    // not follow compareFrench (a list sorted by the old system's rules) is sorted again,
    // so that the searches below hold.
    bool load(const QString &folder, QString *errorMessage = nullptr);

    // Writes both files into `folder`, sorted, in UTF-8. Gives false (and writes nothing)
    // when a town or code is empty or holds a line break, or when a file cannot be written.
    using Pair = std::pair<QString, QString>;  // town, postal code
    static bool write(const QString &folder, const QList<Pair> &entries);

    void clear();
    int count() const { return int(m_entries.size()); }
    bool isEmpty() const { return m_entries.isEmpty(); }

    // In town order, 0 <= entry < count().
    QString town(int entry) const { return m_entries.at(entry).town; }
    QString code(int entry) const { return m_entries.at(entry).code; }

    // The entry at `rank` in postal-code order, 0 <= rank < count().
    int entryByCode(int rank) const { return m_byCode.at(rank); }
    // The rank in postal-code order of an entry.
    int codeRank(int entry) const { return m_rankOfEntry.at(entry); }

    // The first entry (town order) whose town begins with `prefix`; when none does, the
    // entry that would follow such a town, or the last one. 0 for an empty prefix, -1 for
    // an empty list.
    int findTown(QStringView prefix) const;
    // The same in postal-code order; gives a rank.
    int findCode(QStringView prefix) const;

    // What a town or postal code typed on a screen comes to.
    enum class Match {
        Unknown,   // not in the list as typed (unknown or incomplete)
        Single,    // one entry: its postal code (or town) can be filled in
        Several,   // several entries: the user must choose
    };
    struct Check {
        Match match = Match::Unknown;
        int entry = -1;  // town order: the first matching entry, or the nearest one when Unknown
    };
    Check checkTown(QStringView town) const;
    Check checkCode(QStringView code) const;

    // Every postal code of a town, every town of a postal code, in list order.
    QStringList codesOfTown(QStringView town) const;
    QStringList townsOfCode(QStringView code) const;

private:
    struct Entry {
        QString town;
        QString code;
        QString townKey;  // folded for comparison
        QString codeKey;
    };

    void buildOrders(QList<int> byCode);

    QList<Entry> m_entries;   // town order
    QList<int> m_byCode;      // rank -> entry
    QList<int> m_rankOfEntry; // entry -> rank
};

} // namespace store
