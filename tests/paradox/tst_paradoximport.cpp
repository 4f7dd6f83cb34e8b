// The import of an old firm's Paradox tables: small tables written here with pxlib, as the
// old program wrote them (Windows-1252 text, currency, dates, a counter), imported by
// `ardo-admin import-paradox` into a new firm.

#include "store/DataRoot.h"
#include "store/Database.h"
#include "store/Money.h"
#include "support/AdminRun.h"
#include "support/TestFirm.h"

#include <QtTest>

#include <cstdlib>
#include <cstring>

extern "C" {
#include <paradox.h>
}

namespace {

// Describes one column of an old table: its name, its pxlib type code, and its length in bytes
// inside a record.
struct OldField {
    const char *name;
    char type;
    int length;
};

// Day number of an old table's date field (1 January of year 1 is day 1).
long oldDay(const QDate &d) { return long(d.toJulianDay() - 1721425); }

// Writes an old table; each value is given as the field's type wants it: QByteArray
// (bytes as stored) for alpha, a day number for a date, double for currency, number and
// timestamp (milliseconds), qint64 for long and auto-increment, a null QVariant for an
// empty value. `counter` is written in the header as the last number the table gave.
bool writeOldTable(const QString &path, const QList<OldField> &fields, const QList<QVariantList> &rows, int counter = 0)
{
    // The parent folders are created first, since the tables sit several levels deep, such as
    // Archives/Clients.
    QDir().mkpath(QFileInfo(path).absolutePath());
    PX_boot();
    pxdoc_t *doc = PX_new();
    // The field array is filled in declaration order, and every field has zero decimals.
    auto *f = static_cast<pxfield_t *>(std::malloc(sizeof(pxfield_t) * size_t(fields.size())));
    for (int i = 0; i < fields.size(); ++i)
        f[i] = {strdup(fields[i].name), fields[i].type, fields[i].length, 0};
    // The table is created without an index. If creation fails, the function reports false before
    // any row is written.
    if (PX_create_file(doc, f, fields.size(), QFile::encodeName(path).constData(), pxfFileTypNonIndexDB) < 0)
        return false;
    // Code page 1252 is declared so that the bytes given for alpha fields are read as Windows-1252
    // text.
    PX_set_value(doc, "codepage", 1252);
    QByteArray record(PX_get_recordsize(doc), '\0');
    for (const QVariantList &row : rows) {
        // Each record is zeroed before it is filled, so a null value leaves its field as all zero
        // bytes.
        record.fill('\0');
        // Fields are packed one after another. For the clients table the offsets are 0, 4, 8, 48,
        // 78 and 82.
        int offset = 0;
        for (int i = 0; i < fields.size(); ++i) {
            char *data = record.data() + offset;
            const QVariant &v = row.value(i);
            // A null value writes nothing, but its length is still added to the offset below.
            if (!v.isNull()) {
                switch (fields[i].type) {
                case pxfAlpha: {
                    QByteArray text = v.toByteArray();
                    PX_put_data_alpha(doc, data, fields[i].length, text.data());
                    break;
                }
                // Dates (day numbers), longs, counters and times take 4 bytes. The int cast keeps
                // only the low 32 bits of the value.
                case pxfDate:
                case pxfLong:
                case pxfAutoInc:
                case pxfTime:
                    PX_put_data_long(doc, data, 4, int(v.toLongLong()));
                    break;
                // Currency, numbers and timestamps are 8-byte doubles, and a timestamp is in
                // milliseconds.
                case pxfCurrency:
                case pxfNumber:
                case pxfTimestamp:
                    PX_put_data_double(doc, data, 8, v.toDouble());
                    break;
                // Any other field type makes the whole write report false.
                default:
                    return false;
                }
            }
            offset += fields[i].length;
        }
        PX_put_record(doc, record.data());
    }
    PX_close(doc);
    PX_delete(doc);
    // The counter is patched into the header only after the table is closed, so pxlib does not
    // write over it.
    if (counter > 0) {
        // The header keeps the last number given at offset 0x49.
        QFile file(path);
        if (!file.open(QIODevice::ReadWrite) || !file.seek(0x49))
            return false;
        // The counter is written little-endian, lowest byte first: 57 becomes 0x39 0 0 0, and 121
        // becomes 0x79 0 0 0.
        const char bytes[4] = {char(counter & 0xff), char((counter >> 8) & 0xff), char((counter >> 16) & 0xff),
                               char((counter >> 24) & 0xff)};
        file.write(bytes, 4);
    }
    return true;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // QVERIFY in a void function returns from it on failure, and the test is marked failed.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// An old firm: clients (one with an impossible date), receipts with currency, an archived
// client, a table and a field the catalogue does not know, letters and a template.
void writeOldFirm(const QString &root)
{
    // ANCIEN_CHAMP is the field the new catalogue does not know. The import is expected to name it
    // and leave it out.
    const QList<OldField> clients = {{"NUM_SERIE", pxfAutoInc, 4}, {"NUM_CLIENT", pxfLong, 4}, {"NOM", pxfAlpha, 40},
                                     {"PRENOM", pxfAlpha, 30},     {"DATE_ENTREE", pxfDate, 4}, {"ANCIEN_CHAMP", pxfAlpha, 10}};
    // The names are Windows-1252 bytes, which the checks below expect to read back as accented
    // text. Client 3 has day 4000000, the impossible date its row is rejected for. The header
    // counter 57 is above the greatest NUM_SERIE, 9.
    QVERIFY(writeOldTable(root + "/TABLES/CLIENTS/CLIENTS.DB", clients,
                          {{qint64(3), qint64(1), QByteArray("L\xC9V\xCA" "QUE \x8C" "UVR\xC9"), QByteArray("H\xE9l\xE8ne"),
                            qint64(oldDay(QDate(1998, 3, 14))), QByteArray("x")},
                           {qint64(5), qint64(2), QByteArray("M\xDCLLER"), QByteArray("Fran\xE7ois"), QVariant(), QVariant()},
                           {qint64(9), qint64(3), QByteArray("FAUX"), QByteArray("Date"), qint64(4000000), QVariant()}},
                          57));
    // The folder and file names are written in a different case for each table. The summary still
    // expects all three tables to be found.
    const QList<OldField> receipts = {{"NUM_SERIE", pxfAutoInc, 4}, {"ECHEANCE", pxfDate, 4},    {"NUM_COMPTE", pxfAlpha, 8},
                                      {"TOTAL_CIE", pxfCurrency, 8}, {"PAYE", pxfCurrency, 8}, {"DATE_REG", pxfTimestamp, 8}};
    // Day number × 86,400,000 ms per day, plus 52,200,000 ms for 14:30, which is the date and time
    // the import must give back.
    const double regMs = double(oldDay(QDate(2004, 6, 30))) * 86400000.0 + (14 * 3600 + 30 * 60) * 1000.0;
    // 1234.5678 must keep four decimals, 0.1 + 0.2 must come back as exactly 0.30, and the
    // negative -15.05 must survive. Here the counter 121 equals the greatest NUM_SERIE.
    QVERIFY(writeOldTable(root + "/tables/compta/comptar.db", receipts,
                          {{qint64(120), qint64(oldDay(QDate(2004, 6, 1))), QByteArray("41100001"), 1234.5678, 0.1 + 0.2, regMs},
                           {qint64(121), qint64(oldDay(QDate(2004, 7, 1))), QByteArray("41100002"), -15.05, QVariant(), QVariant()}},
                          121));
    // The archive has the same layout as CLIENTS and no counter, and is expected under
    // archive_clients.
    QVERIFY(writeOldTable(root + "/Archives/Clients/Clients.DB", clients,
                          {{qint64(1), qint64(40), QByteArray("ANCIEN"), QByteArray("Andr\xE9"), QVariant(), QVariant()}}));
    // VIEUX.DB has no matching table in the clients base, so the import is expected to report it
    // as unknown.
    QVERIFY(writeOldTable(root + "/TABLES/CLIENTS/VIEUX.DB", {{"A", pxfAlpha, 4}}, {{QByteArray("a")}}));
    // One template and one letter, the two files the summary expects to be copied.
    writeFile(root + "/Courriers/Modeles/Relance.docx", "modèle");
    writeFile(root + "/Courriers/00001/Courrier 1.docx", "courrier");
}

}  // namespace

class TestParadoxImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void oldTablesAreImported()
    {
        QTemporaryDir old;
        writeOldFirm(old.path());
        TestFirm firm;
        // Runs the import from the old folder into the new firm's data root. QVERIFY2 prints both
        // output streams if the exit code is not 0.
        const support::AdminRun run = support::runAdmin({QStringLiteral("import-paradox"), old.path(), firm.dataRoot()});
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));

        // The summary per table, the unknown table and field, the row with an impossible date.
        QVERIFY2(run.out.contains(QStringLiteral("clients.CLIENTS : 3 lue(s), 2 écrite(s), 1 rejetée(s)")), qPrintable(run.out));
        QVERIFY2(run.out.contains(QStringLiteral("compta.COMPTAR : 2 lue(s), 2 écrite(s), 0 rejetée(s)")), qPrintable(run.out));
        QVERIFY2(run.out.contains(QStringLiteral("archive_clients.CLIENTS : 1 lue(s), 1 écrite(s), 0 rejetée(s)")), qPrintable(run.out));
        QVERIFY2(run.out.contains(QStringLiteral("champ(s) inconnu(s), non importé(s) : ANCIEN_CHAMP")), qPrintable(run.out));
        QVERIFY2(run.out.contains(QStringLiteral("rejet ligne 3 : date impossible (4000000) dans DATE_ENTREE")), qPrintable(run.out));
        QVERIFY2(run.out.contains(QStringLiteral("TABLES/CLIENTS/VIEUX.DB : table inconnue de la base clients")), qPrintable(run.out));
        QVERIFY2(run.out.contains(QStringLiteral("Courriers et modèles : 2 fichier(s) copié(s).")), qPrintable(run.out));
        QVERIFY2(run.out.contains(QStringLiteral("Contrôle du cabinet : aucune anomalie.")), qPrintable(run.out));

        // The firm's database is opened only after the import has finished.
        store::Database db(firm.dataRoot());
        QCOMPARE(db.scalar(QStringLiteral("SELECT NOM FROM clients.CLIENTS WHERE NUM_CLIENT = 1")).toString(),
                 QStringLiteral("LÉVÊQUE ŒUVRÉ"));
        QCOMPARE(db.scalar(QStringLiteral("SELECT PRENOM FROM clients.CLIENTS WHERE NUM_CLIENT = 2")).toString(),
                 QStringLiteral("François"));
        QCOMPARE(store::dateFromStorage(db.scalar(QStringLiteral("SELECT DATE_ENTREE FROM clients.CLIENTS WHERE NUM_CLIENT = 1"))),
                 QDate(1998, 3, 14));
        // Client 2's date was null in the old table and stays null.
        QVERIFY(db.scalar(QStringLiteral("SELECT DATE_ENTREE FROM clients.CLIENTS WHERE NUM_CLIENT = 2")).isNull());
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM clients.CLIENTS WHERE NUM_CLIENT = 3")).toInt(), 0);
        QCOMPARE(db.scalar(QStringLiteral("SELECT PRENOM FROM archive_clients.CLIENTS WHERE NUM_CLIENT = 40")).toString(),
                 QStringLiteral("André"));

        // Money units are ten-thousandths, so 1234.5678 gives 12345678, 0.30 gives 3000 and -15.05
        // gives -150500.
        QCOMPARE(store::Money::fromDouble(db.scalar(QStringLiteral("SELECT TOTAL_CIE FROM compta.COMPTAR WHERE NUM_SERIE = 120")).toDouble()).units(),
                 std::int64_t(12345678));
        QCOMPARE(store::Money::fromDouble(db.scalar(QStringLiteral("SELECT PAYE FROM compta.COMPTAR WHERE NUM_SERIE = 120")).toDouble()).units(),
                 std::int64_t(3000));
        QCOMPARE(store::Money::fromDouble(db.scalar(QStringLiteral("SELECT TOTAL_CIE FROM compta.COMPTAR WHERE NUM_SERIE = 121")).toDouble()).units(),
                 std::int64_t(-150500));
        QCOMPARE(db.scalar(QStringLiteral("SELECT PAYE FROM compta.COMPTAR WHERE NUM_SERIE = 121")).toDouble(), 0.0);
        QCOMPARE(store::dateTimeFromStorage(db.scalar(QStringLiteral("SELECT DATE_REG FROM compta.COMPTAR WHERE NUM_SERIE = 120"))),
                 QDateTime(QDate(2004, 6, 30), QTime(14, 30)));

        // Counters go on after the old numbers: the header's for the clients (57), the
        // greatest number for the receipts.
        db.exec(QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM) VALUES (10, 'NOUVEAU')"));
        // 58 follows the header's 57, not the greatest imported number, which was 9.
        QCOMPARE(db.scalar(QStringLiteral("SELECT NUM_SERIE FROM clients.CLIENTS WHERE NUM_CLIENT = 10")).toInt(), 58);
        db.exec(QStringLiteral("INSERT INTO compta.COMPTAR (NUM_COMPTE) VALUES ('41100009')"));
        // 122 follows the greatest receipt number, 121.
        QCOMPARE(db.scalar(QStringLiteral("SELECT max(NUM_SERIE) FROM compta.COMPTAR")).toInt(), 122);

        QFile letter(store::DataRoot::resolve(firm.dataRoot(), QStringLiteral("courriers/00001/Courrier 1.docx")));
        QVERIFY(letter.open(QIODevice::ReadOnly));
        // The letter's bytes are copied unchanged.
        QCOMPARE(letter.readAll(), QByteArray("courrier"));
        QVERIFY(QFileInfo::exists(store::DataRoot::resolve(firm.dataRoot(), QStringLiteral("courriers/modeles/Relance.docx"))));

        // A full check of the imported firm must also succeed.
        const support::AdminRun check = support::runAdmin({QStringLiteral("check"), firm.dataRoot()});
        QVERIFY2(check.exitCode == 0, qPrintable(check.out + check.err));
    }

    void refusedIntoAFirmThatHoldsData_data()
    {
        QTest::addColumn<QString>("oldContent");   // what the old folder holds
        QTest::addColumn<bool>("firmHasClients");
        QTest::addColumn<QString>("message");
        // A valid old firm is refused because the target already holds a client.
        QTest::newRow("firm not empty") << "firm" << true << "contient déjà des données";
        // An empty old folder has no Tables folder at all.
        QTest::newRow("not an old firm") << "nothing" << false << "n'a pas de dossier Tables";
    }
    void refusedIntoAFirmThatHoldsData()
    {
        QFETCH(QString, oldContent);
        QFETCH(bool, firmHasClients);
        QFETCH(QString, message);
        QTemporaryDir old;
        if (oldContent == QLatin1String("firm"))
            writeOldFirm(old.path());
        TestFirm firm;
        if (firmHasClients)
            firm.db().exec(QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM) VALUES (7, 'EXISTANT')"));
        const support::AdminRun run = support::runAdmin({QStringLiteral("import-paradox"), old.path(), firm.dataRoot()});
        QVERIFY(run.exitCode != 0);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        store::Database db(firm.dataRoot());
        // Nothing is imported in either case: the client count stays at 1 or 0.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM clients.CLIENTS")).toInt(), firmHasClients ? 1 : 0);
    }
};

QTEST_MAIN(TestParadoxImport)

#include "tst_paradoximport.moc"
