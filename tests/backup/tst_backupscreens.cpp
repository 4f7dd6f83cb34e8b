// The backup entries of the menu and the restore tool, driven as a user drives them.

#include "backup/BackupOperation.h"
#include "backup/Restore.h"
#include "backup/ui/BackupScreen.h"
#include "backup/ui/SupportScreens.h"
#include "firm/Session.h"
#include "shell/ui/RestoreForm.h"
#include "store/DataRoot.h"
#include "support/ModalAnswers.h"
#include "support/Screenshots.h"
#include "support/TestFirm.h"

#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using namespace backup;
using support::press;

namespace {

// Drives the backup menu entry, the restore tool and the FTP options dialog the way a user would.
// Queued button presses answer each modal box, and the file chooser hook is swapped for a lambda
// that records what it is offered. Each test builds a fresh TestFirm and sets the session user. It
// then checks the outcome through file hashes, the texts the answered boxes showed, and widget
// states. Backups are read back with ReadArchiveInfo and verifyBackup, and restored files are
// compared with the hash of the bytes that were backed up.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Returns the SHA-256 of the whole file, or an empty array when it cannot be opened, so isEmpty()
// also tells whether a readable file is there.
QByteArray fileHash(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

}  // namespace

// m_fileDialog holds the chooser hook as it was at construction, so cleanup can put it back after
// tests that replace the static ui::BackupScreen::chooseFile.
class TestBackupScreens : public QObject
{
    Q_OBJECT

    decltype(ui::BackupScreen::chooseFile) m_fileDialog = ui::BackupScreen::chooseFile;

private Q_SLOTS:
    void cleanup()
    {
        // Tests set administrator or everyRight on the shared session; resetting both here keeps
        // one test's user and chooser out of the next test.
        firm::session().currentUser = TestFirm::everyRight();
        ui::BackupScreen::chooseFile = m_fileDialog;
    }

    // Checks the folder and name offered, the two boxes of a successful run and the archive title.
    // It then checks that a second backup on the same day asks first and only replaces the file on
    // Oui.
    void backupProposesTheDayNameAndAsksBeforeReplacing()
    {
        TestFirm firm;
        firm::session().currentUser = TestFirm::administrator();
        const QString letters = store::DataRoot::resolve(firm.dataRoot(), "courriers");
        writeFile(letters + "/00001/relance.docx", "première version");
        QString folderSeen, nameSeen;
        QString chosen;
        // Records the folder and proposed name and accepts them unchanged, so the path built here
        // is what SauvegardeData must return.
        ui::BackupScreen::chooseFile = [&](QWidget *, const QString &folder, const QString &proposed) {
            folderSeen = folder;
            nameSeen = proposed;
            chosen = QDir(folder).filePath(proposed);
            return chosen;
        };
        QWidget main;
        {
            // The first OK dismisses the warning that nobody may be connected, and the second
            // dismisses the completion report.
            support::ModalAnswers answers({press("OK"), press("OK")});
            QCOMPARE(ui::BackupScreen::SauvegardeData(&main, firm.db(), BackupKind::Courriers), chosen);
            QVERIFY(answers.allAnswered());
            QCOMPARE(answers.messages.first(), QStringLiteral("Assurez-vous que personne n'est connecté !"));
            // The letter and the firm's blank document (courriers/modeles/vide.docx).
            QVERIFY(answers.messages.last().startsWith("Sauvegarde terminée : 2 fichier(s)"));
        }
        QCOMPARE(QFileInfo(folderSeen).fileName(), QStringLiteral("sauvegardes"));
        // The proposed name is the kind, an underscore, today's date as yyyy-MM-dd and the .bck
        // suffix; the title uses dd/MM/yyyy instead.
        QCOMPARE(nameSeen, "Courriers_" + QDate::currentDate().toString("yyyy-MM-dd") + ".bck");
        QCOMPARE(ReadArchiveInfo(chosen).title,
                 "Sauvegarde des Courriers du " + QDate::currentDate().toString("dd/MM/yyyy"));
        // The parent widget must be usable again once the backup is over.
        QVERIFY(main.isEnabled());

        // The same day again: "Non" keeps the first backup as it was.
        writeFile(letters + "/00001/relance.docx", "seconde version");
        // The hash is taken before the refused attempt so the file can be shown unchanged byte for
        // byte afterwards.
        const QByteArray first = fileHash(chosen);
        {
            // OK to the warning, then Non to the same-day question; the call must return an empty
            // path.
            support::ModalAnswers answers({press("OK"), press("Non")});
            QVERIFY(ui::BackupScreen::SauvegardeData(&main, firm.db(), BackupKind::Courriers).isEmpty());
            QVERIFY(answers.allAnswered());
            QCOMPARE(answers.messages.last(),
                     QStringLiteral("Une sauvegarde a déjà été effectué aujourd'hui. Voulez-vous poursuivre ?"));
        }
        QCOMPARE(fileHash(chosen), first);
        {
            // This time there are three answers: the warning, Oui to replace the file, then the
            // completion report.
            support::ModalAnswers answers({press("OK"), press("Oui"), press("OK")});
            QCOMPARE(ui::BackupScreen::SauvegardeData(&main, firm.db(), BackupKind::Courriers), chosen);
            QVERIFY(answers.allAnswered());
        }
        // The hash changes because relance.docx now holds the second text.
        QVERIFY(fileHash(chosen) != first);
        QCOMPARE(verifyBackup(chosen).files.size(), 2);   // with vide.docx
    }

