// The Hardware and Debug pages, each shown alone.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include "wheelbase/ui/debug_page.h"
#include "wheelbase/ui/hardware_page.h"

namespace dravo::test {
namespace {

TEST(HardwarePage, SaveIsOffWhileASaveRunsAndButtonsSayWhatTheyDo) {
    THardwarePage page;
    page.show();
    QSignalSpy save(&page, &THardwarePage::SaveClicked);
    QSignalSpy reconnect(&page, &THardwarePage::ReconnectClicked);
    page.SetSaveRunning(true);
    EXPECT_FALSE(page.btnHardwareSave->isEnabled());
    QTest::mouseClick(page.btnHardwareSave, Qt::LeftButton);
    EXPECT_EQ(save.count(), 0);
    page.SetSaveRunning(false);
    QTest::mouseClick(page.btnHardwareSave, Qt::LeftButton);
    QTest::mouseClick(page.btnReconnectWheelBase, Qt::LeftButton);
    EXPECT_EQ(save.count(), 1);
    EXPECT_EQ(reconnect.count(), 1);
    EXPECT_EQ(page.btnReconnectWheelBase->accessibleName(), QStringLiteral("Reconnect wheel base"));
}

// Setting the switch from the settings used to tick the box without the behaviour following;
// the page now only shows the state and reports the user's clicks.
TEST(DebugPage, TheLogSwitchShowsItsStateAndReportsOnlyClicks) {
    TDebugPage page;
    page.show();
    QSignalSpy clicked(&page, &TDebugPage::LogToFileClicked);
    page.SetLogToFile(true);
    EXPECT_TRUE(page.LogToFile());
    EXPECT_EQ(clicked.count(), 0);
    page.enableLogTofile->setChecked(false);  // stands in for the user's click on the caption box
    emit page.enableLogTofile->clicked(false);
    ASSERT_EQ(clicked.count(), 1);
    EXPECT_FALSE(clicked[0][0].toBool());
    EXPECT_EQ(page.LogfileSelector->text(), QStringLiteral("debug.log"));
    EXPECT_TRUE(page.LogfileSelector->isReadOnly());
}

}  // namespace
}  // namespace dravo::test
