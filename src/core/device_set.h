#pragma once
// The device side, built in one place: the HID controller on a given backend, the device router,
// the wheel base and shifter links behind it, and the profile controller on them. The window,
// dravoctl and the tests build it the same way and connect to it; closing, sleeping and the
// release of the devices go through it to the router and every link at once.
#include <QString>
#include <memory>

#include "device/hid_backend.h"
#include "device/hid_controller.h"
#include "device/shifter_link.h"
#include "device/wheelbase_link.h"

namespace dravo {

class DeviceRouter;
class ProfileController;
class Prompts;
class TOskelConfig;

struct DeviceSetOptions {
    WheelBaseLink::Timing timing;
    QString profilesDir;  // the custom profiles' folder
    ShifterLink::Timing shifterTiming;
};

class DeviceSet {
public:
    // `config` and `prompts` are not owned: they outlive the set.
    DeviceSet(std::unique_ptr<HidBackend> backend, TOskelConfig& config, Prompts& prompts,
              DeviceSetOptions options = {});
    ~DeviceSet();
    DeviceSet(const DeviceSet&) = delete;
    DeviceSet& operator=(const DeviceSet&) = delete;

    HidController& Hid() const { return *hid_; }
    DeviceRouter& Router() const { return *router_; }
    WheelBaseLink& WheelBase() const { return *wheelBase_; }
    ShifterLink& Shifters() const { return *shifters_; }
    ProfileController& Profiles() const { return *profiles_; }

    // Closing: nothing more is taken from the devices, no save is supervised. Off again when the
    // closing did not happen after all (a session that goes on).
    void SetClosing(bool on);
    // Sleeping: removals and reports are ignored; waking takes them again.
    void SetSleeping(bool on);
    bool Closing() const { return closing_; }
    bool Sleeping() const { return sleeping_; }
    // The system goes to sleep: sleeping, and the command interface is given back before it.
    void Suspend();
    // The system woke: awake again, the wheel base shown as disconnected until it is reported
    // again (the owner enumerates the devices then).
    void Resume();
    // Every link gives back its devices (shutdown).
    void Release();

private:
    std::unique_ptr<HidController> hid_;
    std::unique_ptr<WheelBaseLink> wheelBase_;
    std::unique_ptr<ShifterLink> shifters_;
    std::unique_ptr<DeviceRouter> router_;
    std::unique_ptr<ProfileController> profiles_;
    bool closing_ = false;
    bool sleeping_ = false;
};

}  // namespace dravo
