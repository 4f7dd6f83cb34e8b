#pragma once

#include "notices/DueNotices.h"

#include <QDialog>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QWidget;

namespace store {
class Database;
}

namespace notices::ui {

// "Aperçu des échéances": the notice lines, each with its tick "Sel.", in one of four
// orders; "Imprimer le listing" previews ReportListingEcheance on them.
class TEcheanceDlg : public QDialog
{
    Q_OBJECT
public:
    TEcheanceDlg(store::Database &db, QList<NoticeLine> lines, QString period, QWidget *parent = nullptr);
    QList<NoticeLine> lines() const;   // with the ticks as the user left them
    void sortBy(LineOrder order);

private:
    void fill();
    void readTicks();

    store::Database &m_db;
    QList<NoticeLine> m_lines;
    QString m_period;
    QTableWidget *m_grid = nullptr;
};

// The notice screen in its three modes.
class TAvisEchDlg : public QDialog
{
    Q_OBJECT
public:
    enum class Mode {
        Notices,           // "Avis d'échéance": term receipts
        Reminders,         // "Rappel Avis d'échéance": the term/cash panel
        AfterValidation,   // the receipts a term validation just wrote
    };
    TAvisEchDlg(store::Database &db, Mode mode, QWidget *parent = nullptr);

    // AfterValidation: the receipts to print and the layout chosen.
    void setValidationReceipts(const QList<int> &receipts, Layout layout);

    // What the screen asks the user, replaceable for tests: the template's file name
    // (empty: cancelled), whether to file the letters, the grid shown modally (false:
    // cancelled), and what is done with the finished document.
    std::function<QString()> chooseTemplate;
    std::function<bool()> askSaveLetters;
    std::function<bool(TEcheanceDlg &)> showGrid;
    std::function<void(const QString &document)> printDocument;

    void preview();    // "Aperçu"
    void print();      // "Imprimer"
    RunResult lastRun() const { return m_lastRun; }

private:
    void updateButtons();
    bool checkDate(QLineEdit *edit);
    std::optional<NoticeLines> buildLines();

    store::Database &m_db;
    Mode m_mode;
    QList<int> m_validationReceipts;
    RunResult m_lastRun;
    QLineEdit *m_from = nullptr, *m_to = nullptr;
    QRadioButton *m_byCompany = nullptr, *m_byClient = nullptr, *m_byPolicy = nullptr;
    QListWidget *m_companies = nullptr;
    QLineEdit *m_client = nullptr, *m_policy = nullptr;
    QRadioButton *m_allClients = nullptr, *m_someClients = nullptr;
    QLineEdit *m_firstClient = nullptr, *m_lastClient = nullptr;
    QWidget *m_kindPanel = nullptr;
    QRadioButton *m_term = nullptr, *m_cash = nullptr, *m_termAndCash = nullptr;
    QRadioButton *m_grouped = nullptr, *m_onePerPage = nullptr;
    QCheckBox *m_pdf = nullptr;
    QPushButton *m_previewButton = nullptr, *m_printButton = nullptr;
};

void openDueNotices(store::Database &db, QWidget *parent, bool reminder);
// After a term validation: "Souhaitez-vous editez les Avis d'échéance ?", the layout, then
// the notices of the receipts written.
void offerNoticesAfterValidation(store::Database &db, QWidget *parent, const QList<int> &receipts);

}  // namespace notices::ui
