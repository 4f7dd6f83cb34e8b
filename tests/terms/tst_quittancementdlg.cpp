// The term run screen driven as a user does: opening a month through the date and company
// dialogs, reviewing lines in the grid, adding a policy by hand, the report and error
// journal, the search, and the validation with its question on policies not entrusted.

#include "terms/TermFixture.h"

#include "support/ModalAnswers.h"
#include "support/Screenshots.h"
#include "policies/ui/PolicyDialogs.h"
#include "terms/ui/QuittancementDlg.h"
#include "terms/ui/TermDialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

using namespace termfixture;
using namespace terms::ui;
using support::ModalAnswers;
using support::press;

namespace {

// Saves a picture of the dialog before answering it (when pictures are wanted).
ModalAnswers::Action shoot(const QString &name, ModalAnswers::Action then)
{
    // The action captures the picture's name and the next answer by value, so it still works after
    // the caller's temporaries are gone. The picture is taken before the answer runs, while the
    // dialog is still open.
    return [name, then](QWidget *w) {
        support::saveScreenshot(w, name);
        then(w);
    };
}

// Two policies of ABC and one of XYZ due in June 2026, one more of ABC due in July.
void fillJune(TermFirm &f)
{
    // Every later row is copied from this one, so it keeps the 2026-06-15 term and the fixture's
    // defaults and changes only the fields that make it differ.
    PolicyRow a;
    a.number = QStringLiteral("A1");
    a.nextTerm = QStringLiteral("2026-06-15");
    f.policy(a);
    // A2 is the only row with its own premium. With A1 at 100 (the fixture's premium), the ABC
    // total in the creation report comes to 300.00.
    PolicyRow a2 = a;
    a2.number = QStringLiteral("A2");
    a2.ttc = 200;
    f.policy(a2);
    PolicyRow x = a;
    x.number = QStringLiteral("X1");
    x.company = QStringLiteral("XYZ");
    // X1 is the one policy not entrusted. On validation it becomes the receipt put in H, after the
    // question about such policies.
    x.entrusted = QStringLiteral("N");
    f.policy(x);
    PolicyRow july = a;
    july.number = QStringLiteral("J1");
    // J1 has both month 7 and a July next term, so the June grid leaves it out. In the manual
    // addition it is refused as not due this month.
    july.month = 7;
    july.nextTerm = QStringLiteral("2026-07-15");
    f.policy(july);
    PolicyRow broken = a;
    broken.number = QStringLiteral("B1");
    // A fraction of 5 is not among 1, 2, 3, 4, 6 and 12. B1 therefore goes to the error journal
    // instead of the grid, and the creation report counts it as the one error.
    broken.fraction = 5;
    f.policy(broken);
}

// Reads the display text of one column for every row, in the model's current row order. The sort
// tests rely on that order to check each sort button.
QStringList gridColumn(TQuittancementDlg &dlg, int column)
{
    QStringList values;
    for (int r = 0; r < dlg.model()->rowCount(); ++r)
        values << dlg.model()->index(r, column).data().toString();
    return values;
}

}  // namespace

// Each slot builds its own TermFirm, so no test sees rows written by another.
class TestQuittancementDlg : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test function, so each test starts from a session user with every right,
    // whatever an earlier test left behind.
    void init() { firm::session().currentUser = TestFirm::everyRight(); }

    void onlyCreateAndCloseBeforeARun();
    void createAMonthFromTheScreen();
    void cancellingTheCompanyDialogCreatesNothing();
    void dateDialog_data();
    void dateDialog();
    void enrichmentGreysTheCompaniesPresent();
    void reviewInTheGrid();
    void sortButtonsOrderTheGrid_data();
    void sortButtonsOrderTheGrid();
    void manualAddition_data();
    void manualAddition();
    void reportAndErrorJournal();
    void searchGoesToTheLine();
    void validationFromTheScreen();
};

// Before any month is opened, the screen must offer only creating a run and closing.
void TestQuittancementDlg::onlyCreateAndCloseBeforeARun()
{
    TermFirm f;
    TQuittancementDlg dlg(f.db);
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Quittancement terme"));
    for (QPushButton *b : dlg.findChildren<QPushButton *>())
        QCOMPARE(b->isEnabled(), b == dlg.ButtonCreationQT || b == dlg.ButtonFermer);
    support::saveScreenshot(&dlg, QStringLiteral("quittancement-vide"));
}

