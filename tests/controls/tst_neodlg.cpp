/*
 * Qt Test cases for the message, radio-choice and masked-input dialogs. They check both what each
 * blocking call returns and how the shown dialog lays out its icon, message, radios and buttons.
 * Tests of a blocking call first queue an action with whenShown, then make the call. The queued
 * action runs inside the dialog's own event loop, acts on it as a user would, and records what it
 * saw in locals that the test checks after the call returns. Layout tests instead build the dialog
 * directly, show it and measure child geometry in dialog coordinates through geometryIn.
 */
#include "controls/NeoDlg.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest>

#include <functional>

using namespace controls;

namespace {

// How the user leaves a dialog.
enum class Leave { ClickButton, Escape, CloseBox, Return };

// Runs `act` on the modal dialog once its exec() has started. When `act` leaves the
// dialog open, the dialog is closed anyway (so that the test cannot hang) and
// `leftOpen` says so.
template <typename Dialog>
void whenShown(std::function<void(Dialog *)> act, bool *leftOpen = nullptr)
{
    // A zero-delay single shot fires only once an event loop runs. Queued before the blocking
    // call, it therefore runs inside that call's exec() loop, when the dialog is already the
    // active modal widget. `leftOpen` is captured as a pointer, so the flag it points to must
    // outlive the call; the tests keep it in a local of the test that waits on the dialog.
    QTimer::singleShot(0, [act, leftOpen] {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        // No dialog of the expected type is modal. Whatever modal widget is showing is closed
        // instead so its exec() returns, and the case counts as left open.
        if (!dialog) {
            if (leftOpen)
                *leftOpen = true;
            if (QWidget *other = QApplication::activeModalWidget())
                other->close();
            return;
        }
        act(dialog);
        // Still visible after `act` means the user action did not end the dialog. done(Rejected)
        // ends exec() so the test reports the failure through `leftOpen` instead of waiting
        // forever.
        if (dialog->isVisible()) {
            if (leftOpen)
                *leftOpen = true;
            dialog->done(QDialog::Rejected);
        }
    });
}

// Sends a key to the dialog's message, a control that does not take keys itself: what
// the dialog does with it is the dialog's own behaviour, not a focused button's.
void pressKey(QDialog *dialog, Qt::Key key)
{
    // The key goes to the label named labelMsg because a label ignores keys. Escape and Return
    // therefore reach the dialog's own handling rather than being taken by a focused push button.
    QTest::keyClick(dialog->findChild<QLabel *>(QStringLiteral("labelMsg")), key);
}

// Ends the dialog the way `how` names. `button` is read only for ClickButton, so data rows pass -1
// for the other ways.
void leave(NeoMessageDialog *dialog, Leave how, int button)
{
    switch (how) {
    case Leave::ClickButton:
        QTest::mouseClick(dialog->button(button), Qt::LeftButton);
        break;
    case Leave::Escape:
        pressKey(dialog, Qt::Key_Escape);
        break;
    case Leave::CloseBox:
        dialog->close();  // what the window manager's close button does
        break;
    case Leave::Return:
        pressKey(dialog, Qt::Key_Return);
        break;
    }
}

// QWidget::mapTo needs the dialog to be an ancestor of `widget`. The result keeps the widget's
// size, so children at any depth can be compared and united in one coordinate system.
QRect geometryIn(const QWidget *widget, const QWidget *dialog)
{
    return QRect(widget->mapTo(dialog, QPoint(0, 0)), widget->size());
}

// Three captions used by the first test, where index 2 (Annuler) is the usual cancel button.
const QStringList settlementButtons{QStringLiteral("Profit"), QStringLiteral("Acompte"),
                                    QStringLiteral("Annuler")};

}  // namespace

// Q_DECLARE_METATYPE lets QTest::addColumn and QFETCH carry these enum types in data rows.
Q_DECLARE_METATYPE(Leave)
Q_DECLARE_METATYPE(NeoDlgType)

