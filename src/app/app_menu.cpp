/*
 * Builds the application's popup menu of submenus and actions, gives each item an object name, and
 * hangs the menu from a tool button in the top-left corner of the page tabs. Every action is made
 * through Add. When Add is given a key sequence, it makes the shortcut application-wide and also
 * attaches the action to the shortcut owner. The constructor relies on shortcutOwner_ being set in
 * its initializer list before the first Add runs. ShowTheme later marks which of the two theme
 * items is checked.
 */
#include "app/app_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QTabWidget>
#include <QToolButton>

namespace dravo {

QAction* TAppMenu::Add(QMenu* menu, const char* name, const QString& caption, const QKeySequence& key) {
    QAction* a = menu->addAction(caption);
    a->setObjectName(QLatin1String(name));
    // Items without a key get no shortcut and are not attached to the owner, so they work only
    // from the open menu.
    if (!key.isEmpty()) {
        a->setShortcut(key);
        // ApplicationShortcut lets the key fire while any window of the application is active, not
        // only when the owner has focus.
        a->setShortcutContext(Qt::ApplicationShortcut);
        shortcutOwner_->addAction(a);  // the shortcut works while the menu is closed
    }
    return a;
}

// The menu's Qt parent is the shortcut owner, so it is deleted with it; shortcutOwner_ must be
// initialised here because every Add call in the body uses it.
TAppMenu::TAppMenu(QWidget* shortcutOwner, QTabWidget* pages) : QMenu(shortcutOwner), shortcutOwner_(shortcutOwner) {
    setObjectName(QStringLiteral("PopupMenu1"));
    setAccessibleName(QStringLiteral("Menu"));

    QMenu* file = addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mMenuFile"));
    mMenuExportProfile = Add(file, "mMenuExportProfile", QStringLiteral("Export profile..."));
    mMenuImportProfile = Add(file, "mMenuImportProfile", QStringLiteral("Import profile..."));
    file->addSeparator();
    mMenuExit = Add(file, "mMenuExit", QStringLiteral("E&xit"), QKeySequence(Qt::ALT | Qt::Key_X));

    QMenu* themes = addMenu(QStringLiteral("Themes"));
    themes->setObjectName(QStringLiteral("mMenuThemes"));
    mMenuDarkTheme = Add(themes, "mMenuDarkTheme", QStringLiteral("Dark"));
    mMenuLightTheme = Add(themes, "mMenuLightTheme", QStringLiteral("Light"));
    // A pair of radio items; neither is checked until a theme is applied.
    auto* themeGroup = new QActionGroup(this);
    // Exclusive: checking one theme item unchecks the other.
    themeGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    for (QAction* a : {mMenuDarkTheme, mMenuLightTheme}) {
        a->setCheckable(true);
        themeGroup->addAction(a);
    }

    QMenu* window = addMenu(QStringLiteral("Window"));
    window->setObjectName(QStringLiteral("mMenuWindow"));
    mMenuWindowLog = Add(window, "mMenuWindowLog", QStringLiteral("Log"), QKeySequence(Qt::CTRL | Qt::Key_F9));
    mMenuWindowLog->setCheckable(true);
    mMenuWindowDebug = Add(window, "mMenuWindowDebug", QStringLiteral("Debug"), QKeySequence(Qt::CTRL | Qt::Key_F12));
    mMenuWindowDebug->setCheckable(true);
    mMenuWindowMonitor = Add(window, "mMenuWindowMonitor", QStringLiteral("Monitor"), QKeySequence(Qt::CTRL | Qt::Key_F11));
    mMenuWindowMonitor->setCheckable(true);
    mnuSerialPortDlg = Add(window, "mnuSerialPortDlg", QStringLiteral("Serial Port"));
    mMenuWindowGames = Add(window, "mMenuWindowGames", QStringLiteral("Game profiles..."));

    addSeparator()->setObjectName(QStringLiteral("mniN4"));
    // Preferences sits directly in the top-level menu between two separators rather than in a
    // submenu.
    mMenuPref = Add(this, "mMenuPref", QStringLiteral("&Preferences"), QKeySequence(Qt::Key_F2));
    addSeparator()->setObjectName(QStringLiteral("mniN3"));

    QMenu* help = addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mMenuHelp"));
    mSubmenuHelp = Add(help, "mSubmenuHelp", QStringLiteral("Help"), QKeySequence(Qt::Key_F1));
    mMenuCheckUpdates = Add(help, "mMenuCheckUpdates", QStringLiteral("Check for Updates"), QKeySequence(Qt::Key_F12));
    mMenuConnectionCheck = Add(help, "mMenuConnectionCheck", QStringLiteral("Connection check"));
    mMenuAbout = Add(help, "mMenuAbout", QStringLiteral("About"));

    // The menu opens from a tab of its own at the start of the tab row.
    MenuTab = new QToolButton(pages);
    MenuTab->setObjectName(QStringLiteral("MenuTab"));
    MenuTab->setText(QStringLiteral("\u2630"));
    MenuTab->setToolTip(QStringLiteral("Menu"));
    MenuTab->setAccessibleName(QStringLiteral("Menu"));
    // InstantPopup opens the menu on a press of the button itself, without a separate arrow.
    MenuTab->setPopupMode(QToolButton::InstantPopup);
    MenuTab->setMenu(this);
    MenuTab->setAutoRaise(true);
    // TopLeftCorner places the button before the first tab.
    pages->setCornerWidget(MenuTab, Qt::TopLeftCorner);
}

void TAppMenu::ShowTheme(int active) {
    // Both items are set on every call: 0 checks Dark and 1 checks Light.
    mMenuDarkTheme->setChecked(active == 0);
    mMenuLightTheme->setChecked(active == 1);
}

}  // namespace dravo
