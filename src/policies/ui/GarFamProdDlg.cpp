/*
 * Edits the administrator's list of default guarantees for each product family. The constructor
 * fills the family list and a checkable guarantee list once. Selecting a family calls showFamily,
 * which reads that family's stored defaults and ticks the matching lines. Each tick or untick goes
 * straight to addFamilyDefaultGuarantee or removeFamilyDefaultGuarantee, and showFamily then
 * reloads, so the check marks follow the stored list even after a refusal. The m_loading flag
 * tells ticks made by showFamily apart from the user's.
 */
#include "policies/ui/GarFamProdDlg.h"

#include "firm/Session.h"
#include "policies/RoutinesPolices.h"
#include "reference/CodeTables.h"
#include "reference/ui/ListWidgets.h"
#include "store/Database.h"
#include "store/FrenchText.h"
#include "store/StoreError.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace policies::ui {

namespace {

// Returns true, after showing the refusal message, when the session's user may not maintain lists;
// callers then stop.
bool refusedToUser()
{
    if (reference::mayMaintainLists(firm::session().currentUser))
        return false;
    reference::showError(reference::listsRefusedMessage());
    return true;
}

// Text of a family or guarantee line: "Vol (VOL)" for label "Vol" and code "VOL", or only the code
// when the label is blank. The code itself is kept in Qt::UserRole.
QString itemText(const QString &label, const QString &code)
{
    return label.trimmed().isEmpty() ? code : label + QStringLiteral(" (") + code + QLatin1Char(')');
}

}  // namespace

TGarDefFamProdDlg::TGarDefFamProdDlg(store::Database &db, QWidget *parent)
    : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("GarDefFamProdDlg"));
    setWindowTitle(QStringLiteral("Garanties par défaut des familles de produits"));

    m_families = new QListWidget(this);
    m_families->setObjectName(QStringLiteral("ListeFamilles"));
    for (const reference::CodeAndLabel &family : reference::productFamilies(db)) {
        auto *item = new QListWidgetItem(itemText(family.label, family.code), m_families);
        item->setData(Qt::UserRole, family.code);
    }

    m_guarantees = new QListWidget(this);
    m_guarantees->setObjectName(QStringLiteral("ListeGaranties"));
    for (const reference::CodeAndLabel &guarantee : reference::guaranteeList(db)) {
        auto *item = new QListWidgetItem(itemText(guarantee.label, guarantee.code), m_guarantees);
        item->setData(Qt::UserRole, guarantee.code);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }

    m_order = new QLabel(this);
    m_order->setObjectName(QStringLiteral("LabelOrdre"));
    m_order->setWordWrap(true);

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("ButtonOK"));
    m_ok->setDefault(true);

    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Familles de produits"), this));
    left->addWidget(m_families, 1);
    auto *right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("Garanties par défaut (cocher les garanties qu'une nouvelle police de "
                                               "la famille reçoit)"),
                                this));
    right->addWidget(m_guarantees, 1);
    right->addWidget(m_order);
    auto *body = new QHBoxLayout;
    body->addLayout(left, 2);
    body->addLayout(right, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(buttons);
    resize(680, 400);

    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_families, &QListWidget::currentRowChanged, this, [this] { showFamily(); });
    connect(m_guarantees, &QListWidget::itemChanged, this, &TGarDefFamProdDlg::guaranteeToggled);
    // Selecting row 0 emits currentRowChanged and so calls showFamily. With no family at all the
    // call is made directly, so the guarantees are still disabled and the order label filled.
    if (m_families->count() > 0)
        m_families->setCurrentRow(0);
    else
        showFamily();
}

// The right is checked here too, so a dialog opened through exec by any caller is refused the same
// way; the result is Rejected and the dialog is never shown.
int TGarDefFamProdDlg::exec()
{
    if (refusedToUser()) {
        setResult(Rejected);
        return Rejected;
    }
    return QDialog::exec();
}

QString TGarDefFamProdDlg::currentFamily() const
{
    const QListWidgetItem *item = m_families->currentItem();
    return item ? item->data(Qt::UserRole).toString() : QString();
}

// Returns the first line whose stored code matches under store::equalsFrench, the same comparison
// showFamily uses to tick lines.
QListWidgetItem *TGarDefFamProdDlg::guaranteeItem(const QString &code) const
{
    for (int i = 0; i < m_guarantees->count(); ++i)
        if (store::equalsFrench(m_guarantees->item(i)->data(Qt::UserRole).toString(), code))
            return m_guarantees->item(i);
    return nullptr;
}

void TGarDefFamProdDlg::showFamily()
{
    const QString family = currentFamily();
    const QStringList defaults = family.isEmpty() ? QStringList() : familyDefaultGuarantees(m_db, family);
    // setCheckState and setFlags both emit itemChanged. The flag makes guaranteeToggled ignore
    // those signals; without it, each reload would write its ticks back through add or remove.
    m_loading = true;
    for (int i = 0; i < m_guarantees->count(); ++i) {
        QListWidgetItem *item = m_guarantees->item(i);
        bool ticked = false;
        for (const QString &code : defaults)
            ticked = ticked || store::equalsFrench(code, item->data(Qt::UserRole).toString());
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
        item->setFlags(family.isEmpty() ? item->flags() & ~Qt::ItemIsEnabled : item->flags() | Qt::ItemIsEnabled);
    }
    m_loading = false;
    // The label lists the stored order, including codes that have no line in the guarantee list.
    m_order->setText(defaults.isEmpty() ? QStringLiteral("Aucune garantie par défaut.")
                                        : QStringLiteral("Ordre : ") + defaults.join(QStringLiteral(", ")));
}

void TGarDefFamProdDlg::guaranteeToggled(QListWidgetItem *item)
{
    if (m_loading || !item)
        return;
    const QString family = currentFamily();
    const QString code = item->data(Qt::UserRole).toString();
    // A refusal (unknown family or guarantee, or one already present) is shown as a message.
    // showFamily then reloads the stored list, which resets any line the refusal left out of step.
    try {
        if (item->checkState() == Qt::Checked)
            addFamilyDefaultGuarantee(m_db, family, code);
        else
            removeFamilyDefaultGuarantee(m_db, family, code);
    } catch (const store::StoreError &e) {
        reference::showError(e.text());
    }
    showFamily();
}

// Checks the right before the constructor reads families and guarantees. Returns true once the
// dialog has been shown and closed, whatever its result.
bool showFamilyDefaultGuarantees(store::Database &db, QWidget *parent)
{
    if (refusedToUser())
        return false;
    TGarDefFamProdDlg dialog(db, parent);
    dialog.exec();
    return true;
}

}  // namespace policies::ui
