/*
 * Shows the new policies that have no receipt, for a number of days chosen in a spin box, and lets
 * the user open one of them or print the list. Each change of the spin value calls reload, which
 * asks newPoliciesWithoutReceipt for the rows, using the day fixed at construction, and rebuilds
 * the tree. Opening and printing are callbacks supplied by the caller: openPolicy gets the number
 * of a double-clicked row once the dialog is accepted, and the printer gets the current days.
 * Without a printer the print button stays disabled.
 */
#include "policies/ui/PoliciesWithoutReceiptDlg.h"

#include "controls/NeoDlg.h"
#include "store/StoreError.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace policies::ui {

namespace {

// Column indexes of the tree, in header order. Police is read back as the policy number, and Nom
// is the stretched column.
enum Column { Dossier, Police, Compagnie, Realisee, Effet, Nom, Prenom, Fraction };

// An invalid date gives an empty cell; valid dates read day/month/four-digit year.
QString dateText(const QDate &date) { return date.isValid() ? date.toString(QStringLiteral("dd/MM/yyyy")) : QString(); }

}  // namespace

// An emptied field becomes MinNewPolicyDays (1) instead of being left to the spin box's own
// correction.
void DaysSpinBox::fixup(QString &input) const
{
    if (input.trimmed().isEmpty())
        input = QString::number(MinNewPolicyDays);
    else
        QSpinBox::fixup(input);
}

// m_today is taken once, so every reload while the dialog is open counts the days back from the
// same day.
PoliciesWithoutReceiptDlg::PoliciesWithoutReceiptDlg(store::Database &db, QWidget *parent)
    : QDialog(parent), m_db(db), m_today(QDate::currentDate())
{
    setObjectName(QStringLiteral("PolSansQuittDlg"));
    setWindowTitle(QStringLiteral("Polices sans Quittance"));

    auto *intro = new QLabel(QStringLiteral("Affaires nouvelles sans quittance réalisées depuis"), this);
    m_days = new DaysSpinBox(this);
    m_days->setObjectName(QStringLiteral("SpinJours"));
    m_days->setRange(MinNewPolicyDays, MaxNewPolicyDays);
    m_days->setValue(DefaultNewPolicyDays);
    // valueChanged then fires only when typing ends (Enter, focus leaving) or on the arrows, so
    // typing 30 reloads once, not also at 3.
    m_days->setKeyboardTracking(false);
    auto *unit = new QLabel(QStringLiteral("jours"), this);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("ListePolices"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setAllColumnsShowFocus(true);
    m_list->setHeaderLabels({QStringLiteral("N° Dossier"), QStringLiteral("N° Police"), QStringLiteral("Compagnie"),
                             QStringLiteral("Réalisée le"), QStringLiteral("Date d'effet"), QStringLiteral("Nom"),
                             QStringLiteral("Prénom"), QStringLiteral("Fract.")});
    // The name takes the room left, so that the fraction stays beside the first name.
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(Nom, QHeaderView::Stretch);

    m_print = new QPushButton(QStringLiteral("Imprimer..."), this);
    m_print->setObjectName(QStringLiteral("ButtonImprimer"));
    m_print->setEnabled(false);
    m_close = new QPushButton(QStringLiteral("Fermer"), this);
    m_close->setObjectName(QStringLiteral("ButtonFermer"));
    m_close->setDefault(true);

    auto *layout = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(intro);
    top->addWidget(m_days);
    top->addWidget(unit);
    top->addStretch();
    layout->addLayout(top);
    layout->addWidget(m_list, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_print);
    buttons->addWidget(m_close);
    layout->addLayout(buttons);
    resize(760, 420);

    connect(m_days, &QSpinBox::valueChanged, this, [this] { reload(); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_print, &QPushButton::clicked, this, [this] {
        if (m_printer)
            m_printer(days());
    });
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (!item)
            return;
        // The number is read before accept() closes the dialog; the policy then opens with the
        // dialog already hidden.
        const QString number = item->text(Police);
        accept();
        if (openPolicy)
            openPolicy(number);
    });
    reload();
}

void PoliciesWithoutReceiptDlg::setPrinter(std::function<void(int)> print)
{
    m_printer = std::move(print);
    m_print->setEnabled(bool(m_printer));
}

int PoliciesWithoutReceiptDlg::days() const { return m_days->value(); }

void PoliciesWithoutReceiptDlg::setDays(int days) { m_days->setValue(days); }

void PoliciesWithoutReceiptDlg::reload()
{
    // The list is cleared first, so a failing query leaves an empty list behind its error message.
    m_list->clear();
    QList<PolicyWithoutReceipt> rows;
    try {
        rows = newPoliciesWithoutReceipt(m_db, days(), m_today);
    } catch (const store::StoreError &e) {
        controls::NeoMessageDlg(QStringLiteral("Erreur"), e.text(), {QStringLiteral("OK")},
                                controls::NeoDlgType::Error, 0, 0);
        return;
    }
    for (const PolicyWithoutReceipt &p : std::as_const(rows)) {
        auto *item = new QTreeWidgetItem(m_list, {p.numDossier.toString(), p.numPolice, p.compagnie,
                                                  dateText(p.dateReali), dateText(p.dateEffet), p.nom, p.prenom,
                                                  p.fraction.toString()});
        item->setTextAlignment(Dossier, Qt::AlignRight | Qt::AlignVCenter);
        item->setTextAlignment(Fraction, Qt::AlignRight | Qt::AlignVCenter);
    }
    // Nom is left out because it stretches to fill the remaining room, as set in the constructor.
    for (int c = 0; c < m_list->columnCount(); ++c)
        if (c != Nom)
            m_list->resizeColumnToContents(c);
    // The first row, the latest policy made, becomes current.
    if (m_list->topLevelItemCount() > 0)
        m_list->setCurrentItem(m_list->topLevelItem(0));
}

// Returns the policy number on the given row, or an empty string when that row does not exist.
QString PoliciesWithoutReceiptDlg::policyAt(int line) const
{
    const QTreeWidgetItem *item = m_list->topLevelItem(line);
    return item ? item->text(Police) : QString();
}

void showNewPoliciesWithoutReceipt(store::Database &db, QWidget *parent,
                                   const std::function<void(const QString &)> &openPolicy,
                                   const std::function<void(int)> &print)
{
    PoliciesWithoutReceiptDlg dialog(db, parent);
    dialog.openPolicy = openPolicy;
    // Without a print function the button stays disabled, as the constructor left it.
    if (print)
        dialog.setPrinter(print);
    dialog.exec();
}

}  // namespace policies::ui
