/*
 * Implements the start-up screens: message dialogs, the splash window, the wait cursor, the login
 * dialog and the main window. Every message goes through ask, which places the dialog over
 * whichever of the main window or the splash window is visible. The splash window is made on
 * demand and destroyed when hidden. The login dialog and the main window stay owned until
 * destruction. The destructor destroys the login dialog before its parent window and undoes a wait
 * cursor still set.
 */
#include "shell/ui/StartupUiWidgets.h"

#include "controls/NeoDlg.h"
#include "shell/ui/LoginDlg.h"
#include "shell/ui/MainFormArdo.h"
#include "shell/ui/SplashWindow.h"

#include <QApplication>
#include <QWidget>

namespace shell {

namespace {

// A Kind outside the four cases falls through to Information.
controls::NeoDlgType dialogType(StartupUi::Kind kind)
{
    switch (kind) {
    case StartupUi::Kind::Information:
        return controls::NeoDlgType::Information;
    case StartupUi::Kind::Warning:
        return controls::NeoDlgType::Warning;
    case StartupUi::Kind::Error:
        return controls::NeoDlgType::Error;
    case StartupUi::Kind::Confirmation:
        return controls::NeoDlgType::Confirmation;
    }
    return controls::NeoDlgType::Information;
}

}  // namespace

StartupUiWidgets::StartupUiWidgets() = default;

StartupUiWidgets::~StartupUiWidgets()
{
    // The login dialog is a child of the main window: it goes first.
    m_login.reset();
    m_mainWindow.reset();
    // Without this, a wait cursor still set at destruction would stay on the application.
    if (m_waitCursor)
        QApplication::restoreOverrideCursor();
}

QString StartupUiWidgets::captionOf(Kind kind)
{
    switch (kind) {
    case Kind::Information:
        return QStringLiteral("Information");
    case Kind::Warning:
        return QStringLiteral("Avertissement");
    case Kind::Error:
        return QStringLiteral("Erreur");
    case Kind::Confirmation:
        return QStringLiteral("Confirmation");
    }
    return {};
}

int StartupUiWidgets::ask(Kind kind, const QString &text, const QStringList &buttons, int cancelButton)
{
    // Over the main window once it shows, over the splash window while it shows, so that
    // the message stays above them.
    QWidget *parent = nullptr;
    if (m_mainWindow && m_mainWindow->isVisible())
        parent = m_mainWindow.get();
    else if (m_splash && m_splash->isVisible())
        parent = m_splash.get();
    // The cancel button is the index the caller gives: 0 for a single "OK", 1 for "Non".
    controls::NeoMessageDialog dialog(captionOf(kind), text, buttons, dialogType(kind), 0, cancelButton, parent);
    dialog.exec();
    return dialog.chosenButton();
}

void StartupUiWidgets::message(Kind kind, const QString &text)
{
    ask(kind, text, {QStringLiteral("OK")}, 0);
}

bool StartupUiWidgets::question(Kind kind, const QString &text)
{
    // Only "Oui" (index 0) gives true; "Non" or cancelling the dialog gives false.
    return ask(kind, text, {QStringLiteral("Oui"), QStringLiteral("Non")}, 1) == 0;
}

void StartupUiWidgets::trace(const QString &text) { message(Kind::Information, text); }

void StartupUiWidgets::showSplash(const QString &mainText)
{
    // The splash window is reused while it exists; after hideSplash a new one is made.
    if (!m_splash)
        m_splash = std::make_unique<SplashWindow>();
    m_splash->setMainText(mainText);
    // The progress labels are cleared so that nothing from an earlier phase remains under the new
    // main text.
    m_splash->setProgress(QString(), QString());
    m_splash->show();
    m_splash->raise();
    // Events are processed so that the window is painted before the work that follows blocks the
    // event loop.
    QCoreApplication::processEvents();
}

void StartupUiWidgets::splashProgress(const QString &moduleLabel, const QString &tableLabel)
{
    if (m_splash)
        m_splash->setProgress(moduleLabel, tableLabel);
    QCoreApplication::processEvents();
}

void StartupUiWidgets::hideSplash()
{
    // Destroying the window also stops its timer; a later splashProgress does nothing until
    // showSplash makes a new one.
    m_splash.reset();
    QCoreApplication::processEvents();
}

void StartupUiWidgets::setWaitCursor(bool on)
{
    // Because of this guard, the override cursor is set at most once and restored at most once,
    // keeping the push and pop balanced.
    if (on == m_waitCursor)
        return;
    m_waitCursor = on;
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

bool StartupUiWidgets::runLogin(store::Database &db)
{
    // The dialog is made on the first call and reused; its parent is the main window if one
    // already exists, otherwise it has none.
    if (!m_login)
        m_login = std::make_unique<TLoginDlg>(db, m_mainWindow.get());
    return m_login->exec() == QDialog::Accepted;
}

void StartupUiWidgets::createMainWindow(store::Database &db)
{
    m_mainWindow = std::make_unique<TMainFormArdo>(db);
    // The close query is copied when the window is made, so assigning closeQuery afterwards does
    // not reach this window.
    m_mainWindow->closeQuery = closeQuery;
}

void StartupUiWidgets::showMainWindow()
{
    if (!m_mainWindow)
        return;
    // Access levels are applied before every show, so a new login's rights take effect when the
    // window appears again.
    m_mainWindow->applyAccessLevels();
    m_mainWindow->show();
    m_mainWindow->raise();
    m_mainWindow->activateWindow();
}

void StartupUiWidgets::hideMainWindow()
{
    if (m_mainWindow)
        m_mainWindow->hide();
}

void StartupUiWidgets::leaveActiveControl()
{
    // Taking the focus away makes the control in focus receive its focus-out before what follows.
    if (QWidget *focus = QApplication::focusWidget())
        focus->clearFocus();
}

}  // namespace shell
