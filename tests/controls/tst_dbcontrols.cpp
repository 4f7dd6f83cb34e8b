/*
 * Checks the data-aware edit boxes bound to fields of a Table: what they show for the current row,
 * when a typed entry reaches the row and when it reaches the file. Each test builds its own
 * database through TestFirm, opens a Table on it, binds widgets to fields, then drives them with
 * keystrokes and clicks. ClientForm holds the usual setup: its showError hooks collect reported
 * failures in a list instead of opening dialogs, and stored() reads the row again through a second
 * Table to see the file rather than the edited row. Tests that type or move the focus call show()
 * first.
 */
#include "controls/DbControls.h"
#include "controls/KestPanel.h"
#include "support/ModalAnswers.h"
#include "shell/ui/ColourScheme.h"
#include "store/Database.h"
#include "store/Table.h"
#include "support/TestFirm.h"

#include <QApplication>
#include <QFormLayout>
#include <QPushButton>
#include <QtTest>

#include <memory>

using namespace controls;
using store::Table;

namespace {

// One client to insert; a null QDate means DATE_ENTREE is left unset.
struct ClientRow {
    int number;
    const char *name;
    const char *firstName;
    QDate entered;
    const char *sex;
};

// Three clients in NUM_CLIENT order. The third has no date and an empty sex, so the blank display
// of both can be checked.
const ClientRow Clients[] = {
    {1, "Martin", "Paul", QDate(2020, 1, 15), "M"},
    {2, "Bernard", "Claire", QDate(2021, 3, 2), "F"},
    {3, "Dubois", "Jean", QDate(), ""},
};

// A firm with three clients and a form over them: name, first name, entry date, sex,
// selection and notes, in that tab order. Every failure the controls report is kept.
struct ClientForm {
    // Built first, so the database exists before the Table that opens on it.
    TestFirm firm;
    std::unique_ptr<Table> clients;
    QWidget form;
    TDBEditKest *name = nullptr;
    TDBEditKest *firstName = nullptr;
    DbDateEdit *entered = nullptr;
    TDBComboBoxKest *sex = nullptr;
    DbCheckBox *selected = nullptr;
    DbRichEdit *notes = nullptr;
    // Every text a control passed to showError, in the order reported; tests expect it empty
    // unless a failure is provoked.
    QStringList messages;

    // Fills CLIENTS through insert, setValue and post, then builds the form. The index set before
    // open orders the rows by NUM_CLIENT, so next() walks clients 1, 2, 3.
    ClientForm()
    {
        clients = std::make_unique<Table>(firm.db(), QStringLiteral("clients"), QStringLiteral("CLIENTS"));
        clients->setIndexName(QStringLiteral("IDX_NUM_CLIENT"));
        clients->open();
        for (const ClientRow &c : Clients) {
            clients->insert();
            clients->setValue(QStringLiteral("NUM_CLIENT"), c.number);
            clients->setValue(QStringLiteral("NOM"), QString::fromUtf8(c.name));
            clients->setValue(QStringLiteral("PRENOM"), QString::fromUtf8(c.firstName));
            // Only a valid date is written, so client 3's DATE_ENTREE stays null.
            if (c.entered.isValid())
                clients->setValue(QStringLiteral("DATE_ENTREE"), c.entered);
            clients->setValue(QStringLiteral("SEXE"), QString::fromUtf8(c.sex));
            clients->post();
        }
        // Puts the cursor back on client 1, which every test expects to be showing first.
        clients->first();

        auto *layout = new QFormLayout(&form);
        name = new TDBEditKest(clients.get(), QStringLiteral("NOM"));
        firstName = new TDBEditKest(clients.get(), QStringLiteral("PRENOM"));
        entered = new DbDateEdit(clients.get(), QStringLiteral("DATE_ENTREE"));
        sex = new TDBComboBoxKest(clients.get(), QStringLiteral("SEXE"));
        // Captions and stored values are paired by position: "Masculin" shows for M and "Féminin"
        // for F.
        sex->setChoices({QStringLiteral("Masculin"), QStringLiteral("Féminin")}, {QStringLiteral("M"), QStringLiteral("F")});
        selected = new DbCheckBox(clients.get(), QStringLiteral("SELECTION"), QStringLiteral("Sél."));
        notes = new DbRichEdit(clients.get(), QStringLiteral("NOTES"));
        layout->addRow(QStringLiteral("Nom"), name);
        layout->addRow(QStringLiteral("Prénom"), firstName);
        layout->addRow(QStringLiteral("Entré le"), entered);
        layout->addRow(QStringLiteral("Sexe"), sex);
        layout->addRow(QString(), selected);
        layout->addRow(QStringLiteral("Notes"), notes);
        // The rows above set the tab order; here every control's error report is sent into
        // messages, so a failure is checked without a modal box.
        for (DataControl *c : std::initializer_list<DataControl *>{name, firstName, entered, sex, selected, notes})
            c->showError = [this](const QString &m) { messages << m; };
    }

