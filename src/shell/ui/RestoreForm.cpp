/*
 * Implements the backup restore tool and the login that guards it. The form's constructor searches
 * the data root's backups folder and its subfolders for ".bck" files, sorts them and lists one
 * line per file, so that row i of the list is always m_files[i]. Choosing a row enables
 * "Restaurer", which reads the backup's kind, asks before overwriting the target folder, and then
 * runs the restore in the background while progress updates the label and the bar. runRestoreTool
 * opens a connection just long enough for an administrator to log in, then shows the form.
 */
#include "shell/ui/RestoreForm.h"

#include "backup/BackupFile.h"
#include "backup/Restore.h"
#include "backup/ui/MaintenanceProgressWindow.h"
#include "controls/NeoDlg.h"
#include "firm/Session.h"
#include "shell/ui/LoginDlg.h"
#include "store/DataRoot.h"
#include "store/Database.h"
#include "store/StoreError.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <atomic>
#include <memory>

namespace shell {

namespace {

void showError(const QString &text)
{
    // One "OK" button, with the dialog's own result ignored: used for errors that leave nothing to
    // choose.
    controls::NeoMessageDlg(QStringLiteral("Erreur"), text, {QStringLiteral("OK")}, controls::NeoDlgType::Error, 0, 0);
}

}  // namespace

TRestoreForm::TRestoreForm(const QString &dataRoot, const store::ServerSettings &settings, QWidget *parent)
    : QDialog(parent), m_dataRoot(dataRoot), m_settings(settings)
{
    setObjectName(QStringLiteral("RestoreForm"));
    setWindowTitle(QStringLiteral("Outil de Restauration"));
    resize(720, 360);
    auto *layout = new QVBoxLayout(this);
    ListBoxSauvegarde = new QListWidget(this);
    ListBoxSauvegarde->setObjectName(QStringLiteral("ListBoxSauvegarde"));
    layout->addWidget(ListBoxSauvegarde, 1);
    LabelProg = new QLabel(QStringLiteral("Progression"), this);
    LabelProg->setObjectName(QStringLiteral("LabelProg"));
    LabelProg->setTextFormat(Qt::PlainText);
    layout->addWidget(LabelProg);
    progressBar = new QProgressBar(this);
    progressBar->setObjectName(QStringLiteral("ProgressBar"));
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    layout->addWidget(progressBar);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    btRestaurer = new QPushButton(QStringLiteral("Restaurer"), this);
    btRestaurer->setObjectName(QStringLiteral("btRestaurer"));
    btRestaurer->setEnabled(false);
    btQuitter = new QPushButton(QStringLiteral("Quitter"), this);
    btQuitter->setObjectName(QStringLiteral("btQuitter"));
    buttons->addWidget(btRestaurer);
    buttons->addWidget(btQuitter);
    layout->addLayout(buttons);

    // When the folder does not exist, m_files stays empty and "Restaurer" can never be enabled.
    const QString folder = store::DataRoot::resolve(dataRoot, QStringLiteral("sauvegardes"));
    if (QFileInfo(folder).isDir()) {
        QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // The suffix test ignores case, so "X.BCK" is listed too; names starting with a dot
            // are dropped even though the iterator includes hidden files.
            if (QFileInfo(path).suffix().compare(QLatin1String("bck"), Qt::CaseInsensitive) == 0
                && !QFileInfo(path).fileName().startsWith(QLatin1Char('.')))
                m_files << path;
        }
    }
    // Sorting happens before the list is filled, because restoreChosen maps the list row straight
    // to this index.
    m_files.sort();
    for (const QString &path : std::as_const(m_files))
        ListBoxSauvegarde->addItem(lineFor(path));

    connect(ListBoxSauvegarde, &QListWidget::currentRowChanged, this, [this](int row) {
        btRestaurer->setEnabled(row >= 0);
        // The full line is repeated as the tooltip so that a long path cut off by the list's width
        // can still be read.
        ListBoxSauvegarde->setToolTip(row >= 0 ? ListBoxSauvegarde->item(row)->text() : QString());
    });
    connect(btRestaurer, &QPushButton::clicked, this, &TRestoreForm::restoreChosen);
    connect(btQuitter, &QPushButton::clicked, this, &QDialog::accept);
}

