#pragma once

#include "controls/ModeWindow.h"

#include <QHash>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QTabWidget;

namespace claims {
class TDataModuleSinistres;
}
namespace controls {
class DbGrid;
}

namespace claims::ui {

// The claim window ("Sinistres", the claim mode): the policy and the client the claim was
// made for, the claim's number and selection mark, its fields (the choosers "..." for the
// nature, the IDA case, the expert, the repairer and the state, with "+" and "?" beside
// the expert and the repairer), "Cloturer" and the page control `PageControlSinistres`:
// "Tiers", "Actions", "Indemnités", "Courriers", with "+", "-", "?" and "@" acting on the
// tab shown.
//
// Buttons: "+" on the first three tabs and "-" and "?" on a tab with rows need policies
// access "Total" ("-" of a letter clients access "Total"); every command checks it again.
// The letters are listed here; opening and writing them belongs to the letter screens,
// reached through the two hooks below (their buttons stay hidden while they are unset).
class TMDIChildSinistres : public controls::ModeWindow
{
    Q_OBJECT

public:
    enum Tab { Tiers = 0, Actions = 1, Indemnites = 2, Courriers = 3 };

    explicit TMDIChildSinistres(claims::TDataModuleSinistres &module, QWidget *parent = nullptr);

    claims::TDataModuleSinistres &module() const { return m_module; }

    // The letter screens: a new letter of the claim's client ("@", and after an action
    // when the user asks for one), and opening a letter of the list ("?").
    std::function<void(int clientNumber)> newLetter;
    std::function<void(int letterSerial)> openLetter;

    QTabWidget *tabs() const { return m_tabs; }
    controls::DbGrid *grid(Tab tab) const { return m_grids.value(tab); }
    QPushButton *plusButton() const { return m_plus; }       // "ButtonNouv"
    QPushButton *minusButton() const { return m_minus; }     // "ButtonSuppr"
    QPushButton *infoButton() const { return m_info; }       // "ButtonInfo"
    QPushButton *letterButton() const { return m_letter; }   // "ButtonCourrier"
    QCheckBox *closeBox() const { return m_close; }          // "Cloturer"
    // A chooser "..." by the field it fills (NATURE_SIN, CAS_IDA, NOM_EXPERT, NOM_REP,
    // CODE_SIT), and the "+" and "?" of the expert and the repairer ("NOM_EXPERT+", …).
    QPushButton *chooserButton(const QString &name) const { return m_choosers.value(name); }

    void applyAccess() override;
    void updateButtons();
    // Reads the claim and its lists again.
    void refresh();

    void plus();
    void minus();
    void info();
    void letter();
    void setClosed(bool closed);
    void choose(const QString &field);
    void newPerson(bool expert);
    void showPerson(bool expert);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void build();
    QWidget *buildTab(Tab tab);
    bool prepare();   // writes what is typed; false when the claim cannot be acted on
    int claimSerial();
    int currentDetail(Tab tab);
    void afterDetail(Tab tab, int serial);
    void showCloseState();

    claims::TDataModuleSinistres &m_module;
    QTabWidget *m_tabs = nullptr;
    QHash<int, controls::DbGrid *> m_grids;
    QHash<QString, QPushButton *> m_choosers;
    QPushButton *m_plus = nullptr;
    QPushButton *m_minus = nullptr;
    QPushButton *m_info = nullptr;
    QPushButton *m_letter = nullptr;
    QCheckBox *m_close = nullptr;
};

}  // namespace claims::ui
