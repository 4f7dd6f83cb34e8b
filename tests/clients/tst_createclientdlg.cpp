// The creation of a client as the user goes through it: the name box, the similar-names
// dialog and its three choices, the number box, and the errors.

#include "clients/ui/CreateClientDlg.h"
#include "firm/Session.h"
#include "store/Database.h"
#include "support/TestFirm.h"

#include "support/ModalAnswers.h"

#include <QtTest>

using clients::ui::ConfirmClientCreationDlg;
using store::Database;

namespace {

using support::ModalAnswers;

// Returns the OK button of the first button box found under the dialog. type() clicks it, so the
// input box is confirmed the way a user would confirm it with the mouse.
QPushButton *okButtonOf(QWidget *dialog)
{
    return dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok);
}

// Types into an input box (replacing its default) and presses OK; checks its prompt.
ModalAnswers::Action type(const QString &text, const QString &expectedPrompt = {},
                          QString *defaultSeen = nullptr)
{
    // The lambda captures by value, so the text and the prompt live on after type() returns. The
    // defaultSeen pointer must still point at a live variable when the box opens. A failing
    // QVERIFY or QCOMPARE inside it returns from the lambda only.
    return [=](QWidget *w) {
        auto *box = qobject_cast<QInputDialog *>(w);
        QVERIFY(box);
        if (!expectedPrompt.isEmpty())
            QCOMPARE(box->labelText(), expectedPrompt);
        auto *edit = box->findChild<QLineEdit *>();
        QVERIFY(edit);
        // Records what the box held before it is cleared. A test can then check a proposed
        // default, such as the next free client number.
        if (defaultSeen)
            *defaultSeen = edit->text();
        // Selecting everything and then pressing Delete clears any proposed text, so the typed
        // text replaces it rather than being added to it.
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QTest::keyClicks(edit, text);
        QTest::mouseClick(okButtonOf(w), Qt::LeftButton);
    };
}

ModalAnswers::Action cancel()
{
    // Escape rejects the modal box, so the dialogue sees it as cancelled rather than answered.
    return [](QWidget *w) { QTest::keyClick(w, Qt::Key_Escape); };
}

// Each test builds its own Firm. Every test therefore starts with three live clients, DUPONT 1,
// DUPOND 2 and DURAND 3, and one archived client, PARTI 9.
struct Firm {
    Firm()
    {
        Database &db = firm.db();
        const QStringList names{"DUPONT", "DUPOND", "DURAND"};
        // The number is i + 1, so the names get the numbers 1, 2 and 3 in list order. The two
        // similar-names tests rely on these numbers.
        for (int i = 0; i < names.size(); ++i)
            db.exec(QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM, PRENOM, ADRESSE1, VILLE)"
                                   " VALUES (?, ?, 'Jean', '3 rue Haute', 'NANTES')"),
                    {i + 1, names.at(i)});
        // The archived client holds number 9. The tests expect this number to be refused and to
        // move the proposed number up to 10.
        db.exec(QStringLiteral("INSERT INTO archive_clients.CLIENTS (NUM_CLIENT, NOM) VALUES (9, 'PARTI')"));
    }
    // Counts only the live table. A creation that is refused or cancelled must leave this count at
    // 3.
    int clientCount() { return firm.db().scalar(QStringLiteral("SELECT COUNT(*) FROM clients.CLIENTS")).toInt(); }
    QString nameOf(int number)
    {
        return firm.db().scalar(QStringLiteral("SELECT NOM FROM clients.CLIENTS WHERE NUM_CLIENT = ?"), {number}).toString();
    }
    TestFirm firm;
};

}  // namespace

class TestCreateClientDlg : public QObject
{
    Q_OBJECT

private:
    // Holds the messages the error hook received during one test. init() empties it.
    QStringList m_errors;

private Q_SLOTS:
    // QtTest runs init() before every test function. It gives full rights to a user named ADMIN
    // and swaps the error prompt for a recorder, so errors open no box and can be compared as
    // text.
    void init()
    {
        firm::CurrentUser user = TestFirm::everyRight();
        user.userName = QStringLiteral("ADMIN");
        firm::session().currentUser = user;
        m_errors.clear();
        clients::ui::CreateClientPrompts::error = [this](QWidget *, const QString &message) { m_errors << message; };
    }

