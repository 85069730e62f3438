// Start-up, the log interface and shutdown of the main window; the single-instance guard
// with two real processes.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QEnterEvent>
#include <QGroupBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <functional>
#include <sys/stat.h>

#include "app/status_bar.h"
#include "app/app_menu.h"
#include "common/ui/prompts.h"
#include "device/shifter_link.h"
#include "profiles/ui/profile_group.h"
#include "wheelbase/ui/base_page.h"
#include "wheelbase/ui/debug_page.h"
#include "wheelbase/ui/wheel_picture.h"
#include "e2e/fake_backend.h"
#include "e2e/main_form_fixture.h"
#include "unit/settings/settings_test_support.h"
#include "log/ui/log_window.h"
#include "log/ui/notification_stack.h"
#include "settings/ui/skins.h"
#include "app_version.h"

namespace dravo::test {
namespace {

// Each test builds the real window on a FakeBackend through Make, so the devices listed at start
// are present before the first scan and no hardware is touched.
class LifecycleTest : public MainFormFixture {
protected:
    // `atStart` is the device list the backend reports on its first scan. The wait below ends when
    // `present` has the same size, so all of them have been seen. An empty list ends the wait at
    // once.
    FakeBackend* Make(QList<HidDeviceInfo> atStart = {}) {
        auto backend = std::make_unique<FakeBackend>();
        FakeBackend* fake = backend.get();
        fake->atStart = std::move(atStart);
        Create(std::move(backend));
        // The first scan runs from the event loop, which a slow machine may not have reached yet.
        PumpUntil([fake] { return fake->present.size() == fake->atStart.size(); });
        // The short pump after the wait lets the arrival handling that the scan queued run before
        // the test looks at the window.
        Pump();
        return fake;
    }
    // Reads the log window's text. It needs a shown window, because `LogWindow()` is null until
    // `show()`, as the early-lines test checks.
    QString WindowText() const { return form->LogWindow()->Syslog->toPlainText(); }
};

TEST_F(LifecycleTest, AStartWithoutSettingsUsesTheDefaults) {
    // The skin is set to Light before start, so the Dark result proves the window chose the
    // default itself and did not keep what an earlier window left.
    SelectSkin(QStringLiteral("Light"));
    Make();
    EXPECT_EQ(CurrentSkin(), QStringLiteral("Dark"));
    EXPECT_TRUE(form->Menu()->mMenuDarkTheme->isChecked());
    EXPECT_FALSE(form->Menu()->mMenuLightTheme->isChecked());
    EXPECT_FALSE(form->BasePage()->chkAnimate->isChecked());
    EXPECT_FALSE(form->DebugPage()->enableLogTofile->isChecked());
    EXPECT_EQ(form->Shifters().ShifterVersion(), 2);
    EXPECT_FALSE(form->WheelBase().LogRecords());
    EXPECT_FALSE(form->BasePage()->Animated());
    // With no settings the list holds only the four built-in profiles, named "Profile 1" to
    // "Profile 4".
    EXPECT_EQ(form->ProfileGroup()->cProfiles->count(), 4);
    EXPECT_EQ(form->ProfileGroup()->cProfiles->itemText(3), QStringLiteral("Profile 4"));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Dravo Configuration v2.1.0.2"));
    EXPECT_EQ(form->size(), QSize(1080, 630));
    EXPECT_FALSE(QFile::exists(SettingsPath()));  // reading writes nothing
    // Start-up lines in the window and in the application log.
    EXPECT_TRUE(WindowText().contains(QStringLiteral("Starting up Dravo UI\nVersion:2.1.0.2\nBuild date: ")));
    const QString log = AppLog();
    EXPECT_TRUE(log.contains(QStringLiteral("[INFO] [main]Starting up Dravo UI | Version:2.1.0.2 | Build date: ")));
    EXPECT_TRUE(log.contains(QStringLiteral("[INFO] [main]Screen PPI: ")));
    EXPECT_TRUE(form->StatusBar()->PanelText(0).contains(QStringLiteral("Screen PPI: ")));
}

TEST_F(LifecycleTest, StoredSettingsAreApplied) {
    WriteSettings("[General]\nAnimatedWheel=1\n[Debug]\nLogToFile=1\n[Shifter]\nVersion=1\n[Themes]\nActive=1\n"
                  "[Profiles]\nName1=Rally\n[UserProfiles]\nTotal=2\nName0=Drift\n");
    Make();
    EXPECT_EQ(CurrentSkin(), QStringLiteral("Light"));
    EXPECT_TRUE(form->Menu()->mMenuLightTheme->isChecked());
    EXPECT_TRUE(form->BasePage()->chkAnimate->isChecked());
    EXPECT_TRUE(form->DebugPage()->enableLogTofile->isChecked());
    EXPECT_EQ(form->Shifters().ShifterVersion(), 1);
    QStringList names;
    for (int i = 0; i < form->ProfileGroup()->cProfiles->count(); ++i) names << form->ProfileGroup()->cProfiles->itemText(i);
    // The four built-in profiles come first, with Name1 renaming index 1. The two user profiles
    // from `Total=2` follow: Name0 gives "Drift", and the second, having no name, falls back to
    // "User 2".
    EXPECT_EQ(names, (QStringList{QStringLiteral("Profile 1"), QStringLiteral("Rally"), QStringLiteral("Profile 3"),
                                  QStringLiteral("Profile 4"), QStringLiteral("Drift"), QStringLiteral("User 2")}));
}

// A setting read at start used to show in its control while the behaviour ignored it: with
// "Log to File" ticked at start no record reached the debug log until the box was clicked twice.
TEST_F(LifecycleTest, EachStartUpSettingDrivesItsBehaviourNotOnlyItsControl) {
    WriteSettings("[General]\nAnimatedWheel=1\n[Debug]\nLogToFile=1\n[Themes]\nActive=1\n[Profiles]\nActiveProfile=2\n");
    // The command interface is present at start, so the start-up profile load is sent to a device.
    FakeBackend* fake = Make({FakeBackend::WheelCommand()});
    ASSERT_TRUE(form->WheelBase().CurrentWheelBase());

    // The active profile: selected, and its slot is the one the device is told about.
    EXPECT_EQ(form->ProfileGroup()->SelectedIndex(), 2);
    // Profile index 2 maps to slot 8 here, and index 3 maps to slot 9 in the
    // close-without-a-wheel-base test.
    EXPECT_EQ(form->WheelBase().Slot(), 8);
    const auto writes = fake->writesTo(QStringLiteral("wheel-cmd"));
    // At least three writes are needed, because the third one is the write checked as the profile
    // load carrying slot 8.
    ASSERT_GE(writes.size(), 3);
    EXPECT_EQ(Head(writes[2], 6), (std::vector<int>{20, 9, 8, 2, 0, 254}));
    // The scripted answer lets the load finish. The write the window sends next carries the slot
    // again at byte 2.
    fake->respond(QStringLiteral("wheel-cmd"), 99, 227);
    Pump();
    EXPECT_EQ(static_cast<uint8_t>(fake->writesTo(QStringLiteral("wheel-cmd")).last()[2]), 8) << "slot of the acknowledgement";

    // "Log to File": a decoded record reaches the debug log.
    TEncoderReport encoder;
    encoder.CurrentPos = 4242;
    const auto bytes = encoder.encode();
    // The encoder report is sent as a device answer on the command interface, just as a real
    // record would arrive.
    fake->respond(QStringLiteral("wheel-cmd"), DtEncoderReport, 255,
                  QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size())));
    // With LogToFile read as 1 at start, the decoded record must reach debug.log in its JSON form
    // without the box being touched.
    EXPECT_TRUE(DebugLog().contains(QStringLiteral("[encoderReport]{\"CurrentPos\":4242")));

