// The notice screens driven as a user does: the criteria, the grid of the lines with its
// ticks and orders, the notices written, and the screen's three modes.

#include "clients/RoutinesClients.h"
#include "firm/Session.h"
#include "letters/DocumentOperations.h"
#include "letters/LetterFixtures.h"
#include "letters/Letters.h"
#include "letters/WordOLE.h"
#include "notices/ui/AvisEchDlg.h"
#include "store/Database.h"
#include "support/ModalAnswers.h"
#include "support/Screenshots.h"
#include "support/TestData.h"
#include "support/TestFirm.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QtTest>

using namespace letterfixtures;
using notices::ui::TAvisEchDlg;
using notices::ui::TEcheanceDlg;
using support::ModalAnswers;
using support::press;

namespace {

// Builds one firm shared by every screen test: two clients, three policies with one receipt each
// due next month, and a letter template named avis.docx. `firm` is declared before `db`, so the
// database reference is taken from a firm that is already built.
struct ScreenFirm {
    TestFirm firm;
    store::Database &db;

    ScreenFirm() : db(firm.db())
    {
        firm::session().currentUser = TestFirm::everyRight();
        clients::CreateClient(db, QStringLiteral("DUPONT"), 1);
        clients::CreateClient(db, QStringLiteral("MARTIN"), 2);
        // Each policy's client number is the last five digits of its account, so "41100001" gives
        // 1 and "41100002" gives 2. P1 and P2 therefore belong to DUPONT on company ABC, and P3
        // belongs to MARTIN on XYZ.
        for (const auto &[policy, account, company] : {std::tuple{"P1", "41100001", "ABC"}, std::tuple{"P2", "41100001", "ABC"},
                                                       std::tuple{"P3", "41100002", "XYZ"}})
            support::sql(db, QStringLiteral("INSERT INTO polices.POLICES (NUM_POLICE, NUM_CLIENT, NUM_COMPTE, NOM, COMPAGNIE, FRACTION)"
                                            " VALUES (?, ?, ?, ?, ?, 1)"),
                         {QString::fromLatin1(policy), QString::fromLatin1(account).right(5).toInt(), QString::fromLatin1(account),
                          QString::fromLatin1(account) == QLatin1String("41100001") ? QStringLiteral("DUPONT") : QStringLiteral("MARTIN"),
                          QString::fromLatin1(company)});
        // The receipts fall on days 3, 4 and 5 of next month. That keeps all three inside the
        // screen's default range of the first to the last day of that month.
        const QDate next = QDate::currentDate().addMonths(1);
        int day = 3;
        // P1 is due for 100, P2 for 20 and P3 for 30. Each amount is written both as TOT_DEBIT and
        // as NET_CLIENT.
        for (const auto &[policy, amount] : {std::pair{"P1", 100.0}, std::pair{"P2", 20.0}, std::pair{"P3", 30.0}}) {
            const QString p = QString::fromLatin1(policy);
            // The INSERT ... SELECT copies COMPAGNIE and NUM_COMPTE from the policy row, so every
            // receipt carries its policy's company and account.
            support::sql(db, QStringLiteral("INSERT INTO compta.COMPTA (ECHEANCE, CODE, CIE, NUM_COMPTE, TOT_DEBIT, NUM_POLICE,"
                                            " SITUATION, CONFIE, NET_CLIENT) SELECT ?, 'QT', COMPAGNIE, NUM_COMPTE, ?, NUM_POLICE,"
                                            " 'I', 'O', ? FROM polices.POLICES WHERE NUM_POLICE = ?"),
                         {QDate(next.year(), next.month(), day++).toString(Qt::ISODate), amount, amount, p});
        }
        // In the template, the table row holding the "repete" bookmark is repeated for each
        // receipt of a letter, and "totaltot3" receives the sum. The print test expects the rows
        // P1/100.00 and P2/20.00 and then "Total 120.00".
        const QString cell = QStringLiteral("<w:tc><w:p>%1</w:p></w:tc>");
        const QString body = para(bookmark(1, QStringLiteral("nom"), run(QStringLiteral("n"))))
                             + QStringLiteral("<w:tbl><w:tr>")
                             + cell.arg(bookmark(20, QStringLiteral("repete"), QString())
                                        + bookmark(21, QStringLiteral("num_police"), run(QStringLiteral("NUM_POLICE"))))
                             + cell.arg(bookmark(22, QStringLiteral("prime_plus_frais_ech"), run(QStringLiteral("PRIME_PLUS_FRAIS_ECH"))))
                             + QStringLiteral("</w:tr></w:tbl>")
                             + para(run(QStringLiteral("Total ")) + bookmark(5, QStringLiteral("totaltot3"), run(QStringLiteral("0"))));
        // The templates folder is created before writeDocx puts avis.docx into it.
        QDir().mkpath(letters::templatesFolder(firm.dataRoot()));
        writeDocx(QDir(letters::templatesFolder(firm.dataRoot())).filePath(QStringLiteral("avis.docx")), {body, {}, {}});
    }
};

// Lists the grid's policy numbers (column 1) in row order. A row whose tick in column 0 is not
// fully Checked gets " -" appended, so "P2 -" reads as P2 unticked.
QStringList gridPolicies(QTableWidget *grid)
{
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r)
        out << grid->item(r, 1)->text() + (grid->item(r, 0)->checkState() == Qt::Checked ? QString() : QStringLiteral(" -"));
    return out;
}

}  // namespace

class TestNoticeScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each test starts with a user holding every right, whatever an earlier test left in the
    // session.
    void init() { firm::session().currentUser = TestFirm::everyRight(); }

    void modes_data();
    void modes();
    void buttonsFollowTheCriteria();
    void invalidDateSaysSo();
    void printWithOneNoticeUnticked();
    void gridOrders();
};

// Only Reminders shows the Terme/Comptant panel. AfterValidation hides the company criteria, and
// it shares its title with Notices.
void TestNoticeScreens::modes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("kindPanel");
    QTest::addColumn<bool>("criteria");
    QTest::newRow("notices") << int(TAvisEchDlg::Mode::Notices) << "Avis d'échéance" << false << true;
    QTest::newRow("reminders") << int(TAvisEchDlg::Mode::Reminders) << "Rappel Avis d'échéance" << true << true;
    QTest::newRow("after validation") << int(TAvisEchDlg::Mode::AfterValidation) << "Avis d'échéance" << false << false;
}

void TestNoticeScreens::modes()
{
    QFETCH(int, mode);
    QFETCH(QString, title);
    QFETCH(bool, kindPanel);
    QFETCH(bool, criteria);
    ScreenFirm f;
    // The data row carries the mode as an int, which is turned back into the enum here.
    TAvisEchDlg dlg(f.db, TAvisEchDlg::Mode(mode));
    // The dialog must be shown first, because a widget inside a hidden window never reports
    // isVisible() as true.
    dlg.show();
    QCOMPARE(dlg.windowTitle(), title);
    QCOMPARE(dlg.findChild<QGroupBox *>(QStringLiteral("PanelTermeEtComptant"))->isVisible(), kindPanel);
    QCOMPARE(dlg.findChild<QListWidget *>(QStringLiteral("CheckListBoxCie"))->isVisible(), criteria);
    // The default range runs from the 1st of next month to its last day, so a 30-day month gives
    // the 1st to the 30th, both written as dd/MM/yyyy.
    if (criteria) {
        const QDate next = QDate::currentDate().addMonths(1);
        QCOMPARE(dlg.findChild<QLineEdit *>(QStringLiteral("MaskEditDateDeb"))->text(),
                 QDate(next.year(), next.month(), 1).toString(QStringLiteral("dd/MM/yyyy")));
        QCOMPARE(dlg.findChild<QLineEdit *>(QStringLiteral("MaskEditDateFin"))->text(),
                 QDate(next.year(), next.month(), next.daysInMonth()).toString(QStringLiteral("dd/MM/yyyy")));
    }
    // The screenshot name carries the mode number, so each of the three modes gets its own image.
    support::saveScreenshot(&dlg, QStringLiteral("avis-echeance-%1").arg(mode));
}

void TestNoticeScreens::buttonsFollowTheCriteria()
{
    ScreenFirm f;
    TAvisEchDlg dlg(f.db, TAvisEchDlg::Mode::Notices);
    dlg.show();
    auto *print = dlg.findChild<QPushButton *>(QStringLiteral("ButtonImprimer"));
    auto *companies = dlg.findChild<QListWidget *>(QStringLiteral("CheckListBoxCie"));
    // The three policies name only two companies, ABC and XYZ, so the list holds two entries.
    QCOMPARE(companies->count(), 2);
    // Printing stays disabled until a company is chosen. The select-all button ticks them all and
    // so enables it.
    QVERIFY(!print->isEnabled());
    QTest::mouseClick(dlg.findChild<QPushButton *>(QStringLiteral("ButtonToutSel")), Qt::LeftButton);
    QVERIFY(print->isEnabled());
    // Choosing selection by policy disables printing again, along with the grouped option, until a
    // policy number is typed.
    QTest::mouseClick(dlg.findChild<QRadioButton *>(QStringLiteral("RadioButtonPol")), Qt::LeftButton);
    QVERIFY(!print->isEnabled());
    QVERIFY(!dlg.findChild<QRadioButton *>(QStringLiteral("RadioButtonPolGroup"))->isEnabled());
    QTest::keyClicks(dlg.findChild<QLineEdit *>(QStringLiteral("EditNumPol")), QStringLiteral("P3"));
    QVERIFY(print->isEnabled());
}

void TestNoticeScreens::invalidDateSaysSo()
{
    ScreenFirm f;
    TAvisEchDlg dlg(f.db, TAvisEchDlg::Mode::Notices);
    dlg.show();
    auto *from = dlg.findChild<QLineEdit *>(QStringLiteral("MaskEditDateDeb"));
    from->setText(QStringLiteral("31/02/2027"));
    // The OK answer is queued before the signal fires, so the warning box opened during validation
    // is answered and its text recorded.
    ModalAnswers answers({press("OK")});
    // Invoking editingFinished by name runs the date check without moving the focus. The 31st of
    // February does not exist.
    QMetaObject::invokeMethod(from, "editingFinished");
    QVERIFY(answers.allAnswered());
    QCOMPARE(answers.messages, QStringList{"Date non valide"});
}