void TestQuittancementDlg::createAMonthFromTheScreen()
{
    TermFirm f;
    fillJune(f);
    TQuittancementDlg dlg(f.db);
    // Fixing today at 20 May makes the date dialog propose the next month, 6/2026. The dateDialog
    // test shows the same rule crossing a year end: 3 December gives 1/2027.
    dlg.today = QDate(2026, 5, 20);
    dlg.show();
    QString proposed;
    // ModalAnswers answers the modal windows in the order they open: the date dialog, the company
    // choice, an information box, then the run report. A different order or a missing window fails
    // allAnswered.
    ModalAnswers answers({shoot(QStringLiteral("date"),
                                [&proposed](QWidget *w) {
                                    auto *d = qobject_cast<TDateQitDlg *>(w);
                                    // The proposed month is read before Validate is pressed, so it
                                    // records what the dialog offered and not what was typed.
                                    proposed = d->EditMois->text() + QLatin1Char('/') + d->EditAnnee->text();
                                    press("ButtonValider")(w);
                                }),
                          shoot(QStringLiteral("compagnies"), press("ButtonValider")),
                          press("Ok"),
                          shoot(QStringLiteral("rapport"),
                                [](QWidget *w) {
                                    // The report grid has ABC, XYZ and a total row. ABC has 2
                                    // lines for 300.00 (100 + 200), and the total of 400.00 adds
                                    // XYZ's single 100.
                                    auto *table = w->findChild<QTableWidget *>(QStringLiteral("GridCies"));
                                    QCOMPARE(table->rowCount(), 3);
                                    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("ABC"));
                                    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("2"));
                                    QCOMPARE(table->item(0, 3)->text(), QStringLiteral("300.00"));
                                    QCOMPARE(table->item(2, 0)->text(), QStringLiteral("Total Cies :"));
                                    QCOMPARE(table->item(2, 3)->text(), QStringLiteral("400.00"));
                                    // LabelErreurs counts B1, the policy with fraction 5.
                                    QCOMPARE(w->findChild<QLabel *>(QStringLiteral("LabelErreurs"))->text(),
                                             QStringLiteral("1"));
                                    press("ButtonFermer")(w);
                                })});
    // One click runs the whole creation chain. Each modal loop is ended by its queued answer
    // before the next window opens.
    QTest::mouseClick(dlg.ButtonCreationQT, Qt::LeftButton);
    QVERIFY(answers.allAnswered());
    QCOMPARE(proposed, QStringLiteral("6/2026"));
    QCOMPARE(answers.titles, (QStringList{"Date du quittancement terme désiré", "Compagnies à quittancer", "Information",
                                          "Rapport de quittancement terme du mois de 06/2026"}));
    // None of fillJune's policies has a fraction of 12, so the information box reports 0. The
    // command-line test adds such a policy and gets 1.
    QCOMPARE(answers.messages,
             QStringList{"Il y a 0 quittances avec un fractionnement à 12\nQui n'ont pas été quittancées."});
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Quittancement terme du mois de 06/2026"));
    // J1 (July) and B1 (error journal) are absent. X1 is present even though it is not entrusted.
    QCOMPARE(gridColumn(dlg, TermLinesModel::Policy), (QStringList{"A1", "A2", "X1"}));
    // A fresh run ticks nothing. The grid shows the flag as the words "Faux" and "Vrai", not as a
    // check mark.
    QCOMPARE(gridColumn(dlg, TermLinesModel::Ticked), (QStringList{"Faux", "Faux", "Faux"}));
    QVERIFY(dlg.ButtonValidation->isEnabled());
    QVERIFY(dlg.btChangeIndice->isEnabled());
    // 100.00 € is the premium A1, the first line, was created with. The label adds the euro sign
    // and two decimals.
    QCOMPARE(dlg.previousPremiumLabel()->text(), QStringLiteral("100.00 €"));
    support::saveScreenshot(&dlg, QStringLiteral("quittancement"));

    // "Modifier" (index by product code): the lines of the product's policies take the new
    // index at once, and so do the policies.
    f.db.exec(QStringLiteral("INSERT INTO codes_cab.PRODUITS (CODE, LIBELLE, FAMILLE, CODE_CIE)"
                             " VALUES ('MRH', 'Habitation', 'HABI', 'ABC')"));
    // Giving A2 the product MRH makes it the only run policy that the index change by product can
    // reach.
    f.db.exec(QStringLiteral("UPDATE polices.POLICES SET CODE_PRODUIT = 'MRH' WHERE NUM_POLICE = 'A2'"));
    // support::on answers the first modal window of the given dialog type.
    ModalAnswers index({support::on<policies::ui::TIndiceDlg>([](policies::ui::TIndiceDlg *d) {
        // The index dialog opens with MRH alone checked.
        QCOMPARE(d->checkedCodes(), QStringList{"MRH"});
        d->valueEdit()->setText(QStringLiteral("108"));
        d->modifyButton()->click();
        // The change is applied by the modify button. Closing with reject afterwards must not undo
        // it.
        d->reject();
    })});
    QTest::mouseClick(dlg.btChangeIndice, Qt::LeftButton);
    QVERIFY(index.allAnswered());
    const QStringList indexes = gridColumn(dlg, TermLinesModel::Index);
    // Row 1 is A2, which takes 108 at once. Row 0, A1, has no MRH product and keeps its index.
    QCOMPARE(indexes.value(1), QStringLiteral("108"));
    QVERIFY(indexes.value(0) != QStringLiteral("108"));
    // The new index is written to the policy itself as well as to the run line.
    QCOMPARE(f.policyField(QStringLiteral("A2"), "INDICE"), QStringLiteral("108"));
}