class TestNeoDlg : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void returnsTheIndexOfHowTheDialogWasLeft_data();
    void returnsTheIndexOfHowTheDialogWasLeft();
    void defaultButtonHasTheFocus();
    void buttonsFitAndMessageIsCentred_data();
    void buttonsFitAndMessageIsCentred();
    void iconAndMessageShareTheirCentreLine_data();
    void iconAndMessageShareTheirCentreLine();
    void iconFollowsTheType_data();
    void iconFollowsTheType();
    void waitCursorGivesWayWhileTheDialogIsOpen();
    void radioChoiceAndButtonAreReturned_data();
    void radioChoiceAndButtonAreReturned();
    void radiosAreStackedUnderTheMessage();
    void maskedInputReturnsTheTypedValue_data();
    void maskedInputReturnsTheTypedValue();
    void maskedInputShowsThePresetValueSelected();
};

// Each row gives the button indices passed to NeoMessageDlg and the index it must return. For
// Escape and the close box the expected result is the cancel index, and -1 when cancelButton is
// -1. The row with cancel 0 and default 1 shows that index 0 counts as a real cancel button, not a
// missing one.
void TestNeoDlg::returnsTheIndexOfHowTheDialogWasLeft_data()
{
    QTest::addColumn<Leave>("how");
    QTest::addColumn<int>("button");  // for ClickButton
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<int>("cancelButton");
    QTest::addColumn<int>("expected");

    QTest::newRow("first button") << Leave::ClickButton << 0 << 0 << 2 << 0;
    QTest::newRow("middle button") << Leave::ClickButton << 1 << 0 << 2 << 1;
    QTest::newRow("cancel button itself") << Leave::ClickButton << 2 << 0 << 2 << 2;
    QTest::newRow("Escape") << Leave::Escape << -1 << 0 << 2 << 2;
    QTest::newRow("Escape, cancel index on the first button") << Leave::Escape << -1 << 1 << 0
                                                              << 0;
    QTest::newRow("Escape without cancel button") << Leave::Escape << -1 << 0 << -1 << -1;
    QTest::newRow("close box") << Leave::CloseBox << -1 << 0 << 2 << 2;
    QTest::newRow("close box without cancel button") << Leave::CloseBox << -1 << 0 << -1
                                                     << -1;
    QTest::newRow("Return presses the default button") << Leave::Return << -1 << 1 << 2 << 1;
}

void TestNeoDlg::returnsTheIndexOfHowTheDialogWasLeft()
{
    QFETCH(Leave, how);
    QFETCH(int, button);
    QFETCH(int, defaultButton);
    QFETCH(int, cancelButton);
    QFETCH(int, expected);

    bool leftOpen = false;
    QString title;
    whenShown<NeoMessageDialog>(
        [&](NeoMessageDialog *dialog) {
            // The title is read while the dialog is shown, since NeoMessageDlg only hands back the
            // index.
            title = dialog->windowTitle();
            leave(dialog, how, button);
        },
        &leftOpen);
    const int result = NeoMessageDlg(QStringLiteral("Profit/Acompte client"),
                                     QStringLiteral("Règlement trop grand de 12.50."),
                                     settlementButtons, NeoDlgType::Confirmation,
                                     defaultButton, cancelButton);
    // If the action did not end the dialog, the result came from done(Rejected) in whenShown, not
    // from the user action, so the result check would mean nothing.
    QVERIFY(!leftOpen);
    QCOMPARE(title, QStringLiteral("Profit/Acompte client"));
    QCOMPARE(result, expected);
}

// With default 1 and cancel 0, the focus and the default flag land on button 1 only. This shows
// they follow the default index rather than button order.
void TestNeoDlg::defaultButtonHasTheFocus()
{
    NeoMessageDialog dialog(QStringLiteral("Règlement"), QStringLiteral("Valider ?"),
                            {QStringLiteral("Oui"), QStringLiteral("Annuler")},
                            NeoDlgType::Confirmation, 1, 0);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.focusWidget(), dialog.button(1));
    QVERIFY(dialog.button(1)->isDefault());
    QVERIFY(!dialog.button(0)->isDefault());
}

