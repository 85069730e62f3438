#include "device/shifter_link.h"

#include <QElapsedTimer>

#include "common/functions.h"
#include "device/response.h"

namespace dravo {

using namespace protocol;

ShifterLink::ShifterLink(HidController& hid, Timing timing, QObject* parent)
    : DeviceLink(hid, parent), timing_(timing) {
    model_.setStringList({QStringLiteral("Select Shifter")});
    firmwarePause_.setSingleShot(true);
    firmwarePause_.setInterval(timing_.firmwarePauseMs);
    connect(&firmwarePause_, &QTimer::timeout, this, &ShifterLink::SendDeferredRequests);
    clock_ = [] {
        static QElapsedTimer clock;
        if (!clock.isValid()) clock.start();
        return clock.elapsed();
    };
}

QString ShifterLink::ShifterKey(const HidDevice& dev) {
    return dev.ProductName() + QStringLiteral(" [") + Hex4(dev.ProductID()) + QLatin1Char(']');
}

QString ShifterLink::DeviceIdentity(const HidDevice& dev) {
    const QString serial = dev.Info().serialNumber;
    return Hex4(dev.VendorID()) + QLatin1Char(':') + Hex4(dev.ProductID()) +
           (serial.isEmpty() ? QStringLiteral(":path:") + dev.Id() : QStringLiteral(":serial:") + serial);
}

QString ShifterLink::EntryText(const HidDevice& dev) const {
    // Two shifters of the same model get entries the user can tell apart.
    const QString key = ShifterKey(dev);
    const auto used = [this](const QString& text) {
        for (const Entry& e : entries_)
            if (e.text == text) return true;
        return false;
    };
    if (!used(key)) return key;
    for (int n = 2;; ++n) {
        const QString text = key + QStringLiteral(" (%1)").arg(n);
        if (!used(text)) return text;
    }
}

HidDeviceRef ShifterLink::DeviceAt(int row) const {
    if (row < 1 || row > Count()) return {};
    return entries_[static_cast<size_t>(row - 1)].device;
}

int ShifterLink::RowOf(const HidDeviceRef& dev) const {
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].device == dev) return static_cast<int>(i) + 1;
    return -1;
}

void ShifterLink::RemoveRow(int row) {
    HidDeviceRef gone = entries_[static_cast<size_t>(row - 1)].device;
    entries_.erase(entries_.begin() + (row - 1));
    model_.removeRows(row, 1);
    hid_.CheckIn(gone);
    // The remembered choice follows its entry.
    if (row == selectedRow_) selectedRow_ = -1;
    else if (row < selectedRow_) --selectedRow_;
}

void ShifterLink::Arrival(const HidDeviceRef& dev) {
    if (!dev || closing_) return;
    HidDeviceRef handle;
    if (!hid_.CheckOut(handle, dev)) return;
    if (handle->ProductName().isEmpty()) {
        emit SysLog(kLogError, QStringLiteral("There are problems reading device info. Re-plug your device [0x") +
                                   Hex4(handle->ProductID()) + QLatin1Char(']'));
        hid_.CheckIn(handle);
        return;
    }
    // The same shifter back after it went while the computer slept: it takes its old row's
    // place rather than standing beside it as "... (2)".
    DropGone(ShifterKey(*handle));
    // Connected: plugged in and held. Whether it is the chosen one is the lamp's to tell.
    emit SysLog(kLogInfo, Hex4(handle->ProductID()) + QStringLiteral("-Shifter connected."));
    emit Notice(QStringLiteral("Shifter connected"));
    entries_.push_back({handle, EntryText(*handle)});
    const int row = model_.rowCount();
    model_.insertRows(row, 1);
    model_.setData(model_.index(row), entries_.back().text);
    emit ShifterRegistered(row);  // it may be chosen right here
    ShowPresence();
    // A configuration read is marked pending only when it went out: with no shifter chosen yet
    // nothing is sent, and a later arrival must still be able to read one.
    if (!loadPending_ && LoadShifterConfig(false)) loadPending_ = true;
}

void ShifterLink::ForgetCurrent() {
    current_.reset();
    deferred_.reset();
    firmwarePause_.stop();
    if (firmware_ != QLatin1String("0.0.0.0")) {
        firmware_ = QStringLiteral("0.0.0.0");
        emit FirmwareVersionChanged(firmware_);
    }
    loadPending_ = false;
}

void ShifterLink::Unplug(const HidDeviceRef& dev) {
    if (!dev || closing_ || sleeping_) return;
    Unregister(dev);
}

