#pragma once

#include "controls/DataControl.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

// The data-entry controls of the screens, each bound to one field of a Table (see
// DataControl for what they share):
//
//   auto *nom = new controls::TDBEditKest(&clients, "NOM", this);
//   nom->setCharCase(controls::CharCase::Upper);
//   auto *entre = new controls::DbDateEdit(&clients, "DATE_ENTREE", this);
//   auto *sexe = new controls::TDBComboBoxKest(&clients, "SEXE", this);
//   sexe->setChoices({"M", "F"});
//   controls::applyReadOnly(this, !session().currentUser.canWriteClients());

namespace controls {

// An edit box. Shows the field formatted (amounts "0.00", dates dd/mm/yyyy through the
// date mask); a text field limits the entry to its width. Enter writes and moves to the
// next control, F12 writes and gives up the focus, Escape drops what was typed.
class TDBEditKest : public QLineEdit, public DataControl
{
    Q_OBJECT

public:
    explicit TDBEditKest(QWidget *parent = nullptr);
    TDBEditKest(store::Table *table, const QString &field, QWidget *parent = nullptr);

    void setCharCase(CharCase charCase);
    CharCase charCase() const { return m_charCase; }

    // A mask of the box's own, in the notation of EditMask.h; without one, the mask of
    // the field's kind (dates, telephone numbers), if any.
    void setEditMask(const QString &mask);
    QString editMask() const;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

    void displayValue(const QVariant &value) override;
    QVariant enteredValue(QString *error) const override;
    void setControlReadOnly(bool readOnly) override;
    void fieldBound() override;
    void moveFocusOn() override;

private:
    void textWasEdited(const QString &text);
    QString entryText() const;

    CharCase m_charCase = CharCase::Normal;
    QString m_ownMask;
};

// A date box: the edit box with the mask "!99/99/9999;1;_", whatever the field's type.
// Left with a text that is no date, it says "Date non valide", keeps the text and takes
// the focus back. An untouched mask is an empty date.
class DbDateEdit : public TDBEditKest
{
    Q_OBJECT

public:
    explicit DbDateEdit(QWidget *parent = nullptr);
    DbDateEdit(store::Table *table, const QString &field, QWidget *parent = nullptr);
};

// An editable combo box. Each item may carry the value written for it (a code shown with
// its caption); a text typed by hand is written as typed, unless it names an item or an
// item's value (without regard to case), which is written in its stored form. Choosing
// an item from the list writes it at once.
class TDBComboBoxKest : public QComboBox, public DataControl
{
    Q_OBJECT

public:
    static constexpr int ValueRole = Qt::UserRole + 1;

    explicit TDBComboBoxKest(QWidget *parent = nullptr);
    TDBComboBoxKest(store::Table *table, const QString &field, QWidget *parent = nullptr);

    // The items of the list and the value written for each (the item itself where
    // `values` has none).
    void setChoices(const QStringList &items, const QStringList &values = {});
    void addChoice(const QString &item, const QString &value = {});
    // The value written for a text of the box.
    QString valueOf(const QString &text) const;

    void setCharCase(CharCase charCase);
    CharCase charCase() const { return m_charCase; }

    void showPopup() override;

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

    void displayValue(const QVariant &value) override;
    QVariant enteredValue(QString *error) const override;
    void setControlReadOnly(bool readOnly) override;
    void fieldBound() override;
    void moveFocusOn() override;

private:
    void textWasEdited(const QString &text);
    void itemChosen(int index);
    QString itemValue(int index) const;

    CharCase m_charCase = CharCase::Normal;
};

// A check box over a boolean field, or over a text field with the two values written
// for ticked and unticked ("O" and "N"). A click writes at once.
class DbCheckBox : public QCheckBox, public DataControl
{
    Q_OBJECT

public:
    explicit DbCheckBox(const QString &caption = {}, QWidget *parent = nullptr);
    DbCheckBox(store::Table *table, const QString &field, const QString &caption, QWidget *parent = nullptr);

    void setValues(const QString &checked, const QString &unchecked);

protected:
    void nextCheckState() override;
    void keyPressEvent(QKeyEvent *event) override;

    void displayValue(const QVariant &value) override;
    QVariant enteredValue(QString *error) const override;
    void setControlReadOnly(bool readOnly) override;
    void moveFocusOn() override;

private:
    void clickedByUser();

    QString m_checkedValue = QStringLiteral("O");
    QString m_uncheckedValue = QStringLiteral("N");
};

// A memo over a text field, several lines. Enter starts a new line; Tab moves on; F12
// writes and gives up the focus.
class DbMemo : public QPlainTextEdit, public DataControl
{
    Q_OBJECT

public:
    explicit DbMemo(QWidget *parent = nullptr);
    DbMemo(store::Table *table, const QString &field, QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

    void displayValue(const QVariant &value) override;
    QVariant enteredValue(QString *error) const override;
    void setControlReadOnly(bool readOnly) override;

private:
    void contentChanged();
};

// A formatted-text box over a memo field holding HTML. A plain text already stored is
// shown as it is and written back as HTML once edited.
class DbRichEdit : public QTextEdit, public DataControl
{
    Q_OBJECT

public:
    explicit DbRichEdit(QWidget *parent = nullptr);
    DbRichEdit(store::Table *table, const QString &field, QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

    void displayValue(const QVariant &value) override;
    QVariant enteredValue(QString *error) const override;
    void setControlReadOnly(bool readOnly) override;

private:
    void contentChanged();
};

}  // namespace controls
