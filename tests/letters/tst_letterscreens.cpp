/*
 * Drives the new-letter, letter and template dialogs with simulated clicks and keystrokes against
 * a fresh TestFirm built for each test. init gives the firm client 7 and a relance.docx template
 * whose text holds the ^clients.prenom^ and ^clients.nom^ fields. It also replaces the hand-over
 * step with a lambda that records each path in m_handedOver, so tests can check which file would
 * reach the editor without opening one. letterRows flattens the courriers table into comparable
 * strings, and ModalAnswers queues the replies to message and input boxes before the click that
 * raises them.
 */
#include "letters/LetterFixtures.h"

#include "firm/Session.h"
#include "letters/Letters.h"
#include "letters/WordOLE.h"
#include "letters/ui/LetterScreens.h"
#include "support/ModalAnswers.h"
#include "support/Screenshots.h"
#include "support/TestData.h"
#include "support/TestFirm.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

using namespace letterfixtures;
using namespace letters::ui;

// The letter and template screens, driven as a user does.
class TestLetterScreens : public QObject
{
    Q_OBJECT

private:
    // Rebuilt in init and destroyed in cleanup, so no letter, template or client is carried from
    // one test into the next.
    std::unique_ptr<TestFirm> m_firm;
    // Paths given to the hand-over hook, in call order; templateScreen relies on it growing by one
    // for each step that hands a file over.
    QStringList m_handedOver;
    QString modeles() const { return letters::templatesFolder(m_firm->dataRoot()); }
    // Each letter becomes NUM|DOC_ORIG|DOC_FIN|CODE|SIT in NUM_SERIE order, with the nullable
    // columns turned into empty strings. A letter made from no template and with no code therefore
    // reads 1||file.docx||.
    QStringList letterRows()
    {
        return support::texts(m_firm->db(), QStringLiteral("SELECT NUM || '|' || COALESCE(DOC_ORIG, '') || '|' || DOC_FIN || '|' || "
                                                           "COALESCE(CODE, '') || '|' || COALESCE(SIT, '') FROM animation.courriers "
                                                           "ORDER BY NUM_SERIE"));
    }
    static void selectTemplate(QListWidget *list, const QString &name);

private Q_SLOTS:
    void init();
    void cleanup();
    void newLetterDialogButtonsFollowTheName();
    void newLetterFromTemplateFiledAndHandedOver();
    void newLetterWithAnExistingNameStaysOpen();
    void letterDialogSavesOnlyWithTotalRights_data();
    void letterDialogSavesOnlyWithTotalRights();
    void letterDialogEditHandsTheFileOverAsItIs();
    void templateScreen();
};

// Sets the current item and also clicks the centre of its rectangle, so the dialog reacts whether
// it listens to selection changes or to clicks.
void TestLetterScreens::selectTemplate(QListWidget *list, const QString &name)
{
    const QList<QListWidgetItem *> items = list->findItems(name, Qt::MatchExactly);
    QVERIFY(!items.isEmpty());
    list->setCurrentItem(items.front());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.front()).center());
}

void TestLetterScreens::init()
{
    // The user is set before the firm is built, and reset again in cleanup, because one test
    // lowers the clients right.
    firm::session().currentUser = TestFirm::everyRight();
    m_firm = std::make_unique<TestFirm>();
    m_handedOver.clear();
    setHandOver([this](const QString &path) { m_handedOver << path; });
    support::sql(m_firm->db(), QStringLiteral("INSERT INTO clients.CLIENTS (NUM_CLIENT, NOM, PRENOM, TITRE) VALUES (7, 'Martin', 'Léa', 'MLE')"));
    // newLetterFromTemplateFiledAndHandedOver expects this body to read back as Bonjour Léa
    // Martin, and templateScreen expects a copy of it to keep the fields unfilled.
    QVERIFY(writeDocx(QDir(modeles()).filePath(QStringLiteral("relance.docx")),
                      {para(run(QStringLiteral("Bonjour ^clients.prenom^ ^clients.nom^"))), {}, {}}));
}

void TestLetterScreens::cleanup()
{
    // The hook is cleared first so that the lambda capturing this test object is not called after
    // the test ends.
    setHandOver({});
    m_firm.reset();
    firm::session().currentUser = TestFirm::everyRight();
}

