#pragma once

#include "ledger/LedgerStatements.h"

#include <QDialog>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace store {
class Database;
}

namespace ledger {

// "Edition Balance", "Edition Grand Livre", "Edition Journal Général" and "Edition Journal
// Général Synthétique": one dialog in four modes. "du" and "au" (1 January of this year and
// today), "Num Compte :" (general ledger only), "Détailler le 411 Collectif" (balance
// only), "Avec les numéros de série" (ledger and journal), "Aperçu", "Imprimer", "PDF...",
// "Fermer".
class TImpGdLivreBalance : public QDialog
{
    Q_OBJECT

public:
    TImpGdLivreBalance(store::Database &db, StatementMode mode, QWidget *parent = nullptr);

    StatementMode mode() const { return m_mode; }
    // The request of the fields as they are (dates invalid when not readable).
    StatementRequest request() const;

    // The report of the request, or null after saying why there is none: a date that is
    // not valid, lines on unknown accounts the user chose not to ignore (balance), no line
    // for these parameters.
    std::unique_ptr<printing::Report> reportForRequest();

    QLineEdit *fromEdit() const { return m_from; }
    QLineEdit *toEdit() const { return m_to; }
    QLineEdit *accountEdit() const { return m_account; }
    QCheckBox *detailBox() const { return m_detail; }
    QCheckBox *serialsBox() const { return m_serials; }
    QPushButton *previewButton() const { return m_preview; }
    QPushButton *printButton() const { return m_print; }
    QPushButton *pdfButton() const { return m_pdf; }

private:
    void checkDate(QLineEdit *edit);

    store::Database &m_db;
    StatementMode m_mode;
    QLineEdit *m_from = nullptr;
    QLineEdit *m_to = nullptr;
    QLineEdit *m_account = nullptr;
    QCheckBox *m_detail = nullptr;
    QCheckBox *m_serials = nullptr;
    QPushButton *m_preview = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_pdf = nullptr;
};

void openLedgerPrinting(store::Database &db, StatementMode mode, QWidget *parent);

}  // namespace ledger
