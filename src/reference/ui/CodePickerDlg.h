#pragma once

#include "reference/CodeTables.h"

#include <QDialog>
#include <map>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QTableView;

namespace store {
class Database;
class Table;
class TableModel;
}

namespace reference {

// The products of one family at one company, as the policy window offers them.
struct ProductFilter {
    QString family;
    QString company;
};

// "Codes/libellés": "Sélectionnez un code valide parmi :", a read-only grid of the codes
// and labels of one list, "OK" and "Annuler"; a double-click is "OK". Kept for the run:
// each list keeps its cursor once opened.
//
// execute() shows the list modally, positioned on the target's current code (found
// without regard to case; the first row when the field is empty or the code unknown).
// "OK" writes the chosen CODE into the target field (for products, the product's
// LIBELLE into LIBELLE_PRODUIT too) and posts the target row. "OK" is enabled only when
// the user may write there (pickerMayWrite: clients access "Total" in the client
// windows, policies access "Total" in the policy and claim windows). Asked for a list
// while it is showing, the picker first closes the earlier request as cancelled.
class CodePickerDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CodePickerDlg(store::Database &db, QWidget *parent = nullptr);
    ~CodePickerDlg() override;

    // `field` defaults to the list's usual field (TITRE, PAYS, CAT_PERMIS, ...). Returns
    // true when a code was written.
    bool execute(CodeList list, store::Table &target, const QString &field = {},
                 const std::optional<ProductFilter> &products = std::nullopt);

    CodeList list() const { return m_list; }
    QTableView *grid() const { return m_grid; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    store::Table *listTable() const;   // the cursor of the list shown
    QString selectedCode() const;      // the code of the selected row

private:
    struct ListCursor {
        std::unique_ptr<store::Table> table;
        store::TableModel *model = nullptr;
    };

    ListCursor &cursorFor(CodeList list);
    void prepare(CodeList list, store::Table &target, const QString &field,
                 const std::optional<ProductFilter> &products);
    void okClicked();

    store::Database &m_db;
    std::map<CodeList, ListCursor> m_cursors;
    CodeList m_list = CodeList::Titles;
    store::Table *m_target = nullptr;
    QString m_field;
    QLabel *m_prompt = nullptr;
    QTableView *m_grid = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};

// Opens a picker of its own for one request (where no picker is kept at hand).
bool pickCode(store::Database &db, CodeList list, store::Table &target, const QString &field = {},
              QWidget *parent = nullptr);

}  // namespace reference
