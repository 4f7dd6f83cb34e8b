// The client and policy sheets of a fixture client, read back from the PDF: the ticked
// sections present and the others absent, the receipts of the client's account (one of a
// deleted policy included) by due date, the versions "Pour le client" and "Quittances
// positives", several marked clients each on their own pages numbered over the run; and
// the dialogs: their default ticks, the scope of marked records, and a print that leaves
// the cursors as they were.

#include "firm/Configuration.h"
#include "firm/Session.h"
#include "printing/PdfText.h"
#include "printing/ReportRenderer.h"
#include "sheets/SheetReports.h"
#include "sheets/ui/ImprTablesDlg.h"
#include "store/Table.h"
#include "support/AdminRun.h"
#include "support/Screenshots.h"
#include "support/TestData.h"
#include "support/TestFirm.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace sheets;
using support::pdfLines;
using support::pdfPages;
using support::pdfText;
using support::sql;

namespace {

// Inserts a client named Anne in LYON. Its account is "411" followed by the number padded to five
// digits, e.g. 5 gives "41100005". A marked client gets SELECTION 1, otherwise 0.
void client(store::Database &db, int number, const QString &name, bool marked)
{
    sql(db, QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM, PRENOM, NUM_COMPTE, SELECTION, VILLE)"
                           " VALUES (?, ?, 'Anne', ?, ?, 'LYON')"),
        {number, name, QStringLiteral("411%1").arg(number, 5, 10, QLatin1Char('0')), marked ? 1 : 0});
}

// Inserts a DUBOIS policy at AXA, with the same value for both premium columns and fixed property,
// risk, bank and R1 values. Only number, owner, situation, effective date and premium vary.
void policy(store::Database &db, const QString &number, int client, const QString &situation, const QString &effect,
            double premium)
{
    sql(db, QStringLiteral("INSERT INTO polices.POLICES (NUM_POLICE, NUM_CLIENT, NOM, SITUATION, COMPAGNIE, DATE_EFFET,"
                           " PRIME_TTC_COMPT, PRIME_TTC_FRA, MRQ_BIEN, RISQUE, FRACTION, BANQUE, R1)"
                           " VALUES (?, ?, 'DUBOIS', ?, 'AXA', ?, ?, ?, 'Clio', 'Auto', 1, 'CIC', 'rouge')"),
        {number, client, situation, effect, premium, premium});
}

// Inserts a receipt into COMPTA. It ties to the client through the same padded account number as
// client(), not through the policy, so a receipt whose policy no longer exists still belongs to
// the client. NET_CLIENT equals TOT_DEBIT.
void receipt(store::Database &db, const QString &policy, int client, const QString &due, double total,
             const QString &situation)
{
    sql(db, QStringLiteral("INSERT INTO compta.COMPTA (NUM_POLICE, CODE, CIE, NUM_COMPTE, ECHEANCE, TOT_DEBIT, NET_CLIENT,"
                           " SITUATION, CONFIE) VALUES (?, 'TE', 'AXA', ?, ?, ?, ?, ?, 'O')"),
        {policy, QStringLiteral("411%1").arg(client, 5, 10, QLatin1Char('0')), due, total, total, situation});
}

