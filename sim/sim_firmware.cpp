/*
 * Shares helpers among the simulated firmwares: parsing command reports, laying out input report
 * bodies, and a RateClock that turns a precise timer into counts of reports due. Models parse
 * incoming writes with ParseCommand, build answers with BuildResponse or Padded, and call setRate
 * on a RateClock to pace unasked traffic.
 */
#include "sim_firmware.h"

#include <algorithm>

#include "device/protocol.h"

namespace dravo::sim {

namespace proto = dravo::protocol;

std::optional<Command> ParseCommand(const QByteArray& report) {
    if (report.size() < proto::kCommandBaseLength) return std::nullopt;
    const auto byte = [&report](int i) { return static_cast<uint8_t>(report[i]); };
    if (byte(0) != proto::kCommandReportId) return std::nullopt;
    const int length = byte(1);
    const int payloadLength = byte(7);
    // The declared length must equal the payload length plus the fixed command length, and must
    // fit in the report. For example, a 3-byte payload needs byte 1 to equal 3 +
    // kCommandBaseLength.
    if (length != payloadLength + proto::kCommandBaseLength || length > report.size()) return std::nullopt;
    Command c;
    c.slot = byte(2);
    c.code = byte(3);
    c.dataType = byte(4);
    c.requestId = byte(5);
    c.object = byte(6);
    c.payload = report.mid(proto::kCommandHeaderLength, payloadLength);
    if (payloadLength > 0) {
        const uint8_t check = byte(proto::kCommandHeaderLength + payloadLength);
        // The check covers only the first payload byte; without a payload checkByteOk keeps its
        // default of true.
        c.checkByteOk = check == proto::CheckByte(static_cast<uint8_t>(c.payload[0]));
    }
    return c;
}

QByteArray Padded(std::span<const uint8_t> bytes, int dataLength) {
    QByteArray out(std::max(0, dataLength), '\0');
    const auto n = std::min<qsizetype>(out.size(), static_cast<qsizetype>(bytes.size()));
    std::copy_n(bytes.begin(), n, out.begin());
    return out;
}

QByteArray BuildResponse(uint8_t dataType, uint8_t requestId, std::span<const uint8_t> payload, int dataLength,
                         int leadingBytes) {
    QByteArray out(std::max(0, dataLength), '\0');
    qsizetype at = leadingBytes;
    // put advances even past the end, so later payload bytes are dropped. With dataLength 63 and
    // no leading bytes, only the first 61 payload bytes fit after data type and request id.
    const auto put = [&out, &at](uint8_t b) {
        if (at < out.size()) out[at] = static_cast<char>(b);
        ++at;
    };
    put(dataType);
    put(requestId);
    for (uint8_t b : payload) put(b);
    return out;
}

RateClock::RateClock(QObject* parent) : QObject(parent) {
    timer_.setTimerType(Qt::PreciseTimer);
    connect(&timer_, &QTimer::timeout, this, &RateClock::tick);
}

void RateClock::setRate(int hz) {
    hz_ = std::clamp(hz, 0, 1000);
    timer_.stop();
    // Restarting resets the sent count and the elapsed timer, so reports are due from this moment.
    // The interval is 1000/hz ms, at least 1.
    sent_ = 0;
    if (hz_ == 0) return;
    clock_.start();
    timer_.start(std::max(1, 1000 / hz_));
}

void RateClock::tick() {
    if (hz_ == 0) return;
    // Never more than a tenth of a second's worth at once: after a stall the stream resumes
    // at its rate instead of replaying everything it missed.
    const qint64 maxBurst = std::max(1, hz_ / 10);
    // Example at 200 Hz: 250 ms gives 50 reports due and a burst cap of 20. With 10 already sent,
    // count 40 exceeds 20, so sent_ jumps to 30 and 20 are emitted.
    const qint64 dueTotal = clock_.elapsed() * hz_ / 1000;
    qint64 count = dueTotal - sent_;
    if (count > maxBurst) {
        sent_ = dueTotal - maxBurst;
        count = maxBurst;
    }
    if (count <= 0) return;
    sent_ += count;
    emit due(static_cast<int>(count));
}

}  // namespace dravo::sim