void TestQuittancementDlg::cancellingTheCompanyDialogCreatesNothing()
{
    TermFirm f;
    fillJune(f);
    TQuittancementDlg dlg(f.db);
    dlg.today = QDate(2026, 5, 20);
    dlg.show();
    // The date is accepted but the company choice is cancelled. No run may be created and the
    // screen must stay in its empty state.
    ModalAnswers answers({press("ButtonValider"), press("ButtonAnnuler")});
    QTest::mouseClick(dlg.ButtonCreationQT, Qt::LeftButton);
    QVERIFY(answers.allAnswered());
    // runExists looks for the run of June 2026 in the database itself, so a half-created run would
    // show here.
    QVERIFY(!terms::runExists(f.db, {6, 2026}));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Quittancement terme"));
    // With no run open, validation stays disabled and the title keeps no month.
    QVERIFY(!dlg.ButtonValidation->isEnabled());
}

// Each row types a month and a year. It states whether Validate becomes enabled and whether the
// enrich or reinitialise choice appears, which happens only for a month already prepared.
void TestQuittancementDlg::dateDialog_data()
{
    QTest::addColumn<QString>("month");
    QTest::addColumn<QString>("year");
    QTest::addColumn<bool>("canValidate");
    QTest::addColumn<bool>("choicesShown");

    // June 2026 is prepared by the test, so the choices appear. "07" shows that a leading zero is
    // accepted. Month 13, month 0, a two-digit year and letters all keep Validate disabled.
    QTest::newRow("prepared month") << "6" << "2026" << true << true;
    QTest::newRow("new month") << "07" << "2026" << true << false;
    QTest::newRow("month 13") << "13" << "2026" << false << false;
    QTest::newRow("month 0") << "0" << "2026" << false << false;
    QTest::newRow("two-digit year") << "6" << "26" << false << false;
    QTest::newRow("letters") << "ju" << "2026" << false << false;
}

