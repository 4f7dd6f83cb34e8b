/*
 * Gathers the user's options screens: the Options dialog with its colour pickers and "Divers"
 * page, the payment-tolerance prompt, the policy-labels dialog, and re-applying a user's colour
 * scheme. The entry points first check the session's user or rights, then open their dialog; store
 * errors are reported through OptionsPrompts::error. OptionsDlg loads one ColourPicker for each
 * scheme colour plus the other options, previews the choice on a sample frame, and on OK or
 * "Appliquer" writes everything, applies the scheme and emits userOptionsChanged on the shared
 * optionsEvents object. PolicyLabelsDlg keeps its edits for each product family while the family
 * changes, and writes only the families whose captions differ from what was read.
 */
#include "shell/ui/OptionsDlg.h"

#include "controls/NeoDlg.h"
#include "firm/Session.h"
#include "shell/ui/ColourScheme.h"
#include "store/Catalogue.h"
#include "store/Database.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace shell {

// The default report is an error box with a single OK button. Being a std::function, it can be
// reassigned as a whole.
std::function<void(QWidget *, const QString &)> OptionsPrompts::error = [](QWidget *, const QString &message) {
    controls::NeoMessageDlg(QStringLiteral("Erreur"), message, {QStringLiteral("OK")}, controls::NeoDlgType::Error, 0,
                            0);
};

OptionsEvents &optionsEvents()
{
    // Created on first use and never deleted, so the object is not destroyed during static
    // destruction. Connections to its signals stay valid until the program ends.
    static OptionsEvents *events = new OptionsEvents;
    return *events;
}

namespace {

// Marks the one "Personnalisée" entry. A colour code itself lives in each item's data under
// Qt::UserRole, the role QComboBox::itemData reads by default.
constexpr int CustomEntryRole = Qt::UserRole + 1;

// The same stored value written in either of its forms (a system colour read back as
// unsigned, an RGB value with stray high bits).
std::int64_t normalisedCode(std::int64_t code)
{
    // A system colour is rebuilt from its low byte alone. Two stored forms of the same system
    // colour therefore compare equal.
    if (firm::isSystemColourCode(code))
        return firm::systemColourCode(int(code & 0xFF));
    const std::uint32_t value = std::uint32_t(code & 0xFFFFFFFF);
    // Only the low 32 bits are looked at. For example, 0x100FF0000 keeps 0x00FF0000; its top byte
    // is zero, so the result is 0xFF0000. A value whose top byte is not zero is returned as it was
    // given.
    return (value >> 24) == 0 ? std::int64_t(value) : code;
}

// A 24 × 12 icon with a grey border, the same size as the picker's icon size.
QIcon swatch(std::int64_t code)
{
    QPixmap pixmap(24, 12);
    const QColor colour = firm::colourFromCode(code);
    // A code that gives no valid colour (the "Par défaut" entry) is drawn white, with a diagonal
    // stroke added below.
    pixmap.fill(colour.isValid() ? colour : QColor(Qt::white));
    QPainter painter(&pixmap);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawRect(0, 0, pixmap.width() - 1, pixmap.height() - 1);
    if (!colour.isValid())
        painter.drawLine(0, pixmap.height() - 1, pixmap.width() - 1, 0);
    return QIcon(pixmap);
}

// The pickers in the order the page lists them, each with its caption.
struct PickerPlace {
    firm::SchemeColour colour;
    const char *caption;
};
// The order decides the layout: entries fill the grid two per row, left then right. Each "Fond"
// therefore sits to the right of the colour it goes with.
const PickerPlace PickerPlaces[] = {
    {firm::SchemeColour::Labels, "Labels"},
    {firm::SchemeColour::LabelBackground, "Fond"},
    {firm::SchemeColour::Edit, "Zones d'édition"},
    {firm::SchemeColour::EditBackground, "Fond"},
    {firm::SchemeColour::Panels, "Panels"},
    {firm::SchemeColour::SelectedRow, "Lignes sélectionnées"},
    {firm::SchemeColour::ClientWindow, "Fenêtre Clients"},
    {firm::SchemeColour::PolicyWindow, "Fenêtre Polices"},
    {firm::SchemeColour::ClaimWindow, "Fenêtre Sinistres"},
    {firm::SchemeColour::Windows, "Fenêtres autres"},
};

QPushButton *dialogButton(const QString &caption, const char *name, QWidget *parent)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QLatin1String(name));
    // With autoDefault off, Return triggers only the button explicitly made default (OK), not
    // whichever button has focus.
    button->setAutoDefault(false);
    return button;
}

