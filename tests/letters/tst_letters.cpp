/*
 * Tests creating, editing and deleting client letters and their templates against a temporary
 * firm, both through the letters functions and through the ardo-admin "letter" verb. Each test
 * starts from the state init builds: full rights, client 42, two bookmark definitions and a
 * relance.docx template. Each test then checks both the animation.courriers rows and the files in
 * the letters folder. letterRows flattens the table into pipe-joined strings ordered by serial, so
 * one QCOMPARE checks the whole table. refusal turns a thrown LetterError or StoreError into its
 * text, so a test checks that an action is refused and checks its exact wording together.
 */
#include "letters/LetterFixtures.h"

#include "clients/ClientFollowUp.h"
#include "firm/Session.h"
#include "letters/BlankDocument.h"
#include "letters/DocumentOperations.h"
#include "letters/LetterError.h"
#include "letters/Letters.h"
#include "letters/WordOLE.h"
#include "store/StoreError.h"
#include "support/AdminRun.h"
#include "support/TestData.h"
#include "support/TestFirm.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace letterfixtures;

// Letters and templates of a real firm: files under courriers/, rows of courriers.
class TestLetters : public QObject
{
    Q_OBJECT

private:
    // Rebuilt by init for every test function and released in cleanup, so no rows or files carry
    // over from one test to the next.
    std::unique_ptr<TestFirm> m_firm;
    QString modeles() const { return letters::templatesFolder(m_firm->dataRoot()); }
    QString courriers() const { return letters::lettersFolder(m_firm->dataRoot()); }
    QStringList letterRows();
    // Only LetterError and StoreError are caught; any other exception escapes and fails the test.
    QString refusal(const std::function<void()> &action);

private Q_SLOTS:
    void init();
    void cleanup();
    void newFirmHasTheBlankDocument();
    void letterFromTemplateMergedAndFiled();
    void blankLetterHasNoTemplate();
    void sameNameTheSameDayRefused();
    void sameNameOnAnotherDayIsAnotherLetter();
    void unsoundTemplateFilesNothing();
    void readOnlyUserCannotWrite_data();
    void readOnlyUserCannotWrite();
    void editingWritesBackOnlyCodeAndSituation();
    void deletingRemovesRowThenOwnFileOnly();
    void templates();
    void letterVerb();
    void letterVerbPdf();
    void letterVerbRefusals_data();
    void letterVerbRefusals();
};

QStringList TestLetters::letterRows()
{
    // DOC_ORIG is null for a letter made without a template, and concatenating a null would null
    // the whole line, hence the COALESCE; a blank letter reads as
    // "1|42||42_2026-01-02_note.docx|-1".
    return support::texts(m_firm->db(), QStringLiteral("SELECT NUM || '|' || NUM_CLIENT || '|' || COALESCE(DOC_ORIG, '') || '|' || "
                                                       "DOC_FIN || '|' || ID_GED FROM animation.courriers ORDER BY NUM_SERIE"));
}

QString TestLetters::refusal(const std::function<void()> &action)
{
    try {
        action();
    } catch (const letters::LetterError &e) {
        return e.message();
    } catch (const store::StoreError &e) {
        return e.text();
    }
    // Returned when the action throws nothing, so comparing against an expected message fails and
    // shows that the action went through.
    return QStringLiteral("(accepté)");
}

