/*
 * Drives the data-aware grids on a real shown form: a grid of the clients, a name box on the same
 * cursor, and a record grid on a permits table that follows the client cursor through its master
 * link. Each test builds its own Firm, so every case starts from five stored clients with two
 * permits on client 1. Most tests show the form first, since mouse and key events need an active
 * window. Results are read through the widgets and live cursors, and again through storedCount and
 * stored, which open a cursor of their own and so see only posted rows. Error text from any
 * control collects in messages, so a test can require none or exactly one.
 */
#include "controls/DbControls.h"
#include "controls/DbGrids.h"
#include "support/ModalAnswers.h"
#include "shell/ui/ColourScheme.h"
#include "store/Database.h"
#include "store/Table.h"
#include "support/TestFirm.h"

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace controls;
using store::Table;

namespace {

// Five clients (numbers 1 to 5), the permits of client 1 (two) and client 2 (none), and a
// form with a grid of the clients, the name of the current client, and a record grid of
// its permits.
struct Firm {
    // Supplies the database every Table here opens on; declared first, so it is built before the
    // tables and destroyed after them.
    TestFirm firm;
    std::unique_ptr<Table> clients;
    std::unique_ptr<Table> permits;
    // Parent of the three widgets through its layout; declared after the tables, so it is
    // destroyed before them and the controls go while their tables still exist.
    QWidget form;
    // Not owning: the layout reparents the widgets to form, which deletes them.
    DbGrid *grid = nullptr;
    TDBEditKest *name = nullptr;
    DbRecordGrid *permitGrid = nullptr;
    // Filled by every control's showError, in the order the errors came.
    QStringList messages;

    Firm()
    {
        clients = std::make_unique<Table>(firm.db(), QStringLiteral("clients"), QStringLiteral("CLIENTS"));
        // The index orders rows by client number, so recNo and grid row n hold client n+1, e.g.
        // row 3 is client 4.
        clients->setIndexName(QStringLiteral("IDX_NUM_CLIENT"));
        clients->open();
        const char *const names[] = {"Martin", "Bernard", "Dubois", "Thomas", "Robert"};
        for (int i = 0; i < 5; ++i) {
            clients->insert();
            clients->setValue(QStringLiteral("NUM_CLIENT"), i + 1);
            clients->setValue(QStringLiteral("NOM"), QString::fromLatin1(names[i]));
            // Entry dates run from 10 to 14 January 2020, so the third client has 12/01/2020, as
            // gridShowsRowsFormatted expects.
            clients->setValue(QStringLiteral("DATE_ENTREE"), QDate(2020, 1, 10 + i));
            clients->post();
        }
        permits = std::make_unique<Table>(firm.db(), QStringLiteral("clients"), QStringLiteral("PERMIS"));
        // The link on NUM_CLIENT makes the permits cursor show only the current client's rows; a
        // row inserted here gets that client's number, as plusInsertsAndPostsARowOfTheMaster
        // checks.
        permits->setMaster(clients.get(), QStringLiteral("NUM_CLIENT"), QStringLiteral("NUM_CLIENT"));
        permits->open();
        // Back to client 1, so the two permits below belong to it and the form opens on the first
        // row.
        clients->first();
        for (const char *category : {"B", "A"}) {
            permits->insert();
            permits->setValue(QStringLiteral("CAT_PERMIS"), QString::fromLatin1(category));
            permits->post();
        }

        auto *layout = new QVBoxLayout(&form);
        // Each column is field, header and width; the tests address columns by this order, so
        // column 1 is the name and column 2 the entry date.
        grid = new DbGrid(clients.get(), {{QStringLiteral("NUM_CLIENT"), QStringLiteral("N° Client"), 70},
                                          {QStringLiteral("NOM"), QStringLiteral("Nom"), 120},
                                          {QStringLiteral("DATE_ENTREE"), QStringLiteral("Entré le"), 90}});
        name = new TDBEditKest(clients.get(), QStringLiteral("NOM"));
        // Column 0 is the category, 1 the date and 2 the number, the columns
        // cellsAreWrittenThroughTheCursor types into.
        permitGrid = new DbRecordGrid(permits.get(), {{QStringLiteral("CAT_PERMIS"), QStringLiteral("Cat."), 60},
                                                      {QStringLiteral("DATE_PERMIS"), QStringLiteral("Date"), 90},
                                                      {QStringLiteral("NUM_PERMIS"), QStringLiteral("Numéro"), 120}});
        layout->addWidget(grid);
        layout->addWidget(name);
        layout->addWidget(permitGrid);
        form.resize(500, 600);
        // Captures this, so a Firm must stay where it was built; each test keeps it as a local.
        const auto keep = [this](const QString &m) { messages << m; };
        grid->showError = keep;
        name->showError = keep;
        permitGrid->showError = keep;
    }

