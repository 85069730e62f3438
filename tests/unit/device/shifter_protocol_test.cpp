// What the shifter link says to the chosen shifter, byte for byte, and how it takes the answers:
// the load order, the save, the plain commands, the acknowledgement rule, the firmware check and
// the once-a-minute button line.
#include <functional>

#include <QSignalSpy>

#include "common/functions.h"
#include "unit/device/link_test_support.h"

namespace dravo::test {
namespace {

using namespace protocol;

// Takes up to n bytes as unsigned ints; a shorter write gives a shorter vector, so the comparison
// fails instead of reading past the end.
std::vector<int> Head(const QByteArray& bytes, int n) {
    std::vector<int> out;
    for (int i = 0; i < n && i < bytes.size(); ++i) out.push_back(static_cast<uint8_t>(bytes[i]));
    return out;
}

// One H-shifter, "a", is plugged in with reports wanted and slot SlotProfile1, and every check
// looks only at the writes sent to "a".
class ShifterProtocolTest : public LinkFixture {
protected:
    static constexpr auto kId = "a";
    void SetUp() override {
        LinkFixture::SetUp();
        QObject::connect(shifters, &ShifterLink::DebugLine, [this](const QString& l) { debugLines << l; });
        // Coloured lines join the shared log as "C<level> <text> #rrggbb", with the colour as six
        // zero-padded hex digits, so 0xFF0000 reads "#ff0000"; debug lines are kept apart in
        // debugLines.
        QObject::connect(shifters, &ShifterLink::ColouredLine, [this](int level, const QString& m, quint32 rgb) {
            lines << QStringLiteral("C%1 %2 #%3").arg(level).arg(m).arg(rgb, 6, 16, QLatin1Char('0'));
        });
        fake->plug(FakeBackend::Shifter(0x7000, QStringLiteral("Dravo H-Shifter"), Id()));
        Settle();
        shifters->SetReportsWanted(true);
        // The slot shows up in the save and its acknowledgement, while the reads and the plain
        // commands below still carry slot 0.
        shifters->SetSlot(SlotProfile1);
    }
    static QString Id() { return QString::fromLatin1(kId); }
    void Choose() {
        // Row 0 is the "Select Shifter" entry, so row 1 is "a"; choosing it starts a load that
        // begins with the firmware read.
        shifters->Select(1);
        Settle();
    }
    void Reset() {
        // Clears what has been written and logged so far, so the next check sees only what
        // follows.
        fake->writes.clear();
        lines.clear();
    }
    std::vector<std::vector<int>> Sent() const { return Commands(Id()); }
    void Respond(uint8_t dataType, const QByteArray& payload) {
        // The answer carries RqShifter as its request id, and Settle lets the link take it before
        // the checks run.
        fake->respond(Id(), dataType, RqShifter, payload);
        Settle();
    }
    template <typename Record>
    static QByteArray Raw(const Record& r) {
        const auto b = r.encode();
        return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<int>(b.size()));
    }
    QStringList debugLines;
};

TEST_F(ShifterProtocolTest, TheConfigurationIsAskedForOnceTheFirmwareHasAnswered) {
    // Both times are a minute, far longer than the test runs, so the pause cannot release the
    // requests.
    shifters->SetTiming({60000, 60000});  // only the answer can release the requests
    Choose();
    // Only the firmware version so far; its answer releases the other two requests at once.
    EXPECT_EQ(Sent(), (std::vector<std::vector<int>>{{0, CmdRead, 0, RqShifter}}));
    const QByteArray first = fake->writesTo(Id()).front();
    EXPECT_EQ(Head(first, 9), (std::vector<int>{20, 9, 0, 0, 0, 241, 0, 0, 0}));
    // The four version bytes answer the firmware read.
    Respond(kShifterFirmwareDataType, QByteArray("\x02\x00\x01\x03", 4));
    EXPECT_EQ(Sent(), (std::vector<std::vector<int>>{
                          {0, CmdRead, 0, RqShifter}, {0, CmdRead, 1, RqShifter}, {0, CmdRead, 2, RqShifter}}));
    // Nothing more is sent when the answer comes again.
    Respond(kShifterFirmwareDataType, QByteArray("\x02\x00\x01\x03", 4));
    // Three writes in all: a repeated firmware answer does not start a second load.
    EXPECT_EQ(Sent().size(), 3u);
    EXPECT_TRUE(lines.contains(QStringLiteral("S1 [LoadShifterConfig]Data successfully sent (9) bytes")));
}

TEST_F(ShifterProtocolTest, AShifterThatDoesNotAnswerGetsItsRequestsAfterThePause) {
    Choose();
    Reset();
    // The fixture's 30 ms pause passes with no answer, so the configuration and position reads go
    // out; the firmware read sent before Reset is not counted.
    ASSERT_TRUE(simtest::WaitUntil([&] { return Sent().size() == 2; }));
    EXPECT_EQ(Sent(), (std::vector<std::vector<int>>{{0, CmdRead, 1, RqShifter}, {0, CmdRead, 2, RqShifter}}));

    // A silent load writes no status lines for the first two requests.
    shifters->LoadShifterConfig(true);
    // Settled before Reset, so the new load's firmware read is cleared along with the old log.
    Settle();
    Reset();
    ASSERT_TRUE(simtest::WaitUntil([&] { return Sent().size() == 2; }));
    Settle();
    EXPECT_EQ(lines, QStringList{QStringLiteral("S1 [LoadShifterPos]Data successfully sent (9) bytes")});
}

TEST_F(ShifterProtocolTest, ALoadForAShifterNoLongerChosenIsDropped) {
    Choose();
    // The shifter is unchosen before the pause ends, and spinning past the pause shows that the
    // waiting requests are dropped rather than sent.
    shifters->Select(0);
    Reset();
    simtest::Spin(kFirmwarePauseMs + 30);
    EXPECT_TRUE(Sent().empty());
    EXPECT_TRUE(lines.isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ShifterProtocolTest, SaveWritesTheRecordLogsItAndAcknowledges) {
    Choose();
    Reset();
    TShifterConfig c;
    c.mode = 1;
    c.x1 = 835;
    c.y2 = 4095;
    c.enableLED = true;
    c.LEDEffects = 0xFFC00000;
    c.filterFactor = 255;
    c.fadeColor = 0x00FFFFFF;
    QSignalSpy selector(shifters, &ShifterLink::ReportSelectorReset);
    shifters->SendShifterConfig(c);
    Settle();
    const QList<QByteArray> w = fake->writesTo(Id());
    ASSERT_EQ(w.size(), 2);
    const auto payload = c.encode();
    // The head is 20, then 41 (32 + 9), the slot, CmdWrite, data type 0, request id 0, object 6
    // and the payload length 32.
    std::vector<int> expected{20, 41, SlotProfile1, CmdWrite, 0, 0, 6, 32};
    for (uint8_t b : payload) expected.push_back(b);
    expected.push_back(payload[0] ^ kCheckByteKey);
    EXPECT_EQ(Head(w[0], 41), expected);
    // The acknowledgement uses the nine-byte read form, with 144 as the command, the data type and
    // the last argument, and RqShifter, 241, as the request id.
    EXPECT_EQ(Head(w[1], 9), (std::vector<int>{20, 9, SlotProfile1, 144, 144, 241, 144, 0, 0}));
    EXPECT_EQ(selector.count(), 1);
    ASSERT_EQ(debugLines.size(), 1);
    EXPECT_TRUE(debugLines[0].startsWith(QStringLiteral("[SaveShifter]{\"mode\":1,\"x1\":835,")));
    // 0xFFC00000 is logged as the unsigned value 4290772992.
    EXPECT_TRUE(debugLines[0].contains(QStringLiteral("\"LEDEffects\":4290772992")));
    // After the save the RqShifter entry reads "0", so no request is left pending.
    EXPECT_EQ(shifters->RequestQ().Value(RqShifter), QStringLiteral("0"));
}

TEST_F(ShifterProtocolTest, PlainCommandsCarryTheirCodes) {
    Choose();
    // The choice's own reads go out after the firmware pause; on a busy machine they must not
    // fall among a command's writes.
    simtest::Spin(kFirmwarePauseMs + 20);
    Settle();
    struct Case {
        void (ShifterLink::*send)();
        int code;
        const char* identifier;
    };
    // Each command is one nine-byte write with its code at byte 3 and zeros after it.
    const Case cases[] = {{&ShifterLink::SendFactoryReset, 4, "FactoryReset"},
                          {&ShifterLink::SendCalibrate, 6, "ShifterCalibrate"},
                          {&ShifterLink::SendCalibrationDone, 7, "ShifterDoneCalibrate"},
                          {&ShifterLink::SendShifterReload, 8, "ShifterReload"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identifier);
        Reset();
        std::invoke(c.send, shifters);
        Settle();
        ASSERT_EQ(fake->writesTo(Id()).size(), 1);
        EXPECT_EQ(Head(fake->writesTo(Id())[0], 9), (std::vector<int>{20, 9, 0, c.code, 0, 0, 0, 0, 0}));
        EXPECT_EQ(lines, QStringList{QStringLiteral("S1 [%1]Data successfully sent (9) bytes").arg(QLatin1String(c.identifier))});
    }
    // Without a chosen shifter a command fails in the status line; requests send nothing.
    shifters->Select(0);
    Reset();
    shifters->SendFactoryReset();
    shifters->RequestPosition();
    Settle();
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(lines, QStringList{QStringLiteral("S3 Failed to send data to device")});
}

TEST_F(ShifterProtocolTest, AConfigurationIsAcknowledgedOnlyWhenAskedForOrWhenTheModeChanged) {
    Choose();
    struct Case {
        bool pending;
        bool modeChanged;
        int acks;
    };
    // A configuration is acknowledged when a load is pending or the record says the mode changed;
    // only when both are false is there no acknowledgement.
    for (const Case c : {Case{true, false, 1}, Case{false, true, 1}, Case{false, false, 0}, Case{true, true, 1}}) {
        SCOPED_TRACE(testing::Message() << "pending " << c.pending << " modeChanged " << c.modeChanged);
        if (c.pending) {
            // Reload starts a load, so the answer that follows finds it pending.
            shifters->Reload();
            Settle();
        }
        ASSERT_EQ(shifters->LoadPending(), c.pending);
        Reset();
        TShifterConfig config;
        config.modeChanged = c.modeChanged;
        QSignalSpy shown(shifters, &ShifterLink::ShifterConfigReceived);
        Respond(kShifterConfigDataType, Raw(config));
        EXPECT_EQ(shown.count(), 1) << "shown whether or not it is acknowledged";
        EXPECT_EQ(AcksOf(RqShifter, Id()), c.acks);
        EXPECT_FALSE(shifters->LoadPending());
        simtest::Spin(kFirmwarePauseMs + 10);  // the load's remaining requests
        Settle();
    }
}

TEST_F(ShifterProtocolTest, FirmwareOfTheFirstGenerationIsRefused) {
    struct Case {
        QByteArray bytes;
        const char* text;
        bool refused;
    };
    // The version bytes print as dotted decimals; these cases refuse 1.0 and 1.1 and accept 1.2,
    // 0.9 and 2.0.
    const Case cases[] = {{QByteArray("\x01\x01\xff\xff", 4), "1.1.255.255", true},
                          {QByteArray("\x01\x00\x00\x00", 4), "1.0.0.0", true},
                          {QByteArray("\x01\x02\x00\x00", 4), "1.2.0.0", false},
                          {QByteArray("\x00\x09\x00\x00", 4), "0.9.0.0", false},
                          {QByteArray("\x02\x00\x00\x00", 4), "2.0.0.0", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Choose();
        Reset();
        QSignalSpy reset(shifters, &ShifterLink::SelectionReset);
        Respond(kShifterFirmwareDataType, c.bytes);
        EXPECT_EQ(shifters->FirmwareVersion(), QLatin1String(c.text));
        const QString warning =
            QStringLiteral("C2 This firmware is not compatible with UI 2.x Please use UI 1.x #ff0000");
        // A refused shifter is dropped from the list and unchosen, and the warning is drawn in
        // red.
        if (c.refused) {
            EXPECT_EQ(lines.count(warning), 1);
            EXPECT_EQ(shifters->Count(), 0);
            EXPECT_EQ(reset.count(), 1);
            EXPECT_FALSE(shifters->CurrentShifter());
            // Nothing more is asked of it; plugged in again it can be chosen again.
            simtest::Spin(kFirmwarePauseMs + 20);
            EXPECT_TRUE(Sent().empty());
            // Unplugging and plugging it in again registers it once more, so Count goes back to 1.
            fake->unplug(Id());
            fake->plug(FakeBackend::Shifter(0x7000, QStringLiteral("Dravo H-Shifter"), Id()));
            Settle();
            ASSERT_EQ(shifters->Count(), 1);
        } else {
            EXPECT_FALSE(lines.contains(warning));
            EXPECT_EQ(shifters->Count(), 1);
            EXPECT_TRUE(shifters->CurrentShifter());
        }
        // The shifter is unchosen at the end of each case, so the next Choose starts a fresh load.
        shifters->Select(0);
        Settle();
    }
}

TEST_F(ShifterProtocolTest, ReportsTooShortForTheirRecordAreIgnored) {
    Choose();
    QSignalSpy positions(shifters, &ShifterLink::PositionReceived);
    QSignalSpy buttons(shifters, &ShifterLink::ButtonsReceived);
    // Straight to the handler, which is given exactly these bytes.
    const uint8_t shortPosition[] = {kShifterPositionDataType, RqShifter, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    shifters->HandleShifterReport(shifters->CurrentShifter(), kResponseReportId, shortPosition);
    const uint8_t oneByte[] = {1};
    // A button report needs a two-byte word, so a single byte is dropped.
    shifters->HandleShifterReport(shifters->CurrentShifter(), kShifterButtonReportId, oneByte);
    EXPECT_EQ(positions.count(), 0);
    EXPECT_EQ(buttons.count(), 0);
    // After the data type and request id come little-endian pairs: the first, 0xFF 0x0F, gives X =
    // 4095, and the last, 4 0, gives ASYmax = 4.
    const uint8_t position[] = {kShifterPositionDataType, RqShifter, 0xFF, 0x0F, 0, 0, 1, 0, 2, 0, 3, 0, 4, 0};
    shifters->HandleShifterReport(shifters->CurrentShifter(), kResponseReportId, position);
    ASSERT_EQ(positions.count(), 1);
    const auto p = positions[0][0].value<TShifterPositionReport>();
    EXPECT_EQ(p.X, 4095);
    EXPECT_EQ(p.ASYmax, 4);
    // The word is little-endian: 0x01 followed by 0x04 gives 0x0401.
    const uint8_t word[] = {0x01, 0x04};
    shifters->HandleShifterReport(shifters->CurrentShifter(), kShifterButtonReportId, word);
    ASSERT_EQ(buttons.count(), 1);
    EXPECT_EQ(buttons[0][0].value<quint16>(), 0x0401);
}

TEST_F(ShifterProtocolTest, TheButtonLineIsWrittenAtMostOnceAMinuteFromThePagesFirstShowing) {
    qint64 now = 1000;
    // An injected clock lets a minute pass without waiting.
    shifters->SetClock([&now] { return now; });
    Choose();
    const uint8_t word[] = {0x02, 0x00};
    const auto press = [&] { shifters->HandleShifterReport(shifters->CurrentShifter(), kShifterButtonReportId, word); };
    press();  // before the page was shown: not timed
    now += 120000;
    press();
    EXPECT_TRUE(debugLines.isEmpty());
    // The stopwatch starts at 121000 ms.
    shifters->StartStopwatch();
    now += 59000;
    press();
    EXPECT_TRUE(debugLines.isEmpty());
    shifters->StartStopwatch();  // showing the page again does not restart it
    now += 1000;
    // At 181000 ms a full minute has passed since the first showing, so the line is written.
    press();
    EXPECT_EQ(debugLines, QStringList{QStringLiteral("[Shifter]{\"buttons\":2}")});
    // The next line needs another 60000 ms counted from the one just written: 59999 ms is not
    // enough, and one more millisecond is.
    now += 59999;
    press();
    EXPECT_EQ(debugLines.size(), 1);
    now += 1;
    press();
    EXPECT_EQ(debugLines.size(), 2);
}

}  // namespace
}  // namespace dravo::test