void TestLetters::init()
{
    // Rights are set to full before the firm exists, so setup and every test run with all rights
    // unless the test itself lowers them.
    firm::session().currentUser = TestFirm::everyRight();
    m_firm = std::make_unique<TestFirm>();
    store::Database &db = m_firm->db();
    // The name's mixed case and accents let the merge tests show NOM is upper-cased to "DÙPONT"
    // while the first name "hélène" comes through unchanged.
    support::sql(db, QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM, PRENOM, TITRE) VALUES (42, 'Dùpont', 'hélène', 'Mme')"));
    // NOM takes the NOM field with format UPPER; CIVILITE takes TITRE through its formula and
    // function, which turns 'Mme' into "Madame" in the merged text.
    support::sql(db, QStringLiteral("INSERT INTO configuration.def_signets (CODE, CHAMPS, FORMAT, FORMULE, FONCTION, DATABASENAME, "
                                    "TABLENAME) VALUES ('NOM', 'NOM', 'UPPER', '', '', 'clients', 'CLIENTS'), "
                                    "('CIVILITE', '', '', 'TITRE', 'TITRE', 'clients', 'CLIENTS')"));
    // The first paragraph holds the bookmarks "civilite" and "NOM" around the placeholder runs "x"
    // and "y", with a space between them. The second paragraph holds a ^clients.prenom^ field. A
    // merge for client 42 must give "Madame DÙPONT\nPrénom : hélène".
    QVERIFY(writeDocx(QDir(modeles()).filePath(QStringLiteral("relance.docx")),
                      {para(bookmark(1, QStringLiteral("civilite"), run(QStringLiteral("x"))) + run(QStringLiteral(" "))
                            + bookmark(2, QStringLiteral("NOM"), run(QStringLiteral("y"))))
                           + para(run(QStringLiteral("Prénom : ^clients.prenom^"))),
                       {}, {}}));
}

void TestLetters::cleanup()
{
    m_firm.reset();
    firm::session().currentUser = TestFirm::everyRight();
}

void TestLetters::newFirmHasTheBlankDocument()
{
    const QString blank = QDir(modeles()).filePath(QStringLiteral("vide.docx"));
    QVERIFY(QFile::exists(blank));
    QCOMPARE(letters::documentText(blank), QString());
    // vide.docx exists and has no text, yet only relance.docx is listed, so the blank document is
    // kept out of the template list.
    QCOMPARE(letters::templateFiles(m_firm->dataRoot()), QStringList{QStringLiteral("relance.docx")});
}

