// The statements' dialog in its four modes, the FEC export dialog, as a user sees them.

#include "firm/Configuration.h"
#include "ledger/FecExport.h"
#include "ledger/ui/LedgerOperations.h"
#include "ledger/ui/LedgerPrintDlg.h"
#include "receipts/BooksFixture.h"
#include "receipts/Posting.h"
#include "support/ModalAnswers.h"
#include "support/Screenshots.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

using namespace books;
using support::press;

class TestLedgerReportsDlg : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives which widgets the mode shows. The account field appears only in the ledger,
    // the detail box only in the balance, and the serials box in the ledger and the general
    // journal.
    void modes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("account");
        QTest::addColumn<bool>("detail");
        QTest::addColumn<bool>("serials");
        QTest::newRow("balance") << int(ledger::StatementMode::Balance) << "Edition Balance" << false << true << false;
        QTest::newRow("ledger") << int(ledger::StatementMode::GeneralLedger) << "Edition Grand Livre" << true << false << true;
        QTest::newRow("journal") << int(ledger::StatementMode::GeneralJournal) << "Edition Journal Général" << false << false << true;
        QTest::newRow("synthetic") << int(ledger::StatementMode::SyntheticJournal) << "Edition Journal Général Synthétique"
                                   << false << false << false;
    }
    void modes()
    {
        QFETCH(int, mode);
        QFETCH(QString, caption);
        QFETCH(bool, account);
        QFETCH(bool, detail);
        QFETCH(bool, serials);
        Books b;
        // The books are empty, so every mode finds nothing to print.
        ledger::TImpGdLivreBalance dialog(b.db, ledger::StatementMode(mode));
        dialog.show();
        QCOMPARE(dialog.windowTitle(), caption);
        QCOMPARE(dialog.accountEdit()->isVisible(), account);
        QCOMPARE(dialog.detailBox()->isVisible(), detail);
        QCOMPARE(dialog.serialsBox()->isVisible(), serials);
        // The defaults are the same in every mode: detail unchecked, serials checked, whether or
        // not the box is visible.
        QVERIFY(!dialog.detailBox()->isChecked());
        QVERIFY(dialog.serialsBox()->isChecked());
        // The default period runs from 1 January of the current year to today, both written as
        // dd/MM/yyyy.
        QCOMPARE(dialog.fromEdit()->text(), QDate(QDate::currentDate().year(), 1, 1).toString(QStringLiteral("dd/MM/yyyy")));
        QCOMPARE(dialog.toEdit()->text(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
        // Nothing in the period: said, nothing printed.
        support::ModalAnswers answers({press("OK")});
        QVERIFY(!dialog.reportForRequest());
        QCOMPARE(answers.messages, QStringList{"Aucune écriture pour ces paramétres"});
        support::saveScreenshot(&dialog, QStringLiteral("mode-%1").arg(mode));
    }

    // Lines on an account missing from the chart are listed first; "Non" stops.
    void unknownAccountsAskFirst()
    {
        Books b;
        // Writes the same pair of rows as the report tests, one on an account missing from the
        // chart, here without NOM.
        b.sql("INSERT INTO compta.PAIEMENT (NUM_COMPTE, DATE_REGL, DEBIT, CREDIT, MONTANT, DR, CONTREPART)"
              " VALUES ('45500000', '2024-03-05T00:00:00', 0, 7, 7, 'R', 900), (?, '2024-03-05T00:00:00', 7, 0, -7, 'D', 900)",
              {QString::fromLatin1(Bank)});
        ledger::TImpGdLivreBalance dialog(b.db, ledger::StatementMode::Balance);
        dialog.fromEdit()->setText(QStringLiteral("01/01/2024"));
        dialog.toEdit()->setText(QStringLiteral("31/12/2024"));
        {
            // Scoped, so this "Non" answers only the first question. The later sets of answers
            // then handle their own message boxes.
            support::ModalAnswers answers({press("Non")});
            QVERIFY(!dialog.reportForRequest());
            QVERIFY(answers.messages.first().startsWith(
                QStringLiteral("ATTENTION IL EXISTE DES ECRITURES DONT LE NUMERO DE COMPTE N'EXISTE PAS !\nNuméro Série: ")));
        }
        // Answering "Oui" goes on past the unknown account, and the line of 5 March 2024 gives a
        // report.
        support::ModalAnswers answers({press("Oui")});
        QVERIFY(dialog.reportForRequest());
        // 31 February is not a real date, so the request is refused with "Date non valide" and
        // nothing is built.
        dialog.toEdit()->setText(QStringLiteral("31/02/2024"));
        support::ModalAnswers wrong({press("OK")});
        QVERIFY(!dialog.reportForRequest());
        QCOMPARE(wrong.messages, QStringList{"Date non valide"});
    }

    void fecExport()
    {
        Books b;
        // One entry of 12 on 2 March 2024, which gives two lines, matching the "1 écriture(s), 2
        // ligne(s)" message expected later.
        receipts::EntryLine common;
        common.valueDate = QDate(2024, 3, 2).startOfDay();
        receipts::EntryBuilder e(common);
        e.debit(QString::fromLatin1(Bank), eur("12"));
        e.credit(QString::fromLatin1(ClientA), eur("12"));
        receipts::writeEntry(b.db, e);
        QTemporaryDir out;
        ledger::TExportFecDlg dialog(b.db);
        dialog.show();
        dialog.yearBox()->setValue(2024);
        dialog.folderEdit()->setText(out.path());
        // A five-digit SIREN is refused with a message and no file is written.
        dialog.sirenEdit()->setText(QStringLiteral("12345"));
        {
            support::ModalAnswers answers({press("OK")});
            QTest::mouseClick(dialog.exportButton(), Qt::LeftButton);
            QVERIFY(answers.messages.first().startsWith(QStringLiteral("Le SIREN doit compter neuf chiffres")));
            QVERIFY(dialog.writtenFile().isEmpty());
        }
        dialog.sirenEdit()->setText(QStringLiteral("987654321"));
        support::ModalAnswers answers({press("OK")});
        QTest::mouseClick(dialog.exportButton(), Qt::LeftButton);
        // The file name is the SIREN, then "FEC", then the last day of the chosen year (20241231),
        // then ".txt", in the chosen folder.
        QCOMPARE(dialog.writtenFile(), QDir(out.path()).filePath(QStringLiteral("987654321FEC20241231.txt")));
        QVERIFY(QFileInfo::exists(dialog.writtenFile()));
        // A successful export also stores the entered SIREN as the firm's SIREN.
        QCOMPARE(firm::firmSiren(b.db), QStringLiteral("987654321"));
        QVERIFY(answers.messages.first().startsWith(QStringLiteral("1 écriture(s), 2 ligne(s) exportée(s) dans")));
        support::saveScreenshot(&dialog, QStringLiteral("export-fec"));
    }
};

QTEST_MAIN(TestLedgerReportsDlg)
#include "tst_ledgerreportsdlg.moc"