// Builds the shared fixture. Clients 5, 6 and 7 are marked and 8 is not. Client 5 has three
// policies: A1 in force, A2 in situation "resi", and A3 with a negative premium. Its receipts
// total 100 + 90 - 15 + 70 = 245. Clients 6 and 7 each own a single receipt, with a date no other
// client uses, which lets the page tests tell the clients apart.
void fillFirm(store::Database &db)
{
    client(db, 5, QStringLiteral("DUBOIS"), true);
    client(db, 6, QStringLiteral("FAURE"), true);
    client(db, 7, QStringLiteral("GIRARD"), true);
    client(db, 8, QStringLiteral("HENRY"), false);
    policy(db, "A1", 5, "ENCO", "2020-05-05", 100);
    policy(db, "A2", 5, "resi", "2019-07-07", 200);
    policy(db, "A3", 5, "ENCO", "2021-08-08", -10);
    policy(db, "F1", 6, "ENCO", "2022-02-02", 30);
    // Due dates entered out of order: the sheet sorts them.
    receipt(db, "A1", 5, "2024-03-01", 100, "I");
    receipt(db, "A1", 5, "2024-01-01", 90, "R");
    receipt(db, "A3", 5, "2024-02-01", -15, "a");
    receipt(db, "GONE", 5, "2024-04-01", 70, "I");   // its policy was deleted
    receipt(db, "F1", 6, "2024-05-05", 30, "I");
    receipt(db, "Z9", 7, "2024-06-06", 44, "I");
    // A single history row for A1 in COMPTAR; its due date shows on the sheet as 01/06/2023.
    sql(db, QStringLiteral("INSERT INTO compta.COMPTAR (NUM_POLICE, CODE, CIE, NUM_COMPTE, ECHEANCE, TOT_DEBIT)"
                           " VALUES ('A1', 'TE', 'AXA', '41100005', '2023-06-01', 80)"));
    // Two movements on client 5's account. The cheque is expected on the sheet and the line coded
    // "qt" is expected to be left out.
    sql(db, QStringLiteral("INSERT INTO compta.PAIEMENT (NUM_COMPTE, DATE_REGL, CODE, LIBELLE, DEBIT, CREDIT) VALUES"
                           " ('41100005', '2024-03-02', 'CHQ', 'Chèque Dubois', 0, 100),"
                           " ('41100005', '2024-03-02', 'qt', 'Ligne de quittance', 100, 0)"));
    // Family, bank, guarantee and amendment rows give those sections some content. The amendment
    // label is long enough to test wrapping on the policy sheet.
    sql(db, QStringLiteral("INSERT INTO famille.FAMILLE (NUM_CLIENT, NUM, LIEN_PAREN, NOM_AUTRE, PRENOM_AUT)"
                           " VALUES (5, 1, 'ENFANT', 'DUBOIS', 'Léa')"));
    sql(db, QStringLiteral("INSERT INTO banques.BANQUES (NUM_CLIENT, NOM_BQE, AGENCE) VALUES (5, 'Banque Populaire', 'Part-Dieu')"));
    sql(db, QStringLiteral("INSERT INTO polices.GARANTIES (NUM_POLICE, CODE_GAR, FRANCHISE) VALUES ('A1', 'BDG', 150)"));
    sql(db, QStringLiteral("INSERT INTO polices.AVENANTS (NUM_POLICE, NUM_MVT, DATE_EFFET, CODE_SITUATION, LIB_SITUATION)"
                           " VALUES ('A1', 1, '2021-01-01', 'MODI', 'Changement de véhicule')"));
    // Client print defaults: every section is first set to false, then only POLICES, QUITTANCES
    // and FAMILLE are set to true. These are read back by the "defaults" row and checked as the
    // dialog's initial ticks.
    QMap<QString, bool> defaults;
    for (const SheetSection &s : sheetSections(SheetKind::Client))
        defaults.insert(QString::fromLatin1(s.field), false);
    for (const char *field : {"POLICES", "QUITTANCES", "FAMILLE"})
        defaults.insert(QString::fromLatin1(field), true);
    firm::writePrintDefaults(db, firm::PrintSheet::Client, defaults);
}

// Section headings of the client sheet, as printed. A test checks each one's presence against the
// sections it expects.
const QStringList clientTitles{"Ecran +", "Polices", "Quittances", "Historique des quittances", "Règlements", "Actions",
                               "Famille", "Relations", "Banques", "Permis", "Moyens de contact", "Disponibilités"};

// The field names of every section of a sheet kind, which amounts to ticking every table.
QSet<QString> allSections(SheetKind kind)
{
    QSet<QString> s;
    for (const SheetSection &sec : sheetSections(kind))
        s.insert(QString::fromLatin1(sec.field));
    return s;
}

}  // namespace

