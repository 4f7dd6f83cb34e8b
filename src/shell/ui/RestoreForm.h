#pragma once

#include "store/ServerSettings.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace shell {

// "Outil de Restauration": the backups found below the data root's "Sauvegardes" folder,
// each as its title, its size and its path; "Restaurer" (enabled once a line is chosen)
// restores the chosen one after the question, the kind taken from the names stored in
// it; "Quitter" closes the tool. The program opens no table while it runs.
class TRestoreForm : public QDialog
{
    Q_OBJECT

public:
    TRestoreForm(const QString &dataRoot, const store::ServerSettings &settings, QWidget *parent = nullptr);

    // "title (12.34 Mo) path"; a file whose header cannot be read shows why instead of a title.
    static QString lineFor(const QString &path);
    QStringList backupFiles() const { return m_files; }

    QListWidget *ListBoxSauvegarde = nullptr;
    QPushButton *btRestaurer = nullptr;
    QPushButton *btQuitter = nullptr;
    QProgressBar *progressBar = nullptr;
    QLabel *LabelProg = nullptr;

private:
    void restoreChosen();

    QString m_dataRoot;
    store::ServerSettings m_settings;
    QStringList m_files;
};

// The restore mode of the program: an administrator logs in (on a connection closed
// again before anything is restored), then the tool is shown. Messages go through
// `message` (title-less error texts); returns false when the login was refused.
bool runRestoreTool(const QString &dataRoot, const store::ServerSettings &settings, QWidget *parent = nullptr);

}  // namespace shell
