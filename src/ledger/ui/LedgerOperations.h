#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace store {
class Database;
}

// The operations of the books that ask their questions in turn: "Annuler une écriture...",
// "Clôture anuelle...", and the export of the year's entries.
namespace ledger {

// Asks the serial number, shows the entry and asks twice, then cancels the entry. True
// when an entry was cancelled.
bool runEntryCancellation(store::Database &db, QWidget *parent);

// Asks for the closing and the year, lists what stops it or asks the last confirmation,
// then closes the year. True when a year was closed.
bool runYearClosing(store::Database &db, QWidget *parent);

// "Export FEC": the year, the firm's SIREN (stored when changed), the folder; "Exporter"
// writes the file named after the SIREN and the closing date.
class TExportFecDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TExportFecDlg(store::Database &db, QWidget *parent = nullptr);

    QSpinBox *yearBox() const { return m_year; }
    QLineEdit *sirenEdit() const { return m_siren; }
    QLineEdit *folderEdit() const { return m_folder; }
    QPushButton *exportButton() const { return m_export; }
    // The file written last, empty before.
    QString writtenFile() const { return m_written; }

private:
    void exportYear();

    store::Database &m_db;
    QSpinBox *m_year = nullptr;
    QLineEdit *m_siren = nullptr;
    QLineEdit *m_folder = nullptr;
    QPushButton *m_export = nullptr;
    QString m_written;
};

}  // namespace ledger
