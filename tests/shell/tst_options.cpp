/*
 * Exercises the shell's colour schemes, field display formats, the Options dialog, the
 * payment-tolerance prompt, the policy-labels dialog and the filling of code combo boxes. Each
 * test function gets a freshly built TestFirm database in init(), with user 1 logged in as an
 * administrator with total accounting access and the scheme in force read from that user's stored
 * row. cleanup() destroys the database again. Error prompts never show a box: initTestCase
 * redirects shell::OptionsPrompts::error into m_errors so tests can compare the messages. Modal
 * input boxes are answered from inside their own exec() loop by a ModalWatcher, which must be
 * built before the call that opens the box.
 */
#include "controls/CodeCombo.h"
#include "controls/EditMask.h"
#include "firm/Configuration.h"
#include "firm/Session.h"
#include "shell/ui/ColourScheme.h"
#include "shell/ui/OptionsDlg.h"
#include "store/Database.h"
#include "support/TestFirm.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

using firm::ColourScheme;
using firm::SchemeColour;

namespace {

// A scheme whose ten colours all differ, and differ from any style's defaults.
firm::ColourScheme distinctScheme()
{
    return firm::ColourScheme::fromCodes({0x102030, 0x203040, 0x304050, 0x405060, 0x506070, 0x607080, 0x708090, 0x8090A0,
                                    0x90A0B0, 0xA0B0C0});
}

// A second scheme, applied after distinctScheme to check that controls follow the newer scheme and
// not the first one they were given.
firm::ColourScheme otherScheme()
{
    return firm::ColourScheme::fromCodes({0x00AA00, 0x111111, 0x222222, 0x333333, 0x444444, 0x555555, 0x666666, 0x777777,
                                    0x888888, 0x999999});
}

// Reads the Active colour group only, so every comparison is against the colour a focused window
// would paint.
QColor colourOf(const QWidget *w, QPalette::ColorRole role)
{
    return w->palette().color(QPalette::Active, role);
}

// Resets the session user to a default-constructed value before filling it, so no flag from an
// earlier test carries over; user number 1 matches the NUM_UTILISATEUR = 1 rows the tests read and
// write.
void logIn(bool administrator, firm::AccessLevel accounting)
{
    firm::CurrentUser &user = firm::session().currentUser;
    user = {};
    user.userName = QStringLiteral("ADMIN");
    user.userNumber = 1;
    user.administrator = administrator;
    user.accounting = accounting;
}

// Runs `act` on the next modal dialog, from the event loop of the dialog's exec().
class ModalWatcher
{
public:
    // The timer fires every 10 ms, and a modal dialog's exec() runs its own event loop, so the
    // slot runs while the dialog is open. It stops at the first modal widget it finds, so act runs
    // once. If no modal ever appears, seen() stays false and polling goes on until the watcher is
    // destroyed. The lambda captures this, so the watcher must stay alive for as long as its timer
    // can fire.
    explicit ModalWatcher(std::function<void(QWidget *)> act)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, act] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            m_timer.stop();
            m_seen = true;
            act(modal);
        });
        m_timer.start(10);
    }
    // True once act has been called on a modal widget.
    bool seen() const { return m_seen; }

private:
    QTimer m_timer;
    bool m_seen = false;
};

// QVERIFY inside a void helper returns from the helper only, leaving title and prompt unset for
// the caller's checks. The old text is cleared by select-all then Delete, and the new text is
// typed as key events. The button is found by its caption, "OK" to accept or "Annuler" to refuse;
// if neither caption matches, no button is clicked.
void answerInputBox(QWidget *modal, const QString &text, bool accept, QString *title, QString *prompt)
{
    auto *box = qobject_cast<QInputDialog *>(modal);
    QVERIFY(box);
    *title = box->windowTitle();
    *prompt = box->labelText();
    auto *edit = box->findChild<QLineEdit *>();
    QVERIFY(edit);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, text);
    const QList<QPushButton *> buttons = box->findChild<QDialogButtonBox *>()->findChildren<QPushButton *>();
    for (QPushButton *b : buttons)
        if (b->text() == (accept ? QStringLiteral("OK") : QStringLiteral("Annuler")))
            QTest::mouseClick(b, Qt::LeftButton);
}

// The column name is spliced into the SQL, so callers pass literal column names only. A NULL or
// missing value converts to 0 through toLongLong.
qlonglong storedColour(store::Database &db, const QString &field)
{
    return db.scalar(QStringLiteral("SELECT ") + field + QStringLiteral(" FROM configuration.Couleurs WHERE NUM_UTILISATEUR = 1"))
        .toLongLong();
}

// findText matches the whole caption; on failure QVERIFY2 prints the caption and returns from this
// helper, not from the test.
void choose(shell::ColourPicker *picker, const QString &caption)
{
    const int index = picker->findText(caption);
    QVERIFY2(index >= 0, qPrintable(caption));
    picker->setCurrentIndex(index);
}

}  // namespace

