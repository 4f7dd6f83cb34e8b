// The statement and deposit screens driven as a user does: a statement chosen by company,
// paid by two cheques, printed and settled; a print cancelled; a deposit slip printed,
// a cheque entered meanwhile, the slip validated.

#include "firm/Configuration.h"
#include "printing/ReportRenderer.h"
#include "receipts/BooksFixture.h"
#include "receipts/Posting.h"
#include "statements/StatementReports.h"
#include "statements/ui/DepositSlipDialogs.h"
#include "statements/ui/StatementDialogs.h"
#include "support/ModalAnswers.h"
#include "support/Screenshots.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

using books::eur;
using namespace statements;
using support::pressButton;
using support::whenTitled;

namespace {

// Extends the Books fixture with helpers that write receipts and cheques straight into the books.
// The constructor first makes books::Cash the firm's cash account, so every screen built on this
// db reads that setting.
struct ScreenBooks : books::Books {
    ScreenBooks() { firm::setCashAccount(db, QString::fromLatin1(books::Cash)); }

    // Inserts one receipt for the company into compta.COMPTA, due a month ago and fully paid
    // today. It returns the new row's NUM_SERIE.
    int paid(const char *company, const char *premium, const char *commission)
    {
        const store::Money p = eur(premium), c = eur(commission);
        QSqlQuery ins = sql("INSERT INTO compta.COMPTA (ECHEANCE, CODE, CIE, NUM_COMPTE, TOT_DEBIT, TOTAL_CIE, CIO_TOT,"
                            " NET_CIE, PAYE, NET_CLIENT, SITUATION, LIB1, LIB2, NUM_POLICE, DATE_REG, CONFIE, VALIDE)"
                            " VALUES (?, 'CPT', ?, '41100001', ?, ?, ?, ?, ?, 0, 'R', 'DUPONT', 'Jean', 'AN00001', ?, 'O', 'O')",
                            {store::storedDate(QDate::currentDate().addMonths(-1)), QString::fromLatin1(company),
                             p.toDouble(), p.toDouble(), c.toDouble(), (p - c).toDouble(), p.toDouble(),
                             store::storedDateTime(QDate::currentDate().startOfDay())});
        // lastInsertId gives the row just inserted; the tests keep it as r1 or r2 to find the
        // receipt again.
        return ins.lastInsertId().toInt();
    }

    // Posts a cheque ("C") of the given amount from client 1 into the books::Bank journal, dated
    // today. It returns what postClientPayment returns, which remitted() then looks up as a
    // compta.PAIEMENT NUM_SERIE.
    int payment(const char *amount)
    {
        receipts::ClientPayment p;
        p.clientNumber = 1;
        p.journal = QString::fromLatin1(books::Bank);
        p.amount = eur(amount);
        p.paymentDate = QDate::currentDate().startOfDay();
        p.means = QStringLiteral("C");
        p.payer = QStringLiteral("DUPONT");
        return receipts::postClientPayment(db, p);
    }

    // Reads the REMIS flag of one payment line: "O" once it is validated in a deposit slip, "N"
    // while it still waits.
    QString remitted(int line)
    {
        return db.scalar(QStringLiteral("SELECT REMIS FROM compta.PAIEMENT WHERE NUM_SERIE = ?"), {line}).toString();
    }
};

// Prints into PDF files of the folder instead of the printer, and remembers them.
ui::ReportOutput pdfOutput(const QString &folder, QStringList *files)
{
    // The preview and printer set-up callbacks do nothing, so no dialog opens and blocks the run.
    ui::ReportOutput o;
    o.preview = [](printing::Report &, QWidget *) {};
    o.setUpPrinter = [](QWidget *) {};
    o.printCopies = [folder, files](printing::Report &r, const QStringList &copies, QWidget *) {
        // The name uses the count of files printed so far (print0.pdf, print1.pdf, ...), so
        // outputs sharing one list never overwrite each other.
        const QString path = QDir(folder).filePath(QStringLiteral("print%1.pdf").arg(files->size()));
        printing::renderCopiesToPdf(r, path, copyParameter(), copies);
        *files << path;
        // Returning true tells the screen the print went through.
        return true;
    };
    return o;
}

}  // namespace

