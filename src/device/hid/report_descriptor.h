#pragma once
// A small HID report descriptor parser: it finds how long each kind of report is, so that the
// backend can size its buffers and tell the wheel base's command interface (64-byte output
// report) from its other interface.
#include <cstdint>
#include <optional>
#include <span>

namespace dravo {

// Bytes of the largest report of each kind, plus one for the report id byte. The id byte always
// counts, also for devices without numbered reports (where it is the 0 that the operating system
// expects in front of an output report). 0 where the descriptor declares no report of that kind.
struct ReportLengths {
    int input = 0;
    int output = 0;
    int feature = 0;
    bool numbered = false;  // the descriptor declares report ids: every report starts with its id

    bool operator==(const ReportLengths&) const = default;
};

// Parses a report descriptor. Returns nullopt for an empty descriptor and for malformed input:
// an item cut off by the end,
// a pop without push, a push stack deeper than any real device uses, an end collection without
// collection, report id 0, a report size or count out of range, a report longer than the
// operating system accepts, or a collection still open at the end. Never reads past the span.
std::optional<ReportLengths> ParseReportDescriptor(std::span<const uint8_t> descriptor);

}  // namespace dravo
