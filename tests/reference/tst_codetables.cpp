/*
 * Exercises the reference code-table helpers on a TestFirm database: finding companies and
 * products by family, turning a typed code into its stored spelling, reading introducers, list-box
 * entries and the firm row, carrying a changed company code into dependent tables, refusing
 * duplicate codes, deciding picker write rights and discarding untouched inserted rows. Tests
 * reach the database through db(), which builds a TestFirm on first use, and cleanup drops it
 * after every test function and data row, so rows added by one case never reach the next.
 * Expectations are QStringList comparisons, so their order is checked as well as their content.
 */
#include "reference/CodeTables.h"
#include "store/Database.h"
#include "store/StoreError.h"
#include "store/Table.h"
#include "support/FailureInjection.h"
#include "support/TestFirm.h"

#include <QSqlQuery>
#include <QtTest>

#include <memory>

using reference::CodeList;
using firm::AccessLevel;

namespace {

// Runs the statement with its bound values and returns the first column of every row as text, in
// query order; callers add ORDER BY where order matters, and a COUNT(*) query comes back as a
// one-element list such as {"2"}.
QStringList column(store::Database &db, const QString &sql, const QVariantList &binds = {})
{
    QStringList values;
    QSqlQuery q = db.exec(sql, binds);
    while (q.next())
        values << q.value(0).toString();
    return values;
}

// Collects the CODE field of every visible row by stepping the cursor from first() while next()
// reports another row; any filter set on the cursor decides which codes appear, and an empty or
// fully filtered table makes first() return false and gives an empty list.
QStringList codesOf(store::Table &table)
{
    QStringList codes;
    for (bool more = table.first(); more; more = table.next())
        codes << table.text(QStringLiteral("CODE"));
    return codes;
}

// Companies and products: AXA and MMA sell car insurance (MMA's products were typed in
// lower case), GAN home insurance and a family whose code begins like AUTO, O'B (a
// quote in its code) car insurance; ALL sells nothing.
void addCompaniesAndProducts(store::Database &db)
{
    // Companies go in before products so every product's company code, in whatever case, has a row
    // to match; the five rows are the count expected once the company filter is cleared.
    for (const char *code : {"AXA", "MMA", "GAN", "O'B", "ALL"})
        db.exec(QStringLiteral("INSERT INTO codes_cab.CIES (CODE, LIBELLE) VALUES (?, ?)"),
                {QString::fromUtf8(code), QStringLiteral("Compagnie ") + QString::fromUtf8(code)});
    const struct {
        const char *code, *family, *company, *label;
    } products[] = {
        {"P1", "AUTO", "AXA", "Auto confort"},
        {"P2", "auto", "mma", "Auto éco"},
        {"P3", "HAB", "GAN", "Habitation"},
        {"P4", "AUTOMOBILE", "GAN", "Flotte"},
        {"P5", "AUTO", "O'B", "Auto O'B"},
        {"P6", "HAB", "AXA", "Habitation AXA"},
    };
    // Values are bound rather than spliced into the SQL, so the quote in one company code is
    // stored as typed.
    for (const auto &p : products)
        db.exec(QStringLiteral("INSERT INTO codes_cab.PRODUITS (CODE, FAMILLE, CODE_CIE, LIBELLE) VALUES (?, ?, ?, ?)"),
                {QString::fromUtf8(p.code), QString::fromUtf8(p.family), QString::fromUtf8(p.company),
                 QString::fromUtf8(p.label)});
}

}  // namespace

// Each test function that touches the database starts on a new firm; the picker test needs none
// and builds only a user.
class TestCodeTables : public QObject
{
    Q_OBJECT

private:
    // Null until the first db() call of a test, and reset again by cleanup.
    std::unique_ptr<TestFirm> m_firm;
    // A fresh firm for each test that uses one.
    store::Database &db()
    {
        if (!m_firm)
            m_firm = std::make_unique<TestFirm>();
        return m_firm->db();
    }

private Q_SLOTS:
    // Qt Test calls cleanup after each data row as well, so every row of a data-driven test seeds
    // its own rows.
    void cleanup() { m_firm.reset(); }

