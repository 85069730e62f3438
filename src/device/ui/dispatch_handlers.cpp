// Routing of input reports, the response filter, save supervision and the housekeeping tick.
#include <QComboBox>
#include <QPushButton>

#include "app/main_form.h"
#include "app/status_bar.h"
#include "device/protocol.h"
#include "device/response.h"

namespace dravo {

using namespace protocol;

void TMainForm::HIDCtlDeviceData(const HidDeviceRef& HidDev, quint8 ReportID, const QByteArray& Data) {
    if (Closing || Sleeping) return;
    ReadingData = true;
    try {
        const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(Data.constData()),
                                             static_cast<size_t>(Data.size()));
        if (HidDev->VendorID() == kVendorId) {
            const int tag = ActivePageTag();
            if (HidDev->ProductID() == kWheelBaseProductId && (tag == 1 || tag == 2 || tag == 4)) {
                const bool command = HidDev->HasReadWriteAccess() && HidDev->OutputReportLength() == kWheelBaseOutputReportLength;
                if (command) HandleWheelBaseReport(HidDev, ReportID, 0, bytes);
                else HandleWheelBaseReport(HidDev, kResponseReportId, 1, bytes);
            }
            if (IsShifterProduct(HidDev->ProductID()) && tag == 3 && CurrentShifter &&
                HidDev->ProductID() == CurrentShifter->ProductID())
                HandleShifterReport(HidDev, ReportID, bytes);
        }
    } catch (const std::exception& e) {
        SetSysLog(3, QString::fromUtf8(e.what()), true);
    }
    ReadingData = false;
}

void TMainForm::HandleWheelBaseReport(const HidDeviceRef&, quint8 reportId, int dataOffset,
                                      std::span<const uint8_t> data) {
    if (Sleeping) return;
    if (reportId == kJoystickReportId) {
        if (const auto report = TJoystickReport::decode(data)) ShowJoystickReport(*report);
        return;  // a short joystick report is ignored
    }
    if (reportId != kResponseReportId) return;
    const auto response = ParseResponse(data, dataOffset);
    if (!response) return;  // too short to hold the envelope
    if (response->requestId != RqUnasked && !RequestQ.IsPending(response->requestId)) return;
    DecodeWheelBaseResponse(response->dataType, response->payload);
    if (response->requestId == RqUnasked) return;
    SendAck(CurrentWheelBase, response->requestId);
    if (response->requestId != RqLoadOrHardwareSave) return;

    // The answer to a save (or a load): the restart follows once the save delay has passed.
    // Instead of waiting here, the restart is deferred to the save-delay tick. With no save
    // started since the program began there is no delay to wait for, and no restart.
    if (SaveDelayElapsed) {
        SendRestart();
        btnHardwareSave->setEnabled(true);
    } else if (saveStartedSinceStart_) {
        restartPending_ = true;
    }
}

void TMainForm::HandleShifterReport(const HidDeviceRef&, quint8 reportId, std::span<const uint8_t> data) {
    if (Sleeping || reportId != kResponseReportId) return;
    // The shifter page decodes its reports; here only the firmware version is kept.
    const auto response = ParseResponse(data, 0);
    if (!response || response->dataType != 25 || response->payload.size() < 4) return;
    const auto& p = response->payload;
    ShifterFirmwareVersion = QStringLiteral("%1.%2.%3.%4").arg(p[0]).arg(p[1]).arg(p[2]).arg(p[3]);
}

void TMainForm::StartSave(bool hardwareSave) {
    saveStartedSinceStart_ = true;
    SaveDelayElapsed = false;
    EnableTimer(timerSaveDelay);
    if (hardwareSave && CurrentWheelBase) {
        btnHardwareSave->setEnabled(false);
        EnableTimer(timerSaveTimeout);
    }
}

void TMainForm::timerSaveDelayTimer() {
    SaveDelayElapsed = true;
    timerSaveDelay.stop();
    if (restartPending_) {
        restartPending_ = false;
        if (Closing) return;
        SendRestart();
        btnHardwareSave->setEnabled(true);
    }
}

void TMainForm::timerSaveTimeoutTimer() {
    if (btnHardwareSave->isEnabled()) {
        timerSaveTimeout.stop();
        return;
    }
    SetSysLog(3, QStringLiteral("Timeout  while saving data"), true);
    btnHardwareSave->setEnabled(true);
    timerSaveTimeout.stop();
}

void TMainForm::AppCtlTimer() {
    if (Sleeping) return;
    // Profile buttons.
    const int index = cProfiles->currentIndex();
    if (index < 0) {
        btnRenameProfile->setEnabled(false);
        btnSaveProfile->setEnabled(false);
        btnLoadProfile->setEnabled(false);
    } else {
        btnLoadProfile->setEnabled(true);
    }
    btnDeleteProfile->setEnabled(index >= 4);
    // Firmware version of the device of the active page.
    const int tag = ActivePageTag();
    if (tag == 1 || tag == 2 || tag == 4) StatusBar()->SetPanelText(9, WheelBaseFirmwareVersion);
    else if (tag == 3) StatusBar()->SetPanelText(9, ShifterFirmwareVersion);
    else StatusBar()->SetPanelText(9, QStringLiteral("0.0.0.0"));
}

}  // namespace dravo
