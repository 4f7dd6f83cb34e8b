#pragma once

#include <QDialog>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace store {
class Database;
}

namespace policies::ui {

// "Garanties par défaut des familles de produits": the product families
// ("ListeFamilles", label and code, in code order) and, for the family selected, every
// guarantee of LISTE_GARANTIES as a check list ("ListeGaranties", label and code, in the
// guarantee picker's order), ticked for the family's default guarantees. Ticking adds the
// guarantee at the end of the family's list, unticking removes it, at once; the order of
// the family's list, which a new policy of the family receives, is shown under it
// ("LabelOrdre"). "OK" closes. The list is the administrator's: the dialog refuses to
// open for anybody else.
class TGarDefFamProdDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TGarDefFamProdDlg(store::Database &db, QWidget *parent = nullptr);

    int exec() override;

    QListWidget *families() const { return m_families; }
    QListWidget *guarantees() const { return m_guarantees; }
    QLabel *orderLabel() const { return m_order; }
    QPushButton *okButton() const { return m_ok; }

    // The family selected, as stored; empty when none.
    QString currentFamily() const;
    // The guarantee line of a code, nullptr when the list has none.
    QListWidgetItem *guaranteeItem(const QString &code) const;

private:
    void showFamily();
    void guaranteeToggled(QListWidgetItem *item);

    store::Database &m_db;
    QListWidget *m_families = nullptr;
    QListWidget *m_guarantees = nullptr;
    QLabel *m_order = nullptr;
    QPushButton *m_ok = nullptr;
    bool m_loading = false;
};

// `Listes et codes` › "Garanties par défaut des familles de produits...". False when the
// user may not open it.
bool showFamilyDefaultGuarantees(store::Database &db, QWidget *parent = nullptr);

}  // namespace policies::ui
