#pragma once

#include <QLineEdit>
#include <QStackedWidget>
#include <QString>

#include <functional>

namespace controls {

// A value that is shown read-only and changes only through a routine that carries it into
// other tables (a client's number or name, a policy's number). A click on the shown box
// asks `confirm`; on yes an entry box takes its place, holding the shown text. Leaving
// that box (Enter, Tab, a click elsewhere) closes it again and, when the text differs,
// hands the old and new texts to `apply` once the event is over; Escape closes it
// without change.
//
// The shown box stays bound to its field; the entry box is a plain edit, so that nothing
// typed reaches the cursor's row before the routine has run.
class ClickToEditField : public QStackedWidget
{
    Q_OBJECT

public:
    ClickToEditField(QLineEdit *shown, QWidget *parent = nullptr);

    QLineEdit *shownBox() const { return m_shown; }
    QLineEdit *entryBox() const { return m_entry; }
    bool isOpen() const { return currentWidget() == m_entry; }

    // Letters typed in the entry box are shown and handed over in upper case.
    void setUpperCase(bool upper) { m_upper = upper; }

    std::function<bool()> confirm;
    std::function<void(const QString &oldText, const QString &newText)> apply;

    // Opens the entry box without asking (after `confirm` said yes).
    void open();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void close(bool keep);

    QLineEdit *m_shown;
    QLineEdit *m_entry;
    QString m_oldText;
    bool m_upper = false;
    bool m_asking = false;
};

}  // namespace controls