class TestSheets : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void tickedSectionsOnly_data();
    void tickedSectionsOnly();
    void receiptsOfTheAccountByDueDate();
    void versions_data();
    void versions();
    void markedClientsEachOnTheirOwnPages();
    void policySheet();
    void sheetsFollowTheUsersRights();
    void dialogDefaultsAndScope();
    void printingLeavesTheCursorAsItWas();
    void adminReportPrintsASheet();

private:
    // Renders a request to a new PDF and returns its text lines. Page 0 is used for the whole
    // document and 1 and up for a single page. If pages is given, it receives the page count.
    QStringList sheetLines(const SheetRequest &r, int page = 0, int *pages = nullptr);
    QTemporaryDir m_dir;
    std::unique_ptr<TestFirm> m_firm;
    // Numbers the PDF files so each render gets its own file and none is overwritten.
    int m_files = 0;
};

// The whole suite is skipped without pdftotext, since every check reads the sheets back as text.
// The fixture is filled once and shared by all tests.
void TestSheets::initTestCase()
{
    QVERIFY(m_dir.isValid());
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("pdftotext (poppler-utils) is not installed");
    m_firm = std::make_unique<TestFirm>();
    fillFirm(m_firm->db());
}

QStringList TestSheets::sheetLines(const SheetRequest &r, int page, int *pages)
{
    SheetReport report(m_firm->db(), r);
    const QString path = m_dir.filePath(QStringLiteral("sheet%1.pdf").arg(++m_files));
    printing::renderToPdf(report, path);
    if (pages)
        *pages = pdfPages(path);
    return pdfLines(pdfText(path, page));
}

void TestSheets::tickedSectionsOnly_data()
{
    QTest::addColumn<QStringList>("ticked");   // "défaut": the ticks of IMPR_CLIENT
    QTest::addColumn<QStringList>("present");
    // The defaults give exactly the three titles ticked by fillFirm. "*" gives all titles, and an
    // empty list gives none, though the client block still appears.
    QTest::newRow("defaults") << QStringList{"défaut"} << QStringList{"Polices", "Quittances", "Famille"};
    QTest::newRow("every table") << QStringList{"*"} << clientTitles;
    QTest::newRow("no table") << QStringList{} << QStringList{};
    QTest::newRow("banks and movements") << QStringList{"BANQUES", "REGLEMENTS"} << QStringList{"Règlements", "Banques"};
}

// Turns the row's ticks into a request for client 5 and renders it. The first line must be the
// header, "Fiche Client" must appear once as the title, and the client block must appear once
// whatever is ticked. Each heading must be present exactly when expected, and the last line must
// be the footer.
void TestSheets::tickedSectionsOnly()
{
    QFETCH(QStringList, ticked);
    QFETCH(QStringList, present);
    SheetRequest r;
    r.current = QStringLiteral("5");
    if (ticked == QStringList{"défaut"}) {
        const QMap<QString, bool> d = firm::readPrintDefaults(m_firm->db(), firm::PrintSheet::Client);
        for (auto it = d.begin(); it != d.end(); ++it)
            if (it.value())
                r.sections.insert(it.key().toUpper());
    } else if (ticked == QStringList{"*"}) {
        r.sections = allSections(SheetKind::Client);
    } else {
        r.sections = QSet<QString>(ticked.begin(), ticked.end());
    }
    int pages = 0;
    const QStringList lines = sheetLines(r, 0, &pages);
    QVERIFY(lines.first().startsWith(QStringLiteral("Fiche Client 5 DUBOIS Anne")));
    QCOMPARE(lines.count(QStringLiteral("Fiche Client")), 1);   // the title
    QVERIFY(lines.filter(QStringLiteral("N° de client : 5")).size() == 1);   // the block, always
    for (const QString &title : clientTitles)
        QVERIFY2(lines.contains(title) == present.contains(title), qPrintable(title + "\n" + lines.join('\n')));
    // The footer numbers the last page against the total, e.g. a two-page sheet ends with "Page
    // 2/2".
    QVERIFY(lines.last().endsWith(QStringLiteral("Page %1/%1").arg(pages)));
    QVERIFY(lines.last().startsWith(QStringLiteral("Imprimé par")));
}

