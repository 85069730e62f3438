// The device router: each device event to the link whose product ids it carries, nothing from
// another vendor, and closing and sleeping checked on the way.
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "device/device_link.h"
#include "device/device_router.h"
#include "device/hid_controller.h"
#include "device/protocol.h"
#include "e2e/fake_backend.h"
#include "unit/sim/sim_test_support.h"

namespace dravo {
namespace {

// A link of a made-up kind of device (product 0x5000): what a new device type adds.
class RecordingLink : public DeviceLink {
public:
    using DeviceLink::DeviceLink;
    // Only product 0x5000 is claimed, so the same vendor's product 0x5001 must produce no events.
    bool Handles(quint16 productId) const override { return productId == 0x5000; }
    // Records the arrival and checks out a handle kept in held for the link's lifetime. The report
    // test relies on that held handle.
    void Arrival(const HidDeviceRef& dev) override {
        events << QStringLiteral("arrival ") + dev->ProductName();
        HidDeviceRef handle;
        hid_.CheckOut(handle, dev);  // held: its reports come through
        held.push_back(handle);
    }
    // Records the removal only; the handle stays in held.
    void Unplug(const HidDeviceRef& dev) override { events << QStringLiteral("removal ") + dev->ProductName(); }
    void DeviceData(const HidDeviceRef& dev, quint8 reportId, std::span<const uint8_t>) override {
        events << QStringLiteral("report %1 from %2").arg(reportId).arg(dev->ProductName());
    }
    // Records only; nothing in held is given back here.
    void Release() override { events << QStringLiteral("release"); }
    QStringList events;
    std::vector<HidDeviceRef> held;
};

// Starts from a wheel command info and overrides vendor, product and name. The id doubles as
// product name, so events and log lines can be matched by it.
HidDeviceInfo Device(const QString& id, quint16 vendor, quint16 product) {
    HidDeviceInfo info = test::FakeBackend::WheelCommand(id);
    info.vendorId = vendor;
    info.productId = product;
    info.productName = id;
    return info;
}

class DeviceRouterTest : public ::testing::Test {
protected:
    // The link is added to the router and the log connected before hid->Start(). The router thus
    // has its link and its messages are captured from the first device event on.
    void SetUp() override {
        simtest::EnsureApp();
        auto backend = std::make_unique<test::FakeBackend>();
        fake = backend.get();
        hid = std::make_unique<HidController>(std::move(backend));
        link = std::make_unique<RecordingLink>(*hid);
        router = std::make_unique<DeviceRouter>(*hid);
        router->Add(*link);
        QObject::connect(router.get(), &DeviceRouter::Log, [this](int, const QString& msg, bool) { log << msg; });
        hid->Start();
    }
    // Runs the event loop for 5 ms so the plug is delivered before the test goes on.
    void PlugAndHold(const HidDeviceInfo& info) {
        fake->plug(info);
        simtest::Spin(5);
    }

    test::FakeBackend* fake = nullptr;
    std::unique_ptr<HidController> hid;
    std::unique_ptr<RecordingLink> link;
    std::unique_ptr<DeviceRouter> router;
    QStringList log;
};

TEST_F(DeviceRouterTest, ANewKindOfDeviceNeedsOnlyItsLink) {
    // Of three plugged devices, only the one with the vendor id and product 0x5000 reaches the
    // link. Its report and removal follow in order. The router logs that arrival but not the other
    // vendor's, and ReleaseAll ends with the link's release.
    PlugAndHold(Device(QStringLiteral("pedals"), protocol::kVendorId, 0x5000));
    PlugAndHold(Device(QStringLiteral("other vendor"), 0x1234, 0x5000));
    PlugAndHold(Device(QStringLiteral("unknown product"), protocol::kVendorId, 0x5001));
    fake->input(QStringLiteral("pedals"), 7, QByteArray(8, '\0'));
    fake->unplug(QStringLiteral("pedals"));
    simtest::Spin(5);
    EXPECT_EQ(link->events, (QStringList{"arrival pedals", "report 7 from pedals", "removal pedals"}));
    EXPECT_TRUE(log.contains(QStringLiteral("Arrival of pedals")));
    EXPECT_FALSE(log.contains(QStringLiteral("Arrival of other vendor")));
    router->ReleaseAll();
    EXPECT_EQ(link->events.last(), QStringLiteral("release"));
}

TEST_F(DeviceRouterTest, NothingPassesWhileClosingAndOnlyArrivalsWhileSleeping) {
    PlugAndHold(Device(QStringLiteral("pedals"), protocol::kVendorId, 0x5000));
    link->events.clear();
    router->SetSleeping(true);
    fake->input(QStringLiteral("pedals"), 7, QByteArray(8, '\0'));
    // While sleeping, the report and removal of the held pedals are dropped, but a new arrival
    // still reaches the link.
    fake->unplug(QStringLiteral("pedals"));
    PlugAndHold(Device(QStringLiteral("pedals 2"), protocol::kVendorId, 0x5000));
    EXPECT_EQ(link->events, QStringList{"arrival pedals 2"});

    router->SetSleeping(false);
    router->SetClosing(true);
    link->events.clear();
    fake->input(QStringLiteral("pedals 2"), 7, QByteArray(8, '\0'));
    // While closing, neither a report nor an arrival passes.
    PlugAndHold(Device(QStringLiteral("pedals 3"), protocol::kVendorId, 0x5000));
    EXPECT_TRUE(link->events.isEmpty());
}

}  // namespace
}  // namespace dravo
