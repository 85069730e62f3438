// The once-a-second housekeeping of the window.
#include "app/main_form.h"
#include "app/status_bar.h"
#include "device/shifter_link.h"
#include "profiles/ui/profile_group.h"
#include "shifter/ui/shifter_page.h"

namespace dravo {

void TMainForm::AppCtlTimer() {
    if (Sleeping) return;
    ProfileGroup()->UpdateButtons(devices_->WheelBase().SaveDelayElapsed());
    if (TabShifter) TabShifter->Housekeeping(activeTheme_ == 1, devices_->Shifters().ShifterVersion());
    // Firmware version of the device of the active page.
    const QString firmware = IsWheelBasePage(activeTag_)      ? devices_->WheelBase().FirmwareText()
                             : activeTag_ == PageTag::Shifter ? devices_->Shifters().FirmwareText()
                                                              : QStringLiteral("0.0.0.0");
    statusBar_->SetPanelText(TStatusBar::kFirmwarePanel, firmware);
}

}  // namespace dravo