// Returns true after showing the message when the action is not allowed, so the caller can return
// straight away.
bool denied(QWidget *parent, bool allowed, const QString &message)
{
    if (allowed)
        return false;
    OptionsPrompts::error(parent, message);
    return true;
}

}  // namespace

// ---- Entry points -----------------------------------------------------------------------

void showOptionsDialog(store::Database &db, QWidget *parent)
{
    // A user number of zero or less means nobody is logged in; no dialog is shown.
    const int user = firm::session().currentUser.userNumber;
    if (user <= 0)
        return;   // nobody logged in: no options to show
    // The constructor already reads the tables, so a store error can come from building the dialog
    // as well as from running it.
    try {
        OptionsDlg dialog(db, user, parent);
        dialog.exec();
    } catch (const store::StoreError &e) {
        OptionsPrompts::error(parent, e.text());
    }
}

void editPaymentTolerance(store::Database &db, QWidget *parent)
{
    // The rights are checked before the configuration is read, so a refused user triggers no
    // database access.
    if (denied(parent, firm::canEditPaymentTolerance(firm::session().currentUser),
               QStringLiteral("Accès à la comptabilité interdit.")))
        return;
    try {
        // The current tolerance appears both in the label and as the starting text, so OK with no
        // edit writes back the same value.
        const QString current = firm::paymentToleranceText(firm::readConfiguration(db).paymentTolerance);
        QInputDialog box(parent);
        box.setObjectName(QStringLiteral("ToleranceDlg"));
        box.setInputMode(QInputDialog::TextInput);
        box.setWindowTitle(QStringLiteral("Entrez le nouveau seuil"));
        box.setLabelText(QStringLiteral("Ancienne somme : ") + current + QStringLiteral(" €"));
        box.setTextValue(current);
        box.setOkButtonText(QStringLiteral("OK"));
        box.setCancelButtonText(QStringLiteral("Annuler"));
        if (box.exec() != QDialog::Accepted)
            return;   // the tolerance stays as it was
        // The typed text goes to storePaymentTolerance as it is; any error it raises is reported
        // like a read error.
        firm::storePaymentTolerance(db, box.textValue());
    } catch (const store::StoreError &e) {
        OptionsPrompts::error(parent, e.text());
    }
}

bool showPolicyLabelsDialog(store::Database &db, QWidget *parent)
{
    // Only an administrator gets the dialog. The result is true only when it ends with OK; a
    // refusal, a cancel or a store error gives false.
    if (denied(parent, firm::session().currentUser.administrator, QStringLiteral("Accès réservé à l'administrateur.")))
        return false;
    try {
        PolicyLabelsDlg dialog(db, parent);
        return dialog.exec() == QDialog::Accepted;
    } catch (const store::StoreError &e) {
        OptionsPrompts::error(parent, e.text());
        return false;
    }
}

void applyUserColourScheme(store::Database &db)
{
    const int user = firm::session().currentUser.userNumber;
    try {
        // The user's stored scheme is applied first; the options are then read and announced to
        // the listeners of optionsEvents.
        applyColourSchemeToAllForms(firm::readColourScheme(db, user));
        Q_EMIT optionsEvents().userOptionsChanged(firm::readUserOptions(db, user));
    } catch (const store::StoreError &e) {
        // The screens keep the colours they have.
        OptionsPrompts::error(nullptr, e.text());
    }
}

// ---- ColourPicker -------------------------------------------------------------------------

