#pragma once

#include "claims/Claims.h"
#include "controls/DbGrids.h"

#include <QDialog>
#include <QHash>
#include <QVariantMap>
#include <functional>
#include <optional>

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace store {
class Database;
class Table;
}

namespace claims::ui {

// A list to pick one row from ("Codes/libellés" of the claim window's choosers): a
// read-only grid over the list's cursor, "OK" and "Annuler"; a double click is "OK". The
// cursor stands on the row chosen when choose() returns true.
class ClaimPickerDlg : public QDialog
{
    Q_OBJECT

public:
    ClaimPickerDlg(store::Table &list, const QList<controls::GridColumn> &columns, const QString &title,
                   QWidget *parent = nullptr);
    bool choose();
    controls::DbGrid *grid() const { return m_grid; }

private:
    store::Table &m_list;
    controls::DbGrid *m_grid = nullptr;
};

// The dialogs of a claim's details and of the experts and repairers. Each shows the row
// it edits (or an empty one), and writes it through its routine only on "OK": "Annuler"
// leaves nothing. A refusal is shown and the dialog stays open with what was typed.
class ClaimDetailDlg : public QDialog
{
    Q_OBJECT

public:
    enum class Kind { Text, Upper, Date, Phone, Memo, Amount };
    struct Field {
        const char *name;
        const char *caption;
        Kind kind = Kind::Text;
    };

    // The box of a field (a QLineEdit or a QPlainTextEdit), nullptr when the dialog has none.
    QWidget *box(const QString &field) const { return m_boxes.value(field); }
    QLineEdit *edit(const QString &field) const;
    QPushButton *okButton() const { return m_ok; }
    // The serial of the row written by "OK" (0 before).
    int savedSerial() const { return m_saved; }

    void accept() override;

protected:
    ClaimDetailDlg(store::Database &db, const QString &title, QWidget *parent);
    void addFields(const QList<Field> &fields);
    void addRow(const QString &caption, QWidget *widget);
    void finish();
    // Fills the boxes from a row of `table` (sinistres database).
    void load(const QString &table, int serial);
    // The values typed, by field; false (message shown) when a date is not one.
    bool values(QVariantMap &out) const;
    // Writes the row; returns its serial. Throws the routine's refusal.
    virtual int save(const QVariantMap &values) = 0;

    store::Database &m_db;
    int m_saved = 0;

private:
    QList<Field> m_fields;
    QHash<QString, QWidget *> m_boxes;
    QHash<QString, Kind> m_kinds;
    QFormLayout *m_form = nullptr;
    QPushButton *m_ok = nullptr;
};

// "Tiers": a third party of the claim.
class TTiersDlg : public ClaimDetailDlg
{
    Q_OBJECT

public:
    TTiersDlg(store::Database &db, int claimSerial, int serial, QWidget *parent = nullptr);

protected:
    int save(const QVariantMap &values) override;

private:
    int m_claim;
    int m_serial;
};

// "Action": an action done, with its code (its label copied) and the claim's new state.
class TActionDlg : public ClaimDetailDlg
{
    Q_OBJECT

public:
    TActionDlg(store::Database &db, int claimSerial, int serial, QWidget *parent = nullptr);
    QComboBox *codeBox() const { return m_code; }
    QComboBox *stateBox() const { return m_state; }

protected:
    int save(const QVariantMap &values) override;

private:
    int m_claim;
    int m_serial;
    QComboBox *m_code = nullptr;
    QComboBox *m_state = nullptr;
};

// "Indemnité": an indemnity. "OK" is enabled while the amount is not empty. A new one paid
// through the firm ("CAB") asks for the bank journal its payment is posted on; a
// cancelled choice says "Aucun paiement enregistré", writes nothing and leaves the dialog
// open. The code and the amount of one already paid stay as they are.
class TIndemniteDlg : public ClaimDetailDlg
{
    Q_OBJECT

public:
    TIndemniteDlg(store::Database &db, int claimSerial, int serial, QWidget *parent = nullptr);
    QComboBox *codeBox() const { return m_code; }
    // Asks for the journal; the bank journal chooser unless replaced.
    std::function<std::optional<QString>()> chooseJournal;

protected:
    int save(const QVariantMap &values) override;

private:
    int m_claim;
    int m_serial;
    QComboBox *m_code = nullptr;
};

// "Expert" or "Réparateur": a person of the list, written on "OK".
class TExpertReparateurDlg : public ClaimDetailDlg
{
    Q_OBJECT

public:
    TExpertReparateurDlg(store::Database &db, claims::PersonList list, int serial, QWidget *parent = nullptr);

protected:
    int save(const QVariantMap &values) override;

private:
    claims::PersonList m_list;
    int m_serial;
};

// "Jounaux": the bank journals an indemnity is paid from; the account chosen, nullopt when
// cancelled.
std::optional<QString> chooseBankJournal(store::Database &db, QWidget *parent);

}  // namespace claims::ui