void TestQuittancementDlg::dateDialog()
{
    QFETCH(QString, month);
    QFETCH(QString, year);
    QFETCH(bool, canValidate);
    QFETCH(bool, choicesShown);
    TermFirm f;
    // Preparing June gives the dialog a run that already exists for the first data row.
    f.prepare(6, 2026);
    // Today is 3 December 2026, so the proposal rolls over to January of the next year.
    TDateQitDlg d(f.db, QDate(2026, 12, 3));
    d.show();
    QCOMPARE(d.EditMois->text() + QLatin1Char('/') + d.EditAnnee->text(), QStringLiteral("1/2027"));
    // The fields are cleared and then typed into key by key, as a user would. Validate and the
    // choices follow the text after each keystroke.
    d.EditMois->clear();
    QTest::keyClicks(d.EditMois, month);
    d.EditAnnee->clear();
    QTest::keyClicks(d.EditAnnee, year);
    QCOMPARE(d.ButtonValider->isEnabled(), canValidate);
    // isVisible needs the dialog shown, which is why show() comes before the typing.
    QCOMPARE(d.RadioButtonEnrichir->isVisible(), choicesShown);
    if (!choicesShown)
        return;
    // For an existing run the dialog starts on Enrich.
    QVERIFY(d.RadioButtonEnrichir->isChecked());
    QCOMPARE(d.choice(), TDateQitDlg::Choice::Enrich);
    d.RadioButtonReinitialiser->click();
    support::saveScreenshot(&d, QStringLiteral("date-reinitialiser"));
    // Reinitialising asks first; Cancel keeps the dialog open.
    ModalAnswers answers({[](QWidget *w) { qobject_cast<QMessageBox *>(w)->button(QMessageBox::Cancel)->click(); }});
    QTest::mouseClick(d.ButtonValider, Qt::LeftButton);
    QVERIFY(answers.allAnswered());
    QCOMPARE(answers.messages, QStringList{"Confirmez-vous l'écrasement du fichier actuel ?"});
    // After Cancel the dialog stays open and keeps Reinitialise selected, so the user can confirm
    // again or change the choice.
    QVERIFY(d.isVisible());
    QCOMPARE(d.choice(), TDateQitDlg::Choice::Reinitialise);
}

void TestQuittancementDlg::enrichmentGreysTheCompaniesPresent()
{
    TermFirm f;
    fillJune(f);
    // Only ABC gets lines in June. The company dialog then has one company present and one free.
    f.prepare(6, 2026, terms::PrepareMode::Create, {QStringLiteral("ABC")});
    // The dialog receives every company and those that already have lines in the month, whatever
    // their state.
    TCiesQitDlg cies(terms::allCompanies(f.db), terms::companiesWithLines(f.db, {6, 2026}, terms::LineFilter::Any));
    cies.show();
    QCheckBox *abc = cies.list()->box(QStringLiteral("ABC"));
    QCheckBox *xyz = cies.list()->box(QStringLiteral("XYZ"));
    // A company already in the run is shown ticked and cannot be unticked, because enriching may
    // only add companies.
    QVERIFY(abc->isChecked() && !abc->isEnabled());
    QVERIFY(!xyz->isChecked() && xyz->isEnabled());
    // Validate needs at least one newly chosen company. The companies already present do not
    // count.
    QVERIFY(!cies.ButtonValider->isEnabled());
    // Tout sélectionner ticks the free companies. XYZ is now chosen and Validate is enabled.
    QTest::mouseClick(cies.findChild<QPushButton *>(QStringLiteral("ButtonToutSelect")), Qt::LeftButton);
    QVERIFY(xyz->isChecked());
    QVERIFY(cies.ButtonValider->isEnabled());
    QTest::mouseClick(cies.findChild<QPushButton *>(QStringLiteral("ButtonToutDeselect")), Qt::LeftButton);
    // Only enabled entries are unticked.
    QVERIFY(abc->isChecked() && !xyz->isChecked());
    // With only the greyed ABC ticked, Validate is disabled again.
    QVERIFY(!cies.ButtonValider->isEnabled());
    support::saveScreenshot(&cies, QStringLiteral("compagnies-enrichir"));
}

