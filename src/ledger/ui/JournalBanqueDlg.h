#pragma once

#include "ledger/JournalEntries.h"
#include "store/Money.h"

#include <QDialog>
#include <optional>
#include <vector>

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace store {
class Database;
}

namespace ledger::ui {

// "Recherche" of a journal: five modes ("RadioSerie", "RadioDate", "RadioCompte",
// "RadioNom", "RadioMontant") with their boxes; "Rechercher" runs the search. The modes
// that go to one line ("N° série", "N° compte", "Nom") close the dialog with that line;
// the date and amount modes list their lines ("Résultats de la recherche", "ListeResultats")
// and a double click closes the dialog on the line clicked. The amount margin is the
// user's MARGE_RECH_MONTANT, read when the dialog opens and written back when it closes.
class TRechEcrJBDlg : public QDialog
{
    Q_OBJECT

public:
    TRechEcrJBDlg(store::Database &db, const QString &journal, QWidget *parent = nullptr);

    enum class Mode { Serial, ValueDate, Account, Name, Amount };
    void setMode(Mode mode);

    // The line to go to and the order the journal should take, once accepted.
    std::optional<int> chosenLine() const { return m_chosen; }
    JournalOrder order() const { return m_order; }

    QLineEdit *serialEdit() const { return m_serial; }
    QLineEdit *fromEdit() const { return m_from; }
    QLineEdit *toEdit() const { return m_to; }
    QLineEdit *accountEdit() const { return m_account; }
    QLineEdit *nameEdit() const { return m_name; }
    QLineEdit *amountEdit() const { return m_amount; }
    QLineEdit *marginEdit() const { return m_margin; }
    QTableWidget *results() const { return m_results; }
    QPushButton *searchButton() const { return m_search; }

    void search();

protected:
    void done(int result) override;

private:
    void showResults(const std::vector<JournalLine> &lines, bool withDistance);

    store::Database &m_db;
    QString m_journal;
    QButtonGroup *m_modes = nullptr;
    QLineEdit *m_serial = nullptr;
    QLineEdit *m_from = nullptr;
    QLineEdit *m_to = nullptr;
    QLineEdit *m_account = nullptr;
    QLineEdit *m_name = nullptr;
    QLineEdit *m_amount = nullptr;
    QLineEdit *m_margin = nullptr;
    QTableWidget *m_results = nullptr;
    QPushButton *m_search = nullptr;
    std::vector<int> m_resultLines;
    std::optional<int> m_chosen;
    JournalOrder m_order = JournalOrder::ValueDateDesc;
};

// The journal screen, one for every journal: its account, labels and balance; the list of
// its lines ("ListeEcritures"); the detail of the current line; "+", "-", "Modification",
// "Recherche", "Valider" and "Fermer".
//
// "+" empties the detail for a new entry, written on "Valider" only: one line and its
// counter-line on the journal's account, or, in the O.D. journal, the line and the second
// line asked for next (both written together, or neither). "Modification" makes the
// current line editable, "Valider" applies the change to its entry. "-" deletes the
// current line's entry after confirmation.
class TJournalBanqueDlg : public QDialog
{
    Q_OBJECT

public:
    TJournalBanqueDlg(store::Database &db, const QString &journal, QWidget *parent = nullptr);

    enum class State { Browse, NewLine, SecondLine, Modify };
    State state() const { return m_state; }

    QString journal() const { return m_journal.account; }
    JournalKind kind() const { return m_kind; }
    int currentLine() const;            // NUM_SERIE of the current line, 0 without one
    bool goToLine(int serial);
    void setOrder(JournalOrder order);

    QTableWidget *grid() const { return m_grid; }
    QLabel *balanceLabel() const { return m_balance; }
    QLineEdit *accountEdit() const { return m_account; }
    QListWidget *accountList() const { return m_accountList; }
    QLineEdit *nomEdit() const { return m_nom; }
    QLineEdit *prenomEdit() const { return m_prenom; }
    QComboBox *codeCombo() const { return m_code; }
    QLineEdit *labelEdit() const { return m_label; }
    QLineEdit *amountEdit() const { return m_amount; }
    QLineEdit *sideEdit() const { return m_side; }
    QLineEdit *obsEdit() const { return m_obs; }
    QLineEdit *valueDateEdit() const { return m_valueDate; }
    QPushButton *newButton() const { return m_new; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *modifyButton() const { return m_modify; }
    QPushButton *searchButton() const { return m_searchButton; }
    QPushButton *validateButton() const { return m_validate; }
    QPushButton *closeButton() const { return m_close; }

    // The buttons' actions (the buttons call them).
    void startNewEntry();
    void validate();
    void startModification();
    void deleteCurrentEntry();
    void openSearch();

    // Leaving the account box: looks the account up and fills the names; false (with the
    // message) when it is unknown.
    bool accountLeft();

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void reload(int keepSerial);
    void showHeader();
    void showLine(int row);
    void clearDetail();
    void setEditing(bool editing);
    void accountTyped(const QString &text);
    EntryInput inputFromDetail() const;
    bool warnIfOdUnbalanced();

    store::Database &m_db;
    Journal m_journal;
    JournalKind m_kind = JournalKind::Bank;
    JournalOrder m_order = JournalOrder::ValueDateDesc;
    State m_state = State::Browse;
    std::vector<JournalLine> m_lines;
    std::optional<EntryInput> m_firstLine;   // the O.D. entry's first line, while its second is typed
    int m_modified = 0;                      // the line being modified
    QString m_checkedAccount;                // the account last looked up, checked once
    QString m_shownAmountText;               // the current line's amount as shown (two decimals)
    store::Money m_shownAmount;              // and as stored, kept when the text is not changed

    QLabel *m_accountHeader = nullptr;
    QLabel *m_lib1Header = nullptr;
    QLabel *m_lib2Header = nullptr;
    QLabel *m_balance = nullptr;
    QTableWidget *m_grid = nullptr;
    QLabel *m_serialLabel = nullptr;
    QLabel *m_enteredLabel = nullptr;
    QLineEdit *m_account = nullptr;
    QListWidget *m_accountList = nullptr;
    QLineEdit *m_nom = nullptr;
    QLineEdit *m_prenom = nullptr;
    QComboBox *m_code = nullptr;
    QLineEdit *m_label = nullptr;
    QLineEdit *m_amount = nullptr;
    QLineEdit *m_side = nullptr;
    QLineEdit *m_obs = nullptr;
    QLineEdit *m_valueDate = nullptr;
    QLineEdit *m_bankText = nullptr;
    QComboBox *m_means = nullptr;
    QLineEdit *m_payer = nullptr;
    QLineEdit *m_payer2 = nullptr;
    QPushButton *m_new = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_modify = nullptr;
    QPushButton *m_searchButton = nullptr;
    QPushButton *m_validate = nullptr;
    QPushButton *m_close = nullptr;
};

// Opens the journal screen of a menu entry of "Compta": the bank journal chosen in the
// list, the cash journal (the session's cash account), "ODJOURNA" or "VENTEJOU".
void openJournal(store::Database &db, JournalKind kind, QWidget *parent = nullptr);

}  // namespace ledger::ui
