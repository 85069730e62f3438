#pragma once
// The slots a device keeps its settings in, as its commands address them. Part of the protocol
// (device/protocol.h includes it), kept apart so that the profile list can name the slot of an
// entry without the device layer.
#include <cstdint>

namespace dravo::protocol {

enum Slot : uint8_t {
    SlotProfile1 = 6,
    SlotCustom = 10,
    SlotDevice = 11,
    SlotShifter = 0,
};

}  // namespace dravo::protocol
