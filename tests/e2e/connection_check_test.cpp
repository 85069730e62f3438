// The connection check from the menu: its window shows the devices the window's HID controller
// knows, and "Save support bundle..." writes the report, the settings file and the logs.
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/app_menu.h"
#include "device/ui/connection_check_form.h"
#include "e2e/main_form_fixture.h"
#include "unit/log/archive_read_back.h"

namespace dravo::test {
namespace {

class ConnectionCheckWindowTest : public MainFormFixture {
protected:
    TFormConnectionCheck* Open() {
        auto backend = std::make_unique<FakeBackend>();
        backend->atStart << FakeBackend::WheelCommand() << FakeBackend::WheelData();
        WriteSettings("[General]\nAnimatedWheel=0\n");
        Create(std::move(backend));
        EXPECT_TRUE(PumpUntil([this] { return form->HIDCtl()->Devices().size() == 2; }));
        form->Menu()->mMenuConnectionCheck->trigger();
        return form->ConnectionCheckForm();
    }
};

TEST_F(ConnectionCheckWindowTest, MenuItemShowsTheReportOfTheKnownDevices) {
    TFormConnectionCheck* check = Open();
    ASSERT_TRUE(check);
    EXPECT_EQ(form->Menu()->mMenuConnectionCheck->text(), QStringLiteral("Connection check"));
    EXPECT_TRUE(check->isVisible());
    EXPECT_FALSE(check->isModal());
    EXPECT_EQ(check->windowTitle(), QStringLiteral("Connection check"));
    EXPECT_TRUE(check->txtReport->isReadOnly());
    const QString text = check->Report();
    EXPECT_TRUE(text.contains(QStringLiteral("Program: DravoWheelConfig"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Dravo Wheel Base, wheel base, command interface (6699:6000)")));
    EXPECT_TRUE(text.contains(QStringLiteral("Dravo Wheel Base, wheel base, data interface (6699:6000)")));
    EXPECT_TRUE(text.contains(QStringLiteral("Settings file: ") + QDir::toNativeSeparators(SettingsPath())));

    check->btnCopy->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);

    // A second use reuses the window with a fresh report.
    check->close();
    form->Menu()->mMenuConnectionCheck->trigger();
    EXPECT_EQ(form->ConnectionCheckForm(), check);
    EXPECT_TRUE(check->isVisible());
}

TEST_F(ConnectionCheckWindowTest, SaveSupportBundleWritesReportSettingsAndLogs) {
    TFormConnectionCheck* check = Open();
    ASSERT_TRUE(check);
    const QString zip = dir.filePath(QStringLiteral("support.zip"));
    prompts.files << zip;
    check->btnSaveBundle->click();
    ASSERT_TRUE(prompts.asked.size() >= 2);
    EXPECT_TRUE(prompts.asked.at(prompts.asked.size() - 2).startsWith(QStringLiteral("Save support bundle|")));
    EXPECT_TRUE(prompts.asked.last().startsWith(QStringLiteral("Support bundle|The support bundle was saved to")))
        << prompts.asked.last().toStdString();

    const ReadBack back = ReadArchive(zip);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(QString::fromUtf8(back.data.value(QStringLiteral("report.txt"))), check->Report());
    EXPECT_EQ(back.data.value(QStringLiteral("settings/DravoWheelConfig.ini")).contains("AnimatedWheel"), true);
    // The log holds the lines written up to the save, the check's own line among them.
    EXPECT_TRUE(back.data.value(QStringLiteral("logs/application.log")).contains("Connection check:"))
        << back.order.join(QLatin1Char(',')).toStdString();

    // A name without an archive ending gets ".tar.gz"; cancelling writes nothing.
    prompts.files << dir.filePath(QStringLiteral("plain"));
    check->btnSaveBundle->click();
    EXPECT_TRUE(ReadArchive(dir.filePath(QStringLiteral("plain.tar.gz"))).ok);
    const int asked = prompts.asked.size();
    check->btnSaveBundle->click();  // no file left: the box is cancelled
    EXPECT_EQ(prompts.asked.size(), asked + 1);
}

TEST_F(ConnectionCheckWindowTest, AFailedSaveIsReportedNotHidden) {
    TFormConnectionCheck* check = Open();
    ASSERT_TRUE(check);
    prompts.files << dir.filePath(QStringLiteral("no/such/folder/support.tar.gz"));
    check->btnSaveBundle->click();
    ASSERT_FALSE(prompts.asked.isEmpty());
    EXPECT_TRUE(prompts.asked.last().startsWith(QStringLiteral("Support bundle|Cannot write"))) << prompts.asked.last().toStdString();
}

}  // namespace
}  // namespace dravo::test
