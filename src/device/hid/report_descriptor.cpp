#include "device/hid/report_descriptor.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <vector>

namespace dravo {
namespace {

// Limits the operating system's HID core applies; a descriptor beyond them never reaches us as a
// working device, so beyond them we stop rather than trust the numbers.
constexpr uint32_t kMaxReportSizeBits = 256;
constexpr uint32_t kMaxReportCount = 12288;
constexpr uint64_t kMaxReportBytes = 16384;
constexpr size_t kMaxPushDepth = 4;

enum ItemType : uint8_t { kMain = 0, kGlobal = 1, kLocal = 2 };
enum MainTag : uint8_t { kInput = 8, kOutput = 9, kCollection = 10, kFeature = 11, kEndCollection = 12 };
enum GlobalTag : uint8_t { kReportSize = 7, kReportId = 8, kReportCount = 9, kPush = 10, kPop = 11 };
constexpr uint8_t kLongItemPrefix = 0xFE;

// The global state that Push saves and Pop restores.
struct Globals {
    uint32_t reportSize = 0;
    uint32_t reportCount = 0;
    uint8_t reportId = 0;
};

enum Kind { kInputKind = 0, kOutputKind = 1, kFeatureKind = 2 };

uint32_t ItemData(std::span<const uint8_t> bytes) {
    uint32_t value = 0;
    for (size_t i = 0; i < bytes.size(); ++i) value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    return value;
}

}  // namespace

std::optional<ReportLengths> ParseReportDescriptor(std::span<const uint8_t> descriptor) {
    if (descriptor.empty()) return std::nullopt;

    Globals globals;
    std::vector<Globals> stack;
    int collectionDepth = 0;
    bool numbered = false;
    // Bits declared so far for each report id and kind.
    std::array<std::array<uint64_t, 3>, 256> bits{};

    size_t pos = 0;
    while (pos < descriptor.size()) {
        const uint8_t prefix = descriptor[pos];
        if (prefix == kLongItemPrefix) {
            // Long item: prefix, data size, tag, data. No defined long item carries report layout.
            if (descriptor.size() - pos < 3) return std::nullopt;
            const size_t dataSize = descriptor[pos + 1];
            if (descriptor.size() - pos - 3 < dataSize) return std::nullopt;
            pos += 3 + dataSize;
            continue;
        }
        const size_t sizeCode = prefix & 0x03;
        const size_t dataSize = sizeCode == 3 ? 4 : sizeCode;
        const uint8_t type = (prefix >> 2) & 0x03;
        const uint8_t tag = prefix >> 4;
        if (descriptor.size() - pos - 1 < dataSize) return std::nullopt;
        const uint32_t data = ItemData(descriptor.subspan(pos + 1, dataSize));
        pos += 1 + dataSize;

        if (type == kMain) {
            switch (tag) {
            case kInput:
            case kOutput:
            case kFeature: {
                const int kind = tag == kInput ? kInputKind : tag == kOutput ? kOutputKind : kFeatureKind;
                uint64_t& total = bits[globals.reportId][kind];
                total += static_cast<uint64_t>(globals.reportSize) * globals.reportCount;
                if ((total + 7) / 8 > kMaxReportBytes) return std::nullopt;
                break;
            }
            case kCollection:
                ++collectionDepth;
                break;
            case kEndCollection:
                if (collectionDepth == 0) return std::nullopt;
                --collectionDepth;
                break;
            default:
                break;  // reserved main items carry no report data
            }
        } else if (type == kGlobal) {
            switch (tag) {
            case kReportSize:
                if (data > kMaxReportSizeBits) return std::nullopt;
                globals.reportSize = data;
                break;
            case kReportCount:
                if (data > kMaxReportCount) return std::nullopt;
                globals.reportCount = data;
                break;
            case kReportId:
                if (data == 0 || data > 255) return std::nullopt;
                globals.reportId = static_cast<uint8_t>(data);
                numbered = true;
                break;
            case kPush:
                if (stack.size() >= kMaxPushDepth) return std::nullopt;
                stack.push_back(globals);
                break;
            case kPop:
                if (stack.empty()) return std::nullopt;
                globals = stack.back();
                stack.pop_back();
                break;
            default:
                break;  // usage page, logical and physical ranges, units: no effect on lengths
            }
        }
        // Local items (usages, designators, strings, delimiters) do not change report lengths.
    }
    if (collectionDepth != 0) return std::nullopt;

    ReportLengths lengths;
    lengths.numbered = numbered;
    std::array<int*, 3> out{&lengths.input, &lengths.output, &lengths.feature};
    for (const auto& report : bits) {
        for (int kind = 0; kind < 3; ++kind) {
            if (report[kind] == 0) continue;
            const int bytes = static_cast<int>((report[kind] + 7) / 8) + 1;
            *out[kind] = std::max(*out[kind], bytes);
        }
    }
    return lengths;
}

}  // namespace dravo
