// The HID controller's writes against the scripted backend of the window tests: results come
// from the event loop, in order, false for devices nobody holds, and never for a dead context.
#include "device/hid_controller.h"

#include <gtest/gtest.h>

#include <functional>

#include "../../e2e/fake_backend.h"
#include "fake_hidraw_system.h"

namespace dravo {
namespace {

using test::FakeBackend;
using testing_hid::RunEventLoop;
using testing_hid::WaitUntil;

// Each test starts with a controller over a FakeBackend that lists two devices, with the wheel
// base checked out into `held` and the shifter left unheld; `owner` is the default context for
// callbacks.
class HidControllerWriteTest : public testing::Test {
public:
    void SetUp() override {
        testing_hid::EnsureCoreApplication();
        build();
    }

    // A controller with a wheel base (held) and a shifter (not held).
    void build() {
        // The looping tests call build() again for each case, so the previous pass's held ref,
        // controller and log are dropped before a fresh backend is made.
        held.reset();
        controller.reset();
        log.clear();
        // A raw pointer to the fake is kept before ownership moves into the controller, so the
        // tests can steer it (holdWrites, refuseWrites, unplug) while the controller owns it.
        auto fake = std::make_unique<FakeBackend>();
        backend = fake.get();
        // The fixture reads Devices()[0] as the wheel and Devices()[1] as the shifter, so it
        // relies on the devices coming back in this order.
        backend->atStart = {FakeBackend::WheelCommand(), FakeBackend::Shifter(0x7000, "Dravo H-Shifter", "shifter")};
        controller = std::make_unique<HidController>(std::move(fake));
        controller->Start();
        // Devices are found after Start through the event loop, so the fixture pumps it until both
        // are listed, up to WaitUntil's 5000 ms default.
        ASSERT_TRUE(WaitUntil([&] { return controller->Devices().size() == 2; }));
        wheel = controller->Devices()[0];
        shifter = controller->Devices()[1];
        // Only the wheel is checked out; the unheld shifter serves as the device nobody holds.
        ASSERT_TRUE(controller->CheckOut(held, wheel));
    }

    // Builds a WriteDone that appends "<name> ok" or "<name> failed" to log, for example "a ok",
    // so comparing log checks both each result and the order results came in.
    HidController::WriteDone logged(const QString& name) {
        return [this, name](bool ok) { log.append(name + (ok ? " ok" : " failed")); };
    }
    // A null context falls back to owner, so callbacks made through this helper live as long as
    // the fixture; a test that wants a callback tied to the controller alone calls
    // controller->Write itself.
    void write(const HidDeviceRef& device, const QString& name, QObject* context = nullptr) {
        controller->Write(device, name.toLatin1(), context ? context : &owner, logged(name));
    }

