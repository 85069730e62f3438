// Report descriptors come from the device: any bytes must parse or be refused, never crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "device/hid/report_descriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto lengths = dravo::ParseReportDescriptor(std::span<const uint8_t>(data, size));
    if (lengths) {
        // Lengths are bounded by what the parser accepts (16384 data bytes plus the id byte).
        for (int length : {lengths->input, lengths->output, lengths->feature})
            if (length < 0 || length > 16385) std::abort();
    }
    return 0;
}