void TestLetterScreens::newLetterDialogButtonsFollowTheName()
{
    // 7 is the client number inserted by init.
    TNouvCourrierDlg dlg(m_firm->db(), {7, {}, 0, 0});
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Nouveau courrier"));
    QCOMPARE(dlg.nameEdit()->text(), QString());
    QVERIFY(dlg.blank()->isChecked());
    QVERIFY(!dlg.okButton()->isEnabled());
    QVERIFY(!dlg.fromTemplate()->isEnabled());
    // The blank document is not offered as a template.
    QCOMPARE(dlg.templateList()->count(), 1);
    QTest::keyClicks(dlg.nameEdit(), QStringLiteral("note"));
    QVERIFY(dlg.okButton()->isEnabled());
    QVERIFY(!dlg.fromTemplate()->isEnabled());
    selectTemplate(dlg.templateList(), QStringLiteral("relance.docx"));
    QCOMPARE(dlg.nameEdit()->text(), QStringLiteral("relance"));
    QVERIFY(dlg.fromTemplate()->isChecked());
    support::saveScreenshot(&dlg, QStringLiteral("nouveau-courrier"));
}

// Accepting with a template selected and no name typed files a row whose DOC_FIN joins client,
// date and name with underscores, for example 7_<today>_relance.docx. DOC_ORIG records the
// template, and the new file's fields are filled from client 7.
void TestLetterScreens::newLetterFromTemplateFiledAndHandedOver()
{
    TNouvCourrierDlg dlg(m_firm->db(), {7, {}, 0, 0});
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    selectTemplate(dlg.templateList(), QStringLiteral("relance.docx"));
    QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // The file name carries the ISO date of creation, so the expectation is computed at run time.
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    QCOMPARE(letterRows(), QStringList{QStringLiteral("1|relance.docx|7_%1_relance.docx||").arg(today)});
    QCOMPARE(letters::documentText(dlg.createdPath()), QStringLiteral("Bonjour Léa Martin"));
}

void TestLetterScreens::newLetterWithAnExistingNameStaysOpen()
{
    // A letter named note already exists for client 7 before the dialog opens.
    letters::createLetter(m_firm->db(), {QStringLiteral("note"), {}, {7, {}, 0, 0}}, QDateTime::currentDateTime());
    const QStringList before = letterRows();
    TNouvCourrierDlg dlg(m_firm->db(), {7, {}, 0, 0});
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QTest::keyClicks(dlg.nameEdit(), QStringLiteral("note"));
    // Replies are queued before the click because the boxes are modal and would otherwise block
    // the test.
    support::ModalAnswers answers({support::press("OK"), support::press("OK")});
    QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
    QTRY_VERIFY(answers.messages.contains(QStringLiteral("Nom de fichier existant. Veuillez le modifier")));
    // The dialog stays open, and the table keeps exactly the rows it had before.
    QVERIFY(dlg.isVisible());
    QCOMPARE(letterRows(), before);
}

// Only the clients right varies between the rows; every other right stays full.
void TestLetterScreens::letterDialogSavesOnlyWithTotalRights_data()
{
    QTest::addColumn<int>("access");
    QTest::addColumn<bool>("saved");
    QTest::newRow("total") << int(firm::AccessLevel::Total) << true;
    QTest::newRow("read only") << int(firm::AccessLevel::ReadOnly) << false;
}

void TestLetterScreens::letterDialogSavesOnlyWithTotalRights()
{
    QFETCH(int, access);
    QFETCH(bool, saved);
    // A fixed creation time makes the final file name known in advance.
    const letters::CreatedLetter c = letters::createLetter(m_firm->db(), {QStringLiteral("note"), {}, {7, {}, 0, 0}},
                                                           QDateTime(QDate(2026, 2, 3), QTime(4, 5)));
    firm::CurrentUser user = TestFirm::everyRight();
    user.clients = firm::AccessLevel(access);
    firm::session().currentUser = user;
    TCourrierDlg dlg(m_firm->db(), c.serial);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.findChild<QLineEdit *>(QStringLiteral("EditDocFin"))->text(), QStringLiteral("7_2026-02-03_note.docx"));
    // The final file name is shown but is not editable, whatever the right.
    QVERIFY(dlg.findChild<QLineEdit *>(QStringLiteral("EditDocFin"))->isReadOnly());
    QCOMPARE(dlg.okButton()->isEnabled(), saved);
    QTest::keyClicks(dlg.codeEdit(), QStringLiteral("REL"));
    QTest::keyClicks(dlg.sitEdit(), QStringLiteral("poste"));
    // With read-only rights the click on the disabled OK does nothing, so the typed code and
    // situation never reach the row.
    QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
    QCOMPARE(letterRows(), QStringList{saved ? QStringLiteral("1||7_2026-02-03_note.docx|REL|poste")
                                             : QStringLiteral("1||7_2026-02-03_note.docx||")});
    support::saveScreenshot(&dlg, QStringLiteral("courrier"));
}