    void companyFilterKeepsTheCompaniesOfferingTheFamily_data()
    {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QStringList>("companies");
        // P1, P2 and P5 make up this row: P2's family and company code were typed in lower case
        // and still count, and P5's company code holds a quote; the company with only HAB and
        // AUTOMOBILE products and the one selling nothing are left out.
        QTest::newRow("codes typed in another case count") << "AUTO" << QStringList{"AXA", "MMA", "O'B"};
        QTest::newRow("family typed in lower case") << "auto" << QStringList{"AXA", "MMA", "O'B"};
        // Family codes match as whole codes: AUTOMOBILE finds only P4, while AUTOM, a prefix of
        // both AUTO and AUTOMOBILE, finds nothing.
        QTest::newRow("a longer family code is another family") << "AUTOMOBILE" << QStringList{"GAN"};
        QTest::newRow("a family prefix is no family") << "AUTOM" << QStringList{};
        // An empty family selects no company rather than every one.
        QTest::newRow("no family, no company") << "" << QStringList{};
    }

    void companyFilterKeepsTheCompaniesOfferingTheFamily()
    {
        QFETCH(QString, family);
        QFETCH(QStringList, companies);
        addCompaniesAndProducts(db());

        // The SQL helper, the cursor filter and the per-company check below must all agree with
        // the same expected list.
        QCOMPARE(reference::companiesOfferingFamily(db(), family), companies);

        // The same through a cursor on the company table, as the policy window keeps it.
        store::Table cies(db(), QStringLiteral("codes_cab"), QStringLiteral("CIES"));
        cies.open();
        reference::filterCompaniesByFamily(cies, family);
        QCOMPARE(codesOf(cies), companies);
        // Checked for all five companies, so false must come back for every company absent from
        // the expected list, including the one with no products.
        for (const char *company : {"AXA", "MMA", "GAN", "O'B", "ALL"})
            QCOMPARE(reference::companyHasProduct(db(), family, company), companies.contains(company));

        // Clearing the filter must bring back all five company rows.
        reference::clearCompanyFilter(cies);
        QCOMPARE(cies.recordCount(), 5);
    }

    void productFilterListsOneFamilyAtOneCompany()
    {
        addCompaniesAndProducts(db());
        store::Table products(db(), QStringLiteral("codes_cab"), QStringLiteral("PRODUITS"));
        products.open();

        // Family "Auto" and company "mma" find P2, stored as "auto" under a lower-case company
        // code, so both are compared without regard to case; P1 and P5 share the family but not
        // the company.
        reference::filterProducts(products, QStringLiteral("Auto"), QStringLiteral("mma"));
        QCOMPARE(codesOf(products), QStringList{"P2"});
        // P3 is also HAB but belongs to another company, so only P6 remains.
        reference::filterProducts(products, QStringLiteral("HAB"), QStringLiteral("AXA"));
        QCOMPARE(codesOf(products), QStringList{"P6"});
        reference::clearProductFilter(products);
        // With no filter the cursor shows all six products again.
        QCOMPARE(codesOf(products), (QStringList{"P1", "P2", "P3", "P4", "P5", "P6"}));
    }

    void typedCodeIsFoundInItsStoredForm_data()
    {
        // The CodeList value travels through QTest data as an int and is cast back in the test.
        QTest::addColumn<int>("list");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("title in lower case") << int(CodeList::Titles) << "mme" << "MME";
        // Spaces around the typed code are trimmed before the lookup.
        QTest::newRow("spaces around") << int(CodeList::Titles) << " mle " << "MLE";
        // An unknown or empty code yields an empty string, not the typed text.
        QTest::newRow("unknown title") << int(CodeList::Titles) << "MX" << "";
        QTest::newRow("empty") << int(CodeList::Titles) << "" << "";
        QTest::newRow("country") << int(CodeList::Countries) << "fr" << "FR";
        // The lookup returns the stored spelling: typing MAIL gives the lower-case "mail", so the
        // typed code is not simply upper-cased.
        QTest::newRow("contact stored in lower case") << int(CodeList::ContactTypes) << "MAIL" << "mail";
        QTest::newRow("permit") << int(CodeList::PermitCategories) << "c1e" << "C1E";
    }

    void typedCodeIsFoundInItsStoredForm()
    {
        QFETCH(int, list);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QCOMPARE(reference::storedCode(db(), CodeList(list), typed), stored);
    }

