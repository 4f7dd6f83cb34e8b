// The archive screens: "Gestion des archives" (lists, filters, sorts, restoring with its
// questions, erasing for good) and the main window's "Supprimer" and "Archiver le fichier
// actuel" in the client and policy modes.

#include "archives/Archives.h"
#include "archives/ui/TGestionArchivesDlg.h"
#include "clients/DataModuleClients.h"
#include "firm/Session.h"
#include "policies/DataModulePolices.h"
#include "shell/ui/MainFormArdo.h"
#include "support/ModalAnswers.h"
#include "support/Screenshots.h"
#include "support/TestData.h"
#include "support/TestFirm.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QTableView>
#include <QtTest>

using archives::ArchiveType;
using archives::ui::TGestionArchivesDlg;
using support::count;
using support::ModalAnswers;
using support::press;
using support::sql;
using support::texts;

namespace {

// Client n, "NOM<n>", with one terminated and paid policy "P<n>".
void addClient(store::Database &db, int n, const QString &situation = QStringLiteral("RESI"))
{
    // The account number is 41100000 plus n, so client 3 gets "41100003"; the same string ties the
    // client, its account, its policy and its settlement row together, so one n gives a client
    // whose parts all match.
    sql(db, "INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM, PRENOM, NUM_COMPTE) VALUES (?, ?, 'ANNE', ?)",
        {n, QStringLiteral("NOM%1").arg(n), QString::number(41100000 + n)});
    // The account row starts with a zero balance, debit and credit.
    sql(db, "INSERT INTO compta.NCOMPTE (NUM_COMPTE, NUM_CLIENT, SOLDE, DEBIT, CREDIT) VALUES (?, ?, 0, 0, 0)",
        {QString::number(41100000 + n), n});
    // The situation defaults to RESI. The toolbar test passes ENCO for client 1 to get a policy
    // that stops the deletion, and keeps the default for the clients it expects to move.
    sql(db, "INSERT INTO polices.POLICES (NUM_POLICE, NUM_CLIENT, NUM_COMPTE, NOM, SITUATION, RISQUE, FRACTION) VALUES (?, ?, ?, ?, ?, 'AUTO', 12)",
        {QStringLiteral("P%1").arg(n), n, QString::number(41100000 + n), QStringLiteral("NOM%1").arg(n), situation});
    // The settlement row carries the policy number, which lets the erase test count rows for P6
    // and P7 in archive_compta after a client is erased.
    sql(db, "INSERT INTO compta.COMPTA (NUM_COMPTE, NUM_POLICE, SITUATION) VALUES (?, ?, 'R')",
        {QString::number(41100000 + n), QStringLiteral("P%1").arg(n)});
}

// The first column of every row the grid shows.
QStringList shownKeys(TGestionArchivesDlg &dialog)
{
    QStringList keys;
    // The keys are read through the grid's own model, so they come in the order and with the
    // filtering the dialog has applied, not in the order of the tables.
    QAbstractItemModel *model = dialog.grid()->model();
    for (int r = 0; r < model->rowCount(); ++r)
        keys << model->index(r, 0).data().toString();
    return keys;
}

// Selects whole rows by their first-column index. The earlier selection is cleared first, so a row
// picked in a previous step never takes part in the next action.
void selectRows(TGestionArchivesDlg &dialog, const QList<int> &rows)
{
    dialog.grid()->clearSelection();
    for (int r : rows)
        dialog.grid()->selectionModel()->select(dialog.grid()->model()->index(r, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

}  // namespace

// Each slot builds its own TestFirm and fills it itself, so no test depends on rows left by
// another.
class TestArchivesDlg : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listsFiltersAndSorts();
    void restoreAsksAboutTheNumber_data();
    void restoreAsksAboutTheNumber();
    void eraseAsksForEachPolicy();
    void toolbarDeleteAndArchiveMenu();
};

void TestArchivesDlg::listsFiltersAndSorts()
{
    TestFirm firm;
    store::Database &db = firm.db();
    // The clients are inserted as 3, 1, 2, so that sorting on the number visibly reorders them to
    // 1, 2, 3.
    for (int n : {3, 1, 2})
        addClient(db, n);
    archives::ArchiverClient(db, 3, ArchiveType::Archived);
    // Client 1 is the only one archived as Deleted, so the "Supprimés" filter must show it alone
    // and "Archivés" must show the other two.
    archives::ArchiverClient(db, 1, ArchiveType::Deleted);
    archives::ArchiverClient(db, 2, ArchiveType::Archived);

    TGestionArchivesDlg dialog(db);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Gestion des archives"));
    QStringList titles;
    for (int c = 0; c < dialog.grid()->model()->columnCount(); ++c)
        titles << dialog.grid()->model()->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(titles, (QStringList{"N°", "Titre", "Nom", "Nom2", "Prénom", "CP", "Ville", "Né le", "Profession", "Type arch",
                                  "Archivé par", "Date arch."}));
    // With the default sort and filter, all three archived clients are listed.
    QCOMPARE(shownKeys(dialog).size(), 3);

    // The sort is chosen before any filter, so every filtered list below comes in numeric order.
    dialog.orderBox()->setCurrentText(QStringLiteral("N° client"));
    QCOMPARE(shownKeys(dialog), (QStringList{"1", "2", "3"}));
    dialog.filterBox()->setCurrentText(QStringLiteral("Supprimés"));
    QCOMPARE(shownKeys(dialog), QStringList{"1"});
    dialog.filterBox()->setCurrentText(QStringLiteral("Doublons"));
    // No duplicate was archived, so this filter shows an empty grid, not a stale list.
    QCOMPARE(shownKeys(dialog), QStringList{});
    dialog.filterBox()->setCurrentText(QStringLiteral("Archivés"));
    QCOMPARE(shownKeys(dialog), (QStringList{"2", "3"}));

    // The policies have their own sort and filter; the clients' come back with them.
    dialog.fileBox()->setCurrentText(QStringLiteral("Polices"));
    // The policy file has its own list of six sort choices in place of the clients' list, and its
    // filter starts back at "Tous".
    QCOMPARE(dialog.orderBox()->count(), 6);
    QCOMPARE(dialog.filterBox()->currentText(), QStringLiteral("Tous"));
    dialog.orderBox()->setCurrentText(QStringLiteral("N° police"));
    QCOMPARE(shownKeys(dialog), (QStringList{"P1", "P2", "P3"}));
    // Going back to the clients must bring back the filter and sort chosen for them at 97 and 103,
    // not the policies' choices.
    dialog.fileBox()->setCurrentText(QStringLiteral("Clients"));
    QCOMPARE(dialog.filterBox()->currentText(), QStringLiteral("Archivés"));
    QCOMPARE(dialog.orderBox()->currentText(), QStringLiteral("N° client"));
    QCOMPARE(shownKeys(dialog), (QStringList{"2", "3"}));
    // The screenshot is taken of the dialog in its final state: the clients, archived only, sorted
    // by number.
    support::saveScreenshot(&dialog, QStringLiteral("gestion-des-archives"));
}

void TestArchivesDlg::restoreAsksAboutTheNumber_data()
{
    // In the table, true means a live client already holds number 5 when the restore starts.
    QTest::addColumn<bool>("numberTaken");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("question");
    QTest::addColumn<int>("restoredAs");   // 0: not restored, -1: a new number

    // When the number is free, the question offers three answers: Oui keeps 5, Non gives a new
    // number, Annuler restores nothing.
    QTest::newRow("free, kept") << false << "Oui" << "5 : garder ce numéro de client ?" << 5;
    QTest::newRow("free, renumbered") << false << "Non" << "5 : garder ce numéro de client ?" << -1;
    QTest::newRow("free, cancelled") << false << "Annuler" << "5 : garder ce numéro de client ?" << 0;
    // When the number is taken, the question changes: Oui gives a new number, and Non skips the
    // client, leaving it in the archive.
    QTest::newRow("taken, renumbered") << true << "Oui"
                                       << "5 : ce numéro de client existe déjà, attribuer un nouveau numéro ?" << -1;
    QTest::newRow("taken, skipped") << true << "Non" << "5 : ce numéro de client existe déjà, attribuer un nouveau numéro ?"
                                    << 0;
}

void TestArchivesDlg::restoreAsksAboutTheNumber()
{
    QFETCH(bool, numberTaken);
    QFETCH(QString, answer);
    QFETCH(QString, question);
    QFETCH(int, restoredAs);
    TestFirm firm;
    store::Database &db = firm.db();
    addClient(db, 5);
    archives::ArchiverClient(db, 5, ArchiveType::Archived);
    // Another client, AUTRE, takes number 5 and the account 41100005 that the archived client had.
    if (numberTaken)
        sql(db, "INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM, NUM_COMPTE) VALUES (5, 'AUTRE', '41100005')");

    TGestionArchivesDlg dialog(db);
    int told = 0;
    // The callback counts restores, so the test can tell a restore that happened from one that was
    // refused or cancelled.
    dialog.onRestored = [&told] { ++told; };
    dialog.show();
    // Only client 5 is archived, so row 0 is that client.
    selectRows(dialog, {0});
    {
        // The one queued answer is given to the first question box. The block ends before the
        // database is read, so the answers are checked on their own.
        ModalAnswers answers({press(answer)});
        support::doubleClick(dialog.grid(), dialog.grid()->model()->index(0, 0));
        QVERIFY(answers.allAnswered());
        // Exactly one question is asked, and its text depends only on whether the number was free.
        QCOMPARE(answers.messages, QStringList{question});
    }
    // The client is looked up by its name, not its number, since a restore may renumber it; the
    // other client, named AUTRE, is never matched.
    const QStringList live = texts(db, "SELECT NUM_CLIENT FROM clients.CLIENTS WHERE NOM = 'NOM5'");
    // When nothing was restored, no live client has the name, the archive still lists it, and the
    // callback never ran.
    if (restoredAs == 0) {
        QCOMPARE(live, QStringList{});
        QCOMPARE(shownKeys(dialog), QStringList{"5"});
        QCOMPARE(told, 0);
        return;
    }
    QCOMPARE(live.size(), 1);
    // The kept number must be exactly 5. A new number is only checked to differ from 5, since its
    // value is not fixed here.
    if (restoredAs > 0)
        QCOMPARE(live.first().toInt(), restoredAs);
    else
        QVERIFY(live.first().toInt() != 5);
    // The policy P5 must follow its client to whatever number the client ends up with.
    QCOMPARE(count(db, "SELECT COUNT(*) FROM polices.POLICES WHERE NUM_POLICE = 'P5' AND NUM_CLIENT = ?", {live.first()}), 1);
    // A restored client leaves the archive list at once.
    QCOMPARE(shownKeys(dialog), QStringList{});
    QCOMPARE(told, 1);
}

void TestArchivesDlg::eraseAsksForEachPolicy()
{
    TestFirm firm;
    store::Database &db = firm.db();
    addClient(db, 6);
    addClient(db, 7);
    archives::ArchiverClient(db, 6, ArchiveType::Archived);
    archives::ArchiverClient(db, 7, ArchiveType::Archived);
    TGestionArchivesDlg dialog(db);
    dialog.show();
    // Sorted by number, row 0 is client 6 and row 1 is client 7.
    dialog.orderBox()->setCurrentText(QStringLiteral("N° client"));

    // The client's policy kept: the client stays whole.
    selectRows(dialog, {0});
    {
        // Oui erases the client but Non keeps its policy. A client whose policy stays is kept
        // whole: both rows stay listed and P6 stays archived.
        ModalAnswers answers({press("Oui"), press("Non")});
        // The Delete key asks the same questions as the "ButtonSupprimer" button used in the
        // second round.
        QTest::keyClick(dialog.grid(), Qt::Key_Delete);
        QVERIFY(answers.allAnswered());
        // One question is asked for the client, then one for each of its policies, naming the
        // client number and then the policy number.
        QCOMPARE(answers.messages,
                 (QStringList{"Opération irréversible, êtes-vous sûr de vouloir définitivement supprimer le client 6 ?",
                              "Opération irréversible, êtes-vous sûr de vouloir définitivement supprimer la police P6 ?"}));
    }
    QCOMPARE(shownKeys(dialog), (QStringList{"6", "7"}));
    QCOMPARE(count(db, "SELECT COUNT(*) FROM archive_polices.POLICES WHERE NUM_POLICE = 'P6'"), 1);

    // Row 0 is still client 6, since the first round left it in place.
    selectRows(dialog, {0});
    {
        // Oui to both erases the client, its policy and the policy's settlement row.
        ModalAnswers answers({press("Oui"), press("Oui")});
        dialog.findChild<QPushButton *>(QStringLiteral("ButtonSupprimer"))->click();
        QVERIFY(answers.allAnswered());
    }
    // Only client 6 is gone from the list. Client 7 and its settlement row are left as they were.
    QCOMPARE(shownKeys(dialog), QStringList{"7"});
    QCOMPARE(count(db, "SELECT COUNT(*) FROM archive_polices.POLICES WHERE NUM_POLICE = 'P6'"), 0);
    QCOMPARE(count(db, "SELECT COUNT(*) FROM archive_compta.COMPTA WHERE NUM_POLICE = 'P6'"), 0);
    QCOMPARE(count(db, "SELECT COUNT(*) FROM archive_compta.COMPTA WHERE NUM_POLICE = 'P7'"), 1);
}

void TestArchivesDlg::toolbarDeleteAndArchiveMenu()
{
    TestFirm firm;
    store::Database &db = firm.db();
    // Client 1 gets a policy in the ENCO situation; clients 2 and 3 keep the default RESI.
    addClient(db, 1, QStringLiteral("ENCO"));
    addClient(db, 2);
    addClient(db, 3);
    clients::TDataModuleClients module(db);
    // The client module is opened before it is handed to the window.
    module.open();
    shell::TMainFormArdo window(db);
    window.setClientModule(module);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // The window starts in the client mode, which is where the delete action acts on clients.
    QCOMPARE(firm::session().activeMode, firm::ActiveMode::Clients);
    QAction *remove = window.action(QStringLiteral("ButtonSupprimer"));
    QVERIFY(remove->isEnabled());

    // A policy in force stops the deletion and is named; nothing moves.
    QVERIFY(module.clients().locate(QStringLiteral("NUM_CLIENT"), 1));
    {
        // Oui confirms the deletion; OK closes the box that refuses it and names the policy P1.
        ModalAnswers answers({press("Oui"), press("OK")});
        remove->trigger();
        QVERIFY(answers.allAnswered());
        QCOMPARE(answers.messages, (QStringList{"Êtes-vous sûr de vouloir supprimer le client 1 ?",
                                                "Opération impossible : la police P1 n'est pas résiliée."}));
    }
    // Client 1 is still in the live table after the refusal.
    QCOMPARE(count(db, "SELECT COUNT(*) FROM clients.CLIENTS WHERE NUM_CLIENT = 1"), 1);

    QVERIFY(module.clients().locate(QStringLiteral("NUM_CLIENT"), 2));
    {
        // Client 2's policy is not in force, so only the confirmation is asked and no refusal
        // follows.
        ModalAnswers answers({press("Oui")});
        remove->trigger();
        QVERIFY(answers.allAnswered());
    }
    // A deletion from the toolbar moves the client into the archive with the type SUPPR and
    // removes it from the live table; it does not erase it.
    QCOMPARE(texts(db, "SELECT TYPE_ARCH FROM archive_clients.CLIENTS WHERE NUM_CLIENT = 2"), QStringList{"SUPPR"});
    QCOMPARE(count(db, "SELECT COUNT(*) FROM clients.CLIENTS WHERE NUM_CLIENT = 2"), 0);

    // The menu archives the policy in front and says so.
    QVERIFY(module.clients().locate(QStringLiteral("NUM_CLIENT"), 3));
    // Switching to the policy mode while client 3 is current brings up that client's policy, P3.
    window.action(QStringLiteral("ButtonPolices"))->trigger();
    QCOMPARE(firm::session().activeMode, firm::ActiveMode::Policies);
    QCOMPARE(window.policyModule()->polices().text(QStringLiteral("NUM_POLICE")), QStringLiteral("P3"));
    {
        ModalAnswers answers({press("Oui"), press("OK")});
        // Oui confirms the archiving; OK closes the message that reports it.
        window.action(QStringLiteral("archiveCurrent"))->trigger();
        QVERIFY(answers.allAnswered());
        QCOMPARE(answers.messages,
                 (QStringList{"Êtes-vous sûr de vouloir archiver cet enregistrement ?", "Enregistrement archivé"}));
    }
    // The policy goes to the archive with the type ARCHIV, unlike the client deleted above.
    QCOMPARE(texts(db, "SELECT TYPE_ARCH FROM archive_polices.POLICES WHERE NUM_POLICE = 'P3'"), QStringList{"ARCHIV"});
    // Archiving the policy alone leaves its client 3 in the live table.
    QCOMPARE(count(db, "SELECT COUNT(*) FROM clients.CLIENTS WHERE NUM_CLIENT = 3"), 1);
    // The module is taken back from the window before both locals are destroyed at the end of the
    // test.
    window.releaseClientModule();
}

// QTEST_MAIN creates a full application object, which the dialog and the main window need to be
// shown.
QTEST_MAIN(TestArchivesDlg)
#include "tst_archivesdlg.moc"
