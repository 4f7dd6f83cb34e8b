#pragma once

#include "policies/RoutinesPolices.h"

#include <QDialog>
#include <QSpinBox>
#include <functional>

class QPushButton;
class QTreeWidget;

namespace store {
class Database;
}

namespace policies::ui {

// The spin field of the list: 1 to 999 days, and an emptied box comes back as 1.
class DaysSpinBox : public QSpinBox
{
    Q_OBJECT

public:
    using QSpinBox::QSpinBox;
    void fixup(QString &input) const override;
};

// "Polices sans Quittance": the new policies that have no receipt yet
// (newPoliciesWithoutReceipt), made within the days of the spin field "SpinJours" (10 at
// first); the list "ListePolices" ("N° Dossier", "N° Police", "Compagnie", "Réalisée le",
// "Date d'effet", "Nom", "Prénom", "Fract.") is read again whenever the days change. A
// double click on a line hands its policy number to `openPolicy` and closes the dialog;
// "Imprimer..." hands the days to `print` (disabled without one); "Fermer" closes.
class PoliciesWithoutReceiptDlg : public QDialog
{
    Q_OBJECT

public:
    PoliciesWithoutReceiptDlg(store::Database &db, QWidget *parent = nullptr);

    std::function<void(const QString &policyNumber)> openPolicy;
    void setPrinter(std::function<void(int days)> print);

    int days() const;
    void setDays(int days);
    void reload();
    // The policy number shown on a line.
    QString policyAt(int line) const;

    QSpinBox *daysBox() const { return m_days; }
    QTreeWidget *list() const { return m_list; }
    QPushButton *printButton() const { return m_print; }
    QPushButton *closeButton() const { return m_close; }

    void setToday(const QDate &today) { m_today = today; }   // for tests

private:
    store::Database &m_db;
    QDate m_today;
    DaysSpinBox *m_days = nullptr;
    QTreeWidget *m_list = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_close = nullptr;
    std::function<void(int)> m_printer;
};

// "Polices sans quittance..." of the `Outils` menu, and the list shown at exit when the
// user asks for it. `openPolicy` switches to the policy screen and finds the policy.
void showNewPoliciesWithoutReceipt(store::Database &db, QWidget *parent,
                                   const std::function<void(const QString &policyNumber)> &openPolicy,
                                   const std::function<void(int days)> &print = {});

}  // namespace policies::ui
