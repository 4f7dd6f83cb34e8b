/*
 * Builds the program's modal dialogs: a message box of icon, text and a row of buttons, a variant
 * with radio buttons under the text, and a one-line input box that takes an edit mask. Each entry
 * point creates its dialog on the stack under the active window, runs it, and returns what the
 * dialog recorded: the button index, the radio checked, or the edited value. A subclass adds its
 * controls through addExtraColumn and setButtonsSpacing while it is constructed.
 */
#include "controls/NeoDlg.h"

#include "controls/EditMask.h"

#include <QApplication>
#include <QInputDialog>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

namespace controls {

namespace {

// Pixel metrics of the message dialogs.
constexpr int kIconSize = 32;
constexpr int kMargin = 16;             // around the text block
constexpr int kIconToText = 16;
constexpr int kButtonsSideMargin = 8;   // when the buttons set the width
constexpr int kButtonHeight = 25;
constexpr int kButtonMinWidth = 75;
constexpr int kButtonPadding = 20;      // caption width + padding
constexpr int kButtonGap = 5;
constexpr int kTextToButtons = 24;
constexpr int kBottomMargin = 8;
constexpr int kLabelToRadios = 8;

// While a modal dialog waits for the user, a wait cursor set by the caller would say the
// program is busy: the arrow takes its place until the dialog closes.
class ArrowCursorWhileModal
{
public:
    // Acts only when some override cursor is already set: the arrow is pushed on top of it and the
    // destructor pops it, so the caller's cursor is back once exec returns.
    ArrowCursorWhileModal()
        : m_active(QGuiApplication::overrideCursor() != nullptr)
    {
        if (m_active)
            QGuiApplication::setOverrideCursor(Qt::ArrowCursor);
    }
    ~ArrowCursorWhileModal()
    {
        if (m_active)
            QGuiApplication::restoreOverrideCursor();
    }
    ArrowCursorWhileModal(const ArrowCursorWhileModal &) = delete;
    ArrowCursorWhileModal &operator=(const ArrowCursorWhileModal &) = delete;

private:
    bool m_active;
};

void centreOnScreen(QWidget *window)
{
    // The parent's screen when there is a parent, the primary screen otherwise; with no screen at
    // all the window stays where it is.
    QScreen *screen = window->parentWidget() ? window->parentWidget()->screen()
                                             : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame geometry includes the title bar, so the whole window is centred on the screen's
    // available area.
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

void useDialogFrame(QDialog *dialog, const QString &caption)
{
    dialog->setWindowTitle(caption);
    dialog->setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                           | Qt::WindowCloseButtonHint);
    dialog->setModal(true);
}

// Selects its whole text whenever it gets the focus from the keyboard or the window, as
// an input box shows the value it proposes (a QLineEdit with a mask would otherwise put
// the cursor on the first blank).
class SelectingLineEdit : public QLineEdit
{
public:
    using QLineEdit::QLineEdit;

protected:
    void focusInEvent(QFocusEvent *event) override
    {
        QLineEdit::focusInEvent(event);
        // A click keeps its own cursor position; Tab or window activation selects everything, so
        // typing replaces the proposed value.
        if (event->reason() != Qt::MouseFocusReason)
            selectAll();
    }
};

// Width of a caption as shown: "&&" is one ampersand, a single '&' marks the shortcut.
int captionWidth(const QFontMetrics &metrics, const QString &caption)
{
    QString shown;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // An '&' followed by a character is skipped and the character kept: "&&" shows one '&' and
        // "&Oui" shows "Oui"; a trailing '&' stays as it is.
        if (caption.at(i) == u'&' && i + 1 < caption.size())
            ++i;
        shown += caption.at(i);
    }
    return metrics.horizontalAdvance(shown);
}

QStyle::StandardPixmap iconOf(NeoDlgType type)
{
    switch (type) {
    case NeoDlgType::Warning: return QStyle::SP_MessageBoxWarning;
    case NeoDlgType::Error: return QStyle::SP_MessageBoxCritical;
    case NeoDlgType::Information: return QStyle::SP_MessageBoxInformation;
    case NeoDlgType::Confirmation: return QStyle::SP_MessageBoxQuestion;
    case NeoDlgType::Custom: break;
    }
    // Custom has no standard icon; the constructor makes no icon label for that type, so this
    // value is never drawn.
    return QStyle::SP_CustomBase;
}

QString withLineFeeds(QString text)
{
    // CRLF is replaced first so that a Windows line end becomes one line break, not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// NeoMessageDialog

NeoMessageDialog::NeoMessageDialog(const QString &caption, const QString &message,
                                   const QStringList &buttonCaptions, NeoDlgType type,
                                   int defaultButton, int cancelButton, QWidget *parent)
    : QDialog(parent), m_cancelButton(cancelButton), m_chosenButton(cancelButton)
{
    useDialogFrame(this, caption);

    // Plain text, so markup in a message shows as typed; the fixed policy keeps the label at its
    // text's size, which the fixed-size outer layout grows the window around.
    m_message = new QLabel(withLineFeeds(message), this);
    m_message->setObjectName(QStringLiteral("labelMsg"));
    m_message->setTextFormat(Qt::PlainText);
    m_message->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    if (type != NeoDlgType::Custom) {
        m_icon = new QLabel(this);
        m_icon->setObjectName(QStringLiteral("Image"));
        m_icon->setFixedSize(kIconSize, kIconSize);
        m_icon->setPixmap(
            style()->standardIcon(iconOf(type), nullptr, this).pixmap(kIconSize, kIconSize));
    }

    // The text block: icon and message side by side, each centred on the other's height;
    // a subclass's controls go under the message. Stretches on both sides centre the block
    // when the buttons make the window wider.
    m_textBlock = new QGridLayout;
    m_textBlock->setContentsMargins(0, 0, 0, 0);
    m_textBlock->setHorizontalSpacing(kIconToText);
    if (m_icon) {
        m_iconColumn = new QVBoxLayout;
        m_iconColumn->setContentsMargins(0, 0, 0, 0);
        m_iconColumn->setSpacing(0);
        // Zero height until addExtraColumn enlarges it to keep the icon level with the message
        // once the block is top-aligned.
        m_iconOffset = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
        m_iconColumn->addItem(m_iconOffset);
        m_iconColumn->addWidget(m_icon);
        m_textBlock->addLayout(m_iconColumn, 0, 0, Qt::AlignVCenter);
    }
    m_textColumn = new QVBoxLayout;
    m_textColumn->setContentsMargins(0, 0, 0, 0);
    m_textColumn->setSpacing(0);
    m_textColumn->addWidget(m_message, 0, Qt::AlignLeft);
    m_textBlock->addLayout(m_textColumn, 0, m_icon ? 1 : 0, Qt::AlignVCenter | Qt::AlignLeft);

    auto *textRow = new QHBoxLayout;
    // These side margins add to the outer layout's kButtonsSideMargin, so the text gets 16 pixels
    // at each side while the buttons get only 8.
    textRow->setContentsMargins(kMargin - kButtonsSideMargin, 0,
                                kMargin - kButtonsSideMargin, 0);
    textRow->addStretch(1);
    textRow->addLayout(m_textBlock);
    textRow->addStretch(1);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(kButtonGap);
    buttonRow->addStretch(1);
    const QFontMetrics metrics(font());
    for (int i = 0; i < buttonCaptions.size(); ++i) {
        auto *button = new QPushButton(buttonCaptions.at(i), this);
        button->setObjectName(QStringLiteral("Button%1").arg(i));
        button->setAutoDefault(true);
        // At least 75 pixels, or the shown caption plus 20: a 40-pixel caption gives 75, a
        // 70-pixel one 90; the style's size hint wins when larger.
        const int width = qMax(kButtonMinWidth, captionWidth(metrics, buttonCaptions.at(i))
                                                    + kButtonPadding);
        button->setFixedSize(qMax(width, button->sizeHint().width()),
                             qMax(kButtonHeight, button->sizeHint().height()));
        // Each button reports its own index, which becomes the dialog's result.
        connect(button, &QPushButton::clicked, this, [this, i] { buttonPressed(i); });
        buttonRow->addWidget(button);
        m_buttons.append(button);
    }
    buttonRow->addStretch(1);

    // QList::value gives null for an index out of range, so a negative or too large defaultButton
    // leaves the dialog without a default button.
    if (QPushButton *byDefault = m_buttons.value(defaultButton)) {
        byDefault->setDefault(true);
        byDefault->setFocus();
    }

    m_outer = new QVBoxLayout(this);
    m_outer->setSizeConstraint(QLayout::SetFixedSize);  // the content sets the size
    m_outer->setContentsMargins(kButtonsSideMargin, kMargin, kButtonsSideMargin,
                                kBottomMargin);
    m_outer->setSpacing(0);
    m_outer->addLayout(textRow);
    m_aboveButtons = new QSpacerItem(0, kTextToButtons, QSizePolicy::Minimum,
                                     QSizePolicy::Fixed);
    m_outer->addItem(m_aboveButtons);
    m_outer->addLayout(buttonRow);
}

QVBoxLayout *NeoMessageDialog::addExtraColumn()
{
    // The message moves to the top of the block and the new column goes under it; the
    // icon stays level with the message alone.
    m_textBlock->setAlignment(m_textColumn, Qt::AlignTop | Qt::AlignLeft);
    if (m_icon) {
        m_textBlock->setAlignment(m_iconColumn, Qt::AlignTop);
        // Half the difference of heights: a 48-pixel message puts the 32-pixel icon 8 pixels down,
        // centre to centre; a message shorter than the icon gives 0.
        const int offset = qMax(0, (m_message->sizeHint().height() - kIconSize) / 2);
        m_iconOffset->changeSize(0, offset, QSizePolicy::Minimum, QSizePolicy::Fixed);
    }
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The gap between the message and the added column, such as the radio buttons.
    m_textColumn->addSpacing(kLabelToRadios);
    m_textColumn->addLayout(column);
    return column;
}

void NeoMessageDialog::setButtonsSpacing(int above, int below)
{
    m_aboveButtons->changeSize(0, above, QSizePolicy::Minimum, QSizePolicy::Fixed);
    m_outer->setContentsMargins(kButtonsSideMargin, kMargin, kButtonsSideMargin, below);
    // The outer layout fixes the window size, so it must recompute after the spacer and margins
    // change.
    m_outer->invalidate();
}

int NeoMessageDialog::exec()
{
    ArrowCursorWhileModal arrow;
    // Reset on each run so a dialog shown again does not keep its last choice; closing without a
    // button then yields the cancel index.
    m_chosenButton = m_cancelButton;
    return QDialog::exec();
}

void NeoMessageDialog::buttonPressed(int index)
{
    m_chosenButton = index;
    accept();
}

void NeoMessageDialog::reject()
{
    // Escape and the title bar's close button come here, so both count as the cancel button.
    m_chosenButton = m_cancelButton;
    QDialog::reject();
}

void NeoMessageDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Done after the base so the window has its fixed size when centred. The focus then goes to
    // the first enabled default button; when that button is disabled, as the radio dialog's
    // waiting one is at first, no button takes it.
    centreOnScreen(this);
    for (QPushButton *button : std::as_const(m_buttons)) {
        if (button->isDefault() && button->isEnabled()) {
            button->setFocus();
            break;
        }
    }
}

// ---------------------------------------------------------------------------------------
// NeoRadioDialog

NeoRadioDialog::NeoRadioDialog(const QString &caption, const QString &message,
                               const QStringList &radioCaptions, NeoDlgType type,
                               int disabledButton, int defaultButton, int cancelButton,
                               const QStringList &buttonCaptions, QWidget *parent)
    : NeoMessageDialog(caption, message, buttonCaptions, type, defaultButton, cancelButton,
                       parent)
{
    QVBoxLayout *column = addExtraColumn();
    // The button that waits for a choice; when the index names one, it stays disabled until a
    // radio is checked.
    QPushButton *waiting = button(disabledButton);
    for (int i = 0; i < radioCaptions.size(); ++i) {
        auto *radio = new QRadioButton(radioCaptions.at(i), this);
        radio->setObjectName(QStringLiteral("Radio%1").arg(i));
        // Unchecking the previous radio also fires toggled; only the newly checked one records its
        // index and enables the waiting button.
        connect(radio, &QRadioButton::toggled, this, [this, i, waiting](bool checked) {
            if (!checked)
                return;
            m_chosenRadio = i;
            if (waiting)
                waiting->setEnabled(true);
        });
        column->addWidget(radio, 0, Qt::AlignLeft);  // as wide as its caption
        m_radios.append(radio);
    }

    // The lambdas are connected before this, so checking the first radio records index 0; with a
    // waiting button no radio starts checked.
    if (waiting)
        waiting->setEnabled(false);
    else if (!m_radios.isEmpty())
        m_radios.first()->setChecked(true);

    // 16 pixels above the buttons and 24 below, against 24 and 8 for a plain message.
    setButtonsSpacing(kMargin, kTextToButtons);
}

// ---------------------------------------------------------------------------------------
// MaskedInputDialog

MaskedInputDialog::MaskedInputDialog(const QString &caption, const QString &prompt,
                                     const QString &value, const QString &editMask,
                                     QWidget *parent)
    : QDialog(parent), m_editMask(editMask)
{
    useDialogFrame(this, caption);

    // Dialog units: a quarter of the average letter width, an eighth of the line height.
    const QFontMetrics metrics(font());
    const QString letters = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    const double averageWidth = metrics.horizontalAdvance(letters) / double(letters.size());
    // With an average letter width of 7 pixels and a line height of 16, dx(164) is 287 pixels and
    // dy(14) is 28.
    const auto dx = [averageWidth](int units) { return qRound(units * averageWidth / 4.0); };
    const auto dy = [&metrics](int units) { return qRound(units * metrics.height() / 8.0); };

    m_prompt = new QLabel(prompt, this);
    m_prompt->setObjectName(QStringLiteral("labelPrompt"));
    m_prompt->setTextFormat(Qt::PlainText);

    m_edit = new SelectingLineEdit(this);
    m_edit->setObjectName(QStringLiteral("MaskEdit"));
    m_edit->setMaxLength(255);
    m_edit->setInputMask(qtInputMask(editMask));
    // Spaces of a value laid out on the mask become the blank character, so each character lands
    // in its own position.
    m_edit->setText(maskDisplayText(value, editMask));
    m_edit->setFixedWidth(dx(164));
    m_edit->selectAll();
    m_prompt->setBuddy(m_edit);

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ButtonOK"));
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Annuler"), this);
    cancel->setObjectName(QStringLiteral("ButtonAnnuler"));
    for (QPushButton *button : {ok, cancel})
        button->setFixedSize(qMax(dx(50), button->sizeHint().width()),
                             qMax(dy(14), button->sizeHint().height()));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->setSpacing(dx(4));
    buttonRow->addStretch(1);
    buttonRow->addWidget(ok);
    buttonRow->addWidget(cancel);
    buttonRow->addStretch(1);

    auto *outer = new QVBoxLayout(this);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    outer->setContentsMargins(dx(8), dy(8), dx(8), dy(8));
    outer->setSpacing(0);
    outer->addWidget(m_prompt);
    // The edit starts 11 dialog units below the prompt's top: with a 16-pixel line, 22 minus a
    // 16-pixel label leaves 6 pixels; never negative.
    outer->addSpacing(qMax(0, dy(11) - m_prompt->sizeHint().height()));
    outer->addWidget(m_edit);
    outer->addSpacing(dy(8));
    outer->addLayout(buttonRow);

    m_edit->setFocus();
}

int MaskedInputDialog::exec()
{
    ArrowCursorWhileModal arrow;
    return QDialog::exec();
}

QString MaskedInputDialog::value() const
{
    if (m_edit->inputMask().isEmpty())
        return m_edit->text();
    // displayText keeps one character per mask position, blanks included, which maskedEditValue
    // needs to match characters to positions.
    return maskedEditValue(m_edit->displayText(), m_editMask);
}

void MaskedInputDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    centreOnScreen(this);
}