    // A cancelled warning must stop before the chooser is reached. A chooser that returns an empty
    // path must leave the backup folder with no file at all.
    void cancelledWarningOrDialogWritesNothing()
    {
        TestFirm firm;
        firm::session().currentUser = TestFirm::administrator();
        bool asked = false;
        ui::BackupScreen::chooseFile = [&](QWidget *, const QString &, const QString &) {
            asked = true;
            return QString();
        };
        {
            support::ModalAnswers answers({press("Annuler")});
            QVERIFY(ui::BackupScreen::SauvegardeData(nullptr, firm.db(), BackupKind::Tables).isEmpty());
            QVERIFY(answers.allAnswered());
        }
        QVERIFY(!asked);
        {
            support::ModalAnswers answers({press("OK")});
            QVERIFY(ui::BackupScreen::SauvegardeData(nullptr, firm.db(), BackupKind::Tables).isEmpty());
        }
        QVERIFY(asked);
        // Hidden files are listed too, so a leftover temporary file would also make the list
        // non-empty.
        QVERIFY(QDir(backupFolder(firm.dataRoot())).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    // A user with every right but not administrator sees only the refusal box, and the chooser is
    // never called.
    void onlyAnAdministratorBacksUp()
    {
        TestFirm firm;
        firm::session().currentUser = TestFirm::everyRight();
        bool asked = false;
        ui::BackupScreen::chooseFile = [&](QWidget *, const QString &, const QString &) {
            asked = true;
            return QString();
        };
        support::ModalAnswers answers({press("OK")});
        QVERIFY(ui::BackupScreen::SauvegardeData(nullptr, firm.db(), BackupKind::Tables).isEmpty());
        QCOMPARE(answers.messages, QStringList{"Seul un administrateur peut faire une sauvegarde."});
        QVERIFY(!asked);
    }

    // Makes one real backup with a fixed date and puts one unreadable file in a subfolder. The
    // letters are then changed, so a restore must bring the old bytes back and remove the later
    // file.
    void restoreToolListsAndRestores()
    {
        TestFirm firm;
        const QString letters = store::DataRoot::resolve(firm.dataRoot(), "courriers");
        writeFile(letters + "/00001/relance.docx", "la lettre sauvegardée");
        const QString folder = backupFolder(firm.dataRoot());
        // Named without any kind: the tool goes by what the backup holds.
        const QString evening = folder + "/Copie du soir.bck";
        backupFirm(firm.dataRoot(), firm.settings(), BackupKind::Courriers, evening, {}, QDate(2006, 1, 31));
        // The unreadable file sits in a subfolder of the backup folder, yet it is counted among
        // the two entries listed below.
        const QString broken = folder + "/anciennes/Tables_2005-12-31.bck";
        writeFile(broken, "pas une sauvegarde");
        writeFile(letters + "/00001/relance.docx", "modifiée depuis");
        writeFile(letters + "/00001/nouvelle.docx", "écrite depuis");

        shell::TRestoreForm form(firm.dataRoot(), firm.settings());
        form.show();
        QCOMPARE(form.windowTitle(), QStringLiteral("Outil de Restauration"));
        // Each entry reads as the title, the size in Mo with two decimals, then the native path.
        // An unreadable file gets its error in brackets in place of a title. The small test files
        // round to 0.00 Mo.
        QCOMPARE(form.ListBoxSauvegarde->count(), 2);
        const QString eveningLine = form.ListBoxSauvegarde->item(0)->text();
        QCOMPARE(eveningLine, "Sauvegarde des Courriers du 31/01/2006 (0.00 Mo) " + QDir::toNativeSeparators(evening));
        QVERIFY(form.ListBoxSauvegarde->item(1)->text().startsWith("[illisible : Cannot read archive] (0.00 Mo) "));
        // Restaurer stays disabled until a row is chosen; choosing one also copies that row's text
        // into the list's tooltip.
        QVERIFY(!form.btRestaurer->isEnabled());
        form.ListBoxSauvegarde->setCurrentRow(0);
        QVERIFY(form.btRestaurer->isEnabled());
        QCOMPARE(form.ListBoxSauvegarde->toolTip(), eveningLine);
        support::saveScreenshot(&form, "restore-tool");

        // "Non" at the question: nothing happens.
        {
            // Non to the overwrite question leaves the data alone, so nouvelle.docx still exists
            // afterwards.
            support::ModalAnswers answers({press("Non")});
            QTest::mouseClick(form.btRestaurer, Qt::LeftButton);
            QVERIFY(answers.allAnswered());
            // The line breaks of the question (LF then CR) show as two line breaks.
            QCOMPARE(answers.messages.first(), "ATTENTION !!! Les données présentent dans : \n\n"
                                                   + QDir::toNativeSeparators(store::DataRoot::resolve(firm.dataRoot(), "courriers"))
                                                   + "\n\nseront écrasées");
        }
        QCOMPARE(fileHash(letters + "/00001/nouvelle.docx").isEmpty(), false);
        {
            // Oui to the overwrite question, then OK to the end box.
            support::ModalAnswers answers({press("Oui"), press("OK")});
            QTest::mouseClick(form.btRestaurer, Qt::LeftButton);
            QVERIFY(answers.allAnswered());
        }
        // After success the label reads Terminée, the bar stands at 100 and both buttons are
        // enabled again.
        QCOMPARE(form.LabelProg->text(), QStringLiteral("Terminée"));
        QCOMPARE(form.progressBar->value(), 100);
        QVERIFY(form.btRestaurer->isEnabled() && form.btQuitter->isEnabled());
        const QString restored = store::DataRoot::resolve(firm.dataRoot(), "courriers");
        QCOMPARE(fileHash(restored + "/00001/relance.docx"), QCryptographicHash::hash("la lettre sauvegardée", QCryptographicHash::Sha256));
        QVERIFY(!QFile::exists(restored + "/00001/nouvelle.docx"));   // kept aside with the replaced folder
        // The single restore leaves exactly one courriers.remplace-* folder in the data root.
        QCOMPARE(QDir(firm.dataRoot()).entryList({"courriers.remplace-*"}, QDir::Dirs).size(), 1);

        // The unreadable file: its reason, and nothing changes.
        form.ListBoxSauvegarde->setCurrentRow(1);
        {
            // Restoring the unreadable entry only shows its read error; the hash check that
            // follows proves the data was not touched.
            support::ModalAnswers answers({press("OK")});
            QTest::mouseClick(form.btRestaurer, Qt::LeftButton);
            QVERIFY(answers.allAnswered());
            QCOMPARE(answers.messages.first(), QStringLiteral("Cannot read archive"));
        }
        QCOMPARE(fileHash(restored + "/00001/relance.docx"), QCryptographicHash::hash("la lettre sauvegardée", QCryptographicHash::Sha256));
        // Quitter must hide the form.
        QTest::mouseClick(form.btQuitter, Qt::LeftButton);
        QVERIFY(!form.isVisible());
    }

    // The stored password is never shown and is kept when its field stays empty. An invalid port
    // refuses the whole change, leaving both the settings and the ini file as they were.
    void ftpOptionsNeverShowThePasswordAndApplyAllOrNothing()
    {
        QTemporaryDir dir;
        const QString ini = dir.filePath("Ardo.ini");
        writeFile(ini, "[Chemins]\r\nBases=/srv/cabinet\r\n");
        // Sets the current FTP target, including the password, along with the path of the ini file
        // that saving writes to.
        ui::SupportSettings::current() = {{"ftp.support.fr", 21, "cabinet", "ancien"}, ini};
        ui::TFTPParametersDlg dialog;
        dialog.show();
        QCOMPARE(dialog.Edit_IP->text(), QStringLiteral("ftp.support.fr"));
        QCOMPARE(dialog.Edit_Port->text(), QStringLiteral("21"));
        QVERIFY(dialog.Edit_Password->text().isEmpty());
        QCOMPARE(dialog.Edit_Password->echoMode(), QLineEdit::Password);
        support::saveScreenshot(&dialog, "ftp-options");

        dialog.Edit_IP->setText("ftp.autre.fr");
        // vingt is not a number, so OK must show one box and leave the dialog open.
        dialog.Edit_Port->setText("vingt");
        {
            support::ModalAnswers answers({press("OK")});
            QTest::mouseClick(dialog.findChild<QPushButton *>("btOk"), Qt::LeftButton);
            QVERIFY(answers.allAnswered());
            QCOMPARE(answers.messages, QStringList{"« vingt » n'est pas un numéro de port valide (1 à 65535)."});
        }
        QVERIFY(dialog.isVisible());
        QCOMPARE(ui::SupportSettings::current().ftp.host, QStringLiteral("ftp.support.fr"));
        QVERIFY(!fileHash(ini).isEmpty());
        QFile f(ini);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The ini file still exists and received no FTP section from the refused attempt.
        QVERIFY(!f.readAll().contains("FTP"));
        f.close();

        // 2121 lies within 1 to 65535, so OK applies host and port together and closes the dialog.
        dialog.Edit_Port->setText("2121");
        QTest::mouseClick(dialog.findChild<QPushButton *>("btOk"), Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(ui::SupportSettings::current().ftp.host, QStringLiteral("ftp.autre.fr"));
        QCOMPARE(ui::SupportSettings::current().ftp.port, 2121);
        QCOMPARE(ui::SupportSettings::current().ftp.password, QStringLiteral("ancien"));   // kept, never retyped
        // After saving, the ini file holding the password is not readable by group or others.
        QCOMPARE(QFile::permissions(ini) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    }
};

QTEST_MAIN(TestBackupScreens)
#include "tst_backupscreens.moc"
