#pragma once

#include "terms/TermReports.h"
#include "terms/TermRun.h"

#include <QDialog>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace store {
class Database;
}

// The small dialogs of the term run screen. Each asks; the screen then calls the routine.

namespace terms::ui {

// "Date du quittancement terme désiré": the month and year, and for a month already
// prepared what to do with it.
class TDateQitDlg : public QDialog
{
    Q_OBJECT

public:
    enum class Choice { Create, Open, Enrich, Reinitialise };

    TDateQitDlg(store::Database &db, const QDate &today, QWidget *parent = nullptr);

    RunMonth month() const;
    Choice choice() const;

    QLineEdit *EditMois = nullptr;
    QLineEdit *EditAnnee = nullptr;
    QRadioButton *RadioButtonOuvrir = nullptr;
    QRadioButton *RadioButtonEnrichir = nullptr;
    QRadioButton *RadioButtonReinitialiser = nullptr;
    QPushButton *ButtonValider = nullptr;

public Q_SLOTS:
    void accept() override;

private:
    void update();

    store::Database &m_db;
    QWidget *m_existing = nullptr;   // the three choices, shown for a month already prepared
    QLabel *m_warning = nullptr;
    bool m_exists = false;           // the month shown has a run already
};

// A four-column check list of the companies of CIES in code order, with "Tout
// sélectionner" / "Tout déselectionner" (ticking the enabled entries only) and a confirm
// button enabled while an enabled entry is ticked. The company, validation and print
// dialogs are made of it.
class CompanyCheckList : public QWidget
{
    Q_OBJECT

public:
    CompanyCheckList(const QStringList &codes, const QString &selectAll, const QString &selectNone,
                     QWidget *parent = nullptr);
    // Each entry: enabled or greyed, ticked or not.
    void setState(const QString &code, bool enabled, bool ticked);
    QStringList tickedEnabled() const;
    QCheckBox *box(const QString &code) const;
    bool anyEnabledTicked() const { return !tickedEnabled().isEmpty(); }

Q_SIGNALS:
    void changed();

private:
    QList<QCheckBox *> m_boxes;
};

// "Compagnies à quittancer": for a new run every company ticked; for an enrichment the
// companies already in the run ticked and greyed.
class TCiesQitDlg : public QDialog
{
    Q_OBJECT

public:
    TCiesQitDlg(const QStringList &companies, const QStringList &present, QWidget *parent = nullptr);
    QStringList chosen() const { return m_list->tickedEnabled(); }
    CompanyCheckList *list() const { return m_list; }
    QPushButton *ButtonValider = nullptr;

private:
    CompanyCheckList *m_list;
};

// "Choix des compagnies pour la validation": the companies with ticked lines to validate,
// unticked; the others greyed, ticked when some of their lines are validated.
class TCiesValidationDlg : public QDialog
{
    Q_OBJECT

public:
    TCiesValidationDlg(const QStringList &companies, const QStringList &toValidate, const QStringList &validated,
                       QWidget *parent = nullptr);
    QStringList chosen() const { return m_list->tickedEnabled(); }
    CompanyCheckList *list() const { return m_list; }
    QPushButton *ButtonValider = nullptr;

private:
    CompanyCheckList *m_list;
};

// "Impression du quittancement terme de MM/YYYY": ticked or unticked lines, the rise
// filter, the companies having such lines; "Aperçu" and "Imprimer".
class TImprQitDlg : public QDialog
{
    Q_OBJECT

public:
    TImprQitDlg(store::Database &db, const RunMonth &month, QWidget *parent = nullptr);
    LineSelection selection() const;

    QRadioButton *RadioButtonCochees = nullptr;
    QRadioButton *RadioButtonNonCochees = nullptr;
    QCheckBox *CheckBoxAugm = nullptr;
    QLineEdit *EditPourcent = nullptr;
    QPushButton *ButtonApercu = nullptr;
    QPushButton *ButtonImprimer = nullptr;
    CompanyCheckList *list() const { return m_list; }

private:
    void refreshCompanies();
    void print(bool preview);

    store::Database &m_db;
    RunMonth m_month;
    QStringList m_companies;
    CompanyCheckList *m_list = nullptr;
};

// "Ajout manuel d'une police".
class TAjoutPolQitDlg : public QDialog
{
    Q_OBJECT

public:
    TAjoutPolQitDlg(store::Database &db, const RunMonth &month, QWidget *parent = nullptr);

    QLineEdit *EditNomPol = nullptr;
    QLabel *LabelMessage = nullptr;
    QLabel *LabelDetails = nullptr;
    QPushButton *ButtonValider = nullptr;
    QPushButton *ButtonFichierPolice = nullptr;

    AdditionVerdict verdict() const { return m_verdict; }
    // "-> fichier police": the main window shows the policy.
    std::function<void(const QString &policy)> showPolicy;

private:
    void check();

    store::Database &m_db;
    RunMonth m_month;
    AdditionVerdict m_verdict;
};

// "Rapport de quittancement terme du mois de MM/YYYY".
class TRapportQitDlg : public QDialog
{
    Q_OBJECT

public:
    TRapportQitDlg(const RunReport &report, const RunMonth &month, QWidget *parent = nullptr);
    QTableWidget *table() const { return m_table; }

private:
    QTableWidget *m_table;
};

// "Journal d'erreurs du quittancement terme de MM/YYYY": the policies left out, and those
// taken with a wrong next-term date; a double click shows the policy.
class TJErreurQitDlg : public QDialog
{
    Q_OBJECT

public:
    TJErreurQitDlg(store::Database &db, const RunMonth &month, QWidget *parent = nullptr);
    QTableWidget *errors() const { return m_errors; }
    QTableWidget *warnings() const { return m_warnings; }
    std::function<void(const QString &policy)> showPolicy;

private:
    store::Database &m_db;
    RunMonth m_month;
    QTableWidget *m_errors;
    QTableWidget *m_warnings;
};

// "Recherche d'enregistrement du quiterme": locates a grid line by policy, client number
// or name at each keystroke.
class TRechQuitermDlg : public QDialog
{
    Q_OBJECT

public:
    enum class Mode { Policy, Client, Name };
    explicit TRechQuitermDlg(QWidget *parent = nullptr);

    QRadioButton *RadioButtonPolice = nullptr;
    QRadioButton *RadioButtonClient = nullptr;
    QRadioButton *RadioButtonNom = nullptr;
    QLineEdit *EditRech = nullptr;
    QPushButton *ButtonPlusProche = nullptr;

    // Asked at each keystroke: the mode, the text, whether the nearest name will do;
    // true when a line was found (the window then hides).
    std::function<bool(Mode mode, const QString &text, bool nearest)> locate;
    // Called when the mode changes (the grid sorts on the same field).
    std::function<void(Mode mode)> modeChanged;

    Mode mode() const;

private:
    void search(bool nearest);
};

}  // namespace terms::ui
