/*
 * Turns serial line conditions into user messages and, on Linux, into counts read from the driver.
 * ReadLineErrorCounters takes a snapshot of a port's interrupt counters, LineErrorsBetween
 * compares two snapshots into a set of flags, and LineErrorMessages turns the flags into text in a
 * fixed order.
 */
#include "tools/serial_line_errors.h"

#include <array>
#include <utility>

#ifdef Q_OS_LINUX
#include <linux/serial.h>
#include <sys/ioctl.h>
#endif

namespace dravo {

QStringList LineErrorMessages(LineErrors errors) {
    // The order of this table, not the bit values, sets the message order; its declared size must
    // match the number of entries.
    static const std::array<std::pair<LineError, const char*>, 11> kMessages{{
        {LineError::Break, "Break detected"},
        {LineError::DeviceNotSelected, "Device not selected"},
        {LineError::Frame, "Frame error"},
        {LineError::IO, "IO error"},
        {LineError::Mode, "Mode error"},
        {LineError::OutOfPaper, "Out of paper"},
        {LineError::Overrun, "Overrun error"},
        {LineError::DeviceTimeout, "Device timeout"},
        {LineError::ReceiverOverflow, "Receiver overflow"},
        {LineError::Parity, "Parity error"},
        {LineError::TransmitterFull, "Transmitter full"},
    }};
    QStringList messages;
    for (const auto& [flag, text] : kMessages) {
        if (errors.testFlag(flag)) messages << QString::fromLatin1(text);
    }
    return messages;
}

std::optional<LineErrorCounters> ReadLineErrorCounters(qintptr handle) {
#ifdef Q_OS_LINUX
    // A negative handle means no open descriptor; a failing ioctl, e.g. on a device that keeps no
    // such counters, also gives nothing.
    if (handle < 0) return std::nullopt;
    serial_icounter_struct icount{};
    if (::ioctl(static_cast<int>(handle), TIOCGICOUNT, &icount) != 0) return std::nullopt;
    LineErrorCounters c;
    c.breaks = icount.brk;
    c.frame = icount.frame;
    c.overrun = icount.overrun;
    c.parity = icount.parity;
    c.bufferOverrun = icount.buf_overrun;
    return c;
#else
    Q_UNUSED(handle);
    return std::nullopt;
#endif
}

// Only five conditions have counters, so the other flags never come from here; e.g. frame going
// from 3 to 5 with parity staying at 2 gives Frame alone.
LineErrors LineErrorsBetween(const LineErrorCounters& before, const LineErrorCounters& after) {
    LineErrors errors;
    // A counter that went down belongs to a port set up again: it reports nothing new.
    if (after.breaks > before.breaks) errors |= LineError::Break;
    if (after.frame > before.frame) errors |= LineError::Frame;
    if (after.overrun > before.overrun) errors |= LineError::Overrun;
    if (after.bufferOverrun > before.bufferOverrun) errors |= LineError::ReceiverOverflow;
    if (after.parity > before.parity) errors |= LineError::Parity;
    return errors;
}

}  // namespace dravo
