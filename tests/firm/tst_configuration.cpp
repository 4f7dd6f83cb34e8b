/*
 * Qt Test cases for the firm settings layer: the single configuration row, the payment tolerance
 * typed by the user, per-user colours and options, print defaults, free-field captions, code lists
 * and display formats. Each test gets a new TestFirm from init() and loses it in cleanup(), so
 * every case starts from the delivered data and earlier writes never reach the next one. Results
 * are read back both through the firm functions and directly with SQL through the small helpers,
 * so a value that only round-trips in memory would fail.
 */
#include "firm/Configuration.h"
#include "firm/Session.h"
#include "firm/Users.h"
#include "store/Database.h"
#include "support/FailureInjection.h"
#include "support/TestFirm.h"

#include <QGuiApplication>
#include <QPalette>
#include <QtTest>

#include <memory>

using firm::ColourCodes;
using firm::SchemeColour;
using store::Money;

namespace {

// Reads the raw column rather than going through readConfiguration, so it shows what
// storePaymentTolerance actually wrote.
Money storedTolerance(store::Database &db)
{
    return Money::fromDouble(
        db.scalar(QStringLiteral("SELECT TOLERANCE_PAIEMENT FROM configuration.Configuration")).toDouble());
}

// `field` is joined into the SQL text, so it must be one of the column names the tests pass; the
// user number is bound as a parameter.
qlonglong storedColour(store::Database &db, int user, const QString &field)
{
    return db.scalar(QStringLiteral("SELECT ") + field
                         + QStringLiteral(" FROM configuration.Couleurs WHERE NUM_UTILISATEUR = ?"),
                     {user})
        .toLongLong();
}

int rowCount(store::Database &db, const QString &table)
{
    return db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
}

// Ten codes, all different, so a write that swapped two colour fields or fell back to the
// delivered values would show on reading back.
firm::ColourCodes distinctColours()
{
    return {0x102030, 0x203040, 0x304050, 0x405060, 0x506070, 0x607080, 0x708090, 0x8090A0, 0x90A0B0, 0xA0B0C0};
}

}  // namespace

class TestConfiguration : public QObject
{
    Q_OBJECT

private:
    // Recreated before and destroyed after each test by init() and cleanup(); db() is only usable
    // in between.
    std::unique_ptr<TestFirm> m_firm;
    store::Database &db() { return m_firm->db(); }

private Q_SLOTS:
    void init() { m_firm = std::make_unique<TestFirm>(); }
    void cleanup() { m_firm.reset(); }

    // ---- Configuration row ------------------------------------------------------------

    void newFirmReadsTheDeliveredRow()
    {
        // The delivered row has zero client and policy numbers, cash account 53100000, journal 1
        // and a zero tolerance.
        const firm::FirmConfiguration c = firm::readConfiguration(db());
        QCOMPARE(c.maxClientNumber, 0);
        QCOMPARE(c.firstFreeClientNumber, false);
        QCOMPARE(c.maxPolicyNumber, 0);
        QCOMPARE(c.cashAccount, QStringLiteral("53100000"));
        QCOMPARE(c.defaultJournal, 1);
        QVERIFY(c.paymentTolerance.isZero());
        QCOMPARE(c.welcomeMessage, QStringLiteral("Bienvenue dans Ardane."));
    }

    // Each setter changes only its own field: the welcome message, never set, is still as
    // delivered, and the table still has exactly one row.
    void settersEditTheOneRowAndNeverAddOne()
    {
        firm::setMaxClientNumber(db(), 2584);
        firm::setFirstFreeClientNumber(db(), true);
        firm::setMaxPolicyNumber(db(), 9999);
        firm::setCashAccount(db(), QStringLiteral("53000001"));
        firm::setDefaultJournal(db(), 3);
        firm::setPaymentTolerance(db(), Money::fromUnits(15000));

        const firm::FirmConfiguration c = firm::readConfiguration(db());
        QCOMPARE(c.maxClientNumber, 2584);
        QCOMPARE(c.firstFreeClientNumber, true);
        QCOMPARE(c.maxPolicyNumber, 9999);
        QCOMPARE(c.cashAccount, QStringLiteral("53000001"));
        QCOMPARE(c.defaultJournal, 3);
        QCOMPARE(c.paymentTolerance, Money::fromUnits(15000));
        QCOMPARE(c.welcomeMessage, QStringLiteral("Bienvenue dans Ardane."));
        QCOMPARE(rowCount(db(), QStringLiteral("configuration.Configuration")), 1);
    }

