/*
 * Stacks a shown line edit over an entry line edit; a click on the shown one asks confirm, if set,
 * and then opens the entry holding the shown text. Return, Enter or a loss of focus closes it
 * keeping the text, while Escape closes it without keeping. apply gets the old and typed text from
 * a zero-delay timer, and only when the trimmed texts differ.
 */
#include "controls/ClickToEditField.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

namespace controls {

ClickToEditField::ClickToEditField(QLineEdit *shown, QWidget *parent)
    : QStackedWidget(parent), m_shown(shown), m_entry(new QLineEdit(this))
{
    m_entry->setObjectName(shown->objectName() + QStringLiteral("Saisie"));
    addWidget(m_shown);
    addWidget(m_entry);
    setCurrentWidget(m_shown);
    setSizePolicy(m_shown->sizePolicy());
    m_shown->installEventFilter(this);
    m_entry->installEventFilter(this);
    // With m_upper set, typed letters become upper case and the caret is kept in place.
    connect(m_entry, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!m_upper || text == text.toUpper())
            return;
        const int caret = m_entry->cursorPosition();
        m_entry->setText(text.toUpper());
        m_entry->setCursorPosition(caret);
    });
}

void ClickToEditField::open()
{
    m_oldText = m_shown->text();
    m_entry->setText(m_oldText);
    setCurrentWidget(m_entry);
    m_entry->selectAll();
    // The question's dialog has just closed: the window takes the keyboard back.
    if (!m_entry->window()->isActiveWindow())
        m_entry->window()->activateWindow();
    m_entry->setFocus(Qt::OtherFocusReason);
}

void ClickToEditField::close(bool keep)
{
    // After a key has already closed the field, a later call, such as its focus-out, returns here,
    // so apply runs at most once.
    if (!isOpen())
        return;
    const QString typed = m_entry->text().trimmed();
    const QString old = m_oldText;
    setCurrentWidget(m_shown);
    // An old "ABC " and a typed "ABC" count as unchanged, so apply isn't called.
    if (!keep || typed == old.trimmed() || !apply)
        return;
    // After the focus change or the key: the routine may show messages.
    QTimer::singleShot(0, this, [this, old, typed] { apply(old, typed); });
}

bool ClickToEditField::eventFilter(QObject *watched, QEvent *event)
{
    // The click is swallowed and the question deferred until the mouse event is over. m_asking
    // stops a second click from queuing another question while one is pending.
    if (watched == m_shown && event->type() == QEvent::MouseButtonRelease && !isOpen() && !m_asking) {
        m_asking = true;
        QTimer::singleShot(0, this, [this] {
            const bool yes = !confirm || confirm();
            m_asking = false;
            if (yes)
                open();
        });
        return true;
    }
    if (watched == m_entry) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                close(key != Qt::Key_Escape);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut
                   && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason) {
            close(true);
        }
    }
    return QStackedWidget::eventFilter(watched, event);
}

}  // namespace controls