// Qt Test runs each private slot as a test, with init() before and cleanup() after every one, and
// the _data slots feeding rows to the test of the same name.
class TestOptions : public QObject
{
    Q_OBJECT

private:
    // Rebuilt in init() and dropped in cleanup(), so every test starts from the same database
    // contents.
    std::unique_ptr<TestFirm> m_firm;
    // Messages caught by the error hook; cleared in init() so counts are per test.
    QStringList m_errors;
    store::Database &db() { return m_firm->db(); }

private Q_SLOTS:
    void initTestCase()
    {
        // Installed once for the whole run; capturing this is valid because the test object
        // outlives every test.
        shell::OptionsPrompts::error = [this](QWidget *, const QString &message) { m_errors << message; };
    }

    void init()
    {
        m_firm = std::make_unique<TestFirm>();
        m_errors.clear();
        logIn(true, firm::AccessLevel::Total);
        // Makes the scheme in force match user 1's stored row, e.g. black labels, which
        // sampleShowsTheColoursBeingChosen relies on.
        shell::setCurrentColourScheme(firm::readColourScheme(db(), 1));
    }

    void cleanup() { m_firm.reset(); }

    // ---- The colour walk ------------------------------------------------------------

    void walkColoursEachKindOfControl_data()
    {
        // Names the control to build; the switch in walkColoursEachKindOfControl picks the widget
        // class from it.
        QTest::addColumn<QString>("kind");
        // The palette role to read back, stored as an int so it fits a test column.
        QTest::addColumn<int>("role");
        // A SchemeColour; -1 the screen's red; -2 as the style paints it; -3 not filled (the
        // colour behind shows through).
        QTest::addColumn<int>("slot");

        // A label given a non-black text colour by its screen keeps it.
        QTest::newRow("red label stays red") << "red label" << int(QPalette::WindowText) << -1;
        QTest::newRow("black label takes LABELS") << "label" << int(QPalette::WindowText) << int(firm::SchemeColour::Labels);
        // A label explicitly set to black is treated like an untouched one and takes LABELS.
        QTest::newRow("label set to black takes LABELS")
            << "black label" << int(QPalette::WindowText) << int(firm::SchemeColour::Labels);
        QTest::newRow("label background") << "label" << int(QPalette::Window) << int(firm::SchemeColour::LabelBackground);
        QTest::newRow("edit box text") << "line edit" << int(QPalette::Text) << int(firm::SchemeColour::Edit);
        QTest::newRow("edit box background") << "line edit" << int(QPalette::Base) << int(firm::SchemeColour::EditBackground);
        QTest::newRow("list box") << "combo box" << int(QPalette::Base) << int(firm::SchemeColour::EditBackground);
        QTest::newRow("closed list box") << "combo box" << int(QPalette::ButtonText) << int(firm::SchemeColour::Edit);
        QTest::newRow("date box") << "date edit" << int(QPalette::Base) << int(firm::SchemeColour::EditBackground);
        QTest::newRow("memo") << "memo" << int(QPalette::Text) << int(firm::SchemeColour::Edit);
        QTest::newRow("rich text") << "rich text" << int(QPalette::Base) << int(firm::SchemeColour::EditBackground);
        QTest::newRow("group box") << "group box" << int(QPalette::Window) << int(firm::SchemeColour::Panels);
        QTest::newRow("panel") << "panel" << int(QPalette::Window) << int(firm::SchemeColour::Panels);
        QTest::newRow("bound panel") << "bound panel" << int(QPalette::Window) << int(firm::SchemeColour::Panels);
        // Slot -3 is checked by autoFillBackground being off, not by a colour.
        QTest::newRow("separating line not filled") << "line" << int(QPalette::Window) << -3;
        QTest::newRow("record grid") << "grid" << int(QPalette::Base) << int(firm::SchemeColour::Panels);
        QTest::newRow("selected record") << "grid" << int(QPalette::Highlight) << int(firm::SchemeColour::SelectedRow);
        // Slot -2 compares with the colour read before the scheme was applied.
        QTest::newRow("button left alone") << "button" << int(QPalette::Button) << -2;
        QTest::newRow("kept colours left alone") << "kept label" << int(QPalette::WindowText) << -2;
    }