    // "AnimatedWheel": the wheel picture follows the wheel.
    TJoystickReport axes;
    // With the animation on, this X value must turn the picture to -450 degrees. The animation-off
    // test sends the same value and expects 0.
    axes.X = 100000;
    const auto joy = axes.encode();
    fake->input(QStringLiteral("wheel-cmd"), protocol::kJoystickReportId,
                QByteArray(reinterpret_cast<const char*>(joy.data()), static_cast<int>(joy.size())));
    EXPECT_EQ(form->BasePage()->WheelAngle(), -450);

    // The theme.
    EXPECT_EQ(CurrentSkin(), QStringLiteral("Light"));
    EXPECT_TRUE(form->Menu()->mMenuLightTheme->isChecked());
}

// No settings means AnimatedWheel is off, so the joystick report must leave the angle at 0.
TEST_F(LifecycleTest, WithTheAnimationOffTheWheelPictureStaysPut) {
    FakeBackend* fake = Make({FakeBackend::WheelCommand()});
    TJoystickReport axes;
    axes.X = 100000;
    const auto joy = axes.encode();
    fake->input(QStringLiteral("wheel-cmd"), protocol::kJoystickReportId,
                QByteArray(reinterpret_cast<const char*>(joy.data()), static_cast<int>(joy.size())));
    EXPECT_EQ(form->BasePage()->WheelAngle(), 0);
}

