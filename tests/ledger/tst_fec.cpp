// The legal export of a year's entries: eighteen tab-separated columns, one number per
// balanced entry in date order, amounts with a decimal comma, account totals equal to the
// books'; a closed year read from its copy gives the same file.

#include "firm/Configuration.h"
#include "ledger/FecExport.h"
#include "ledger/YearClosing.h"
#include "receipts/BooksFixture.h"
#include "receipts/Posting.h"
#include "support/AdminRun.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QtTest>

using namespace books;
using support::refusalOf;

namespace {

// What readFec gathers from a file, so that tests can compare it with the books.
struct FecCheck {
    int lines = 0;
    // Keyed by the number in column 2. Every value must end at zero for the entry to balance.
    QMap<int, Money> entryBalance;                 // EcritureNum -> debit - credit
    // Debit and credit totals, keyed by column 6 when it is filled and by column 4 otherwise.
    QMap<QString, std::pair<Money, Money>> byAccount;   // auxiliary account, else account
    Money debit;
    Money credit;
    // Each problem found, as a French message. The tests expect this list to be empty.
    QStringList faults;
};

// Reads an amount cell written with a decimal comma.
Money amountOf(const QString &cell)
{
    if (cell.contains(QLatin1Char('.')))
        return Money::fromUnits(1 << 30);   // a point is no decimal comma: shows as a fault
    // The comma becomes a point before parsing, e.g. "120,50" is read as "120.50".
    return *Money::parse(QString(cell).replace(QLatin1Char(','), QLatin1Char('.')));
}

// Splits the data on CRLF and checks that the first row equals fecColumns() joined by tabs. It
// then checks and sums each data row.
FecCheck readFec(const QByteArray &data)
{
    FecCheck c;
    const QStringList rows = QString::fromUtf8(data).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    if (rows.isEmpty() || rows.first() != ledger::fecColumns().join(QLatin1Char('\t')))
        c.faults << QStringLiteral("en-tête");
    QString lastDate;
    int lastEntry = 0;
    // Starts at 1 because row 0 is the header.
    for (int i = 1; i < rows.size(); ++i) {
        const QStringList cells = rows.at(i).split(QLatin1Char('\t'));
        // A row without exactly eighteen cells is reported and left out of every total.
        if (cells.size() != 18) {
            c.faults << QStringLiteral("ligne %1 : %2 colonnes").arg(i).arg(cells.size());
            continue;
        }
        ++c.lines;
        const int entry = cells.at(2).toInt();
        // Entry numbers may only stay the same or grow by one, and a new entry may not be dated
        // before the previous one. For example, 1,1,2 passes, 1,3 fails, and entry 2 dated
        // 20240110 after entry 1 dated 20240115 fails. Because dates are written as yyyyMMdd,
        // comparing the strings follows date order.
        if (entry < lastEntry || entry > lastEntry + 1 || (entry == lastEntry + 1 && cells.at(3) < lastDate))
            c.faults << QStringLiteral("ligne %1 : écriture %2 hors d'ordre").arg(i).arg(entry);
        if (!QDate::fromString(cells.at(3), QStringLiteral("yyyyMMdd")).isValid())
            c.faults << QStringLiteral("ligne %1 : date %2").arg(i).arg(cells.at(3));
        lastEntry = entry;
        lastDate = cells.at(3);
        const Money d = amountOf(cells.at(11));
        const Money k = amountOf(cells.at(12));
        c.entryBalance[entry] += d - k;
        // A client line is counted under its auxiliary account in column 6. Any other line is
        // counted under its account in column 4.
        const QString account = cells.at(6).isEmpty() ? cells.at(4) : cells.at(6);
        c.byAccount[account].first += d;
        c.byAccount[account].second += k;
        c.debit += d;
        c.credit += k;
    }
    // Reports each entry whose debits minus credits is not zero, with the difference to four
    // decimals.
    for (auto it = c.entryBalance.constBegin(); it != c.entryBalance.constEnd(); ++it)
        if (!it.value().isZero())
            c.faults << QStringLiteral("écriture %1 déséquilibrée de %2").arg(it.key()).arg(it.value().toString4());
    return c;
}

}  // namespace

