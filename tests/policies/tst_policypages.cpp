// The policy window driven as a user does: its pages and their buttons for each access,
// the family list with its default guarantees and fees, the fraction and client-number
// checks, the saves as typed, amendments, bonus and its history, the index, the
// policyholder, the guarantee picker, the payments of a policy and the search of the
// receipt history.
//
// With ARDANE_TEST_SCREENSHOTS set to a folder, the window and its dialogs are saved there
// as pictures.

#include "clients/DataModuleClients.h"
#include "controls/DbGrids.h"
#include "firm/Session.h"
#include "policies/DataModulePolices.h"
#include "policies/RoutinesPolices.h"
#include "policies/ui/PolicyDialogs.h"
#include "policies/ui/PolicyPage.h"
#include "policies/ui/PolicyPages.h"
#include "receipts/ui/ReceiptDlg.h"
#include "reference/ui/CodePickerDlg.h"
#include "shell/ui/MainFormArdo.h"
#include "store/Money.h"
#include "store/Table.h"
#include "support/ModalAnswers.h"
#include "support/Screenshots.h"
#include "support/TestData.h"
#include "support/TestFirm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QPointer>
#include <QtTest>

#include <memory>

using firm::AccessLevel;
using policies::ui::PolicyPages;
using shell::TMainFormArdo;
using store::Money;
using support::ModalAnswers;
using support::on;
using support::press;
using support::pressButton;
using support::sql;
using support::texts;

namespace {

void logIn(AccessLevel policies)
{
    firm::CurrentUser user = TestFirm::everyRight();
    user.userName = QStringLiteral("ADMIN");
    user.administrator = true;
    user.policies = policies;
    firm::session().currentUser = user;
}

// Replaces what an entry box holds by `text` and leaves it, as the keyboard does.
void typeInto(QLineEdit *edit, const QString &text)
{
    // Focus first, so the keys and the later Tab go to this box and leaving it has an effect.
    edit->setFocus();
    edit->selectAll();
    // Delete on the whole selection empties the box, so the new keys replace the text instead of
    // adding to it, even when the box holds a default.
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
    // Tab moves the focus on, which is what makes the box count as left; tests that need the text
    // unsaved or a check on leaving rely on this last key.
    QTest::keyClick(edit, Qt::Key_Tab);
}

// Does nothing unless screenshots are wanted, so the tests run the same without the folder set.
void capture(QWidget *w, const QString &name)
{
    if (support::screenshotsWanted()) {
        // Pending events are handled first so that layouts and paints queued by the last steps
        // show in the picture.
        QCoreApplication::processEvents();
        support::saveScreenshot(w, name);
    }
}

}  // namespace

