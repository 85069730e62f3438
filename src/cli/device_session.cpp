#include "cli/device_session.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cmath>

#include "core/device_set.h"
#include "device/device_router.h"
#include "device/hid/hidapi_backend.h"
#include "device/hid/socket_backend.h"
#include "device/shifter_link.h"
#include "log/log_level.h"
#include "profiles/base_settings.h"
#include "profiles/profile_controller.h"
#include "simulated_bus.h"
#include "wheelbase_model.h"

namespace dravo::cli {

using profiles::ProfileRecords;

namespace {

// A socket's devices arrive right after it connects, one line each: they are all there once the
// connection has been quiet this long.
constexpr qint64 kSocketSettleMs = 250;

}  // namespace

Devices MakeDevices(const DeviceChoice& choice) {
    Devices out;
    if (choice.simulate) {
        // The window's simulated bench (app/simulation_menu.cpp), without the unasked traffic.
        auto bus = std::make_unique<sim::SimulatedBus>();
        const sim::WheelBaseIds wheel = bus->addWheelBase();
        bus->wheelBase(wheel.command)->setStoreFile(choice.simulatedStore);
        bus->addShifter(0x7000);
        sim::SimulatedBus* b = bus.get();
        out.discovered = [b] {
            int plugged = 0;
            for (const QString& id : b->deviceIds())
                if (b->isPlugged(id)) ++plugged;
            return b->reportedDevices().size() >= plugged;
        };
        out.backend = std::move(bus);
    } else if (!choice.socketPath.isEmpty()) {
        auto socket = std::make_unique<SocketBackend>(choice.socketPath);
        SocketBackend* s = socket.get();
        auto since = std::make_shared<QElapsedTimer>();
        out.discovered = [s, since] {
            if (!s->isConnected()) {
                since->invalidate();
                return false;
            }
            if (!since->isValid()) since->start();
            return since->elapsed() >= kSocketSettleMs;
        };
        out.backend = std::move(socket);
    } else {
        auto hidapi = std::make_unique<HidapiBackend>();
        HidapiBackend* h = hidapi.get();
        out.discovered = [h] { return h->scansReported() > 0; };
        out.backend = std::move(hidapi);
    }
    return out;
}

DeviceSession::DeviceSession(Devices devices, SessionOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)), discovered_(std::move(devices.discovered)) {
    QDir().mkpath(QFileInfo(options_.settingsFile).absolutePath());
    config_.SetPath(options_.settingsFile);
    set_ = std::make_unique<DeviceSet>(std::move(devices.backend), config_, prompts_,
                                       DeviceSetOptions{options_.timing, options_.profilesDir});
    // The stored profile is not loaded: the connection reads the selected profile's records.
    set_->WheelBase().SetStartup(false);
    set_->Shifters().SetShifterVersion(config_.ReadInteger(QStringLiteral("Shifter"), QStringLiteral("Version"), 2));
    answers_ = std::make_unique<AnswerCounter>(set_->Hid(), set_->WheelBase());
    ConnectLog();
    ConnectPage();
    set_->Profiles().LoadNames();
}

DeviceSession::~DeviceSession() {
    set_->SetClosing(true);
    set_->Release();
}

void DeviceSession::ConnectLog() {
    for (DeviceLink* link : set_->Router().Links()) {
        connect(link, &DeviceLink::Status, this, &DeviceSession::Log);
        connect(link, &DeviceLink::SysLog, this, &DeviceSession::Log);
    }
    connect(&set_->Shifters(), &ShifterLink::ColouredLine, this,
            [this](int level, const QString& msg, quint32) { emit Log(level, msg); });
    connect(&set_->Router(), &DeviceRouter::Log, this,
            [this](int level, const QString& msg, bool) { emit Log(level, msg); });
    connect(&set_->Profiles(), &ProfileController::Log, this,
            [this](int level, const QString& msg, bool) { emit Log(level, msg); });
}

void DeviceSession::ConnectPage() {
    // As app/form_profiles.cpp: the page's records are what Apply and Save send; a profile load
    // ends in one Apply; a custom profile read from its files is shown.
    set_->Profiles().SetEditedSource([this](QString* error) { return ShownRecords(error); });
    connect(&set_->Profiles(), &ProfileController::ShowRecords, this, &DeviceSession::ShowRecords);
    connect(&set_->WheelBase(), &WheelBaseLink::ApplyRequested, &set_->Profiles(), [this] {
        // Never asked here (the answer is No): the wheel base's values stay, the files too.
        if (!set_->Profiles().OfferStoredFiles()) set_->Profiles().Apply();
    });

    // As app/form_wheelbase.cpp: the records the wheel base sends are shown.
    connect(&set_->WheelBase(), &WheelBaseLink::WheelBaseConfigReceived, this, [this](const TWheelBaseConfig& c) {
        ProfileRecords records = shown_;
        records.wheelBase = c;
        ShowRecords(records);
        wheelBaseRecord_ = true;
    });
    connect(&set_->WheelBase(), &WheelBaseLink::UserEffectConfigReceived, this, [this](const TUserEffectConfig& c) {
        ProfileRecords records = shown_;
        records.userEffect = c;
        ShowRecords(records);
        userEffectRecord_ = true;
    });
    connect(&set_->WheelBase(), &WheelBaseLink::FirmwareVersionChanged, this,
            [this](const QString& version) { firmware_ = version != QLatin1String("0.0.0.0"); });
    connect(&set_->WheelBase(), &WheelBaseLink::MotorConfigReceived, this, [this] { motor_ = true; });
    connect(&set_->WheelBase(), &WheelBaseLink::ConnectionChanged, this, [this](bool connected) {
        if (connected) return;
        firmware_ = wheelBaseRecord_ = userEffectRecord_ = motor_ = false;
    });
}

void DeviceSession::StartDevices() {
    if (started_) return;
    started_ = true;
    set_->Hid().Start();
}

bool DeviceSession::DevicesDiscovered() { return started_ && discovered_ && discovered_(); }

bool DeviceSession::WheelBaseReady() {
    return set_->WheelBase().Connected() && firmware_ && wheelBaseRecord_ && userEffectRecord_ && motor_;
}

std::optional<ProfileRecords> DeviceSession::ShownRecords(QString* error) {
    const ProfileRecords records = basesettings::AsPageShows(shown_, FilterLimit());
    // As the page's decimal edits: a float the device sent that is no number cannot be sent back.
    for (const auto& [value, caption] : {std::pair{records.wheelBase.qFactor, QStringLiteral("Q Factor")},
                                         std::pair{records.wheelBase.peakGain, QStringLiteral("Peak Gain")}}) {
        if (std::isfinite(value)) continue;
        if (error) *error = QStringLiteral("%1: '%2' is not a valid number").arg(caption).arg(value);
        return std::nullopt;
    }
    return records;
}

void DeviceSession::ShowRecords(const ProfileRecords& records) {
    // Limited when read (ShownRecords), so that a limit known later leaves the values sent as they
    // came where they are within it.
    shown_ = basesettings::AsPageShows(records, basesettings::kDefaultFilterLimit);
}

int DeviceSession::FilterLimit() { return set_->WheelBase().FilterLimit(); }

}  // namespace dravo::cli
