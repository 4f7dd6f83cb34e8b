// The claim mode in the main window: the claim window over the claim file's cursors,
// entering it from the claims pages, its simple and advanced searches, the creation and
// deletion of claims asked by the client and policy windows, and the claim list printing.
#include "shell/ui/MainFormArdo.h"

#include "claims/Claims.h"
#include "claims/DataModuleSinistres.h"
#include "claims/ui/ClaimCommands.h"
#include "claims/ui/ClaimSearchDlg.h"
#include "claims/ui/ClaimWindow.h"
#include "claims/ui/ImprSinistres.h"
#include "controls/DataControl.h"
#include "controls/DbGrids.h"
#include "firm/Session.h"
#include "shell/ui/LetterWiring.h"
#include "store/StoreError.h"
#include "store/Table.h"

#include <QAction>
#include <QMenu>
#include <QMessageBox>
#include <QStackedWidget>

namespace shell {

namespace {

const QString kTitle = QStringLiteral("Ardane");

}  // namespace

void TMainFormArdo::addClaimMode()
{
    // The earlier window and module are released first, so a second addClaimMode rebuilds the mode
    // rather than adding a second window. The module is opened before it is kept, so a failing
    // open leaves m_claimModule empty and creates no window.
    releaseClaimMode();
    try {
        auto module = std::make_unique<claims::TDataModuleSinistres>(m_db);
        module->open();
        m_claimModule = std::move(module);
    } catch (const store::StoreError &e) {
        QMessageBox::critical(this, kTitle, e.text());
        return;
    }
    // The window holds the module by reference, so the module must outlive it; releaseClaimMode
    // keeps that order by deleting the window before resetting the module.
    auto *claimWindow = new claims::ui::TMDIChildSinistres(*m_claimModule, m_pages);
    wireClaimLetters(m_db, *claimWindow);
    m_claimsChild = claimWindow;
    addChild(m_claimsChild);

    // Once for the window's life: the menu entry and the toolbar's advanced search.
    if (QAction *print = action(QStringLiteral("printClaims")); print && !print->property("claimsWired").toBool()) {
        // The property marks the action as already connected, so a later addClaimMode does not
        // connect printClaims and the advanced search a second time.
        print->setProperty("claimsWired", true);
        print->setEnabled(true);
        connect(print, &QAction::triggered, this, &TMainFormArdo::printClaims);
        connect(action(QStringLiteral("ButtonRechAv")), &QAction::triggered, this, [this] {
            if (m_activeChild && m_activeChild == m_claimsChild)
                openAdvancedClaimSearch({}, {});
        });
    }
}

void TMainFormArdo::releaseClaimMode()
{
    // The active-child pointer is cleared before the delete, so it is never left pointing at a
    // freed window.
    if (m_activeChild && m_activeChild == m_claimsChild)
        m_activeChild = nullptr;
    delete m_claimsChild;
    m_claimsChild = nullptr;
    if (m_claimModule) {
        try {
            m_claimModule->close();
        } catch (const store::StoreError &) {
            // Nothing is left to save: the pending entries were written when the window left.
        }
        m_claimModule.reset();
    }
}

// Any access level other than None, read-only included, may enter the claim mode.
bool TMainFormArdo::mayEnterClaimMode()
{
    if (firm::session().currentUser.policies != firm::AccessLevel::None)
        return true;
    QMessageBox::critical(this, kTitle, QStringLiteral("Accès au fichier sinistres interdit."));
    return false;
}

void TMainFormArdo::enterClaimMode()
{
    if (!m_claimModule)
        return;
    try {
        if (!m_claimModule->isOpen())
            m_claimModule->open();
        m_claimModule->refresh();
    } catch (const store::StoreError &e) {
        QMessageBox::critical(this, kTitle, e.text());
    }
}

bool TMainFormArdo::openClaim(int serial)
{
    // If the mode cannot be switched to, nothing is looked up and false is returned. A claim that
    // is not found still returns true, because the mode was entered.
    if (!m_claimModule || !changeMode(firm::ActiveMode::Claims))
        return false;
    try {
        if (!m_claimModule->showClaim(serial))
            QMessageBox::information(this, kTitle, QStringLiteral("Sinistre non trouvé."));
    } catch (const store::StoreError &e) {
        QMessageBox::critical(this, kTitle, e.text());
    }
    // The window is refreshed whether or not the claim was found, so it shows the module's current
    // record.
    if (auto *window = qobject_cast<claims::ui::TMDIChildSinistres *>(m_claimsChild))
        window->refresh();
    return true;
}

bool TMainFormArdo::openClaimNumber(const QString &number)
{
    std::optional<int> serial;
    try {
        serial = claims::claimSerialOf(m_db, number);
    } catch (const store::StoreError &e) {
        QMessageBox::critical(this, kTitle, e.text());
        return false;
    }
    if (!serial) {
        QMessageBox::information(this, kTitle, QStringLiteral("Sinistre %1 non trouvé.").arg(number));
        return false;
    }
    return openClaim(*serial);
}

void TMainFormArdo::createClaim(const QString &policyNumber)
{
    const int serial = claims::ui::createClaimCommand(m_db, policyNumber, this);
    // A serial of 0 or less means no claim was made; only a positive serial is opened.
    if (serial > 0)
        openClaim(serial);
}

bool TMainFormArdo::deleteClaimWithQuestion(int serial, const QString &shownNumber)
{
    // Without write access to policies, the deletion is refused with no question and no message.
    if (!firm::session().currentUser.canWritePolicies())
        return false;
    if (!controls::askYesNo(claims::deleteClaimQuestion(shownNumber)))
        return false;
    try {
        claims::deleteClaim(m_db, serial);
    } catch (const store::StoreError &e) {
        QMessageBox::critical(this, kTitle, e.text());
        return false;
    }
    if (auto *window = qobject_cast<claims::ui::TMDIChildSinistres *>(m_claimsChild))
        window->refresh();
    return true;
}

void TMainFormArdo::printClaims()
{
    if (firm::session().currentUser.policies == firm::AccessLevel::None) {
        QMessageBox::critical(this, kTitle, QStringLiteral("Accès au fichier sinistres interdit."));
        return;
    }
    claims::ui::TImprSinistres dialog(m_db, this);
    dialog.exec();
}

// The field searched becomes the order, as in the policy mode.
bool TMainFormArdo::simpleClaimSearch(const QString &text)
{
    // The search runs on the claim window's main table. The table below maps the window's search
    // field caption to the stored field and tells whether the text must be a whole, non-negative
    // number.
    ModeWindow *child = m_claimsChild;
    store::Table &claims = *child->mainTable();
    struct Search {
        const char *searchField;
        const char *field;
        bool number;
    };
    static const Search searches[] = {{"N° sinistre", "NUM_SINISTRE", true},
                                      {"N° police", "NUM_POLICE", false},
                                      {"N° client", "NUM_CLIENT", true},
                                      {"Nom client", "NOM_CLIENT", false}};
    const Search *search = nullptr;
    for (const Search &s : searches)
        if (child->searchField == QString::fromUtf8(s.searchField))
            search = &s;
    if (!search)
        return false;
    bool ok = true;
    const qlonglong number = text.toLongLong(&ok);
    // For example, "12a" under "N° sinistre" fails toLongLong, so the search returns false with no
    // message; under "Nom client" the text is used as typed.
    if (search->number && (!ok || number < 0))
        return false;   // letters in a number: nothing happens
    const QString field = QString::fromLatin1(search->field);
    const QString caption = QString::fromUtf8(search->searchField);
    QString indexFields;
    // The index used is the one of the sort order whose caption matches the search field; if none
    // matches, indexFields stays empty.
    for (const controls::SortOrder &order : child->sortOrders)
        if (order.caption == caption)
            indexFields = order.indexFields;
    // The previous order is kept so that a failed search can restore it and the window keeps its
    // sort.
    const QStringList before = claims.orderFields();
    claims.setIndexName(indexFields);
    // Only NUM_CLIENT is located as an integer. Every other field, "N° sinistre" included, is
    // matched as text, case-insensitively and as a partial key.
    const bool found = field == QLatin1String("NUM_CLIENT")
                           ? claims.locate(field, int(number))
                           : claims.locate(field, text,
                                           store::Table::LocateOptions(store::Table::CaseInsensitive)
                                               | store::Table::PartialKey);
    if (!found) {
        claims.setIndexName(before.join(QLatin1Char(';')));
        // In silent mode a miss returns false at once. Otherwise the user is told, and the
        // advanced search opens prefilled with the same field and text.
        if (m_silentSearch)
            return false;
        QMessageBox::information(this, kTitle, QStringLiteral("Aucun sinistre trouvé."));
        openAdvancedClaimSearch(child->searchField, text);
        return false;
    }
    // On success the searched field becomes the window's order and the check in the sort menu
    // moves to its entry. The '&' is removed from the entry text because it marks the shortcut
    // letter.
    child->currentOrder = caption;
    child->indexFields = indexFields;
    for (QAction *entry : menu(QStringLiteral("OrdreDeTri"))->actions())
        entry->setChecked(entry->text().remove(QLatin1Char('&')) == caption);
    return true;
}

void TMainFormArdo::openAdvancedClaimSearch(const QString &field, const QString &text)
{
    if (!m_claimModule)
        return;
    // The dialog is created once, parented to the main window and kept in m_claimSearch, so later
    // searches reuse it.
    if (!m_claimSearch)
        m_claimSearch = new claims::ui::TRechAvSinistreDlg(m_db, this);
    auto *dialog = static_cast<claims::ui::TRechAvSinistreDlg *>(m_claimSearch);
    if (!field.isEmpty())
        dialog->prefill(field, text);
    const int serial = dialog->choose();
    if (serial <= 0)
        return;
    try {
        // Pending edits of the claims table are written before the module moves to another claim.
        controls::writePendingEntries(m_claimModule->sinistres());
        m_claimModule->showClaim(serial);
    } catch (const store::StoreError &e) {
        QMessageBox::critical(this, kTitle, e.text());
    }
}

}  // namespace shell