void TestQuittancementDlg::reviewInTheGrid()
{
    TermFirm f;
    fillJune(f);
    f.prepare(6, 2026);
    TQuittancementDlg dlg(f.db);
    dlg.show();
    // openMonth opens a run that already exists without going through the creation dialogs, and
    // returns true when it succeeds.
    QVERIFY(dlg.openMonth({6, 2026}));
    // Lines are read-only until the Modification button is used.
    QVERIFY(!(dlg.model()->flags(dlg.model()->index(0, TermLinesModel::Premium)) & Qt::ItemIsEditable));
    // Modification opens an information box. After it is answered, the grid cells become editable.
    ModalAnswers info({press("OK")});
    QTest::mouseClick(dlg.ButtonModification, Qt::LeftButton);
    QCOMPARE(info.messages, QStringList{"Vous pouvez maintenant modifier les enregistrements."});

    // A new premium typed in the grid ticks the line and recomputes what follows from it.
    const QModelIndex premium = dlg.model()->index(0, TermLinesModel::Premium);
    // The grid opens its editor as the cell becomes current.
    dlg.grid()->setCurrentIndex(premium);
    // Only the open cell editor is a QLineEdit inside the grid, so the first one found is the
    // premium editor.
    auto *editor = dlg.grid()->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->selectAll();
    // The amount is typed with a decimal comma, which the grid accepts.
    QTest::keyClicks(editor, QStringLiteral("110,50"));
    QTest::keyClick(editor, Qt::Key_Return);
    // QTRY_COMPARE waits because the editor's value may reach the model only after the event loop
    // has run.
    QTRY_COMPARE(dlg.model()->index(0, TermLinesModel::Ticked).data().toString(), QStringLiteral("Vrai"));
    // The rise of 10.50 is the new premium of 110.50 against the previous 100.00.
    QCOMPARE(dlg.model()->index(0, TermLinesModel::Rise).data().toString(), QStringLiteral("10.50"));
    // NETCIE is recomputed as the premium less the line's commission: 110.50 − 12.00 = 98.50. The
    // 12.00 is the commission the fixture gives its lines, as the import tests' run rows show.
    QCOMPARE(f.db.scalar(QStringLiteral("SELECT NETCIE FROM qt202606.QUITERM WHERE NUM_POLICE = 'A1'")).toDouble(), 98.5);
    // Editing a premium also ticks the line, stored as S = 1.
    QCOMPARE(f.db.scalar(QStringLiteral("SELECT S FROM qt202606.QUITERM WHERE NUM_POLICE = 'A1'")).toInt(), 1);

    // A premium that is no amount is refused and the line keeps what it had.
    const QModelIndex second = dlg.model()->index(1, TermLinesModel::Premium);
    ModalAnswers refusal({press("OK")});
    // setData returns false for text that is not an amount and shows the refusal in a box, which
    // ModalAnswers closes with OK.
    QVERIFY(!dlg.model()->setData(second, QStringLiteral("beaucoup"), Qt::EditRole));
    QCOMPARE(refusal.messages,
             QStringList{"Impossible de mettre à jour la table DataModuleQuiterm.QUITERM : « beaucoup » n'est pas un montant."});
    // A2's stored premium stays at 200, so a refused entry writes nothing.
    QCOMPARE(f.db.scalar(QStringLiteral("SELECT PRIME_TTC FROM qt202606.QUITERM WHERE NUM_POLICE = 'A2'")).toDouble(), 200.0);

    // Ticking the box of a line.
    QVERIFY(dlg.model()->setData(dlg.model()->index(2, TermLinesModel::Ticked), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(f.db.scalar(QStringLiteral("SELECT S FROM qt202606.QUITERM WHERE NUM_POLICE = 'X1'")).toInt(), 1);
}

// Each row clicks one sort radio button and gives the policy order expected from the values set in
// the test. Company then name gives C3 (ABC) first, then B2 before A1 by name. Account follows the
// numbers ending 1, 2 and 9. Name puts the lower-case entry last. Rise goes −2, 3, 8.
void TestQuittancementDlg::sortButtonsOrderTheGrid_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("policies");
    QTest::newRow("policy") << "RadioButtonPol" << QStringList{"A1", "B2", "C3"};
    QTest::newRow("company then name") << "RadioButtonCie" << QStringList{"C3", "B2", "A1"};
    QTest::newRow("account") << "RadioButtonNCpt" << QStringList{"B2", "C3", "A1"};
    QTest::newRow("name") << "RadioButtonNom" << QStringList{"B2", "A1", "C3"};
    QTest::newRow("rise") << "RadioButtonPourcenAugm" << QStringList{"C3", "A1", "B2"};
}

void TestQuittancementDlg::sortButtonsOrderTheGrid()
{
    QFETCH(QString, button);
    QFETCH(QStringList, policies);
    TermFirm f;
    // A1 and B2 are at XYZ and C3 at ABC. Only the company separates C3 from the other two.
    for (const auto &[number, company] : {std::pair{"A1", "XYZ"}, std::pair{"B2", "XYZ"}, std::pair{"C3", "ABC"}}) {
        PolicyRow p;
        p.number = QString::fromLatin1(number);
        p.company = QString::fromLatin1(company);
        f.policy(p);
    }
    f.prepare(6, 2026);
    // The names, accounts and rises are written into the run after preparation, so each order
    // depends only on these three rows' values.
    f.db.exec(QStringLiteral("UPDATE qt202606.QUITERM SET NOM = 'MARTIN', NUM_COMPTE = '41100009', POURCEN_AUGM = 3"
                             " WHERE NUM_POLICE = 'A1'"));
    f.db.exec(QStringLiteral("UPDATE qt202606.QUITERM SET NOM = 'ALBERT', NUM_COMPTE = '41100001', POURCEN_AUGM = 8"
                             " WHERE NUM_POLICE = 'B2'"));
    f.db.exec(QStringLiteral("UPDATE qt202606.QUITERM SET NOM = 'zola', NUM_COMPTE = '41100002', POURCEN_AUGM = -2"
                             " WHERE NUM_POLICE = 'C3'"));
    TQuittancementDlg dlg(f.db);
    dlg.show();
    QVERIFY(dlg.openMonth({6, 2026}));
    // The radio button is found by its object name, so renaming a button in the form breaks this
    // row.
    dlg.findChild<QRadioButton *>(button)->click();
    QCOMPARE(gridColumn(dlg, TermLinesModel::Policy), policies);
}

// Each row types a policy number into the manual addition dialog. Errors keep Validate disabled,
// warnings leave it enabled, and an unknown number shows no message at all.
void TestQuittancementDlg::manualAddition_data()
{
    QTest::addColumn<QString>("policy");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("canValidate");

    QTest::newRow("unknown") << "NOPE" << "" << false;
    QTest::newRow("already in the run") << "A1" << "Erreur : cette police est déjà dans le fichier de quittancement terme !"
                                        << true;
    // E0 has no due month, which is reported as an empty due date.
    QTest::newRow("no anniversary") << "E0" << "Erreur : date d'échéance incorrect (vide) !" << false;
    // J1 falls due in July, not in the run's June.
    QTest::newRow("not this month") << "J1"
                                    << "Erreur : la date de quittancement désirée ne correspond pas à la date d'échéance et "
                                       "au fractionnement de cette police !"
                                    << false;
    // B1's fraction of 5 cannot put a term in June, so it gets the same message as J1.
    QTest::newRow("fraction 5") << "B1"
                                << "Erreur : la date de quittancement désirée ne correspond pas à la date d'échéance et "
                                   "au fractionnement de cette police !"
                                << false;
    // U1's company ZZZ is not a known company.
    QTest::newRow("unknown company") << "U1" << "Erreur : la compagnie de cette police est inconnue !" << false;
    // A policy with situation RESI may still be added, but with a warning.
    QTest::newRow("resiliated") << "R1" << "Avertissement : le code situation de cette police est RESI." << true;
    // X1 is at XYZ, and the run was prepared for ABC alone.
    QTest::newRow("company not chosen") << "X1"
                                        << "Avertissement : la police de cette compagnie ne figure pas parmi les "
                                           "compagnies que vous avez choisies !"
                                        << true;
    // W1 is also at XYZ, yet the label shows the next-term warning, so that check's message wins
    // over the company one.
    QTest::newRow("wrong next term") << "W1" << "Avertissement : la date de prochain quittancement est erronée." << true;
    // The lower-case r1 finds R1, so the number is looked up without regard to case.
    QTest::newRow("lower case number") << "r1" << "Avertissement : le code situation de cette police est RESI." << true;
}

void TestQuittancementDlg::manualAddition()
{
    QFETCH(QString, policy);
    QFETCH(QString, message);
    QFETCH(bool, canValidate);
    TermFirm f;
    fillJune(f);
    // These policies start from a fresh row with a June next term, not from fillJune's rows.
    PolicyRow base;
    base.nextTerm = QStringLiteral("2026-06-15");
    PolicyRow e0 = base;
    e0.number = QStringLiteral("E0");
    e0.month = 0;
    f.policy(e0);
    PolicyRow u1 = base;
    u1.number = QStringLiteral("U1");
    u1.company = QStringLiteral("ZZZ");
    f.policy(u1);
    PolicyRow r1 = base;
    r1.number = QStringLiteral("R1");
    r1.situation = QStringLiteral("RESI");
    f.policy(r1);
    PolicyRow w1 = base;
    w1.number = QStringLiteral("W1");
    w1.nextTerm = QStringLiteral("2026-09-15");
    w1.company = QStringLiteral("XYZ");
    f.policy(w1);
    // Preparing for ABC alone makes X1 and W1 belong to a company not chosen.
    f.prepare(6, 2026, terms::PrepareMode::Create, {QStringLiteral("ABC")});

    TAjoutPolQitDlg add(f.db, {6, 2026});
    add.show();
    // The checks run as the number is typed. The label and the button reflect the complete number
    // after the last key.
    QTest::keyClicks(add.EditNomPol, policy);
    QCOMPARE(add.LabelMessage->text(), message);
    QCOMPARE(add.ButtonValider->isEnabled(), canValidate);
    if (policy == QLatin1String("X1"))
        support::saveScreenshot(&add, QStringLiteral("ajout-manuel"));
}

void TestQuittancementDlg::reportAndErrorJournal()
{
    TermFirm f;
    fillJune(f);
    // W1 falls due on the fixture's defaults, but its next term is in October. That makes it the
    // single entry in the warnings grid.
    PolicyRow w = PolicyRow{};
    w.number = QStringLiteral("W1");
    w.nextTerm = QStringLiteral("2026-10-15");
    f.policy(w);
    f.prepare(6, 2026);
    TQuittancementDlg dlg(f.db);
    QStringList shown;
    // The hook replaces opening the policy screen, so the double click below can be checked
    // without a real window.
    dlg.showPolicy = [&shown](const QString &p) { shown << p; };
    dlg.show();
    QVERIFY(dlg.openMonth({6, 2026}));
    ModalAnswers answers({shoot(QStringLiteral("journal-erreurs"), [](QWidget *journal) {
        auto *errors = journal->findChild<QTableWidget *>(QStringLiteral("GridErreurs"));
        auto *warnings = journal->findChild<QTableWidget *>(QStringLiteral("GridAvertissements"));
        QCOMPARE(errors->rowCount(), 1);
        QCOMPARE(errors->item(0, 0)->text(), QStringLiteral("B1"));
        // Column 7 of the errors grid holds the reason, listing the fractions accepted.
        QCOMPARE(errors->item(0, 7)->text(), QStringLiteral("Fractionnement incorrect : 5 (1, 2, 3, 4, 6 ou 12)"));
        QCOMPARE(warnings->rowCount(), 1);
        QCOMPARE(warnings->item(0, 0)->text(), QStringLiteral("W1"));
        // Double-clicking a warning row passes that row's policy number to showPolicy.
        support::doubleClick(warnings, warnings->model()->index(0, 2));
        press("ButtonFermer")(journal);
    })});
    QTest::mouseClick(dlg.ButtonJErreurs, Qt::LeftButton);
    QVERIFY(answers.allAnswered());
    QCOMPARE(answers.titles, QStringList{"Journal d'erreurs du quittancement terme de 06/2026"});
    QCOMPARE(shown, QStringList{"W1"});
}

void TestQuittancementDlg::searchGoesToTheLine()
{
    TermFirm f;
    fillJune(f);
    // A2 gets a name and an account number ending in 7, so the searches below have one clear
    // target.
    f.db.exec(QStringLiteral("UPDATE polices.POLICES SET NOM = 'ZOLA', NUM_COMPTE = '41100007' WHERE NUM_POLICE = 'A2'"));
    f.prepare(6, 2026);
    TQuittancementDlg dlg(f.db);
    dlg.show();
    QVERIFY(dlg.openMonth({6, 2026}));
    QTest::mouseClick(dlg.ButtonRecherche, Qt::LeftButton);
    // searchDialog returns the search dialog owned by the screen, left visible after the Recherche
    // click.
    TRechQuitermDlg *search = dlg.searchDialog();
    QVERIFY(search->isVisible());
    support::saveScreenshot(search, QStringLiteral("recherche"));
    // Choosing the client search switches the grid to the account order, so matches follow account
    // numbers.
    search->RadioButtonClient->click();
    QVERIFY(dlg.RadioButtonNCpt->isChecked());
    // A single typed key that finds its line closes the search at once.
    QTest::keyClicks(search->EditRech, QStringLiteral("7"));
    QVERIFY(!search->isVisible());
    // The current cell is A2's premium, and the model is in edit mode, ready for a new amount.
    QCOMPARE(dlg.model()->line(dlg.grid()->currentIndex().row()).policy, QStringLiteral("A2"));
    QCOMPARE(dlg.grid()->currentIndex().column(), int(TermLinesModel::Premium));
    QVERIFY(dlg.model()->isEditable());

    // By name, the nearest one when none matches.
    QTest::mouseClick(dlg.ButtonRecherche, Qt::LeftButton);
    search->RadioButtonNom->click();
    search->EditRech->clear();
    // No name matches "y", so the dialog stays open until the nearest line is asked for.
    QTest::keyClicks(search->EditRech, QStringLiteral("y"));
    QVERIFY(search->isVisible());
    QTest::mouseClick(search->ButtonPlusProche, Qt::LeftButton);
    QVERIFY(!search->isVisible());
    QCOMPARE(dlg.model()->line(dlg.grid()->currentIndex().row()).nom, QStringLiteral("ZOLA"));
}

void TestQuittancementDlg::validationFromTheScreen()
{
    TermFirm f;
    fillJune(f);
    f.prepare(6, 2026);
    // Only A1 and X1 are ticked. A2 stays unticked and must survive the validation.
    f.db.exec(QStringLiteral("UPDATE qt202606.QUITERM SET S = 1 WHERE NUM_POLICE IN ('A1', 'X1')"));
    TQuittancementDlg dlg(f.db);
    dlg.show();
    QVERIFY(dlg.openMonth({6, 2026}));
    // The answers, in order: the company choice (Validate disabled until Tout sélectionner ticks
    // ABC and XYZ), the question on policies not entrusted (answered with the H receipt), the
    // summary box, and the due notices question (answered No).
    ModalAnswers answers({shoot(QStringLiteral("validation-compagnies"),
                                [](QWidget *w) {
                                    auto *d = qobject_cast<TCiesValidationDlg *>(w);
                                    QVERIFY(!d->ButtonValider->isEnabled());
                                    QTest::mouseClick(d->findChild<QPushButton *>(QStringLiteral("ButtonToutSelect")),
                                                      Qt::LeftButton);
                                    QCOMPARE(d->chosen(), (QStringList{"ABC", "XYZ"}));
                                    press("ButtonValider")(w);
                                }),
                          shoot(QStringLiteral("non-confiees"), press("MàJ + création d'une Quittance en H")),
                          press("OK"), press("Non")});
    QTest::mouseClick(dlg.ButtonValidation, Qt::LeftButton);
    QVERIFY(answers.allAnswered());
    QCOMPARE(answers.titles, (QStringList{"Choix des compagnies pour la validation", "Polices non confiées",
                                          "Quittancement terme", "Avis d'échéance"}));
    // The company dialog has a title but no message, so the messages run one step behind the
    // titles.
    QCOMPARE(answers.messages.value(2), QStringLiteral("Souhaitez-vous editez les Avis d'échéance ?"));
    QCOMPARE(answers.messages.value(0), QStringLiteral("Que voulez-vous faire des polices non confiées ?"));
    // A1 gives the one receipt issued. X1, not entrusted, gives the one receipt in H.
    QVERIFY(answers.messages.value(1).startsWith(QStringLiteral("Validation effectuée\n1 quittance(s) émise(s), 1 en H")));
    QCOMPARE(support::texts(f.db, QStringLiteral("SELECT NUM_POLICE || ' ' || SITUATION FROM compta.COMPTA ORDER BY NUM_POLICE")),
             (QStringList{"A1 I", "X1 H"}));
    // Validated lines leave the grid.
    QCOMPARE(gridColumn(dlg, TermLinesModel::Policy), QStringList{"A2"});
}

QTEST_MAIN(TestQuittancementDlg)
#include "tst_quittancementdlg.moc"
