#pragma once

#include "letters/MergeSources.h"

#include <QDialog>
#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace store {
class Database;
}

namespace letters::ui {

// Hands a document to the user: opens it in the desktop's editor, then starts the merge
// code palette `vizezod` from the program's folder when it is there. The program does not
// wait for the document to be closed. Tests replace it (setHandOver) so that no editor
// is ever started by them.
void handOver(const QString &path);
void setHandOver(std::function<void(const QString &path)> handOver);   // empty: the default

// "Nouveau courrier": the name, the template list, "Se baser sur un modèle" or
// "Créer un courrier vierge". OK writes the letter (merged, or blank) and its row.
class TNouvCourrierDlg : public QDialog
{
    Q_OBJECT

public:
    TNouvCourrierDlg(store::Database &db, const MergeSubject &subject, QWidget *parent = nullptr);

    QLineEdit *nameEdit() const { return m_name; }          // "EditNomNouvCourrier"
    QListWidget *templateList() const { return m_list; }    // "FileListBoxCourriers"
    QRadioButton *fromTemplate() const { return m_copy; }   // "RadioButtonCopierCourrier"
    QRadioButton *blank() const { return m_blank; }         // "RadioButtonVierge"
    QPushButton *okButton() const { return m_ok; }

    qint64 createdSerial() const { return m_serial; }
    QString createdPath() const { return m_path; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void readTemplates();
    void updateButtons();
    void templateClicked();
    void nameLeft();
    void accepted();
    int client() const;

    store::Database &m_db;
    MergeSubject m_subject;
    int m_client = 0;
    QLineEdit *m_name = nullptr;
    QListWidget *m_list = nullptr;
    QRadioButton *m_copy = nullptr;
    QRadioButton *m_blank = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
    qint64 m_serial = 0;
    QString m_path;
    bool m_checkingName = false;
};

// "Courrier": the letter's row; only code and situation are edited, and saved only by a
// user with total client rights. "Editer" hands the letter to the editor again, as it is.
class TCourrierDlg : public QDialog
{
    Q_OBJECT

public:
    TCourrierDlg(store::Database &db, qint64 serial, QWidget *parent = nullptr);

    QLineEdit *codeEdit() const { return m_code; }   // "EditCode"
    QLineEdit *sitEdit() const { return m_sit; }     // "EditSit"
    QPushButton *okButton() const { return m_ok; }
    QPushButton *editButton() const { return m_edit; }

private:
    void save();
    void edit();

    store::Database &m_db;
    qint64 m_serial = 0;
    QLineEdit *m_code = nullptr;
    QLineEdit *m_sit = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_edit = nullptr;
};

// "Gestion des Maquettes": change a template, or make one from another or blank.
class TModifModelesDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TModifModelesDlg(store::Database &db, QWidget *parent = nullptr);

    QListWidget *templateList() const { return m_list; }
    QRadioButton *modify() const { return m_modify; }   // "RadioButtonMod"
    QRadioButton *basedOn() const { return m_new; }     // "RadioButtonNew"
    QRadioButton *blank() const { return m_blank; }     // "RadioButtonVierge"
    QPushButton *okButton() const { return m_ok; }
    void readTemplates();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void accepted();
    void deleteSelected();
    QString selected() const;

    store::Database &m_db;
    QListWidget *m_list = nullptr;
    QRadioButton *m_modify = nullptr;
    QRadioButton *m_new = nullptr;
    QRadioButton *m_blank = nullptr;
    QPushButton *m_ok = nullptr;
};

// The whole flows, as the windows call them.
void newLetter(store::Database &db, const MergeSubject &subject, QWidget *parent);
void openLetter(store::Database &db, qint64 serial, QWidget *parent);
void manageTemplates(store::Database &db, QWidget *parent);

}  // namespace letters::ui