    void walkColoursEachKindOfControl()
    {
        QFETCH(QString, kind);
        QFETCH(int, role);
        QFETCH(int, slot);

        // "DlgEssai" matches none of the window names tested in formsTakeTheirWindowColourByName,
        // so the form is expected to take the WINDOWS colour.
        QWidget form;
        form.setObjectName(QStringLiteral("DlgEssai"));
        auto *outer = new QGroupBox(QStringLiteral("Cadre"), &form);   // a control inside a panel
        QWidget *w = nullptr;
        // "red label", "black label" and "label" all end in "label"; "kept label" does too but is
        // built in its own branch.
        if (kind.endsWith(QLatin1String("label")) && kind != QLatin1String("kept label")) {
            auto *label = new QLabel(QStringLiteral("Nom"), outer);
            if (kind != QLatin1String("label")) {
                QPalette p = label->palette();
                p.setColor(QPalette::WindowText, kind == QLatin1String("red label") ? QColor(Qt::red) : QColor(Qt::black));
                label->setPalette(p);
            }
            w = label;
        } else if (kind == QLatin1String("kept label")) {
            auto *kept = new QFrame(outer);
            // The property is set on the parent frame, and the label inside it must keep its
            // colour, so the walk skips what lies under a frame that has it.
            kept->setProperty("ardaneKeepColours", true);
            w = new QLabel(QStringLiteral("Aperçu"), kept);
        } else if (kind == QLatin1String("line edit")) {
            w = new QLineEdit(outer);
        } else if (kind == QLatin1String("combo box")) {
            w = new QComboBox(outer);
        } else if (kind == QLatin1String("date edit")) {
            w = new QDateEdit(outer);
        } else if (kind == QLatin1String("memo")) {
            w = new QPlainTextEdit(outer);
        } else if (kind == QLatin1String("rich text")) {
            w = new QTextEdit(outer);
        } else if (kind == QLatin1String("group box")) {
            w = new QGroupBox(outer);
        } else if (kind == QLatin1String("panel")) {
            w = new QFrame(outer);
        } else if (kind == QLatin1String("line")) {
            auto *line = new QFrame(outer);
            line->setFrameShape(QFrame::HLine);
            w = line;
        } else if (kind == QLatin1String("bound panel")) {
            w = new QWidget(outer);
            // A bare QWidget is coloured as a panel only through this role property.
            w->setProperty("ardaneRole", QStringLiteral("panel"));
        } else if (kind == QLatin1String("grid")) {
            w = new QTableWidget(3, 2, outer);
        } else if (kind == QLatin1String("button")) {
            w = new QPushButton(QStringLiteral("OK"), outer);
        }
        QVERIFY(w);
        // Read before applying, for the rows that expect no change.
        const QColor before = colourOf(w, QPalette::ColorRole(role));

        const firm::ColourScheme scheme = distinctScheme();
        shell::applyColourScheme(&form, scheme);

        const QColor after = colourOf(w, QPalette::ColorRole(role));
        // The slot value picks which check applies: -3 not filled, -1 stays red, -2 unchanged,
        // otherwise the scheme's colour for that slot.
        if (slot == -3)
            QVERIFY(!w->autoFillBackground());
        else if (slot == -1)
            QCOMPARE(after, QColor(Qt::red));
        else if (slot == -2)
            QCOMPARE(after, before);
        else
            QCOMPARE(after, scheme.colour(firm::SchemeColour(slot)));
        // Panels and the form itself are filled; labels stay transparent.
        QCOMPARE(colourOf(outer, QPalette::Window), scheme.panels);
        // The enclosing group box must be filled, or its PANELS colour would not show.
        QVERIFY(outer->autoFillBackground());
        QCOMPARE(colourOf(&form, QPalette::Window), scheme.windows);
        if (qobject_cast<QLabel *>(w))
            QVERIFY(!w->autoFillBackground());
    }

