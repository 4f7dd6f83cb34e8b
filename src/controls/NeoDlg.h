#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpacerItem;
class QVBoxLayout;

namespace controls {

// Chooses the icon of a message dialog.
enum class NeoDlgType {
    Warning = 0,       // exclamation icon
    Error = 1,         // stop icon
    Information = 2,
    Confirmation = 3,  // question icon
    Custom = 4,        // no icon
};

// A message with one button per caption, named "Button0", "Button1", … left to right.
// Pressing a button closes the dialog with that button's index; Escape or the window's
// close button give the cancel index, which need not name a button (-1 for a dialog
// that has no cancel button). The label is "labelMsg", the icon "Image" (absent for
// NeoDlgType::Custom). The dialog sizes itself to its content: as wide as the message
// (with its icon) unless the buttons need more, the message then centred above them.
//
// Shown with exec(), it is centred on the screen and the wait cursor, if any, gives way
// to the arrow until it closes.
class NeoMessageDialog : public QDialog
{
    Q_OBJECT

public:
    NeoMessageDialog(const QString &caption, const QString &message,
                     const QStringList &buttonCaptions, NeoDlgType type, int defaultButton,
                     int cancelButton, QWidget *parent = nullptr);

    int exec() override;

    // The index of the button pressed, or the cancel index once the dialog was closed in
    // any other way. Before the dialog closes: the cancel index.
    int chosenButton() const { return m_chosenButton; }

    int buttonCount() const { return int(m_buttons.size()); }
    QPushButton *button(int index) const { return m_buttons.value(index); }
    QLabel *messageLabel() const { return m_message; }
    QLabel *iconLabel() const { return m_icon; }  // nullptr without icon

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

    // A column under the message, aligned on its left edge, for a subclass's controls.
    QVBoxLayout *addExtraColumn();
    // The space between the text block and the buttons, and under the buttons.
    void setButtonsSpacing(int above, int below);

private:
    void buttonPressed(int index);

    int m_cancelButton;
    int m_chosenButton;
    QLabel *m_message = nullptr;
    QLabel *m_icon = nullptr;
    QList<QPushButton *> m_buttons;
    QGridLayout *m_textBlock = nullptr;
    QVBoxLayout *m_iconColumn = nullptr;
    QSpacerItem *m_iconOffset = nullptr;
    QVBoxLayout *m_textColumn = nullptr;
    QVBoxLayout *m_outer = nullptr;
    QSpacerItem *m_aboveButtons = nullptr;
};

// The same dialog with a column of radio buttons under the message, named "Radio0",
// "Radio1", …. With no button to disable (-1), the first radio starts checked; otherwise
// that button starts disabled and no radio is checked, and choosing a radio enables it.
class NeoRadioDialog : public NeoMessageDialog
{
    Q_OBJECT

public:
    NeoRadioDialog(const QString &caption, const QString &message,
                   const QStringList &radioCaptions, NeoDlgType type, int disabledButton,
                   int defaultButton, int cancelButton, const QStringList &buttonCaptions,
                   QWidget *parent = nullptr);

    // The index of the radio checked, -1 while none is.
    int chosenRadio() const { return m_chosenRadio; }

    int radioCount() const { return int(m_radios.size()); }
    QRadioButton *radio(int index) const { return m_radios.value(index); }

private:
    QList<QRadioButton *> m_radios;
    int m_chosenRadio = -1;
};

// A prompt and one edit with an edit mask (see EditMask.h), "OK" and "Annuler". The edit
// is "MaskEdit", the buttons "ButtonOK" and "ButtonAnnuler".
class MaskedInputDialog : public QDialog
{
    Q_OBJECT

public:
    MaskedInputDialog(const QString &caption, const QString &prompt, const QString &value,
                      const QString &editMask, QWidget *parent = nullptr);

    int exec() override;

    // What the edit holds, as the mask defines the value: empty positions as spaces,
    // literals left out when the mask does not save them.
    QString value() const;

    QLineEdit *edit() const { return m_edit; }
    QLabel *promptLabel() const { return m_prompt; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString m_editMask;
    QLabel *m_prompt = nullptr;
    QLineEdit *m_edit = nullptr;
};

// Shows a NeoMessageDialog over the active window and returns the index of the button
// pressed (from 0), or `cancelButton` when the dialog was closed otherwise.
int NeoMessageDlg(const QString &caption, const QString &message,
                  const QStringList &buttonCaptions, NeoDlgType type, int defaultButton,
                  int cancelButton);

// Shows a NeoRadioDialog; returns the index of the button pressed (or `cancelButton`) and
// stores the index of the chosen radio (-1 when none) in `chosenRadio`.
int NeoRadioDlg(const QString &caption, const QString &message,
                const QStringList &radioCaptions, NeoDlgType type, int disabledButton,
                int defaultButton, int cancelButton, const QStringList &buttonCaptions,
                int *chosenRadio);

// Asks for one value through an edit mask. Returns true on "OK", `value` then holding what
// was typed; on cancel `value` is left as it was.
// A plain input box: a caption, a prompt and a default text, "OK" and "Annuler"; the
// object name lets tests find it. False when cancelled, and `value` is left as it was.
bool InputQuery(QWidget *parent, const QString &objectName, const QString &caption, const QString &prompt,
                QString &value);

bool MaskedInputQuery(const QString &caption, const QString &prompt, QString &value,
                      const QString &editMask);

}  // namespace controls
