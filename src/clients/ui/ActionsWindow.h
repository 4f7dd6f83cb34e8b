#pragma once

#include "clients/ui/DetailModeWindow.h"

#include <memory>

namespace controls {
class DbGrid;
}

namespace clients::ui {

// "Actions" (mode 8, TMDIChildActions): the follow-up actions of the current client in a
// grid of five lines, typed in place ("Numéro", "Date", "Cible", "Moyen", "Description de
// l'Action", "Suivi par", "A faire le", "Sit", "Fait le"; the number is given by "+" and
// never typed). "+" (ButtonNouvAction) adds the client's next action, numbered from 0,
// and puts the focus on its date; "-" (ButtonSupprAction) deletes the current action once
// confirmed. Both need clients access "Total", checked again by the routines whatever
// the buttons show.
//
// The window keeps its own cursor on the actions, following the client table's current
// row by NUM_CLIENT, so that the client window's pages are left as they are.
class ActionsWindow : public DetailModeWindow
{
    Q_OBJECT

public:
    explicit ActionsWindow(clients::TDataModuleClients &module, QWidget *parent = nullptr);
    ~ActionsWindow() override;

    store::Table &actions() const { return *m_actions; }
    controls::DbGrid *actionsGrid() const { return m_grid; }
    QPushButton *plusButton() const { return m_plus; }
    QPushButton *minusButton() const { return m_minus; }

    // Asked before "-"; askYesNo unless replaced.
    std::function<bool(const QString &question)> confirm;

    bool addAction();
    bool deleteAction();
    // The current client's action of that NUM_SERIE becomes current; with `focusDate`
    // the focus goes to its date, ready to be typed. False when it is not the client's.
    bool showAction(int serial, bool focusDate);
    // A new action, with the focus on its date.
    void startNewRow() override;

    static QString deleteQuestion();   // "Êtes-vous sûr de vouloir supprimer cette action ?"

protected:
    QList<store::Table *> ownTables() const override;
    void updateButtons() override;

private:
    void focusDate();

    std::unique_ptr<store::Table> m_actions;
    controls::DbGrid *m_grid = nullptr;
    QPushButton *m_plus = nullptr;
    QPushButton *m_minus = nullptr;
};

}  // namespace clients::ui
