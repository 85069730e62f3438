// The shifter link without a window: registration by device, the user's choice, configuration
// reads and the intake of the chosen shifter's reports.
#include <QSignalSpy>

#include "unit/device/link_test_support.h"

namespace dravo::test {
namespace {

using namespace protocol;

class ShifterLinkTest : public LinkFixture {
protected:
    static HidDeviceInfo HShifter(const QString& id) {
        return FakeBackend::Shifter(0x7000, QStringLiteral("Dravo H-Shifter"), id);
    }
    static HidDeviceInfo Sequential(const QString& id) {
        return FakeBackend::Shifter(0x7001, QStringLiteral("Dravo Sequential Shifter"), id);
    }
    void Plug(const HidDeviceInfo& info) {
        fake->plug(info);
        Settle();
    }
    void Unplug(const QString& id) {
        fake->unplug(id);
        Settle();
    }
    // Settles a configuration load, whose configuration request follows the firmware pause.
    void SettleLoad() {
        Settle();
        simtest::Spin(kFirmwarePauseMs + 20);
        Settle();
    }
    // Asleep and awake as the window puts the device parts to sleep and wakes them.
    void Sleep(bool on) {
        router->SetSleeping(on);
        shifters->SetSleeping(on);
    }
    QStringList Entries() { return shifters->SelectorModel()->stringList(); }
    int ConfigReads(const QString& id) const {
        int n = 0;
        for (const QByteArray& w : fake->writesTo(id))
            if (static_cast<uint8_t>(w[3]) == CmdRead && static_cast<uint8_t>(w[4]) == 1) ++n;
        return n;
    }
    void AnswerConfig(const QString& id) {
        TShifterConfig config;
        const auto bytes = config.encode();
        fake->respond(id, kShifterConfigDataType, RqShifter,
                      QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size())));
        Settle();
    }
};

TEST_F(ShifterLinkTest, TwoShiftersOfOneModelAreTwoEntriesAndGoIndependently) {
    Plug(HShifter(QStringLiteral("a")));
    Plug(HShifter(QStringLiteral("b")));
    Plug(Sequential(QStringLiteral("c")));
    EXPECT_EQ(Entries(), (QStringList{QStringLiteral("Select Shifter"), QStringLiteral("Dravo H-Shifter [7000]"),
                                      QStringLiteral("Dravo H-Shifter [7000] (2)"),
                                      QStringLiteral("Dravo Sequential Shifter [7001]")}));
    shifters->Select(2);
    ASSERT_EQ(shifters->CurrentShifter()->Id(), QStringLiteral("b"));

    // Unplugging the other shifter of the same model used to clear this choice.
    QSignalSpy reset(shifters, &ShifterLink::SelectionReset);
    Unplug(QStringLiteral("a"));
    ASSERT_TRUE(shifters->CurrentShifter());
    EXPECT_EQ(shifters->CurrentShifter()->Id(), QStringLiteral("b"));
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(Entries(), (QStringList{QStringLiteral("Select Shifter"), QStringLiteral("Dravo H-Shifter [7000] (2)"),
                                      QStringLiteral("Dravo Sequential Shifter [7001]")}));

    Unplug(QStringLiteral("b"));
    EXPECT_FALSE(shifters->CurrentShifter());
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(shifters->SelectedRow(), -1);
}

// The remembered choice used to keep its old row number when a row above it was removed.
TEST_F(ShifterLinkTest, TheRememberedChoiceFollowsItsRow) {
    for (const char* id : {"a", "b", "c"}) Plug(Sequential(QString::fromLatin1(id)));
    shifters->Select(3);
    Unplug(QStringLiteral("a"));
    EXPECT_EQ(shifters->SelectedRow(), 2);
    EXPECT_EQ(shifters->DeviceAt(shifters->SelectedRow())->Id(), QStringLiteral("c"));
    // Choosing the same row again does nothing; a row below a removal keeps its number.
    fake->writes.clear();
    shifters->Select(2);
    EXPECT_TRUE(fake->writes.isEmpty());
    Unplug(QStringLiteral("b"));
    EXPECT_EQ(shifters->SelectedRow(), 1);
}

