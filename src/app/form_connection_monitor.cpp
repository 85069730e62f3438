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
    shifters_->CheckConnection();
    if (TabShifter)
        TabShifter->SetShifterPresent(shifters_->CurrentShifter() != nullptr, shifters_->Calibrating(),
                                      diagnose_->Running());
    wheelBase_->CheckConnection();
}

void TMainForm::btnReconnectWheelBaseClick() {
    // Reconnecting reads the wheel base's values again: the pages' changes are settled first.
    if (!SettleUnapplied(QStringLiteral("reconnecting"), true)) return;
    wheelBase_->Reconnect();
}

}  // namespace dravo
