// Device discovery: which link an arriving or departing device belongs to, the connection
// monitor and Reconnect.
#include <QLoggingCategory>

#include "app/main_form.h"
#include "common/functions.h"
#include "device/shifter_link.h"
#include "shifter/shifter_diagnose.h"
#include "shifter/ui/shifter_page.h"
#include "wheelbase/ui/base_page.h"
#include "wheelbase/ui/hardware_page.h"

Q_DECLARE_LOGGING_CATEGORY(lcDebugChannel)

namespace dravo {

namespace {
constexpr int kVendorIDs[] = {protocol::kVendorId};
constexpr int kWheelBaseProductIDs[] = {protocol::kWheelBaseProductId};
constexpr int kShifterProductIDs[] = {protocol::kShifterProductIds[0], protocol::kShifterProductIds[1],
                                      protocol::kShifterProductIds[2]};
}  // namespace

// Every HID arrival lands here; while Closing it is ignored. The debug line names every device, of
// any vendor, before the vendor filter drops foreign ones.
void TMainForm::HIDCtlArrival(const HidDeviceRef& HidDev) {
    if (!HidDev || Closing) return;
    qCDebug(lcDebugChannel).noquote() << QString::number(HidDev->VendorID()) + HidDev->ProductName();
    if (!InArray(HidDev->VendorID(), kVendorIDs)) return;
    SetSysLog(1, QStringLiteral("Arrival of ") + HidDev->ProductName(), true);
    try {
        // The product ID picks the link; a product of the known vendor that is in neither list is
        // logged as arriving and then ignored.
        if (InArray(HidDev->ProductID(), kWheelBaseProductIDs)) wheelBase_->Arrival(HidDev);
        else if (InArray(HidDev->ProductID(), kShifterProductIDs)) shifters_->Arrival(HidDev);
    } catch (const std::exception& e) {
        // A link that throws is logged at level 3 instead of the exception leaving the HID
        // callback.
        SetSysLog(3, QString::fromUtf8(e.what()), true);
    }
}

void TMainForm::HIDCtlDeviceUnplug(const HidDeviceRef& HidDev) {
    // Unlike arrival, a removal is also ignored while Sleeping, and it is logged before the vendor
    // check, so foreign devices show up in the log too.
    if (Closing || Sleeping || !HidDev) return;
    SetSysLog(1, QStringLiteral("Removal of ") + HidDev->ProductName(), true);
    if (!InArray(HidDev->VendorID(), kVendorIDs)) return;
    try {
        if (InArray(HidDev->ProductID(), kWheelBaseProductIDs)) wheelBase_->Unplug(HidDev);
        else if (InArray(HidDev->ProductID(), kShifterProductIDs)) shifters_->Unplug(HidDev);
    } catch (const std::exception& e) {
        SetSysLog(3, QString::fromUtf8(e.what()), true);
    }
}

void TMainForm::DevMonTimer() {
    if (Sleeping) return;
    // The filter sliders cannot go past half the force-feedback loop frequency.
    if (activeTag_ == PageTag::Base) TabBase->SetFilterLimit(TabHardware->FfbFreq() / 2);
    // The shifter link is checked before the shifter page is told whether one is present, so the
    // page shows this tick's state.
    shifters_->CheckConnection();
    TabShifter->SetShifterPresent(shifters_->CurrentShifter() != nullptr, shifters_->Calibrating(),
                                  diagnose_->Running());
    wheelBase_->CheckConnection();
}

// Reconnect clears the found flag and enumerates again, so the wheel base returns through
// HIDCtlArrival.
void TMainForm::btnReconnectWheelBaseClick() { wheelBase_->Reconnect(); }

}  // namespace dravo
