#pragma once

#include "backup/RemoteSupport.h"

#include <QDialog>

class QLineEdit;

namespace backup::ui {

// The FTP account of the support server for this run, read from "Ardo.ini" at start and
// changed by "Options du FTP...", with the file it is saved to.
struct SupportSettings {
    FtpTarget ftp;
    QString iniPath;
    static SupportSettings &current();
};

// "Paramètres FTP": the address, port, user and password (masked, never shown back: the
// box starts empty and an empty box keeps the password in place). "Ok" checks the port,
// saves all four with owner-only permissions and applies them; nothing is applied or
// written when any of it fails.
class TFTPParametersDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TFTPParametersDlg(QWidget *parent = nullptr);

    QLineEdit *Edit_IP = nullptr;
    QLineEdit *Edit_Port = nullptr;
    QLineEdit *Edit_User = nullptr;
    QLineEdit *Edit_Password = nullptr;

private:
    void okClicked();
};

// "Envoyer une sauvegarde..." (a file chosen in the data root's "Sauvegardes") and
// "Envoyer une capture d'écran...": the upload with the progress window, then "Envoi
// terminé", or the reason it failed.
struct SupportCommands {
    static std::function<QString(QWidget *parent, const QString &folder)> chooseBackup;
    static void sendBackup(QWidget *main, const QString &dataRoot);
    static void sendScreenCapture(QWidget *main);
};

}  // namespace backup::ui