// buttonsSetTheWidth says whether the button row, rather than the icon and message block, is wider
// and so decides the dialog width. Both cases are covered with and without an icon (Custom has
// none). '&&' is Qt's escape for a literal ampersand, so that caption is measured on the text with
// one '&'.
void TestNeoDlg::buttonsFitAndMessageIsCentred_data()
{
    QTest::addColumn<NeoDlgType>("type");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<bool>("buttonsSetTheWidth");

    const QStringList longCaptions{QStringLiteral("MàJ seule"),
                                   QStringLiteral("MàJ + création d'une Quittance en H"),
                                   QStringLiteral("Les ignorer pour ce terme-ci seulement")};
    QTest::newRow("one short caption") << NeoDlgType::Warning << QStringList{"OK"} << false;
    QTest::newRow("three long captions") << NeoDlgType::Warning << longCaptions << true;
    QTest::newRow("no icon, one short caption") << NeoDlgType::Custom << QStringList{"OK"}
                                                << false;
    QTest::newRow("no icon, three long captions") << NeoDlgType::Custom << longCaptions
                                                  << true;
    QTest::newRow("ampersand shown once") << NeoDlgType::Error
                                          << QStringList{"Passer en Perte && Profits"}
                                          << false;
}

void TestNeoDlg::buttonsFitAndMessageIsCentred()
{
    QFETCH(NeoDlgType, type);
    QFETCH(QStringList, captions);
    QFETCH(bool, buttonsSetTheWidth);

    NeoMessageDialog dialog(QStringLiteral("Polices non confiées"),
                            QStringLiteral("Que voulez-vous faire des polices ?"), captions,
                            type, 0, -1);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // Every button is whole, at least 75 wide and 20 wider than its caption, left to
    // right 5 pixels apart.
    const QFontMetrics metrics(dialog.font());
    // Buttons are named Button0, Button1, and so on, in caption order.
    QCOMPARE(dialog.buttonCount(), captions.size());
    for (int i = 0; i < captions.size(); ++i) {
        QPushButton *button = dialog.button(i);
        QCOMPARE(button->objectName(), QStringLiteral("Button%1").arg(i));
        // QRect::contains with a rect is true only when the button lies wholly inside the dialog.
        QVERIFY(dialog.rect().contains(geometryIn(button, &dialog)));
        QVERIFY(button->width() >= 75);
        QString shown = captions.at(i);
        shown.replace(QStringLiteral("&&"), QStringLiteral("&"));
        QVERIFY2(button->width() >= metrics.horizontalAdvance(shown) + 20,
                 qPrintable(captions.at(i)));
        // QRect::right() is left + width - 1, so a 5-pixel gap puts the next left edge at right +
        // 1 + 5. For example, a button spanning 10..84 puts the next one at 90.
        if (i > 0)
            QCOMPARE(geometryIn(button, &dialog).left(),
                     geometryIn(dialog.button(i - 1), &dialog).right() + 1 + 5);
    }

    // The text block: the icon, 16 pixels, the message.
    QLabel *message = dialog.messageLabel();
    QLabel *icon = dialog.iconLabel();
    const QRect messageRect = geometryIn(message, &dialog);
    // Without an icon the block is the message alone; with one it is the union of both labels.
    const QRect block = icon ? geometryIn(icon, &dialog).united(messageRect) : messageRect;
    if (icon)
        QCOMPARE(messageRect.left(), geometryIn(icon, &dialog).right() + 1 + 16);

    const QRect buttons = geometryIn(dialog.button(0), &dialog)
                              .united(geometryIn(dialog.button(captions.size() - 1), &dialog));
    // Integer halving of the width and of the centre allows a difference of 1 pixel.
    QVERIFY(qAbs(buttons.center().x() - dialog.width() / 2) <= 1);  // centred
    if (buttonsSetTheWidth) {
        // When the buttons decide the width there are 8 pixels on each side of the row. For
        // example, three buttons of 200 with two gaps of 5 span 610, giving a dialog 626 wide.
        QCOMPARE(dialog.width(), buttons.width() + 16);
        QVERIFY(qAbs(block.center().x() - dialog.width() / 2) <= 1);
    } else {
        // When the text block decides the width there is a 16-pixel margin on each side, checked
        // through the width and through a left edge of 16.
        QCOMPARE(dialog.width(), block.width() + 32);
        QCOMPARE(block.left(), 16);
    }
}

