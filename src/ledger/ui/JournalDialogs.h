#pragma once

#include "ledger/JournalEntries.h"

#include <QDialog>
#include <QWidget>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace store {
class Database;
}

namespace ledger::ui {

// A list of journals to pick one from ("ListeJournaux": "N° Compte", "Lib1"); a double
// click or "OK" accepts. Two texts are in use: the bank journal menu's ("Journaux",
// "Veuillez sélectionner un journal :") and the payment screens' smaller list ("Jounaux",
// "Sélectionnez un journal :").
class JournalChoiceDlg : public QDialog
{
    Q_OBJECT

public:
    JournalChoiceDlg(const QString &caption, const QString &prompt, std::vector<Journal> journals,
                   QWidget *parent = nullptr);

    // The journal chosen, empty until one is.
    QString chosenAccount() const;
    void selectAccount(const QString &account);
    QTableWidget *list() const { return m_list; }

private:
    std::vector<Journal> m_journals;
    QTableWidget *m_list = nullptr;
};

// "Ecritures du Journal de Banque...": the bank journal to open, or empty when the user
// cancelled (or there is none).
QString chooseBankJournal(store::Database &db, QWidget *parent = nullptr);

// The journal choice of the receipt, settlement and deposit screens: "chèque" with the
// bank journals ("ComboJournal", preset to the default journal), or "espèces" (the cash
// account; the list is disabled). "journal :" opens the list of journals whose account
// begins with "5" to pick one.
class TFrameSelJBqe : public QWidget
{
    Q_OBJECT

public:
    explicit TFrameSelJBqe(store::Database &db, QWidget *parent = nullptr);

    // The chosen bank journal's account, or the cash account for "espèces".
    QString journalAccount() const;
    bool isCash() const;
    void setCash(bool cash);
    // Reads the bank journals again and presets the default one.
    void reload();

    QRadioButton *chequeButton() const { return m_cheque; }
    QRadioButton *cashButton() const { return m_cash; }
    QComboBox *journalCombo() const { return m_combo; }
    QPushButton *journalButton() const { return m_pick; }

Q_SIGNALS:
    void journalChanged();

private:
    void pickJournal();
    void updateState();

    store::Database &m_db;
    QRadioButton *m_cheque = nullptr;
    QRadioButton *m_cash = nullptr;
    QComboBox *m_combo = nullptr;
    QPushButton *m_pick = nullptr;
};

// "Paramètre Journaux": the journals ("ListeJournaux": "N° Compte", "Lib1", "Lib2"), the
// default bank journal, and the selected journal's labels ("EditLib1", "EditLib2"),
// stored with their account when a box is left. Buttons "Définir comme journal par
// défaut", "Créer un nouveau journal", "Supprimer", "Fermer".
class TModifJournauxBanqueDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TModifJournauxBanqueDlg(store::Database &db, QWidget *parent = nullptr);

    QTableWidget *list() const { return m_list; }
    QLabel *defaultJournalLabel() const { return m_default; }
    QLabel *selectedJournalLabel() const { return m_selected; }
    QLineEdit *lib1Edit() const { return m_lib1; }
    QLineEdit *lib2Edit() const { return m_lib2; }
    QString selectedAccount() const;
    void selectAccount(const QString &account);

    // "Créer un nouveau journal" with the number already typed (the button asks for it).
    void createJournal(const QString &account);

private:
    void reload(const QString &keepAccount);
    void showSelected();
    void storeLabels();
    void makeDefault();
    void askNewJournal();
    void deleteSelected();

    store::Database &m_db;
    std::vector<Journal> m_journals;
    QTableWidget *m_list = nullptr;
    QLabel *m_default = nullptr;
    QLabel *m_selected = nullptr;
    QLineEdit *m_lib1 = nullptr;
    QLineEdit *m_lib2 = nullptr;
    bool m_loading = false;
};

// The messages of the journal screens, in the program's dialogs.
void showError(QWidget *parent, const QString &message);
void showInformation(QWidget *parent, const QString &message);
bool askYesNo(QWidget *parent, const QString &question, bool warning = false);

}  // namespace ledger::ui
