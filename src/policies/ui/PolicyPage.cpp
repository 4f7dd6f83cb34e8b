#include "policies/ui/PolicyPage.h"

#include "controls/ClickToEditField.h"
#include "controls/DbControls.h"
#include "controls/KestPanel.h"
#include "firm/Configuration.h"
#include "firm/Session.h"
#include "policies/DataModulePolices.h"
#include "policies/ui/PolicyCommands.h"
#include "store/StoreError.h"
#include "store/Table.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace policies::ui {

namespace {

const QString kNumPolice = QStringLiteral("NUM_POLICE");

// The pairs of the premium relation: leaving one side fills the other.
const QStringList kPremiumFields = {QStringLiteral("PRIME_NETTE_AN"), QStringLiteral("PRIME_NETTE_FRA"),
                                    QStringLiteral("PRIME_TTC_AN"), QStringLiteral("PRIME_TTC_FRA")};

// A control that is shown but never typed in: it keeps out of the access rule.
void fixedReadOnly(controls::DataControl *control)
{
    control->widget()->setProperty("tag", 1);
    control->setDataReadOnly(true);
}

QStringList codesOf(const std::vector<firm::CodeLabel> &list)
{
    QStringList codes;
    for (const firm::CodeLabel &c : list)
        codes << c.code;
    return codes;
}

}  // namespace

TMDIChildPolices::TMDIChildPolices(TDataModulePolices &module, QWidget *parent)
    : controls::ModeWindow(QStringLiteral("Polices"), parent), m_module(module)
{
    setObjectName(QStringLiteral("MDIChildPolices"));
    setMode(firm::ActiveMode::Policies);
    setMainTable(&module.polices());
    searchFields = {QStringLiteral("N° police"), QStringLiteral("Risque"), QStringLiteral("N° client"),
                    QStringLiteral("Nom client")};
    searchField = QStringLiteral("N° police");
    sortOrders = {{QStringLiteral("N° police"), QStringLiteral("NUM_POLICE")},
                  {QStringLiteral("Risque"), QStringLiteral("RISQUE")},
                  {QStringLiteral("N° client"), QStringLiteral("NUM_CLIENT")},
                  {QStringLiteral("Nom client"), QStringLiteral("NOM;PRENOM")},
                  {QStringLiteral("Famille produit"), QStringLiteral("FAMILLE_PRODUIT")},
                  {QStringLiteral("Code cie"), QStringLiteral("COMPAGNIE")},
                  {QStringLiteral("N° produit"), QStringLiteral("CODE_PRODUIT")}};
    currentOrder = QStringLiteral("N° client");
    indexFields = QStringLiteral("NUM_CLIENT");
    showWarning = controls::showErrorBox;
    build();
    applyAccess();
}