void TestNeoDlg::iconAndMessageShareTheirCentreLine_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("tallerThanIcon");

    // The second message is taller than the 32-pixel icon and uses CRLF line ends.
    QTest::newRow("one line") << QStringLiteral("Rien à remettre") << false;
    QTest::newRow("three lines, CRLF") << QStringLiteral("Attention ! Compte 70600001\r\n"
                                                         "inconnu dans le Plan Comptable !\r\n"
                                                         "Voulez-vous le créer ?")
                                       << true;
}

void TestNeoDlg::iconAndMessageShareTheirCentreLine()
{
    QFETCH(QString, message);
    QFETCH(bool, tallerThanIcon);

    NeoMessageDialog dialog(QStringLiteral("Compte inconnu"), message,
                            {QStringLiteral("Créer"), QStringLiteral("Annuler")},
                            NeoDlgType::Warning, 0, 1);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    const QRect icon = geometryIn(dialog.iconLabel(), &dialog);
    const QRect label = geometryIn(dialog.messageLabel(), &dialog);
    QCOMPARE(icon.size(), QSize(32, 32));
    // The CRLF line ends must reach the label without any '\r'.
    QCOMPARE(dialog.messageLabel()->text().count(u'\r'), 0);
    QCOMPARE(label.height() > 32, tallerThanIcon);
    // Icon and message are centred on each other vertically, within a pixel for rounding,
    // whichever is taller.
    QVERIFY(qAbs(icon.center().y() - label.center().y()) <= 1);
    // Whichever of the two is taller starts at the 16-pixel top margin.
    QCOMPARE(qMin(icon.top(), label.top()), 16);
    const int textBottom = qMax(icon.bottom(), label.bottom()) + 1;
    // bottom() is the last pixel row, hence the + 1; the buttons begin 24 pixels below the text.
    QCOMPARE(geometryIn(dialog.button(0), &dialog).top(), textBottom + 24);
}

void TestNeoDlg::iconFollowsTheType_data()
{
    QTest::addColumn<NeoDlgType>("type");
    QTest::addColumn<bool>("hasIcon");

    // Custom is the only type expected without an icon.
    QTest::newRow("0 warning") << NeoDlgType::Warning << true;
    QTest::newRow("1 error") << NeoDlgType::Error << true;
    QTest::newRow("2 information") << NeoDlgType::Information << true;
    QTest::newRow("3 confirmation") << NeoDlgType::Confirmation << true;
    QTest::newRow("4 custom") << NeoDlgType::Custom << false;
}

void TestNeoDlg::iconFollowsTheType()
{
    QFETCH(NeoDlgType, type);
    QFETCH(bool, hasIcon);

    NeoMessageDialog dialog(QStringLiteral("Titre"), QStringLiteral("Message"),
                            {QStringLiteral("OK")}, type, 0, 0);
    // The icon label is looked up by its object name, Image, so a missing icon shows as a null
    // result.
    auto *image = dialog.findChild<QLabel *>(QStringLiteral("Image"));
    QCOMPARE(image != nullptr, hasIcon);
    if (!hasIcon)
        return;

    // A type with an icon must actually load a picture.
    QVERIFY(!image->pixmap().isNull());
    // Each type has its own picture.
    for (NeoDlgType other : {NeoDlgType::Warning, NeoDlgType::Error,
                             NeoDlgType::Information, NeoDlgType::Confirmation}) {
        if (other == type)
            continue;
        NeoMessageDialog otherDialog(QStringLiteral("Titre"), QStringLiteral("Message"),
                                     {QStringLiteral("OK")}, other, 0, 0);
        // Pixmaps are compared as QImage, pixel by pixel, so two types sharing a picture would
        // fail here.
        QVERIFY(otherDialog.iconLabel()->pixmap().toImage() != image->pixmap().toImage());
    }
}