// An arrival used to mark a configuration read pending although, with no shifter chosen,
// nothing was sent; later arrivals then never read one.
TEST_F(ShifterLinkTest, AConfigurationReadIsPendingOnlyWhenItWentOut) {
    Plug(HShifter(QStringLiteral("a")));
    EXPECT_FALSE(shifters->LoadPending());
    EXPECT_TRUE(fake->writes.isEmpty());

    shifters->Select(1);
    SettleLoad();
    EXPECT_TRUE(shifters->LoadPending());
    EXPECT_EQ(ConfigReads(QStringLiteral("a")), 1);
    // While the read is pending another arrival does not ask again.
    Plug(HShifter(QStringLiteral("b")));
    EXPECT_EQ(ConfigReads(QStringLiteral("a")), 1);

    shifters->SetReportsWanted(true);
    AnswerConfig(QStringLiteral("a"));
    EXPECT_FALSE(shifters->LoadPending());
    EXPECT_EQ(AcksOf(RqShifter, QStringLiteral("a")), 1);
    Plug(Sequential(QStringLiteral("c")));
    SettleLoad();
    EXPECT_EQ(ConfigReads(QStringLiteral("a")), 2);

    // A read the device refused is not pending either.
    AnswerConfig(QStringLiteral("a"));
    fake->refuseWrites = true;
    shifters->Select(2);
    SettleLoad();
    EXPECT_FALSE(shifters->LoadPending());
}

TEST_F(ShifterLinkTest, OnlyTheChosenShiftersReportsAreTakenAndOnlyOnItsPage) {
    Plug(HShifter(QStringLiteral("a")));
    Plug(HShifter(QStringLiteral("b")));
    shifters->Select(2);
    Settle();
    QSignalSpy versions(shifters, &ShifterLink::FirmwareVersionChanged);
    const QByteArray version("\x02\x00\x01\x03", 4);
    shifters->SetReportsWanted(false);
    fake->respond(QStringLiteral("b"), kShifterFirmwareDataType, RqShifter, version);
    EXPECT_EQ(versions.count(), 0);
    shifters->SetReportsWanted(true);
    fake->respond(QStringLiteral("a"), kShifterFirmwareDataType, RqShifter, version);
    EXPECT_EQ(versions.count(), 0) << "another shifter of the same model";
    fake->respond(QStringLiteral("b"), kShifterFirmwareDataType, RqShifter, version);
    ASSERT_EQ(versions.count(), 1);
    EXPECT_EQ(shifters->FirmwareVersion(), QStringLiteral("2.0.1.3"));
}

TEST_F(ShifterLinkTest, UnpluggingTheChosenShifterDuringACalibrationCancelsIt) {
    Plug(HShifter(QStringLiteral("a")));
    shifters->Select(1);
    shifters->SetCalibrating(true);
    QSignalSpy canceled(shifters, &ShifterLink::CalibrationCanceled);
    QSignalSpy connection(shifters, &ShifterLink::ConnectionChanged);
    Unplug(QStringLiteral("a"));
    EXPECT_EQ(canceled.count(), 1);
    EXPECT_TRUE(lines.contains(QStringLiteral("L1 Shifter calibration canceled.")));
    ASSERT_EQ(connection.count(), 1);
    EXPECT_FALSE(connection[0][0].toBool());
}

TEST_F(ShifterLinkTest, AShifterWithoutAReadableNameIsGivenBack) {
    Plug(FakeBackend::Shifter(0x7002, QString(), QStringLiteral("x")));
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("Select Shifter")});
    EXPECT_FALSE(fake->opened.value(QStringLiteral("x")));
    EXPECT_EQ(lines, QStringList{QStringLiteral("L3 There are problems reading device info. Re-plug your device [0x7002]")});
}

TEST_F(ShifterLinkTest, TheMonitorReportsTheChosenShiftersState) {
    QSignalSpy connection(shifters, &ShifterLink::ConnectionChanged);
    Plug(HShifter(QStringLiteral("a")));
    connection.clear();
    shifters->CheckConnection();  // registered, but none chosen
    ASSERT_EQ(connection.count(), 1);
    EXPECT_FALSE(connection[0][0].toBool());
    shifters->Select(1);
    shifters->CheckConnection();
    EXPECT_TRUE(connection[1][0].toBool());
}

// The lamp: red with no shifter, amber while shifters are there but none is chosen, green while
// the chosen one is plugged in. An arrival used to say "connected" although none was chosen.
TEST_F(ShifterLinkTest, TheLampTellsWhetherAShifterIsThereAndWhetherItIsChosen) {
    QSignalSpy presence(shifters, &ShifterLink::PresenceChanged);
    QSignalSpy connection(shifters, &ShifterLink::ConnectionChanged);
    const auto last = [&] {
        return presence.isEmpty() ? -1 : static_cast<int>(presence.last()[0].value<ShifterPresence>());
    };
    EXPECT_EQ(shifters->Presence(), ShifterPresence::None);
    Plug(HShifter(QStringLiteral("a")));
    Plug(HShifter(QStringLiteral("b")));
    EXPECT_EQ(last(), static_cast<int>(ShifterPresence::Present));
    for (const QList<QVariant>& c : connection) EXPECT_FALSE(c[0].toBool()) << "nothing is chosen yet";
    shifters->CheckConnection();
    EXPECT_EQ(last(), static_cast<int>(ShifterPresence::Present));
    shifters->Select(2);
    EXPECT_EQ(last(), static_cast<int>(ShifterPresence::Chosen));
    Unplug(QStringLiteral("b"));
    EXPECT_EQ(last(), static_cast<int>(ShifterPresence::Present));
    Unplug(QStringLiteral("a"));
    EXPECT_EQ(last(), static_cast<int>(ShifterPresence::None));
}

