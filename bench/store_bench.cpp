// ardane_bench: times the store on a demo firm of 99,999 clients against the same work
// done by the sqlite3 command-line shell on the same files.
//
//   ardane_bench store [--clients N] [--rows N] [--firm DIR] [--keep] [--server URI]
//
// --clients: size of the demo firm (99,999 at most); --rows: rows of the insertion test
// (100,000); --firm: measure an existing firm instead of making one (it is only read; the
// insertion test writes into scratch databases of the temporary folder); --keep: keep
// the temporary folder and say where it is; --server: also copy the firm to a database of
// that PostgreSQL server (postgresql://user@host:port/[name]) and repeat the store's
// measurements there, in a column beside SQLite's.
//
// The shell has no FR collation (names compared without regard to case or accents): the
// indexes built with it can neither be used by the shell's queries nor updated by its
// inserts. Where our store relies on it, the shell does the nearest work it can (binary
// comparisons, a scratch table whose indexes are binary) and the output says so. The
// shell's times are measured around the process, less the time it takes to start and stop
// an empty shell. Always exits 0; a step that fails prints its error in its row.

#include "Bench.h"
#include "BenchSupport.h"
#include "admin/Demo.h"
#include "clients/RoutinesClients.h"
#include "store/Catalogue.h"
#include "store/Database.h"
#include "store/FirmCopy.h"
#include "store/FirmSetup.h"
#include "store/FrenchText.h"
#include "store/Schema.h"
#include "store/StoreError.h"
#include "store/Table.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace {

using bench::formatMs;
using bench::formatRatio;
using bench::msSince;
using bench::out;
using Shell = bench::SqliteShell;