const QList<ColourPicker::Named> &ColourPicker::namedColours()
{
    // Built on the first call. The fixed colours come first, then the desktop colours, which are
    // kept as system codes rather than RGB values.
    static const QList<Named> named{
        {QStringLiteral("Noir"), 0x000000},
        {QStringLiteral("Blanc"), 0xFFFFFF},
        {QStringLiteral("Gris clair"), 0xF0F0F0},
        {QStringLiteral("Argent"), 0xC0C0C0},
        {QStringLiteral("Gris"), 0x808080},
        {QStringLiteral("Rouge"), 0xFF0000},
        {QStringLiteral("Marron"), 0x800000},
        {QStringLiteral("Jaune"), 0xFFFF00},
        {QStringLiteral("Olive"), 0x808000},
        {QStringLiteral("Citron vert"), 0x00FF00},
        {QStringLiteral("Vert"), 0x008000},
        {QStringLiteral("Cyan"), 0x00FFFF},
        {QStringLiteral("Sarcelle"), 0x008080},
        {QStringLiteral("Bleu"), 0x0000FF},
        {QStringLiteral("Bleu marine"), 0x000080},
        {QStringLiteral("Fuchsia"), 0xFF00FF},
        {QStringLiteral("Violet"), 0x800080},
        {QStringLiteral("Bleu ciel"), 0xCCE4F7},
        {QStringLiteral("Bleu pâle"), 0xE6EEF7},
        {QStringLiteral("Vert pâle"), 0xE8F3E8},
        {QStringLiteral("Rose pâle"), 0xF7EAE6},
        {QStringLiteral("Crème"), 0xFFFBF0},
        // The desktop's colours: they follow its theme.
        {QStringLiteral("Fond des fenêtres"), firm::systemColourCode(15)},
        {QStringLiteral("Fond des zones de saisie"), firm::systemColourCode(5)},
        {QStringLiteral("Texte des fenêtres"), firm::systemColourCode(8)},
        {QStringLiteral("Texte des boutons"), firm::systemColourCode(18)},
        {QStringLiteral("Texte grisé"), firm::systemColourCode(17)},
        {QStringLiteral("Sélection"), firm::systemColourCode(13)},
        {QStringLiteral("Texte sélectionné"), firm::systemColourCode(14)},
        {QStringLiteral("Fond des info-bulles"), firm::systemColourCode(24)},
        {QStringLiteral("Texte des info-bulles"), firm::systemColourCode(23)},
        {QStringLiteral("Espace de travail"), firm::systemColourCode(12)},
        {QStringLiteral("Ombre"), firm::systemColourCode(16)},
        {QStringLiteral("Lumière"), firm::systemColourCode(20)},
    };
    return named;
}

ColourPicker::ColourPicker(QWidget *parent)
    : QComboBox(parent)
{
    // Matches the swatch size, so the icons are shown without scaling.
    setIconSize(QSize(24, 12));
    setMaxVisibleItems(16);
    for (const Named &n : namedColours())
        addItem(swatch(n.code), n.caption, qlonglong(n.code));
    // The last entry has no item data. Choosing it opens the colour dialog through entryChosen.
    addItem(QStringLiteral("Autre couleur..."));
    m_otherIndex = count() - 1;
    // m_lastIndex always points at a real colour entry. colourCode falls back to it while "Autre
    // couleur..." is shown.
    m_lastIndex = 0;
    setCurrentIndex(0);

    // activated fires on every user choice, even of the entry already current, so choosing "Autre
    // couleur..." again reopens the dialog.
    connect(this, &QComboBox::activated, this, &ColourPicker::entryChosen);
    // This also fires when the index is changed by code. The "Autre" entry and an empty selection
    // are ignored, so only real colours are announced.
    connect(this, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0 || index == m_otherIndex)
            return;
        m_lastIndex = index;
        Q_EMIT colourCodeChanged(colourCode());
    });
}

// A linear scan for the flagged entry; -1 when no colour without a name has been set yet.
int ColourPicker::customIndex() const
{
    for (int i = 0; i < count(); ++i)
        if (itemData(i, CustomEntryRole).toBool())
            return i;
    return -1;
}