// The caller's WaitCursor is pushed on the override stack before the dialog opens. While the
// dialog is shown the test expects an arrow on top. After it closes, the caller's wait cursor is
// expected back, and the test removes it itself with restoreOverrideCursor.
void TestNeoDlg::waitCursorGivesWayWhileTheDialogIsOpen()
{
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    Qt::CursorShape whileOpen = Qt::WaitCursor;
    whenShown<NeoMessageDialog>([&](NeoMessageDialog *dialog) {
        whileOpen = QGuiApplication::overrideCursor()->shape();
        dialog->button(0)->click();
    });
    NeoMessageDlg(QStringLiteral("Règlement"), QStringLiteral("Valider ?"),
                  {QStringLiteral("Oui")}, NeoDlgType::Confirmation, 0, -1);
    const Qt::CursorShape after = QGuiApplication::overrideCursor()->shape();
    QGuiApplication::restoreOverrideCursor();
    QCOMPARE(whileOpen, Qt::ArrowCursor);
    QCOMPARE(after, Qt::WaitCursor);  // the caller's cursor, for the caller to remove
}

// disabledButton is the index of a button that starts disabled until a radio is chosen, or -1 for
// none. When it is set no radio starts checked, so Escape before any choice gives -1 for the
// radio. Otherwise radio 0 starts checked, and Return or a click returns it.
void TestNeoDlg::radioChoiceAndButtonAreReturned_data()
{
    QTest::addColumn<int>("disabledButton");
    QTest::addColumn<int>("radioClicked");  // -1: none
    QTest::addColumn<Leave>("how");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("expectedButton");
    QTest::addColumn<int>("expectedRadio");

    QTest::newRow("pre-checked radio accepted") << -1 << -1 << Leave::ClickButton << 0 << 0
                                                << 0;
    QTest::newRow("pre-checked radio, Return") << -1 << -1 << Leave::Return << -1 << 0 << 0;
    QTest::newRow("other radio chosen") << -1 << 2 << Leave::ClickButton << 0 << 0 << 2;
    QTest::newRow("waiting button enabled by a choice") << 1 << 2 << Leave::ClickButton << 1
                                                        << 1 << 2;
    QTest::newRow("first button waiting too") << 0 << 1 << Leave::ClickButton << 0 << 0
                                              << 1;
    QTest::newRow("Escape before any choice") << 0 << -1 << Leave::Escape << -1 << 1 << -1;
    QTest::newRow("close box after a choice") << -1 << 1 << Leave::CloseBox << -1 << 1 << 1;
}