// Device identities survive a re-plug under another path when the shifter has a serial number.
TEST_F(ShifterLinkTest, AShifterIsKnownByItsSerialNumberOrElseItsPath) {
    HidDeviceInfo withSerial = HShifter(QStringLiteral("/dev/hidraw4"));
    withSerial.serialNumber = QStringLiteral("SN-17");
    EXPECT_EQ(ShifterLink::DeviceIdentity(HidDevice(withSerial)), QStringLiteral("6699:7000:serial:SN-17"));
    EXPECT_EQ(ShifterLink::DeviceIdentity(HidDevice(Sequential(QStringLiteral("/dev/hidraw5")))),
              QStringLiteral("6699:7001:path:/dev/hidraw5"));
}

// A shifter unplugged while the computer slept left a dead row behind (its removal is not taken
// while asleep) and came back as a second row, "... (2)"; picking the dead row chose nothing.
struct SleepCase {
    const char* name;
    const char* backAs;    // the chosen H-shifter "a" comes back under this path ("": it stays away)
    bool backWhileAsleep;  // it is plugged in again before the computer wakes
    const char* entries;   // the selector once awake and every arrival is in
};

class ShifterLinkSleepTest : public ShifterLinkTest, public ::testing::WithParamInterface<SleepCase> {};

TEST_P(ShifterLinkSleepTest, AShifterGoneWhileAsleepLeavesNoRowBehind) {
    const SleepCase& c = GetParam();
    const QString back = QString::fromLatin1(c.backAs);
    Plug(HShifter(QStringLiteral("a")));
    Plug(Sequential(QStringLiteral("c")));
    shifters->Select(1);
    SettleLoad();
    QSignalSpy reset(shifters, &ShifterLink::SelectionReset);

    Sleep(true);
    Unplug(QStringLiteral("a"));
    if (!back.isEmpty() && c.backWhileAsleep) Plug(HShifter(back));
    Sleep(false);
    Settle();
    if (!back.isEmpty() && !c.backWhileAsleep) Plug(HShifter(back));

    EXPECT_EQ(Entries().join(QLatin1Char('|')).toStdString(), c.entries);
    EXPECT_EQ(shifters->SelectedRow(), -1);
    EXPECT_FALSE(shifters->CurrentShifter());
    EXPECT_EQ(reset.count(), 1) << "the chosen shifter went";
    for (int row = 1; row <= shifters->Count(); ++row)
        EXPECT_TRUE(shifters->DeviceAt(row)->IsPluggedIn()) << "row " << row;
}

INSTANTIATE_TEST_SUITE_P(
    Sleep, ShifterLinkSleepTest,
    ::testing::Values(SleepCase{"BackUnderItsPathWhileAsleep", "a", true,
                                "Select Shifter|Dravo Sequential Shifter [7001]|Dravo H-Shifter [7000]"},
                      SleepCase{"BackUnderAnotherPathWhileAsleep", "a2", true,
                                "Select Shifter|Dravo Sequential Shifter [7001]|Dravo H-Shifter [7000]"},
                      SleepCase{"BackAfterWaking", "a", false,
                                "Select Shifter|Dravo Sequential Shifter [7001]|Dravo H-Shifter [7000]"},
                      SleepCase{"StaysAway", "", false, "Select Shifter|Dravo Sequential Shifter [7001]"}),
    [](const auto& info) { return std::string(info.param.name); });

// The other shifters' rows and the choice among them stay as they were.
TEST_F(ShifterLinkTest, AShifterGoneWhileAsleepTakesOnlyItsOwnRow) {
    for (const char* id : {"a", "b", "c"}) Plug(HShifter(QString::fromLatin1(id)));
    shifters->Select(3);
    Sleep(true);
    Unplug(QStringLiteral("a"));
    QSignalSpy reset(shifters, &ShifterLink::SelectionReset);
    Sleep(false);
    EXPECT_EQ(Entries().join(QLatin1Char('|')).toStdString(),
              "Select Shifter|Dravo H-Shifter [7000] (2)|Dravo H-Shifter [7000] (3)");
    EXPECT_EQ(shifters->SelectedRow(), 2);
    ASSERT_TRUE(shifters->CurrentShifter());
    EXPECT_EQ(shifters->CurrentShifter()->Id(), QStringLiteral("c"));
    EXPECT_EQ(reset.count(), 0);
}

}  // namespace
}  // namespace dravo::test