void TestNoticeScreens::printWithOneNoticeUnticked()
{
    ScreenFirm f;
    TAvisEchDlg dlg(f.db, TAvisEchDlg::Mode::Notices);
    dlg.show();
    QTest::mouseClick(dlg.findChild<QPushButton *>(QStringLiteral("ButtonToutSel")), Qt::LeftButton);
    // The template choice and the save question are replaced by fixed answers, so no dialog waits
    // for input.
    dlg.chooseTemplate = [] { return QStringLiteral("avis.docx"); };
    dlg.askSaveLetters = [] { return true; };
    QStringList seen;
    // The grid hook records the rows as they first appear, unticks MARTIN's P3 row, and returns
    // true so that printing goes on.
    dlg.showGrid = [&seen](TEcheanceDlg &grid) {
        grid.show();
        auto *table = grid.findChild<QTableWidget *>(QStringLiteral("Grid"));
        seen = gridPolicies(table);
        table->item(2, 0)->setCheckState(Qt::Unchecked);   // MARTIN's notice
        support::saveScreenshot(&grid, QStringLiteral("apercu-echeances"));
        return true;
    };
    QString printed;
    // The document handed to printing is kept so that it can be compared with the run's own
    // document.
    dlg.printDocument = [&printed](const QString &document) { printed = document; };
    ModalAnswers answers({press("OK")});
    QTest::mouseClick(dlg.findChild<QPushButton *>(QStringLiteral("ButtonImprimer")), Qt::LeftButton);
    QVERIFY(answers.allAnswered());
    QCOMPARE(seen, (QStringList{"P1", "P2", "P3"}));
    QCOMPARE(printed, dlg.lastRun().document);
    // Only DUPONT gets a letter, since MARTIN's only receipt was unticked: P1 plus P2 gives 100 +
    // 20 = 120.00.
    QCOMPARE(letters::documentText(printed), QStringLiteral("DUPONT\nP1\n100.00\nP2\n20.00\nTotal 120.00"));
    // The summary reports one notice covering the two receipts that stayed ticked.
    QVERIFY(answers.messages.value(0).startsWith(QStringLiteral("1 avis d'échéance pour 2 quittance(s) : ")));
    // A single letter is recorded, for client 1, and its file name joins the client number,
    // today's ISO date and the template name.
    QCOMPARE(support::texts(f.db, QStringLiteral("SELECT NUM_CLIENT || '|' || DOC_FIN FROM animation.courriers")),
             QStringList{QStringLiteral("1|1_%1_avis.docx").arg(QDate::currentDate().toString(Qt::ISODate))});
}

void TestNoticeScreens::gridOrders()
{
    ScreenFirm f;
    notices::Selection s;
    // Subtracting (day - 1) days brings next month's date back to its 1st; for example, the 17th
    // minus 16 days gives the 1st. `to` is the 1st of the month after.
    s.from = QDate::currentDate().addMonths(1).addDays(-QDate::currentDate().addMonths(1).day() + 1);
    s.to = s.from.addMonths(1);
    QList<notices::NoticeLine> lines = notices::selectReceipts(f.db, s).lines;
    // Renaming P1's holder to ZOLA makes the order by name differ from the order by policy: DUPONT
    // (P2), MARTIN (P3), ZOLA (P1).
    lines[0].nom = QStringLiteral("ZOLA");
    TEcheanceDlg grid(f.db, lines, QString());
    grid.show();
    auto *table = grid.findChild<QTableWidget *>(QStringLiteral("Grid"));
    // Unticking row 1 (P2) lets each sort show that the tick moves with its line rather than
    // staying on a row position.
    table->item(1, 0)->setCheckState(Qt::Unchecked);
    // By premium the order is 20, 30, 100, that is P2, P3, P1. P1 and P2 share account 41100001,
    // which sorts before P3's 41100002.
    const QList<std::pair<const char *, QStringList>> orders{
        {"ButtonSortPrime", {"P2 -", "P3", "P1"}},
        {"ButtonSortNom", {"P2 -", "P3", "P1"}},   // DUPONT, MARTIN, ZOLA; P2's tick follows it
        {"ButtonSortPolice", {"P1", "P2 -", "P3"}},
        {"ButtonSortCompte", {"P1", "P2 -", "P3"}}};
    // The buttons are clicked in this order, so each sort starts from the order the previous one
    // left.
    for (const auto &[button, expected] : orders) {
        QTest::mouseClick(grid.findChild<QPushButton *>(QLatin1String(button)), Qt::LeftButton);
        QCOMPARE(gridPolicies(table), expected);
    }
}

// QTEST_MAIN builds a full application object, which the dialogs need.
QTEST_MAIN(TestNoticeScreens)
#include "tst_noticescreens.moc"
