/*
 * Sends a chosen backup file or a fresh screen capture to the support server over FTP, and edits
 * the FTP account those uploads use. Both commands end in upload, which shows a
 * MaintenanceProgressWindow, sends the data through uploadToSupport on a worker thread via
 * runInBackground, and reports success or the error text. The account is kept in the process-wide
 * SupportSettings. Each upload copies it when it starts, and the parameters dialog replaces it
 * only after saveFtpSettings has written it.
 */
#include "backup/ui/SupportScreens.h"

#include "backup/BackupOperation.h"
#include "backup/ui/MaintenanceProgressWindow.h"
#include "controls/NeoDlg.h"
#include "firm/ArdoSettings.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace backup::ui {

namespace {

void showError(const QString &text)
{
    controls::NeoMessageDlg(QStringLiteral("Erreur"), text, {QStringLiteral("OK")}, controls::NeoDlgType::Error, 0, 0);
}

// Sends `source` under `remoteName` with the progress window; true when it arrived.
bool upload(QWidget *main, const QString &caption, QIODevice &source, qint64 size, const QString &remoteName)
{
    MaintenanceProgressWindow window(main, caption, QStringLiteral("Envoi en cours..."), QStringLiteral("Fichier : "),
                                     QStringLiteral("Actuel / Restant : "));
    window.setName(remoteName);
    // The first maximum is the size of the source, so the counter starts at "0 / size".
    window.setProgress(0, size);
    window.show();
    // The account is copied before the work starts, so a change made while the upload runs does
    // not affect it.
    const FtpTarget target = SupportSettings::current().ftp;
    const QString failure = runInBackground(
        [&](const Progress &progress) {
            try {
                // The upload's callback is mapped onto Progress with the remote name added, and
                // Progress's answer, false once "Annuler" is pressed, is passed back to the
                // transfer.
                uploadToSupport(target, source, size, remoteName,
                                [&progress, &remoteName](qint64 done, qint64 total) { return progress(remoteName, done, total); });
            } catch (const std::runtime_error &e) {
                // Runtime errors from the transfer become a BackupError carrying supportErrorText,
                // so errorText returns that French text instead of the raw what().
                throw BackupError(BackupError::CannotWriteArchive, supportErrorText(e));
            }
        },
        [&window](const QString &, qint64 done, qint64 total) { window.setProgress(done, total); }, window.cancelFlag());
    // Hidden before any message box, so the stay-on-top window does not cover it.
    window.hide();
    if (!failure.isEmpty()) {
        showError(failure);
        return false;
    }
    controls::NeoMessageDlg(QStringLiteral("Information"), QStringLiteral("Envoi terminé"), {QStringLiteral("OK")},
                            controls::NeoDlgType::Information, 0, 0);
    return true;
}

}  // namespace

SupportSettings &SupportSettings::current()
{
    static SupportSettings settings;
    return settings;
}

TFTPParametersDlg::TFTPParametersDlg(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FTPParametersDlg"));
    setWindowTitle(QStringLiteral("Paramètres FTP"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // The fields start from this run's account in memory; the ini file is not read again.
    const FtpTarget &ftp = SupportSettings::current().ftp;
    Edit_IP = new QLineEdit(ftp.host, this);
    Edit_IP->setObjectName(QStringLiteral("Edit_IP"));
    Edit_Port = new QLineEdit(QString::number(ftp.port), this);
    Edit_Port->setObjectName(QStringLiteral("Edit_Port"));
    Edit_User = new QLineEdit(ftp.user, this);
    Edit_User->setObjectName(QStringLiteral("Edit_User"));
    // The password is never shown back, not even masked: an empty box keeps it.
    Edit_Password = new QLineEdit(this);
    Edit_Password->setObjectName(QStringLiteral("Edit_Password"));
    Edit_Password->setEchoMode(QLineEdit::Password);
    // The placeholder only shows that a password is stored. The password itself never reaches the
    // box.
    if (!ftp.password.isEmpty())
        Edit_Password->setPlaceholderText(QStringLiteral("(inchangé)"));
    form->addRow(QStringLiteral("Adresse IP"), Edit_IP);
    form->addRow(QStringLiteral("Port"), Edit_Port);
    form->addRow(QStringLiteral("Nom d'utilisateur"), Edit_User);
    form->addRow(QStringLiteral("Mot de passe"), Edit_Password);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("Ok"), this);
    ok->setObjectName(QStringLiteral("btOk"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Annuler"), this);
    cancel->setObjectName(QStringLiteral("btAnnuler"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TFTPParametersDlg::okClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFTPParametersDlg::okClicked()
{
    SupportSettings &settings = SupportSettings::current();
    // An empty box keeps the stored password, so this dialog cannot clear a stored password.
    const QString password = Edit_Password->text().isEmpty() ? settings.ftp.password : Edit_Password->text();
    FtpTarget applied;
    // saveFtpSettings writes the file and fills applied. A non-empty return is the error text: the
    // account in memory stays as it was and the dialog stays open.
    if (const QString e = saveFtpSettings(settings.iniPath, Edit_IP->text(), Edit_Port->text(), Edit_User->text(),
                                          password, &applied);
        !e.isEmpty()) {
        showError(e);
        return;
    }
    // The account in memory changes only after the save succeeded, so memory and file agree.
    settings.ftp = applied;
    accept();
}

std::function<QString(QWidget *, const QString &)> SupportCommands::chooseBackup = [](QWidget *parent,
                                                                                       const QString &folder) {
    // A static function object, so it can be replaced. The default is Qt's own dialog, filtered on
    // .bck files.
    return QFileDialog::getOpenFileName(parent, QStringLiteral("Envoyer une sauvegarde"), folder,
                                        QStringLiteral("Sauvegardes (*.bck);;Tous les fichiers (*)"), nullptr,
                                        QFileDialog::DontUseNativeDialog);
};

void SupportCommands::sendBackup(QWidget *main, const QString &dataRoot)
{
    // Opens in the data root's backup folder. An empty answer means the user cancelled, and
    // nothing more happens.
    const QString file = chooseBackup(main, backupFolder(dataRoot));
    if (file.isEmpty())
        return;
    QFile source(file);
    if (!source.open(QIODevice::ReadOnly)) {
        showError(QStringLiteral("Impossible de lire %1 : %2").arg(QDir::toNativeSeparators(file), source.errorString()));
        return;
    }
    // The remote name is built from the file name and the current time.
    upload(main, QStringLiteral("Envoyer une sauvegarde"), source, source.size(),
           remoteBackupName(file, QDateTime::currentDateTime()));
}

void SupportCommands::sendScreenCapture(QWidget *main)
{
    // Taken before any window of this command shows.
    QScreen *screen = QApplication::primaryScreen();
    const QImage picture = screen ? screen->grabWindow(0).toImage() : QImage();
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    if (picture.isNull() || !buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "JPG")) {
        showError(QStringLiteral("La capture de l'écran a échoué : rien n'a été envoyé."));
        return;
    }
    buffer.close();
    // The JPEG bytes written to memory are read back through a second, read-only buffer, and
    // jpeg.size() is the total given to the upload.
    QBuffer source(&jpeg);
    source.open(QIODevice::ReadOnly);
    upload(main, QStringLiteral("Envoyer une capture d'écran"), source, jpeg.size(),
           remoteCaptureName(QDateTime::currentDateTime()));
}

}  // namespace backup::ui