void TMDIChildPolices::build()
{
    store::Table *policy = &m_module.polices();
    store::Table *client = &m_module.policyClient();
    store::Database &db = m_module.database();

    auto *top = new controls::TKestPanel(this);
    top->setObjectName(QStringLiteral("PanelHautPolice"));
    auto *grid = new QGridLayout(top);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);

    const auto label = [this, grid](const QString &text, int row, int column) {
        auto *l = new QLabel(text, this);
        grid->addWidget(l, row, column);
        return l;
    };
    const auto edit = [this, policy](const QString &field) {
        auto *e = new controls::TDBEditKest(policy, field, this);
        e->setObjectName(QStringLiteral("DB") + field);
        return e;
    };
    const auto shown = [this, policy](const QString &field) {
        auto *e = new controls::TDBEditKest(policy, field, this);
        e->setObjectName(QStringLiteral("DB") + field);
        fixedReadOnly(e);
        return e;
    };
    const auto clientField = [this, client](const QString &field) {
        auto *e = new controls::TDBEditKest(client, field, this);
        e->setObjectName(QStringLiteral("DBCLIENT_") + field);
        fixedReadOnly(e);
        return e;
    };
    const auto date = [this, policy](const QString &field) {
        auto *e = new controls::DbDateEdit(policy, field, this);
        e->setObjectName(QStringLiteral("DB") + field);
        return e;
    };
    const auto list = [this, policy, &db](const QString &field, const QString &listName) {
        auto *c = new controls::TDBComboBoxKest(policy, field, this);
        c->setObjectName(QStringLiteral("DB") + field);
        c->setCharCase(controls::CharCase::Upper);
        try {
            c->setChoices(codesOf(firm::parameterList(db, listName)));
        } catch (const store::StoreError &) {
            // An unreadable list leaves the box to typing; the window shows what it can.
        }
        return c;
    };

    // Four pairs of columns: a caption, then its box.
    // Header and client.
    label(QStringLiteral("Numéro de Police"), 0, 0);
    auto *number = shown(kNumPolice);
    m_numberField = new controls::ClickToEditField(number, this);
    m_numberField->setUpperCase(true);
    m_numberField->confirm = [this] {
        return !m_module.polices().isEmpty() && confirmPolicyNumberChange(this);
    };
    m_numberField->apply = [this](const QString &old, const QString &typed) { rename(old, typed); };
    grid->addWidget(m_numberField, 0, 1);
    label(QStringLiteral("N° Client"), 0, 2);
    grid->addWidget(shown(QStringLiteral("NUM_CLIENT")), 0, 3);
    label(QStringLiteral("Nom"), 0, 4);
    grid->addWidget(clientField(QStringLiteral("NOM")), 0, 5, 1, 3);

    label(QStringLiteral("Titre"), 1, 0);
    grid->addWidget(clientField(QStringLiteral("TITRE")), 1, 1);
    label(QStringLiteral("Prénom"), 1, 2);
    grid->addWidget(clientField(QStringLiteral("PRENOM")), 1, 3);
    label(QStringLiteral("Apporteur"), 1, 4);
    auto *introducer = edit(QStringLiteral("APPORTEUR"));
    introducer->setCharCase(controls::CharCase::Upper);
    grid->addWidget(introducer, 1, 5);
    auto *selection = new controls::DbCheckBox(policy, QStringLiteral("SELECTION"), QStringLiteral("Sél."), this);
    selection->setObjectName(QStringLiteral("DBSELECTION"));
    selection->setToolTip(QStringLiteral("Sélectionner cette police"));
    grid->addWidget(selection, 1, 6, 1, 2);

    label(QStringLiteral("Situation"), 2, 0);
    grid->addWidget(list(QStringLiteral("SITUATION"), QStringLiteral("SITUATION")), 2, 1);
    label(QStringLiteral("Mouvement"), 2, 2);
    grid->addWidget(list(QStringLiteral("CODE_MVT"), QStringLiteral("MOUVEMENT")), 2, 3);
    label(QStringLiteral("Port"), 2, 4);
    grid->addWidget(list(QStringLiteral("PORTEFEUILLE"), QStringLiteral("PORTEFEUILLE")), 2, 5);

    // Product.
    label(QStringLiteral("Marque/Bien"), 3, 0);
    grid->addWidget(edit(QStringLiteral("MRQ_BIEN")), 3, 1);
    label(QStringLiteral("Risque"), 3, 2);
    auto *risk = edit(QStringLiteral("RISQUE"));
    risk->setCharCase(controls::CharCase::Upper);
    grid->addWidget(risk, 3, 3, 1, 5);

    label(QStringLiteral("Famille"), 4, 0);
    grid->addWidget(shown(QStringLiteral("FAMILLE_PRODUIT")), 4, 1);
    label(QStringLiteral("Compagnie"), 4, 2);
    grid->addWidget(shown(QStringLiteral("COMPAGNIE")), 4, 3);
    label(QStringLiteral("Produit"), 4, 4);
    grid->addWidget(shown(QStringLiteral("CODE_PRODUIT")), 4, 5);
    grid->addWidget(shown(QStringLiteral("LIBELLE_PRODUIT")), 4, 6, 1, 2);
    label(QStringLiteral("Garanties"), 5, 0);
    grid->addWidget(shown(QStringLiteral("GARANTIES")), 5, 1, 1, 7);

    // Parameters.
    label(QStringLiteral("Date d'Effet"), 6, 0);
    grid->addWidget(date(QStringLiteral("DATE_EFFET")), 6, 1);
    label(QStringLiteral("Ech. Annuelle"), 6, 2);
    auto *dueDay = edit(QStringLiteral("JOUR_ECH"));
    dueDay->setProperty("ardaneField", QStringLiteral("TwoDigits"));
    auto *dueMonth = edit(QStringLiteral("MOIS_ECH"));
    dueMonth->setProperty("ardaneField", QStringLiteral("TwoDigits"));
    auto *due = new QHBoxLayout;
    due->setSpacing(2);
    due->addWidget(dueDay);
    due->addWidget(new QLabel(QStringLiteral("/"), this));
    due->addWidget(dueMonth);
    grid->addLayout(due, 6, 3);
    label(QStringLiteral("Fractionnement"), 6, 4);
    auto *fraction = edit(QStringLiteral("FRACTION"));
    fraction->setMaxLength(2);
    fraction->setToolTip(QStringLiteral("1 à 12"));
    connect(fraction, &QLineEdit::editingFinished, this, [this] { requestFractionWarning(); });
    grid->addWidget(fraction, 6, 5);
    label(QStringLiteral("Encaissement"), 6, 6);
    auto *collected = edit(QStringLiteral("ENC_CONFIE"));
    collected->setCharCase(controls::CharCase::Upper);
    collected->setToolTip(QStringLiteral("O (Confié) N (Non confié)"));
    grid->addWidget(collected, 6, 7);

    label(QStringLiteral("Réalisée le"), 7, 0);
    grid->addWidget(date(QStringLiteral("DATE_REALI")), 7, 1);
    label(QStringLiteral("Modifiée le"), 7, 2);
    auto *modified = new controls::DbDateEdit(policy, QStringLiteral("DATE_MODIF"), this);
    modified->setObjectName(QStringLiteral("DBDATE_MODIF"));
    fixedReadOnly(modified);
    grid->addWidget(modified, 7, 3);

    // Premiums.
    const struct {
        const char *caption;
        const char *field;
        bool typed;
    } amounts[] = {
        {"Prime Nette An.", "PRIME_NETTE_AN", true}, {"Prime Nette Fra", "PRIME_NETTE_FRA", true},
        {"Prime TTC An.", "PRIME_TTC_AN", true},     {"Prime TTC Fra", "PRIME_TTC_FRA", true},
        {"Frais Dossier", "FRAIS_DOSSIER", true},    {"Frais Quittances", "FRAIS_ECHEANCE", true},
        {"Prime TTC Fra cbt", "PRIME_TTC_COMPT", false}, {"Honoraires TTC", "HONO_TTC", false},
    };
    int slot = 0;
    for (const auto &a : amounts) {
        const int row = 8 + slot / 4;
        const int column = (slot % 4) * 2;
        label(QString::fromUtf8(a.caption), row, column);
        const QString field = QString::fromLatin1(a.field);
        grid->addWidget(a.typed ? edit(field) : shown(field), row, column + 1);
        ++slot;
    }
    // The commission, hidden unless the user's option shows it (setCommissionAlwaysVisible).
    m_commissionLabel = label(QStringLiteral("Dont Cios"), 10, 0);
    m_commissionLabel->setObjectName(QStringLiteral("LabelCios"));
    m_commissionLabel->installEventFilter(this);
    auto *commission = edit(QStringLiteral("COM"));
    commission->installEventFilter(this);
    QSizePolicy keepPlace = commission->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    commission->setSizePolicy(keepPlace);
    commission->hide();
    m_commission = commission;
    grid->addWidget(commission, 10, 1);
    m_commissionTimer.setSingleShot(true);
    m_commissionTimer.setInterval(CommissionShownMs);
    connect(&m_commissionTimer, &QTimer::timeout, this, [this] {
        if (!m_commissionAlwaysVisible && !m_commission->hasFocus())
            m_commission->hide();
    });

    for (int c = 1; c < 8; c += 2)
        grid->setColumnStretch(c, 1);

    // The place of the policy's pages.
    m_lower = new controls::TKestPanel(this);
    m_lower->setObjectName(QStringLiteral("PanelPagesPolices"));
    m_lower->setMinimumHeight(60);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(top);
    m_emptyNote = new QLabel(this);
    m_emptyNote->setObjectName(QStringLiteral("LabelClientSansPolice"));
    m_emptyNote->hide();
    layout->addWidget(m_emptyNote);
    layout->addWidget(m_lower, 1);

    f12Control = risk;
    connect(policy, &store::Table::fieldChanged, this, &TMDIChildPolices::policyFieldChanged);
    connect(policy, &store::Table::currentChanged, this, &TMDIChildPolices::currentPolicyChanged);
}

