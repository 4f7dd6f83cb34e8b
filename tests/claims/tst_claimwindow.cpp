// The claim mode driven as a user does: a claim created from the policy window's claims
// page, its details through their dialogs ("Annuler" leaves nothing), an indemnity paid
// through the firm with its bank journal, deletion from the claims pages, the searches of
// the claim mode, the rights, and "Impression Sinistres".
//
// With ARDANE_TEST_SCREENSHOTS set to a folder, the window and its dialogs are saved there.

#include "claims/ClaimDetails.h"
#include "claims/ClaimReports.h"
#include "claims/Claims.h"
#include "claims/DataModuleSinistres.h"
#include "claims/ui/ClaimDialogs.h"
#include "claims/ui/ClaimSearchDlg.h"
#include "claims/ui/ClaimWindow.h"
#include "claims/ui/ImprSinistres.h"
#include "clients/DataModuleClients.h"
#include "clients/ui/ClientLowerPages.h"
#include "clients/ui/ClientPage.h"
#include "controls/DbGrids.h"
#include "policies/ui/PolicyPage.h"
#include "policies/ui/PolicyPages.h"
#include "printing/PdfText.h"
#include "printing/ReportRenderer.h"
#include "receipts/BooksFixture.h"
#include "shell/ui/MainFormArdo.h"
#include "store/Table.h"
#include "support/ModalAnswers.h"
#include "support/Screenshots.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace books;
using claims::ui::TMDIChildSinistres;
using shell::TMainFormArdo;
using support::count;
using support::ModalAnswers;
using support::on;
using support::press;
using support::type;

namespace {

// Clearing and typing with key events makes the edit react as it does to a user, rather than
// taking the text silently.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
}

// A missing code fails the test with the code shown. activated is emitted by hand because
// setCurrentIndex alone does not emit it, and the dialogs react to the user's choice.
void chooseCode(QComboBox *box, const QString &code)
{
    const int index = box->findData(code);
    QVERIFY2(index >= 0, qPrintable(code));
    box->setCurrentIndex(index);
    Q_EMIT box->activated(index);
}

// A click that opens another modal dialog is given once the answer has returned, so that
// the next dialog is answered in turn.
void clickLater(QPushButton *button)
{
    // With the button as context, the click is dropped if the button is destroyed before the timer
    // fires.
    QTimer::singleShot(0, button, [button] { QTest::mouseClick(button, Qt::LeftButton); });
}

// Screenshots are saved only when the folder is set in the environment.
void capture(QWidget *w, const QString &name)
{
    if (support::screenshotsWanted())
        support::saveScreenshot(w, name);
}

}  // namespace

