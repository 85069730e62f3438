// The tray icon's menu and state without a tray: the profile list with the active entry checked,
// what a pick reports, and the icon and tooltip following the wheel base's connection.
#include <QAction>
#include <QColor>
#include <QImage>
#include <QMenu>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "app/tray_icon.h"

namespace dravo::test {
namespace {

QStringList Texts(const QList<QAction*>& actions) {
    QStringList out;
    for (const QAction* a : actions) out << a->text();
    return out;
}

int Checked(const TTrayIcon& tray) {
    const QList<QAction*> actions = tray.ProfileActions();
    int checked = -1;
    for (int i = 0; i < actions.size(); ++i) {
        if (!actions[i]->isChecked()) continue;
        EXPECT_EQ(checked, -1) << "two entries checked";
        checked = i;
    }
    return checked;
}

const QStringList kDeviceProfiles = {QStringLiteral("Profile 1"), QStringLiteral("Profile 2"),
                                     QStringLiteral("Profile 3"), QStringLiteral("Profile 4")};

TEST(TrayIcon, TheMenuListsTheProfilesWithTheActiveOneCheckedThenShowWindowAndQuit) {
    TTrayIcon tray;
    tray.ShowList(kDeviceProfiles + QStringList{QStringLiteral("Rally & Drift")}, 4);
    // An ampersand in a name is shown, not taken as a shortcut mark.
    EXPECT_EQ(Texts(tray.ProfileActions()), (kDeviceProfiles + QStringList{QStringLiteral("Rally && Drift")}));
    EXPECT_EQ(Checked(tray), 4);
    QStringList menu;
    for (const QAction* a : tray.Menu()->actions()) menu << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(menu, (kDeviceProfiles + QStringList{QStringLiteral("Rally && Drift"), QStringLiteral("-"),
                                                   QStringLiteral("Show window"), QStringLiteral("Quit")}));

    // A new list: the entries follow, and the check with them.
    tray.ShowList(kDeviceProfiles + QStringList{QStringLiteral("Rally & Drift"), QStringLiteral("Gravel")}, 5);
    EXPECT_EQ(tray.ProfileActions().size(), 6);
    EXPECT_EQ(tray.ProfileActions()[5]->text(), QStringLiteral("Gravel"));
    EXPECT_EQ(Checked(tray), 5);
    EXPECT_EQ(tray.Menu()->actions().size(), 9);
    // A deleted entry goes from the menu.
    tray.ShowList(kDeviceProfiles, 1);
    EXPECT_EQ(Texts(tray.ProfileActions()), kDeviceProfiles);
    EXPECT_EQ(tray.Menu()->actions().size(), 7);
    EXPECT_EQ(Checked(tray), 1);

    for (const int index : {3, 0, -1, 7}) {
        tray.ShowSelection(index);
        EXPECT_EQ(Checked(tray), index < 4 ? index : -1) << index;
    }
}

// The check moves when the profile controller says the selection did, not when the entry is
// clicked: a pick it turns down leaves the active profile checked.
TEST(TrayIcon, PickingAnEntryReportsItAndLeavesTheCheckToTheOwner) {
    TTrayIcon tray;
    tray.ShowList(kDeviceProfiles, 0);
    QSignalSpy picked(&tray, &TTrayIcon::ProfilePicked);
    tray.ProfileActions()[2]->trigger();
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked[0][0].toInt(), 2);
    EXPECT_EQ(Checked(tray), 0);
    // The active entry again: reported too (the window's list loads it again).
    tray.ProfileActions()[0]->trigger();
    ASSERT_EQ(picked.count(), 2);
    EXPECT_EQ(picked[1][0].toInt(), 0);
    EXPECT_EQ(Checked(tray), 0);
}

TEST(TrayIcon, ShowWindowAndQuitAreReported) {
    TTrayIcon tray;
    QSignalSpy show(&tray, &TTrayIcon::ShowWindowClicked);
    QSignalSpy quit(&tray, &TTrayIcon::QuitClicked);
    tray.ShowWindowAction()->trigger();
    EXPECT_EQ(show.count(), 1);
    EXPECT_EQ(quit.count(), 0);
    tray.QuitAction()->trigger();
    EXPECT_EQ(quit.count(), 1);
    EXPECT_EQ(show.count(), 1);
}

// How many pixels of the upper half (where the "not connected" badge is not) carry colour.
int ColouredPixelsInTheUpperHalf(const QIcon& icon) {
    const QImage image = icon.pixmap(32, 32).toImage();
    int coloured = 0;
    for (int y = 0; y < image.height() / 2; ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 0 && c.hsvSaturation() > 60) ++coloured;
        }
    return coloured;
}

TEST(TrayIcon, TheIconAndTooltipFollowTheConnection) {
    TTrayIcon tray;
    tray.ShowList(kDeviceProfiles + QStringList{QStringLiteral("Rally")}, 4);
    const QImage app = QIcon(QStringLiteral(":/icons/app-32.png")).pixmap(32, 32).toImage();
    ASSERT_FALSE(app.isNull()) << "the program's icon is built in";

    EXPECT_FALSE(tray.Connected());
    EXPECT_EQ(tray.ToolTip(), QStringLiteral("DravoWheelConfig \u2014 wheel base not connected\nProfile: Rally"));
    EXPECT_EQ(ColouredPixelsInTheUpperHalf(tray.Icon()), 0) << "greyed";
    EXPECT_NE(tray.Icon().pixmap(32, 32).toImage().convertToFormat(app.format()), app);

    tray.ShowConnection(true);
    EXPECT_TRUE(tray.Connected());
    EXPECT_EQ(tray.ToolTip(), QStringLiteral("DravoWheelConfig \u2014 wheel base connected\nProfile: Rally"));
    EXPECT_EQ(tray.Icon().pixmap(32, 32).toImage().convertToFormat(app.format()), app) << "the program's own icon";
    EXPECT_GT(ColouredPixelsInTheUpperHalf(tray.Icon()), 20);

    tray.ShowConnection(false);
    EXPECT_EQ(ColouredPixelsInTheUpperHalf(tray.Icon()), 0);
    // No profile selected: the tooltip names none.
    tray.ShowSelection(-1);
    EXPECT_EQ(tray.ToolTip(), QStringLiteral("DravoWheelConfig \u2014 wheel base not connected"));
}

// Without a tray nothing is put anywhere; asked to, the icon goes in and out cleanly.
TEST(TrayIcon, GoingIntoTheTrayAndOutAgain) {
    TTrayIcon tray;
    EXPECT_FALSE(tray.InTray());
    tray.SetInTray(true);
    EXPECT_TRUE(tray.InTray());
    tray.ShowList(kDeviceProfiles, 2);
    tray.ShowConnection(true);
    tray.SetInTray(false);
    EXPECT_FALSE(tray.InTray());
    EXPECT_EQ(Checked(tray), 2);
}

}  // namespace
}  // namespace dravo::test
