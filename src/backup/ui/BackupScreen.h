#pragma once

#include "backup/BackupOperation.h"

#include <QString>

#include <functional>

class QWidget;

namespace store {
class Database;
}

namespace backup::ui {

// "Administration" › "Sauvegarde" › "Tables", "Archives", "Courriers": warns that nobody
// may be connected, asks the other copies of the program to close, proposes
// "<kind>_yyyy-mm-dd.bck" in the data root's "Sauvegardes" folder, asks before replacing
// the day's earlier backup, and writes the backup with the progress window (which can
// cancel it) while the main window is disabled. The earlier file is replaced only by a
// complete, verified backup. Only an administrator may back up.
struct BackupScreen {
    // The save dialog: the chosen path, empty when cancelled. Tests put their own here.
    static std::function<QString(QWidget *parent, const QString &folder, const QString &proposedName)> chooseFile;
    // Asks the other copies of the program (and the bookmark palette) to close.
    static std::function<void()> closeOtherCopies;

    static QString nobodyConnectedWarning();   // "Assurez-vous que personne n'est connecté !"
    static QString replaceQuestion();          // "Une sauvegarde a déjà été effectué aujourd'hui. ..."
    static QString doneMessage(const BackupResult &result);

    // Returns the file written, empty when nothing was (cancelled or failed: said to the user).
    static QString SauvegardeData(QWidget *main, store::Database &db, BackupKind kind);
};

}  // namespace backup::ui
