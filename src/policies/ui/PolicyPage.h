#pragma once

#include "controls/ModeWindow.h"

#include <QString>
#include <QTimer>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace controls {
class ClickToEditField;
}

namespace policies {
class TDataModulePolices;
}
namespace reference {
class CodePickerDlg;
}

namespace policies::ui {

class PolicyPages;

// The policy window ("Polices", the policy mode): the upper part of the current policy of
// the policy file's cursor, bound to its fields, with the policy's client beside it, and
// under it the policy's pages (PolicyPages).
//
// "N° Client" may only name the policy's own client (leaving it reads the client's names
// again); a policy goes to another client by the migration. "Famille", "Compagnie" and
// the product's code and label are lists: the companies offered are those with a product
// of the family, the products those of the family at the company. Choosing a family
// replaces the guarantees by the family's defaults; a family or company typed that is not
// in its table is refused and its picker opens (a click on the caption opens it too); a
// product typed that is not among the offered ones is kept and marked "hors table".
// "Marque/Bien", "Risque" and "Fractionnement" are saved as they are typed, the caret
// staying where it is. "Fractionnement" takes digits only, "Encaissement" and
// "Prélèvmt" only O or N.
//
// What is typed is written to the policy when the control is left, and posted when the
// window moves to another policy or is left. Leaving "Prime Nette An.", "Prime Nette
// Fra", "Prime TTC An." or "Prime TTC Fra" fills the other side of its pair when that is
// still 0 (through the policy file's premium relation). The number is never typed in: a
// click (policies access "Total") asks whether to change it and opens an entry box, and
// leaving that box renames the policy in every table that holds it. The client's names,
// "Modifiée le", the bonus and the computed amounts are shown only: they change through
// their own commands (the client window, "+" of the bonus, ...). The name box shows the
// client's NOM, or its NOM2 after the mouse rested a second on "Nom2" (and NOM again
// after a second on "Nom"). A situation chosen in its list is saved at once.
//
// The commission per term ("Dont Cios", COM) is shown while the user's option "Commission
// visible en permanence" is set. Without it, the mouse on "Dont Cios" shows the field for
// two seconds; while the field has the focus it stays, and leaving it starts the two
// seconds again.
class TMDIChildPolices : public controls::ModeWindow
{
    Q_OBJECT

public:
    explicit TMDIChildPolices(TDataModulePolices &module, QWidget *parent = nullptr);

    TDataModulePolices &module() const { return m_module; }
    void applyAccess() override;

    // The control of a policy field ("DB" + field), or of a field of the policy's client
    // ("DBCLIENT_" + field); nullptr when none.
    QWidget *control(const QString &field) const;
    controls::ClickToEditField *numberField() const { return m_numberField; }
    QWidget *lowerArea() const { return m_lower; }
    PolicyPages *pages() const { return m_pages; }
    QComboBox *familyBox() const { return m_family; }
    QComboBox *companyBox() const { return m_company; }
    QComboBox *productCodeBox() const { return m_productCode; }
    QComboBox *productLabelBox() const { return m_productLabel; }
    QComboBox *pollicitationBox() const { return m_pollicitation; }
    QLabel *outOfTableMark() const { return m_outOfTable; }   // "hors table"
    QPushButton *bonusPlusButton() const { return m_bonusPlus; }
    QPushButton *bonusHistoryButton() const { return m_bonusHistory; }
    QPushButton *indexButton() const { return m_indexButton; }
    QPushButton *holderButton() const { return m_holderButton; }
    reference::CodePickerDlg *picker();

    // What leaving or choosing in the lists does (also what the tests drive).
    void familyChosen(const QString &typed);
    void companyChosen(const QString &typed, bool fromList);
    void productChosen(const QString &typed, bool byLabel, bool fromList);
    void openFamilyPicker();
    void openCompanyPicker();
    void openProductPicker();
    void openNewBonus();
    void openBonusHistory();
    void openIndexDialog();
    void openHolderDialog();

    // The fraction warning ("ATTENTION!!! Le fractionnement est INCORRECT ...") for the
    // current policy, told once the current event is over; several requests in one event
    // give one message. Requested on leaving "Fractionnement" and whenever another policy
    // becomes current while the window is in front.
    void requestFractionWarning();
    std::function<void(const QString &message)> showWarning;

    // The note shown in place of a policy for a client that has none yet.
    QLabel *emptyClientNote() const { return m_emptyNote; }

    void setCommissionAlwaysVisible(bool visible);
    bool commissionAlwaysVisible() const { return m_commissionAlwaysVisible; }
    QLabel *commissionLabel() const { return m_commissionLabel; }
    static constexpr int CommissionShownMs = 2000;
    static constexpr int NameShownAfterMs = 1000;
    QWidget *nameBox() const { return m_nameBox; }     // the client's NOM
    QWidget *name2Box() const { return m_name2Box; }   // the client's NOM2
    QLabel *nameCaption() const { return m_nameCaption; }
    QLabel *name2Caption() const { return m_name2Caption; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void policyFieldChanged(const QString &field);
    void rename(const QString &oldNumber, const QString &typed);
    void currentPolicyChanged();
    void showLists();
    void saveAsTyped(QLineEdit *edit, const QString &field);
    void clientNumberLeft();
    bool mayWrite() const;
    QString policyText(const QString &field) const;

    TDataModulePolices &m_module;
    controls::ClickToEditField *m_numberField = nullptr;
    QWidget *m_lower = nullptr;
    bool m_applying = false;
    QLabel *m_commissionLabel = nullptr;
    QWidget *m_commission = nullptr;
    QTimer m_commissionTimer;
    bool m_commissionAlwaysVisible = false;
    bool m_warningPending = false;
    qint64 m_lastPolicyRow = -1;
    QLabel *m_emptyNote = nullptr;
    PolicyPages *m_pages = nullptr;
    QComboBox *m_family = nullptr;
    QComboBox *m_company = nullptr;
    QComboBox *m_productCode = nullptr;
    QComboBox *m_productLabel = nullptr;
    QComboBox *m_pollicitation = nullptr;
    QLabel *m_outOfTable = nullptr;
    QLabel *m_familyCaption = nullptr;
    QLabel *m_companyCaption = nullptr;
    QLabel *m_productCaption = nullptr;
    QPushButton *m_bonusPlus = nullptr;
    QPushButton *m_bonusHistory = nullptr;
    QPushButton *m_indexButton = nullptr;
    QPushButton *m_holderButton = nullptr;
    QList<QWidget *> m_bonusFields;
    QLabel *m_nameCaption = nullptr;
    QLabel *m_name2Caption = nullptr;
    QLabel *m_nameTimerFor = nullptr;
    QWidget *m_nameBox = nullptr;
    QWidget *m_name2Box = nullptr;
    QTimer m_nameTimer;
    reference::CodePickerDlg *m_picker = nullptr;
    QString m_familyOnEntry;
    bool m_showing = false;
};

}  // namespace policies::ui
