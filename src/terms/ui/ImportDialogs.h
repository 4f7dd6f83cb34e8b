#pragma once

#include "terms/TermImport.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <functional>

class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableView;

namespace store {
class Database;
}

// The screens of the import of an insurer's term file: the choice of its description,
// then the lines read, to tick and import into the month's run.

namespace terms::ui {

// "Terme Compagnie": the descriptions of the folder "desc/" of the data root.
class TImportTermeCieDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TImportTermeCieDlg(const QString &dataRoot, QWidget *parent = nullptr);
    QString selectedDescription() const;

    QListWidget *ListeDesc = nullptr;
    QLabel *LabelVide = nullptr;   // shown when the folder holds no description
    QPushButton *ButtonOk = nullptr;
    QPushButton *ButtonAnnuler = nullptr;
};

// The import lines as a grid; the column S is a check box, refused on a line in error.
class ImportLinesModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Policy, NetPremium, Premium, Commission, Bonus, Index, Ticked, Fraction, Name, ColumnCount };
    explicit ImportLinesModel(QObject *parent = nullptr) : QAbstractTableModel(parent) {}

    void setLines(const QList<ImportLine> &lines);
    const QList<ImportLine> &lines() const { return m_lines; }
    void sortOn(Column column);
    void tickAll(bool ticked);

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_lines.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : ColumnCount; }
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

private:
    QList<ImportLine> m_lines;
};

// "Importation Terme": the lines read, nine sort orders, the ticks, the listing and the
// import into the run.
class TImportQuittancementDlg : public QDialog
{
    Q_OBJECT

public:
    TImportQuittancementDlg(store::Database &db, const RunMonth &month, const QList<ImportLine> &lines,
                            QWidget *parent = nullptr);

    ImportLinesModel *model() const { return m_model; }
    QTableView *grid() const { return m_grid; }
    // The outcome of the last "Importer"; nothing before.
    const std::optional<ImportResult> &importResult() const { return m_result; }

    // Double click on a line: the policy in the main window.
    std::function<void(const QString &policy)> showPolicy;
    // "Quelles quittances voulez-vous imprimer ?": 0 all, 1 ticked, 2 unticked, 3 cancel.
    std::function<int()> askListing;
    // Shows a report (preview by default).
    std::function<void(printing::Report &)> showReport;
    // Error and information boxes (message boxes by default).
    std::function<void(const QString &title, const QString &message)> showError;
    std::function<void(const QString &title, const QString &message)> showInformation;

    QList<QRadioButton *> sortButtons;   // NUM_POLICE ... FRAC
    QPushButton *ButtonToutCocher = nullptr;
    QPushButton *ButtonToutDecocher = nullptr;
    QPushButton *ButtonImprimer = nullptr;
    QPushButton *ButtonImporter = nullptr;
    QPushButton *ButtonAnnuler = nullptr;

    void ButtonImprimerClick();
    void ButtonImporterClick();

private:
    store::Database &m_db;
    RunMonth m_month;
    ImportLinesModel *m_model;
    QTableView *m_grid;
    std::optional<ImportResult> m_result;
};

// What "Importation..." of the run screen does: the description, the file, the lines,
// the import. `chooseFile` gives the term file's path (empty: cancelled). True when
// something was imported.
bool importTermFile(store::Database &db, const RunMonth &month, QWidget *parent,
                    const std::function<QString()> &chooseFile, const std::function<void(const QString &)> &showPolicy);

}  // namespace terms::ui
