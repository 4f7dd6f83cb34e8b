/*
 * Runs the application's main window. The window is a fixed-size frame holding the menu tree, a
 * toolbar and a QStackedWidget of record windows, one page per mode, with page 0 left empty.
 * setClientModule builds the client, detail, policy and claim windows over their data modules.
 * changeMode switches between them in a fixed order: it leaves the active window, which writes
 * pending entries and posts the row, then positions the new mode's cursors, then shows and
 * activates its page. The active window is kept in m_activeChild and the mode in
 * firm::session().activeMode. updateToolBar derives the toolbar's enabled state from those and the
 * current user's rights.
 */
#include "shell/ui/MainFormArdo.h"

#include "claims/DataModuleSinistres.h"
#include "clients/DataModuleClients.h"
#include "clients/RoutinesClients.h"
#include "clients/ui/ClientPage.h"
#include "clients/ui/CreateClientDlg.h"
#include "controls/DataControl.h"
#include "firm/Configuration.h"
#include "firm/Session.h"
#include "ledger/BookCheck.h"
#include "ledger/ui/JournalBanqueDlg.h"
#include "ledger/ui/JournalDialogs.h"
#include "ledger/ui/JournalPrintDlg.h"
#include "policies/DataModulePolices.h"
#include "policies/RoutinesPolices.h"
#include "policies/ui/GarFamProdDlg.h"
#include "policies/ui/NoReceiptPrint.h"
#include "policies/ui/PoliciesWithoutReceiptDlg.h"
#include "policies/ui/PolicyCommands.h"
#include "policies/ui/PolicyPage.h"
#include "policies/ui/PollicitationDlg.h"
#include "printing/ui/PrinterSetup.h"
#include "receipts/ui/AccountViewDlg.h"
#include "reference/ui/ListDialogs.h"
#include "shell/ui/ClientPageWiring.h"
#include "shell/ui/MenuTree.h"
#include "shell/ui/OptionsDlg.h"
#include "shell/ui/PolicyPageWiring.h"
#include "shell/ui/LedgerWiring.h"
#include "shell/ui/BackupWiring.h"
#include "shell/ui/ArchiveWiring.h"
#include "shell/ui/LetterWiring.h"
#include "shell/ui/PrintWiring.h"
#include "shell/ui/NoticeWiring.h"
#include "shell/ui/TermWiring.h"
#include "shell/ui/MaintenanceWiring.h"
#include "shell/ui/StatementWiring.h"
#include "store/Database.h"
#include "store/Table.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QLayout>
#include <QToolBar>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>

namespace shell {

namespace {

// The base caption of the frame and of every message box; setActiveChildCaption appends the front
// window's caption to it.
const QString kTitle = QStringLiteral("Ardane");

}  // namespace

TMainFormArdo::TMainFormArdo(store::Database &db, QWidget *parent)
    : QMainWindow(parent), m_db(db)
{
    // The object name lets other code tell this window apart by name; the header describes it as
    // never coloured.
    setObjectName(QStringLiteral("MainFormArdo"));
    setWindowTitle(kTitle);
    // A fixed frame: title, system menu, minimise and close boxes, no resizing.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(800, 599);

    // buildMenus returns the menus and actions keyed by object name; menu() and action() look them
    // up there.
    BuiltMenus built = buildMenus(menuBar(), mainMenuEntries());
    m_menus = built.menus;
    // Assigned before buildToolBar, which inserts the toolbar buttons into this same map;
    // assigning it afterwards would drop them.
    m_actions = built.actions;

    // The sort orders come with the record window in front; until then there is none.
    menu(QStringLiteral("OrdreDeTri"))->menuAction()->setEnabled(false);

    // Page 0 is the empty page, shown whenever no record window is active; releaseClientModule
    // goes back to it.
    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("pages"));
    auto *emptyPage = new QWidget(m_pages);
    emptyPage->setObjectName(QStringLiteral("emptyPage"));
    m_pages->addWidget(emptyPage);
    setCentralWidget(m_pages);

    statusBar()->setObjectName(QStringLiteral("statusBar"));
    statusBar()->setSizeGripEnabled(false);  // the frame has a fixed size

    // The toolbar must exist before connectCommands, which connects its "ButtonChgtUtil", and
    // before applyAccessLevels, whose updateToolBar reads its buttons.
    buildToolBar();
    connectCommands();
    wireSearches();
    // The user's options, whenever they are read after a login or saved.
    connect(&optionsEvents(), &OptionsEvents::userOptionsChanged, this, &TMainFormArdo::showCommission);
    applyAccessLevels();
    // showEvent switches to the client mode on the first display, once a client window has been
    // given.
    firm::session().activeMode = firm::ActiveMode::None;   // until the window is first shown

