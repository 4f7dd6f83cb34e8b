// The client window's page controls driven as a user does: the lower pages with their
// "+", "-", "?" and "@" buttons over real receipts, settlements, deposits and follow-up
// rows, the upper pages of the family, relations, banks and links, and the typing rules
// of the top of the window.
#include "clients/ClientFollowUp.h"
#include "clients/DataModuleClients.h"
#include "clients/RoutinesClients.h"
#include "clients/ui/ClientLowerPages.h"
#include "clients/ui/ClientPage.h"
#include "clients/ui/ClientUpperPages.h"
#include "controls/DbGrids.h"
#include "policies/DataModulePolices.h"
#include "policies/ui/PolicyPage.h"
#include "policies/ui/PolicyPages.h"
#include "receipts/BooksFixture.h"
#include "receipts/ui/AccountViewDlg.h"
#include "receipts/ui/ReceiptDlg.h"
#include "receipts/ui/SettlementDlg.h"
#include "shell/ui/MainFormArdo.h"
#include "store/DataRoot.h"
#include "support/ModalAnswers.h"
#include "support/Screenshots.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

#include <memory>

using namespace books;
using clients::ui::ClientLowerPages;
using clients::ui::ClientUpperPages;
using clients::ui::LowerPage;
using clients::ui::TMDIChildClients;
using clients::ui::UpperPage;
using firm::AccessLevel;
using shell::TMainFormArdo;
using support::ModalAnswers;
using support::count;
using support::press;

// Registering these enums as metatypes lets QTest::addColumn and QFETCH carry them as data-driven
// columns, and lets QSignalSpy arguments convert back through value<firm::ActiveMode>().
Q_DECLARE_METATYPE(LowerPage)
Q_DECLARE_METATYPE(AccessLevel)
Q_DECLARE_METATYPE(UpperPage)
Q_DECLARE_METATYPE(firm::ActiveMode)

namespace {

// Focus comes first, then select-all, so the typed keys replace the old text instead of being
// appended to it. keyClicks goes through the widget's own key handling, so any upper-casing or
// validation the window applies is exercised, which setText would skip.
void retype(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// The texts of a grid's column, top to bottom.
QStringList column(QAbstractItemView *view, int c)
{
    // Reads the display data of each row of column c straight from the model. A model with no rows
    // gives an empty list, which the tests compare against QStringList() for a client with nothing
    // on a page.
    QStringList out;
    for (int r = 0; r < view->model()->rowCount(); ++r)
        out << view->model()->index(r, c).data().toString();
    return out;
}

}  // namespace

// init builds a fresh fixture, client module and main window for every test, and cleanup takes
// them down, so no rows or page state carry over from one test to the next.
class TestClientPages : public QObject
{
    Q_OBJECT

private:
    // The module and the window are both built on db(), which lives inside m_books. They are
    // declared after it, so they are destroyed before it, and cleanup resets them in that same
    // order.
    std::unique_ptr<Books> m_books;
    std::unique_ptr<clients::TDataModuleClients> m_module;
    std::unique_ptr<TMainFormArdo> m_window;

    store::Database &db() { return m_books->db; }
    // Dereferences the main window's client child without a check; every accessor below goes
    // through it.
    TMDIChildClients &page() { return *m_window->clientsChild(); }
    ClientLowerPages &lower() { return *page().lowerPages(); }
    ClientUpperPages &upper() { return *page().upperPages(); }

    // Rights are written on the shared session user and then applied with applyAccess, so the
    // page's buttons are worked out again. The tests call this after choosing the client and
    // refreshing, and before showing the page.
    void setAccess(AccessLevel clients, AccessLevel policies)
    {
        firm::session().currentUser.clients = clients;
        firm::session().currentUser.policies = policies;
        page().applyAccess();
    }

    // Moves the client dataset's cursor by NUM_CLIENT and checks that the lower pages followed it.
    // A QVERIFY or QCOMPARE that fails inside this helper returns only from the helper; the
    // failure is still recorded against the calling test.
    void goToClient(int number)
    {
        QVERIFY(m_module->clients().locate(QStringLiteral("NUM_CLIENT"), number));
        QCOMPARE(lower().clientNumber(), number);
    }

    // A click on the page's tab.
    void showPage(LowerPage p)
    {
        // The LowerPage value is used directly as the tab index, so the enum order must match the
        // tab order checked in theLowerPagesAreThoseOfTheClientFile. A real click on the tab bar
        // makes the page change the way a user's click would.
        QTabBar *bar = lower().pages()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(int(p)).center());
        QCOMPARE(lower().currentPage(), p);
    }
    // Same as the lower version, for the upper tab bar and its UpperPage indices.
    void showPage(UpperPage p)
    {
        QTabBar *bar = upper().pages()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(int(p)).center());
        QCOMPARE(upper().currentPage(), p);
    }

    // "+-?@": the buttons of the lower pages shown, in that order.
    QString shownButtons()
    {
        // isHidden reads each button's own hidden flag, so the answer does not depend on whether
        // the window around it is on screen. For example, with "+" and "?" shown and "-" and "@"
        // hidden, this returns "+?".
        QString shown;
        if (!lower().plusButton()->isHidden())
            shown += QLatin1Char('+');
        if (!lower().minusButton()->isHidden())
            shown += QLatin1Char('-');
        if (!lower().detailsButton()->isHidden())
            shown += QLatin1Char('?');
        if (!lower().letterButton()->isHidden())
            shown += QLatin1Char('@');
        return shown;
    }

    // A row on every page of client 1 (its policy AN00001 comes with the books).
    void fillEveryPage()
    {
        // The receipt is made through the fixture, while the other rows are written with plain
        // SQL. Each page's own query is what decides whether these rows are listed. ClientA is
        // client 1's account.
        m_books->receipt(ClientA, "100", "100", "12");
        // A row in COMPTAR with SITUATION 'R' is what the receipt history page lists; its
        // TOT_DEBIT 50 shows there as "50.00".
        m_books->sql("INSERT INTO compta.COMPTAR (NUM_COMPTE, NUM_POLICE, ECHEANCE, CODE, SITUATION, TOT_DEBIT)"
                     " VALUES (?, 'AN00001', '2023-03-01', 'CPT', 'R', 50)",
                     {QString::fromLatin1(ClientA)});
        // A settlement line with code REG, whose LIBELLE "Chèque" is the value the settlements
        // page is checked on.
        m_books->sql("INSERT INTO compta.PAIEMENT (NUM_COMPTE, DATE_REGL, CODE, LIBELLE, DEBIT, CREDIT, MONTANT, DR)"
                     " VALUES (?, '2024-01-05T00:00:00', 'REG', 'Chèque', 0, 30, 30, 'R')",
                     {QString::fromLatin1(ClientA)});
        // A deposit row whose amount 20 is what the account page lists as "20.00".
        m_books->sql("INSERT INTO compta.ACOMPTES (NUM_COMPTE, NUM_POLICE, DATE_REG, MONTANT, SITUATION)"
                     " VALUES (?, 'AN00001', '2024-01-05', 20, 'D')",
                     {QString::fromLatin1(ClientA)});
        // Claims are tied to the client by NUM_CLIENT and not by account number, unlike the compta
        // rows above.
        m_books->sql("INSERT INTO sinistres.SINISTRES (NUM_SINISTRE, NUM_POLICE, NUM_CLIENT, DATE_SIN)"
                     " VALUES ('20241', 'AN00001', 1, '2024-02-02')");
        // The follow-up rows all carry NUM 1. That number, and the letter's DOC_FIN "Relance", are
        // what the deletion questions quote in deletingAFollowUpRowAsksFirst.
        m_books->sql("INSERT INTO animation.contacts (NUM, NUM_CLIENT, INTERLOC) VALUES (1, 1, 'M. DUPONT')");
        m_books->sql("INSERT INTO animation.courriers (NUM, NUM_CLIENT, DATE, DOC_FIN) VALUES (1, 1, '2024-03-01T00:00:00', 'Relance')");
        m_books->sql("INSERT INTO animation.actions (NUM, NUM_CLIENT, CIBLE) VALUES (1, 1, 'Retraite')");
    }