// Every test starts from a fresh TestFirm and the fixture rows inserted by init(), with a window
// open at Total access, and cleanup() destroys it all. The helpers below read the database
// directly, so each test checks what the window wrote, not only what it shows.
class TestPolicyPages : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestFirm> m_firm;
    // The window is given *m_clients in open(), so cleanup() and reopen() always reset the window
    // before this module.
    std::unique_ptr<clients::TDataModuleClients> m_clients;
    std::unique_ptr<TMainFormArdo> m_window;

    store::Database &db() { return m_firm->db(); }
    TMainFormArdo &window() { return *m_window; }
    policies::ui::TMDIChildPolices &page()
    {
        // The cast is unchecked; every test that calls page() has first called showPolicy(), which
        // checks that the policies mode is active.
        return *static_cast<policies::ui::TMDIChildPolices *>(m_window->policiesChild());
    }
    PolicyPages &pages() { return *page().pages(); }
    // qobject_cast gives null when the named control is not a QLineEdit, so callers that then read
    // text assume a line edit.
    QLineEdit *edit(const QString &field) { return qobject_cast<QLineEdit *>(page().control(field)); }
    // The column name is spliced into the SQL text and the number is bound as a parameter. A NULL
    // column reads as an empty string through toString(), which is why tests compare unset columns
    // with QString(). The policy defaults to AN00001, the one with rows on every page.
    QString stored(const char *field, const QString &number = QStringLiteral("AN00001"))
    {
        return db().scalar(QStringLiteral("SELECT %1 FROM polices.POLICES WHERE NUM_POLICE = ?").arg(QLatin1String(field)),
                           {number})
            .toString();
    }
    // The codes come ordered by NUM_SERIE, so a list shows the rows in the order they were
    // numbered. A guarantee row with no code gives an empty string in the list.
    QStringList guarantees(const QString &number = QStringLiteral("AN00001"))
    {
        return texts(db(), QStringLiteral("SELECT CODE_GAR FROM polices.GARANTIES WHERE NUM_POLICE = ? ORDER BY NUM_SERIE"),
                     {number});
    }
    // Counts exact matches of the event text. Tests take it before and after an action and compare
    // the difference, so events already present do not matter.
    int events(const QString &text)
    {
        return db().scalar(QStringLiteral("SELECT COUNT(*) FROM evenements.EVENEMENTS WHERE TEXTE = ?"), {text}).toInt();
    }

    // Order matters: the user is set in the session first, then the client module is opened, then
    // the window is built on the same database and given that module. A failed QVERIFY here only
    // returns from open(); the failure is still recorded for the test.
    void open(AccessLevel policies = AccessLevel::Total)
    {
        logIn(policies);
        m_clients = std::make_unique<clients::TDataModuleClients>(db());
        m_clients->open();
        m_window = std::make_unique<TMainFormArdo>(db());
        m_window->setClientModule(*m_clients);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // The TestFirm is kept, so rows inserted by the test before the call are still there for the
    // new window. Only the user's policies access changes.
    void reopen(AccessLevel policies)
    {
        m_window.reset();
        m_clients.reset();
        open(policies);
    }

    // Both checks run on every call, so any test that starts with showPolicy() fails early if the
    // window did not switch to the policies mode or shows another number.
    void showPolicy(const QString &number)
    {
        window().showPolicy(number);
        QCOMPARE(firm::session().activeMode, firm::ActiveMode::Policies);
        QCOMPARE(edit(QStringLiteral("NUM_POLICE"))->text(), number);
    }

private Q_SLOTS:
    // A new TestFirm per test, so no row written by one test reaches the next. The code tables are
    // emptied before their rows are inserted, so the lists offered by the window hold exactly
    // these codes.
    void init()
    {
        m_firm = std::make_unique<TestFirm>();
        store::Database &d = db();
        // Client 1 has a second name, DURAND, which the name box and the client number check read.
        // Client 2 has none.
        sql(d, QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM, PRENOM, NOM2, PRENOM2, TITRE, NUM_COMPTE) VALUES"
                              " (1, 'DUPONT', 'JEAN', 'DURAND', 'ANNE', 'M', '41100001'),"
                              " (2, 'MARTIN', 'LEA', NULL, NULL, 'MME', '41100002')"));
        sql(d, QStringLiteral("DELETE FROM codes_cab.FAMILLE_PRODUITS"));
        // The family fees are AUTO 12 and HAB 5. For example, changing AN00001 to AUTO makes
        // "Frais Quittances" show 12.00.
        sql(d, QStringLiteral("INSERT INTO codes_cab.FAMILLE_PRODUITS (CODE, LIBELLE, FRAIS_ECH) VALUES"
                              " ('AUTO', 'Automobile', 12), ('HAB', 'Habitation', 5)"));
        sql(d, QStringLiteral("DELETE FROM configuration.GAR_DEF_FAM_PROD"));
        // Default guarantees: AUTO brings RC and VOL; HAB brings DDE.
        sql(d, QStringLiteral("INSERT INTO configuration.GAR_DEF_FAM_PROD (FAM_PROD, CODE_GAR) VALUES"
                              " ('AUTO', 'RC'), ('AUTO', 'VOL'), ('HAB', 'DDE')"));
        sql(d, QStringLiteral("DELETE FROM codes.LISTE_GARANTIES"));
        // FAMILLE holds codes each followed by ";". HABX belongs to "HABI;" only. It starts with
        // HAB but is not of the HAB family, so the family picker must match whole codes and leave
        // it out.
        sql(d, QStringLiteral("INSERT INTO codes.LISTE_GARANTIES (CODE, LIBELLE, ORDRE, FAMILLE) VALUES"
                              " ('RC', 'Responsabilité civile', 100, 'AUTO;HAB;'), ('VOL', 'Vol', 80, 'AUTO;'),"
                              " ('DDE', 'Dégâts des eaux', 70, 'HAB;'), ('HABX', 'Habitat étendu', 60, 'HABI;')"));
        sql(d, QStringLiteral("DELETE FROM codes_cab.CIES"));
        sql(d, QStringLiteral("INSERT INTO codes_cab.CIES (CODE, LIBELLE) VALUES ('MAAF', 'MAAF'), ('AXA', 'AXA'),"
                              " ('GAN', 'GAN')"));
        sql(d, QStringLiteral("DELETE FROM codes_cab.PRODUITS"));
        // Only H1 is a HAB product, and it is at AXA, so the company list of a HAB policy holds
        // only AXA. P1 is the motor product left out of the index dialog. H1's "DDE" is what
        // GARANTIES takes when H1 is chosen.
        sql(d, QStringLiteral("INSERT INTO codes_cab.PRODUITS (CODE, LIBELLE, FAMILLE, CODE_CIE, GARANTIES) VALUES"
                              " ('P1', 'Auto tiers', 'AUTO', 'MAAF', 'RC DR'), ('H1', 'Habitation', 'HAB', 'AXA', 'DDE'),"
                              " ('I1', 'Immeuble', 'IMM', 'GAN', '')"));
        // AN00001 has a row on every page; AN00002, of another client, has none.
        sql(d, QStringLiteral("INSERT INTO polices.POLICES (NUM_POLICE, NUM_CLIENT, NUM_COMPTE, NOM, PRENOM, SITUATION,"
                              " FAMILLE_PRODUIT, COMPAGNIE, CODE_PRODUIT, LIBELLE_PRODUIT, RISQUE, MRQ_BIEN, FRACTION,"
                              " FRAIS_ECHEANCE, BONUS, BONUS_MOIS, BONUS_ANNEE, NOM_CONTRACTAN, ADR_CONTRACTAN,"
                              " DATE_EFFET) VALUES"
                              " ('AN00001', 1, '41100001', 'DUPONT', 'JEAN', 'ENCO', 'HAB', 'AXA', 'H1', 'Habitation',"
                              " 'MAISON', 'BOIS', 4, 0, 0.95, '03', '2020', 'DUPONT', '1 RUE HAUTE', '2024-01-01'),"
                              " ('AN00002', 2, '41100002', 'MARTIN', 'LEA', 'ENCO', 'AUTO', 'MAAF', NULL, NULL,"
                              " 'CLIO', 'RENAULT', 12, 7, 0, NULL, NULL, 'MARTIN', '2 RUE BASSE', '2024-02-01')"));
        // AN00001 starts with the single guarantee DDE, so "-" on that page has a row to delete.
        sql(d, QStringLiteral("INSERT INTO polices.GARANTIES (NUM_POLICE, CODE_GAR, MONTANT) VALUES ('AN00001', 'DDE', 0)"));
        // Amendment 1 exists, so the next amendment opened is numbered 2.
        sql(d, QStringLiteral("INSERT INTO polices.AVENANTS (NUM_POLICE, NUM_MVT, CODE_MVT, LIBELLE, DATE_EFFET) VALUES"
                              " ('AN00001', 1, 'AN', 'création', '2024-01-01')"));
        // Receipt 10, with SITUATION "I", is the one row of the receipts page; "?" opens it by
        // that number.
        sql(d, QStringLiteral("INSERT INTO compta.COMPTA (NUM_SERIE, NUM_POLICE, NUM_COMPTE, CODE, CIE, ECHEANCE, TOT_DEBIT,"
                              " SITUATION) VALUES (10, 'AN00001', '41100001', 'TE', 'AXA', '2024-04-01', 120, 'I')"));
        // Receipt 7 is in the history table only, with LIB1 DUPONT. The history search by name
        // finds it, and the payments' receipt list cannot find it among the open receipts.
        sql(d, QStringLiteral("INSERT INTO compta.COMPTAR (NUM_SERIE, NUM_POLICE, NUM_COMPTE, CODE, CIE, ECHEANCE, TOT_DEBIT,"
                              " LIB1) VALUES (7, 'AN00001', '41100001', 'TE', 'AXA', '2024-01-01', 90, 'DUPONT')"));
        // Both lines carry NSQ '7', tying them to receipt 7. The "QT" line is a receipt line,
        // which the payments page and the policy payments dialog leave out, so each shows a single
        // row.
        sql(d, QStringLiteral("INSERT INTO compta.PAIEMENT (NUM_COMPTE, DATE_REGL, CODE, LIBELLE, CREDIT, NSQ) VALUES"
                              " ('41100001', '2024-01-05T00:00:00', 'CHQ', 'Chèque janvier', 90, '7'),"
                              " ('41100001', '2024-01-05T00:00:00', 'QT', 'Quittance', 0, '7')"));
        sql(d, QStringLiteral("INSERT INTO compta.ACOMPTES (NUM_COMPTE, NUM_POLICE, DATE_REG, MONTANT, SITUATION) VALUES"
                              " ('41100001', 'AN00001', '2024-01-03', 50, 'D')"));
        sql(d, QStringLiteral("INSERT INTO sinistres.SINISTRES (NUM_SINISTRE, NUM_POLICE, NUM_CLIENT, SITUATION) VALUES"
                              " ('S1', 'AN00001', 1, 'ENCO')"));
        // Every test starts at Total access; tests of other levels call reopen().
        open();
    }

    // The objects go in reverse order of creation: the window, then the client module it was
    // given, then the firm whose database both use.
    void cleanup()
    {
        m_window.reset();
        m_clients.reset();
        m_firm.reset();
    }

    // The button matrix of the pages, read on the real buttons.
    void theButtonsFollowThePageTheAccessAndTheRows_data()
    {
        // The page is given by its index, as showPage() takes it.
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("access");
        QTest::addColumn<QString>("policy");
        // "+", "-", "?": "" hidden, "on" shown and enabled, "off" shown and disabled.
        QTest::addColumn<QStringList>("buttons");
        // The access levels travel as ints through the test data and are cast back in the test.
        const int total = int(AccessLevel::Total), readOnly = int(AccessLevel::ReadOnly);
        const QString full = QStringLiteral("AN00001"), empty = QStringLiteral("AN00002");
        // Builds the expected "+", "-", "?" triple in that order, as the test reads the buttons.
        const auto b = [](const char *plus, const char *minus, const char *info) {
            return QStringList{QString::fromLatin1(plus), QString::fromLatin1(minus), QString::fromLatin1(info)};
        };
        QTest::newRow("0 policies, Total") << 0 << total << full << b("on", "on", "on");
        QTest::newRow("0 policies, read only") << 0 << readOnly << full << b("off", "off", "on");
        QTest::newRow("1 guarantees, Total") << 1 << total << full << b("on", "on", "");
        // "none yet" rows use AN00002, which has no guarantee, amendment, receipt, history,
        // payment or claim, so "-" and "?" have no row to act on.
        QTest::newRow("1 guarantees, none yet") << 1 << total << empty << b("on", "off", "");
        QTest::newRow("1 guarantees, read only") << 1 << readOnly << full << b("off", "off", "");
        QTest::newRow("2 free fields") << 2 << total << full << b("", "", "");
        QTest::newRow("4 direct debit") << 4 << total << full << b("", "", "");
        QTest::newRow("5 amendments, Total") << 5 << total << full << b("on", "on", "on");
        QTest::newRow("5 amendments, none yet") << 5 << total << empty << b("on", "off", "off");
        QTest::newRow("5 amendments, read only") << 5 << readOnly << full << b("off", "off", "on");
        QTest::newRow("7 receipts, Total") << 7 << total << full << b("on", "on", "on");
        QTest::newRow("7 receipts, none yet") << 7 << total << empty << b("on", "off", "off");
        QTest::newRow("7 receipts, read only") << 7 << readOnly << full << b("off", "off", "on");
        QTest::newRow("8 history, Total") << 8 << total << full << b("", "on", "on");
        QTest::newRow("8 history, none yet") << 8 << total << empty << b("", "off", "off");
        QTest::newRow("8 history, read only") << 8 << readOnly << full << b("", "off", "on");
        QTest::newRow("9 payments, Total") << 9 << total << full << b("on", "on", "on");
        QTest::newRow("9 payments, none yet") << 9 << total << empty << b("on", "off", "off");
        QTest::newRow("10 account, Total") << 10 << total << full << b("on", "on", "on");
        QTest::newRow("10 account, read only") << 10 << readOnly << full << b("off", "off", "on");
        QTest::newRow("11 claims, Total") << 11 << total << full << b("on", "on", "on");
        QTest::newRow("11 claims, none yet") << 11 << total << empty << b("on", "off", "off");
    }
    // Each row opens the policy, shows one page, and reads the three buttons as they are on the
    // screen.
    void theButtonsFollowThePageTheAccessAndTheRows()
    {
        QFETCH(int, page);
        QFETCH(int, access);
        QFETCH(QString, policy);
        QFETCH(QStringList, buttons);
        // init() has already opened the window at Total, so only the other levels need a new
        // window.
        if (access != int(AccessLevel::Total))
            reopen(AccessLevel(access));
        showPolicy(policy);
        pages().showPage(page);
        const auto state = [](QPushButton *b) {
            // A hidden button reads "" whether enabled or not; isVisible() counts only because
            // open() showed the window.
            return !b->isVisible() ? QString() : b->isEnabled() ? QStringLiteral("on") : QStringLiteral("off");
        };
        QCOMPARE((QStringList{state(pages().plusButton()), state(pages().minusButton()), state(pages().infoButton())}),
                 buttons);
        // The hidden pages are not offered.
        QVERIFY(!pages().tabs()->isTabVisible(PolicyPages::Pollicitation));
        QVERIFY(!pages().tabs()->isTabVisible(PolicyPages::AmendmentHistory));
    }

    // Each page lists what belongs to the policy or its client; the payments page leaves
    // out the receipt lines ("QT").
    void thePagesListThePolicysRows_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("rows");
        QTest::newRow("client's policies") << 0 << 1;
        QTest::newRow("guarantees") << 1 << 1;
        QTest::newRow("amendments") << 5 << 1;
        QTest::newRow("receipts") << 7 << 1;
        QTest::newRow("receipt history") << 8 << 1;
        QTest::newRow("payments") << 9 << 1;
        QTest::newRow("deposits") << 10 << 1;
        QTest::newRow("claims") << 11 << 1;
    }
    // Each row checks the page twice: on AN00001 and then on AN00002 reached by the window's own
    // navigation, so the grid must reload for the new policy.
    void thePagesListThePolicysRows()
    {
        QFETCH(int, page);
        QFETCH(int, rows);
        showPolicy(QStringLiteral("AN00001"));
        pages().showPage(page);
        QCOMPARE(pages().grid(page)->model()->rowCount(), rows);
        // Another policy of another client: its own rows, none here.
        window().action(QStringLiteral("NavLast"))->trigger();
        QCOMPARE(edit(QStringLiteral("NUM_POLICE"))->text(), QStringLiteral("AN00002"));
        // Page 0 lists the client's policies, so AN00002, client 2's only policy, still shows its
        // own row there. Every other page is empty for it.
        QCOMPARE(pages().grid(page)->model()->rowCount(), page == 0 ? 1 : 0);
    }

    // A known family typed in the list: its default guarantees replace the policy's and
    // its fees fill an empty "Frais Quittances"; an unknown one is refused, the picker
    // opens, and nothing changes.
    void changingTheFamilyBringsItsGuaranteesAndFees()
    {
        // The family box sits with the guarantees page, whose grid is counted after the change.
        showPolicy(QStringLiteral("AN00001"));
        pages().showPage(PolicyPages::Guarantees);
        QComboBox *family = page().familyBox();
        // Typed in lower case, the family is found and both shown and stored as "AUTO".
        typeInto(family->lineEdit(), QStringLiteral("auto"));
        QCOMPARE(family->currentText(), QStringLiteral("AUTO"));
        QCOMPARE(stored("FAMILLE_PRODUIT"), QStringLiteral("AUTO"));
        // DDE, the HAB guarantee, is gone; RC and VOL, AUTO's defaults, replace it in that order.
        QCOMPARE(guarantees(), (QStringList{QStringLiteral("RC"), QStringLiteral("VOL")}));
        QCOMPARE(pages().grid(PolicyPages::Guarantees)->model()->rowCount(), 2);
        // FRAIS_ECHEANCE was 0 in the fixture and takes AUTO's FRAIS_ECH of 12, shown as "12.00".
        QCOMPARE(edit(QStringLiteral("FRAIS_ECHEANCE"))->text(), QStringLiteral("12.00"));

        // The answers meet the modals in the order given: "OK" on the error message, then the
        // family picker, which is cancelled. messages and titles are read by that same position.
        ModalAnswers answers({press(QStringLiteral("OK")), on<reference::CodePickerDlg>([](reference::CodePickerDlg *d) {
                                  d->cancelButton()->click();
                              })});
        typeInto(family->lineEdit(), QStringLiteral("ZZZ"));
        // The modals run in their own event loops, so the test waits until both answers have been
        // used.
        QTRY_VERIFY(answers.allAnswered());
        QCOMPARE(answers.messages.value(0), QStringLiteral("La famille de produits ZZZ n'existe pas."));
        QCOMPARE(answers.titles.value(1), QStringLiteral("Familles de produits"));
        // After the refusal and the cancelled picker, the box, the stored family and the
        // guarantees are all still those of AUTO.
        QCOMPARE(family->currentText(), QStringLiteral("AUTO"));
        QCOMPARE(stored("FAMILLE_PRODUIT"), QStringLiteral("AUTO"));
        QCOMPARE(guarantees(), (QStringList{QStringLiteral("RC"), QStringLiteral("VOL")}));
    }

    void theCompanyListOffersOnlyCompaniesWithAProductOfTheFamily()
    {
        showPolicy(QStringLiteral("AN00001"));   // HAB
        QComboBox *company = page().companyBox();
        // The items are read while the popup is open and the popup is closed again before the
        // check.
        company->showPopup();
        QStringList offered;
        for (int i = 0; i < company->count(); ++i)
            offered << company->itemText(i);
        company->hidePopup();
        // Of the three companies, only AXA has a product of HAB (H1). MAAF's P1 is AUTO and GAN's
        // I1 is IMM.
        QCOMPARE(offered, QStringList{QStringLiteral("AXA")});
    }

    void aProductOutsideTheTableIsKeptAndMarked()
    {
        showPolicy(QStringLiteral("AN00001"));   // HAB at AXA
        QComboBox *code = page().productCodeBox();
        // SPECIAL is no product code of the table; it is stored as typed instead of being refused.
        typeInto(code->lineEdit(), QStringLiteral("SPECIAL"));
        QCOMPARE(stored("CODE_PRODUIT"), QStringLiteral("SPECIAL"));
        QVERIFY(page().outOfTableMark()->isVisible());
        // Chosen from the list: the label and the guarantees follow, the mark goes.
        code->showPopup();
        code->hidePopup();
        const int h1 = code->findText(QStringLiteral("H1"));
        QVERIFY(h1 >= 0);
        code->setCurrentIndex(h1);
        // setCurrentIndex() alone does not emit activated, which Qt emits only for a choice by the
        // user, so the signal is emitted by hand as a click in the list would.
        Q_EMIT code->activated(h1);
        QCOMPARE(stored("CODE_PRODUIT"), QStringLiteral("H1"));
        QCOMPARE(stored("LIBELLE_PRODUIT"), QStringLiteral("Habitation"));
        // H1's GARANTIES column, "DDE", is copied to the policy together with its label.
        QCOMPARE(stored("GARANTIES"), QStringLiteral("DDE"));
        QVERIFY(!page().outOfTableMark()->isVisible());
        QCOMPARE(page().productLabelBox()->currentText(), QStringLiteral("Habitation"));
    }

    // Typing "12" in "Fractionnement" saves the policy twice, the caret at the end; an
    // incorrect fraction is not saved and is said when the field is left.
    void theFractionIsSavedAsTypedAndAnIncorrectOneIsSaid()
    {
        showPolicy(QStringLiteral("AN00001"));
        QLineEdit *fraction = edit(QStringLiteral("FRACTION"));
        const int before = events(QStringLiteral("Modification police"));
        fraction->setFocus();
        fraction->selectAll();
        // No Tab is pressed: the saves happen as the keys are typed.
        QTest::keyClicks(fraction, QStringLiteral("12"));
        QCOMPARE(fraction->text(), QStringLiteral("12"));
        // The caret stays after the two digits, though the policy was saved under it.
        QCOMPARE(fraction->cursorPosition(), 2);
        QCOMPARE(stored("FRACTION"), QStringLiteral("12"));
        // One "Modification police" event per key: "1" then "12", a difference of 2.
        QCOMPARE(events(QStringLiteral("Modification police")) - before, 2);

        // Letters cannot be typed; "0" is kept unsaved and said on leaving.
        ModalAnswers answers({press(QStringLiteral("OK"))});
        fraction->selectAll();
        // The "x" is refused by the box, leaving "0", a fraction the code does not save.
        QTest::keyClicks(fraction, QStringLiteral("x0"));
        QCOMPARE(fraction->text(), QStringLiteral("0"));
        // The message comes only when the field is left, hence the Tab here.
        QTest::keyClick(fraction, Qt::Key_Tab);
        QTRY_VERIFY(answers.allAnswered());
        QCOMPARE(answers.messages.value(0), policies::incorrectFractionMessage());
        // The stored fraction is still the last correct one, 12.
        QCOMPARE(stored("FRACTION"), QStringLiteral("12"));
        // A correct fraction typed after the error is saved as usual.
        typeInto(fraction, QStringLiteral("4"));
        QCOMPARE(stored("FRACTION"), QStringLiteral("4"));
    }

    void theRiskIsSavedAsTypedInUpperCase()
    {
        showPolicy(QStringLiteral("AN00001"));
        QLineEdit *risk = edit(QStringLiteral("RISQUE"));
        risk->setFocus();
        // The caret goes to the start, so the keys are inserted before "MAISON" rather than
        // replacing it.
        risk->setCursorPosition(0);
        QTest::keyClicks(risk, QStringLiteral("ma "));
        QCOMPARE(risk->text(), QStringLiteral("MA MAISON"));
        // The caret stays after the three inserted characters, where the typing left it.
        QCOMPARE(risk->cursorPosition(), 3);
        // Saved as typed and upper-cased, with no leaving of the field.
        QCOMPARE(stored("RISQUE"), QStringLiteral("MA MAISON"));
    }

    // "N° Client" names the policy's own client: the names are read again; another live
    // client is refused (the migration moves policies); a number of nobody is refused.
    void theClientNumberStaysThePolicysClient_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // An empty message means no message box is expected.
        QTest::newRow("the same client") << "1" << "";
        QTest::newRow("another client")
            << "2"
            << "La police appartient au client n° 1. Une police change de client par « Migration de la police vers un "
               "autre client... » (menu Outils), qui emporte son compte et ses quittances.";
        QTest::newRow("nobody") << "77" << "Numéro de client inexistant";
    }
    void theClientNumberStaysThePolicysClient()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        // NOM2 is cleared first, so finding DURAND again proves the client's names were read again
        // after typing "1".
        sql(db(), QStringLiteral("UPDATE polices.POLICES SET NOM2 = NULL WHERE NUM_POLICE = 'AN00001'"));
        showPolicy(QStringLiteral("AN00001"));
        // With no message expected, no answer is armed.
        ModalAnswers answers(message.isEmpty() ? QList<ModalAnswers::Action>{}
                                               : QList<ModalAnswers::Action>{press(QStringLiteral("OK"))});
        typeInto(edit(QStringLiteral("NUM_CLIENT")), typed);
        if (!message.isEmpty()) {
            QTRY_VERIFY(answers.allAnswered());
            QCOMPARE(answers.messages.value(0), message);
        } else {
            // Waited for, since the names may be written after the key events have returned.
            QTRY_COMPARE(stored("NOM2"), QStringLiteral("DURAND"));
        }
        // Whichever number is typed, the policy keeps client 1 and its account.
        QCOMPARE(stored("NUM_CLIENT"), QStringLiteral("1"));
        QCOMPARE(stored("NUM_COMPTE"), QStringLiteral("41100001"));
        // A refused number is replaced by the policy's own client number in the box.
        QTRY_COMPARE(edit(QStringLiteral("NUM_CLIENT"))->text(), QStringLiteral("1"));
    }

    // An amendment of the risk: the policy takes the new risk, the amendment keeps the
    // former values, and the receipt question follows.
    void anAmendmentChangesTheRiskAndKeepsTheFormerValues()
    {
        showPolicy(QStringLiteral("AN00001"));
        pages().showPage(PolicyPages::Amendments);
        // The answers meet the amendment dialog first, then the question about a receipt, answered
        // "Non".
        ModalAnswers answers(
            {on<policies::ui::TAvenantDlg>([this](policies::ui::TAvenantDlg *d) {
                 // Amendment 1 exists, so the new one is 2.
                 QCOMPARE(d->numberEdit()->text(), QStringLiteral("2"));
                 d->dateEdit()->setFocus();
                 QTest::keyClick(d->dateEdit(), Qt::Key_Home);
                 // The effective date is typed from the start of the field as eight digits, day,
                 // month and year.
                 QTest::keyClicks(d->dateEdit(), QStringLiteral("01062024"));
                 // The CHVE movement shows the risk page, not the address page.
                 d->movementBox()->setEditText(QStringLiteral("CHVE"));
                 QVERIFY(d->riskPage()->isVisible());
                 QVERIFY(!d->addressPage()->isVisible());
                 // The amendment's risk field starts with the policy's current risk.
                 QCOMPARE(d->pageField(QStringLiteral("AV_RISQUE"))->text(), QStringLiteral("MAISON"));
                 typeInto(d->pageField(QStringLiteral("AV_RISQUE")), QStringLiteral("appartement"));
                 d->situationBox()->setEditText(QStringLiteral("ENCO"));
                 capture(d, QStringLiteral("amendment-dialog"));
                 QTest::mouseClick(d->okButton(), Qt::LeftButton);
             }),
             press(QStringLiteral("Non"))});
        QTest::mouseClick(pages().plusButton(), Qt::LeftButton);
        QTRY_VERIFY(answers.allAnswered());
        // The receipt question is the last message met, after the amendment dialog closed.
        QCOMPARE(answers.messages.last(), QStringLiteral("Voulez-vous créer une quittance suite à cet Avenant ?"));
        QCOMPARE(stored("RISQUE"), QStringLiteral("APPARTEMENT"));
        QCOMPARE(edit(QStringLiteral("RISQUE"))->text(), QStringLiteral("APPARTEMENT"));
        QCOMPARE(stored("CODE_MVT"), QStringLiteral("CHVE"));
        // The new amendment's label keeps the former values in this order: brand "BOIS", risk
        // "MAISON", family HAB, company AXA, product H1 and its label. The policy itself holds the
        // new risk.
        QCOMPARE(texts(db(), QStringLiteral("SELECT LIBELLE FROM polices.AVENANTS WHERE NUM_MVT = 2")),
                 QStringList{QStringLiteral("BOIS MAISON HAB AXA H1 Habitation")});
        // The grid now shows amendment 1 and the new amendment 2.
        QCOMPARE(pages().grid(PolicyPages::Amendments)->model()->rowCount(), 2);
    }

    void aCancelledAmendmentLeavesNothing()
    {
        showPolicy(QStringLiteral("AN00001"));
        pages().showPage(PolicyPages::Amendments);
        // Both tables are read before, so any row written and left by the cancelled dialog would
        // show as a difference.
        const QStringList before = support::snapshot(db(), {"polices.AVENANTS", "polices.POLICES"});
        ModalAnswers answers({on<policies::ui::TAvenantDlg>([](policies::ui::TAvenantDlg *d) { d->reject(); })});
        QTest::mouseClick(pages().plusButton(), Qt::LeftButton);
        QTRY_VERIFY(answers.allAnswered());
        QCOMPARE(support::snapshot(db(), {"polices.AVENANTS", "polices.POLICES"}), before);
    }

    void anAmendmentNeedsADate()
    {
        showPolicy(QStringLiteral("AN00001"));
        pages().showPage(PolicyPages::Amendments);
        // The error box opens from "OK": clicked once this answer is over, so that the
        // next answer meets it.
        ModalAnswers answers({on<policies::ui::TAvenantDlg>([](policies::ui::TAvenantDlg *d) {
                                  // The click is queued with the dialog as context, so it runs
                                  // inside the dialog's own loop once this answer has returned,
                                  // and the error box it opens is met by the next answer.
                                  QTimer::singleShot(0, d, [d] { QTest::mouseClick(d->okButton(), Qt::LeftButton); });
                              }),
                              press(QStringLiteral("OK")),
                              on<policies::ui::TAvenantDlg>([](policies::ui::TAvenantDlg *d) { d->reject(); })});
        QTest::mouseClick(pages().plusButton(), Qt::LeftButton);
        QTRY_VERIFY(answers.allAnswered());
        QCOMPARE(answers.messages.value(0), QStringLiteral("Date d'effet incorrecte"));
        // Only the fixture's amendment 1 is left.
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM polices.AVENANTS")).toInt(), 1);
    }

    // "Nouveau bonus": a coefficient out of bounds is refused and reset; an allowed one is
    // saved, the former going to the history.
    void aNewBonusIsCheckedAndTheFormerOneKept()
    {
        showPolicy(QStringLiteral("AN00001"));
        // "OK" with 3.51: refused in an error box, the field back to the current value.
        ModalAnswers answers({on<policies::ui::TNouveauBonusDlg>([](policies::ui::TNouveauBonusDlg *d) {
                                  QVERIFY(d->historyBox()->isVisible());
                                  typeInto(d->coefficientEdit(), QStringLiteral("3.51"));
                                  // Queued as in the amendment test, so the error box opened by
                                  // "OK" meets the answer after this one.
                                  QTimer::singleShot(0, d, [d] { pressButton(d, QStringLiteral("OK")); });
                              }),
                              press(QStringLiteral("OK")),
                              on<policies::ui::TNouveauBonusDlg>([](policies::ui::TNouveauBonusDlg *d) {
                                  // The refused 3.51 has been reset to the current coefficient,
                                  // 0.95.
                                  QCOMPARE(d->coefficientEdit()->text(), QStringLiteral("0.95"));
                                  typeInto(d->coefficientEdit(), QStringLiteral("0.50"));
                                  typeInto(d->monthEdit(), QStringLiteral("6"));
                                  // A month of one digit is stored as "06" and a year of two
                                  // digits as "2024".
                                  typeInto(d->yearEdit(), QStringLiteral("24"));
                                  capture(d, QStringLiteral("new-bonus-dialog"));
                                  pressButton(d, QStringLiteral("OK"));
                              })});
        QTest::mouseClick(page().bonusPlusButton(), Qt::LeftButton);
        QTRY_VERIFY(answers.allAnswered());
        QCOMPARE(answers.messages.value(0), QStringLiteral("Cette valeur de bonus n'est pas autorisée."));
        QCOMPARE(edit(QStringLiteral("BONUS"))->text(), QStringLiteral("0.50"));
        QCOMPARE(stored("BONUS_MOIS"), QStringLiteral("06"));
        QCOMPARE(stored("BONUS_ANNEE"), QStringLiteral("2024"));
        // The history gains one row, the former bonus's month and year, 03/2020; the new values go
        // to the policy.
        QCOMPARE(texts(db(), QStringLiteral("SELECT MOIS || '/' || ANNEE FROM polices.HISTORIQUE_BONUS")),
                 QStringList{QStringLiteral("03/2020")});
    }

    // The bonus history: a year typed on two digits takes its century; only "Total" users
    // change the rows.
    void theBonusHistoryYearTakesItsCentury_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("year");
        // The last two digits of next year. The data below expects them in the 1900s: in 2025, for
        // example, "26" would give 1926, while "05" gives 2005.
        const int next = (QDate::currentDate().year() + 1) % 100;
        QTest::newRow("98") << "98" << "1998";
        QTest::newRow("05") << "05" << "2005";
        QTest::newRow("next year's two digits") << QStringLiteral("%1").arg(next, 2, 10, QLatin1Char('0'))
                                                << QString::number(1900 + next);
        QTest::newRow("four digits") << "2011" << "2011";
    }
    void theBonusHistoryYearTakesItsCentury()
    {
        QFETCH(QString, typed);
        QFETCH(QString, year);
        showPolicy(QStringLiteral("AN00001"));
        ModalAnswers answers({on<policies::ui::THistoBonusDlg>([typed](policies::ui::THistoBonusDlg *d) {
            controls::DbRecordGrid *records = d->grid();
            // Enabled for a Total user; the read-only test checks the opposite.
            QVERIFY(records->plusButton()->isEnabled());
            QTest::mouseClick(records->plusButton(), Qt::LeftButton);
            controls::DbGrid *grid = records->grid();
            // Column 2 of the new current row is the cell typed into here, the one whose year the
            // query checks in ANNEE.
            const QModelIndex cell = grid->model()->index(grid->currentIndex().row(), 2);
            grid->setFocus();
            grid->setCurrentIndex(cell);
            grid->edit(cell);
            // A QPointer, so the editor deleted when the view commits the cell reads as null
            // instead of dangling.
            QPointer<QLineEdit> editor = grid->viewport()->findChild<QLineEdit *>();
            QVERIFY(editor);
            QTest::keyClicks(editor, typed);
            QTest::keyClick(editor, Qt::Key_Return);
            // The view commits the cell once the key is handled.
            QTRY_VERIFY(editor.isNull());
            // The dialog is accepted only once the record table no longer has its controls
            // disabled.
            QTRY_VERIFY(!records->table()->controlsDisabled());
            d->accept();
        })});
        QTest::mouseClick(page().bonusHistoryButton(), Qt::LeftButton);
        QTRY_VERIFY(answers.allAnswered());
        // The fixture has no bonus history, so the one row is the one added here.
        QCOMPARE(texts(db(), QStringLiteral("SELECT ANNEE FROM polices.HISTORIQUE_BONUS WHERE NUM_POLICE = 'AN00001'")),
                 QStringList{year});
    }

    void aReadOnlyUserOnlyLooksAtTheBonusHistory()
    {
        // The row is inserted before reopen(), so the read-only window finds it.
        sql(db(), QStringLiteral("INSERT INTO polices.HISTORIQUE_BONUS (NUM_POLICE, BONUS, MOIS, ANNEE) VALUES"
                                 " ('AN00001', 1, '01', '2019')"));
        reopen(AccessLevel::ReadOnly);
        showPolicy(QStringLiteral("AN00001"));
        // Without Total access, there is no "Nouveau bonus" button at all.
        QVERIFY(!page().bonusPlusButton()->isVisible());
        ModalAnswers answers({on<policies::ui::THistoBonusDlg>([](policies::ui::THistoBonusDlg *d) {
            QCOMPARE(d->grid()->grid()->model()->rowCount(), 1);
            QVERIFY(!d->grid()->plusButton()->isEnabled());
            QVERIFY(!d->grid()->minusButton()->isEnabled());
            d->accept();
        })});
        QTest::mouseClick(page().bonusHistoryButton(), Qt::LeftButton);
        QTRY_VERIFY(answers.allAnswered());
    }

    // The index of the checked products (not the motor and boat ones), then the policy on
    // the screen shows it.
    void theIndexDialogChangesThePoliciesOfTheCheckedProducts()
    {
        showPolicy(QStringLiteral("AN00001"));
        ModalAnswers answers({on<policies::ui::TIndiceDlg>([](policies::ui::TIndiceDlg *d) {
            QStringList shown;
            // The list shows "company - family (code) label" for each product.
            for (int i = 0; i < d->products()->count(); ++i)
                shown << d->products()->item(i)->text();
            // P1, the AUTO product, is not offered; H1 and I1 are, in this order.
            QCOMPARE(shown, (QStringList{QStringLiteral("AXA - HAB (H1) Habitation"),
                                         QStringLiteral("GAN - IMM (I1) Immeuble")}));
            // "Aucun" unchecks every product, and with none checked "Modifier" is disabled.
            QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("ButtonAucun")), Qt::LeftButton);
            QVERIFY(!d->modifyButton()->isEnabled());
            d->products()->item(0)->setCheckState(Qt::Checked);
            // The letter is refused by the box, which keeps 812.5.
            typeInto(d->valueEdit(), QStringLiteral("812.5a"));
            QCOMPARE(d->valueEdit()->text(), QStringLiteral("812.5"));
            QVERIFY(d->modifyButton()->isEnabled());
            capture(d, QStringLiteral("index-dialog"));
            // The index is written by "Modifier"; accepting only closes the dialog.
            QTest::mouseClick(d->modifyButton(), Qt::LeftButton);
            d->accept();
        })});
        QTest::mouseClick(page().indexButton(), Qt::LeftButton);
        QTRY_VERIFY(answers.allAnswered());
        QCOMPARE(stored("INDICE"), QStringLiteral("812.5"));
        QCOMPARE(edit(QStringLiteral("INDICE"))->text(), QStringLiteral("812.5"));
        // AN00002 has no H1 product, so its INDICE stays NULL, read as empty.
        QCOMPARE(stored("INDICE", QStringLiteral("AN00002")), QString());
    }

    void thePolicyholderIsWrittenOnOkOnly_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Annuler") << false;
    }
    void thePolicyholderIsWrittenOnOkOnly()
    {
        QFETCH(bool, ok);
        showPolicy(QStringLiteral("AN00001"));
        ModalAnswers answers({on<policies::ui::TContractantDlg>([ok](policies::ui::TContractantDlg *d) {
            typeInto(d->field(QStringLiteral("NOM_CONTRACTAN")), QStringLiteral("DUPONT-MOREL"));
            typeInto(d->field(QStringLiteral("VILLE_CONTRACTAN")), QStringLiteral("LYON"));
            // The field values are the same in both rows; only the closing button differs.
            pressButton(d, ok ? QStringLiteral("OK") : QStringLiteral("Annuler"));
        })});
        QTest::mouseClick(page().holderButton(), Qt::LeftButton);
        QTRY_VERIFY(answers.allAnswered());
        // On "Annuler", the holder keeps the fixture's name and the city stays NULL.
        QCOMPARE(stored("NOM_CONTRACTAN"), ok ? QStringLiteral("DUPONT-MOREL") : QStringLiteral("DUPONT"));
        QCOMPARE(stored("VILLE_CONTRACTAN"), ok ? QStringLiteral("LYON") : QString());
        // The address is not typed in either row, so it keeps its fixture value.
        QCOMPARE(stored("ADR_CONTRACTAN"), QStringLiteral("1 RUE HAUTE"));
    }

    // The picker offers the family's guarantees (whole codes of the family list) and adds
    // the checked ones the policy does not have.
    void theGuaranteePickerAddsTheCheckedGuarantees()
    {
        showPolicy(QStringLiteral("AN00001"));   // HAB, with DDE
        pages().showPage(PolicyPages::Guarantees);
        ModalAnswers answers({on<policies::ui::TGarantiesDlg>([](policies::ui::TGarantiesDlg *d) {
            QStringList offered;
            for (int i = 0; i < d->list()->count(); ++i)
                offered << d->list()->item(i)->text();
            // Of HAB's guarantees: RC with "AUTO;HAB;" and DDE with "HAB;". VOL is AUTO's only,
            // and HABX, of "HABI;", is left out though its code starts with HAB.
            QCOMPARE(offered, (QStringList{QStringLiteral("Responsabilité civile"), QStringLiteral("Dégâts des eaux")}));
            for (int i = 0; i < d->list()->count(); ++i)
                d->list()->item(i)->setCheckState(Qt::Checked);
            capture(d, QStringLiteral("guarantee-picker"));
            pressButton(d, QStringLiteral("Valider"));
        })});
        QTest::mouseClick(pages().addGuaranteesButton(), Qt::LeftButton);
        QTRY_VERIFY(answers.allAnswered());
        // Only RC is added, after the existing DDE; no second DDE row.
        QCOMPARE(guarantees(), (QStringList{QStringLiteral("DDE"), QStringLiteral("RC")}));
        QCOMPARE(pages().grid(PolicyPages::Guarantees)->model()->rowCount(), 2);
    }

    // A payment of a receipt already in the history is one of the policy's payments.
    void thePolicysPaymentsIncludeThoseOfItsSettledReceipts()
    {
        showPolicy(QStringLiteral("AN00001"));
        pages().showPage(PolicyPages::Payments);
        ModalAnswers answers({on<policies::ui::TRegPolActuDlg>([](policies::ui::TRegPolActuDlg *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Règlements de la police AN00001"));
            // The "QT" line is left out, leaving the cheque paid for receipt 7, which is now in
            // the history.
            QCOMPARE(d->grid()->rowCount(), 1);
            // The stored date 2024-01-05 is shown day first.
            QCOMPARE(d->grid()->item(0, 0)->text(), QStringLiteral("05/01/2024"));
            QCOMPARE(d->grid()->item(0, 2)->text(), QStringLiteral("Chèque janvier"));
            QCOMPARE(d->grid()->item(0, 4)->text(), QStringLiteral("90.00"));
            d->accept();
        })});
        QTest::mouseClick(pages().policyPaymentsButton(), Qt::LeftButton);
        QTRY_VERIFY(answers.allAnswered());

        // "?" on the line: its receipts; one that is no longer open is "Non Trouvée".
        ModalAnswers receipts({on<policies::ui::TQitRegDlg>([](policies::ui::TQitRegDlg *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("Quittances du règlement du 05/01/2024"));
            // Receipt 7 is only in the history table, not among the open receipts.
            QCOMPARE(d->grid()->item(0, 0)->text(), QStringLiteral("Non Trouvée"));
            d->accept();
        })});
        QTest::mouseClick(pages().infoButton(), Qt::LeftButton);
        QTRY_VERIFY(receipts.allAnswered());
    }

    // "Rechercher" is offered on the history page only, and finds by client name without
    // regard to case.
    void theHistorySearchIsOfferedOnTheHistoryPage()
    {
        showPolicy(QStringLiteral("AN00001"));
        pages().showPage(PolicyPages::Receipts);
        // The tabs' own actions carry "Rechercher" only while the history page is shown.
        QVERIFY(!pages().tabs()->actions().contains(pages().searchAction()));
        pages().showPage(PolicyPages::ReceiptHistory);
        QVERIFY(pages().tabs()->actions().contains(pages().searchAction()));
        ModalAnswers answers({on<policies::ui::TResRechComptaRDlg>([](policies::ui::TResRechComptaRDlg *d) {
            QCOMPARE(d->grid()->rowCount(), 1);   // everything at first
            using By = policies::HistorySearchBy;
            // Choosing a criterion enables its field and disables the others.
            QTest::mouseClick(d->choice(By::ClientName), Qt::LeftButton);
            QVERIFY(d->field(By::ClientName)->isEnabled());
            QVERIFY(!d->field(By::PolicyNumber)->isEnabled());
            // Lower-case "dup" finds the DUPONT receipt, so the search ignores case.
            QTest::keyClicks(d->field(By::ClientName), QStringLiteral("dup"));
            d->search();
            QCOMPARE(d->grid()->rowCount(), 1);
            QCOMPARE(d->grid()->item(0, 2)->text(), QStringLiteral("AN00001"));
            // MARTIN has no receipt in the history, so "mar" finds nothing.
            typeInto(d->field(By::ClientName), QStringLiteral("mar"));
            d->search();
            QCOMPARE(d->grid()->rowCount(), 0);
            QTest::mouseClick(d->choice(By::ClientNumber), Qt::LeftButton);
            // Typed in the client number field, "x1" finds no receipt.
            QTest::keyClicks(d->field(By::ClientNumber), QStringLiteral("x1"));
            d->search();
            QCOMPARE(d->grid()->rowCount(), 0);
            capture(d, QStringLiteral("history-search"));
            d->reject();
        })});
        pages().searchAction()->trigger();
        QTRY_VERIFY(answers.allAnswered());
    }

    // The guarantee list with its families, from its own menu entry.
    void theGuaranteeListRecordsTheFamiliesOfAGuarantee()
    {
        // The dialog is opened from its own menu action; no policy is shown first.
        QAction *entry = window().action(QStringLiteral("familyGuaranteeList"));
        QVERIFY(entry);
        QVERIFY(entry->isEnabled());
        ModalAnswers answers({on<policies::ui::TGarFamProdDlg>([](policies::ui::TGarFamProdDlg *d) {
            // The table is moved to VOL, so the family list shows VOL's families.
            QVERIFY(d->table().locate(QStringLiteral("CODE"), QStringLiteral("VOL")));
            QListWidget *families = d->families();
            QStringList checked;
            for (int i = 0; i < families->count(); ++i)
                if (families->item(i)->checkState() == Qt::Checked)
                    checked << families->item(i)->text();
            // VOL's FAMILLE in the fixture is "AUTO;", so only Automobile is checked. Each item
            // reads "label (code)".
            QCOMPARE(checked, QStringList{QStringLiteral("Automobile (AUTO)")});
            for (int i = 0; i < families->count(); ++i)
                families->item(i)->setCheckState(Qt::Checked);
            capture(d, QStringLiteral("guarantee-families"));
            pressButton(d, QStringLiteral("OK"));
        })});
        entry->trigger();
        QTRY_VERIFY(answers.allAnswered());
        // Both families checked are written as codes each followed by ";", in the list's order:
        // "AUTO;HAB;".
        QCOMPARE(texts(db(), QStringLiteral("SELECT FAMILLE FROM codes.LISTE_GARANTIES WHERE CODE = 'VOL'")),
                 QStringList{QStringLiteral("AUTO;HAB;")});
    }

    void aGuaranteeIsAddedAndDeletedOnItsPage()
    {
        showPolicy(QStringLiteral("AN00001"));
        pages().showPage(PolicyPages::Guarantees);
        // "+" writes a row at once: the count goes from 1 to 2 with no further step.
        QTest::mouseClick(pages().plusButton(), Qt::LeftButton);
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM polices.GARANTIES WHERE NUM_POLICE = 'AN00001'")).toInt(),
                 2);
        // The table is moved back to DDE, so "-" acts on it and its message names it.
        QVERIFY(m_window->policyModule()->garanties().locate(QStringLiteral("CODE_GAR"), QStringLiteral("DDE")));
        ModalAnswers answers({press(QStringLiteral("Oui"))});
        QTest::mouseClick(pages().minusButton(), Qt::LeftButton);
        QTRY_VERIFY(answers.allAnswered());
        QCOMPARE(answers.messages.value(0), QStringLiteral("Êtes-vous sûr de vouloir supprimer la garantie DDE ?"));
        // DDE is deleted; the row added by "+" stays, with no code, read as an empty string.
        QCOMPARE(guarantees(), QStringList{QString()});
    }

    // "Garantie" is chosen in its cell from the guarantee codes, and written to the policy.
    void aGuaranteeCodeIsChosenFromTheList()
    {
        showPolicy(QStringLiteral("AN00001"));   // HAB, with DDE
        pages().showPage(PolicyPages::Guarantees);
        controls::DbGrid *grid = pages().grid(PolicyPages::Guarantees);
        // Column 0 of the first row, DDE, the policy's only guarantee.
        const QModelIndex cell = grid->model()->index(0, 0);
        grid->setCurrentIndex(cell);
        grid->edit(cell);
        auto *box = grid->viewport()->findChild<QComboBox *>();
        QVERIFY(box);
        QStringList offered;
        for (int i = 0; i < box->count(); ++i)
            offered << box->itemText(i);
        // The cell offers all guarantee codes, not only those of the family: HABX, of no family of
        // the policy, is among them. The offered codes are printed if the check fails.
        QVERIFY2(offered.contains(QStringLiteral("RC")) && offered.contains(QStringLiteral("HABX")),
                 qPrintable(offered.join(QLatin1Char(','))));
        // RC (ORDRE 100) comes before VOL (ORDRE 80).
        QVERIFY(offered.indexOf(QStringLiteral("RC")) < offered.indexOf(QStringLiteral("VOL")));
        box->setCurrentIndex(box->findText(QStringLiteral("RC")));
        // What the view does when the cell is left: the editor's value is written.
        QAbstractItemDelegate *list = grid->itemDelegateForColumn(0);
        Q_EMIT list->commitData(box);
        Q_EMIT list->closeEditor(box);
        // The grid's pending entries are written to the database, so the query below sees the
        // change.
        controls::writePendingEntries(m_window->policyModule()->garanties());
        // RC has replaced DDE in the same row.
        QCOMPARE(guarantees(), QStringList{QStringLiteral("RC")});
    }

    // A payment line belongs to an accounting entry: "-" says how to cancel it and
    // deletes nothing.
    void aPaymentLineIsNotDeletedFromTheList()
    {
        showPolicy(QStringLiteral("AN00001"));
        pages().showPage(PolicyPages::Payments);
        // The snapshot of the payment table before, so any deletion would show as a difference.
        const QStringList before = support::snapshot(db(), {"compta.PAIEMENT"});
        ModalAnswers answers({press(QStringLiteral("OK"))});
        QTest::mouseClick(pages().minusButton(), Qt::LeftButton);
        QTRY_VERIFY(answers.allAnswered());
        // Only the start of the message is checked; the rest says how to cancel a payment.
        QVERIFY(answers.messages.value(0).startsWith(QStringLiteral("Un règlement ne se supprime pas")));
        QCOMPARE(support::snapshot(db(), {"compta.PAIEMENT"}), before);
    }

    // The receipts page opens the receipt dialog as the client window does: "+" a new
    // receipt of the policy (gone again when cancelled), "?" the receipt chosen.
    void theReceiptsPageOpensTheReceiptDialog()
    {
        showPolicy(QStringLiteral("AN00001"));
        pages().showPage(PolicyPages::Receipts);
        // The receipts table before, so a receipt written by the cancelled dialog would show.
        const QStringList before = support::snapshot(db(), {"compta.COMPTA"});
        using receipts::ui::TQitDlg;
        ModalAnswers added({on<TQitDlg>([](TQitDlg *d) {
            // "+" opens the dialog as a new receipt, with the shown policy filled in.
            QCOMPARE(d->mode(), TQitDlg::Mode::New);
            QCOMPARE(d->policyEdit()->text(), QStringLiteral("AN00001"));
            d->reject();
        })});
        QTest::mouseClick(pages().plusButton(), Qt::LeftButton);
        QTRY_VERIFY(added.allAnswered());
        QCOMPARE(support::snapshot(db(), {"compta.COMPTA"}), before);

        ModalAnswers opened({on<TQitDlg>([](TQitDlg *d) {
            QCOMPARE(d->mode(), TQitDlg::Mode::Open);
            // "?" opens the page's current row, receipt 10, the only open receipt of the fixture.
            QCOMPARE(d->receiptNumber(), 10);
            d->reject();
        })});
        QTest::mouseClick(pages().infoButton(), Qt::LeftButton);
        QTRY_VERIFY(opened.allAnswered());
    }

    // Resting the mouse on "Nom2" shows the client's second name in the name box, then on
    // "Nom" the first again.
    void theNameBoxShowsTheSecondNameOnRequest()
    {
        showPolicy(QStringLiteral("AN00001"));
        QVERIFY(page().nameBox()->isVisible());
        QVERIFY(!page().name2Box()->isVisible());
        // Enter events are sent straight to the captions; no mouse is moved.
        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(page().name2Caption(), &enter);
        QTRY_VERIFY(page().name2Box()->isVisible());
        QVERIFY(!page().nameBox()->isVisible());
        // The second name comes from client 1, DURAND.
        QCOMPARE(qobject_cast<QLineEdit *>(page().name2Box())->text(), QStringLiteral("DURAND"));
        // The caption of the name shown is underlined and the other is not.
        QVERIFY(page().name2Caption()->font().underline());
        QVERIFY(!page().nameCaption()->font().underline());
        QCoreApplication::sendEvent(page().nameCaption(), &enter);
        QTRY_VERIFY(page().nameBox()->isVisible());
        QCOMPARE(qobject_cast<QLineEdit *>(page().nameBox())->text(), QStringLiteral("DUPONT"));
    }

    void theWindowIsPictured()
    {
        // Run only when pictures are wanted, and skipped otherwise.
        if (!support::screenshotsWanted())
            QSKIP("ARDANE_TEST_SCREENSHOTS is not set");
        showPolicy(QStringLiteral("AN00001"));
        // The pages pictured; 4, 8 and 11 are not in the list.
        for (int p : {0, 1, 2, 5, 7, 9, 10}) {
            pages().showPage(p);
            capture(&window(), QStringLiteral("policy-page-%1").arg(p));
        }
    }
};

// Qt Test builds the application and runs each private slot as a test, with init() before and
// cleanup() after each. The data functions give the rows of their tests.
QTEST_MAIN(TestPolicyPages)
#include "tst_policypages.moc"