// ---------------------------------------------------------------------------------------
// Entry points

int NeoMessageDlg(const QString &caption, const QString &message,
                  const QStringList &buttonCaptions, NeoDlgType type, int defaultButton,
                  int cancelButton)
{
    // The active window is the parent, so the dialog centres on its screen; with none,
    // centreOnScreen falls back to the primary screen.
    NeoMessageDialog dialog(caption, message, buttonCaptions, type, defaultButton,
                            cancelButton, QApplication::activeWindow());
    dialog.exec();
    // The index of the clicked button, or cancelButton when the dialog was closed or escaped.
    return dialog.chosenButton();
}

int NeoRadioDlg(const QString &caption, const QString &message,
                const QStringList &radioCaptions, NeoDlgType type, int disabledButton,
                int defaultButton, int cancelButton, const QStringList &buttonCaptions,
                int *chosenRadio)
{
    NeoRadioDialog dialog(caption, message, radioCaptions, type, disabledButton,
                          defaultButton, cancelButton, buttonCaptions,
                          QApplication::activeWindow());
    dialog.exec();
    if (chosenRadio)
        *chosenRadio = dialog.chosenRadio();
    return dialog.chosenButton();
}

bool InputQuery(QWidget *parent, const QString &objectName, const QString &caption, const QString &prompt,
                QString &value)
{
    QInputDialog box(parent);
    box.setObjectName(objectName);
    box.setInputMode(QInputDialog::TextInput);
    box.setWindowTitle(caption);
    box.setLabelText(prompt);
    box.setTextValue(value);
    box.setOkButtonText(QStringLiteral("OK"));
    box.setCancelButtonText(QStringLiteral("Annuler"));
    // Only an accepted box writes value; on cancel the caller's value is left untouched.
    if (box.exec() != QDialog::Accepted)
        return false;
    value = box.textValue();
    return true;
}

bool MaskedInputQuery(const QString &caption, const QString &prompt, QString &value,
                      const QString &editMask)
{
    MaskedInputDialog dialog(caption, prompt, value, editMask, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // The value as maskedEditValue builds it, literals dropped when the mask does not save them;
    // on cancel value keeps what was passed.
    value = dialog.value();
    return true;
}

}  // namespace controls
