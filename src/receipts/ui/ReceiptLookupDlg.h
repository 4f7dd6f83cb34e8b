#pragma once

#include "receipts/ReceiptLookup.h"

#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace store {
class Database;
}

namespace receipts::ui {

// "Recherche" (Outils › "Rechercher" › "Une Quittance..."): the receipts of a client
// number ("N° Client", checked at opening), of a name ("Nom"), of a due-date period
// ("Date éch.", both days included) or near an amount ("Montant", with a margin in
// percent). Choosing a criterion empties the boxes, enables only its own and sets the
// margin to 0.10; the margin opens with the user's MARGE_RECH_MONTANT. "Rechercher"
// (the default button) is enabled when the criterion's box is filled (both dates for a
// period). A double click on a receipt of a client account closes the dialog and hands
// the client's number to `clientChosen`; a receipt of another account is not followed.
class ReceiptLookupDlg : public QDialog
{
    Q_OBJECT

public:
    explicit ReceiptLookupDlg(store::Database &db, QWidget *parent = nullptr);

    std::function<void(int clientNumber)> clientChosen;

    QRadioButton *clientButton() const { return m_byClient; }
    QRadioButton *nameButton() const { return m_byName; }
    QRadioButton *dateButton() const { return m_byDate; }
    QRadioButton *amountButton() const { return m_byAmount; }
    QLineEdit *clientEdit() const { return m_client; }
    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *fromEdit() const { return m_from; }
    QLineEdit *toEdit() const { return m_to; }
    QLineEdit *amountEdit() const { return m_amount; }
    QLineEdit *marginEdit() const { return m_margin; }
    QPushButton *searchButton() const { return m_search; }
    QTableWidget *grid() const { return m_grid; }
    const QList<ListedReceipt> &found() const { return m_found; }

    // "Rechercher". False when the boxes hold no search (a message says why).
    bool runSearch();
    // The double click on a row.
    void chooseRow(int row);

private:
    void criterionChosen();
    void updateSearchButton();
    void fill();

    store::Database &m_db;
    QList<ListedReceipt> m_found;
    QRadioButton *m_byClient = nullptr;
    QRadioButton *m_byName = nullptr;
    QRadioButton *m_byDate = nullptr;
    QRadioButton *m_byAmount = nullptr;
    QLineEdit *m_client = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_from = nullptr;
    QLineEdit *m_to = nullptr;
    QLineEdit *m_amount = nullptr;
    QLineEdit *m_margin = nullptr;
    QPushButton *m_search = nullptr;
    QTableWidget *m_grid = nullptr;
};

}  // namespace receipts::ui