void TestLetters::letterFromTemplateMergedAndFiled()
{
    const QDateTime when(QDate(2026, 12, 13), QTime(23, 59, 59));
    // The template's bytes are read before any letter is made, so the end of the test can prove
    // that merging left the template untouched.
    const QByteArray templateBytes = [&] {
        QFile f(QDir(modeles()).filePath(QStringLiteral("relance.docx")));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const letters::CreatedLetter first = letters::createLetter(m_firm->db(), {QStringLiteral("relance"), QStringLiteral("relance.docx"), {42, {}, 0, 0}}, when);
    QCOMPARE(first.number, 1);
    // The filed name is built as client_date_name.docx from the letter name, the client and the
    // given instant's date.
    QCOMPARE(first.path, QDir(courriers()).filePath(QStringLiteral("42_2026-12-13_relance.docx")));
    QCOMPARE(letters::documentText(first.path), QStringLiteral("Madame DÙPONT\nPrénom : hélène"));
    // A different name on the same day gives a separate letter with the next number, 2; both rows
    // keep relance.docx as their template.
    const letters::CreatedLetter second = letters::createLetter(m_firm->db(), {QStringLiteral("rappel"), QStringLiteral("relance.docx"), {42, {}, 0, 0}}, when);
    QCOMPARE(second.number, 2);
    QCOMPARE(letterRows(), (QStringList{QStringLiteral("1|42|relance.docx|42_2026-12-13_relance.docx|-1"),
                                        QStringLiteral("2|42|relance.docx|42_2026-12-13_rappel.docx|-1")}));
    // The row's date and the file's name come from the same instant.
    QCOMPARE(letters::readLetter(m_firm->db(), first.serial).date, when);
    // The template is read in place and left as it was.
    QFile t(QDir(modeles()).filePath(QStringLiteral("relance.docx")));
    QVERIFY(t.open(QIODevice::ReadOnly));
    QCOMPARE(t.readAll(), templateBytes);
    // Only vide.docx and relance.docx remain in the templates folder: merging writes nothing
    // there.
    QCOMPARE(QDir(modeles()).entryList(QDir::Files).size(), 2);
}

void TestLetters::blankLetterHasNoTemplate()
{
    const letters::CreatedLetter c = letters::createLetter(m_firm->db(), {QStringLiteral("note"), {}, {42, {}, 0, 0}},
                                                           QDateTime(QDate(2026, 1, 2), QTime(8, 0)));
    // With no template the row's template column stays empty and the filed document has no text.
    QCOMPARE(letterRows(), QStringList{QStringLiteral("1|42||42_2026-01-02_note.docx|-1")});
    QCOMPARE(letters::documentText(c.path), QString());
}

void TestLetters::sameNameTheSameDayRefused()
{
    const QDateTime when(QDate(2026, 3, 4), QTime(9, 0));
    letters::createLetter(m_firm->db(), {QStringLiteral("relance"), QStringLiteral("relance.docx"), {42, {}, 0, 0}}, when);
    const QStringList rows = letterRows();
    const QStringList files = QDir(courriers()).entryList(QDir::Files);
    // Checked an hour later on the same day: only the date, not the time, enters the file name, so
    // the name is already taken.
    QVERIFY(letters::letterExists(m_firm->dataRoot(), 42, when.addSecs(3600), QStringLiteral("relance"), QStringLiteral("relance.docx")));
    // From the template or blank, later the same day: the same file name, refused.
    for (const QString &templateFile : {QStringLiteral("relance.docx"), QString()})
        QCOMPARE(refusal([&] {
                     letters::createLetter(m_firm->db(), {QStringLiteral("relance"), templateFile, {42, {}, 0, 0}}, when.addSecs(3600));
                 }),
                 QStringLiteral("Nom de fichier existant. Veuillez le modifier"));
    // Both refusals left the table and the letters folder exactly as they were after the first
    // letter.
    QCOMPARE(letterRows(), rows);
    QCOMPARE(QDir(courriers()).entryList(QDir::Files), files);
}

void TestLetters::sameNameOnAnotherDayIsAnotherLetter()
{
    letters::createLetter(m_firm->db(), {QStringLiteral("relance"), QStringLiteral("relance.docx"), {42, {}, 0, 0}}, QDateTime(QDate(2026, 3, 4), QTime(9, 0)));
    letters::createLetter(m_firm->db(), {QStringLiteral("relance"), QStringLiteral("relance.docx"), {42, {}, 0, 0}}, QDateTime(QDate(2026, 3, 5), QTime(9, 0)));
    // On the next day the date in the file name differs, so the same name files a second letter
    // numbered 2.
    QCOMPARE(letterRows(), (QStringList{QStringLiteral("1|42|relance.docx|42_2026-03-04_relance.docx|-1"),
                                        QStringLiteral("2|42|relance.docx|42_2026-03-05_relance.docx|-1")}));
    QCOMPARE(QDir(courriers()).entryList(QDir::Files).size(), 2);
}

void TestLetters::unsoundTemplateFilesNothing()
{
    QFile bad(QDir(modeles()).filePath(QStringLiteral("casse.docx")));
    QVERIFY(bad.open(QIODevice::WriteOnly));
    // The file starts like a zip archive but is not one, so it cannot be read as a docx.
    bad.write("PK\x03\x04 pas vraiment un zip");
    bad.close();
    const QString message = refusal([&] {
        letters::createLetter(m_firm->db(), {QStringLiteral("essai"), QStringLiteral("casse.docx"), {42, {}, 0, 0}}, QDateTime::currentDateTime());
    });
    // The refusal names the faulty template between guillemets; the whole message is printed if
    // the check fails.
    QVERIFY2(message.contains(QStringLiteral("« casse.docx »")), qPrintable(message));
    // A failed merge leaves neither a row nor a file behind.
    QCOMPARE(letterRows(), QStringList());
    QCOMPARE(QDir(courriers()).entryList(QDir::Files), QStringList());
    // A template name leading out of the templates folder is refused the same way.
    QCOMPARE(refusal([&] {
                 letters::createLetter(m_firm->db(), {QStringLiteral("essai"), QStringLiteral("../../tables/x.docx"), {42, {}, 0, 0}},
                                       QDateTime::currentDateTime());
             }),
             QStringLiteral("Le nom de maquette « ../../tables/x.docx » n'est pas valide."));
}

void TestLetters::readOnlyUserCannotWrite_data()
{
    // 0 creates, 1 edits and 2 deletes; each is tried in turn by a read-only user.
    QTest::addColumn<int>("action");
    QTest::newRow("create") << 0;
    QTest::newRow("edit") << 1;
    QTest::newRow("delete") << 2;
}

void TestLetters::readOnlyUserCannotWrite()
{
    QFETCH(int, action);
    const letters::CreatedLetter c = letters::createLetter(m_firm->db(), {QStringLiteral("relance"), QStringLiteral("relance.docx"), {42, {}, 0, 0}},
                                                           QDateTime(QDate(2026, 5, 6), QTime(7, 0)));
    // Taken after the letter is created under full rights, to prove the refused action changed no
    // row.
    const QStringList before = support::snapshot(m_firm->db(), {"animation.courriers"});
    firm::CurrentUser reader = TestFirm::everyRight();
    // Only the clients access level is lowered; that alone blocks create, edit and delete alike.
    reader.clients = firm::AccessLevel::ReadOnly;
    firm::session().currentUser = reader;
    const QString message = refusal([&] {
        if (action == 0)
            letters::createLetter(m_firm->db(), {QStringLiteral("autre"), {}, {42, {}, 0, 0}}, QDateTime::currentDateTime());
        else if (action == 1)
            letters::updateLetter(m_firm->db(), c.serial, QStringLiteral("X"), QStringLiteral("Y"));
        else
            clients::deleteLetter(m_firm->db(), int(c.serial));
    });
    // All three actions give the same rights message.
    QCOMPARE(message, QStringLiteral("Vos droits d'accès au fichier clients ne permettent pas cette opération."));
    QCOMPARE(support::snapshot(m_firm->db(), {"animation.courriers"}), before);
    // The letter's file survives a refused delete, and no new file appears after a refused create.
    QVERIFY(QFile::exists(c.path));
    QCOMPARE(QDir(courriers()).entryList(QDir::Files).size(), 1);
}

void TestLetters::editingWritesBackOnlyCodeAndSituation()
{
    const letters::CreatedLetter c = letters::createLetter(m_firm->db(), {QStringLiteral("relance"), QStringLiteral("relance.docx"), {42, {}, 0, 0}},
                                                           QDateTime(QDate(2026, 5, 6), QTime(7, 0)));
    // Only the code and the situation are passed; the checks below show the number, date, file
    // names and path stay as createLetter set them.
    letters::updateLetter(m_firm->db(), c.serial, QStringLiteral("REL1"), QStringLiteral("envoyé"));
    const letters::LetterRow r = letters::readLetter(m_firm->db(), c.serial);
    QCOMPARE(r.code, QStringLiteral("REL1"));
    QCOMPARE(r.sit, QStringLiteral("envoyé"));
    QCOMPARE(r.number, 1);
    QCOMPARE(r.date, QDateTime(QDate(2026, 5, 6), QTime(7, 0)));
    QCOMPARE(r.docFin, QStringLiteral("42_2026-05-06_relance.docx"));
    QCOMPARE(r.docOrig, QStringLiteral("relance.docx"));
    // letterPath rebuilds the filed path from the stored row, matching what createLetter returned.
    QCOMPARE(letters::letterPath(m_firm->dataRoot(), r), c.path);
}

void TestLetters::deletingRemovesRowThenOwnFileOnly()
{
    const letters::CreatedLetter c = letters::createLetter(m_firm->db(), {QStringLiteral("relance"), QStringLiteral("relance.docx"), {42, {}, 0, 0}},
                                                           QDateTime(QDate(2026, 5, 6), QTime(7, 0)));
    clients::deleteLetter(m_firm->db(), int(c.serial));
    QCOMPARE(letterRows(), QStringList());
    // The delete removes both the row and the letter's own file.
    QVERIFY(!QFile::exists(c.path));

    // A row whose name leads out of courriers/ loses its row; the file it names stays.
    const QString outside = QDir(m_firm->dataRoot()).filePath(QStringLiteral("garder.docx"));
    QVERIFY(writeDocx(outside, {para(run(QStringLiteral("x"))), {}, {}}));
    // Inserted directly, bypassing createLetter, so DOC_FIN can point one level above the letters
    // folder.
    support::sql(m_firm->db(), QStringLiteral("INSERT INTO animation.courriers (NUM, NUM_CLIENT, DATE, DOC_FIN, ID_GED) VALUES "
                                              "(1, 42, '2026-05-06T07:00:00', '../garder.docx', -1)"));
    // After the first delete the table held no row, so the highest serial is the row just
    // inserted.
    const qint64 serial = m_firm->db().scalar(QStringLiteral("SELECT MAX(NUM_SERIE) FROM animation.courriers")).toLongLong();
    clients::deleteLetter(m_firm->db(), int(serial));
    QCOMPARE(letterRows(), QStringList());
    // The row is gone, but the file outside courriers/ is not removed.
    QVERIFY(QFile::exists(outside));
}

void TestLetters::templates()
{
    const QString root = m_firm->dataRoot();
    // A template name given without extension still collides with relance.docx.
    QCOMPARE(refusal([&] { letters::createTemplate(root, QStringLiteral("relance"), {}); }),
             QStringLiteral("Nom de fichier existant. Veuillez le modifier"));
    // Giving an existing template copies it under the new name, with the same text.
    const QString copy = letters::createTemplate(root, QStringLiteral("relance 2"), QStringLiteral("relance.docx"));
    QCOMPARE(letters::documentText(copy), letters::documentText(QDir(modeles()).filePath(QStringLiteral("relance.docx"))));
    const QString blank = letters::createTemplate(root, QStringLiteral("Nouvelle_Maquette"), {});
    QCOMPARE(letters::documentText(blank), QString());
    // vide.docx stays out of the list even after new templates are added.
    QCOMPARE(letters::templateFiles(root), (QStringList{QStringLiteral("Nouvelle_Maquette.docx"), QStringLiteral("relance 2.docx"),
                                                        QStringLiteral("relance.docx")}));
    // A name containing "/" is refused before any file is written.
    QCOMPARE(refusal([&] { letters::createTemplate(root, QStringLiteral("../dehors"), {}); }),
             QStringLiteral("Le nom ne peut pas contenir le caractère « / »."));
    letters::deleteTemplate(root, QStringLiteral("relance 2.docx"));
    QCOMPARE(letters::templateFiles(root), (QStringList{QStringLiteral("Nouvelle_Maquette.docx"), QStringLiteral("relance.docx")}));
    // A path leading out of the templates folder is refused, so vide.docx one level up is not
    // reached.
    QCOMPARE(refusal([&] { letters::deleteTemplate(root, QStringLiteral("../vide.docx")); }),
             QStringLiteral("Le nom de maquette « ../vide.docx » n'est pas valide."));
}

void TestLetters::letterVerb()
{
    const QString root = m_firm->dataRoot();
    // The verb files the letter under the current date, so the expected name is built from today's
    // date.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    // The copy is asked for one level above the data root, and the output shows its absolute path.
    const QString output = QDir(m_firm->dataRoot()).filePath(QStringLiteral("../copie.docx"));
    support::AdminRun r = support::runAdmin({QStringLiteral("letter"), root, QStringLiteral("--template"), QStringLiteral("relance"),
                                             QStringLiteral("--client"), QStringLiteral("42"), QStringLiteral("--output"), output});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.exitCode, 0);
    const QString filed = QDir(courriers()).filePath(QStringLiteral("42_%1_relance.docx").arg(today));
    QCOMPARE(r.out, QStringLiteral("Courrier n° 1 du client 42 : %1\nCopie : %2\n").arg(filed, QFileInfo(output).absoluteFilePath()));
    QCOMPARE(letters::documentText(filed), QStringLiteral("Madame DÙPONT\nPrénom : hélène"));
    // The --output copy holds the same merged text as the filed letter.
    QCOMPARE(letters::documentText(output), letters::documentText(filed));
    // Run again the same day: filed under the next free name.
    r = support::runAdmin({QStringLiteral("letter"), root, QStringLiteral("--template"), QStringLiteral("relance.docx"),
                           QStringLiteral("--client"), QStringLiteral("42")});
    QCOMPARE(r.exitCode, 0);
    // Unlike createLetter, which refuses a taken name, the verb files under relance-2. The
    // template is given here with its extension this time.
    QVERIFY2(r.out.contains(QStringLiteral("42_%1_relance-2.docx").arg(today)), qPrintable(r.out));
    QCOMPARE(letterRows().size(), 2);
    // Removed here, as it lies outside the data root.
    QFile::remove(output);
}