// A row re-read is not another policy: the warning follows changes of policy only.
void TMDIChildPolices::currentPolicyChanged()
{
    store::Table &p = m_module.polices();
    const int emptyClient = m_module.clientWithoutPolicy();
    const bool empty = !p.isOpen() || p.bookmark() < 0;
    m_emptyNote->setVisible(emptyClient != 0 && empty);
    if (emptyClient != 0 && empty)
        m_emptyNote->setText(QStringLiteral("Le client n° %1 n'a pas encore de police : « Insérer un enregistrement » "
                                            "lui en crée une.")
                                 .arg(emptyClient));
    const qint64 row = p.isOpen() ? p.bookmark() : -1;
    if (row == m_lastPolicyRow)
        return;
    m_lastPolicyRow = row;
    if (row >= 0 && isVisible() && firm::session().activeMode == firm::ActiveMode::Policies)
        requestFractionWarning();
}

void TMDIChildPolices::requestFractionWarning()
{
    if (m_warningPending)
        return;
    m_warningPending = true;
    QTimer::singleShot(0, this, [this] {
        m_warningPending = false;
        const QString message = m_module.fractionWarning();
        if (!message.isEmpty() && showWarning)
            showWarning(message);
    });
}

void TMDIChildPolices::applyAccess()
{
    controls::applyReadOnly(this, !firm::session().currentUser.canWritePolicies());
}

