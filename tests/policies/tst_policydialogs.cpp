// The policy dialogs as the user goes through them: the pollicitation list, the default
// guarantees of the families, the new policies without receipt, the creation, renaming
// and migration commands with their questions.
//
// With POLICY_DIALOGS_PNG set to a folder, each dialog is also saved there as a picture.

#include "controls/NeoDlg.h"
#include "firm/Session.h"
#include "policies/DataModulePolices.h"
#include "policies/Pollicitations.h"
#include "policies/RoutinesPolices.h"
#include "policies/ui/GarFamProdDlg.h"
#include "policies/ui/PoliciesWithoutReceiptDlg.h"
#include "policies/ui/PolicyCommands.h"
#include "policies/ui/PollicitationDlg.h"
#include "reference/ui/ListWidgets.h"
#include "store/Database.h"
#include "store/Table.h"
#include "support/TestFirm.h"

#include "support/ModalAnswers.h"
#include "support/Screenshots.h"

#include <QtTest>

using store::Database;

namespace {

using support::ModalAnswers;
using support::press;
using support::type;

// Returns an answer that dismisses whichever modal it is given with the Escape key, so a test can
// reject an input box instead of typing into it or pressing one of its buttons.
ModalAnswers::Action cancel()
{
    return [](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); };
}

// Runs a statement and discards its result; the values are bound in order to the statement's ?
// placeholders.
void sql(Database &db, const QString &statement, const QVariantList &values = {}) { db.exec(statement, values); }

// Returns the single value Database::scalar gives for the statement; callers convert it with toInt
// or toString as the column needs.
QVariant scalar(Database &db, const QString &statement, const QVariantList &values = {})
{
    return db.scalar(statement, values);
}

// Inserts a client whose other numbers are derived from its number: client 2 gets dossier 702, the
// address "2 QUAI SAINT-ANTOINE" and account "41100002". The dossier is what the without-receipt
// list shows first, and the account is the one addPolicy and the migration checks expect.
void addClient(Database &db, int number, const QString &nom, const QString &prenom)
{
    sql(db, QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NUM_DOSSIER, TITRE, NOM, PRENOM, ADRESSE1,"
                           " CODE_POSTAL, VILLE, NUM_COMPTE) VALUES (?, ?, 'MME', ?, ?, ?, '69001', 'LYON', ?)"),
        {number, 700 + number, nom, prenom, QStringLiteral("%1 QUAI SAINT-ANTOINE").arg(number),
         QString::number(41100000 + number)});
}

// Inserts a running policy (situation ENCO, fraction 4) with a fixed company, effect date, address
// and contributor. Its realisation date is today minus daysAgo, e.g. 11 gives eleven days before
// today, and the without-receipt window filters on that date. The account is derived from the
// client exactly as in addClient.
void addPolicy(Database &db, const QString &number, int client, int daysAgo = 0)
{
    sql(db, QStringLiteral("INSERT INTO polices.POLICES (NUM_POLICE, NUM_CLIENT, NUM_COMPTE, NOM, SITUATION, DATE_REALI,"
                           " DATE_EFFET, COMPAGNIE, FRACTION, ADR_CONTRACTAN, APPORTEUR)"
                           " VALUES (?, ?, ?, 'X', 'ENCO', ?, ?, 'MAAF', 4, 'ADRESSE DE LA POLICE', 'APP1')"),
        {number, client, QString::number(41100000 + client),
         QDate::currentDate().addDays(-daysAgo).toString(Qt::ISODate), QStringLiteral("2024-01-15")});
}

// The column name is formatted into the SQL text because a placeholder cannot stand for a column;
// only the policy number is bound. Callers pass literal column names.
QVariant policyField(Database &db, const QString &number, const char *field)
{
    return scalar(db, QStringLiteral("SELECT %1 FROM polices.POLICES WHERE NUM_POLICE = ?").arg(QLatin1String(field)),
                  {number});
}

// Saves a picture of the dialog when ARDANE_TEST_SCREENSHOTS names a folder.
void picture(QWidget *dialog, const QString &name)
{
    // When no pictures are wanted the dialog is left as the test made it, so hidden dialogs stay
    // hidden.
    if (!support::screenshotsWanted())
        return;
    // Shown before capture so the dialog is laid out when the picture is taken.
    dialog->show();
    support::saveScreenshot(dialog, name);
}

}  // namespace