void TestLetterScreens::letterDialogEditHandsTheFileOverAsItIs()
{
    // Made from the template, so the file has content whose bytes can be compared.
    const letters::CreatedLetter c = letters::createLetter(m_firm->db(), {QStringLiteral("relance"), QStringLiteral("relance.docx"), {7, {}, 0, 0}},
                                                           QDateTime::currentDateTime());
    QFile f(c.path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The bytes are taken before the edit click, to show that the hand-over writes nothing to the
    // file.
    const QByteArray bytes = f.readAll();
    f.close();
    TCourrierDlg dlg(m_firm->db(), c.serial);
    dlg.show();
    QTest::mouseClick(dlg.editButton(), Qt::LeftButton);
    // Edit hands over the letter's own path, not a copy of it.
    QCOMPARE(m_handedOver, QStringList{c.path});
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), bytes);
}

// One dialog is reused through four steps: modify, copy from a template, a refused name, and
// deletion. m_handedOver grows to 1, then to 2, and then stays at 2.
void TestLetterScreens::templateScreen()
{
    TModifModelesDlg dlg(m_firm->db());
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Gestion des Maquettes"));
    QVERIFY(dlg.modify()->isChecked());
    support::saveScreenshot(&dlg, QStringLiteral("gestion-maquettes"));

    // "Modifier": the template itself goes to the editor.
    selectTemplate(dlg.templateList(), QStringLiteral("relance.docx"));
    QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
    // Modify hands over the template's own file in the templates folder.
    QCOMPARE(m_handedOver, QStringList{QDir(modeles()).filePath(QStringLiteral("relance.docx"))});

    // "Se baser sur une maquette existante": asked for a name, copied, handed over.
    dlg.show();
    selectTemplate(dlg.templateList(), QStringLiteral("relance.docx"));
    dlg.basedOn()->setChecked(true);
    QString shownDefault, shownPrompt;
    {
        // The typed answer also captures the input box's default text and prompt for the checks
        // below.
        support::ModalAnswers answers({support::type(QStringLiteral("relance bis"), &shownDefault, &shownPrompt)});
        QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
        QTRY_VERIFY(answers.allAnswered());
        QCOMPARE(answers.titles, QStringList{QStringLiteral("Nouvelle maquette")});
    }
    QCOMPARE(shownDefault, QStringLiteral("Nouvelle_Maquette"));
    QCOMPARE(shownPrompt, QStringLiteral("Nom de la nouvelle maquette"));
    const QString copy = QDir(modeles()).filePath(QStringLiteral("relance bis.docx"));
    // The copy is named from the typed answer plus .docx. It keeps the template fields unfilled,
    // since no client is merged at this point.
    QCOMPARE(m_handedOver.last(), copy);
    QCOMPARE(letters::documentText(copy), QStringLiteral("Bonjour ^clients.prenom^ ^clients.nom^"));

    // A name already taken: the error, and nothing written.
    dlg.show();
    dlg.blank()->setChecked(true);
    {
        // The name relance is taken by relance.docx, so the blank choice refuses it even with no
        // template selected.
        support::ModalAnswers answers({support::type(QStringLiteral("relance")), support::press("OK")});
        QTest::mouseClick(dlg.okButton(), Qt::LeftButton);
        QTRY_VERIFY(answers.allAnswered());
        QCOMPARE(answers.messages, QStringList{QStringLiteral("Nom de fichier existant. Veuillez le modifier")});
    }
    QCOMPARE(m_handedOver.size(), 2);

    // The Delete key on the list asks, then deletes the file.
    dlg.readTemplates();
    selectTemplate(dlg.templateList(), QStringLiteral("relance bis.docx"));
    {
        support::ModalAnswers answers({support::press("Oui")});
        QTest::keyClick(dlg.templateList(), Qt::Key_Delete);
        QTRY_VERIFY(answers.allAnswered());
        QCOMPARE(answers.messages, QStringList{QStringLiteral("Supprimer la maquette \"relance bis.docx\" ?")});
    }
    QVERIFY(!QFile::exists(copy));
    // Only relance.docx remains.
    QCOMPARE(dlg.templateList()->count(), 1);
}

QTEST_MAIN(TestLetterScreens)
#include "tst_letterscreens.moc"
