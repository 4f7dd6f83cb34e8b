// The report generator's windows, driven as a user does: the tree and the column list,
// the filter and sort dialogs, running a definition into the result view, saving, and
// closing with unsaved changes.

#include "QuarvelFixture.h"
#include "printing/PdfText.h"
#include "printing/ReportRenderer.h"
#include "quarvel/ResultModel.h"
#include "quarvel/ResultReport.h"
#include "quarvel/StateFile.h"
#include "quarvel/ui/TfrmFilter.h"
#include "quarvel/ui/TfrmOrder.h"
#include "quarvel/ui/TfrmQuarvel.h"
#include "quarvel/ui/TfrmResult.h"
#include "support/ModalAnswers.h"
#include "support/Screenshots.h"

#include <QComboBox>
#include <QHeaderView>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace quarvel;
using namespace quarvelTest;
using support::ModalAnswers;

namespace {

// Drives the report generator's windows through their hooks and named child widgets: the main
// window's field tree and column list, the filter and sort dialogs, the result view with paging,
// preview and export, and then saving and closing. Hooks such as showResult, askFileName, askDate,
// askOrientation, showReport and askExportFile are replaced by lambdas, so each test decides what
// a dialog returns. ModalAnswers answers the message boxes that do appear and records their texts.
// The helpers at the top build a message-box answer, find a field node by its path and read a list
// widget's lines. One TestFirm, filled once, backs most windows through m_place.
ModalAnswers::Action answer(QMessageBox::StandardButton button)
{
    // The action gets the widget that ModalAnswers hands it. If that widget is not a QMessageBox
    // offering the wanted button, it closes the widget first, since QFAIL only returns from this
    // lambda and the box would otherwise stay open.
    return [button](QWidget *w) {
        auto *box = qobject_cast<QMessageBox *>(w);
        if (!box || !box->button(button)) {
            w->close();
            QFAIL("pas la question attendue");
        }
        box->button(button)->click();
    };
}

// Walks the database, table and field levels by the text in column 0 and returns the first field
// found, or nullptr when any level does not match. Tests pass the result straight to addFieldNode.
QTreeWidgetItem *node(QTreeWidget *tree, const QString &database, const QString &table, const QString &field)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *db = tree->topLevelItem(i);
        if (db->text(0) != database)
            continue;
        for (int j = 0; j < db->childCount(); ++j) {
            QTreeWidgetItem *t = db->child(j);
            if (t->text(0) != table)
                continue;
            for (int k = 0; k < t->childCount(); ++k)
                if (t->child(k)->text(0) == field)
                    return t->child(k);
        }
    }
    return nullptr;
}

// Returns the texts in row order, so a whole column list can be compared in one QCOMPARE.
QStringList lines(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts << list->item(i)->text();
    return texts;
}

}  // namespace