    // Keystrokes and focus changes need an active window; returns false if the form never became
    // active, and callers QVERIFY it.
    bool show()
    {
        form.show();
        return QTest::qWaitForWindowActive(&form);
    }

    // What the table holds for the current client, read again from the file.
    QVariant stored(const QString &field)
    {
        // A second Table on the same database has its own row buffer, so it sees only what was
        // posted, not the entry still held in clients.
        Table fresh(firm.db(), QStringLiteral("clients"), QStringLiteral("CLIENTS"));
        fresh.open();
        // Finds the row by the client number the form is on; "<absent>" is returned when that row
        // is not in the file.
        if (!fresh.locate(QStringLiteral("NUM_CLIENT"), clients->value(QStringLiteral("NUM_CLIENT"))))
            return QStringLiteral("<absent>");
        return fresh.value(field);
    }
};

// Types as the keyboard would, accented letters included.
void typeText(QWidget *box, const QString &text)
{
    // ASCII letters go through keyClick; any other character goes as a key event carrying its
    // text, since there is no key code for letters such as é.
    for (const QChar c : text) {
        if (c.unicode() < 128)
            QTest::keyClick(box, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Puts the focus in a box and types over what it shows.
void typeOver(QWidget *box, const QString &text)
{
    // Selecting everything first makes the typed text replace the value instead of adding to it; a
    // combo box is selected through its line edit.
    box->setFocus(Qt::TabFocusReason);
    if (auto *edit = qobject_cast<QLineEdit *>(box))
        edit->selectAll();
    else if (auto *combo = qobject_cast<QComboBox *>(box))
        combo->lineEdit()->selectAll();
    typeText(box, text);
}

}  // namespace

class TestDbControls : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // As in the program: every form shown gets the colour scheme and the display formats.
    void initTestCase() { shell::installSchemeOnShownForms(); }
    // QtTest runs these slots in the order declared; every test that needs a database builds its
    // own TestFirm, so none sees another's changes.
    void boxesShowTheCurrentRowAndFollowTheCursor();
    void firstKeystrokeEditsTheRowWithoutWritingTheField();
    void entryIsWrittenWhenTheBoxIsLeft_data();
    void entryIsWrittenWhenTheBoxIsLeft();
    void escapeDropsTheEntry();
    void dateEntry_data();
    void dateEntry();
    void invalidDateShowsTheErrorBox();
    void amountsShowTwoDecimals_data();
    void amountsShowTwoDecimals();
    void upperCaseAndFieldWidth();
    void comboWritesTheValueOfTheItem_data();
    void comboWritesTheValueOfTheItem();
    void checkBoxAndRichTextWrite();
    void memoWritesOnF12AndKeepsLines();
    void readOnlyByTag();
    void storeFailureShowsMessageAndTableValue_data();
    void storeFailureShowsMessageAndTableValue();
    void panelFillsWithItsColour();
};

// Needs no shown window: the boxes fill from the row as soon as they are bound and refill on each
// cursor move.
void TestDbControls::boxesShowTheCurrentRowAndFollowTheCursor()
{
    ClientForm f;
    QCOMPARE(f.name->text(), QStringLiteral("Martin"));
    // The date shows as dd/MM/yyyy: 15 January 2020 gives "15/01/2020".
    QCOMPARE(f.entered->displayText(), QStringLiteral("15/01/2020"));
    // The stored M is shown by its caption.
    QCOMPARE(f.sex->currentText(), QStringLiteral("Masculin"));

    f.clients->next();
    QCOMPARE(f.name->text(), QStringLiteral("Bernard"));
    QCOMPARE(f.firstName->text(), QStringLiteral("Claire"));
    QCOMPARE(f.entered->displayText(), QStringLiteral("02/03/2021"));
    QCOMPARE(f.sex->currentText(), QStringLiteral("Féminin"));

    // A row without date shows the empty mask, not the previous row's date.
    f.clients->next();
    QCOMPARE(f.name->text(), QStringLiteral("Dubois"));
    QCOMPARE(f.entered->displayText(), QStringLiteral("__/__/____"));
    // An empty stored sex matches neither value, so the box shows nothing.
    QCOMPARE(f.sex->currentText(), QString());
}

// The first keystroke puts the table into Edit, but NOM keeps "Martin" until the box is left;
// end(false) puts the cursor after the text without selecting it, so S is appended.
void TestDbControls::firstKeystrokeEditsTheRowWithoutWritingTheField()
{
    ClientForm f;
    QVERIFY(f.show());
    f.name->setFocus();
    f.name->end(false);
    QTest::keyClick(f.name, Qt::Key_S);
    QCOMPARE(f.clients->state(), Table::State::Edit);
    QCOMPARE(f.name->text(), QStringLiteral("Martins"));
    QCOMPARE(f.clients->text(QStringLiteral("NOM")), QStringLiteral("Martin"));
    QVERIFY(f.name->hasPendingEntry());
}

void TestDbControls::entryIsWrittenWhenTheBoxIsLeft_data()
{
    // Only Enter and Tab move the focus to the next box, firstName.
    QTest::addColumn<int>("how");   // 0 Enter, 1 F12, 2 Tab, 3 click in another box
    QTest::addColumn<bool>("focusOnNext");
    QTest::newRow("Enter moves to the next box") << 0 << true;
    QTest::newRow("F12 gives up the focus") << 1 << false;
    QTest::newRow("Tab") << 2 << true;
    QTest::newRow("click elsewhere") << 3 << false;
}

// Whichever way the box is left, the field takes "Durand" and the entry stops being pending. The
// file is compared before and after post to show the write reaches only the row.
void TestDbControls::entryIsWrittenWhenTheBoxIsLeft()
{
    QFETCH(int, how);
    QFETCH(bool, focusOnNext);
    ClientForm f;
    QVERIFY(f.show());
    typeOver(f.name, QStringLiteral("Durand"));
    switch (how) {
    case 0: QTest::keyClick(f.name, Qt::Key_Return); break;
    case 1: QTest::keyClick(f.name, Qt::Key_F12); break;
    case 2: QTest::keyClick(f.name, Qt::Key_Tab); break;
    // A click in the notes' viewport gives the focus to the notes box.
    default: QTest::mouseClick(f.notes->viewport(), Qt::LeftButton); break;
    }
    QCOMPARE(f.clients->text(QStringLiteral("NOM")), QStringLiteral("Durand"));
    QVERIFY(!f.name->hasPendingEntry());
    QVERIFY(!f.name->hasFocus());
    if (focusOnNext)
        QCOMPARE(QApplication::focusWidget(), f.firstName);
    // Written to the row, posted by whoever moves on: the file changes on post only.
    QCOMPARE(f.stored(QStringLiteral("NOM")).toString(), QStringLiteral("Martin"));
    f.clients->post();
    QCOMPARE(f.stored(QStringLiteral("NOM")).toString(), QStringLiteral("Durand"));
    QVERIFY(f.messages.isEmpty());
}

// Escape puts back the field's value; the Return after it then writes "Martin" unchanged, so the
// dropped text never reaches the row.
void TestDbControls::escapeDropsTheEntry()
{
    ClientForm f;
    QVERIFY(f.show());
    typeOver(f.name, QStringLiteral("Durand"));
    QTest::keyClick(f.name, Qt::Key_Escape);
    QCOMPARE(f.name->text(), QStringLiteral("Martin"));
    QTest::keyClick(f.name, Qt::Key_Return);
    QCOMPARE(f.clients->text(QStringLiteral("NOM")), QStringLiteral("Martin"));
}

// For the invalid rows, stored is client 1's original date: the bad entry must leave the field
// untouched.
void TestDbControls::dateEntry_data()
{
    QTest::addColumn<QString>("typed");       // digits, the mask places them
    QTest::addColumn<bool>("byEnter");        // left by Enter, or by clicking elsewhere
    QTest::addColumn<QDate>("stored");
    QTest::addColumn<QString>("message");
    // The mask reads the digits as day, month, year: 05 06 2023 → 5 June 2023.
    QTest::newRow("valid date") << "05062023" << true << QDate(2023, 6, 5) << QString();
    QTest::newRow("emptied mask is no date") << "" << true << QDate() << QString();
    QTest::newRow("31 April, by Enter") << "31042024" << true << QDate(2020, 1, 15) << "Date non valide";
    QTest::newRow("31 April, by click") << "31042024" << false << QDate(2020, 1, 15) << "Date non valide";
    QTest::newRow("month 13") << "12132024" << true << QDate(2020, 1, 15) << "Date non valide";
    // Six digits fill 12/04/20 and leave the year unfinished.
    QTest::newRow("year incomplete") << "120420" << false << QDate(2020, 1, 15) << "Date non valide";
    // 2023 is not a leap year, so 29 February does not exist.
    QTest::newRow("29 February of a common year") << "29022023" << true << QDate(2020, 1, 15) << "Date non valide";
}

// Selects all, types the digits into the mask, then leaves by Enter or by a click in the notes
// box.
void TestDbControls::dateEntry()
{
    QFETCH(QString, typed);
    QFETCH(bool, byEnter);
    QFETCH(QDate, stored);
    QFETCH(QString, message);
    ClientForm f;
    QVERIFY(f.show());
    f.entered->setFocus();
    f.entered->selectAll();
    if (typed.isEmpty())
        QTest::keyClick(f.entered, Qt::Key_Delete);
    else
        QTest::keyClicks(f.entered, typed);
    // Captured before leaving, so the test can check that an invalid entry is still shown
    // afterwards.
    const QString shown = f.entered->displayText();
    if (byEnter)
        QTest::keyClick(f.entered, Qt::Key_Return);
    else
        QTest::mouseClick(f.notes->viewport(), Qt::LeftButton);

    if (message.isEmpty()) {
        QCOMPARE(f.clients->value(QStringLiteral("DATE_ENTREE")).toDate(), stored);
        QCOMPARE(f.clients->isNull(QStringLiteral("DATE_ENTREE")), !stored.isValid());
        // Enter moves on to the next box, sex; a click leaves the focus where it landed, in the
        // notes.
        QCOMPARE(QApplication::focusWidget(), byEnter ? static_cast<QWidget *>(f.sex) : f.notes);
        return;
    }
    // QTRY_ polls the event loop until the timeout, so a report or focus change delivered by a
    // later event still counts.
    QTRY_COMPARE(f.messages, QStringList{message});
    // The text stays for correction, the focus comes back, the field keeps its date.
    QTRY_COMPARE(QApplication::focusWidget(), f.entered);
    QCOMPARE(f.entered->displayText(), shown);
    QVERIFY(f.entered->hasPendingEntry());
    QCOMPARE(f.clients->value(QStringLiteral("DATE_ENTREE")).toDate(), stored);

    // Corrected, it is written.
    f.entered->selectAll();
    // A valid correction is written at once; the count stays 1, so a good entry reports nothing.
    QTest::keyClicks(f.entered, QStringLiteral("30042024"));
    QTest::keyClick(f.entered, Qt::Key_Return);
    QCOMPARE(f.clients->value(QStringLiteral("DATE_ENTREE")).toDate(), QDate(2024, 4, 30));
    QCOMPARE(f.messages.size(), 1);
}

// Uses the real error box instead of the collector. whenTitled must be set up before typing: it
// waits for a window titled "Erreur", reads its text and presses OK, and done shows whether that
// has happened.
void TestDbControls::invalidDateShowsTheErrorBox()
{
    ClientForm f;
    f.entered->showError = showErrorBox;
    QVERIFY(f.show());
    QString seen;
    const auto done = support::whenTitled(QStringLiteral("Erreur"), [&seen](QWidget *dialog) {
        seen = support::messageOf(dialog);
        support::pressButton(dialog, QStringLiteral("OK"));
    });
    f.entered->setFocus();
    f.entered->selectAll();
    QTest::keyClicks(f.entered, QStringLiteral("32012024"));
    QTest::keyClick(f.entered, Qt::Key_Tab);
    QTRY_VERIFY(*done);
    QCOMPARE(seen, QStringLiteral("Date non valide"));
    QTRY_COMPARE(QApplication::focusWidget(), f.entered);
    // 32 January is refused, but the text is left exactly as typed for correction.
    QCOMPARE(f.entered->displayText(), QStringLiteral("32/01/2024"));
}

// before is the stored DEBIT, shown is the box text once left, after is the field afterwards; an
// invalid entry leaves after equal to before.
void TestDbControls::amountsShowTwoDecimals_data()
{
    QTest::addColumn<double>("before");
    QTest::addColumn<QString>("typed");   // empty: nothing typed
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("after");
    QTest::addColumn<QString>("message");
    QTest::newRow("zero") << 0.0 << QString() << "0.00" << 0.0 << QString();
    QTest::newRow("stored amount") << 1234.5 << QString() << "1234.50" << 1234.5 << QString();
    // Display rounds to two decimals while the field keeps -3.456.
    QTest::newRow("negative") << -3.456 << QString() << "-3.46" << -3.456 << QString();
    // A comma is taken as the decimal separator: "7,5" → 7.5.
    QTest::newRow("typed with a comma") << 0.0 << "7,5" << "7.50" << 7.5 << QString();
    // The display shows 12.35, but the field keeps all four typed decimals.
    QTest::newRow("typed with a point") << 0.0 << "12.3456" << "12.35" << 12.3456 << QString();
    // A box left holding only a space writes 0.
    QTest::newRow("erased is zero") << 10.0 << " " << "0.00" << 0.0 << QString();
    // The bad text stays shown and the field keeps 10.
    QTest::newRow("not a number") << 10.0 << "12a" << "12a" << 10.0 << "« 12a » n'est pas un nombre valide.";
    QTest::newRow("largest amount") << 0.0 << "-999999999.99" << "-999999999.99" << -999999999.99 << QString();
    // 1000000000 is beyond 999999999.99 in absolute value: it is shown with two decimals but not
    // written, and the field keeps 10.
    QTest::newRow("beyond the bound") << 10.0 << "1000000000" << "1000000000.00" << 10.0
                                      << "« 1000000000 » est trop grand : au plus 999 999 999,99 en valeur absolue.";
}

// Binds one edit box to a float field and sends the focus to a plain line edit, which is what
// makes the box write.
void TestDbControls::amountsShowTwoDecimals()
{
    QFETCH(double, before);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(double, after);
    QFETCH(QString, message);
    TestFirm firm;
    Table accounts(firm.db(), QStringLiteral("compta"), QStringLiteral("NCOMPTE"));
    accounts.open();
    accounts.insert();
    accounts.setValue(QStringLiteral("NUM_COMPTE"), QStringLiteral("41100001"));
    accounts.setValue(QStringLiteral("DEBIT"), before);
    accounts.post();

    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *debit = new TDBEditKest(&accounts, QStringLiteral("DEBIT"));
    auto *other = new QLineEdit;
    layout->addWidget(debit);
    layout->addWidget(other);
    QStringList messages;
    debit->showError = [&messages](const QString &m) { messages << m; };
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // The box exposes its field's type as a property; Float is the case this test is about.
    QCOMPARE(debit->property("ardaneField").toString(), QStringLiteral("Float"));
    if (!typed.isEmpty()) {
        typeOver(debit, typed);
        other->setFocus();
    }
    QCOMPARE(debit->text(), shown);
    // Compared as doubles, so the field must hold exactly the parsed value.
    QCOMPARE(accounts.real(QStringLiteral("DEBIT")), after);
    if (message.isEmpty())
        QVERIFY(messages.isEmpty());
    else
        QTRY_COMPARE(messages, QStringList{message});
}

// Upper case applies at once to the shown "Martin"; the box accepts at most 30 characters.
void TestDbControls::upperCaseAndFieldWidth()
{
    ClientForm f;
    f.name->setCharCase(CharCase::Upper);
    QCOMPARE(f.name->text(), QStringLiteral("MARTIN"));
    QCOMPARE(f.name->maxLength(), 30);
    QVERIFY(f.show());
    typeOver(f.name, QStringLiteral("de la fontaine-saint-éloi du grand large"));
    // The 40 typed characters are cut to their first 30 and put in upper case, É included: ending
    // at "DU G" makes 30.
    QCOMPARE(f.name->text(), QStringLiteral("DE LA FONTAINE-SAINT-ÉLOI DU G"));
    QTest::keyClick(f.name, Qt::Key_Return);
    QCOMPARE(f.clients->text(QStringLiteral("NOM")), QStringLiteral("DE LA FONTAINE-SAINT-ÉLOI DU G"));
}

// shown is the box text afterwards, stored is what SEXE holds.
void TestDbControls::comboWritesTheValueOfTheItem_data()
{
    QTest::addColumn<QString>("typed");   // empty: the second item chosen from the list
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    // Down from Masculin selects Féminin, and stores F with no Return, so a choice from the list
    // is written at once.
    QTest::newRow("item chosen from the list") << QString() << "F" << "Féminin";
    QTest::newRow("item caption typed in another case") << "féminin" << "F" << "Féminin";
    QTest::newRow("item value typed") << "f" << "F" << "Féminin";
    // Text matching neither a caption nor a value is written as typed.
    QTest::newRow("unknown text written as typed") << "X" << "X" << "X";
    // A single space is trimmed to nothing, so typeOver only selects, and Delete then clears the
    // box, writing an empty value.
    QTest::newRow("emptied") << " " << "" << "";
}

void TestDbControls::comboWritesTheValueOfTheItem()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    ClientForm f;
    QVERIFY(f.show());
    // Down from M, the current choice, reaches F, the next item.
    if (typed.isEmpty()) {
        f.sex->setFocus();
        QTest::keyClick(f.sex, Qt::Key_Down);   // the next item, as chosen from the list
    } else {
        typeOver(f.sex, typed.trimmed());
        if (typed.trimmed().isEmpty())
            QTest::keyClick(f.sex, Qt::Key_Delete);
        // Typing alone writes nothing: SEXE still holds M until the box is left.
        QCOMPARE(f.clients->text(QStringLiteral("SEXE")), QStringLiteral("M"));   // not yet left
        QTest::keyClick(f.sex, Qt::Key_Return);
        // Enter moves on to the next box in tab order, the check box.
        QCOMPARE(QApplication::focusWidget(), f.selected);
    }
    QCOMPARE(f.clients->text(QStringLiteral("SEXE")), stored);
    QCOMPARE(f.sex->currentText(), shown);
    QVERIFY(f.messages.isEmpty());
}

// A click 5 pixels from the left lands on the check indicator and writes SELECTION at once. The
// rich edit writes HTML when F12 gives up the focus. Posting, moving on and setting NOTES through
// the table checks that stored HTML is shown formatted, and that moving back shows client 1's
// posted values.
void TestDbControls::checkBoxAndRichTextWrite()
{
    ClientForm f;
    QVERIFY(f.show());
    QVERIFY(!f.selected->isChecked());
    QTest::mouseClick(f.selected, Qt::LeftButton, {}, QPoint(5, f.selected->height() / 2));
    QVERIFY(f.selected->isChecked());
    QCOMPARE(f.clients->value(QStringLiteral("SELECTION")).toBool(), true);

    f.notes->setFocus();
    typeText(f.notes, QStringLiteral("Client fidèle"));
    QTest::keyClick(f.notes, Qt::Key_F12);
    QVERIFY(!f.notes->hasFocus());
    const QString html = f.clients->text(QStringLiteral("NOTES"));
    QVERIFY2(html.contains(QStringLiteral("<html")) && html.contains(QStringLiteral("Client fidèle")), qPrintable(html));

    // Formatted text already stored is shown formatted.
    f.clients->post();
    f.clients->next();
    f.clients->edit();
    f.clients->setValue(QStringLiteral("NOTES"), QStringLiteral("<html><body><p><b>Urgent</b></p></body></html>"));
    f.clients->post();
    QCOMPARE(f.notes->toPlainText(), QStringLiteral("Urgent"));
    // The bold survives as a font-weight style in the box's HTML.
    QVERIFY(f.notes->toHtml().contains(QStringLiteral("font-weight")));
    f.clients->prior();
    QCOMPARE(f.notes->toPlainText(), QStringLiteral("Client fidèle"));
    QVERIFY(f.selected->isChecked());
}

// A memo box on the OBS field of a RELATIONS row: Return adds a line, and only F12 writes the
// text.
void TestDbControls::memoWritesOnF12AndKeepsLines()
{
    TestFirm firm;
    Table relations(firm.db(), QStringLiteral("clients"), QStringLiteral("RELATIONS"));
    relations.open();
    relations.insert();
    relations.setValue(QStringLiteral("NUM_CLIENT"), 1);
    relations.post();
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *memo = new DbMemo(&relations, QStringLiteral("OBS"));
    layout->addWidget(memo);
    layout->addWidget(new QLineEdit);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    memo->setFocus();
    typeText(memo, QStringLiteral("Première ligne"));
    QTest::keyClick(memo, Qt::Key_Return);   // a new line, not the next control
    QVERIFY(memo->hasFocus());
    QTest::keyClicks(memo, QStringLiteral("Seconde"));
    QTest::keyClick(memo, Qt::Key_F12);
    // The line break is stored as a single "\n".
    QCOMPARE(relations.text(QStringLiteral("OBS")), QStringLiteral("Première ligne\nSeconde"));
    relations.post();
    // After posting, refresh reads the row back from the file, and the memo shows both lines.
    relations.refresh();
    QCOMPARE(memo->toPlainText(), QStringLiteral("Première ligne\nSeconde"));
}

void TestDbControls::readOnlyByTag()
{
    ClientForm f;
    // A box the access rule leaves alone.
    f.firstName->setProperty("tag", 1);
    QVERIFY(f.show());
    // Each control below is tried in turn: typing, the date mask, Down and typing in the combo, a
    // click on the check box, typing in the notes. None may change its display or put the table
    // into Edit.
    applyReadOnly(&f.form, true);

    typeOver(f.name, QStringLiteral("Durand"));
    QTest::keyClick(f.name, Qt::Key_Return);
    QCOMPARE(f.name->text(), QStringLiteral("Martin"));
    f.entered->setFocus();
    QTest::keyClicks(f.entered, QStringLiteral("01012000"));
    QCOMPARE(f.entered->displayText(), QStringLiteral("15/01/2020"));
    f.sex->setFocus();
    QTest::keyClick(f.sex, Qt::Key_Down);
    typeOver(f.sex, QStringLiteral("F"));
    QCOMPARE(f.sex->currentText(), QStringLiteral("Masculin"));
    QTest::mouseClick(f.selected, Qt::LeftButton, {}, QPoint(5, f.selected->height() / 2));
    QVERIFY(!f.selected->isChecked());
    f.notes->setFocus();
    QTest::keyClicks(f.notes, QStringLiteral("x"));
    QCOMPARE(f.notes->toPlainText(), QString());
    QCOMPARE(f.clients->state(), Table::State::Browse);
    QCOMPARE(f.clients->text(QStringLiteral("NOM")), QStringLiteral("Martin"));
    QCOMPARE(f.clients->text(QStringLiteral("SEXE")), QStringLiteral("M"));

    // Tag 1: still editable.
    typeOver(f.firstName, QStringLiteral("Pierre"));
    QTest::keyClick(f.firstName, Qt::Key_Return);
    QCOMPARE(f.clients->text(QStringLiteral("PRENOM")), QStringLiteral("Pierre"));
    // Posts the new first name, putting the table back in Browse before editing is allowed again.
    f.clients->post();

    // Lifting read-only lets the name box write again.
    applyReadOnly(&f.form, false);
    typeOver(f.name, QStringLiteral("Durand"));
    QTest::keyClick(f.name, Qt::Key_Return);
    QCOMPARE(f.clients->text(QStringLiteral("NOM")), QStringLiteral("Durand"));
    QVERIFY(f.messages.isEmpty());
}

void TestDbControls::storeFailureShowsMessageAndTableValue_data()
{
    // message is what the collector must get and shown is what the box and the file hold
    // afterwards.
    QTest::addColumn<int>("failure");   // 0 edit refused, 1 post refused, 2 row changed by another copy
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("edit refused by a hook") << 0 << "Fiche verrouillée." << "Martin";
    QTest::newRow("post refused by a hook") << 1 << "Nom refusé." << "Martin";
    QTest::newRow("row changed by another copy")
        << 2
        << "Cet enregistrement a été modifié par un autre utilisateur depuis que vous l'avez lu. Vos "
           "modifications ne sont pas enregistrées : l'enregistrement à jour va être affiché."
        << "Petit";
}

// With post on leave, Enter both writes and posts, so a refused post or a changed row is reported
// as the box is left. afterEdit throws as the row goes into Edit; beforePost throws as it is
// posted.
void TestDbControls::storeFailureShowsMessageAndTableValue()
{
    QFETCH(int, failure);
    QFETCH(QString, message);
    QFETCH(QString, shown);
    ClientForm f;
    f.name->setPostOnLeave(true);
    if (failure == 0)
        f.clients->afterEdit = [](Table &) { throw store::refusal(QStringLiteral("Fiche verrouillée.")); };
    if (failure == 1)
        f.clients->beforePost = [](Table &) { throw store::refusal(QStringLiteral("Nom refusé.")); };
    QVERIFY(f.show());
    // A refused edit refuses every keystroke: one is enough.
    typeOver(f.name, failure == 0 ? QStringLiteral("D") : QStringLiteral("Durand"));
    if (failure == 2) {
        // Another copy renames the client between the first keystroke and the post.
        auto other = f.firm.openAnother();
        Table theirs(*other, QStringLiteral("clients"), QStringLiteral("CLIENTS"));
        theirs.open();
        QVERIFY(theirs.locate(QStringLiteral("NUM_CLIENT"), 1));
        theirs.edit();
        theirs.setValue(QStringLiteral("NOM"), QStringLiteral("Petit"));
        theirs.post();
    }
    QTest::keyClick(f.name, Qt::Key_Return);
    QTRY_COMPARE(f.messages, QStringList{message});
    // After any of the three failures the box drops the entry, the table is in Browse, and box and
    // file agree: "Martin" when refused, the other copy's "Petit" when changed.
    QCOMPARE(f.name->text(), shown);
    QVERIFY(!f.name->hasPendingEntry());
    QCOMPARE(f.clients->state(), Table::State::Browse);
    QCOMPARE(f.stored(QStringLiteral("NOM")).toString(), shown);
    // The row is left alone: its other boxes still show it.
    QCOMPARE(f.firstName->text(), QStringLiteral("Paul"));
}

// Outer and inner bevels of width 2 each give 4 pixels of margin per side. The points (6,6) and
// (193,33) are inside those margins on a 200×40 panel, where the fill colour must show.
void TestDbControls::panelFillsWithItsColour()
{
    TKestPanel panel(QStringLiteral("Moyens de contact"));
    panel.resize(200, 40);
    QPalette p = panel.palette();
    p.setColor(QPalette::Window, QColor(10, 120, 200));
    panel.setPalette(p);
    panel.setBevelOuter(TKestPanel::Bevel::Raised);
    panel.setBevelInner(TKestPanel::Bevel::Lowered);
    panel.setBevelWidth(2);
    QCOMPARE(panel.contentsMargins(), QMargins(4, 4, 4, 4));
    QCOMPARE(panel.property("ardaneRole").toString(), QStringLiteral("panel"));
    const QImage image = panel.grab().toImage();
    // Inside the bevels, away from the caption: the panel's own colour.
    QCOMPARE(image.pixelColor(6, 6), QColor(10, 120, 200));
    QCOMPARE(image.pixelColor(193, 33), QColor(10, 120, 200));
    // The caption is drawn across the vertical middle.
    bool captionInMiddle = false;
    // Scans row 20, the middle of the 40-pixel height, and stops at the first pixel between x 9
    // and 189 whose colour is not the fill, which can only be the caption.
    for (int x = 0; x < image.width() && !captionInMiddle; ++x)
        captionInMiddle = image.pixelColor(x, 20) != QColor(10, 120, 200) && x > 8 && x < 190;
    QVERIFY(captionInMiddle);
}

QTEST_MAIN(TestDbControls)
#include "tst_dbcontrols.moc"
