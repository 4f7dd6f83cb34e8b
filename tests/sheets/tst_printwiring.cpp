// The "Impression" menu of the main window: "Client/Police" acts on the client sheet in
// the client window and on the policy sheet in the policy window, shows the current
// record's sheet and leaves the window on the same record; every business list opens its
// dialog with its title.

#include "clients/DataModuleClients.h"
#include "firm/Session.h"
#include "sheets/BusinessLists.h"
#include "sheets/ui/ImprTablesDlg.h"
#include "shell/ui/MainFormArdo.h"
#include "store/Table.h"
#include "support/ModalAnswers.h"
#include "support/TestData.h"
#include "support/TestFirm.h"

#include <QAction>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QtTest>

using firm::ActiveMode;
using shell::TMainFormArdo;
using support::sql;

class TestPrintWiring : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test with a fresh firm: two clients, and one policy "B-1" owned by client
    // 2. The client module is opened and handed to the main window, and the window is shown.
    // Waiting until it is exposed means the triggered actions act on a visible window.
    void init()
    {
        m_firm = std::make_unique<TestFirm>();
        store::Database &db = m_firm->db();
        sql(db, QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM, PRENOM, NUM_COMPTE) VALUES"
                               " (1, 'ALBERT', 'Marc', '41100001'), (2, 'BERNARD', 'Lise', '41100002')"));
        sql(db, QStringLiteral("INSERT INTO polices.POLICES (NUM_POLICE, NUM_CLIENT, NOM, SITUATION) VALUES"
                               " ('B-1', 2, 'BERNARD', 'ENCO')"));
        m_module = std::make_unique<clients::TDataModuleClients>(db);
        m_module->open();
        m_window = std::make_unique<TMainFormArdo>(db);
        m_window->setClientModule(*m_module);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    // Tears down in the reverse order of creation. The window was given the module, and both were
    // built on the firm's database, so they go before the firm.
    void cleanup()
    {
        m_window.reset();
        m_module.reset();
        m_firm.reset();
    }

    // The session starts in client mode. Client 2 is located, and the preview modal is answered by
    // reading its page count and closing it. After the preview, the cursor must still be on client
    // 2 and still move freely. The dialog's request reads the window's current record when asked,
    // so after first() it reports client "1" rather than the "2" it previewed.
    void previewShowsTheCurrentClientAndKeepsIt()
    {
        QCOMPARE(firm::session().activeMode, ActiveMode::Clients);
        QVERIFY(m_module->clients().locate(QStringLiteral("NUM_CLIENT"), 2));
        // Starts at -1 so that a preview without a QPrintPreviewWidget fails the comparison with 1
        // instead of passing by accident.
        int pages = -1;
        support::ModalAnswers answers({[&pages](QWidget *w) {
            if (auto *widget = w->findChild<QPrintPreviewWidget *>())
                pages = widget->pageCount();
            w->close();
        }});
        m_window->action(QStringLiteral("sheetPreview"))->trigger();
        // Holds only when every queued callback was consumed, that is, exactly the expected modal
        // appeared.
        QVERIFY(answers.allAnswered());
        QCOMPARE(pages, 1);
        QCOMPARE(m_module->clients().integer(QStringLiteral("NUM_CLIENT")), 2);
        QVERIFY(m_module->clients().first());
        QCOMPARE(m_module->clients().integer(QStringLiteral("NUM_CLIENT")), 1);
        // The dialog was made once, for the client sheet, on the record shown.
        auto *dlg = m_window->findChild<sheets::ui::TImprTablesDlg *>(QStringLiteral("TImprTablesClientDlg"));
        QVERIFY(dlg);
        QCOMPARE(dlg->request().current, QStringLiteral("1"));
    }

    // One menu entry serves both windows. In client mode it opens the client table dialog, and
    // after switching to policy mode it opens the policy one. Each is dismissed with "Retour".
    void tablesEntryOpensTheDialogOfTheWindowInFront()
    {
        support::ModalAnswers answers({[](QWidget *w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("Tables du client à imprimer"));
            support::pressButton(w, QStringLiteral("Retour"));
        }});
        m_window->action(QStringLiteral("sheetTables"))->trigger();
        QVERIFY(answers.allAnswered());

        // The policy window opens on the first policy of the client shown.
        QVERIFY(m_module->clients().locate(QStringLiteral("NUM_CLIENT"), 2));
        // Client 2 is located first because its only policy is "B-1", which the policy dialog must
        // then report as its current record.
        QVERIFY(m_window->changeMode(ActiveMode::Policies));
        support::ModalAnswers policy({[](QWidget *w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("Tables de la police à imprimer"));
            support::pressButton(w, QStringLiteral("Retour"));
        }});
        m_window->action(QStringLiteral("sheetTables"))->trigger();
        QVERIFY(policy.allAnswered());
        auto *dlg = m_window->findChild<sheets::ui::TImprTablesDlg *>(QStringLiteral("TImprTablesPoliceDlg"));
        QVERIFY(dlg);
        QCOMPARE(dlg->request().current, QStringLiteral("B-1"));
    }

    // In the family detail window, none of the four sheet entries may open a modal. An empty
    // answer list with no recorded titles proves that.
    void sheetEntriesDoNothingInOtherWindows()
    {
        m_window->openDetailMode(ActiveMode::Family, false);
        QCOMPARE(firm::session().activeMode, ActiveMode::Family);
        // An empty answer list: any modal opened here would be recorded in titles and fail the
        // comparison below.
        support::ModalAnswers answers({});
        for (const char *entry : {"sheetTables", "sheetPreview", "sheetPrint", "sheetPrinterSetup"})
            m_window->action(QString::fromLatin1(entry))->trigger();
        QCOMPARE(answers.titles, QStringList());
    }

    // One data row per business list, named after its action, so each list entry is tested on its
    // own.
    void listEntriesOpenTheirDialog_data()
    {
        QTest::addColumn<int>("kind");
        for (const sheets::ListKindInfo &info : sheets::listKinds())
            QTest::newRow(info.action) << int(info.kind);
    }

    // Each list action must be enabled and open exactly one modal, titled "Impression". Its
    // "lbTitre" label must carry the list's title, and it is closed with "Fermer".
    void listEntriesOpenTheirDialog()
    {
        QFETCH(int, kind);
        const sheets::ListKindInfo &info = sheets::listKindInfo(sheets::ListKind(kind));
        QString title;
        support::ModalAnswers answers({[&title](QWidget *w) {
            if (auto *label = w->findChild<QLabel *>(QStringLiteral("lbTitre")))
                title = label->text();
            support::pressButton(w, QStringLiteral("Fermer"));
        }});
        QAction *a = m_window->action(QString::fromLatin1(info.action));
        QVERIFY(a && a->isEnabled());
        a->trigger();
        QVERIFY(answers.allAnswered());
        QCOMPARE(answers.titles, QStringList{QStringLiteral("Impression")});
        QCOMPARE(title, QString::fromUtf8(info.title));
    }

private:
    // Declared in creation order: firm, then module, then window.
    std::unique_ptr<TestFirm> m_firm;
    std::unique_ptr<clients::TDataModuleClients> m_module;
    std::unique_ptr<TMainFormArdo> m_window;
};

QTEST_MAIN(TestPrintWiring)
#include "tst_printwiring.moc"