TEST_F(LifecycleTest, TheWheelPictureFollowsTheThemeAndShowsItsAngleInTheStatusBar) {
    WriteSettings("[General]\nAnimatedWheel=1\n");
    FakeBackend* fake = Make({FakeBackend::WheelCommand()});
    TWheelPicture* picture = form->BasePage()->DstImg;
    // The default skin is Dark, so before any movement the picture shows the dark source bitmap
    // unchanged.
    EXPECT_EQ(picture->Bitmap(), picture->SrcDark());
    TJoystickReport axes;
    axes.X = -20000;
    const auto joy = axes.encode();
    fake->input(QStringLiteral("wheel-cmd"), protocol::kJoystickReportId,
                QByteArray(reinterpret_cast<const char*>(joy.data()), static_cast<int>(joy.size())));
    // This is an ASSERT because the theme and status-bar checks below rely on the angle being 90.
    ASSERT_EQ(form->BasePage()->WheelAngle(), 90);
    // A turned wheel is drawn into a new bitmap, so it no longer equals the source.
    EXPECT_NE(picture->Bitmap(), picture->SrcDark());

    // A theme switch shows the light wheel upright; the angle is kept.
    form->Menu()->mMenuLightTheme->trigger();
    // After the theme switch the picture is the white source itself, so it is drawn upright, while
    // the stored angle stays at 90.
    EXPECT_EQ(picture->Bitmap(), picture->SrcWhite());
    EXPECT_EQ(form->BasePage()->WheelAngle(), 90);

    // Entering the picture starts the timer that writes the angle into status-bar panel 2. That
    // text, "90°", is what the test waits for.
    QEnterEvent enter(QPointF(100, 100), QPointF(100, 100), QPointF(100, 100));
    QCoreApplication::sendEvent(picture, &enter);
    EXPECT_TRUE(PumpUntil([this] { return form->StatusBar()->PanelText(2) == QStringLiteral("90\u00b0"); }));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(picture, &leave);
    // Leaving the picture must stop the same timer, otherwise the panel would keep being updated.
    EXPECT_FALSE(form->BasePage()->timWheelAngle.isActive());
}

TEST_F(LifecycleTest, TheHelpItemAsksThroughThePrompts) {
    // The window is built directly rather than through Create. Only these four options are set,
    // and the others keep their defaults.
    MainFormOptions o;
    o.settingsFile = SettingsPath();
    o.logsDir = LogsDir();
    o.prompts = &prompts;
    o.updates = updates;
    form = std::make_unique<TMainForm>(std::make_unique<FakeBackend>(), o);
    form->show();
    Pump();
    form->Menu()->mSubmenuHelp->trigger();  // the fixture's opener opens nothing: Help says so
    // Exactly one question is allowed: the failed opening of the user guide, reported through the
    // scripted prompts.
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_TRUE(prompts.asked[0].startsWith(QStringLiteral("Help|The user guide could not be opened")))
        << prompts.asked[0].toStdString();
}

