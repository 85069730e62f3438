// The device set: closing and sleeping reach the router and every link from one call, and the
// release gives back every device the links hold.
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "core/device_set.h"
#include "unit/device/link_test_support.h"

namespace dravo {
namespace {

using test::FakeBackend;

const QString kShifterId = QStringLiteral("shifter-1");

class DeviceSetTest : public test::LinkFixture {
protected:
    HidDeviceRef Ref(const QString& id) const {
        for (const HidDeviceRef& dev : hid->Devices())
            if (dev->Id() == id) return dev;
        return {};
    }
    void PlugShifter() {
        fake->plug(FakeBackend::Shifter(0x7000, QStringLiteral("Dravo H-Shifter"), kShifterId));
        Settle();
    }
};

TEST_F(DeviceSetTest, ClosingReachesTheRouterAndEveryLinkAndIsUndone) {
    ConnectWheel();
    set->SetClosing(true);
    EXPECT_TRUE(set->Closing());
    EXPECT_TRUE(router->Closing());

    // The router takes no arrival...
    PlugShifter();
    EXPECT_FALSE(fake->opened.value(kShifterId)) << "a shifter arriving while closing is not held";
    // ...and a link handed one directly takes none either: each link was told.
    const HidDeviceRef shifter = Ref(kShifterId);
    ASSERT_TRUE(shifter);
    shifters->Arrival(shifter);
    EXPECT_FALSE(fake->opened.value(kShifterId));
    wheel->SetReportsWanted(true);
    QSignalSpy axes(wheel, &WheelBaseLink::JoystickReportReceived);
    fake->input(QStringLiteral("wheel-cmd"), protocol::kJoystickReportId, QByteArray(63, '\x01'));
    EXPECT_EQ(axes.count(), 0) << "a report while closing is dropped";

    // The window did not close after all: everything is taken again.
    set->SetClosing(false);
    EXPECT_FALSE(router->Closing());
    shifters->Arrival(shifter);
    EXPECT_TRUE(fake->opened.value(kShifterId));
    fake->input(QStringLiteral("wheel-cmd"), protocol::kJoystickReportId, QByteArray(63, '\x01'));
    EXPECT_EQ(axes.count(), 1);
}

TEST_F(DeviceSetTest, SleepingReachesEveryLinkAndWakingTakesReportsAgain) {
    ConnectWheel();
    wheel->SetReportsWanted(true);
    QSignalSpy axes(wheel, &WheelBaseLink::JoystickReportReceived);
    set->SetSleeping(true);
    EXPECT_TRUE(set->Sleeping());
    fake->input(QStringLiteral("wheel-cmd"), protocol::kJoystickReportId, QByteArray(63, '\x01'));
    EXPECT_EQ(axes.count(), 0) << "a report while sleeping is dropped";
    // A removal handed to the link directly is ignored while it sleeps.
    const HidDeviceRef command = Ref(QStringLiteral("wheel-cmd"));
    ASSERT_TRUE(command);
    wheel->Unplug(command);
    EXPECT_TRUE(wheel->Connected());

    set->SetSleeping(false);
    EXPECT_FALSE(set->Sleeping());
    fake->input(QStringLiteral("wheel-cmd"), protocol::kJoystickReportId, QByteArray(63, '\x01'));
    EXPECT_EQ(axes.count(), 1);
}

TEST_F(DeviceSetTest, SuspendGivesBackTheCommandInterfaceAndResumeShowsTheWheelBaseGone) {
    ConnectWheel();
    set->Suspend();
    EXPECT_TRUE(set->Sleeping());
    EXPECT_FALSE(fake->opened.value(QStringLiteral("wheel-cmd"))) << "nothing is left open across the sleep";
    set->Resume();
    EXPECT_FALSE(set->Sleeping());
    EXPECT_FALSE(wheel->Connected()) << "disconnected until the devices are enumerated again";
}

TEST_F(DeviceSetTest, ReleaseGivesBackEveryHeldDevice) {
    ConnectWheel();
    PlugShifter();
    ASSERT_TRUE(fake->opened.value(QStringLiteral("wheel-cmd")));
    ASSERT_TRUE(fake->opened.value(kShifterId));
    set->SetClosing(true);
    set->Release();
    for (auto it = fake->opened.cbegin(); it != fake->opened.cend(); ++it)
        EXPECT_FALSE(it.value()) << it.key().toStdString() << " is still held";
}

}  // namespace
}  // namespace dravo
