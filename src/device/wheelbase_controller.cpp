/*
 * Turns the wheel base page's commands into link calls and tells the page whether the link can
 * take them. The link's connection and restart changes both re-emit AvailabilityChanged with the
 * current state and reason. Calibrate goes out only after a Yes to the warning, and both saves
 * send their records before the store command.
 */
#include "device/wheelbase_controller.h"

#include "common/prompts.h"
#include "device/wheelbase_link.h"

namespace dravo {

WheelBaseController::WheelBaseController(WheelBaseLink& link, Prompts& prompts, QObject* parent)
    : QObject(parent), link_(link), prompts_(prompts) {
    connect(&link_, &WheelBaseLink::ConnectionChanged, this, &WheelBaseController::ShowAvailability);
    connect(&link_, &WheelBaseLink::RestartingChanged, this, &WheelBaseController::ShowAvailability);
}

bool WheelBaseController::Available() const { return link_.Connected(); }

QString WheelBaseController::UnavailableReason() const {
    if (Available()) return {};
    // Restarting tells a wheel base that is briefly gone after its save apart from one that is
    // unplugged.
    return link_.Restarting() ? QStringLiteral("the wheel base is restarting after its save")
                              : QStringLiteral("the wheel base is not connected");
}

void WheelBaseController::Centre() { link_.SendCenterize(); }

bool WheelBaseController::Calibrate() {
    const auto answer = prompts_.Warning(
        QStringLiteral("Calibration Confirmation"),
        QStringLiteral("Please be careful with calibration function. The wheel may spin with high speed and may "
                       "cause serious injury. Tell your children to stay away from the wheel before continuing. "
                       "Are you sure you want to continue?"));
    // Any answer but Yes sends nothing and returns false.
    if (answer != Prompts::Answer::Yes) return false;
    link_.SendCalibrate();
    return true;
}

void WheelBaseController::ApplyHardware(const TJoystickConfig& joystick, const TMotorConfig& motor) {
    link_.SendJoystickConfig(joystick);
    link_.SendMotorConfig(motor);
}

void WheelBaseController::SaveHardware(const TJoystickConfig& joystick, const TMotorConfig& motor) {
    ApplyHardware(joystick, motor);
    // HardwareSave starts the save delay and timeout; the restart follows the device's answer once
    // the delay has passed.
    link_.HardwareSave();
}

void WheelBaseController::WriteGeneralConfig(const TGeneralConfig& config) {
    link_.SendGeneralConfig(config);
    // Saved under RqProfileSave, whose answer triggers no restart, unlike a hardware save.
    link_.SaveDeviceGlobal();
}

}  // namespace dravo