// The four due dates of client 5 were inserted as 03, 01, 02 and then 04. Each must appear exactly
// once and at a later line than the previous one, which proves they are sorted by due date.
void TestSheets::receiptsOfTheAccountByDueDate()
{
    SheetRequest r;
    r.current = QStringLiteral("5");
    r.sections = {QStringLiteral("QUITTANCES"), QStringLiteral("REGLEMENTS")};
    const QStringList lines = sheetLines(r);
    qsizetype at = 0;
    for (const char *due : {"01/01/2024", "01/02/2024", "01/03/2024", "01/04/2024"}) {
        const QStringList match = lines.filter(QLatin1String(due));
        QCOMPARE(match.size(), 1);
        const qsizetype where = lines.indexOf(match.first());
        QVERIFY2(where > at, qPrintable(due));
        at = where;
    }
    QVERIFY(!lines.filter(QStringLiteral(" GONE ")).isEmpty());   // the deleted policy's receipt
    QVERIFY(lines.filter(QStringLiteral("05/05/2024")).isEmpty());   // another client's
    // Four receipts: 100 + 90 - 15 + 70 = 245.00. The amount appears twice because receipt()
    // writes the same value to TOT_DEBIT and NET_CLIENT.
    QVERIFY(lines.contains(QStringLiteral("Total : 4 quittance(s) 245.00 245.00")));
    // Movements of the account, receipt lines left out.
    QVERIFY(!lines.filter(QStringLiteral("Chèque Dubois")).isEmpty());
    QVERIFY(lines.filter(QStringLiteral("Ligne de quittance")).isEmpty());
}

// Expected dates per version. The client version leaves out A2 (07/07/2019, situation "resi"), the
// receipt in situation "R" (01/01/2024) and the history. The positive version leaves out A3 and
// its -15 receipt (08/08/2021 and 01/02/2024). Both flags together keep only A1's policy and the
// receipts on 01/03 and 01/04.
void TestSheets::versions_data()
{
    QTest::addColumn<bool>("clientVersion");
    QTest::addColumn<bool>("positive");
    QTest::addColumn<QStringList>("policies");   // effective dates in the policy section
    QTest::addColumn<QStringList>("receipts");   // due dates in the receipt section
    QTest::addColumn<bool>("history");
    QTest::newRow("internal") << false << false << QStringList{"05/05/2020", "07/07/2019", "08/08/2021"}
                              << QStringList{"01/01/2024", "01/02/2024", "01/03/2024", "01/04/2024"} << true;
    QTest::newRow("for the client") << true << false << QStringList{"05/05/2020", "08/08/2021"}
                                    << QStringList{"01/02/2024", "01/03/2024", "01/04/2024"} << false;
    QTest::newRow("positive receipts") << false << true << QStringList{"05/05/2020", "07/07/2019"}
                                       << QStringList{"01/01/2024", "01/03/2024", "01/04/2024"} << true;
    QTest::newRow("for the client, positive") << true << true << QStringList{"05/05/2020"}
                                              << QStringList{"01/03/2024", "01/04/2024"} << false;
}

// Ticks every section, renders, and joins the text so each date can be searched anywhere. The
// history heading and its 01/06/2023 row must follow the history flag together.
void TestSheets::versions()
{
    QFETCH(bool, clientVersion);
    QFETCH(bool, positive);
    QFETCH(QStringList, policies);
    QFETCH(QStringList, receipts);
    QFETCH(bool, history);
    SheetRequest r;
    r.current = QStringLiteral("5");
    r.sections = allSections(SheetKind::Client);
    r.clientVersion = clientVersion;
    r.positiveOnly = positive;
    const QString all = sheetLines(r).join(QLatin1Char('\n'));
    for (const char *d : {"05/05/2020", "07/07/2019", "08/08/2021"})
        QVERIFY2(all.contains(QLatin1String(d)) == policies.contains(QLatin1String(d)), d);
    for (const char *d : {"01/01/2024", "01/02/2024", "01/03/2024", "01/04/2024"})
        QVERIFY2(all.contains(QLatin1String(d)) == receipts.contains(QLatin1String(d)), d);
    QCOMPARE(all.contains(QStringLiteral("Historique des quittances")), history);
    QCOMPARE(all.contains(QStringLiteral("01/06/2023")), history);
    // The client's version shows the property and risk of the receipts' policies, not the
    // company's amounts.
    QCOMPARE(all.contains(QStringLiteral("Tot Cie")), !clientVersion);
}

