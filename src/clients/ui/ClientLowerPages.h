#pragma once

#include "store/Table.h"

#include <QHeaderView>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QLabel;
class QPushButton;
class QTabWidget;

namespace clients {
class TDataModuleClients;
}

namespace controls {
class DbGrid;
}

namespace clients::ui {

// The pages of the lower page control, by index.
enum class LowerPage {
    Policies = 0,     // "Polices"
    Receipts,         // "Quittances"
    ReceiptHistory,   // "Hist. Quit"
    Settlements,      // "Règlements"
    Account,          // "Compte"
    Claims,           // "Sinistres"
    Contacts,         // "Contacts"
    Letters,          // "Courriers"
    Actions,          // "Actions"
    Extra,            // "Ecran +"
};
constexpr int LowerPageCount = 10;

// What the pages ask of the policy, receipt, claim and letter windows, which live above
// the client file. Each is given the client or row concerned; the pages re-read their
// rows and the account once it returns. A request left empty is not offered: its button
// stays hidden and a double click does nothing.
struct ClientPageRequests {
    std::function<void(const QString &policy)> deletePolicy;   // after the page's question
    std::function<void(int client)> newReceipt;
    std::function<void(int receipt)> openReceipt;
    std::function<void(int receipt)> deleteReceipt;            // asks and refuses itself
    std::function<void(int receipt)> openHistoryReceipt;
    std::function<void(int receipt)> deleteHistoryReceipt;     // asks itself
    std::function<void(int client)> newSettlement;
    std::function<void(int line)> openSettlement;
    std::function<void(int client)> newDeposit;
    std::function<void(int deposit)> openDeposit;
    std::function<void(int deposit)> deleteDeposit;            // asks and refuses itself
    std::function<void(int client)> showAccount;               // "Visualiser les Mvts du compte"
    std::function<void(int claim)> openClaim;
    std::function<void(int claim)> deleteClaim;                // asks and refuses itself
    std::function<void(int letter)> openLetter;
    std::function<void(int client)> newLetter;                 // ButtonCourrier
    std::function<void(int action, bool focusDate)> openAction;
};

// The title that orders a client's policy list ("NUM_POLICE", "DATE_EFFET" or
// "SITUATION"), one for the run: the client window's policies page and the policy
// window's list of the client's policies both follow the title last clicked on either.
QString policyListTitle();
void setPolicyListTitle(const QString &field);

// Column titles of a list that sort it: the title clicked last is underlined.
class SortTitles : public QHeaderView
{
    Q_OBJECT

public:
    explicit SortTitles(QWidget *parent = nullptr);
    int underlined() const { return m_underlined; }
    void setUnderlined(int section);

protected:
    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override;

private:
    int m_underlined = -1;
};

// The lower page control of the client window (`PageControlClients2`) with its four
// buttons "+", "-", "?" and "@" (`ButtonCourrier`). Every page lists the rows of the
// current client through a cursor of its own, read when the page is shown after a
// change of client and after each of its actions.
//
// Access: "+" and "-" need clients access "Total" on every page, and policies access
// "Total" on the policy and accounting pages; "?" needs read access to the policies
// (policy, accounting and claim pages) or to the clients (letters, actions). Each
// action checks the rule again when it runs, whatever the buttons show.
class ClientLowerPages : public QWidget
{
    Q_OBJECT

public:
    ClientLowerPages(clients::TDataModuleClients &module, QWidget *parent = nullptr);
    ~ClientLowerPages() override;

    ClientPageRequests requests;
    // Asked before "-"; askYesNo unless replaced.
    std::function<bool(const QString &question)> confirm;

    QTabWidget *pages() const { return m_tabs; }
    LowerPage currentPage() const;
    void setCurrentPage(LowerPage page);
    controls::DbGrid *grid(LowerPage page) const { return m_grids[size_t(page)]; }
    store::Table *table(LowerPage page) const { return m_tables[size_t(page)].get(); }
    QPushButton *plusButton() const { return m_plus; }
    QPushButton *minusButton() const { return m_minus; }
    QPushButton *detailsButton() const { return m_details; }
    QPushButton *letterButton() const { return m_letter; }
    QPushButton *accountMovesButton() const { return m_accountMoves; }
    QLabel *accountLabel() const { return m_accountNumber; }
    QLabel *debitLabel() const { return m_debit; }
    QLabel *creditLabel() const { return m_credit; }
    QLabel *balanceLabel() const { return m_balance; }
    // The labels of the client's two geographic types, on the "Ecran +" page.
    QLabel *geotype1Label() const { return m_geotype1; }
    QLabel *geotype2Label() const { return m_geotype2; }

    // The client shown: its number and its account ("411" + number on five digits unless
    // the client row names another), 0 and empty without a current client.
    int clientNumber() const { return m_client; }
    QString clientAccount() const { return m_account; }

    // Follows the client window's current client; the page shown is read at once, the
    // others when they are shown.
    void showClient();
    // Reads every page and the account again (after an action of another window).
    void refresh();
    void updateButtons();

    // The buttons and the double click, on the page shown.
    void add();
    void remove();
    void details();
    void newLetter();
    void openAccountMoves();
    // The sortable titles: a column of the policy, receipt or history list.
    void sortBy(LowerPage page, int column);
    int sortColumn(LowerPage page) const;
    // Orders the policies page by the title last clicked here or on the policy window.
    void followPolicyListTitle();

Q_SIGNALS:
    void policyRequested(const QString &policyNumber);
    void newPolicyRequested();

protected:
    // Coming back to the client window: what other windows wrote meanwhile is shown.
    void showEvent(QShowEvent *event) override;

private:
    void build();
    QWidget *buildAccountPage();
    QWidget *buildExtraPage();
    void readPage(int index);
    void readAccount();
    void readGeotypes();
    bool hasRows(LowerPage page) const;
    int currentSerial(LowerPage page) const;
    bool detailsAllowed(LowerPage page) const;
    bool addAllowed(LowerPage page) const;
    bool removeAllowed(LowerPage page) const;
    bool letterAllowed(LowerPage page) const;
    void afterAction();
    void report(const QString &message);

    clients::TDataModuleClients &m_module;
    QTabWidget *m_tabs = nullptr;
    std::array<std::unique_ptr<store::Table>, LowerPageCount> m_tables;
    std::array<controls::DbGrid *, LowerPageCount> m_grids{};
    std::array<bool, LowerPageCount> m_stale{};
    std::array<QVariant, LowerPageCount> m_rangeShown{};
    QPushButton *m_plus = nullptr;
    QPushButton *m_minus = nullptr;
    QPushButton *m_details = nullptr;
    QPushButton *m_letter = nullptr;
    QPushButton *m_accountMoves = nullptr;
    QLabel *m_accountNumber = nullptr;
    QLabel *m_debit = nullptr;
    QLabel *m_credit = nullptr;
    QLabel *m_balance = nullptr;
    QLabel *m_geotype1 = nullptr;
    QLabel *m_geotype2 = nullptr;
    int m_client = 0;
    QString m_account;
    bool m_accountStale = true;
};

}  // namespace clients::ui
