#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace store {
class Database;
}

namespace maintenance::ui {

// "Compactage des tables": the warning, the other copies of the program asked to close,
// a refusal while other programs are still connected (with their count), then, with the
// main window disabled and the progress window "Compactage" on top, every table of the
// program closed, every database compacted and the tables opened again on the records
// they showed. A compaction with any failure ends with the list of what failed.
struct CompactionOutcome {
    bool ran = false;          // false: stopped before anything was closed
    QStringList failures;      // French
};

class CompactionScreen
{
public:
    static QString warningText();   // "Assurez-vous que personne n'est connecté !"
    static CompactionOutcome compactTables(QWidget *main, store::Database &db,
                                           const std::function<void()> &closeOtherCopies);
};

}  // namespace maintenance::ui
