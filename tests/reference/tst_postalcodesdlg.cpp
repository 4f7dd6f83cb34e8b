/*
 * Drives the postal-codes dialog over a sixty-entry town and code list, written to a temporary
 * folder and loaded once. Before each test, init puts the global session in clients mode with
 * total clients access and builds a fresh dialog, which cleanup destroys, so typed text and sort
 * order never carry over between tests. The typing tests show the dialog without a modal loop and
 * read where the grid's current row lands and scrolls. The other tests call the check and choose
 * functions, which open the dialog or a question modally. They answer these through callbacks that
 * support::whenTitled registers before the call, and the flag it returns proves the callback ran.
 */
#include "firm/Session.h"
#include "support/ModalAnswers.h"
#include "reference/ui/PostalCodesDlg.h"
#include "store/Database.h"
#include "store/PostalCodes.h"
#include "store/Table.h"
#include "support/TestFirm.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using reference::PostalCodesDlg;
using firm::AccessLevel;

namespace {

// Some sixty towns: three with several postal codes (Aix-en-Provence, Lyon, Saint-Denis
// in two departments), one postal code with two towns (13080), accented names.
const QList<store::PostalCodes::Pair> &towns()
{
    // Built once, on the first call, by an immediately invoked lambda, so every caller gets the
    // same list; initTestCase relies on this when it compares the loaded count with
    // towns().size().
    static const QList<store::PostalCodes::Pair> list = [] {
        // Kept as UTF-8 literals and converted with fromUtf8 below, so Besançon, Évreux and the
        // other accented names reach the list as written.
        const char *const pairs[][2] = {
            {"Abbeville", "80100"},    {"Agen", "47000"},          {"Aix-en-Provence", "13080"},
            {"Aix-en-Provence", "13090"}, {"Aix-en-Provence", "13100"}, {"Ajaccio", "20000"},
            {"Albi", "81000"},         {"Amiens", "80000"},        {"Angers", "49000"},
            {"Annecy", "74000"},       {"Arles", "13200"},         {"Arras", "62000"},
            {"Auxerre", "89000"},      {"Avignon", "84000"},       {"Bayonne", "64100"},
            {"Beauvais", "60000"},     {"Besançon", "25000"},      {"Béziers", "34500"},
            {"Blois", "41000"},        {"Bordeaux", "33000"},      {"Bourges", "18000"},
            {"Brest", "29200"},        {"Caen", "14000"},          {"Calais", "62100"},
            {"Cannes", "06400"},       {"Chartres", "28000"},      {"Colmar", "68000"},
            {"Dijon", "21000"},        {"Évreux", "27000"},        {"Grenoble", "38000"},
            {"Laval", "53000"},        {"Lille", "59000"},         {"Limoges", "87000"},
            {"Luynes", "13080"},       {"Lyon", "69001"},          {"Lyon", "69002"},
            {"Marseille", "13001"},    {"Metz", "57000"},          {"Nancy", "54000"},
            {"Nantes", "44000"},       {"Nice", "06000"},          {"Nîmes", "30000"},
            {"Orléans", "45000"},      {"Paris", "75001"},         {"Pau", "64000"},
            {"Perpignan", "66000"},    {"Reims", "51100"},         {"Rennes", "35000"},
            {"Rouen", "76000"},        {"Saint-Brieuc", "22000"},  {"Saint-Denis", "93200"},
            {"Saint-Denis", "97400"},  {"Saint-Étienne", "42000"}, {"Saint-Malo", "35400"},
            {"Strasbourg", "67000"},   {"Toulon", "83000"},        {"Toulouse", "31000"},
            {"Tours", "37000"},        {"Troyes", "10000"},        {"Valence", "26000"},
            {"Vannes", "56000"},       {"Versailles", "78000"},
        };
        QList<store::PostalCodes::Pair> result;
        for (const auto &p : pairs)
            result.append({QString::fromUtf8(p[0]), QString::fromUtf8(p[1])});
        return result;
    }();
    return list;
}

// Town and postal code of one grid row, as the model's display data gives them.
struct Shown {
    QString town;
    QString code;
};

// Reads columns 0 and 1 of the current index's row. With no current index both siblings are
// invalid and both strings come back empty, so the callers' comparisons fail.
Shown currentRow(PostalCodesDlg &dialog)
{
    const QModelIndex current = dialog.grid()->currentIndex();
    return {current.siblingAtColumn(0).data().toString(), current.siblingAtColumn(1).data().toString()};
}

// Linear scan for an exact town-and-code match, so for Lyon or Aix-en-Provence the code picks the
// row. It scrolls before setting the current index, so the row is on screen for a later
// double-click. With no match, QFAIL records the failure but returns only from this helper; the
// caller carries on with whatever row was current.
void selectEntry(PostalCodesDlg &dialog, const QString &town, const QString &code)
{
    QAbstractItemModel *model = dialog.grid()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, 0).data().toString() == town && model->index(row, 1).data().toString() == code) {
            const QModelIndex index = model->index(row, 0);
            dialog.grid()->scrollTo(index);
            dialog.grid()->setCurrentIndex(index);
            return;
        }
    QFAIL(qPrintable(town + QLatin1Char(' ') + code));
}