    void formsTakeTheirWindowColourByName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("slot");
        // Forms are matched by object name; any name not listed falls back to the WINDOWS colour,
        // as the last two rows check.
        QTest::newRow("client window") << "MDIChildClients" << int(firm::SchemeColour::ClientWindow);
        QTest::newRow("policy window") << "MDIChildPolices" << int(firm::SchemeColour::PolicyWindow);
        QTest::newRow("claim window takes FENETRESIN") << "MDIChildSinistres" << int(firm::SchemeColour::ClaimWindow);
        QTest::newRow("family window") << "MDIChildFamille" << int(firm::SchemeColour::Windows);
        QTest::newRow("a dialog") << "ParametresCabinetDlg" << int(firm::SchemeColour::Windows);
    }

    void formsTakeTheirWindowColourByName()
    {
        QFETCH(QString, name);
        QFETCH(int, slot);
        QWidget form;
        form.setObjectName(name);
        const firm::ColourScheme scheme = distinctScheme();
        shell::applyColourScheme(&form, scheme);
        QCOMPARE(colourOf(&form, QPalette::Window), scheme.colour(firm::SchemeColour(slot)));
    }

    // Checks that applying to all forms also sets the scheme in force, leaves the main window's
    // colour as it was, and reaches pages inside its stacked widget and a dialog that is not
    // shown.
    void everyFormButTheMainWindowIsColoured()
    {
        QMainWindow main;
        main.setObjectName(QStringLiteral("MainFormArdo"));
        auto *pages = new QStackedWidget(&main);
        main.setCentralWidget(pages);
        auto *claims = new QWidget;
        claims->setObjectName(QStringLiteral("MDIChildSinistres"));
        auto *claimLabel = new QLabel(QStringLiteral("N° sinistre"), claims);
        pages->addWidget(claims);
        auto *clients = new QWidget;
        clients->setObjectName(QStringLiteral("MDIChildClients"));
        pages->addWidget(clients);
        QDialog dialog;   // hidden: coloured all the same
        dialog.setObjectName(QStringLiteral("DlgCompagnies"));
        const QColor mainBefore = colourOf(&main, QPalette::Window);

        const firm::ColourScheme scheme = distinctScheme();
        shell::applyColourSchemeToAllForms(scheme);

        // applyColourSchemeToAllForms also makes the scheme the current one.
        QCOMPARE(shell::currentColourScheme(), scheme);
        QCOMPARE(colourOf(&main, QPalette::Window), mainBefore);
        QCOMPARE(colourOf(claims, QPalette::Window), scheme.claimWindow);
        QVERIFY(claims->autoFillBackground());
        QCOMPARE(colourOf(claimLabel, QPalette::WindowText), scheme.labels);
        QCOMPARE(colourOf(clients, QPalette::Window), scheme.clientWindow);
        QCOMPARE(colourOf(&dialog, QPalette::Window), scheme.windows);
    }

    // Applying a second scheme must move plain labels to its LABELS colour, so the walk must
    // recognise colours it set itself, while a red set by the screen survives both passes.
    void blackLabelsFollowEverySchemeAndOthersKeepTheirColour()
    {
        QWidget form;
        auto *plain = new QLabel(QStringLiteral("Nom"), &form);
        auto *red = new QLabel(QStringLiteral("Impayé"), &form);
        QPalette p = red->palette();
        p.setColor(QPalette::WindowText, Qt::red);
        red->setPalette(p);

        shell::applyColourScheme(&form, distinctScheme());
        shell::applyColourScheme(&form, otherScheme());
        QCOMPARE(colourOf(plain, QPalette::WindowText), otherScheme().labels);
        QCOMPARE(colourOf(red, QPalette::WindowText), QColor(Qt::red));

        // A screen that marks a label in its own colour meanwhile keeps it.
        QPalette blue = plain->palette();
        // After the screen sets its own blue, a new scheme no longer touches the label.
        blue.setColor(QPalette::WindowText, Qt::blue);
        plain->setPalette(blue);
        shell::applyColourScheme(&form, distinctScheme());
        QCOMPARE(colourOf(plain, QPalette::WindowText), QColor(Qt::blue));
    }

    // Setting the scheme in force first matters: the colour restored on Leave is the LABELS colour
    // of the current scheme, not of the scheme the label was last walked with.
    void clickableLabelTurnsWhileTheMouseIsOverIt()
    {
        QWidget form;
        auto *label = new QLabel(QStringLiteral("Cat."), &form);
        shell::setClickableLabel(label);
        shell::applyColourSchemeToAllForms(distinctScheme());
        shell::applyColourScheme(&form, distinctScheme());

        QEvent enter(QEvent::Enter);
        // Entering turns the label white.
        QApplication::sendEvent(label, &enter);
        QCOMPARE(colourOf(label, QPalette::WindowText), QColor(Qt::white));

        // Leaving gives back the LABELS colour in force, even one changed meanwhile.
        shell::applyColourSchemeToAllForms(otherScheme());
        // Re-walking the form while the pointer is over the label leaves the hover colour in
        // place.
        shell::applyColourScheme(&form, otherScheme());
        QCOMPARE(colourOf(label, QPalette::WindowText), QColor(Qt::white));
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(label, &leave);
        // On Leave the label takes the LABELS colour of otherScheme, the scheme now in force.
        QCOMPARE(colourOf(label, QPalette::WindowText), otherScheme().labels);
    }

    void dialogsShownLaterTakeTheSchemeInForce()
    {
        // After this hook is installed, showing a form applies the current scheme, so the scheme
        // can be set after installation and still reach the dialog.
        shell::installSchemeOnShownForms();
        shell::setCurrentColourScheme(distinctScheme());
        QDialog dialog;
        dialog.setObjectName(QStringLiteral("DlgRemise"));
        auto *label = new QLabel(QStringLiteral("Banque"), &dialog);
        dialog.show();
        QCOMPARE(colourOf(label, QPalette::WindowText), distinctScheme().labels);
        QCOMPARE(colourOf(&dialog, QPalette::Window), distinctScheme().windows);

        // Hiding and showing again re-applies whatever scheme is current at that moment.
        dialog.hide();
        shell::setCurrentColourScheme(otherScheme());
        dialog.show();
        QCOMPARE(colourOf(label, QPalette::WindowText), otherScheme().labels);
    }

    // ---- Display formats --------------------------------------------------------------

    void fieldsGetTheirFormatsAndMasks()
    {
        // The ardaneField property decides each control's format: Float shows two decimals, Date
        // and Phone get edit masks, TwoDigits pads with a zero, and a control without the property
        // is left alone.
        QWidget form;
        auto *amount = new QLineEdit(QStringLiteral("12.5"), &form);
        amount->setProperty("ardaneField", QStringLiteral("Float"));
        auto *typedAmount = new QLineEdit(&form);
        typedAmount->setProperty("ardaneField", QStringLiteral("Float"));
        auto *date = new QLineEdit(&form);
        date->setProperty("ardaneField", QStringLiteral("Date"));
        auto *dateBox = new QDateEdit(&form);
        dateBox->setProperty("ardaneField", QStringLiteral("Date"));
        auto *phone = new QLineEdit(&form);
        phone->setProperty("ardaneField", QStringLiteral("Phone"));
        auto *day = new QLineEdit(QStringLiteral("5"), &form);
        day->setProperty("ardaneField", QStringLiteral("TwoDigits"));
        auto *plain = new QLineEdit(QStringLiteral("12.5"), &form);

        shell::applyDisplayFormats(&form);

        // Existing text is reformatted at once, 12.5 becoming 12.50, and the format string is kept
        // on the control.
        QCOMPARE(amount->text(), QStringLiteral("12.50"));
        QCOMPARE(amount->property("ardaneDisplayFormat").toString(), QStringLiteral("0.00"));
        // The mask is stored on the control both in Qt form, through controls::qtInputMask, and as
        // the raw string in ardaneEditMask.
        QCOMPARE(date->inputMask(), controls::qtInputMask(QStringLiteral("!99/99/9999;1;_")));
        QCOMPARE(date->property("ardaneEditMask").toString(), QStringLiteral("!99/99/9999;1;_"));
        QCOMPARE(dateBox->displayFormat(), QStringLiteral("dd/MM/yyyy"));
        QCOMPARE(phone->inputMask(), controls::qtInputMask(QStringLiteral("!99.99.99.99.99;1;_")));
        QCOMPARE(day->text(), QStringLiteral("05"));
        QCOMPARE(plain->text(), QStringLiteral("12.5"));
        QVERIFY(plain->inputMask().isEmpty());

        // An amount typed is shown in the format when the box is left.
        QTest::keyClicks(typedAmount, QStringLiteral("7.5"));
        // Emitting editingFinished directly stands in for leaving the box; the reformat is tied to
        // that signal, turning 7.5 into 7.50.
        Q_EMIT typedAmount->editingFinished();
        QCOMPARE(typedAmount->text(), QStringLiteral("7.50"));
    }

    // Formats are applied before any field exists, so controls added later, even two levels down,
    // must still get them by the time the form is shown.
    void controlsArrivingLaterGetTheirFormats()
    {
        QWidget form;
        auto *panel = new QFrame(&form);
        shell::applyDisplayFormats(&form);

        auto *late = new QLineEdit(QStringLiteral("3"), panel);
        late->setProperty("ardaneField", QStringLiteral("Float"));
        auto *deeper = new QFrame(panel);
        auto *lateDate = new QLineEdit(deeper);
        lateDate->setProperty("ardaneField", QStringLiteral("Date"));
        form.show();
        QCOMPARE(late->text(), QStringLiteral("3.00"));
        QCOMPARE(lateDate->inputMask(), controls::qtInputMask(QStringLiteral("!99/99/9999;1;_")));

        // A control that learns its field after being shown.
        auto *bound = new QLineEdit(panel);
        // The field is set on a control already shown, so the mask must follow the property change
        // itself and not only the show.
        bound->show();
        bound->setProperty("ardaneField", QStringLiteral("Phone"));
        QCOMPARE(bound->inputMask(), controls::qtInputMask(QStringLiteral("!99.99.99.99.99;1;_")));
    }

    // ---- "Options" ------------------------------------------------------------------

    void optionsShowTheUsersRows()
    {
        // The expected values are those the fresh TestFirm holds for user 1: black labels, a pale
        // pink claim window, commission visible, tolerance 2 and no signature.
        shell::OptionsDlg dialog(db(), 1);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Options"));
        QCOMPARE(dialog.pages()->tabText(0), QStringLiteral("Couleurs"));
        QCOMPARE(dialog.pages()->tabText(1), QStringLiteral("Divers"));
        QCOMPARE(dialog.colourPicker(firm::SchemeColour::Labels)->currentText(), QStringLiteral("Noir"));
        QCOMPARE(dialog.colourPicker(firm::SchemeColour::ClaimWindow)->currentText(), QStringLiteral("Rose pâle"));
        QCOMPARE(dialog.commissionVisibleBox()->isChecked(), true);
        QCOMPARE(dialog.nameToleranceBox()->value(), 2);
        QCOMPARE(dialog.signatureMemo()->toPlainText(), QString());

        QStringList captions;
        // Only the labels directly on the colours page count, not those inside the sample.
        for (QLabel *label : dialog.pages()->widget(0)->findChildren<QLabel *>(Qt::FindDirectChildrenOnly))
            captions << label->text();
        for (const char *expected : {"Labels", "Fond", "Zones d'édition", "Panels", "Lignes sélectionnées",
                                     "Fenêtre Clients", "Fenêtre Polices", "Fenêtre Sinistres", "Fenêtres autres"})
            QVERIFY2(captions.contains(QString::fromUtf8(expected)), expected);
        // Two pickers share the caption "Fond".
        QCOMPARE(captions.count(QStringLiteral("Fond")), 2);
    }

    void aColourWithoutNameIsShownAsItsOwnEntry()
    {
        // Stores a code with no named entry in PANELS, and a negative value in FENETRES; the first
        // is shown as a custom entry and the second under a named entry.
        db().exec(QStringLiteral("UPDATE configuration.Couleurs SET PANELS = ?, FENETRES = ? WHERE NUM_UTILISATEUR = 1"),
                  {0x123456, qlonglong(-16777201)});
        shell::OptionsDlg dialog(db(), 1);
        QCOMPARE(dialog.colourPicker(firm::SchemeColour::Panels)->currentText(), QStringLiteral("Personnalisée (#123456)"));
        QCOMPARE(dialog.colourPicker(firm::SchemeColour::Windows)->currentText(), QStringLiteral("Fond des fenêtres"));
        // Written back as they were read.
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("ButtonOK")), Qt::LeftButton);
        QCOMPARE(storedColour(db(), QStringLiteral("PANELS")), 0x123456LL);
        QCOMPARE(storedColour(db(), QStringLiteral("FENETRES")), -16777201LL);
    }

    // Changes every kind of field, then checks that Annuler closes the dialog, reloads every
    // control from the tables and writes nothing.
    void annulerAfterChangesRestoresWhatTheTablesHold()
    {
        shell::OptionsDlg dialog(db(), 1);
        dialog.show();
        choose(dialog.colourPicker(firm::SchemeColour::Labels), QStringLiteral("Rouge"));
        QTest::mouseClick(dialog.commissionVisibleBox(), Qt::LeftButton);
        dialog.nameToleranceBox()->setValue(7);
        QTest::keyClicks(dialog.signatureMemo(), QStringLiteral("Salutations"));
        // One click turns the stored true into false, proving the change took before Annuler.
        QCOMPARE(dialog.commissionVisibleBox()->isChecked(), false);

        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("ButtonAnnuler")), Qt::LeftButton);

        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.colourPicker(firm::SchemeColour::Labels)->currentText(), QStringLiteral("Noir"));
        QCOMPARE(dialog.commissionVisibleBox()->isChecked(), true);
        QCOMPARE(dialog.nameToleranceBox()->value(), 2);
        QCOMPARE(dialog.signatureMemo()->toPlainText(), QString());
        QCOMPARE(storedColour(db(), QStringLiteral("LABELS")), 0LL);
        const firm::UserOptions stored = firm::readUserOptions(db(), 1);
        QCOMPARE(stored.commissionVisible, true);
        QCOMPARE(stored.nameTolerance, 2);
        QCOMPARE(stored.signature, QString());
    }

    void okWritesBothTablesAndColoursTheOpenForms()
    {
        QWidget claims;
        claims.setObjectName(QStringLiteral("MDIChildSinistres"));
        auto *label = new QLabel(QStringLiteral("Date du sinistre"), &claims);
        auto *edit = new QLineEdit(&claims);
        claims.show();

        std::optional<firm::UserOptions> announced;
        // Records the options announced by userOptionsChanged, so the test can check that the
        // signal carries the saved values.
        const auto connection = connect(&shell::optionsEvents(), &shell::OptionsEvents::userOptionsChanged, this,
                                        [&announced](const firm::UserOptions &o) { announced = o; });

        shell::OptionsDlg dialog(db(), 1);
        dialog.show();
        choose(dialog.colourPicker(firm::SchemeColour::Labels), QStringLiteral("Bleu marine"));
        choose(dialog.colourPicker(firm::SchemeColour::EditBackground), QStringLiteral("Jaune"));
        choose(dialog.colourPicker(firm::SchemeColour::ClaimWindow), QStringLiteral("Vert pâle"));
        choose(dialog.colourPicker(firm::SchemeColour::Windows), QStringLiteral("Rose pâle"));
        QTest::mouseClick(dialog.commissionVisibleBox(), Qt::LeftButton);
        // Selecting the spin box text first makes the typed 4 replace the stored 2 instead of
        // being added to it.
        dialog.nameToleranceBox()->selectAll();
        QTest::keyClicks(dialog.nameToleranceBox(), QStringLiteral("4"));
        QTest::keyClicks(dialog.signatureMemo(), QStringLiteral("Cordialement"));

        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("ButtonOK")), Qt::LeftButton);
        disconnect(connection);

        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Navy blue is written as 0x000080, yellow as 0xFFFF00 and pale green as 0xE8F3E8.
        QCOMPARE(storedColour(db(), QStringLiteral("LABELS")), 0x000080LL);
        QCOMPARE(storedColour(db(), QStringLiteral("EDIT_FD")), 0xFFFF00LL);
        QCOMPARE(storedColour(db(), QStringLiteral("FENETRESIN")), 0xE8F3E8LL);
        const firm::UserOptions stored = firm::readUserOptions(db(), 1);
        QCOMPARE(stored.commissionVisible, false);
        QCOMPARE(stored.nameTolerance, 4);
        QCOMPARE(stored.signature, QStringLiteral("Cordialement"));
        // A field the dialog does not edit keeps its stored value of 0.10.
        QCOMPARE(stored.amountSearchMargin, 0.10);

        // The claim window takes FENETRESIN, not FENETRES.
        QCOMPARE(colourOf(&claims, QPalette::Window), QColor(0xE8, 0xF3, 0xE8));
        QCOMPARE(colourOf(label, QPalette::WindowText), QColor(0x00, 0x00, 0x80));
        QCOMPARE(colourOf(edit, QPalette::Base), QColor(0xFF, 0xFF, 0x00));
        // The signal was sent with the new options before being disconnected.
        QVERIFY(announced.has_value());
        QCOMPARE(announced->commissionVisible, false);
    }

    // Appliquer writes the tables and recolours forms already shown, such as a dialog taking
    // WINDOWS, while the Options dialog stays open.
    void appliquerWritesAndKeepsTheDialogOpen()
    {
        QWidget other;
        other.setObjectName(QStringLiteral("DlgBordereaux"));
        other.show();
        shell::OptionsDlg dialog(db(), 1);
        dialog.show();
        choose(dialog.colourPicker(firm::SchemeColour::Windows), QStringLiteral("Crème"));
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("ButtonAppliquer")), Qt::LeftButton);

        QVERIFY(dialog.isVisible());
        QCOMPARE(storedColour(db(), QStringLiteral("FENETRES")), 0xFFFBF0LL);
        QCOMPARE(colourOf(&other, QPalette::Window), QColor(0xFF, 0xFB, 0xF0));
        // "Annuler" now goes back to what was applied.
        choose(dialog.colourPicker(firm::SchemeColour::Windows), QStringLiteral("Blanc"));
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("ButtonAnnuler")), Qt::LeftButton);
        QCOMPARE(dialog.colourPicker(firm::SchemeColour::Windows)->currentText(), QStringLiteral("Crème"));
        QCOMPARE(storedColour(db(), QStringLiteral("FENETRES")), 0xFFFBF0LL);
    }

    // The sample recolours as soon as a picker changes, with the silver panel shown as 0xC0C0C0,
    // while the tables and the scheme in force stay as init() left them.
    void sampleShowsTheColoursBeingChosen()
    {
        shell::OptionsDlg dialog(db(), 1);
        choose(dialog.colourPicker(firm::SchemeColour::Labels), QStringLiteral("Rouge"));
        choose(dialog.colourPicker(firm::SchemeColour::Panels), QStringLiteral("Argent"));
        QLabel *sampleLabel = dialog.sample()->findChild<QLabel *>();
        QVERIFY(sampleLabel);
        QCOMPARE(colourOf(sampleLabel, QPalette::WindowText), QColor(Qt::red));
        QCOMPARE(colourOf(dialog.sample()->findChild<QGroupBox *>(), QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
        // Nothing written, and the scheme in force is unchanged.
        QCOMPARE(storedColour(db(), QStringLiteral("LABELS")), 0LL);
        QCOMPARE(shell::currentColourScheme().labels, QColor(Qt::black));
    }

    // ---- "Tolérance paiement..." -------------------------------------------------------

    void toleranceBoxStoresTheTypedAmount_data()
    {
        // The text typed into the input box.
        QTest::addColumn<QString>("typed");
        // Whether "OK" or "Annuler" is clicked.
        QTest::addColumn<bool>("accept");
        // The tolerance expected in the database afterwards, in Money units.
        QTest::addColumn<qint64>("storedUnits");
        // Whether exactly one error naming the typed text is expected.
        QTest::addColumn<bool>("refused");
        // 0.50 becomes 5000 units, so one currency unit is 10000 units, and 0.12345 ends as 1234.
        // A refused entry or a cancel leaves the starting 2500 in place.
        QTest::newRow("two decimals") << "0.50" << true << qint64(5000) << false;
        QTest::newRow("rounded to four decimals") << "0.12345" << true << qint64(1234) << false;
        QTest::newRow("decimal comma refused") << "0,5" << true << qint64(2500) << true;
        QTest::newRow("cancelled") << "9" << false << qint64(2500) << false;
    }

    void toleranceBoxStoresTheTypedAmount()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accept);
        QFETCH(qint64, storedUnits);
        QFETCH(bool, refused);
        // 2500 units is shown in the prompt as 0.25 €.
        firm::setPaymentTolerance(db(), store::Money::fromUnits(2500));

        QString title, prompt;
        // Built before the call because editPaymentTolerance blocks in the input box's exec()
        // until the watcher answers it.
        ModalWatcher watcher([&](QWidget *modal) { answerInputBox(modal, typed, accept, &title, &prompt); });
        shell::editPaymentTolerance(db(), nullptr);

        QVERIFY(watcher.seen());
        QCOMPARE(title, QStringLiteral("Entrez le nouveau seuil"));
        QCOMPARE(prompt, QStringLiteral("Ancienne somme : 0.25 €"));
        QCOMPARE(firm::readConfiguration(db()).paymentTolerance, store::Money::fromUnits(storedUnits));
        QCOMPARE(m_errors.size(), refused ? 1 : 0);
        if (refused)
            QVERIFY(m_errors.first().contains(typed));
    }

    // Without accounting access the refusal comes before any box opens; the watcher closes any
    // modal that did open, so the test cannot block waiting on it.
    void toleranceIsRefusedWithoutFullAccounting()
    {
        logIn(true, firm::AccessLevel::None);
        ModalWatcher watcher([](QWidget *modal) { modal->close(); });
        shell::editPaymentTolerance(db(), nullptr);
        QVERIFY(!watcher.seen());
        QCOMPARE(m_errors, QStringList{QStringLiteral("Accès à la comptabilité interdit.")});
    }

    // ---- "Labels Polices/Ecran +" ------------------------------------------------------

    void captionsOfSeveralFamiliesAreWrittenByOK()
    {
        // Two families are inserted, and the family box lists their codes with AUTO first.
        db().exec(QStringLiteral("INSERT INTO codes_cab.FAMILLE_PRODUITS (CODE, LIBELLE) VALUES (?, ?), (?, ?)"),
                  {QStringLiteral("AUTO"), QStringLiteral("Automobile"), QStringLiteral("HAB"),
                   QStringLiteral("Habitation")});
        int announced = 0;
        const auto connection = connect(&shell::optionsEvents(), &shell::OptionsEvents::policyLabelsChanged, this,
                                        [&announced] { ++announced; });

        shell::PolicyLabelsDlg dialog(db());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Labels Polices/Ecran +"));
        QCOMPARE(dialog.familyBox()->count(), 2);
        QCOMPARE(dialog.familyBox()->currentText(), QStringLiteral("AUTO"));
        // Captions typed for one family are kept while another family is shown and come back on
        // return, yet nothing reaches LABELS_R before OK.
        QTest::keyClicks(dialog.captionEdit(QStringLiteral("R1")), QStringLiteral("Immatriculation"));
        dialog.familyBox()->setCurrentIndex(1);
        QCOMPARE(dialog.captionEdit(QStringLiteral("R1"))->text(), QString());
        QTest::keyClicks(dialog.captionEdit(QStringLiteral("R21")), QStringLiteral("Surface"));
        dialog.familyBox()->setCurrentIndex(0);
        QCOMPARE(dialog.captionEdit(QStringLiteral("R1"))->text(), QStringLiteral("Immatriculation"));
        QCOMPARE(db().scalar(QStringLiteral("SELECT COUNT(*) FROM configuration.LABELS_R")).toInt(), 0);

        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("ButtonOK")), Qt::LeftButton);
        disconnect(connection);

        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(firm::readPolicyLabels(db(), QStringLiteral("AUTO")).caption(QStringLiteral("R1")),
                 QStringLiteral("Immatriculation"));
        QCOMPARE(firm::readPolicyLabels(db(), QStringLiteral("HAB")).caption(QStringLiteral("R21")),
                 QStringLiteral("Surface"));
        // One OK for two families sends policyLabelsChanged once.
        QCOMPARE(announced, 1);
    }

    void captionsAreNotWrittenOnAnnuler()
    {
        // With this row in LABELS_R, the dialog opens showing its R2 caption; Annuler must leave
        // the row as it was.
        db().exec(QStringLiteral("INSERT INTO configuration.LABELS_R (FAM_PROD, R2) VALUES (?, ?)"),
                  {QStringLiteral("SANTE"), QStringLiteral("Régime")});
        shell::PolicyLabelsDlg dialog(db());
        QCOMPARE(dialog.captionEdit(QStringLiteral("R2"))->text(), QStringLiteral("Régime"));
        dialog.captionEdit(QStringLiteral("R2"))->clear();
        QTest::keyClicks(dialog.captionEdit(QStringLiteral("R2")), QStringLiteral("Caisse"));
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("ButtonAnnuler")), Qt::LeftButton);
        QCOMPARE(firm::readPolicyLabels(db(), QStringLiteral("SANTE")).caption(QStringLiteral("R2")),
                 QStringLiteral("Régime"));
    }

    // A user who is not an administrator is refused with an error, the function returns false and
    // no dialog opens.
    void captionsAreForAdministratorsOnly()
    {
        logIn(false, firm::AccessLevel::Total);
        ModalWatcher watcher([](QWidget *modal) { modal->close(); });
        QCOMPARE(shell::showPolicyLabelsDialog(db(), nullptr), false);
        QVERIFY(!watcher.seen());
        QCOMPARE(m_errors, QStringList{QStringLiteral("Accès réservé à l'administrateur.")});
    }

    // ---- Code lists in combo boxes ------------------------------------------------------

    void codeComboKeepsItsTextWithNothingSelected()
    {
        // Filling an editable box with the TITRES code table adds nine entries without selecting
        // one: the index stays -1, the typed "ME" remains, and currentTextChanged is never
        // emitted.
        QComboBox box;
        box.setEditable(true);
        box.setEditText(QStringLiteral("ME"));
        QSignalSpy changes(&box, &QComboBox::currentTextChanged);
        controls::fillFromCodeTable(&box, db(), QStringLiteral("codes"), QStringLiteral("TITRES"));
        QCOMPARE(box.count(), 9);
        QCOMPARE(box.itemText(0), QStringLiteral("ASS"));
        QCOMPARE(box.currentIndex(), -1);
        QCOMPARE(box.currentText(), QStringLiteral("ME"));
        // The lookup ignores case: "me" finds the label of code ME.
        QCOMPARE(controls::codeLabel(&box, QStringLiteral("me")), QStringLiteral("Maître"));
        QCOMPARE(changes.count(), 0);
    }

    // Filling a non-editable box from the SITUATION parameters leaves four entries, dropping the
    // earlier "enco" item. The entry with the same code, whatever its case, is selected, and its
    // label is carried in CodeLabelRole.
    void codeComboThatCannotBeEditedSelectsItsCode()
    {
        QComboBox box;
        box.addItem(QStringLiteral("enco"));
        controls::fillFromParameters(&box, db(), QStringLiteral("SITUATION"));
        QCOMPARE(box.count(), 4);
        QCOMPARE(box.currentText(), QStringLiteral("ENCO"));
        QCOMPARE(box.itemData(box.currentIndex(), controls::CodeLabelRole).toString(), QStringLiteral("En cours"));
    }
};

// QTEST_MAIN creates the QApplication that widgets need; the moc include supplies the Q_OBJECT
// code for a class declared in this file.
QTEST_MAIN(TestOptions)
#include "tst_options.moc"
