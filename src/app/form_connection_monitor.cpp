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
    // The filter sliders cannot go past half the force-feedback loop frequency.
    if (activeTag_ == PageTag::Base) TabBase->SetFilterLimit(TabHardware->FfbFreq() / 2);
    shifters_->CheckConnection();
    TabShifter->SetShifterPresent(shifters_->CurrentShifter() != nullptr, shifters_->Calibrating(),
                                  diagnose_->Running());
    wheelBase_->CheckConnection();
}

void TMainForm::btnReconnectWheelBaseClick() { wheelBase_->Reconnect(); }

}  // namespace dravo
