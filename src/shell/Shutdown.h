#pragma once

#include <QDate>
#include <QString>
#include <functional>

namespace store {
class Database;
}

namespace firm {
class DataModules;
}

namespace shell {

class StartupUi;

// The end of `ardo`: the questions asked when the main window is about to close, then,
// once it closed, the closing of every table behind the splash window and the request
// to the other copies to close as well.
class Shutdown
{
public:
    Shutdown(StartupUi &ui, store::Database &db, firm::DataModules &modules,
             std::function<void(const QString &)> trace = {});

    // The main window's close query: true when the closing goes on, pending edits then
    // posted. `today` is for tests.
    bool closeQuery(const QDate &today = QDate::currentDate());

    // Once the main window closed: hides it, closes every table behind the splash window
    // and asks the other copies to close.
    void closeApplication();

    // Posts every pending edit, each failure shown and the others still posted.
    void postPendingEdits();

    // Whether a policy made within the ten days before `today`, not terminated, has no
    // receipt yet (policy numbers compared without regard to case).
    static bool hasNewPoliciesWithoutReceipt(store::Database &db, const QDate &today);

    // Shows the list of those policies; the closing is then cancelled.
    std::function<void()> showNewPoliciesWithoutReceipt;
    // Asks the other copies of the program to close and waits for them.
    std::function<void()> closeOtherCopies;

    static QString newPoliciesQuestion();
    static QString quitQuestion();
    static QString postFailedMessage(const QString &module, const QString &dataset);

private:
    void trace(const QString &text) const;

    StartupUi &m_ui;
    store::Database &m_db;
    firm::DataModules &m_modules;
    std::function<void(const QString &)> m_trace;
};

}  // namespace shell