private Q_SLOTS:
    // Order matters here: the fixture holds the database, the module opens on it, and the window
    // gets the module before it is shown. The window must be exposed before any tab click, because
    // tabRect and mouse clicks need laid-out widgets. Client 1 is the current client when each
    // test starts.
    void init()
    {
        m_books = std::make_unique<Books>();
        // The shared policy list title starts on NUM_POLICE. That is why
        // theSortableTitlesOrderTheLists first finds the policies in number order, with sort
        // column 0.
        clients::ui::setPolicyListTitle(QStringLiteral("NUM_POLICE"));
        firm::session().currentUser.administrator = true;
        m_module = std::make_unique<clients::TDataModuleClients>(db());
        m_module->open();
        m_window = std::make_unique<TMainFormArdo>(db());
        m_window->setClientModule(*m_module);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        goToClient(1);
    }

    // The window lets go of the module before anything is destroyed. Then the window, the module
    // and the fixture go in that order, each before what it was built on. The null check covers an
    // init that stopped before the window was made.
    void cleanup()
    {
        if (m_window)
            m_window->releaseClientModule();
        m_window.reset();
        m_module.reset();
        m_books.reset();
    }

    // Checks the tab captions and the object names. The caption order is what ties LowerPage and
    // UpperPage values to tab indices in showPage.
    void theLowerPagesAreThoseOfTheClientFile()
    {
        QStringList captions;
        for (int i = 0; i < lower().pages()->count(); ++i)
            captions << lower().pages()->tabText(i);
        QCOMPARE(captions, (QStringList{"Polices", "Quittances", "Hist. Quit", "Règlements", "Compte", "Sinistres",
                                        "Contacts", "Courriers", "Actions", "Ecran +"}));
        QStringList upperCaptions;
        for (int i = 0; i < upper().pages()->count(); ++i)
            upperCaptions << upper().pages()->tabText(i);
        QCOMPARE(upperCaptions, (QStringList{"Famille", "Relations", "Banques", "Liaisons"}));
        QCOMPARE(lower().pages()->objectName(), QStringLiteral("PageControlClients2"));
        QCOMPARE(upper().pages()->objectName(), QStringLiteral("PageControlClients1"));
        QCOMPARE(lower().letterButton()->objectName(), QStringLiteral("ButtonCourrier"));
        QCOMPARE(lower().letterButton()->text(), QStringLiteral("@"));
    }

    // Every page lists the current client's rows only, and follows a change of client.
    void eachPageListsTheCurrentClientsRows()
    {
        // Client 2 gets one receipt on policy AN00002 and nothing else. The refresh is needed
        // because all rows were written by SQL after the pages had been read.
        fillEveryPage();
        m_books->receipt(ClientB, "70", "70", "7", "0", "0", "0", "AN00002");
        lower().refresh();
        // Each entry names the column holding the row's telling value. For example, the Receipts
        // page shows the receipt's "100" in column 5, formatted as "100.00".
        const struct {
            LowerPage page;
            int column;
            QStringList client1;
        } expected[] = {
            {LowerPage::Policies, 0, {"AN00001"}},
            {LowerPage::Receipts, 5, {"100.00"}},
            {LowerPage::ReceiptHistory, 5, {"50.00"}},
            {LowerPage::Settlements, 2, {"Chèque"}},
            {LowerPage::Account, 1, {"20.00"}},
            {LowerPage::Claims, 0, {"20241"}},
            {LowerPage::Contacts, 2, {"M. DUPONT"}},
            {LowerPage::Letters, 3, {"Relance"}},
            {LowerPage::Actions, 2, {"Retraite"}},
        };
        // Each page must show exactly client 1's single row. Client 2's receipt, already in the
        // table, must not appear.
        for (const auto &e : expected) {
            showPage(e.page);
            QCOMPARE(column(lower().grid(e.page), e.column), e.client1);
        }
        // No refresh after the move: the pages are expected to follow the change of client by
        // themselves.
        goToClient(2);
        showPage(LowerPage::Receipts);
        QCOMPARE(column(lower().grid(LowerPage::Receipts), 1), QStringList{"AN00002"});
        showPage(LowerPage::Contacts);
        QCOMPARE(column(lower().grid(LowerPage::Contacts), 2), QStringList());
    }

    // The term receipts' own lines are not settlements.
    void theSettlementsPageLeavesOutTermLines()
    {
        // The three lines are identical except for CODE, so only the code decides what is left
        // out; here QT goes and REG and CHQ stay.
        for (const char *code : {"REG", "QT", "CHQ"})
            m_books->sql("INSERT INTO compta.PAIEMENT (NUM_COMPTE, DATE_REGL, CODE, LIBELLE, DEBIT, CREDIT, MONTANT, DR)"
                         " VALUES (?, '2024-01-05T00:00:00', ?, ?, 10, 0, -10, 'D')",
                         {QString::fromLatin1(ClientA), QString::fromLatin1(code), QString::fromLatin1(code)});
        lower().refresh();
        showPage(LowerPage::Settlements);
        QStringList codes = column(lower().grid(LowerPage::Settlements), 1);
        // Sorted before comparing, because the order of the lines is not what this test checks.
        codes.sort();
        QCOMPARE(codes, (QStringList{"CHQ", "REG"}));
    }

    void issueAReceiptFromTheReceiptsPage()
    {
        // Client 1 starts with no receipt, so after "+" the grid and COMPTA can be expected to
        // hold exactly one row for the account.
        showPage(LowerPage::Receipts);
        QCOMPARE(lower().grid(LowerPage::Receipts)->model()->rowCount(), 0);
        QVERIFY(!lower().plusButton()->isHidden());
        // The answers are used in the order the modal windows come up: an "OK" press, then the
        // receipt dialog filled with premium and total 100, then "Non".
        ModalAnswers answers({press("OK"),
                              support::on<receipts::ui::TQitDlg>([](receipts::ui::TQitDlg *dlg) {
                                  retype(dlg->premiumEdit(), QStringLiteral("100"));
                                  retype(dlg->totalEdit(), QStringLiteral("100"));
                                  // The click is queued with a zero timer, so it runs from the
                                  // event loop after this hook returns, while the dialog is open.
                                  QTimer::singleShot(0, dlg->validerButton(), &QPushButton::click);
                              }),
                              press("Non")});
        lower().plusButton()->click();
        QVERIFY(answers.allAnswered());
        QCOMPARE(answers.titles.value(0), QStringLiteral("Quittance"));
        QCOMPARE(answers.messages.value(0), QStringLiteral("Mettre à jour la date du dernier quittancement ?"));

        // The new receipt is listed at once, and the account shows its debit.
        QAbstractItemView *receiptsGrid = lower().grid(LowerPage::Receipts);
        QCOMPARE(column(receiptsGrid, 1), QStringList{"AN00001"});
        QCOMPARE(column(receiptsGrid, 5), QStringList{"100.00"});
        // count runs the query with the account as its bound parameter; exactly one COMPTA row
        // proves that one receipt was written.
        QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM compta.COMPTA WHERE NUM_COMPTE = ?"), {QString::fromLatin1(ClientA)}), 1);
        showPage(LowerPage::Account);
        QCOMPARE(lower().accountLabel()->text(), QString::fromLatin1(ClientA));
        // The balance label must equal the fixture's own SOLDE total, and faults() must come back
        // empty, so the written receipt leaves the books consistent.
        QCOMPARE(lower().balanceLabel()->text(), m_books->total(ClientA, "SOLDE").toString());
        QCOMPARE(m_books->faults(), QStringList());

    }

    // A double click, as "?", opens the receipt of the row in the mode of its page.
    void aDoubleClickOpensTheReceiptOfTheRow_data()
    {
        // The mode goes into an int column because the dialog's Mode enum is not registered as a
        // metatype in this file.
        QTest::addColumn<LowerPage>("page");
        QTest::addColumn<int>("mode");
        QTest::newRow("open receipts") << LowerPage::Receipts << int(receipts::ui::TQitDlg::Mode::Open);
        QTest::newRow("history") << LowerPage::ReceiptHistory << int(receipts::ui::TQitDlg::Mode::History);
    }
    void aDoubleClickOpensTheReceiptOfTheRow()
    {
        QFETCH(LowerPage, page);
        QFETCH(int, mode);
        fillEveryPage();
        lower().refresh();
        showPage(page);
        // The page has a single row, so the table's current NUM_SERIE is the number the opened
        // dialog must report.
        const int expected = lower().table(page)->integer(QStringLiteral("NUM_SERIE"));
        int opened = 0;
        int openedMode = -1;
        ModalAnswers answers({support::on<receipts::ui::TQitDlg>([&](receipts::ui::TQitDlg *dlg) {
            opened = dlg->receiptNumber();
            openedMode = int(dlg->mode());
            dlg->annulerButton()->click();
        })});
        controls::DbGrid *grid = lower().grid(page);
        // Double-clicks column 1 of row 0. QTRY_VERIFY waits, because the dialog may come up after
        // the click has returned.
        support::doubleClick(grid, grid->model()->index(0, 1));
        QTRY_VERIFY(answers.allAnswered());
        QCOMPARE(opened, expected);
        QCOMPARE(openedMode, mode);
    }

    void aClientWithoutPolicyGetsNoReceipt()
    {
        // Client 3 is created with no policy. The client dataset is refreshed so that locate in
        // goToClient can find it.
        clients::CreateClient(db(), QStringLiteral("PETIT"), 3);
        m_module->clients().refresh();
        goToClient(3);
        showPage(LowerPage::Receipts);
        ModalAnswers answers({press("OK")});
        lower().plusButton()->click();
        QCOMPARE(answers.messages.value(0),
                 QStringLiteral("Impossible de créer une nouvelle quittance : le client n'a pas de police !"));
        // No COMPTA row at all, for any account, is written when the refusal is shown.
        QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM compta.COMPTA")), 0);
    }

    void settleAReceiptFromTheSettlementsPage()
    {
        // receipt returns the new receipt's NUM_SERIE, used below to read its fields and to find
        // the payment line. Before the settlement, both account totals read "0.00" even though the
        // receipt exists.
        const int receipt = m_books->receipt(ClientA, "100", "100", "12");
        lower().refresh();
        showPage(LowerPage::Account);
        QCOMPARE(lower().debitLabel()->text(), QStringLiteral("0.00"));
        QCOMPARE(lower().creditLabel()->text(), QStringLiteral("0.00"));

        showPage(LowerPage::Settlements);
        const int linesBefore = lower().grid(LowerPage::Settlements)->model()->rowCount();
        // The dialog's first choice is set to "R", the amount typed as 100 to match the receipt
        // total, and the means set to "C". The two "Button0" presses answer the two message boxes
        // that follow, the second of which must say "Règlement effectué.".
        ModalAnswers answers({support::on<receipts::ui::SettlementDlg>([](receipts::ui::SettlementDlg *dlg) {
                                  dlg->setChoice(0, QStringLiteral("R"));
                                  QTest::keyClicks(dlg->amountEdit(), QStringLiteral("100"));
                                  dlg->meansCombo()->setCurrentText(QStringLiteral("C"));
                                  QTimer::singleShot(0, dlg->validateButton(), &QPushButton::click);
                              }),
                              press("Button0"), press("Button0")});
        lower().plusButton()->click();
        QVERIFY(answers.allAnswered());
        QCOMPARE(answers.messages.value(1), QStringLiteral("Règlement effectué."));

        // Paid on the receipts page, listed on the settlements page, and the balance moved.
        QCOMPARE(m_books->receiptField(receipt, "SITUATION"), QStringLiteral("R"));
        // The count leaves out QT lines, the same rule theSettlementsPageLeavesOutTermLines
        // checks. The grid must then hold exactly that many rows, more than before the settlement.
        const int lines = count(db(), QStringLiteral("SELECT COUNT(*) FROM compta.PAIEMENT WHERE NUM_COMPTE = ? AND CODE <> 'QT'"),
                                {QString::fromLatin1(ClientA)});
        QVERIFY(lines > linesBefore);
        QCOMPARE(lower().grid(LowerPage::Settlements)->model()->rowCount(), lines);
        showPage(LowerPage::Receipts);
        // Column 7 of the Receipts page shows SITUATION, now "R" for the paid receipt.
        QCOMPARE(column(lower().grid(LowerPage::Receipts), 7), QStringList{"R"});
        // The receipt is split and paid by the same settlement: both sides of the
        // account move.
        showPage(LowerPage::Account);
        QCOMPARE(lower().debitLabel()->text(), QStringLiteral("100.00"));
        QCOMPARE(lower().creditLabel()->text(), QStringLiteral("100.00"));
        QCOMPARE(lower().balanceLabel()->text(), m_books->total(ClientA, "SOLDE").toString());
        QCOMPARE(m_books->faults(), QStringList());

        // "?" of the payment line lists the receipt it paid.
        showPage(LowerPage::Settlements);
        // count is used here to read one integer: the highest NUM_SERIE among the account's lines
        // whose NSQ text contains the receipt number anywhere in it.
        const int paymentLine = count(db(), QStringLiteral("SELECT MAX(NUM_SERIE) FROM compta.PAIEMENT WHERE NUM_COMPTE = ? "
                                                          "AND NSQ LIKE ?"),
                                      QVariantList{QString::fromLatin1(ClientA), QStringLiteral("%") + QString::number(receipt) + QStringLiteral("%")});
        QVERIFY(lower().table(LowerPage::Settlements)->locate(QStringLiteral("NUM_SERIE"), paymentLine));
        QStringList paid;
        QString title;
        // The handler keeps the window title and each row of the first QTableWidget in it, as
        // column 0 and column 4 joined by '|', and then presses "Fermer". The one expected row is
        // the receipt's policy number with "100.00".
        ModalAnswers shown({[&paid, &title](QWidget *w) {
            title = w->windowTitle();
            if (auto *grid = w->findChild<QTableWidget *>())
                for (int r = 0; r < grid->rowCount(); ++r)
                    paid << grid->item(r, 0)->text() + QLatin1Char('|') + grid->item(r, 4)->text();
            support::pressButton(w, QStringLiteral("Fermer"));
        }});
        QVERIFY(lower().detailsButton()->isVisible());
        lower().detailsButton()->click();
        QVERIFY(shown.allAnswered());
        QVERIFY2(title.startsWith(QStringLiteral("Quittances du règlement du ")), qPrintable(title));
        QCOMPARE(paid, QStringList{m_books->receiptField(receipt, "NUM_POLICE") + QStringLiteral("|100.00")});
    }

    // T, R and N stand for total, read-only and no access. rows=false sends the test to client 3,
    // who has nothing on any page. For example, the Policies page with read-only policy rights
    // keeps only "?".
    void buttonsFollowThePageAccessAndRows_data()
    {
        QTest::addColumn<LowerPage>("page");
        QTest::addColumn<AccessLevel>("clients");
        QTest::addColumn<AccessLevel>("policies");
        QTest::addColumn<bool>("rows");
        QTest::addColumn<QString>("shown");
        const auto T = AccessLevel::Total;
        const auto R = AccessLevel::ReadOnly;
        const auto N = AccessLevel::None;
        QTest::newRow("policies, full") << LowerPage::Policies << T << T << true << "+-?";
        QTest::newRow("policies, none listed") << LowerPage::Policies << T << T << false << "+";
        QTest::newRow("policies, policies read-only") << LowerPage::Policies << T << R << true << "?";
        QTest::newRow("policies, no policy access") << LowerPage::Policies << T << N << true << "";
        QTest::newRow("policies, clients read-only") << LowerPage::Policies << R << T << true << "?";
        QTest::newRow("receipts, full") << LowerPage::Receipts << T << T << true << "+-?";
        QTest::newRow("receipts, none listed") << LowerPage::Receipts << T << T << false << "+";
        QTest::newRow("history, full") << LowerPage::ReceiptHistory << T << T << true << "-?";
        QTest::newRow("history, policies read-only") << LowerPage::ReceiptHistory << T << R << true << "?";
        QTest::newRow("settlements, full") << LowerPage::Settlements << T << T << true << "+?@";
        QTest::newRow("settlements, policies read-only") << LowerPage::Settlements << T << R << true << "?";
        QTest::newRow("account, full") << LowerPage::Account << T << T << true << "+-?";
        QTest::newRow("account, no policy access") << LowerPage::Account << T << N << true << "+-";
        QTest::newRow("account, no deposit") << LowerPage::Account << T << T << false << "+";
        QTest::newRow("account, clients read-only") << LowerPage::Account << R << T << true << "?";
        // The claim mode serves the claims page: "-" deletes a claim of the client.
        QTest::newRow("claims, full") << LowerPage::Claims << T << T << true << "-?";
        QTest::newRow("claims, policies read-only") << LowerPage::Claims << T << R << true << "?";
        QTest::newRow("claims, no policy access") << LowerPage::Claims << T << N << true << "";
        // The contacts and letters "full" rows give no policy access at all, so those pages'
        // buttons are shown to depend on the clients right alone.
        QTest::newRow("contacts, full") << LowerPage::Contacts << T << N << true << "+-";
        QTest::newRow("contacts, none listed") << LowerPage::Contacts << T << T << false << "+";
        QTest::newRow("contacts, clients read-only") << LowerPage::Contacts << R << T << true << "";
        QTest::newRow("letters, full") << LowerPage::Letters << T << N << true << "-?@";
        QTest::newRow("letters, none listed") << LowerPage::Letters << T << T << false << "@";
        QTest::newRow("letters, clients read-only") << LowerPage::Letters << R << T << true << "?";
        QTest::newRow("actions, full") << LowerPage::Actions << T << T << true << "+-?";
        QTest::newRow("actions, none listed") << LowerPage::Actions << T << T << false << "+";
        QTest::newRow("actions, clients read-only") << LowerPage::Actions << R << T << true << "?";
        QTest::newRow("extra page") << LowerPage::Extra << T << T << true << "";
    }
    void buttonsFollowThePageAccessAndRows()
    {
        QFETCH(LowerPage, page);
        QFETCH(AccessLevel, clients);
        QFETCH(AccessLevel, policies);
        QFETCH(bool, rows);
        QFETCH(QString, shown);
        // The windows that later work brings (claims, letters, actions, a policy's
        // deletion) stand in here, so that the rule itself is seen.
        clients::ui::ClientPageRequests &requests = lower().requests;
        requests.deletePolicy = [](const QString &) {};
        requests.openSettlement = [](int) {};
        requests.openClaim = [](int) {};
        requests.openLetter = [](int) {};
        requests.newLetter = [](int) {};
        requests.openAction = [](int, bool) {};
        // fillEveryPage fills only client 1, and client 3 is created empty; rows chooses between
        // them. Access is set after the client is chosen and the pages are refreshed, and before
        // the page is shown.
        fillEveryPage();
        clients::CreateClient(db(), QStringLiteral("PETIT"), 3);
        m_module->clients().refresh();
        goToClient(rows ? 1 : 3);
        lower().refresh();
        setAccess(clients, policies);
        showPage(page);
        QCOMPARE(shownButtons(), shown);
    }

    // Without those windows, their buttons are not offered.
    void requestsNobodyServesAreNotOffered_data()
    {
        QTest::addColumn<LowerPage>("page");
        QTest::addColumn<QString>("shown");
        QTest::newRow("policies") << LowerPage::Policies << "+-?";   // "-": moved out to the archives
        QTest::newRow("settlements") << LowerPage::Settlements << "+?@";   // "-": cancelled as an entry
        QTest::newRow("claims (served by the claim mode)") << LowerPage::Claims << "-?";
        QTest::newRow("letters (served by the letter screens)") << LowerPage::Letters << "-?@";
        QTest::newRow("actions (served by the actions mode)") << LowerPage::Actions << "+-?";
    }
    // Each expected string equals the "full" row of the previous table, which had every request
    // set. Here the requests are left as init made them, and the same buttons come out.
    void requestsNobodyServesAreNotOffered()
    {
        QFETCH(LowerPage, page);
        QFETCH(QString, shown);
        fillEveryPage();
        lower().refresh();
        showPage(page);
        QCOMPARE(shownButtons(), shown);
    }

    void aReadOnlyUserSeesNoPlusOrMinusOnAnyPage()
    {
        fillEveryPage();
        lower().refresh();
        setAccess(AccessLevel::ReadOnly, AccessLevel::Total);
        // LowerPageCount bounds the loop over every tab; the tab caption is the failure message,
        // so a failure names the page.
        for (int i = 0; i < clients::ui::LowerPageCount; ++i) {
            showPage(LowerPage(i));
            QVERIFY2(lower().plusButton()->isHidden(), qPrintable(lower().pages()->tabText(i)));
            QVERIFY2(lower().minusButton()->isHidden(), qPrintable(lower().pages()->tabText(i)));
        }
        // The grid of contacts at the top of the window must have its "+" disabled too, not just
        // the lower pages.
        QVERIFY(!page().contactsGrid()->plusButton()->isEnabled());
        // The routine refuses all the same.
        QCOMPARE(refusalOf([this] { clients::addFollowUpContact(db(), 1); }),
                 QStringLiteral("Vos droits d'accès au fichier clients ne permettent pas cette opération."));
    }

    // Situations R and A are refused whatever was paid. Lowercase "i" with nothing paid is
    // deleted. "I" with 10 paid is refused with a message that quotes the receipt number in place
    // of %1.
    void aPaidReceiptCannotBeDeleted_data()
    {
        QTest::addColumn<QString>("situation");
        QTest::addColumn<double>("paid");
        QTest::addColumn<QString>("refusal");   // empty when the receipt goes
        QTest::newRow("R") << "R" << 0.0 << "Impossible de supprimer la Quittance, sa situation est \"R\" ou \"A\"";
        QTest::newRow("A") << "A" << 0.0 << "Impossible de supprimer la Quittance, sa situation est \"R\" ou \"A\"";
        QTest::newRow("i") << "i" << 0.0 << "";
        QTest::newRow("I, partly paid") << "I" << 10.0 << "Impossible de supprimer la Quittance n° %1 : elle a été réglée.";
    }
    void aPaidReceiptCannotBeDeleted()
    {
        QFETCH(QString, situation);
        QFETCH(double, paid);
        QFETCH(QString, refusal);
        const int r = m_books->receipt(ClientA, "100", "100", "12");
        // SITUATION and PAYE are set directly, so the deletion rule is tested without making a
        // settlement.
        m_books->sql("UPDATE compta.COMPTA SET SITUATION = ?, PAYE = ? WHERE NUM_SERIE = ?", {situation, paid, r});
        lower().refresh();
        showPage(LowerPage::Receipts);
        QVERIFY(!lower().minusButton()->isHidden());
        // "Oui" confirms the deletion and "OK" closes the refusal. When the receipt is deleted, no
        // second message comes, and messages.value(1) returns an empty QString that matches the
        // empty refusal.
        ModalAnswers answers({press("Oui"), press("OK")});
        lower().minusButton()->click();
        QCOMPARE(answers.messages.value(0), QStringLiteral("Êtes-vous sûr de vouloir supprimer la quittance %1 ?").arg(r));
        QCOMPARE(answers.messages.value(1), refusal.contains(QLatin1String("%1")) ? refusal.arg(r) : refusal);
        // One row is left only when a refusal is expected; both COMPTA and the grid must agree on
        // it.
        const int left = refusal.isEmpty() ? 0 : 1;
        QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM compta.COMPTA WHERE NUM_SERIE = ?"), {r}), left);
        QCOMPARE(lower().grid(LowerPage::Receipts)->model()->rowCount(), left);
    }

    // "+" of contacts and actions numbers after the highest number of the whole table,
    // whoever wrote it.
    void newContactsAndActionsTakeTheNextNumber_data()
    {
        QTest::addColumn<LowerPage>("page");
        QTest::addColumn<QString>("table");
        QTest::newRow("contacts") << LowerPage::Contacts << "animation.contacts";
        QTest::newRow("actions") << LowerPage::Actions << "animation.actions";
    }
    void newContactsAndActionsTakeTheNextNumber()
    {
        QFETCH(LowerPage, page);
        QFETCH(QString, table);
        // Client 2 gets NUM 7. The other connection then adds its own row by the same rule, and
        // client 1's "+" is expected to give 9. So the number is read from the table when the row
        // is inserted, not held by this window.
        m_books->sql(qPrintable(QStringLiteral("INSERT INTO %1 (NUM, NUM_CLIENT) VALUES (7, 2)").arg(table)));
        // Another workstation adds one first.
        std::unique_ptr<store::Database> other = m_books->firm.openAnother();
        if (page == LowerPage::Contacts)
            clients::addFollowUpContact(*other, 2);
        else
            clients::addFollowUpAction(*other, 2);
        showPage(page);
        lower().plusButton()->click();
        QCOMPARE(support::texts(db(), QStringLiteral("SELECT NUM FROM %1 WHERE NUM_CLIENT = 1").arg(table)),
                 QStringList{"9"});
        QCOMPARE(column(lower().grid(page), 0), QStringList{"9"});
        // The page's current row must land on the new row, not just list it.
        QCOMPARE(lower().table(page)->integer(QStringLiteral("NUM")), 9);
    }

    void deletingAFollowUpRowAsksFirst_data()
    {
        QTest::addColumn<LowerPage>("page");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("left");
        // "Non" keeps the row (1 left) and "Oui" removes it (0 left). The count covers the whole
        // table, because fillEveryPage puts exactly one row in each.
        QTest::newRow("contact, Non") << LowerPage::Contacts << "animation.contacts"
                                      << "Êtes-vous sûr de vouloir supprimer le contact 1 ?" << "Non" << 1;
        QTest::newRow("contact, Oui") << LowerPage::Contacts << "animation.contacts"
                                      << "Êtes-vous sûr de vouloir supprimer le contact 1 ?" << "Oui" << 0;
        QTest::newRow("action, Oui") << LowerPage::Actions << "animation.actions"
                                     << "Êtes-vous sûr de vouloir supprimer l'action 1 ?" << "Oui" << 0;
        QTest::newRow("letter, Non") << LowerPage::Letters << "animation.courriers"
                                     << "Êtes-vous sûr de vouloir supprimer le courrier Relance ?" << "Non" << 1;
    }
    void deletingAFollowUpRowAsksFirst()
    {
        QFETCH(LowerPage, page);
        QFETCH(QString, table);
        QFETCH(QString, question);
        QFETCH(QString, answer);
        QFETCH(int, left);
        fillEveryPage();
        lower().refresh();
        showPage(page);
        ModalAnswers answers({press(answer)});
        lower().minusButton()->click();
        QCOMPARE(answers.messages.value(0), question);
        QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)), left);
        QCOMPARE(lower().grid(page)->model()->rowCount(), left);
    }

    // The letter's file goes with its row; a name that would lead out of the letters
    // folder removes no file.
    void deletingALetterRemovesItsFile_data()
    {
        // The file name is built from the client number, the date, DOC_FIN and ".doc". For the
        // second row, "courriers/1_2024-03-01_" + "/../../victim" + ".doc" resolves to victim.doc
        // at the data root, and that file must stay.
        QTest::addColumn<QString>("docFin");
        QTest::addColumn<QString>("file");        // relative to the data root
        QTest::addColumn<bool>("fileRemains");
        QTest::newRow("its own file") << "Relance" << "courriers/1_2024-03-01_Relance.doc" << false;
        QTest::newRow("a name leading out") << "/../../victim" << "victim.doc" << true;
    }
    void deletingALetterRemovesItsFile()
    {
        QFETCH(QString, docFin);
        QFETCH(QString, file);
        QFETCH(bool, fileRemains);
        const QString root = m_books->firm.dataRoot();
        const QString path = QDir(root).filePath(file);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("lettre");
        f.close();
        // The folder the name would pass through, so that only the check keeps the file.
        QDir(root).mkpath(QStringLiteral("courriers/1_2024-03-01_"));
        m_books->sql("INSERT INTO animation.courriers (NUM, NUM_CLIENT, DATE, DOC_FIN) VALUES (1, 1, '2024-03-01T00:00:00', ?)",
                     {docFin});
        lower().refresh();
        showPage(LowerPage::Letters);
        ModalAnswers answers({press("Oui")});
        lower().minusButton()->click();
        QVERIFY(answers.allAnswered());
        // The row goes in both cases; only whether the file is removed differs.
        QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM animation.courriers")), 0);
        QCOMPARE(QFileInfo::exists(path), fileRemains);
    }

    void theSortableTitlesOrderTheLists()
    {
        // The three policies differ in every sorted field. AN00001 is 2022 RESI, BB1 is 2023 AAAA
        // and ZZ1 is 2020 ENCO. Ordered by date this gives ZZ1, AN00001, BB1, and ordered by
        // situation BB1, ZZ1, AN00001.
        m_books->sql("INSERT INTO polices.POLICES (NUM_POLICE, NUM_CLIENT, DATE_EFFET, SITUATION) VALUES"
                     " ('ZZ1', 1, '2020-01-01', 'ENCO'), ('BB1', 1, '2023-01-01', 'AAAA')");
        m_books->sql("UPDATE polices.POLICES SET DATE_EFFET = '2022-01-01', SITUATION = 'RESI' WHERE NUM_POLICE = 'AN00001'");
        lower().refresh();
        showPage(LowerPage::Policies);
        controls::DbGrid *grid = lower().grid(LowerPage::Policies);
        QCOMPARE(column(grid, 0), (QStringList{"AN00001", "BB1", "ZZ1"}));
        QCOMPARE(lower().sortColumn(LowerPage::Policies), 0);
        // Clicks the middle of section c, in header viewport coordinates, as a user's click on
        // that title would land.
        const auto clickTitle = [&grid](int c) {
            QHeaderView *titles = grid->horizontalHeader();
            QTest::mouseClick(titles->viewport(), Qt::LeftButton, {},
                              QPoint(titles->sectionViewportPosition(c) + titles->sectionSize(c) / 2, titles->height() / 2));
        };
        clickTitle(1);   // "Effet"
        QCOMPARE(column(grid, 0), (QStringList{"ZZ1", "AN00001", "BB1"}));
        QCOMPARE(lower().sortColumn(LowerPage::Policies), 1);
        clickTitle(2);   // "Situation"
        QCOMPARE(column(grid, 0), (QStringList{"BB1", "ZZ1", "AN00001"}));
        clickTitle(5);   // "Risque" sorts nothing
        QCOMPARE(column(grid, 0), (QStringList{"BB1", "ZZ1", "AN00001"}));
        // The sort column stays on the last title that did sort, SITUATION.
        QCOMPARE(lower().sortColumn(LowerPage::Policies), 2);

        // The policy window's list of the client's policies follows the same title, and
        // the client window follows a title clicked there.
        QVERIFY(m_window->changeMode(firm::ActiveMode::Policies));
        // The policy window is reached through a mode change. Its list of the client's policies
        // must show the same underlined title and the same order as the client window.
        auto *policyWindow = qobject_cast<policies::ui::TMDIChildPolices *>(m_window->policiesChild());
        QVERIFY(policyWindow);
        policies::ui::PolicyPages *policyPages = policyWindow->pages();
        policyPages->showPage(policies::ui::PolicyPages::ClientPolicies);
        controls::DbGrid *clientPolicies = policyPages->grid(policies::ui::PolicyPages::ClientPolicies);
        // The header is cast to SortTitles. The result is the field name of the underlined column,
        // or an empty list when the header is of another kind or nothing is underlined.
        const auto underlinedTitles = [](controls::DbGrid *list) {
            auto *titles = qobject_cast<clients::ui::SortTitles *>(list->horizontalHeader());
            return titles && titles->underlined() >= 0 ? QStringList{list->fieldAt(titles->underlined())} : QStringList();
        };
        QCOMPARE(underlinedTitles(clientPolicies), QStringList{"SITUATION"});
        QCOMPARE(column(clientPolicies, 0), (QStringList{"BB1", "ZZ1", "AN00001"}));
        QHeaderView *policyTitles = clientPolicies->horizontalHeader();
        // The NUM_POLICE column is found by its field name, because that column's position is not
        // assumed to match the client window's list.
        int numberColumn = 0;
        while (clientPolicies->fieldAt(numberColumn) != QLatin1String("NUM_POLICE"))
            ++numberColumn;
        QTest::mouseClick(policyTitles->viewport(), Qt::LeftButton, {},
                          QPoint(policyTitles->sectionViewportPosition(numberColumn)
                                     + policyTitles->sectionSize(numberColumn) / 2,
                                 policyTitles->height() / 2));
        QCOMPARE(underlinedTitles(clientPolicies), QStringList{"NUM_POLICE"});
        QVERIFY(m_window->changeMode(firm::ActiveMode::Clients));
        showPage(LowerPage::Receipts);
        // The policies page is shown again after the return to clients mode. It then orders by
        // NUM_POLICE, column 0, following the title clicked in the policy window.
        showPage(LowerPage::Policies);
        QCOMPARE(lower().sortColumn(LowerPage::Policies), 0);
        QCOMPARE(column(grid, 0), (QStringList{"AN00001", "BB1", "ZZ1"}));

        // Receipts: latest due date first, or by policy.
        for (const char *policy : {"ZZ1", "AN00001"})
            m_books->receipt(ClientA, "10", "10", "1", "0", "0", "0", policy);
        m_books->sql("UPDATE compta.COMPTA SET ECHEANCE = '2025-01-01' WHERE NUM_POLICE = 'AN00001'");
        lower().refresh();
        showPage(LowerPage::Receipts);
        grid = lower().grid(LowerPage::Receipts);
        QCOMPARE(column(grid, 1), (QStringList{"AN00001", "ZZ1"}));
        m_books->sql("UPDATE compta.COMPTA SET ECHEANCE = '2019-01-01' WHERE NUM_POLICE = 'AN00001'");
        lower().refresh();
        // A refresh alone keeps the due-date order; only the title click below switches to policy
        // order.
        QCOMPARE(column(grid, 1), (QStringList{"ZZ1", "AN00001"}));
        clickTitle(1);   // "N° police"
        QCOMPARE(column(grid, 1), (QStringList{"AN00001", "ZZ1"}));
        QCOMPARE(lower().sortColumn(LowerPage::Receipts), 1);
    }

    void theAccountButtonOpensTheClientsAccount()
    {
        // Client 42's account is expected to read "41100042", with 42 at its end padded with
        // zeros.
        clients::CreateClient(db(), QStringLiteral("PETIT"), 42);
        m_module->clients().refresh();
        goToClient(42);
        showPage(LowerPage::Account);
        QString shown;
        ModalAnswers answers({support::on<receipts::ui::AccountViewDlg>([&shown](receipts::ui::AccountViewDlg *view) {
            shown = view->currentAccount();
            view->close();
        })});
        lower().accountMovesButton()->click();
        QVERIFY(answers.allAnswered());
        QCOMPARE(answers.titles.value(0), QStringLiteral("Visualisation des comptes"));
        QCOMPARE(shown, QStringLiteral("41100042"));
    }

    // "+" asks first. With "Non" the newPolicyRequested signal is not emitted; with "Oui" it is
    // emitted once. Each ModalAnswers sits in its own block, so it ends before the next click.
    void thePolicyPageLeadsToThePolicyWindow()
    {
        showPage(LowerPage::Policies);
        QSignalSpy newPolicy(&page(), &TMDIChildClients::newPolicyRequested);
        {
            ModalAnswers answers({press("Non")});
            lower().plusButton()->click();
            QCOMPARE(answers.messages.value(0),
                     QStringLiteral("Etes-vous sûr de vouloir créer une nouvelle police pour ce client ?"));
        }
        QCOMPARE(newPolicy.count(), 0);
        {
            ModalAnswers answers({press("Oui")});
            lower().plusButton()->click();
        }
        QCOMPARE(newPolicy.count(), 1);

        controls::DbGrid *grid = lower().grid(LowerPage::Policies);
        // A double click on the row brings the policy window to the front, positioned on that
        // policy. QTRY_COMPARE waits for the change of active child.
        support::doubleClick(grid, grid->model()->index(0, 0));
        QTRY_COMPARE(m_window->activeChild(), m_window->policiesChild());
        QCOMPARE(m_window->policyModule()->polices().text(QStringLiteral("NUM_POLICE")), QStringLiteral("AN00001"));
    }

    void upperPagesShowEmptyOrRows()
    {
        // A new client is linked to itself: its "Liaisons" page lists it.
        showPage(UpperPage::Links);
        // Client 1 is linked to itself, so its Links page lists it while every other upper page is
        // empty. The loop covers the indices before Links, that is Family, Relations and Banks.
        QVERIFY(upper().showsRows(UpperPage::Links));
        QCOMPARE(column(upper().grid(UpperPage::Links), 0), QStringList{"1"});
        for (int i = 0; i < int(UpperPage::Links); ++i) {
            showPage(UpperPage(i));
            QVERIFY(!upper().showsRows(UpperPage(i)));
            QVERIFY(upper().emptyPanel(UpperPage(i))->isVisible());
            QVERIFY(upper().addButton(UpperPage(i))->isVisible());
        }
        m_books->sql("INSERT INTO famille.FAMILLE (NUM_CLIENT, NUM, NOM_AUTRE, PRENOM_AUT) VALUES (1, 1, 'DUPONT', 'Léa')");
        m_books->sql("INSERT INTO banques.BANQUES (NUM_CLIENT, NOM_BQE, AGENCE) VALUES (1, 'CIC', 'Centre')");
        // Choosing the page reads it again.
        showPage(UpperPage::Family);
        QVERIFY(upper().showsRows(UpperPage::Family));
        QCOMPARE(column(upper().grid(UpperPage::Family), 1), QStringList{"Léa"});
        showPage(UpperPage::Banks);
        QCOMPARE(column(upper().grid(UpperPage::Banks), 0), QStringList{"CIC"});

        // With read-only client rights, the empty panel still shows but its add button is hidden.
        setAccess(AccessLevel::ReadOnly, AccessLevel::Total);
        showPage(UpperPage::Relations);
        QVERIFY(upper().emptyPanel(UpperPage::Relations)->isVisible());
        QVERIFY(!upper().addButton(UpperPage::Relations)->isVisible());
    }

    void upperPagesAskForTheirWindow_data()
    {
        QTest::addColumn<UpperPage>("upperPage");
        QTest::addColumn<firm::ActiveMode>("mode");
        // The empty tables for banks and links mean their windows write no new row.
        QTest::addColumn<QString>("newRowTable");   // where the window starts its new row
        QTest::newRow("family") << UpperPage::Family << firm::ActiveMode::Family << "famille.FAMILLE";
        QTest::newRow("relations") << UpperPage::Relations << firm::ActiveMode::Relations << "clients.RELATIONS";
        QTest::newRow("banks") << UpperPage::Banks << firm::ActiveMode::Banks << QString();
        QTest::newRow("links") << UpperPage::Links << firm::ActiveMode::Links << QString();
    }
    void upperPagesAskForTheirWindow()
    {
        QFETCH(UpperPage, upperPage);
        QFETCH(firm::ActiveMode, mode);
        QFETCH(QString, newRowTable);
        // Snapshots of the four tables before and after are compared as row texts. Any row added
        // or changed anywhere in them shows up.
        const QStringList before = support::snapshot(db(), {"famille.FAMILLE", "clients.RELATIONS", "banques.BANQUES",
                                                            "clients.CLIENTS"});
        QSignalSpy asked(&page(), &TMDIChildClients::detailModeRequested);
        showPage(upperPage);
        QTest::mouseClick(upper().addButton(upperPage), Qt::LeftButton);
        QCOMPARE(asked.count(), 1);
        // The first argument is the requested mode and the second is true for a new row. A click
        // on an existing row below sends false.
        QCOMPARE(asked.at(0).at(0).value<firm::ActiveMode>(), mode);
        QCOMPARE(asked.at(0).at(1).toBool(), true);
        // The window of the mode comes in front and starts its own new row, one for the
        // client in front; the links and banks windows write nothing, and no client row
        // is ever posted.
        QCOMPARE(m_window->activeChild()->mode(), mode);
        QStringList after = support::snapshot(db(), {"famille.FAMILLE", "clients.RELATIONS", "banques.BANQUES",
                                                     "clients.CLIENTS"});
        if (!newRowTable.isEmpty()) {
            // Exactly one new row, for client 1, in the mode's table. It is then deleted and the
            // tables are snapshotted again, so the comparison below covers everything else.
            QCOMPARE(after.size(), before.size() + 1);
            QCOMPARE(count(db(), QStringLiteral("SELECT COUNT(*) FROM %1 WHERE NUM_CLIENT = 1").arg(newRowTable)), 1);
            db().exec(QStringLiteral("DELETE FROM %1").arg(newRowTable));
            after = support::snapshot(db(), {"famille.FAMILLE", "clients.RELATIONS", "banques.BANQUES",
                                             "clients.CLIENTS"});
        }
        // A relation posted dates its client (DATE_MODIF); the client row is otherwise
        // unchanged and no other client row appears.
        const auto undated = [](QStringList rows) {
            // Timestamps in CLIENTS rows are masked, so DATE_MODIF being set by a posted relation
            // does not count as a change.
            static const QRegularExpression moment(QStringLiteral("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d"));
            for (QString &row : rows)
                if (row.startsWith(QLatin1String("clients.CLIENTS|")))
                    row.replace(moment, QStringLiteral("<modifié>"));
            return rows;
        };
        QCOMPARE(undated(after), undated(before));
        QVERIFY(m_window->changeMode(firm::ActiveMode::Clients));

        // A click on a row asks for the window on it.
        m_books->sql("INSERT INTO famille.FAMILLE (NUM_CLIENT, NUM, NOM_AUTRE) VALUES (1, 1, 'DUPONT')");
        m_books->sql("INSERT INTO clients.RELATIONS (NUM_CLIENT, NOM) VALUES (1, 'LEROY')");
        m_books->sql("INSERT INTO banques.BANQUES (NUM_CLIENT, NOM_BQE) VALUES (1, 'CIC')");
        // Linking clients 1 and 2 gives the Links page rows. Both the module and the upper pages
        // are refreshed, because these rows were written by SQL.
        m_books->sql("UPDATE clients.CLIENTS SET NUM_CLI_LIE = 1 WHERE NUM_CLIENT IN (1, 2)");
        m_module->clients().refresh();
        upper().refresh();
        controls::DbGrid *grid = upper().grid(upperPage);
        QVERIFY(upper().showsRows(upperPage));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 0)).center());
        QCOMPARE(asked.count(), 2);
        QCOMPARE(asked.at(1).at(0).value<firm::ActiveMode>(), mode);
        QCOMPARE(asked.at(1).at(1).toBool(), false);
    }

    // A new link number typed in "Liaison" lists the clients sharing it once left.
    void aLinkNumberTypedRereadsTheLinks()
    {
        // Client 1 starts unlinked while client 2 already points at 1. Typing 1 into client 1's
        // link field and leaving it with Tab must list both.
        m_books->sql("UPDATE clients.CLIENTS SET NUM_CLI_LIE = NULL WHERE NUM_CLIENT = 1");
        m_books->sql("UPDATE clients.CLIENTS SET NUM_CLI_LIE = 1 WHERE NUM_CLIENT = 2");
        m_module->clients().refresh();
        showPage(UpperPage::Links);
        QVERIFY(!upper().showsRows(UpperPage::Links));
        m_window->activateWindow();
        auto *link = qobject_cast<QLineEdit *>(page().control(QStringLiteral("NUM_CLI_LIE")));
        retype(link, QStringLiteral("1"));
        QTest::keyClick(link, Qt::Key_Tab);
        // QTRY_VERIFY waits, because the links are read again when focus leaves the field, not
        // while typing.
        QTRY_VERIFY(upper().showsRows(UpperPage::Links));
        QStringList linked = column(upper().grid(UpperPage::Links), 0);
        linked.sort();
        QCOMPARE(linked, (QStringList{"1", "2"}));
        // count reads the single value here: client 1's NUM_CLI_LIE must now be saved as 1.
        QCOMPARE(count(db(), QStringLiteral("SELECT NUM_CLI_LIE FROM clients.CLIENTS WHERE NUM_CLIENT = 1")), 1);
    }

    // "durand" typed in lowercase shows as "DURAND" before the field is left. Leaving it with Tab
    // writes the name to the client row and to its policy AN00001. AN00002 belongs to client 2 and
    // keeps no NOM2, so COALESCE gives ''.
    void secondNamesReachThePolicies()
    {
        m_window->activateWindow();
        auto *name2 = qobject_cast<QLineEdit *>(page().control(QStringLiteral("NOM2")));
        retype(name2, QStringLiteral("durand"));
        QCOMPARE(name2->text(), QStringLiteral("DURAND"));
        QTest::keyClick(name2, Qt::Key_Tab);
        QTRY_COMPARE(db().scalar(QStringLiteral("SELECT NOM2 FROM polices.POLICES WHERE NUM_POLICE = 'AN00001'")).toString(),
                     QStringLiteral("DURAND"));
        QCOMPARE(db().scalar(QStringLiteral("SELECT NOM2 FROM clients.CLIENTS WHERE NUM_CLIENT = 1")).toString(),
                 QStringLiteral("DURAND"));
        // Another client's policies keep theirs.
        QCOMPARE(db().scalar(QStringLiteral("SELECT COALESCE(NOM2, '') FROM polices.POLICES WHERE NUM_POLICE = 'AN00002'"))
                     .toString(),
                 QString());
    }

    void upperCaseFieldsAreTypedInUpperCase_data()
    {
        QTest::addColumn<QString>("field");
        // Each row is named after its field, so a failure names the field whose edit did not
        // upper-case.
        for (const char *field : {"ADRESSE1", "ADRESSE2", "VILLE", "PRENOM2", "PROFESSION", "CAT_PROF"})
            QTest::newRow(field) << QString::fromLatin1(field);
    }
    void upperCaseFieldsAreTypedInUpperCase()
    {
        QFETCH(QString, field);
        m_window->activateWindow();
        auto *box = qobject_cast<QLineEdit *>(page().control(field));
        QVERIFY(box);
        retype(box, QStringLiteral("ab"));
        QCOMPARE(box->text(), QStringLiteral("AB"));
    }

    void theDayOfAnAvailabilityIsChosenInTheWeek()
    {
        // The disponibilites dataset is refreshed so the grid shows the row inserted by SQL.
        m_books->sql("INSERT INTO clients.DISPONIBILITES (NUM_CLIENT, DISPO_J) VALUES (1, 'Lundi')");
        m_module->disponibilites().refresh();
        controls::DbGrid *view = page().availabilitiesGrid()->grid();
        const QModelIndex cell = view->model()->index(0, 0);
        m_window->activateWindow();
        view->setFocus();
        view->setCurrentIndex(cell);
        view->edit(cell);
        QTRY_VERIFY(qobject_cast<QComboBox *>(QApplication::focusWidget()));
        auto *box = qobject_cast<QComboBox *>(QApplication::focusWidget());
        QStringList days;
        for (int i = 0; i < box->count(); ++i)
            days << box->itemText(i);
        // The list starts with an empty entry, then the seven days. Index 3 therefore is
        // "Mercredi": 0 is empty, 1 is Lundi, 2 is Mardi.
        QCOMPARE(days, (QStringList{"", "Lundi", "Mardi", "Mercredi", "Jeudi", "Vendredi", "Samedi", "Dimanche"}));
        QVERIFY(!box->isEditable());
        box->setCurrentIndex(3);
        // Return commits the editor. QTRY_COMPARE waits until the value is in the table.
        QTest::keyClick(box, Qt::Key_Return);
        QTRY_COMPARE(db().scalar(QStringLiteral("SELECT DISPO_J FROM clients.DISPONIBILITES WHERE NUM_CLIENT = 1")).toString(),
                     QStringLiteral("Mercredi"));
    }

    void theContactTypeIsChosenFromItsList()
    {
        m_books->sql("INSERT INTO clients.CONTACT (NUM_CLIENT, TYPE_CONTACT, NUM_ADR) VALUES (1, 'tel', '01')");
        m_module->contact().refresh();
        controls::DbGrid *view = page().contactsGrid()->grid();
        const QModelIndex cell = view->model()->index(0, 0);
        m_window->activateWindow();
        view->setFocus();
        view->setCurrentIndex(cell);
        view->edit(cell);
        QTRY_VERIFY(qobject_cast<QComboBox *>(QApplication::focusWidget()));
        auto *box = qobject_cast<QComboBox *>(QApplication::focusWidget());
        // findText must give an index above 0, so "mail" is not the first entry. The editor is
        // editable, which is why Return goes to its lineEdit.
        const int mail = box->findText(QStringLiteral("mail"));
        QVERIFY(mail > 0);
        box->setCurrentIndex(mail);
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        QTRY_COMPARE(db().scalar(QStringLiteral("SELECT TYPE_CONTACT FROM clients.CONTACT WHERE NUM_CLIENT = 1")).toString(),
                     QStringLiteral("mail"));
        // Once the contact type is saved as mail, the page's mail button must come up.
        QTRY_VERIFY(!page().mailButton()->isHidden());
    }

    void theExtraPageNamesTheGeographicTypes()
    {
        // GEOTYPE_1 'MI' must be named "Maison individuelle", while 'ZZ' has no name and leaves
        // its label empty. EMPLOYEUR is shown in its own line edit on the extra page.
        m_books->sql("UPDATE clients.CLIENTS SET GEOTYPE_1 = 'MI', GEOTYPE_2 = 'ZZ', EMPLOYEUR = 'ACME' WHERE NUM_CLIENT = 1");
        m_module->clients().refresh();
        showPage(LowerPage::Extra);
        QCOMPARE(lower().geotype1Label()->text(), QStringLiteral("Maison individuelle"));
        QCOMPARE(lower().geotype2Label()->text(), QString());
        QCOMPARE(qobject_cast<QLineEdit *>(page().control(QStringLiteral("EMPLOYEUR")))->text(), QStringLiteral("ACME"));
        goToClient(2);
        // The labels follow the current client: client 2 has no geographic type, so the first
        // label empties.
        QCOMPARE(lower().geotype1Label()->text(), QString());
    }

    void renderClientWindow()
    {
        fillEveryPage();
        m_books->sql("INSERT INTO famille.FAMILLE (NUM_CLIENT, NUM, NOM_AUTRE, PRENOM_AUT) VALUES (1, 1, 'DUPONT', 'Léa')");
        m_module->clients().refresh();
        lower().refresh();
        upper().refresh();
        // A fixed 1280 by 900 size keeps the screenshots the same from run to run. The receipts,
        // account and extra pages are each captured after showPage has made them current.
        m_window->resize(1280, 900);
        showPage(LowerPage::Receipts);
        support::saveScreenshot(m_window.get(), QStringLiteral("client-window-receipts"));
        showPage(LowerPage::Account);
        support::saveScreenshot(m_window.get(), QStringLiteral("client-window-account"));
        showPage(LowerPage::Extra);
        support::saveScreenshot(m_window.get(), QStringLiteral("client-window-extra"));
        QVERIFY(lower().isVisible());
    }
};

// QTEST_MAIN builds the application and runs each private slot as a test. init and cleanup run
// around every test, and each _data function supplies the rows its test runs once for.
QTEST_MAIN(TestClientPages)
#include "tst_clientpages.moc"