    // With the row deleted, reading gives default values (an empty cash account) while setters
    // throw NotFound instead of inserting a row.
    void aMissingRowIsReportedAndNotCreated()
    {
        db().exec(QStringLiteral("DELETE FROM configuration.Configuration"));
        QCOMPARE(firm::readConfiguration(db()).cashAccount, QString());
        try {
            firm::setMaxClientNumber(db(), 12);
            QFAIL("the missing row was not reported");
        } catch (const store::StoreError &e) {
            QCOMPARE(e.number(), int(store::StoreError::NotFound));
        }
        QCOMPARE(rowCount(db(), QStringLiteral("configuration.Configuration")), 0);
    }

    // defaultJournalAccount follows the default journal number to the JOURNAL_BANQUE row with that
    // NUM_SERIE and returns its NUM_COMPTE. The new row's serial is taken as MAX(NUM_SERIE). A
    // number with no such row, here 50 past it, gives an empty string.
    void defaultJournalAccountFollowsJournalDefaut()
    {
        db().exec(QStringLiteral("INSERT INTO compta.JOURNAL_BANQUE (NUM_COMPTE, LIB1) VALUES (?, ?)"),
                  {QStringLiteral("51200002"), QStringLiteral("Banque Populaire")});
        const int serial = db().scalar(QStringLiteral("SELECT MAX(NUM_SERIE) FROM compta.JOURNAL_BANQUE")).toInt();
        firm::setDefaultJournal(db(), serial);
        QCOMPARE(firm::defaultJournalAccount(db()), QStringLiteral("51200002"));
        firm::setDefaultJournal(db(), serial + 50);
        QCOMPARE(firm::defaultJournalAccount(db()), QString());
    }

    // ---- Payment tolerance ------------------------------------------------------------

