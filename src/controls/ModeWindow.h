#pragma once

#include "firm/Session.h"
#include "store/Table.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

namespace controls {

// A sort order offered in the sort menu: its caption and the index field list it sets.
struct SortOrder {
    QString caption;
    QString indexFields;
};

// A record window living as a page of the main window. It carries what the main window
// needs to serve it: its caption, the table its navigator moves, the simple-search fields
// of the field box with the one chosen last, the sort orders with the one in force, and
// the control that takes the focus on F12.
//
// While the page itself has the focus (not one of its edit boxes), the arrow keys move
// the main table: Left the prior record, Up the first, Right the next, Down the last.
// Clicking the page's background takes the focus away from its controls.
class ModeWindow : public QWidget
{
    Q_OBJECT

public:
    enum class Move { First, Prior, Next, Last };

    ModeWindow(const QString &caption, QWidget *parent = nullptr);

    QString caption() const { return m_caption; }
    firm::ActiveMode mode() const { return m_mode; }
    store::Table *mainTable() const { return m_mainTable; }

    QStringList searchFields;
    QString searchField;          // the field chosen last in the field box
    QList<SortOrder> sortOrders;
    QString currentOrder;         // caption of the order in force
    QString indexFields;          // its index field list
    QPointer<QWidget> f12Control;

    // Applies the current user's rights to the page's controls.
    virtual void applyAccess() {}

    void setMode(firm::ActiveMode mode) { m_mode = mode; }
    void setMainTable(store::Table *table) { m_mainTable = table; }

Q_SIGNALS:
    void moveRequested(controls::ModeWindow::Move move);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QString m_caption;
    firm::ActiveMode m_mode = firm::ActiveMode::None;
    QPointer<store::Table> m_mainTable;
};

}  // namespace controls
