// The hidraw backend's bookkeeping and threading against stand-in nodes (socket pairs): no real
// hidraw device is involved, so enumeration, hot-plug and the system calls on real nodes are
// not covered here.
#include "device/hid/hidapi_backend.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <QThread>
#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>

#include "device/protocol.h"
#include "fake_hidraw_system.h"

namespace dravo {
namespace {

using testing_hid::FakeHidrawSystem;
using testing_hid::RunEventLoop;
using testing_hid::WaitUntil;

// kWheel and kWheelData share vendor and product id and differ only by descriptor; kKeyboard
// carries another vendor's id.
const QString kWheel = "/dev/hidraw0";
const QString kWheelData = "/dev/hidraw1";
const QString kKeyboard = "/dev/hidraw2";

// Reads the whole file as raw bytes from DRAVO_TEST_DATA/descriptors; if the file cannot be opened
// the stream yields nothing and the vector is empty.
std::vector<uint8_t> Descriptor(const char* name) {
    std::ifstream in(std::string(DRAVO_TEST_DATA) + "/descriptors/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One inputReport signal as recorded, with whether it was emitted on the backend's own thread.
struct Received {
    QString id;
    int reportId;
    QByteArray data;
    bool onOwnerThread;
};

// One writeFinished signal as recorded; the ticket is the number the test passed to write().
struct Finished {
    QString id;
    quint64 ticket;
    bool ok;
    bool onOwnerThread;
};

// A 64-byte report whose byte 0 is 20 and byte 1 is the code, the rest zero: CommandReport(9) is
// 20, 9 and then 62 zeros; the code lets tests tell reports apart at the device.
QByteArray CommandReport(char code) {
    QByteArray report(64, '\0');
    report[0] = 20;
    report[1] = code;
    return report;
}

class HidapiBackendTest : public testing::Test {
protected:
    void SetUp() override {
        testing_hid::EnsureCoreApplication();
        // Long intervals: tests scan by hand unless they say otherwise.
        makeBackend({20, 60000, false});
    }

    // The old backend is reset first, together with the fake it owns; only arrived is cleared
    // here, so a looping test clears the other logs it checks itself, as
    // WritesThatFailFinishWithFalse does with finished.
    void makeBackend(HidapiBackend::Options options) {
        backend.reset();
        arrived.clear();
        auto fake = std::make_unique<FakeHidrawSystem>();
        // The raw pointer stays usable only while the backend owns the fake, and it is replaced
        // each time a backend is made.
        system = fake.get();
        system->nodes = {
            {{kWheel, protocol::kVendorId, protocol::kWheelBaseProductId, "Wheel Base"}, Descriptor("wheelbase_command.bin")},
            {{kWheelData, protocol::kVendorId, protocol::kWheelBaseProductId, "Wheel Base"}, Descriptor("wheelbase_data.bin")},
            {{kKeyboard, 0x046D, 0xC31C, "Keyboard"}, Descriptor("boot_keyboard.bin")},
        };
        backend = std::make_unique<HidapiBackend>(std::move(fake), options);
        // These connections have no context object, so each lambda runs on the emitting thread;
        // comparing that thread with backend->thread() is what onOwnerThread records.
        QObject::connect(backend.get(), &HidBackend::deviceArrived, [this](const HidDeviceInfo& i) { arrived.push_back(i); });
        QObject::connect(backend.get(), &HidBackend::deviceRemoved, [this](const QString& id) { removed.append(id); });
        QObject::connect(backend.get(), &HidBackend::problem, [this](const QString& m) { problems.append(m); });
        QObject::connect(backend.get(), &HidBackend::inputReport, [this](const QString& id, quint8 reportId, const QByteArray& data) {
            reports.push_back({id, reportId, data, QThread::currentThread() == backend->thread()});
            // traffic merges reports and write results into one timeline, so tests can check how
            // the two are ordered against each other.
            traffic.append(QStringLiteral("report %1 %2").arg(reportId).arg(QString::fromLatin1(data.toHex())));
        });
        QObject::connect(backend.get(), &HidBackend::writeFinished, [this](const QString& id, quint64 ticket, bool ok) {
            finished.push_back({id, ticket, ok, QThread::currentThread() == backend->thread()});
            traffic.append(QStringLiteral("finished %1 %2").arg(ticket).arg(ok ? "ok" : "failed"));
        });
    }

    // Scans and waits until the result is reported.
    void scan() {
        // enumerate() only starts a scan; the results come through the event loop, and
        // isScanning() turning false marks that they have been reported.
        backend->enumerate();
        ASSERT_TRUE(WaitUntil([&] { return !backend->isScanning(); }));
    }
    // Bytes the device sent that the backend's reader has not read yet.
    int unread(const QString& path) {
        int bytes = 0;
        // FIONREAD on the backend's end of the socket pair gives the bytes queued there and not
        // yet read; nodeFd throws if the path was never opened, because it uses map::at.
        return ::ioctl(system->nodeFd(path), FIONREAD, &bytes) == 0 ? bytes : -1;
    }

    const HidDeviceInfo* arrival(const QString& id) const {
        // Returns the first arrival with that id; tests that expect a later arrival of the same id
        // read arrived.back() instead.
        for (const auto& i : arrived)
            if (i.id == id) return &i;
        return nullptr;
    }

    FakeHidrawSystem* system = nullptr;
    std::unique_ptr<HidapiBackend> backend;
    std::vector<HidDeviceInfo> arrived;
    QStringList removed;
    QStringList problems;
    std::vector<Received> reports;
    std::vector<Finished> finished;
    QStringList traffic;  // reports and write results in the order they came
};

TEST_F(HidapiBackendTest, FirstScanIsReportedFromTheEventLoopWithEachDevicesDescription) {
    backend->start();
    // Nothing may be reported from inside start(); the devices only arrive once the event loop
    // runs.
    EXPECT_TRUE(arrived.empty()) << "start() must not report devices itself";
    ASSERT_TRUE(WaitUntil([&] { return arrived.size() == 3; }));

    const HidDeviceInfo* wheel = arrival(kWheel);
    ASSERT_TRUE(wheel);
    EXPECT_EQ(wheel->productName, "Wheel Base");
    EXPECT_TRUE(wheel->readWrite);
    EXPECT_TRUE(wheel->accessible);
    EXPECT_EQ(wheel->outputReportLength, protocol::kWheelBaseOutputReportLength);
    EXPECT_EQ(wheel->inputReportLength, 64);
    // The data node shares the wheel's ids but has a different descriptor, so it gets no output
    // report length.
    EXPECT_EQ(arrival(kWheelData)->outputReportLength, 0);

    // Another vendor's device: identity only, never opened for a look.
    const HidDeviceInfo* keyboard = arrival(kKeyboard);
    EXPECT_EQ(keyboard->vendorId, 0x046D);
    EXPECT_FALSE(keyboard->readWrite);
    EXPECT_EQ(keyboard->outputReportLength, 0);
    // A zero probe count for the keyboard shows that its access was never checked.
    EXPECT_EQ(system->probes(kKeyboard), 0);
    EXPECT_TRUE(problems.isEmpty());

    // A rescan with nothing changed reports neither new arrivals nor removals.
    scan();
    EXPECT_EQ(arrived.size(), 3u);
    EXPECT_TRUE(removed.isEmpty());
}

TEST_F(HidapiBackendTest, DeviceWithoutPermissionArrivesInaccessibleWithAPermissionProblem) {
    // Access is denied before the first scan, so the device arrives already inaccessible.
    system->setAccess(kWheel, NodeAccess::None);
    scan();
    ASSERT_TRUE(arrival(kWheel));
    EXPECT_FALSE(arrival(kWheel)->accessible);
    EXPECT_FALSE(arrival(kWheel)->readWrite);
    // Exactly one problem is reported, and it names the node's path.
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains("Permission problem"));
    EXPECT_TRUE(problems[0].contains(kWheel));
    EXPECT_FALSE(backend->open(kWheel));

    // Rescans do not repeat the message; once the rule is in place the device comes back usable.
    scan();
    EXPECT_EQ(problems.size(), 1);
    system->setAccess(kWheel, NodeAccess::ReadWrite);
    scan();
    // A change in access shows up as the device being removed and arriving again, this time
    // read-write.
    EXPECT_EQ(removed, QStringList({kWheel}));
    ASSERT_EQ(arrived.back().id, kWheel);
    EXPECT_TRUE(arrived.back().readWrite);
    EXPECT_TRUE(backend->open(kWheel));
}

TEST_F(HidapiBackendTest, ReadOnlyNodeIsStillHeldAndRefusesWrites) {
    system->setAccess(kWheel, NodeAccess::ReadOnly);
    scan();
    EXPECT_FALSE(arrival(kWheel)->readWrite);
    EXPECT_TRUE(arrival(kWheel)->accessible);
    EXPECT_EQ(problems.size(), 1);  // it has a command report it cannot take
    ASSERT_TRUE(backend->open(kWheel));
    // A 64-byte write with ticket 1 to a node opened read-only must still finish, with ok false.
    backend->write(kWheel, QByteArray(64, 20), 1);
    ASSERT_TRUE(WaitUntil([&] { return !finished.empty(); }));
    EXPECT_FALSE(finished[0].ok);

    // Reading still works on the read-only node: a message whose first byte is 65 arrives as
    // report id 65.
    ASSERT_TRUE(system->send(kWheel, {65, 7}));
    ASSERT_TRUE(WaitUntil([&] { return !reports.empty(); }));
    EXPECT_EQ(reports[0].reportId, 65);
}

TEST_F(HidapiBackendTest, InputReportsArriveOnTheOwnerThreadWithTheirIdSplitOff) {
    // A device of ours whose descriptor has no report ids: id 0 and every byte is data.
    const QString plain = "/dev/hidraw3";
    // This node has our vendor id but a descriptor without report ids, so its first byte is not
    // split off as an id.
    system->add({{plain, protocol::kVendorId, 0x7002, "Shifter"}, Descriptor("boot_keyboard.bin")});
    scan();
    ASSERT_TRUE(backend->open(kWheel));
    ASSERT_TRUE(backend->open(plain));
    ASSERT_TRUE(system->send(kWheel, {65, 1, 2, 3}));
    ASSERT_TRUE(system->send(kWheel, {1, 9}));
    ASSERT_TRUE(system->send(plain, {65, 4}));
    ASSERT_TRUE(WaitUntil([&] { return reports.size() == 3; }));

    // Reports from two nodes can arrive interleaved in any order; sorting by path puts kWheel
    // ("/dev/hidraw0") before plain ("/dev/hidraw3"), and the stable sort keeps the wheel's own
    // order, 65 then 1.
    std::stable_sort(reports.begin(), reports.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    EXPECT_EQ(reports[0].id, kWheel);
    EXPECT_EQ(reports[0].reportId, 65);
    EXPECT_EQ(reports[0].data, QByteArray("\x01\x02\x03", 3));
    EXPECT_EQ(reports[1].reportId, 1);
    EXPECT_EQ(reports[1].data, QByteArray("\x09", 1));
    EXPECT_EQ(reports[2].id, plain);
    EXPECT_EQ(reports[2].reportId, 0);
    // 65 is 0x41, so the plain node's whole message {65, 4} comes back as data 41 04 under id 0.
    EXPECT_EQ(reports[2].data, QByteArray("\x41\x04", 2));
    for (const auto& r : reports) EXPECT_TRUE(r.onOwnerThread);
}

TEST_F(HidapiBackendTest, WritesTheReportAsGivenAndReportsTheResultOnTheOwnerThread) {
    scan();
    const QByteArray report = CommandReport(9);
    ASSERT_TRUE(backend->open(kWheel));
    // Ticket 7 is arbitrary; the test checks that it comes back unchanged in writeFinished.
    backend->write(kWheel, report, 7);
    EXPECT_TRUE(finished.empty()) << "never from inside write()";
    ASSERT_TRUE(WaitUntil([&] { return finished.size() == 1; }));
    EXPECT_EQ(finished[0].id, kWheel);
    EXPECT_EQ(finished[0].ticket, 7u);
    EXPECT_TRUE(finished[0].ok);
    EXPECT_TRUE(finished[0].onOwnerThread);
    // The device side holds exactly one message, byte for byte the report that was given.
    EXPECT_EQ(system->received(kWheel), std::vector<QByteArray>{report});
}

// Each way a write can fail ends in ok false, reported from the event loop like a success.
TEST_F(HidapiBackendTest, WritesThatFailFinishWithFalse) {
    struct Case {
        const char* name;
        std::function<void(FakeHidrawSystem&)> before;  // before the node is scanned and opened
        bool open;
        QString id;
        QByteArray report;
    };
    const std::vector<Case> cases = {
        {"the system refuses the write", [](FakeHidrawSystem& s) { s.failWrites(); }, true, kWheel, CommandReport(1)},
        {"the device takes only part of it", [](FakeHidrawSystem& s) { s.writeShort(); }, true, kWheel, CommandReport(1)},
        {"an empty report", nullptr, true, kWheel, QByteArray()},
        {"a read-only node", [](FakeHidrawSystem& s) { s.setAccess(kWheel, NodeAccess::ReadOnly); }, true, kWheel, CommandReport(1)},
        {"a node not open", nullptr, false, kWheel, CommandReport(1)},
        {"an unknown node", nullptr, true, "/dev/hidraw9", CommandReport(1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh backend and fake for each case, since failWrites, writeShort and setAccess stay
        // in effect on the fake they were applied to.
        makeBackend({20, 60000, false});
        finished.clear();
        if (c.before) c.before(*system);
        scan();
        if (c.open) {
            ASSERT_TRUE(backend->open(kWheel));
        }
        // Ticket 42 must come back in the failed result even for a path the backend has never
        // seen.
        backend->write(c.id, c.report, 42);
        EXPECT_TRUE(finished.empty()) << "never from inside write()";
        ASSERT_TRUE(WaitUntil([&] { return finished.size() == 1; }));
        EXPECT_EQ(finished[0].id, c.id);
        EXPECT_EQ(finished[0].ticket, 42u);
        EXPECT_FALSE(finished[0].ok);
        // The device side is checked only when the wheel was opened and its peer exists; with
        // writeShort the device can hold 63 of the 64 bytes, which passes the size check, while an
        // empty report leaves nothing to receive.
        if (c.open && c.id == kWheel && system->peers.count(kWheel)) {
            const auto got = system->received(kWheel);
            EXPECT_TRUE(got.empty() || got[0].size() < c.report.size()) << "nothing whole reached the device";
        }
    }
}

TEST_F(HidapiBackendTest, AWriteTheDeviceDoesNotTakeHoldsUpNeitherTheCallerNorTheEventLoop) {
    scan();
    ASSERT_TRUE(backend->open(kWheel));
    // With writes held, writeNode blocks on the fake's latch, so the writer thread stays inside
    // the device write.
    system->holdWrites();
    backend->write(kWheel, CommandReport(1), 1);
    ASSERT_TRUE(system->waitForWritesStarted(1)) << "the writer thread is in the device write";

    // While it is stuck there, the owner thread goes on: timers fire and a scan is reported.
    bool timerFired = false;
    // A zero-delay timer fires only if the owner thread keeps running its event loop.
    QTimer::singleShot(0, [&] { timerFired = true; });
    ASSERT_TRUE(WaitUntil([&] { return timerFired; }));
    // A node added while the write is stuck must still be found and reported by a scan.
    system->add({{"/dev/hidraw7", protocol::kVendorId, 0x7001, "Shifter"}, Descriptor("shifter.bin")});
    scan();
    EXPECT_TRUE(arrival("/dev/hidraw7"));
    EXPECT_TRUE(finished.empty());

    system->releaseWrites();
    ASSERT_TRUE(WaitUntil([&] { return finished.size() == 1; }));
    EXPECT_TRUE(finished[0].ok);
    EXPECT_EQ(system->received(kWheel), std::vector<QByteArray>{CommandReport(1)});
}

TEST_F(HidapiBackendTest, WritesReachTheDeviceAndFinishInTheOrderTheyWereQueued) {
    scan();
    ASSERT_TRUE(backend->open(kWheel));
    system->holdWrites();
    backend->write(kWheel, CommandReport(1), 1);
    backend->write(kWheel, CommandReport(2), 2);
    backend->write(kWheel, QByteArray(), 3);  // fails, but in its turn
    backend->write(kWheel, CommandReport(4), 4);
    // Waiting until the first write has started makes the other three queue behind it before the
    // writes are released.
    ASSERT_TRUE(system->waitForWritesStarted(1));
    system->releaseWrites();
    ASSERT_TRUE(WaitUntil([&] { return finished.size() == 4; }));
    // Results come in ticket order, and the empty report fails in its turn without holding up
    // ticket 4.
    EXPECT_EQ(traffic, (QStringList{"finished 1 ok", "finished 2 ok", "finished 3 failed", "finished 4 ok"}));
    // Only the three reports that were not empty reach the device, in queue order.
    EXPECT_EQ(system->received(kWheel), (std::vector<QByteArray>{CommandReport(1), CommandReport(2), CommandReport(4)}));
}

TEST_F(HidapiBackendTest, AReportReadWhileAWriteIsInProgressComesAfterItsResult) {
    scan();
    ASSERT_TRUE(backend->open(kWheel));
    // With no write in progress, a report is delivered without delay.
    ASSERT_TRUE(system->send(kWheel, {65, 1}));
    ASSERT_TRUE(WaitUntil([&] { return reports.size() == 1; })) << "no write in progress: delivered at once";

    system->holdWrites();
    backend->write(kWheel, CommandReport(1), 1);
    ASSERT_TRUE(system->waitForWritesStarted(1));
    ASSERT_TRUE(system->send(kWheel, {65, 2}));  // the device answers before the write returned
    // Zero unread bytes show that the reader has already taken the answer from the socket, so from
    // here on it is held inside the backend.
    ASSERT_TRUE(WaitUntil([&] { return unread(kWheel) == 0; })) << "the reader took the answer";
    RunEventLoop(50);
    EXPECT_EQ(reports.size(), 1u) << "held back while the write is in progress";

    system->releaseWrites();
    ASSERT_TRUE(WaitUntil([&] { return reports.size() == 2 && finished.size() == 1; }));
    // The answer that came in during the write is delivered only after the write's result,
    // although the device sent it before the write returned.
    EXPECT_EQ(traffic, (QStringList{"report 65 01", "finished 1 ok", "report 65 02"}));
    EXPECT_TRUE(reports[1].onOwnerThread);
}

TEST_F(HidapiBackendTest, ClosingFinishesTheQueuedWritesWithFalseAndEndsTheWriter) {
    scan();
    ASSERT_TRUE(backend->open(kWheel));
    system->holdWrites();
    // Tickets 1 to 3 carry codes 1 to 3, so the device side can tell which report it received.
    for (quint64 t = 1; t <= 3; ++t) backend->write(kWheel, CommandReport(static_cast<char>(t)), t);
    ASSERT_TRUE(system->waitForWritesStarted(1));

    // The device takes the report in progress while the close waits for it, and nothing after it.
    std::thread device([&] { system->releaseWrites(1); });
    backend->close(kWheel);
    device.join();
    EXPECT_FALSE(backend->isOpen(kWheel));
    // closeNode is called exactly once for the node.
    EXPECT_EQ(system->closes, 1);

    ASSERT_TRUE(WaitUntil([&] { return finished.size() == 3; }));
    // The write in progress succeeds, and the two still queued fail in order instead of being
    // dropped.
    EXPECT_EQ(traffic, (QStringList{"finished 1 ok", "finished 2 failed", "finished 3 failed"}));
    EXPECT_EQ(system->received(kWheel), std::vector<QByteArray>{CommandReport(1)});
    const int started = system->writesStarted();
    RunEventLoop(50);
    // No further writeNode call begins after the close, so the writer thread has ended.
    EXPECT_EQ(system->writesStarted(), started) << "no writer is left";
    // No write reached a descriptor after closeNode had removed it from the fake's open set.
    EXPECT_EQ(system->writesToClosedNodes(), 0);
    EXPECT_EQ(finished.size(), 3u) << "each write finishes once";
}

TEST_F(HidapiBackendTest, NoReportIsDeliveredAfterClose) {
    scan();
    ASSERT_TRUE(backend->open(kWheel));
    ASSERT_TRUE(system->send(kWheel, {65, 1}));
    // Give the reader a moment to take the report, so that it waits in the event queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The report is taken by the reader but still waiting in the event queue when the node is
    // closed.
    backend->close(kWheel);
    EXPECT_FALSE(backend->isOpen(kWheel));
    EXPECT_EQ(system->closes, 1);
    // A hundred milliseconds of event loop give a queued report time to show up if close() did not
    // drop it.
    RunEventLoop(100);
    EXPECT_TRUE(reports.empty());

    backend->close(kWheel);  // closing again or closing the unknown is harmless
    backend->close("/dev/hidraw9");
    EXPECT_EQ(system->closes, 1);

    // Reopening makes a new socket pair; the fake closes the old device end and sends through the
    // new one.
    ASSERT_TRUE(backend->open(kWheel));  // and it can be taken again
    ASSERT_TRUE(system->send(kWheel, {65, 2}));
    ASSERT_TRUE(WaitUntil([&] { return !reports.empty(); }));
    // Only the report sent after reopening arrives; the one queued before the close never shows
    // up.
    EXPECT_EQ(reports[0].data, QByteArray("\x02", 1));
}

TEST_F(HidapiBackendTest, UnpluggedDeviceIsRemovedAndClosed) {
    scan();
    ASSERT_TRUE(backend->open(kWheel));
    // The node is taken out of the listing while the backend holds it open.
    system->remove(kWheel);
    scan();
    EXPECT_EQ(removed, QStringList({kWheel}));
    EXPECT_FALSE(backend->isOpen(kWheel));
    // After the rescan the path is unknown, so opening it fails.
    EXPECT_FALSE(backend->open(kWheel));
}

TEST_F(HidapiBackendTest, ReadFailureRemovesTheDeviceAndAScanBringsItBackIfStillThere) {
    scan();
    ASSERT_TRUE(backend->open(kWheel));
    const size_t arrivals = arrived.size();
    // Closing the device end ends the reader's reads on the backend's end, as an unplugged node
    // would.
    system->hangUp(kWheel);
    ASSERT_TRUE(WaitUntil([&] { return removed.size() == 1; }));
    EXPECT_EQ(removed[0], kWheel);
    EXPECT_FALSE(backend->isOpen(kWheel));
    // The node is still listed (a hiccup, not an unplug): the rescan announces it afresh.
    ASSERT_TRUE(WaitUntil([&] { return arrived.size() == arrivals + 1; }));
    EXPECT_EQ(arrived.back().id, kWheel);
}

TEST_F(HidapiBackendTest, ScanAskedForFromAHandlerRunsAfterTheCurrentOneIsReported) {
    // A second handler, with the backend as its context, asks for a scan while the first scan's
    // arrivals are still being reported.
    QObject::connect(backend.get(), &HidBackend::deviceArrived, backend.get(), [this](const HidDeviceInfo& info) {
        if (info.id == kWheel) {
            system->remove(kWheelData);  // gone before the nested request
            backend->enumerate();
        }
    });
    backend->enumerate();
    // The removal can only come from the nested scan, because the first listing was taken while
    // kWheelData was still present.
    ASSERT_TRUE(WaitUntil([&] { return removed.size() == 1; }));
    // Every arrival of the first scan came before the removal the later scan found.
    EXPECT_EQ(arrived.size(), 3u);
    EXPECT_EQ(removed[0], kWheelData);
}

TEST_F(HidapiBackendTest, WithoutAMonitorPeriodicScansFollowThePlugging) {
    // Unlike the fixture's default, the second option is 20 rather than 60000, which lets scans
    // come on their own without the test calling scan().
    makeBackend({20, 20, false});
    backend->start();
    // With no hot-plug watching, the periodic scans are the only way the changes below can be
    // found.
    EXPECT_FALSE(backend->isWatchingHotplug());
    ASSERT_TRUE(WaitUntil([&] { return arrived.size() == 3; }));
    system->remove(kWheelData);
    ASSERT_TRUE(WaitUntil([&] { return removed.size() == 1; }));
    EXPECT_EQ(removed[0], kWheelData);
    system->add({{"/dev/hidraw7", protocol::kVendorId, 0x7001, "Shifter"}, Descriptor("shifter.bin")});
    ASSERT_TRUE(WaitUntil([&] { return arrived.size() == 4; }));
    EXPECT_EQ(arrived.back().id, "/dev/hidraw7");
    // The new node's output report length of 64 comes from its own descriptor.
    EXPECT_EQ(arrived.back().outputReportLength, 64);
}

TEST_F(HidapiBackendTest, ASlowListingHoldsUpNothingAndRequestsMeanwhileRunOneMoreScan) {
    // While listing is held, the scan thread blocks inside listNodes after it has taken the list.
    system->holdListing();
    backend->enumerate();
    ASSERT_TRUE(system->waitForListCalls(1)) << "the scan thread is in the listing";
    bool timerFired = false;
    QTimer::singleShot(0, [&] { timerFired = true; });
    ASSERT_TRUE(WaitUntil([&] { return timerFired; }));
    EXPECT_TRUE(arrived.empty());
    // The owner thread keeps running its event loop while the scan is stuck, and the backend still
    // counts as scanning.
    EXPECT_TRUE(backend->isScanning());

    // Two requests while the listing is stuck: the list was already taken, so one more scan is due.
    system->add({{"/dev/hidraw7", protocol::kVendorId, 0x7001, "Shifter"}, Descriptor("shifter.bin")});
    backend->enumerate();
    backend->enumerate();
    // Requests made during a scan do not start a listing of their own.
    EXPECT_EQ(system->listCalls(), 1);

    system->releaseListing();
    ASSERT_TRUE(WaitUntil([&] { return !backend->isScanning(); }));
    std::vector<QString> ids;
    for (const auto& i : arrived) ids.push_back(i.id);
    // The first scan reports its three nodes, then the one extra scan adds the new node.
    EXPECT_EQ(ids, (std::vector<QString>{kWheel, kWheelData, kKeyboard, "/dev/hidraw7"}));
    EXPECT_EQ(arrival(kWheel)->outputReportLength, protocol::kWheelBaseOutputReportLength) << "described on the scan thread";
    // Two requests made during the stuck scan lead to one more listing, two in all.
    EXPECT_EQ(system->listCalls(), 2);
}

// Forwards to a stand-in system that outlives the backend, so that a scan can be let go while the
// backend is being destroyed.
class BorrowedSystem : public HidrawSystem {
public:
    // Holds a reference only, so the FakeHidrawSystem must outlive the backend that owns this
    // wrapper.
    explicit BorrowedSystem(FakeHidrawSystem& s) : s_(s) {}
    std::vector<HidrawNode> listNodes() override { return s_.listNodes(); }
    std::vector<uint8_t> reportDescriptor(const QString& path) override { return s_.reportDescriptor(path); }
    NodeAccess probeAccess(const QString& path) override { return s_.probeAccess(path); }
    int openNode(const QString& path, bool& readWrite) override { return s_.openNode(path, readWrite); }
    void closeNode(int fd) override { s_.closeNode(fd); }
    ssize_t writeNode(int fd, const uint8_t* data, size_t size) override { return s_.writeNode(fd, data, size); }

private:
    FakeHidrawSystem& s_;
};

TEST(HidapiBackendLifetime, DestroyingTheBackendDuringAScanWaitsForItAndDropsItsResult) {
    testing_hid::EnsureCoreApplication();
    // The fake lives on the stack and is declared before the backend, so it is destroyed after the
    // backend is gone.
    FakeHidrawSystem system;
    system.nodes = {{{kWheel, protocol::kVendorId, protocol::kWheelBaseProductId, "Wheel Base"}, Descriptor("wheelbase_command.bin")}};
    auto backend = std::make_unique<HidapiBackend>(std::make_unique<BorrowedSystem>(system), HidapiBackend::Options{20, 60000, false});
    int arrivals = 0;
    QObject::connect(backend.get(), &HidBackend::deviceArrived, [&] { ++arrivals; });
    system.holdListing();
    backend->enumerate();
    // The scan thread is now blocked in listNodes, holding a list that contains the wheel.
    ASSERT_TRUE(system.waitForListCalls(1));

    std::atomic<bool> destroying{false};
    // The releaser spins until the main thread is about to reset the backend and only then lets
    // the listing return, so the scan finishes around the time the backend is being destroyed.
    std::thread releaser([&] {
        while (!destroying.load()) std::this_thread::yield();
        system.releaseListing();
    });
    destroying.store(true);
    // reset() cannot finish until the scan thread returns from listNodes, which happens only after
    // the releaser lets it go.
    backend.reset();
    releaser.join();
    // Any arrival queued by the finished scan would be delivered in this turn of the event loop;
    // none may come.
    RunEventLoop(50);
    EXPECT_EQ(arrivals, 0);
}

}  // namespace
}  // namespace dravo