// The session is global and outlives each test. This starts from every right, lowers only the
// clients right to level and switches to clients mode; init calls it with Total, so a test that
// lowers it affects only itself.
void setClientsAccess(AccessLevel level)
{
    firm::Session &s = firm::session();
    s.currentUser = TestFirm::everyRight();
    s.currentUser.userName = QStringLiteral("Martine");
    s.currentUser.clients = level;
    s.activeMode = firm::ActiveMode::Clients;
}

}  // namespace

class TestPostalCodesDlg : public QObject
{
    Q_OBJECT

private:
    // Holds the written list file for the whole run.
    QTemporaryDir m_folder;
    // Loaded once in initTestCase and passed to every dialog and check function.
    store::PostalCodes m_list;
    std::unique_ptr<PostalCodesDlg> m_dialog;

    // Shows the dialog without a modal loop, for typing into it.
    void showForTyping()
    {
        m_dialog->show();
        // Waiting until the window is active makes the later clicks and keystrokes land in it.
        m_dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_dialog.get()));
    }

    // Clicks first so the box gains focus, since entering a box is what empties the other box and
    // re-sorts the grid. QTRY_VERIFY waits because the focus change can arrive after the click
    // returns.
    void typeInto(QLineEdit *box, const QString &text)
    {
        QTest::mouseClick(box, Qt::LeftButton);
        QTRY_VERIFY(box->hasFocus());
        QTest::keyClicks(box, text);
    }

