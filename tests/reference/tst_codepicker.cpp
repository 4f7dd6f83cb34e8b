/*
 * Drives the code picker dialog against a fresh test firm for each slot. init builds the client,
 * permit and policy rows and the code tables, opens a store::Table on each edited table and
 * creates the picker; cleanup destroys them, picker first and firm last, and resets the session
 * mode. Before each call to execute, a test registers an action with support::whenTitled for the
 * picker's caption; that action reads the grid, selects a row and then presses OK, double-clicks
 * or cancels, and the returned flag proves the dialog was seen. Results are checked on the Table
 * and by reading the stored column back with SQL. setUser writes the shared firm session, whose
 * mode and access levels decide whether OK is enabled.
 */
#include "firm/Session.h"
#include "support/ModalAnswers.h"
#include "reference/ui/CodePickerDlg.h"
#include "store/Database.h"
#include "store/Table.h"
#include "support/TestFirm.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include <memory>

using reference::CodeList;
using reference::CodePickerDlg;
using firm::AccessLevel;

namespace {

// The row of the picker's grid that shows a code, -1 when none does.
int rowOfCode(CodePickerDlg &picker, const QString &code)
{
    // Scans column 0 row by row with an exact, case-sensitive comparison and returns the first
    // match, so "mme" would not find "MME".
    QAbstractItemModel *model = picker.grid()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, 0).data().toString() == code)
            return row;
    return -1;
}

// Returns column 0 in grid order, which lets a test check both which codes are offered and in what
// order.
QStringList shownCodes(CodePickerDlg &picker)
{
    QStringList codes;
    QAbstractItemModel *model = picker.grid()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        codes << model->index(row, 0).data().toString();
    return codes;
}

void select(CodePickerDlg &picker, const QString &code)
{
    const int row = rowOfCode(picker, code);
    // QVERIFY2 marks the test failed and returns from this helper only, naming the code that was
    // not found.
    QVERIFY2(row >= 0, qPrintable(code));
    const QModelIndex index = picker.grid()->model()->index(row, 0);
    // Scrolling first brings the row into view before it becomes current.
    picker.grid()->scrollTo(index);
    picker.grid()->setCurrentIndex(index);
}

// Starts from a user with every right and then narrows only clients and policies. The tests use
// mode 1 for the client window and 2 for the policy window.
void setUser(int mode, AccessLevel clients, AccessLevel policies)
{
    firm::Session &s = firm::session();
    s.currentUser = TestFirm::everyRight();
    s.currentUser.userName = QStringLiteral("Martine");
    s.currentUser.clients = clients;
    s.currentUser.policies = policies;
    s.activeMode = firm::ActiveMode(mode);
}

}  // namespace

class TestCodePicker : public QObject
{
    Q_OBJECT

private:
    // Holds the database that every table and the picker are built on, so cleanup resets it last.
    std::unique_ptr<TestFirm> m_firm;
    // One Table for each edited table, opened by makeFirm on the single row it inserts.
    std::unique_ptr<store::Table> m_client;
    std::unique_ptr<store::Table> m_permit;
    std::unique_ptr<store::Table> m_policy;
    // The picker lives for the whole test, so repeated and nested execute calls all go to one
    // dialog.
    std::unique_ptr<CodePickerDlg> m_picker;

    store::Database &db() { return m_firm->db(); }

    // Any kind other than permit or policy falls back to the clients table.
    store::Table &target(const QString &kind)
    {
        if (kind == QLatin1String("permit"))
            return *m_permit;
        if (kind == QLatin1String("policy"))
            return *m_policy;
        return *m_client;
    }

    // Each table holds only the one row that makeFirm inserts, so the SELECT without WHERE reads
    // that row's stored value directly, not through the Table.
    QString stored(const QString &kind, const QString &field)
    {
        const QString table = kind == QLatin1String("permit")   ? QStringLiteral("clients.PERMIS")
                              : kind == QLatin1String("policy") ? QStringLiteral("polices.POLICES")
                                                                : QStringLiteral("clients.CLIENTS");
        return db().scalar(QStringLiteral("SELECT %1 FROM %2").arg(field, table)).toString();
    }

