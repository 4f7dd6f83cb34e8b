#pragma once

#include "reference/ui/ListWidgets.h"

#include <QDialog>
#include <functional>
#include <memory>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace store {
class Database;
class Table;
}

// The dialogs of the `Listes et codes` menu and the firm parameters. They belong to the
// administrator: each refuses to open for anybody else.

namespace reference {

// Menu entry points. Each shows its dialog modally and returns whether it was shown.
//   `Listes et codes` › "Titres possibles des clients..."
bool showClientTitles(store::Database &db, QWidget *parent = nullptr);
//   `Listes et codes` › "Liste des Produits..."; `changed` runs when the dialog closes,
//   so that the policy window re-reads its products.
bool showProducts(store::Database &db, QWidget *parent = nullptr, const std::function<void()> &changed = {});
//   `Listes et codes` › "Liste des Familles de produits..."; `changed` runs when the
//   dialog closes, so that the policy window reloads its product-family list.
bool showProductFamilies(store::Database &db, QWidget *parent = nullptr,
                         const std::function<void()> &changed = {});
//   `Listes et codes` › "Contacts des compagnies..." (and "Contacts..." of the company
//   list, on its current company).
bool showCompanyContacts(store::Database &db, QWidget *parent = nullptr, const QString &companyCode = {});
//   `Listes et codes` › "Divers Codes..."
bool showMiscCodes(store::Database &db, QWidget *parent = nullptr);
//   `Listes et codes` › "Liste Apporteurs..."
bool showIntroducers(store::Database &db, QWidget *parent = nullptr);
//   `Administration` › "Paramètres cabinet..."
bool showFirmParameters(store::Database &db, QWidget *parent = nullptr);

// A list dialog: a grid over one table, its navigator and a closing button. Escape (in
// the grid or on the button) closes it too. A row added with "+" and left empty is
// removed when the dialog closes.
class CodeListDlg : public QDialog
{
    Q_OBJECT

public:
    struct Definition {
        QString objectName;
        QString caption;
        QString database;
        QString table;
        QString order;
        QList<GridColumn> columns;
        QString closeCaption = QStringLiteral("OK");
    };

    CodeListDlg(store::Database &db, const Definition &definition, QWidget *parent = nullptr);
    ~CodeListDlg() override;

    // Refuses, with a message, anybody but an administrator.
    int exec() override;
    void done(int result) override;

    store::Table &table() const { return *m_table; }
    RecordGrid *grid() const { return m_grid; }
    Navigator *navigator() const { return m_navigator; }
    QPushButton *closeButton() const { return m_close; }

    std::function<void()> onClosed;

    static CodeListDlg *clientTitles(store::Database &db, QWidget *parent = nullptr);
    static CodeListDlg *products(store::Database &db, QWidget *parent = nullptr);
    static CodeListDlg *productFamilies(store::Database &db, QWidget *parent = nullptr);
    static CodeListDlg *miscCodes(store::Database &db, QWidget *parent = nullptr);
    static CodeListDlg *introducers(store::Database &db, QWidget *parent = nullptr);

private:
    std::unique_ptr<store::Table> m_table;
    RecordGrid *m_grid = nullptr;
    Navigator *m_navigator = nullptr;
    QPushButton *m_close = nullptr;
};

// "Contacts des compagnies": the company shown (its name; a navigator moves among the
// companies), a grid of its contacts, boxes for the current contact (written as each is
// left), "+" and "-" for contacts, and "Sortie".
class CompanyContactsDlg : public QDialog
{
    Q_OBJECT

public:
    CompanyContactsDlg(store::Database &db, const QString &companyCode = {}, QWidget *parent = nullptr);
    ~CompanyContactsDlg() override;

    int exec() override;
    void done(int result) override;

    store::Table &companies() const { return *m_companies; }
    store::Table &contacts() const { return *m_contacts; }
    QLineEdit *companyName() const { return m_companyName; }
    RecordGrid *grid() const { return m_grid; }
    Navigator *companyNavigator() const { return m_companyNavigator; }
    Navigator *contactNavigator() const { return m_contactNavigator; }
    QLineEdit *box(const QString &field) const;
    QPlainTextEdit *notes() const { return m_notes; }

private:
    void showCompany();

    std::unique_ptr<store::Table> m_companies;
    std::unique_ptr<store::Table> m_contacts;
    FieldBinder *m_binder = nullptr;
    QLineEdit *m_companyName = nullptr;
    RecordGrid *m_grid = nullptr;
    Navigator *m_companyNavigator = nullptr;
    Navigator *m_contactNavigator = nullptr;
    QHash<QString, QLineEdit *> m_boxes;
    QPlainTextEdit *m_notes = nullptr;
};

// "Paramètres du Cabinet": the firm's identity and payment delay, edited in place.
// "Valider" posts a pending change, "Annuler" (or closing the window) drops it. The row
// is never added here: without it the boxes stay disabled.
class FirmParametersDlg : public QDialog
{
    Q_OBJECT

public:
    explicit FirmParametersDlg(store::Database &db, QWidget *parent = nullptr);
    ~FirmParametersDlg() override;

    int exec() override;
    void done(int result) override;

    store::Table &firm() const { return *m_firm; }
    QLineEdit *box(const QString &field) const { return m_boxes.value(field); }
    QPushButton *validateButton() const { return m_validate; }
    QPushButton *cancelButton() const { return m_cancel; }

private:
    void validateClicked();

    std::unique_ptr<store::Table> m_firm;
    FieldBinder *m_binder = nullptr;
    QHash<QString, QLineEdit *> m_boxes;
    QPushButton *m_validate = nullptr;
    QPushButton *m_cancel = nullptr;
};

}  // namespace reference
