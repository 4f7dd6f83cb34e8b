/*
 * Builds and drives the policy window: a top grid of boxes bound to the module's current policy
 * and to its client, with the policy's pages below it. Most boxes are data controls on the policy
 * table. The family, company, product and pollicitation lists are plain combo boxes refilled each
 * time they open; showLists sets them from the policy while m_showing is raised, so their own
 * signals write nothing. Choices in those lists are checked by familyChosen, companyChosen and
 * productChosen before being saved, while a few fields are saved and posted at each keystroke
 * through saveAsTyped. Several steps are deferred with zero-delay timers so they run after the
 * current event, and one event filter handles hovering captions, picker clicks, bonus double
 * clicks, the Delete key and the brief showing of the commission.
 */
#include "policies/ui/PolicyPage.h"

#include "controls/ClickToEditField.h"
#include "controls/DbControls.h"
#include "controls/KestPanel.h"
#include "firm/Configuration.h"
#include "firm/Session.h"
#include "policies/DataModulePolices.h"
#include "policies/PolicyChanges.h"
#include "policies/RoutinesPolices.h"
#include "policies/ui/PolicyCommands.h"
#include "policies/ui/PolicyDialogs.h"
#include "policies/ui/PolicyPages.h"
#include "reference/CodeTables.h"
#include "reference/ui/CodePickerDlg.h"
#include "store/StoreError.h"
#include "store/Table.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace policies::ui {

namespace {

// The key field of the policy: most actions first check that policyText of it is non-empty,
// meaning there is a current policy to work on.
const QString kNumPolice = QStringLiteral("NUM_POLICE");

// The pairs of the premium relation: leaving one side fills the other.
const QStringList kPremiumFields = {QStringLiteral("PRIME_NETTE_AN"), QStringLiteral("PRIME_NETTE_FRA"),
                                    QStringLiteral("PRIME_TTC_AN"), QStringLiteral("PRIME_TTC_FRA")};

// A control that is shown but never typed in: it keeps out of the access rule.
void fixedReadOnly(controls::DataControl *control)
{
    // The property is set before the control is made read-only, and it marks the control as one
    // the window's access rule is not meant to open.
    control->widget()->setProperty("tag", 1);
    control->setDataReadOnly(true);
}

// Keeps only the codes, in the order the parameter list gives them; an empty list gives an empty
// result, which leaves the box with no choices.
QStringList codesOf(const std::vector<firm::CodeLabel> &list)
{
    QStringList codes;
    for (const firm::CodeLabel &c : list)
        codes << c.code;
    return codes;
}

// A list filled again each time it opens (what it offers depends on the other fields).
class FillingCombo : public QComboBox
{
public:
    using QComboBox::QComboBox;
    // Optional: when it is unset, the popup opens on whatever items the box already holds.
    std::function<void()> beforePopup;
    void showPopup() override
    {
        // The refill runs before the base class opens the popup, so the items shown match the
        // other fields at that moment.
        if (beforePopup)
            beforePopup();
        QComboBox::showPopup();
    }
};

// Replaces the items without losing what the box shows, whether it was typed or chosen.
void setItems(QComboBox *box, const QStringList &items)
{
    const QString text = box->currentText();
    // Clearing and refilling would otherwise emit index and text changes to the handlers connected
    // to the box.
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(items);
    // clear() also empties the edit line, so the text saved above is put back; it need not be one
    // of the new items.
    box->setEditText(text);
}

}  // namespace

// build must come before applyAccess, which enables or disables the combo boxes build creates, and
// showLists must come last so the lists start on the current policy.
TMDIChildPolices::TMDIChildPolices(TDataModulePolices &module, QWidget *parent)
    : controls::ModeWindow(QStringLiteral("Polices"), parent), m_module(module)
{
    setObjectName(QStringLiteral("MDIChildPolices"));
    setMode(firm::ActiveMode::Policies);
    setMainTable(&module.polices());
    searchFields = {QStringLiteral("N° police"), QStringLiteral("Risque"), QStringLiteral("N° client"),
                    QStringLiteral("Nom client")};
    // The search starts on the policy number, while the list order starts on the client number,
    // whose index field is NUM_CLIENT.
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
    // showWarning is a replaceable function object; requestFractionWarning calls it only when it
    // is set, and this is the default.
    showWarning = controls::showErrorBox;
    build();
    applyAccess();
    showLists();
}

