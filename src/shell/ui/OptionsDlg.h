#pragma once

#include "firm/Configuration.h"

#include <QComboBox>
#include <QDialog>
#include <QHash>
#include <QObject>
#include <functional>

class QCheckBox;
class QFrame;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

namespace store {
class Database;
}

namespace shell {

// ---- What the main window calls -----------------------------------------------------

// Outils › "&Options...": the current user's colours and options. Every logged-in user.
void showOptionsDialog(store::Database &db, QWidget *parent);

// Compta › "Tolérance paiement...": asks for the new payment tolerance and stores it.
// Users with accounting "Total" only (as the Compta menu); anybody else is told so.
void editPaymentTolerance(store::Database &db, QWidget *parent);

// Listes et codes › "Labels Polices/Ecran +...": the captions of the policies' free fields
// per product family. Administrators only. True when captions were saved.
bool showPolicyLabelsDialog(store::Database &db, QWidget *parent);

// After the login and after each change of user: reads the user's colours, makes them the
// scheme in force and colours every form; announces the user's options.
void applyUserColourScheme(store::Database &db);

// What the screens learn when the options or captions change (the policy window shows or
// hides its commission field, and reads its captions again).
class OptionsEvents : public QObject
{
    Q_OBJECT

Q_SIGNALS:
    void userOptionsChanged(const firm::UserOptions &options);
    void policyLabelsChanged();
};
OptionsEvents &optionsEvents();

// How these dialogs report an error. The default shows the program's message dialog;
// tests put a recorder in its place.
struct OptionsPrompts {
    static std::function<void(QWidget *parent, const QString &message)> error;
};

// ---- The dialogs --------------------------------------------------------------------------

// A list of named colours, the desktop's system colours among them, and "Autre couleur..."
// for any other. Each entry stands for the integer stored in Couleurs.
class ColourPicker : public QComboBox
{
    Q_OBJECT

public:
    explicit ColourPicker(QWidget *parent = nullptr);

    // Selects the entry of a stored value, adding a "Personnalisée" entry for a colour
    // that has no name.
    void setColourCode(std::int64_t code);
    std::int64_t colourCode() const;
    QColor colour() const { return firm::colourFromCode(colourCode()); }

    // The named entries: caption and stored value.
    struct Named {
        QString caption;
        std::int64_t code;
    };
    static const QList<Named> &namedColours();

Q_SIGNALS:
    void colourCodeChanged(std::int64_t code);

private:
    void entryChosen(int index);
    int customIndex() const;

    int m_otherIndex = -1;     // "Autre couleur..."
    int m_lastIndex = -1;      // the entry chosen before "Autre couleur..."
};

// "Options": page "Couleurs" (ten colour pickers and a sample of the scheme) and page
// "Divers" (commission always visible, tolerance of the similar-name check, signature).
// "OK" and "Appliquer" write the colours and the options in one transaction and colour
// every form; "OK" then closes. "Annuler" (or Escape) puts back what the tables hold and
// closes.
class OptionsDlg : public QDialog
{
    Q_OBJECT

public:
    OptionsDlg(store::Database &db, int userNumber, QWidget *parent = nullptr);

    // Shows what the tables hold for the user.
    void loadFromTables();

    ColourPicker *colourPicker(firm::SchemeColour which) const { return m_pickers[size_t(which)]; }
    firm::ColourCodes chosenColourCodes() const;
    firm::UserOptions chosenOptions() const;

    QTabWidget *pages() const { return m_pages; }
    QCheckBox *commissionVisibleBox() const { return m_commissionVisible; }
    QSpinBox *nameToleranceBox() const { return m_nameTolerance; }
    QPlainTextEdit *signatureMemo() const { return m_signature; }
    QFrame *sample() const { return m_sample; }

public Q_SLOTS:
    void reject() override;

private:
    QWidget *buildColoursPage();
    QWidget *buildDiversPage();
    QFrame *buildSample();
    void refreshSample();
    bool writeAndApply();
    void okClicked();
    void applyClicked();

    store::Database &m_db;
    int m_userNumber;
    firm::UserOptions m_loaded;
    std::array<ColourPicker *, firm::SchemeColourCount> m_pickers{};
    QTabWidget *m_pages = nullptr;
    QCheckBox *m_commissionVisible = nullptr;
    QSpinBox *m_nameTolerance = nullptr;
    QPlainTextEdit *m_signature = nullptr;
    QFrame *m_sample = nullptr;
    QTableWidget *m_sampleGrid = nullptr;
    QHash<int, QFrame *> m_sampleWindows;   // firm::SchemeColour → swatch
};

// "Labels Polices/Ecran +": a product family and the captions of its 25 free fields. The
// changes made to several families are written together by "OK".
class PolicyLabelsDlg : public QDialog
{
    Q_OBJECT

public:
    explicit PolicyLabelsDlg(store::Database &db, QWidget *parent = nullptr);

    QComboBox *familyBox() const { return m_family; }
    QLineEdit *captionEdit(const QString &field) const { return m_edits.value(field); }

    // Writes every family's captions; false (the dialog stays open) when it failed.
    bool save();

private:
    void familyChosen(int index);
    void keepEdits();
    void okClicked();

    store::Database &m_db;
    QComboBox *m_family = nullptr;
    QHash<QString, QLineEdit *> m_edits;
    QHash<QString, firm::PolicyLabels> m_read;      // as the table held them, by family
    QHash<QString, firm::PolicyLabels> m_pending;   // as edited, by family
    QString m_shownFamily;
};

}  // namespace shell