void TestNeoDlg::radioChoiceAndButtonAreReturned()
{
    QFETCH(int, disabledButton);
    QFETCH(int, radioClicked);
    QFETCH(Leave, how);
    QFETCH(int, button);
    QFETCH(int, expectedButton);
    QFETCH(int, expectedRadio);

    bool leftOpen = false;
    bool waitingAtStart = false;
    bool firstCheckedAtStart = false;
    bool waitingAfterChoice = false;
    whenShown<NeoRadioDialog>(
        [&](NeoRadioDialog *dialog) {
            // `waiting` is null-checked, so a row with no waiting button (index -1) reads as not
            // waiting.
            QPushButton *waiting = dialog->button(disabledButton);
            waitingAtStart = waiting && !waiting->isEnabled();
            firstCheckedAtStart = dialog->radio(0)->isChecked();
            if (radioClicked >= 0)
                QTest::mouseClick(dialog->radio(radioClicked), Qt::LeftButton);
            waitingAfterChoice = waiting && !waiting->isEnabled();
            leave(dialog, how, button);
        },
        &leftOpen);
    // -2 is outside both the radio indices and the -1 for no choice, so the checks see whether
    // NeoRadioDlg wrote `radio` at all.
    int radio = -2;
    // After the type come the waiting button, the default button 0, the cancel button 1 (Escape
    // and the close box return 1), the button captions and where to store the chosen radio.
    const int result = NeoRadioDlg(
        QStringLiteral("Avis d'échéance"),
        QStringLiteral("Désirez-vous des polices groupées par client ?"),
        {QStringLiteral("Groupées"), QStringLiteral("1/page"), QStringLiteral("Aucune")},
        NeoDlgType::Confirmation, disabledButton, 0, 1,
        {QStringLiteral("Impression"), QStringLiteral("Annuler")}, &radio);

    QVERIFY(!leftOpen);
    QCOMPARE(waitingAtStart, disabledButton >= 0);
    // A radio is pre-checked only when no button waits for a choice.
    QCOMPARE(firstCheckedAtStart, disabledButton < 0);
    if (radioClicked >= 0)
        QVERIFY(!waitingAfterChoice);
    QCOMPARE(result, expectedButton);
    QCOMPARE(radio, expectedRadio);
}

void TestNeoDlg::radiosAreStackedUnderTheMessage()
{
    // Radios share the message's left edge and follow it downward in order; the buttons start 16
    // pixels under the last radio's bottom row.
    NeoRadioDialog dialog(QStringLiteral("Choix"), QStringLiteral("Que voulez-vous faire ?"),
                          {QStringLiteral("l'ouvrir"), QStringLiteral("l'enrichir"),
                           QStringLiteral("le réinitialiser")},
                          NeoDlgType::Confirmation, -1, 0, 1,
                          {QStringLiteral("OK"), QStringLiteral("Annuler")});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    const QRect label = geometryIn(dialog.messageLabel(), &dialog);
    QCOMPARE(label.top(), 16);
    QCOMPARE(geometryIn(dialog.iconLabel(), &dialog).top(), 16);
    int previousBottom = label.bottom();
    for (int i = 0; i < dialog.radioCount(); ++i) {
        // Radios are named Radio0, Radio1, and so on, in caption order.
        QRadioButton *radio = dialog.findChild<QRadioButton *>(QStringLiteral("Radio%1").arg(i));
        QVERIFY(radio);
        const QRect rect = geometryIn(radio, &dialog);
        QCOMPARE(rect.left(), label.left());
        QVERIFY(rect.top() > previousBottom);
        previousBottom = rect.bottom();
    }
    QCOMPARE(geometryIn(dialog.button(0), &dialog).top(), previousBottom + 1 + 16);
}

