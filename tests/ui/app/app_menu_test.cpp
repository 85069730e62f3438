// The application menu: every underlined letter does what it shows, each shortcut is where the
// menu says, and the two themes behave as a pair of radio items.
#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "app/app_menu.h"

namespace dravo::test {
namespace {

// Each test gets a fresh owner widget with a tab widget and the menu as its children. The owner is
// declared first, so it exists before they take it as parent, and it is destroyed after the
// pointer members. Qt then deletes both children with it.
class AppMenuTest : public ::testing::Test {
protected:
    QWidget owner;
    QTabWidget* pages = new QTabWidget(&owner);
    TAppMenu* menu = new TAppMenu(&owner, pages);
};

// The letter after '&' in a caption, or 0.
QChar Mnemonic(const QString& text) {
    // Only the first '&' counts, and a '&' at the very end gives a null QChar. For "E&xit" it
    // finds index 1 and returns 'x'; lowercasing makes "&File" and "&find" count as the same
    // letter.
    const int at = text.indexOf(QLatin1Char('&'));
    return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toLower() : QChar();
}

// Depth first, with each menu appended before its submenus, so the list starts with the top menu
// and holds every submenu reached through an action's menu().
void CollectMenus(QMenu* menu, QList<QMenu*>* out) {
    out->append(menu);
    for (QAction* a : menu->actions())
        if (a->menu()) CollectMenus(a->menu(), out);
}

// Letters are compared within one menu at a time, so a parent menu and its submenu may reuse a
// letter; items without '&' are skipped.
TEST_F(AppMenuTest, EveryUnderlinedLetterIsUniqueInItsMenuAndLeadsSomewhere) {
    QList<QMenu*> menus;
    CollectMenus(menu, &menus);
    for (QMenu* m : menus) {
        QSet<QChar> seen;
        for (QAction* a : m->actions()) {
            const QChar letter = Mnemonic(a->text());
            if (letter.isNull()) continue;
            SCOPED_TRACE(a->text().toStdString());
            EXPECT_FALSE(seen.contains(letter)) << "two items share the letter";
            seen.insert(letter);
            EXPECT_TRUE(a->isEnabled()) << "an underlined letter on an item that cannot be used";
        }
    }
}

TEST_F(AppMenuTest, TypingAnUnderlinedLetterInTheOpenMenuUsesItsItem) {
    // The owner must be exposed so the popup has a real position to map from and the key clicks
    // reach a visible menu.
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    // The spy is made before the popup so the trigger from P on the top menu is counted.
    QSignalSpy preferences(menu->mMenuPref, &QAction::triggered);
    menu->popup(owner.mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    QTest::keyClick(menu, Qt::Key_P);
    EXPECT_EQ(preferences.count(), 1);

    QSignalSpy exit(menu->mMenuExit, &QAction::triggered);
    menu->popup(owner.mapToGlobal(QPoint(0, 0)));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(menu));
    // F opens a submenu rather than firing an action. The test looks the File menu up by object
    // name and waits up to 2000 ms for it to show before sending X to it.
    QTest::keyClick(menu, Qt::Key_F);  // opens File
    QMenu* file = menu->findChild<QMenu*>(QStringLiteral("mMenuFile"));
    ASSERT_TRUE(file);
    ASSERT_TRUE(QTest::qWaitFor([&] { return file->isVisible(); }, 2000));
    QTest::keyClick(file, Qt::Key_X);
    EXPECT_EQ(exit.count(), 1);
}

TEST_F(AppMenuTest, ShortcutsAreTheOnesTheMenuShows) {
    // Each row pairs an action with the key sequence the menu shows beside it.
    const struct {
        QAction* action;
        QKeySequence key;
    } cases[] = {
        {menu->mMenuExit, QKeySequence(Qt::ALT | Qt::Key_X)},  {menu->mMenuWindowLog, QKeySequence(Qt::CTRL | Qt::Key_F9)},
        {menu->mMenuWindowDebug, QKeySequence(Qt::CTRL | Qt::Key_F12)}, {menu->mMenuPref, QKeySequence(Qt::Key_F2)},
        {menu->mSubmenuHelp, QKeySequence(Qt::Key_F1)},        {menu->mMenuCheckUpdates, QKeySequence(Qt::Key_F12)},
        {menu->mMenuWindowMonitor, QKeySequence(Qt::CTRL | Qt::Key_F11)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action->objectName().toStdString());
        EXPECT_EQ(c.action->shortcut(), c.key);
        // Besides the key itself, the action must also belong to the owner widget so its shortcut
        // fires without opening the menu.
        EXPECT_TRUE(owner.actions().contains(c.action)) << "the shortcut must work while the menu is closed";
    }
}

TEST_F(AppMenuTest, TheThemesAreAnExclusivePairOfRadioItems) {
    // Asserted first so the equality below cannot pass with both groups null.
    ASSERT_TRUE(menu->mMenuDarkTheme->actionGroup());
    EXPECT_EQ(menu->mMenuDarkTheme->actionGroup(), menu->mMenuLightTheme->actionGroup());
    EXPECT_FALSE(menu->mMenuDarkTheme->isChecked());  // none until a theme is applied
    EXPECT_FALSE(menu->mMenuLightTheme->isChecked());
    // Theme 1 checks the light item and, through the shared group, unchecks the dark one.
    menu->ShowTheme(1);
    EXPECT_TRUE(menu->mMenuLightTheme->isChecked());
    EXPECT_FALSE(menu->mMenuDarkTheme->isChecked());
    // In an exclusive group, triggering the checked item again leaves it checked.
    menu->mMenuLightTheme->trigger();  // choosing the checked item again keeps it
    EXPECT_TRUE(menu->mMenuLightTheme->isChecked());
    menu->mMenuDarkTheme->trigger();
    EXPECT_TRUE(menu->mMenuDarkTheme->isChecked());
    EXPECT_FALSE(menu->mMenuLightTheme->isChecked());
}

}  // namespace
}  // namespace dravo::test
