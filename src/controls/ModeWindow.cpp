/*
 * Turns plain arrow keys on the page into navigator moves, and lets a click on the page take the
 * focus.
 */
#include "controls/ModeWindow.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace controls {

ModeWindow::ModeWindow(const QString &caption, QWidget *parent)
    : QWidget(parent), m_caption(caption)
{
    // Click focus only: Tab never lands on the page, so its arrow keys work only after its
    // background is clicked.
    setFocusPolicy(Qt::ClickFocus);
}

void ModeWindow::keyPressEvent(QKeyEvent *event)
{
    // Keypad arrows carry the keypad modifier and still count as plain; any other modifier passes
    // the key to the base class.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        switch (event->key()) {
        case Qt::Key_Left: Q_EMIT moveRequested(Move::Prior); return;
        case Qt::Key_Up: Q_EMIT moveRequested(Move::First); return;
        case Qt::Key_Right: Q_EMIT moveRequested(Move::Next); return;
        case Qt::Key_Down: Q_EMIT moveRequested(Move::Last); return;
        case Qt::Key_F12:
            if (f12Control)
                f12Control->setFocus(Qt::ShortcutFocusReason);
            return;
        default: break;
        }
    }
    QWidget::keyPressEvent(event);
}

void ModeWindow::mousePressEvent(QMouseEvent *event)
{
    setFocus(Qt::MouseFocusReason);   // the control that had it writes its entry
    QWidget::mousePressEvent(event);
}

}  // namespace controls
