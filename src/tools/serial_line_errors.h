#pragma once
// Conditions a serial line reports besides data (a break, a framing or parity error, an
// overrun...), the message the user sees for each, and where the system counts them.
#include <QFlags>
#include <QStringList>
#include <QtGlobal>
#include <optional>

namespace dravo {

// One bit per condition; the order of the bits is the order in which they are reported.
enum class LineError : quint32 {
    Break = 1u << 0,             // "Break detected"
    DeviceNotSelected = 1u << 1, // "Device not selected"
    Frame = 1u << 2,             // "Frame error"
    IO = 1u << 3,                // "IO error"
    Mode = 1u << 4,              // "Mode error"
    OutOfPaper = 1u << 5,        // "Out of paper"
    Overrun = 1u << 6,           // "Overrun error"
    DeviceTimeout = 1u << 7,     // "Device timeout"
    ReceiverOverflow = 1u << 8,  // "Receiver overflow"
    Parity = 1u << 9,            // "Parity error"
    TransmitterFull = 1u << 10,  // "Transmitter full"
};
Q_DECLARE_FLAGS(LineErrors, LineError)
Q_DECLARE_OPERATORS_FOR_FLAGS(LineErrors)

// One message per condition in `errors`, in bit order ("Break detected" first).
QStringList LineErrorMessages(LineErrors errors);

// How often the driver has seen each condition on a port since it was set up.
struct LineErrorCounters {
    qint64 breaks = 0;
    qint64 frame = 0;
    qint64 overrun = 0;
    qint64 parity = 0;
    qint64 bufferOverrun = 0;  // the driver's receive buffer was full
};

// The counters of the open port `handle`; nothing where the system keeps none for it (a
// pseudo-terminal, or a system other than Linux).
std::optional<LineErrorCounters> ReadLineErrorCounters(qintptr handle);

// The conditions whose counter went up from `before` to `after`.
LineErrors LineErrorsBetween(const LineErrorCounters& before, const LineErrorCounters& after);

}  // namespace dravo