    bool show()
    {
        form.show();
        // False if the window is not active in time; tests stop there instead of sending events to
        // an inactive window.
        return QTest::qWaitForWindowActive(&form);
    }

    // Rows of a table as stored, read with a cursor of their own.
    int storedCount(const QString &table, int client = 0)
    {
        Table fresh(firm.db(), QStringLiteral("clients"), table);
        fresh.open();
        int n = 0;
        // first and next return false past the last row, so an empty table counts 0.
        for (bool more = fresh.first(); more; more = fresh.next())
            if (client == 0 || fresh.integer(QStringLiteral("NUM_CLIENT")) == client)
                ++n;
        return n;
    }

    QVariant stored(const QString &table, const QString &keyField, const QVariant &key, const QString &field)
    {
        Table fresh(firm.db(), QStringLiteral("clients"), table);
        fresh.open();
        // A missing key gives a marker text that no stored value in these tests equals, so a
        // deleted row compares unequal.
        return fresh.locate(keyField, key) ? fresh.value(field) : QVariant(QStringLiteral("<absent>"));
    }
};

void clickRow(QTableView *view, int row, int column = 1)
{
    const QModelIndex index = view->model()->index(row, column);
    // Scrolls first so the rect taken below lies inside the viewport and the click lands on the
    // cell.
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
}

QLineEdit *openCellEditor(QTableView *view, int row, int column)
{
    const QModelIndex index = view->model()->index(row, column);
    // Focus and current index come first so the editor opened by edit() becomes the focus widget;
    // the result is null if no QLineEdit took focus.
    view->setFocus();
    view->setCurrentIndex(index);
    view->edit(index);
    return qobject_cast<QLineEdit *>(QApplication::focusWidget());
}

}  // namespace

class TestDbGrids : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // As in the program: every form shown gets the colour scheme and the display formats.
    void initTestCase() { shell::installSchemeOnShownForms(); }
    void gridShowsRowsFormatted();
    void clickingARowMovesTheCursor();
    void movingTheCursorSelectsItsRow();
    void entryTypedInABoxIsPostedWhenTheGridMoves();
    void plusInsertsAndPostsARowOfTheMaster();
    void minusAsksBeforeDeleting_data();
    void minusAsksBeforeDeleting();
    void minusRefusedByAHookKeepsTheRow();
    void minusIsDisabledWithoutRows();
    void cellsAreWrittenThroughTheCursor_data();
    void cellsAreWrittenThroughTheCursor();
    void readOnlyByTag();
};

// Runs without showing the form: the model alone must give the rows, headers and formatted dates,
// and the current row must match the cursor left on client 1.
void TestDbGrids::gridShowsRowsFormatted()
{
    Firm f;
    QAbstractItemModel *model = f.grid->model();
    QCOMPARE(model->rowCount(), 5);
    QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Nom"));
    QCOMPARE(model->index(2, 1).data().toString(), QStringLiteral("Dubois"));
    QCOMPARE(model->index(2, 2).data().toString(), QStringLiteral("12/01/2020"));
    QCOMPARE(f.grid->currentIndex().row(), 0);
}

