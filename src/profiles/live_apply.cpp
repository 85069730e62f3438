#include "profiles/live_apply.h"

#include "device/wheelbase_link.h"

namespace dravo {

LiveApply::LiveApply(WheelBaseLink& link, RecordsSource edited, RecordsSource device, QObject* parent)
    : QObject(parent),
      link_(link),
      edited_(std::move(edited)),
      device_(std::move(device)),
      wheelBase_(kInterval, [this] { WriteWheelBase(); }),
      userEffect_(kInterval, [this] { WriteUserEffect(); }) {}

void LiveApply::SetEnabled(bool on) {
    enabled_ = on;
    if (!on) {
        // What waits goes no further: the page keeps it as a change to apply.
        wheelBase_.Cancel();
        userEffect_.Cancel();
    }
}

void LiveApply::Edited() {
    // Without a wheel base nothing can go: the changes stay on the page to be applied.
    if (!enabled_ || !link_.Connected()) return;
    const std::optional<profiles::ProfileRecords> now = edited_();
    const std::optional<profiles::ProfileRecords> device = device_();
    if (!now) return;
    if (!device || now->wheelBase != device->wheelBase) wheelBase_.Request();
    if (!device || now->userEffect != device->userEffect) userEffect_.Request();
}

void LiveApply::Flush() {
    wheelBase_.Flush();
    userEffect_.Flush();
}

void LiveApply::WriteWheelBase() {
    // The values as they are now, when they still differ from the wheel base's.
    const std::optional<profiles::ProfileRecords> now = edited_();
    if (!enabled_ || !now || !link_.Connected()) return;
    const std::optional<profiles::ProfileRecords> device = device_();
    if (device && now->wheelBase == device->wheelBase) return;
    link_.SendWheelBaseConfig(now->wheelBase);
    emit WheelBaseSent(now->wheelBase);
}

void LiveApply::WriteUserEffect() {
    const std::optional<profiles::ProfileRecords> now = edited_();
    if (!enabled_ || !now || !link_.Connected()) return;
    const std::optional<profiles::ProfileRecords> device = device_();
    if (device && now->userEffect == device->userEffect) return;
    link_.SendUserEffectConfig(now->userEffect);
    emit UserEffectSent(now->userEffect);
}

}  // namespace dravo