void TMDIChildPolices::setCommissionAlwaysVisible(bool visible)
{
    m_commissionAlwaysVisible = visible;
    m_commissionTimer.stop();
    m_commission->setVisible(visible);
}

bool TMDIChildPolices::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_commissionAlwaysVisible) {
        if (watched == m_commissionLabel && event->type() == QEvent::Enter) {
            m_commission->show();
            m_commissionTimer.start();
        } else if (watched == m_commission && event->type() == QEvent::FocusIn) {
            m_commissionTimer.stop();
        } else if (watched == m_commission && event->type() == QEvent::FocusOut) {
            m_commissionTimer.start();
        }
    }
    return controls::ModeWindow::eventFilter(watched, event);
}

QWidget *TMDIChildPolices::control(const QString &field) const
{
    return findChild<QWidget *>(QStringLiteral("DB") + field);
}

// A premium written by one of this window's boxes: the other side of its pair follows,
// once the box's event is over.
void TMDIChildPolices::policyFieldChanged(const QString &field)
{
    if (m_applying || !kPremiumFields.contains(field, Qt::CaseInsensitive))
        return;
    const QWidget *focus = QApplication::focusWidget();
    if (!focus || !isAncestorOf(focus))
        return;
    QTimer::singleShot(0, this, [this, field] {
        m_applying = true;
        try {
            m_module.applyPremiumRelation(field);
        } catch (const store::StoreError &e) {
            controls::showErrorBox(e.text());
        }
        m_applying = false;
    });
}

// The number shown when the box opened names the policy: should the window have moved
// meanwhile, that policy comes back in front before it is renamed.
void TMDIChildPolices::rename(const QString &oldNumber, const QString &typed)
{
    store::Table &p = m_module.polices();
    if (!p.isOpen() || p.isEmpty() || !controls::writePendingEntries(p))
        return;
    try {
        if (p.text(kNumPolice).compare(oldNumber.trimmed(), Qt::CaseInsensitive) != 0
            && !m_module.showPolicy(oldNumber))
            return;
    } catch (const store::StoreError &e) {
        controls::showErrorBox(e.text());
        return;
    }
    renameCurrentPolicyCommand(m_module, typed, this);
}

}  // namespace policies::ui