// QTest runs each private slot as one test case, calling init before it and cleanup after it. Each
// case therefore gets its own firm database, while the session's current user is process-wide
// state that init resets.
class TestPolicyDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Gives every test a fresh firm, an administrator with every right, clients 1 and 2, and two
    // company codes with two accounts each. Tests that lower the rights, such as removing
    // administrator or setting read-only policies, rely on this reset so the next test starts with
    // full rights again.
    void init()
    {
        m_firm = std::make_unique<TestFirm>();
        firm::CurrentUser user = TestFirm::everyRight();
        user.userName = QStringLiteral("ADMIN");
        user.administrator = true;
        // The whole user is replaced rather than patched, so no right lowered by an earlier test
        // survives.
        firm::session().currentUser = user;
        Database &db = m_firm->db();
        addClient(db, 1, QStringLiteral("BERNARD"), QStringLiteral("LUCIE"));
        addClient(db, 2, QStringLiteral("LEROY"), QStringLiteral("CLAIRE"));
        // These company rows are the choices of the pollicitation dialog's company box, and their
        // NUM_COMPTE and NUM_COMPTE2 are the two accounts it copies.
        sql(db, QStringLiteral("INSERT INTO codes_cab.CIES (CODE, LIBELLE, NUM_COMPTE, NUM_COMPTE2) VALUES"
                               " ('AXA', 'AXA France', '401AXA00', '706AXA00'), ('MAAF', 'MAAF Assurances', '401MAAF0',"
                               " '706MAAF0')"));
    }
    // Destroying the firm after each test keeps rows from one test out of the next.
    void cleanup() { m_firm.reset(); }

    // Each declaration below is one test case, implemented further down.
    void pollicitationListAddsEditsAndRenames();
    void pollicitationListRefusesWhatTheRulesRefuse();
    void listsAreTheAdministrators();
    void defaultGuaranteesFollowTheTicks();
    void newPoliciesWithoutReceiptList();
    void creationFromTheToolbarAsksUntilTheNumberIsFree();
    void creationCancelledOrRefused();
    void renamingFromTheNumberField();
    void migrationGoesThroughItsQuestions();
    void migrationStopsOnAnUnknownClientOrCancel();

private:
    // Owns the test database for the current test; it is null between cleanup and the next init.
    std::unique_ptr<TestFirm> m_firm;
};

