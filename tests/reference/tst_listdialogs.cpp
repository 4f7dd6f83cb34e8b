/*
 * Drives the code-list dialogs through their widgets as a user would: clicking navigator buttons,
 * typing into grid cell editors, combo boxes and form boxes, then reading the outcome back with
 * SQL. init builds a fresh TestFirm before every test and data row, adds two companies and two
 * product families, and logs in as an administrator; cleanup drops the firm. Modal boxes are
 * answered by support::whenTitled handlers registered before the action that raises them, and the
 * flag each returns tells whether the box appeared. Editors are found by object name, and writes
 * that land only after the event loop runs are awaited with QTRY_.
 */
#include "firm/Session.h"
#include "support/ModalAnswers.h"
#include "reference/ui/ListDialogs.h"
#include "store/Database.h"
#include "store/Table.h"
#include "support/TestFirm.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

using reference::CodeListDlg;

namespace {

// Starts from every right TestFirm grants, so a non-administrator differs only by name and the
// administrator flag.
void logIn(bool administrator)
{
    firm::Session &s = firm::session();
    s.currentUser = TestFirm::everyRight();
    s.currentUser.userName = administrator ? QStringLiteral("ADMIN") : QStringLiteral("Martine");
    s.currentUser.administrator = administrator;
}

// Key clicks go to the focused widget of the active window, so dialogs that receive typing are
// shown and activated first; a QVERIFY failure here fails the test but returns only from this
// helper.
void showForTyping(QWidget *dialog)
{
    dialog->show();
    dialog->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
}

// The cell editor open in a grid, once it has the focus.
QLineEdit *openEditor(QTableView *grid)
{
    // Returns null when no cell editor named EditCellule exists or it never gets the focus before
    // qWaitFor's timeout; callers check the pointer with QVERIFY.
    auto *editor = grid->findChild<QLineEdit *>(QStringLiteral("EditCellule"));
    if (!editor || !QTest::qWaitFor([editor] { return editor->hasFocus(); }))
        return nullptr;
    return editor;
}

// Typing on a selected cell opens its editor with the first key; the rest goes to the
// editor, and Return writes the cell.
void typeInCell(QTableView *grid, const QString &text)
{
    // The first character goes to the grid as a Latin-1 key, which opens the cell editor; the text
    // must be non-empty and start with a Latin-1 character.
    QTest::keyClick(grid, text.at(0).toLatin1());
    // Whatever took the focus after that key is taken as the editor; if the grid kept it, the
    // QVERIFY fails.
    QWidget *editor = QApplication::focusWidget();
    QVERIFY(editor && editor != grid);
    QTest::keyClicks(editor, text.mid(1));
    QTest::keyClick(editor, Qt::Key_Return);
}

// Compares displayed text in one column and returns the first matching row, or -1 when none
// matches.
int rowWith(QAbstractItemModel *model, int column, const QString &text)
{
    for (int row = 0; row < model->rowCount(); ++row)
        if (model->index(row, column).data().toString() == text)
            return row;
    return -1;
}

}  // namespace

class TestListDialogs : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestFirm> m_firm;
    // Valid only between init and cleanup, which create and drop the firm.
    store::Database &db() { return m_firm->db(); }
    // Reads a single value, such as a COUNT(*), as an int.
    int count(const QString &sql, const QVariantList &binds = {}) { return db().scalar(sql, binds).toInt(); }

