// The merge-code palette: its groups and codes read from def_signets with their examples
// and types, the info balloon, the double click that hands a code to the word processor,
// and one palette per user whatever the number of starts.
#include "shell/SingleInstance.h"
#include "store/Database.h"
#include "support/Screenshots.h"
#include "support/TestFirm.h"
#include "vizezod/PaletteCodes.h"
#include "vizezod/PaletteInstance.h"
#include "vizezod/PaletteWindow.h"
#include "vizezod/ShapeInfo.h"

#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QListWidget>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using vizezod::TFormSignets;
using vizezod::TFrmShapeInfo;

namespace {

// Collects the combo's texts in display order, so a test can compare the whole group list with one
// QStringList.
QStringList itemsOf(QComboBox *box)
{
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    return items;
}

// Same for the code list: row i of the result is row i of the widget, which lets a row be found by
// indexOf on the code name.
QStringList itemsOf(QListWidget *list)
{
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->item(i)->text();
    return items;
}

// The palette program, copied with an Ardo.ini naming the firm beside it: a program file
// of its own, so that its copies meet only each other.
class InstalledPalette
{
public:
    // The program is copied from ARDANE_BUILD_DIR when that is set, else from the test binary's
    // own folder. The ini sets Bases to the firm's data root and leaves Serveur empty. m_ok is
    // chained, so a failed copy, open or empty write leaves isReady() false.
    explicit InstalledPalette(const QString &dataRoot)
    {
        const QString buildDir = qEnvironmentVariable("ARDANE_BUILD_DIR", QCoreApplication::applicationDirPath());
        program = m_dir.filePath(QStringLiteral("vizezod"));
        m_ok = QFile::copy(QDir(buildDir).filePath(QStringLiteral("vizezod")), program);
        QFile ini(m_dir.filePath(QStringLiteral("Ardo.ini")));
        m_ok = m_ok && ini.open(QIODevice::WriteOnly)
               && ini.write(QStringLiteral("[Chemins]\nBases=%1\nServeur=\n").arg(dataRoot).toUtf8()) > 0;
    }
    bool isReady() const { return m_ok; }
    QString program;

private:
    // The copy and its Ardo.ini live in this temporary folder, which QTemporaryDir deletes when
    // the object goes, so every test gets a fresh program path.
    QTemporaryDir m_dir;
    bool m_ok = false;
};

}  // namespace

class TestVizezod : public QObject
{
    Q_OBJECT

private:
    // One firm serves the whole test case. It is made once in initTestCase, and init() resets only
    // its tables.
    std::unique_ptr<TestFirm> m_firm;
    store::Database &db() { return m_firm->db(); }

    // The bound list follows the column order of the INSERT, not the parameter order. FORMULE is
    // always stored empty. An empty tableName makes a computed code; in these tests such codes
    // land in the "Vizezod Calculés" group.
    void addCode(const QString &code, const QString &champs, const QString &format, const QString &tableName,
                 const QString &databaseName = {}, const QString &fonction = {}, const QString &description = {})
    {
        db().exec(QStringLiteral("INSERT INTO configuration.def_signets (CODE, CHAMPS, FORMAT, FORMULE, FONCTION, "
                                 "DESCRIPTION, DATABASENAME, TABLENAME) VALUES (?, ?, ?, '', ?, ?, ?, ?)"),
                  {code, champs, format, fonction, description, databaseName, tableName});
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_firm = std::make_unique<TestFirm>();
    }

