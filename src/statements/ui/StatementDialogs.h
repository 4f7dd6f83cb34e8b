#pragma once

#include "statements/Statements.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableView;

namespace printing {
class Report;
}
namespace store {
class Database;
}

namespace statements::ui {

// How the screens print: preview one copy, print several. The defaults are the preview
// dialog and the printer; tests put a PDF file in their place.
struct ReportOutput {
    std::function<void(printing::Report &, QWidget *)> preview;
    // Returns whether the copies were printed.
    std::function<bool(printing::Report &, const QStringList &copies, QWidget *)> printCopies;
    std::function<void(QWidget *)> setUpPrinter;
    static ReportOutput standard();
};

// The receipts of a grid: the main grid of the payable receipts, a statement list (with
// its "Suppr" column) or a settled statement.
class StatementLinesModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Serial, Policy, Code, Company, Due, Entrusted, Nom, Prenom, Premium, Commission, Net, PaidOn, Ticked,
                  ColumnCount };

    explicit StatementLinesModel(bool withTicks, QObject *parent = nullptr);
    void setLines(std::vector<StatementLine> lines);
    const std::vector<StatementLine> &lines() const { return m_lines; }
    std::vector<StatementLine> &lines() { return m_lines; }
    void refresh();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

private:
    bool m_withTicks;
    std::vector<StatementLine> m_lines;
};

// The five sort buttons above the grids ("N° Série", "N° Police", "Echéance", "Nom",
// "Date Regl."), named sortSerial, sortPolicy, sortDue, sortName, sortPaidOn.
QWidget *sortButtons(QWidget *parent, const std::function<void(StatementOrder)> &sort);

// "Date du bordereau": one date typed through the mask, today proposed.
class TDateBordDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TDateBordDlg(QWidget *parent = nullptr);
    QDate date() const;
    QLineEdit *edit() const { return m_edit; }

private:
    void accept() override;
    QLineEdit *m_edit;
};

// "Chèques": the cheque loop, one cheque per "OK".
class TChequesBordCieDlg : public QDialog
{
    Q_OBJECT
public:
    TChequesBordCieDlg(store::Database &db, store::Money amount, QWidget *parent = nullptr);
    std::vector<Cheque> cheques() const { return m_loop.cheques(); }
    QLineEdit *amountEdit() const { return m_amount; }
    QLineEdit *numberEdit() const { return m_number; }
    QComboBox *bankCombo() const { return m_bank; }

private:
    void ok();
    void showPosition();
    ChequeLoop m_loop;
    QLabel *m_amountLabel;
    QLabel *m_numberLabel;
    QLineEdit *m_amount;
    QLineEdit *m_number;
    QComboBox *m_bank;
};

// "Impression du bordereau": "Aperçu" (the CABINET copy), "Imprimer" (CABINET then
// COMPAGNIE), "Configuration", and, before the settlement, "Continuer" and "Annuler".
class TImprBordereauDlg : public QDialog
{
    Q_OBJECT
public:
    TImprBordereauDlg(printing::Report &report, bool withContinue, const ReportOutput &output, QWidget *parent = nullptr);

private:
    printing::Report &m_report;
    ReportOutput m_output;
};

// "Sélection manuelle de quittances".
class TAjoutManQitBordCieDlg : public QDialog
{
    Q_OBJECT
public:
    TAjoutManQitBordCieDlg(store::Database &db, const std::vector<StatementLine> &selected, QString chosenCompany,
                           QWidget *parent = nullptr);
    QList<int> numbers() const { return m_numbers; }

private:
    void add();
    void remove();
    void validate();
    store::Database &m_db;
    const std::vector<StatementLine> &m_selected;
    QString m_company;
    QList<int> m_numbers;
    QLineEdit *m_serial;
    QListWidget *m_list;
};

// "Choix du type de quittance".
class TChoixTypeQitBordCieDlg : public QDialog
{
    Q_OBJECT
public:
    TChoixTypeQitBordCieDlg(store::Database &db, QWidget *parent = nullptr);
    bool byCompany() const;
    CompanyChoice choice() const;

private:
    void accept() override;
    QRadioButton *m_byReceipt;
    QRadioButton *m_byCompany;
    QComboBox *m_company;
    QLineEdit *m_dueFrom;
    QLineEdit *m_dueTo;
    QLineEdit *m_paidUntil;
    QRadioButton *m_term;
    QRadioButton *m_cash;
    QRadioButton *m_any;
};

// "Bordereaux compagnie sélectionnés": the statement list and its settlement.
class TBordereauxCieSelDlg : public QDialog
{
    Q_OBJECT
public:
    TBordereauxCieSelDlg(store::Database &db, std::vector<StatementLine> lines, QString chosenCompany,
                         const ReportOutput &output, QWidget *parent = nullptr);
    StatementLinesModel *model() const { return m_model; }
    QTableView *grid() const { return m_grid; }
    QLabel *totalsLabel() const { return m_totals; }
    // "Régler ce bordereau", from the first question to "Règlement effectué.".
    void settle();

private:
    void showTotals();
    void removeTicked();
    void addManually();
    store::Database &m_db;
    QString m_company;
    ReportOutput m_output;
    StatementLinesModel *m_model;
    QTableView *m_grid;
    QLabel *m_totals;
};

// "Bordereaux Compagnie": the receipts payable to their company.
class TBordereauxCieDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TBordereauxCieDlg(store::Database &db, QWidget *parent = nullptr);
    ReportOutput output = ReportOutput::standard();
    StatementLinesModel *model() const { return m_model; }
    void reload();

private:
    void printList();
    void makeStatement();
    void settledStatements();
    store::Database &m_db;
    StatementOrder m_order = StatementOrder::Serial;
    StatementLinesModel *m_model;
    QTableView *m_grid;
};

// "Bordereaux Réglés": the settled statements, their receipts, their reprint.
class TBdxReglesDlg : public QDialog
{
    Q_OBJECT
public:
    TBdxReglesDlg(store::Database &db, const ReportOutput &output, QWidget *parent = nullptr);
    bool goTo(int number);
    int currentNumber() const;
    StatementLinesModel *model() const { return m_model; }
    QLabel *titleLabel() const { return m_title; }

private:
    void show(int index);
    void search();
    store::Database &m_db;
    ReportOutput m_output;
    std::vector<SettledStatement> m_statements;
    int m_index = -1;
    StatementOrder m_order = StatementOrder::Serial;
    StatementLinesModel *m_model;
    QLabel *m_title;
    QLabel *m_totals;
    QLineEdit *m_number;
};

// Opens "Bordereaux Compagnie".
void openInsurerStatements(store::Database &db, QWidget *parent);

}  // namespace statements::ui
