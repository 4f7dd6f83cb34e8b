// The dialogs that create a missing company or account before a posting, answered as a
// user would: what they propose, what "OK" creates, and "Annuler" stopping everything.

#include "receipts/BooksFixture.h"
#include "receipts/ui/CreationDlgs.h"
#include "support/ModalAnswers.h"

#include <QLabel>
#include <QLineEdit>
#include <QtTest>

using namespace books;

namespace {

// Returning "(absent)" makes a missing field show up in the compared text instead of dereferencing
// a null pointer.
QString textOf(QWidget *dialog, const char *name)
{
    auto *edit = dialog->findChild<QLineEdit *>(QString::fromLatin1(name));
    return edit ? edit->text() : QStringLiteral("(absent)");
}

}  // namespace

class TestCreationDlgs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void missingCompanyAndItsAccountsAreCreated();
    void unknownFirmAccountIsOfferedThenCreated();
    void annulerStopsBeforeAnythingIsCreated();
};

// The receipt is then moved to company XY, which has no CIES row, so preparing it must first
// create the company.
void TestCreationDlgs::missingCompanyAndItsAccountsAreCreated()
{
    Books b;
    const int r = b.receipt(ClientA, "100", "100", "10", "0", "0", "0", "AN00002");
    b.sql("UPDATE compta.COMPTA SET CIE = 'XY' WHERE NUM_SERIE = ?", {r});

    QStringList seen;
    // The handlers nest, so each one is armed only after the previous dialog is answered, in the
    // order the dialogs appear; dereferencing the result at 626 confirms that the dialog was
    // answered.
    auto company = support::whenTitled(QStringLiteral("Création de compagnie"), [&seen](QWidget *dialog) {
        // The proposed accounts follow the pattern of ABC's 401ABC00: 401 plus the code, padded
        // with zeros to eight characters, giving 401XY000 and 706XY000.
        seen << textOf(dialog, "EditCode") + QLatin1Char(' ') + textOf(dialog, "EditNumCompte") + QLatin1Char(' ')
                    + textOf(dialog, "EditNumCompte2");
        QVERIFY(dialog->findChild<QLineEdit *>(QStringLiteral("EditCode"))->isReadOnly());
        QTest::keyClicks(dialog->findChild<QLineEdit *>(QStringLiteral("EditLibelle")), QStringLiteral("XY ASSURANCES"));
        support::pressButton(dialog, QStringLiteral("OK"));
        // Then its two accounts, one after the other.
        support::whenTitled(QStringLiteral("Création de compte"), [&seen](QWidget *first) {
            // Only the message's first line is kept; it tells which of the two accounts is being
            // created.
            seen << first->findChild<QLabel *>(QStringLiteral("LabelMessage"))->text().section(QLatin1Char('\n'), 0, 0);
            QTest::keyClicks(first->findChild<QLineEdit *>(QStringLiteral("EditLib1")), QStringLiteral("XY"));
            support::pressButton(first, QStringLiteral("OK"));
            support::whenTitled(QStringLiteral("Création de compte"), [&seen](QWidget *second) {
                seen << second->findChild<QLabel *>(QStringLiteral("LabelMessage"))->text().section(QLatin1Char('\n'), 0, 0);
                support::pressButton(second, QStringLiteral("OK"));
            });
        });
    });
    QVERIFY(receipts::prepareReceiptAccounts(b.db, {r}, receipts::CompanyAccountUse::Settlement,
                                             receipts::ui::postingQuestions(nullptr)));
    QVERIFY(*company);
    // The company comes first, then its company account, then its commission account.
    QCOMPARE(seen, (QStringList{"XY 401XY000 706XY000", "Compte Comptable Compagnie inexistant !",
                                "Compte Comptable Cie Cios inexistant !"}));
    QCOMPARE(b.db.scalar(QStringLiteral("SELECT LIBELLE FROM codes_cab.CIES WHERE CODE = 'XY'")).toString(),
             QStringLiteral("XY ASSURANCES"));
    QCOMPARE(receipts::findAccount(b.db, QStringLiteral("401XY000"))->lib1, QStringLiteral("XY"));
    QVERIFY(receipts::accountExists(b.db, QStringLiteral("706XY000")));
}

void TestCreationDlgs::unknownFirmAccountIsOfferedThenCreated()
{
    Books b;
    // Removing the file-fees account leaves one of the settlement's firm accounts missing from the
    // chart.
    b.sql("DELETE FROM compta.NCOMPTE WHERE NUM_COMPTE = ?", {QString::fromLatin1(FileFees)});
    QString message;
    QString lib1;
    auto unknown = support::whenTitled(QStringLiteral("Compte inconnu"), [&](QWidget *box) {
        message = support::messageOf(box);
        support::pressButton(box, QStringLiteral("Créer"));
        support::whenTitled(QStringLiteral("Création de compte"), [&](QWidget *dialog) {
            lib1 = textOf(dialog, "EditLib1");
            support::pressButton(dialog, QStringLiteral("OK"));
        });
    });
    QVERIFY(receipts::prepareFirmAccounts(b.db, receipts::settlementFirmAccounts(),
                                          receipts::ui::postingQuestions(nullptr)));
    QVERIFY(*unknown);
    QCOMPARE(message, QStringLiteral("Attention ! Compte 70820000 Frais de Dossier inconnu dans le Plan Comptable !\n"
                                     "Voulez-vous le créer ou annuler la validation ?"));
    // The creation dialog is prefilled with the label of the missing account.
    QCOMPARE(lib1, QStringLiteral("Frais de Dossier"));
    QCOMPARE(receipts::findAccount(b.db, QString::fromLatin1(FileFees))->lib1, QStringLiteral("Frais de Dossier"));
}

void TestCreationDlgs::annulerStopsBeforeAnythingIsCreated()
{
    Books b;
    // Two accounts are missing, so cancelling at the first must also keep the second from being
    // created.
    b.sql("DELETE FROM compta.NCOMPTE WHERE NUM_COMPTE IN (?, ?)", {QString::fromLatin1(FileFees), QString::fromLatin1(Losses)});
    const QStringList before = b.snapshot();
    auto unknown = support::whenTitled(QStringLiteral("Compte inconnu"),
                                     [](QWidget *box) { support::pressButton(box, QStringLiteral("Annuler")); });
    QVERIFY(!receipts::prepareFirmAccounts(b.db, receipts::settlementFirmAccounts(),
                                           receipts::ui::postingQuestions(nullptr)));
    QVERIFY(*unknown);
    // A refusal leaves every accounting table and the company list exactly as they were.
    QCOMPARE(b.snapshot(), before);

    // Cancelling the creation dialog itself does the same.
    auto created = support::whenTitled(QStringLiteral("Compte inconnu"), [](QWidget *box) {
        support::pressButton(box, QStringLiteral("Créer"));
        support::whenTitled(QStringLiteral("Création de compte"),
                          [](QWidget *dialog) { support::pressButton(dialog, QStringLiteral("Annuler")); });
    });
    QVERIFY(!receipts::prepareFirmAccounts(b.db, receipts::settlementFirmAccounts(),
                                           receipts::ui::postingQuestions(nullptr)));
    QVERIFY(*created);
    QCOMPARE(b.snapshot(), before);
}

QTEST_MAIN(TestCreationDlgs)
#include "tst_creationdlgs.moc"