// Three marked clients give three sheets, each on its own page here, under a single "Fiches
// Clients" title. Page k must start with the k-th client's header and end with "Page k/3". It must
// hold that client's own due date and neither of the other two.
void TestSheets::markedClientsEachOnTheirOwnPages()
{
    SheetRequest r;
    r.scope = SheetScope::Selected;
    r.sections = {QStringLiteral("QUITTANCES")};
    QCOMPARE(sheetCount(m_firm->db(), r), 3);
    int pages = 0;
    const QStringList whole = sheetLines(r, 0, &pages);
    QCOMPARE(pages, 3);
    QCOMPARE(whole.count(QStringLiteral("Fiches Clients")), 1);
    const QStringList names{"5 DUBOIS", "6 FAURE", "7 GIRARD"};
    // The one due date each marked client alone has: client 5's receipt for the deleted policy,
    // then client 6's and client 7's receipts.
    const QStringList own{"01/04/2024", "05/05/2024", "06/06/2024"};
    for (int page = 1; page <= 3; ++page) {
        const QStringList lines = sheetLines(r, page);
        QVERIFY2(lines.first().startsWith(QStringLiteral("Fiche Client ") + names.at(page - 1)), qPrintable(lines.first()));
        QVERIFY(lines.last().endsWith(QStringLiteral("Page %1/3").arg(page)));
        const QString text = lines.join(QLatin1Char('\n'));
        for (int other = 0; other < 3; ++other)
            QCOMPARE(text.contains(own.at(other)), other == page - 1);
    }
}

// Renders policy A1 with every section: the header names its client, and every heading and several
// field values appear. The receipt for GONE (01/04/2024) shares client 5's account but must be
// absent, since only A1's own receipts belong here. Ticking just PRIMES must then drop the other
// headings.
void TestSheets::policySheet()
{
    SheetRequest r;
    r.kind = SheetKind::Policy;
    r.current = QStringLiteral("A1");
    r.sections = allSections(SheetKind::Policy);
    const QStringList lines = sheetLines(r);
    QVERIFY2(lines.first().startsWith(QStringLiteral("Fiche Police A1 Client 5 DUBOIS")), qPrintable(lines.first()));
    for (const char *title : {"Fiche Police", "Paramètres", "Primes", "Ecran +", "Prélèvements", "Quittances",
                                 "Historique des quittances", "Règlements", "Garanties", "Avenants"})
        QVERIFY2(lines.contains(QString::fromUtf8(title)), title);
    const QString text = lines.join(QLatin1Char('\n'));
    QVERIFY(text.contains(QStringLiteral("R1 : rouge")));
    QVERIFY(text.contains(QStringLiteral("Changement")));   // a long label wraps, never cut
    QVERIFY(text.contains(QStringLiteral("véhicule")));
    QVERIFY(text.contains(QStringLiteral("BDG")));
    // Only the policy's own receipts.
    QVERIFY(text.contains(QStringLiteral("01/03/2024")));
    QVERIFY(!text.contains(QStringLiteral("01/04/2024")));

    r.sections = {QStringLiteral("PRIMES")};
    const QStringList few = sheetLines(r);
    QVERIFY(few.contains(QStringLiteral("Primes")));
    for (const char *title : {"Paramètres", "Ecran +", "Prélèvements", "Quittances", "Garanties", "Avenants"})
        QVERIFY2(!few.contains(QString::fromUtf8(title)), title);
}

