#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace store {
class Database;
}

namespace clients::ui {

class TextRowsModel;

// "Résultats de la recherche": the count ("12 clients trouvés") and a read-only grid of
// the rows found. "OK" or a double click chooses the row; "Annuler" goes back.
class SearchResultsDlg : public QDialog
{
    Q_OBJECT

public:
    explicit SearchResultsDlg(QWidget *parent = nullptr);

    void setResults(const QString &countText, const QStringList &headers, const QList<QStringList> &rows);
    // The row chosen once the dialog was accepted (-1 otherwise).
    int chosenRow() const { return m_chosen; }

    QTableView *grid() const { return m_grid; }
    QLabel *countLabel() const { return m_count; }
    QPushButton *okButton() const { return m_ok; }

public Q_SLOTS:
    void accept() override;

private:
    TextRowsModel *m_model = nullptr;
    QTableView *m_grid = nullptr;
    QLabel *m_count = nullptr;
    QPushButton *m_ok = nullptr;
    int m_chosen = -1;
};

// What the two "Recherche avancée" dialogs share: "Remplissez un ou plusieurs des
// champs :", the boxes, the note "* : commençant par", "OK", "Annuler" and "Dernière
// rech.". "OK" with every box empty closes the dialog without searching. A search
// without result says why and keeps the dialog open; one result is chosen at once;
// several open "Résultats de la recherche". "Dernière rech." (enabled after a successful
// search) chooses the last single result again, or shows the last results again.
//
// The dialog lives as long as the main window, so that "Dernière rech." finds the last
// search the next time it opens.
class AdvancedSearchDlg : public QDialog
{
    Q_OBJECT

public:
    // The key of the row chosen (a client number or a policy number) and the sort order
    // to apply with it (empty: leave the order as it is); empty once the dialog closes
    // without a choice.
    QString chosenKey() const { return m_chosenKey; }
    QString chosenOrder() const { return m_chosenOrder; }

    QLineEdit *box(int index) const { return m_boxes.value(index); }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *lastSearchButton() const { return m_last; }
    SearchResultsDlg *resultsDialog() const { return m_results; }

    // Opens with every box empty but `index`, which holds `text` (the simple search's
    // text), and the focus where the dialog puts it.
    void prefill(int index, const QString &text);
    // Shows the dialog modally; true when a row was chosen.
    bool choose();

public Q_SLOTS:
    void search();       // "OK"
    void lastSearch();   // "Dernière rech."

protected:
    struct Outcome {
        QList<QStringList> rows;   // as the results grid shows them
        QStringList keys;          // one per row
        QString message;           // why nothing was found
        QString order;
    };

    AdvancedSearchDlg(store::Database &db, const QStringList &captions, const QStringList &names, int firstFocus,
                      QWidget *parent);
    store::Database &database() const { return m_db; }
    QString text(int index) const;

    virtual Outcome run() = 0;
    virtual QString countText(int count) const = 0;
    virtual QStringList headers() const = 0;

    void showEvent(QShowEvent *event) override;

private:
    bool chooseFrom(const Outcome &outcome, bool applyOrder);

    store::Database &m_db;
    QList<QLineEdit *> m_boxes;
    int m_firstFocus = 0;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_last = nullptr;
    SearchResultsDlg *m_results = nullptr;
    Outcome m_lastOutcome;
    QString m_chosenKey;
    QString m_chosenOrder;
};

// The client search: "Nom*", "N° de client", "Ville*", "C.P. / dép.", "Profession*",
// "N° de Police", "Risque de police", "Adresse 1*", "Adresse 2*"; the focus starts in
// "Nom*". The key chosen is a client number.
class AdvancedClientSearchDlg : public AdvancedSearchDlg
{
    Q_OBJECT

public:
    enum Box { Name, ClientNumber, Town, PostalCode, Profession, PolicyNumber, Risk, Address1, Address2 };

    explicit AdvancedClientSearchDlg(store::Database &db, QWidget *parent = nullptr);

    // The box the simple search's field names ("Nom client", "N° client", "N° police",
    // "Risque"); Name for another.
    static Box boxOfSearchField(const QString &field);

protected:
    Outcome run() override;
    QString countText(int count) const override;
    QStringList headers() const override;
};

// The policy search: "Nom*", "N° de client", "Code apporteur", "N° de police", "Code
// compagnie", "Famille de produit", "N° de produit", "Risque*"; the focus starts in
// "N° de police". The key chosen is a policy number.
class AdvancedPolicySearchDlg : public AdvancedSearchDlg
{
    Q_OBJECT

public:
    enum Box { Name, ClientNumber, Introducer, PolicyNumber, Company, ProductFamily, Product, Risk };

    explicit AdvancedPolicySearchDlg(store::Database &db, QWidget *parent = nullptr);

    static Box boxOfSearchField(const QString &field);

protected:
    Outcome run() override;
    QString countText(int count) const override;
    QStringList headers() const override;
};

}  // namespace clients::ui
