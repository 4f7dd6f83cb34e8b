#pragma once

// Answers the modal dialogs a test opens, and presses buttons, as a user does.
//
//   ModalAnswers answers({press("Oui"), type("NV-100")});
//   window.action("ButtonInserer")->trigger();      // opens the two dialogs in turn
//   QVERIFY(answers.allAnswered());
//   QCOMPARE(answers.titles, (QStringList{"Confirmation", "Nouvelle police"}));

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace support {

// The push button of `dialog` whose objectName is `button`, failing that the first one
// whose caption is `button` ("&" shortcuts ignored); nullptr when there is none.
inline QPushButton *findButton(QWidget *dialog, const QString &button)
{
    if (auto *named = dialog->findChild<QPushButton *>(button))
        return named;
    for (QPushButton *b : dialog->findChildren<QPushButton *>())
        if (QString(b->text()).remove(QLatin1Char('&')) == QString(button).remove(QLatin1Char('&')))
            return b;
    return nullptr;
}

// Presses a button with the mouse, as a user does (a hidden button is clicked all the
// same; a disabled one does nothing, as for a user). A missing button fails the test and
// closes the dialog, so that the test goes on.
inline void pressButton(QWidget *dialog, const QString &button)
{
    QPushButton *b = findButton(dialog, button);
    if (!b) {
        dialog->close();
        QFAIL(qPrintable(QStringLiteral("Pas de bouton « %1 » dans « %2 »").arg(button, dialog->windowTitle())));
    }
    if (b->isVisible())
        QTest::mouseClick(b, Qt::LeftButton);
    else
        b->click();
}

// The text of a message dialog (NeoMessageDlg's "labelMsg", or a QMessageBox's text).
inline QString messageOf(QWidget *dialog)
{
    if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("labelMsg")))
        return label->text();
    if (auto *label = dialog->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
        return label->text();
    return {};
}

// A double click on a cell of a grid, as the mouse gives it: a click, then the double click.
inline void doubleClick(QAbstractItemView *view, const QModelIndex &index)
{
    const QPoint at = view->visualRect(index).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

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
        if (const QString text = messageOf(w); !text.isEmpty())
            messages << text;
        m_actions.takeFirst()(w);
    }

    QList<Action> m_actions;
    QPointer<QWidget> m_last;
    QTimer m_timer;
    QElapsedTimer m_clock;
};

// The answer that presses a button (by objectName or caption).
inline ModalAnswers::Action press(const QString &button)
{
    return [button](QWidget *w) { pressButton(w, button); };
}
inline ModalAnswers::Action press(const char *button) { return press(QString::fromUtf8(button)); }

// The answer that types into an input box, in place of its default, and presses OK. The
// default shown and the prompt are kept in `defaultSeen` and `promptSeen` when given.
inline ModalAnswers::Action type(const QString &text, QString *defaultSeen = nullptr, QString *promptSeen = nullptr)
{
    return [=](QWidget *w) {
        auto *box = qobject_cast<QInputDialog *>(w);
        if (!box) {
            w->close();
            QFAIL(qPrintable(QStringLiteral("« %1 » n'est pas une boîte de saisie").arg(w->windowTitle())));
        }
        if (defaultSeen)
            *defaultSeen = box->textValue();
        if (promptSeen)
            *promptSeen = box->labelText();
        if (auto *edit = box->findChild<QLineEdit *>()) {
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Delete);
            QTest::keyClicks(edit, text);
        } else {
            box->setTextValue(text);
        }
        if (auto *buttons = box->findChild<QDialogButtonBox *>())
            QTest::mouseClick(buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
        else
            box->accept();
    };
}

// The answer that runs `act` on the dialog as its own type (a test fails when the dialog
// on top is of another type).
template <typename T>
ModalAnswers::Action on(std::function<void(T *)> act)
{
    return [act](QWidget *w) {
        auto *dialog = qobject_cast<T *>(w);
        if (!dialog) {
            w->close();
            QFAIL(qPrintable(QStringLiteral("« %1 » n'est pas la boîte attendue").arg(w->windowTitle())));
        }
        act(dialog);
    };
}

// Acts on a modal dialog once it is on top, as a user would: the test registers what to
// do before the call that opens the dialog, then checks the returned flag afterwards
// (false when the dialog never came, so that a test cannot pass on a dialog it did not
// see). Waits for the modal dialog titled `title` (up to five seconds), then runs `action`.
inline std::shared_ptr<bool> whenTitled(const QString &title, std::function<void(QWidget *)> action)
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

// Runs `act` on the modal dialog of type T once it is shown; closes whatever modal
// dialog is left open so that a failing test cannot hang.
template <typename T>
void whenModal(std::function<void(T *)> act, bool *found = nullptr)
{
    QTimer::singleShot(0, [act, found] {
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (found)
            *found = dialog != nullptr;
        if (dialog)
            act(dialog);
        if (QDialog *open = qobject_cast<QDialog *>(QApplication::activeModalWidget()); open && open->isVisible())
            open->reject();
    });
}

}  // namespace support