// Each slot builds its own books, so no state carries from one case to the next.
class TestStatementScreens : public QObject
{
    Q_OBJECT

private slots:
    void statementByCompanyPaidByTwoCheques();
    void cancelledPrintReleasesTheNumber();
    void depositSlipLeavesLateChequeWaiting();
};

// Every modal dialog is answered by a whenTitled handler registered before the press that opens
// it; each handler registers the next dialog's handler before pressing its own button. For ABC the
// expected figures are 700 + 411.11 = 1111.11 in premiums, 70 + 41.11 = 111.11 in commissions and
// a 1000.00 net; XYZ stays out.
void TestStatementScreens::statementByCompanyPaidByTwoCheques()
{
    ScreenBooks b;
    const int r1 = b.paid("ABC", "700", "70");
    const int r2 = b.paid("ABC", "411.11", "41.11");
    b.paid("XYZ", "300", "30");
    QTemporaryDir dir;
    QStringList printed;
    ui::TBordereauxCieDlg main(b.db);
    main.output = pdfOutput(dir.path(), &printed);
    main.show();
    // Before any choice, the receipts of both companies are listed.
    QCOMPARE(main.model()->rowCount(), 3);
    support::saveScreenshot(&main, QStringLiteral("bordereaux-compagnie"));

    QString done;
    std::shared_ptr<bool> settledSeen;
    // The flag returned by whenTitled is checked after the press, proving the dialog actually
    // appeared.
    const auto chosen = whenTitled(QStringLiteral("Choix du type de quittance"), [&](QWidget *choice) {
        choice->findChild<QRadioButton *>(QStringLiteral("byCompany"))->setChecked(true);
        auto *company = choice->findChild<QComboBox *>(QStringLiteral("company"));
        company->setCurrentIndex(company->findText(QStringLiteral("ABC")));
        settledSeen = whenTitled(QStringLiteral("Bordereaux compagnie sélectionnés"), [&](QWidget *selection) {
            support::saveScreenshot(selection, QStringLiteral("bordereau-selectionne"));
            // The totals line reads 1111.11 in premiums, 111.11 in commissions, 1000.00 net and
            // two receipts.
            QVERIFY(selection->findChild<QLabel *>(QStringLiteral("totals"))
                        ->text()
                        .contains(QStringLiteral("1111.11   111.11   1000.00      2 quittances")));
            whenTitled(QStringLiteral("Date du bordereau"), [&](QWidget *date) {
                whenTitled(QStringLiteral("Chèques"), [&](QWidget *cheques) {
                    auto *amount = cheques->findChild<QLineEdit *>(QStringLiteral("amount"));
                    auto *number = cheques->findChild<QLineEdit *>(QStringLiteral("number"));
                    auto *bank = cheques->findChild<QComboBox *>(QStringLiteral("bank"));
                    // The cheque dialog first proposes the whole net amount, on the default bank.
                    QCOMPARE(amount->text(), QStringLiteral("1000.00"));
                    QCOMPARE(bank->currentText(), QString::fromLatin1(books::Bank));
                    // A first cheque of 600 leaves 1000.00 - 600 = 400.00 for the second.
                    amount->setText(QStringLiteral("600"));
                    number->setText(QStringLiteral("111"));
                    whenTitled(QStringLiteral("Impression du bordereau"), [&](QWidget *print) {
                        pressButton(print, QStringLiteral("print"));
                        whenTitled(QStringLiteral("Bordereaux Cie"), [&](QWidget *box) {
                            done = support::messageOf(box);
                            pressButton(box, QStringLiteral("Ok"));
                        });
                        // After printing, continue closes the print dialog so the settlement can
                        // go on.
                        pressButton(print, QStringLiteral("continue"));
                    });
                    pressButton(cheques, QStringLiteral("ok"));
                    // The second cheque is proposed with the rest.
                    QCOMPARE(amount->text(), QStringLiteral("400.00"));
                    number->setText(QStringLiteral("222"));
                    // The second cheque is drawn on Bank2, which gives a second bank line among
                    // the postings.
                    bank->setCurrentIndex(bank->findText(QString::fromLatin1(books::Bank2)));
                    pressButton(cheques, QStringLiteral("ok"));
                });
                pressButton(date, QStringLiteral("OK"));
            });
            // Settle opens the date dialog, then the cheque dialog, in that order.
            pressButton(selection, QStringLiteral("settle"));
        });
        pressButton(choice, QStringLiteral("OK"));
    });
    // Everything above only registered handlers; this press sets the whole chain going.
    pressButton(&main, QStringLiteral("makeStatement"));
    QVERIFY(*chosen);
    QVERIFY(settledSeen && *settledSeen);
    QCOMPARE(done, QStringLiteral("Règlement effectué."));

    // Only the other company's receipt is left to pay; the two went to COMPTAR.
    QCOMPARE(main.model()->rowCount(), 1);
    // Both ABC receipts, which share the policy AN00001, are now in COMPTAR.
    QCOMPARE(b.db.scalar(QStringLiteral("SELECT COUNT(*) FROM compta.COMPTAR WHERE NUM_POLICE = 'AN00001'")).toInt(), 2);
    QCOMPARE(b.db.scalar(QStringLiteral("SELECT COUNT(*) FROM compta.COMPTA WHERE NUM_SERIE IN (?, ?)"), {r1, r2}).toInt(),
             0);
    // The last three posted lines are the ABC company account for the 1000.00 net, then one line
    // per cheque on each bank: 600.00 and 400.00.
    QCOMPARE(b.linesAfter(0).mid(b.linesAfter(0).size() - 3),
             (QStringList{"401ABC00 D 1000.00", "51200001 R 600.00", "51200002 R 400.00"}));
    // The statement was printed exactly once.
    QCOMPARE(printed.size(), 1);
    QCOMPARE(b.faults(), QStringList());

    // The settled statement, found by its number.
    ui::TBdxReglesDlg settled(b.db, pdfOutput(dir.path(), &printed));
    // Opening the settled dialog shows the two rows of the statement just settled.
    QCOMPARE(settled.model()->rowCount(), 2);
    QVERIFY(settled.titleLabel()->text().startsWith(QStringLiteral("Bordereaux n° ")));
    const auto notFound = whenTitled(QStringLiteral("Bordereaux Réglés"), [&](QWidget *box) {
        QCOMPARE(support::messageOf(box), QStringLiteral("Bordereau non trouvé"));
        pressButton(box, QStringLiteral("OK"));
    });
    // Number 999 matches no statement, so the search raises the "Bordereau non trouvé" box.
    settled.findChild<QLineEdit *>(QStringLiteral("number"))->setText(QStringLiteral("999"));
    pressButton(&settled, QStringLiteral("search"));
    QVERIFY(*notFound);
}

