#pragma once

#include "store/Money.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace store {
class Database;
}

// Due notices: the receipts falling due in a period, one line per receipt, grouped by
// client and merged into a letter template (one notice per client, or one per receipt).
// A run writes one document stacking every notice; each notice may also be filed as the
// client's letter. Nothing is written to the receipts.
namespace notices {

// The receipts a reminder may take.
enum class ReceiptKind {
    Term,          // "Terme": entrusted term receipts
    Cash,          // "Comptant"
    TermAndCash,   // "Terme && Comptant": every entrusted receipt
};

enum class SelectBy { Companies, Client, Policy };

struct Selection {
    QDate from, to;                 // due dates, both included
    bool reminder = false;          // false: term receipts only
    ReceiptKind kind = ReceiptKind::TermAndCash;
    SelectBy by = SelectBy::Companies;
    QStringList companies;          // company mode; empty: every company
    int firstClient = 0;            // company mode bounds; 0: no bound
    int lastClient = 0;
    int client = 0;                 // client mode
    QString policy;                 // policy mode
};

// One receipt of a notice. Field names of the template's repeated row are lineFields().
struct NoticeLine {
    int receipt = 0;                // COMPTA.NUM_SERIE
    int client = 0;                 // NUM_CLIENT of the account
    QString policy, account, company, risk, property, index;
    store::Money bonus;
    QDate from, to;                 // the period the receipt covers
    store::Money amount;            // NET_CLIENT
    bool selected = true;
    QString nom, prenom;
    store::Money pollicitation;
};

struct NoticeLines {
    QList<NoticeLine> lines;        // by account, then due date and policy
    QStringList leftOut;            // French lines: receipts whose client cannot be found
};

// The last day a receipt covers: its due date plus one term (12 / FRACTION months) minus
// one day. A fraction that divides no year counts as one term a year.
QDate periodEnd(const QDate &due, int fraction);

// "Date non valide" and "Aucune quittance pour ces critères."
QString invalidDateMessage();
QString noReceiptMessage();

// The receipts of the criteria (situation "I" or "A", debit above zero), their policies
// read; a receipt whose policy is gone gives no line. Throws NoticeError for dates that
// are not valid or a period that ends before it starts.
NoticeLines selectReceipts(store::Database &db, const Selection &selection);
// The lines of the given receipts (the ones a term validation just wrote).
NoticeLines linesOfReceipts(store::Database &db, const QList<int> &receipts);

// The company codes found in the receipts, in code order.
QStringList receiptCompanies(store::Database &db);

enum class LineOrder { Policy, Account, Name, Amount };
void sortLines(QList<NoticeLine> &lines, LineOrder order);

// The field names of a notice line, in their order: bookmark stems of the repeated row.
QStringList lineFields();
// The values of those fields as the notice shows them ("0.00" for amounts and numbers).
QStringList lineValues(const NoticeLine &line);

enum class Layout { GroupedByClient, OnePerPage };

struct NoticeRun {
    QString templateFile;           // a file name of courriers/modeles
    Layout layout = Layout::GroupedByClient;
    bool fileLetters = false;       // each notice also filed as the client's letter
    QString output;                 // the run's document; empty: courriers/avis/
    bool reminder = false;          // names the default document "rappel_..."
    QDateTime now;                  // today and the letters' timestamp; now when invalid
};

struct RunResult {
    QString document;               // the stacked .docx written
    int notices = 0;
    int receipts = 0;
    store::Money total;
    QList<qint64> letters;          // courriers.NUM_SERIE of the filed notices
    QStringList letterFiles;        // their files, in the same order
};

// Merges the selected lines (walked by account whatever their order) into the template:
// one notice per client or per receipt, stacked in one document. The document and the
// letters get names no earlier file holds; the letters' rows are written in one
// transaction, and a fault leaves no file and no row. Throws NoticeError or LetterError.
RunResult printNotices(store::Database &db, const QList<NoticeLine> &lines, const NoticeRun &run);

// The run's document converted to PDF beside it (same name, .pdf). Throws LetterError.
QString convertRunToPdf(const QString &document, const QString &pdfPath = {});

}  // namespace notices