void ColourPicker::setColourCode(std::int64_t code)
{
    // Both sides are normalised, so a stored value in either of its forms still selects its named
    // entry.
    const std::int64_t wanted = normalisedCode(code);
    for (int i = 0; i < count(); ++i) {
        const QVariant data = itemData(i);
        // The "Autre" entry is skipped explicitly; its data is invalid anyway.
        if (i != m_otherIndex && data.isValid() && normalisedCode(data.toLongLong()) == wanted) {
            m_lastIndex = i;
            setCurrentIndex(i);
            return;
        }
    }
    // A colour without a name: one "Personnalisée" entry, just before "Autre couleur...".
    const QColor colour = firm::colourFromCode(wanted);
    const QString caption = colour.isValid()
                                ? QStringLiteral("Personnalisée (%1)").arg(colour.name(QColor::HexRgb).toUpper())
                                : QStringLiteral("Par défaut");
    int index = customIndex();
    if (index < 0) {
        // The custom entry is inserted at the position of "Autre couleur...", which moves down by
        // one. With the 34 named colours, "Autre" goes from index 34 to 35, and the custom entry
        // takes index 34.
        insertItem(m_otherIndex, swatch(wanted), caption, qlonglong(wanted));
        setItemData(m_otherIndex, true, CustomEntryRole);
        index = m_otherIndex;
        m_otherIndex = count() - 1;
    } else {
        // The existing custom entry is reused, so there is never more than one "Personnalisée"
        // entry.
        setItemIcon(index, swatch(wanted));
        setItemText(index, caption);
        setItemData(index, qlonglong(wanted));
    }
    m_lastIndex = index;
    // setCurrentIndex on the index already current emits nothing. When only the custom entry's
    // colour changed, the change is announced here instead.
    if (currentIndex() == index)
        Q_EMIT colourCodeChanged(wanted);
    setCurrentIndex(index);
}

std::int64_t ColourPicker::colourCode() const
{
    // While "Autre couleur..." is current, or nothing is, the code of the last real entry is
    // returned.
    const int index = currentIndex() == m_otherIndex || currentIndex() < 0 ? m_lastIndex : currentIndex();
    return itemData(index).toLongLong();
}

void ColourPicker::entryChosen(int index)
{
    // Only the "Autre couleur..." entry opens the dialog; other choices are handled through
    // currentIndexChanged.
    if (index != m_otherIndex)
        return;
    // The dialog opens on the colour last chosen.
    const QColor chosen = QColorDialog::getColor(firm::colourFromCode(itemData(m_lastIndex).toLongLong()), this,
                                                 QStringLiteral("Autre couleur"));
    // Cancel gives an invalid colour, and the picker goes back to its previous entry. A chosen
    // colour goes through setColourCode, so it selects a named entry when one matches.
    if (chosen.isValid())
        setColourCode(firm::colourCode(chosen));
    else
        setCurrentIndex(m_lastIndex);
}

// ---- OptionsDlg ------------------------------------------------------------------------

OptionsDlg::OptionsDlg(store::Database &db, int userNumber, QWidget *parent)
    : QDialog(parent), m_db(db), m_userNumber(userNumber)
{
    setObjectName(QStringLiteral("OptionsDlg"));
    setWindowTitle(QStringLiteral("Options"));

    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("PageControl"));
    m_pages->addTab(buildColoursPage(), QStringLiteral("Couleurs"));
    // The pages are built first because loadFromTables needs the pickers and the "Divers" widgets
    // to exist.
    m_pages->addTab(buildDiversPage(), QStringLiteral("Divers"));

    QPushButton *ok = dialogButton(QStringLiteral("OK"), "ButtonOK", this);
    ok->setDefault(true);
    QPushButton *apply = dialogButton(QStringLiteral("Appliquer"), "ButtonAppliquer", this);
    QPushButton *cancel = dialogButton(QStringLiteral("Annuler"), "ButtonAnnuler", this);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(apply);
    buttons->addWidget(cancel);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_pages);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &OptionsDlg::okClicked);
    connect(apply, &QPushButton::clicked, this, &OptionsDlg::applyClicked);
    // Annuler goes through the overridden reject, which also reloads the tables.
    connect(cancel, &QPushButton::clicked, this, &OptionsDlg::reject);

    // Reads the tables in the constructor; a store error escapes to the code creating the dialog.
    loadFromTables();
}

