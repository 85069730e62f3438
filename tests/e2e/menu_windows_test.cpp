// The windows the menu opens from the main window: the serial port monitor (not modal, kept
// while hidden) and Help.
#include <QAction>

#include "app/app_menu.h"
#include "e2e/main_form_fixture.h"
#include "tools/serial_port_form.h"

namespace dravo::test {
namespace {

class MenuWindowsTest : public MainFormFixture {};

TEST_F(MenuWindowsTest, SerialPortShowsTheMonitorBesideTheWindowAndKeepsItWhenHidden) {
    Create(std::make_unique<FakeBackend>());
    TFormComPort* monitor = form->SerialMonitor();
    ASSERT_TRUE(monitor);
    EXPECT_FALSE(monitor->isVisible());  // made at start, shown on request
    ASSERT_TRUE(form->Menu()->mnuSerialPortDlg->isEnabled());
    form->Menu()->mnuSerialPortDlg->trigger();
    EXPECT_TRUE(monitor->isVisible());
    EXPECT_EQ(monitor->windowTitle(), QStringLiteral("Dravo Com Reader"));
    EXPECT_FALSE(monitor->isModal());
    EXPECT_TRUE(monitor->isWindow());
    monitor->close();
    EXPECT_FALSE(monitor->isVisible());
    form->Menu()->mnuSerialPortDlg->trigger();
    EXPECT_EQ(form->SerialMonitor(), monitor);  // the same window again
    EXPECT_TRUE(monitor->isVisible());
}

TEST_F(MenuWindowsTest, HelpSaysItIsNotImplemented) {
    Create(std::make_unique<FakeBackend>());
    form->Menu()->mSubmenuHelp->trigger();
    ASSERT_FALSE(prompts.asked.isEmpty());
    EXPECT_TRUE(prompts.asked.last().endsWith(QStringLiteral("|Not implemented")));
}

}  // namespace
}  // namespace dravo::test
