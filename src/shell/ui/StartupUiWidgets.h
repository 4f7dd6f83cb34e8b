#pragma once

#include "shell/Startup.h"

#include <functional>
#include <memory>

namespace shell {

class SplashWindow;
class TLoginDlg;
class TMainFormArdo;

// The start-up and shut-down shown on screen: message dialogs, the splash window, the
// login dialog and the main window. The login dialog and the main window live as long
// as this object.
class StartupUiWidgets : public StartupUi
{
public:
    StartupUiWidgets();
    ~StartupUiWidgets() override;

    void message(Kind kind, const QString &text) override;
    bool question(Kind kind, const QString &text) override;
    void trace(const QString &text) override;

    void showSplash(const QString &mainText) override;
    void splashProgress(const QString &moduleLabel, const QString &tableLabel) override;
    void hideSplash() override;
    void setWaitCursor(bool on) override;

    bool runLogin(store::Database &db) override;
    void createMainWindow(store::Database &db) override;
    void showMainWindow() override;
    void hideMainWindow() override;
    void leaveActiveControl() override;

    // Given to the main window as its close query.
    std::function<bool()> closeQuery;

    TMainFormArdo *mainWindow() const { return m_mainWindow.get(); }
    TLoginDlg *loginDialog() const { return m_login.get(); }
    SplashWindow *splash() const { return m_splash.get(); }

    static QString captionOf(Kind kind);

private:
    int ask(Kind kind, const QString &text, const QStringList &buttons, int cancelButton);

    std::unique_ptr<SplashWindow> m_splash;
    std::unique_ptr<TMainFormArdo> m_mainWindow;
    std::unique_ptr<TLoginDlg> m_login;
    bool m_waitCursor = false;
};

}  // namespace shell