void TMDIChildPolices::build()
{
    // The grid has eight columns, four caption and box pairs, with rows 0 to 11; the policy's
    // pages go in the lower panel.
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
    // Boxes made by edit follow the access rule; boxes made by shown and clientField are always
    // read only through fixedReadOnly.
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
    // Each list box takes its choices from the parameter list named listName, mapped to its codes.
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
    // The number is never typed in place: the wrapper opens an edit and calls apply with the
    // number shown when it opened and the typed one.
    auto *number = shown(kNumPolice);
    m_numberField = new controls::ClickToEditField(number, this);
    m_numberField->setUpperCase(true);
    m_numberField->confirm = [this] {
        // With no policy in the table confirm answers false and no rename is offered; otherwise
        // the user must also confirm the change.
        return !m_module.polices().isEmpty() && confirmPolicyNumberChange(this);
    };
    m_numberField->apply = [this](const QString &old, const QString &typed) { rename(old, typed); };
    grid->addWidget(m_numberField, 0, 1);
    label(QStringLiteral("N° Client"), 0, 2);
    auto *clientNumber = edit(QStringLiteral("NUM_CLIENT"));
    // Up to five digits, empty allowed, so a partial number can be typed digit by digit.
    clientNumber->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,5}")), clientNumber));
    connect(clientNumber, &QLineEdit::editingFinished, this, [this] {
        // Deferred to the next pass of the event loop, so the box's own end-of-editing handling
        // has returned before the client number is applied.
        QTimer::singleShot(0, this, &TMDIChildPolices::clientNumberLeft);
    });
    grid->addWidget(clientNumber, 0, 3);
    // "Nom" or "Nom2" in one box: resting the mouse a second on a caption shows that name.
    auto *nameCaptions = new QHBoxLayout;
    nameCaptions->setSpacing(6);
    // The two captions share one cell and the two name boxes share another; only one box is
    // visible at a time and the underlined caption names it.
    m_nameCaption = new QLabel(QStringLiteral("Nom"), this);
    m_nameCaption->setObjectName(QStringLiteral("LabelNom"));
    m_name2Caption = new QLabel(QStringLiteral("Nom2"), this);
    m_name2Caption->setObjectName(QStringLiteral("LabelNom2"));
    QFont underlined = m_nameCaption->font();
    underlined.setUnderline(true);
    m_nameCaption->setFont(underlined);
    for (QLabel *l : {m_nameCaption, m_name2Caption}) {
        l->installEventFilter(this);
        nameCaptions->addWidget(l);
    }
    nameCaptions->addStretch();
    grid->addLayout(nameCaptions, 0, 4);
    m_nameBox = clientField(QStringLiteral("NOM"));
    m_name2Box = clientField(QStringLiteral("NOM2"));
    m_name2Box->hide();
    grid->addWidget(m_nameBox, 0, 5, 1, 3);
    grid->addWidget(m_name2Box, 0, 5, 1, 3);
    // Hovering a caption starts the timer and leaving it stops it, so the box changes only after
    // the mouse rests NameShownAfterMs on a caption.
    m_nameTimer.setSingleShot(true);
    m_nameTimer.setInterval(NameShownAfterMs);
    connect(&m_nameTimer, &QTimer::timeout, this, [this] {
        // Hovering "Nom2" shows NOM2 and hides NOM, and the reverse for "Nom"; the hovered caption
        // becomes the only underlined one.
        const bool second = m_nameTimerFor == m_name2Caption;
        m_nameBox->setVisible(!second);
        m_name2Box->setVisible(second);
        for (QLabel *l : {m_nameCaption, m_name2Caption}) {
            QFont f = l->font();
            f.setUnderline(l == m_nameTimerFor);
            l->setFont(f);
        }
    });

    label(QStringLiteral("Titre"), 1, 0);
    grid->addWidget(clientField(QStringLiteral("TITRE")), 1, 1);
    label(QStringLiteral("Prénom"), 1, 2);
    grid->addWidget(clientField(QStringLiteral("PRENOM")), 1, 3);
    label(QStringLiteral("Apporteur"), 1, 4);
    auto *introducer = new controls::TDBComboBoxKest(policy, QStringLiteral("APPORTEUR"), this);
    introducer->setObjectName(QStringLiteral("DBAPPORTEUR"));
    introducer->setCharCase(controls::CharCase::Upper);
    try {
        // Items and values stay parallel lists: each shows "code - name - rate %" and stores only
        // the code, and the leading empty pair allows no introducer.
        QStringList items{QString()}, values{QString()};
        for (const reference::Introducer &i : reference::introducers(db)) {
            // The rate is stored as a fraction and shown as a percentage with up to four
            // significant digits: a rate of 0.125 shows as 12.5 and 0.08 as 8.
            items << QStringLiteral("%1 - %2 - %3 %").arg(i.code, i.name, QString::number(i.rate * 100, 'g', 4));
            values << i.code;
        }
        introducer->setChoices(items, values);
    } catch (const store::StoreError &) {
        // Without the list the code is typed.
    }
    // The filter clears the introducer when Delete is pressed on this box.
    introducer->installEventFilter(this);
    grid->addWidget(introducer, 1, 5);
    auto *selection = new controls::DbCheckBox(policy, QStringLiteral("SELECTION"), QStringLiteral("Sél."), this);
    selection->setObjectName(QStringLiteral("DBSELECTION"));
    selection->setToolTip(QStringLiteral("Sélectionner cette police"));
    grid->addWidget(selection, 1, 6, 1, 2);

    label(QStringLiteral("Situation"), 2, 0);
    auto *situation = list(QStringLiteral("SITUATION"), QStringLiteral("SITUATION"));
    grid->addWidget(situation, 2, 1);
    // A situation chosen in the list is saved at once.
    connect(situation, &QComboBox::activated, this, [this] {
        // Runs after the choice's handling has returned; it posts only when the policy is in Edit
        // state and the user may write, so a choice that changed nothing posts nothing.
        QTimer::singleShot(0, this, [this] {
            store::Table &p = m_module.polices();
            if (!mayWrite() || p.state() != store::Table::State::Edit)
                return;
            try {
                p.post();
            } catch (const store::StoreError &e) {
                controls::showErrorBox(e.text());
            }
        });
    });
    label(QStringLiteral("Mouvement"), 2, 2);
    grid->addWidget(list(QStringLiteral("CODE_MVT"), QStringLiteral("MOUVEMENT")), 2, 3);
    label(QStringLiteral("Port"), 2, 4);
    grid->addWidget(list(QStringLiteral("PORTEFEUILLE"), QStringLiteral("PORTEFEUILLE")), 2, 5);
    m_holderButton = new QPushButton(QStringLiteral("Contractant"), this);
    m_holderButton->setObjectName(QStringLiteral("ButtonContractant"));
    connect(m_holderButton, &QPushButton::clicked, this, &TMDIChildPolices::openHolderDialog);
    grid->addWidget(m_holderButton, 2, 6, 1, 2);

    // Product.
    label(QStringLiteral("Marque/Bien"), 3, 0);
    auto *make = edit(QStringLiteral("MRQ_BIEN"));
    grid->addWidget(make, 3, 1);
    label(QStringLiteral("Risque"), 3, 2);
    auto *risk = edit(QStringLiteral("RISQUE"));
    risk->setCharCase(controls::CharCase::Upper);
    grid->addWidget(risk, 3, 3, 1, 5);

    // Family, company and product: lists of their tables, written through their rules.
    const auto combo = [this](const QString &field) {
        auto *c = new FillingCombo(this);
        c->setObjectName(QStringLiteral("DB") + field);
        c->setEditable(true);
        // NoInsert keeps typed text out of the items, which stay what the refill gives.
        c->setInsertPolicy(QComboBox::NoInsert);
        return c;
    };
    const auto caption = [this, label](const QString &text, int row, int column) {
        QLabel *l = label(text, row, column);
        l->setCursor(Qt::PointingHandCursor);
        l->installEventFilter(this);
        return l;
    };
    m_familyCaption = caption(QStringLiteral("Famille"), 4, 0);
    auto *family = combo(QStringLiteral("FAMILLE_PRODUIT"));
    // On a read error the message is shown and the list is still replaced, possibly by an empty
    // one.
    family->beforePopup = [this, family, &db = m_module.database()] {
        QStringList codes;
        try {
            for (const reference::CodeAndLabel &f : reference::productFamilies(db))
                codes << f.code;
        } catch (const store::StoreError &e) {
            controls::showErrorBox(e.text());
        }
        setItems(family, codes);
    };
    // Called once here as well, so the family list has items before its first popup.
    family->beforePopup();
    m_family = family;
    grid->addWidget(family, 4, 1);
    m_companyCaption = caption(QStringLiteral("Compagnie"), 4, 2);
    auto *company = combo(QStringLiteral("COMPAGNIE"));
    // The companies offered depend on the family currently shown in the family box, read at each
    // popup.
    company->beforePopup = [this, company] {
        QStringList codes;
        try {
            for (const QString &code :
                 reference::companiesOfferingFamily(m_module.database(), m_family->currentText().trimmed())) {
                // A code longer than MaxCompanyCodeLength is left out of the list and reported,
                // one message per such code.
                if (code.size() > MaxCompanyCodeLength)
                    controls::showErrorBox(companyCodeTooLongMessage(code));
                else
                    codes << code;
            }
        } catch (const store::StoreError &e) {
            controls::showErrorBox(e.text());
        }
        setItems(company, codes);
    };
    m_company = company;
    grid->addWidget(company, 4, 3);
    m_productCaption = caption(QStringLiteral("Produit"), 4, 4);
    auto *productCode = combo(QStringLiteral("CODE_PRODUIT"));
    auto *productLabel = combo(QStringLiteral("LIBELLE_PRODUIT"));
    // One refill serves both product boxes, so code and label lists stay parallel by index, both
    // filtered by the family and company currently shown.
    const auto fillProducts = [this, productCode, productLabel] {
        QStringList codes, labels;
        try {
            for (const ProductChoice &p :
                 productsOf(m_module.database(), m_family->currentText(), m_company->currentText())) {
                codes << p.code;
                labels << p.label;
            }
        } catch (const store::StoreError &e) {
            controls::showErrorBox(e.text());
        }
        setItems(productCode, codes);
        setItems(productLabel, labels);
    };
    productCode->beforePopup = fillProducts;
    productLabel->beforePopup = fillProducts;
    m_productCode = productCode;
    m_productLabel = productLabel;
    grid->addWidget(productCode, 4, 5);
    grid->addWidget(productLabel, 4, 6, 1, 2);
    label(QStringLiteral("Garanties"), 5, 0);
    grid->addWidget(shown(QStringLiteral("GARANTIES")), 5, 1, 1, 5);
    // Shown by productChosen when the typed product is not found among the products of the family
    // and company; hidden again on a change of policy.
    m_outOfTable = new QLabel(QStringLiteral("hors table"), this);
    m_outOfTable->setObjectName(QStringLiteral("LabelHorsTable"));
    m_outOfTable->setStyleSheet(QStringLiteral("color: red; font-weight: bold;"));
    m_outOfTable->hide();
    grid->addWidget(m_outOfTable, 5, 6, 1, 2);

    // The family is handled alike whether picked from the list or typed; the company and product
    // routines are told which it was.
    connect(family, &QComboBox::activated, this, [this, family](int index) { familyChosen(family->itemText(index)); });
    connect(family->lineEdit(), &QLineEdit::editingFinished, this, [this, family] { familyChosen(family->currentText()); });
    connect(company, &QComboBox::activated, this,
            [this, company](int index) { companyChosen(company->itemText(index), true); });
    connect(company->lineEdit(), &QLineEdit::editingFinished, this,
            [this, company] { companyChosen(company->currentText(), false); });
    connect(productCode, &QComboBox::activated, this,
            [this, productCode](int index) { productChosen(productCode->itemText(index), false, true); });
    connect(productCode->lineEdit(), &QLineEdit::editingFinished, this,
            [this, productCode] { productChosen(productCode->currentText(), false, false); });
    connect(productLabel, &QComboBox::activated, this,
            [this, productLabel](int index) { productChosen(productLabel->itemText(index), true, true); });
    connect(productLabel->lineEdit(), &QLineEdit::editingFinished, this,
            [this, productLabel] { productChosen(productLabel->currentText(), true, false); });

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
    fraction->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,2}")), fraction));
    // The fraction warning is checked after each end of editing; requestFractionWarning merges
    // repeated requests into one check.
    connect(fraction, &QLineEdit::editingFinished, this, [this] { requestFractionWarning(); });
    // FRACTION and RISQUE are saved and posted at each keystroke instead of waiting for the row to
    // be posted.
    saveAsTyped(fraction, QStringLiteral("FRACTION"));
    saveAsTyped(risk, QStringLiteral("RISQUE"));
    grid->addWidget(fraction, 6, 5);
    label(QStringLiteral("Encaissement"), 6, 6);
    auto *collected = edit(QStringLiteral("ENC_CONFIE"));
    collected->setCharCase(controls::CharCase::Upper);
    collected->setToolTip(QStringLiteral("O (Confié) N (Non confié)"));
    // One letter, O or N in either case, or nothing; the same rule is used again for PRELEV.
    const QRegularExpression yesNo(QStringLiteral("[OoNn]?"));
    collected->setValidator(new QRegularExpressionValidator(yesNo, collected));
    grid->addWidget(collected, 6, 7);

    label(QStringLiteral("Réalisée le"), 7, 0);
    grid->addWidget(date(QStringLiteral("DATE_REALI")), 7, 1);
    label(QStringLiteral("Modifiée le"), 7, 2);
    auto *modified = new controls::DbDateEdit(policy, QStringLiteral("DATE_MODIF"), this);
    modified->setObjectName(QStringLiteral("DBDATE_MODIF"));
    fixedReadOnly(modified);
    grid->addWidget(modified, 7, 3);
    label(QStringLiteral("Indice"), 7, 4);
    auto *index = new QHBoxLayout;
    index->setSpacing(2);
    index->addWidget(edit(QStringLiteral("INDICE")));
    m_indexButton = new QPushButton(QStringLiteral("?"), this);
    m_indexButton->setObjectName(QStringLiteral("ButtonIndice"));
    m_indexButton->setFixedWidth(22);
    m_indexButton->setToolTip(QStringLiteral("Modifier l'indice par Code Produit"));
    connect(m_indexButton, &QPushButton::clicked, this, &TMDIChildPolices::openIndexDialog);
    index->addWidget(m_indexButton);
    grid->addLayout(index, 7, 5);
    label(QStringLiteral("Proch. QitT"), 7, 6);
    grid->addWidget(date(QStringLiteral("QUITERM")), 7, 7);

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
    // Four amounts per row from row 8, one caption and box pair each: slot 5, "Frais Quittances",
    // lands on row 9, caption in column 2 and box in column 3.
    int slot = 0;
    for (const auto &a : amounts) {
        const int row = 8 + slot / 4;
        const int column = (slot % 4) * 2;
        label(QString::fromUtf8(a.caption), row, column);
        const QString field = QString::fromLatin1(a.field);
        // The first six amounts are typed; the last two are computed ones, shown only.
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
    // The hidden box keeps its place, so the row does not shift when it appears.
    keepPlace.setRetainSizeWhenHidden(true);
    commission->setSizePolicy(keepPlace);
    commission->hide();
    m_commission = commission;
    grid->addWidget(commission, 10, 1);
    label(QStringLiteral("Dont TVA"), 10, 2);
    grid->addWidget(shown(QStringLiteral("TVA_HONO")), 10, 3);
    label(QStringLiteral("Pol"), 10, 4);
    auto *pollicitation = new FillingCombo(this);
    pollicitation->setObjectName(QStringLiteral("DBCODE_POLLICITATION"));
    // Built from scratch each time: a leading empty item, then one item per pollicitation code,
    // whose tooltip holds code, label, value with two decimals and company.
    pollicitation->beforePopup = [this, pollicitation] {
        const QString current = pollicitation->currentText();
        const QSignalBlocker block(pollicitation);
        pollicitation->clear();
        pollicitation->addItem(QString());
        try {
            for (const PollicitationChoice &c : pollicitationChoices(m_module.database())) {
                pollicitation->addItem(c.code);
                pollicitation->setItemData(pollicitation->count() - 1,
                                           QStringLiteral("%1 - %2 - %3 - %4")
                                               .arg(c.code, c.label, c.value.toString(2), c.company),
                                           Qt::ToolTipRole);
            }
        } catch (const store::StoreError &e) {
            controls::showErrorBox(e.text());
        }
        // The previous code is chosen again when it is still offered; otherwise index 0, the empty
        // item, is chosen.
        pollicitation->setCurrentIndex(std::max(0, pollicitation->findText(current)));
    };
    pollicitation->installEventFilter(this);
    connect(pollicitation, &QComboBox::activated, this, [this, pollicitation](int chosen) {
        // Nothing is written while showLists sets the box or when the user may not write.
        if (m_showing || !mayWrite())
            return;
        try {
            m_module.setPollicitationCode(pollicitation->itemText(chosen));
        } catch (const store::StoreError &e) {
            controls::showErrorBox(e.text());
        }
        // Runs even after an error, so the box returns to what the policy holds.
        showLists();
    });
    m_pollicitation = pollicitation;
    grid->addWidget(pollicitation, 10, 5);
    grid->addWidget(shown(QStringLiteral("MONTANT_POLLICITATION")), 10, 6);

    // Bonus: shown only; "+" (or a double click) changes it, "H" shows its history.
    label(QStringLiteral("Bonus"), 11, 0);
    auto *bonus = new QHBoxLayout;
    bonus->setSpacing(2);
    // The bonus is read only here; the filter opens the new-bonus dialog on a double click in any
    // of the three fields.
    for (const char *f : {"BONUS", "BONUS_MOIS", "BONUS_ANNEE"}) {
        auto *e = shown(QString::fromLatin1(f));
        e->installEventFilter(this);
        m_bonusFields << e;
        bonus->addWidget(e);
    }
    m_bonusPlus = new QPushButton(QStringLiteral("+"), this);
    m_bonusPlus->setObjectName(QStringLiteral("ButtonBonusPlus"));
    m_bonusHistory = new QPushButton(QStringLiteral("H"), this);
    m_bonusHistory->setObjectName(QStringLiteral("ButtonBonusHisto"));
    for (QPushButton *b : {m_bonusPlus, m_bonusHistory}) {
        b->setFixedWidth(22);
        bonus->addWidget(b);
    }
    connect(m_bonusPlus, &QPushButton::clicked, this, &TMDIChildPolices::openNewBonus);
    connect(m_bonusHistory, &QPushButton::clicked, this, &TMDIChildPolices::openBonusHistory);
    grid->addLayout(bonus, 11, 1, 1, 3);
    label(QStringLiteral("Prélèvmt"), 11, 4);
    auto *debit = edit(QStringLiteral("PRELEV"));
    debit->setCharCase(controls::CharCase::Upper);
    debit->setValidator(new QRegularExpressionValidator(yesNo, debit));
    grid->addWidget(debit, 11, 5);

    m_commissionTimer.setSingleShot(true);
    m_commissionTimer.setInterval(CommissionShownMs);
    connect(&m_commissionTimer, &QTimer::timeout, this, [this] {
        // Fires CommissionShownMs after the last start; the box stays when the user's option shows
        // it always or while it has focus.
        if (!m_commissionAlwaysVisible && !m_commission->hasFocus())
            m_commission->hide();
    });

    // Columns 1, 3, 5 and 7 hold the boxes: they take the spare width, while the caption columns
    // keep their natural width.
    for (int c = 1; c < 8; c += 2)
        grid->setColumnStretch(c, 1);

    // The place of the policy's pages.
    m_lower = new controls::TKestPanel(this);
    m_lower->setObjectName(QStringLiteral("PanelPagesPolices"));
    m_lower->setMinimumHeight(60);
    auto *lowerLayout = new QVBoxLayout(m_lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    m_pages = new PolicyPages(m_module, m_lower);
    lowerLayout->addWidget(m_pages);
    // When the pages show a policy, the lists are set again from it.
    connect(m_pages, &PolicyPages::policyShown, this, &TMDIChildPolices::showLists);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(top);
    m_emptyNote = new QLabel(this);
    m_emptyNote->setObjectName(QStringLiteral("LabelClientSansPolice"));
    m_emptyNote->hide();
    layout->addWidget(m_emptyNote);
    layout->addWidget(m_lower, 1);

    saveAsTyped(make, QStringLiteral("MRQ_BIEN"));
    // f12Control names the risk box as this window's F12 control.
    f12Control = risk;
    // fieldChanged drives the premium pairs; currentChanged drives the lists, the empty-client
    // note and the fraction warning.
    connect(policy, &store::Table::fieldChanged, this, &TMDIChildPolices::policyFieldChanged);
    connect(policy, &store::Table::currentChanged, this, &TMDIChildPolices::currentPolicyChanged);
}

// A row re-read is not another policy: the warning follows changes of policy only.
void TMDIChildPolices::currentPolicyChanged()
{
    // The lists are set again only in Browse state, so text being edited in them is not replaced.
    store::Table &p = m_module.polices();
    if (p.state() == store::Table::State::Browse)
        showLists();
    // A non-zero client number means that client has no policy yet; the note shows only when there
    // is also no current policy row.
    const int emptyClient = m_module.clientWithoutPolicy();
    const bool empty = !p.isOpen() || p.bookmark() < 0;
    m_emptyNote->setVisible(emptyClient != 0 && empty);
    if (emptyClient != 0 && empty)
        m_emptyNote->setText(QStringLiteral("Le client n° %1 n'a pas encore de police : « Insérer un enregistrement » "
                                            "lui en crée une.")
                                 .arg(emptyClient));
    // A closed table counts as row -1, the same as having no row.
    const qint64 row = p.isOpen() ? p.bookmark() : -1;
    if (row == m_lastPolicyRow)
        return;
    m_lastPolicyRow = row;
    m_outOfTable->hide();
    // Only a real change of row to a policy leads here; the warning waits for a visible window in
    // the Policies mode.
    if (row >= 0 && isVisible() && firm::session().activeMode == firm::ActiveMode::Policies)
        requestFractionWarning();
}

void TMDIChildPolices::requestFractionWarning()
{
    // One check at most per pass of the event loop: further requests before the check runs are
    // dropped, and the check reads the warning at the time it runs.
    if (m_warningPending)
        return;
    m_warningPending = true;
    QTimer::singleShot(0, this, [this] {
        m_warningPending = false;
        const QString message = m_module.fractionWarning();
        // An empty message means nothing to warn about; without showWarning the check is silent.
        if (!message.isEmpty() && showWarning)
            showWarning(message);
    });
}

void TMDIChildPolices::applyAccess()
{
    const bool write = mayWrite();
    // Covers the data controls; controls marked by fixedReadOnly stay read only.
    controls::applyReadOnly(this, !write);
    // Plain combo boxes, not data controls, so they are enabled or disabled here by hand.
    for (QComboBox *box : {m_family, m_company, m_productCode, m_productLabel, m_pollicitation})
        box->setEnabled(write);
    // Hidden, not disabled, for users who may not write; openNewBonus checks the right again for
    // the double click.
    m_bonusPlus->setVisible(write);
    // Guarded because m_pages is created late in build.
    if (m_pages)
        m_pages->updateButtons();
}

bool TMDIChildPolices::mayWrite() const { return firm::session().currentUser.canWritePolicies(); }

QString TMDIChildPolices::policyText(const QString &field) const
{
    // Empty when the table is closed or has no current row, which is also how callers tell there
    // is no policy.
    const store::Table &p = m_module.polices();
    if (!p.isOpen() || p.bookmark() < 0)
        return {};
    return p.text(field);
}

// The lists show the policy's values; nothing is written while they are set.
void TMDIChildPolices::showLists()
{
    // m_showing makes the handlers of these boxes return at once, so setting the text writes
    // nothing back into the policy.
    m_showing = true;
    m_family->setEditText(policyText(QStringLiteral("FAMILLE_PRODUIT")));
    m_company->setEditText(policyText(QStringLiteral("COMPAGNIE")));
    m_productCode->setEditText(policyText(QStringLiteral("CODE_PRODUIT")));
    m_productLabel->setEditText(policyText(QStringLiteral("LIBELLE_PRODUIT")));
    const QString code = policyText(QStringLiteral("CODE_POLLICITATION"));
    // A code missing from the items is appended and chosen so the box can show it; before the
    // first popup the box holds no items, so even an empty code is appended.
    int at = m_pollicitation->findText(code);
    if (at < 0) {
        m_pollicitation->addItem(code);
        at = m_pollicitation->count() - 1;
    }
    m_pollicitation->setCurrentIndex(at);
    m_familyOnEntry = policyText(QStringLiteral("FAMILLE_PRODUIT"));
    m_showing = false;
}

// Each change is written and posted at once; the box keeps its text and its caret.
void TMDIChildPolices::saveAsTyped(QLineEdit *edit, const QString &field)
{
    // textEdited fires only on the user's typing, not on setText, so restoring the text below does
    // not trigger another save.
    connect(edit, &QLineEdit::textEdited, this, [this, edit, field](const QString &text) {
        // No save while the lists are being set, without the right to write, or with no current
        // policy.
        if (m_showing || !mayWrite() || policyText(kNumPolice).isEmpty())
            return;
        const int caret = edit->cursorPosition();
        // The risk is saved and shown in capitals: typing "ab12" saves and shows "AB12".
        const QString shownText = field == QLatin1String("RISQUE") ? text.toUpper() : text;
        QVariant value;
        if (field == QLatin1String("FRACTION"))
            value = text.trimmed().isEmpty() ? QVariant() : QVariant(text.trimmed().toInt());
        else
            value = shownText.isEmpty() ? QVariant() : QVariant(shownText);
        try {
            m_module.saveFieldNow(field, value);
        } catch (const store::StoreError &e) {
            controls::showErrorBox(e.text());
            // After a failed save the box keeps whatever it shows, and the caret is not moved.
            return;
        }
        // The save can redisplay the field from the table; the box is set back to the typed form
        // and the caret restored, so typing continues where it was.
        if (edit->text() != shownText)
            edit->setText(shownText);
        edit->setCursorPosition(caret);
    });
}

void TMDIChildPolices::clientNumberLeft()
{
    // With no current policy the typed client number is not applied.
    if (policyText(kNumPolice).isEmpty())
        return;
    try {
        m_module.applyTypedClientNumber();
    } catch (const store::StoreError &e) {
        controls::showErrorBox(e.text());
    }
}

reference::CodePickerDlg *TMDIChildPolices::picker()
{
    // Created on first use and parented to this window, so the same picker serves the three lists.
    if (!m_picker)
        m_picker = new reference::CodePickerDlg(m_module.database(), this);
    return m_picker;
}

void TMDIChildPolices::familyChosen(const QString &typed)
{
    if (m_showing || policyText(kNumPolice).isEmpty())
        return;
    const QString text = typed.trimmed();
    const QString stored = policyText(QStringLiteral("FAMILLE_PRODUIT"));
    // Empty text, the same family in another case, or no right to write only restores the lists;
    // "auto" against "AUTO" is no change.
    if (text.isEmpty() || text.compare(stored, Qt::CaseInsensitive) == 0 || !mayWrite()) {
        showLists();
        return;
    }
    // Maps the typed text to the family code as stored; an empty result means the family is
    // unknown.
    const QString code = storedFamilyCode(m_module.database(), text);
    if (code.isEmpty()) {
        // Refused: the family stays what it was, and the picker offers the known ones.
        showLists();
        controls::showErrorBox(QStringLiteral("La famille de produits %1 n'existe pas.").arg(text));
        openFamilyPicker();
        return;
    }
    try {
        // The module's family change can alter what the pages show, hence their refresh below.
        m_module.changeFamily(code);
    } catch (const store::StoreError &e) {
        controls::showErrorBox(e.text());
    }
    showLists();
    m_pages->refresh();
}

void TMDIChildPolices::companyChosen(const QString &typed, bool fromList)
{
    if (m_showing || policyText(kNumPolice).isEmpty())
        return;
    const QString text = typed.trimmed();
    const QString stored = policyText(QStringLiteral("COMPAGNIE"));
    if (text.isEmpty() || text.compare(stored, Qt::CaseInsensitive) == 0 || !mayWrite()) {
        showLists();
        return;
    }
    const QString code = reference::storedCode(m_module.database(), reference::CodeList::Companies, text);
    if (code.isEmpty()) {
        // The list goes back to the stored company before the message shows.
        showLists();
        controls::showErrorBox(QStringLiteral("La compagnie %1 n'existe pas.").arg(text));
        // Picking an unknown company from the list does not open the picker; only typed text does.
        if (!fromList)
            openCompanyPicker();
        return;
    }
    try {
        // The company is saved as the stored code, not as typed.
        m_module.saveFieldNow(QStringLiteral("COMPAGNIE"), code);
    } catch (const store::StoreError &e) {
        controls::showErrorBox(e.text());
    }
    showLists();
}

void TMDIChildPolices::productChosen(const QString &typed, bool byLabel, bool fromList)
{
    if (m_showing || policyText(kNumPolice).isEmpty())
        return;
    const QString field = byLabel ? QStringLiteral("LIBELLE_PRODUIT") : QStringLiteral("CODE_PRODUIT");
    const QString text = typed.trimmed();
    // A product chosen from the list is applied even when it equals the stored one, so its label
    // and guarantees are written again; typed text equal to the stored value is skipped.
    if ((!fromList && text == policyText(field)) || !mayWrite()) {
        showLists();
        return;
    }
    store::Table &p = m_module.polices();
    try {
        // Searched among the products of the family and company currently shown, by label or by
        // code as the box was.
        const std::optional<ProductChoice> found =
            findProduct(productsOf(m_module.database(), m_family->currentText(), m_company->currentText()), text, byLabel);
        // The row is put in Edit state only when it was browsing, so edits already under way are
        // kept.
        if (p.state() == store::Table::State::Browse)
            p.edit();
        if (found) {
            // A known product writes all three fields together: code, label and guarantees, an
            // empty label or guarantee list stored as null.
            p.setValue(QStringLiteral("CODE_PRODUIT"), found->code);
            p.setValue(QStringLiteral("LIBELLE_PRODUIT"), found->label.isEmpty() ? QVariant() : QVariant(found->label));
            p.setValue(QStringLiteral("GARANTIES"), found->guarantees.isEmpty() ? QVariant() : QVariant(found->guarantees));
        } else {
            // A product outside the table: the text typed is kept as it is.
            p.setValue(field, text.isEmpty() ? QVariant() : QVariant(text));
        }
        p.post();
        showLists();
        // "hors table" shows only for a non-empty text that matched no product; emptying the field
        // hides it.
        m_outOfTable->setVisible(!found && !text.isEmpty());
    } catch (const store::StoreError &e) {
        // Cancel drops every unposted change of the row, including any made before this choice.
        p.cancel();
        showLists();
        controls::showErrorBox(e.text());
    }
}

void TMDIChildPolices::openFamilyPicker()
{
    if (policyText(kNumPolice).isEmpty())
        return;
    // The family before the picker is passed on, so the module can act on what changed.
    const QString former = policyText(QStringLiteral("FAMILLE_PRODUIT"));
    try {
        if (picker()->execute(reference::CodeList::ProductFamilies, m_module.polices(), QStringLiteral("FAMILLE_PRODUIT")))
            m_module.familyPicked(former);
    } catch (const store::StoreError &e) {
        controls::showErrorBox(e.text());
    }
    showLists();
    m_pages->refresh();
}

void TMDIChildPolices::openCompanyPicker()
{
    if (policyText(kNumPolice).isEmpty())
        return;
    try {
        picker()->execute(reference::CodeList::Companies, m_module.polices(), QStringLiteral("COMPAGNIE"));
    } catch (const store::StoreError &e) {
        controls::showErrorBox(e.text());
    }
    showLists();
}

void TMDIChildPolices::openProductPicker()
{
    if (policyText(kNumPolice).isEmpty())
        return;
    try {
        // The product picker is limited to the family and company shown; a product taken from it
        // is in the table, so "hors table" goes.
        if (picker()->execute(reference::CodeList::Products, m_module.polices(), QStringLiteral("CODE_PRODUIT"),
                              reference::ProductFilter{m_family->currentText().trimmed(),
                                                       m_company->currentText().trimmed()}))
            m_outOfTable->hide();
    } catch (const store::StoreError &e) {
        controls::showErrorBox(e.text());
    }
    showLists();
}

void TMDIChildPolices::openNewBonus()
{
    const QString number = policyText(kNumPolice);
    // Pending entries of the policy must be written first; if that fails, no dialog opens.
    if (number.isEmpty() || !mayWrite() || !controls::writePendingEntries(m_module.polices()))
        return;
    TNouveauBonusDlg dialog(m_module.database(), number, this);
    if (dialog.exec() == QDialog::Accepted)
        m_module.showPolicy(number);
}

void TMDIChildPolices::openBonusHistory()
{
    if (policyText(kNumPolice).isEmpty())
        return;
    THistoBonusDlg dialog(m_module, this);
    dialog.exec();
}

void TMDIChildPolices::openIndexDialog()
{
    const QString number = policyText(kNumPolice);
    // The dialog also works without a current policy; pending entries are written first only when
    // there is one.
    if (!number.isEmpty() && !controls::writePendingEntries(m_module.polices()))
        return;
    TIndiceDlg dialog(m_module.database(), this);
    // The number is captured now, so the policy re-shown after a change is the one current when
    // the dialog opened.
    dialog.changed = [this, number] {
        if (!number.isEmpty())
            m_module.showPolicy(number);
    };
    dialog.exec();
}

void TMDIChildPolices::openHolderDialog()
{
    if (policyText(kNumPolice).isEmpty() || !controls::writePendingEntries(m_module.polices()))
        return;
    TContractantDlg dialog(m_module, this);
    dialog.exec();
}

void TMDIChildPolices::setCommissionAlwaysVisible(bool visible)
{
    m_commissionAlwaysVisible = visible;
    m_commissionTimer.stop();
    m_commission->setVisible(visible);
}

bool TMDIChildPolices::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_nameCaption || watched == m_name2Caption) {
        if (event->type() == QEvent::Enter) {
            // Remembers which caption is hovered; the timer's handler shows the name box that goes
            // with it.
            m_nameTimerFor = static_cast<QLabel *>(watched);
            m_nameTimer.start();
        } else if (event->type() == QEvent::Leave) {
            // Leaving before the interval stops the timer, so a passing mouse changes nothing.
            m_nameTimer.stop();
        }
    }
    // The captions of the lists open their pickers, and turn white under the mouse.
    for (QLabel *caption : {m_familyCaption, m_companyCaption, m_productCaption}) {
        if (watched != caption)
            continue;
        if (event->type() == QEvent::Enter)
            caption->setStyleSheet(QStringLiteral("color: white;"));
        else if (event->type() == QEvent::Leave)
            caption->setStyleSheet(QString());
        else if (event->type() == QEvent::MouseButtonRelease) {
            if (caption == m_familyCaption)
                openFamilyPicker();
            else if (caption == m_companyCaption)
                openCompanyPicker();
            else
                openProductPicker();
            // The release is consumed so the label does nothing more with it.
            return true;
        }
    }
    // Double clicks on the three bonus fields open the new-bonus dialog, which checks the policy
    // and the write right itself.
    if (event->type() == QEvent::MouseButtonDblClick && m_bonusFields.contains(static_cast<QWidget *>(watched))) {
        openNewBonus();
        return true;
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete && mayWrite()
        && !policyText(kNumPolice).isEmpty()) {
        // Delete empties the introducer and the pollicitation code.
        try {
            // The pollicitation code is cleared through the module, then the box shows the policy
            // again.
            if (watched == m_pollicitation) {
                m_module.setPollicitationCode(QString());
                showLists();
                return true;
            }
            // control finds the introducer box by its name "DBAPPORTEUR"; the value is cleared but
            // the row is not posted here.
            if (watched == control(QStringLiteral("APPORTEUR"))) {
                store::Table &p = m_module.polices();
                if (p.state() == store::Table::State::Browse)
                    p.edit();
                p.setValue(QStringLiteral("APPORTEUR"), QVariant());
                return true;
            }
        } catch (const store::StoreError &e) {
            controls::showErrorBox(e.text());
            return true;
        }
    }

    // When the option shows the commission always, none of this hiding and showing applies.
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
    // Events not consumed above go on to the base window, including those on the name captions and
    // the commission.
    return controls::ModeWindow::eventFilter(watched, event);
}

