#include "device/shifter_link.h"

#include "device/response.h"

namespace dravo {

using namespace protocol;

namespace {
QString Hex4(quint16 v) { return QStringLiteral("%1").arg(v, 4, 16, QLatin1Char('0')).toUpper(); }
}  // namespace

ShifterLink::ShifterLink(HidController& hid, QObject* parent) : DeviceLink(hid, parent) {
    model_.setStringList({QStringLiteral("Select Shifter")});
}

QString ShifterLink::ShifterKey(const HidDevice& dev) {
    return dev.ProductName() + QStringLiteral(" [") + Hex4(dev.ProductID()) + QLatin1Char(']');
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
        emit SysLog(3, QStringLiteral("There are problems reading device info. Re-plug your device [0x") +
                           Hex4(handle->ProductID()) + QLatin1Char(']'));
        hid_.CheckIn(handle);
        return;
    }
    emit SysLog(1, Hex4(handle->ProductID()) + QStringLiteral("-Shifter connected."));
    emit Notice(QStringLiteral("Shifter connected"));
    emit ConnectionChanged(true);
    entries_.push_back({handle, EntryText(*handle)});
    const int row = model_.rowCount();
    model_.insertRows(row, 1);
    model_.setData(model_.index(row), entries_.back().text);
    // A configuration read is marked pending only when it went out: with no shifter chosen yet
    // nothing is sent, and a later arrival must still be able to read one.
    if (!loadPending_ && LoadShifterConfig(false)) loadPending_ = true;
}

void ShifterLink::ForgetCurrent() {
    current_.reset();
    if (firmware_ != QLatin1String("0.0.0.0")) {
        firmware_ = QStringLiteral("0.0.0.0");
        emit FirmwareVersionChanged(firmware_);
    }
    loadPending_ = false;
}

void ShifterLink::Unplug(const HidDeviceRef& dev) {
    if (!dev || closing_ || sleeping_) return;
    if (dev == current_) {
        ForgetCurrent();
        emit SelectionReset();
        emit ConnectionChanged(false);
        if (calibrating_) {
            emit SysLog(1, QStringLiteral("Shifter calibration canceled."));
            emit CalibrationCanceled();
        }
    }
    const int row = RowOf(dev);
    if (row >= 1) RemoveRow(row);
}

void ShifterLink::CheckConnection() {
    if (sleeping_) return;
    if (!current_ || !current_->IsPluggedIn()) {
        current_.reset();
        emit ConnectionChanged(false);
    } else {
        emit ConnectionChanged(true);
    }
}

void ShifterLink::Release() {
    current_.reset();
    for (Entry& e : entries_) hid_.CheckIn(e.device);
    entries_.clear();
    model_.setStringList({QStringLiteral("Select Shifter")});
    selectedRow_ = -1;
    loadPending_ = false;
}

void ShifterLink::Select(int row) {
    if (row == selectedRow_) return;
    current_ = DeviceAt(row);
    if (current_ && !calibrating_ && LoadShifterConfig(false)) loadPending_ = true;
    selectedRow_ = row;
}

bool ShifterLink::LoadShifterConfig(bool Silent) {
    if (!current_) return false;
    // Requests to one device go out in the order they were sent, so the firmware version is
    // asked first without pausing anything.
    const auto failed = [this] { loadPending_ = false; };
    Recv(current_, SlotShifter, 0, 0, RqShifter, QStringLiteral("LoadShifterFWVersion"), Silent, failed);
    Recv(current_, SlotShifter, 1, 0, RqShifter, QStringLiteral("LoadShifterConfig"), Silent, failed);
    Recv(current_, SlotShifter, 2, 0, RqShifter, QStringLiteral("LoadShifterPos"), false);
    return true;
}

void ShifterLink::DeviceData(const HidDeviceRef& dev, quint8 reportId, std::span<const uint8_t> data) {
    if (closing_ || sleeping_ || !dev || !current_) return;
    // The chosen shifter itself, not any shifter of the same model.
    if (page_ != PageTag::Shifter || dev != current_) return;
    HandleShifterReport(dev, reportId, data);
}

void ShifterLink::HandleShifterReport(const HidDeviceRef&, quint8 reportId, std::span<const uint8_t> data) {
    if (sleeping_ || reportId != kResponseReportId) return;
    const auto response = ParseResponse(data, 0);
    if (!response) return;
    switch (response->dataType) {
        case kShifterFirmwareDataType:
            if (const auto v = TFirmwareVersion::decode(response->payload)) {
                firmware_ = QString::fromStdString(v->text());
                emit FirmwareVersionChanged(firmware_);
            }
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
        default:
            break;
    }
}

}  // namespace dravo
