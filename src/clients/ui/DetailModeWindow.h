#pragma once

#include "controls/ModeWindow.h"

#include <QList>
#include <QString>

#include <functional>

class QBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace clients {
class TDataModuleClients;
}
namespace controls {
class TKestPanel;
}
namespace store {
class Table;
}

namespace clients::ui {

// What the family, relations, banks and links windows share: they show one part of the
// current client's file and navigate the client table, as the client window does.
//
// The header names the client ("N° Client", "Nom", "Prénom", "Suivi par", never typed
// in); the search fields and the two sort orders ("N° client", initial, and "Nom
// client") are those of every client-side window. Entering the mode re-reads the
// window's own tables (the client table is re-read by the main window); leaving it
// writes the entry being typed and posts the rows left in edit state.
class DetailModeWindow : public controls::ModeWindow
{
    Q_OBJECT

public:
    DetailModeWindow(clients::TDataModuleClients &module, const QString &caption, firm::ActiveMode mode,
                     QWidget *parent = nullptr);

    clients::TDataModuleClients &module() const { return m_module; }
    controls::TKestPanel *header() const { return m_header; }
    // Shown while the window is prepared on entering the mode, hidden once it is ready.
    controls::TKestPanel *frontPanel() const { return m_front; }

    void enter();
    void leave();
    // Called after enter() when the window was asked for a new row of its own at once
    // (from the client window's empty page); nothing by default.
    virtual void startNewRow() {}

    void applyAccess() override;

protected:
    // The window's tables besides the clients, details first.
    virtual QList<store::Table *> ownTables() const = 0;
    // The visibility of "+" and "-" after a move, an insert, a delete or a change of user.
    virtual void updateButtons() {}
    QVBoxLayout *body() const { return m_body; }

    // A small "+" or "-" button of a record list.
    QPushButton *smallButton(const QString &caption, const QString &name, const QString &hint);
    // Runs an action of the window, showing the store's refusal or failure (and re-reading
    // `reread` afterwards, when given). False when it failed.
    bool run(const std::function<void()> &action, store::Table *reread = nullptr);
    // A question with "Oui" and "Non"; true for "Oui".
    bool ask(const QString &question) const;

    void resizeEvent(QResizeEvent *event) override;

private:
    clients::TDataModuleClients &m_module;
    controls::TKestPanel *m_header = nullptr;
    controls::TKestPanel *m_front = nullptr;
    QVBoxLayout *m_body = nullptr;
};

}  // namespace clients::ui
