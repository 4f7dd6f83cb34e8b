#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;
class QTableView;

namespace store {
class PostalCodes;
class Table;
}

namespace reference {

// The postal-code list as a grid of "Ville" and "CP", in town order or in postal-code
// order.
class PostalCodesModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum class Order { Towns, Codes };

    explicit PostalCodesModel(const store::PostalCodes &list, QObject *parent = nullptr);

    void setOrder(Order order);
    Order order() const { return m_order; }
    int entryAt(int row) const;      // the entry (town order) shown on a row
    int rowOfEntry(int entry) const;
    void reload();                   // after the list was read again

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const store::PostalCodes &m_list;
    Order m_order = Order::Towns;
};

// "Codes postaux": "villes commençant par" and "codes postaux commençant par", a grid of
// towns and postal codes, "OK" and "Annuler"; a double-click is "OK". Kept for the run.
//
// Entering the town box empties the postal-code box and lists the towns in order;
// entering the postal-code box empties the town box and lists by postal code. Typing
// moves the grid to the first entry that begins with the text (without regard to case or
// accents), or the nearest one when none does, scrolled to the middle of the grid; an
// empty box selects the first row. When the dialog hides, the selected entry is kept for
// the caller and both boxes are emptied. "OK" needs clients access "Total".
class PostalCodesDlg : public QDialog
{
    Q_OBJECT

public:
    explicit PostalCodesDlg(const store::PostalCodes &list, QWidget *parent = nullptr);

    // What the caller puts in a box before showing; the focus then starts there.
    void presetTown(const QString &town);
    void presetCode(const QString &code);

    // The entry selected when the dialog last hid.
    QString chosenTown() const { return m_chosenTown; }
    QString chosenCode() const { return m_chosenCode; }

    QLineEdit *townEdit() const { return m_town; }
    QLineEdit *codeEdit() const { return m_code; }
    QTableView *grid() const { return m_grid; }
    QPushButton *okButton() const { return m_ok; }
    PostalCodesModel *model() const { return m_model; }
    int selectedEntry() const;   // -1 when no row is selected

    void reload();   // the list was read again

    int exec() override;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void townEntered();
    void postalCodeEntered();
    void townEdited(const QString &text);
    void postalCodeEdited(const QString &text);
    void selectRow(int row);

    const store::PostalCodes &m_list;
    PostalCodesModel *m_model = nullptr;
    QLineEdit *m_town = nullptr;
    QLineEdit *m_code = nullptr;
    QTableView *m_grid = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QString m_chosenTown;
    QString m_chosenCode;
    enum class Preset { None, Town, Code } m_preset = Preset::None;
};

// A town and postal code chosen or completed.
struct TownAndCode {
    QString town;
    QString code;
};

// What checking a town or postal code typed on a screen comes to.
struct PostalCheck {
    enum class Outcome {
        Completed,   // the town has one postal code (or the code one town): the other half
        Chosen,      // the user chose an entry in the dialog
        Declined,    // the question was answered "Non", or the dialog cancelled
    };
    Outcome outcome = Outcome::Declined;
    TownAndCode value;   // for Completed and Chosen
};

// A town typed in a box that was modified: one postal code completes the code; an
// unknown or incomplete town ("Nom de ville inconnu ou incomplet. Afficher la table des
// villes et codes postaux ?") or one with several codes ("Plusieurs CP pour cette
// ville. Afficher la table des villes et codes postaux ?") offers the dialog, opened on
// the typed town. A Completed check keeps the town as typed.
PostalCheck checkTypedTown(PostalCodesDlg &dialog, const store::PostalCodes &list, const QString &typed);
// The same for a postal code ("Code postal inconnu ou incomplet. ..." and "Plusieurs
// villes pour ce CP. ..."); a Completed check keeps the code as typed.
PostalCheck checkTypedCode(PostalCodesDlg &dialog, const store::PostalCodes &list, const QString &typed);
// Clicking "CP - Ville": the dialog on its first row; nothing when it is cancelled.
PostalCheck choosePostalEntry(PostalCodesDlg &dialog);

// The same on a record: the typed text is the field's value in the record; what comes of
// the check is written into both fields and the record posted. Returns true when the
// record was written. Nothing is written without clients access "Total".
struct AddressFields {
    QString townField;   // "VILLE" of CLIENTS, "VILLE_BQE" of BANQUES, ...
    QString codeField;   // "CODE_POSTAL", "CP_BQE", ...
};
bool checkTownField(PostalCodesDlg &dialog, const store::PostalCodes &list, store::Table &record,
                    const AddressFields &fields);
bool checkCodeField(PostalCodesDlg &dialog, const store::PostalCodes &list, store::Table &record,
                    const AddressFields &fields);
bool chooseTownAndCode(PostalCodesDlg &dialog, store::Table &record, const AddressFields &fields);

// Writes a town and postal code into a record and posts it.
void writeTownAndCode(store::Table &record, const AddressFields &fields, const TownAndCode &value);

}  // namespace reference
