#pragma once

#include <QHash>
#include <QString>
#include <vector>

class QAction;
class QMenu;
class QMenuBar;

namespace shell {

// One line of the main window's menu tree. The tree is kept as data so that the long list
// of entries reads top to bottom, in the order the user sees them.
struct MenuEntry {
    enum Kind { Menu, Action, Check, Separator };

    Kind kind;
    const char *parent;      // objectName of the enclosing menu; empty for the menu bar
    const char *objectName;  // empty for a separator
    const char *caption;     // UTF-8, with its "&" accelerator; empty for a separator
    const char *group = "";  // checkable entries of one group exclude each other
};

// The entries of the main menu, parents before their children.
const std::vector<MenuEntry> &mainMenuEntries();

// The menus and actions built from the entries, by objectName.
struct BuiltMenus {
    QHash<QString, QMenu *> menus;
    QHash<QString, QAction *> actions;  // leaf entries and each menu's own action
};

// Fills `bar` from `entries`. Every leaf action starts disabled: the window enables the
// ones it handles. Each action's status tip is its caption without accelerator or
// trailing dots, so that the status bar names what the mouse is on.
BuiltMenus buildMenus(QMenuBar *bar, const std::vector<MenuEntry> &entries);

// A caption as the user reads it: "&Aperçu..." gives "Aperçu".
QString plainCaption(const QString &caption);

}  // namespace shell
