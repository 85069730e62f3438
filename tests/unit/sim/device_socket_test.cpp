// The virtual device socket: line format, line splitting, the socket backend against a raw peer,
// and the socket path checked against the in-process bus.
#include <gtest/gtest.h>

#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <memory>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "device/hid/socket_backend.h"
#include "sim_test_support.h"
#include "simulated_bus.h"
#include "socket_bus_server.h"
#include "wheelbase_model.h"

namespace dravo {
namespace {

using namespace dravo::simtest;
using devsocket::Event;
using devsocket::LineError;
namespace proto = dravo::protocol;

// ---- the line format -------------------------------------------------------------------

TEST(DeviceSocketFormat, ParsesEveryValidLine) {
    const auto arrival = devsocket::ParseLine(
        R"({"event":"arrival","device":"wb-1","vendorId":26265,"productId":24576,"productName":"Wheel \u00e9","readWrite":true,"outputReportLength":64,"inputReportLength":65})");
    // The message is optional, so ASSERT stops the test here instead of dereferencing an empty
    // result below.
    ASSERT_TRUE(arrival.message);
    const HidDeviceInfo& i = arrival.message->info;
    EXPECT_EQ(arrival.message->event, Event::Arrival);
    EXPECT_EQ(i.id, "wb-1");
    EXPECT_EQ(i.vendorId, 0x6699);
    EXPECT_EQ(i.productId, 0x6000);
    EXPECT_EQ(i.productName, QString::fromUtf8("Wheel \xC3\xA9"));
    EXPECT_TRUE(i.readWrite);
    EXPECT_EQ(i.outputReportLength, 64);
    // The input length (65) differs from the output length (64), so a parser that swapped or
    // shared the two fields would fail.
    EXPECT_EQ(i.inputReportLength, 65);

    struct Case {
        const char* line;
        Event event;
        quint8 reportId;
        const char* hex;
    };
    // The cases show what the parser tolerates: removal needs no reportId or data, hex may be
    // upper case, input data may be empty, a trailing carriage return is ignored, and keys may
    // come in any order next to unknown keys such as "extra". An output line carries no reportId,
    // so it parses as 0.
    const Case cases[] = {
        {R"({"event":"removal","device":"wb-1"})", Event::Removal, 0, ""},
        {R"({"event":"input","device":"wb-1","reportId":65,"data":"00e0ff0a"})", Event::Input, 65, "00e0ff0a"},
        {R"({"event":"input","device":"wb-1","reportId":1,"data":"ABCDEF"})", Event::Input, 1, "abcdef"},
        {R"({"event":"input","device":"wb-1","reportId":0,"data":""})", Event::Input, 0, ""},
        {"{\"event\":\"output\",\"device\":\"wb-1\",\"data\":\"1409\"}\r", Event::Output, 0, "1409"},
        {R"({"extra":[1,2],"data":"aB","device":"wb-1","event":"output"})", Event::Output, 0, "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto r = devsocket::ParseLine(c.line);
        ASSERT_TRUE(r.message) << devsocket::LineErrorText(r.error).toStdString();
        EXPECT_EQ(r.message->event, c.event);
        EXPECT_EQ(r.message->device, "wb-1");
        EXPECT_EQ(r.message->reportId, c.reportId);
        // The expected bytes go through fromHex as well, so "ABCDEF" and "abcdef" are compared as
        // the same bytes, not as text.
        EXPECT_EQ(r.message->data, QByteArray::fromHex(c.hex));
    }
}

TEST(DeviceSocketFormat, RejectsMalformedLinesWithTheirReason) {
    struct Case {
        const char* line;
        LineError error;
    };
    // Each reason is specific. Truncated JSON, bytes that are not UTF-8 and a cut UTF-8 sequence
    // are all BadJson. A non-string event counts as unknown. A field of the wrong JSON type, such
    // as a quoted vendorId, counts as missing. A vendorId of 70000 does not fit 16 bits, and
    // reportId must lie in 0..255. Odd-length or non-hex data is BadHex. Empty data is refused for
    // output, though it was accepted for input above.
    const Case cases[] = {
        {R"({"event":"removal","device":"x")", LineError::BadJson},
        {"\xff\xfe{}", LineError::BadJson},
        {R"({"event":"removal","device":"\xc3"})", LineError::BadJson},  // broken UTF-8
        {R"(["removal"])", LineError::NotAnObject},
        {R"({"device":"x"})", LineError::UnknownEvent},
        {R"({"event":"plug","device":"x"})", LineError::UnknownEvent},
        {R"({"event":7,"device":"x"})", LineError::UnknownEvent},
        {R"({"event":"removal"})", LineError::MissingField},
        {R"({"event":"removal","device":""})", LineError::BadValue},
        {R"({"event":"arrival","device":"x","vendorId":26265,"productId":24576,"productName":"n","outputReportLength":64,"inputReportLength":64})",
         LineError::MissingField},
        {R"({"event":"arrival","device":"x","vendorId":70000,"productId":24576,"productName":"n","readWrite":true,"outputReportLength":64,"inputReportLength":64})",
         LineError::BadValue},
        {R"({"event":"arrival","device":"x","vendorId":"26265","productId":24576,"productName":"n","readWrite":true,"outputReportLength":64,"inputReportLength":64})",
         LineError::MissingField},
        {R"({"event":"input","device":"x","reportId":256,"data":""})", LineError::BadValue},
        {R"({"event":"input","device":"x","reportId":-1,"data":""})", LineError::BadValue},
        {R"({"event":"input","device":"x","data":"00"})", LineError::MissingField},
        {R"({"event":"input","device":"x","reportId":1,"data":"abc"})", LineError::BadHex},
        {R"({"event":"input","device":"x","reportId":1,"data":"zz"})", LineError::BadHex},
        {R"({"event":"output","device":"x","data":""})", LineError::BadValue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const auto r = devsocket::ParseLine(c.line);
        EXPECT_FALSE(r.message);
        EXPECT_EQ(r.error, c.error) << devsocket::LineErrorText(r.error).toStdString();
    }
    // The line is valid JSON, but the name alone is already kMaxLineLength bytes and the framing
    // makes it longer, so the length check must come before parsing.
    const QByteArray huge = R"({"event":"removal","device":")" + QByteArray(devsocket::kMaxLineLength, 'a') + R"("})";
    EXPECT_EQ(devsocket::ParseLine(huge).error, LineError::LineTooLong);
}

TEST(DeviceSocketFormat, FormattedLinesParseBackToTheSameMessage) {
    HidDeviceInfo info;
    // The embedded quotes check that FormatArrival escapes the id rather than pasting it in.
    info.id = "dev \"7\"";
    info.vendorId = 0x6699;
    info.productId = 0x7001;
    info.productName = QString::fromUtf8("Shifter \xE2\x84\xA2");
    // readWrite is false here, so the round trip proves false is written explicitly; the rejection
    // table shows a missing readWrite fails to parse.
    info.readWrite = false;
    info.outputReportLength = 64;
    info.inputReportLength = 65;
    const QByteArray line = devsocket::FormatArrival(info);
    // Format* functions end each line with a newline, while ParseLine takes a line without its
    // break, hence chopped(1) below.
    ASSERT_TRUE(line.endsWith('\n'));
    EXPECT_TRUE(line.startsWith(R"({"event":"arrival","device":)")) << "event first, as documented";
    const auto a = devsocket::ParseLine(line.chopped(1));
    ASSERT_TRUE(a.message);
    EXPECT_EQ(a.message->info.id, info.id);
    EXPECT_EQ(a.message->info.productName, info.productName);
    EXPECT_EQ(a.message->info.productId, info.productId);
    EXPECT_FALSE(a.message->info.readWrite);
    EXPECT_EQ(a.message->info.inputReportLength, 65);

    // The length argument keeps the leading NUL byte, and 0xff covers the top of the byte range in
    // the hex encoding.
    const QByteArray bytes("\x00\x41\xff\x10", 4);
    const auto in = devsocket::ParseLine(devsocket::FormatInput("d", 65, bytes).chopped(1));
    ASSERT_TRUE(in.message);
    EXPECT_EQ(in.message->reportId, 65);
    EXPECT_EQ(in.message->data, bytes);
    const auto out = devsocket::ParseLine(devsocket::FormatOutput("d", bytes).chopped(1));
    ASSERT_TRUE(out.message);
    EXPECT_EQ(out.message->data, bytes);
    EXPECT_EQ(devsocket::ParseLine(devsocket::FormatRemoval("d").chopped(1)).message->event, Event::Removal);
}

// A limit of 10 bytes. "abc" is held until its line ends. The next chunk yields "abcdef", with the
// carriage return stripped and the empty and blank lines dropped, and leaves "xy" pending.
TEST(DeviceSocketFormat, SplitterJoinsChunksAndDropsOverLongLinesWhole) {
    devsocket::LineSplitter s(10);
    int overlong = 0;
    EXPECT_TRUE(s.feed("abc", &overlong).empty());
    EXPECT_EQ(s.feed("def\r\n\n  \nxy", &overlong), (std::vector<QByteArray>{"abcdef"}));
    // "xy" + 12 more bytes is too long; the rest of that line is skipped up to its line break.
    EXPECT_TRUE(s.feed("0123456789ab", &overlong).empty());
    EXPECT_TRUE(s.feed("still the long line", &overlong).empty());
    // "0123456789" has exactly 10 bytes and is kept, so the limit is inclusive. The long line
    // across three chunks counted only once.
    EXPECT_EQ(s.feed("\nok\n0123456789\n", &overlong), (std::vector<QByteArray>{"ok", "0123456789"}));
    EXPECT_EQ(overlong, 1);
    // A line that is over-long within a single chunk is dropped too and counted as the second one.
    EXPECT_EQ(s.feed("0123456789abc\nlast\n", &overlong), (std::vector<QByteArray>{"last"}));
    EXPECT_EQ(overlong, 2);
}

// ---- the backend against a raw peer ----------------------------------------------------

class SocketPeerTest : public ::testing::Test {
protected:
    // The server hands the accepted connection to peer. The Recorder is attached before start so
    // it sees the first signals, and the short reconnect delays keep the reconnect tests fast.
    void SetUp() override {
        EnsureApp();
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("devices.sock");
        QObject::connect(&server, &QLocalServer::newConnection, [this] { peer = server.nextPendingConnection(); });
        ASSERT_TRUE(server.listen(path));
        backend = std::make_unique<SocketBackend>(path);
        backend->setReconnectDelays(20, 100);
        rec = std::make_unique<Recorder>(backend.get());
        backend->start();
        // Both ends must be connected before any test writes through peer.
        ASSERT_TRUE(WaitUntil([&] { return peer != nullptr && backend->isConnected(); }));
    }
    // The backend splits on line breaks, so a line without one would stay pending.
    void sendLine(const QByteArray& line) { peer->write(line + '\n'); }
    void arrive(const char* id, bool readWrite = true) {
        HidDeviceInfo i;
        i.id = id;
        i.vendorId = 0x6699;
        i.productId = 0x6000;
        i.readWrite = readWrite;
        i.outputReportLength = 64;
        i.inputReportLength = 64;
        // FormatArrival already ends with the newline.
        peer->write(devsocket::FormatArrival(i));
    }
    // Lines the peer received from the backend.
    QList<QByteArray> received() {
        // readAll drains everything received so far; the empty piece after the final break is
        // dropped.
        QList<QByteArray> lines;
        for (const QByteArray& l : peer->readAll().split('\n'))
            if (!l.isEmpty()) lines.append(l);
        return lines;
    }

    QTemporaryDir dir;
    QString path;
    QLocalServer server;
    QLocalSocket* peer = nullptr;
    std::unique_ptr<SocketBackend> backend;
    std::unique_ptr<Recorder> rec;
};

TEST_F(SocketPeerTest, MalformedLinesAreReportedOnceEachAndSkipped) {
    arrive("wb");
    ASSERT_TRUE(WaitUntil([&] { return rec->arrivals.size() == 1; }));
    // Input is delivered only to open devices, so the valid line at the end needs this open.
    ASSERT_TRUE(backend->open("wb"));

    // Seven bad lines follow; each must produce its own problem message, including the duplicate
    // arrival.
    sendLine("not json");
    sendLine("{still not json");                                                 // same kind: its own message
    sendLine(R"({"event":"input","device":"wb","reportId":1,"data":"abc"})");    // odd hex
    sendLine(QByteArray(devsocket::kMaxLineLength + 10, 'x'));                   // over-long
    sendLine(R"({"event":"input","device":"nobody","reportId":1,"data":"00"})"); // unknown device
    sendLine(R"({"event":"output","device":"wb","data":"14"})");                 // wrong direction
    arrive("wb");                                                                // duplicate arrival
    sendLine(R"({"event":"input","device":"wb","reportId":65,"data":"00E0"})");
    // The valid input was written last and the socket keeps order, so once it arrives every bad
    // line before it has been handled.
    ASSERT_TRUE(WaitUntil([&] { return rec->inputs.size() == 1; }));

    EXPECT_EQ(rec->inputs[0], (Input{"wb", 65, QByteArray("\x00\xe0", 2)})) << "the link keeps going";
    EXPECT_EQ(rec->problems.size(), 7) << rec->problems.join("\n").toStdString();
    EXPECT_EQ(backend->rejectedLines(), 7);
    // Each message ends with the offending line, so the second parse error is not folded into the
    // first.
    EXPECT_TRUE(rec->problems[1].endsWith(QStringLiteral(": {still not json"))) << rec->problems[1].toStdString();
    EXPECT_EQ(rec->arrivals.size(), 1);
}

TEST_F(SocketPeerTest, AFloodOfBadLinesIsCappedWithOneNotice) {
    arrive("wb");
    ASSERT_TRUE(WaitUntil([&] { return rec->arrivals.size() == 1; }));
    // The marker arrival sent after the flood acts as a fence: once it is seen, every junk line
    // has been read.
    const int lines = devsocket::ProblemFilter::kMaxReported + 50;
    for (int i = 0; i < lines; ++i) sendLine("junk");
    arrive("marker");
    ASSERT_TRUE(WaitUntil([&] { return rec->arrivals.size() == 2; }));
    EXPECT_EQ(backend->rejectedLines(), lines);
    // Messages stop at kMaxReported, plus one notice that more are skipped, while rejectedLines
    // keeps counting all of them.
    EXPECT_EQ(rec->problems.size(), devsocket::ProblemFilter::kMaxReported + 1);
    EXPECT_TRUE(rec->problems.last().contains(QStringLiteral("further ones are skipped without a message")));
}

TEST_F(SocketPeerTest, InputReachesOpenDevicesOnlyAndWritesBecomeOutputLines) {
    arrive("rw");
    arrive("ro", false);
    ASSERT_TRUE(WaitUntil([&] { return rec->arrivals.size() == 2; }));
    // This input is dropped because the device is not open; the marker below proves the line was
    // read before the test moves on.
    sendLine(R"({"event":"input","device":"rw","reportId":1,"data":"01"})");  // not open yet: dropped
    arrive("marker");
    ASSERT_TRUE(WaitUntil([&] { return rec->arrivals.size() == 3; }));
    EXPECT_FALSE(backend->open("unknown"));
    ASSERT_TRUE(backend->open("rw"));
    // A device without write access can still be opened for reading; only writes to it fail.
    ASSERT_TRUE(backend->open("ro"));
    sendLine(R"({"event":"input","device":"rw","reportId":1,"data":"02"})");
    ASSERT_TRUE(WaitUntil([&] { return rec->inputs.size() == 1; }));
    EXPECT_EQ(rec->inputs[0].data, QByteArray("\x02"));

    const QByteArray report = CommandReport(11, proto::CmdRead, 0, proto::RqFirmware, 255);
    EXPECT_TRUE(WriteAndWait(*backend, *rec, "rw", report));
    EXPECT_FALSE(WriteAndWait(*backend, *rec, "ro", report)) << "announced without write access";
    EXPECT_FALSE(WriteAndWait(*backend, *rec, "unknown", report));
    // An empty report is refused even on a writable, open device.
    EXPECT_FALSE(WriteAndWait(*backend, *rec, "rw", QByteArray()));
    ASSERT_TRUE(WaitUntil([&] { return peer->bytesAvailable() > 0; }));
    // Waits a little longer, so any line from the refused writes would also have arrived before
    // the count below.
    Spin(50);
    const QList<QByteArray> lines = received();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0], devsocket::FormatOutput("rw", report).chopped(1));

    // After close, writes fail and input is dropped. The removal of "ro" is written after that
    // input and serves as the fence for the final count.
    backend->close("rw");
    EXPECT_FALSE(WriteAndWait(*backend, *rec, "rw", report));
    sendLine(R"({"event":"input","device":"rw","reportId":1,"data":"03"})");
    sendLine(R"({"event":"removal","device":"ro"})");
    ASSERT_TRUE(WaitUntil([&] { return rec->removals.size() == 1; }));
    EXPECT_EQ(rec->inputs.size(), 1) << "nothing after close";
}

TEST_F(SocketPeerTest, AWriteFinishesFromTheEventLoopBeforeTheNextInputLine) {
    arrive("wb");
    ASSERT_TRUE(WaitUntil([&] { return rec->arrivals.size() == 1; }));
    ASSERT_TRUE(backend->open("wb"));
    const QByteArray report = CommandReport(11, proto::CmdRead, 0, proto::RqFirmware, 255);
    // A handler of the first input writes; the second input comes in the same read.
    quint64 ticket = 0;
    // The first input's handler writes. The check proves the finished signal is never emitted
    // inside write() itself.
    QObject::connect(backend.get(), &HidBackend::inputReport, [&](const QString&, quint8, const QByteArray& data) {
        if (data == QByteArray("\x01")) {
            ticket = Send(*backend, "wb", report);
            EXPECT_TRUE(rec->finished.isEmpty()) << "never from inside write()";
        }
    });
    // Both lines go out in one write, so they most likely reach the backend in one read; the
    // traffic order then shows the finish is delivered before the second line is handled.
    peer->write(R"({"event":"input","device":"wb","reportId":1,"data":"01"})" "\n"
                R"({"event":"input","device":"wb","reportId":1,"data":"02"})" "\n");
    ASSERT_TRUE(WaitUntil([&] { return rec->inputs.size() == 2 && rec->finished.size() == 1; }));
    EXPECT_EQ(rec->traffic, (QStringList{"input wb 1", QStringLiteral("finished %1 ok").arg(ticket), "input wb 1"}));
}

TEST_F(SocketPeerTest, ClosingTheSocketRemovesEveryDeviceAndTheBackendReconnects) {
    arrive("a");
    arrive("b");
    ASSERT_TRUE(WaitUntil([&] { return rec->arrivals.size() == 2; }));
    QLocalSocket* first = peer;
    // Cleared first, so the wait below only passes once the newConnection handler has stored a
    // fresh connection.
    peer = nullptr;
    first->disconnectFromServer();
    ASSERT_TRUE(WaitUntil([&] { return rec->removals.size() == 2; }));
    // Every known device is removed when the link drops, in arrival order.
    EXPECT_EQ(rec->removals, (QStringList{"a", "b"}));
    ASSERT_TRUE(WaitUntil([&] { return peer != nullptr && backend->isConnected(); })) << "reconnects";
    // The lost connection is reported once, not once per device.
    EXPECT_EQ(rec->problems.size(), 1);
}

TEST_F(SocketPeerTest, AMissingServerIsReportedOnceWhileRetrying) {
    server.close();
    peer->disconnectFromServer();
    ASSERT_TRUE(WaitUntil([&] { return !backend->isConnected(); }));
    // With retries every 20..100 ms, several attempts fail in this time, yet only the first
    // failure is reported.
    Spin(500);  // several attempts at 20..100 ms
    EXPECT_EQ(rec->problems.size(), 1) << rec->problems.join("\n").toStdString();

    peer = nullptr;
    ASSERT_TRUE(server.listen(path));
    ASSERT_TRUE(WaitUntil([&] { return peer != nullptr && backend->isConnected(); }));
}

// ---- the socket path against the in-process bus ----------------------------------------

struct Transcript {
    QList<HidDeviceInfo> arrivals;
    QList<Input> inputs;
    // What reached the wheel base's command interface; it is filled from the bus, not from the
    // backend, so both paths are judged by what the device received.
    QList<QByteArray> written;  // what the wheel base's command interface received
};

// Only two fields are set, and the rest keep their defaults. The value is written in the script
// and later compared against what the served model saved.
TWheelBaseConfig config() {
    TWheelBaseConfig c;
    c.maxForce = 6000;
    c.damperFilter = 150;
    return c;
}

// One scripted session: start, open everything, a round of requests, writes and acknowledgements.
Transcript RunScript(HidBackend& backend, sim::SimulatedBus& bus) {
    Recorder rec(&backend);
    backend.start();
    // AddBench yields three interfaces: the wheel base's command and data interfaces and the
    // shifter.
    EXPECT_TRUE(WaitUntil([&] { return rec.arrivals.size() == 3; }));
    for (const HidDeviceInfo& i : rec.arrivals) EXPECT_TRUE(backend.open(i.id));
    const QString wb = "sim-wheelbase-1-cmd";
    const QString shifter = "sim-shifter-1";
    const QList<QPair<QString, QByteArray>> script = {
        {wb, CommandReport(11, proto::CmdRead, 0, proto::RqFirmware, 255)},
        {wb, CommandReport(11, proto::CmdRead, 1, proto::RqJoystick, 1)},
        {wb, CommandReport(6, proto::CmdRead, 3, proto::RqWheelBase, 0)},
        {wb, CommandReport(6, proto::CmdAck, 144, proto::RqWheelBase, 144)},
        {wb, Write(6, config())},
        {wb, CommandReport(6, proto::CmdRead, 3, proto::RqWheelBase, 0)},
        {wb, CommandReport(8, proto::CmdSave, 7, proto::RqProfileSave, 255)},
        {wb, CommandReport(7, proto::CmdLoad, 0, proto::RqLoadOrHardwareSave, 255)},
        {shifter, CommandReport(0, proto::CmdRead, 0, proto::RqShifter, 0)},
        {shifter, CommandReport(0, proto::CmdRead, 1, proto::RqShifter, 0)},
        {shifter, CommandReport(0, proto::CmdRead, 2, proto::RqShifter, 0)},
    };
    QList<quint64> tickets;
    // All eleven reports are sent before any wait, so the two paths are compared under the same
    // queued load.
    for (const auto& [id, report] : script) tickets.append(Send(backend, id, report));
    // The load report gets no answer, so the wait counts at least 8 inputs, while every write must
    // still finish.
    EXPECT_TRUE(WaitUntil([&] { return rec.inputs.size() >= 8 && rec.finished.size() == tickets.size(); }));
    for (const quint64 ticket : tickets) EXPECT_EQ(rec.result(ticket), true);
    // Collected after a pause, so a late or duplicated report would differ between the two
    // transcripts.
    Spin(100);  // anything extra would show up now
    return {rec.arrivals, rec.inputs, bus.outputReports(wb)};
}

void ExpectSameArrivals(const QList<HidDeviceInfo>& a, const QList<HidDeviceInfo>& b) {
    ASSERT_EQ(a.size(), b.size());
    // Pairs are taken by index, so the arrivals must also come in the same order on both paths.
    for (qsizetype i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(a[i].id.toStdString());
        EXPECT_EQ(a[i].id, b[i].id);
        EXPECT_EQ(a[i].vendorId, b[i].vendorId);
        EXPECT_EQ(a[i].productId, b[i].productId);
        EXPECT_EQ(a[i].productName, b[i].productName);
        EXPECT_EQ(a[i].readWrite, b[i].readWrite);
        EXPECT_EQ(a[i].outputReportLength, b[i].outputReportLength);
        EXPECT_EQ(a[i].inputReportLength, b[i].inputReportLength);
    }
}

void AddBench(sim::SimulatedBus& bus) {
    bus.addWheelBase();
    bus.addShifter(0x7000);
}

class DeviceSocketBusTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApp();
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath("devsim.sock");
    }
    QTemporaryDir dir;
    QString path;
};

