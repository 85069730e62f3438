#pragma once
// What a dravoctl command runs on: the HID controller, the two device links, the profile
// controller, the records as the Base page shows them, and the prompts that answer for the
// command line. The command line program makes its own (DeviceSession); a running window can
// lend its own, so a command sent to it acts on its devices exactly as its pages would.
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "profiles/custom_profiles.h"

namespace dravo {

class HidController;
class ProfileController;
class ShifterLink;
class WheelBaseLink;

namespace cli {

class CommandPrompts;

class CommandContext {
public:
    virtual ~CommandContext() = default;

    virtual HidController& Hid() = 0;
    virtual WheelBaseLink& WheelBase() = 0;
    virtual ShifterLink& Shifters() = 0;
    virtual ProfileController& Profiles() = 0;
    // The command's prompts, and a call of the controllers during which they ask those (a window
    // lends them only for the call, so the user's own clicks meanwhile still ask the user).
    virtual CommandPrompts& Prompts() = 0;
    virtual void WithCommandPrompts(const std::function<void()>& call) { call(); }

    // Starts looking for devices (nothing when they are being looked after already).
    virtual void StartDevices() = 0;
    // True once every device present when the look began has been reported.
    virtual bool DevicesDiscovered() = 0;
    // True once the wheel base that is connected has answered with its firmware version, both
    // records of the selected profile and its motor settings (the filter limit comes from them).
    virtual bool WheelBaseReady() = 0;
    // Answers of the wheel base to requests with this id, counted at least from the first time this
    // is asked (a command takes the count before it acts and waits for it to move).
    virtual int Answers(uint8_t requestId) = 0;

    // The records as the Base page shows them, and what the page shows from now on. The page's
    // records are what Apply and Save send (the profile controller's edited source).
    // Nothing (and why in `error`) when the page holds a value that is no record's, such as a Q
    // factor that is not a number.
    virtual std::optional<profiles::ProfileRecords> ShownRecords(QString* error) = 0;
    virtual void ShowRecords(const profiles::ProfileRecords& records) = 0;
    // The filter sliders' maximum.
    virtual int FilterLimit() = 0;
    // The window's Base page holds changes the user has not applied (never without a window).
    virtual bool HoldsUnappliedChanges() { return false; }

    // Where the settings and the logs are, for the connection check's heading.
    virtual QString SettingsFile() = 0;
    virtual QString LogsDir() = 0;
};

}  // namespace cli
}  // namespace dravo
