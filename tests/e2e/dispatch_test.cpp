// Routing of input reports, the response filter, acknowledgements, the profile load that
// ends in one Apply, and the save supervision with its deferred restart.
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRandomGenerator>
#include <QStyleOptionGroupBox>
#include <QTabWidget>
#include <QTest>

#include <QTextDocument>
#include <QTextEdit>
#include <QTextBlock>

#include "log/ui/log_window.h"
#include "e2e/fake_backend.h"
#include "e2e/main_form_fixture.h"
#include "profiles/profile_controller.h"
#include "profiles/ui/profile_group.h"
#include "settings/oskel_config.h"
#include "wheelbase/ui/debug_page.h"
#include "wheelbase/ui/hardware_page.h"

namespace dravo::test {
namespace {


// Builds on a fixture whose wheel base is already connected. Each test starts with no request
// pending and an empty write log, so the helpers below see only the writes the test itself caused.
class DispatchTest : public ConnectedWheelFixture {
protected:
    void SetUp() override {
        ConnectedWheelFixture::SetUp();
        // gtest does not stop SetUp when an assertion fails inside a called function, so the base
        // fixture's fatal state is checked before the fake is used.
        if (HasFatalFailure()) return;
        // Answer the start-up load so that nothing is pending any more.
        for (int id : {224, 227, 228, 229}) fake->respond(QLatin1String(kCmd), 99, static_cast<quint8>(id));
        Pump();
        // Cleared after the pump, so nothing the start-up load wrote is counted by any test.
        fake->writes.clear();
    }
    // Acknowledgements written since the last clear, by request id.
    std::vector<int> Acks() const {
        std::vector<int> out;
        // Acknowledgements are the command-interface writes whose byte 3 is 144; byte 5 of each
        // gives the acknowledged request id, in write order.
        for (const auto& w : fake->writesTo(QLatin1String(kCmd)))
            if (static_cast<uint8_t>(w[3]) == 144) out.push_back(static_cast<uint8_t>(w[5]));
        return out;
    }
    int Restarts() const {
        int n = 0;
        // Each write whose byte 3 is 255 adds one, the bool converting to 0 or 1.
        for (const auto& w : fake->writesTo(QLatin1String(kCmd))) n += static_cast<uint8_t>(w[3]) == 255;
        return n;
    }
    // The user ticks the caption box of "Log to File".
    void ClickLogToFile() {
        // The check box is located through the style rather than at a fixed point, since its place
        // in the caption depends on style, font and title; text and features are set so the
        // computed rect matches how the box is drawn.
        QGroupBox* box = form->DebugPage()->enableLogTofile;
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.subControls = QStyle::SC_GroupBoxCheckBox;
        option.text = box->title();
        option.features = QStyleOptionFrame::None;
        const QRect check = box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxCheckBox, box);
        // A click at the centre of that rect toggles the group box as a user's would, and the pump
        // lets the change reach its handlers.
        QTest::mouseClick(box, Qt::LeftButton, {}, check.center());
        Pump();
    }
    static QByteArray Firmware(int a, int b, int c, int d) {
        QByteArray out;
        // Each value is truncated to one byte, so Firmware(1, 1, 1, 1) gives four bytes of 1,
        // which the log shows as 1.1.1.1.
        for (int v : {a, b, c, d}) out.append(static_cast<char>(v));
        return out;
    }
};

TEST_F(DispatchTest, UnaskedReportsAreTakenWithoutAcknowledgement) {
    form->mMenuWindowDebugClick();
    form->PageControl()->setCurrentWidget(form->DebugPage());
    ClickLogToFile();
    TEncoderReport enc;
    enc.CurrentPos = 4242;
    const auto bytes = enc.encode();
    // Request id 255 answers nothing that was asked. The 36 encoded bytes are the payload, and the
    // report must be logged yet neither acknowledged nor stored as "1" under 255 in the request
    // queue.
    fake->respond(QLatin1String(kCmd), DtEncoderReport, 255, QByteArray(reinterpret_cast<const char*>(bytes.data()), 36));
    EXPECT_TRUE(Acks().empty());
    EXPECT_TRUE(DebugLog().contains(QStringLiteral("[DEBUG] [encoderReport]{\"CurrentPos\":4242")));
    EXPECT_NE(form->WheelBase().RequestQ().Value(255), QStringLiteral("1"));
    // Ticking the caption also stored LogToFile in the configuration.
    EXPECT_TRUE(form->Config().ReadBool(QStringLiteral("Debug"), QStringLiteral("LogToFile"), false));
}

TEST_F(DispatchTest, RecordLoggingFollowsTheLogToFileSwitch) {
    TEncoderReport enc;
    const auto bytes = enc.encode();
    fake->respond(QLatin1String(kCmd), DtEncoderReport, 255, QByteArray(reinterpret_cast<const char*>(bytes.data()), 36));
    // Without the caption click, LogToFile stays off and the same report leaves no record line.
    EXPECT_FALSE(DebugLog().contains(QStringLiteral("[encoderReport]")));
}

TEST_F(DispatchTest, WheelBaseReportsAreHandledOnlyOnItsPages) {
    const std::pair<QWidget*, bool> pages[] = {
        {form->BasePage(), true}, {form->HardwarePage(), true}, {form->DebugPage(), true}, {form->ShifterPage(), false}};
    for (auto [page, handled] : pages) {
        form->PageControl()->setCurrentWidget(page);
        // A fresh request precedes each answer and its writes are cleared, so Acks counts only the
        // answer's acknowledgement: one on the three wheel base pages, none on the shifter page.
        form->WheelBase().RequestFirmwareVersion();
        Pump();
        fake->writes.clear();
        fake->respond(QLatin1String(kCmd), 0, 224, Firmware(1, 1, 1, 1));
        Pump();
        EXPECT_EQ(Acks().size(), handled ? 1u : 0u) << page->objectName().toStdString();
    }
}

// Every unasked firmware-version answer added a line to the log window: a minute's flood took
// 300 MB. The window keeps one line that counts them; the log file has every one.
TEST_F(DispatchTest, AFloodOfFirmwareAnswersKeepsTheLogWindowSmall) {
    form->PageControl()->setCurrentWidget(form->BasePage());
    QTextDocument* doc = form->LogWindow()->Syslog->document();
    const int before = doc->blockCount();
    // All 3000 answers are delivered before one pump, so the window has to fold them into a
    // counting line instead of adding a block for each.
    for (int i = 0; i < 3000; ++i) fake->respond(QLatin1String(kCmd), DtFirmwareVersion, protocol::RqUnasked, Firmware(1, 1, 1, 1));
    Pump();
    EXPECT_LE(doc->blockCount(), before + 2);
    EXPECT_TRUE(doc->lastBlock().text().endsWith(QStringLiteral("FW Version: 1.1.1.1 (repeated 3000 times)")))
        << doc->lastBlock().text().toStdString();
    // The application log, unlike the window, keeps every one of the 3000 answers.
    EXPECT_EQ(AppLog().count(QStringLiteral("FW Version: 1.1.1.1")), 3000);
}

TEST_F(DispatchTest, ShortAndGarbageReportsNeverCrash) {
    // Envelopes cut short: nothing decoded, nothing read past the end.
    form->WheelBase().RequestFirmwareVersion();
    Pump();
    // Empty, one-byte, and three-byte envelopes (the last on another report id) follow the
    // firmware request, so they arrive while an answer is awaited.
    fake->input(QLatin1String(kCmd), 65, QByteArray());
    fake->input(QLatin1String(kCmd), 65, QByteArray("\x00", 1));
    fake->input(QLatin1String(kCmd), 1, QByteArray("\x01\x02\x03", 3));
    fake->input(QLatin1String(kCmd), 65, QByteArray("\x00\xE0\x01\x02", 4));  // firmware payload of two bytes
    // The last envelope holds a firmware answer with only two payload bytes; no version beginning
    // 1.2 may be logged from it.
    EXPECT_FALSE(AppLog().contains(QStringLiteral("FW Version: 1.2")));

    fake->plug(FakeBackend::WheelData());
    fake->plug(FakeBackend::Shifter(0x7000, QStringLiteral("Dravo H-Shifter"), QStringLiteral("shifter")));
    Pump();
    auto* rng = QRandomGenerator::global();
    const QString ids[] = {QLatin1String(kCmd), QStringLiteral("wheel-data"), QStringLiteral("shifter")};
    QWidget* pages[] = {form->BasePage(), form->HardwarePage(), form->ShifterPage(), form->DebugPage()};
    for (int i = 0; i < 3000; ++i) {
        // The page changes every 500 reports, so the run visits base, hardware, shifter, debug,
        // base, hardware; every 97 reports profile records are requested, so garbage also arrives
        // after such requests.
        if (i % 500 == 0) form->PageControl()->setCurrentWidget(pages[(i / 500) % 4]);
        if (i % 97 == 0) form->WheelBase().RequestProfileRecords(6);
        QByteArray data(static_cast<int>(rng->bounded(80)), Qt::Uninitialized);
        for (auto& b : data) b = static_cast<char>(rng->bounded(256));
        // Every third report goes to the command interface with report id 65, the others to the
        // data interface or the shifter with a random id; payloads are 0 to 79 random bytes.
        const quint8 reportId = (i % 3 == 0) ? 65 : static_cast<quint8>(rng->bounded(256));
        fake->input(ids[i % 3], reportId, data);
    }
    // Reaching this line without a crash is the whole check.
    SUCCEED();
}

TEST_F(DispatchTest, AProfileLoadEndsInExactlyOneApply) {
    form->ProfileGroup()->cProfiles->setCurrentIndex(2);
    const int before = form->Profiles().ApplyCount();
    form->ProfileGroup()->btnLoadProfile->click();
    Pump();
    const auto sent = fake->writesTo(QLatin1String(kCmd));
    // Four writes leave for the load, and the first begins with the seven bytes checked next.
    ASSERT_EQ(sent.size(), 4);
    EXPECT_EQ(Head(sent[0], 7), (std::vector<int>{20, 9, 8, 2, 0, 254, 255}));
    EXPECT_EQ(form->WheelBase().ProfileLoading().Value(QStringLiteral("Loading")), QStringLiteral("1"));

    TWheelBaseConfig wheel;
    wheel.steeringAngle = 540;
    const auto wb = wheel.encode();
    // Answers arrive as 227, then 229, then 228; Apply must not run before 228 arrives, and
    // Loading drops back to "0" once it has.
    fake->respond(QLatin1String(kCmd), DtWheelBaseConfig, 227, QByteArray(reinterpret_cast<const char*>(wb.data()), 50));
    fake->respond(QLatin1String(kCmd), DtTelemetry, 229);
    EXPECT_EQ(form->Profiles().ApplyCount(), before);
    fake->respond(QLatin1String(kCmd), DtUserEffectConfig, 228, QByteArray(28, '\0'));
    Pump();
    EXPECT_EQ(form->Profiles().ApplyCount(), before + 1);
    EXPECT_EQ(form->WheelBase().ProfileLoading().Value(QStringLiteral("Loading")), QStringLiteral("0"));

    // Apply wrote the slot's records back: the wheel base record carries 540 degrees.
    const auto all = fake->writesTo(QLatin1String(kCmd));
    // The second-to-last write is taken as the wheel base record. Its steering angle is read low
    // byte first from bytes 16 and 17: 540 is 0x021C, so byte 16 holds 0x1C and byte 17 holds
    // 0x02.
    const QByteArray write = all[all.size() - 2];
    EXPECT_EQ(Head(write, 4), (std::vector<int>{20, 59, 8, 1}));
    EXPECT_EQ(static_cast<uint8_t>(write[8 + 8]) | static_cast<uint8_t>(write[8 + 9]) << 8, 540);

    // A later refresh of the same records does not apply again.
    form->WheelBase().RequestProfileRecords(8);
    Pump();
    for (int id : {227, 228, 229}) fake->respond(QLatin1String(kCmd), 99, static_cast<quint8>(id));
    EXPECT_EQ(form->Profiles().ApplyCount(), before + 1);
}

// --- Save supervision -----------------------------------------------------------------------

class SaveTest : public DispatchTest {
protected:
    void StartHardwareSave() {
        // Any delay already running is stopped before the click, so the active timers checked
        // below come from this click.
        form->WheelBase().SaveDelayTimer().stop();
        form->PageControl()->setCurrentWidget(form->HardwarePage());
        fake->writes.clear();
        form->HardwarePage()->btnHardwareSave->click();
        Pump();
        // The test plays the clock: the timers' ticks are called by hand.
        ASSERT_TRUE(form->WheelBase().SaveDelayTimer().isActive());
        ASSERT_TRUE(form->WheelBase().SaveTimeoutTimer().isActive());
        // Both timers are stopped so neither fires by itself; each test calls the tick slots in
        // the order it simulates.
        form->WheelBase().SaveDelayTimer().stop();
        form->WheelBase().SaveTimeoutTimer().stop();
        EXPECT_FALSE(form->HardwarePage()->btnHardwareSave->isEnabled());
        EXPECT_FALSE(form->WheelBase().SaveDelayElapsed());
    }
};

TEST_F(SaveTest, AnAnswerBeforeTheDelayRestartsWhenTheDelayEnds) {
    StartHardwareSave();
    // The answer to id 254 is acknowledged at once, but the restart is held back while the delay
    // runs.
    fake->respond(QLatin1String(kCmd), 7, 254);  // the answer, one second in
    EXPECT_EQ(Acks(), std::vector<int>{254});
    EXPECT_EQ(Restarts(), 0);
    EXPECT_TRUE(form->WheelBase().RestartPending());
    EXPECT_FALSE(form->HardwarePage()->btnHardwareSave->isEnabled());

    // The delay tick sends the single held restart and enables the button again.
    form->WheelBase().timerSaveDelayTimer();  // three seconds in
    Pump();
    EXPECT_TRUE(form->WheelBase().SaveDelayElapsed());
    EXPECT_EQ(Restarts(), 1);
    EXPECT_TRUE(form->HardwarePage()->btnHardwareSave->isEnabled());
    form->WheelBase().timerSaveTimeoutTimer();  // the time-out finds the save finished
    EXPECT_FALSE(AppLog().contains(QStringLiteral("Timeout  while saving data")));
}

TEST_F(SaveTest, NoAnswerEndsInTheTimeout) {
    StartHardwareSave();
    // With no answer, the delay tick sends no restart, and the timeout tick logs the error and
    // enables the button.
    form->WheelBase().timerSaveDelayTimer();
    form->WheelBase().timerSaveTimeoutTimer();
    EXPECT_TRUE(AppLog().contains(QStringLiteral("[ERROR] [main]Timeout  while saving data")));
    EXPECT_TRUE(form->HardwarePage()->btnHardwareSave->isEnabled());
    EXPECT_EQ(Restarts(), 0);
}

TEST_F(SaveTest, APendingRestartIsDroppedWhenTheWindowCloses) {
    StartHardwareSave();
    fake->respond(QLatin1String(kCmd), 7, 254);
    ASSERT_TRUE(form->WheelBase().RestartPending());
    // Closing the window before the delay tick drops the pending restart, so the tick writes none.
    form->close();
    form->WheelBase().timerSaveDelayTimer();
    EXPECT_EQ(Restarts(), 0);
}

}  // namespace
}  // namespace dravo::test