QWidget *OptionsDlg::buildColoursPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabCouleurs"));

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    int place = 0;
    for (const PickerPlace &p : PickerPlaces) {
        auto *picker = new ColourPicker(page);
        // The object name is taken from the scheme's field name at the colour's enum position, not
        // from the caption.
        picker->setObjectName(QStringLiteral("Couleur") + firm::colourFieldNames().at(int(p.colour)));
        auto *label = new QLabel(QString::fromUtf8(p.caption), page);
        label->setBuddy(picker);
        const int row = place / 2;
        // Example: the fourth place (index 3, the "Fond" of the edit zones) gives row 1, column 2
        // for its label and column 3 for its picker.
        const int column = (place % 2) * 2;
        grid->addWidget(label, row, column);
        grid->addWidget(picker, row, column + 1);
        // Stored by enum value, not by page order, so chosenColourCodes reads the codes in the
        // scheme's order.
        m_pickers[size_t(p.colour)] = picker;
        // Every colour change updates the preview at once.
        connect(picker, &ColourPicker::colourCodeChanged, this, &OptionsDlg::refreshSample);
        ++place;
    }
    grid->setColumnStretch(1, 1);
    // Only the picker columns grow when the dialog is widened.
    grid->setColumnStretch(3, 1);
    grid->setColumnMinimumWidth(2, 0);

    auto *sampleCaption = new QLabel(QStringLiteral("Aperçu"), page);
    m_sample = buildSample();

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addWidget(sampleCaption);
    layout->addWidget(m_sample, 1);
    return page;
}

QFrame *OptionsDlg::buildSample()
{
    auto *sample = new QFrame;
    sample->setObjectName(QStringLiteral("Apercu"));
    // Coloured with the colours being chosen, not with those in force.
    sample->setProperty("ardaneKeepColours", true);
    sample->setFrameShape(QFrame::StyledPanel);

    auto *nameLabel = new QLabel(QStringLiteral("Nom :"), sample);
    auto *nameEdit = new QLineEdit(QStringLiteral("DUPONT"), sample);
    nameEdit->setReadOnly(true);
    nameEdit->setFocusPolicy(Qt::NoFocus);

    auto *panel = new QGroupBox(QStringLiteral("Panel"), sample);
    auto *townLabel = new QLabel(QStringLiteral("Ville :"), panel);
    auto *townEdit = new QLineEdit(QStringLiteral("LYON"), panel);
    townEdit->setReadOnly(true);
    townEdit->setFocusPolicy(Qt::NoFocus);
    auto *panelLayout = new QHBoxLayout(panel);
    panelLayout->addWidget(townLabel);
    panelLayout->addWidget(townEdit, 1);

    m_sampleGrid = new QTableWidget(3, 2, sample);
    m_sampleGrid->setHorizontalHeaderLabels({QStringLiteral("N°"), QStringLiteral("Nom")});
    m_sampleGrid->verticalHeader()->hide();
    m_sampleGrid->horizontalHeader()->setStretchLastSection(true);
    m_sampleGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_sampleGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_sampleGrid->setFocusPolicy(Qt::NoFocus);
    const QStringList names{QStringLiteral("DUPONT"), QStringLiteral("MARTIN"), QStringLiteral("PETIT")};
    for (int row = 0; row < names.size(); ++row) {
        m_sampleGrid->setItem(row, 0, new QTableWidgetItem(QString::number(row + 1)));
        m_sampleGrid->setItem(row, 1, new QTableWidgetItem(names.at(row)));
    }
    // A selected middle row shows the selected-row colour between two ordinary rows.
    m_sampleGrid->selectRow(1);
    // The height fits the header and the three rows, plus 4 pixels, so the sample grid needs no
    // scroll bar.
    m_sampleGrid->setFixedHeight(m_sampleGrid->horizontalHeader()->sizeHint().height()
                                 + 3 * m_sampleGrid->verticalHeader()->defaultSectionSize() + 4);

    // The three record windows, each as a swatch of its background.
    auto *windows = new QHBoxLayout;
    const std::pair<firm::SchemeColour, const char *> swatches[] = {{firm::SchemeColour::ClientWindow, "Clients"},
                                                               {firm::SchemeColour::PolicyWindow, "Polices"},
                                                               {firm::SchemeColour::ClaimWindow, "Sinistres"}};
    for (const auto &[colour, caption] : swatches) {
        auto *frame = new QFrame(sample);
        frame->setProperty("ardaneKeepColours", true);
        frame->setFrameShape(QFrame::Box);
        // Without auto-fill, the palette's window colour set in refreshSample would not be
        // painted.
        frame->setAutoFillBackground(true);
        auto *text = new QLabel(QString::fromUtf8(caption), frame);
        text->setAlignment(Qt::AlignCenter);
        auto *inner = new QVBoxLayout(frame);
        inner->setContentsMargins(4, 2, 4, 2);
        inner->addWidget(text);
        windows->addWidget(frame);
        // Keyed by the colour's enum value; refreshSample reads that key back to find the colour.
        m_sampleWindows.insert(int(colour), frame);
    }

    auto *top = new QHBoxLayout;
    top->addWidget(nameLabel);
    top->addWidget(nameEdit, 1);

    auto *layout = new QVBoxLayout(sample);
    layout->addLayout(top);
    layout->addWidget(panel);
    layout->addWidget(m_sampleGrid);
    layout->addLayout(windows);
    return sample;
}