    // Five introducer rows with codes B1, empty, NULL, two spaces and a2; only the two with a real
    // code should be listed.
    void introducerListsLeaveOutRowsWithoutCode()
    {
        const struct {
            QVariant code;
            const char *name;
            double rate;
            int years;
        } rows[] = {
            {QStringLiteral("B1"), "Bernard", 0.10, 2}, {QStringLiteral(""), "Vide", 0.5, 1},
            {QVariant(), "Nul", 0.5, 1},                {QStringLiteral("  "), "Blanc", 0.5, 1},
            {QStringLiteral("a2"), "Alice", 0.25, 3},
        };
        for (const auto &r : rows)
            db().exec(QStringLiteral("INSERT INTO polices.APPORTEURS (CODE, LIBELLE, POURCENTAGE, NB_RETROCESSION) "
                                     "VALUES (?, ?, ?, ?)"),
                      {r.code, QString::fromUtf8(r.name), r.rate, r.years});

        // a2 is listed before B1, the reverse of plain byte order of the two codes.
        const QList<reference::Introducer> list = reference::introducers(db());
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).code, QStringLiteral("a2"));
        QCOMPARE(list.at(0).name, QStringLiteral("Alice"));
        // The rate comes back as the stored fraction, 0.25, not as a percentage.
        QCOMPARE(list.at(0).rate, 0.25);
        QCOMPARE(list.at(0).retrocessionYears, 3);
        QCOMPARE(list.at(1).code, QStringLiteral("B1"));
    }

    void companyCodeChangeFollowsIntoItsContactsProductsAndContracts()
    {
        addCompaniesAndProducts(db());
        // Each of three spellings gets one contact and one contract row; two of them differ from
        // each other only by case.
        for (const char *company : {"AXA", "axa", "MMA"}) {
            db().exec(QStringLiteral("INSERT INTO codes_cab.CONTACTS_CIES (CODE_CIE, NOM) VALUES (?, 'Contact')"),
                      {QString::fromUtf8(company)});
            db().exec(QStringLiteral("INSERT INTO codes_cab.TCONTPOL (CODE_CIE, CODE) VALUES (?, 'PJ')"),
                      {QString::fromUtf8(company)});
        }

        // Six rows change: the two contacts and two contracts under either spelling of the old
        // code, plus products P1 and P6; the rows under the other company stay.
        QCOMPARE(reference::carryCompanyCode(db(), QStringLiteral("AXA"), QStringLiteral("AXF")), 2 + 2 + 2);

        QCOMPARE(column(db(), QStringLiteral("SELECT CODE_CIE FROM codes_cab.CONTACTS_CIES ORDER BY rowid")),
                 (QStringList{"AXF", "AXF", "MMA"}));
        QCOMPARE(column(db(), QStringLiteral("SELECT CODE_CIE FROM codes_cab.TCONTPOL ORDER BY rowid")),
                 (QStringList{"AXF", "AXF", "MMA"}));
        QCOMPARE(column(db(), QStringLiteral("SELECT CODE FROM codes_cab.PRODUITS WHERE CODE_CIE = 'AXF' ORDER BY CODE")),
                 (QStringList{"P1", "P6"}));
        // P2 belongs to another company and keeps its lower-case code, so carrying one code
        // neither rewrites nor upper-cases other companies' rows.
        QCOMPARE(column(db(), QStringLiteral("SELECT CODE_CIE FROM codes_cab.PRODUITS WHERE CODE = 'P2'")),
                 QStringList{"mma"});
    }

    void companyCodeChangeIsWrittenWholeOrNotAtAll()
    {
        addCompaniesAndProducts(db());
        db().exec(QStringLiteral("INSERT INTO codes_cab.CONTACTS_CIES (CODE_CIE, NOM) VALUES ('AXA', 'Contact')"));
        db().exec(QStringLiteral("INSERT INTO codes_cab.TCONTPOL (CODE_CIE, CODE) VALUES ('AXA', 'PJ')"));
        // The contracts cannot be written: the contacts and products must stay as they were.
        const auto failure = support::failOn(db(), QStringLiteral("codes_cab.TCONTPOL"), support::Operation::Update,
                                             QStringLiteral("verrouillé"));

        // The StoreError from the failing contract update must reach the caller.
        QVERIFY_THROWS_EXCEPTION(store::StoreError,
                                 reference::carryCompanyCode(db(), QStringLiteral("AXA"), QStringLiteral("AXF")));
        // With one contact, a single unchanged old code shows nothing was carried there either.
        QCOMPARE(column(db(), QStringLiteral("SELECT CODE_CIE FROM codes_cab.CONTACTS_CIES")), QStringList{"AXA"});
        QCOMPARE(column(db(), QStringLiteral("SELECT CODE FROM codes_cab.PRODUITS WHERE CODE_CIE = 'AXA' ORDER BY CODE")),
                 (QStringList{"P1", "P6"}));
    }

    void companyCodeCannotBecomeEmpty()
    {
        addCompaniesAndProducts(db());
        // A try block is used rather than QVERIFY_THROWS_EXCEPTION because the error number must
        // be inspected as well.
        try {
            // Two spaces count as an empty new code.
            reference::carryCompanyCode(db(), QStringLiteral("AXA"), QStringLiteral("  "));
            QFAIL("an empty code was accepted");
        } catch (const store::StoreError &e) {
            QCOMPARE(e.number(), int(store::StoreError::Refused));
        }
        // Both products of the company still carry the old code, so nothing was written before the
        // refusal.
        QCOMPARE(column(db(), QStringLiteral("SELECT COUNT(*) FROM codes_cab.PRODUITS WHERE CODE_CIE = 'AXA'")),
                 QStringList{"2"});
    }

    void codeListRefusesACodeAnotherRowHas_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("list");   // TABLENAME for PARAMETRES
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("refused");
        // mme clashes with the delivered MME title even though the case differs.
        QTest::newRow("title in another case") << "codes" << "TITRES" << "" << "mme" << true;
        QTest::newRow("new title") << "codes" << "TITRES" << "" << "MMX" << false;
        // The introducer table has no unique index, so refusing b1 against the B1 row inserted
        // below is the guard's own check.
        QTest::newRow("introducer, no unique index") << "polices" << "APPORTEURS" << "" << "b1" << true;
        // PARAMETRES codes need be unique only within one TABLENAME: enco clashes inside
        // SITUATION, while ENCO is new in MOUVEMENT.
        QTest::newRow("same code in the same list") << "configuration" << "PARAMETRES" << "SITUATION" << "enco" << true;
        QTest::newRow("same code in another list") << "configuration" << "PARAMETRES" << "MOUVEMENT" << "ENCO" << false;
    }

    void codeListRefusesACodeAnotherRowHas()
    {
        QFETCH(QString, database);
        QFETCH(QString, table);
        QFETCH(QString, list);
        QFETCH(QString, code);
        QFETCH(bool, refused);
        // Inserted for every row so the introducer case has a code to clash with; other rows
        // ignore it.
        db().exec(QStringLiteral("INSERT INTO polices.APPORTEURS (CODE, LIBELLE) VALUES ('B1', 'Bernard')"));
        // MOUVEMENT holds no ENCO in the delivered lists; SITUATION does.
        QCOMPARE(column(db(), QStringLiteral("SELECT COUNT(*) FROM configuration.PARAMETRES "
                                             "WHERE TABLENAME = 'MOUVEMENT' AND CODE = 'ENCO'")),
                 QStringList{"0"});

        store::Table cursor(db(), database, table);
        // The guard is attached before open(), the same order as in editingARowKeepsItsOwnCode.
        reference::guardUniqueCodes(cursor);
        cursor.open();
        const int before = cursor.recordCount();
        cursor.insert();
        cursor.setValue(QStringLiteral("CODE"), code);
        // Only PARAMETRES rows set TABLENAME, so the duplicate check there is made within the
        // chosen list.
        if (!list.isEmpty())
            cursor.setValue(QStringLiteral("TABLENAME"), list);
        try {
            cursor.post();
            QVERIFY2(!refused, "the code was accepted");
        } catch (const store::StoreError &e) {
            QVERIFY2(refused, qPrintable(e.text()));
            QCOMPARE(e.number(), int(store::StoreError::Refused));
            QVERIFY2(e.text().contains(QStringLiteral("existe déjà")), qPrintable(e.text()));
            cursor.cancel();
        }
        cursor.refresh();
        // One more row when accepted, the same count when refused.
        QCOMPARE(cursor.recordCount(), before + (refused ? 0 : 1));
    }

    // Changing a row's own code only in case, here MME to Mme, must not count as a clash with
    // itself.
    void editingARowKeepsItsOwnCode()
    {
        store::Table titles(db(), QStringLiteral("codes"), QStringLiteral("TITRES"));
        reference::guardUniqueCodes(titles);
        titles.open();
        QVERIFY(titles.locate(QStringLiteral("CODE"), QStringLiteral("MME")));
        titles.edit();
        titles.setValue(QStringLiteral("CODE"), QStringLiteral("Mme"));
        titles.setValue(QStringLiteral("LIBELLE"), QStringLiteral("Madame la"));
        titles.post();
        // A plain equality on 'Mme' confirms the new spelling and the new label were stored
        // together.
        QCOMPARE(column(db(), QStringLiteral("SELECT LIBELLE FROM codes.TITRES WHERE CODE = 'Mme'")),
                 QStringList{"Madame la"});
    }

    void pickerWriteFollowsTheAccessOfTheWindowAndTheField_data()
    {
        // Mode is an ActiveMode carried as int; each row names the window it stands for.
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("clients");
        QTest::addColumn<int>("policies");
        QTest::addColumn<QString>("database");
        QTest::addColumn<bool>("allowed");
        const int total = int(AccessLevel::Total), readOnly = int(AccessLevel::ReadOnly),
                  none = int(AccessLevel::None);
        // With a window open, writing needs Total access on the area the field's database belongs
        // to; read-only and none are both refused.
        QTest::newRow("client window, clients Total") << 1 << total << none << "clients" << true;
        QTest::newRow("client window, clients read-only") << 1 << readOnly << total << "clients" << false;
        QTest::newRow("client window, clients none") << 1 << none << total << "clients" << false;
        QTest::newRow("family window, clients read-only") << 4 << readOnly << total << "famille" << false;
        QTest::newRow("policy window, policies Total") << 2 << readOnly << total << "polices" << true;
        QTest::newRow("policy window, policies read-only") << 2 << total << readOnly << "polices" << false;
        QTest::newRow("claim window, policies none") << 3 << total << none << "sinistres" << false;
        // With no window and a configuration field, read-only access on both areas still allows
        // the write.
        QTest::newRow("no window, other table") << 0 << readOnly << readOnly << "configuration" << true;
        // A policy window with Total on policies is still refused when the field belongs to the
        // clients database and client access is read-only.
        QTest::newRow("policy window writing a client field") << 2 << readOnly << total << "clients" << false;
    }

    void pickerWriteFollowsTheAccessOfTheWindowAndTheField()
    {
        QFETCH(int, mode);
        QFETCH(int, clients);
        QFETCH(int, policies);
        QFETCH(QString, database);
        QFETCH(bool, allowed);
        // Built directly, without session or database, so only the two access levels, the mode and
        // the database name decide.
        firm::CurrentUser user;
        user.clients = AccessLevel(clients);
        user.policies = AccessLevel(policies);
        QCOMPARE(reference::pickerMayWrite(user, firm::ActiveMode(mode), database), allowed);
    }

    void listBoxesReadCodesWithTheirLabels()
    {
        // The delivered rows are cleared so each list holds only the rows seeded here.
        db().exec(QStringLiteral("DELETE FROM codes_cab.FAMILLE_PRODUITS"));
        db().exec(QStringLiteral("DELETE FROM codes.LISTE_GARANTIES"));
        db().exec(QStringLiteral("DELETE FROM codes_cab.CIES"));
        const char *const families[][2] = {{"MRH", "Habitation"}, {"AUTO", "Automobile"}, {"", "Sans code"}};
        for (const auto &f : families)
            db().exec(QStringLiteral("INSERT INTO codes_cab.FAMILLE_PRODUITS (CODE, LIBELLE) VALUES (?, ?)"),
                      {QString::fromUtf8(f[0]), QString::fromUtf8(f[1])});
        const struct {
            const char *code;
            const char *label;
            int order;
        } guarantees[] = {{"VOL", "Vol", 1}, {"BDG", "Bris de glace", 5}, {"INC", "Incendie", 5}, {" ", "Blanc", 9}};
        for (const auto &g : guarantees)
            db().exec(QStringLiteral("INSERT INTO codes.LISTE_GARANTIES (CODE, LIBELLE, ORDRE) VALUES (?, ?, ?)"),
                      {QString::fromUtf8(g.code), QString::fromUtf8(g.label), g.order});
        for (const char *code : {"MMA", "AXA", ""})
            db().exec(QStringLiteral("INSERT INTO codes_cab.CIES (CODE, LIBELLE) VALUES (?, ?)"),
                      {QString::fromUtf8(code), QStringLiteral("Cie %1").arg(QString::fromUtf8(code))});

        // Joins each entry as code=label so one comparison checks codes, labels and order
        // together.
        const auto texts = [](const QList<reference::CodeAndLabel> &list) {
            QStringList t;
            for (const reference::CodeAndLabel &c : list)
                t << c.code + QLatin1Char('=') + c.label;
            return t;
        };
        // The row with an empty code is left out and the rest come in alphabetical order, not
        // insertion order.
        QCOMPARE(texts(reference::productFamilies(db())), (QStringList{"AUTO=Automobile", "MRH=Habitation"}));
        // VOL has ORDRE 1 yet comes last and the blank code is dropped, so guarantees are not
        // ordered by ORDRE.
        QCOMPARE(texts(reference::guaranteeList(db())), (QStringList{"BDG=Bris de glace", "INC=Incendie", "VOL=Vol"}));
        // Unlike the other lists, the company with an empty code is kept and comes first as "=Cie
        // ".
        QCOMPARE(texts(reference::companyList(db())), (QStringList{"=Cie ", "AXA=Cie AXA", "MMA=Cie MMA"}));
    }

    // Rows a list inserted and the user left as they were go; a row changed meanwhile
    // (here by another copy of the program) stays, and so does every other row.
    void untouchedInsertedRowsAreDiscardedChangedOnesStay()
    {
        db().exec(QStringLiteral("DELETE FROM codes_cab.FAMILLE_PRODUITS"));
        // A row that existed before the cursor inserted anything; it is not in the map and must
        // survive.
        db().exec(QStringLiteral("INSERT INTO codes_cab.FAMILLE_PRODUITS (CODE, LIBELLE) VALUES ('MRH', 'Habitation')"));
        store::Table families(db(), QStringLiteral("codes_cab"), QStringLiteral("FAMILLE_PRODUITS"));
        families.open();
        // Maps each inserted row's bookmark to the values of all its fields as posted, the state
        // the helper compares against to tell whether the row was left as it was.
        QHash<qint64, QVector<QVariant>> inserted;
        for (const char *code : {"NEW1", "NEW2"}) {
            families.insert();
            families.setValue(QStringLiteral("CODE"), QString::fromUtf8(code));
            families.post();
            QVector<QVariant> values;
            for (const store::FieldDef &f : families.def().fields)
                values << families.value(f.name);
            inserted.insert(families.bookmark(), values);
        }
        // A second connection to the same firm changes NEW2's label behind the cursor.
        std::unique_ptr<store::Database> other = m_firm->openAnother();
        other->exec(QStringLiteral("UPDATE codes_cab.FAMILLE_PRODUITS SET LIBELLE = 'Nouveau' WHERE CODE = 'NEW2'"));

        // NEW1 still matches its snapshot and goes; NEW2 differs and stays, as does MRH.
        reference::discardUntouchedRows(families, inserted);
        QCOMPARE(column(db(), QStringLiteral("SELECT CODE FROM codes_cab.FAMILLE_PRODUITS ORDER BY CODE")),
                 (QStringList{"MRH", "NEW2"}));
    }

    void firmIdentityIsTheDeliveredRow()
    {
        std::optional<reference::FirmInfo> info = reference::firmInfo(db());
        QVERIFY(info);
        QCOMPARE(info->paymentDelayDays, 15);
        // No WHERE clause: the table is expected to hold the single delivered row.
        db().exec(QStringLiteral("UPDATE codes_cab.INFOS_CAB SET NOM = ?, VILLE = ?"),
                  {QStringLiteral("Cabinet Durand"), QStringLiteral("Évreux")});
        info = reference::firmInfo(db());
        QCOMPARE(info->name, QStringLiteral("Cabinet Durand"));
        QCOMPARE(info->town, QStringLiteral("Évreux"));
        db().exec(QStringLiteral("DELETE FROM codes_cab.INFOS_CAB"));
        // With the row gone the helper returns an empty optional instead of a default firm.
        QVERIFY(!reference::firmInfo(db()));
    }
};

// No widgets are involved, so the test runs without a GUI application.
QTEST_GUILESS_MAIN(TestCodeTables)
#include "tst_codetables.moc"