void ShifterLink::SetSleeping(bool on) {
    const bool waking = sleeping_ && !on;
    DeviceLink::SetSleeping(on);
    if (!waking || closing_) return;
    DropGone();
    // Answers are not taken while asleep: a read of the chosen shifter that is still unanswered
    // (it may have arrived and been chosen meanwhile) is asked again.
    if (current_ && loadPending_ && !calibrating_) LoadShifterConfig(false);
}

void ShifterLink::DropGone(const QString& key) {
    for (int row = Count(); row >= 1; --row) {
        const HidDeviceRef dev = DeviceAt(row);
        if (dev->IsPluggedIn() || (!key.isEmpty() && ShifterKey(*dev) != key)) continue;
        Unregister(dev);
    }
}

void ShifterLink::Unregister(const HidDeviceRef& dev) {
    if (dev == current_) {
        ForgetCurrent();
        emit SelectionReset();
        emit ConnectionChanged(false);
        if (calibrating_) {
            emit SysLog(kLogInfo, QStringLiteral("Shifter calibration canceled."));
            emit CalibrationCanceled();
        }
    }
    const int row = RowOf(dev);
    if (row >= 1) RemoveRow(row);
    ShowPresence();
}

void ShifterLink::CheckConnection() {
    if (sleeping_) return;
    if (!current_ || !current_->IsPluggedIn()) {
        current_.reset();
        emit ConnectionChanged(false);
    } else {
        emit ConnectionChanged(true);
    }
    ShowPresence();
}

ShifterPresence ShifterLink::Presence() const {
    if (current_ && current_->IsPluggedIn()) return ShifterPresence::Chosen;
    for (const Entry& e : entries_)
        if (e.device && e.device->IsPluggedIn()) return ShifterPresence::Present;
    return ShifterPresence::None;
}

void ShifterLink::Release() {
    current_.reset();
    deferred_.reset();
    firmwarePause_.stop();
    for (Entry& e : entries_) hid_.CheckIn(e.device);
    entries_.clear();
    model_.setStringList({QStringLiteral("Select Shifter")});
    selectedRow_ = -1;
    loadPending_ = false;
    ShowPresence();
}

void ShifterLink::Select(int row) {
    if (row == selectedRow_) return;
    current_ = DeviceAt(row);
    if (current_ && !calibrating_ && LoadShifterConfig(false)) loadPending_ = true;
    selectedRow_ = row;
    ShowPresence();
}

bool ShifterLink::LoadShifterConfig(bool Silent) {
    emit ReportSelectorReset();
    if (!current_) return false;
    const auto failed = [this] { loadPending_ = false; };
    Recv(current_, SlotShifter, kShifterAskFirmware, 0, RqShifter, QStringLiteral("LoadShifterFWVersion"), Silent,
         failed);
    // The firmware answer is handled (and an incompatible shifter refused) before the
    // configuration is asked for; a shifter that does not answer delays it only briefly.
    deferred_ = Deferred{current_, Silent, {}};
    firmwarePause_.start();
    return true;
}

void ShifterLink::AfterLoadRequests(std::function<void()> action) {
    if (deferred_)
        deferred_->then.push_back(std::move(action));
    else
        action();
}

void ShifterLink::SendDeferredRequests() {
    firmwarePause_.stop();
    if (!deferred_) return;
    const Deferred d = *deferred_;
    deferred_.reset();
    // Another shifter was chosen meanwhile: it runs its own load.
    if (d.device != current_ || closing_) return;
    Recv(current_, SlotShifter, kShifterAskConfig, 0, RqShifter, QStringLiteral("LoadShifterConfig"), d.silent,
         [this] { loadPending_ = false; });
    Recv(current_, SlotShifter, kShifterAskPosition, 0, RqShifter, QStringLiteral("LoadShifterPos"), false);
    for (const auto& action : d.then) action();
}

void ShifterLink::Reload() {
    if (!calibrating_ && LoadShifterConfig(false)) loadPending_ = true;
}

void ShifterLink::ReloadAfterModeSwitch() {
    SendShifterReload();
    Recv(current_, SlotShifter, kShifterAskConfig, 0, RqShifter, QStringLiteral("LoadShifterStat"), false);
    if (current_) loadPending_ = true;
}

void ShifterLink::SendShifterConfig(const TShifterConfig& config) {
    emit DebugLine(QStringLiteral("[SaveShifter]") + QString::fromStdString(ToJsonLine(config)));
    const auto payload = config.encode();
    const CommandBytes c = BuildWrite(slot_, TShifterConfig::kDataType, TShifterConfig::kObject, payload);
    Send(current_, c.bytes, QStringLiteral("Shifter"), c.length, false);
    emit ReportSelectorReset();
    SendAckCommand(current_, RqShifter);
}