// Clicking row 3 must move the client cursor to client 4, which brings its name into the box and
// empties the permit grid; the up key then moves back one row.
void TestDbGrids::clickingARowMovesTheCursor()
{
    Firm f;
    QVERIFY(f.show());
    clickRow(f.grid, 3);
    QCOMPARE(f.clients->recNo(), 3);
    QCOMPARE(f.name->text(), QStringLiteral("Thomas"));
    // The permits follow the client chosen in the grid: client 4 has none.
    QCOMPARE(f.permitGrid->grid()->model()->rowCount(), 0);

    QTest::keyClick(f.grid, Qt::Key_Up);
    QCOMPARE(f.clients->recNo(), 2);
    QCOMPARE(f.name->text(), QStringLiteral("Dubois"));
    QVERIFY(f.messages.isEmpty());
}

// Moves go the other way: moving the cursor must make its row current and the only selected one,
// whether by last or by a case-insensitive locate.
void TestDbGrids::movingTheCursorSelectsItsRow()
{
    Firm f;
    QVERIFY(f.show());
    f.clients->last();
    QCOMPARE(f.grid->currentIndex().row(), 4);
    QVERIFY(f.grid->selectionModel()->isRowSelected(4, {}));
    QVERIFY(!f.grid->selectionModel()->isRowSelected(0, {}));
    QVERIFY(f.clients->locate(QStringLiteral("NOM"), QStringLiteral("bernard"), Table::CaseInsensitive));
    QCOMPARE(f.grid->currentIndex().row(), 1);
    QVERIFY(f.grid->selectionModel()->isRowSelected(1, {}));
}

// The name typed into the box is not posted yet; clicking another row must post it on client 1
// before moving, which the separate cursor in stored confirms, and the box then shows the new
// row's name.
void TestDbGrids::entryTypedInABoxIsPostedWhenTheGridMoves()
{
    Firm f;
    QVERIFY(f.show());
    f.name->setFocus();
    f.name->selectAll();
    QTest::keyClicks(f.name, QStringLiteral("Durand"));
    clickRow(f.grid, 2);
    QCOMPARE(f.clients->recNo(), 2);
    QCOMPARE(f.stored(QStringLiteral("CLIENTS"), QStringLiteral("NUM_CLIENT"), 1, QStringLiteral("NOM")).toString(),
             QStringLiteral("Durand"));
    QCOMPARE(f.grid->model()->index(0, 1).data().toString(), QStringLiteral("Durand"));
    QCOMPARE(f.name->text(), QStringLiteral("Dubois"));
}

void TestDbGrids::plusInsertsAndPostsARowOfTheMaster()
{
    Firm f;
    // Runs on the new row before it is posted, so the stored row already carries the value.
    f.permitGrid->fillNewRow = [](Table &t) { t.setValue(QStringLiteral("PREFECTURE"), QStringLiteral("Lyon")); };
    QVERIFY(f.show());
    QSignalSpy inserted(f.permitGrid, &DbRecordGrid::rowInserted);
    QTest::mouseClick(f.permitGrid->plusButton(), Qt::LeftButton);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(f.storedCount(QStringLiteral("PERMIS"), 1), 3);
    // Browse state means the insert was posted, not left in editing.
    QCOMPARE(f.permits->state(), Table::State::Browse);
    QCOMPARE(f.permits->integer(QStringLiteral("NUM_CLIENT")), 1);
    QCOMPARE(f.permits->text(QStringLiteral("PREFECTURE")), QStringLiteral("Lyon"));
    // The new row is the one the grid shows selected.
    QCOMPARE(f.permitGrid->grid()->model()->rowCount(), 3);
    QCOMPARE(f.permitGrid->grid()->currentIndex().row(), f.permits->recNo());

    // On a client without permits, "-" comes on with the first row.
    clickRow(f.grid, 1);
    QVERIFY(!f.permitGrid->minusButton()->isEnabled());
    QTest::mouseClick(f.permitGrid->plusButton(), Qt::LeftButton);
    QCOMPARE(f.storedCount(QStringLiteral("PERMIS"), 2), 1);
    QVERIFY(f.permitGrid->minusButton()->isEnabled());
}