// Wraps a name in double quotes so it can be used as an SQL identifier.
QString quoted(const QString &name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

// One line of the printed table. A time of -1 stays when that side was not run or failed, and
// print hands it to formatMs as it is.
struct Row {
    QString label;
    double ours = -1;
    double server = -1;   // the same work by the store on PostgreSQL
    double shell = -1;
    QString unit = QStringLiteral("ms");
    QString error;
};

// The rows of the insertion test: plausible clients, the same for both sides.
struct ScratchClients {
    // The order of these 18 names must match the 18 values row() returns, because both insert
    // forms pair them by position.
    QStringList columns{"NUM_CLIENT", "TITRE", "NOM", "PRENOM", "ADRESSE1", "CODE_POSTAL", "VILLE", "PAYS",
                        "NE_LE", "SEXE", "DATE_ENTREE", "DATE_MODIF", "SUIVI_PAR", "SAISI_PAR", "SELECTION",
                        "NUM_CLI_LIE", "NUM_COMPTE", "NUM_DOSSIER"};

    // Builds the same row for a given i on every call, so the store and the shell insert identical
    // data. Example i = 1: number 2, "MME", names[7] "CHEVALIER" + " 1", first name "JEAN", "2 RUE
    // DES LILAS", LYON 69003. The suffix i % 997 spreads the names across many distinct values.
    QVariantList row(int i) const
    {
        static const char *const names[] = {"MARTIN", "LEFÈVRE", "DUBOIS", "GARNIER", "NOËL", "ROUSSEAU", "BENOÎT",
                                            "CHEVALIER", "GUÉRIN", "MÉNARD", "LE GALL", "FAURE", "PERRIN",
                                            "MOREAU", "BARTHÉLEMY", "D'ARCY", "ŒILLET"};
        static const char *const firsts[] = {"HÉLÈNE", "JEAN", "FRANÇOISE", "LUC", "ÉMILIE", "JÉRÔME", "ANAÏS",
                                             "PIERRE", "CHLOÉ", "THIERRY", "INÈS"};
        static const char *const towns[][2] = {{"PARIS", "75015"}, {"LYON", "69003"}, {"NÎMES", "30000"},
                                               {"BESANÇON", "25000"}, {"SAINT-ÉTIENNE", "42000"}, {"RENNES", "35000"}};
        const int n = i + 1;
        const auto &town = towns[i % 6];
        const QDate birth = QDate(1940, 1, 1).addDays((i * 7919) % 25000);
        const QDate entry = QDate(2010, 1, 1).addDays((i * 104729) % 5000);
        return {n,
                i % 2 ? QStringLiteral("MME") : QStringLiteral("M"),
                QString::fromUtf8(names[(i * 7) % 17]) + QLatin1Char(' ') + QString::number(i % 997),
                QString::fromUtf8(firsts[i % 11]),
                QStringLiteral("%1 RUE DES LILAS").arg(i % 150 + 1),
                QString::fromLatin1(town[1]),
                QString::fromUtf8(town[0]),
                QStringLiteral("FR"),
                birth.toString(Qt::ISODate) + QStringLiteral("T00:00:00"),
                i % 2 ? QStringLiteral("F") : QStringLiteral("M"),
                entry.toString(Qt::ISODate),
                entry.toString(Qt::ISODate) + QStringLiteral("T09:30:00"),
                QStringLiteral("ADMIN"),
                QStringLiteral("ADMIN"),
                0,
                n,
                QString::number(41100000 + n),
                n};
    }

    // The statement the store prepares: quoted columns and one '?' per column, in the database
    // given as alias.
    QString insertSql(const QString &database) const
    {
        QStringList cols, marks;
        for (const QString &c : columns) {
            cols << quoted(c);
            marks << QStringLiteral("?");
        }
        return QStringLiteral("INSERT INTO %1.\"CLIENTS\" (%2) VALUES (%3)")
            .arg(database, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    }

    // The shell's version of the insert, with the values written into the text. Strings are quoted
    // by bench::sqlText, and numbers are written through toString. No database is named, so the
    // row goes into the shell's main database.
    QString literalInsert(int i) const
    {
        QStringList values;
        for (const QVariant &v : row(i))
            values << (v.typeId() == QMetaType::QString ? bench::sqlText(v.toString()) : v.toString());
        QStringList cols;
        for (const QString &c : columns)
            cols << quoted(c);
        return QStringLiteral("INSERT INTO \"CLIENTS\" (%1) VALUES (%2);\n")
            .arg(cols.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
    }
};

// The order a cursor opens a table in, written for the shell (binary comparisons).
QString shellOrder(const store::Table &t)
{
    QStringList parts;
    for (const QString &f : t.orderFields())
        parts << quoted(f);
    // rowid comes last, so rows equal on every order field still come back in one fixed order.
    parts << QStringLiteral("rowid");
    return parts.join(QStringLiteral(", "));
}

// Runs f the given number of times and keeps the smallest non-negative time. Failed runs (negative
// times) are ignored. It returns -1 if every run fails or runs is 0.
template <typename F>
double bestOf(int runs, F &&f)
{
    double best = -1;
    for (int i = 0; i < runs; ++i) {
        const double t = f();
        if (t >= 0 && (best < 0 || t < best))
            best = t;
    }
    return best;
}

// Each measurement method appends its rows and notes, and print shows them in the order they were
// added. setServerRoot and shell.calibrate must come before the measurements for the PostgreSQL
// column and the shell column to be filled. Every measurement opens its own Database on the root
// it is given.
class Bench
{
public:
    Bench(const QString &root, const QString &work) : m_root(root), m_work(work) {}

    // A copy of the firm on a PostgreSQL server: the store's measurements are repeated on
    // it, in a column of their own.
    void setServerRoot(const QString &root) { m_serverRoot = root; }
    bool hasServer() const { return !m_serverRoot.isEmpty(); }

    std::vector<Row> rows;
    QStringList notes;
    Shell shell;

    // Only the tables whose tag is 0, which the row's label calls start-up tables, are opened.
    // Each run opens a new Database and every Table, best of 3.
    void openEveryTable()
    {
        Row row;
        const store::Catalogue &cat = store::Catalogue::instance();
        std::vector<const store::TableDef *> tables;
        for (const store::TableDef &t : cat.tables())
            if (t.tag == 0)
                tables.push_back(&t);
        row.label = QStringLiteral("Ouverture des %1 tables de démarrage").arg(tables.size());
        const auto openAll = [&](const QString &root) {
            return bestOf(3, [&] {
                QElapsedTimer timer;
                timer.start();
                store::Database db(root);
                std::vector<std::unique_ptr<store::Table>> open;
                for (const store::TableDef *t : tables) {
                    open.push_back(std::make_unique<store::Table>(db, t->database, t->name));
                    open.back()->open();
                }
                const double ms = msSince(timer);
                // The tables are closed after the time is read, so closing them is not counted.
                open.clear();
                return ms;
            });
        };
        // If the SQLite side throws, the server side is not tried and the row carries the error.
        try {
            row.ours = openAll(m_root);
            if (hasServer())
                row.server = openAll(m_serverRoot);
        } catch (const store::StoreError &e) {
            row.error = e.text();
        }

        if (shell.available()) {
            // Each database attached in turn; each table's ids read in its order, then its
            // first row, as a cursor does.
            store::Database db(m_root);
            // The statements are grouped by database, so each file is attached once. The cursor
            // order comes from a store Table built on the same definition.
            std::map<QString, QStringList> byDatabase;
            for (const store::TableDef *t : tables) {
                store::Table cursor(db, t->database, t->name);
                const QString name = t->database + QLatin1Char('.') + quoted(t->name);
                byDatabase[t->database] << QStringLiteral("SELECT rowid FROM %1 ORDER BY %2;\n"
                                                          "SELECT * FROM %1 ORDER BY %2 LIMIT 1;\n")
                                               .arg(name, shellOrder(cursor));
            }
            // The result rows are sent to /dev/null, so they are not written back to this process.
            QString script = QStringLiteral(".output /dev/null\n");
            for (const auto &[database, statements] : byDatabase) {
                // Each database is detached after its statements, so only one is attached at a
                // time.
                script += QStringLiteral("ATTACH %1 AS \"%2\";\n").arg(bench::sqlText(db.databaseFile(database)), database);
                script += statements.join(QString());
                script += QStringLiteral("DETACH \"%1\";\n").arg(database);
            }
            QString error;
            // error keeps the message of the last failed run. It becomes the row's error only if
            // all three runs fail.
            row.shell = bestOf(3, [&] { return shell.run(script, QStringLiteral(":memory:"), &error); });
            if (row.shell < 0)
                row.error = error;
            notes << QStringLiteral("Ouverture : le shell lit les identifiants de chaque table dans l'ordre du "
                                    "curseur et sa première ligne ; ordre binaire (sans collation FR), donc trié "
                                    "sans index pour les champs texte.");
        }
        rows.push_back(row);
    }

    void locateByNamePrefix()
    {
        // Ten prefixes run three times each give the 30 searches that are averaged.
        static const QStringList prefixes = {"MAR", "DUB", "LEF", "GAR", "ROU", "BER", "PET", "MOR", "FAU", "LEG"};
        constexpr int Repeats = 3;
        Row row;
        row.label = QStringLiteral("Recherche d'un client par début de nom (moyenne de %1)").arg(prefixes.size() * Repeats);
        const auto locateAll = [&](const QString &root) {
            store::Database db(root);
            store::Table clients(db, QStringLiteral("clients"), QStringLiteral("CLIENTS"));
            clients.setIndexName(QStringLiteral("NOM;PRENOM"));
            clients.open();
            QElapsedTimer timer;
            timer.start();
            for (int r = 0; r < Repeats; ++r)
                for (const QString &prefix : prefixes) {
                    // The search ignores case and accepts a partial key. Its result is checked
                    // with startsWithFrench on the NOM found. A miss records the prefix as an
                    // error, and timing goes on.
                    const bool found = clients.locate(QStringLiteral("NOM"), prefix,
                                                      store::Table::CaseInsensitive | store::Table::PartialKey);
                    if (!found || !store::startsWithFrench(clients.text(QStringLiteral("NOM")), prefix))
                        row.error = QStringLiteral("préfixe %1 introuvable").arg(prefix);
                }
            // The average time per search, in ms.
            return msSince(timer) / (prefixes.size() * Repeats);
        };
        try {
            row.ours = locateAll(m_root);
            if (hasServer())
                row.server = locateAll(m_serverRoot);
        } catch (const store::StoreError &e) {
            row.error = e.text();
        }

        if (shell.available()) {
            QString script = QStringLiteral(".output /dev/null\nATTACH %1 AS clients;\n")
                                 .arg(bench::sqlText(store::Database(m_root).databaseFile(QStringLiteral("clients"))));
            for (int r = 0; r < Repeats; ++r)
                for (const QString &prefix : prefixes)
                    script += QStringLiteral("SELECT rowid, NOM FROM clients.CLIENTS WHERE NOM >= %1 AND NOM < %2 "
                                             "ORDER BY NOM, PRENOM, rowid LIMIT 1;\n")
                                  .arg(bench::sqlText(prefix), bench::sqlText(prefix + QChar(0xFFFF)));
            QString error;
            const double total = shell.run(script, QStringLiteral(":memory:"), &error);
            // The shell's total is averaged over the same 30 searches. -1 stays when the script
            // fails.
            row.shell = total < 0 ? -1 : total / (prefixes.size() * Repeats);
            if (total < 0)
                row.error = error;
            notes << QStringLiteral("Recherche : le shell compare en binaire (majuscules exactes) et ne peut pas se "
                                    "servir des index NOM, construits avec la collation FR : il parcourt la table.");
        }
        rows.push_back(row);
    }

    void scrollClients()
    {
        Row row;
        // Reset at the start of each run. The label below therefore shows the count of the last
        // side scrolled.
        int count = 0;
        const auto scrollAll = [&](const QString &root) {
            store::Database db(root);
            store::Table clients(db, QStringLiteral("clients"), QStringLiteral("CLIENTS"));
            clients.setIndexName(QStringLiteral("NOM;PRENOM"));
            clients.open();
            qint64 letters = 0;
            count = 0;
            QElapsedTimer timer;
            timer.start();
            // Each step reads NOM. A total of zero letters means no name was read, and it is
            // reported as an error.
            for (bool more = clients.first(); more; more = clients.next()) {
                letters += clients.text(QStringLiteral("NOM")).size();
                ++count;
            }
            if (letters == 0)
                row.error = QStringLiteral("aucun nom lu");
            return msSince(timer);
        };
        try {
            row.ours = scrollAll(m_root);
            if (hasServer())
                row.server = scrollAll(m_serverRoot);
        } catch (const store::StoreError &e) {
            row.error = e.text();
        }
        row.label = QStringLiteral("Parcours des %1 clients dans l'ordre NOM;PRENOM").arg(count);
        // A copy of the row, sharing the store's times, beside which the shell reads whole rows.
        // Its error is cleared so it gets only the shell's own error.
        Row whole = row;
        whole.label = QStringLiteral("  le même, le shell lisant les lignes entières");
        whole.error.clear();
        if (shell.available()) {
            const QString file = bench::sqlText(store::Database(m_root).databaseFile(QStringLiteral("clients")));
            const auto scroll = [&](const QString &columns, Row &r) {
                const QString script = QStringLiteral(".output /dev/null\nATTACH %1 AS clients;\n"
                                                      "SELECT %2 FROM clients.CLIENTS ORDER BY NOM, PRENOM, rowid;\n")
                                           .arg(file, columns);
                QString error;
                // Best of 2 runs of the same script.
                r.shell = bestOf(2, [&] { return shell.run(script, QStringLiteral(":memory:"), &error); });
                if (r.shell < 0)
                    r.error = error;
            };
            scroll(QStringLiteral("NOM"), row);
            scroll(QStringLiteral("*"), whole);
            notes << QStringLiteral("Parcours : le shell trie NOM, PRENOM en binaire, sans index, et lit NOM seul "
                                    "ou la ligne entière ; le curseur lit chaque ligne entière, par pages de 128.");
        }
        rows.push_back(row);
        rows.push_back(whole);
    }

    // Each store variant writes into its own scratch alias, so the second one does not find the
    // first one's rows. The timer starts after the schema is created and stops after the commit.
    // The row count is checked afterwards, outside the timing.
    void insertRows(int count)
    {
        const ScratchClients scratch;
        // Each variant writes into a scratch database of its own holding the client tables.
        const auto ours = [&](const QString &alias, bool preparedOnce, QString *error) -> double {
            try {
                store::Database db(m_root);
                // The alias's file is placed in the work folder, so the firm itself is not
                // written.
                db.aliases().registerAliasAt(alias, m_work + QLatin1Char('/') + alias);
                store::Schema::createDatabase(db, QStringLiteral("clients"), alias);
                const QString sql = scratch.insertSql(alias);
                QElapsedTimer timer;
                timer.start();
                store::Transaction tx(db, {alias});
                if (preparedOnce) {
                    // Values are bound by position, in the order of columns, then the statement
                    // runs. Any failure throws, and the lambda turns it into -1 with an error.
                    QSqlQuery q(db.connection());
                    if (!q.prepare(sql))
                        throw store::StoreError(store::StoreError::Engine, q.lastError().text());
                    for (int i = 0; i < count; ++i) {
                        for (const QVariant &v : scratch.row(i))
                            q.addBindValue(v);
                        if (!q.exec())
                            throw store::StoreError(store::StoreError::Engine, q.lastError().text());
                    }
                } else {
                    for (int i = 0; i < count; ++i)
                        db.exec(sql, scratch.row(i));
                }
                tx.commit();
                const double ms = msSince(timer);
                // A count different from the rows asked for is reported as an error, while the
                // time is kept.
                const int written = db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1.CLIENTS").arg(alias)).toInt();
                if (written != count)
                    *error = QStringLiteral("%1 lignes écrites").arg(written);
                return ms;
            } catch (const store::StoreError &e) {
                *error = e.text();
                return -1;
            }
        };

        Row perCall, once;
        perCall.label = QStringLiteral("Insertion de %1 clients en une transaction").arg(count);
        once.label = QStringLiteral("  la même, requête préparée une seule fois");
        perCall.ours = ours(QStringLiteral("brouillon"), false, &perCall.error);
        once.ours = ours(QStringLiteral("brouillon2"), true, &once.error);

        if (shell.available()) {
            // The same table in the shell's own file, its indexes binary since the shell has
            // no FR collation; the statements are read from a file, values written in them.
            const store::TableDef *def = store::Catalogue::instance().table(QStringLiteral("clients"), QStringLiteral("CLIENTS"));
            // Builds the client table with its indexes, minus " COLLATE FR", which the shell
            // lacks.
            QString schema = store::Schema::createTableSql(*def, QStringLiteral("main")) + QStringLiteral(";\n");
            for (const QString &ix : store::Schema::createIndexSql(*def, QStringLiteral("main")))
                schema += QString(ix).remove(QStringLiteral(" COLLATE FR")) + QStringLiteral(";\n");
            const QString file = m_work + QStringLiteral("/brouillon_sqlite3.sqlite");
            const QString sqlFile = m_work + QStringLiteral("/insertions.sql");
            QFile f(sqlFile);
            QString error;
            double shellMs = -1;
            if (f.open(QIODevice::WriteOnly)) {
                // One BEGIN/COMMIT around every insert, matching the store's single transaction.
                QByteArray text = "BEGIN;\n";
                for (int i = 0; i < count; ++i)
                    text += scratch.literalInsert(i).toUtf8();
                text += "COMMIT;\n";
                f.write(text);
                f.close();
                // The schema is created first and its time is discarded. Only the .read of the
                // inserts is timed, and it runs only if the schema succeeded.
                if (shell.run(schema, file, &error) >= 0)
                    shellMs = shell.run(QStringLiteral(".read %1\n").arg(bench::sqlText(sqlFile)), file, &error);
            } else {
                error = f.errorString();
            }
            // The one shell time is shown beside both store variants.
            perCall.shell = once.shell = shellMs;
            if (shellMs < 0)
                perCall.error = error;
            notes << QStringLiteral("Insertion : le magasin lie les valeurs de chaque ligne dans une table aux index "
                                    "FR, par db.exec (qui garde préparées les requêtes d'écriture) puis par une requête QtSql "
                                    "préparée une fois ; le shell lit un fichier SQL aux valeurs écrites dans le "
                                    "texte, dans une table aux index binaires.");
        }
        rows.push_back(perCall);
        rows.push_back(once);
    }

    // The client routines a user waits for: the similar-name check and the free-number
    // search on the whole firm, and renumbering a client with 10,000 accounting lines.
    // The renumbering changes the firm, so it runs only on the benchmark's own firm.
    void clientRoutines(bool ownFirm)
    {
        store::Database db(m_root);
        std::unique_ptr<store::Database> server;
        if (hasServer())
            server = std::make_unique<store::Database>(m_serverRoot);
        // Times work on the firm, best of the given number of runs, and on the server copy as well
        // unless onServer is false. Each routine gets a row whose shell time stays at -1.
        auto measure = [&](const QString &label, int runs, const std::function<void(store::Database &)> &work,
                           bool onServer = true) {
            Row row;
            row.label = label;
            const auto time = [&](store::Database &on) {
                return bestOf(runs, [&] {
                    QElapsedTimer timer;
                    timer.start();
                    work(on);
                    return msSince(timer);
                });
            };
            try {
                row.ours = time(db);
                if (server && onServer)
                    row.server = time(*server);
            } catch (const store::StoreError &e) {
                row.error = e.text();
            }
            rows.push_back(row);
        };
        // Five runs each of the two read-only routines, on the firm and on the server copy.
        measure(QStringLiteral("Noms proches de DUPONT (soundex)"), 5,
                [&](store::Database &on) { clients::similarClients(on, QStringLiteral("DUPONT")); });
        measure(QStringLiteral("Premier numéro de client libre"), 5,
                [&](store::Database &on) { clients::firstFreeClientNumber(on); });
        // On a firm given by --firm, stop here: it is only read.
        if (!ownFirm)
            return;
        // Number 99999 is freed first: the demo firm uses every number.
        db.exec(QStringLiteral("DELETE FROM clients.CLIENTS WHERE NUM_CLIENT = 99999"));
        // Its account row goes too, so that client 1 can take number 99999.
        db.exec(QStringLiteral("DELETE FROM compta.NCOMPTE WHERE NUM_COMPTE = '41199999'"));
        {
            // 10,000 payment lines on account 41100001, written in one transaction before the
            // timing. They are the accounting lines the row's label counts.
            store::Transaction tx(db, {QStringLiteral("compta")});
            for (int i = 0; i < 10000; ++i)
                db.exec(QStringLiteral("INSERT INTO compta.PAIEMENT (NUM_COMPTE, DEBIT, CREDIT, MONTANT) VALUES ('41100001', 0, 10, 10)"));
            tx.commit();
        }
        // Runs once and only on SQLite, because it changes the firm, and the server copy was made
        // before these writes.
        measure(QStringLiteral("Renumérotation d'un client (10 000 lignes comptables)"), 1,
                [&](store::Database &on) { clients::RenumberClient(on, 1, 99999); }, false);
        notes << QStringLiteral("Routines clients : mesurées seules, sans équivalent dans le shell.");
    }

    void print(const QString &title)
    {
        int width = 0;
        for (const Row &r : rows)
            width = std::max(width, int(r.label.size()));
        // The widest label plus 2 sets the first column. The dash line adds 12 + 12 + 16 = 40 for
        // the other columns, and 12 more when the PostgreSQL column is shown, giving 52.
        width += 2;
        out() << "\n" << title << "\n\n";
        const bool server = hasServer();
        out() << QStringLiteral("Opération").leftJustified(width) << QStringLiteral("Ardane").rightJustified(12);
        if (server)
            out() << QStringLiteral("PostgreSQL").rightJustified(12);
        out() << QStringLiteral("sqlite3").rightJustified(12) << QStringLiteral("Ardane/sqlite3").rightJustified(16)
              << "\n";
        out() << QString(width + (server ? 52 : 40), QLatin1Char('-')) << "\n";
        for (const Row &r : rows) {
            out() << r.label.leftJustified(width) << formatMs(r.ours).rightJustified(12);
            if (server)
                out() << formatMs(r.server).rightJustified(12);
            // The ratio is taken from the store's SQLite time and the shell's time.
            out() << formatMs(r.shell).rightJustified(12) << formatRatio(r.ours, r.shell).rightJustified(16) << "\n";
            if (!r.error.isEmpty())
                out() << "    erreur : " << r.error << "\n";
        }
        out() << "\n";
        for (const QString &n : notes)
            out() << "- " << n << "\n";
        out() << Qt::flush;
    }

private:
    QString m_root;
    QString m_work;
    QString m_serverRoot;
};

int runBench(const QStringList &args)
{
    // "--clients" is clamped between 1 and admin::MaxDemoClients, and "--rows" is raised to at
    // least 1. "--firm" becomes an absolute path. Unknown arguments are skipped.
    int clients = admin::MaxDemoClients;
    int inserted = 100000;
    bool keep = false;
    QString existing;
    QString serverUri;
    for (int i = 0; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--clients") && i + 1 < args.size())
            clients = std::clamp(args.at(++i).toInt(), 1, admin::MaxDemoClients);
        else if (args.at(i) == QLatin1String("--rows") && i + 1 < args.size())
            inserted = std::max(1, args.at(++i).toInt());
        else if (args.at(i) == QLatin1String("--firm") && i + 1 < args.size())
            existing = QDir(args.at(++i)).absolutePath();
        else if (args.at(i) == QLatin1String("--keep"))
            keep = true;
        else if (args.at(i) == QLatin1String("--server") && i + 1 < args.size())
            serverUri = args.at(++i);
    }

    // The temporary folder is made even with --firm, because the scratch databases and the shell's
    // files go there.
    QTemporaryDir work(QDir::tempPath() + QStringLiteral("/ardane-bench-XXXXXX"));
    work.setAutoRemove(!keep);
    const QString root = existing.isEmpty() ? work.path() + QStringLiteral("/cabinet") : existing;
    Bench bench(root, work.path());

    // A new demo firm is made only without --firm. Its creation and its filling are timed apart.
    if (existing.isEmpty()) {
        out() << "Création du cabinet de démonstration (" << clients << " clients) dans " << root << Qt::endl;
        QElapsedTimer timer;
        timer.start();
        store::createFirm(root, store::FirmSetup{});
        const double createMs = msSince(timer);
        admin::DemoResult demo;
        {
            store::Database db(root);
            timer.restart();
            // Progress goes to stderr on one line, rewritten by each '\r'.
            demo = admin::fillDemoFirm(db, clients, [](int done, int total) {
                std::fprintf(stderr, "\r  %d / %d clients", done, total);
            });
            std::fprintf(stderr, "\n");
        }
        // Measured after the block, so the fill time includes closing the connection.
        const double fillMs = msSince(timer);
        out() << QStringLiteral("  cabinet vide : %1 ; remplissage : %2 (%3 clients, %4 polices, %5 membres de "
                                "famille, %6 comptes bancaires)")
                     .arg(formatMs(createMs), formatMs(fillMs))
                     .arg(demo.clients)
                     .arg(demo.policies)
                     .arg(demo.familyMembers)
                     .arg(demo.bankAccounts)
              << Qt::endl;
    } else {
        out() << "Cabinet existant : " << root << Qt::endl;
    }

    // The same firm copied to a database of its own on the PostgreSQL server.
    store::ServerSettings server;
    const QString serverRoot = work.path() + QStringLiteral("/cabinet-postgresql");
    if (!serverUri.isEmpty()) {
        QString error;
        server = store::ServerSettings::fromUri(serverUri, &error);
        if (!error.isEmpty()) {
            out() << "Serveur : " << error << Qt::endl;
            // A URI that cannot be read ends the run here, with 1, before any measurement.
            return 1;
        }
        // With no name in the URI, the database is named after the process id, so each run gets
        // its own.
        if (server.name.isEmpty())
            server.name = QStringLiteral("ardane_bench_%1").arg(QCoreApplication::applicationPid());
        out() << "Copie du cabinet sur PostgreSQL (base " << server.name << ")" << Qt::endl;
        QElapsedTimer timer;
        timer.start();
        // Copies every table of the firm to the server and returns the number of rows copied.
        const qint64 copied = store::copyFirm(root, serverRoot, server);
        out() << QStringLiteral("  %1 lignes copiées : %2").arg(copied).arg(formatMs(msSince(timer))) << Qt::endl;
        bench.setServerRoot(serverRoot);
        bench.notes << QStringLiteral("PostgreSQL : les mêmes opérations du magasin sur une copie du cabinet (%1) ; "
                                      "l'insertion dans des bases de brouillon et la renumérotation ne s'y font pas.")
                           .arg(server.toUri());
    }

    // Calibrated before any shell measurement. The start-up time it finds is shown in the table's
    // title.
    bench.shell.calibrate();
    if (!bench.shell.available())
        bench.notes << QStringLiteral("sqlite3 introuvable : seules les mesures du magasin sont données.");

    // Every read measurement runs before clientRoutines, which deletes client 99999, adds payment
    // lines and renumbers a client.
    bench.openEveryTable();
    bench.locateByNamePrefix();
    bench.scrollClients();
    bench.insertRows(inserted);
    bench.clientRoutines(existing.isEmpty());

    bench.print(QStringLiteral("Ardane : magasin de données face au shell sqlite3 %1 (démarrage du shell, déduit : %2)")
                    .arg(bench.shell.version().isEmpty() ? QStringLiteral("absent") : bench.shell.version(),
                         formatMs(bench.shell.startup())));
    // The server database is dropped unless --keep asks to keep it.
    if (bench.hasServer() && !keep)
        store::dropServerDatabase(serverRoot, server);
    if (keep)
        out() << "Dossier conservé : " << work.path() << Qt::endl;
    return 0;
}

}  // namespace

// Registers the "store" command with runBench as its entry point.
static const bench::Registration registration("store", "magasin de données face au shell sqlite3", runBench);
