#pragma once

#include <QDate>
#include <QDialog>

class QLineEdit;
class QListWidget;
class QPushButton;

namespace store {
class Database;
}

namespace ledger {

class JournalReport;

// "Impression Journaux" ("Edition des journaux..."): the journals of JOURNAL_BANQUE under
// "Journaux à prendre en compte", one ticked at a time (the first on opening); the period
// "du" … "au" (today both); "Aperçu", "Imprimer", "PDF..." and "Fermer". A period without
// lines says "Aucune écriture pour ces paramétres" and prints nothing.
class TImpJournauxBanque : public QDialog
{
    Q_OBJECT

public:
    explicit TImpJournauxBanque(store::Database &db, QWidget *parent = nullptr);

    // The journal ticked (its account), empty when none.
    QString chosenJournal() const;
    void chooseJournal(const QString &account);
    QDate from() const;
    QDate to() const;
    void setPeriod(const QDate &from, const QDate &to);

    // The report of the current choice, or null after telling the user why there is none
    // (no journal, a date that is not valid, no line in the period).
    std::unique_ptr<JournalReport> reportForChoice();

    QListWidget *journalList() const { return m_journals; }
    QLineEdit *fromEdit() const { return m_from; }
    QLineEdit *toEdit() const { return m_to; }
    QPushButton *previewButton() const { return m_preview; }
    QPushButton *printButton() const { return m_print; }
    QPushButton *pdfButton() const { return m_pdf; }

private:
    void onItemChanged(int row);
    void preview();
    void print();
    void savePdf();

    store::Database &m_db;
    QListWidget *m_journals = nullptr;
    QLineEdit *m_from = nullptr;
    QLineEdit *m_to = nullptr;
    QPushButton *m_preview = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_pdf = nullptr;
    bool m_ticking = false;
};

// "Edition des journaux..." of the `Compta` menu, and "Aperçu / Imprimer" of the journal
// screen.
void openJournalPrinting(store::Database &db, QWidget *parent);

}  // namespace ledger