void TestDbGrids::minusAsksBeforeDeleting_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("left");
    // The answer is the caption of the button pressed; left is the count of client 1's permits
    // afterwards, out of two.
    QTest::newRow("Oui deletes the current row") << "Oui" << 1;
    QTest::newRow("Non keeps it") << "Non" << 2;
}

void TestDbGrids::minusAsksBeforeDeleting()
{
    QFETCH(QString, answer);
    QFETCH(int, left);
    Firm f;
    QVERIFY(f.show());
    // Column 0 of the permit grid, selecting the second permit.
    clickRow(f.permitGrid->grid(), 1, 0);
    const QString deletedCategory = f.permits->text(QStringLiteral("CAT_PERMIS"));
    QString question;
    // Set up before the click because the confirmation is modal: the click returns only after the
    // handler has pressed a button.
    const auto done = support::whenTitled(QStringLiteral("Avertissement"), [&](QWidget *dialog) {
        question = support::messageOf(dialog);
        support::pressButton(dialog, answer);
    });
    QTest::mouseClick(f.permitGrid->minusButton(), Qt::LeftButton);
    // Set once the handler has run, proving the dialog was shown.
    QVERIFY(*done);
    QCOMPARE(question, QStringLiteral("Êtes-vous sûr de vouloir supprimer cet enregistrement ?"));
    QCOMPARE(f.storedCount(QStringLiteral("PERMIS"), 1), left);
    QCOMPARE(f.permitGrid->grid()->model()->rowCount(), left);
    // Categories B and A are unique to client 1's permits, so looking up the category finds the
    // chosen row, or the absent marker once it is gone.
    const bool kept = f.stored(QStringLiteral("PERMIS"), QStringLiteral("CAT_PERMIS"), deletedCategory,
                               QStringLiteral("CAT_PERMIS")) == deletedCategory;
    QCOMPARE(kept, answer == QStringLiteral("Non"));
}

void TestDbGrids::minusRefusedByAHookKeepsTheRow()
{
    Firm f;
    // The hook refuses every delete, and confirm skips the dialog, so only the refusal path runs.
    f.permits->beforeDelete = [](Table &) { throw store::refusal(QStringLiteral("Permis en cours d'utilisation.")); };
    f.permitGrid->confirm = [](const QString &) { return true; };
    QVERIFY(f.show());
    // deleteRow returns false when the delete fails; the refusal text must reach showError once
    // and both rows stay.
    QVERIFY(!f.permitGrid->deleteRow());
    QCOMPARE(f.messages, QStringList{QStringLiteral("Permis en cours d'utilisation.")});
    QCOMPARE(f.storedCount(QStringLiteral("PERMIS"), 1), 2);
    QCOMPARE(f.permitGrid->grid()->model()->rowCount(), 2);
}

void TestDbGrids::minusIsDisabledWithoutRows()
{
    Firm f;
    QVERIFY(f.show());
    bool asked = false;
    // Sets asked and agrees, so the test sees whether confirmation was ever requested.
    f.permitGrid->confirm = [&asked](const QString &) { return asked = true; };
    f.clients->next();   // client 2: no permit
    QVERIFY(f.permitGrid->plusButton()->isEnabled());
    QVERIFY(!f.permitGrid->minusButton()->isEnabled());
    // With no rows deleteRow gives up before asking.
    QVERIFY(!f.permitGrid->deleteRow());
    QVERIFY(!asked);
    f.clients->prior();
    QVERIFY(f.permitGrid->minusButton()->isEnabled());
}