    // Client 1 "Mme Durand" in France with a C1E permit, and policy AN00001 for a car at
    // MMA whose product was typed in lower case.
    void makeFirm()
    {
        m_firm = std::make_unique<TestFirm>();
        db().exec(QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM, TITRE, PAYS) "
                                 "VALUES (1, 'Durand', 'mme', 'fr')"));
        db().exec(QStringLiteral("INSERT INTO clients.PERMIS (NUM_CLIENT, CAT_PERMIS) VALUES (1, 'c1e')"));
        db().exec(QStringLiteral("INSERT INTO polices.POLICES (NUM_POLICE, NUM_CLIENT, FAMILLE_PRODUIT, COMPAGNIE, "
                                 "CODE_PRODUIT, LIBELLE_PRODUIT) VALUES ('AN00001', 1, 'AUTO', 'mma', 'p5', '')"));
        // Two families and three companies, each labelled with its code.
        for (const char *code : {"AUTO", "HAB"})
            db().exec(QStringLiteral("INSERT INTO codes_cab.FAMILLE_PRODUITS (CODE, LIBELLE) VALUES (?, ?)"),
                      {QString::fromUtf8(code), QStringLiteral("Famille ") + QString::fromUtf8(code)});
        for (const char *code : {"AXA", "MMA", "GAN"})
            db().exec(QStringLiteral("INSERT INTO codes_cab.CIES (CODE, LIBELLE) VALUES (?, ?)"),
                      {QString::fromUtf8(code), QStringLiteral("Compagnie ") + QString::fromUtf8(code)});
        // P7 is stored with its family and company in lower case, so a product filter has to match
        // them whatever their case.
        const struct {
            const char *code, *family, *company, *label;
        } products[] = {
            {"P1", "AUTO", "AXA", "Auto confort"}, {"P5", "AUTO", "MMA", "Auto éco"},
            {"P3", "HAB", "AXA", "Habitation"},    {"P7", "auto", "axa", "Auto tous risques"},
        };
        for (const auto &p : products)
            db().exec(QStringLiteral("INSERT INTO codes_cab.PRODUITS (CODE, FAMILLE, CODE_CIE, LIBELLE) "
                                     "VALUES (?, ?, ?, ?)"),
                      {QString::fromUtf8(p.code), QString::fromUtf8(p.family), QString::fromUtf8(p.company),
                       QString::fromUtf8(p.label)});

        m_client = std::make_unique<store::Table>(db(), QStringLiteral("clients"), QStringLiteral("CLIENTS"));
        m_permit = std::make_unique<store::Table>(db(), QStringLiteral("clients"), QStringLiteral("PERMIS"));
        m_policy = std::make_unique<store::Table>(db(), QStringLiteral("polices"), QStringLiteral("POLICES"));
        // Each table is opened before the picker is built.
        for (store::Table *t : {m_client.get(), m_permit.get(), m_policy.get()})
            t->open();
        m_picker = std::make_unique<CodePickerDlg>(db());
    }

