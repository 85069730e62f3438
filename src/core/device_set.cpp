#include "core/device_set.h"

#include "device/device_link.h"
#include "device/device_router.h"
#include "device/shifter_link.h"
#include "profiles/profile_controller.h"

namespace dravo {

DeviceSet::DeviceSet(std::unique_ptr<HidBackend> backend, TOskelConfig& config, Prompts& prompts,
                     DeviceSetOptions options)
    : hid_(std::make_unique<HidController>(std::move(backend))),
      wheelBase_(std::make_unique<WheelBaseLink>(*hid_, options.timing)),
      shifters_(std::make_unique<ShifterLink>(*hid_, options.shifterTiming)),
      router_(std::make_unique<DeviceRouter>(*hid_)) {
    // Every device event goes to its link through the router, in this order.
    router_->Add(*wheelBase_);
    router_->Add(*shifters_);
    profiles_ =
        std::make_unique<ProfileController>(config, *wheelBase_, *shifters_, prompts, std::move(options.profilesDir));
}

DeviceSet::~DeviceSet() = default;

void DeviceSet::SetClosing(bool on) {
    closing_ = on;
    router_->SetClosing(on);
    for (DeviceLink* link : router_->Links()) link->SetClosing(on);
}

void DeviceSet::SetSleeping(bool on) {
    sleeping_ = on;
    router_->SetSleeping(on);
    for (DeviceLink* link : router_->Links()) link->SetSleeping(on);
}

void DeviceSet::Suspend() {
    SetSleeping(true);
    // The command interface is closed before the system sleeps; nothing is left open across it.
    wheelBase_->Suspend();
}

void DeviceSet::Resume() {
    SetSleeping(false);
    wheelBase_->Resume();
}

void DeviceSet::Release() { router_->ReleaseAll(); }

}  // namespace dravo
