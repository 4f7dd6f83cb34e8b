#pragma once

#include "controls/DataControl.h"

#include <QList>
#include <QPointer>
#include <QTableView>
#include <QWidget>
#include <functional>

class QPushButton;

#include "store/Table.h"

namespace store {
class TableModel;
}

// Grids over a Table:
//
//   auto *policies = new controls::DbGrid(&polices, {{"NUM_POLICE", "N° police", 90},
//                                                    {"DATE_EFFET", "Effet", 80}}, this);
//   auto *contacts = new controls::DbRecordGrid(&module.contact(),
//                                               {{"TYPE", "Type", 60}, {"NUM_ADR", "Numéro / Adresse", 160}}, this);
//   contacts->fillNewRow = [](store::Table &t) { t.setValue("TYPE", "tel"); };

namespace controls {

struct GridColumn {
    QString field;
    QString title;   // the field's name when empty
    int width = 0;   // the view's default when 0
};

// Asks a question with "Oui" and "Non" (warning); true for "Oui".
bool askYesNo(const QString &question);

// A grid over a Table: one line per row of the cursor's range, in its order, formatted as
// the controls show their fields (amounts "0.00", dates dd/mm/yyyy). The grid and the
// cursor follow each other: choosing a line moves the cursor (after writing the entries
// typed in the table's controls), and moving the cursor selects its line. Its cells can
// be typed in only when it is made editable and is not read-only (the access rule): an
// edited cell is checked like a control's entry, then written and posted through the
// cursor, its hooks running.
class DbGrid : public QTableView, public DataAware
{
    Q_OBJECT

public:
    DbGrid(store::Table *table, const QList<GridColumn> &columns = {}, QWidget *parent = nullptr);

    store::Table *table() const { return m_table; }
    store::TableModel *tableModel() const { return m_model; }
    QString fieldAt(int column) const;

    // Whether the grid is one to type in (a list to look at is not, whatever the access).
    bool isEditable() const { return m_editable; }
    void setEditable(bool editable);

    bool isDataReadOnly() const override { return m_readOnly; }
    void setDataReadOnly(bool readOnly) override;

    // How a failure is told (a refused move or cell); an error box unless replaced. Called
    // once the grid's own event is over.
    std::function<void(const QString &message)> showError = showErrorBox;
    void report(const QString &message);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void followCursor();
    void updateEditing();

    QPointer<store::Table> m_table;
    store::TableModel *m_model = nullptr;
    bool m_editable = false;
    bool m_readOnly = false;
    bool m_following = false;
};

// A record grid: the grid, editable, with "+" (a new row, posted at once through the
// cursor) and "-" (the current row, deleted once the user confirms). Read-only, its cells
// cannot be typed in and both buttons are disabled; "-" is disabled while there is no row.
class DbRecordGrid : public QWidget, public DataAware
{
    Q_OBJECT

public:
    DbRecordGrid(store::Table *table, const QList<GridColumn> &columns, QWidget *parent = nullptr);

    DbGrid *grid() const { return m_grid; }
    store::Table *table() const { return m_grid->table(); }
    QPushButton *plusButton() const { return m_plus; }     // "ButtonPlus"
    QPushButton *minusButton() const { return m_minus; }   // "ButtonMoins"

    bool isDataReadOnly() const override { return m_grid->isDataReadOnly(); }
    void setDataReadOnly(bool readOnly) override;

    // Fills the new row of "+" before it is posted.
    std::function<void(store::Table &)> fillNewRow;
    // Asked before "-" deletes; askYesNo unless replaced.
    std::function<bool(const QString &question)> confirm = askYesNo;
    QString deleteQuestion = QStringLiteral("Êtes-vous sûr de vouloir supprimer cet enregistrement ?");
    // How a failure is told, for the buttons and the grid; an error box unless replaced.
    std::function<void(const QString &message)> showError = showErrorBox;

public Q_SLOTS:
    // "+" and "-": true when a row was added or deleted.
    bool insertRow();
    bool deleteRow();

Q_SIGNALS:
    void rowInserted();
    void rowDeleted();

private:
    void updateButtons();

    DbGrid *m_grid = nullptr;
    QPushButton *m_plus = nullptr;
    QPushButton *m_minus = nullptr;
};

}  // namespace controls
