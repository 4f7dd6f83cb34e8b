#pragma once

// Answers the modal dialogs a test opens, one action per dialog, in order.

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QWidget>
#include <functional>

namespace support {

// Answers the modal dialogs as they open, one action per dialog, in order. A dialog that
// nobody answers within a few seconds is closed, so that a failing test cannot hang.
class ModalAnswers : public QObject
{
public:
    using Action = std::function<void(QWidget *)>;

    explicit ModalAnswers(QList<Action> actions)
        : m_actions(std::move(actions))
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalAnswers::poll);
        m_timer.start(10);
        m_clock.start();
    }

    QStringList titles;     // of the dialogs met, in order
    QStringList messages;   // the text of each message dialog met
    bool allAnswered() const { return m_actions.isEmpty(); }

private:
    void poll()
    {
        QWidget *w = QApplication::activeModalWidget();
        if (!w || !w->isVisible())
            return;
        if (w == m_last || m_actions.isEmpty()) {
            if (m_clock.elapsed() > 5000) {
                m_clock.restart();
                w->close();
            }
            return;
        }
        m_last = w;
        m_clock.restart();
        titles << w->windowTitle();
        if (auto *label = w->findChild<QLabel *>(QStringLiteral("labelMsg")))
            messages << label->text();
        m_actions.takeFirst()(w);
    }

    QList<Action> m_actions;
    QPointer<QWidget> m_last;
    QTimer m_timer;
    QElapsedTimer m_clock;
};

}  // namespace support