TEST_F(DeviceSocketBusTest, TheSocketPathBehavesLikeTheInProcessBus) {
    sim::SimulatedBus direct;
    AddBench(direct);
    // The in-process bus acts both as the backend and as the source of the written reports.
    const Transcript local = RunScript(direct, direct);

    sim::SimulatedBus served;
    AddBench(served);
    sim::SocketBusServer server(&served);
    ASSERT_TRUE(server.listen(path));
    // RunScript starts the client, so the connection and the arrivals happen inside the script.
    SocketBackend client(path);
    const Transcript remote = RunScript(client, served);

    ExpectSameArrivals(local.arrivals, remote.arrivals);
    EXPECT_EQ(local.inputs.size(), 8);  // the load is not answered
    EXPECT_EQ(local.inputs, remote.inputs);
    EXPECT_EQ(local.written, remote.written);
    EXPECT_EQ(remote.written.size(), 8);
    // The script holds exactly one acknowledgement, and it is for RqWheelBase.
    EXPECT_EQ(served.acknowledgements("sim-wheelbase-1-cmd"), QList<quint8>{proto::RqWheelBase});
    const sim::WheelBaseModel* model = served.wheelBase("sim-wheelbase-1-cmd");
    // These checks read the served model's own state, so the socket path must have carried the
    // save and load commands intact as well as the reports.
    EXPECT_EQ(model->wheelBaseConfig(8), config()) << "the served firmware saved what was written";
    EXPECT_EQ(model->activeSlot(), 7);
}

