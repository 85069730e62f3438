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

template <class Record>
std::optional<Record> LiveApply::Due(Record profiles::ProfileRecords::*member) const {
    // The values as they are now, when they still differ from the wheel base's.
    const std::optional<profiles::ProfileRecords> now = edited_();
    if (!enabled_ || !now || !link_.Connected()) return std::nullopt;
    const std::optional<profiles::ProfileRecords> device = device_();
    if (device && (*now).*member == (*device).*member) return std::nullopt;
    return (*now).*member;
}

void LiveApply::WriteWheelBase() {
    if (const auto record = Due(&profiles::ProfileRecords::wheelBase)) {
        link_.SendWheelBaseConfig(*record);
        emit WheelBaseSent(*record);
    }
}

void LiveApply::WriteUserEffect() {
    if (const auto record = Due(&profiles::ProfileRecords::userEffect)) {
        link_.SendUserEffectConfig(*record);
        emit UserEffectSent(*record);
    }
}

}  // namespace dravo