void ShifterLink::SendPlain(uint8_t code, const QString& identifier, std::function<void()> onSent,
                            std::function<void()> onFailed) {
    const CommandBytes c = BuildCommand(SlotShifter, code, 0, 0, 0);
    if (!Send(current_, c.bytes, identifier, c.length, false, std::move(onSent), onFailed) && onFailed) onFailed();
}

void ShifterLink::SendFactoryReset(std::function<void()> onSent, std::function<void()> onFailed) {
    SendPlain(CmdFactoryReset, QStringLiteral("FactoryReset"), std::move(onSent), std::move(onFailed));
}
void ShifterLink::SendCalibrate() { SendPlain(CmdCalibrate, QStringLiteral("ShifterCalibrate")); }
void ShifterLink::SendCalibrationDone() { SendPlain(CmdCalibrationDone, QStringLiteral("ShifterDoneCalibrate")); }
void ShifterLink::SendShifterReload() { SendPlain(CmdReload, QStringLiteral("ShifterReload")); }

void ShifterLink::RequestPosition() {
    Recv(current_, SlotShifter, kShifterAskPosition, 0, RqShifter, QStringLiteral("LoadShifterPos"), false);
}

void ShifterLink::Acknowledge() { SendAckCommand(current_, RqShifter); }

void ShifterLink::RequestFirmwareSilently() {
    Recv(current_, SlotShifter, kShifterAskFirmware, 0, RqShifter, QStringLiteral("LoadShifterFWVersion"), true);
}

void ShifterLink::StartStopwatch() {
    if (!stopwatchStart_) stopwatchStart_ = clock_();
}

void ShifterLink::DeviceData(const HidDeviceRef& dev, quint8 reportId, std::span<const uint8_t> data) {
    // Closing and sleeping were checked on the way (DeviceRouter).
    if (!dev || !current_ || !reportsWanted_) return;
    // The chosen shifter itself, not any shifter of the same model.
    if (dev != current_) return;
    HandleShifterReport(dev, reportId, data);
}

void ShifterLink::HandleShifterReport(const HidDeviceRef&, quint8 reportId, std::span<const uint8_t> data) {
    if (reportId == kShifterButtonReportId) {
        if (const auto shifter = TShifter::decode(data)) ButtonsArrived(*shifter);
        return;
    }
    if (reportId != kResponseReportId) return;
    const auto response = ParseResponse(data, 0);
    if (!response) return;
    // A payload too short for its record is ignored.
    switch (response->dataType) {
        case kShifterPositionDataType:
            if (const auto position = TShifterPositionReport::decode(response->payload)) emit PositionReceived(*position);
            break;
        case kShifterConfigDataType:
            if (const auto config = TShifterConfig::decode(response->payload)) {
                emit ShifterConfigReceived(*config);
                // The answer to a configuration read, or a mode the device changed, is acknowledged.
                if (loadPending_ || config->modeChanged) {
                    SendAckCommand(current_, RqShifter);
                    loadPending_ = false;
                }
            }
            break;
        case kShifterFirmwareDataType:
            if (const auto version = TFirmwareVersion::decode(response->payload)) FirmwareReceived(*version);
            break;
        default:
            break;
    }
}

void ShifterLink::ButtonsArrived(const TShifter& shifter) {
    emit ButtonsReceived(shifter.buttons);
    if (!stopwatchStart_) return;
    const qint64 now = clock_();
    if (now - *stopwatchStart_ < timing_.buttonLinePeriodMs) return;
    emit DebugLine(QStringLiteral("[Shifter]") + QString::fromStdString(ToJsonLine(shifter)));
    stopwatchStart_ = now;
}

void ShifterLink::FirmwareReceived(const TFirmwareVersion& version) {
    emit FirmwareAnswered();
    const QString text = QString::fromStdString(version.text());
    if (!ShifterFirmwareCompatible(version) && current_) {
        // Refused: its entry goes, and the shifter is no longer the chosen one, so nothing more
        // is sent to it until it is plugged in and chosen again.
        const HidDeviceRef refused = current_;
        emit ColouredLine(2, QStringLiteral("This firmware is not compatible with UI 2.x Please use UI 1.x"),
                          0xFF0000);
        current_.reset();
        deferred_.reset();
        firmwarePause_.stop();
        loadPending_ = false;
        const int row = RowOf(refused);
        if (row >= 1) RemoveRow(row);
        emit SelectionReset();
        emit ConnectionChanged(false);
        ShowPresence();
    }
    firmware_ = text;
    emit FirmwareVersionChanged(firmware_);
    // The configuration is asked for once the firmware answer is known.
    if (current_ && deferred_) SendDeferredRequests();
}

}  // namespace dravo
