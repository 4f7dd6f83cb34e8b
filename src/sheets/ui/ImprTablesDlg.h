#pragma once

#include "sheets/SheetReports.h"

#include <QDialog>
#include <QMap>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace store {
class Database;
}

namespace sheets::ui {

// What InfoClientPolice does with the sheets.
enum class SheetOutput { Preview, Print, Pdf };

// "Tables du client à imprimer" / "Tables de la police à imprimer": the scope, the ticked
// sections and the options of the sheets. Made once per session; its ticks and options
// last until the program ends, and the menu entries "&Aperçu..." and "&Imprimer" use them
// without showing it.
class TImprTablesDlg : public QDialog
{
    Q_OBJECT

public:
    // `currentRecord` posts the window's pending change and gives the number of the record
    // shown (empty when there is none).
    TImprTablesDlg(store::Database &db, SheetKind kind, std::function<QString()> currentRecord, QWidget *parent = nullptr);

    SheetKind kind() const { return m_kind; }
    // The sheets the dialog's state asks for, of the record shown now.
    SheetRequest request() const;

    // "Défaut": every section box from the single row of IMPR_CLIENT / IMPR_POLICE.
    void applyDefaults();
    void tickAll(bool ticked);
    // Applies the scope chosen: with marked records and none marked, says so and disables
    // the output buttons. Returns whether there is something to print.
    bool applyScope();

    // InfoClientPolice: the sheets of the scope previewed, printed or (Pdf) written to
    // `pdfPath`. The windows' tables are only read: their current records and filters stay
    // as they were, whatever happens. False when nothing was output (a message said why).
    bool InfoClientPolice(SheetOutput output, const QString &pdfPath = {});

    QCheckBox *sectionBox(const QString &field) const { return m_sections.value(field); }
    QRadioButton *currentScope() const { return m_current; }
    QRadioButton *selectedScope() const { return m_selected; }
    QCheckBox *clientVersionBox() const { return m_clientVersion; }
    QCheckBox *positiveBox() const { return m_positive; }
    QLabel *titleLabel() const { return m_title; }
    QLabel *messageLabel() const { return m_message; }
    QPushButton *previewButton() const { return m_preview; }
    QPushButton *printButton() const { return m_print; }
    QPushButton *pdfButton() const { return m_pdf; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    store::Database &m_db;
    SheetKind m_kind;
    std::function<QString()> m_currentRecord;
    QMap<QString, QCheckBox *> m_sections;
    QRadioButton *m_current = nullptr;
    QRadioButton *m_selected = nullptr;
    QCheckBox *m_clientVersion = nullptr;
    QCheckBox *m_positive = nullptr;
    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
    QPushButton *m_preview = nullptr;
    QPushButton *m_print = nullptr;
    QPushButton *m_pdf = nullptr;
};

class TImprTablesClientDlg : public TImprTablesDlg
{
    Q_OBJECT
public:
    TImprTablesClientDlg(store::Database &db, std::function<QString()> currentRecord, QWidget *parent = nullptr)
        : TImprTablesDlg(db, SheetKind::Client, std::move(currentRecord), parent)
    {
    }
};

class TImprTablesPoliceDlg : public TImprTablesDlg
{
    Q_OBJECT
public:
    TImprTablesPoliceDlg(store::Database &db, std::function<QString()> currentRecord, QWidget *parent = nullptr)
        : TImprTablesDlg(db, SheetKind::Policy, std::move(currentRecord), parent)
    {
    }
};

}  // namespace sheets::ui
