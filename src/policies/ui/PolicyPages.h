#pragma once

#include "firm/Session.h"

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QPushButton;
class QTabWidget;

namespace store {
class Table;
}
namespace controls {
class DbGrid;
}

namespace clients::ui {
class ChoiceDelegate;
}

namespace policies {
class TDataModulePolices;
}
namespace reference {
class CodePickerDlg;
}

namespace policies::ui {

class TResRechComptaRDlg;

// What the pages ask of the floors above the policies (receipts, settlements, deposits,
// claims, letters). The main window fills them; an empty one makes its button say that
// the command is not available here.
struct PolicyPageCommands {
    std::function<int(const QString &policy, bool withAmounts)> newReceipt;   // number, 0 when none
    std::function<bool(int receipt)> openReceipt;
    std::function<bool(int receipt)> deleteReceipt;
    std::function<bool(int receipt)> openHistoryReceipt;
    std::function<bool(int receipt)> deleteHistoryReceipt;
    std::function<bool(int client)> newSettlement;
    std::function<bool(int client, const QString &policy)> newDeposit;
    std::function<bool(int deposit)> openDeposit;
    std::function<bool(int deposit)> deleteDeposit;
    // Deleting a policy is archiving it with the type "SUPPR".
    std::function<bool(const QString &policy)> deletePolicy;
    std::function<void(const QString &policy)> newClaim;
    std::function<void(const QString &claim)> openClaim;
    std::function<bool(const QString &claim)> deleteClaim;   // asks itself; the claim with its details
    std::function<void(const QString &policy)> newLetter;
};

// The page control under the policy's fields: the client's policies, the policy's
// guarantees, free fields, direct debit, amendments, receipts and their history, the
// client's payments, account and deposits, and the claims, with "+", "-", "?" and "@"
// acting on the page shown. A page's rows are read when it is shown and follow the
// policy while it stays shown; the other pages' cursors stay closed, so that moving to
// another policy reads only what is on the screen.
class PolicyPages : public QWidget
{
    Q_OBJECT

public:
    enum Page {
        ClientPolicies = 0,
        Guarantees = 1,
        FreeFields = 2,
        Pollicitation = 3,
        DirectDebit = 4,
        Amendments = 5,
        AmendmentHistory = 6,
        Receipts = 7,
        ReceiptHistory = 8,
        Payments = 9,
        Account = 10,
        Claims = 11,
        PageCount = 12
    };

    // The buttons of a page for a user's policy access and the number of rows of the
    // page's list.
    struct Buttons {
        bool plusShown = false, plusEnabled = false;
        bool minusShown = false, minusEnabled = false;
        bool infoShown = false, infoEnabled = false;
    };
    static Buttons buttonsFor(int page, firm::AccessLevel access, int rows);

    explicit PolicyPages(TDataModulePolices &module, QWidget *parent = nullptr);
    ~PolicyPages() override;

    PolicyPageCommands commands;

    QTabWidget *tabs() const { return m_tabs; }
    QPushButton *plusButton() const { return m_plus; }      // "ButtonNouv"
    QPushButton *minusButton() const { return m_minus; }    // "ButtonSuppr"
    QPushButton *infoButton() const { return m_info; }      // "ButtonInfo"
    QPushButton *letterButton() const { return m_letter; }  // "ButtonCourrier"
    QPushButton *addGuaranteesButton() const { return m_addGuarantees; }
    QPushButton *policyPaymentsButton() const { return m_policyPayments; }
    controls::DbGrid *grid(int page, int which = 0) const;
    store::Table *table(int page, int which = 0) const;
    QAction *searchAction() const { return m_search; }
    TResRechComptaRDlg *historySearch() const;   // once opened; kept for the run

    int currentPage() const;
    void showPage(int page);
    // Reads the shown page's rows again and sets the buttons.
    void refresh();
    void updateButtons();

    void plus();
    void minus();
    void info();
    void letter();
    // A double click on the shown page's second list (client's receipts, client's claims).
    void openFromSecondList();

    // The free-field captions of the policy's family.
    void reloadCaptions();

Q_SIGNALS:
    // The policy window moved to another policy (page 0's "?", a deletion).
    void policyShown();

private:
    struct PageViews {
        std::vector<store::Table *> tables;      // the page's cursors, opened while it is shown
        std::vector<controls::DbGrid *> grids;   // its lists, first the one the buttons act on
    };

    void build();
    QWidget *buildPoliciesPage();
    QWidget *buildGuaranteesPage();
    void orderClientPolicies(const QString &field);
    void underlineClientPolicies(controls::DbGrid *list, const QString &field);
    QWidget *buildFreeFieldsPage();
    QWidget *buildDirectDebitPage();
    QWidget *buildAmendmentsPage();
    QWidget *buildReceiptsPage();
    QWidget *buildHistoryPage();
    QWidget *buildPaymentsPage();
    QWidget *buildAccountPage();
    QWidget *buildClaimsPage();
    store::Table *ownTable(const QString &database, const QString &table, const QString &order,
                           const QString &masterField, const QString &detailField);
    controls::DbGrid *addGrid(int page, store::Table *table, const QList<QPair<QString, QString>> &columns,
                              QWidget *parent);
    void pageShown(int page);
    int rowsOf(int page);
    QString currentPolicyNumber() const;
    int currentClient() const;
    QString selected(int page, const QString &field, int which = 0) const;
    void unavailable();
    void addAmendment();
    void openAmendment();

    TDataModulePolices &m_module;
    QTabWidget *m_tabs = nullptr;
    QPushButton *m_plus = nullptr;
    QPushButton *m_minus = nullptr;
    QPushButton *m_info = nullptr;
    QPushButton *m_letter = nullptr;
    QPushButton *m_addGuarantees = nullptr;
    QPushButton *m_policyPayments = nullptr;
    QAction *m_search = nullptr;
    QString m_policyListTitle = QStringLiteral("NUM_POLICE");
    clients::ui::ChoiceDelegate *m_guaranteeCodes = nullptr;   // the "Garantie" cell's list   // the order of the client's policies
    QPointer<TResRechComptaRDlg> m_historySearch;
    QPointer<reference::CodePickerDlg> m_picker;
    std::vector<std::unique_ptr<store::Table>> m_owned;
    PageViews m_views[PageCount];
    std::vector<QLabel *> m_freeCaptions;
    int m_shown = -1;
};

}  // namespace policies::ui
