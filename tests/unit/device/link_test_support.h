#pragma once
// A wheel base link and a shifter link on a scripted backend, built as the program builds them
// (core/device_set.h), with no window: what the links log
// is kept as lines ("S1 text" for the status line, "L1 text" for the system log) in order.
#include <QByteArray>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>

#include "core/device_set.h"
#include "device/device_router.h"
#include "device/hid_controller.h"
#include "device/shifter_link.h"
#include "device/wheelbase_link.h"
#include "e2e/fake_backend.h"
#include "scripted_prompts.h"
#include "settings/oskel_config.h"
#include "unit/sim/sim_test_support.h"

namespace dravo::test {

class LinkFixture : public ::testing::Test {
protected:
    void SetUp() override {
        simtest::EnsureApp();
        auto backend = std::make_unique<FakeBackend>();
        fake = backend.get();
        // Each device to its link, every input report to both, as in the program.
        DeviceSetOptions options;
        options.timing = WheelBaseLink::Timing{kDelayMs, kTimeoutMs};
        options.shifterTiming = ShifterLink::Timing{kFirmwarePauseMs, 60000};
        set = std::make_unique<DeviceSet>(std::move(backend), config, prompts, options);
        hid = &set->Hid();
        wheel = &set->WheelBase();
        shifters = &set->Shifters();
        router = &set->Router();
        for (DeviceLink* link : router->Links()) {
            QObject::connect(link, &DeviceLink::Status, [this](int level, const QString& m) {
                lines << QStringLiteral("S%1 ").arg(level) + m;
            });
            QObject::connect(link, &DeviceLink::SysLog, [this](int level, const QString& m) {
                lines << QStringLiteral("L%1 ").arg(level) + m;
            });
        }
        hid->Start();
    }
    void TearDown() override { set.reset(); }

    // Lets queued work run until every write has finished.
    void Settle() {
        simtest::WaitUntil([this] { return hid->PendingWrites() == 0; });
        simtest::Spin(2);
    }
    // The command interface connected after start-up; what it wrote so far is forgotten.
    void ConnectWheel(bool firstConnection = false) {
        wheel->SetStartup(firstConnection);
        fake->plug(FakeBackend::WheelCommand());
        Settle();
        ASSERT_TRUE(wheel->Connected());
        fake->writes.clear();
        lines.clear();
    }
    // Writes to a device as {slot, command, data type, request id}.
    std::vector<std::vector<int>> Commands(const QString& id = QStringLiteral("wheel-cmd")) const {
        std::vector<std::vector<int>> out;
        for (const QByteArray& w : fake->writesTo(id))
            out.push_back({static_cast<uint8_t>(w[2]), static_cast<uint8_t>(w[3]), static_cast<uint8_t>(w[4]),
                           static_cast<uint8_t>(w[5])});
        return out;
    }
    int AcksOf(int requestId, const QString& id = QStringLiteral("wheel-cmd")) const {
        int n = 0;
        for (const QByteArray& w : fake->writesTo(id))
            if (static_cast<uint8_t>(w[3]) == protocol::CmdAck && static_cast<uint8_t>(w[5]) == requestId) ++n;
        return n;
    }

    static constexpr int kDelayMs = 80;
    static constexpr int kTimeoutMs = 160;
    static constexpr int kFirmwarePauseMs = 30;
    FakeBackend* fake = nullptr;
    TOskelConfig config;  // not read: no profile is loaded here
    test::ScriptedPrompts prompts;
    std::unique_ptr<DeviceSet> set;
    // The set's parts.
    HidController* hid = nullptr;
    WheelBaseLink* wheel = nullptr;
    ShifterLink* shifters = nullptr;
    DeviceRouter* router = nullptr;
    QStringList lines;
};

}  // namespace dravo::test