TEST_F(LifecycleTest, AStoredThemeThatNamesNoSkinGivesTheDarkOne) {
    // None of these stored values is 1, the value that gives Light in the stored-settings test. A
    // number out of range, a negative number and a word must all fall back to Dark.
    for (const char* stored : {"2", "-1", "light"}) {
        SelectSkin(QStringLiteral("Light"));  // what an earlier window left
        WriteSettings(QByteArray("[Themes]\nActive=") + stored + "\n");
        Make();
        EXPECT_EQ(CurrentSkin(), QStringLiteral("Dark")) << stored;
        EXPECT_TRUE(form->Menu()->mMenuDarkTheme->isChecked()) << stored;
        EXPECT_FALSE(form->Menu()->mMenuLightTheme->isChecked()) << stored;
        // The window is dropped before the next pass, so Make does not build a second window while
        // the old one still exists.
        form.reset();
    }
}

TEST_F(LifecycleTest, ChoosingAThemeStoresIt) {
    Make();
    form->Menu()->mMenuLightTheme->trigger();
    // The settings file is read only after the window is destroyed. By then the theme chosen from
    // the menu must be in it as Active=1.
    form.reset();
    QFile f(SettingsPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("[Themes]\nActive=1"));
}

TEST_F(LifecycleTest, ADeviceAlreadyPluggedInArrivesAfterTheStartUpLines) {
    Make({FakeBackend::WheelCommand()});
    const QString log = AppLog();
    // The device arrival must be logged after both start-up lines. The indexes are compared, so
    // this holds however fast the first scan ran.
    const auto started = log.indexOf(QStringLiteral("Starting up Dravo UI"));
    const auto ppi = log.indexOf(QStringLiteral("Screen PPI: "));
    const auto arrival = log.indexOf(QStringLiteral("Arrival of Dravo Wheel Base"));
    ASSERT_GE(started, 0);
    ASSERT_GE(arrival, 0);
    EXPECT_LT(started, arrival);
    EXPECT_LT(ppi, arrival);
}

TEST_F(LifecycleTest, TheLogInterface) {
    Make();
    // Level 1 is logged as INFO. With the last flag false, the line goes only to the application
    // log and not to the window.
    form->SetSysLog(1, QStringLiteral("file only"), false);
    // An app status goes to status panel 0, to the window, and to the log as ERROR.
    form->SetAppStatus(3, QStringLiteral("broken"));
    // Level 7 still shows in the window, but the application log gets no line for it.
    form->SetSysLog(7, QStringLiteral("odd level"), true);
    // Two single-line calls build one window line from two pieces. The silver prefix is followed
    // by a green "PASS".
    form->SetSysLogSingleLine(1, QStringLiteral("[DIAG]Device R/W Access - "), TFormLog::silver(), false, true);
    form->SetSysLogSingleLine(1, QStringLiteral("PASS\r\n"), QColor(0x00, 0x80, 0x00), true, true);
    const QString window = WindowText();
    const QString log = AppLog();
    EXPECT_FALSE(window.contains(QStringLiteral("file only")));
    EXPECT_TRUE(log.contains(QStringLiteral("[INFO] [main]file only")));
    EXPECT_TRUE(form->StatusBar()->PanelText(0).endsWith(QStringLiteral("] broken")));
    EXPECT_TRUE(window.contains(QStringLiteral("] broken")));
    EXPECT_TRUE(log.contains(QStringLiteral("[ERROR] [main]broken")));
    EXPECT_TRUE(window.contains(QStringLiteral("] odd level")));
    EXPECT_FALSE(log.contains(QStringLiteral("odd level")));
    // In the window the pieces join into one timestamped line ending in a single newline. The log
    // keeps them as two INFO lines.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("\\[\\d\\d:\\d\\d:\\d\\d\\] \\[DIAG\\]Device R/W Access - PASS\n"))
                    .match(window)
                    .hasMatch());
    EXPECT_TRUE(log.contains(QStringLiteral("[INFO] [main][DIAG]Device R/W Access - \n")));
    EXPECT_TRUE(log.contains(QStringLiteral("[INFO] [main]PASS\n")));
}