// In these masks the middle ';' field decides whether literal separators are kept in the returned
// value (1) or dropped (0), as the 'literals not saved' row shows. The preset starts selected, so
// typed text replaces it, and unfilled positions come back as spaces. Leaving by Annuler, Escape
// or the close box returns false and leaves the value as it was.
void TestNeoDlg::maskedInputReturnsTheTypedValue_data()
{
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("preset");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("leaveBy");  // name of the button, or "Escape", "close"
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("value");

    const QString date = QStringLiteral("!99/99/9999;1;_");
    QTest::newRow("date typed") << date << "" << "29022024" << "ButtonOK" << true
                                << "29/02/2024";
    QTest::newRow("typing replaces the preset date") << date << "01/01/2024" << "15"
                                                     << "ButtonOK" << true << "15/  /    ";
    QTest::newRow("year required") << "!99/99/0000;1;_" << "" << "0103" << "ButtonOK" << true
                                   << "01/03/    ";
    QTest::newRow("preset kept") << date << "01/01/2024" << "" << "ButtonOK" << true
                                 << "01/01/2024";
    QTest::newRow("telephone") << "!99.99.99.99.99;1;_" << "" << "0102030405" << "ButtonOK"
                               << true << "01.02.03.04.05";
    QTest::newRow("literals not saved") << "!99/99/9999;0;_" << "" << "01022024"
                                        << "ButtonOK" << true << "01022024";
    QTest::newRow("no mask") << "" << "abc" << "Dupont" << "ButtonOK" << true << "Dupont";
    QTest::newRow("Annuler") << date << "01/01/2024" << "15" << "ButtonAnnuler" << false
                             << "01/01/2024";
    QTest::newRow("Escape") << date << "01/01/2024" << "15" << "Escape" << false
                            << "01/01/2024";
    QTest::newRow("close box") << date << "01/01/2024" << "15" << "close" << false
                               << "01/01/2024";
}

void TestNeoDlg::maskedInputReturnsTheTypedValue()
{
    QFETCH(QString, mask);
    QFETCH(QString, preset);
    QFETCH(QString, typed);
    QFETCH(QString, leaveBy);
    QFETCH(bool, accepted);
    QFETCH(QString, value);

    bool leftOpen = false;
    whenShown<MaskedInputDialog>(
        [&](MaskedInputDialog *dialog) {
            // Keys go to the edit, where the preset is selected, so the first character typed
            // replaces it.
            QTest::keyClicks(dialog->edit(), typed);
            if (leaveBy == QLatin1String("Escape"))
                QTest::keyClick(dialog->edit(), Qt::Key_Escape);
            else if (leaveBy == QLatin1String("close"))
                dialog->close();
            else
                QTest::mouseClick(dialog->findChild<QPushButton *>(leaveBy), Qt::LeftButton);
        },
        &leftOpen);
    // MaskedInputQuery reads `result` as the preset and writes the accepted value back into it.
    QString result = preset;
    const bool ok = MaskedInputQuery(QStringLiteral("Date de dernier quittancement"),
                                     QStringLiteral("Date actuelle : 01/01/2024"), result,
                                     mask);
    QVERIFY(!leftOpen);
    QCOMPARE(ok, accepted);
    QCOMPARE(result, value);
}

// Blank mask positions are kept as spaces in the value but shown as the mask's '_' blank. The
// whole text starts selected and the edit has the focus. Accepting without typing returns the
// preset with its spaces intact.
void TestNeoDlg::maskedInputShowsThePresetValueSelected()
{
    bool leftOpen = false;
    QString shown, selected, prompt, title;
    bool editHasFocus = false;
    whenShown<MaskedInputDialog>(
        [&](MaskedInputDialog *dialog) {
            title = dialog->windowTitle();
            prompt = dialog->promptLabel()->text();
            shown = dialog->edit()->displayText();
            selected = dialog->edit()->selectedText();
            editHasFocus = dialog->focusWidget() == dialog->edit();
            QTest::keyClick(dialog->edit(), Qt::Key_Return);  // OK is the default button
        },
        &leftOpen);
    QString value = QStringLiteral("12/  /2024");
    const bool ok = MaskedInputQuery(QStringLiteral("Saisie"), QStringLiteral("Date"), value,
                                     QStringLiteral("!99/99/9999;1;_"));
    QVERIFY(!leftOpen);
    QCOMPARE(title, QStringLiteral("Saisie"));
    QCOMPARE(prompt, QStringLiteral("Date"));
    QCOMPARE(shown, QStringLiteral("12/__/2024"));
    QCOMPARE(selected, shown);
    QVERIFY(editHasFocus);
    QVERIFY(ok);
    QCOMPARE(value, QStringLiteral("12/  /2024"));
}

QTEST_MAIN(TestNeoDlg)
#include "tst_neodlg.moc"