void TestPolicyDialogs::pollicitationListAddsEditsAndRenames()
{
    Database &db = m_firm->db();
    policies::ui::PollicitationDlg dialog(db);
    dialog.show();
    QVERIFY(!dialog.codeBox()->isEnabled());   // nothing to show yet

    {
        // The type answer fills the prompt opened by Ajouter with "dom". Closing the scope ends
        // the answers before the dialog state is checked, and titles records each modal that
        // appeared.
        ModalAnswers answers({type(QStringLiteral("dom"))});
        QTest::mouseClick(dialog.button(QStringLiteral("ButtonAjouter")), Qt::LeftButton);
        QVERIFY(answers.allAnswered());
        QCOMPARE(answers.titles, QStringList{"Nouvelle Pollicitation"});
    }
    // The code is kept in the case it was typed. The rename below still reaches a policy carrying
    // "DOM", so matching policies to a code ignores case.
    QCOMPARE(dialog.codeBox()->text(), QStringLiteral("dom"));
    QCOMPARE(dialog.grid()->model()->rowCount(), 1);

    QLineEdit *label = dialog.box(QStringLiteral("LIBELLE"));
    label->setFocus();
    QTest::keyClicks(label, QStringLiteral("Dommages ouvrage"));
    // Return commits the field. The database read further down shows each edit is written at that
    // point and not only displayed.
    QTest::keyClick(label, Qt::Key_Return);
    QLineEdit *value = dialog.box(QStringLiteral("VALEUR"));
    value->selectAll();
    // The comma is accepted as the decimal separator: "12,5" is stored as 12.5 and shown again
    // with two decimals as "12.50".
    QTest::keyClicks(value, QStringLiteral("12,5"));
    QTest::keyClick(value, Qt::Key_Return);
    QCOMPARE(value->text(), QStringLiteral("12.50"));
    // The company brings its two accounts.
    QComboBox *company = dialog.companyBox();
    company->setFocus();
    // One Down key selects the first company; the dialog then fills both account boxes from that
    // company's NUM_COMPTE and NUM_COMPTE2.
    QTest::keyClick(company, Qt::Key_Down);
    QCOMPARE(company->currentData().toString(), QStringLiteral("AXA"));
    QCOMPARE(dialog.box(QStringLiteral("NUM_COMPTE"))->text(), QStringLiteral("401AXA00"));
    QCOMPARE(dialog.box(QStringLiteral("NUM_COMPTE_CIOS"))->text(), QStringLiteral("706AXA00"));

    // The values are read from the table itself to prove the dialog saved them.
    QSqlQuery q = db.exec(QStringLiteral("SELECT CODE, LIBELLE, VALEUR, CODE_CIE, NUM_COMPTE, NUM_COMPTE_CIOS"
                                         " FROM codes_cab.POLLICITATION"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("dom"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("Dommages ouvrage"));
    QCOMPARE(q.value(2).toDouble(), 12.5);
    QCOMPARE(q.value(3).toString(), QStringLiteral("AXA"));
    QCOMPARE(q.value(4).toString(), QStringLiteral("401AXA00"));
    QCOMPARE(q.value(5).toString(), QStringLiteral("706AXA00"));
    // Releases the open query before more statements run on the same database.
    q.finish();

    // "Appliquer" renames the code and the policies that carry it, at the code's value.
    addPolicy(db, QStringLiteral("P1"), 1);
    // The policy gets the code in another case and a different amount, 3, so the rename below
    // shows both the case-blind match and the amount being replaced.
    sql(db, QStringLiteral("UPDATE polices.POLICES SET CODE_POLLICITATION = 'DOM', MONTANT_POLLICITATION = 3"));
    dialog.codeBox()->selectAll();
    QTest::keyClicks(dialog.codeBox(), QStringLiteral("DO"));
    // Worked case: the code "dom" becomes "DO"; P1 goes from DOM to DO and its amount from 3 to
    // the code's 12.5.
    QTest::mouseClick(dialog.button(QStringLiteral("ButtonAppliquer")), Qt::LeftButton);
    QCOMPARE(dialog.codeBox()->text(), QStringLiteral("DO"));
    QCOMPARE(policyField(db, QStringLiteral("P1"), "CODE_POLLICITATION").toString(), QStringLiteral("DO"));
    QCOMPARE(policyField(db, QStringLiteral("P1"), "MONTANT_POLLICITATION").toDouble(), 12.5);

    // A free code is deleted once confirmed.
    {
        // No policy carries TMP, so it can be deleted, unlike the used code in the next test.
        ModalAnswers answers({type(QStringLiteral("TMP"))});
        QTest::mouseClick(dialog.button(QStringLiteral("ButtonAjouter")), Qt::LeftButton);
    }
    QCOMPARE(dialog.codeBox()->text(), QStringLiteral("TMP"));
    picture(&dialog, QStringLiteral("pollicitations"));
    {
        // "Oui" confirms the deletion. The count then falls back to one and the dialog moves back
        // to DO.
        ModalAnswers answers({press(QStringLiteral("Oui"))});
        QTest::mouseClick(dialog.button(QStringLiteral("ButtonSupprimer")), Qt::LeftButton);
        QCOMPARE(answers.messages, QStringList{"Confirmez-vous cette suppression ?"});
    }
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM codes_cab.POLLICITATION")).toInt(), 1);
    QCOMPARE(dialog.codeBox()->text(), QStringLiteral("DO"));
}

void TestPolicyDialogs::pollicitationListRefusesWhatTheRulesRefuse()
{
    Database &db = m_firm->db();
    // Two codes and a policy carrying A; the dialog opens on A.
    policies::addPollicitation(db, QStringLiteral("A"));
    policies::addPollicitation(db, QStringLiteral("B"));
    addPolicy(db, QStringLiteral("P1"), 1);
    sql(db, QStringLiteral("UPDATE polices.POLICES SET CODE_POLLICITATION = 'A'"));
    policies::ui::PollicitationDlg dialog(db);
    dialog.show();
    QCOMPARE(dialog.codeBox()->text(), QStringLiteral("A"));

    {   // An existing code (any case), then an empty answer.
        // "b" clashes with B although the case differs. The error box is then dismissed with OK,
        // and the message quotes the code as it was typed.
        ModalAnswers answers({type(QStringLiteral("b")), press(QStringLiteral("OK"))});
        QTest::mouseClick(dialog.button(QStringLiteral("ButtonAjouter")), Qt::LeftButton);
        QCOMPARE(answers.messages, QStringList{"Le code de pollicitation « b » existe déjà."});
    }
    {
        // An empty answer adds nothing; only the prompt appears, with no error box, and the count
        // check below confirms both refusals.
        ModalAnswers answers({type(QString())});
        QTest::mouseClick(dialog.button(QStringLiteral("ButtonAjouter")), Qt::LeftButton);
        QCOMPARE(answers.titles, QStringList{"Nouvelle Pollicitation"});
    }
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM codes_cab.POLLICITATION")).toInt(), 2);

    {   // A code a policy carries is kept, without a question.
        // A is carried by P1, so Supprimer gives only the refusal message and never asks for
        // confirmation.
        ModalAnswers answers({press(QStringLiteral("OK"))});
        QTest::mouseClick(dialog.button(QStringLiteral("ButtonSupprimer")), Qt::LeftButton);
        QCOMPARE(answers.messages,
                 QStringList{"Ce code est utilisé par au moins une police, vous ne pouvez pas le supprimer"});
    }
    {   // Renaming onto another code, then to nothing.
        // One OK for each refusal: renaming onto the existing b, then renaming to an empty code.
        // Afterwards the code and P1 both keep A.
        ModalAnswers answers({press(QStringLiteral("OK")), press(QStringLiteral("OK"))});
        dialog.codeBox()->selectAll();
        QTest::keyClicks(dialog.codeBox(), QStringLiteral("b"));
        QTest::mouseClick(dialog.button(QStringLiteral("ButtonAppliquer")), Qt::LeftButton);
        dialog.codeBox()->clear();
        QTest::mouseClick(dialog.button(QStringLiteral("ButtonAppliquer")), Qt::LeftButton);
        QCOMPARE(answers.messages, (QStringList{"Le code de pollicitation « b » existe déjà.",
                                                "Le code de pollicitation ne peut être vide."}));
    }
    QCOMPARE(dialog.codeBox()->text(), QStringLiteral("A"));
    QCOMPARE(policyField(db, QStringLiteral("P1"), "CODE_POLLICITATION").toString(), QStringLiteral("A"));

    {   // An amount that is no number.
        // A value that cannot be read as an amount is refused with a message naming it, and the
        // box falls back to 0.00.
        ModalAnswers answers({press(QStringLiteral("OK"))});
        QLineEdit *value = dialog.box(QStringLiteral("VALEUR"));
        value->selectAll();
        QTest::keyClicks(value, QStringLiteral("douze"));
        QTest::keyClick(value, Qt::Key_Return);
        QCOMPARE(answers.messages, QStringList{"« douze » n'est pas un montant."});
        QCOMPARE(value->text(), QStringLiteral("0.00"));
    }
}

void TestPolicyDialogs::listsAreTheAdministrators()
{
    Database &db = m_firm->db();
    // Only the administrator flag is dropped; every other right set in init remains, so the
    // refusal comes from that flag alone.
    firm::session().currentUser.administrator = false;
    // Pass 0 opens the pollicitation list and pass 1 the family defaults; both must return false
    // and give the same message.
    for (int i = 0; i < 2; ++i) {
        ModalAnswers answers({press(QStringLiteral("OK"))});
        const bool shown = i == 0 ? policies::ui::showPollicitations(db)
                                  : policies::ui::showFamilyDefaultGuarantees(db);
        QVERIFY(!shown);
        QCOMPARE(answers.messages, QStringList{"Seul un administrateur peut modifier les listes et codes."});
    }
    // No row was created by either refused call.
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM codes_cab.POLLICITATION")).toInt(), 0);
}

void TestPolicyDialogs::defaultGuaranteesFollowTheTicks()
{
    Database &db = m_firm->db();
    // Two families; HAB already has DDE as a default, AUTO has none.
    sql(db, QStringLiteral("INSERT INTO codes_cab.FAMILLE_PRODUITS (CODE, LIBELLE) VALUES ('HAB', 'Habitation'),"
                           " ('AUTO', 'Automobile')"));
    sql(db, QStringLiteral("INSERT INTO configuration.GAR_DEF_FAM_PROD (FAM_PROD, CODE_GAR) VALUES ('HAB', 'DDE')"));
    policies::ui::TGarDefFamProdDlg dialog(db);
    dialog.show();
    // Families are listed as "label (code)". AUTO is in row 0 and is current when the dialog
    // opens.
    QCOMPARE(dialog.families()->count(), 2);
    QCOMPARE(dialog.families()->item(0)->text(), QStringLiteral("Automobile (AUTO)"));
    QCOMPARE(dialog.currentFamily(), QStringLiteral("AUTO"));
    QCOMPARE(dialog.orderLabel()->text(), QStringLiteral("Aucune garantie par défaut."));

    // Ticked with the space bar, as a user does: first Vol, then the civil liability.
    QListWidget *list = dialog.guarantees();
    list->setFocus();
    // VOL is ticked before RC, and the stored defaults keep that tick order, which the order label
    // repeats.
    for (const char *code : {"VOL", "RC"}) {
        list->setCurrentItem(dialog.guaranteeItem(QLatin1String(code)));
        QTest::keyClick(list, Qt::Key_Space);
    }
    QCOMPARE(policies::familyDefaultGuarantees(db, QStringLiteral("AUTO")), (QStringList{"VOL", "RC"}));
    QCOMPARE(dialog.orderLabel()->text(), QStringLiteral("Ordre : VOL, RC"));
    QCOMPARE(dialog.guaranteeItem(QStringLiteral("VOL"))->checkState(), Qt::Checked);
    picture(&dialog, QStringLiteral("garanties_par_defaut"));

    // Unticking removes VOL from the stored defaults at once, leaving RC alone.
    list->setCurrentItem(dialog.guaranteeItem(QStringLiteral("VOL")));
    QTest::keyClick(list, Qt::Key_Space);
    QCOMPARE(policies::familyDefaultGuarantees(db, QStringLiteral("AUTO")), QStringList{"RC"});

    // The other family shows its own.
    dialog.families()->setCurrentRow(1);
    QCOMPARE(dialog.guaranteeItem(QStringLiteral("DDE"))->checkState(), Qt::Checked);
    QCOMPARE(dialog.guaranteeItem(QStringLiteral("RC"))->checkState(), Qt::Unchecked);
    QCOMPARE(policies::familyDefaultGuarantees(db, QStringLiteral("HAB")), QStringList{"DDE"});

    // A policy created in the family receives them.
    policies::createPolicy(db, {1, QStringLiteral("AN00001"), {}, {{QStringLiteral("FAMILLE_PRODUIT"), "AUTO"}}});
    QCOMPARE(scalar(db, QStringLiteral("SELECT group_concat(CODE_GAR) FROM polices.GARANTIES")).toString(),
             QStringLiteral("RC"));
}

void TestPolicyDialogs::newPoliciesWithoutReceiptList()
{
    Database &db = m_firm->db();
    // Realisation dates are 2, 0, 11 and 1 days ago. AN00006 has a receipt row, so the default
    // 10-day window shows only AN00004 and AN00003, with today's policy first.
    addPolicy(db, QStringLiteral("AN00003"), 1, 2);
    addPolicy(db, QStringLiteral("AN00004"), 2, 0);
    addPolicy(db, QStringLiteral("AN00005"), 1, 11);
    addPolicy(db, QStringLiteral("AN00006"), 1, 1);
    sql(db, QStringLiteral("INSERT INTO compta.COMPTAR (NUM_POLICE) VALUES ('AN00006')"));

    policies::ui::PoliciesWithoutReceiptDlg dialog(db);
    dialog.show();
    QTreeWidget *list = dialog.list();
    QCOMPARE(dialog.days(), 10);
    QCOMPARE(list->topLevelItemCount(), 2);
    QTreeWidgetItem *first = list->topLevelItem(0);
    // Columns: dossier (700 + client 2 = 702), number, company, realisation date as dd/MM/yyyy,
    // effect date, surname, first name and fraction.
    QCOMPARE(first->text(0), QStringLiteral("702"));
    QCOMPARE(first->text(1), QStringLiteral("AN00004"));
    QCOMPARE(first->text(2), QStringLiteral("MAAF"));
    QCOMPARE(first->text(3), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    QCOMPARE(first->text(4), QStringLiteral("15/01/2024"));
    QCOMPARE(first->text(5), QStringLiteral("LEROY"));
    QCOMPARE(first->text(6), QStringLiteral("CLAIRE"));
    QCOMPARE(first->text(7), QStringLiteral("4"));
    QCOMPARE(dialog.policyAt(1), QStringLiteral("AN00003"));
    QVERIFY(!dialog.printButton()->isEnabled());

    // Eleven days bring the older policy; an emptied box counts one day.
    QLineEdit *days = dialog.daysBox()->findChild<QLineEdit *>();
    dialog.daysBox()->setFocus();
    days->selectAll();
    QTest::keyClicks(days, QStringLiteral("11"));
    QTest::keyClick(dialog.daysBox(), Qt::Key_Return);
    // With 11 days, AN00005, realised eleven days ago, comes in as the third and last row.
    QCOMPARE(list->topLevelItemCount(), 3);
    QCOMPARE(dialog.policyAt(2), QStringLiteral("AN00005"));
    picture(&dialog, QStringLiteral("polices_sans_quittance"));
    days->selectAll();
    // An emptied box is read as one day, which keeps only AN00004; AN00003 is two days old.
    QTest::keyClick(days, Qt::Key_Delete);
    QTest::keyClick(dialog.daysBox(), Qt::Key_Return);
    QCOMPARE(dialog.days(), 1);
    QCOMPARE(list->topLevelItemCount(), 1);

    // Printing hands over the days; a double click opens the policy and closes the list.
    int printed = 0;
    // The printer callback receives the current day count in place of real printing; here that is
    // 1.
    dialog.setPrinter([&printed](int d) { printed = d; });
    QTest::mouseClick(dialog.printButton(), Qt::LeftButton);
    QCOMPARE(printed, 1);
    QString opened;
    // openPolicy is called with the number of the double-clicked row.
    dialog.openPolicy = [&opened](const QString &number) { opened = number; };
    // A double click as the mouse gives it: a click, then the double click.
    const QPoint cell = list->visualItemRect(list->topLevelItem(0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell);
    QCOMPARE(opened, QStringLiteral("AN00004"));
    // Opening a policy hides the list and accepts it.
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestPolicyDialogs::creationFromTheToolbarAsksUntilTheNumberIsFree()
{
    Database &db = m_firm->db();
    // SRC belongs to client 2, AN00050 is already taken, and the number counter starts at 41.
    addPolicy(db, QStringLiteral("SRC"), 2);
    addPolicy(db, QStringLiteral("AN00050"), 1);
    sql(db, QStringLiteral("UPDATE configuration.Configuration SET MAX_NUM_POLICE = 41"));
    policies::TDataModulePolices module(db);
    module.open();

    QString proposal, secondDefault, prompt;
    // Answers in order: "Oui" to the warning, "an00050" to the number box (recording its default
    // and prompt), then "AN00077" to the second number box (recording its default). The proposal
    // is the counter plus one, 41 + 1 = 42, shown as AN00042. "an00050" clashes with AN00050
    // regardless of case, so the number is asked again with the last typed text as default.
    ModalAnswers answers({press(QStringLiteral("Oui")), type(QStringLiteral("an00050"), &proposal, &prompt),
                          type(QStringLiteral("AN00077"), &secondDefault)});
    // From the toolbar with client 0, the client is taken from the current policy SRC, here client
    // 2.
    const QString created = policies::ui::createPolicyCommand(db, policies::ui::CreationOrigin::Toolbar, 0,
                                                              QStringLiteral("SRC"), &module);
    QVERIFY(answers.allAnswered());
    QCOMPARE(answers.titles, (QStringList{"Avertissement", "Nouvelle Police", "Nouvelle Police"}));
    QCOMPARE(answers.messages.value(0), QStringLiteral("Êtes-vous sûr de vouloir créer une nouvelle police ?"));
    QCOMPARE(proposal, QStringLiteral("AN00042"));
    QCOMPARE(prompt, QStringLiteral("N° de police"));
    QCOMPARE(secondDefault, QStringLiteral("an00050"));
    QCOMPARE(created, QStringLiteral("AN00077"));
    // The counter went to the proposal although another number was typed.
    QCOMPARE(scalar(db, QStringLiteral("SELECT MAX_NUM_POLICE FROM configuration.Configuration")).toInt(), 42);
    // For the client of the current policy, with that policy's address.
    QCOMPARE(policyField(db, created, "NUM_CLIENT").toInt(), 2);
    QCOMPARE(policyField(db, created, "NOM").toString(), QStringLiteral("LEROY"));
    QCOMPARE(policyField(db, created, "ADR_CONTRACTAN").toString(), QStringLiteral("ADRESSE DE LA POLICE"));
    QCOMPARE(policyField(db, created, "APPORTEUR").toString(), QStringLiteral("APP1"));
    // The module now shows the created policy, flagged as new.
    QCOMPARE(module.polices().text(QStringLiteral("NUM_POLICE")), created);
    QVERIFY(module.isNewPolicy());
}

void TestPolicyDialogs::creationCancelledOrRefused()
{
    Database &db = m_firm->db();
    addPolicy(db, QStringLiteral("SRC"), 2);
    policies::TDataModulePolices module(db);
    module.open();
    QVERIFY(module.showPolicy(QStringLiteral("SRC")));
    // Counts every policy, so a cancelled creation must leave only SRC.
    const auto policies = [&db] { return scalar(db, QStringLiteral("SELECT COUNT(*) FROM polices.POLICES")).toInt(); };

    {   // "Non" to the question: not even a number is taken.
        // From the client screen the question names the client. "Non" stops before a number is
        // reserved, so the counter stays 0.
        ModalAnswers answers({press(QStringLiteral("Non"))});
        QVERIFY(policies::ui::createPolicyCommand(db, policies::ui::CreationOrigin::ClientScreen, 1, {}, &module)
                    .isEmpty());
        QCOMPARE(answers.messages,
                 QStringList{"Etes-vous sûr de vouloir créer une nouvelle police pour ce client ?"});
        QCOMPARE(scalar(db, QStringLiteral("SELECT MAX_NUM_POLICE FROM configuration.Configuration")).toInt(), 0);
    }
    {   // The number box cancelled: nothing created, the number proposed is spent.
        // "Oui" then Escape on the number box: nothing is created, but the counter has moved to 1.
        ModalAnswers answers({press(QStringLiteral("Oui")), cancel()});
        QVERIFY(policies::ui::createPolicyCommand(db, policies::ui::CreationOrigin::ClientScreen, 1, {}, &module)
                    .isEmpty());
        QVERIFY(answers.allAnswered());
        QCOMPARE(scalar(db, QStringLiteral("SELECT MAX_NUM_POLICE FROM configuration.Configuration")).toInt(), 1);
    }
    // After both refusals the module still shows SRC and is not in new-policy mode.
    QCOMPARE(policies(), 1);
    QVERIFY(!module.isNewPolicy());
    QCOMPARE(module.polices().text(QStringLiteral("NUM_POLICE")), QStringLiteral("SRC"));

    {   // A read-only user is told so before any question.
        // With read-only policies, the rights message is the only modal; the confirmation question
        // never appears.
        firm::session().currentUser.policies = firm::AccessLevel::ReadOnly;
        ModalAnswers answers({press(QStringLiteral("OK"))});
        QVERIFY(policies::ui::createPolicyCommand(db, policies::ui::CreationOrigin::PolicyScreen, 0,
                                                  QStringLiteral("SRC"), &module)
                    .isEmpty());
        QCOMPARE(answers.messages,
                 QStringList{"Vos droits d'accès au fichier polices ne permettent pas cette opération."});
    }
    QCOMPARE(policies(), 1);
}

void TestPolicyDialogs::renamingFromTheNumberField()
{
    Database &db = m_firm->db();
    addPolicy(db, QStringLiteral("AN00001"), 1);
    addPolicy(db, QStringLiteral("AN00002"), 1);
    // An accounting row for AN00001, so the rename can be seen to reach it.
    sql(db, QStringLiteral("INSERT INTO compta.COMPTA (NUM_POLICE) VALUES ('AN00001')"));
    policies::TDataModulePolices module(db);
    module.open();
    QVERIFY(module.showPolicy(QStringLiteral("AN00001")));

    {
        ModalAnswers answers({press(QStringLiteral("Oui"))});
        // Asks for confirmation and returns true when "Oui" is pressed.
        QVERIFY(policies::ui::confirmPolicyNumberChange());
        QCOMPARE(answers.messages, QStringList{"Êtes-vous sûr de vouloir changer le numéro de la police ?"});
    }
    {
        ModalAnswers answers({press(QStringLiteral("OK"))});
        // "an00002" clashes with AN00002 regardless of case: an "Erreur" box, false, and the
        // record keeps its number.
        QVERIFY(!policies::ui::renameCurrentPolicyCommand(module, QStringLiteral("an00002")));
        QCOMPARE(answers.titles, QStringList{"Erreur"});
        QCOMPARE(answers.messages, QStringList{"Numéro déjà utilisé !"});
    }
    QCOMPARE(module.polices().text(QStringLiteral("NUM_POLICE")), QStringLiteral("AN00001"));
    {
        ModalAnswers answers({press(QStringLiteral("OK"))});
        // A free number renames the current record and its accounting row, then reports
        // completion.
        QVERIFY(policies::ui::renameCurrentPolicyCommand(module, QStringLiteral("AN00009")));
        QCOMPARE(answers.messages, QStringList{"Modification du numéro de polices terminée"});
    }
    QCOMPARE(module.polices().text(QStringLiteral("NUM_POLICE")), QStringLiteral("AN00009"));
    QCOMPARE(scalar(db, QStringLiteral("SELECT NUM_POLICE FROM compta.COMPTA")).toString(), QStringLiteral("AN00009"));

    // Read-only: the field does not open, and nothing is asked.
    firm::session().currentUser.policies = firm::AccessLevel::ReadOnly;
    QVERIFY(!policies::ui::confirmPolicyNumberChange());
    QVERIFY(!policies::ui::renameCurrentPolicyCommand(module, QStringLiteral("AN00010")));
    QCOMPARE(module.polices().text(QStringLiteral("NUM_POLICE")), QStringLiteral("AN00009"));
}

void TestPolicyDialogs::migrationGoesThroughItsQuestions()
{
    Database &db = m_firm->db();
    addPolicy(db, QStringLiteral("AN00012"), 1);
    sql(db, QStringLiteral("INSERT INTO compta.COMPTA (NUM_POLICE, NUM_COMPTE, SITUATION) VALUES ('AN00012', '41100001',"
                           " 'I'), ('AN00012', '41100001', 'R')"));

    QString prompt;
    // Answers in order: confirm the policy, type client 2 (recording the prompt), confirm the
    // client, accept migrating the receipts, acknowledge the result. The input box adds a title
    // but no message, so there are five titles and four messages.
    ModalAnswers answers({press(QStringLiteral("Oui")), type(QStringLiteral("2"), nullptr, &prompt),
                          press(QStringLiteral("Oui")), press(QStringLiteral("Oui")), press(QStringLiteral("OK"))});
    // The result is the old number prefixed with X: AN00012 gives XAN00012.
    QCOMPARE(policies::ui::migratePolicyCommand(db, QStringLiteral("AN00012")), QStringLiteral("XAN00012"));
    QVERIFY(answers.allAnswered());
    QCOMPARE(answers.titles,
             (QStringList{"Confirmation", "Nouveau client", "Confirmation", "Confirmation", "Information"}));
    QCOMPARE(prompt, QStringLiteral("Entrez le numéro du nouveau client"));
    QCOMPARE(answers.messages,
             (QStringList{"Vous êtes sur la police n°AN00012 !\nCette police va être affectée à un autre client.\n"
                          "Continuer ?",
                          "Vous avez choisi le Client n°2 !,\nNom : LEROY - CLAIRE\nContinuer ?",
                          "Migrer les quittances - Assurez vous que les quittances sont Impayées ?",
                          "Changement de Client effectué"}));
    // AN00012 itself moves to client 2, while the XAN00012 copy is marked RESI.
    QCOMPARE(policyField(db, QStringLiteral("AN00012"), "NUM_CLIENT").toInt(), 2);
    QCOMPARE(policyField(db, QStringLiteral("XAN00012"), "SITUATION").toString(), QStringLiteral("RESI"));
    QCOMPARE(scalar(db, QStringLiteral("SELECT group_concat(r.line) FROM (SELECT NUM_COMPTE || ':' || SITUATION AS line"
                                       " FROM compta.COMPTA ORDER BY NUM_SERIE) AS r"))
                 .toString(),
             QStringLiteral("41100002:I,41100001:R"));

    {   // Picture of the receipts question.
        // This dialog is built with the receipts question's title, text and buttons, and is never
        // executed; it exists only for the picture below.
        controls::NeoMessageDialog question(
            QStringLiteral("Confirmation"),
            QStringLiteral("Migrer les quittances - Assurez vous que les quittances sont Impayées ?"),
            {QStringLiteral("Oui"), QStringLiteral("Non"), QStringLiteral("Annuler")},
            controls::NeoDlgType::Confirmation, 0, 2);
        picture(&question, QStringLiteral("migration_quittances"));
    }
}

void TestPolicyDialogs::migrationStopsOnAnUnknownClientOrCancel()
{
    Database &db = m_firm->db();
    addPolicy(db, QStringLiteral("AN00012"), 1);
    const auto owner = [&db] { return policyField(db, QStringLiteral("AN00012"), "NUM_CLIENT").toInt(); };
    {
        // Client 77 does not exist. The error is the second message and the third title, since the
        // input box adds a title without a message, and the call returns an empty string.
        ModalAnswers answers({press(QStringLiteral("Oui")), type(QStringLiteral("77")), press(QStringLiteral("OK"))});
        QVERIFY(policies::ui::migratePolicyCommand(db, QStringLiteral("AN00012")).isEmpty());
        QCOMPARE(answers.titles.value(2), QStringLiteral("Erreur"));
        QCOMPARE(answers.messages.value(1), QStringLiteral("Numéro de client inexistant"));
    }
    {
        // "Annuler" at the receipts question stops the whole migration.
        ModalAnswers answers({press(QStringLiteral("Oui")), type(QStringLiteral("2")), press(QStringLiteral("Oui")),
                              press(QStringLiteral("Annuler"))});
        QVERIFY(policies::ui::migratePolicyCommand(db, QStringLiteral("AN00012")).isEmpty());
        QVERIFY(answers.allAnswered());
    }
    {
        // "Non" at the client confirmation stops it as well.
        ModalAnswers answers({press(QStringLiteral("Oui")), type(QStringLiteral("2")), press(QStringLiteral("Non"))});
        QVERIFY(policies::ui::migratePolicyCommand(db, QStringLiteral("AN00012")).isEmpty());
        QVERIFY(answers.allAnswered());
    }
    // After all three stops, the policy still belongs to client 1 and no X copy exists.
    QCOMPARE(owner(), 1);
    QCOMPARE(scalar(db, QStringLiteral("SELECT COUNT(*) FROM polices.POLICES")).toInt(), 1);
}

// Generates the main function that creates the application and runs every test slot.
QTEST_MAIN(TestPolicyDialogs)
#include "tst_policydialogs.moc"
