/*
 * Collects up to six search criteria, turns the two masked date boxes into QDates, runs
 * searchClaims and routes the hits. No hit shows a message and keeps the dialog open, one hit is
 * taken at once, and several open the result list, whose current row maps back to a FoundClaim
 * serial. The last non-empty result stays in the search dialog, so "Dernière rech." can reopen the
 * same list without searching again. choose() resets the chosen serial, runs the dialog and
 * returns what pick() stored, so callers read 0 after a cancel or when nothing was picked.
 */
#include "claims/ui/ClaimSearchDlg.h"

#include "controls/DataControl.h"
#include "store/StoreError.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace claims::ui {

namespace {

// Used both to show dates in the result grid and to parse the date boxes, so it must agree with
// the boxes' "99/99/9999" input mask.
const QString DateFormat = QStringLiteral("dd/MM/yyyy");

}  // namespace

TResRechSinistreDlg::TResRechSinistreDlg(const std::vector<FoundClaim> &found, QWidget *parent)
    : QDialog(parent), m_found(found)
{
    setObjectName(QStringLiteral("TResRechSinistreDlg"));
    setWindowTitle(QStringLiteral("Résultats de la recherche"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("%1 sinistres trouvés").arg(found.size()), this));
    // The eight columns, the header labels and the cells list below go together; adding a column
    // means changing all three.
    auto *model = new QStandardItemModel(int(found.size()), 8, this);
    model->setHorizontalHeaderLabels({QStringLiteral("N° sinistre"), QStringLiteral("N° police"), QStringLiteral("N° client"),
                                      QStringLiteral("Nom"), QStringLiteral("Prénom"), QStringLiteral("Date"),
                                      QStringLiteral("Cie"), QStringLiteral("N° sin. Cie")});
    for (int r = 0; r < int(found.size()); ++r) {
        const FoundClaim &c = found[size_t(r)];
        // An invalid date shows as an empty cell instead of a formatted value.
        const QStringList cells{c.number, c.policy, QString::number(c.client), c.nom, c.prenom,
                                c.date.isValid() ? c.date.toString(DateFormat) : QString(), c.company, c.companyClaim};
        for (int col = 0; col < cells.size(); ++col)
            model->setItem(r, col, new QStandardItem(cells[col]));
    }
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("DBGridResultat"));
    m_grid->setModel(model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    m_grid->verticalHeader()->hide();
    // The first row is selected as soon as the list shows, so a claim is marked without a click.
    if (model->rowCount() > 0)
        m_grid->selectRow(0);
    layout->addWidget(m_grid);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("ButtonOK"));
    buttons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("ButtonAnnuler"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A double click makes its row current before accepting, so chosenSerial() reads the clicked
    // row.
    connect(m_grid, &QAbstractItemView::doubleClicked, this, &QDialog::accept);
    layout->addWidget(buttons);
    resize(680, 360);
}

int TResRechSinistreDlg::chosenSerial() const
{
    // Model rows follow m_found one to one, since both come from the same vector in order. A
    // missing current index (row -1) or a row past the end gives 0, which pick() treats as no
    // choice.
    const int row = m_grid->currentIndex().row();
    return row >= 0 && row < int(m_found.size()) ? m_found[size_t(row)].serial : 0;
}

TRechAvSinistreDlg::TRechAvSinistreDlg(store::Database &db, QWidget *parent) : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("TRechAvSinistreDlg"));
    setWindowTitle(QStringLiteral("Recherche avancée"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Remplissez un ou plusieurs des champs :"), this));
    auto *form = new QFormLayout;
    const char *captions[] = {"Famille produit", "N° de police", "N° sinistre", "Compagnie", "Date sinistre entre le",
                              "et le"};
    const char *names[] = {"EditFamProduit", "EditNumPolice", "EditNumSinistre", "EditCompagnie", "EditDateDu",
                           "EditDateAu"};
    // The index i follows the Box enum order (ProductFamily … To), which box() relies on through
    // m_boxes.value(int(which)). Indexes 4 and 5 are the From and To date boxes.
    for (int i = 0; i < 6; ++i) {
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QString::fromLatin1(names[i]));
        if (i >= 4)
            edit->setInputMask(QStringLiteral("99/99/9999;_"));
        form->addRow(QString::fromUtf8(captions[i]), edit);
        m_boxes << edit;
    }
    layout->addLayout(form);
    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("ButtonOK"));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("Annuler"), QDialogButtonBox::RejectRole)->setObjectName(QStringLiteral("ButtonAnnuler"));
    m_last = buttons->addButton(QStringLiteral("Dernière rech."), QDialogButtonBox::ActionRole);
    m_last->setObjectName(QStringLiteral("ButtonDerniereRech"));
    m_last->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &TRechAvSinistreDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_last, &QPushButton::clicked, this, &TRechAvSinistreDlg::showLast);
    layout->addWidget(buttons);
}

