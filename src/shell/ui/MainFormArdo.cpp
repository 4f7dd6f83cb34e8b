#include "shell/ui/MainFormArdo.h"

#include "shell/Session.h"
#include "shell/ui/MenuTree.h"
#include "shell/ui/OptionsDlg.h"
#include "clients/RoutinesClients.h"
#include "policies/ui/GarDefFamProdDlg.h"
#include "policies/ui/PolSansQuittDlg.h"
#include "policies/ui/PollicitationDlg.h"
#include "reference/ui/ListDialogs.h"
#include "store/Database.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>

namespace shell {

namespace {

const QString kTitle = QStringLiteral("Ardane");

}  // namespace

TMainFormArdo::TMainFormArdo(store::Database &db, QWidget *parent)
    : QMainWindow(parent), m_db(db)
{
    setObjectName(QStringLiteral("MainFormArdo"));
    setWindowTitle(kTitle);
    // A fixed frame: title, system menu, minimise and close boxes, no resizing.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(800, 599);

    BuiltMenus built = buildMenus(menuBar(), mainMenuEntries());
    m_menus = built.menus;
    m_actions = built.actions;

    // The sort orders come with the record window in front; until then there is none.
    menu(QStringLiteral("OrdreDeTri"))->menuAction()->setEnabled(false);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("pages"));
    auto *emptyPage = new QWidget(m_pages);
    emptyPage->setObjectName(QStringLiteral("emptyPage"));
    m_pages->addWidget(emptyPage);
    setCentralWidget(m_pages);

    statusBar()->setObjectName(QStringLiteral("statusBar"));
    statusBar()->setSizeGripEnabled(false);  // the frame has a fixed size

    connectCommands();
    applyAccessLevels();

    if (const QScreen *s = screen()) {
        const QRect area = s->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

void TMainFormArdo::connectCommands()
{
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

    // Commands whose dialogs check the user's rights themselves.
    const auto command = [this](const char *name, std::function<void()> run) {
        QAction *a = action(QString::fromLatin1(name));
        a->setEnabled(true);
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
    // The policy screen arrives later: the list cannot open a policy yet.
    command("policiesWithoutReceipt", [this] { policies::ui::ShowNewPoliciesWithoutReceipt(m_db, this, {}); });
    command("pollicitations", [this] { policies::ui::ShowPollicitations(m_db, this); });
    command("familyDefaultGuarantees", [this] { policies::ui::ShowFamilyDefaultGuarantees(m_db, this); });
    // The numbering mode is written at once; the checks then show what the table holds.
    for (const bool firstFree : {false, true})
        command(firstFree ? "clientNumberFirstFree" : "clientNumberAutoIncrement", [this, firstFree] {
            try {
                clients::setFirstFreeNumbering(m_db, firstFree);
            } catch (...) {
                loadClientNumberingMode();
                throw;
            }
            loadClientNumberingMode();
        });
}

QAction *TMainFormArdo::action(const QString &objectName) const
{
    return m_actions.value(objectName);
}

QMenu *TMainFormArdo::menu(const QString &objectName) const
{
    return m_menus.value(objectName);
}

void TMainFormArdo::applyAccessLevels()
{
    const CurrentUser &user = session().currentUser;
    const bool administrator = user.administrator;
    const bool fullAccounting = user.accounting == AccessLevel::Total;

    action(QStringLiteral("Administration"))->setEnabled(administrator);
    action(QStringLiteral("ListesEtCodes"))->setEnabled(administrator);
    action(QStringLiteral("Archives"))->setEnabled(administrator);
    // The accounting menu needs both: an administrator, and full accounting rights.
    action(QStringLiteral("Compta"))->setEnabled(administrator && fullAccounting);
    // The business lists show amounts and accounts.
    action(QStringLiteral("policyListsMenu"))->setEnabled(fullAccounting);
    action(QStringLiteral("receiptListsMenu"))->setEnabled(fullAccounting);
    action(QStringLiteral("otherListsMenu"))->setEnabled(fullAccounting);
}

void TMainFormArdo::setActiveChildCaption(const QString &caption)
{
    setWindowTitle(caption.isEmpty() ? kTitle
                                     : kTitle + QStringLiteral(" - [") + caption + QLatin1Char(']'));
}

void TMainFormArdo::setClientNumberingChecked(bool firstFreeNumber)
{
    action(QStringLiteral("clientNumberFirstFree"))->setChecked(firstFreeNumber);
    action(QStringLiteral("clientNumberAutoIncrement"))->setChecked(!firstFreeNumber);
}

void TMainFormArdo::loadClientNumberingMode()
{
    const QVariant firstFree = m_db.scalar(
        QStringLiteral("SELECT ATTRIB_1ER_NUM_CLIENT_LIB FROM configuration.Configuration"));
    setClientNumberingChecked(firstFree.toBool());
}

void TMainFormArdo::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    try {
        loadClientNumberingMode();
    } catch (const store::StoreError &e) {
        QMessageBox::critical(this, kTitle, e.text());
    }
}

void TMainFormArdo::closeEvent(QCloseEvent *event)
{
    if (closeQuery && !closeQuery()) {
        event->ignore();
        return;
    }
    event->accept();
}

void TMainFormArdo::quit()
{
    close();  // through closeEvent, hence closeQuery
}

void TMainFormArdo::changeUser()
{
    if (!onChangeUser)
        return;
    onChangeUser();
    // A cancelled change leaves the user as it was; applying the same rights is harmless.
    applyAccessLevels();
}

void TMainFormArdo::manageAccounts()
{
    // Checked here too: the menu is not the only way to trigger an action.
    if (!session().currentUser.administrator || !onManageAccounts)
        return;
    onManageAccounts();
}

void TMainFormArdo::changeWelcomeMessage()
{
    if (!session().currentUser.administrator || !onChangeWelcomeMessage)
        return;
    onChangeWelcomeMessage();
}

void TMainFormArdo::showAbout()
{
    QMessageBox box(QMessageBox::Information, QStringLiteral("A propos de Ardane"),
                    QStringLiteral("Ardane\nVersion %1\n\nGestion de cabinet de courtage "
                                   "en assurances")
                        .arg(QStringLiteral(ARDANE_VERSION)),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("aboutBox"));
    box.exec();
}

}  // namespace shell
