#pragma once

#include "receipts/ReceiptSearch.h"

#include <QDialog>
#include <optional>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace store {
class Database;
}

namespace receipts::ui {

// The settlement's "Recherche": the open receipts near an amount ("Montant", with the
// user's margin in percent, MARGE_RECH_MONTANT, kept when the search closes), listed
// nearest first and chosen by a double click or "OK"; or the first open receipt of a
// client ("N° client"), a policy ("N° police") or a number ("N° série"), chosen at once.
// The dialog is accepted with the chosen receipt; "Aucune quittance trouvée." when
// nothing matches.
class ReceiptSearchDlg : public QDialog
{
    Q_OBJECT

public:
    explicit ReceiptSearchDlg(store::Database &db, QWidget *parent = nullptr);

    // The receipt chosen, once the dialog was accepted.
    std::optional<FoundReceipt> chosen() const { return m_chosen; }

    QRadioButton *amountButton() const { return m_byAmount; }
    QRadioButton *clientButton() const { return m_byClient; }
    QRadioButton *policyButton() const { return m_byPolicy; }
    QRadioButton *serialButton() const { return m_bySerial; }
    QLineEdit *amountEdit() const { return m_amount; }
    QLineEdit *marginEdit() const { return m_margin; }
    QLineEdit *searchEdit() const { return m_search; }
    QPushButton *searchButton() const { return m_searchButton; }
    QTableWidget *resultGrid() const { return m_results; }

    // "Rechercher": lists the amount's receipts, or chooses the first match of the others.
    void runSearch();
    // Chooses the receipt of that row of the amount list and closes the search.
    void chooseRow(int row);

public Q_SLOTS:
    // Keeps the margin (when it is a valid one) whichever way the search closes.
    void done(int result) override;

private:
    void updateInputs();
    void choose(const FoundReceipt &receipt);

    store::Database &m_db;
    QList<FoundReceipt> m_found;
    std::optional<FoundReceipt> m_chosen;

    QRadioButton *m_byAmount = nullptr;
    QRadioButton *m_byClient = nullptr;
    QRadioButton *m_byPolicy = nullptr;
    QRadioButton *m_bySerial = nullptr;
    QLineEdit *m_amount = nullptr;
    QLineEdit *m_margin = nullptr;
    QLineEdit *m_search = nullptr;
    QPushButton *m_searchButton = nullptr;
    QTableWidget *m_results = nullptr;
};

}  // namespace receipts::ui