    // Centres the frame on the available area of its screen; without a screen it stays where Qt
    // puts it.
    if (const QScreen *s = screen()) {
        const QRect area = s->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

TMainFormArdo::~TMainFormArdo()
{
    // The claim mode is released before the policy window and the policy module are destroyed.
    releaseClaimMode();
    // The policy window goes before the cursors it shows.
    if (m_activeChild == m_policiesChild)
        m_activeChild = nullptr;
    // m_activeChild was cleared above when it pointed here, so no later code is left holding the
    // deleted window.
    delete m_policiesChild;
    m_policiesChild = nullptr;
    m_policyModule.reset();
}

void TMainFormArdo::connectCommands()
{
    // There is no null check: each name passed must be an action of the menu tree, or the call
    // dereferences a null pointer.
    const auto wire = [this](const char *name, void (TMainFormArdo::*handler)()) {
        QAction *a = action(QString::fromLatin1(name));
        a->setEnabled(true);
        connect(a, &QAction::triggered, this, handler);
    };
    wire("quit", &TMainFormArdo::quit);
    wire("changeUser", &TMainFormArdo::changeUser);
    wire("manageAccounts", &TMainFormArdo::manageAccounts);
    wire("changeWelcomeMessage", &TMainFormArdo::changeWelcomeMessage);
    wire("about", &TMainFormArdo::showAbout);
    // The toolbar button runs the same changeUser as the menu entry.
    connect(action(QStringLiteral("ButtonChgtUtil")), &QAction::triggered, this, &TMainFormArdo::changeUser);

    // Commands whose dialogs check the user's rights themselves.
    const auto command = [this](const char *name, std::function<void()> run) {
        QAction *a = action(QString::fromLatin1(name));
        a->setEnabled(true);
        // The run is copied into the connection. A store::StoreError becomes a critical box titled
        // kTitle; any other exception passes through.
        connect(a, &QAction::triggered, this, [this, run] {
            try {
                run();
            } catch (const store::StoreError &e) {
                QMessageBox::critical(this, kTitle, e.text());
            }
        });
    };
    command("options", [this] { showOptionsDialog(m_db, this); });
    command("paymentTolerance", [this] { editPaymentTolerance(m_db, this); });
    command("policyLabels", [this] { showPolicyLabelsDialog(m_db, this); });
    command("clientTitles", [this] { reference::showClientTitles(m_db, this); });
    command("productFamilies", [this] { reference::showProductFamilies(m_db, this); });
    command("companyContacts", [this] { reference::showCompanyContacts(m_db, this); });
    command("products", [this] { reference::showProducts(m_db, this); });
    command("miscCodes", [this] { reference::showMiscCodes(m_db, this); });
    command("introducers", [this] { reference::showIntroducers(m_db, this); });
    command("firmParameters", [this] { reference::showFirmParameters(m_db, this); });
    // A double click in the list shows that policy in the policy window; "Imprimer..."
    // previews the list for the days chosen.
    command("policiesWithoutReceipt", [this] {
        // The policies-without-receipt list gets two callbacks. A double click goes through
        // showPolicy, which changes to the policy mode. Printing previews the list for the chosen
        // number of days.
        policies::ui::showNewPoliciesWithoutReceipt(
            m_db, this, [this](const QString &policy) { showPolicy(policy); },
            [this](int days) { policies::printNoReceiptList(m_db, this, days); });
    });
    command("accountView", [this] { receipts::openAccountView(m_db, this); });
    command("journalPrinting", [this] { ledger::openJournalPrinting(m_db, this); });
    command("sheetPrinterSetup", [this] { printing::showPrinterSetup(this); });
    command("pollicitations", [this] { policies::ui::showPollicitations(m_db, this); });
    command("familyDefaultGuarantees", [this] { policies::ui::showFamilyDefaultGuarantees(m_db, this); });
    command("bankJournal", [this] { ledger::ui::openJournal(m_db, ledger::JournalKind::Bank, this); });
    command("cashJournal", [this] { ledger::ui::openJournal(m_db, ledger::JournalKind::Cash, this); });
    command("odJournal", [this] { ledger::ui::openJournal(m_db, ledger::JournalKind::Miscellaneous, this); });
    command("salesJournal", [this] { ledger::ui::openJournal(m_db, ledger::JournalKind::Sales, this); });
    command("checkBooks", [this] { checkBooks(); });
    command("reportGenerator", [this] { startReportGenerator(); });
    connectTermCommands(*this);
    connectNoticeCommands(*this);
    connectLetterCommands(*this);
    connectPrintCommands(*this);
    connectMaintenanceCommands(*this);
    connectStatementCommands(*this);
    connectLedgerCommands(*this);
    connectBackupCommands(*this);
    connectArchiveCommands(*this);
    // Only the connection is made here; whether the entry is enabled is decided by updateToolBar.
    connect(action(QStringLiteral("migratePolicy")), &QAction::triggered, this, &TMainFormArdo::migratePolicy);
    // The migration acts on the policy in front, for a user who may write policies.
    connect(menu(QStringLiteral("Outils")), &QMenu::aboutToShow, this, &TMainFormArdo::updateToolBar);
    // The archive entry names the record kind in front, and only clients and policies.
    connect(menu(QStringLiteral("Archives")), &QMenu::aboutToShow, this, [this] {
        QAction *archive = action(QStringLiteral("archiveCurrent"));
        const firm::ActiveMode mode = firm::session().activeMode;
        // Set each time the menu opens, so the entry follows the mode in front at that moment; it
        // is hidden in the claims and detail modes.
        archive->setVisible(mode == firm::ActiveMode::Clients || mode == firm::ActiveMode::Policies);
        archive->setText(mode == firm::ActiveMode::Policies ? QStringLiteral("&Archiver la Police actuelle")
                                   : QStringLiteral("&Archiver le Client actuel"));
    });
    command("bankJournalSettings", [this] {
        // Unlike the dialogs above, this one is guarded here: accounting write rights are checked
        // before the dialog is built.
        if (!firm::session().currentUser.canWriteAccounting()) {
            QMessageBox::warning(this, kTitle, QStringLiteral("Accès à la comptabilité interdit."));
            return;
        }
        ledger::ui::TModifJournauxBanqueDlg dialog(m_db, this);
        dialog.exec();
    });
    // The numbering mode is written at once; the checks then show what the table holds.
    for (const bool firstFree : {false, true})
        command(firstFree ? "clientNumberFirstFree" : "clientNumberAutoIncrement", [this, firstFree] {
            // If the write fails, the checks are reloaded from the table and the exception
            // rethrown to the command wrapper, which shows a StoreError.
            try {
                clients::setFirstFreeNumbering(m_db, firstFree);
            } catch (...) {
                loadClientNumberingMode();
                throw;
            }
            // After a success the checks still come from the table rather than from the entry
            // clicked, so they show the mode the table actually holds.
            loadClientNumberingMode();
        });
}

QAction *TMainFormArdo::action(const QString &objectName) const
{
    // A name that is not in the map gives a null pointer.
    return m_actions.value(objectName);
}

QMenu *TMainFormArdo::menu(const QString &objectName) const
{
    return m_menus.value(objectName);
}

UserAccessActions TMainFormArdo::userAccessActions()
{
    // Built afresh on each call. Every callback captures this, so the set must not outlive the
    // main window.
    UserAccessActions a;
    // Each of these names must be an action in the map; there is no null check.
    a.enableAdministratorMenus = [this](bool enabled) {
        for (const char *name : {"Administration", "ListesEtCodes", "Archives", "Compta"})
            action(QString::fromLatin1(name))->setEnabled(enabled);
    };
    // The colours, and with them the user's options (the policy window's commission).
    a.applyColourScheme = [this] { applyUserColourScheme(m_db); };
    // The record windows read the session's user themselves: one call serves both ways.
    const auto clientWindow = [this] {
        if (m_clientsChild)
            m_clientsChild->applyAccess();
        for (ModeWindow *child : std::as_const(m_detailChildren))
            child->applyAccess();
    };
    // Both callbacks are the same lambda: applyAccess on each window reads the session's user
    // itself.
    a.makeClientWindowsReadOnly = clientWindow;
    a.makeClientWindowEditable = clientWindow;
    // The flag is ignored for the same reason: both policy and claim windows reapply the session
    // user's access.
    a.setPolicyWindowReadOnly = [this](bool) {
        if (m_policiesChild)
            m_policiesChild->applyAccess();
        if (m_claimsChild)
            m_claimsChild->applyAccess();
    };
    a.enableAccountingMenus = [this](bool enabled) {
        for (const char *name : {"Compta", "policyListsMenu", "receiptListsMenu", "otherListsMenu"})
            action(QString::fromLatin1(name))->setEnabled(enabled);
    };
    a.refreshClientScreens = [this] {
        ModeWindow *child = m_activeChild;
        store::Table *table = child ? child->mainTable() : nullptr;
        // Nothing is refreshed when there is no open main table, or when the pending entries could
        // not be written.
        if (!table || !table->isOpen() || !controls::writePendingEntries(child))
            return;
        try {
            table->refresh();
            child->update();
        } catch (const store::StoreError &e) {
            QMessageBox::critical(this, kTitle, e.text());
        }
    };
    return a;
}

void TMainFormArdo::applyAccessLevels(AccessMoment moment)
{
    // The toolbar follows because Insérer, Supprimer and migration depend on the user's rights.
    applyUserAccess(firm::session().currentUser, userAccessActions(), moment);
    updateToolBar();
}

void TMainFormArdo::showCommission(const firm::UserOptions &options)
{
    // qobject_cast gives null both for a missing policy window and for one of another class, so
    // the call is skipped in either case.
    if (auto *policies = qobject_cast<policies::ui::TMDIChildPolices *>(m_policiesChild))
        policies->setCommissionAlwaysVisible(options.commissionVisible);
}

void TMainFormArdo::setActiveChildCaption(const QString &caption)
{
    // Example: caption "Clients" gives "Ardane - [Clients]", and an empty caption gives just
    // "Ardane".
    setWindowTitle(caption.isEmpty() ? kTitle
                                     : kTitle + QStringLiteral(" - [") + caption + QLatin1Char(']'));
}

void TMainFormArdo::setClientNumberingChecked(bool firstFreeNumber)
{
    // The two entries are kept mutually exclusive here: exactly one of them is checked.
    action(QStringLiteral("clientNumberFirstFree"))->setChecked(firstFreeNumber);
    action(QStringLiteral("clientNumberAutoIncrement"))->setChecked(!firstFreeNumber);
}

void TMainFormArdo::loadClientNumberingMode()
{
    setClientNumberingChecked(clients::isFirstFreeNumbering(m_db));
}

void TMainFormArdo::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Only the first display does the work below; later shows, such as after a minimise, do
    // nothing.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    try {
        loadClientNumberingMode();
    } catch (const store::StoreError &e) {
        QMessageBox::critical(this, kTitle, e.text());
    }
    // If the client module arrives only after this point, setClientModule brings the client mode
    // in front itself.
    if (m_clientsChild)
        changeMode(firm::ActiveMode::Clients);
}

