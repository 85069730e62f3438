#include "device/wheelbase_link.h"

#include "device/response.h"
#include "log/app_logger.h"
#include "wheelbase/record_json.h"
#include "wheelbase/value_maps.h"

#include <algorithm>

namespace dravo {

using namespace protocol;

namespace {
const QString kLoading = QStringLiteral("Loading");
const QString kWheelBase = QStringLiteral("WheelBase");
const QString kUserEffect = QStringLiteral("UserEffect");
const QString kTelemetry = QStringLiteral("Telemetry");
const QString kOn = QStringLiteral("1");
const QString kOff = QStringLiteral("0");
}  // namespace

WheelBaseLink::WheelBaseLink(HidController& hid, Timing timing, QObject* parent) : DeviceLink(hid, parent) {
    reportsWanted_ = true;  // the Base page shows first
    // Precise timers: a coarse one may fire 5 % early or late, and the restart must never come
    // before the save delay.
    timerSaveDelay_.setTimerType(Qt::PreciseTimer);
    timerSaveDelay_.setInterval(timing.saveDelayMs);
    timerSaveTimeout_.setTimerType(Qt::PreciseTimer);
    timerSaveTimeout_.setInterval(timing.saveTimeoutMs);
    connect(&timerSaveDelay_, &QTimer::timeout, this, &WheelBaseLink::timerSaveDelayTimer);
    connect(&timerSaveTimeout_, &QTimer::timeout, this, &WheelBaseLink::timerSaveTimeoutTimer);
    timerRestartBound_.setSingleShot(true);
    timerRestartBound_.setInterval(timing.restartBoundMs);
    connect(&timerRestartBound_, &QTimer::timeout, this, [this] {
        if (!restarting_) return;
        // A wheel base that took the restart without leaving the bus is simply there.
        if (!(found_ && current_ && current_->IsPluggedIn()))
            emit SysLog(kLogWarning, QStringLiteral("The wheel base has not come back after its restart."));
        SetRestarting(false);
    });
}

void WheelBaseLink::SetClosing(bool on) {
    DeviceLink::SetClosing(on);
    if (on) {
        timerSaveDelay_.stop();
        timerSaveTimeout_.stop();
        timerRestartBound_.stop();
        return;
    }
    // The window did not close after all: a save under way is supervised again, its delay
    // counted afresh so that a restart still never comes early.
    if (restartPending_ || (saveStartedSinceStart_ && !saveDelayElapsed_)) {
        saveDelayElapsed_ = false;
        timerSaveDelay_.start();
    }
    if (hardwareSaveRunning_) timerSaveTimeout_.start();
    if (restarting_) timerRestartBound_.start();
}

bool WheelBaseLink::IsCommandInterface(const HidDevice& dev) {
    return dev.HasReadWriteAccess() && dev.OutputReportLength() == kWheelBaseOutputReportLength;
}

// --- Discovery ------------------------------------------------------------------------------

void WheelBaseLink::Arrival(const HidDeviceRef& dev) {
    if (!dev || closing_) return;
    if (IsCommandInterface(*dev)) {
        if (found_) return;
        if (current_) hid_.CheckIn(current_);
        // The interface that arrived is the one taken, so the two roles never swap.
        if (!hid_.CheckOut(current_, dev)) return;
        found_ = true;
        SetRestarting(false);
        emit SysLog(kLogInfo, QStringLiteral("Wheel connected."));
        emit Notice(QStringLiteral("Wheel connected"));
        RequestFirmwareVersion();
        // The filter limit comes from the motor settings: they are read before anything else
        // is read or written, so the device answers them first.
        RequestMotorConfig();
        if (startup_) {
            emit FirstConnection();
            startup_ = false;
        } else {
            if (refreshProfileOnReconnect_) RefreshProfileRecords();
            RequestJoystickConfig();
        }
        emit ConnectionChanged(true);
        return;
    }
    // The second interface: held so that its reports reach the intake.
    if (data_ == dev) return;
    HidDeviceRef taken;
    if (hid_.CheckOut(taken, dev)) data_ = taken;
}

void WheelBaseLink::Unplug(const HidDeviceRef& dev) {
    if (!dev || closing_ || sleeping_) return;
    if (dev == data_) {
        // Only the data interface went: the command interface stays held and connected.
        hid_.CheckIn(data_);
        return;
    }
    if (dev != current_) return;  // an interface that holds no role
    hid_.CheckIn(current_);
    Disconnected();
}

void WheelBaseLink::Disconnected() {
    found_ = false;
    // The link's own limit is the strictest again; the pages keep the last one they were told
    // until a wheel base says its frequency (nothing is sent meanwhile), so a value shown is not
    // cut into a change nobody made.
    reportedFfbFreq_ = 0;
    // Nothing the device was asked can be answered any more, and a load it was running is over.
    requestQ_.Clear();
    EndProfileLoad();
    if (firmware_ != QLatin1String("0.0.0.0")) {
        firmware_ = QStringLiteral("0.0.0.0");
        emit FirmwareVersionChanged(firmware_);
    }
    emit ConnectionChanged(false);
}

void WheelBaseLink::CheckConnection() {
    if (sleeping_) return;
    if (current_ && current_->IsPluggedIn()) return;
    const bool wasFound = found_;
    if (current_) hid_.CheckIn(current_);
    found_ = false;
    if (wasFound) Disconnected();
    else emit ConnectionChanged(false);
}

void WheelBaseLink::Reconnect() {
    found_ = false;
    if (current_) emit SysLog(kLogInfo, QStringLiteral("Re-connecting Wheelbase..."));
    if (data_) emit SysLog(kLogInfo, QStringLiteral("Re-connecting DataDevice..."));
    hid_.Enumerate();
}

void WheelBaseLink::Suspend() { hid_.CheckIn(current_); }

void WheelBaseLink::Resume() {
    if (current_) hid_.CheckIn(current_);
    Disconnected();
}

void WheelBaseLink::Release() {
    hid_.CheckIn(current_);
    hid_.CheckIn(data_);
    found_ = false;
    restartPending_ = false;
    requestQ_.Clear();
    loading_.Clear();
}

// --- Commands -------------------------------------------------------------------------------

bool WheelBaseLink::Load(const HidDeviceRef& dev, uint8_t profile) {
    const CommandBytes c = BuildCommand(profile, CmdLoad, kLoadDataType, RqLoadOrHardwareSave, kWholeSlot);
    return Send(dev, c.bytes, QStringLiteral("Load-") + QString::number(profile), c.length, false,
                [this] { requestQ_.SetValue(RqLoadOrHardwareSave, kOn); }, [this] { EndProfileLoad(); });
}

bool WheelBaseLink::Save(const HidDeviceRef& dev, uint8_t profile, uint8_t reqID) {
    const CommandBytes c = BuildCommand(profile, CmdSave, kSaveDataType, reqID, kWholeSlot);
    return Send(
        dev, c.bytes, QStringLiteral("Save-") + QString::number(profile), c.length, false,
        [this, reqID] {
            requestQ_.SetValue(reqID, kOn);
            // The delay counts from the moment the device took the save, which may be later
            // than the moment it was started when writes queue up.
            if (timerSaveDelay_.isActive()) timerSaveDelay_.start();
        },
        [this, reqID] {
            // A hardware save the device never got cannot be answered: it ends here.
            if (reqID == RqLoadOrHardwareSave && hardwareSaveRunning_) {
                timerSaveTimeout_.stop();
                SetHardwareSaveRunning(false);
            }
        });
}

void WheelBaseLink::SendAck(const HidDeviceRef& dev, uint8_t requestId) {
    SendAckCommand(dev, requestId);

    // Profile-load progress: the three records of the slot, then one Apply.
    if (!ProfileLoadRunning()) return;
    switch (requestId) {
        case RqWheelBase: loading_.SetValue(kWheelBase, kOff); break;
        case RqUserEffect: loading_.SetValue(kUserEffect, kOff); break;
        case RqTelemetry: loading_.SetValue(kTelemetry, kOff); break;
        default: return;
    }
    if (loading_.Is(kWheelBase, kOff) && loading_.Is(kUserEffect, kOff) && loading_.Is(kTelemetry, kOff)) {
        emit ApplyRequested();
        loading_.SetValue(kLoading, kOff);
    }
}

void WheelBaseLink::SendMotion(uint8_t code, const QString& identifier, std::function<void()> onSent) {
    const CommandBytes c = BuildCommand(slot_, code, 0, 0, 0);
    Send(current_, c.bytes, identifier, c.length, false, std::move(onSent));
}

void WheelBaseLink::SendRestart() { SendMotion(CmdRestart, QStringLiteral("Restart")); }
void WheelBaseLink::SendCenterize() { SendMotion(CmdCentre, QStringLiteral("Centerize")); }
void WheelBaseLink::SendCalibrate() { SendMotion(CmdCalibrate, QStringLiteral("Calibrate")); }

void WheelBaseLink::RestartAfterSave() {
    SetHardwareSaveRunning(false);
    // The device is gone for a moment once it took the restart; until it is back it is restarting.
    SendMotion(CmdRestart, QStringLiteral("Restart"), [this] {
        if (closing_) return;
        SetRestarting(true);
        timerRestartBound_.start();
    });
}

void WheelBaseLink::SetRestarting(bool restarting) {
    if (!restarting) timerRestartBound_.stop();
    if (restarting_ == restarting) return;
    restarting_ = restarting;
    emit RestartingChanged(restarting);
}

void WheelBaseLink::RequestFirmwareVersion() {
    Recv(current_, SlotDevice, TFirmwareVersion::kDataType, TFirmwareVersion::kObject, RqFirmware,
         QStringLiteral("Firmware"), false);
}

void WheelBaseLink::RequestJoystickConfig() {
    Recv(current_, SlotDevice, TJoystickConfig::kDataType, TJoystickConfig::kObject, RqJoystick,
         QStringLiteral("LoadJoy"), false);
}

void WheelBaseLink::RequestMotorConfig() {
    Recv(current_, SlotDevice, TMotorConfig::kDataType, TMotorConfig::kObject, RqMotor, QStringLiteral("LoadMotor"),
         false);
}

void WheelBaseLink::RequestProfileRecords(uint8_t slot) {
    if (!current_) return;
    // A record the device never got cannot arrive: a load waiting for it ends.
    const auto failed = [this] { EndProfileLoad(); };
    Recv(current_, slot, TWheelBaseConfig::kDataType, TWheelBaseConfig::kObject, RqWheelBase,
         QStringLiteral("LoadWheelBase"), false, failed);
    Recv(current_, slot, TUserEffectConfig::kDataType, TUserEffectConfig::kObject, RqUserEffect,
         QStringLiteral("LoadUserEffect"), false, failed);
    Recv(current_, slot, DtTelemetry, kTelemetryObject, RqTelemetry, QStringLiteral("LoadTelemetry"), false, failed);
    loading_.SetValue(kWheelBase, kOn);
    loading_.SetValue(kUserEffect, kOn);
    loading_.SetValue(kTelemetry, kOn);
}

template <typename Record>
void WheelBaseLink::SendRecord(const Record& record, const QString& identifier) {
    const auto payload = record.encode();
    const CommandBytes c = BuildWrite(slot_, Record::kDataType, Record::kObject, payload);
    Send(current_, c.bytes, identifier, c.length, false);
}

int WheelBaseLink::StrictestFilterLimit() {
    return *std::min_element(kFfbFreqValues.begin(), kFfbFreqValues.end()) / 2;
}

int WheelBaseLink::FilterLimit() const { return reportedFfbFreq_ > 0 ? reportedFfbFreq_ / 2 : StrictestFilterLimit(); }

void WheelBaseLink::SetFfbFrequency(int hz) {
    const int before = FilterLimit();
    reportedFfbFreq_ = hz;
    if (FilterLimit() != before) emit FilterLimitChanged(FilterLimit());
}

void WheelBaseLink::SendWheelBaseConfig(const TWheelBaseConfig& config) {
    // The last guard of the motor: a cut-off above half the loop frequency never leaves,
    // whichever command built the record.
    TWheelBaseConfig sent = config;
    const int limit = FilterLimit();
    QStringList lowered;
    for (auto [member, name] : {std::pair{&TWheelBaseConfig::overAllFilter, "Overall"},
                                std::pair{&TWheelBaseConfig::damperFilter, "Damper"},
                                std::pair{&TWheelBaseConfig::inertiaFilter, "Inertia"},
                                std::pair{&TWheelBaseConfig::frictionFilter, "Friction"}}) {
        if (sent.*member <= limit) continue;
        lowered << QStringLiteral("%1 %2 Hz").arg(QLatin1String(name)).arg(sent.*member);
        sent.*member = static_cast<uint16_t>(limit);
    }
    if (!lowered.isEmpty())
        emit SysLog(kLogWarning, QStringLiteral("Filter cut-off above %1 Hz, half the force-feedback frequency, "
                                                "sent as %1 Hz: %2")
                                     .arg(limit)
                                     .arg(lowered.join(QStringLiteral(", "))));
    SendRecord(sent, QStringLiteral("Wheelbase"));
}

void WheelBaseLink::SendUserEffectConfig(const TUserEffectConfig& config) { SendRecord(config, QStringLiteral("User effect")); }

void WheelBaseLink::SendJoystickConfig(const TJoystickConfig& config) { SendRecord(config, QStringLiteral("Joystick")); }

void WheelBaseLink::SendMotorConfig(const TMotorConfig& config) {
    const auto payload = config.encode();
    const CommandBytes c = BuildWrite(slot_, TMotorConfig::kDataType, TMotorConfig::kObject, payload);
    // The wheel base runs at the frequency it took from the moment it took it.
    Send(current_, c.bytes, QStringLiteral("Motor"), c.length, false,
         [this, hz = config.ffbFreq] { SetFfbFrequency(hz); });
}

void WheelBaseLink::RequestGeneralConfig() {
    if (!current_) return;
    Recv(current_, slot_, DtGeneralConfig, kGeneralConfigReadObject, RqGeneralConfig,
         QStringLiteral("LoadGeneralConfig"), false);
}

void WheelBaseLink::SendGeneralConfig(const TGeneralConfig& config) {
    SendRecord(config, QStringLiteral("GeneralConfig"));
}

void WheelBaseLink::SaveDeviceGlobal() { Save(current_, SlotDevice, RqProfileSave); }

bool WheelBaseLink::LoadProfile(uint8_t slot) {
    // Without a device nothing is sent, and no load is left waiting for records that never come.
    if (!Load(current_, slot)) return false;
    RequestProfileRecords(slot);
    loading_.SetValue(kLoading, kOn);
    return true;
}

void WheelBaseLink::RefreshProfileRecords() {
    if (!ProfileLoadRunning()) RequestProfileRecords(slot_);
}

void WheelBaseLink::EndProfileLoad() {
    if (ProfileLoadRunning()) loading_.SetValue(kLoading, kOff);
}

// --- Save supervision -----------------------------------------------------------------------

void WheelBaseLink::SetHardwareSaveRunning(bool running) {
    if (hardwareSaveRunning_ == running) return;
    hardwareSaveRunning_ = running;
    emit HardwareSaveRunningChanged(running);
}

void WheelBaseLink::StartSave(bool hardwareSave) {
    saveStartedSinceStart_ = true;
    saveDelayElapsed_ = false;
    // Every save gets the whole delay: one started while another's delay runs starts it afresh,
    // so a restart never comes sooner than the delay after the latest save.
    timerSaveDelay_.start();
    if (hardwareSave && current_) {
        SetHardwareSaveRunning(true);
        if (!timerSaveTimeout_.isActive()) timerSaveTimeout_.start();
    }
}

void WheelBaseLink::HardwareSave() {
    StartSave(true);
    Save(current_, SlotDevice, RqLoadOrHardwareSave);
}

void WheelBaseLink::timerSaveDelayTimer() {
    saveDelayElapsed_ = true;
    timerSaveDelay_.stop();
    // While closing the restart waits: it is dropped when the window closes, sent when it does not.
    if (!restartPending_ || closing_) return;
    restartPending_ = false;
    RestartAfterSave();
}

void WheelBaseLink::timerSaveTimeoutTimer() {
    timerSaveTimeout_.stop();
    if (!hardwareSaveRunning_) return;
    emit SysLog(kLogError, QStringLiteral("Timeout  while saving data"));
    SetHardwareSaveRunning(false);
}

// --- Intake ---------------------------------------------------------------------------------

void WheelBaseLink::DeviceData(const HidDeviceRef& dev, quint8 reportId, std::span<const uint8_t> data) {
    // Closing and sleeping were checked on the way (DeviceRouter).
    if (!dev) return;
    if (dev->VendorID() != kVendorId || dev->ProductID() != kWheelBaseProductId) return;
    const bool command = IsCommandInterface(*dev);
    const quint8 id = command ? reportId : kResponseReportId;
    const int offset = command ? 0 : 1;  // the data interface: one extra leading byte
    if (!reportsWanted_) {
        // The one answer taken while no wheel base page shows: the motor settings the filter
        // limit comes from.
        if (id != kResponseReportId || !requestQ_.IsPending(RqMotor)) return;
        const auto response = ParseResponse(data, offset);
        if (!response || response->requestId != RqMotor) return;
    }
    HandleWheelBaseReport(dev, id, offset, data);
}

void WheelBaseLink::HandleWheelBaseReport(const HidDeviceRef&, quint8 reportId, int dataOffset,
                                          std::span<const uint8_t> data) {
    if (reportId == kJoystickReportId) {
        if (const auto report = TJoystickReport::decode(data)) emit JoystickReportReceived(*report);
        return;  // a short joystick report is ignored
    }
    if (reportId != kResponseReportId) return;
    const auto response = ParseResponse(data, dataOffset);
    if (!response) return;  // too short to hold the envelope
    if (response->requestId != RqUnasked && !requestQ_.IsPending(response->requestId)) return;
    DecodeWheelBaseResponse(response->dataType, response->payload);
    if (response->requestId == RqUnasked) return;
    SendAck(current_, response->requestId);
    if (response->requestId != RqLoadOrHardwareSave) return;

    // The answer to a save (or a load): the restart follows once the save delay has passed. It
    // is deferred to the save-delay tick rather than waited for. With no save started since the
    // program began there is no delay to wait for, and no restart.
    if (saveDelayElapsed_) {
        RestartAfterSave();
    } else if (saveStartedSinceStart_) {
        restartPending_ = true;
    }
}

template <typename Record>
void WheelBaseLink::LogRecord(const char* tag, const Record& record) {
    // The line is built only while record logging is on: this runs for every telemetry report.
    if (!logRecords_ || !recordLog_) return;
    std::string line(tag);
    line += ToJsonLine(record);
    recordLog_->debug(line);
}

template <typename Record>
void WheelBaseLink::Deliver(std::span<const uint8_t> payload, void (WheelBaseLink::*received)(const Record&),
                            const char* logTag) {
    // A payload shorter than its record is ignored.
    const auto record = Record::decode(payload);
    if (!record) return;
    emit (this->*received)(*record);
    if (logTag) LogRecord(logTag, *record);
}

void WheelBaseLink::DecodeWheelBaseResponse(uint8_t dataType, std::span<const uint8_t> payload) {
    switch (dataType) {
        case DtFirmwareVersion:
            if (const auto v = TFirmwareVersion::decode(payload)) {
                firmware_ = QString::fromStdString(v->text());
                emit SysLog(kLogInfo, QStringLiteral("FW Version: ") + firmware_);
                emit FirmwareVersionChanged(firmware_);
            }
            break;
        case DtJoystickConfig: Deliver(payload, &WheelBaseLink::JoystickConfigReceived, nullptr); break;
        case DtMotorConfig:
            if (const auto motor = TMotorConfig::decode(payload)) SetFfbFrequency(motor->ffbFreq);
            Deliver(payload, &WheelBaseLink::MotorConfigReceived, "[motorReport]");
            break;
        case DtWheelBaseConfig: Deliver(payload, &WheelBaseLink::WheelBaseConfigReceived, "[wheelbaseReport]"); break;
        case DtUserEffectConfig: Deliver(payload, &WheelBaseLink::UserEffectConfigReceived, "[userEffectReport]"); break;
        case DtGeneralConfig: Deliver(payload, &WheelBaseLink::GeneralConfigReceived, nullptr); break;
        case DtEncoderReport: Deliver(payload, &WheelBaseLink::EncoderReportReceived, "[encoderReport]"); break;
        case DtPWMReport: Deliver(payload, &WheelBaseLink::PWMReportReceived, "[pwmReport]"); break;
        case DtCalculatedData: Deliver(payload, &WheelBaseLink::CalculatedDataReceived, "[calculatedData]"); break;
        case DtBiquadReport: Deliver(payload, &WheelBaseLink::BiquadReportReceived, nullptr); break;  // not logged
        case DtFFBReport: Deliver(payload, &WheelBaseLink::FFBReportReceived, "[ffbReport]"); break;
        default: break;  // telemetry (4) and unknown types: acknowledged by the intake, nothing else
    }
}

}  // namespace dravo