private Q_SLOTS:
    // Round-trips the list through write and load; the count check catches any pair dropped on the
    // way, including the repeated towns and the shared 13080.
    void initTestCase()
    {
        QVERIFY(store::PostalCodes::write(m_folder.path(), towns()));
        QString error;
        QVERIFY2(m_list.load(m_folder.path(), &error), qPrintable(error));
        QCOMPARE(m_list.count(), towns().size());
    }

    void init()
    {
        setClientsAccess(AccessLevel::Total);
        m_dialog = std::make_unique<PostalCodesDlg>(m_list);
    }

    void cleanup() { m_dialog.reset(); }

    // Each row names the box typed into, the text, the row expected current afterwards, and
    // whether that row must sit near the grid's vertical centre. Rows at the very start or end of
    // the sort order cannot be centred, so they carry false.
    void typingMovesToTheFirstEntryWithThePrefix_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("town");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("middle");   // the entry can sit in the middle of the grid
        QTest::newRow("a prefix in the middle of the list") << "town" << "Mar" << "Marseille" << "13001" << true;
        // aix matches three entries; the lowest code, 13080, is expected first.
        QTest::newRow("the first of a town's codes") << "town" << "aix" << "Aix-en-Provence" << "13080" << false;
        QTest::newRow("the first entry with the prefix") << "town" << "saint-d" << "Saint-Denis" << "93200" << true;
        QTest::newRow("accents and case ignored") << "town" << "EVR" << "Évreux" << "27000" << true;
        // Bz matches nothing; every Bo- and Br- town sorts before it, and Caen is the first town
        // after it, so the current row moves there.
        QTest::newRow("no entry: the next one") << "town" << "Bz" << "Caen" << "14000" << true;
        // Zz sorts after every town, so the last one, Versailles, is expected.
        QTest::newRow("no entry after: the last one") << "town" << "Zz" << "Versailles" << "78000" << false;
        QTest::newRow("an emptied box: the first row") << "town" << "" << "Abbeville" << "80100" << false;
        QTest::newRow("postal code in the middle") << "code" << "44" << "Nantes" << "44000" << true;
        // 1308 prefixes 13080, which Aix-en-Provence and Luynes share; Aix comes first by town.
        QTest::newRow("first town of a postal code") << "code" << "1308" << "Aix-en-Provence" << "13080" << false;
        // 99 sorts past 97400, the highest code, so its row is the last. An emptied code box goes
        // to the lowest code, Nice's 06000, which sorts before Cannes's 06400.
        QTest::newRow("no postal code after: the last one") << "code" << "99" << "Saint-Denis" << "97400" << false;
        QTest::newRow("an emptied postal-code box") << "code" << "" << "Nice" << "06000" << false;
    }

    void typingMovesToTheFirstEntryWithThePrefix()
    {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(QString, town);
        QFETCH(QString, code);
        QFETCH(bool, middle);
        showForTyping();
        QLineEdit *edit = box == QLatin1String("town") ? m_dialog->townEdit() : m_dialog->codeEdit();
        // An empty string cannot be typed, so two letters are typed and then erased; this edits
        // the box down to empty rather than leaving it untouched.
        if (typed.isEmpty()) {
            typeInto(edit, QStringLiteral("Ma"));
            QTest::keyClick(edit, Qt::Key_Backspace);
            QTest::keyClick(edit, Qt::Key_Backspace);
            QVERIFY(edit->text().isEmpty());
        } else {
            typeInto(edit, typed);
        }

        const Shown shown = currentRow(*m_dialog);
        QCOMPARE(shown.town, town);
        QCOMPARE(shown.code, code);
        QTableView *grid = m_dialog->grid();
        // The current cell must lie wholly inside the viewport, not merely be current somewhere
        // off screen.
        const QRect cell = grid->visualRect(grid->currentIndex());
        QVERIFY(grid->viewport()->rect().contains(cell));
        // Near the middle means the cell's centre lies at most one row height from the viewport's
        // vertical centre.
        if (middle)
            QVERIFY2(qAbs(cell.center().y() - grid->viewport()->height() / 2) <= cell.height(),
                     qPrintable(QStringLiteral("row at %1 of %2").arg(cell.center().y()).arg(grid->viewport()->height())));
    }

    void enteringABoxEmptiesTheOtherAndChangesTheOrder()
    {
        showForTyping();
        // Typing 69 in the code box sorts the grid by code, so row 0 is Nice 06000, and makes Lyon
        // current.
        typeInto(m_dialog->codeEdit(), QStringLiteral("69"));
        QCOMPARE(currentRow(*m_dialog).town, QStringLiteral("Lyon"));
        QCOMPARE(m_dialog->grid()->model()->index(0, 1).data().toString(), QStringLiteral("06000"));

        // Entering the town box empties the code box and re-sorts by town; row 0 becomes
        // Abbeville, which is also made current.
        QTest::mouseClick(m_dialog->townEdit(), Qt::LeftButton);
        QTRY_VERIFY(m_dialog->townEdit()->hasFocus());
        QVERIFY(m_dialog->codeEdit()->text().isEmpty());
        QCOMPARE(m_dialog->grid()->model()->index(0, 0).data().toString(), QStringLiteral("Abbeville"));
        QCOMPARE(currentRow(*m_dialog).town, QStringLiteral("Abbeville"));

        // The reverse: after ly is typed, entering the code box empties the town box, and the
        // current row goes to the lowest code, 06000.
        typeInto(m_dialog->townEdit(), QStringLiteral("ly"));
        QTest::mouseClick(m_dialog->codeEdit(), Qt::LeftButton);
        QTRY_VERIFY(m_dialog->codeEdit()->hasFocus());
        QVERIFY(m_dialog->townEdit()->text().isEmpty());
        QCOMPARE(currentRow(*m_dialog).code, QStringLiteral("06000"));
    }

    // With clients access only ReadOnly, OK must be disabled and a double-click on a row must not
    // accept either. The callback cancels only if the dialog is still visible, and exec must still
    // return Rejected. okEnabled starts true, so the last check fails if the callback never ran.
    void okNeedsClientsAccessTotal()
    {
        setClientsAccess(AccessLevel::ReadOnly);
        bool okEnabled = true;
        auto seen = support::whenTitled(QStringLiteral("Codes postaux"), [&](QWidget *) {
            okEnabled = m_dialog->okButton()->isEnabled();
            selectEntry(*m_dialog, QStringLiteral("Brest"), QStringLiteral("29200"));
            support::doubleClick(m_dialog->grid(), m_dialog->grid()->currentIndex());
            if (m_dialog->isVisible())
                support::pressButton(m_dialog.get(), QStringLiteral("Annuler"));
        });
        QCOMPARE(m_dialog->exec(), int(QDialog::Rejected));
        QVERIFY(*seen);
        QVERIFY(!okEnabled);
    }

    // Each row starts a client with a town and code, then checks one field. question is the
    // expected text of the Erreur box (empty means none expected) and yes is its answer. When yes,
    // the dialog opens, and pickTown and pickCode are selected and confirmed with OK, or Annuler
    // is pressed if pickTown is empty. town and code are the stored values expected afterwards.
    void typedTownOrCodeIsChecked_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("startTown");
        QTest::addColumn<QString>("startCode");
        QTest::addColumn<QString>("question");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QString>("firstShown");   // "town code" selected at opening
        QTest::addColumn<QString>("pickTown");     // empty: "Annuler"
        QTest::addColumn<QString>("pickCode");
        QTest::addColumn<QString>("town");
        QTest::addColumn<QString>("code");

        const QString unknownTown = QStringLiteral(
            "Nom de ville inconnu ou incomplet. Afficher la table des villes et codes postaux ?");
        const QString severalCodes = QStringLiteral(
            "Plusieurs CP pour cette ville. Afficher la table des villes et codes postaux ?");
        const QString unknownCode = QStringLiteral(
            "Code postal inconnu ou incomplet. Afficher la table des villes et codes postaux ?");
        const QString severalTowns = QStringLiteral(
            "Plusieurs villes pour ce CP. Afficher la table des villes et codes postaux ?");

        // nice has one code, so there is no question: 06000 is written and the town stays as
        // typed, in lower case.
        QTest::newRow("a town with one code") << "town" << "nice" << "" << "" << false << "" << "" << ""
                                              << "nice" << "06000";
        QTest::newRow("a town with several codes offers the choice")
            << "town" << "Aix-en-Provence" << "" << severalCodes << true << "Aix-en-Provence 13080"
            << "Aix-en-Provence" << "13100" << "Aix-en-Provence" << "13100";
        QTest::newRow("several codes, the choice declined")
            << "town" << "aix-en-provence" << "" << severalCodes << false << "" << "" << ""
            << "aix-en-provence" << "";
        // Atlantis matches nothing; the dialog opens on the first town after it, Auxerre, since
        // Arras sorts before it.
        QTest::newRow("an unknown town") << "town" << "Atlantis" << "" << unknownTown << true << "Auxerre 89000"
                                         << "Arles" << "13200" << "Arles" << "13200";
        // Toul is only a prefix of Toulon and Toulouse, so it counts as incomplete; declining
        // leaves both fields unchanged.
        QTest::newRow("an incomplete town") << "town" << "Toul" << "" << unknownTown << false << "" << "" << ""
                                            << "Toul" << "";
        // 75001 is known with a single town, so Lyon is replaced by Paris without any question.
        QTest::newRow("a code typed for the wrong town") << "code" << "Lyon" << "75001" << "" << false << "" << ""
                                                         << "" << "Paris" << "75001";
        QTest::newRow("a code with several towns") << "code" << "" << "13080" << severalTowns << true
                                                   << "Aix-en-Provence 13080" << "Luynes" << "13080" << "Luynes"
                                                   << "13080";
        // 99999 sorts past every code, so the dialog opens on the last one, Saint-Denis 97400.
        // Cancelling keeps the typed values and reports nothing written.
        QTest::newRow("an unknown code, dialog cancelled") << "code" << "Brest" << "99999" << unknownCode << true
                                                           << "Saint-Denis 97400" << "" << "" << "Brest" << "99999";
    }

    void typedTownOrCodeIsChecked()
    {
        QFETCH(QString, kind);
        QFETCH(QString, startTown);
        QFETCH(QString, startCode);
        QFETCH(QString, question);
        QFETCH(bool, yes);
        QFETCH(QString, firstShown);
        QFETCH(QString, pickTown);
        QFETCH(QString, pickCode);
        QFETCH(QString, town);
        QFETCH(QString, code);

        // A fresh firm for each row, so every case starts from the single client inserted here.
        TestFirm firm;
        firm.db().exec(QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM, VILLE, CODE_POSTAL) "
                                      "VALUES (1, 'Durand', ?, ?)"),
                       {startTown, startCode});
        store::Table client(firm.db(), QStringLiteral("clients"), QStringLiteral("CLIENTS"));
        client.open();

        QString asked, preset, opening;
        std::shared_ptr<bool> questionSeen, dialogSeen;
        // Handlers are registered only for the windows a row expects, and before the check that
        // opens them modally.
        if (!question.isEmpty())
            questionSeen = support::whenTitled(QStringLiteral("Erreur"), [&](QWidget *box) {
                asked = support::messageOf(box);
                support::pressButton(box, yes ? QStringLiteral("Oui") : QStringLiteral("Non"));
            });
        if (yes)
            dialogSeen = support::whenTitled(QStringLiteral("Codes postaux"), [&](QWidget *) {
                // preset is the text the checked box holds when the dialog appears; it is expected
                // to be the client's starting value.
                preset = kind == QLatin1String("town") ? m_dialog->townEdit()->text() : m_dialog->codeEdit()->text();
                const Shown shown = currentRow(*m_dialog);
                opening = shown.town + QLatin1Char(' ') + shown.code;
                if (pickTown.isEmpty()) {
                    support::pressButton(m_dialog.get(), QStringLiteral("Annuler"));
                    return;
                }
                selectEntry(*m_dialog, pickTown, pickCode);
                QTest::mouseClick(m_dialog->okButton(), Qt::LeftButton);
            });

        // Names the client columns that the check reads and writes.
        const reference::AddressFields fields{QStringLiteral("VILLE"), QStringLiteral("CODE_POSTAL")};
        const bool written = kind == QLatin1String("town")
                                 ? reference::checkTownField(*m_dialog, m_list, client, fields)
                                 : reference::checkCodeField(*m_dialog, m_list, client, fields);

        if (questionSeen) {
            QVERIFY(*questionSeen);
            QCOMPARE(asked, question);
        }
        if (dialogSeen) {
            QVERIFY(*dialogSeen);
            QCOMPARE(preset, kind == QLatin1String("town") ? startTown : startCode);
            QCOMPARE(opening, firstShown);
            // Once hidden, the dialog keeps no typed text for the next time.
            QVERIFY(m_dialog->townEdit()->text().isEmpty());
            QVERIFY(m_dialog->codeEdit()->text().isEmpty());
        }
        // The check reports a write exactly when the town or code differs from the starting
        // values.
        QCOMPARE(written, town != startTown || code != startCode);
        // Back in Browse means no edit is left pending, whether or not anything was written.
        QCOMPARE(client.state(), store::Table::State::Browse);
        QCOMPARE(firm.db().scalar(QStringLiteral("SELECT VILLE FROM clients.CLIENTS")).toString(), town);
        QCOMPARE(firm.db().scalar(QStringLiteral("SELECT CODE_POSTAL FROM clients.CLIENTS")).toString(), code);
    }

    // The label path opens the dialog on the first row, Abbeville, whatever the client holds. With
    // total access a double-click on Brest accepts, and both columns are written; they are read
    // back as one concatenated value.
    void labelClickOpensOnTheFirstRowAndWritesTheChoice()
    {
        TestFirm firm;
        firm.db().exec(QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM) VALUES (1, 'Durand')"));
        store::Table client(firm.db(), QStringLiteral("clients"), QStringLiteral("CLIENTS"));
        client.open();

        Shown opening;
        auto seen = support::whenTitled(QStringLiteral("Codes postaux"), [&](QWidget *) {
            opening = currentRow(*m_dialog);
            selectEntry(*m_dialog, QStringLiteral("Brest"), QStringLiteral("29200"));
            support::doubleClick(m_dialog->grid(), m_dialog->grid()->currentIndex());
        });
        QVERIFY(reference::chooseTownAndCode(*m_dialog, client,
                                             {QStringLiteral("VILLE"), QStringLiteral("CODE_POSTAL")}));
        QVERIFY(*seen);
        QCOMPARE(opening.town, QStringLiteral("Abbeville"));
        QCOMPARE(m_dialog->chosenTown(), QStringLiteral("Brest"));
        QCOMPARE(firm.db().scalar(QStringLiteral("SELECT VILLE || ' ' || CODE_POSTAL FROM clients.CLIENTS")).toString(),
                 QStringLiteral("Brest 29200"));
    }

    // For a read-only user, checkTownField must return false without asking. Otherwise nice would
    // get its single code 06000 written, as in the typed-field rows.
    void nothingIsCheckedOrWrittenForAReadOnlyUser()
    {
        setClientsAccess(AccessLevel::ReadOnly);
        TestFirm firm;
        firm.db().exec(QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM, VILLE, CODE_POSTAL) "
                                      "VALUES (1, 'Durand', 'nice', '')"));
        store::Table client(firm.db(), QStringLiteral("clients"), QStringLiteral("CLIENTS"));
        client.open();
        // A question would wait for an answer: give up after a second, and say so.
        QObject guard;
        bool asked = false;
        // The shot is tied to guard, so when the check returns first and guard leaves scope, the
        // pending shot is dropped and cannot close a window in a later test.
        QTimer::singleShot(1000, &guard, [&asked] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                asked = true;
                w->close();
            }
        });
        QVERIFY(!reference::checkTownField(*m_dialog, m_list, client,
                                           {QStringLiteral("VILLE"), QStringLiteral("CODE_POSTAL")}));
        QVERIFY(!asked);
        QCOMPARE(firm.db().scalar(QStringLiteral("SELECT CODE_POSTAL FROM clients.CLIENTS")).toString(), QString());
    }
};

QTEST_MAIN(TestPostalCodesDlg)
#include "tst_postalcodesdlg.moc"