// Lowers the current user's rights and records what building each sheet yields, then restores the
// saved user before any comparison. A failed comparison leaves the test, so restoring first keeps
// reduced rights from leaking into later tests. Without accounting rights, family alone is
// accepted but adding receipts is refused. Without client rights, even family is refused.
void TestSheets::sheetsFollowTheUsersRights()
{
    const firm::CurrentUser saved = firm::session().currentUser;
    firm::CurrentUser user = TestFirm::everyRight();
    user.accounting = firm::AccessLevel::None;
    firm::session().currentUser = user;
    SheetRequest r;
    r.current = QStringLiteral("5");
    r.sections = {QStringLiteral("FAMILLE")};
    const QString family = support::refusalOf([&] { SheetReport report(m_firm->db(), r); });
    r.sections.insert(QStringLiteral("QUITTANCES"));
    const QString receipts = support::refusalOf([&] { SheetReport report(m_firm->db(), r); });
    user.clients = firm::AccessLevel::None;
    firm::session().currentUser = user;
    r.sections = {QStringLiteral("FAMILLE")};
    const QString noClients = support::refusalOf([&] { SheetReport report(m_firm->db(), r); });
    firm::session().currentUser = saved;
    QCOMPARE(family, QStringLiteral("(accepté)"));
    QCOMPARE(receipts, QStringLiteral("Accès à la comptabilité interdit."));
    QCOMPARE(noClients, QStringLiteral("Accès aux clients interdit."));
}

// The client dialog starts with the ticks written by fillFirm. Clearing them empties the request,
// and applyDefaults brings them back. The selected scope is already checked when the marks are
// cleared, so applyScope is called to check again. It refuses, shows a message and disables both
// buttons. Clients 5, 6 and 7 are then marked again, as fillFirm left them, before the current
// scope re-enables the preview. The policy dialog shows its message as soon as the scope is
// toggled with no policy marked.
void TestSheets::dialogDefaultsAndScope()
{
    QString shown = QStringLiteral("5");
    ui::TImprTablesClientDlg dlg(m_firm->db(), [&shown] { return shown; });
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Tables du client à imprimer"));
    QCOMPARE(dlg.titleLabel()->text(), QStringLiteral("Fiche Client"));
    support::saveScreenshot(&dlg, QStringLiteral("client-tables"));
    QSet<QString> ticked;
    for (const SheetSection &s : sheetSections(SheetKind::Client))
        if (dlg.sectionBox(QString::fromLatin1(s.field))->isChecked())
            ticked.insert(QString::fromLatin1(s.field));
    QCOMPARE(ticked, (QSet<QString>{"POLICES", "QUITTANCES", "FAMILLE"}));
    dlg.tickAll(false);
    QVERIFY(dlg.request().sections.isEmpty());
    dlg.applyDefaults();
    QCOMPARE(dlg.request().sections, ticked);

    dlg.selectedScope()->setChecked(true);
    QCOMPARE(dlg.titleLabel()->text(), QStringLiteral("Fiches Clients"));
    QVERIFY(dlg.previewButton()->isEnabled());
    sql(m_firm->db(), QStringLiteral("UPDATE clients.CLIENTS SET SELECTION = 0"));
    QVERIFY(!dlg.applyScope());
    QCOMPARE(dlg.messageLabel()->text(), QStringLiteral("Aucun client sélectionné !"));
    QVERIFY(!dlg.previewButton()->isEnabled());
    QVERIFY(!dlg.printButton()->isEnabled());
    sql(m_firm->db(), QStringLiteral("UPDATE clients.CLIENTS SET SELECTION = 1 WHERE NUM_CLIENT IN (5, 6, 7)"));
    dlg.currentScope()->setChecked(true);
    QVERIFY(dlg.previewButton()->isEnabled());
    QCOMPARE(dlg.messageLabel()->text(), QString());

    ui::TImprTablesPoliceDlg policyDlg(m_firm->db(), [] { return QStringLiteral("A1"); });
    QCOMPARE(policyDlg.windowTitle(), QStringLiteral("Tables de la police à imprimer"));
    QCOMPARE(policyDlg.titleLabel()->text(), QStringLiteral("Fiche Police"));
    sql(m_firm->db(), QStringLiteral("UPDATE polices.POLICES SET SELECTION = 0"));
    policyDlg.selectedScope()->setChecked(true);
    QCOMPARE(policyDlg.messageLabel()->text(), QStringLiteral("Aucune police sélectionnée !"));
    support::saveScreenshot(&policyDlg, QStringLiteral("policy-tables-none-marked"));
}

