/*
 * Simulates the shifter's firmware on one HID interface. A RateClock drives tick, which moves the
 * lever along a looping path through the gates unless it is held. Each tick then emits one button
 * report per sample and, while a position stream is open, a position response. receive parses
 * command reports and answers reads, replaces the stored configuration on valid writes, runs
 * calibration, factory-resets and counts reloads and acknowledgements. Lever position,
 * configuration and calibration state are shared by all these paths, so a write, reset or
 * calibration result shows in the next tick's reports.
 */
#include "shifter_model.h"

#include <algorithm>
#include <cmath>

#include "device/protocol.h"

namespace dravo::sim {

namespace proto = dravo::protocol;

namespace {

constexpr double kLegSeconds = 0.75;  // the lever takes this long from one stop to the next
// Middle of the 0..4095 sensor range: the lever's rest point on both axes, and the y of every path
// stop between two gate ends.
constexpr int kNeutral = 2048;

// Clamps before the narrowing cast so out-of-range input saturates instead of wrapping: -5 becomes
// 0 and 5000 becomes 4095.
uint16_t ClampSensor(int v) { return static_cast<uint16_t>(std::clamp(v, 0, int(ShifterModel::kSensorMax))); }

}  // namespace

// The clock's due signal is what drives tick, so no traffic leaves this model until setRate gives
// the clock a nonzero rate.
ShifterModel::ShifterModel(quint16 productId, QObject* parent)
    : Firmware(parent), productId_(productId), config_(defaultConfig()) {
    connect(&clock_, &RateClock::due, this, &ShifterModel::tick);
}

TShifterConfig ShifterModel::defaultConfig() {
    TShifterConfig c;
    c.mode = 0;
    c.x1 = 1000;
    c.x2 = 2000;
    c.x3 = 3000;
    c.y1 = 1300;
    c.y2 = 2800;
    c.enableLED = true;
    c.LEDEffects = 0x10000000;  // rainbow
    c.analogMode = true;
    c.ASxmin = 0;
    c.ASxmax = kSensorMax;
    c.ASymin = 0;
    c.ASymax = kSensorMax;
    c.inversionMode = 0;
    c.filterFactor = 8;
    c.fadeColor = 0x0000FF;  // red
    c.modeChanged = false;
    return c;
}

void ShifterModel::setRate(int hz) { clock_.setRate(hz); }

// A replug stops any position stream and any calibration in progress, and restarts the path at
// time zero. A held lever keeps its place; a free one returns to neutral.
void ShifterModel::powerOn() {
    streaming_ = false;
    calibrating_ = false;
    sample_ = 0;
    if (!held_) lever_ = {kNeutral, kNeutral};
}

TFirmwareVersion ShifterModel::firmwareVersion() const {
    // The fault overrides the answer without touching firmware_, so switching it off brings back
    // the version stored before.
    return incompatible_ ? TFirmwareVersion{1, 1, 4, 2} : firmware_;
}

void ShifterModel::holdLever(QPoint rawPosition) {
    held_ = true;
    // Clamping here means a held lever never sits outside the sensor range; moveLever also feeds a
    // calibration in progress.
    moveLever({ClampSensor(rawPosition.x()), ClampSensor(rawPosition.y())});
}

void ShifterModel::releaseLever() { held_ = false; }

// Stores p as given; pathPoint's stops already lie inside the range. Only while calibrating does
// it widen the min/max box. Example: a box of 2048..2048 on both axes and a move to (500, 600)
// gives x 500..2048 and y 600..2048.
void ShifterModel::moveLever(QPoint p) {
    lever_ = p;
    if (!calibrating_) return;
    calXmin_ = std::min<uint16_t>(calXmin_, ClampSensor(p.x()));
    calXmax_ = std::max<uint16_t>(calXmax_, ClampSensor(p.x()));
    calYmin_ = std::min<uint16_t>(calYmin_, ClampSensor(p.y()));
    calYmax_ = std::max<uint16_t>(calYmax_, ClampSensor(p.y()));
}

// Between y1 and y2 inclusive is neutral and gives 0. Sequential mode sets bit 0 above y1 and bit
// 1 below y2. The H pattern counts the nonzero x lines the lever is at or right of. With defaults,
// (2500, 3000) passes 1000 and 2000, giving column 2, lower row, gear 5 and word 0x0020.
uint16_t ShifterModel::buttons() const {
    const int x = lever_.x();
    const int y = lever_.y();
    const bool up = y < config_.y1;
    const bool down = y > config_.y2;
    if (!up && !down) return 0;
    if (config_.mode != 0) return up ? 0x0001 : 0x0002;  // sequential: shift up, shift down
    int column = 0;
    for (uint16_t line : {config_.x1, config_.x2, config_.x3}) {
        if (line != 0 && x >= line) ++column;
    }
    // Even bits are top-row gears and odd bits bottom-row gears; three lines allow at most column
    // 3, so bit 7.
    const int gear = column * 2 + (up ? 0 : 1);  // 0-based: 1st gear top left
    return static_cast<uint16_t>(1u << gear);
}

TShifterPositionReport ShifterModel::positionReport() const {
    TShifterPositionReport r;
    r.X = ClampSensor(lever_.x());
    r.Y = ClampSensor(lever_.y());
    // While calibrating, the report carries the live box instead of the stored range, so the host
    // sees it grow as the lever moves.
    if (calibrating_) {
        r.ASXmin = calXmin_;
        r.ASXmax = calXmax_;
        r.ASYmin = calYmin_;
        r.ASYmax = calYmax_;
    } else {
        r.ASXmin = config_.ASxmin;
        r.ASXmax = config_.ASxmax;
        r.ASYmin = config_.ASymin;
        r.ASYmax = config_.ASymax;
    }
    return r;
}

// The lever visits every gate in turn: from neutral up into the gate, back, down, back, then on
// to the next gate (a sequential lever just goes up, back, down, back).
QPoint ShifterModel::pathPoint(double seconds) const {
    QList<QPoint> stops;
    const QList<int> columns = config_.mode != 0 ? QList<int>{kNeutral} : QList<int>{500, 1500, 2500, 3500};
    // Four stops per column: neutral, top at y 600 (above y1 1300), neutral, bottom at y 3500
    // (below y2 2800). That makes 16 stops for the H pattern and 4 for sequential.
    for (int x : columns) stops << QPoint(x, kNeutral) << QPoint(x, 600) << QPoint(x, kNeutral) << QPoint(x, 3500);
    const double legs = seconds / kLegSeconds;
    // The whole part of the leg count picks the leg, wrapped by the stop count; the fraction
    // interpolates along it. Example: H pattern at 12.375 s gives legs 16.5, leg 0 and f 0.5, so
    // halfway from (500, 2048) to (500, 600), which is (500, 1324).
    const auto leg = static_cast<qsizetype>(std::floor(legs)) % stops.size();
    const double f = legs - std::floor(legs);
    const QPoint a = stops[leg];
    // Wrapping makes the path loop: the last leg runs from (3500, 3500) diagonally back to (500,
    // 2048).
    const QPoint b = stops[(leg + 1) % stops.size()];
    return {static_cast<int>(std::lround(a.x() + (b.x() - a.x()) * f)),
            static_cast<int>(std::lround(a.y() + (b.y() - a.y()) * f))};
}

void ShifterModel::answer(uint8_t dataType, uint8_t requestId, std::span<const uint8_t> payload, bool asked) {
    // Every response goes out on interface 0, padded to the 63 data bytes. asked tells the bus
    // whether its answer faults apply.
    emit reportOut(0, proto::kResponseReportId, BuildResponse(dataType, requestId, payload, kReportData), asked);
}

void ShifterModel::sendConfig(uint8_t requestId, bool asked) {
    const auto bytes = config_.encode();
    answer(kShifterConfigDataType, requestId, bytes, asked);
}

void ShifterModel::tick(int count) {
    // The floor of 1 keeps the division defined. sample_ counts samples since power-on, so path
    // time is sample_/hz: at 100 Hz, sample 75 is 0.75 s, exactly one leg.
    const int hz = std::max(1, clock_.rate());
    for (int i = 0; i < count; ++i) {
        if (!held_) moveLever(pathPoint(static_cast<double>(sample_) / hz));
        ++sample_;
        TShifter s;
        s.buttons = buttons();
        // The button report is unasked traffic, so the bus's silent fault can suppress it but
        // answer faults cannot.
        emit reportOut(0, proto::kShifterButtonReportId, Padded(s.encode(), kReportData), false);
        if (streaming_) {
            const auto bytes = positionReport().encode();
            // Stream responses reuse the request id of the read that opened the stream and are
            // also sent as unasked.
            answer(kShifterPositionDataType, streamRequestId_, bytes, false);
        }
    }
}

void ShifterModel::receive(int interfaceIndex, const QByteArray& report) {
    // Commands only count on interface 0; reports that do not parse are ignored without being
    // counted.
    if (interfaceIndex != 0) return;
    const auto cmd = ParseCommand(report);
    if (!cmd) return;
    const Command& c = *cmd;
    switch (c.code) {
    case proto::CmdRead:
        // Reads are answered by data type, and unknown types get no answer. A position read also
        // opens the stream under its request id, replacing any earlier stream id.
        if (c.dataType == kShifterAskFirmware) {
            const auto bytes = firmwareVersion().encode();
            answer(kShifterFirmwareDataType, c.requestId, bytes);
        } else if (c.dataType == kShifterAskConfig) {
            sendConfig(c.requestId, true);
        } else if (c.dataType == kShifterAskPosition) {
            const auto bytes = positionReport().encode();
            answer(kShifterPositionDataType, c.requestId, bytes);
            streaming_ = true;
            streamRequestId_ = c.requestId;
        }
        break;
    case proto::CmdWrite: {
        const std::span payload(reinterpret_cast<const uint8_t*>(c.payload.constData()), c.payload.size());
        std::optional<TShifterConfig> r;
        // A write is accepted only for the configuration object with a good check byte and the
        // exact record size. decode may still refuse, and any refusal leaves config_ unchanged.
        if (c.object == TShifterConfig::kObject && c.checkByteOk && payload.size() == TShifterConfig::kSize)
            r = TShifterConfig::decode(payload);
        if (!r) {
            ++rejectedWrites_;
            break;
        }
        // The program sends the sensor range as zeros: the firmware keeps what calibration found.
        if (r->ASxmin == 0 && r->ASxmax == 0 && r->ASymin == 0 && r->ASymax == 0) {
            r->ASxmin = config_.ASxmin;
            r->ASxmax = config_.ASxmax;
            r->ASymin = config_.ASymin;
            r->ASymax = config_.ASymax;
        }
        // The stored copy always has modeChanged cleared, whatever the host sent.
        r->modeChanged = false;
        config_ = *r;
        break;
    }
    // Reset drops the configuration back to defaults and abandons calibration; the old box values
    // stay but go unused until the next CmdCalibrate overwrites them.
    case proto::CmdFactoryReset:
        ++factoryResets_;
        config_ = defaultConfig();
        calibrating_ = false;
        break;
    case proto::CmdCalibrate:
        // Starting calibration collapses the box to the current lever point, so a second
        // CmdCalibrate mid-run discards what the first had gathered.
        calibrating_ = true;
        calXmin_ = calXmax_ = ClampSensor(lever_.x());
        calYmin_ = calYmax_ = ClampSensor(lever_.y());
        break;
    case proto::CmdCalibrationDone:
        // Finishing without a running calibration is ignored, so stale box values never reach the
        // configuration.
        if (!calibrating_) break;
        calibrating_ = false;
        config_.ASxmin = calXmin_;
        config_.ASxmax = calXmax_;
        config_.ASymin = calYmin_;
        config_.ASymax = calYmax_;
        break;
    case proto::CmdReload:
        ++reloads_;
        // The configuration goes out as an asked answer under the fixed RqShifter request id, not
        // the command's own.
        sendConfig(proto::RqShifter, true);
        break;
    case proto::CmdAck:
        acks_.append(c.requestId);
        // The answer was taken: a position stream asked with that request id ends.
        if (streaming_ && c.requestId == streamRequestId_) streaming_ = false;
        break;
    default:
        break;
    }
}

}  // namespace dravo::sim