void TMainFormArdo::closeEvent(QCloseEvent *event)
{
    // The entry being typed and the record of the page in front are written first.
    if (m_activeChild)
        leaveChild(m_activeChild);
    // leaveChild has already run when closeQuery is asked. A false answer keeps the window open,
    // while an unset closeQuery lets it close.
    if (closeQuery && !closeQuery()) {
        event->ignore();
        return;
    }
    event->accept();
}

void TMainFormArdo::quit()
{
    // Going through close() means closeEvent, and with it closeQuery, decides whether the program
    // ends.
    close();  // through closeEvent, hence closeQuery
}

void TMainFormArdo::changeUser()
{
    if (!onChangeUser)
        return;
    // A copy of the user, so that the comparison after the dialog detects whether a login actually
    // happened.
    const firm::CurrentUser before = firm::session().currentUser;
    onChangeUser();
    // Cancelled, or ended by three failures: the user and everything on screen stay.
    if (firm::session().currentUser == before)
        return;
    // Rights are reapplied only after a real change of user. ChangeOfUser tells applyUserAccess
    // which moment this is.
    applyAccessLevels(AccessMoment::ChangeOfUser);
    // A new user without access to the policies does not keep a policy in front.
    if ((firm::session().activeMode == firm::ActiveMode::Policies
         || firm::session().activeMode == firm::ActiveMode::Claims)
        && firm::session().currentUser.policies == firm::AccessLevel::None)
        changeMode(firm::ActiveMode::Clients);
    updateToolBar();
}

void TMainFormArdo::manageAccounts()
{
    // Checked here too: the menu is not the only way to trigger an action.
    if (!firm::session().currentUser.administrator || !onManageAccounts)
        return;
    onManageAccounts();
}

void TMainFormArdo::changeWelcomeMessage()
{
    if (!firm::session().currentUser.administrator || !onChangeWelcomeMessage)
        return;
    onChangeWelcomeMessage();
}

void TMainFormArdo::startReportGenerator()
{
    // The report generator is a program of its own, beside this one; it takes no argument.
    const QString folder = firm::session().programFolder.isEmpty() ? QCoreApplication::applicationDirPath()
                                                                   : firm::session().programFolder;
    // The folder is the session's programFolder, or the executable's own folder when that is
    // empty. The box appears if the file is not executable or cannot be started detached.
    const QString program = QDir(folder).filePath(QStringLiteral("quarvel"));
    if (!QFileInfo(program).isExecutable() || !QProcess::startDetached(program, {})) {
        QMessageBox box(QMessageBox::Critical, kTitle, QStringLiteral("Module non-installé"), QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("moduleMissingBox"));
        box.exec();
    }
}