QString TRestoreForm::lineFor(const QString &path)
{
    QString title;
    try {
        title = backup::ReadArchiveInfo(path).title;
    } catch (const backup::BackupError &e) {
        title = QStringLiteral("[illisible : ") + e.text() + QLatin1Char(']');
    }
    // The size is in units of 1048576 bytes, shown with two decimals: a file of 1572864 bytes
    // reads "1.50 Mo".
    const double megabytes = double(QFileInfo(path).size()) / 1048576.0;
    return title + QStringLiteral(" (") + QString::number(megabytes, 'f', 2) + QStringLiteral(" Mo) ")
           + QDir::toNativeSeparators(path);
}

void TRestoreForm::restoreChosen()
{
    const int row = ListBoxSauvegarde->currentRow();
    // The range check also covers the case where no row is chosen (row -1).
    if (row < 0 || row >= m_files.size())
        return;
    const QString file = m_files.at(row);
    backup::BackupKind kind;
    try {
        // The kind decides the target folder, so a file whose kind cannot be read stops here,
        // before any question is asked.
        kind = backup::restoredKind(file);
    } catch (const backup::BackupError &e) {
        showError(e.text());
        return;
    }
    const QString target = store::DataRoot::resolve(m_dataRoot, backup::kindFolder(kind));
    // Only the first button ("Oui") goes on; "Non" or any other result leaves the data alone.
    if (controls::NeoMessageDlg(QStringLiteral("Confirmation"), backup::overwriteQuestion(target),
                                {QStringLiteral("Oui"), QStringLiteral("Non")}, controls::NeoDlgType::Confirmation, 1, 1)
        != 0)
        return;
    // Both buttons stay disabled until the background work returns, so neither a second restore
    // nor closing can start in the middle.
    btRestaurer->setEnabled(false);
    btQuitter->setEnabled(false);
    progressBar->setValue(0);
    // The stop flag passed below is constant false, so nothing in this form asks the restore to
    // stop.
    const std::atomic_bool never{false};
    backup::RestoreResult result;
    const QString failure = backup::ui::runInBackground(
        [&](const backup::Progress &progress) {
            result = backup::restoreBackup(file, m_dataRoot, m_settings, progress);
        },
        [this](const QString &name, qint64 done, qint64 total) {
            // With 3 of 4 units done this gives 75; a total of zero counts as 100 so that the
            // division never runs on zero.
            const int percent = total > 0 ? int(done * 100 / total) : 100;
            LabelProg->setText(QStringLiteral("Fichier : ") + name + QStringLiteral("  ") + QString::number(percent)
                               + QStringLiteral(" %"));
            progressBar->setValue(percent);
        },
        never);
    btRestaurer->setEnabled(true);
    btQuitter->setEnabled(true);
    // On failure the label and bar go back to their initial state before the error shows.
    if (!failure.isEmpty()) {
        LabelProg->setText(QStringLiteral("Progression"));
        progressBar->setValue(0);
        showError(failure + QStringLiteral("\nLes données en place n'ont pas été modifiées."));
        return;
    }
    progressBar->setValue(100);
    LabelProg->setText(QStringLiteral("Terminée"));
    // The folder named is the one kept aside when the restore reports one, otherwise the target
    // itself.
    controls::NeoMessageDlg(QStringLiteral("Information"),
                            QStringLiteral("Restauration terminée. Les données remplacées sont conservées dans %1.")
                                .arg(QDir::toNativeSeparators(result.keptAside.isEmpty() ? result.target : result.keptAside)),
                            {QStringLiteral("OK")}, controls::NeoDlgType::Information, 0, 0);
}

bool runRestoreTool(const QString &dataRoot, const store::ServerSettings &settings, QWidget *parent)
{
    {
        // The login reads the firm's users; this connection is closed before any restore.
        std::unique_ptr<store::Database> db;
        try {
            // The aliases are registered before the login dialog is built on this connection.
            db = std::make_unique<store::Database>(dataRoot, settings);
            db->aliases().registerAllAliases(dataRoot);
        } catch (const store::StoreError &e) {
            showError(QStringLiteral("Connexion impossible, restauration par l'écran indisponible (utilisez ardo-admin "
                                     "restore) :\n")
                      + e.text());
            // Returning false here and after a refused login both mean that the form was not
            // shown.
            return false;
        }
        TLoginDlg login(*db, parent);
        if (login.exec() != QDialog::Accepted)
            return false;
        // The check reads the session user set by the login just accepted.
        if (!firm::session().currentUser.administrator) {
            showError(QStringLiteral("Seul un administrateur peut restaurer une sauvegarde."));
            return false;
        }
    }
    // The form is built only after the block above has ended, so the login connection is already
    // destroyed when it opens.
    TRestoreForm form(dataRoot, settings, parent);
    form.exec();
    // True once the tool has been shown, whatever the user did in it.
    return true;
}

}  // namespace shell
