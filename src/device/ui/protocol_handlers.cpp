// The command protocol: the only place where bytes are written to a device.
#include <QComboBox>
#include <array>

#include "app/main_form.h"
#include "device/protocol.h"
#include "profiles/profile_store.h"

namespace dravo {

using namespace protocol;

// Every command is written through here. A null device, or one without read-write access, is
// reported at level 3 and returns false before any byte is written.
bool TMainForm::Send(const HidDeviceRef& dev, std::span<const uint8_t> cmdBytes, const QString& rqType, uint8_t len,
                     bool Silent) {
    if (!dev) {
        SetAppStatus(3, QStringLiteral("Failed to send data to device"));
        return false;
    }
    if (!dev->HasReadWriteAccess()) {
        SetSysLog(3, QLatin1Char('[') + rqType + QLatin1Char(']') + dev->ProductName() + QStringLiteral(" is not accessible"),
                  true);
        SetAppStatus(3, QLatin1Char('[') + rqType + QStringLiteral("]Device not accessible"));
        return false;
    }
    // One output report as long as the device's output reports: the command, then zeros.
    const int reportLength = std::max<int>(dev->OutputReportLength(), len);
    std::array<uint8_t, 256> report{};
    // n is bounded by len, by the bytes actually given and by the buffer, so a short cmdBytes
    // leaves the rest zero and nothing is read past either end.
    const int n = std::min<int>({len, static_cast<int>(cmdBytes.size()), static_cast<int>(report.size())});
    std::copy_n(cmdBytes.begin(), n, report.begin());
    // The written length is capped at the 256-byte buffer as well.
    if (!HIDCtl()->Write(dev, report.data(), std::min<int>(reportLength, static_cast<int>(report.size())))) {
        // A write the HID layer refused is reported, never shown as sent.
        SetAppStatus(3, QLatin1Char('[') + rqType + QStringLiteral("]Failed to send data to device"));
        return false;
    }
    // Silent only hides the success message, and failures are always reported. The message shows
    // len, not the number of bytes written.
    if (!Silent)
        SetAppStatus(1, QLatin1Char('[') + rqType + QStringLiteral("]Data successfully sent (") + QString::number(len) +
                            QStringLiteral(") bytes"));
    return true;
}

// Reads go out as CmdRead. BuildCommand takes reqID before reqObj, the reverse of this method's
// parameter order. The request is then marked pending ("1") in RequestQ, and SendAck later sets it
// to "0".
void TMainForm::Recv(const HidDeviceRef& dev, uint8_t profile, uint8_t reqTyp, uint8_t reqObj, uint8_t reqID,
                     const QString& identifier, bool Silent) {
    if (!dev) return;
    const CommandBytes c = BuildCommand(profile, CmdRead, reqTyp, reqID, reqObj);
    Send(dev, c.bytes, identifier, c.length, Silent);
    RequestQ.SetValue(reqID, QStringLiteral("1"));
}

void TMainForm::Load(const HidDeviceRef& dev, uint8_t profile) {
    // A load addresses object 255 under RqLoadOrHardwareSave, so its answer is tracked under the
    // same id as a hardware save.
    const CommandBytes c = BuildCommand(profile, CmdLoad, 0, RqLoadOrHardwareSave, 255);
    Send(dev, c.bytes, QStringLiteral("Load-") + QString::number(profile), c.length, false);
    RequestQ.SetValue(RqLoadOrHardwareSave, QStringLiteral("1"));
}

void TMainForm::Save(const HidDeviceRef& dev, uint8_t profile, uint8_t reqID) {
    // The save is tracked under the caller's reqID, which is marked pending like a read.
    const CommandBytes c = BuildCommand(profile, CmdSave, 7, reqID, 255);
    Send(dev, c.bytes, QStringLiteral("Save-") + QString::number(profile), c.length, false);
    RequestQ.SetValue(reqID, QStringLiteral("1"));
}

void TMainForm::SendAck(const HidDeviceRef& dev, uint8_t requestId) {
    // The type and object fields carry CmdAck itself, and the slot is the selected one. The tag
    // shows the id as two uppercase hex digits, for example 10 becomes "Ack-0x0A".
    const CommandBytes c = BuildCommand(SelectedProfileSlot(), CmdAck, CmdAck, requestId, CmdAck);
    Send(dev, c.bytes, QStringLiteral("Ack-0x") + QStringLiteral("%1").arg(requestId, 2, 16, QLatin1Char('0')).toUpper(),
         c.length, false);
    RequestQ.SetValue(requestId, QStringLiteral("0"));

    // Profile-load progress: the three records of the slot, then one Apply.
    if (ProfileLoading.Value(QStringLiteral("Loading")) != QLatin1String("1")) return;
    switch (requestId) {
        case RqWheelBase: ProfileLoading.SetValue(QStringLiteral("WheelBase"), QStringLiteral("0")); break;
        case RqUserEffect: ProfileLoading.SetValue(QStringLiteral("UserEffect"), QStringLiteral("0")); break;
        case RqTelemetry: ProfileLoading.SetValue(QStringLiteral("Telemetry"), QStringLiteral("0")); break;
        default: return;
    }
    // Apply runs once, when the last of the three flags drops to "0"; clearing Loading afterwards
    // stops later acks from applying again.
    if (ProfileLoading.Is(QStringLiteral("WheelBase"), QStringLiteral("0")) &&
        ProfileLoading.Is(QStringLiteral("UserEffect"), QStringLiteral("0")) &&
        ProfileLoading.Is(QStringLiteral("Telemetry"), QStringLiteral("0"))) {
        btnApplyClick();
        ProfileLoading.SetValue(QStringLiteral("Loading"), QStringLiteral("0"));
    }
}

void TMainForm::SendRestart() {
    // The restart goes to CurrentWheelBase under the selected slot; without a wheel base, Send
    // reports the failure.
    const CommandBytes c = BuildCommand(SelectedProfileSlot(), CmdRestart, 0, 0, 0);
    Send(CurrentWheelBase, c.bytes, QStringLiteral("Restart"), c.length, false);
}

void TMainForm::RequestFirmwareVersion() {
    // Firmware, joystick and motor settings are read from the device-wide slot, not from a profile
    // slot.
    Recv(CurrentWheelBase, SlotDevice, 0, 255, RqFirmware, QStringLiteral("Firmware"), false);
}

void TMainForm::RequestJoystickConfig() {
    Recv(CurrentWheelBase, SlotDevice, 1, 1, RqJoystick, QStringLiteral("LoadJoy"), false);
}

void TMainForm::RequestMotorConfig() {
    Recv(CurrentWheelBase, SlotDevice, 2, 2, RqMotor, QStringLiteral("LoadMotor"), false);
}

void TMainForm::RequestProfileRecords(uint8_t slot) {
    // With no wheel base nothing is sent and no flag is raised, so no load waits on records that
    // cannot come.
    if (!CurrentWheelBase) return;
    Recv(CurrentWheelBase, slot, 3, 0, RqWheelBase, QStringLiteral("LoadWheelBase"), false);
    Recv(CurrentWheelBase, slot, 5, 3, RqUserEffect, QStringLiteral("LoadUserEffect"), false);
    Recv(CurrentWheelBase, slot, 4, 4, RqTelemetry, QStringLiteral("LoadTelemetry"), false);
    // The flags are raised only after all three reads have gone out; SendAck lowers each one as
    // its record is acknowledged.
    ProfileLoading.SetValue(QStringLiteral("WheelBase"), QStringLiteral("1"));
    ProfileLoading.SetValue(QStringLiteral("UserEffect"), QStringLiteral("1"));
    ProfileLoading.SetValue(QStringLiteral("Telemetry"), QStringLiteral("1"));
}

void TMainForm::SendWheelBaseConfig(const TWheelBaseConfig& config) {
    const auto payload = config.encode();
    // The slot is taken from the profile box when the record is sent.
    const CommandBytes c = BuildWrite(SelectedProfileSlot(), TWheelBaseConfig::kDataType, TWheelBaseConfig::kObject, payload);
    Send(CurrentWheelBase, c.bytes, QStringLiteral("Wheelbase"), c.length, false);
}

void TMainForm::SendUserEffectConfig(const TUserEffectConfig& config) {
    const auto payload = config.encode();
    const CommandBytes c =
        BuildWrite(SelectedProfileSlot(), TUserEffectConfig::kDataType, TUserEffectConfig::kObject, payload);
    Send(CurrentWheelBase, c.bytes, QStringLiteral("User effect"), c.length, false);
}

// With no profile box, index 0 is mapped.
uint8_t TMainForm::SelectedProfileSlot() const { return profiles::DeviceSlot(cProfiles ? cProfiles->currentIndex() : 0); }

}  // namespace dravo