    QObject owner;
    FakeBackend* backend = nullptr;
    std::unique_ptr<HidController> controller;
    HidDeviceRef wheel, shifter, held;
    QStringList log;
};

TEST_F(HidControllerWriteTest, ResultsComeFromTheEventLoopInCallOrder) {
    HidDeviceRef heldShifter;
    ASSERT_TRUE(controller->CheckOut(heldShifter, shifter));
    // With writes held, the backend does not finish any write, so all three stay pending.
    backend->holdWrites = true;
    write(wheel, "a");
    write(shifter, "s");
    write(wheel, "b");
    EXPECT_EQ(controller->PendingWrites(), 3);
    // The wheel's two reports already reached the backend, in order, while held; "s" went to the
    // shifter and is not in this list.
    EXPECT_EQ(backend->writesTo("wheel-cmd"), (QList<QByteArray>{"a", "b"}));
    // Twenty milliseconds of event loop with nothing finished shows that no result comes before
    // the device takes the write.
    RunEventLoop(20);
    EXPECT_TRUE(log.isEmpty()) << "the device has not taken them yet";

    backend->releaseWrites();
    ASSERT_TRUE(WaitUntil([&] { return log.size() == 3; }));
    // Results come in call order across both devices, not grouped per device.
    EXPECT_EQ(log, (QStringList{"a ok", "s ok", "b ok"}));
    EXPECT_EQ(controller->PendingWrites(), 0);

    // A refusal; and a callback that writes again.
    backend->refuseWrites = true;
    // The callback clears the refusal and writes again from inside itself, so "d" goes out after
    // "c" failed and succeeds.
    controller->Write(wheel, "c", &owner, [this](bool ok) {
        log.append(ok ? "c ok" : "c failed");
        backend->refuseWrites = false;
        write(wheel, "d");
    });
    EXPECT_EQ(log.size(), 3) << "never from inside Write";
    ASSERT_TRUE(WaitUntil([&] { return log.size() == 5; }));
    EXPECT_EQ(log.mid(3), (QStringList{"c failed", "d ok"}));
    EXPECT_EQ(controller->PendingWrites(), 0);
}

TEST_F(HidControllerWriteTest, AWriteToADeviceNobodyHoldsFailsWithoutReachingIt) {
    struct Case {
        const char* name;
        std::function<HidDeviceRef(HidControllerWriteTest&)> device;
    };
    const std::vector<Case> cases = {
        {"never checked out", [](HidControllerWriteTest& t) { return t.shifter; }},
        {"checked in", [](HidControllerWriteTest& t) { t.controller->CheckIn(t.held); return t.wheel; }},
        {"unplugged", [](HidControllerWriteTest& t) { t.backend->unplug("wheel-cmd"); return t.wheel; }},
        {"no device", [](HidControllerWriteTest&) { return HidDeviceRef(); }},
    };
    // Each case rebuilds, so a check-in or unplug from the previous case does not carry over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build();
        const HidDeviceRef device = c.device(*this);
        write(device, "w");
        EXPECT_TRUE(log.isEmpty()) << "never from inside Write";
        // Even a write that is bound to fail counts as pending until its callback has run from the
        // event loop.
        EXPECT_EQ(controller->PendingWrites(), 1);
        ASSERT_TRUE(WaitUntil([&] { return !log.isEmpty(); }));
        EXPECT_EQ(log, QStringList{"w failed"});
        // An empty writes list shows that the failed write never reached the backend.
        EXPECT_TRUE(backend->writes.isEmpty());
        EXPECT_EQ(controller->PendingWrites(), 0);
    }
}

TEST_F(HidControllerWriteTest, GivingADeviceBackOrLosingItFailsWhatIsStillOutstandingInOrder) {
    const std::vector<std::pair<const char*, std::function<void(HidControllerWriteTest&)>>> cases = {
        {"checked in", [](HidControllerWriteTest& t) { t.controller->CheckIn(t.held); }},
        {"unplugged", [](HidControllerWriteTest& t) { t.backend->unplug("wheel-cmd"); }},
    };
    // Each case rebuilds before writing, so the unplug or check-in of the previous pass is gone.
    for (const auto& [name, giveUp] : cases) {
        SCOPED_TRACE(name);
        build();
        // Written before the hold, so "a" is already finished by the backend when the device is
        // given up, and it keeps its ok.
        write(wheel, "a");  // its result is on its way already
        backend->holdWrites = true;
        write(wheel, "b");
        write(wheel, "c");
        EXPECT_EQ(controller->PendingWrites(), 3);
        // Giving the device up while "b" and "c" are still held must fail both of them, and only
        // through the event loop.
        giveUp(*this);
        EXPECT_TRUE(log.isEmpty()) << "from the event loop";
        ASSERT_TRUE(WaitUntil([&] { return log.size() == 3; }));
        EXPECT_EQ(log, (QStringList{"a ok", "b failed", "c failed"}));
        EXPECT_EQ(controller->PendingWrites(), 0);

        // Releasing the hold afterwards must not produce a second result for "b" or "c".
        backend->releaseWrites();  // the backend's late word changes nothing
        RunEventLoop(20);
        EXPECT_EQ(log.size(), 3);
    }
}

TEST_F(HidControllerWriteTest, ACallbackDiesWithItsContext) {
    auto* gone = new QObject;
    backend->holdWrites = true;
    write(wheel, "a", gone);
    write(wheel, "b");
    controller->Write(wheel, "c", nullptr, logged("c"));  // tied to the controller alone
    write(shifter, "d", gone);                           // fails, but nobody is left to hear it
    delete gone;
    backend->releaseWrites();
    // PendingWrites reaches 0 even though the callbacks of "a" and "d" never run, so writes whose
    // context died still leave the count.
    ASSERT_TRUE(WaitUntil([&] { return controller->PendingWrites() == 0; }));
    // An extra turn of the event loop catches any callback that might still come late.
    RunEventLoop(20);
    EXPECT_EQ(log, (QStringList{"b ok", "c ok"}));
}

TEST_F(HidControllerWriteTest, NoCallbackRunsOnceTheControllerIsGone) {
    backend->holdWrites = true;
    write(wheel, "a");
    write(shifter, "b");
    // The held ref is dropped before the controller while both writes are still held, so neither
    // write has a result when the controller goes.
    held.reset();
    controller.reset();
    RunEventLoop(20);
    EXPECT_TRUE(log.isEmpty());
}

}  // namespace
}  // namespace dravo
