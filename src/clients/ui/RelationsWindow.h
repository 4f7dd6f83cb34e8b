#pragma once

#include "clients/ui/DetailModeWindow.h"

namespace controls {
class DbGrid;
}

namespace clients::ui {

// "Relations" (mode 5): the people at the client, in a grid of five rows ("Titre",
// "Nom", "Prénom", "Fonction", typed in place), and the current one's "Informations
// supplémentaires". "+" adds and posts an empty relation; "-" deletes the current one
// once confirmed. Both need clients access "Total".
class RelationsWindow : public DetailModeWindow
{
    Q_OBJECT

public:
    explicit RelationsWindow(clients::TDataModuleClients &module, QWidget *parent = nullptr);

    controls::DbGrid *relationsGrid() const { return m_grid; }
    QPushButton *plusButton() const { return m_plus; }
    QPushButton *minusButton() const { return m_minus; }
    QWidget *box(const QString &field) const;

    bool addRelation();
    bool deleteRelation();
    // A new relation, with the focus on its title.
    void startNewRow() override;

protected:
    QList<store::Table *> ownTables() const override;
    void updateButtons() override;

private:
    controls::DbGrid *m_grid = nullptr;
    QPushButton *m_plus = nullptr;
    QPushButton *m_minus = nullptr;
};

}  // namespace clients::ui