    void aNameNobodyHasGoesStraightToTheNumber()
    {
        Firm f;
        QString proposal;
        ModalAnswers answers({type(QStringLiteral("martin"), QStringLiteral("Entrez le nom du nouveau client : ")),
                              type(QStringLiteral("12"), QStringLiteral("Numéro de client"), &proposal)});
        int existing = 0;
        // The return value is the new client's number. The third argument receives the number of
        // an existing client chosen instead, and stays -1 here because no similar names exist.
        QCOMPARE(clients::ui::createClientDialogue(f.firm.db(), nullptr, &existing), 12);
        QVERIFY(answers.allAnswered());
        QCOMPARE(answers.titles, (QStringList{"Nom du nouveau client", "Nouveau client"}));
        // The proposed number is 10: the highest number taken is 9, counting the archived client,
        // and the proposal is one more.
        QCOMPARE(proposal, QStringLiteral("10"));   // after the archived client 9
        QCOMPARE(existing, -1);
        // The name was typed as "martin" and is stored as "MARTIN".
        QCOMPARE(f.nameOf(12), QStringLiteral("MARTIN"));
        QCOMPARE(m_errors, QStringList());
    }

    // The result column is what createClientDialogue returns. The existing column is what it
    // writes through its pointer.
    void similarNamesAreListedWithThreeChoices_data()
    {
        QTest::addColumn<QString>("choice");   // radio to pick, or "close"
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("existing");
        QTest::newRow("not in the list: create") << "RadioCreer" << 10 << -1;
        QTest::newRow("already a client: go to it") << "RadioExistant" << -1 << 1;
        QTest::newRow("cancel") << "RadioAnnuler" << -1 << -1;
        QTest::newRow("dialog closed") << "close" << -1 << -1;
    }
    void similarNamesAreListedWithThreeChoices()
    {
        QFETCH(QString, choice);
        QFETCH(int, result);
        QFETCH(int, existing);
        Firm f;
        QStringList listed;
        QString selectedName;
        // This is the answer to the second box, the similar-names dialog. It captures listed and
        // selectedName by reference, so they can be checked after the dialogue returns.
        const auto choose = [&](QWidget *w) {
            auto *dlg = qobject_cast<ConfirmClientCreationDlg *>(w);
            QVERIFY(dlg);
            QTreeWidget *list = dlg->findChild<QTreeWidget *>(QStringLiteral("ListeClients"));
            QCOMPARE(list->headerItem()->text(0), QStringLiteral("Nom"));
            QCOMPARE(list->headerItem()->text(1), QStringLiteral("N° de client"));
            for (int i = 0; i < list->topLevelItemCount(); ++i)
                listed << list->topLevelItem(i)->text(0) + QLatin1Char('/') + list->topLevelItem(i)->text(1);
            auto *validate = dlg->findChild<QPushButton *>(QStringLiteral("ButtonValider"));
            // Validate stays disabled until a client and a choice are picked.
            QVERIFY(!validate->isEnabled());
            // In the close row the dialog is escaped before anything is selected, so selectedName
            // stays empty.
            if (choice == QLatin1String("close")) {
                QTest::keyClick(dlg, Qt::Key_Escape);
                return;
            }
            // The second client of the list (by name: DUPOND before DUPONT).
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualItemRect(list->topLevelItem(1)).center());
            // Row 1 of the list is DUPONT, client 1. In the go-to-client row, that number is what
            // comes back through the pointer.
            selectedName = dlg->findChild<QLabel *>(QStringLiteral("LabelClientSelectionne"))->text();
            // On the radio's circle: the button is as wide as the dialog, its caption is not.
            auto *radio = dlg->findChild<QRadioButton *>(choice);
            QTest::mouseClick(radio, Qt::LeftButton, {}, QPoint(8, radio->height() / 2));
            QVERIFY(validate->isEnabled());
            QTest::mouseClick(validate, Qt::LeftButton);
        };
        // Only the create choice goes on to the number box. Every other choice ends the dialogue
        // after the second box.
        QList<ModalAnswers::Action> actions{type(QStringLiteral("Dupont")), choose};
        if (choice == QLatin1String("RadioCreer"))
            actions << type(QStringLiteral("10"));
        ModalAnswers answers(actions);