class TestQuarvelWindow : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestFirm> m_firm;
    // Carries m_firm's data root and settings into each TfrmQuarvel and TfrmResult. The paging and
    // failing-query tests build their own Workplace instead.
    Workplace m_place;
    // Holds previews, exports and saved state files. The names differ per test, and per data tag
    // when closing, so tests do not see each other's files.
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        m_firm = std::make_unique<TestFirm>();
        fillFirm(m_firm->db());
        m_place.dataRoot = m_firm->dataRoot();
        m_place.settings = m_firm->settings();
    }

    void theTreeOffersEveryDatabaseButLogin()
    {
        // Top-level items are databases. login must be absent both as a top-level name and as a
        // full field path, while polices.polices.num_police must be found.
        TfrmQuarvel window(m_place);
        QStringList databases;
        for (int i = 0; i < window.tree()->topLevelItemCount(); ++i)
            databases << window.tree()->topLevelItem(i)->text(0);
        QVERIFY(databases.contains(QStringLiteral("clients")));
        QVERIFY(databases.contains(QStringLiteral("polices")));
        QVERIFY(!databases.contains(QStringLiteral("login")));
        QVERIFY(node(window.tree(), QStringLiteral("polices"), QStringLiteral("polices"), QStringLiteral("num_police")));
        QVERIFY(!node(window.tree(), QStringLiteral("login"), QStringLiteral("utilisateurs"), QStringLiteral("nom")));
    }

    void columnsAreAddedAndMoved()
    {
        TfrmQuarvel window(m_place);
        QTreeWidget *tree = window.tree();
        // The second argument picks what is added. In this test 10 gives a plain column, 40 a sum
        // and 50 a unique column, as the expected lines show.
        window.addFieldNode(node(tree, "clients", "clients", "nom"), 10);
        // Adding the same field twice is accepted: clients.nom appears twice in the list.
        window.addFieldNode(node(tree, "clients", "clients", "nom"), 10);
        window.addFieldNode(node(tree, "polices", "polices", "prime_ttc_an"), 40);
        // The unique column is added fourth, yet it ends up first in the list, ahead of every
        // plain or summed column.
        window.addFieldNode(node(tree, "clients", "clients", "ville"), 50);
        window.addFieldNode(node(tree, "clients", "clients", "ville"), 10);
        // A database or table node adds nothing.
        window.addFieldNode(tree->topLevelItem(0), 10);
        QCOMPARE(lines(window.columnList()),
                 (QStringList{"Unique (clients.ville)", "clients.nom", "clients.nom",
                              "Somme (polices.polices.prime_ttc_an)", "clients.ville"}));
        // Row 3 is the sum, and its title is built from the function name and the field path.
        QCOMPARE(window.definition().columns[3].title, QStringLiteral("Somme_de_polices_prime_ttc_an"));

        window.columnList()->setCurrentRow(4);
        QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("btUp")), Qt::LeftButton);
        // The top place belongs to the unique column: the moved line goes just under it.
        QCOMPARE(lines(window.columnList()).value(1), QStringLiteral("clients.ville"));
        QCOMPARE(window.columnList()->currentRow(), 1);
        // btDown1 moves the current line one row down (from 1 to 2), and btDown sends it to the
        // bottom.
        QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("btDown1")), Qt::LeftButton);
        QCOMPARE(window.columnList()->currentRow(), 2);
        QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("btDown")), Qt::LeftButton);
        QCOMPARE(lines(window.columnList()).last(), QStringLiteral("clients.ville"));
        // The line is already last, so one more step down leaves it at row 4.
        QTest::mouseClick(window.findChild<QPushButton *>(QStringLiteral("btDown1")), Qt::LeftButton);
        QCOMPARE(window.columnList()->currentRow(), 4);
        // Removes the current, last line, leaving four columns and marking the definition
        // modified.
        window.removeSelected();
        QCOMPARE(window.columnList()->count(), 4);
        QVERIFY(window.isModified());
        support::saveScreenshot(&window, QStringLiteral("quarvel"));
    }

    void theFilterDialogBuildsAFormula()
    {
        TfrmFilter dialog(QStringLiteral("WHERE polices.nom = 'A'"));
        // The memo shows the filter without its WHERE prefix. filter() adds the prefix back once
        // the formula is validated.
        QCOMPARE(dialog.memo()->toPlainText(), QStringLiteral("polices.nom = 'A'"));
        // Each button appends to the memo. Traced through the expected text: btOperator9 adds AND,
        // the double-click adds the full field path, btOperator6 adds >=, and btDate adds the
        // CAST.
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("btOperator9")), Qt::LeftButton);
        // The double-click signal is emitted directly, and the field goes in with its database
        // prefix, so the text reads polices.polices.date_reali.
        emit dialog.tree()->itemDoubleClicked(node(dialog.tree(), "polices", "polices", "date_reali"), 0);
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("btOperator6")), Qt::LeftButton);
        // askDate stands in for the date picker. 1 March 2004 is written month first, as
        // 03/01/2004.
        dialog.askDate = [](QWidget *) { return QDate(2004, 3, 1); };
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("btDate")), Qt::LeftButton);
        QCOMPARE(dialog.memo()->toPlainText(),
                 QStringLiteral("polices.nom = 'A' AND polices.polices.date_reali >=  CAST('03/01/2004' AS DATE) "));
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("btValid")), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.filter(),
                 QStringLiteral("WHERE polices.nom = 'A' AND polices.polices.date_reali >=  CAST('03/01/2004' AS DATE) "));
        support::saveScreenshot(&dialog, QStringLiteral("filtre"));
    }

    void aWrongFormulaKeepsTheFilterDialogOpen()
    {
        // A semicolon in the formula is refused when validated: the error box is answered, the
        // dialog stays visible and filter() stays empty.
        TfrmFilter dialog{QString()};
        dialog.show();
        dialog.memo()->setPlainText(QStringLiteral("polices.nom = 'A'; DELETE"));
        ModalAnswers answers({support::press("OK")});
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("btValid")), Qt::LeftButton);
        QVERIFY(answers.allAnswered());
        QCOMPARE(answers.messages, QStringList{QStringLiteral("Filtre incorrect : caractère non admis « ; ».")});
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.filter(), QString());
        // Clearing and then validating gives an empty filter rather than a bare WHERE.
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("btClear")), Qt::LeftButton);
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("btValid")), Qt::LeftButton);
        QCOMPARE(dialog.filter(), QString());
    }

    void theSortDialogShowsASlotPerCandidate()
    {
        const QStringList candidates{"clients.nom", "clients.ville"};
        // The saved sort on clients.absent names no candidate, so it gets no slot, and the second
        // slot shows noneText().
        TfrmOrder dialog(candidates, {{"clients.ville", true}, {"clients.absent", false}});
        QCOMPARE(dialog.slotCount(), 2);
        QCOMPARE(dialog.columnOfSlot(0)->currentText(), QStringLiteral("clients.ville"));
        QVERIFY(dialog.descendingOfSlot(0)->isChecked());
        QCOMPARE(dialog.columnOfSlot(1)->currentText(), TfrmOrder::noneText());
        // Index 1 selects clients.nom, which is then returned as an ascending sort in the second
        // place.
        dialog.columnOfSlot(1)->setCurrentIndex(1);
        const auto sorts = dialog.sorts();
        QCOMPARE(int(sorts.size()), 2);
        QCOMPARE(sorts[1].column, QStringLiteral("clients.nom"));
        QVERIFY(!sorts[1].descending);

        QStringList many;
        for (int i = 0; i < 20; ++i)
            many << QStringLiteral("polices.r%1").arg(i + 1);
        // There is one slot per candidate, capped at 15: twenty candidates give fifteen slots.
        QCOMPARE(TfrmOrder(many, {}).slotCount(), 15);
    }

    void aDefinitionRunsIntoTheResultView()
    {
        TfrmQuarvel window(m_place);
        QTreeWidget *tree = window.tree();
        window.addFieldNode(node(tree, "polices", "polices", "risque"), 10);
        window.addFieldNode(node(tree, "polices", "polices", "prime_ttc_an"), 40);
        QStringList shown;
        QString header;
        int width = 0;
        // runQuery calls this hook with the result window, and the hook's checks run before
        // runQuery returns.
        window.showResult = [&](TfrmResult &result) {
            QTableView *grid = result.grid();
            for (int r = 0; r < grid->model()->rowCount(); ++r)
                shown << grid->model()->index(r, 0).data().toString() + QLatin1Char('|')
                             + grid->model()->index(r, 1).data().toString();
            // Lowering the decimals to 1 reformats the grid at once: the AUTO premium then reads
            // 800.5, which is why shown gets a fifth entry.
            result.findChild<QSpinBox *>(QStringLiteral("SpinEditDecimal"))->setValue(1);
            for (int r = 0; r < grid->model()->rowCount(); ++r)
                if (grid->model()->index(r, 0).data().toString() == QLatin1String("AUTO"))
                    shown << grid->model()->index(r, 1).data().toString();
            // The typed title is normalised: spaces become underscores and accents are dropped,
            // giving Prime_ete_totale in the header and in the main window's definition.
            result.renameColumn(1, QStringLiteral("Prime été totale"));
            header = grid->model()->headerData(1, Qt::Horizontal).toString();
            // A section width set in the result grid is carried back into the definition's column
            // width.
            grid->horizontalHeader()->resizeSection(0, 150);
            width = grid->columnWidth(0);
            support::saveScreenshot(&result, QStringLiteral("resultat"));
        };
        window.runQuery();
        // Sorted because this definition sets no order, so the grid's row order is not fixed.
        shown.sort();
        QCOMPARE(shown, (QStringList{"800.5", "AUTO|800.500", "HABITATION|200.250", "SANTE|100.000"}));
        QCOMPARE(header, QStringLiteral("Prime_ete_totale"));
        QCOMPARE(window.definition().columns[1].title, QStringLiteral("Prime_ete_totale"));
        QCOMPARE(window.definition().decimals, 1);
        QCOMPARE(width, 150);
        QCOMPARE(window.definition().columns[0].width, 150);
        QCOMPARE(window.errorMemo()->toPlainText(), QString());
        // Changes made in the result view (title, decimals and width) mark the main window
        // modified.
        QVERIFY(window.isModified());
    }

    void previewAfterARenameRunsTheQueryAgain()
    {
        QueryDefinition definition;
        definition.name = QStringLiteral("Primes par risque");
        addColumns(definition, {"polices.polices.risque", "SUM(|polices.polices.prime_ttc_an"});
        TfrmResult result(m_place, definition);
        QVERIFY(result.openQuery());
        result.renameColumn(1, QStringLiteral("Total des primes"));
        bool askedLandscape = false;
        // The hook sets landscape and accepts. A later hook returning false stands for a cancelled
        // question.
        result.askOrientation = [&](QWidget *, bool *landscape) {
            *landscape = true;
            askedLandscape = true;
            return true;
        };
        QString text;
        const QString pdf = m_dir.filePath(QStringLiteral("apercu.pdf"));
        // showReport receives the built report. Rendering it to a PDF and extracting the text lets
        // the test read what a preview would show.
        result.showReport = [&](ResultReport &report, QWidget *) {
            printing::renderToPdf(report, pdf);
            text = support::pdfText(pdf);
        };
        QTest::mouseClick(result.findChild<QPushButton *>(QStringLiteral("btPreview")), Qt::LeftButton);
        QVERIFY(askedLandscape);
        QVERIFY2(text.contains(QStringLiteral("Etat - Primes par risque")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("Total_des_primes")));
        // After the preview the pending rename is no longer flagged as a change, and the model
        // header keeps the new title.
        QVERIFY(!result.titlesChanged());
        QCOMPARE(result.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Total_des_primes"));
        // The last line: the count of risks and the total of the premiums.
        bool totals = false;
        for (const QString &line : text.split(QLatin1Char('\n')))
            totals = totals || line.simplified() == QLatin1String("3 1100.750");
        QVERIFY2(totals, qPrintable(text));

        // Cancelling the orientation question shows nothing.
        result.askOrientation = [](QWidget *, bool *) { return false; };
        text.clear();
        QTest::mouseClick(result.findChild<QPushButton *>(QStringLiteral("btPreview")), Qt::LeftButton);
        // text stays empty because showReport was never called.
        QCOMPARE(text, QString());
    }

    void exportFromTheResultView()
    {
        QueryDefinition definition;
        addColumns(definition, {"polices.polices.num_police"});
        addSorts(definition, {"polices.num_police desc"});
        TfrmResult result(m_place, definition);
        QVERIFY(result.openQuery());
        const QString typed = m_dir.filePath(QStringLiteral("numeros"));
        // The hook returns a name ending in .csv, so the export is CSV. The expected bytes have
        // the header num_police and then P4 to P1, following the descending sort, with CRLF line
        // ends.
        result.askExportFile = [&](QWidget *) { return typed + QStringLiteral(".csv"); };
        QTest::mouseClick(result.findChild<QPushButton *>(QStringLiteral("btExport")), Qt::LeftButton);
        QFile csv(typed + QStringLiteral(".csv"));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QCOMPARE(csv.readAll(), QByteArray("\xEF\xBB\xBFnum_police\r\nP4\r\nP3\r\nP2\r\nP1\r\n"));
        // A name without extension becomes a workbook.
        QVERIFY(result.exportTo(typed));
        QVERIFY(QFileInfo(typed + QStringLiteral(".xlsx")).size() > 0);
    }

    void aLongResultIsReadAPageAtATime()
    {
        // A separate firm keeps the 3 × PageSize inserted clients out of the shared firm that
        // other tests count on.
        TestFirm firm;
        store::Transaction insertion(firm.db());
        // Names are padded to four digits, so the ascending sort by name follows insertion order.
        // The last row, at index 3 × PageSize − 1, must then be N0600.
        for (int i = 0; i < 3 * ResultModel::PageSize; ++i)
            firm.db().exec(QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM) VALUES (?, ?)"),
                           {i + 1, QStringLiteral("N%1").arg(i + 1, 4, 10, QLatin1Char('0'))});
        insertion.commit();
        Workplace place;
        place.dataRoot = firm.dataRoot();
        place.settings = firm.settings();
        QueryDefinition definition;
        addColumns(definition, {"clients.clients.nom"});
        addSorts(definition, {"clients.nom asc"});
        TfrmResult result(place, definition);
        QVERIFY(result.openQuery());
        // Opening reads only the first page, and canFetchMore reports that more rows remain.
        QCOMPARE(result.model()->rowCount(), ResultModel::PageSize);
        QVERIFY(result.model()->canFetchMore({}));
        result.grid()->resize(400, 300);
        // Scrolling a sized grid to its bottom makes the view ask for more rows. QTRY_VERIFY runs
        // the event loop until the model has grown.
        result.grid()->scrollToBottom();
        QTRY_VERIFY(result.model()->rowCount() > ResultModel::PageSize);
        // Fetching until canFetchMore is false must end with every inserted row and no duplicates.
        while (result.model()->canFetchMore({}))
            result.model()->fetchMore({});
        QCOMPARE(result.model()->rowCount(), 3 * ResultModel::PageSize);
        QCOMPARE(result.model()->index(3 * ResultModel::PageSize - 1, 0).data().toString(), QStringLiteral("N0600"));
    }

    void aFailingQueryWritesTheErrorMemo()
    {
        // A data root whose databases are gone: the engine cannot open them.
        QTemporaryDir empty;
        QDir(empty.path()).mkpath(QStringLiteral("tables"));
        Workplace place;
        place.dataRoot = empty.path();
        TfrmQuarvel window(place);
        window.addFieldNode(node(window.tree(), "polices", "polices", "risque"), 10);
        bool shown = false;
        window.showResult = [&](TfrmResult &) { shown = true; };
        // The engine error is written to the error memo, and showResult is never called.
        window.runQuery();
        QVERIFY(!shown);
        QVERIFY2(window.errorMemo()->toPlainText().startsWith(QStringLiteral("La base de données « polices » est introuvable")),
                 qPrintable(window.errorMemo()->toPlainText()));
    }

    void aBuildFailureShowsAnErrorBox()
    {
        TfrmQuarvel window(m_place);
        ModalAnswers answers({support::press("OK")});
        // With no column added, building the query fails, and the error is shown in a message box
        // rather than in the memo.
        window.runQuery();
        QVERIFY(answers.allAnswered());
        QCOMPARE(answers.messages,
                 QStringList{QStringLiteral("Erreur : Aucune colonne n'est affichée : ajoutez au moins un champ.")});
    }

    void savingAddsTheExtensionAndAsksBeforeOverwriting()
    {
        TfrmQuarvel window(m_place);
        window.addFieldNode(node(window.tree(), "polices", "polices", "risque"), 10);
        const QString typed = m_dir.filePath(QStringLiteral("risques"));
        // The hook returns the name without an extension, and save adds .esx to it.
        window.askFileName = [&](QWidget *, bool, const QString &) { return typed; };
        QVERIFY(window.save(false));
        QCOMPARE(window.definition().fileName, typed + QStringLiteral(".esx"));
        QVERIFY(QFileInfo::exists(typed + QStringLiteral(".esx")));
        QVERIFY(!window.isModified());

        // "Enregistrer sous" the same name: No leaves the file as it was.
        const QByteArray before = [&] {
            QFile f(typed + QStringLiteral(".esx"));
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        window.addFieldNode(node(window.tree(), "polices", "polices", "nom"), 10);
        ModalAnswers answers({answer(QMessageBox::No)});
        // save(true) is save-as: because the file exists, the overwrite question is asked, and
        // answering No makes save return false.
        QVERIFY(!window.save(true));
        QCOMPARE(answers.messages, QStringList{QStringLiteral("Le fichier \"risques.esx\" existe déjà. Voulez-vous l'écraser?")});
        QFile f(typed + QStringLiteral(".esx"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);

        // A second window opening the file sees only the first column, so the refused overwrite
        // wrote nothing.
        TfrmQuarvel other(m_place);
        QVERIFY(other.openFile(typed + QStringLiteral(".esx")));
        QCOMPARE(lines(other.columnList()), QStringList{QStringLiteral("polices.polices.risque")});
    }

    void closingWithUnsavedChanges_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("dialogCancelled");
        QTest::addColumn<bool>("staysOpen");
        // Yes runs the save, and a cancelled file dialog then keeps the window open. No closes
        // without saving, and Cancel keeps the window open.
        QTest::newRow("yes, then the save dialog cancelled") << int(QMessageBox::Yes) << true << true;
        QTest::newRow("yes, saved") << int(QMessageBox::Yes) << false << false;
        QTest::newRow("no") << int(QMessageBox::No) << false << false;
        QTest::newRow("cancel") << int(QMessageBox::Cancel) << false << true;
    }

    void closingWithUnsavedChanges()
    {
        QFETCH(int, button);
        QFETCH(bool, dialogCancelled);
        QFETCH(bool, staysOpen);
        TfrmQuarvel window(m_place);
        window.show();
        window.addFieldNode(node(window.tree(), "polices", "polices", "risque"), 10);
        // The data tag goes into the file name, with spaces replaced by underscores, so rows do
        // not find each other's file.
        const QString file = m_dir.filePath(QStringLiteral("fermeture-%1.esx").arg(QTest::currentDataTag()).replace(' ', '_'));
        // An empty name stands for a cancelled save dialog.
        window.askFileName = [&](QWidget *, bool, const QString &) { return dialogCancelled ? QString() : file; };
        ModalAnswers answers({answer(QMessageBox::StandardButton(button))});
        // Closing a modified window asks the question once, and the answer decides both visibility
        // and whether a file is written.
        window.close();
        QVERIFY(answers.allAnswered());
        QCOMPARE(answers.messages, QStringList{QStringLiteral("Enregistrer les modifications ?")});
        QCOMPARE(window.isVisible(), staysOpen);
        // A file exists only when Yes was answered and the save dialog returned a name.
        QCOMPARE(QFileInfo::exists(file), button == QMessageBox::Yes && !dialogCancelled);
    }

    void aRefusedStateFileLeavesTheDefinition()
    {
        TfrmQuarvel window(m_place);
        window.addFieldNode(node(window.tree(), "polices", "polices", "risque"), 10);
        const QString file = m_dir.filePath(QStringLiteral("hostile.esx"));
        // DBN0 names the login database, which the reader refuses.
        QVERIFY(writeBytes(file, "[SELECT]\nCount=1\nDBN0=login\nTBN0=utilisateurs\nFDN0=nom\n"));
        ModalAnswers answers({support::press("OK")});
        QVERIFY(!window.openFile(file));
        QCOMPARE(answers.messages,
                 QStringList{QStringLiteral("Etat refusé : la clé DBN0 de la section [SELECT] ne nomme pas une base accessible.")});
        // The refused file leaves the window's existing column untouched.
        QCOMPARE(lines(window.columnList()), QStringList{QStringLiteral("polices.polices.risque")});
    }
};

QTEST_MAIN(TestQuarvelWindow)
#include "tst_quarvelwindow.moc"
