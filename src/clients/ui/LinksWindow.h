#pragma once

#include "clients/ui/DetailModeWindow.h"

namespace controls {
class DbGrid;
class TDBEditKest;
}

namespace clients::ui {

// "Liaisons" (mode 7): the client's link number ("N° Client lié", NUM_CLI_LIE) and the
// clients sharing it (six rows: "N° Client", "Lien", "Nom", "Prénom", "Adresse",
// "Ville"). Leaving the box after a change writes the number and re-reads the clients,
// so that the grid lists the clients that share the new number. The grid is shown only
// while the client has a link number and the list has rows.
class LinksWindow : public DetailModeWindow
{
    Q_OBJECT

public:
    explicit LinksWindow(clients::TDataModuleClients &module, QWidget *parent = nullptr);

    controls::TDBEditKest *linkBox() const { return m_link; }
    controls::DbGrid *linkedGrid() const { return m_grid; }

    // Nothing is added: the focus goes to "N° Client lié", where the user types the
    // number of the client to link with.
    void startNewRow() override;

protected:
    QList<store::Table *> ownTables() const override;
    void updateButtons() override;

private:
    void rereadLinks();

    controls::TDBEditKest *m_link = nullptr;
    controls::DbGrid *m_grid = nullptr;
    bool m_linkChanged = false;
};

}  // namespace clients::ui
