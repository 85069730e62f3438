// The windows the menu opens from the main window: the serial port monitor (not modal, kept
// while hidden) and Help.
#include <QAction>
#include <QCoreApplication>
#include <QFile>
#include <QKeySequence>
#include <QUrl>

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

// The build makes the guide beside the program (doc/), so Help finds it in the build folder the
// tests run from.
TEST_F(MenuWindowsTest, HelpOpensTheUserGuideBesideTheProgram) {
    QList<QUrl> opened;
    updates.openUrl = [&opened](const QUrl& url) {
        opened << url;
        return true;
    };
    Create(std::make_unique<FakeBackend>());
    EXPECT_EQ(form->Menu()->mSubmenuHelp->shortcut(), QKeySequence(Qt::Key_F1));
    form->Menu()->mSubmenuHelp->trigger();
    const QString guide = QCoreApplication::applicationDirPath() + QStringLiteral("/doc/user-guide.html");
    ASSERT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(guide)});
    EXPECT_TRUE(prompts.asked.isEmpty()) << prompts.asked.join(QLatin1Char('\n')).toStdString();
    QFile page(guide);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.readAll().contains("<title>DravoWheelConfig user guide</title>"));
}

TEST_F(MenuWindowsTest, HelpSaysWhichFileToOpenWhenNoBrowserOpensTheGuide) {
    Create(std::make_unique<FakeBackend>());  // the fixture's opener opens nothing
    form->Menu()->mSubmenuHelp->trigger();
    const QString guide = QCoreApplication::applicationDirPath() + QStringLiteral("/doc/user-guide.html");
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_TRUE(prompts.asked[0].startsWith(QStringLiteral("Help|The user guide could not be opened")));
    EXPECT_TRUE(prompts.asked[0].contains(guide));
    // The log keeps it on one line, with the file.
    const QString line = AppLog().section(QStringLiteral("Help: "), 1).section(QLatin1Char('\n'), 0, 0);
    EXPECT_TRUE(line.startsWith(QStringLiteral("The user guide could not be opened"))) << line.toStdString();
    EXPECT_TRUE(line.contains(guide)) << line.toStdString();
}

}  // namespace
}  // namespace dravo::test