private Q_SLOTS:
    void init()
    {
        m_firm = std::make_unique<TestFirm>();
        logIn(true);
        // These two companies and two families are the choices the product dialog later offers in
        // its combo columns.
        for (const char *code : {"AXA", "MMA"})
            db().exec(QStringLiteral("INSERT INTO codes_cab.CIES (CODE, LIBELLE) VALUES (?, ?)"),
                      {QString::fromUtf8(code), QStringLiteral("Compagnie ") + QString::fromUtf8(code)});
        for (const char *code : {"AUTO", "HAB"})
            db().exec(QStringLiteral("INSERT INTO codes_cab.FAMILLE_PRODUITS (CODE, LIBELLE) VALUES (?, ?)"),
                      {QString::fromUtf8(code), QStringLiteral("Famille ") + QString::fromUtf8(code)});
    }

    void cleanup() { m_firm.reset(); }

    void listsAreTheAdministratorsOnly_data()
    {
        QTest::addColumn<int>("entry");
        const char *const names[] = {"titles", "products", "families", "contacts", "misc codes", "introducers",
                                     "firm"};
        // Row i selects entries[i] in the test, so the seven names must stay in the same order as
        // the entry functions there.
        for (int i = 0; i < 7; ++i)
            QTest::newRow(names[i]) << i;
    }

    void listsAreTheAdministratorsOnly()
    {
        QFETCH(int, entry);
        // Replaces init's administrator with a user holding every right except the administrator
        // flag.
        logIn(false);
        const std::function<bool()> entries[] = {
            [this] { return reference::showClientTitles(db()); },
            [this] { return reference::showProducts(db()); },
            [this] { return reference::showProductFamilies(db()); },
            [this] { return reference::showCompanyContacts(db()); },
            [this] { return reference::showMiscCodes(db()); },
            [this] { return reference::showIntroducers(db()); },
            [this] { return reference::showFirmParameters(db()); },
        };
        QString message;
        // Registered before the call because the error box is modal; the handler records its
        // message and presses OK so the entry call can return.
        auto seen = support::whenTitled(QStringLiteral("Erreur"), [&](QWidget *box) {
            message = support::messageOf(box);
            support::pressButton(box, QStringLiteral("OK"));
        });
        // A refused entry returns false after showing the error box.
        QVERIFY(!entries[entry]());
        QVERIFY(*seen);
        QCOMPARE(message, QStringLiteral("Seul un administrateur peut modifier les listes et codes."));
    }

    void eachListShowsItsCaptionColumnsAndButton_data()
    {
        // Indexes the factories array in the test; contacts and firm parameters have their own
        // dialogs and are not in it.
        QTest::addColumn<int>("list");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<QString>("button");
        QTest::newRow("titles") << 0 << "Titres possibles des clients" << QStringList{"Titre", "Description"} << "OK";
        QTest::newRow("products") << 1 << "Liste des produits"
                                  << QStringList{"Code", "Libellé", "Famille", "Code Cie", "Enc.", "Garanties",
                                                 "Observations"}
                                  << "OK";
        QTest::newRow("families") << 2 << "Liste des familles de produits"
                                  << QStringList{"Code", "Libellé", "FRAIS DOSSIER"} << "OK";
        // The misc-code list is the one closed with Fermer rather than OK.
        QTest::newRow("misc codes") << 3 << "Codes Divers" << QStringList{"Fichier", "Code", "Libellé"} << "Fermer";
        QTest::newRow("introducers") << 4 << "Liste des apporteurs" << QStringList{"Code", "Nom", "Taux", "Nb Retro."}
                                     << "OK";
    }

    void eachListShowsItsCaptionColumnsAndButton()
    {
        QFETCH(int, list);
        QFETCH(QString, caption);
        QFETCH(QStringList, columns);
        QFETCH(QString, button);
        using Factory = CodeListDlg *(*)(store::Database &, QWidget *);
        const Factory factories[] = {&CodeListDlg::clientTitles, &CodeListDlg::products, &CodeListDlg::productFamilies,
                                     &CodeListDlg::miscCodes, &CodeListDlg::introducers};
        // The dialog has no parent, so the unique_ptr owns and deletes it.
        std::unique_ptr<CodeListDlg> dialog(factories[list](db(), nullptr));
        QCOMPARE(dialog->windowTitle(), caption);
        QStringList shown;
        for (int c = 0; c < dialog->grid()->model()->columnCount(); ++c)
            shown << dialog->grid()->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(shown, columns);
        QCOMPARE(dialog->closeButton()->text(), button);
        // Every list must carry the same six navigator buttons, looked up by object name.
        for (const char *name : {"ButtonPremier", "ButtonPrecedent", "ButtonSuivant", "ButtonDernier", "ButtonInserer",
                                 "ButtonSupprimer"})
            QVERIFY2(dialog->findChild<QToolButton *>(QLatin1String(name)), name);
    }

    void plusAddsARowTypedInTheGridAndMinusRemovesIt()
    {
        const int before = count(QStringLiteral("SELECT COUNT(*) FROM codes.TITRES"));
        std::unique_ptr<CodeListDlg> dialog(CodeListDlg::clientTitles(db(), nullptr));
        showForTyping(dialog.get());
        // Insert adds an empty row and opens the editor on its first column, the code.
        QTest::mouseClick(dialog->navigator()->button(reference::Navigator::Insert), Qt::LeftButton);
        QLineEdit *editor = openEditor(dialog->grid());
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("PR"));
        QTest::keyClick(editor, Qt::Key_Return);
        // QTRY_ retries until the code typed in the editor reaches the database.
        QTRY_COMPARE(count(QStringLiteral("SELECT COUNT(*) FROM codes.TITRES WHERE CODE = 'PR'")), 1);

        QTableView *grid = dialog->grid();
        const int row = rowWith(grid->model(), 0, QStringLiteral("PR"));
        QVERIFY(row >= 0);
        // Column 1 is the description; typing its first key opens its editor.
        grid->setCurrentIndex(grid->model()->index(row, 1));
        typeInCell(grid, QStringLiteral("Professeur"));
        QTRY_COMPARE(db().scalar(QStringLiteral("SELECT LIBELLE FROM codes.TITRES WHERE CODE = 'PR'")).toString(),
                 QStringLiteral("Professeur"));

        // Delete asks for confirmation; answering Oui removes the row, bringing the count back to
        // where it started.
        auto asked = support::whenTitled(QStringLiteral("Confirmation"), [](QWidget *box) {
            support::pressButton(box, QStringLiteral("Oui"));
        });
        QTest::mouseClick(dialog->navigator()->button(reference::Navigator::Delete), Qt::LeftButton);
        QVERIFY(*asked);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM codes.TITRES")), before);
    }

    void aCodeAlreadyInTheListIsRefusedAndTheEmptyRowDropped()
    {
        const int before = count(QStringLiteral("SELECT COUNT(*) FROM codes.TITRES"));
        std::unique_ptr<CodeListDlg> dialog(CodeListDlg::clientTitles(db(), nullptr));
        showForTyping(dialog.get());
        QTest::mouseClick(dialog->navigator()->button(reference::Navigator::Insert), Qt::LeftButton);
        QLineEdit *editor = openEditor(dialog->grid());
        QVERIFY(editor);
        QString message;
        auto refused = support::whenTitled(QStringLiteral("Erreur"), [&](QWidget *box) {
            message = support::messageOf(box);
            support::pressButton(box, QStringLiteral("OK"));
        });
        // mme clashes with the delivered MME title only by case.
        QTest::keyClicks(editor, QStringLiteral("mme"));
        QTest::keyClick(editor, Qt::Key_Return);
        QTRY_VERIFY(*refused);
        // The error box quotes the code as typed, in lower case.
        QCOMPARE(message, QStringLiteral("Le code « mme » existe déjà."));
        // Exactly one row matches MME, so the typed duplicate was not stored beside it.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM codes.TITRES WHERE CODE = 'MME' COLLATE FR")), 1);

        // The row added with "+" was left empty: closing removes it.
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM codes.TITRES")), before);
    }

    void introducerRateIsTypedAsAPercentage()
    {
        // The rate is stored as the fraction 0.1.
        db().exec(QStringLiteral("INSERT INTO polices.APPORTEURS (CODE, LIBELLE, POURCENTAGE) VALUES ('DUP', 'Dupont', 0.1)"));
        std::unique_ptr<CodeListDlg> dialog(CodeListDlg::introducers(db(), nullptr));
        showForTyping(dialog.get());
        QTableView *grid = dialog->grid();
        const int row = rowWith(grid->model(), 0, QStringLiteral("DUP"));
        // The grid shows the fraction as a percentage: 0.1 reads "10 %".
        QCOMPARE(grid->model()->index(row, 2).data().toString(), QStringLiteral("10 %"));

        grid->setCurrentIndex(grid->model()->index(row, 2));
        grid->edit(grid->currentIndex());
        QLineEdit *edit = openEditor(grid);
        QVERIFY(edit);
        edit->selectAll();
        // Typed with a decimal comma; 12,5 is stored as 0.125.
        QTest::keyClicks(edit, QStringLiteral("12,5"));
        QTest::keyClick(edit, Qt::Key_Return);
        QTRY_COMPARE(db().scalar(QStringLiteral("SELECT POURCENTAGE FROM polices.APPORTEURS WHERE CODE = 'DUP'")).toDouble(),
                 0.125);
        // Shown back with a decimal point, "12.5 %", whatever separator was typed.
        QCOMPARE(grid->model()->index(row, 2).data().toString(), QStringLiteral("12.5 %"));
    }

    void productColumnsOfferFamilyAndCompanyCodes()
    {
        db().exec(QStringLiteral("INSERT INTO codes_cab.PRODUITS (CODE, LIBELLE) VALUES ('P1', 'Auto confort')"));
        bool reloaded = false;
        // Kept as a raw pointer to set onClosed and reach widgets, while owner deletes the dialog
        // at the end.
        CodeListDlg *dialog = CodeListDlg::products(db(), nullptr);
        std::unique_ptr<CodeListDlg> owner(dialog);
        dialog->onClosed = [&reloaded] { reloaded = true; };
        showForTyping(dialog);
        QTableView *grid = dialog->grid();
        // Column 2 offers family codes and column 3 company codes, each list starting with an
        // empty choice for no code.
        for (const auto &[column, choices, typed] :
             {std::tuple{2, QStringList{"", "AUTO", "HAB"}, QStringLiteral("HAB")},
              std::tuple{3, QStringList{"", "AXA", "MMA"}, QStringLiteral("MMA")}}) {
            grid->setCurrentIndex(grid->model()->index(0, column));
            grid->edit(grid->currentIndex());
            auto *combo = grid->findChild<QComboBox *>(QStringLiteral("ComboChoix"));
            QVERIFY(combo);
            QStringList offered;
            for (int i = 0; i < combo->count(); ++i)
                offered << combo->itemText(i);
            QCOMPARE(offered, choices);
            // One letter is enough: H picks HAB and M the second company code, as each is the only
            // code starting with that letter.
            QTest::keyClicks(combo, typed.left(1));   // picks the first code with that letter
            // The combo editor disappears once a choice is made, which is when the cell has been
            // written.
            QTRY_VERIFY(!grid->findChild<QComboBox *>(QStringLiteral("ComboChoix")));
        }
        // Both columns end on the single product row, checked together as family/company.
        QCOMPARE(db().scalar(QStringLiteral("SELECT FAMILLE || '/' || CODE_CIE FROM codes_cab.PRODUITS")).toString(),
                 QStringLiteral("HAB/MMA"));
        QTest::mouseClick(dialog->closeButton(), Qt::LeftButton);
        // onClosed must run when the product dialog is closed.
        QVERIFY(reloaded);
    }

    void newMiscCodeJoinsTheListItWasAddedFrom()
    {
        std::unique_ptr<CodeListDlg> dialog(CodeListDlg::miscCodes(db(), nullptr));
        showForTyping(dialog.get());
        QTableView *grid = dialog->grid();
        // The grid starts on a SITUATION row so the inserted row takes that list name.
        const int row = rowWith(grid->model(), 0, QStringLiteral("SITUATION"));
        QVERIFY(row >= 0);
        grid->setCurrentIndex(grid->model()->index(row, 0));
        QTest::mouseClick(dialog->navigator()->button(reference::Navigator::Insert), Qt::LeftButton);
        QLineEdit *editor = openEditor(dialog->grid());
        QVERIFY(editor);
        // The editor opens on the list name, already filled; the code is the next column.
        QTest::keyClick(editor, Qt::Key_Escape);
        // The table's current record number is used as the grid row of the new record.
        const QModelIndex code = grid->model()->index(dialog->table().recNo(), 1);
        grid->setCurrentIndex(code);
        typeInCell(grid, QStringLiteral("SUSP"));
        // The new code is stored under the list of the row selected before Insert.
        QTRY_COMPARE(db().scalar(QStringLiteral("SELECT TABLENAME FROM configuration.PARAMETRES WHERE CODE = 'SUSP'")).toString(),
                 QStringLiteral("SITUATION"));
    }

    void contactsFollowTheCompanyShown()
    {
        db().exec(QStringLiteral("INSERT INTO codes_cab.CONTACTS_CIES (CODE_CIE, NOM) VALUES ('AXA', 'Bernard')"));
        // Opened with the company code in lower case, the dialog still shows that company's label,
        // so the code is matched without regard to case.
        reference::CompanyContactsDlg dialog(db(), QStringLiteral("mma"));
        showForTyping(&dialog);
        QCOMPARE(dialog.companyName()->text(), QStringLiteral("Compagnie MMA"));
        // The only contact belongs to the other company, so the grid is empty and the name box
        // stays disabled until a contact exists.
        QCOMPARE(dialog.grid()->model()->rowCount(), 0);
        QVERIFY(!dialog.box(QStringLiteral("NOM"))->isEnabled());

        // Insert on the contact navigator enables the name box and gives it the focus.
        QTest::mouseClick(dialog.contactNavigator()->button(reference::Navigator::Insert), Qt::LeftButton);
        QLineEdit *name = dialog.box(QStringLiteral("NOM"));
        QTRY_VERIFY(name->hasFocus());
        QTest::keyClicks(name, QStringLiteral("Martin"));
        QTest::keyClick(name, Qt::Key_Tab);
        QTest::keyClicks(dialog.notes(), QStringLiteral("Appeler le matin"));
        // Moving to the first company must first store the pending contact, under the company code
        // in its stored upper-case spelling.
        QTest::mouseClick(dialog.companyNavigator()->button(reference::Navigator::First), Qt::LeftButton);

        QCOMPARE(db().scalar(QStringLiteral("SELECT CODE_CIE || '/' || NOTES FROM codes_cab.CONTACTS_CIES "
                                            "WHERE NOM = 'Martin'"))
                     .toString(),
                 QStringLiteral("MMA/Appeler le matin"));
        // The dialog now shows the first company, its single contact in the grid and that
        // contact's name in the box.
        QCOMPARE(dialog.companyName()->text(), QStringLiteral("Compagnie AXA"));
        QCOMPARE(dialog.grid()->model()->rowCount(), 1);
        QCOMPARE(dialog.grid()->model()->index(0, 0).data().toString(), QStringLiteral("Bernard"));
        QCOMPARE(name->text(), QStringLiteral("Bernard"));
    }

    void firmParametersAreKeptOnlyWithValider_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("delay");
        // Valider keeps the typed name and 30 days; Annuler leaves the delivered empty name and 15
        // days.
        QTest::newRow("Valider") << "Valider" << "Cabinet Leroy" << 30;
        QTest::newRow("Annuler") << "Annuler" << "" << 15;
    }

    void firmParametersAreKeptOnlyWithValider()
    {
        QFETCH(QString, button);
        QFETCH(QString, name);
        QFETCH(int, delay);
        reference::FirmParametersDlg dialog(db());
        showForTyping(&dialog);
        QTest::keyClicks(dialog.box(QStringLiteral("NOM")), QStringLiteral("Cabinet Leroy"));
        QLineEdit *days = dialog.box(QStringLiteral("DELAI_PAIEMENT"));
        days->selectAll();
        // The box refuses the x, so the text ends as 30.
        QTest::keyClicks(days, QStringLiteral("3x0"));   // the box takes digits only
        QCOMPARE(days->text(), QStringLiteral("30"));
        support::pressButton(&dialog, button);
        // Either button closes the dialog.
        QVERIFY(!dialog.isVisible());
        QCOMPARE(db().scalar(QStringLiteral("SELECT NOM FROM codes_cab.INFOS_CAB")).toString(), name);
        QCOMPARE(db().scalar(QStringLiteral("SELECT DELAI_PAIEMENT FROM codes_cab.INFOS_CAB")).toInt(), delay);
        // Whatever the button, the table keeps exactly one firm row.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM codes_cab.INFOS_CAB")), 1);
    }
};

// QTEST_MAIN builds a full application, needed because the tests show widgets and type into them.
QTEST_MAIN(TestListDialogs)
#include "tst_listdialogs.moc"