// The dialog reads the current client through a callback on a table opened by NUM_CLIENT and
// placed on client 6. The current scope must print client 6, and the selected scope client 5, the
// first marked one. After each print the table must still sit on 6, and first and last must reach
// 5 and 8, so the unmarked client 8 is still reachable.
void TestSheets::printingLeavesTheCursorAsItWas()
{
    store::Table clients(m_firm->db(), QStringLiteral("clients"), QStringLiteral("CLIENTS"));
    clients.setIndexName(QStringLiteral("IDX_NUM_CLIENT"));
    clients.open();
    QVERIFY(clients.locate(QStringLiteral("NUM_CLIENT"), 6));
    ui::TImprTablesClientDlg dlg(m_firm->db(), [&clients] {
        clients.checkBrowse();
        return clients.text(QStringLiteral("NUM_CLIENT"));
    });
    for (bool selected : {false, true}) {
        (selected ? dlg.selectedScope() : dlg.currentScope())->setChecked(true);
        // The bool formats as 0 or 1, giving "dialog0.pdf" and "dialog1.pdf".
        const QString path = m_dir.filePath(QStringLiteral("dialog%1.pdf").arg(selected));
        QVERIFY(dlg.InfoClientPolice(ui::SheetOutput::Pdf, path));
        // Only the first 18 characters are compared, enough to tell the client number and the
        // start of the name apart.
        QCOMPARE(pdfLines(pdfText(path, 1)).first().left(18), selected ? QStringLiteral("Fiche Client 5 DUB")
                                                                        : QStringLiteral("Fiche Client 6 FAU"));
        // The window's cursor: same record, every client still reachable.
        QCOMPARE(clients.integer(QStringLiteral("NUM_CLIENT")), 6);
        QVERIFY(clients.first());
        QCOMPARE(clients.integer(QStringLiteral("NUM_CLIENT")), 5);
        QVERIFY(clients.last());
        QCOMPARE(clients.integer(QStringLiteral("NUM_CLIENT")), 8);
        // Puts the cursor back on client 6 for the second pass of the loop.
        QVERIFY(clients.locate(QStringLiteral("NUM_CLIENT"), 6));
    }
}

// Runs the admin tool's FicheClient report for client 5 with lower-case section names. Only the
// banks and family headings may appear. An unknown section name must end with exit code 1 and an
// error naming it.
void TestSheets::adminReportPrintsASheet()
{
    const QString pdf = m_dir.filePath(QStringLiteral("admin-sheet.pdf"));
    const support::AdminRun run = support::runAdmin({QStringLiteral("report"), m_firm->dataRoot(), QStringLiteral("FicheClient"),
                                                     QStringLiteral("--client"), QStringLiteral("5"), QStringLiteral("--sections"),
                                                     QStringLiteral("banques,famille"), QStringLiteral("--pdf"), pdf});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    const QStringList lines = pdfLines(pdfText(pdf));
    QVERIFY(lines.contains(QStringLiteral("Banques")));
    QVERIFY(lines.contains(QStringLiteral("Famille")));
    QVERIFY(!lines.contains(QStringLiteral("Polices")));

    const support::AdminRun unknown = support::runAdmin({QStringLiteral("report"), m_firm->dataRoot(),
                                                         QStringLiteral("FicheClient"), QStringLiteral("--client"),
                                                         QStringLiteral("5"), QStringLiteral("--sections"),
                                                         QStringLiteral("cartes"), QStringLiteral("--pdf"), pdf});
    QCOMPARE(unknown.exitCode, 1);
    QVERIFY2(unknown.err.contains(QStringLiteral("Table inconnue pour la fiche : cartes")), qPrintable(unknown.err));
}

QTEST_MAIN(TestSheets)
#include "tst_sheets.moc"
