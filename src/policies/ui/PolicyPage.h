#pragma once

#include "controls/ModeWindow.h"

#include <QString>
#include <QTimer>

#include <functional>

class QLabel;

namespace controls {
class ClickToEditField;
}

namespace policies {
class TDataModulePolices;
}

namespace policies::ui {

// The policy window ("Polices", the policy mode): the upper part of the current policy of
// the policy file's cursor, bound to its fields, with the policy's client beside it. The
// area of the policy's pages below stays empty for now.
//
// What is typed is written to the policy when the control is left, and posted when the
// window moves to another policy or is left. Leaving "Prime Nette An.", "Prime Nette
// Fra", "Prime TTC An." or "Prime TTC Fra" fills the other side of its pair when that is
// still 0 (through the policy file's premium relation). The number is never typed in: a
// click (policies access "Total") asks whether to change it and opens an entry box, and
// leaving that box renames the policy in every table that holds it. The client's names,
// the family, company and product, "Modifiée le" and the computed amounts are shown only:
// they change through their own commands (migration, the family's guarantees, ...).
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

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void build();
    void policyFieldChanged(const QString &field);
    void rename(const QString &oldNumber, const QString &typed);
    void currentPolicyChanged();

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
};

}  // namespace policies::ui
