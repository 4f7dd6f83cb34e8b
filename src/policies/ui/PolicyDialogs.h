#pragma once

#include "policies/PolicyChanges.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QWidget;

namespace store {
class Database;
class Table;
}
namespace controls {
class DbRecordGrid;
}

namespace policies {
class TDataModulePolices;
}

// The small dialogs of the policy window. Each asks, then calls its routine; none writes
// before its "OK" (or "Valider").

namespace policies::ui {

// "Garanties": the guarantees of the policy's family, unchecked; "Valider" adds to the
// policy the checked ones it does not have yet.
class TGarantiesDlg : public QDialog
{
    Q_OBJECT

public:
    TGarantiesDlg(store::Database &db, const QString &policy, const QString &family, QWidget *parent = nullptr);
    QListWidget *list() const { return m_list; }
    int added() const { return m_added; }

private:
    void validate();

    store::Database &m_db;
    QString m_policy;
    QListWidget *m_list = nullptr;
    int m_added = 0;
};

// "Garanties des familles de produits": the guarantee list (LISTE_GARANTIES) in a grid,
// and the families each guarantee belongs to as a check list; checking a family rewrites
// the guarantee's FAMILLE ("AUTO;HAB;") and saves it. The list is the administrator's:
// for anybody else the grid and the families are read only.
class TGarFamProdDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TGarFamProdDlg(store::Database &db, QWidget *parent = nullptr);
    ~TGarFamProdDlg() override;

    controls::DbRecordGrid *guarantees() const { return m_grid; }
    QListWidget *families() const { return m_families; }
    store::Table &table() const { return *m_table; }

private:
    void showFamilies();
    void familyToggled();

    store::Database &m_db;
    std::unique_ptr<store::Table> m_table;
    controls::DbRecordGrid *m_grid = nullptr;
    QListWidget *m_families = nullptr;
    bool m_loading = false;
};

// "Contractant": the policyholder of the module's current policy. "OK" writes the seven
// fields into the policy and posts it; "Annuler" changes nothing.
class TContractantDlg : public QDialog
{
    Q_OBJECT

public:
    TContractantDlg(TDataModulePolices &module, QWidget *parent = nullptr);
    QComboBox *title() const { return m_title; }
    QLineEdit *field(const QString &name) const;   // NOM_CONTRACTAN, ...

    void accept() override;

private:
    TDataModulePolices &m_module;
    QComboBox *m_title = nullptr;
};

// "Règlements de la police " + number: the payment lines of the client's account that
// paid a receipt of the policy, open or in the history.
class TRegPolActuDlg : public QDialog
{
    Q_OBJECT

public:
    TRegPolActuDlg(store::Database &db, const QString &account, const QString &policy, QWidget *parent = nullptr);
    QTableWidget *grid() const { return m_grid; }

private:
    QTableWidget *m_grid = nullptr;
};

// "Quittances du règlement du " + date: the receipts a payment line covers.
class TQitRegDlg : public QDialog
{
    Q_OBJECT

public:
    TQitRegDlg(store::Database &db, const QDateTime &paymentDate, const QString &nsq, QWidget *parent = nullptr);
    QTableWidget *grid() const { return m_grid; }

private:
    QTableWidget *m_grid = nullptr;
};

// "Recherche Quittances historique": the history receipts by policy number, client number
// or client name. The row chosen is not used further.
class TResRechComptaRDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TResRechComptaRDlg(store::Database &db, QWidget *parent = nullptr);
    QRadioButton *choice(HistorySearchBy by) const;
    QLineEdit *field(HistorySearchBy by) const;
    QTableWidget *grid() const { return m_grid; }
    void search();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void choose(HistorySearchBy by);

    store::Database &m_db;
    QRadioButton *m_choices[3] = {};
    QLineEdit *m_fields[3] = {};
    QTableWidget *m_grid = nullptr;
};

// "Avenants": a new amendment (number 0) or one opened again. "OK" checks the date
// ("Date d'effet incorrecte"), then saveAmendment; "Annuler" leaves nothing behind. The
// risk page shows for CHGA and CHVE, the address page for CHAD.
class TAvenantDlg : public QDialog
{
    Q_OBJECT

public:
    TAvenantDlg(store::Database &db, const QString &policy, int amendment, QWidget *parent = nullptr);