        int chosen = 0;
        QCOMPARE(clients::ui::createClientDialogue(f.firm.db(), nullptr, &chosen), result);
        QVERIFY(answers.allAnswered());
        QCOMPARE(answers.titles.value(1), QStringLiteral("Confirmation de création du client"));
        // The list is sorted by name. DURAND is left out as not similar to the typed name.
        QCOMPARE(listed, (QStringList{"DUPOND/2", "DUPONT/1"}));   // not DURAND
        if (choice != QLatin1String("close"))
            QCOMPARE(selectedName, QStringLiteral("DUPONT"));
        QCOMPARE(chosen, existing);
        // Only a created client raises the count from 3 to 4.
        QCOMPARE(f.clientCount(), result > 0 ? 4 : 3);
        if (result > 0)
            QCOMPARE(f.nameOf(result), QStringLiteral("DUPONT"));
    }

    void numberTakenOrNotANumberIsRefused_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("error");
        // Number 3 belongs to a live client, 9 to an archived one, 100000 is above the 99999
        // limit, and "12a" does not parse.
        QTest::newRow("live client's") << "3" << "Numéro de client déjà utilisé !";
        QTest::newRow("archived client's") << "9" << "Numéro de client déjà utilisé !";
        QTest::newRow("too high") << "100000" << "Le numéro de client doit être compris entre 1 et 99999.";
        QTest::newRow("not a number") << "12a" << "« 12a » n'est pas un numéro de client.";
    }
    void numberTakenOrNotANumberIsRefused()
    {
        QFETCH(QString, typed);
        QFETCH(QString, error);
        Firm f;
        ModalAnswers answers({type(QStringLiteral("ZOLA")), type(typed)});
        // The parent and the existing-number pointer are left at their defaults.
        QCOMPARE(clients::ui::createClientDialogue(f.firm.db()), -1);
        QVERIFY(answers.allAnswered());
        // Exactly one message is recorded and the result is -1. The number is not asked for again.
        QCOMPARE(m_errors, QStringList{error});
        QCOMPARE(f.clientCount(), 3);
    }

    void cancellingCreatesNothing_data()
    {
        QTest::addColumn<int>("step");   // 0: the name box, 1: the number box, -1: empty name
        QTest::newRow("name box cancelled") << 0;
        QTest::newRow("empty name") << -1;
        QTest::newRow("number box cancelled") << 1;
    }
    void cancellingCreatesNothing()
    {
        QFETCH(int, step);
        Firm f;
        QList<ModalAnswers::Action> actions;
        if (step == 0)
            actions << cancel();
        else if (step < 0)
            actions << type(QStringLiteral("   "));
        else
            actions << type(QStringLiteral("ZOLA")) << cancel();
        ModalAnswers answers(actions);
        QCOMPARE(clients::ui::createClientDialogue(f.firm.db()), -1);
        QVERIFY(answers.allAnswered());
        // As many titles as answers means no further box opened after the last answered one.
        QCOMPARE(answers.titles.size(), actions.size());   // nothing asked after the answer
        QCOMPARE(f.clientCount(), 3);
        QCOMPARE(m_errors, QStringList());
    }

    void readOnlyUserIsToldBeforeAnyQuestion()
    {
        Firm f;
        // With read-only access to the clients, the error comes before any box opens, so no title
        // is recorded.
        firm::session().currentUser.clients = firm::AccessLevel::ReadOnly;
        // It is built with no answers, so titles would record any box that opened.
        ModalAnswers answers({});
        QCOMPARE(clients::ui::createClientDialogue(f.firm.db()), -1);
        QCOMPARE(answers.titles, QStringList());
        QCOMPARE(m_errors,
                 QStringList{QStringLiteral("Vos droits d'accès au fichier clients ne permettent pas cette opération.")});
    }
};

QTEST_MAIN(TestCreateClientDlg)
#include "tst_createclientdlg.moc"