QWidget *TMDIChildPolices::control(const QString &field) const
{
    // Relies on the "DB" + field object names set in build; client boxes are named "DBCLIENT_" +
    // field.
    return findChild<QWidget *>(QStringLiteral("DB") + field);
}

// A premium written by one of this window's boxes: the other side of its pair follows,
// once the box's event is over.
void TMDIChildPolices::policyFieldChanged(const QString &field)
{
    // m_applying is raised while the relation runs, so the module's own writes to the paired
    // fields do not schedule another pass.
    if (m_applying || !kPremiumFields.contains(field, Qt::CaseInsensitive))
        return;
    const QWidget *focus = QApplication::focusWidget();
    // Only while keyboard focus is inside this window, its pages included; a premium written while
    // focus is elsewhere does not pull its pair.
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
    // The rename needs an open table with a row, and pending entries written first; if any fails,
    // nothing is renamed.
    if (!p.isOpen() || p.isEmpty() || !controls::writePendingEntries(p))
        return;
    try {
        // Compared trimmed and case-insensitively; when the current row holds another policy and
        // the old one cannot be shown again, the rename stops.
        if (p.text(kNumPolice).compare(oldNumber.trimmed(), Qt::CaseInsensitive) != 0
            && !m_module.showPolicy(oldNumber))
            return;
    } catch (const store::StoreError &e) {
        controls::showErrorBox(e.text());
        return;
    }
    // The command renames whatever policy is current, which the step above made the one the box
    // opened on.
    renameCurrentPolicyCommand(m_module, typed, this);
}

}  // namespace policies::ui