TEST_F(LifecycleTest, LinesLoggedBeforeTheLogWindowExistsAreShownInIt) {
    // The window is built hidden, so these lines are logged before any log window exists.
    Create(std::make_unique<FakeBackend>(), /*show=*/false);
    form->SetSysLog(1, QStringLiteral("early line"), true);
    form->SetSysLog(1, QStringLiteral("file only"), false);
    EXPECT_EQ(form->LogWindow(), nullptr);
    form->show();
    Pump();
    const QString window = WindowText();
    EXPECT_TRUE(window.contains(QStringLiteral("] early line")));
    EXPECT_FALSE(window.contains(QStringLiteral("file only")));
    // Lines held from before the window was shown are placed ahead of the start-up lines that
    // `show()` adds.
    EXPECT_LT(window.indexOf(QStringLiteral("early line")), window.indexOf(QStringLiteral("Starting up Dravo UI")));
}

// Closing before any wheel base connected used to store the list's default over the user's
// choice (a stored 3 became 0). The stored profile is selected from the start, without a load.
TEST_F(LifecycleTest, TheStoredProfileIsSelectedAtStartAndSurvivesACloseWithoutAWheelBase) {
    WriteSettings("[Profiles]\nActiveProfile=3\n");
    // No device is present, so no profile load can be sent. The stored selection must still be
    // shown and must set the slot.
    FakeBackend* fake = Make({});
    EXPECT_EQ(form->ProfileGroup()->SelectedIndex(), 3);
    EXPECT_EQ(form->WheelBase().Slot(), 9);
    EXPECT_TRUE(fake->writes.isEmpty());
    // Closing with no wheel base must write back the stored 3, not the list's default.
    form->close();
    QFile f(SettingsPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("ActiveProfile=3"));
}

TEST_F(LifecycleTest, ShutdownStoresTheSelectionStopsTimersThenSilencesAndReleases) {
    // The wheel base is present as two interfaces: the command one and the data one.
    FakeBackend* fake = Make({FakeBackend::WheelCommand(), FakeBackend::WheelData()});
    ASSERT_TRUE(form->WheelBase().CurrentWheelBase());
    form->ProfileGroup()->cProfiles->setCurrentIndex(3);
    form->close();
    // `Closing` is set by close() before the window is destroyed. The checks below rely on it to
    // drop later log lines and device events.
    EXPECT_TRUE(form->Closing);
    for (QTimer* t : {&form->DevMon, &form->AppCtl, &form->ShifterPos, &form->timerTips})
        EXPECT_FALSE(t->isActive());
    {
        QFile f(SettingsPath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().contains("ActiveProfile=3"));
    }
    // Closing: later log lines and device events are ignored.
    form->SetSysLog(1, QStringLiteral("after close"), true);
    // This removal comes after close, so it must leave no "Removal of" line in the log.
    fake->unplug(QStringLiteral("wheel-data"));
    EXPECT_FALSE(AppLog().contains(QStringLiteral("after close")));
    EXPECT_FALSE(AppLog().contains(QStringLiteral("Removal of")));
    fake->plug(FakeBackend::WheelCommand(QStringLiteral("wheel-2")));
    Pump();
    EXPECT_FALSE(fake->opened.value(QStringLiteral("wheel-2")));  // no arrival is taken while closing
    auto closed = std::make_shared<QStringList>();
    // The close hook is installed only now, so it records just the releases done while the window
    // is destroyed.
    fake->onClose = [closed](const QString& id) { *closed << id; };
    form.reset();  // destruction releases the devices (the backend goes with the window)
    // Only the command interface is released here. The data interface unplugged after close and
    // "wheel-2", which was never opened, are not in the list.
    EXPECT_EQ(*closed, QStringList{QStringLiteral("wheel-cmd")});
}

