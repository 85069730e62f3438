#pragma once
// The application menu that opens from the first tab: File, Themes, Window, Preferences and Help,
// with their shortcuts. It only holds the actions; the main window connects them.
#include <QMenu>

class QAction;
class QTabWidget;
class QToolButton;

namespace dravo {

class TAppMenu : public QMenu {
    Q_OBJECT
public:
    // Adds the shortcut actions to `shortcutOwner`, so they work while the menu is closed, and
    // puts the menu's tab at the start of `pages`' tab row.
    TAppMenu(QWidget* shortcutOwner, QTabWidget* pages);

    // Checks the item of the active theme (0 "Dark", 1 "Light").
    void ShowTheme(int active);

    QAction* mMenuExportProfile = nullptr;
    QAction* mMenuImportProfile = nullptr;
    QAction* mMenuExit = nullptr;
    QAction* mMenuDarkTheme = nullptr;
    QAction* mMenuLightTheme = nullptr;
    QAction* mMenuWindowLog = nullptr;
    QAction* mMenuWindowDebug = nullptr;
    QAction* mMenuWindowMonitor = nullptr;
    QAction* mnuSerialPortDlg = nullptr;
    QAction* mMenuWindowGames = nullptr;
    QAction* mMenuPref = nullptr;
    QAction* mSubmenuHelp = nullptr;
    QAction* mMenuCheckUpdates = nullptr;
    QAction* mMenuConnectionCheck = nullptr;
    QAction* mMenuAbout = nullptr;
    QToolButton* MenuTab = nullptr;

private:
    QAction* Add(QMenu* menu, const char* name, const QString& caption, const QKeySequence& key = {});
    QWidget* shortcutOwner_;
};

}  // namespace dravo
