#pragma once

#include "terms/TermRun.h"

#include <QAbstractTableModel>
#include <QDialog>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QRadioButton;
class QTableView;

namespace store {
class Database;
}

namespace terms::ui {

class TRechQuitermDlg;

// The lines still to validate of a run, as the grid shows them. Editing a cell saves the
// line at once (saveLine: the company net and the rise recomputed, a new premium ticks the
// line); a refused save is reported through `onError` and the line shows what is stored.
class TermLinesModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { Policy, Company, Nom, Prenom, NetPremium, Premium, Commission, Bonus, Index, Ticked, Account, Rise,
                  ColumnCount };

    explicit TermLinesModel(store::Database &db, QObject *parent = nullptr);

    void load(const RunMonth &month, GridOrder order);
    void clear();
    void setEditable(bool editable) { m_editable = editable; }
    bool isEditable() const { return m_editable; }
    const TermLine &line(int row) const { return m_lines.at(row); }
    int rowOfLine(int id) const;

    std::function<void(const QString &message)> onError;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

private:
    store::Database &m_db;
    RunMonth m_month;
    QList<TermLine> m_lines;
    bool m_editable = false;
};

// "Quittancement terme": the month's run, its grid and every command of the run.
class TQuittancementDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TQuittancementDlg(store::Database &db, QWidget *parent = nullptr);
    ~TQuittancementDlg() override;

    // Opens a run without the date dialog (what "l'ouvrir pour modification/impression"
    // does); false when it does not exist.
    bool openMonth(const RunMonth &month);
    std::optional<RunMonth> month() const { return m_month; }

    // "-> fichier police" and the double clicks of the error journal.
    std::function<void(const QString &policy)> showPolicy;
    // The term file to import ("Fichier d'importation"); a file dialog when not set.
    std::function<QString()> chooseImportFile;
    // Today, for the date dialog's proposal.
    QDate today = QDate::currentDate();

    TermLinesModel *model() const { return m_model; }
    QTableView *grid() const { return m_grid; }
    QLabel *previousPremiumLabel() const { return m_previousPremium; }
    TRechQuitermDlg *searchDialog() const { return m_search; }

    QRadioButton *RadioButtonPol = nullptr;
    QRadioButton *RadioButtonCie = nullptr;
    QRadioButton *RadioButtonNCpt = nullptr;
    QRadioButton *RadioButtonNom = nullptr;
    QRadioButton *RadioButtonPourcenAugm = nullptr;
    QPushButton *ButtonCreationQT = nullptr;
    QPushButton *ButtonModification = nullptr;
    QPushButton *ButtonAjoutPolice = nullptr;
    QPushButton *ButtonImpression = nullptr;
    QPushButton *ButtonJErreurs = nullptr;
    QPushButton *ButtonRapportQit = nullptr;
    QPushButton *ButtonValidation = nullptr;
    QPushButton *ButtonRecherche = nullptr;
    QPushButton *ButtonImportQuittancement = nullptr;
    QPushButton *btChangeIndice = nullptr;
    QPushButton *ButtonFermer = nullptr;

    void ButtonCreationQTClick();
    void ButtonModificationClick();
    void ButtonAjoutPoliceClick();
    void ButtonImpressionClick();
    void ButtonJErreursClick();
    void ButtonRapportQitClick();
    void ButtonValidationClick();
    void ButtonRechercheClick();
    void ButtonImportQuittancementClick();
    void btChangeIndiceClick();

private:
    void setRunButtonsEnabled(bool enabled);
    GridOrder order() const;
    void reload(int keepLine = 0);
    void currentLineChanged();
    void goToLine(int id);
    bool locate(int mode, const QString &text, bool nearest);

    store::Database &m_db;
    std::optional<RunMonth> m_month;
    TermLinesModel *m_model;
    QTableView *m_grid;
    QLabel *m_previousPremium;
    TRechQuitermDlg *m_search = nullptr;
};

// Opens the screen (menu "Compta", "Quittancement terme..."), modal.
void openTermInvoicing(store::Database &db, QWidget *parent, const std::function<void(const QString &)> &showPolicy);

}  // namespace terms::ui