void TestDbGrids::cellsAreWrittenThroughTheCursor_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("message");
    // Each row names the permit column typed into, the keys, the value expected in storage and the
    // one message expected, empty if none.
    QTest::newRow("text") << 2 << "12AB34" << QVariant(QStringLiteral("12AB34")) << QString();
    // The date column takes digits only; its mask places them as 03/05/2019.
    QTest::newRow("date through its mask") << 1 << "03052019" << QVariant(QDate(2019, 5, 3)) << QString();
    // 31 February is no date: the test expects an empty stored value and the message "Date non
    // valide".
    QTest::newRow("no date") << 1 << "31022019" << QVariant() << "Date non valide";
}

void TestDbGrids::cellsAreWrittenThroughTheCursor()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QVariant, stored);
    QFETCH(QString, message);
    Firm f;
    QVERIFY(f.show());
    // QPointer turns null when the view deletes the editor, which the wait below relies on.
    QPointer<QLineEdit> editor = openCellEditor(f.permitGrid->grid(), 1, column);
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, typed);
    QTest::keyClick(editor, Qt::Key_Return);
    // The view commits the cell and closes its editor once the key is handled.
    QTRY_VERIFY(editor.isNull());
    const QString field = f.permitGrid->grid()->fieldAt(column);
    if (!message.isEmpty())
        QTRY_COMPARE(f.messages, QStringList{message});
    // The commit goes on after the key is handled, so the test waits until the cursor's controls
    // are enabled again before reading it.
    QTRY_VERIFY(!f.permits->controlsDisabled());
    QCOMPARE(f.permits->recNo(), 1);
    const QString category = f.permits->text(QStringLiteral("CAT_PERMIS"));
    // Reads the second permit by its category through a separate cursor, so the value checked is
    // the posted one.
    QCOMPARE(f.stored(QStringLiteral("PERMIS"), QStringLiteral("CAT_PERMIS"), category, field), stored);
    // Even after a refused date the cursor must be back in Browse, with no edit left open.
    QCOMPARE(f.permits->state(), Table::State::Browse);
    if (message.isEmpty())
        QVERIFY(f.messages.isEmpty());
}

void TestDbGrids::readOnlyByTag()
{
    Firm f;
    QVERIFY(f.show());
    // Read-only must disable both buttons, make insertRow fail and leave no cell editable.
    applyReadOnly(&f.form, true);
    QVERIFY(!f.permitGrid->plusButton()->isEnabled());
    QVERIFY(!f.permitGrid->minusButton()->isEnabled());
    QVERIFY(!f.permitGrid->insertRow());
    QCOMPARE(f.permitGrid->grid()->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!(f.permitGrid->grid()->model()->flags(f.permitGrid->grid()->model()->index(0, 0)) & Qt::ItemIsEditable));
    // Read-only, the grid still moves the cursor.
    clickRow(f.grid, 4);
    QCOMPARE(f.clients->recNo(), 4);

    applyReadOnly(&f.form, false);
    QVERIFY(f.permitGrid->plusButton()->isEnabled());
    QVERIFY(f.permitGrid->grid()->editTriggers() != QAbstractItemView::NoEditTriggers);
    // A list to look at stays one when the access allows typing.
    QCOMPARE(f.grid->editTriggers(), QAbstractItemView::NoEditTriggers);

    // A record grid with a tag of its own is left alone, its grid with it.
    f.permitGrid->setProperty("tag", 1);
    applyReadOnly(&f.form, true);
    QVERIFY(f.permitGrid->plusButton()->isEnabled());
    QVERIFY(!f.permitGrid->isDataReadOnly());
    QVERIFY(!f.permitGrid->grid()->isDataReadOnly());
    QVERIFY(f.name->isReadOnly());
}

QTEST_MAIN(TestDbGrids)
#include "tst_dbgrids.moc"
