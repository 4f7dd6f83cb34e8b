/*
 * Reads and writes the firm's configuration: the single firm-wide row, each user's colours and
 * options, the print-sheet ticks, the policy caption sets and the code lists. Every write goes
 * through SQL. After a successful write, refreshSharedCursor asks the screens' shared cursor on
 * the same table to reload. Per-user tables and caption sets are written as an UPDATE, followed by
 * an INSERT when no row matched. Writes that touch several rows run inside one Transaction on
 * "configuration", and the cursors are refreshed only after the commit. Colours are stored as
 * integer codes, either plain RGB or a system-colour index, and the code is mapped to the current
 * palette each time it is read.
 */
#include "firm/Configuration.h"

#include "firm/DataModules.h"
#include "firm/Session.h"
#include "store/Catalogue.h"
#include "store/Database.h"
#include "store/FrenchText.h"
#include "store/Schema.h"
#include "store/Table.h"

#include <QGuiApplication>
#include <QPalette>
#include <QRegularExpression>
#include <QSqlQuery>

#include <algorithm>
#include <cmath>

namespace firm {

namespace {

// The firm row is the one with the lowest rowid. Reads use ORDER BY rowid LIMIT 1, which picks the
// same row as this condition used by the writes.
const QString ConfigurationRow =
    QStringLiteral("rowid = (SELECT MIN(rowid) FROM configuration.Configuration)");

const QString RowMissingMessage = QStringLiteral("La ligne de configuration du cabinet est introuvable.");

// The shared cursors of the screens read rows in pages and keep them; after a write by
// SQL the cursor over the same table is told to read again, unless a screen is editing
// through it.
void refreshSharedCursor(store::Database &db, const QString &table)
{
    DataModules *modules = DataModules::current();
    // Nothing is refreshed unless the current data modules run on this very Database object, so a
    // write through another connection leaves the screens' cursors alone.
    if (!modules || &modules->database() != &db)
        return;
    store::Table *cursor = modules->table(QStringLiteral("configuration"), table);
    if (cursor && cursor->isOpen() && cursor->state() == store::Table::State::Browse)
        cursor->refresh();
}

void updateConfiguration(store::Database &db, const char *field, const QVariant &value)
{
    // `field` is spliced into the SQL text. Every caller in this file passes a fixed column name.
    const QString sql = QStringLiteral("UPDATE configuration.Configuration SET ") + QLatin1String(field)
                        + QStringLiteral(" = ? WHERE ") + ConfigurationRow;
    // When no row is updated, the table is empty. This throws NotFound rather than inserting a
    // row, and no cursor is refreshed.
    if (db.execCount(sql, {value}) == 0)
        throw store::StoreError(store::StoreError::NotFound, RowMissingMessage);
    refreshSharedCursor(db, QStringLiteral("Configuration"));
}

// The palette role that plays the part of each system colour of the old screens today.
struct SystemRole {
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
};

// `index` is the low byte of a system colour code. Index 25, and any index above 30, falls to the
// default branch and gets Window.
SystemRole systemRole(int index)
{
    using P = QPalette;
    switch (index) {
    case 0:  return {P::Active, P::Button};           // scroll bar
    case 1:  return {P::Active, P::Dark};             // desktop
    case 2:  return {P::Active, P::Highlight};        // active caption
    case 3:  return {P::Active, P::Mid};              // inactive caption
    case 4:  return {P::Active, P::Window};           // menu
    case 5:  return {P::Active, P::Base};             // window (inside of edit boxes)
    case 6:  return {P::Active, P::Shadow};           // window frame
    case 7:  return {P::Active, P::WindowText};       // menu text
    case 8:  return {P::Active, P::Text};             // window text
    case 9:  return {P::Active, P::HighlightedText};  // caption text
    case 10: return {P::Active, P::Window};           // active border
    case 11: return {P::Active, P::Window};           // inactive border
    case 12: return {P::Active, P::Mid};              // application workspace
    case 13: return {P::Active, P::Highlight};        // highlight
    case 14: return {P::Active, P::HighlightedText};  // highlighted text
    case 15: return {P::Active, P::Window};           // button face: the forms' grey
    case 16: return {P::Active, P::Dark};             // button shadow
    case 17: return {P::Disabled, P::Text};           // grey text
    case 18: return {P::Active, P::ButtonText};       // button text
    case 19: return {P::Inactive, P::WindowText};     // inactive caption text
    case 20: return {P::Active, P::Light};            // button highlight
    case 21: return {P::Active, P::Shadow};           // 3D dark shadow
    case 22: return {P::Active, P::Midlight};         // 3D light
    case 23: return {P::Active, P::ToolTipText};      // info text
    case 24: return {P::Active, P::ToolTipBase};      // info background
    case 26: return {P::Active, P::Link};             // hot-tracked item
    case 27: return {P::Active, P::Highlight};        // gradient of the active caption
    case 28: return {P::Active, P::Midlight};         // gradient of the inactive caption
    case 29: return {P::Active, P::Highlight};        // menu highlight
    case 30: return {P::Active, P::Window};           // menu bar
    default: return {P::Active, P::Window};
    }
}

QPalette applicationPalette()
{
    // qobject_cast yields null when there is no application, or when the application is a plain
    // QCoreApplication. Either way the fixed light palette is used.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return QGuiApplication::palette();
    // Without a display (ardo-admin): the light palette of a desktop without theme.
    return QPalette(QColor(0xF0, 0xF0, 0xF0));
}

std::uint32_t asUnsigned32(std::int64_t code)
{
    // Keeps only the low 32 bits, so a code stored signed and the same code stored unsigned
    // compare alike: -16777203 and 4278190093 both give 0xFF00000D.
    return std::uint32_t(std::int64_t(code) & 0xFFFFFFFF);
}

std::vector<CodeLabel> readCodeLabels(QSqlQuery &q)
{
    std::vector<CodeLabel> result;
    // Column 0 is the code and column 1 the label. Every row is taken in the query's order.
    while (q.next())
        result.push_back({q.value(0).toString(), q.value(1).toString()});
    return result;
}

const store::TableDef &printTable(PrintSheet sheet)
{
    // The Client sheet uses IMPR_CLIENT; every other sheet uses IMPR_POLICE.
    const auto *def = store::Catalogue::instance().table(
        QStringLiteral("configuration"),
        sheet == PrintSheet::Client ? QStringLiteral("IMPR_CLIENT") : QStringLiteral("IMPR_POLICE"));
    Q_ASSERT(def);
    return *def;
}

}  // namespace

// ---------------------------------------------------------------------------------------

FirmConfiguration readConfiguration(store::Database &db)
{
    FirmConfiguration c;
    QSqlQuery q = db.exec(QStringLiteral(
        "SELECT MAX_NUM_CLIENT, ATTRIB_1ER_NUM_CLIENT_LIB, MAX_NUM_POLICE, COMPTE_CAISSE, JOURNAL_DEFAUT, "
        "TOLERANCE_PAIEMENT, MSG_ACCUEIL_LOGIN FROM configuration.Configuration ORDER BY rowid LIMIT 1"));
    // When the table has no row, the caller gets a default-constructed FirmConfiguration.
    if (!q.next())
        return c;
    c.maxClientNumber = q.value(0).toInt();
    // Any non-zero value means true.
    c.firstFreeClientNumber = q.value(1).toInt() != 0;
    c.maxPolicyNumber = q.value(2).toInt();
    c.cashAccount = q.value(3).toString();
    c.defaultJournal = q.value(4).toInt();
    const double tolerance = q.value(5).toDouble();
    // A NaN or infinite tolerance becomes a default Money instead of reaching fromDouble.
    c.paymentTolerance = std::isfinite(tolerance) ? store::Money::fromDouble(tolerance) : store::Money();
    c.welcomeMessage = q.value(6).toString();
    return c;
}

void setMaxClientNumber(store::Database &db, int number)
{
    updateConfiguration(db, "MAX_NUM_CLIENT", number);
}

void setFirstFreeClientNumber(store::Database &db, bool firstFree)
{
    updateConfiguration(db, "ATTRIB_1ER_NUM_CLIENT_LIB", firstFree ? 1 : 0);
}

void setMaxPolicyNumber(store::Database &db, int number)
{
    updateConfiguration(db, "MAX_NUM_POLICE", number);
}

void setCashAccount(store::Database &db, const QString &account)
{
    updateConfiguration(db, "COMPTE_CAISSE", account);
}

QString firmSiren(store::Database &db)
{
    // Firms made before the SIREN was kept get the column on first use.
    store::Schema::addMissingField(db, QStringLiteral("configuration"), QStringLiteral("Configuration"),
                                   QStringLiteral("SIREN"));
    // The column is added first so that this SELECT also works on older firm databases. A null
    // SIREN reads as an empty string.
    return db.scalar(QStringLiteral("SELECT SIREN FROM configuration.Configuration ORDER BY rowid LIMIT 1"))
        .toString()
        .trimmed();
}

QString storeFirmSiren(store::Database &db, const QString &typed)
{
    QString siren = typed;
    // Only spaces are removed: "123 456 789" is stored as "123456789", while "123.456.789" or
    // eight digits are refused before anything is written.
    siren.remove(QLatin1Char(' '));
    static const QRegularExpression nineDigits(QStringLiteral("^[0-9]{9}$"));
    if (!nineDigits.match(siren).hasMatch())
        throw store::refusal(QStringLiteral("Le SIREN doit compter neuf chiffres : « %1 » ne convient pas.").arg(typed.trimmed()));
    // The column is made sure to exist before the UPDATE, just as firmSiren does before reading
    // it.
    store::Schema::addMissingField(db, QStringLiteral("configuration"), QStringLiteral("Configuration"),
                                   QStringLiteral("SIREN"));
    updateConfiguration(db, "SIREN", siren);
    return siren;
}

void setDefaultJournal(store::Database &db, int journalSerial)
{
    updateConfiguration(db, "JOURNAL_DEFAUT", journalSerial);
}

void setPaymentTolerance(store::Database &db, store::Money tolerance)
{
    updateConfiguration(db, "TOLERANCE_PAIEMENT", tolerance.toDouble());
}

QString defaultJournalAccount(store::Database &db)
{
    // The whole configuration row is read just to get the journal. When no journal has that serial
    // number, the scalar is null and the result is an empty string.
    const int journal = readConfiguration(db).defaultJournal;
    return db.scalar(QStringLiteral("SELECT NUM_COMPTE FROM compta.JOURNAL_BANQUE WHERE NUM_SERIE = ?"), {journal})
        .toString();
}

store::Money storePaymentTolerance(store::Database &db, const QString &typed)
{
    // Parsing and the sign check both happen before any write, so refused text leaves the stored
    // tolerance untouched. Zero is accepted.
    const std::optional<store::Money> value = store::Money::parse(typed);
    if (!value)
        throw store::refusal(
            QStringLiteral("« %1 » n'est pas un nombre valide (le séparateur décimal est le point).").arg(typed));
    if (value->isNegative())
        throw store::refusal(QStringLiteral("La tolérance de paiement ne peut pas être négative."));
    setPaymentTolerance(db, *value);
    return *value;
}

QString paymentToleranceText(store::Money tolerance)
{
    // Trailing zeros are cut only while more than two decimals remain: 12 gives "12.0000" and then
    // "12.00", while 1.2345 stays as it is.
    QString text = tolerance.toString(4);
    // Keep two decimals at least: "0.5000" -> "0.50", "0.0050" -> "0.005".
    while (text.endsWith(QLatin1Char('0')) && text.size() - text.indexOf(QLatin1Char('.')) > 3)
        text.chop(1);
    return text;
}

bool canEditPaymentTolerance(const CurrentUser &user)
{
    return user.canWriteAccounting();
}

// ---------------------------------------------------------------------------------------

const QStringList &colourFieldNames()
{
    // The order of this list is the order of SchemeColour and of ColourCodes. fromCodes,
    // defaultColourCodes, readColourCodes and writeUserOptions all pair index i with the name at
    // i.
    static const QStringList names{QStringLiteral("LABELS"),     QStringLiteral("LAB_FD"),
                                   QStringLiteral("EDIT"),       QStringLiteral("EDIT_FD"),
                                   QStringLiteral("PANELS"),     QStringLiteral("LIGN_SEL"),
                                   QStringLiteral("FENETRES"),   QStringLiteral("FENETRECLI"),
                                   QStringLiteral("FENETREPOL"), QStringLiteral("FENETRESIN")};
    return names;
}

bool isSystemColourCode(std::int64_t code)
{
    // Codes with 0xFF in their top byte, taken from the low 32 bits, are system colours, whether
    // the code was stored signed or unsigned.
    return (asUnsigned32(code) >> 24) == 0xFF;
}

std::int64_t systemColourCode(int index)
{
    // Signed, as the old screens wrote it into an integer field.
    return std::int32_t(0xFF000000u | std::uint32_t(index & 0xFF));
}

std::int64_t colourCode(const QColor &colour)
{
    // Alpha is dropped and 0xRRGGBB is kept, the layout colourFromCode reads back. Pure red gives
    // 16711680.
    return std::int64_t(colour.rgb() & 0xFFFFFF);
}

QColor colourFromCode(std::int64_t code)
{
    const std::uint32_t value = asUnsigned32(code);
    const std::uint32_t high = value >> 24;
    // A system colour is resolved through the palette at each read, so it follows the current
    // palette rather than a colour saved once.
    if (high == 0xFF) {
        const SystemRole r = systemRole(int(value & 0xFF));
        return applicationPalette().color(r.group, r.role);
    }
    // "No colour" and "the default colour" of the old screens: left to the style.
    if (value == 0x1FFFFFFF || value == 0x20000000)
        return QColor();
    // Any other code keeps its low 24 bits as RGB and is made opaque. A top byte other than 0xFF
    // and the two special values is ignored.
    return QColor::fromRgb(QRgb(0xFF000000u | (value & 0xFFFFFF)));
}

QColor ColourScheme::colour(SchemeColour which) const
{
    switch (which) {
    case SchemeColour::Labels: return labels;
    case SchemeColour::LabelBackground: return labelBackground;
    case SchemeColour::Edit: return edit;
    case SchemeColour::EditBackground: return editBackground;
    case SchemeColour::Panels: return panels;
    case SchemeColour::SelectedRow: return selectedRow;
    case SchemeColour::Windows: return windows;
    case SchemeColour::ClientWindow: return clientWindow;
    case SchemeColour::PolicyWindow: return policyWindow;
    case SchemeColour::ClaimWindow: return claimWindow;
    }
    // This is reached only for a value outside the enum; it then gives an invalid colour.
    // setColour ignores such a value.
    return QColor();
}

void ColourScheme::setColour(SchemeColour which, const QColor &colour)
{
    switch (which) {
    case SchemeColour::Labels: labels = colour; break;
    case SchemeColour::LabelBackground: labelBackground = colour; break;
    case SchemeColour::Edit: edit = colour; break;
    case SchemeColour::EditBackground: editBackground = colour; break;
    case SchemeColour::Panels: panels = colour; break;
    case SchemeColour::SelectedRow: selectedRow = colour; break;
    case SchemeColour::Windows: windows = colour; break;
    case SchemeColour::ClientWindow: clientWindow = colour; break;
    case SchemeColour::PolicyWindow: policyWindow = colour; break;
    case SchemeColour::ClaimWindow: claimWindow = colour; break;
    }
}

ColourScheme ColourScheme::fromCodes(const ColourCodes &codes)
{
    ColourScheme scheme;
    for (int i = 0; i < SchemeColourCount; ++i)
        scheme.setColour(SchemeColour(i), colourFromCode(codes[size_t(i)]));
    return scheme;
}

ColourCodes defaultColourCodes()
{
    ColourCodes codes{};
    // Takes the first row of the catalogue's seed rows for configuration.Couleurs. A column the
    // seed does not name stays 0 in `codes`.
    for (const store::SeedRows &seed : store::Catalogue::instance().seeds()) {
        if (seed.database != QLatin1String("configuration") || seed.table != QLatin1String("Couleurs")
            || seed.rows.empty())
            continue;
        for (int i = 0; i < SchemeColourCount; ++i) {
            const int column = int(seed.columns.indexOf(colourFieldNames().at(i)));
            if (column >= 0)
                codes[size_t(i)] = seed.rows.front().value(column).toLongLong();
        }
        return codes;
    }
    // Black text on the desktop's colours.
    codes = {0x000000, systemColourCode(15), 0x000000, 0xFFFFFF, systemColourCode(15),
             systemColourCode(13), systemColourCode(15), systemColourCode(15), systemColourCode(15),
             systemColourCode(15)};
    return codes;
}

ColourCodes readColourCodes(store::Database &db, int userNumber)
{
    const QString columns = colourFieldNames().join(QStringLiteral(", "));
    // Lookup order: the user's own row; then the row with the lowest non-null user number; then
    // the defaults. Columns are read in colourFieldNames order.
    ColourCodes codes = defaultColourCodes();
    QSqlQuery q = db.exec(QStringLiteral("SELECT ") + columns
                          + QStringLiteral(" FROM configuration.Couleurs WHERE NUM_UTILISATEUR = ? LIMIT 1"),
                          {userNumber});
    if (!q.next()) {
        q = db.exec(QStringLiteral("SELECT ") + columns
                    + QStringLiteral(" FROM configuration.Couleurs WHERE NUM_UTILISATEUR IS NOT NULL "
                                     "ORDER BY NUM_UTILISATEUR LIMIT 1"));
        if (!q.next())
            return codes;
    }
    // An empty colour keeps the delivered one.
    for (int i = 0; i < SchemeColourCount; ++i)
        if (!q.value(i).isNull())
            codes[size_t(i)] = q.value(i).toLongLong();
    return codes;
}

// ---------------------------------------------------------------------------------------

UserOptions readUserOptions(store::Database &db, int userNumber)
{
    UserOptions options;
    QSqlQuery q = db.exec(QStringLiteral("SELECT CIOS_VISIBLE, TOLERANCE_CREATION_CLI, SIGNATURE, MARGE_RECH_MONTANT "
                                         "FROM configuration.Divers WHERE NUM_UTILISATEUR = ? LIMIT 1"),
                          {userNumber});
    // A user with no Divers row gets a default UserOptions.
    if (!q.next())
        return options;
    options.commissionVisible = q.value(0).toInt() != 0;
    options.nameTolerance = q.value(1).toInt();
    options.signature = q.value(2).toString();
    options.amountSearchMargin = q.value(3).toDouble();
    return options;
}

void writeUserOptions(store::Database &db, int userNumber, const ColourCodes &colours, const UserOptions &options)
{
    {
        // The block scope ends the transaction before the cursors are refreshed, so they reread
        // committed rows.
        store::Transaction tx(db, {QStringLiteral("configuration")});

        QStringList assignments;
        QVariantList values;
        for (int i = 0; i < SchemeColourCount; ++i) {
            assignments << colourFieldNames().at(i) + QStringLiteral(" = ?");
            values << qlonglong(colours[size_t(i)]);
        }
        if (db.execCount(QStringLiteral("UPDATE configuration.Couleurs SET ") + assignments.join(QStringLiteral(", "))
                             + QStringLiteral(" WHERE NUM_UTILISATEUR = ?"),
                         values + QVariantList{userNumber})
            == 0) {
            // One placeholder for NUM_UTILISATEUR and one for each colour, 11 in all.
            const QStringList marks(SchemeColourCount + 1, QStringLiteral("?"));
            db.exec(QStringLiteral("INSERT INTO configuration.Couleurs (NUM_UTILISATEUR, ")
                        + colourFieldNames().join(QStringLiteral(", ")) + QStringLiteral(") VALUES (")
                        + marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
                    QVariantList{userNumber} + values);
        }

        const QVariantList divers{options.commissionVisible ? 1 : 0, options.nameTolerance, options.signature};
        // The UPDATE leaves MARGE_RECH_MONTANT as it is. Only a new row takes
        // options.amountSearchMargin; setAmountSearchMargin changes it otherwise.
        if (db.execCount(QStringLiteral("UPDATE configuration.Divers SET CIOS_VISIBLE = ?, TOLERANCE_CREATION_CLI = ?, "
                                        "SIGNATURE = ? WHERE NUM_UTILISATEUR = ?"),
                         divers + QVariantList{userNumber})
            == 0)
            db.exec(QStringLiteral("INSERT INTO configuration.Divers (CIOS_VISIBLE, TOLERANCE_CREATION_CLI, SIGNATURE, "
                                   "MARGE_RECH_MONTANT, NUM_UTILISATEUR) VALUES (?, ?, ?, ?, ?)"),
                    divers + QVariantList{options.amountSearchMargin, userNumber});
        tx.commit();
    }
    refreshSharedCursor(db, QStringLiteral("Couleurs"));
    refreshSharedCursor(db, QStringLiteral("Divers"));
}

void setAmountSearchMargin(store::Database &db, int userNumber, double margin)
{
    if (db.execCount(QStringLiteral("UPDATE configuration.Divers SET MARGE_RECH_MONTANT = ? WHERE NUM_UTILISATEUR = ?"),
                     {margin, userNumber})
        == 0)
        db.exec(QStringLiteral("INSERT INTO configuration.Divers (NUM_UTILISATEUR, CIOS_VISIBLE, MARGE_RECH_MONTANT) "
                               "VALUES (?, 0, ?)"),
                {userNumber, margin});
    refreshSharedCursor(db, QStringLiteral("Divers"));
}

// ---------------------------------------------------------------------------------------

QMap<QString, bool> readPrintDefaults(store::Database &db, PrintSheet sheet)
{
    const store::TableDef &def = printTable(sheet);
    QStringList fields;
    // Every field of the sheet's table definition is read, so the map has one key per field, even
    // when the table has no row.
    for (const store::FieldDef &f : def.fields)
        fields << f.name;
    QMap<QString, bool> ticks;
    QSqlQuery q = db.exec(QStringLiteral("SELECT ") + fields.join(QStringLiteral(", ")) + QStringLiteral(" FROM ")
                          + def.database + QLatin1Char('.') + def.name + QStringLiteral(" ORDER BY rowid LIMIT 1"));
    const bool any = q.next();
    for (int i = 0; i < fields.size(); ++i)
        ticks.insert(fields.at(i), any && q.value(i).toInt() != 0);
    return ticks;
}

void writePrintDefaults(store::Database &db, PrintSheet sheet, const QMap<QString, bool> &ticks)
{
    const store::TableDef &def = printTable(sheet);
    QStringList assignments;
    QVariantList values;
    for (auto it = ticks.cbegin(); it != ticks.cend(); ++it) {
        const store::FieldDef *field = def.field(it.key());
        // All keys are checked before any SQL runs. An unknown or non-boolean field throws Usage,
        // and nothing is written.
        if (!field || field->type != store::FieldType::Boolean)
            throw store::StoreError(store::StoreError::Usage,
                                    QStringLiteral("Le champ %1 n'existe pas dans la table %2.").arg(it.key(), def.name));
        assignments << field->name + QStringLiteral(" = ?");
        values << (it.value() ? 1 : 0);
    }
    // An empty map writes nothing and refreshes nothing.
    if (assignments.isEmpty())
        return;
    const QString table = def.database + QLatin1Char('.') + def.name;
    if (db.execCount(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + assignments.join(QStringLiteral(", "))
                         + QStringLiteral(" WHERE rowid = (SELECT MIN(rowid) FROM ") + table + QLatin1Char(')'),
                     values)
        == 0)
        throw store::StoreError(store::StoreError::NotFound,
                                QStringLiteral("La ligne de la table %1 est introuvable.").arg(def.name));
    refreshSharedCursor(db, def.name);
}

// ---------------------------------------------------------------------------------------

const QStringList &policyLabelFields()
{
    static const QStringList fields = [] {
        QStringList f;
        // Adds R`first` to R`last` inclusive. The four ranges give 25 fields: R1–R12, R21–R25,
        // R31–R33 and R41–R45.
        const auto add = [&f](int first, int last) {
            for (int i = first; i <= last; ++i)
                f << QStringLiteral("R%1").arg(i);
        };
        add(1, 12);
        add(21, 25);
        add(31, 33);
        add(41, 45);
        return f;
    }();
    return fields;
}

QStringList policyLabelFamilies(store::Database &db)
{
    QStringList families;
    const auto addFrom = [&](const QString &sql) {
        QSqlQuery q = db.exec(sql);
        while (q.next()) {
            const QString code = q.value(0).toString();
            if (code.trimmed().isEmpty())
                continue;
            // Duplicates are detected with equalsFrench. The first spelling seen is kept, and
            // LABELS_R is read before FAMILLE_PRODUITS.
            const bool known = std::any_of(families.cbegin(), families.cend(),
                                           [&code](const QString &f) { return store::equalsFrench(f, code); });
            if (!known)
                families << code;
        }
    };
    addFrom(QStringLiteral("SELECT FAM_PROD FROM configuration.LABELS_R"));
    addFrom(QStringLiteral("SELECT CODE FROM codes_cab.FAMILLE_PRODUITS"));
    std::sort(families.begin(), families.end(), [](const QString &a, const QString &b) {
        const int c = store::compareFrench(a, b);
        // Plain comparison breaks compareFrench ties, so two spellings it treats as equal still
        // come out in a fixed order.
        return c != 0 ? c < 0 : a < b;
    });
    return families;
}

PolicyLabels readPolicyLabels(store::Database &db, const QString &family)
{
    PolicyLabels labels;
    labels.family = family;
    const QStringList &fields = policyLabelFields();
    QSqlQuery q = db.exec(QStringLiteral("SELECT ") + fields.join(QStringLiteral(", "))
                              + QStringLiteral(" FROM configuration.LABELS_R WHERE FAM_PROD = ? COLLATE FR "
                                               "ORDER BY rowid LIMIT 1"),
                          {family});
    // Without a matching row, every field is present with an empty caption, and `family` is kept
    // as asked.
    const bool any = q.next();
    for (int i = 0; i < fields.size(); ++i)
        labels.captions.insert(fields.at(i), any ? q.value(i).toString() : QString());
    return labels;
}

void writePolicyLabels(store::Database &db, const std::vector<PolicyLabels> &labels)
{
    const QStringList &fields = policyLabelFields();
    {
        store::Transaction tx(db, {QStringLiteral("configuration")});
        for (const PolicyLabels &set : labels) {
            // A set with a blank family is skipped, since it could not be matched or inserted
            // under a usable key.
            if (set.family.trimmed().isEmpty())
                continue;
            QStringList assignments;
            QVariantList values;
            for (const QString &field : fields) {
                assignments << field + QStringLiteral(" = ?");
                values << set.caption(field);
            }
            // The family is matched under the FR collation, as in readPolicyLabels, so reading and
            // writing find the same row.
            if (db.execCount(QStringLiteral("UPDATE configuration.LABELS_R SET ") + assignments.join(QStringLiteral(", "))
                                 + QStringLiteral(" WHERE FAM_PROD = ? COLLATE FR"),
                             values + QVariantList{set.family})
                == 0) {
                // One placeholder per caption field, plus one for FAM_PROD: 26 in all.
                const QStringList marks(fields.size() + 1, QStringLiteral("?"));
                db.exec(QStringLiteral("INSERT INTO configuration.LABELS_R (") + fields.join(QStringLiteral(", "))
                            + QStringLiteral(", FAM_PROD) VALUES (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'),
                        values + QVariantList{set.family});
            }
        }
        tx.commit();
    }
    refreshSharedCursor(db, QStringLiteral("LABELS_R"));
}

// ---------------------------------------------------------------------------------------

std::vector<CodeLabel> codeTableList(store::Database &db, const QString &database, const QString &table)
{
    // The database name is lower-cased for the catalogue lookup. The table must define both CODE
    // and LIBELLE, otherwise Usage is thrown before any query runs.
    const store::TableDef *def = store::Catalogue::instance().table(database.toLower(), table);
    const store::FieldDef *code = def ? def->field(QStringLiteral("CODE")) : nullptr;
    if (!code || !def->field(QStringLiteral("LIBELLE")))
        throw store::StoreError(store::StoreError::Usage,
                                QStringLiteral("La table de codes %1.%2 est inconnue.").arg(database, table));
    // The names come from the catalogue, never from the caller's text.
    const bool text = code->type == store::FieldType::Text || code->type == store::FieldType::Memo;
    QSqlQuery q = db.exec(QStringLiteral("SELECT CODE, LIBELLE FROM ") + def->database + QLatin1Char('.') + def->name
                          + QStringLiteral(" ORDER BY CODE") + (text ? QStringLiteral(" COLLATE FR") : QString()));
    return readCodeLabels(q);
}

std::vector<CodeLabel> parameterList(store::Database &db, const QString &listName)
{
    // Both the list name and the ordering of codes use the FR collation.
    QSqlQuery q = db.exec(QStringLiteral("SELECT CODE, LIBELLE FROM configuration.PARAMETRES "
                                         "WHERE TABLENAME = ? COLLATE FR ORDER BY CODE COLLATE FR"),
                          {listName});
    return readCodeLabels(q);
}

// ---------------------------------------------------------------------------------------

QString formatDisplayValue(const QString &format, const QVariant &value)
{
    // A missing value, a null value or a blank string shows as empty text in every format.
    if (!value.isValid() || value.isNull())
        return QString();
    const QString asText = value.toString();
    if (value.typeId() == QMetaType::QString && asText.trimmed().isEmpty())
        return QString();

    if (format == AmountFormat || format == PercentFormat) {
        bool ok = false;
        const double number = value.typeId() == QMetaType::QString ? asText.trimmed().toDouble(&ok)
                                                                    : value.toDouble(&ok);
        // Text that is not a number is shown unchanged, as is a value that Money::fromDouble
        // rejects.
        if (!ok || !std::isfinite(number))
            return asText;
        QString shown;
        try {
            shown = store::Money::fromDouble(number).toString(2);
        } catch (const std::exception &) {
            return asText;
        }
        // A number shows with two decimals through Money, and the percent format adds "%".
        return format == PercentFormat ? shown + QLatin1Char('%') : shown;
    }
    if (format == TwoDigitFormat) {
        bool ok = false;
        const qlonglong number = value.typeId() == QMetaType::QString ? asText.trimmed().toLongLong(&ok)
                                                                       : value.toLongLong(&ok);
        if (!ok)
            return asText;
        // The sign is taken off before padding and put back afterwards, so 7 gives "07", -7 gives
        // "-07" and 123 stays "123".
        const QString digits = QStringLiteral("%1").arg(number < 0 ? -number : number, 2, 10, QLatin1Char('0'));
        return number < 0 ? QLatin1Char('-') + digits : digits;
    }
    // An unknown format shows the value's text unchanged.
    return asText;
}

}  // namespace firm
