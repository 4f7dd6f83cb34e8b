/*
 * Keeps the main window's menu tree as a flat table and turns it into Qt menus and actions.
 * buildMenus walks the table once and looks up each entry's parent among the menus it has already
 * made, so a parent must come before its children. It returns every menu and action by objectName
 * so the window can find, enable and connect them. plainCaption strips the accelerator marks and
 * trailing dots from a caption to give each entry its status tip. Checkable entries that share a
 * group name go into one exclusive QActionGroup.
 */
#include "shell/ui/MenuTree.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>

namespace shell {

namespace {

using E = MenuEntry;

// Menus keep the component names the rest of the program refers to (Fichier, Compta,
// ListesEtCodes, …); the other entries are named after what they do.
const std::vector<MenuEntry> kMainMenu = {
    {E::Menu, "", "Fichier", "&Fichier"},
    {E::Action, "Fichier", "changeUser", "&Changement d'utilisateur"},
    {E::Separator, "Fichier", "", ""},
    {E::Action, "Fichier", "quit", "&Quitter"},

    // Filled with the sort orders of the record window in front.
    {E::Menu, "", "OrdreDeTri", "Ordre de &tri"},

    {E::Menu, "", "Impression", "&Impression"},
    {E::Menu, "Impression", "clientPolicyPrintMenu", "Client/Police"},
    {E::Action, "clientPolicyPrintMenu", "sheetTables", "&Tables à imprimer..."},
    {E::Action, "clientPolicyPrintMenu", "sheetPreview", "&Aperçu..."},
    {E::Action, "clientPolicyPrintMenu", "sheetPrint", "&Imprimer"},
    {E::Action, "clientPolicyPrintMenu", "sheetPrinterSetup", "&Configuration de l'imprimante..."},
    {E::Action, "Impression", "printClaims", "Sinistres..."},
    {E::Separator, "Impression", "", ""},
    {E::Action, "Impression", "dueNotices", "Avis d'&échéance..."},
    {E::Action, "Impression", "dueNoticeReminders", "Rappel Avis d'é&chéance..."},
    {E::Separator, "Impression", "", ""},
    {E::Menu, "Impression", "policyListsMenu", "Polices"},
    {E::Action, "policyListsMenu", "newBusinessList", "Affaires nouvelles"},
    {E::Action, "policyListsMenu", "terminatedPoliciesList", "Résiliés"},
    {E::Action, "policyListsMenu", "policiesWithoutReceiptList", "Sans Quittance..."},
    {E::Menu, "Impression", "receiptListsMenu", "Quittances"},
    {E::Action, "receiptListsMenu", "paidReceiptsList", "Réglées"},
    {E::Action, "receiptListsMenu", "unpaidPositiveReceiptsList", "Impayées (Positives)"},
    {E::Action, "receiptListsMenu", "unpaidReceiptsList", "Impayées (Toutes)"},
    {E::Menu, "Impression", "otherListsMenu", "Divers"},
    {E::Action, "otherListsMenu", "introducerCommissionsList", "Rétrocessions commissions aux Apporteurs..."},
    {E::Action, "otherListsMenu", "commissionsReceivedList", "Commissions encaissées..."},
    {E::Action, "otherListsMenu", "expensesList", "Charges..."},
    {E::Action, "otherListsMenu", "incomeList", "Recettes..."},
    {E::Action, "otherListsMenu", "fileNumbersList", "Numéro de dossier..."},
    {E::Action, "otherListsMenu", "accountsList", "Liste des Comptes..."},

    {E::Menu, "", "Compta", "&Compta"},
    {E::Action, "Compta", "termInvoicing", "Quittancement terme..."},
    {E::Action, "Compta", "paymentTolerance", "Tolérance paiement..."},
    {E::Action, "Compta", "accountView", "Visualisation des comptes..."},
    {E::Separator, "Compta", "", ""},
    {E::Action, "Compta", "bankJournal", "Ecritures du Journal de Banque..."},
    {E::Action, "Compta", "bankJournalSettings", "Paramètre Journal de Banque..."},
    {E::Action, "Compta", "cashJournal", "Ecritures du Journal de Caisse..."},
    {E::Action, "Compta", "odJournal", "Ecritures du Journal d'O.D..."},
    {E::Action, "Compta", "salesJournal", "Ecritures du Journal de Vente..."},
    {E::Action, "Compta", "journalPrinting", "Edition des journaux..."},
    {E::Separator, "Compta", "", ""},
    {E::Action, "Compta", "insurerStatements", "Bordereaux Compagnie..."},
    {E::Action, "Compta", "depositSlips", "Remise de chèques / espèces..."},
    {E::Action, "Compta", "chartOfAccounts", "Plan comptable..."},
    {E::Separator, "Compta", "", ""},
    {E::Menu, "Compta", "ledgerPrintMenu", "Edition"},
    {E::Action, "ledgerPrintMenu", "trialBalance", "Balance"},
    {E::Action, "ledgerPrintMenu", "generalLedger", "Grand Livre"},
    {E::Action, "ledgerPrintMenu", "generalJournal", "Journal Général"},
    {E::Action, "ledgerPrintMenu", "summaryGeneralJournal", "Journal Général Synthétique"},
    {E::Menu, "Compta", "miscOperationsMenu", "Opérations diverses"},
    {E::Action, "miscOperationsMenu", "cancelEntry", "Annuler une écriture..."},
    {E::Action, "miscOperationsMenu", "yearEndClosing", "Clôture anuelle..."},
    {E::Action, "Compta", "fecExport", "Export FEC..."},

    {E::Menu, "", "ListesEtCodes", "&Listes et codes"},
    {E::Action, "ListesEtCodes", "clientTitles", "Titres possibles des clients..."},
    {E::Action, "ListesEtCodes", "policyLabels", "Labels Polices/Ecran +..."},
    {E::Action, "ListesEtCodes", "familyDefaultGuarantees", "Garanties par défaut des familles de produits..."},
    {E::Action, "ListesEtCodes", "familyGuaranteeList", "Garanties des familles de produits..."},
    {E::Action, "ListesEtCodes", "pollicitations", "Liste des Pollicitations..."},
    {E::Action, "ListesEtCodes", "productFamilies", "Liste des Familles de produits..."},
    {E::Action, "ListesEtCodes", "companies", "Liste des Compagnies..."},
    {E::Action, "ListesEtCodes", "companyContacts", "Contacts des compagnies..."},
    {E::Action, "ListesEtCodes", "products", "Liste des Produits..."},
    {E::Action, "ListesEtCodes", "miscCodes", "Divers Codes..."},
    {E::Action, "ListesEtCodes", "introducers", "Liste Apporteurs..."},

    {E::Menu, "", "Administration", "A&dministration"},
    {E::Action, "Administration", "manageAccounts", "Gestion des comptes utilisateurs..."},
    {E::Action, "Administration", "changeWelcomeMessage", "Changer le message d'accueil de login..."},
    {E::Separator, "Administration", "", ""},
    {E::Action, "Administration", "firmParameters", "Paramètres cabinet..."},
    {E::Separator, "Administration", "", ""},
    {E::Action, "Administration", "restructureTables", "Restructurer les tables"},
    {E::Action, "Administration", "compactTables", "Compactage des tables"},
    {E::Action, "Administration", "checkBooks", "Vérifier la comptabilité"},
    {E::Menu, "Administration", "backupMenu", "Sauvegarde"},
    {E::Action, "backupMenu", "backupTables", "Tables"},
    {E::Action, "backupMenu", "backupArchives", "Archives"},
    {E::Action, "backupMenu", "backupLetters", "Courriers"},
    {E::Separator, "Administration", "", ""},
    {E::Check, "Administration", "clientNumberAutoIncrement",
     "Attribution des n° de clients : n° auto incrémenté", "clientNumbering"},
    {E::Check, "Administration", "clientNumberFirstFree",
     "Attribution des n° de clients : 1er n° libre", "clientNumbering"},
    {E::Separator, "Administration", "", ""},
    {E::Action, "Administration", "sendBackup", "Envoyer une sauvegarde..."},
    {E::Action, "Administration", "sendScreenCapture", "Envoyer une capture d'écran..."},
    {E::Action, "Administration", "ftpOptions", "Options du FTP..."},

    {E::Menu, "", "Outils", "&Outils"},
    {E::Action, "Outils", "options", "&Options..."},
    {E::Action, "Outils", "documentManager", "&Gestionnaire de documents"},
    {E::Separator, "Outils", "", ""},
    {E::Action, "Outils", "policiesWithoutReceipt", "Polices sans quittance..."},
    {E::Action, "Outils", "migratePolicy", "Migration de la police vers un autre client..."},
    {E::Action, "Outils", "templateManagement", "Gestion des Maquettes..."},
    {E::Separator, "Outils", "", ""},
    {E::Menu, "Outils", "extraModulesMenu", "Modules supplémentaires"},
    {E::Action, "extraModulesMenu", "reportGenerator", "Générateur d'états"},
    {E::Menu, "Outils", "searchMenu", "Rechercher"},
    {E::Action, "searchMenu", "searchReceipt", "Une Quittance..."},

    {E::Menu, "", "Archives", "A&rchives"},
    {E::Action, "Archives", "archiveCurrent", "&Archiver le fichier actuel"},
    {E::Action, "Archives", "manageArchives", "&Gestion des archives..."},

    {E::Menu, "", "Aide", "&Aide"},
    {E::Action, "Aide", "about", "&A propos..."},
};

}  // namespace

// The table is built once, during static initialisation, and returned by reference.
const std::vector<MenuEntry> &mainMenuEntries()
{
    return kMainMenu;
}

QString plainCaption(const QString &caption)
{
    // Worked on a copy: the caller's caption is left untouched.
    QString text = caption;
    // "&&" is a literal ampersand; a single "&" marks the accelerator.
    static const QRegularExpression accelerator(QStringLiteral("&(.)"));
    // Each ampersand is replaced by the character captured after it. "&Aperçu..." gives
    // "Aperçu...", and "&&" gives a single "&" because the second ampersand is the captured
    // character.
    text.replace(accelerator, QStringLiteral("\\1"));
    // Every trailing dot is removed, not just an ellipsis. "Ecritures du Journal d'O.D..." becomes
    // "Ecritures du Journal d'O.D", because the dot between O and D is not at the end.
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // Leading and trailing blanks are dropped as well, so the status tip starts and ends on text.
    return text.trimmed();
}

BuiltMenus buildMenus(QMenuBar *bar, const std::vector<MenuEntry> &entries)
{
    BuiltMenus built;
    // Groups are created on first use of their name and kept only while the tree is built. The
    // group objects themselves are parented to the menu bar.
    QHash<QString, QActionGroup *> groups;

    // The table order is kept, so entries appear in the menus in the order they are listed.
    for (const MenuEntry &entry : entries) {
        const QString parentName = QString::fromUtf8(entry.parent);
        // An empty parent name, or an unknown one, gives nullptr. Only the empty name is meant,
        // and it stands for the menu bar.
        QMenu *parentMenu = built.menus.value(parentName);
        // Checked in debug builds only: any non-empty parent must already be in built.menus.
        Q_ASSERT(parentName.isEmpty() || parentMenu);  // parents come first

        const QString name = QString::fromUtf8(entry.objectName);
        const QString caption = QString::fromUtf8(entry.caption);

        switch (entry.kind) {
        case MenuEntry::Separator:
            // Separators are added to their parent menu. Each separator in the main table names a
            // parent menu.
            parentMenu->addSeparator();
            break;
        case MenuEntry::Menu: {
            // An entry without a parent becomes a menu-bar title; otherwise it becomes a submenu
            // of its parent.
            QMenu *menu = parentMenu ? parentMenu->addMenu(caption) : bar->addMenu(caption);
            menu->setObjectName(name);
            // The menu's own action gets the same name and is also stored in built.actions. A
            // lookup by that name therefore reaches the menu's action as well as the menu itself.
            menu->menuAction()->setObjectName(name);
            // Hovering a menu title shows its plain caption in the status bar, as for the leaf
            // entries.
            menu->menuAction()->setStatusTip(plainCaption(caption));
            built.menus.insert(name, menu);
            built.actions.insert(name, menu->menuAction());
            break;
        }
        case MenuEntry::Action:
        case MenuEntry::Check: {
            QAction *action = parentMenu->addAction(caption);
            action->setObjectName(name);
            action->setStatusTip(plainCaption(caption));
            // Every leaf starts disabled; the main window enables only the commands it connects.
            action->setEnabled(false);
            // Check entries are built like plain actions, then made checkable.
            if (entry.kind == MenuEntry::Check) {
                action->setCheckable(true);
                const QString groupName = QString::fromUtf8(entry.group);
                // A checkable entry with no group name stays checkable but is not exclusive with
                // any other entry.
                if (!groupName.isEmpty()) {
                    // A reference into the hash: the first lookup of a name inserts a null
                    // pointer, which is then replaced by the new group. Later entries of that
                    // group find the same group.
                    QActionGroup *&group = groups[groupName];
                    if (!group) {
                        // Parented to the menu bar, so the group is deleted with it.
                        group = new QActionGroup(bar);
                        group->setObjectName(groupName);
                        // Exclusive: checking "clientNumberFirstFree" unchecks
                        // "clientNumberAutoIncrement", and the other way round.
                        group->setExclusive(true);
                    }
                    group->addAction(action);
                }
            }
            // Check entries are stored under their names just like plain actions.
            built.actions.insert(name, action);
            break;
        }
        }
    }
    return built;
}

}  // namespace shell