// Closing the window while the "Wheel connected." notice showed left the program running,
// holding the devices: quitting asks every window to close, and the notice refused.
TEST_F(LifecycleTest, ClosingOrExitEndsTheProgramWhileANoticeShows) {
    // Both ways of ending are run through the same checks: the window's close box and the File >
    // Exit menu item.
    const std::pair<const char*, std::function<void(TMainForm&)>> ways[] = {
        {"the close box", [](TMainForm& f) { f.close(); }},
        {"File > Exit", [](TMainForm& f) { f.Menu()->mMenuExit->trigger(); }},
    };
    for (const auto& [name, close] : ways) {
        SCOPED_TRACE(name);
        Make({FakeBackend::WheelCommand()});
        // The notice must be showing before the close, because a visible notice is the case being
        // tested.
        ASSERT_TRUE(PumpUntil([this] { return !form->Notices()->List().isEmpty(); }));
        EndProgramWhenClosed(*form);
        // A zero-delay timer queues the close, so it runs only once `exec()` has started the event
        // loop.
        QTimer::singleShot(0, form.get(), [this, close = close] { close(*form); });
        QTimer watchdog;  // still running after a second: failed
        watchdog.setSingleShot(true);
        // If the loop still runs after one second, exit code 99 makes the check below fail instead
        // of hanging the test run.
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        watchdog.start(1000);
        // A return value of 0 means the event loop ended on its own after the close.
        EXPECT_EQ(QCoreApplication::exec(), 0);
        EXPECT_TRUE(form->Notices()->List().isEmpty());
        form.reset();
    }
}

TEST_F(LifecycleTest, ALogsFolderThatCannotBeMadeLeavesTheProgramRunning) {
    QFile blocker(LogsDir());  // a file where the folder should be
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Make still needs the wheel base to connect, with log files turned off instead of the program
    // stopping.
    Make({FakeBackend::WheelCommand()});
    EXPECT_TRUE(form->WheelBase().CurrentWheelBase());
    EXPECT_TRUE(WindowText().contains(QStringLiteral("Wheel connected.")));
    EXPECT_TRUE(WindowText().contains(QStringLiteral("Log files are off")));
}

TEST_F(LifecycleTest, ASettingsFileThatCannotBeWrittenIsReportedAndTheWheelStillConnects) {
    ASSERT_TRUE(QDir().mkpath(SettingsPath()));  // a folder where the file should be
    Make({FakeBackend::WheelCommand()});
    form->ProfileGroup()->cProfiles->setCurrentIndex(2);
    form->ProfileGroup()->btnLoadProfile->click();  // stores the selection: the write fails
    Pump();
    EXPECT_TRUE(form->WheelBase().CurrentWheelBase());
    EXPECT_EQ(form->StatusBar()->PanelText(3), QStringLiteral("Connected"));
    // After the failed write, Startup() must report false, while the connection itself stays up.
    EXPECT_FALSE(form->WheelBase().Startup());
    EXPECT_TRUE(AppLog().contains(QStringLiteral("[ERROR] [main]")));
    form.reset();  // closing fails the same way, silently
}