void TMainFormArdo::checkBooks()
{
    if (!firm::session().currentUser.canReadAccounting()) {
        QMessageBox::warning(this, kTitle, QStringLiteral("Accès à la comptabilité interdit."));
        return;
    }
    // The wait cursor covers the check. It is restored on an exception before rethrowing, so it
    // cannot stay stuck.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QStringList faults;
    try {
        faults = ledger::checkBooks(m_db);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    // No faults gives an Information box with the balanced message. Otherwise a Warning gives the
    // count, for example "3 anomalie(s) dans la comptabilité." with the three faults one per line
    // in the details.
    QMessageBox box(faults.isEmpty() ? QMessageBox::Information : QMessageBox::Warning,
                    QStringLiteral("Vérifier la comptabilité"),
                    faults.isEmpty() ? QStringLiteral("La comptabilité est équilibrée : chaque écriture balance et "
                                                      "chaque compte égale la somme de ses lignes.")
                                     : QStringLiteral("%1 anomalie(s) dans la comptabilité.").arg(faults.size()),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("checkBooksBox"));
    if (!faults.isEmpty())
        box.setDetailedText(faults.join(QLatin1Char('\n')));
    box.exec();
}

void TMainFormArdo::showAbout()
{
    // ARDANE_VERSION must be defined at build time as a string literal, since QStringLiteral needs
    // a literal.
    QMessageBox box(QMessageBox::Information, QStringLiteral("A propos de Ardane"),
                    QStringLiteral("Ardane\nVersion %1\n\nGestion de cabinet de courtage "
                                   "en assurances")
                        .arg(QStringLiteral(ARDANE_VERSION)),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("aboutBox"));
    box.exec();
}

// ---------------------------------------------------------------------------------------
// Toolbar, modes and record windows

QAction *TMainFormArdo::addToolAction(const QString &name, const QString &caption, const QString &hint)
{
    // Toolbar buttons go into m_actions like the menu entries, so action() finds both; the tooltip
    // and the status tip share one hint.
    auto *a = new QAction(caption, this);
    a->setObjectName(name);
    a->setToolTip(hint);
    a->setStatusTip(hint);
    m_toolBar->addAction(a);
    m_actions.insert(name, a);
    return a;
}

void TMainFormArdo::buildToolBar()
{
    m_toolBar = addToolBar(QStringLiteral("Barre d'outils"));
    m_toolBar->setObjectName(QStringLiteral("ToolBar"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // Every button must fit the fixed 800-pixel frame.
    m_toolBar->setStyleSheet(QStringLiteral("QToolButton { padding-left: 0px; padding-right: 0px; margin: 0px; }"
                                            " QToolBar::separator { width: 4px; }"));
    m_toolBar->layout()->setSpacing(0);
    // The font is one point smaller when above 8 points: a 9-point font becomes 8, while an
    // 8-point font stays as it is.
    QFont toolFont = m_toolBar->font();
    if (toolFont.pointSizeF() > 8)
        toolFont.setPointSizeF(toolFont.pointSizeF() - 1);
    m_toolBar->setFont(toolFont);

    // Going back is not offered: the button stays disabled.
    addToolAction(QStringLiteral("ButtonRetour"), QStringLiteral("Retour"),
                  QStringLiteral("Retour à la fiche précédente"))->setEnabled(false);
    m_toolBar->addSeparator();

    const struct {
        const char *name;
        const char *caption;
        const char *hint;
        ModeWindow::Move move;
    } moves[] = {
        {"NavFirst", "|<", "Premier enregistrement", ModeWindow::Move::First},
        {"NavPrior", "<", "Enregistrement précédent", ModeWindow::Move::Prior},
        {"NavNext", ">", "Enregistrement suivant", ModeWindow::Move::Next},
        {"NavLast", ">|", "Dernier enregistrement", ModeWindow::Move::Last},
    };
    // Each navigation button calls navigate with its own Move, copied into the lambda.
    for (const auto &m : moves) {
        QAction *a = addToolAction(QString::fromLatin1(m.name), QString::fromUtf8(m.caption), QString::fromUtf8(m.hint));
        const ModeWindow::Move move = m.move;
        connect(a, &QAction::triggered, this, [this, move] { navigate(move); });
    }
    m_toolBar->addSeparator();

    m_searchEdit = new QLineEdit(m_toolBar);
    m_searchEdit->setObjectName(QStringLiteral("EditRechSimple"));
    m_searchEdit->setFixedWidth(74);
    m_toolBar->addWidget(m_searchEdit);
    m_searchFieldBox = new QComboBox(m_toolBar);
    m_searchFieldBox->setObjectName(QStringLiteral("ComboBoxChpsRechSimple"));
    // With NoInsert, a field typed by hand is never added to the list; applySearchFieldRule
    // decides whether it is kept.
    m_searchFieldBox->setEditable(true);
    m_searchFieldBox->setInsertPolicy(QComboBox::NoInsert);
    m_searchFieldBox->setFixedWidth(94);
    // The filter is installed on both the box and its line edit, so eventFilter sees a focus loss
    // from either.
    m_searchFieldBox->installEventFilter(this);
    m_searchFieldBox->lineEdit()->installEventFilter(this);
    m_toolBar->addWidget(m_searchFieldBox);
    m_searchButton = new QPushButton(QStringLiteral("Rech."), m_toolBar);
    m_searchButton->setObjectName(QStringLiteral("ButtonRechSimple"));
    m_searchButton->setToolTip(QStringLiteral("Recherche simple"));
    m_searchButton->setStatusTip(QStringLiteral("Recherche simple"));
    m_searchButton->setDefault(true);
    m_searchButton->setFixedWidth(48);
    m_searchButton->setEnabled(false);
    m_toolBar->addWidget(m_searchButton);
    // The button is enabled by any non-empty text. Blanks alone enable it, but simpleSearch trims
    // them and returns false.
    connect(m_searchEdit, &QLineEdit::textChanged, this,
            [this](const QString &text) { m_searchButton->setEnabled(!text.isEmpty()); });
    // Enter searches only while the button is enabled, so an empty box does nothing.
    connect(m_searchEdit, &QLineEdit::returnPressed, this, [this] {
        if (m_searchButton->isEnabled())
            simpleSearch();
    });
    connect(m_searchButton, &QPushButton::clicked, this, [this] { simpleSearch(); });
    // Choosing a field from the list stores it on the active window, so each window keeps its own
    // search field.
    connect(m_searchFieldBox, &QComboBox::activated, this, [this](int index) {
        if (m_activeChild && index >= 0)
            m_activeChild->searchField = m_searchFieldBox->itemText(index);
    });
    // The advanced search arrives with its dialog.
    addToolAction(QStringLiteral("ButtonRechAv"), QStringLiteral("Rech. av."),
                  QStringLiteral("Recherche avancée"))->setEnabled(false);
    m_toolBar->addSeparator();

    // The mode buttons only ask changeMode; any refusal for rights or a missing window happens
    // there.
    connect(addToolAction(QStringLiteral("ButtonClients"), QStringLiteral("Clients"),
                          QStringLiteral("Accéder à la fiche Clients")),
            &QAction::triggered, this, [this] { changeMode(firm::ActiveMode::Clients); });
    connect(addToolAction(QStringLiteral("ButtonPolices"), QStringLiteral("Polices"),
                          QStringLiteral("Accéder à la fiche Police")),
            &QAction::triggered, this, [this] { changeMode(firm::ActiveMode::Policies); });
    addToolAction(QStringLiteral("ButtonChgtUtil"), QStringLiteral("Chgt utilis."),
                  QStringLiteral("Changer d'utilisateur"));
    m_toolBar->addSeparator();
    connect(addToolAction(QStringLiteral("ButtonInserer"), QStringLiteral("Insérer"),
                          QStringLiteral("Insérer un enregistrement")),
            &QAction::triggered, this, &TMainFormArdo::insertRecord);
    // Supprimer is connected when the detail modes are added, and enabled by updateToolBar.
    addToolAction(QStringLiteral("ButtonSupprimer"), QStringLiteral("Supprimer"),
                  QStringLiteral("Supprimer l'enregistrement"));
    // Gives the starting state: no active window, so navigation and Insérer are disabled.
    updateToolBar();
}

void TMainFormArdo::updateToolBar()
{
    // Navigation depends only on the front window having a main table, open or not; navigate
    // checks isOpen itself.
    store::Table *table = m_activeChild ? m_activeChild->mainTable() : nullptr;
    for (const char *name : {"NavFirst", "NavPrior", "NavNext", "NavLast"})
        action(QString::fromLatin1(name))->setEnabled(table != nullptr);
    const firm::CurrentUser &user = firm::session().currentUser;
    // Each test also requires a non-null active window, so a missing client or policy window never
    // matches a null m_activeChild.
    const bool clientsMode = m_activeChild && m_activeChild == m_clientsChild;
    const bool policiesMode = m_activeChild && m_activeChild == m_policiesChild;
    action(QStringLiteral("ButtonClients"))->setEnabled(m_clientsChild != nullptr);
    action(QStringLiteral("ButtonPolices"))->setEnabled(m_policiesChild != nullptr);
    // Example: a user who may write clients but not policies gets Insérer in the client mode and
    // loses it in the policy mode.
    action(QStringLiteral("ButtonInserer"))->setEnabled((clientsMode && user.canWriteClients())
                                                        || (policiesMode && user.canWritePolicies()));
    action(QStringLiteral("migratePolicy"))->setEnabled(policiesMode && user.canWritePolicies());
    // Deleting a client or a policy moves it out to the archives; in the banks mode it
    // deletes the current account.
    action(QStringLiteral("ButtonSupprimer"))->setEnabled(
        (m_activeChild && m_activeChild->mode() == firm::ActiveMode::Banks && user.canWriteClients())
        || (clientsMode && user.canWriteClients()) || (policiesMode && user.canWritePolicies()));
    // The advanced search button is enabled whenever any record window is in front.
    action(QStringLiteral("ButtonRechAv"))->setEnabled(m_activeChild != nullptr);
}

void TMainFormArdo::setClientModule(clients::TDataModuleClients &module)
{
    m_clientModule = &module;
    m_clientsChild = new TMDIChildClients(module, m_pages);
    addChild(m_clientsChild);
    addDetailModes(module);

    // The policy window over the policy file's cursors; without them the policy mode is
    // not offered, and the client window still works.
    try {
        // The module is handed to m_policyModule only after open() succeeds. On a StoreError the
        // unique_ptr destroys it, and m_policiesChild stays null, so the policy mode and its
        // button stay off.
        auto policyModule = std::make_unique<policies::TDataModulePolices>(m_db);
        policyModule->open();
        m_policyModule = std::move(policyModule);
        m_policiesChild = new policies::ui::TMDIChildPolices(*m_policyModule, m_pages);
        addChild(m_policiesChild);
        wirePolicyPages(*this);
        showCommission(firm::readUserOptions(m_db, firm::session().currentUser.userNumber));
    } catch (const store::StoreError &e) {
        QMessageBox::critical(this, kTitle, e.text());
    }
    // The claim mode and the client pages are set up whether or not the policy module opened.
    addClaimMode();
    wireClientPages(*this);
    updateToolBar();
    if (m_shownOnce)   // given after the first display: the client mode comes in front now
        changeMode(firm::ActiveMode::Clients);
}

void TMainFormArdo::releaseClientModule()
{
    // Leaving first writes any pending entry before the windows and cursors are destroyed.
    if (m_activeChild)
        leaveChild(m_activeChild);
    m_activeChild = nullptr;
    // The empty page is brought in front before the record windows it could be showing are
    // deleted.
    m_pages->setCurrentIndex(0);
    releaseDetailModes();
    releaseClaimMode();
    // The windows are deleted before the policy module is closed, so no window outlives the
    // cursors it shows.
    delete m_clientsChild;
    delete m_policiesChild;
    m_clientsChild = nullptr;
    m_policiesChild = nullptr;
    m_clientModule = nullptr;
    if (m_policyModule) {
        // A failed close is swallowed; the module is reset afterwards either way.
        try {
            m_policyModule->close();
        } catch (const store::StoreError &) {
            // Nothing is left to save: the pending entries were written above.
        }
        m_policyModule.reset();
    }
    setActiveChildCaption({});
    updateToolBar();
}

void TMainFormArdo::addChild(ModeWindow *child)
{
    m_pages->addWidget(child);
    connect(child, &ModeWindow::moveRequested, this, [this](ModeWindow::Move move) { navigate(move); });
}

bool TMainFormArdo::changeMode(firm::ActiveMode mode)
{
    if (m_activeChild && m_activeChild->mode() == mode)
        return true;
    // Clients, policies and claims have their own windows; every other mode is looked up among the
    // detail windows, and an unknown mode gives null.
    ModeWindow *target = mode == firm::ActiveMode::Clients    ? static_cast<ModeWindow *>(m_clientsChild)
                        : mode == firm::ActiveMode::Policies ? m_policiesChild
                        : mode == firm::ActiveMode::Claims   ? m_claimsChild
                                                             : detailChild(mode);
    if (!target)
        return false;
    // A user with no policy access is refused here with a message; the mode and the window in
    // front stay as they were.
    if (mode == firm::ActiveMode::Policies && firm::session().currentUser.policies == firm::AccessLevel::None) {
        QMessageBox::critical(this, kTitle, QStringLiteral("Accès au fichier polices interdit."));
        return false;
    }
    if (mode == firm::ActiveMode::Claims && !mayEnterClaimMode())
        return false;
    // m_activeChild still points at the old window while the mode is entered. enterClientMode and
    // enterPolicyMode rely on that to know the mode they come from.
    if (m_activeChild)
        leaveChild(m_activeChild);
    // Detail modes go through enterDetailMode, which positions the client table first and then
    // enters the detail window.
    if (mode == firm::ActiveMode::Clients)
        enterClientMode();
    else if (mode == firm::ActiveMode::Policies)
        enterPolicyMode();
    else if (mode == firm::ActiveMode::Claims)
        enterClaimMode();
    else
        enterDetailMode(target);
    // The search fields and sort menu are set up before activation, which sets the index,
    // refreshes the table and changes m_activeChild.
    showChild(target);
    activateChild(target);
    // Recorded only after the switch has succeeded; every refusal above returns before this line.
    firm::session().activeMode = mode;
    updateToolBar();
    return true;
}

// From the policy window, the client window comes back on the client of the policy
// shown; in the client mode the client's policy list follows the client window.
void TMainFormArdo::enterClientMode()
{
    if (!m_clientModule)
        return;
    try {
        store::Table &clients = m_clientModule->clients();
        // Only when coming from the policy window is the client table moved, to the NUM_CLIENT of
        // the policy shown.
        if (m_policyModule && m_activeChild == m_policiesChild) {
            store::Table &policy = m_policyModule->polices();
            if (policy.isOpen() && !policy.isEmpty() && clients.isOpen())
                clients.locate(QStringLiteral("NUM_CLIENT"), policy.value(QStringLiteral("NUM_CLIENT")));
        }
        if (m_policyModule)
            m_policyModule->followClients(clients);
    } catch (const store::StoreError &e) {
        QMessageBox::critical(this, kTitle, e.text());
    }
}

// The policy window opens on the client window's client's policy; for a client without
// policy, on an empty policy window of that client (never on another client's policy).
void TMainFormArdo::enterPolicyMode()
{
    if (!m_policyModule)
        return;
    try {
        QString number;
        int clientWithoutPolicy = 0;
        store::Table &clientPolicies = m_policyModule->clientPolicies();
        // The client's current policy is taken only when coming from the client window, with the
        // list open and not mastered by the policy table itself.
        if (m_activeChild == m_clientsChild && clientPolicies.isOpen() && clientPolicies.master() != &m_policyModule->polices()) {
            if (!clientPolicies.isEmpty())
                number = clientPolicies.text(QStringLiteral("NUM_POLICE"));
            else if (store::Table &clients = m_clientModule->clients(); clients.isOpen() && !clients.isEmpty())
                clientWithoutPolicy = clients.integer(QStringLiteral("NUM_CLIENT"));
        }
        // The policy module is set to follow the policy's client before a policy or an empty
        // window is shown. Example: client 120 with no policy leads to
        // showClientWithoutPolicy(120).
        m_policyModule->followPolicyClient();
        if (!number.isEmpty())
            m_policyModule->showPolicy(number);
        else if (clientWithoutPolicy > 0)
            m_policyModule->showClientWithoutPolicy(clientWithoutPolicy);
    } catch (const store::StoreError &e) {
        QMessageBox::critical(this, kTitle, e.text());
    }
}

// Also used before a new mode, an insertion, a migration and the window's close; the pending
// entries' result is not checked here.
void TMainFormArdo::leaveChild(ModeWindow *child)
{
    // The entry being typed is written, and the row it belongs to posted.
    if (QWidget *focus = QApplication::focusWidget(); focus && child->isAncestorOf(focus))
        child->setFocus(Qt::OtherFocusReason);
    // Moving the focus to the window first makes the control being edited give it up, so its entry
    // counts as pending.
    controls::writePendingEntries(child);
    leaveDetailMode(child);
    store::Table *table = child->mainTable();
    if (!table || !table->isOpen())
        return;
    try {
        table->checkBrowse();
    } catch (const store::StoreError &e) {
        QMessageBox::critical(this, kTitle, e.text());
    }
}

void TMainFormArdo::showChild(ModeWindow *child)
{
    m_searchEdit->clear();
    m_searchFieldBox->clear();
    // The field box shows the new window's fields. findText gives -1 for a field no longer
    // offered, which leaves nothing selected.
    m_searchFieldBox->addItems(child->searchFields);
    m_searchFieldBox->setCurrentIndex(m_searchFieldBox->findText(child->searchField));
    rebuildSortMenu(child);
}

void TMainFormArdo::activateChild(ModeWindow *child)
{
    m_pages->setCurrentWidget(child);
    m_activeChild = child;
    // The index is changed only when it differs, compared case-insensitively. Example: the order
    // "NOM" and "PRENOM" joins to "NOM;PRENOM", which matches "nom;prenom", so the index is kept;
    // the table is refreshed either way.
    if (store::Table *table = child->mainTable(); table && table->isOpen()) {
        try {
            if (table->orderFields().join(QLatin1Char(';')).compare(child->indexFields, Qt::CaseInsensitive) != 0)
                table->setIndexName(child->indexFields);
            table->refresh();
        } catch (const store::StoreError &e) {
            QMessageBox::critical(this, kTitle, e.text());
        }
    }
    setActiveChildCaption(child->caption());
}

void TMainFormArdo::rebuildSortMenu(ModeWindow *child)
{
    QMenu *sortMenu = menu(QStringLiteral("OrdreDeTri"));
    // The menu is rebuilt for each window; the checked entry is the window's currentOrder.
    sortMenu->clear();
    for (const controls::SortOrder &order : child->sortOrders) {
        QAction *entry = sortMenu->addAction(order.caption);
        entry->setCheckable(true);
        entry->setChecked(order.caption == child->currentOrder);
        connect(entry, &QAction::triggered, this, [this, entry] { OnTriClick(entry); });
    }
    // A window with no sort orders leaves the menu disabled, as in the constructor.
    sortMenu->menuAction()->setEnabled(!child->sortOrders.isEmpty());
}

void TMainFormArdo::OnTriClick(QAction *entry)
{
    ModeWindow *child = m_activeChild;
    if (!child)
        return;
    // The text is compared with '&' removed. If two sort orders share a caption, the last one
    // wins.
    const QString caption = entry->text().remove(QLatin1Char('&'));
    QString fields;
    for (const controls::SortOrder &order : child->sortOrders)
        if (order.caption == caption)
            fields = order.indexFields;
    // The checks are made exclusive by hand: only the clicked entry stays checked.
    for (QAction *a : menu(QStringLiteral("OrdreDeTri"))->actions())
        a->setChecked(a == entry);
    // An unknown caption changes only the checks, and the window's order stays as it was.
    if (fields.isEmpty())
        return;
    child->currentOrder = caption;
    child->indexFields = fields;
    store::Table *table = child->mainTable();
    if (!table || !table->isOpen())
        return;
    try {
        // Pending entries are written and the table browsed before the index changes, so the new
        // order sees posted rows.
        controls::writePendingEntries(*table);
        table->checkBrowse();
        table->setIndexName(fields);
    } catch (const store::StoreError &e) {
        QMessageBox::critical(this, kTitle, e.text());
    }
}

bool TMainFormArdo::eventFilter(QObject *watched, QEvent *event)
{
    // Focus lost to the box's own drop-down list is ignored, so opening the list does not reset a
    // field being typed.
    if (event->type() == QEvent::FocusOut
        && (watched == m_searchFieldBox || watched == m_searchFieldBox->lineEdit())
        && static_cast<QFocusEvent *>(event)->reason() != Qt::PopupFocusReason)
        applySearchFieldRule();
    return QMainWindow::eventFilter(watched, event);
}

// A field typed by hand that the window does not offer goes back to the one chosen last.
void TMainFormArdo::applySearchFieldRule()
{
    if (!m_activeChild)
        return;
    const QString text = m_searchFieldBox->currentText();
    // Example: typing "Nom" when only "Nom client" is offered resets the box to the window's last
    // chosen field.
    if (m_activeChild->searchFields.contains(text)) {
        m_activeChild->searchField = text;
        return;
    }
    m_searchFieldBox->setCurrentIndex(m_searchFieldBox->findText(m_activeChild->searchField));
    m_searchFieldBox->setEditText(m_activeChild->searchField);
}

bool TMainFormArdo::navigate(ModeWindow::Move move)
{
    ModeWindow *child = m_activeChild;
    store::Table *table = child ? child->mainTable() : nullptr;
    if (!table || !table->isOpen())
        return false;
    // The control being typed in gives up the focus, so that its entry is written.
    if (QWidget *focus = QApplication::focusWidget(); focus && focus != child && child->isAncestorOf(focus))
        child->setFocus(Qt::OtherFocusReason);
    // When the entries cannot be written, the move is abandoned and the cursor stays on the
    // current row.
    if (!controls::writePendingEntries(child))
        return false;
    try {
        // Refreshing just before the move lets the navigation take in rows changed by other copies
        // of the program.
        table->refresh();   // what other copies changed meanwhile
        bool moved = false;
        switch (move) {
        case ModeWindow::Move::First: moved = table->first(); break;
        case ModeWindow::Move::Prior: moved = table->prior(); break;
        case ModeWindow::Move::Next: moved = table->next(); break;
        case ModeWindow::Move::Last: moved = table->last(); break;
        }
        child->update();
        return moved;
    } catch (const store::StoreError &e) {
        QMessageBox::critical(this, kTitle, e.text());
        return false;
    }
}

bool TMainFormArdo::simpleSearch()
{
    ModeWindow *child = m_activeChild;
    store::Table *table = child ? child->mainTable() : nullptr;
    const QString text = m_searchEdit->text().trimmed();
    if (!table || !table->isOpen() || text.isEmpty())
        return false;
    applySearchFieldRule();
    try {
        controls::writePendingEntries(*table);
        table->checkBrowse();
        if (child == m_policiesChild)
            return simplePolicySearch(text);
        if (child == m_claimsChild)
            return simpleClaimSearch(text);
        // Every other window searches the clients.
        bool found = false;
        // A name search first switches to the name order. The locate is case-insensitive with a
        // partial key. If nothing is found, the order from before the search is restored.
        if (child->searchField == QLatin1String("Nom client")) {
            // The first of the name order, which stays when something is found.
            const QString before = child->currentOrder;
            checkSortEntry(QStringLiteral("Nom client"));
            found = table->locate(QStringLiteral("NOM"), text,
                                  store::Table::LocateOptions(store::Table::CaseInsensitive) | store::Table::PartialKey);
            if (!found)
                checkSortEntry(before);
        } else if (child->searchField == QStringLiteral("N° client")) {
            // A client number that does not parse as an integer returns false with no message and
            // no clientSearchFailed.
            bool ok = false;
            const int number = text.toInt(&ok);
            if (!ok)
                return false;   // letters in a number: nothing happens
            found = table->locate(QStringLiteral("NUM_CLIENT"), number);
            if (found)
                checkSortEntry(QStringLiteral("N° client"));
        } else if (child->searchField == QStringLiteral("N° police") || child->searchField == QLatin1String("Risque")) {
            // Searching by policy number or risk finds the client of the nearest policy, and then
            // that client in the client table.
            const std::optional<int> client = policies::clientOfNearestPolicy(
                m_db,
                child->searchField == QLatin1String("Risque") ? policies::PolicySearchField::Risk
                                                               : policies::PolicySearchField::Number,
                text);
            found = client && table->locate(QStringLiteral("NUM_CLIENT"), *client);
        } else {
            return false;
        }
        // Every failure of the three searches above ends in clientSearchFailed, whose result is
        // returned.
        return found || clientSearchFailed(text, child->searchField);
    } catch (const store::StoreError &e) {
        QMessageBox::critical(this, kTitle, e.text());
    }
    return false;
}

// The field searched becomes the order, so that the navigator goes on from the policy
// found among its neighbours.
bool TMainFormArdo::simplePolicySearch(const QString &text)
{
    ModeWindow *child = m_policiesChild;
    store::Table &policy = *child->mainTable();
    struct Search {
        const char *searchField;
        const char *field;
        const char *order;   // caption of the sort order
    };
    // Each search field is tied to a table column and to the caption of the sort order that the
    // search switches to.
    static const Search searches[] = {{"N° police", "NUM_POLICE", "N° police"},
                                      {"Risque", "RISQUE", "Risque"},
                                      {"Nom client", "NOM", "Nom client"},
                                      {"N° client", "NUM_CLIENT", "N° client"}};
    const Search *search = nullptr;
    for (const Search &s : searches)
        if (child->searchField == QString::fromUtf8(s.searchField))
            search = &s;
    if (!search)
        return false;
    const QString field = QString::fromLatin1(search->field);
    QVariant value = text;
    if (field == QLatin1String("NUM_CLIENT")) {
        bool ok = false;
        value = text.toInt(&ok);
        if (!ok)
            return false;
    }
    const QString caption = QString::fromUtf8(search->order);
    QString indexFields;
    for (const controls::SortOrder &order : child->sortOrders)
        if (order.caption == caption)
            indexFields = order.indexFields;
    // The previous order is kept as field names and rejoined with ';' if the locate fails.
    const QStringList before = policy.orderFields();
    policy.setIndexName(indexFields);
    const store::Table::LocateOptions options =
        field == QLatin1String("NUM_CLIENT")
            ? store::Table::LocateOptions(store::Table::NoOptions)
            : store::Table::LocateOptions(store::Table::CaseInsensitive) | store::Table::PartialKey;
    // NUM_CLIENT needs an integer and an exact match; the other fields are matched
    // case-insensitively on a partial key.
    if (!policy.locate(field, value, options)) {
        policy.setIndexName(before.join(QLatin1Char(';')));
        // With m_silentSearch set, a failed search neither shows a message nor opens the advanced
        // search.
        if (m_silentSearch)
            return false;
        QMessageBox::information(this, kTitle, QStringLiteral("Aucune police trouvée."));
        openAdvancedPolicySearch(child->searchField, text);
        return false;
    }
    // On success the window keeps the search's order, and the sort menu's checks follow it.
    child->currentOrder = caption;
    child->indexFields = indexFields;
    for (QAction *entry : menu(QStringLiteral("OrdreDeTri"))->actions())
        entry->setChecked(entry->text().remove(QLatin1Char('&')) == caption);
    return true;
}

void TMainFormArdo::insertRecord()
{
    // In the policy window, leaveChild writes pending entries before the number of the current
    // policy is read and passed to the creation command.
    if (m_activeChild && m_activeChild == m_policiesChild && m_policyModule) {
        if (!firm::session().currentUser.canWritePolicies())
            return;
        leaveChild(m_activeChild);
        store::Table &policy = m_policyModule->polices();
        QString current;
        try {
            if (policy.isOpen() && !policy.isEmpty())
                current = policy.text(QStringLiteral("NUM_POLICE"));
        } catch (const store::StoreError &e) {
            QMessageBox::critical(this, kTitle, e.text());
            return;
        }
        // The command asks, creates, and makes the new policy current with its flag set
        // (for a client without policy yet: the client of the empty window).
        policies::ui::createPolicyCommand(m_db, policies::ui::CreationOrigin::Toolbar,
                                          m_policyModule->clientWithoutPolicy(), current, m_policyModule.get(), this);
        return;
    }
    if (!m_activeChild || m_activeChild != m_clientsChild || !m_clientModule)
        return;
    if (!firm::session().currentUser.canWriteClients())
        return;
    leaveChild(m_activeChild);
    // The dialogue returns the number of a created client, or reports an existing one through
    // `existing`. Example: created 0 and existing 57 locates client 57; neither positive does
    // nothing.
    int existing = -1;
    const int created = clients::ui::createClientDialogue(m_db, this, &existing);
    const int number = created > 0 ? created : existing;
    if (number <= 0)
        return;
    store::Table &table = m_clientModule->clients();
    try {
        // The refresh comes before the locate, so a row created by the dialogue is in the table.
        table.refresh();
        table.locate(QStringLiteral("NUM_CLIENT"), number);
    } catch (const store::StoreError &e) {
        QMessageBox::critical(this, kTitle, e.text());
    }
}

}  // namespace shell

namespace shell {

void TMainFormArdo::migratePolicy()
{
    if (!m_policyModule || !m_activeChild || m_activeChild != m_policiesChild
        || !firm::session().currentUser.canWritePolicies())
        return;
    // Pending entries are written before the policy's number is read and handed to the migration.
    leaveChild(m_activeChild);
    store::Table &policy = m_policyModule->polices();
    QString number;
    try {
        if (!policy.isOpen() || policy.isEmpty())
            return;
        number = policy.text(QStringLiteral("NUM_POLICE"));
    } catch (const store::StoreError &e) {
        QMessageBox::critical(this, kTitle, e.text());
        return;
    }
    // An empty result means no migration took place, and the policy window is left as it is.
    if (policies::ui::migratePolicyCommand(m_db, number, this).isEmpty())
        return;
    // The number now names the copy that belongs to the new client.
    try {
        m_policyModule->showPolicy(number);
    } catch (const store::StoreError &e) {
        QMessageBox::critical(this, kTitle, e.text());
    }
}

void TMainFormArdo::showPolicy(const QString &policyNumber)
{
    // changeMode can refuse, for missing rights or a missing window, and then nothing is shown.
    if (!m_policyModule || !changeMode(firm::ActiveMode::Policies))
        return;
    if (!m_policyModule->showPolicy(policyNumber))
        QMessageBox::information(this, kTitle, QStringLiteral("Police %1 non trouvée.").arg(policyNumber));
}

}  // namespace shell
