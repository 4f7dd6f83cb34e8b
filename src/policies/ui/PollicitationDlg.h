#pragma once

#include <QDialog>
#include <QHash>
#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace reference {
class RecordGrid;
}

namespace store {
class Database;
class Table;
}

namespace policies::ui {

// "Liste des Pollicitations": the codes in a read-only grid ("Grid") and, for the code
// selected, its boxes: "EditCode" with "Appliquer" (renames the code, and with it every
// policy that carries it), "EditLibelle", "EditValeur", "EditCios", the company
// "ComboCompagnie" (choosing one fills both accounts), "EditCompte", "EditCompteCios";
// a box is written when it is left. "Ajouter" asks "Nouvelle Pollicitation" / "Code";
// "Supprimer" refuses a code a policy carries, else asks "Confirmez-vous cette
// suppression ?"; "Fermer" closes. The list is the administrator's: the dialog refuses
// to open for anybody else.
class PollicitationDlg : public QDialog
{
    Q_OBJECT

public:
    explicit PollicitationDlg(store::Database &db, QWidget *parent = nullptr);
    ~PollicitationDlg() override;

    int exec() override;

    store::Table &table() const { return *m_table; }
    reference::RecordGrid *grid() const { return m_grid; }
    QLineEdit *box(const QString &field) const { return m_boxes.value(field); }
    QLineEdit *codeBox() const { return m_code; }
    QComboBox *companyBox() const { return m_company; }
    QPushButton *button(const QString &objectName) const;

    // The actions of the buttons, as clicked.
    void addClicked();
    void deleteClicked();
    void applyClicked();

private:
    void loadCurrent();
    void writeField(const QString &field, const QString &text);
    void companyChosen(int index);
    void reread(qint64 serial);
    qint64 currentSerial() const;

    store::Database &m_db;
    std::unique_ptr<store::Table> m_table;
    reference::RecordGrid *m_grid = nullptr;
    QLineEdit *m_code = nullptr;
    QComboBox *m_company = nullptr;
    QHash<QString, QLineEdit *> m_boxes;
    bool m_loading = false;
};

// `Listes et codes` › "Liste des Pollicitations...". `closed` runs after the dialog, so
// that the policy screen re-reads its list of codes. False when the user may not open it.
bool showPollicitations(store::Database &db, QWidget *parent = nullptr, const std::function<void()> &closed = {});

}  // namespace policies::ui