// Cancelling the print in the middle of a settlement must leave the books exactly as they were. No
// statement row may be recorded, and the selection dialog must stay open.
void TestStatementScreens::cancelledPrintReleasesTheNumber()
{
    ScreenBooks b;
    const int r1 = b.paid("ABC", "100", "10");
    QTemporaryDir dir;
    QStringList printed;
    // The selection dialog is built directly on the one payable receipt, skipping the main screen.
    std::vector<StatementLine> lines{*payableReceipt(b.db, r1)};
    ui::TBordereauxCieSelDlg selection(b.db, lines, QString(), pdfOutput(dir.path(), &printed));
    selection.show();
    // A current row is set so that settle() has a line to act on.
    selection.grid()->setCurrentIndex(selection.model()->index(0, 0));
    // The snapshot is taken after all setup, so only writes made by settle() would show a
    // difference.
    const QStringList before = b.snapshot();
    whenTitled(QStringLiteral("Date du bordereau"), [&](QWidget *date) {
        whenTitled(QStringLiteral("Chèques"), [&](QWidget *cheques) {
            whenTitled(QStringLiteral("Impression du bordereau"), [&](QWidget *print) {
                pressButton(print, QStringLiteral("cancel"));
            });
            pressButton(cheques, QStringLiteral("ok"));
        });
        pressButton(date, QStringLiteral("OK"));
    });
    selection.settle();
    QCOMPARE(b.snapshot(), before);
    QCOMPARE(b.db.scalar(QStringLiteral("SELECT COUNT(*) FROM compta.BORDEREAUX")).toInt(), 0);
    QVERIFY(selection.isVisible());
}

