#pragma once

#include "clients/ui/DetailModeWindow.h"

class QLabel;
class QLineEdit;

namespace controls {
class DbGrid;
}

namespace clients::ui {

// "Famille" (mode 4): the current client's family members in a grid (five rows), the
// current member's boxes and "Observations", and the member's "Hobbies".
//
// A member's number ("N° Client" of the grid, the first box) is changed through its
// routine, its hobbies following it; the other boxes write their field when left. "+" of
// members (clients access "Total") adds a member numbered after the client's highest,
// "-" deletes the member and its hobbies once confirmed. The hobby grid and its buttons
// are hidden while the current member has no number. With clients access "Lecture
// seule" every box is read-only and no "+" nor "-" is shown.
class FamilyWindow : public DetailModeWindow
{
    Q_OBJECT

public:
    explicit FamilyWindow(clients::TDataModuleClients &module, QWidget *parent = nullptr);

    controls::DbGrid *membersGrid() const { return m_members; }
    controls::DbGrid *hobbiesGrid() const { return m_hobbies; }
    QPushButton *memberPlus() const { return m_memberPlus; }
    QPushButton *memberMinus() const { return m_memberMinus; }
    QPushButton *hobbyPlus() const { return m_hobbyPlus; }
    QPushButton *hobbyMinus() const { return m_hobbyMinus; }
    QLineEdit *memberNumberBox() const { return m_number; }
    QLabel *selectedMemberLabel() const { return m_selected; }
    // The member's box of a FAMILLE field (objectName "DB" + field).
    QWidget *memberBox(const QString &field) const;

    bool addMember();
    bool deleteMember();
    bool addHobby();
    bool deleteHobby();
    // The number typed in the first box, through the routine.
    bool changeMemberNumber(const QString &typed);

    // A new member, with the focus on its number.
    void startNewRow() override;
    void applyAccess() override;

protected:
    QList<store::Table *> ownTables() const override;
    void updateButtons() override;

private:
    void showMember();

    controls::DbGrid *m_members = nullptr;
    controls::DbGrid *m_hobbies = nullptr;
    QWidget *m_hobbyArea = nullptr;
    QPushButton *m_memberPlus = nullptr;
    QPushButton *m_memberMinus = nullptr;
    QPushButton *m_hobbyPlus = nullptr;
    QPushButton *m_hobbyMinus = nullptr;
    QLineEdit *m_number = nullptr;
    QLabel *m_selected = nullptr;
};

}  // namespace clients::ui