    void init()
    {
        // Both tables are emptied and refilled before every test, so each one sees the same eight
        // codes and the same two clients whatever the previous test added.
        db().exec(QStringLiteral("DELETE FROM configuration.def_signets"));
        db().exec(QStringLiteral("DELETE FROM clients.CLIENTS"));
        // Client 7 has a NULL first name and client 8 a NULL date. The balloon expectations match
        // client 7 only, which is why they speak of the first row.
        db().exec(QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM, PRENOM, DATE_ENTREE) VALUES"
                                 " (7, 'Dupont', NULL, '1975-06-30'), (8, 'Martin', 'Léa', NULL)"));
        addCode(QStringLiteral("date_jour"), {}, QStringLiteral("dd/mm/yyyy"), {}, {}, QStringLiteral("DATETIME"),
                QStringLiteral("La date du jour"));
        addCode(QStringLiteral("majuscules"), {}, QStringLiteral("UPPER"), {});
        addCode(QStringLiteral("rien"), {}, QStringLiteral("NO_USE"), {});
        addCode(QStringLiteral("nom_client"), QStringLiteral("NOM"), QStringLiteral("UPPER"), QStringLiteral("clients"),
                QStringLiteral("clients"), {}, QStringLiteral("Le nom du client"));
        addCode(QStringLiteral("prenom_client"), QStringLiteral("PRENOM"), {}, QStringLiteral("clients"),
                QStringLiteral("clients"));
        addCode(QStringLiteral("naissance"), QStringLiteral("DATE_ENTREE"), QStringLiteral("dd/mm/yyyy"),
                QStringLiteral("clients"), QStringLiteral("clients"));
        addCode(QStringLiteral("num_client"), QStringLiteral("NUM_CLIENT"), {}, QStringLiteral("clients"),
                QStringLiteral("clients"));
        addCode(QStringLiteral("num_police"), QStringLiteral("NUM_POLICE"), {}, QStringLiteral("polices"),
                QStringLiteral("polices"));
    }

    void computedCodesShowWhatTheirFormatGives_data()
    {
        // Each row names a code without a table and the example its FORMAT is expected to give.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("example");
        QTest::newRow("dd/mm/yyyy: the sample date") << "date_jour" << "20/04/1980";
        // UPPER on a computed code leaves the sample text as it is, seconds included. dd/mm/yyyy
        // keeps only the date part.
        QTest::newRow("UPPER: the sample date text unchanged") << "majuscules" << "20/04/1980 00:45:24";
        QTest::newRow("NO_USE: nothing") << "rien" << "";
    }
    void computedCodesShowWhatTheirFormatGives()
    {
        QFETCH(QString, code);
        QFETCH(QString, example);
        TFormSignets palette(db());
        palette.load();
        // Right after load() the computed group is selected and listed, as the first entry of the
        // combo.
        QCOMPARE(palette.groupBox()->currentText(), QStringLiteral("Vizezod Calculés"));
        QCOMPARE(itemsOf(palette.codeList()), (QStringList{"date_jour", "majuscules", "rien"}));
        // indexOf returns a qsizetype; the cast gives the int row the palette calls take.
        const int row = int(itemsOf(palette.codeList()).indexOf(code));
        palette.show();
        QVERIFY(QTest::qWaitForWindowExposed(&palette));
        // The balloon is opened directly by row here, without a mouse move. Computed codes have no
        // field, so their Type is expected to be empty.
        palette.showBalloon(row);
        QVERIFY(palette.balloon()->isVisible());
        QCOMPARE(palette.balloon()->valueOf(QStringLiteral("Exemple")), example);
        QCOMPARE(palette.balloon()->valueOf(QStringLiteral("Type")), QString());
    }

    void theGroupsAreTheComputedCodesThenTheTables()
    {
        TFormSignets palette(db());
        palette.load();
        // Computed codes come first, then one group per table name found in def_signets.
        QCOMPARE(itemsOf(palette.groupBox()), (QStringList{"Vizezod Calculés", "clients", "polices"}));
        // The first code of a group is selected.
        QCOMPARE(palette.codeList()->currentRow(), 0);
    }

    void aTablesCodesShowItsFirstRowAndTheirFieldKind_data()
    {
        // Each row gives the example taken from client 7 through the code's FORMAT, and the type
        // name the field is expected to show.
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("example");
        QTest::addColumn<QString>("type");
        QTest::newRow("text, UPPER") << "nom_client" << "DUPONT" << "Chaîne de caractéres";
        QTest::newRow("empty in the first row") << "prenom_client" << "" << "Chaîne de caractéres";
        // DATE_ENTREE '1975-06-30' read through dd/mm/yyyy gives 30/06/1975.
        QTest::newRow("date with its picture") << "naissance" << "30/06/1975" << "Date";
        QTest::newRow("integer") << "num_client" << "7" << "Entier";
    }
    void aTablesCodesShowItsFirstRowAndTheirFieldKind()
    {
        QFETCH(QString, code);
        QFETCH(QString, example);
        QFETCH(QString, type);
        TFormSignets palette(db());
        palette.load();
        palette.groupBox()->setCurrentText(QStringLiteral("clients"));
        // The combo text is set, and the list is also filled explicitly through listGroup, so the
        // test does not depend on the combo's change signal.
        palette.listGroup(QStringLiteral("clients"));
        // The codes are expected in alphabetical order, not in the order init() inserted them.
        QCOMPARE(itemsOf(palette.codeList()), (QStringList{"naissance", "nom_client", "num_client", "prenom_client"}));
        palette.show();
        QVERIFY(QTest::qWaitForWindowExposed(&palette));
        // The mouse on the code's line shows the balloon.
        const int row = int(itemsOf(palette.codeList()).indexOf(code));
        const QRect line = palette.codeList()->visualItemRect(palette.codeList()->item(row));
        QTest::mouseMove(palette.codeList()->viewport(), line.center());
        // QTRY_ is used because the balloon may appear only after the hover is handled by the
        // event loop.
        QTRY_VERIFY(palette.balloon()->isVisible());
        QCOMPARE(palette.balloon()->valueOf(QStringLiteral("Exemple")), example);
        QCOMPARE(palette.balloon()->valueOf(QStringLiteral("Type")), type);
        // The Champs line must match the field stored for that row in the palette's own code list.
        QCOMPARE(palette.balloon()->valueOf(QStringLiteral("Champs")),
                 palette.codes().at(row).champs);
        if (code == QLatin1String("nom_client")) {
            QCOMPARE(palette.balloon()->description(), QStringLiteral("Le nom du client"));
            // Pictures of the palette and its balloon are saved only once, for the nom_client row.
            support::saveScreenshot(&palette, QStringLiteral("palette"));
            support::saveScreenshot(palette.balloon(), QStringLiteral("bulle"));
        }
        // A click on a line hides it.
        QTest::mouseClick(palette.codeList()->viewport(), Qt::LeftButton, {}, line.center());
        QVERIFY(!palette.balloon()->isVisible());
    }

    void theLoginDatabaseIsNeverRead()
    {
        // A code on the LOGIN table of the login database. The palette still lists it, but must
        // leave its example and type empty.
        addCode(QStringLiteral("utilisateur"), QStringLiteral("UTILISATEUR"), {}, QStringLiteral("LOGIN"),
                QStringLiteral("login"));
        const QList<vizezod::PaletteCode> codes = vizezod::paletteCodes(db(), QStringLiteral("LOGIN"));
        QCOMPARE(codes.size(), 1);
        QCOMPARE(codes.first().example, QString());
        QCOMPARE(codes.first().type, QString());
    }

    void theBalloonStaysBesideThePalette_data()
    {
        QTest::addColumn<QRect>("palette");
        QTest::addColumn<QPoint>("at");
        // The balloon's size, 300 × 200, is passed to placement directly in the test below.
        const QSize balloon(300, 200);
        Q_UNUSED(balloon);
        // The screen is 1024 × 768.
        QTest::newRow("to the left, tops aligned") << QRect(824, 100, 200, 400) << QPoint(524, 100);
        // Worked case: 100 − 300 is below 0, so the balloon goes to the palette's right edge, 100
        // + 200 = 300.
        QTest::newRow("no room on the left: to the right") << QRect(100, 100, 200, 400) << QPoint(300, 100);
        // Worked case: at y 600 the balloon would end at 800, past 768. So it rises to 600 − 200 =
        // 400 and keeps the palette's left edge, 824.
        QTest::newRow("past the bottom: above, on the left edge") << QRect(824, 600, 200, 138) << QPoint(824, 400);
    }
    void theBalloonStaysBesideThePalette()
    {
        QFETCH(QRect, palette);
        QFETCH(QPoint, at);
        QCOMPARE(TFrmShapeInfo::placement(palette, QSize(300, 200), QRect(0, 0, 1024, 768)), at);
    }

    void aDoubleClickPutsTheCodeOnTheClipboard_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("text");
        // A field is given as ^table.field^ in lower case. A computed code is given as its bare
        // name.
        QTest::newRow("a field: its keyword") << "clients" << "nom_client" << "^clients.nom^";
        QTest::newRow("a computed code: its name") << "Vizezod Calculés" << "date_jour" << "date_jour";
    }
    void aDoubleClickPutsTheCodeOnTheClipboard()
    {
        QFETCH(QString, group);
        QFETCH(QString, code);
        QFETCH(QString, text);
        // The clipboard is cleared first, so text left by an earlier row cannot satisfy the
        // comparison.
        QGuiApplication::clipboard()->clear();
        TFormSignets palette(db());
        palette.load();
        palette.listGroup(group);
        palette.show();
        QVERIFY(QTest::qWaitForWindowExposed(&palette));
        const int row = int(itemsOf(palette.codeList()).indexOf(code));
        const QPoint at = palette.codeList()->visualItemRect(palette.codeList()->item(row)).center();
        // A click selects the line before the double click, as a real double click begins with
        // one.
        QTest::mouseClick(palette.codeList()->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(palette.codeList()->viewport(), Qt::LeftButton, {}, at);
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), text);
        // Rich text: the same text inside a bookmark named after the code.
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        QVERIFY(data->hasFormat(QStringLiteral("text/rtf")));
        const QByteArray rtf = data->data(QStringLiteral("text/rtf"));
        // The bookmark markers carry the code's name and enclose exactly the plain text. On
        // failure the whole RTF is printed.
        QVERIFY2(rtf.contains(QStringLiteral("{\\*\\bkmkstart %1}%2{\\*\\bkmkend %1}").arg(code, text).toUtf8()),
                 rtf.constData());
    }

    // The rich text as a word processor reads it: LibreOffice turns it into a bookmark of
    // the code's name around the keyword text.
    void theRichTextIsABookmarkForTheWordProcessor()
    {
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        // The test is skipped, not failed, on machines without LibreOffice.
        if (soffice.isEmpty())
            QSKIP("LibreOffice n'est pas installé");
        vizezod::PaletteCode code;
        // The mixed-case name is used to check that both the bookmark name and the keyword come
        // out in lower case.
        code.code = QStringLiteral("Nom_Client");
        code.champs = QStringLiteral("NOM");
        code.tableName = QStringLiteral("clients");
        QTemporaryDir dir;
        QFile rtf(dir.filePath(QStringLiteral("code.rtf")));
        QVERIFY(rtf.open(QIODevice::WriteOnly));
        rtf.write(vizezod::bookmarkRtf(code));
        rtf.close();
        QProcess convert;
        // A profile folder inside the temporary folder keeps the headless conversion away from the
        // user's own LibreOffice profile.
        convert.start(soffice, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(dir.filePath(QStringLiteral("profil"))).toString(),
                                QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("fodt"),
                                QStringLiteral("--outdir"), dir.path(), rtf.fileName()});
        // Up to three minutes are allowed, since a first start with a fresh profile can be slow.
        QVERIFY(convert.waitForFinished(180000));
        QFile document(dir.filePath(QStringLiteral("code.fodt")));
        // If no .fodt was written, LibreOffice's error output becomes the failure message.
        QVERIFY2(document.open(QIODevice::ReadOnly), qPrintable(QString::fromLocal8Bit(convert.readAllStandardError())));
        QVERIFY(document.readAll().contains("<text:bookmark-start text:name=\"nom_client\"/>^clients.nom^"
                                            "<text:bookmark-end text:name=\"nom_client\"/>"));
    }

    void aSecondStartShowsTheFirstWindow()
    {
        // The copy has its own program path, so the single-instance lookup of this test meets only
        // its own copies.
        InstalledPalette installed(m_firm->dataRoot());
        QVERIFY(installed.isReady());
        // This test program holds the first palette of that program file, hidden.
        TFormSignets palette(db());
        // Start::First means this process now owns the palette of that program path. The callback
        // is set after start, and only a second start's request triggers it.
        vizezod::PaletteInstance first(installed.program);
        QCOMPARE(first.start(), vizezod::PaletteInstance::Start::First);
        first.onShowRequested = [&palette] { palette.bringToFront(); };
        // The palette must still be hidden here, so that only the second start can make it
        // visible.
        QVERIFY(!palette.isVisible());

        QProcess second;
        second.start(installed.program, {});
        QVERIFY(second.waitForStarted());
        // It asks the first palette to show itself and ends without a window of its own.
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 30000);
        // A normal exit with code 0 means the second start handed over to the first and did not
        // fail.
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);
        QTRY_VERIFY(palette.isVisible());
    }

    void twoStartsRunOnePaletteThatArdoCloses()
    {
        InstalledPalette installed(m_firm->dataRoot());
        QVERIFY(installed.isReady());
        QProcess first;
        first.start(installed.program, {});
        QVERIFY(first.waitForStarted());
        // The socket path is the program's socket folder plus "/palette", the same name the
        // palette copy listens on.
        const QString socket = shell::SingleInstance::socketFolder(installed.program) + QStringLiteral("/palette");
        // The loop polls until the first copy answers a show request, meaning its listener is
        // ready before the second start.
        QTRY_VERIFY_WITH_TIMEOUT(vizezod::PaletteInstance::askToShow(socket, 500), 30000);

        QProcess second;
        second.start(installed.program, {});
        QVERIFY(second.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(second.state() == QProcess::NotRunning, 30000);
        QCOMPARE(second.exitCode(), 0);
        // The second start ended while the first copy keeps running, so only one palette is left.
        QCOMPARE(first.state(), QProcess::Running);

        // `ardo` at its end: the palette answers and ends.
        QCOMPARE(shell::SingleInstance::askCopiesToClose(installed.program, 15000), 1);
        QTRY_VERIFY_WITH_TIMEOUT(first.state() == QProcess::NotRunning, 30000);
        QCOMPARE(first.exitCode(), 0);
    }
};

// QTEST_MAIN creates the application object the palette windows and the clipboard need, then runs
// every private slot as a test.
QTEST_MAIN(TestVizezod)
#include "tst_vizezod.moc"