    QLineEdit *numberEdit() const { return m_number; }
    QLineEdit *dateEdit() const { return m_date; }
    QComboBox *situationBox() const { return m_situation; }
    QLineEdit *situationLabelEdit() const { return m_situationLabel; }
    QComboBox *movementBox() const { return m_movement; }
    QLineEdit *commentsEdit() const { return m_comments; }
    QLineEdit *riskEdit() const { return m_risque; }
    QWidget *riskPage() const { return m_riskPage; }
    QWidget *addressPage() const { return m_addressPage; }
    QLineEdit *pageField(const QString &name) const;   // "AV_" + field of the page
    QPushButton *okButton() const { return m_ok; }
    int savedNumber() const { return m_saved; }

    void accept() override;

private:
    void movementChosen();
    void situationChosen();

    store::Database &m_db;
    QString m_policy;
    int m_amendment = 0;
    int m_saved = 0;
    QLineEdit *m_number = nullptr;
    QLineEdit *m_date = nullptr;
    QComboBox *m_situation = nullptr;
    QLineEdit *m_situationLabel = nullptr;
    QComboBox *m_movement = nullptr;
    QLineEdit *m_comments = nullptr;
    QLineEdit *m_risque = nullptr;
    QWidget *m_riskPage = nullptr;
    QWidget *m_addressPage = nullptr;
    QPushButton *m_ok = nullptr;
};

// "Nouveau bonus": the current coefficient, month and year, the new ones, and "Placer
// l'ancien bonus dans l'historique" (shown when there is a coefficient to keep).
class TNouveauBonusDlg : public QDialog
{
    Q_OBJECT

public:
    TNouveauBonusDlg(store::Database &db, const QString &policy, QWidget *parent = nullptr);
    QLineEdit *coefficientEdit() const { return m_coefficient; }
    QLineEdit *monthEdit() const { return m_month; }
    QLineEdit *yearEdit() const { return m_year; }
    QCheckBox *historyBox() const { return m_history; }

    void accept() override;

private:
    store::Database &m_db;
    QString m_policy;
    QString m_current;
    QLineEdit *m_coefficient = nullptr;
    QLineEdit *m_month = nullptr;
    QLineEdit *m_year = nullptr;
    QCheckBox *m_history = nullptr;
};

// "Historique des bonus": the policy's HISTORIQUE_BONUS rows ("Bonus", "Mois", "Année");
// a year typed on one or two digits takes its century. Only "Total" users add, change or
// delete rows.
class THistoBonusDlg : public QDialog
{
    Q_OBJECT

public:
    THistoBonusDlg(TDataModulePolices &module, QWidget *parent = nullptr);
    ~THistoBonusDlg() override;
    controls::DbRecordGrid *grid() const { return m_grid; }

private:
    controls::DbRecordGrid *m_grid = nullptr;
};

// "Modifier l'indice par Code Produit": the products outside the motor and boat families,
// checked at first, "Tous", "Aucun", "Nouvel valeur d'indice" and "Modifier la valeur".
// Alone it changes the policies' INDICE (setIndexForProducts); a caller that hands over
// `apply` (the term run, with its own lines) gets the checked codes and the value instead.
class TIndiceDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TIndiceDlg(store::Database &db, QWidget *parent = nullptr);

    std::function<void(const QStringList &productCodes, const QString &value)> apply;
    // Told after the policies changed (the policy window re-reads its policy).
    std::function<void()> changed;

    QListWidget *products() const { return m_products; }
    QLineEdit *valueEdit() const { return m_value; }
    QPushButton *modifyButton() const { return m_modify; }
    QStringList checkedCodes() const;

private:
    void updateButton();
    void modify();

    store::Database &m_db;
    QListWidget *m_products = nullptr;
    QLineEdit *m_value = nullptr;
    QPushButton *m_modify = nullptr;
};

}  // namespace policies::ui