void TestLetters::letterVerbPdf()
{
    // The PDF path needs LibreOffice for the conversion and pdftotext to read the result back, so
    // the test is skipped without either.
    if (letters::sofficeProgram().isEmpty() || QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("LibreOffice or pdftotext is not installed");
    QTemporaryDir outside;
    const QString pdf = outside.filePath(QStringLiteral("relance.pdf"));
    const support::AdminRun r = support::runAdmin({QStringLiteral("letter"), m_firm->dataRoot(), QStringLiteral("--template"),
                                                   QStringLiteral("relance"), QStringLiteral("--client"), QStringLiteral("42"),
                                                   QStringLiteral("--output"), pdf, QStringLiteral("--pdf")});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.exitCode, 0);
    QVERIFY2(r.out.endsWith(QStringLiteral("PDF : %1\n").arg(pdf)), qPrintable(r.out));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    // Waits up to 60000 ms for pdftotext to finish.
    QVERIFY(text.waitForFinished(60000));
    const QString pages = QString::fromUtf8(text.readAllStandardOutput());
    QVERIFY2(pages.contains(QStringLiteral("Madame DÙPONT")), qPrintable(pages));
    QVERIFY2(pages.contains(QStringLiteral("Prénom : hélène")), qPrintable(pages));
    // Asking for a PDF still files exactly one letter.
    QCOMPARE(letterRows().size(), 1);
}