QLineEdit *TRechAvSinistreDlg::box(Box which) const { return m_boxes.value(int(which)); }

void TRechAvSinistreDlg::prefill(const QString &searchField, const QString &text)
{
    // Every box is cleared first, so criteria from an earlier search never mix with the new text.
    // A field other than the two named leaves all boxes empty.
    for (QLineEdit *e : std::as_const(m_boxes))
        e->clear();
    if (searchField == QStringLiteral("N° sinistre"))
        box(Box::ClaimNumber)->setText(text);
    else if (searchField == QStringLiteral("N° police"))
        box(Box::Policy)->setText(text);
}

int TRechAvSinistreDlg::choose()
{
    // Reset so that a cancelled run returns 0 rather than the serial chosen on the previous run.
    m_chosen = 0;
    box(Box::Policy)->setFocus();
    exec();
    return m_chosen;
}

void TRechAvSinistreDlg::accept()
{
    ClaimCriteria criteria;
    criteria.productFamily = box(Box::ProductFamily)->text();
    criteria.policy = box(Box::Policy)->text();
    criteria.claimNumber = box(Box::ClaimNumber)->text();
    criteria.companyClaim = box(Box::CompanyClaim)->text();
    // Each pair ties a date box to the criteria member it fills. The first invalid date shows the
    // message, focuses its box and stops before any search.
    for (const auto &[which, date] : {std::pair{Box::From, &criteria.from}, std::pair{Box::To, &criteria.to}}) {
        const QString text = box(which)->text();
        // An untouched masked box still returns its separators, so the "/" are removed before
        // testing for emptiness. "31/02/2020" passes this test but fails fromString and is
        // refused.
        if (QString(text).remove(QLatin1Char('/')).trimmed().isEmpty())
            continue;
        *date = QDate::fromString(text, DateFormat);
        if (!date->isValid()) {
            controls::showErrorBox(QStringLiteral("Date non valide"));
            box(which)->setFocus();
            return;
        }
    }
    // When the criteria hold nothing, the click is ignored and the dialog stays open.
    if (criteria.isEmpty())
        return;
    std::vector<FoundClaim> found;
    try {
        // The wait cursor is restored on success and also in the StoreError handler before the
        // message is shown.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        found = searchClaims(m_db, criteria);
        QApplication::restoreOverrideCursor();
    } catch (const store::StoreError &e) {
        QApplication::restoreOverrideCursor();
        controls::showErrorBox(e.text());
        return;
    }
    if (found.empty()) {
        // Also disables "Dernière rech.", so an older result cannot be shown after a search that
        // found nothing.
        m_last->setEnabled(false);
        QMessageBox::information(this, windowTitle(), noResultMessage());
        return;
    }
    // Stored before pick(), so cancelling the result list still leaves this result for "Dernière
    // rech.".
    m_lastFound = found;
    m_last->setEnabled(true);
    if (pick(found))
        QDialog::accept();
}

bool TRechAvSinistreDlg::pick(const std::vector<FoundClaim> &found)
{
    // A single hit skips the result list.
    if (found.size() == 1) {
        m_chosen = found.front().serial;
        return true;
    }
    TResRechSinistreDlg results(found, this);
    // A cancel, or no current row, returns false. m_chosen keeps its value and the search dialog
    // stays open.
    if (results.exec() != QDialog::Accepted || results.chosenSerial() <= 0)
        return false;
    m_chosen = results.chosenSerial();
    return true;
}

void TRechAvSinistreDlg::showLast()
{
    // Accepting closes the search dialog with the serial that pick() set in m_chosen.
    if (!m_lastFound.empty() && pick(m_lastFound))
        QDialog::accept();
}

}  // namespace claims::ui