QWidget *OptionsDlg::buildDiversPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabDivers"));

    m_commissionVisible = new QCheckBox(QStringLiteral("Commission visible en permanence"), page);
    m_commissionVisible->setObjectName(QStringLiteral("CheckBoxCiosVisible"));

    auto *toleranceLabel = new QLabel(
        QStringLiteral("Critère de tolérance lors de la création d'un client de nom proche d'un nom de client existant :"),
        page);
    toleranceLabel->setWordWrap(true);
    m_nameTolerance = new QSpinBox(page);
    m_nameTolerance->setObjectName(QStringLiteral("EditToleranceCreationCli"));
    // A client name is at most a few dozen characters; the check clamps to the name anyway.
    m_nameTolerance->setRange(0, 99);
    toleranceLabel->setBuddy(m_nameTolerance);
    auto *characters = new QLabel(QStringLiteral("caractère(s)"), page);

    auto *signatureLabel = new QLabel(QStringLiteral("Signature :"), page);
    m_signature = new QPlainTextEdit(page);
    m_signature->setObjectName(QStringLiteral("MemoSignature"));
    // Tab moves to the next control instead of typing a tab into the signature.
    m_signature->setTabChangesFocus(true);
    signatureLabel->setBuddy(m_signature);

    auto *tolerance = new QHBoxLayout;
    tolerance->addWidget(toleranceLabel, 1);
    tolerance->addWidget(m_nameTolerance);
    tolerance->addWidget(characters);

    auto *layout = new QVBoxLayout(page);
    layout->addWidget(m_commissionVisible);
    layout->addSpacing(8);
    layout->addLayout(tolerance);
    layout->addSpacing(8);
    layout->addWidget(signatureLabel);
    layout->addWidget(m_signature, 1);
    return page;
}

void OptionsDlg::loadFromTables()
{
    // A store error here propagates to the caller: showOptionsDialog when the dialog is built, or
    // reject when it is cancelled.
    const firm::ColourCodes codes = firm::readColourCodes(m_db, m_userNumber);
    // Kept whole, so the options this dialog does not edit are written back unchanged.
    m_loaded = firm::readUserOptions(m_db, m_userNumber);
    for (int i = 0; i < firm::SchemeColourCount; ++i) {
        // Each picker is silenced while it is filled; the preview is redrawn only once, at the
        // end.
        const QSignalBlocker block(m_pickers[size_t(i)]);
        m_pickers[size_t(i)]->setColourCode(codes[size_t(i)]);
    }
    m_commissionVisible->setChecked(m_loaded.commissionVisible);
    m_nameTolerance->setValue(m_loaded.nameTolerance);
    m_signature->setPlainText(m_loaded.signature);
    refreshSample();
}

firm::ColourCodes OptionsDlg::chosenColourCodes() const
{
    // Every one of the SchemeColourCount slots is then filled from its picker.
    firm::ColourCodes codes{};
    for (int i = 0; i < firm::SchemeColourCount; ++i)
        codes[size_t(i)] = m_pickers[size_t(i)]->colourCode();
    return codes;
}

