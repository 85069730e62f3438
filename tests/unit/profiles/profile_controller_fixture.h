#pragma once
// The profile controller with no window: the controller against the simulated wheel base, with
// the page's values given by the test, the settings file and the profile folders in a temporary
// folder, and the user's answers scripted.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <utility>

#include "core/device_set.h"
#include "device/device_router.h"
#include "device/hid_controller.h"
#include "device/protocol.h"
#include "device/shifter_link.h"
#include "device/wheelbase_link.h"
#include "log/log_level.h"
#include "profiles/custom_profiles.h"
#include "profiles/profile_controller.h"
#include "profiles/profile_name.h"
#include "profiles/profile_share.h"
#include "scripted_prompts.h"
#include "settings/oskel_config.h"
#include "unit/sim/sim_test_support.h"
#include "simulated_bus.h"
#include "wheelbase_model.h"

namespace dravo {

// Scripted answers, and something that happens while the next box is open (a modal box lets
// events through: a dravoctl command, a game's start).
struct MeanwhilePrompts : test::ScriptedPrompts {
    std::function<void()> meanwhile;
    void Meanwhile() {
        if (const auto run = std::exchange(meanwhile, {})) run();
    }
    bool Question(const QString& title, const QString& text) override {
        Meanwhile();
        return ScriptedPrompts::Question(title, text);
    }
    Answer ApplyDiscardCancel(const QString& title, const QString& text) override {
        Meanwhile();
        return ScriptedPrompts::ApplyDiscardCancel(title, text);
    }
    std::optional<QString> InputText(const QString& title, const QString& prompt, const QString& initial) override {
        Meanwhile();
        return ScriptedPrompts::InputText(title, prompt, initial);
    }
    std::optional<QString> SaveFileName(const QString& title, const QString& suggested,
                                        const QString& filter) override {
        Meanwhile();
        return ScriptedPrompts::SaveFileName(title, suggested, filter);
    }
};

inline profiles::ProfileRecords Gt3() {
    profiles::ProfileRecords r;
    r.wheelBase.steeringAngle = 720;
    r.wheelBase.totalForceGain = 6500;
    r.wheelBase.qFactor = 1.5f;
    r.userEffect.enableSpring = false;
    r.userEffect.springForce = 2500;
    return r;
}

// The device side as the profile tests build it: one simulated wheel base on its own bus, saves
// that rest only briefly, the profiles in `profilesDir`.
inline std::unique_ptr<DeviceSet> SimulatedDeviceSet(TOskelConfig& config, Prompts& prompts, const QString& profilesDir,
                                                     sim::SimulatedBus*& bus, sim::WheelBaseIds& wheel) {
    auto backend = std::make_unique<sim::SimulatedBus>();
    bus = backend.get();
    wheel = bus->addWheelBase();
    DeviceSetOptions options;
    options.timing.saveDelayMs = 50;
    options.profilesDir = profilesDir;
    return std::make_unique<DeviceSet>(std::move(backend), config, prompts, options);
}

class ProfileControllerTest : public ::testing::Test {
protected:
    void SetUp() override { simtest::EnsureApp(); }

    // The wheel base connects and the stored profile is applied, as at a start.
    void Start(const QByteArray& settings = {}) {
        if (!settings.isEmpty()) {
            QFile f(dir.filePath(QStringLiteral("settings.ini")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(settings);
        }
        config.SetPath(dir.filePath(QStringLiteral("settings.ini")));
        set = SimulatedDeviceSet(config, prompts, ProfilesDir(), bus, wheel);
        hid = &set->Hid();
        link = &set->WheelBase();
        shifters = &set->Shifters();
        router = &set->Router();
        ctl = &set->Profiles();
        ctl->SetEditedSource([this](QString* error) -> std::optional<profiles::ProfileRecords> {
            ++editedReads;
            if (!pageValid) {
                *error = QStringLiteral("Q Factor: 'abc' is not a valid number");
                return std::nullopt;
            }
            return page;
        });
        QObject::connect(ctl, &ProfileController::Log, [this](int level, const QString& msg, bool) {
            log << QStringLiteral("%1 %2").arg(level).arg(msg);
        });
        QObject::connect(ctl, &ProfileController::ShowRecords, [this](const profiles::ProfileRecords& r) { page = r; });
        // As the window does: the end of the stored profile's load may offer its files first.
        QObject::connect(link, &WheelBaseLink::ApplyRequested, ctl, [this] {
            if (!ctl->OfferStoredFiles()) ctl->Apply();
        });
        if (pageFollowsDevice) {
            QObject::connect(link, &WheelBaseLink::WheelBaseConfigReceived,
                             [this](const TWheelBaseConfig& r) { page.wheelBase = r; });
            QObject::connect(link, &WheelBaseLink::UserEffectConfigReceived,
                             [this](const TUserEffectConfig& r) { page.userEffect = r; });
        }
        if (beforeStart) beforeStart();
        QObject::connect(link, &WheelBaseLink::FirstConnection, ctl, &ProfileController::ApplyStoredProfile);
        link->SetStartup(true);
        ctl->LoadNames();
        hid->Start();
        ASSERT_TRUE(simtest::WaitUntil(
            [this] { return ctl->ApplyCount() == 1 && !link->RequestQ().IsPending(protocol::RqUserEffect); }));
        simtest::Spin(30);
        bus->clearLogs();
        editedReads = 0;
    }

    QString ProfilesDir() const { return dir.filePath(QStringLiteral("profiles")); }
    // Waits until the wheel base has been sent nothing for a while (a save's restart is over).
    void Quiet() {
        qsizetype seen = -1;
        simtest::WaitUntil([&] {
            const qsizetype now = bus->outputReports(wheel.command).size();
            if (now == seen) return true;
            seen = now;
            simtest::Spin(150);
            return false;
        });
    }
    sim::WheelBaseModel* Model() const { return bus->wheelBase(wheel.command); }
    QList<QByteArray> Commands(uint8_t code) const { return bus->commands(wheel.command, code); }
    QString Setting(const QString& section, const QString& key) {
        TOskelConfig fresh;
        fresh.SetPath(config.Path());
        return fresh.ReadString(section, key, QStringLiteral("<none>"));
    }
    bool LogHas(const QString& text) const {
        for (const QString& line : log)
            if (line.contains(text)) return true;
        return false;
    }

    QTemporaryDir dir;
    TOskelConfig config;
    MeanwhilePrompts prompts;
    sim::SimulatedBus* bus = nullptr;
    sim::WheelBaseIds wheel;
    std::unique_ptr<DeviceSet> set;
    // The set's parts.
    HidController* hid = nullptr;
    WheelBaseLink* link = nullptr;
    ShifterLink* shifters = nullptr;
    DeviceRouter* router = nullptr;
    ProfileController* ctl = nullptr;
    profiles::ProfileRecords page;  // what "the page" shows
    bool pageValid = true;
    bool pageFollowsDevice = false;     // the page shows the records the wheel base sends
    std::function<void()> beforeStart;  // runs once the simulated wheel base exists
    int editedReads = 0;
    QStringList log;
};

}  // namespace dravo
