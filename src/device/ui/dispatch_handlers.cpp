// Input reports to the links, and the once-a-second housekeeping of the window.
#include "app/main_form.h"
#include "app/status_bar.h"
#include "device/shifter_link.h"
#include "profiles/ui/profile_group.h"
#include "shifter/ui/shifter_page.h"

namespace dravo {

void TMainForm::HIDCtlDeviceData(const HidDeviceRef& HidDev, quint8 ReportID, const QByteArray& Data) {
    if (Closing || Sleeping || !HidDev) return;
    // ReadingData is true only while the links handle this report, and it is reset after a caught
    // exception as well.
    ReadingData = true;
    try {
        const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(Data.constData()),
                                             static_cast<size_t>(Data.size()));
        // Both links get every report. The wheel base link drops anything whose vendor and product
        // are not its own.
        wheelBase_->DeviceData(HidDev, ReportID, bytes);
        shifters_->DeviceData(HidDev, ReportID, bytes);
    } catch (const std::exception& e) {
        SetSysLog(3, QString::fromUtf8(e.what()), true);
    }
    ReadingData = false;
}

void TMainForm::AppCtlTimer() {
    if (Sleeping) return;
    // The profile buttons get whether the wheel base's save delay has elapsed.
    ProfileGroup()->UpdateButtons(wheelBase_->SaveDelayElapsed());
    // The shifter page gets whether theme 1 is active, along with the shifter version.
    TabShifter->Housekeeping(activeTheme_ == 1, shifters_->ShifterVersion());
    // Firmware version of the device of the active page.
    if (IsWheelBasePage(activeTag_)) statusBar_->SetPanelText(9, wheelBase_->FirmwareVersion());
    else if (activeTag_ == PageTag::Shifter) statusBar_->SetPanelText(9, shifters_->FirmwareVersion());
    else statusBar_->SetPanelText(9, QStringLiteral("0.0.0.0"));
}

}  // namespace dravo