TEST_F(DeviceSocketBusTest, ClosingTheServerRemovesTheDevicesAndTheyComeBackWithIt) {
    sim::SimulatedBus bus;
    AddBench(bus);
    auto server = std::make_unique<sim::SocketBusServer>(&bus);
    ASSERT_TRUE(server->listen(path));
    SocketBackend client(path);
    client.setReconnectDelays(20, 100);
    Recorder rec(&client);
    client.start();
    ASSERT_TRUE(WaitUntil([&] { return rec.arrivals.size() == 3; }));

    // Closing the server drops the client's link, which removes all three devices and reports one
    // problem.
    server->close();
    ASSERT_TRUE(WaitUntil([&] { return rec.removals.size() == 3; }));
    EXPECT_EQ(rec.removals, (QStringList{"sim-wheelbase-1-cmd", "sim-wheelbase-1-data", "sim-shifter-1"}));
    EXPECT_EQ(rec.problems.size(), 1);

    // A new server on the same bus announces the devices again: three more arrivals, six in all.
    server = std::make_unique<sim::SocketBusServer>(&bus);
    ASSERT_TRUE(server->listen(path));
    ASSERT_TRUE(WaitUntil([&] { return rec.arrivals.size() == 6; }));
}

TEST_F(DeviceSocketBusTest, ServerSkipsBadClientLinesAndKeepsServing) {
    sim::SimulatedBus bus;
    AddBench(bus);
    sim::SocketBusServer server(&bus);
    QStringList problems;
    QObject::connect(&server, &sim::SocketBusServer::problem, [&](const QString& m) { problems.append(m); });
    ASSERT_TRUE(server.listen(path));
    QLocalSocket raw;
    raw.connectToServer(path);
    ASSERT_TRUE(WaitUntil([&] { return raw.state() == QLocalSocket::ConnectedState && server.clientCount() == 1; }));

    const QByteArray report = CommandReport(11, proto::CmdRead, 0, proto::RqFirmware, 255);
    // The first four lines are rejected by the server itself: bad JSON, a non-object, an input
    // line coming from a client, and an output to an unknown device.
    raw.write("}{\n");
    raw.write("[1]\n");
    raw.write(R"({"event":"input","device":"sim-shifter-1","reportId":1,"data":"00"})" "\n");
    raw.write(R"({"event":"output","device":"nobody","data":"14"})" "\n");
    // This line is well formed, so the bus's refusal is reported as a problem but not counted as a
    // rejected line: five problems, four rejections.
    raw.write(devsocket::FormatOutput("sim-wheelbase-1-data", report));  // read-only: the bus refuses it
    raw.write(devsocket::FormatOutput("sim-wheelbase-1-cmd", report));
    // Both conditions are waited for, so every line has been handled before the counts are
    // checked.
    ASSERT_TRUE(WaitUntil([&] { return bus.outputReports("sim-wheelbase-1-cmd").size() == 1 && problems.size() == 5; }));
    EXPECT_EQ(bus.outputReports("sim-wheelbase-1-cmd").first(), report);
    EXPECT_EQ(problems.last(), "Device sim-wheelbase-1-data did not take an output report.");
    EXPECT_EQ(server.rejectedLines(), 4);
}