class TestFec : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test, so every test starts with a user holding every right.
    void init() { firm::session().currentUser = TestFirm::everyRight(); }

    // A demo firm's year, through the batch verb: every line has its eighteen columns,
    // every entry balances, and each account's totals are those of its lines of the year.
    void demoYear()
    {
        TestFirm firm;
        const QString root = firm.dataRoot();
        // Builds a demo firm with 30 clients in the data root, using the admin tool.
        support::AdminRun r = support::runAdmin({QStringLiteral("demo"), root, QStringLiteral("--clients"), QStringLiteral("30")});
        QVERIFY2(r.exitCode == 0, qPrintable(r.err));
        const int year = QDate::currentDate().year();
        QTemporaryDir out;
        // Without a stored or given SIREN the export exits with 1. An eight-digit SIREN is refused
        // the same way.
        r = support::runAdmin({QStringLiteral("fec"), root, QStringLiteral("--year"), QString::number(year)});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("Le SIREN du cabinet n'est pas renseigné")), qPrintable(r.err));
        r = support::runAdmin({QStringLiteral("fec"), root, QStringLiteral("--year"), QString::number(year), QStringLiteral("--siren"),
                               QStringLiteral("12345678")});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("Le SIREN doit compter neuf chiffres")), qPrintable(r.err));

        // Started directly with `out` as its working directory, so the file is written there.
        QProcess p;
        p.setWorkingDirectory(out.path());
        p.start(qEnvironmentVariable("ARDANE_BUILD_DIR") + QStringLiteral("/ardo-admin"),
                {QStringLiteral("fec"), root, QStringLiteral("--year"), QString::number(year), QStringLiteral("--siren"),
                 QStringLiteral("123 456 789")});
        QVERIFY(p.waitForFinished(120000));
        QVERIFY2(p.exitCode() == 0, p.readAllStandardError().constData());
        // The file name is the SIREN, then "FEC", then the year's last day as yyyyMMdd.
        QFile file(out.filePath(QStringLiteral("123456789FEC%1.txt").arg(QDate(year, 12, 31).toString(QStringLiteral("yyyyMMdd")))));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const FecCheck c = readFec(file.readAll());
        QCOMPARE(c.faults, QStringList());
        QVERIFY(c.lines > 50);
        QCOMPARE(c.debit, c.credit);

        store::Database &db = firm.db();
        QCOMPARE(firm::firmSiren(db), QStringLiteral("123456789"));
        const QVariantList period{store::storedDateTime(QDate(year, 1, 1).startOfDay()),
                                  store::storedDateTime(QDate(year + 1, 1, 1).startOfDay())};
        // One file line for each PAIEMENT row dated from 1 January up to, but not including, the
        // next 1 January.
        QCOMPARE(c.lines, support::count(db, QStringLiteral("SELECT COUNT(*) FROM compta.PAIEMENT WHERE DATE_REGL >= ? AND DATE_REGL < ?"), period));
        QSqlQuery q = db.exec(QStringLiteral("SELECT NUM_COMPTE, SUM(DEBIT), SUM(CREDIT) FROM compta.PAIEMENT"
                                             " WHERE DATE_REGL >= ? AND DATE_REGL < ? GROUP BY NUM_COMPTE"),
                              period);
        int accounts = 0;
        while (q.next()) {
            // The stored account is trimmed to match the file's keys, and both sides are compared
            // at two decimals.
            const auto totals = c.byAccount.value(q.value(0).toString().trimmed());
            QCOMPARE(totals.first.toString(2), Money::fromDouble(q.value(1).toDouble()).toString(2));
            QCOMPARE(totals.second.toString(2), Money::fromDouble(q.value(2).toDouble()).toString(2));
            ++accounts;
        }
        // The file holds no account beyond those that the query returned.
        QCOMPARE(accounts, c.byAccount.size());
    }

    // What the books may hold besides the usual: the columns of the entry's first line after
    // `change` (SQL run on the entry's lines; %1 is its first line, %2 its second).
    void storedOddities_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("expected");
        // No change: a line at 09:30 on 2 March gives the entry date 20240302.
        QTest::newRow("entry day from a moment") << QString() << 3 << "20240302";
        // 24:00 on 1 March is read as the start of 2 March.
        QTest::newRow("midnight written 24:00 is the next day")
            << "UPDATE compta.PAIEMENT SET DATE_REGL = '2024-03-01T24:00:00'" << 3 << "20240302";
        // Moving only the second line to 10 February makes that the date of the whole entry.
        QTest::newRow("entry day is its earliest line")
            << "UPDATE compta.PAIEMENT SET DATE_REGL = '2024-02-10' WHERE NUM_SERIE = %2" << 3 << "20240210";
        QTest::newRow("piece day, a day alone") << "UPDATE compta.PAIEMENT SET DATE_JOUR = '2024-02-28'" << 9 << "20240228";
        // A piece date that is missing or not a real day falls back to the entry date.
        QTest::newRow("piece day missing") << "UPDATE compta.PAIEMENT SET DATE_JOUR = NULL" << 9 << "20240302";
        QTest::newRow("piece day unreadable") << "UPDATE compta.PAIEMENT SET DATE_JOUR = '2024-02-30'" << 9 << "20240302";
        // A lowercase 'o' counts as validated, and the validation day goes to column 15.
        QTest::newRow("validated") << "UPDATE compta.PAIEMENT SET VALIDE = 'o', DATEVALID = '2024-04-05T08:00:00'" << 15
                                   << "20240405";
        // Without a validation day, or when the line is not validated, column 15 holds the entry
        // date.
        QTest::newRow("validated without a day") << "UPDATE compta.PAIEMENT SET VALIDE = 'O', DATEVALID = NULL" << 15
                                                 << "20240302";
        QTest::newRow("not validated") << "UPDATE compta.PAIEMENT SET VALIDE = 'N', DATEVALID = '2024-04-05'" << 15
                                       << "20240302";
        // A blank label is replaced by the trimmed last name, a space and the first name.
        QTest::newRow("label from the names")
            << "UPDATE compta.PAIEMENT SET LIBELLE = ' ', NOM = ' DURAND ', PRENOM = 'Paul'" << 10 << "DURAND Paul";
        // With no label and no names, the label becomes "Ecriture n° " followed by the first
        // line's number, which storedOddities puts in place of %1.
        QTest::newRow("label from the line number")
            << "UPDATE compta.PAIEMENT SET LIBELLE = NULL, NOM = NULL, PRENOM = NULL" << 10 << "Ecriture n° %1";
        // CR and LF each become a space, hence the two spaces, and the surrounding spaces are
        // trimmed.
        QTest::newRow("line breaks and accents in a label")
            << "UPDATE compta.PAIEMENT SET LIBELLE = ' Réglé\r\nà Noël '" << 10 << "Réglé  à Noël";
        // Negative amounts keep their sign and all four decimals.
        QTest::newRow("negative amounts, a fraction of a cent")
            << "UPDATE compta.PAIEMENT SET DEBIT = CASE WHEN DEBIT <> 0 THEN -12.3456 ELSE 0 END,"
               " CREDIT = CASE WHEN CREDIT <> 0 THEN -12.3456 ELSE 0 END" << 11 << "-12,3456";
        QTest::newRow("negative cents") << "UPDATE compta.PAIEMENT SET DEBIT = CASE WHEN DEBIT <> 0 THEN -0.07 ELSE 0 END,"
                                           " CREDIT = CASE WHEN CREDIT <> 0 THEN -0.07 ELSE 0 END" << 11 << "-0,07";
        // Amounts are written with at least two decimals, e.g. 98765432.1 becomes 98765432,10.
        QTest::newRow("large amount") << "UPDATE compta.PAIEMENT SET DEBIT = CASE WHEN DEBIT <> 0 THEN 98765432.1 ELSE 0 END,"
                                         " CREDIT = CASE WHEN CREDIT <> 0 THEN 98765432.1 ELSE 0 END" << 11 << "98765432,10";
        // Column 0 with a tab in the expected text compares columns 0 and 1 together: a line
        // without a journal gets code and label "OD".
        QTest::newRow("no journal") << "UPDATE compta.PAIEMENT SET BANQCAB = NULL" << 0 << "OD\tOD";
        // The 'anouveau' journal is labelled "A NOUVEAU".
        QTest::newRow("carried forward") << "UPDATE compta.PAIEMENT SET BANQCAB = 'anouveau'" << 0 << "anouveau\tA NOUVEAU";
        // The stored account is trimmed and followed by its label, and the auxiliary columns stay
        // empty.
        QTest::newRow("account stored with spaces around it")
            << "UPDATE compta.PAIEMENT SET NUM_COMPTE = ' 51200001 ' WHERE NUM_SERIE = %1" << 4
            << "51200001\tBANQUE POPULAIRE Agence du centre\t\t";
    }

    void storedOddities()
    {
        QFETCH(QString, change);
        QFETCH(int, column);
        QFETCH(QString, expected);
        Books b;
        receipts::EntryLine common;
        common.valueDate = QDateTime(QDate(2024, 3, 2), QTime(9, 30));
        common.journal = QString::fromLatin1(Bank);
        common.means = QStringLiteral("V");
        common.label = QStringLiteral("REGLEMENT");
        receipts::EntryBuilder e(common);
        e.debit(QString::fromLatin1(Bank), eur("120.50"));
        e.credit(QString::fromLatin1(ClientA), eur("120.50"));
        receipts::writeEntry(b.db, e);
        // writeEntry writes two lines, so the entry's first line is the one before the last.
        const int first = b.lastLine() - 1;
        // %1 becomes the first line's number and %2 the second's.
        if (!change.isEmpty())
            b.db.exec(change.arg(first).arg(first + 1));

        QBuffer file;
        file.open(QIODevice::WriteOnly);
        ledger::writeFec(b.db, 2024, file);
        const QStringList rows = QString::fromUtf8(file.data()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // One header row and one row for each of the two lines.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(readFec(file.data()).faults, QStringList());
        const QStringList cells = rows.at(1).split(QLatin1Char('\t'));
        // Each tab in `expected` widens the comparison by one column, e.g. "OD\tOD" compares
        // columns 0 and 1.
        const int span = int(expected.count(QLatin1Char('\t'))) + 1;
        QCOMPARE(cells.mid(column, span).join(QLatin1Char('\t')), expected.arg(first));
    }

    // Closing the year moves its lines to the copy; the file is the same, read from there.
    void closedYearFromItsCopy()
    {
        Books b;
        receipts::createAccount(b.db, QStringLiteral("47100000"), QStringLiteral("RESULTAT"), {});
        // The later entry is written first. The second entry, 0.0005, is below half a cent.
        for (const auto &[day, amount] : {std::pair{QDate(2024, 3, 2), "120.50"}, std::pair{QDate(2024, 1, 15), "0.0005"}}) {
            receipts::EntryLine common;
            common.valueDate = day.startOfDay();
            common.journal = QString::fromLatin1(Bank);
            common.means = QStringLiteral("V");
            common.label = QStringLiteral("REGLEMENT\tDUPONT");
            receipts::EntryBuilder e(common);
            e.debit(QString::fromLatin1(Bank), eur(amount));
            e.credit(QString::fromLatin1(ClientA), eur(amount));
            receipts::writeEntry(b.db, e);
        }
        QBuffer live;
        live.open(QIODevice::WriteOnly);
        const ledger::FecSummary before = ledger::writeFec(b.db, 2024, live);
        QCOMPARE(before.fromCopy, false);
        QCOMPARE(before.entries, 2);
        const QStringList rows = QString::fromUtf8(live.data()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        // The earlier entry first; a client's account goes on the collective with itself as
        // auxiliary; a tab in a text does not shift the columns.
        QCOMPARE(rows.at(1), QStringLiteral("51200001\tBANQUE POPULAIRE\t1\t20240115\t51200001\tBANQUE POPULAIRE Agence du centre"
                                            "\t\t\t%1\t%2\tREGLEMENT DUPONT\t0,0005\t0,00\t\t\t20240115\t\t")
                                 .arg(before.entries > 0 ? QStringLiteral("%1").arg(b.lastLine() - 1) : QString())
                                 .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
        QVERIFY(rows.at(2).contains(QStringLiteral("\t41100000\tClients\t41100001\tDUPONT\t")));
        QCOMPARE(readFec(live.data()).faults, QStringList());

        // Closing moves the year's lines to the copy, which writeFec then reads, as `fromCopy`
        // shows.
        ledger::closeYear(b.db, 2024);
        QBuffer copy;
        copy.open(QIODevice::WriteOnly);
        const ledger::FecSummary after = ledger::writeFec(b.db, 2024, copy);
        QCOMPARE(after.fromCopy, true);
        // The file read from the copy is the same, byte for byte, as the one read from the open
        // books.
        QCOMPARE(copy.data(), live.data());
        QCOMPARE(ledger::fecFileName(QStringLiteral("123456789"), 2024), QStringLiteral("123456789FEC20241231.txt"));

        QBuffer none;
        none.open(QIODevice::WriteOnly);
        // A year without any entry is refused with a message instead of producing an empty file.
        QCOMPARE(refusalOf([&] { ledger::writeFec(b.db, 2022, none); }), QStringLiteral("Aucune écriture pour l'année 2022."));
    }
};

QTEST_GUILESS_MAIN(TestFec)
#include "tst_fec.moc"