// Each test gets a fresh firm, client module and main window from init, and cleanup destroys them.
class TestClaimWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<Books> m_books;
    std::unique_ptr<clients::TDataModuleClients> m_clients;
    std::unique_ptr<TMainFormArdo> m_window;

    store::Database &db() { return m_books->db; }
    TMainFormArdo &window() { return *m_window; }
    // Valid only once the claim mode has been opened, since the result is cast and dereferenced
    // without a check.
    TMDIChildSinistres &claimWindow() { return *qobject_cast<TMDIChildSinistres *>(m_window->claimsChild()); }
    policies::ui::PolicyPages &policyPages()
    {
        return *static_cast<policies::ui::TMDIChildPolices *>(m_window->policiesChild())->pages();
    }
    // A missing field returns a marker text naming the field, so QCOMPARE reports which field is
    // absent instead of crashing.
    QString shown(const char *field)
    {
        auto *edit = claimWindow().findChild<QLineEdit *>(QStringLiteral("DBEdit") + QLatin1String(field));
        return edit ? edit->text() : QStringLiteral("(pas de champ %1)").arg(QLatin1String(field));
    }
    // The table name is pasted into the SQL, so only names written in the tests are passed.
    int rows(const char *table) { return count(db(), QStringLiteral("SELECT COUNT(*) FROM sinistres.%1").arg(table)); }

    // The client module is opened before the window is given it.
    void open()
    {
        m_clients = std::make_unique<clients::TDataModuleClients>(db());
        m_clients->open();
        m_window = std::make_unique<TMainFormArdo>(db());
        m_window->setClientModule(*m_clients);
        m_window->show();
        // Waits until the window is exposed, so that clicks reach it.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // A claim of AN00001 in the claim mode, made by the routine.
    int claimShown()
    {
        const int serial = claims::CreerSinistre(db(), QStringLiteral("AN00001"), 2024).serial;
        // QVERIFY returns from the function it stands in, which must return void, so it is wrapped
        // in a lambda to let this one return the serial.
        [&] { QVERIFY(window().openClaim(serial)); }();
        return serial;
    }

    void press_(QPushButton *button)
    {
        // Clicking a hidden button would prove nothing, so visibility is checked first and the
        // button's name is shown on failure.
        QVERIFY2(button->isVisible(), qPrintable(button->objectName()));
        QTest::mouseClick(button, Qt::LeftButton);
    }

private Q_SLOTS:
    // The user is an administrator, so every test starts with all rights; tests that need fewer
    // lower them.
    void init()
    {
        m_books = std::make_unique<Books>();
        firm::session().currentUser.administrator = true;
        // AN00001 is put in force with a risk, and only one claim state and one action code are
        // seeded here.
        m_books->sql("UPDATE polices.POLICES SET SITUATION = 'ENCO', RISQUE = 'CLIO' WHERE NUM_POLICE = 'AN00001'");
        m_books->sql("INSERT INTO sinistres.REGL_SIN (CODE, LIBELLE) VALUES ('CAB', 'Réglé par le cabinet'),"
                     " ('CIE', 'Réglé par la compagnie')");
        m_books->sql("INSERT INTO sinistres.SITUATION_SINISTRE (CODE, LIBELLE) VALUES ('EXP', 'En expertise')");
        m_books->sql("INSERT INTO sinistres.ACT_SIN (CODE, LIBELLE) VALUES ('REL', 'Relance compagnie')");
        open();
    }

    // Destroyed in reverse order of creation: the window uses the client module, and both use the
    // firm's database.
    void cleanup()
    {
        m_window.reset();
        m_clients.reset();
        m_books.reset();
    }

    // An empty number marks a year that is refused with the given message.
    void plusOnThePolicyClaimsPageCreatesTheClaimOfTheYearTyped_data()
    {
        QTest::addColumn<QString>("year");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("message");
        QTest::newRow("2006") << "2006" << "20061" << "";
        QTest::newRow("three digits") << "999" << "" << claims::invalidYearMessage();
        QTest::newRow("letters") << "20x6" << "" << claims::invalidYearMessage();
    }
    void plusOnThePolicyClaimsPageCreatesTheClaimOfTheYearTyped()
    {
        QFETCH(QString, year);
        QFETCH(QString, number);
        QFETCH(QString, message);
        window().showPolicy(QStringLiteral("AN00001"));
        policyPages().showPage(policies::ui::PolicyPages::Claims);
        QString proposed;
        QString prompt;
        // Answers are given in order: Oui to the confirmation, then the year, while the proposed
        // text and the prompt are captured, then OK to any message.
        ModalAnswers answers({press("Oui"), type(year, &proposed, &prompt), press("OK")});
        QTest::mouseClick(policyPages().plusButton(), Qt::LeftButton);
        // The year proposed is the current one.
        QCOMPARE(proposed, QString::number(QDate::currentDate().year()));
        QCOMPARE(prompt, QStringLiteral("Entrez l'année du nouveau sinistre : "));
        // A refused year leaves no claim and keeps the policy mode.
        if (number.isEmpty()) {
            QCOMPARE(answers.messages.last(), message);
            QCOMPARE(rows("SINISTRES"), 0);
            QCOMPARE(firm::session().activeMode, firm::ActiveMode::Policies);
            return;
        }
        // The first two dialogs are the confirmation and the year prompt.
        QCOMPARE(answers.titles.mid(0, 2), (QStringList{"Confirmation", "Année du sinistre"}));
        QCOMPARE(firm::session().activeMode, firm::ActiveMode::Claims);
        // Creation switches to the claim mode and shows the new claim with its policy and client.
        QCOMPARE(window().windowTitle(), QStringLiteral("Ardane - [Sinistres]"));
        QCOMPARE(shown("NUM_SINISTRE"), number);
        QCOMPARE(shown("NUM_POLICE"), QStringLiteral("AN00001"));
        QCOMPARE(shown("NOM_CLIENT"), QStringLiteral("DUPONT"));
        capture(&window(), QStringLiteral("claim-window"));
    }

    void aFutureYearIsConfirmed()
    {
        window().showPolicy(QStringLiteral("AN00001"));
        policyPages().showPage(policies::ui::PolicyPages::Claims);
        const QString next = QString::number(QDate::currentDate().year() + 1);
        // Next year asks for confirmation, and answering Non creates nothing.
        ModalAnswers answers({press("Oui"), type(next), press("Non")});
        QTest::mouseClick(policyPages().plusButton(), Qt::LeftButton);
        QVERIFY(answers.allAnswered());
        QCOMPARE(answers.messages.last(), claims::futureYearQuestion());
        QCOMPARE(rows("SINISTRES"), 0);
    }

    // Each row is a detail tab, the title of the dialog that plus opens there, and the table it
    // writes to.
    void cancelledDetailDialogsLeaveNothing_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("table");
        QTest::newRow("Tiers") << int(TMDIChildSinistres::Tiers) << "Tiers" << "TIERS";
        QTest::newRow("Actions") << int(TMDIChildSinistres::Actions) << "Action" << "ACT_REA";
        QTest::newRow("Indemnités") << int(TMDIChildSinistres::Indemnites) << "Indemnité" << "INDEMNITES";
    }
    void cancelledDetailDialogsLeaveNothing()
    {
        QFETCH(int, tab);
        QFETCH(QString, title);
        QFETCH(QString, table);
        claimShown();
        claimWindow().tabs()->setCurrentIndex(tab);
        // Something typed, then "Annuler".
        ModalAnswers answers({[](QWidget *w) {
            // Edits with an input mask are left alone.
            for (QLineEdit *e : w->findChildren<QLineEdit *>())
                if (e->inputMask().isEmpty())
                    e->setText(QStringLiteral("123"));
            support::pressButton(w, QStringLiteral("Annuler"));
        }});
        press_(claimWindow().plusButton());
        // Exactly one dialog opened, and cancelling it wrote no row.
        QCOMPARE(answers.titles, QStringList{title});
        QCOMPARE(rows(table.toLatin1().constData()), 0);
    }

    void okWritesTheThirdPartyAndTheActionSetsTheState()
    {
        const int serial = claimShown();
        claimWindow().tabs()->setCurrentIndex(TMDIChildSinistres::Tiers);
        ModalAnswers answers({on<claims::ui::TTiersDlg>([](claims::ui::TTiersDlg *d) {
            typeInto(d->edit(QStringLiteral("NOM_TIERS")), QStringLiteral("BERNARD"));
            typeInto(d->edit(QStringLiteral("IMMA_TIERS")), QStringLiteral("AB-123-CD"));
            capture(d, QStringLiteral("tiers"));
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
        })});
        press_(claimWindow().plusButton());
        QVERIFY(answers.allAnswered());
        QCOMPARE(count(db(), "SELECT COUNT(*) FROM sinistres.TIERS WHERE NOM_TIERS = 'BERNARD' AND IMMA_TIERS = 'AB-123-CD'"),
                 1);
        // The grid shows the new row at once, and minus becomes visible now that there is a row.
        QCOMPARE(claimWindow().grid(TMDIChildSinistres::Tiers)->model()->rowCount(), 1);
        QVERIFY(claimWindow().minusButton()->isVisible());

        claimWindow().tabs()->setCurrentIndex(TMDIChildSinistres::Actions);
        ModalAnswers action({on<claims::ui::TActionDlg>([](claims::ui::TActionDlg *d) {
            chooseCode(d->codeBox(), QStringLiteral("REL"));
            chooseCode(d->stateBox(), QStringLiteral("EXP"));
            // Choosing the code fills the action's label from ACT_SIN.
            QCOMPARE(d->edit(QStringLiteral("LIB_ACTION"))->text(), QStringLiteral("Relance compagnie"));
            QTest::mouseClick(d->okButton(), Qt::LeftButton);
        })});
        press_(claimWindow().plusButton());
        QVERIFY(action.allAnswered());
        // The action's state reaches the claim both in the database and on screen.
        QCOMPARE(db().scalar(QStringLiteral("SELECT LIB_SIT FROM sinistres.SINISTRES WHERE NUM_SERIE = ?"), {serial})
                     .toString(),
                 QStringLiteral("En expertise"));
        QCOMPARE(shown("LIB_SIT"), QStringLiteral("En expertise"));
    }

    void firmPaidIndemnityAsksTheJournalAndPosts()
    {
        const int serial = claimShown();
        claimWindow().tabs()->setCurrentIndex(TMDIChildSinistres::Indemnites);
        const int before = m_books->lastLine();
        // First the journal choice is cancelled: nothing is written and the dialog stays
        // with what was typed; then a journal is chosen.
        QPointer<claims::ui::TIndemniteDlg> dialog;
        // The answers run in order: the indemnity dialog, whose OK is disabled until an amount is
        // typed; the journal choice, cancelled; OK to the no-payment message; the same dialog
        // again, still holding the amount; and the journal choice again, where the second journal
        // is taken.
        ModalAnswers answers({on<claims::ui::TIndemniteDlg>([&dialog](claims::ui::TIndemniteDlg *d) {
                                  // A QPointer reads null if the dialog is deleted, which the
                                  // fourth answer checks.
                                  dialog = d;
                                  chooseCode(d->codeBox(), QStringLiteral("CAB"));
                                  QVERIFY(!d->okButton()->isEnabled());
                                  typeInto(d->edit(QStringLiteral("MONTANT")), QStringLiteral("420.50"));
                                  QVERIFY(d->okButton()->isEnabled());
                                  capture(d, QStringLiteral("indemnite"));
                                  clickLater(d->okButton());
                              }),
                              press("Annuler"),
                              press("OK"),
                              [&dialog](QWidget *) {
                                  QVERIFY(dialog);
                                  QCOMPARE(dialog->edit(QStringLiteral("MONTANT"))->text(), QStringLiteral("420.50"));
                                  clickLater(dialog->okButton());
                              },
                              [](QWidget *w) {
                                  auto *list = w->findChild<QListWidget *>(QStringLiteral("ListJournaux"));
                                  QVERIFY(list && list->count() >= 2);
                                  // Row 1 is the second journal, whose account 51200002 appears in
                                  // the posted lines.
                                  list->setCurrentRow(1);
                                  support::pressButton(w, QStringLiteral("OK"));
                              }});
        press_(claimWindow().plusButton());
        QVERIFY(answers.allAnswered());
        // The third Indemnité title is the message box, and the fourth is the dialog shown again.
        QCOMPARE(answers.titles, (QStringList{"Indemnité", "Jounaux", "Indemnité", "Indemnité", "Jounaux"}));
        // Only the no-payment message was shown.
        QCOMPARE(answers.messages, QStringList{claims::noPaymentMessage()});
        QCOMPARE(m_books->linesAfter(before), (QStringList{"51200002 R 420.50", "401ABC00 D 420.50"}));
        QCOMPARE(rows("INDEMNITES"), 1);
        QCOMPARE(receipts::moneyOf(db().scalar(QStringLiteral("SELECT COUT FROM sinistres.SINISTRES WHERE NUM_SERIE = ?"),
                                               {serial})),
                 eur("420.50"));
        // The claim window shows the new cost without reopening the claim.
        QCOMPARE(shown("COUT"), QStringLiteral("420.50"));
        QCOMPARE(m_books->faults(), QStringList());
    }

    void deletingFromThePolicyPageRemovesTheClaimAndItsDetails()
    {
        const int serial = claimShown();
        // Details are added through the routines so that deletion from the policy page can be
        // checked on every table.
        claims::saveThirdParty(db(), serial, 0, {{"NOM_TIERS", "A"}});
        claims::saveThirdParty(db(), serial, 0, {{"NOM_TIERS", "B"}});
        claims::saveAction(db(), serial, 0, {{"DATE", QDate(2024, 1, 2)}});
        claims::addIndemnity(db(), serial, {QDate(2024, 1, 3), "CIE", {}, eur("10"), {}, {}});
        window().showPolicy(QStringLiteral("AN00001"));
        policyPages().showPage(policies::ui::PolicyPages::Claims);
        ModalAnswers answers({press("Oui")});
        QTest::mouseClick(policyPages().minusButton(), Qt::LeftButton);
        // The question names the claim number 20241.
        QCOMPARE(answers.messages, QStringList{QStringLiteral("Êtes-vous sûr de vouloir supprimer le sinistre 20241 ?")});
        for (const char *table : {"SINISTRES", "TIERS", "ACT_REA", "INDEMNITES"})
            QCOMPARE(rows(table), 0);
    }

    void deletingFromTheClientPageNamesTheSerial()
    {
        const int serial = claimShown();
        window().changeMode(firm::ActiveMode::Clients);
        clients::ui::ClientLowerPages *lower = window().clientsChild()->lowerPages();
        lower->setCurrentPage(clients::ui::LowerPage::Claims);
        lower->refresh();
        ModalAnswers no({press("Non")});
        QTest::mouseClick(lower->minusButton(), Qt::LeftButton);
        // The client page's question names the serial, not the claim number.
        QCOMPARE(no.messages, QStringList{QStringLiteral("Êtes-vous sûr de vouloir supprimer le sinistre %1 ?").arg(serial)});
        // Non keeps the claim, and Oui then deletes it.
        QCOMPARE(rows("SINISTRES"), 1);
        ModalAnswers yes({press("Oui")});
        QTest::mouseClick(lower->minusButton(), Qt::LeftButton);
        QCOMPARE(rows("SINISTRES"), 0);
        // "?" of the claims page brings the claim mode.
    }

    void claimsPagesOpenTheClaimMode()
    {
        const int serial = claims::CreerSinistre(db(), QStringLiteral("AN00001"), 2024).serial;
        claims::CreerSinistre(db(), QStringLiteral("AN00001"), 2025);
        window().changeMode(firm::ActiveMode::Clients);
        clients::ui::ClientLowerPages *lower = window().clientsChild()->lowerPages();
        lower->setCurrentPage(clients::ui::LowerPage::Claims);
        lower->refresh();
        // The claims page is set on the first claim, 20241, before its details button is pressed.
        lower->table(clients::ui::LowerPage::Claims)->locate(QStringLiteral("NUM_SERIE"), serial);
        QTest::mouseClick(lower->detailsButton(), Qt::LeftButton);
        QCOMPARE(firm::session().activeMode, firm::ActiveMode::Claims);
        QCOMPARE(shown("NUM_SINISTRE"), QStringLiteral("20241"));
        // The toolbar's navigator moves through the claims.
        window().action(QStringLiteral("NavLast"))->trigger();
        // The toolbar's last move reaches 20252, the claim made for 2025.
        QCOMPARE(shown("NUM_SINISTRE"), QStringLiteral("20252"));
        // Inserting and deleting from the toolbar are disabled in the claim mode.
        QVERIFY(!window().action(QStringLiteral("ButtonInserer"))->isEnabled());
        QVERIFY(!window().action(QStringLiteral("ButtonSupprimer"))->isEnabled());
    }

    // The claims searched are 20241 and 20252 on AN00001 and 20253 on AN00002, with the window
    // opened on 20253.
    void simpleSearch_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("found");
        QTest::addColumn<QString>("order");
        QTest::newRow("claim number") << "N° sinistre" << "20252" << "20252" << "N° sinistre";
        QTest::newRow("policy, prefix and case") << "N° police" << "an00002" << "20253" << "N° police";
        // A prefix of the client's name, in lowercase, finds the claim of AN00002.
        QTest::newRow("client name") << "Nom client" << "mart" << "20253" << "Nom client";
        // Client number 1 finds 20241, the first claim of that client, although the window shows
        // 20253.
        QTest::newRow("client number") << "N° client" << "1" << "20241" << "N° client";
    }
    void simpleSearch()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, found);
        QFETCH(QString, order);
        claims::CreerSinistre(db(), QStringLiteral("AN00001"), 2024);
        claims::CreerSinistre(db(), QStringLiteral("AN00001"), 2025);
        const int last = claims::CreerSinistre(db(), QStringLiteral("AN00002"), 2025).serial;
        QVERIFY(window().openClaim(last));
        // Both the toolbar box and the window's own field are set to the same field name.
        window().searchFieldBox()->setCurrentText(field);
        claimWindow().searchField = field;
        window().searchEdit()->setText(text);
        QVERIFY(window().simpleSearch());
        QCOMPARE(shown("NUM_SINISTRE"), found);
        // The window's order follows the field searched.
        QCOMPARE(claimWindow().currentOrder, order);
    }

    void simpleSearchWithoutMatchOpensTheAdvancedSearch()
    {
        claimShown();
        window().searchFieldBox()->setCurrentText(QStringLiteral("N° sinistre"));
        claimWindow().searchField = QStringLiteral("N° sinistre");
        window().searchEdit()->setText(QStringLiteral("1999"));
        QString boxText;
        // OK answers the no-result message; the advanced search then opens with the typed number
        // in its claim number box and is cancelled.
        ModalAnswers answers({press("OK"), [&boxText](QWidget *w) {
                                  boxText = w->findChild<QLineEdit *>(QStringLiteral("EditNumSinistre"))->text();
                                  support::pressButton(w, QStringLiteral("Annuler"));
                              }});
        QVERIFY(!window().simpleSearch());
        QCOMPARE(answers.messages.value(0), QStringLiteral("Aucun sinistre trouvé."));
        QCOMPARE(answers.titles.value(1), QStringLiteral("Recherche avancée"));
        QCOMPARE(boxText, QStringLiteral("1999"));
        // Letters in a number: nothing happens, nothing is asked.
        window().searchEdit()->setText(QStringLiteral("abc"));
        // Text that is not a number finds nothing without any dialog.
        QVERIFY(!window().simpleSearch());
    }

    void advancedSearchPicksAmongSeveral()
    {
        claims::CreerSinistre(db(), QStringLiteral("AN00001"), 2024);
        claims::CreerSinistre(db(), QStringLiteral("AN00001"), 2024);
        const int other = claims::CreerSinistre(db(), QStringLiteral("AN00002"), 2024).serial;
        QVERIFY(window().openClaim(other));
        ModalAnswers answers({[](QWidget *w) {
                                  auto *d = qobject_cast<claims::ui::TRechAvSinistreDlg *>(w);
                                  QVERIFY(d);
                                  QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("ButtonOK")),
                                                    Qt::LeftButton);   // every box empty: nothing
                                  QVERIFY(d->isVisible());
                                  d->box(claims::ui::TRechAvSinistreDlg::Box::Policy)->setText(QStringLiteral("AN00001"));
                                  // The click is deferred because it opens the results dialog,
                                  // which the next answer handles.
                                  clickLater(d->findChild<QPushButton *>(QStringLiteral("ButtonOK")));
                              },
                              [](QWidget *w) {
                                  auto *r = qobject_cast<claims::ui::TResRechSinistreDlg *>(w);
                                  QVERIFY(r);
                                  // Two claims of AN00001 are listed; the second row is chosen,
                                  // which shows 20242.
                                  QCOMPARE(r->grid()->model()->rowCount(), 2);
                                  r->grid()->selectRow(1);
                                  support::pressButton(w, QStringLiteral("OK"));
                              }});
        window().action(QStringLiteral("ButtonRechAv"))->trigger();
        QVERIFY(answers.allAnswered());
        QCOMPARE(shown("NUM_SINISTRE"), QStringLiteral("20242"));
    }

    void noPolicyAccessRefusesTheClaimMode()
    {
        const int serial = claims::CreerSinistre(db(), QStringLiteral("AN00001"), 2024).serial;
        firm::session().currentUser.policies = firm::AccessLevel::None;
        ModalAnswers answers({press("OK")});
        // Without policy access the claim mode is refused with a message, and the mode stays
        // Clients.
        QVERIFY(!window().openClaim(serial));
        QCOMPARE(answers.messages, QStringList{QStringLiteral("Accès au fichier sinistres interdit.")});
        QCOMPARE(firm::session().activeMode, firm::ActiveMode::Clients);
    }

    void readOnlyUserSeesNoButtonsAndWritesNothing()
    {
        const int serial = claimShown();
        claims::saveThirdParty(db(), serial, 0, {{"NOM_TIERS", "A"}});
        firm::session().currentUser.policies = firm::AccessLevel::ReadOnly;
        // The new level is applied to the window and the claim view is refreshed before the
        // buttons are checked.
        window().applyAccessLevels();
        claimWindow().refresh();
        // Plus and minus are hidden on each of the three detail tabs.
        for (int tab = 0; tab < 3; ++tab) {
            claimWindow().tabs()->setCurrentIndex(tab);
            QVERIFY(claimWindow().plusButton()->isHidden());
            QVERIFY(claimWindow().minusButton()->isHidden());
        }
        QVERIFY(claimWindow().chooserButton(QStringLiteral("NOM_EXPERT"))->isHidden());
        QVERIFY(!claimWindow().closeBox()->isEnabled());
        // The commands refuse on their own.
        claimWindow().tabs()->setCurrentIndex(TMDIChildSinistres::Tiers);
        // Called directly, minus and setClosed refuse on their own: the third party remains and no
        // claim is closed.
        claimWindow().minus();
        claimWindow().setClosed(true);
        QCOMPARE(rows("TIERS"), 1);
        QCOMPARE(count(db(), "SELECT COUNT(*) FROM sinistres.SINISTRES WHERE CLOTURE = 1"), 0);
    }

    void closingTicksAndStampsTheDate()
    {
        claimShown();
        QTest::mouseClick(claimWindow().closeBox(), Qt::LeftButton);
        QCOMPARE(count(db(), "SELECT COUNT(*) FROM sinistres.SINISTRES WHERE CLOTURE = 1"), 1);
        // Clicking the box closes the claim and shows today's date as the closing date.
        QCOMPARE(shown("DATE_CLOTURE"), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
        QVERIFY(claimWindow().closeBox()->isChecked());
    }

    void printDialogGreysCompaniesWithoutClaimsAndPrintsThePeriodTyped()
    {
        m_books->sql("INSERT INTO codes_cab.CIES (CODE, LIBELLE) VALUES ('ZZZ', 'SANS SINISTRE')");
        const int serial = claims::CreerSinistre(db(), QStringLiteral("AN00001"), 2024).serial;
        m_books->sql("UPDATE sinistres.SINISTRES SET DATE_SIN = '2024-05-20', EVALUATION = 800 WHERE NUM_SERIE = ?",
                     {serial});
        claims::ui::TImprSinistres dialog(db(), &window());
        QListWidget *companies = dialog.companies();
        // Both companies are listed, but ZZZ, without a claim, is disabled and unchecked.
        QCOMPARE(companies->count(), 2);
        QVERIFY(companies->item(0)->flags() & Qt::ItemIsEnabled);   // ABC
        QCOMPARE(companies->item(0)->checkState(), Qt::Checked);
        QVERIFY(!(companies->item(1)->flags() & Qt::ItemIsEnabled));   // ZZZ
        QCOMPARE(companies->item(1)->checkState(), Qt::Unchecked);
        QCOMPARE(dialog.checkedCompanies(), QStringList{"ABC"});
        dialog.checkAll(false);
        // With no company checked, preview and print are disabled.
        QVERIFY(!dialog.previewButton()->isEnabled() && !dialog.printButton()->isEnabled());
        dialog.checkAll(true);
        QVERIFY(dialog.previewButton()->isEnabled());
        capture(&dialog, QStringLiteral("impression-sinistres"));

        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("liste.pdf"));
        int printed = 0;
        // The hook counts the prints and renders the report to a file in the temporary folder.
        dialog.savePdf = [&](claims::ClaimListReport &report) {
            ++printed;
            printing::renderToPdf(report, pdf);
        };
        // A period without claim says so and prints nothing.
        dialog.fromBox()->setText(QStringLiteral("01/01/2023"));
        dialog.toBox()->setText(QStringLiteral("31/12/2023"));
        // OK answers the message saying the period has no claim.
        ModalAnswers none({press("OK")});
        QTest::mouseClick(dialog.pdfButton(), Qt::LeftButton);
        QCOMPARE(none.messages, QStringList{claims::noClaimInPeriodMessage()});
        QCOMPARE(printed, 0);
        // The period ends on 20 May, the claim's date, and the list is grouped by company.
        dialog.fromBox()->setText(QStringLiteral("01/05/2024"));
        dialog.toBox()->setText(QStringLiteral("20/05/2024"));
        dialog.groupBox()->setChecked(true);
        QTest::mouseClick(dialog.pdfButton(), Qt::LeftButton);
        QCOMPARE(printed, 1);
        const QString text = support::pdfText(pdf);
        // The printed period shows its last day, and the claim prints with its evaluation of 800.
        QVERIFY2(text.contains(QStringLiteral("au 20/05/2024")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("20241")));
        QVERIFY(text.contains(QStringLiteral("800.00")));
    }
};

QTEST_MAIN(TestClaimWindow)
#include "tst_claimwindow.moc"