// ---- the socket file ---------------------------------------------------------------------

TEST_F(DeviceSocketBusTest, OnlyAStaleSocketFileIsRemoved) {
    sim::SimulatedBus bus;
    QString error;

    {  // a regular file someone named as the socket path stays where it is
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    sim::SocketBusServer server(&bus);
    // listen refuses to replace a file that is not a socket and leaves it in place.
    EXPECT_FALSE(server.listen(path, &error));
    EXPECT_TRUE(error.contains("not a socket")) << error.toStdString();
    EXPECT_TRUE(QFile::exists(path));
    // Removed so the next block can create a socket file at the same path.
    ASSERT_TRUE(QFile::remove(path));

    {  // a socket file whose process is gone
        const QByteArray native = QFile::encodeName(path);
        // Zero-initialised, so the path copied below stays NUL-terminated as long as it is shorter
        // than sun_path, which the assert checks.
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        ASSERT_LT(native.size(), qsizetype(sizeof(addr.sun_path)));
        std::copy(native.begin(), native.end(), addr.sun_path);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // Binding creates the socket file; closing without unlinking leaves it behind with no
        // process listening on it.
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
        ::close(fd);
    }
    ASSERT_TRUE(QFile::exists(path));
    // With no listener behind it, the stale file is replaced and listen succeeds.
    EXPECT_TRUE(server.listen(path, &error)) << error.toStdString();

    sim::SimulatedBus other;
    sim::SocketBusServer second(&other);
    // A second server must not take over a path that a live server still listens on, and the first
    // keeps listening.
    EXPECT_FALSE(second.listen(path, &error)) << "a live socket is left alone";
    EXPECT_TRUE(error.contains("in use")) << error.toStdString();
    EXPECT_TRUE(server.isListening());
}

}  // namespace
}  // namespace dravo
