#pragma once

#include "sheets/BusinessLists.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace store {
class Database;
}

namespace sheets::ui {

// "Impression": one dialog for the twelve business lists; the menu entry chooses the kind,
// which sets the title line, the period proposed and the controls shown.
class TImpressionDlg : public QDialog
{
    Q_OBJECT

public:
    TImpressionDlg(store::Database &db, ListKind kind, QWidget *parent = nullptr, const QDate &today = QDate::currentDate());

    ListKind kind() const { return m_kind; }
    // The list asked for by the controls; the French reason in `error` when it cannot run.
    ListRequest request(QString *error) const;

    QLabel *lbTitre() const { return m_title; }
    QLineEdit *fromEdit() const { return m_from; }
    QLineEdit *toEdit() const { return m_to; }
    QLineEdit *accountEdit() const { return m_account; }
    QListWidget *companies() const { return m_companies; }
    QComboBox *introducers() const { return m_introducers; }
    QCheckBox *ignoreMonthly() const { return m_ignoreMonthly; }
    QCheckBox *ignoreDirectDebit() const { return m_ignoreDirectDebit; }
    QPushButton *previewButton() const { return m_preview; }
    QPushButton *printButton() const { return m_print; }
    QPushButton *pdfButton() const { return m_pdf; }
    QPushButton *csvButton() const { return m_csv; }

    // What "Apercu", "Imprimer", "PDF..." and "CSV..." do; false when nothing was shown or
    // written (a message said why). The report is built afresh each time.
    bool preview();
    bool print();
    bool writePdf(const QString &path);
    bool writeCsv(const QString &path);

private:
    void setAllCompanies(bool ticked);
    void updateButtons();
    // The list to print, or null after a message (bad input, nothing to print).
    std::unique_ptr<BusinessListReport> reportToPrint();

    store::Database &m_db;
    ListKind m_kind;
    QLabel *m_title = nullptr;
    QLineEdit *m_from = nullptr;
    QLineEdit *m_to = nullptr;
    QLineEdit *m_account = nullptr;
    QListWidget *m_companies = nullptr;
    QComboBox *m_introducers = nullptr;
    QCheckBox *m_ignoreMonthly = nullptr;
    QCheckBox *m_ignoreDirectDebit = nullptr;
    QPushButton *m_preview = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_pdf = nullptr;
    QPushButton *m_csv = nullptr;
};

// Opens the dialog of a kind, modally.
void openBusinessList(store::Database &db, ListKind kind, QWidget *parent);

}  // namespace sheets::ui
