// The hidraw backend's bookkeeping and threading against stand-in nodes (socket pairs): no real
// hidraw device is involved, so enumeration, hot-plug and the system calls on real nodes are
// not covered here.
#include "device/hid/hidapi_backend.h"

#include <gtest/gtest.h>

#include <QThread>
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

const QString kWheel = "/dev/hidraw0";
const QString kWheelData = "/dev/hidraw1";
const QString kKeyboard = "/dev/hidraw2";

std::vector<uint8_t> Descriptor(const char* name) {
    std::ifstream in(std::string(DRAVO_TEST_DATA) + "/descriptors/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Received {
    QString id;
    int reportId;
    QByteArray data;
    bool onOwnerThread;
};

class HidapiBackendTest : public testing::Test {
protected:
    void SetUp() override {
        testing_hid::EnsureCoreApplication();
        // Long intervals: tests scan by hand unless they say otherwise.
        makeBackend({20, 60000, false});
    }

    void makeBackend(HidapiBackend::Options options) {
        backend.reset();
        arrived.clear();
        auto fake = std::make_unique<FakeHidrawSystem>();
        system = fake.get();
        system->nodes = {
            {{kWheel, protocol::kVendorId, protocol::kWheelBaseProductId, "Wheel Base"}, Descriptor("wheelbase_command.bin")},
            {{kWheelData, protocol::kVendorId, protocol::kWheelBaseProductId, "Wheel Base"}, Descriptor("wheelbase_data.bin")},
            {{kKeyboard, 0x046D, 0xC31C, "Keyboard"}, Descriptor("boot_keyboard.bin")},
        };
        backend = std::make_unique<HidapiBackend>(std::move(fake), options);
        QObject::connect(backend.get(), &HidBackend::deviceArrived, [this](const HidDeviceInfo& i) { arrived.push_back(i); });
        QObject::connect(backend.get(), &HidBackend::deviceRemoved, [this](const QString& id) { removed.append(id); });
        QObject::connect(backend.get(), &HidBackend::problem, [this](const QString& m) { problems.append(m); });
        QObject::connect(backend.get(), &HidBackend::inputReport, [this](const QString& id, quint8 reportId, const QByteArray& data) {
            reports.push_back({id, reportId, data, QThread::currentThread() == backend->thread()});
        });
    }

    const HidDeviceInfo* arrival(const QString& id) const {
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
};

TEST_F(HidapiBackendTest, FirstScanIsReportedFromTheEventLoopWithEachDevicesDescription) {
    backend->start();
    EXPECT_TRUE(arrived.empty()) << "start() must not report devices itself";
    ASSERT_TRUE(WaitUntil([&] { return arrived.size() == 3; }));

    const HidDeviceInfo* wheel = arrival(kWheel);
    ASSERT_TRUE(wheel);
    EXPECT_EQ(wheel->productName, "Wheel Base");
    EXPECT_TRUE(wheel->readWrite);
    EXPECT_TRUE(wheel->accessible);
    EXPECT_EQ(wheel->outputReportLength, protocol::kWheelBaseOutputReportLength);
    EXPECT_EQ(wheel->inputReportLength, 64);
    EXPECT_EQ(arrival(kWheelData)->outputReportLength, 0);

    // Another vendor's device: identity only, never opened for a look.
    const HidDeviceInfo* keyboard = arrival(kKeyboard);
    EXPECT_EQ(keyboard->vendorId, 0x046D);
    EXPECT_FALSE(keyboard->readWrite);
    EXPECT_EQ(keyboard->outputReportLength, 0);
    EXPECT_EQ(system->probes.count(kKeyboard), 0u);
    EXPECT_TRUE(problems.isEmpty());

    backend->enumerate();
    EXPECT_EQ(arrived.size(), 3u);
    EXPECT_TRUE(removed.isEmpty());
}

TEST_F(HidapiBackendTest, DeviceWithoutPermissionArrivesInaccessibleWithAPermissionProblem) {
    system->find(kWheel)->access = NodeAccess::None;
    backend->enumerate();
    ASSERT_TRUE(arrival(kWheel));
    EXPECT_FALSE(arrival(kWheel)->accessible);
    EXPECT_FALSE(arrival(kWheel)->readWrite);
    ASSERT_EQ(problems.size(), 1);
    EXPECT_TRUE(problems[0].contains("Permission problem"));
    EXPECT_TRUE(problems[0].contains(kWheel));
    EXPECT_FALSE(backend->open(kWheel));

    // Rescans do not repeat the message; once the rule is in place the device comes back usable.
    backend->enumerate();
    EXPECT_EQ(problems.size(), 1);
    system->find(kWheel)->access = NodeAccess::ReadWrite;
    backend->enumerate();
    EXPECT_EQ(removed, QStringList({kWheel}));
    ASSERT_EQ(arrived.back().id, kWheel);
    EXPECT_TRUE(arrived.back().readWrite);
    EXPECT_TRUE(backend->open(kWheel));
}

TEST_F(HidapiBackendTest, ReadOnlyNodeIsStillHeldAndRefusesWrites) {
    system->find(kWheel)->access = NodeAccess::ReadOnly;
    backend->enumerate();
    EXPECT_FALSE(arrival(kWheel)->readWrite);
    EXPECT_TRUE(arrival(kWheel)->accessible);
    EXPECT_EQ(problems.size(), 1);  // it has a command report it cannot take
    ASSERT_TRUE(backend->open(kWheel));
    EXPECT_FALSE(backend->write(kWheel, QByteArray(64, 20)));

    ASSERT_TRUE(system->send(kWheel, {65, 7}));
    ASSERT_TRUE(WaitUntil([&] { return !reports.empty(); }));
    EXPECT_EQ(reports[0].reportId, 65);
}

TEST_F(HidapiBackendTest, InputReportsArriveOnTheOwnerThreadWithTheirIdSplitOff) {
    // A device of ours whose descriptor has no report ids: id 0 and every byte is data.
    const QString plain = "/dev/hidraw3";
    system->nodes.push_back({{plain, protocol::kVendorId, 0x7002, "Shifter"}, Descriptor("boot_keyboard.bin")});
    backend->enumerate();
    ASSERT_TRUE(backend->open(kWheel));
    ASSERT_TRUE(backend->open(plain));
    ASSERT_TRUE(system->send(kWheel, {65, 1, 2, 3}));
    ASSERT_TRUE(system->send(kWheel, {1, 9}));
    ASSERT_TRUE(system->send(plain, {65, 4}));
    ASSERT_TRUE(WaitUntil([&] { return reports.size() == 3; }));

    std::stable_sort(reports.begin(), reports.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    EXPECT_EQ(reports[0].id, kWheel);
    EXPECT_EQ(reports[0].reportId, 65);
    EXPECT_EQ(reports[0].data, QByteArray("\x01\x02\x03", 3));
    EXPECT_EQ(reports[1].reportId, 1);
    EXPECT_EQ(reports[1].data, QByteArray("\x09", 1));
    EXPECT_EQ(reports[2].id, plain);
    EXPECT_EQ(reports[2].reportId, 0);
    EXPECT_EQ(reports[2].data, QByteArray("\x41\x04", 2));
    for (const auto& r : reports) EXPECT_TRUE(r.onOwnerThread);
}

TEST_F(HidapiBackendTest, WritesTheReportAsGiven) {
    backend->enumerate();
    QByteArray report(64, '\0');
    report[0] = 20;
    report[1] = 9;
    EXPECT_FALSE(backend->write(kWheel, report)) << "not open yet";
    ASSERT_TRUE(backend->open(kWheel));
    ASSERT_TRUE(backend->write(kWheel, report));

    QByteArray seen(128, '\0');
    const ssize_t n = ::recv(system->peers.at(kWheel), seen.data(), seen.size(), MSG_DONTWAIT);
    EXPECT_EQ(seen.left(static_cast<int>(n)), report);
    EXPECT_FALSE(backend->write(kWheel, QByteArray()));
    EXPECT_FALSE(backend->write("/dev/hidraw9", report));
}

TEST_F(HidapiBackendTest, NoReportIsDeliveredAfterClose) {
    backend->enumerate();
    ASSERT_TRUE(backend->open(kWheel));
    ASSERT_TRUE(system->send(kWheel, {65, 1}));
    // Give the reader a moment to take the report, so that it waits in the event queue.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    backend->close(kWheel);
    EXPECT_FALSE(backend->isOpen(kWheel));
    EXPECT_EQ(system->closes, 1);
    RunEventLoop(100);
    EXPECT_TRUE(reports.empty());

    backend->close(kWheel);  // closing again or closing the unknown is harmless
    backend->close("/dev/hidraw9");
    EXPECT_EQ(system->closes, 1);

    ASSERT_TRUE(backend->open(kWheel));  // and it can be taken again
    ASSERT_TRUE(system->send(kWheel, {65, 2}));
    ASSERT_TRUE(WaitUntil([&] { return !reports.empty(); }));
    EXPECT_EQ(reports[0].data, QByteArray("\x02", 1));
}

TEST_F(HidapiBackendTest, UnpluggedDeviceIsRemovedAndClosed) {
    backend->enumerate();
    ASSERT_TRUE(backend->open(kWheel));
    system->remove(kWheel);
    backend->enumerate();
    EXPECT_EQ(removed, QStringList({kWheel}));
    EXPECT_FALSE(backend->isOpen(kWheel));
    EXPECT_FALSE(backend->open(kWheel));
}

TEST_F(HidapiBackendTest, ReadFailureRemovesTheDeviceAndAScanBringsItBackIfStillThere) {
    backend->enumerate();
    ASSERT_TRUE(backend->open(kWheel));
    const size_t arrivals = arrived.size();
    system->hangUp(kWheel);
    ASSERT_TRUE(WaitUntil([&] { return removed.size() == 1; }));
    EXPECT_EQ(removed[0], kWheel);
    EXPECT_FALSE(backend->isOpen(kWheel));
    // The node is still listed (a hiccup, not an unplug): the rescan announces it afresh.
    ASSERT_TRUE(WaitUntil([&] { return arrived.size() == arrivals + 1; }));
    EXPECT_EQ(arrived.back().id, kWheel);
}

TEST_F(HidapiBackendTest, ScanAskedForFromAHandlerRunsAfterTheCurrentOneIsReported) {
    QObject::connect(backend.get(), &HidBackend::deviceArrived, backend.get(), [this](const HidDeviceInfo& info) {
        if (info.id == kWheel) {
            system->remove(kWheelData);  // gone before the nested request
            backend->enumerate();
        }
    });
    backend->enumerate();
    ASSERT_TRUE(WaitUntil([&] { return removed.size() == 1; }));
    // Every arrival of the first scan came before the removal the later scan found.
    EXPECT_EQ(arrived.size(), 3u);
    EXPECT_EQ(removed[0], kWheelData);
}

TEST_F(HidapiBackendTest, WithoutAMonitorPeriodicScansFollowThePlugging) {
    makeBackend({20, 20, false});
    backend->start();
    EXPECT_FALSE(backend->isWatchingHotplug());
    ASSERT_TRUE(WaitUntil([&] { return arrived.size() == 3; }));
    system->remove(kWheelData);
    ASSERT_TRUE(WaitUntil([&] { return removed.size() == 1; }));
    EXPECT_EQ(removed[0], kWheelData);
    system->nodes.push_back({{"/dev/hidraw7", protocol::kVendorId, 0x7001, "Shifter"}, Descriptor("shifter.bin")});
    ASSERT_TRUE(WaitUntil([&] { return arrived.size() == 4; }));
    EXPECT_EQ(arrived.back().id, "/dev/hidraw7");
    EXPECT_EQ(arrived.back().outputReportLength, 64);
}

}  // namespace
}  // namespace dravo
