// The connection monitor and Reconnect.
#include "app/main_form.h"
#include "device/shifter_link.h"
#include "shifter/shifter_diagnose.h"
#include "shifter/ui/shifter_page.h"
#include "wheelbase/ui/base_page.h"
#include "wheelbase/ui/hardware_page.h"

namespace dravo {

void TMainForm::DevMonTimer() {
    if (Sleeping) return;
    devices_->Shifters().CheckConnection();
    if (TabShifter)
        TabShifter->SetShifterPresent(devices_->Shifters().CurrentShifter() != nullptr,
                                      devices_->Shifters().Calibrating(), diagnose_->Running());
    devices_->WheelBase().CheckConnection();
}

void TMainForm::btnReconnectWheelBaseClick() {
    // Reconnecting reads the wheel base's values again: the pages' changes are settled first.
    if (!SettleUnapplied(QStringLiteral("reconnecting"), true)) return;
    devices_->WheelBase().Reconnect();
}

}  // namespace dravo