firm::UserOptions OptionsDlg::chosenOptions() const
{
    firm::UserOptions options = m_loaded;   // the search margin is not edited here
    options.commissionVisible = m_commissionVisible->isChecked();
    options.nameTolerance = m_nameTolerance->value();
    options.signature = m_signature->toPlainText();
    return options;
}

void OptionsDlg::refreshSample()
{
    // Built from the pickers, not from the stored scheme, so the preview shows colours that are
    // not yet written.
    const firm::ColourScheme scheme = firm::ColourScheme::fromCodes(chosenColourCodes());
    applyColourScheme(m_sample, scheme);
    for (auto it = m_sampleWindows.cbegin(); it != m_sampleWindows.cend(); ++it) {
        const QColor colour = scheme.colour(firm::SchemeColour(it.key()));
        QPalette p = it.value()->palette();
        // A colour without a value, such as "Par défaut", shows the dialog's own window colour.
        p.setColor(QPalette::Window, colour.isValid() ? colour : palette().color(QPalette::Window));
        it.value()->setPalette(p);
    }
}

bool OptionsDlg::writeAndApply()
{
    const firm::ColourCodes codes = chosenColourCodes();
    const firm::UserOptions options = chosenOptions();
    try {
        // Written before anything is applied. On failure the windows keep their colours and
        // m_loaded is not changed.
        firm::writeUserOptions(m_db, m_userNumber, codes, options);
    } catch (const store::StoreError &e) {
        OptionsPrompts::error(this, e.text());
        return false;
    }
    // Later calls to chosenOptions start from what is now stored.
    m_loaded = options;
    applyColourSchemeToAllForms(firm::ColourScheme::fromCodes(codes));
    Q_EMIT optionsEvents().userOptionsChanged(options);
    return true;
}

void OptionsDlg::okClicked()
{
    // The dialog stays open when the write failed, so the choices are not lost.
    if (writeAndApply())
        accept();
}

void OptionsDlg::applyClicked()
{
    // The dialog stays open over the windows it has just coloured.
    writeAndApply();
}

void OptionsDlg::reject()
{
    // What was changed and not applied is forgotten: the next opening shows the tables.
    try {
        // Reloaded even when the tables cannot be read: the error is shown, and the dialog closes
        // anyway.
        loadFromTables();
    } catch (const store::StoreError &e) {
        OptionsPrompts::error(this, e.text());
    }
    QDialog::reject();
}

// ---- PolicyLabelsDlg ------------------------------------------------------------------

PolicyLabelsDlg::PolicyLabelsDlg(store::Database &db, QWidget *parent)
    : QDialog(parent), m_db(db)
{
    setObjectName(QStringLiteral("LabelsPolicesDlg"));
    setWindowTitle(QStringLiteral("Labels Polices/Ecran +"));

    auto *familyLabel = new QLabel(QStringLiteral("Famille de produit"), this);
    m_family = new QComboBox(this);
    m_family->setObjectName(QStringLiteral("ComboFamille"));
    // Read once, when the dialog opens. With no family the index is -1, and all edits stay
    // disabled and empty.
    m_family->addItems(firm::policyLabelFamilies(db));
    familyLabel->setBuddy(m_family);

    // The table definition is used only for field widths. A missing definition or field, or a
    // width of zero, leaves the length unlimited.
    const store::TableDef *def = store::Catalogue::instance().table(QStringLiteral("configuration"),
                                                                    QStringLiteral("LABELS_R"));
    auto *captions = new QGridLayout;
    captions->setHorizontalSpacing(10);
    const QStringList &fields = firm::policyLabelFields();
    // R1 to R12 on the left, the three other groups on the right.
    for (int i = 0; i < fields.size(); ++i) {
        const QString &field = fields.at(i);
        auto *label = new QLabel(field, this);
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("Edit") + field);
        if (const store::FieldDef *f = def ? def->field(field) : nullptr; f && f->width > 0)
            edit->setMaxLength(f->width);
        label->setBuddy(edit);
        const int column = i < 12 ? 0 : 2;
        // Example: field 12 (the thirteenth) goes to row 0 in column 2, field 13 to row 1. Fields
        // 0 to 11 fill rows 0 to 11 in column 0.
        const int row = i < 12 ? i : i - 12;
        captions->addWidget(label, row, column);
        captions->addWidget(edit, row, column + 1);
        m_edits.insert(field, edit);
    }
    captions->setColumnStretch(1, 1);
    captions->setColumnStretch(3, 1);

    QPushButton *ok = dialogButton(QStringLiteral("OK"), "ButtonOK", this);
    ok->setDefault(true);
    QPushButton *cancel = dialogButton(QStringLiteral("Annuler"), "ButtonAnnuler", this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);

    auto *top = new QHBoxLayout;
    top->addWidget(familyLabel);
    top->addWidget(m_family, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addSpacing(6);
    layout->addLayout(captions);
    layout->addLayout(buttons);
    setMinimumWidth(560);

    // The items were added before this connection, so the first family is shown by the explicit
    // call below.
    connect(m_family, &QComboBox::currentIndexChanged, this, &PolicyLabelsDlg::familyChosen);
    connect(ok, &QPushButton::clicked, this, &PolicyLabelsDlg::okClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    familyChosen(m_family->currentIndex());
}

void PolicyLabelsDlg::keepEdits()
{
    // Nothing is kept when no family is shown yet, as on the first call or with an empty list.
    if (m_shownFamily.isEmpty())
        return;
    firm::PolicyLabels labels;
    labels.family = m_shownFamily;
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it)
        labels.captions.insert(it.key(), it.value()->text());
    // Edits are kept for each family, so switching from one family to another and back shows what
    // was typed, not what was read.
    m_pending.insert(m_shownFamily, labels);
}