private Q_SLOTS:
    // Every test starts from a fresh firm, in the client window with full access.
    void init()
    {
        makeFirm();
        setUser(1, AccessLevel::Total, AccessLevel::Total);
    }

    void cleanup()
    {
        // The picker and the tables go before m_firm, whose db() they were built on.
        m_picker.reset();
        m_client.reset();
        m_permit.reset();
        m_policy.reset();
        m_firm.reset();
        // The session is shared by all tests, so its mode is put back.
        firm::session().activeMode = firm::ActiveMode::None;
    }

    // The stored codes are in lower case on purpose. An empty or unknown current code leaves the
    // first row selected, and the country list, ordered by name, starts with DZ.
    void opensOnTheCurrentCodeWhateverItsCase_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("selected");
        QTest::newRow("title typed in lower case") << int(CodeList::Titles) << "client" << "TITRE" << "mme" << "MME";
        QTest::newRow("empty title: first row") << int(CodeList::Titles) << "client" << "TITRE" << "" << "ASS";
        QTest::newRow("unknown title: first row") << int(CodeList::Titles) << "client" << "TITRE" << "XYZ" << "ASS";
        QTest::newRow("country in a list ordered by name") << int(CodeList::Countries) << "client" << "PAYS" << "fr" << "FR";
        QTest::newRow("empty country: first name") << int(CodeList::Countries) << "client" << "PAYS" << "" << "DZ";
        QTest::newRow("permit category") << int(CodeList::PermitCategories) << "permit" << "CAT_PERMIS" << "c1e" << "C1E";
        QTest::newRow("company") << int(CodeList::Companies) << "policy" << "COMPAGNIE" << "mma" << "MMA";
        QTest::newRow("product") << int(CodeList::Products) << "policy" << "CODE_PRODUIT" << "p5" << "P5";
    }

    void opensOnTheCurrentCodeWhateverItsCase()
    {
        QFETCH(int, list);
        QFETCH(QString, kind);
        QFETCH(QString, field);
        QFETCH(QString, current);
        QFETCH(QString, selected);
        // The current value is written and posted through the Table before the picker opens, so
        // execute starts from that value.
        store::Table &t = target(kind);
        t.first();
        t.edit();
        t.setValue(field, current);
        t.post();

        QString shownCode, shownRow;
        bool rowVisible = false;
        // The action records what the picker shows and then cancels.
        auto seen = support::whenTitled(reference::pickerVariant(CodeList(list)).caption, [&](QWidget *) {
            shownCode = m_picker->selectedCode();
            const QModelIndex index = m_picker->grid()->currentIndex();
            shownRow = index.siblingAtColumn(0).data().toString();
            // The selected row's rectangle must lie inside the viewport, which holds only if the
            // picker scrolled to that row.
            rowVisible = m_picker->grid()->viewport()->rect().contains(m_picker->grid()->visualRect(index));
            support::pressButton(m_picker.get(), QStringLiteral("Annuler"));
        });
        // Cancelling makes execute return false.
        QVERIFY(!m_picker->execute(CodeList(list), t, field));
        QVERIFY(*seen);
        QCOMPARE(shownCode, selected);
        QCOMPARE(shownRow, selected);
        QVERIFY(rowVisible);
        // Cancelled: the field keeps what it held.
        QCOMPARE(stored(kind, field), current);
    }

    void okWritesTheChosenCodeAndPostsTheRecord_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<QString>("kind");
        // "TITRE2" shows a caller naming a field other than the list's usual one.
        QTest::addColumn<QString>("field");   // empty: the list's usual field
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("title") << int(CodeList::Titles) << "client" << "" << "M" << "TITRE";
        QTest::newRow("second title, named by the caller") << int(CodeList::Titles) << "client" << "TITRE2" << "DR"
                                                           << "TITRE2";
        QTest::newRow("country") << int(CodeList::Countries) << "client" << "" << "BE" << "PAYS";
        QTest::newRow("permit") << int(CodeList::PermitCategories) << "permit" << "" << "A2" << "CAT_PERMIS";
        QTest::newRow("family") << int(CodeList::ProductFamilies) << "policy" << "" << "HAB" << "FAMILLE_PRODUIT";
        QTest::newRow("company") << int(CodeList::Companies) << "policy" << "" << "GAN" << "COMPAGNIE";
    }

    void okWritesTheChosenCodeAndPostsTheRecord()
    {
        QFETCH(int, list);
        QFETCH(QString, kind);
        QFETCH(QString, field);
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        // OK is enabled for a policy field in mode 2 and for a client field in mode 1, as
        // okFollowsTheUsersAccess checks, so the mode follows the kind.
        setUser(kind == QLatin1String("policy") ? 2 : 1, AccessLevel::Total, AccessLevel::Total);
        store::Table &t = target(kind);
        t.first();

        auto seen = support::whenTitled(reference::pickerVariant(CodeList(list)).caption, [&](QWidget *) {
            select(*m_picker, chosen);
            QTest::mouseClick(m_picker->okButton(), Qt::LeftButton);
        });
        QVERIFY(m_picker->execute(CodeList(list), t, field));
        QVERIFY(*seen);
        QVERIFY(!m_picker->isVisible());
        // The Browse state shows the record was posted and not left in edit.
        QCOMPARE(t.state(), store::Table::State::Browse);
        QCOMPARE(t.text(written), chosen);
        // The chosen code has also reached the stored row.
        QCOMPARE(stored(kind, written), chosen);
    }

    // A double-click on a row acts like OK and writes the country code.
    void doubleClickIsOk()
    {
        m_client->first();
        auto seen = support::whenTitled(QStringLiteral("Pays"), [&](QWidget *) {
            select(*m_picker, QStringLiteral("BE"));
            support::doubleClick(m_picker->grid(), m_picker->grid()->currentIndex());
        });
        QVERIFY(m_picker->execute(CodeList::Countries, *m_client));
        QVERIFY(*seen);
        QCOMPARE(stored(QStringLiteral("client"), QStringLiteral("PAYS")), QStringLiteral("BE"));
    }

    void productPickerOffersTheFamilysProductsAtTheCompanyAndWritesTheLabel()
    {
        // Clients are read-only but policies have total access in the policy window, so OK stays
        // enabled for the product field.
        setUser(2, AccessLevel::ReadOnly, AccessLevel::Total);
        m_policy->first();
        QStringList offered;
        auto seen = support::whenTitled(QStringLiteral("Produits"), [&](QWidget *) {
            offered = shownCodes(*m_picker);
            select(*m_picker, QStringLiteral("P7"));
            QTest::mouseClick(m_picker->okButton(), Qt::LeftButton);
        });
        // The filter names family "Auto" and company "AXA". P1 (AUTO, AXA) and P7 (auto, axa) pass
        // whatever their case, while P5 at MMA and P3 in HAB do not.
        QVERIFY(m_picker->execute(CodeList::Products, *m_policy, {},
                                  reference::ProductFilter{QStringLiteral("Auto"), QStringLiteral("AXA")}));
        QVERIFY(*seen);
        QCOMPARE(offered, (QStringList{"P1", "P7"}));
        QCOMPARE(stored(QStringLiteral("policy"), QStringLiteral("CODE_PRODUIT")), QStringLiteral("P7"));
        // Choosing a product writes its label into LIBELLE_PRODUIT as well as its code.
        QCOMPARE(stored(QStringLiteral("policy"), QStringLiteral("LIBELLE_PRODUIT")), QStringLiteral("Auto tous risques"));

        // Without a filter, the next request offers every product again.
        auto again = support::whenTitled(QStringLiteral("Produits"), [&](QWidget *) {
            offered = shownCodes(*m_picker);
            support::pressButton(m_picker.get(), QStringLiteral("Annuler"));
        });
        QVERIFY(!m_picker->execute(CodeList::Products, *m_policy));
        QVERIFY(*again);
        // The products were inserted as P1, P5, P3, P7 but are offered by code as P1, P3, P5, P7,
        // and no filter is kept from the previous call.
        QCOMPARE(offered, (QStringList{"P1", "P3", "P5", "P7"}));
    }

    void okFollowsTheUsersAccess_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("clients");
        QTest::addColumn<int>("policies");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("enabled");
        // Only the window's own level decides: the clients level in mode 1 and the policies level
        // in mode 2, whatever the other level is.
        const int total = int(AccessLevel::Total), readOnly = int(AccessLevel::ReadOnly);
        QTest::newRow("client window, clients read-only") << 1 << readOnly << total << "client" << false;
        QTest::newRow("client window, clients Total") << 1 << total << readOnly << "client" << true;
        QTest::newRow("policy window, clients read-only") << 2 << readOnly << total << "policy" << true;
        QTest::newRow("policy window, policies read-only") << 2 << total << readOnly << "policy" << false;
    }

    void okFollowsTheUsersAccess()
    {
        QFETCH(int, mode);
        QFETCH(int, clients);
        QFETCH(int, policies);
        QFETCH(QString, kind);
        QFETCH(bool, enabled);
        setUser(mode, AccessLevel(clients), AccessLevel(policies));
        const CodeList list = kind == QLatin1String("client") ? CodeList::Titles : CodeList::Companies;
        const QString field = kind == QLatin1String("client") ? QStringLiteral("TITRE") : QStringLiteral("COMPAGNIE");
        const QString before = stored(kind, field);
        store::Table &t = target(kind);
        t.first();

        bool okEnabled = false;
        // With OK disabled, neither a double-click nor Return may write anything, and the picker
        // is cancelled if it is still shown.
        auto seen = support::whenTitled(reference::pickerVariant(list).caption, [&](QWidget *) {
            okEnabled = m_picker->okButton()->isEnabled();
            select(*m_picker, list == CodeList::Titles ? QStringLiteral("DR") : QStringLiteral("GAN"));
            // What a user may try: a double-click, then Return.
            QTableView *grid = m_picker->grid();
            support::doubleClick(grid, grid->currentIndex());
            if (m_picker->isVisible())
                QTest::keyClick(grid, Qt::Key_Return);
            if (m_picker->isVisible())
                support::pressButton(m_picker.get(), QStringLiteral("Annuler"));
        });
        const bool written = m_picker->execute(list, t);
        QVERIFY(*seen);
        QCOMPARE(okEnabled, enabled);
        QCOMPARE(written, enabled);
        // When the code was written, the chosen code is stored; otherwise the field keeps the
        // value it had before.
        QCOMPARE(stored(kind, field), enabled ? (list == CodeList::Titles ? QStringLiteral("DR") : QStringLiteral("GAN"))
                                              : before);
    }

    // A second execute is made from inside the first one's action, while the picker is still
    // shown.
    void askingWhileShowingCancelsTheEarlierRequest()
    {
        m_client->first();
        m_permit->first();
        bool secondWritten = false;
        auto first = support::whenTitled(QStringLiteral("Titres"), [&](QWidget *) {
            select(*m_picker, QStringLiteral("DR"));
            auto second = support::whenTitled(QStringLiteral("Catégories de permis"), [&](QWidget *) {
                select(*m_picker, QStringLiteral("B"));
                QTest::mouseClick(m_picker->okButton(), Qt::LeftButton);
            });
            // The inner request is answered with OK and writes B into the permit.
            secondWritten = m_picker->execute(CodeList::PermitCategories, *m_permit);
            QVERIFY(*second);
        });
        // The outer request returns false and leaves TITRE at "mme", although DR had been selected
        // in it.
        QVERIFY(!m_picker->execute(CodeList::Titles, *m_client));
        QVERIFY(*first);
        QVERIFY(secondWritten);
        QCOMPARE(stored(QStringLiteral("permit"), QStringLiteral("CAT_PERMIS")), QStringLiteral("B"));
        QCOMPARE(stored(QStringLiteral("client"), QStringLiteral("TITRE")), QStringLiteral("mme"));
        // The picker is not left shown after either request.
        QVERIFY(!m_picker->isVisible());
    }

    // For each list: its caption, both column headers and both column widths in pixels.
    void eachListShowsItsCaptionAndColumns_data()
    {
        QTest::addColumn<int>("list");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("codeTitle");
        QTest::addColumn<int>("codeWidth");
        QTest::addColumn<QString>("labelTitle");
        QTest::addColumn<int>("labelWidth");
        QTest::newRow("permits") << int(CodeList::PermitCategories) << "Catégories de permis" << "Catégorie" << 50
                                 << "Description" << 160;
        QTest::newRow("contacts") << int(CodeList::ContactTypes) << "Numéros" << "Abréviation" << 60 << "Description"
                                  << 150;
        QTest::newRow("guarantees") << int(CodeList::Guarantees) << "Garanties" << "Code garantie" << 70 << "Libellé"
                                    << 140;
        QTest::newRow("titles") << int(CodeList::Titles) << "Titres" << "Titre" << 40 << "Description" << 170;
        QTest::newRow("countries") << int(CodeList::Countries) << "Pays" << "Code" << 30 << "Nom" << 180;
        QTest::newRow("families") << int(CodeList::ProductFamilies) << "Familles de produits" << "Code" << 40 << "Nom"
                                  << 170;
        QTest::newRow("companies") << int(CodeList::Companies) << "Compagnies" << "Code" << 40 << "Nom" << 170;
        QTest::newRow("products") << int(CodeList::Products) << "Produits" << "Code" << 30 << "Nom" << 250;
    }

    void eachListShowsItsCaptionAndColumns()
    {
        QFETCH(int, list);
        QFETCH(QString, caption);
        QFETCH(QString, codeTitle);
        QFETCH(int, codeWidth);
        QFETCH(QString, labelTitle);
        QFETCH(int, labelWidth);
        // Every list is opened against the clients table with field NOM, because only the dialog's
        // look is checked here.
        m_client->first();
        QStringList titles;
        QList<int> widths;
        QString prompt;
        auto seen = support::whenTitled(caption, [&](QWidget *) {
            QTableView *grid = m_picker->grid();
            // Only the first two columns, code and label, are read.
            for (int c = 0; c < 2; ++c) {
                titles << grid->model()->headerData(c, Qt::Horizontal).toString();
                widths << grid->columnWidth(c);
            }
            prompt = m_picker->findChild<QLabel *>(QStringLiteral("LabelSelection"))->text();
            support::pressButton(m_picker.get(), QStringLiteral("Annuler"));
        });
        m_picker->execute(CodeList(list), *m_client, QStringLiteral("NOM"));
        QVERIFY(*seen);
        QCOMPARE(titles, (QStringList{codeTitle, labelTitle}));
        QCOMPARE(widths, (QList<int>{codeWidth, labelWidth}));
        QCOMPARE(prompt, QStringLiteral("Sélectionnez un code valide parmi :"));
        // The picker was cancelled, so NOM keeps its stored "Durand".
        QCOMPARE(stored(QStringLiteral("client"), QStringLiteral("NOM")), QStringLiteral("Durand"));
    }
};

// QTEST_MAIN builds the QApplication that the picker needs.
QTEST_MAIN(TestCodePicker)
#include "tst_codepicker.moc"