TEST_F(LifecycleTest, AJunkSettingsFileIsNotRewrittenWhenNothingWasChanged) {
    QByteArray junk;
    // The bytes are a fixed, repeatable sequence of 4096 non-text bytes, so the comparison at the
    // end can be byte for byte.
    for (int i = 0; i < 4096; ++i) junk.append(static_cast<char>((i * 7919) % 256));
    WriteSettings(junk);
    Make({FakeBackend::WheelCommand()});  // the start-up load stores the active profile
    form->ProfileGroup()->btnLoadProfile->click();
    form->close();
    form.reset();
    QFile f(SettingsPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Neither the start-up load, nor the button click, nor the close may replace the unreadable
    // file.
    EXPECT_EQ(f.readAll(), junk);
}

// A settings file that is a named pipe hung the start for good. The window starts on the
// defaults, says once that the file is left alone, and a change of a setting leaves it so.
TEST_F(LifecycleTest, ASettingsFileThatIsAPipeIsLeftAloneAndSaidOnce) {
    // `encodeName` gives the local 8-bit path that the POSIX calls below expect.
    const QByteArray path = QFile::encodeName(SettingsPath());
    QDir().mkpath(QFileInfo(SettingsPath()).absolutePath());
    // A named pipe with owner-only access stands where the settings file should be. Opening it for
    // reading would block until something writes to it.
    ASSERT_EQ(::mkfifo(path.constData(), 0600), 0);
    // The watchdog's Dismiss must return false. Its failure message names a start that waited on
    // the settings file.
    test::FifoWatchdog watchdog(SettingsPath());
    Make({FakeBackend::WheelCommand()});
    EXPECT_FALSE(watchdog.Dismiss()) << "the start waited on the settings file";
    form->ProfileGroup()->cProfiles->setCurrentIndex(2);
    form->ProfileGroup()->btnLoadProfile->click();  // stores the selection: in memory only
    Pump();
    EXPECT_TRUE(form->WheelBase().CurrentWheelBase());
    // The notice about the file must appear exactly once, even after the button click tries to
    // store the selection.
    EXPECT_EQ(WindowText().count(QStringLiteral("was not read: it is not a regular file")), 1) << WindowText().toStdString();
    form.reset();
    struct stat st {};
    // After the window is gone, the path is checked with lstat: it must still be a pipe, not
    // replaced by a regular file.
    EXPECT_TRUE(::lstat(path.constData(), &st) == 0 && S_ISFIFO(st.st_mode));
}

// --- Two real processes ---------------------------------------------------------------------

TEST(SingleInstance, ASecondStartRaisesTheFirstAndEndsAtOnce) {
    QTemporaryDir runtime;
    // The folder is limited to owner-only access, as the XDG base directory rules require of a
    // runtime folder.
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    // The offscreen platform lets both processes run without a display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess first;
    first.setProcessEnvironment(env);
    first.start(QStringLiteral(DRAVO_APP_PATH), {QStringLiteral("--simulate"), QStringLiteral("--no-update-check")});
    ASSERT_TRUE(first.waitForStarted(10000));
    // The socket file appearing in the runtime folder is taken as the sign that the first instance
    // is listening. Only then is the second one started.
    const QString socket = runtime.path() + QStringLiteral("/DravoWheelConfig.sock");
    ASSERT_TRUE(MainFormFixture::PumpUntil([&] { return QFile::exists(socket); }, 30000)) << "first instance never listened";

    QProcess second;
    second.setProcessEnvironment(env);
    second.start(QStringLiteral(DRAVO_APP_PATH), {QStringLiteral("--simulate"), QStringLiteral("--no-update-check")});
    // The second instance must end on its own within 30 seconds, with a normal exit and code 0.
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);
    // The first instance must still be running after the second one has gone.
    EXPECT_EQ(first.state(), QProcess::Running);

    first.terminate();
    // If the first instance does not stop within 10 seconds, it is killed, so no program is left
    // running after the test.
    if (!first.waitForFinished(10000)) first.kill();
}

// SIGTERM (a logout, `systemctl stop`, `timeout`) ends the real program the normal way.
TEST(Termination, SigtermEndsTheRunningProgram) {
    QTemporaryDir runtime;
    QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess app;
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(DRAVO_APP_PATH), {QStringLiteral("--simulate"), QStringLiteral("--no-update-check")});
    ASSERT_TRUE(app.waitForStarted(10000));
    // The program takes termination signals before it opens its single-instance socket.
    const QString socket = runtime.path() + QStringLiteral("/DravoWheelConfig.sock");
    // The socket is the point after which the program takes termination signals. Sending SIGTERM
    // earlier would test nothing.
    ASSERT_TRUE(MainFormFixture::PumpUntil([&] { return QFile::exists(socket); }, 30000)) << "the program never listened";
    // On Unix, `QProcess::terminate()` sends SIGTERM.
    app.terminate();
    const bool ended = app.waitForFinished(20000);
    // The kill comes before the ASSERT, so a failed check still leaves no program running.
    if (!ended) app.kill();
    ASSERT_TRUE(ended) << "still running after SIGTERM";
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
}

}  // namespace
}  // namespace dravo::test