// Two cheques of 120 and 30 wait for deposit. The slip is printed, a 45 cheque arrives during
// printing, and validation must mark only the cheques that were on the slip.
void TestStatementScreens::depositSlipLeavesLateChequeWaiting()
{
    ScreenBooks b;
    const int first = b.payment("120");
    const int second = b.payment("30");
    QTemporaryDir dir;
    QStringList printed;
    ui::TRemiseCheques screen(b.db);
    screen.show();
    QCOMPARE(screen.account(), QString::fromLatin1(books::Bank));
    // 120 + 30 = 150.00 over 2 cheques.
    QCOMPARE(screen.toDepositLabel()->text(), QStringLiteral("Chèque(s) à remettre pour un total de 150.00 : 2"));
    QCOMPARE(screen.grid()->model()->rowCount(), 2);
    support::saveScreenshot(&screen, QStringLiteral("remise-cheques"));

    // Replaced so no slip dialog opens: deposit mode, today's date, and true to go on.
    screen.askSlip = [](SlipMode *mode, QDate *date) {
        *mode = SlipMode::Deposit;
        *date = QDate::currentDate();
        return true;
    };
    int late = 0;
    ui::ReportOutput output = pdfOutput(dir.path(), &printed);
    // The PDF printer is kept here so the wrapper below can still call it.
    const auto print = output.printCopies;
    // A cheque is entered on another workstation while the slip is at the printer.
    output.printCopies = [&](printing::Report &r, const QStringList &copies, QWidget *w) {
        const bool ok = print(r, copies, w);
        // The late cheque is posted only after the slip is rendered, so it is not on that slip.
        late = b.payment("45");
        return ok;
    };
    // The wrapped output is set on the screen before printAndValidate() uses it.
    screen.output = output;
    const auto asked = whenTitled(QStringLiteral("Confirmation"), [&](QWidget *box) {
        QCOMPARE(support::messageOf(box), QStringLiteral("Confirmez-vous la validation de cette remise ?"));
        pressButton(box, QStringLiteral("Oui"));
    });
    // Prints the slip, then asks for confirmation; answering "Oui" marks the printed cheques as
    // remitted.
    screen.printAndValidate();
    QVERIFY(*asked);
    QCOMPARE(printed.size(), 1);
    QCOMPARE(b.remitted(first), QStringLiteral("O"));
    QCOMPARE(b.remitted(second), QStringLiteral("O"));
    QCOMPARE(b.remitted(late), QStringLiteral("N"));
    // Only the late cheque is left: 45.00 over 1.
    QCOMPARE(screen.toDepositLabel()->text(), QStringLiteral("Chèque(s) à remettre pour un total de 45.00 : 1"));

    // Answering "Non" leaves the printed lines waiting.
    const auto declined = whenTitled(QStringLiteral("Confirmation"), [&](QWidget *box) { pressButton(box, QStringLiteral("Non")); });
    // A plain output is used this time, so no further cheque is posted while printing.
    screen.output = pdfOutput(dir.path(), &printed);
    screen.printAndValidate();
    QVERIFY(*declined);
    // Even though the late cheque was printed this time, "Non" leaves it at "N".
    QCOMPARE(b.remitted(late), QStringLiteral("N"));

    // The former slips dialog for Bank lists only the validated slip. Its total of 120 + 30
    // appears in column 2 with three decimals.
    ui::TOldRemiseDlg former(b.db, QString::fromLatin1(books::Bank), screen.output);
    QCOMPARE(former.table()->rowCount(), 1);
    QCOMPARE(former.table()->item(0, 2)->text(), QStringLiteral("150.000"));
}

QTEST_MAIN(TestStatementScreens)
#include "tst_statementscreens.moc"
