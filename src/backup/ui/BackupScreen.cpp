/*
 * Runs a backup from the user interface. Only an administrator may start it, and only after
 * confirming that nobody is connected and choosing the file. backupFirm then runs in the
 * background while a progress window shows the current file and the counts. chooseFile and
 * closeOtherCopies are static hooks that can be replaced. The main window's enabled state and the
 * session's maintenanceInProgress flag are saved, changed during the run, and restored before any
 * final message.
 */
#include "backup/ui/BackupScreen.h"

#include "backup/ui/MaintenanceProgressWindow.h"
#include "controls/NeoDlg.h"
#include "firm/Session.h"
#include "store/Database.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QWidget>

namespace backup::ui {

// This uses Qt's own dialog, opened in the backups folder with the proposed name. It does not
// confirm an overwrite itself, because the screen asks its own question.
std::function<QString(QWidget *, const QString &, const QString &)> BackupScreen::chooseFile =
    [](QWidget *parent, const QString &folder, const QString &proposedName) {
        return QFileDialog::getSaveFileName(parent, QStringLiteral("Sauvegarde"), QDir(folder).filePath(proposedName),
                                            QStringLiteral("Sauvegardes (*.bck)"), nullptr,
                                            QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
    };

// Empty by default; it is called only when set.
std::function<void()> BackupScreen::closeOtherCopies;

QString BackupScreen::nobodyConnectedWarning() { return QStringLiteral("Assurez-vous que personne n'est connecté !"); }

QString BackupScreen::replaceQuestion()
{
    return QStringLiteral("Une sauvegarde a déjà été effectué aujourd'hui. Voulez-vous poursuivre ?");
}

QString BackupScreen::doneMessage(const BackupResult &result)
{
    return QStringLiteral("Sauvegarde terminée : %1 fichier(s) dans %2.")
        .arg(result.files)
        .arg(QDir::toNativeSeparators(result.path));
}

// Returns the file written, or an empty string on any refusal, cancellation or failure.
QString BackupScreen::SauvegardeData(QWidget *main, store::Database &db, BackupKind kind)
{
    const auto error = [](const QString &text) {
        controls::NeoMessageDlg(QStringLiteral("Erreur"), text, {QStringLiteral("OK")}, controls::NeoDlgType::Error, 0, 0);
    };
    if (!firm::session().currentUser.administrator) {
        error(QStringLiteral("Seul un administrateur peut faire une sauvegarde."));
        return {};
    }
    // Only button 0 ("OK") goes on; "Annuler" or closing the dialog stops.
    if (controls::NeoMessageDlg(QStringLiteral("Attention"), nobodyConnectedWarning(),
                                {QStringLiteral("OK"), QStringLiteral("Annuler")}, controls::NeoDlgType::Warning, 0, 1)
        != 0)
        return {};
    if (closeOtherCopies)
        closeOtherCopies();

    const QDate today = QDate::currentDate();
    const QString folder = backupFolder(db.dataRoot());
    if (folder.isEmpty()) {
        error(QStringLiteral("Impossible de créer le dossier des sauvegardes."));
        return {};
    }
    QString file = chooseFile(main, folder, proposedFileName(kind, today));
    if (file.isEmpty())
        return {};
    // ".bck" is added only when there is no suffix: "copie" becomes "copie.bck", while "copie.old"
    // stays as it is.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".bck");
    if (QFileInfo(file).isDir()) {
        error(QStringLiteral("%1 est un dossier : choisissez un fichier.").arg(QDir::toNativeSeparators(file)));
        return {};
    }
    // The earlier file stays until the new one is complete: nothing is deleted here.
    if (QFileInfo::exists(file)
        && controls::NeoMessageDlg(QStringLiteral("Confirmation"), replaceQuestion(),
                                   {QStringLiteral("Oui"), QStringLiteral("Non")}, controls::NeoDlgType::Confirmation, 1, 1)
               != 0)
        return {};

    MaintenanceProgressWindow window(main, QStringLiteral("Sauvegarde"), QStringLiteral("Sauvegarde en cours..."),
                                     QStringLiteral("Fichiers : "));
    // The window's earlier state is kept so that a main window that was already disabled stays
    // disabled.
    const bool wasEnabled = main && main->isEnabled();
    if (main)
        main->setEnabled(false);
    window.setEnabled(true);
    window.show();
    const bool wasInMaintenance = firm::session().maintenanceInProgress;
    firm::session().maintenanceInProgress = true;
    // These are copies taken before the worker starts; the worker uses them and does not use db.
    const QString dataRoot = db.dataRoot();
    const store::ServerSettings settings = db.settings();
    BackupResult result;
    // An empty text means success. The second callback names the current file and its progress,
    // and the window's cancel flag is passed along so the run can be stopped.
    const QString failure = runInBackground(
        [&](const Progress &progress) { result = backupFirm(dataRoot, settings, kind, file, progress, today); },
        [&window](const QString &name, qint64 done, qint64 total) {
            window.setName(QFileInfo(name).fileName());
            window.setProgress(done, total);
        },
        window.cancelFlag());
    // The flag is restored to its earlier value, not cleared, so a maintenance already running
    // stays marked.
    firm::session().maintenanceInProgress = wasInMaintenance;
    window.hide();
    if (main)
        main->setEnabled(wasEnabled);
    if (!failure.isEmpty()) {
        error(failure);
        return {};
    }
    controls::NeoMessageDlg(QStringLiteral("Information"), doneMessage(result), {QStringLiteral("OK")},
                            controls::NeoDlgType::Information, 0, 0);
    return result.path;
}

}  // namespace backup::ui