void PolicyLabelsDlg::familyChosen(int index)
{
    keepEdits();
    // An index of -1 gives an empty family, which clears and disables the edits.
    m_shownFamily = index >= 0 ? m_family->itemText(index) : QString();
    for (QLineEdit *edit : std::as_const(m_edits))
        edit->setEnabled(!m_shownFamily.isEmpty());
    if (m_shownFamily.isEmpty()) {
        for (QLineEdit *edit : std::as_const(m_edits))
            edit->clear();
        return;
    }
    // Each family is read from the database at most once per dialog.
    if (!m_read.contains(m_shownFamily)) {
        try {
            m_read.insert(m_shownFamily, firm::readPolicyLabels(m_db, m_shownFamily));
        } catch (const store::StoreError &e) {
            OptionsPrompts::error(this, e.text());
            // On a read error an empty set is cached: the edits show nothing, and the error is not
            // repeated for that family.
            m_read.insert(m_shownFamily, firm::PolicyLabels{m_shownFamily, {}});
        }
    }
    // Pending edits take precedence over the captions read from the database.
    const firm::PolicyLabels &shown = m_pending.contains(m_shownFamily) ? m_pending[m_shownFamily] : m_read[m_shownFamily];
    for (auto it = m_edits.cbegin(); it != m_edits.cend(); ++it)
        it.value()->setText(shown.caption(it.key()));
}

bool PolicyLabelsDlg::save()
{
    // The family on screen is collected first, so its latest typing counts.
    keepEdits();
    std::vector<firm::PolicyLabels> changed;
    for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it) {
        // Every pending family was read before it was shown, so its entry exists here.
        const firm::PolicyLabels &read = m_read[it.key()];
        for (const QString &field : firm::policyLabelFields()) {
            // One differing caption is enough to write the family; the first difference ends the
            // scan.
            if (it.value().caption(field) != read.caption(field)) {
                changed.push_back(it.value());
                break;
            }
        }
    }
    // Nothing changed: success, with no write and no signal.
    if (changed.empty())
        return true;
    try {
        // All changed families are passed in a single call.
        firm::writePolicyLabels(m_db, changed);
    } catch (const store::StoreError &e) {
        OptionsPrompts::error(this, e.text());
        return false;
    }
    // m_read now matches what is stored, so a second save writes these families only if they
    // change again.
    for (const firm::PolicyLabels &labels : changed)
        m_read.insert(labels.family, labels);
    // Listeners are told only after a successful write.
    Q_EMIT optionsEvents().policyLabelsChanged();
    return true;
}

void PolicyLabelsDlg::okClicked()
{
    // On a failed save the dialog stays open with its edits.
    if (save())
        accept();
}

}  // namespace shell
