#pragma once

#include "firm/Session.h"

#include <QWidget>

#include <array>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTabWidget;

namespace clients {
class TDataModuleClients;
}

namespace store {
class Table;
}

namespace controls {
class DbGrid;
}

namespace clients::ui {

// The pages of the upper page control, by index.
enum class UpperPage { Family = 0, Relations, Banks, Links };
constexpr int UpperPageCount = 4;

// The upper page control of the client window (`PageControlClients1`): the client's
// family members, relations, bank accounts and linked clients, each a short list over
// the client file's cursor. A page without rows shows "Actuellement vide" and, to a user
// with clients access "Total", "Ajouter un enregistrement". Choosing a page reads its
// rows again. A click on a row, or on "Ajouter un enregistrement", asks for the window
// of that part of the client's file; the window itself adds the new row.
class ClientUpperPages : public QWidget
{
    Q_OBJECT

public:
    ClientUpperPages(clients::TDataModuleClients &module, QWidget *parent = nullptr);

    QTabWidget *pages() const { return m_tabs; }
    UpperPage currentPage() const;
    void setCurrentPage(UpperPage page);
    controls::DbGrid *grid(UpperPage page) const { return m_grids[size_t(page)]; }
    store::Table &table(UpperPage page) const;
    // The "Actuellement vide" panel of a page, and its "Ajouter un enregistrement".
    QWidget *emptyPanel(UpperPage page) const { return m_empty[size_t(page)]; }
    QPushButton *addButton(UpperPage page) const { return m_add[size_t(page)]; }
    // Whether the page shows its list (else its empty panel).
    bool showsRows(UpperPage page) const;

    static firm::ActiveMode modeOf(UpperPage page);

    // Reads the page shown again and shows its list or its empty panel.
    void refresh();
    void updatePage(UpperPage page);

Q_SIGNALS:
    void detailModeRequested(firm::ActiveMode mode, bool insertFirst);

private:
    clients::TDataModuleClients &m_module;
    QTabWidget *m_tabs = nullptr;
    std::array<QStackedWidget *, UpperPageCount> m_stacks{};
    std::array<controls::DbGrid *, UpperPageCount> m_grids{};
    std::array<QWidget *, UpperPageCount> m_empty{};
    std::array<QPushButton *, UpperPageCount> m_add{};
};

}  // namespace clients::ui