    void typedToleranceIsRoundedToFourDecimals_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<qint64>("units");
        QTest::addColumn<QString>("shownNextTime");
        QTest::newRow("whole euros") << "12" << qint64(120000) << "12.00";
        QTest::newRow("two decimals") << "0.5" << qint64(5000) << "0.50";
        QTest::newRow("four decimals") << "0.0050" << qint64(50) << "0.005";
        QTest::newRow("fifth decimal tie goes to even, down") << "0.12345" << qint64(1234) << "0.1234";
        QTest::newRow("fifth decimal tie goes to even, up") << "0.12355" << qint64(1236) << "0.1236";
        QTest::newRow("beyond a tie rounds up") << "0.123451" << qint64(1235) << "0.1235";
        QTest::newRow("too small to count") << "0.00005" << qint64(0) << "0.00";
        QTest::newRow("spaces around") << " 1.25 " << qint64(12500) << "1.25";
    }

    void typedToleranceIsRoundedToFourDecimals()
    {
        QFETCH(QString, typed);
        QFETCH(qint64, units);
        QFETCH(QString, shownNextTime);
        // The tolerance is checked as returned, as stored in the raw column, as read back, and as
        // the text shown from it.
        QCOMPARE(firm::storePaymentTolerance(db(), typed), Money::fromUnits(units));
        QCOMPARE(storedTolerance(db()), Money::fromUnits(units));
        QCOMPARE(firm::readConfiguration(db()).paymentTolerance, Money::fromUnits(units));
        QCOMPARE(firm::paymentToleranceText(firm::readConfiguration(db()).paymentTolerance), shownNextTime);
    }

    void refusedToleranceStoresNothing_data()
    {
        // Only a plain non-negative decimal with a dot is accepted; each of these rows must throw
        // Refused with a message.
        QTest::addColumn<QString>("typed");
        QTest::newRow("decimal comma") << "0,5";
        QTest::newRow("thousands separator") << "1 000.00";
        QTest::newRow("empty") << "";
        QTest::newRow("letters") << "cinq";
        QTest::newRow("exponent") << "5e-1";
        QTest::newRow("negative") << "-0.50";
    }

    void refusedToleranceStoresNothing()
    {
        QFETCH(QString, typed);
        // A non-zero value is stored first, so 'stores nothing' is seen as 7500 units kept rather
        // than as a default zero.
        firm::setPaymentTolerance(db(), Money::fromUnits(7500));
        try {
            firm::storePaymentTolerance(db(), typed);
            QFAIL("the typed tolerance was accepted");
        } catch (const store::StoreError &e) {
            QCOMPARE(e.number(), int(store::StoreError::Refused));
            QVERIFY(!e.text().isEmpty());
        }
        QCOMPARE(storedTolerance(db()), Money::fromUnits(7500));
    }

    void commaRefusalNamesWhatWasTyped()
    {
        try {
            firm::storePaymentTolerance(db(), QStringLiteral("0,5"));
            QFAIL("a comma was accepted");
        } catch (const store::StoreError &e) {
            // The refusal message quotes the text exactly as typed.
            QVERIFY2(e.text().contains(QStringLiteral("0,5")), qPrintable(e.text()));
        }
    }

    // Only a Total accounting access lets the user edit the tolerance; being an administrator
    // neither grants it nor is required.
    void toleranceFollowsFullAccountingAccess_data()
    {
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<int>("accounting");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("administrator, Total") << true << int(firm::AccessLevel::Total) << true;
        QTest::newRow("administrator, Aucun") << true << int(firm::AccessLevel::None) << false;
        QTest::newRow("administrator, Lecture seule") << true << int(firm::AccessLevel::ReadOnly) << false;
        QTest::newRow("user, Total") << false << int(firm::AccessLevel::Total) << true;
        QTest::newRow("user, Aucun") << false << int(firm::AccessLevel::None) << false;
    }

    void toleranceFollowsFullAccountingAccess()
    {
        QFETCH(bool, administrator);
        QFETCH(int, accounting);
        QFETCH(bool, allowed);
        firm::CurrentUser user;
        user.administrator = administrator;
        user.accounting = firm::AccessLevel(accounting);
        QCOMPARE(firm::canEditPaymentTolerance(user), allowed);
    }

    // ---- Colours ----------------------------------------------------------------------

    void administratorReadsTheDeliveredColours()
    {
        // User 1 is the administrator in the delivered data.
        const firm::ColourScheme scheme = firm::readColourScheme(db(), 1);
        QCOMPARE(scheme.labels, QColor(0x00, 0x00, 0x00));
        QCOMPARE(scheme.editBackground, QColor(0xFF, 0xFF, 0xFF));
        QCOMPARE(scheme.selectedRow, QColor(0xCC, 0xE4, 0xF7));
        QCOMPARE(scheme.claimWindow, QColor(0xF7, 0xEA, 0xE6));
        QCOMPARE(scheme.clientWindow, QColor(0xE6, 0xEE, 0xF7));
    }

    // Plain codes are RGB values and come back opaque; system codes stand for a role of the
    // application palette. -16777201 is the signed 32-bit reading of 0xFF00000F, and both readings
    // must give the same colour. An index with no role, such as 99, falls back to the active
    // window colour.
    void storedColourValuesMapToColours_data()
    {
        QTest::addColumn<qlonglong>("code");
        QTest::addColumn<int>("group");   // -1: a plain colour, expected in `rgb`
        QTest::addColumn<int>("role");
        QTest::addColumn<uint>("rgb");
        QTest::newRow("red") << qlonglong(0xFF0000) << -1 << 0 << 0xFF0000u;
        QTest::newRow("navy") << qlonglong(0x000080) << -1 << 0 << 0x000080u;
        QTest::newRow("button face, signed") << qlonglong(-16777201) << int(QPalette::Active) << int(QPalette::Window)
                                            << 0u;
        QTest::newRow("button face, unsigned") << qlonglong(0xFF00000FLL) << int(QPalette::Active)
                                              << int(QPalette::Window) << 0u;
        QTest::newRow("highlight") << qlonglong(firm::systemColourCode(13)) << int(QPalette::Active)
                                   << int(QPalette::Highlight) << 0u;
        QTest::newRow("window inside") << qlonglong(firm::systemColourCode(5)) << int(QPalette::Active)
                                       << int(QPalette::Base) << 0u;
        QTest::newRow("window text") << qlonglong(firm::systemColourCode(8)) << int(QPalette::Active)
                                     << int(QPalette::Text) << 0u;
        QTest::newRow("grey text") << qlonglong(firm::systemColourCode(17)) << int(QPalette::Disabled)
                                   << int(QPalette::Text) << 0u;
        QTest::newRow("tooltip background") << qlonglong(firm::systemColourCode(24)) << int(QPalette::Active)
                                            << int(QPalette::ToolTipBase) << 0u;
        QTest::newRow("unknown index") << qlonglong(firm::systemColourCode(99)) << int(QPalette::Active)
                                       << int(QPalette::Window) << 0u;
    }

    void storedColourValuesMapToColours()
    {
        QFETCH(qlonglong, code);
        QFETCH(int, group);
        QFETCH(int, role);
        QFETCH(uint, rgb);
        const QColor colour = firm::colourFromCode(code);
        if (group < 0) {
            QVERIFY(!firm::isSystemColourCode(code));
            // `rgb` is given without alpha, so 0xFF000000 is added to compare with the opaque
            // colour colourFromCode returns.
            QCOMPARE(colour, QColor::fromRgb(0xFF000000u | rgb));
        } else {
            QVERIFY(firm::isSystemColourCode(code));
            QCOMPARE(colour, QGuiApplication::palette().color(QPalette::ColorGroup(group), QPalette::ColorRole(role)));
        }
    }

    void noColourAndDefaultColourAreLeftToTheStyle()
    {
        // Both codes give an invalid QColor, which leaves the colour to the widget style.
        QVERIFY(!firm::colourFromCode(0x1FFFFFFF).isValid());
        QVERIFY(!firm::colourFromCode(0x20000000).isValid());
    }

    void aUserWithoutColoursGetsTheFirstUsersColours()
    {
        // User 77 has no colour row, so the colours of user 1 are read. Writing distinct colours
        // to user 1 first makes that fallback differ from the delivered defaults.
        firm::writeUserOptions(db(), 1, distinctColours(), firm::readUserOptions(db(), 1));
        QCOMPARE(firm::readColourCodes(db(), 77), distinctColours());
    }

    void anEmptyColourKeepsTheDeliveredOne()
    {
        // A NULL column keeps the delivered colour of that field.
        db().exec(QStringLiteral("UPDATE configuration.Couleurs SET FENETRESIN = NULL WHERE NUM_UTILISATEUR = 1"));
        QCOMPARE(firm::readColourScheme(db(), 1).claimWindow, QColor(0xF7, 0xEA, 0xE6));
    }

    // ---- Options of a user --------------------------------------------------------------

    void optionsWriteBothRowsOfThatUserOnly()
    {
        // A second user makes it possible to check that writing options touches only that user's
        // rows in Couleurs and Divers.
        const int other = firm::createAccount(db());
        firm::setAmountSearchMargin(db(), other, 2.5);

        firm::UserOptions options;
        options.commissionVisible = true;
        options.nameTolerance = 3;
        options.signature = QStringLiteral("Martine Dubois\nChargée de clientèle");
        options.amountSearchMargin = 99;   // not edited by the options: left as stored
        firm::ColourCodes colours = distinctColours();
        // The claim window field is stored as the system code itself, in column FENETRESIN, not as
        // a resolved RGB value.
        colours[size_t(SchemeColour::ClaimWindow)] = firm::systemColourCode(15);
        firm::writeUserOptions(db(), other, colours, options);

        QCOMPARE(firm::readColourCodes(db(), other), colours);
        QCOMPARE(storedColour(db(), other, QStringLiteral("FENETRESIN")), qlonglong(firm::systemColourCode(15)));
        const firm::UserOptions read = firm::readUserOptions(db(), other);
        QCOMPARE(read.commissionVisible, true);
        QCOMPARE(read.nameTolerance, 3);
        QCOMPARE(read.signature, options.signature);
        // The margin keeps the 2.5 written by setAmountSearchMargin; writeUserOptions ignores the
        // 99 in options.
        QCOMPARE(read.amountSearchMargin, 2.5);

        // The administrator's rows are as delivered.
        QCOMPARE(storedColour(db(), 1, QStringLiteral("LABELS")), 0LL);
        // The administrator's name tolerance is still the delivered 2, and each table has one row
        // per user.
        QCOMPARE(firm::readUserOptions(db(), 1).nameTolerance, 2);
        QCOMPARE(rowCount(db(), QStringLiteral("configuration.Couleurs")), 2);
        QCOMPARE(rowCount(db(), QStringLiteral("configuration.Divers")), 2);
    }

    void missingRowsOfAUserAreCreated()
    {
        // writeUserOptions inserts rows that are missing instead of failing; Divers then holds
        // only that recreated row.
        db().exec(QStringLiteral("DELETE FROM configuration.Divers WHERE NUM_UTILISATEUR = 1"));
        db().exec(QStringLiteral("DELETE FROM configuration.Couleurs WHERE NUM_UTILISATEUR = 1"));
        firm::UserOptions options;
        options.nameTolerance = 4;
        firm::writeUserOptions(db(), 1, distinctColours(), options);
        QCOMPARE(firm::readColourCodes(db(), 1), distinctColours());
        QCOMPARE(firm::readUserOptions(db(), 1).nameTolerance, 4);
        QCOMPARE(rowCount(db(), QStringLiteral("configuration.Divers")), 1);
    }

    void aFailedOptionsWriteLeavesTheColoursAsTheyWere()
    {
        // An update of Divers is made to fail. The colours are expected as delivered afterwards,
        // so the Couleurs and Divers writes succeed or fail together.
        const auto failure = support::failOn(db(), QStringLiteral("configuration.Divers"), support::Operation::Update,
                                             QStringLiteral("refus"));
        firm::UserOptions options;
        options.nameTolerance = 9;
        QVERIFY_THROWS_EXCEPTION(store::StoreError,
                                 firm::writeUserOptions(db(), 1, distinctColours(), options));
        QCOMPARE(storedColour(db(), 1, QStringLiteral("LABELS")), 0LL);
        QCOMPARE(storedColour(db(), 1, QStringLiteral("FENETRESIN")), 0xF7EAE6LL);
        QCOMPARE(firm::readUserOptions(db(), 1).nameTolerance, 2);
    }

    void searchMarginIsWrittenBack()
    {
        // Only the margin changes; commissionVisible keeps its delivered true.
        firm::setAmountSearchMargin(db(), 1, 1.75);
        QCOMPARE(firm::readUserOptions(db(), 1).amountSearchMargin, 1.75);
        QCOMPARE(firm::readUserOptions(db(), 1).commissionVisible, true);
    }

    // ---- Print defaults -----------------------------------------------------------------

    void printDefaultsReadAndWriteTheSingleRow()
    {
        // The client sheet has 12 fields and the policy sheet 9. A write names only the fields it
        // changes, so QUITTANCES keeps its value.
        QMap<QString, bool> client = firm::readPrintDefaults(db(), firm::PrintSheet::Client);
        QCOMPARE(client.size(), 12);
        QCOMPARE(client.value(QStringLiteral("POLICES")), true);
        QCOMPARE(client.value(QStringLiteral("PERMIS")), false);

        firm::writePrintDefaults(db(), firm::PrintSheet::Client,
                                  {{QStringLiteral("PERMIS"), true}, {QStringLiteral("POLICES"), false}});
        client = firm::readPrintDefaults(db(), firm::PrintSheet::Client);
        QCOMPARE(client.value(QStringLiteral("PERMIS")), true);
        QCOMPARE(client.value(QStringLiteral("POLICES")), false);
        QCOMPARE(client.value(QStringLiteral("QUITTANCES")), true);
        QCOMPARE(rowCount(db(), QStringLiteral("configuration.IMPR_CLIENT")), 1);

        QCOMPARE(firm::readPrintDefaults(db(), firm::PrintSheet::Policy).size(), 9);
    }

    void printDefaultsRefuseAFieldTheTableHasNot()
    {
        // PERMIS is not a policy field, so the whole write is refused, and AVENANTS in the same
        // call keeps its delivered true.
        QVERIFY_THROWS_EXCEPTION(store::StoreError,
                                 firm::writePrintDefaults(db(), firm::PrintSheet::Policy,
                                                           {{QStringLiteral("AVENANTS"), false},
                                                            {QStringLiteral("PERMIS"), true}}));
        QCOMPARE(firm::readPrintDefaults(db(), firm::PrintSheet::Policy).value(QStringLiteral("AVENANTS")), true);
    }

    // ---- Captions of the free fields ------------------------------------------------

    void captionFamiliesComeFromBothListsOnce()
    {
        db().exec(QStringLiteral("INSERT INTO codes_cab.FAMILLE_PRODUITS (CODE, LIBELLE) VALUES (?, ?), (?, ?)"),
                  {QStringLiteral("HAB"), QStringLiteral("Habitation"), QStringLiteral("AUTO"),
                   QStringLiteral("Automobile")});
        db().exec(QStringLiteral("INSERT INTO configuration.LABELS_R (FAM_PROD, R1) VALUES (?, ?), (?, ?)"),
                  {QStringLiteral("auto"), QStringLiteral("Immatriculation"), QStringLiteral("ANCIEN"),
                   QStringLiteral("Divers")});
        // Families come from FAMILLE_PRODUITS and LABELS_R and are matched without regard to case,
        // so AUTO and auto give one entry, spelt as in LABELS_R. They are sorted without regard to
        // case: ANCIEN, auto, HAB.
        QCOMPARE(firm::policyLabelFamilies(db()),
                 (QStringList{QStringLiteral("ANCIEN"), QStringLiteral("auto"), QStringLiteral("HAB")}));
    }

    void captionsOfAFamilyWithoutRowAreEmptyUntilWritten()
    {
        const QStringList &fields = firm::policyLabelFields();
        // There are 25 caption fields, from R1 to R45, with R21 at index 12.
        QCOMPARE(fields.size(), 25);
        QCOMPARE(fields.first(), QStringLiteral("R1"));
        QCOMPARE(fields.at(12), QStringLiteral("R21"));
        QCOMPARE(fields.last(), QStringLiteral("R45"));

        // AUTO has no LABELS_R row yet, so its captions read empty. The first write creates the
        // row, and the second, found through 'auto', updates it, leaving one row.
        firm::PolicyLabels labels = firm::readPolicyLabels(db(), QStringLiteral("AUTO"));
        QCOMPARE(labels.caption(QStringLiteral("R1")), QString());

        labels.captions[QStringLiteral("R1")] = QStringLiteral("Immatriculation");
        labels.captions[QStringLiteral("R45")] = QStringLiteral("Puissance fiscale");
        firm::writePolicyLabels(db(), {labels});
        // The family is found again without regard to case, and written in place.
        firm::PolicyLabels again = firm::readPolicyLabels(db(), QStringLiteral("auto"));
        QCOMPARE(again.caption(QStringLiteral("R1")), QStringLiteral("Immatriculation"));
        again.captions[QStringLiteral("R1")] = QStringLiteral("N° d'immatriculation");
        firm::writePolicyLabels(db(), {again});

        QCOMPARE(rowCount(db(), QStringLiteral("configuration.LABELS_R")), 1);
        const firm::PolicyLabels last = firm::readPolicyLabels(db(), QStringLiteral("AUTO"));
        QCOMPARE(last.caption(QStringLiteral("R1")), QStringLiteral("N° d'immatriculation"));
        QCOMPARE(last.caption(QStringLiteral("R45")), QStringLiteral("Puissance fiscale"));
    }

    // ---- Code lists -----------------------------------------------------------------

    void codeTableIsListedInCodeOrder()
    {
        // Database and table names are matched without regard to case. The list is ordered by
        // code, so ME (Maître) is at index 4.
        const std::vector<firm::CodeLabel> titles = firm::codeTableList(db(), QStringLiteral("CODES"),
                                                                          QStringLiteral("titres"));
        QStringList codes;
        for (const firm::CodeLabel &t : titles)
            codes << t.code;
        QCOMPARE(codes, (QStringList{"ASS", "DR", "ETS", "M", "ME", "MLE", "MM", "MME", "STE"}));
        QCOMPARE(titles.at(4).label, QStringLiteral("Maître"));
    }

    void codeTableMustBeACodeTableOfTheCatalogue_data()
    {
        // Each call must throw Usage: an unknown table, a table from another database, a table
        // without a LIBELLE field, or a name carrying a second statement.
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("table");
        QTest::newRow("unknown table") << "codes" << "INCONNUE";
        QTest::newRow("wrong database") << "clients" << "TITRES";
        QTest::newRow("no LIBELLE field") << "configuration" << "Configuration";
        QTest::newRow("statement in the name") << "codes" << "TITRES; DROP TABLE TITRES";
    }

    void codeTableMustBeACodeTableOfTheCatalogue()
    {
        QFETCH(QString, database);
        QFETCH(QString, table);
        try {
            firm::codeTableList(db(), database, table);
            QFAIL("the table was accepted");
        } catch (const store::StoreError &e) {
            QCOMPARE(e.number(), int(store::StoreError::Usage));
        }
        // TITRES still having its 9 rows shows that the DROP in the last row never ran.
        QCOMPARE(firm::codeTableList(db(), QStringLiteral("codes"), QStringLiteral("TITRES")).size(), size_t(9));
    }

    void parameterListIsOneListInCodeOrder_data()
    {
        // The list name is matched without regard to case; an unknown name and one carrying a
        // quote both give an empty list.
        QTest::addColumn<QString>("list");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("as stored") << "SITUATION" << QStringList{"AN", "AVT", "ENCO", "RESI"};
        QTest::newRow("any case") << "situation" << QStringList{"AN", "AVT", "ENCO", "RESI"};
        QTest::newRow("unknown list") << "INCONNUE" << QStringList{};
        QTest::newRow("quote in the name") << "SITUATION' OR '1'='1" << QStringList{};
    }

    void parameterListIsOneListInCodeOrder()
    {
        QFETCH(QString, list);
        QFETCH(QStringList, codes);
        QStringList found;
        for (const firm::CodeLabel &c : firm::parameterList(db(), list))
            found << c.code;
        QCOMPARE(found, codes);
    }

    // ---- Display formats --------------------------------------------------------------

    void displayFormats_data()
    {
        // 0.125 is a tie and rounds to even, giving 0.12. 2.675 is held in binary just below
        // 2.675, yet shows 2.68, so rounding works on the decimal as written. -0.004 rounds to
        // zero and shows no minus sign. Text that parses as a number is formatted, text that does
        // not, such as 12,5, is shown unchanged, and a null value shows as empty.
        QTest::addColumn<QString>("format");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("amount") << "0.00" << QVariant(128.0) << "128.00";
        QTest::newRow("amount tie to even") << "0.00" << QVariant(0.125) << "0.12";
        QTest::newRow("amount as written, not as binary") << "0.00" << QVariant(2.675) << "2.68";
        QTest::newRow("negative amount") << "0.00" << QVariant(-50.0) << "-50.00";
        QTest::newRow("rounds to zero without sign") << "0.00" << QVariant(-0.004) << "0.00";
        QTest::newRow("amount from text") << "0.00" << QVariant(QStringLiteral("12.5")) << "12.50";
        QTest::newRow("not a number") << "0.00" << QVariant(QStringLiteral("12,5")) << "12,5";
        QTest::newRow("empty amount") << "0.00" << QVariant() << "";
        QTest::newRow("percentage") << "0.00%" << QVariant(33.333) << "33.33%";
        QTest::newRow("day") << "00" << QVariant(5) << "05";
        QTest::newRow("month") << "00" << QVariant(12) << "12";
    }

    void displayFormats()
    {
        QFETCH(QString, format);
        QFETCH(QVariant, value);
        QFETCH(QString, shown);
        QCOMPARE(firm::formatDisplayValue(format, value), shown);
    }
};

QTEST_MAIN(TestConfiguration)
#include "tst_configuration.moc"
