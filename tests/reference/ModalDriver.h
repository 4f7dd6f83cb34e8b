#pragma once

#include "support/ModalAnswers.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

// Acts on a modal dialog once it is on top, as a user would: the test registers what to
// do before the call that opens the dialog, then checks `done` afterwards (false when
// the dialog never came, so that a test cannot pass on a dialog it did not see).
class ModalDriver
{
public:
    using Action = std::function<void(QWidget *dialog)>;

    // Waits for the modal dialog titled `title` (up to five seconds), then runs `action`.
    static std::shared_ptr<bool> when(const QString &title, Action action)
    {
        auto done = std::make_shared<bool>(false);
        auto *timer = new QTimer;
        timer->setInterval(10);
        auto ticks = std::make_shared<int>(0);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, title, action, done, ticks] {
            QWidget *top = QApplication::activeModalWidget();
            if (top && top->isVisible() && top->windowTitle() == title) {
                timer->stop();
                timer->deleteLater();
                *done = true;
                QPointer<QWidget> dialog(top);
                action(top);
                // A dialog the action failed to close would hold the test forever.
                QTimer::singleShot(3000, [dialog] {
                    if (dialog && dialog->isVisible())
                        dialog->close();
                });
                return;
            }
            if (++*ticks > 500) {
                timer->stop();
                timer->deleteLater();
                // Nothing came: close whatever is on top so that the test goes on.
                if (QWidget *w = QApplication::activeModalWidget())
                    w->close();
            }
        });
        timer->start();
        return done;
    }

    // The shared helpers of support/ModalAnswers.h, under the names these tests use.
    static QString messageOf(QWidget *dialog) { return support::messageOf(dialog); }
    static void doubleClick(QAbstractItemView *view, const QModelIndex &index) { support::doubleClick(view, index); }
    static void press(QWidget *dialog, const QString &caption) { support::pressButton(dialog, caption); }
};