void TestLetters::letterVerbRefusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");
    QTest::newRow("no template") << QStringList{QStringLiteral("--client"), QStringLiteral("42")}
                                 << "ardo-admin : indiquez la maquette (--template NOM).\n";
    // Giving both a client and a policy is refused: only one subject is allowed.
    QTest::newRow("two subjects") << QStringList{QStringLiteral("--template"), QStringLiteral("relance"), QStringLiteral("--client"),
                                                 QStringLiteral("42"), QStringLiteral("--policy"), QStringLiteral("P1")}
                                  << "ardo-admin : indiquez le client (--client N), la police (--policy P) ou le sinistre (--claim S), un seul.\n";
    QTest::newRow("unknown template") << QStringList{QStringLiteral("--template"), QStringLiteral("absent"), QStringLiteral("--client"), QStringLiteral("42")}
                                      << "ardo-admin : La maquette « absent » est introuvable.\n";
    QTest::newRow("unknown client") << QStringList{QStringLiteral("--template"), QStringLiteral("relance"), QStringLiteral("--client"), QStringLiteral("7")}
                                    << "ardo-admin : Le client n° 7 n'existe pas.\n";
    QTest::newRow("unknown policy") << QStringList{QStringLiteral("--template"), QStringLiteral("relance"), QStringLiteral("--policy"), QStringLiteral("ZZ")}
                                    << "ardo-admin : La police n° ZZ n'existe pas.\n";
    // Unlike the other "n'existe pas" messages, this one begins in lower case.
    QTest::newRow("unknown claim") << QStringList{QStringLiteral("--template"), QStringLiteral("relance"), QStringLiteral("--claim"), QStringLiteral("S9")}
                                   << "ardo-admin : le sinistre n° S9 n'existe pas.\n";
}

void TestLetters::letterVerbRefusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    // Each row's arguments follow the verb and the data root.
    const support::AdminRun r = support::runAdmin(QStringList{QStringLiteral("letter"), m_firm->dataRoot()} + arguments);
    QCOMPARE(r.err, message);
    // Every refusal exits with code 1 and leaves no row and no file in the letters folder.
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(letterRows(), QStringList());
    QCOMPARE(QDir(courriers()).entryList(QDir::Files), QStringList());
}

QTEST_GUILESS_MAIN(TestLetters)
#include "tst_letters.moc"
