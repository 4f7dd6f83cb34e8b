#pragma once

#include <QDialog>
#include <QStringList>
#include <functional>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace store {
class Database;
}

namespace claims {
class ClaimListReport;
}

namespace claims::ui {

// "Impression Sinistres" (Impression › "Sinistres..."): the period ("du" a month back,
// "au" today), the companies to print (each company of the list, greyed and unchecked when
// it has no claim), "Tout sél.", "Tout désel.", "Grouper par Compagnie", "Aperçu",
// "Imprimer", "PDF...", "Configuration" and "Fermer". "Aperçu", "Imprimer" and "PDF..."
// need a checked company; a period without claim says "Aucun sinistre pour cette période".
class TImprSinistres : public QDialog
{
    Q_OBJECT

public:
    explicit TImprSinistres(store::Database &db, QWidget *parent = nullptr);

    QLineEdit *fromBox() const { return m_from; }
    QLineEdit *toBox() const { return m_to; }
    QListWidget *companies() const { return m_companies; }
    QCheckBox *groupBox() const { return m_group; }
    QPushButton *previewButton() const { return m_preview; }
    QPushButton *printButton() const { return m_print; }
    QPushButton *pdfButton() const { return m_pdf; }

    QStringList checkedCompanies() const;
    void checkAll(bool checked);

    // What is done with the report once built (the preview, the printer or a PDF file);
    // replaced by tests.
    std::function<void(claims::ClaimListReport &)> preview;
    std::function<void(claims::ClaimListReport &)> print;
    std::function<void(claims::ClaimListReport &)> savePdf;

private:
    void updateButtons();
    void run(const std::function<void(claims::ClaimListReport &)> &output);

    store::Database &m_db;
    QLineEdit *m_from = nullptr;
    QLineEdit *m_to = nullptr;
    QListWidget *m_companies = nullptr;
    QCheckBox *m_group = nullptr;
    QPushButton *m_preview = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_pdf = nullptr;
};

}  // namespace claims::ui
