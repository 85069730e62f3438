/*
 * Models the firmware of a wheel base. receive() parses command reports that arrive on the command
 * interface and dispatches them: reads answer with encoded records, writes replace profile-slot or
 * device-wide records, a load copies a slot into the active records, and a save copies the active
 * records back and rewrites the JSON store file. Answers leave on the command interface marked as
 * answers. The rate clock drives sendUnasked, which alternates a joystick report with one of five
 * telemetry reports computed from a simulated sinusoidal wheel sweep and from the active records.
 * setStoreFile reads the store at once, and every save writes it whole.
 */
#include "wheelbase_model.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <numbers>

#include "common/byte_cursor.h"
#include "common/regular_file.h"
#include "device/protocol.h"

namespace dravo::sim {

namespace proto = dravo::protocol;

namespace {

// The record a write command carries, or nullopt (counted) when its check byte is wrong or its
// payload is not exactly one record.
template <class Record>
std::optional<Record> TakeRecord(const Command& c, int* rejected) {
    // A byte view over the command payload, handed to the record decoder.
    const std::span payload(reinterpret_cast<const uint8_t*>(c.payload.constData()), c.payload.size());
    std::optional<Record> r;
    // A record is decoded only with a good check byte and a payload of exactly the record's size;
    // if decode still returns nothing, the write counts as rejected too.
    if (c.checkByteOk && payload.size() == Record::kSize) r = Record::decode(payload);
    if (!r) ++*rejected;
    return r;
}

// The size limit handed to ReadRegularFile when the store is read.
constexpr qint64 kStoreLimit = 64 * 1024;

template <class Record>
QString Hex(const Record& r) {
    const auto bytes = r.encode();
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())).toHex());
}

// A record from its hex text, when the text is one whole record.
template <class Record>
std::optional<Record> FromHex(const QJsonValue& v) {
    // A text of the wrong length yields nullopt, and decode can still refuse bytes of the right
    // length.
    const QByteArray bytes = QByteArray::fromHex(v.toString().toLatin1());
    if (bytes.size() != static_cast<qsizetype>(Record::kSize)) return std::nullopt;
    return Record::decode(std::span(reinterpret_cast<const uint8_t*>(bytes.constData()), Record::kSize));
}

}  // namespace

QString WheelBaseStoreFile(const QString& profilesDir) {
    // The store sits in the parent of the profiles folder: "/a/cfg/profiles/" is cleaned to
    // "/a/cfg/profiles", whose path() is "/a/cfg", giving "/a/cfg/simulated-wheelbase.json".
    return QFileInfo(QDir::cleanPath(profilesDir)).path() + QStringLiteral("/simulated-wheelbase.json");
}

void WheelBaseModel::setStoreFile(const QString& path) {
    storeFile_ = path;
    // Reading at once lets records saved by an earlier run replace the current ones.
    readStore();
}

void WheelBaseModel::readStore() {
    if (storeFile_.isEmpty()) return;
    const RegularFileRead read = ReadRegularFile(storeFile_, kStoreLimit);
    // A missing or unreadable file leaves every record as it is.
    if (!read.ok()) return;
    // Text that is not a JSON object parses to an empty object, so nothing is changed.
    const QJsonObject root = QJsonDocument::fromJson(read.data).object();
    // Each record on its own: one that is damaged keeps its factory value.
    for (const QJsonValue& v : root.value(QStringLiteral("slots")).toArray()) {
        const QJsonObject o = v.toObject();
        // A missing slot becomes -1, and the setters ignore any slot outside the profile range.
        const int slot = o.value(QStringLiteral("slot")).toInt(-1);
        if (const auto r = FromHex<TWheelBaseConfig>(o.value(QStringLiteral("wheelBase")))) setWheelBaseConfig(slot, *r);
        if (const auto r = FromHex<TUserEffectConfig>(o.value(QStringLiteral("userEffect")))) setUserEffectConfig(slot, *r);
    }
    if (const auto r = FromHex<TJoystickConfig>(root.value(QStringLiteral("joystick")))) joystick_ = *r;
    if (const auto r = FromHex<TMotorConfig>(root.value(QStringLiteral("motor")))) motor_ = *r;
    if (const auto r = FromHex<TGeneralConfig>(root.value(QStringLiteral("general")))) general_ = *r;
    // The active copies are refreshed from the current slot, because telemetry and saves work from
    // them, not from the slots.
    activeWheelBase_ = wheelBaseConfig(activeSlot_);
    activeUserEffect_ = userEffectConfig(activeSlot_);
}

void WheelBaseModel::writeStore() const {
    if (storeFile_.isEmpty()) return;
    QJsonArray saved;
    // Every profile slot is written each time, together with the three device-wide records.
    for (int slot = kFirstProfileSlot; slot <= kLastProfileSlot; ++slot)
        saved.append(QJsonObject{{QStringLiteral("slot"), slot},
                                 {QStringLiteral("wheelBase"), Hex(wheelBaseConfig(slot))},
                                 {QStringLiteral("userEffect"), Hex(userEffectConfig(slot))}});
    const QJsonObject root{{QStringLiteral("slots"), saved},
                           {QStringLiteral("joystick"), Hex(joystick_)},
                           {QStringLiteral("motor"), Hex(motor_)},
                           {QStringLiteral("general"), Hex(general_)}};
    // Creates the parent folder, since QSaveFile does not create missing folders.
    QDir().mkpath(QFileInfo(storeFile_).path());
    // Whole or not at all, like flash written by the firmware.
    QSaveFile file(storeFile_);
    // If the file cannot be opened, nothing is written and nothing is reported; commit() replaces
    // the old file only when the whole write succeeded.
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(QJsonDocument(root).toJson());
    file.commit();
}

BiquadCoefficients LowPassBiquad(double fc, double q, double fs) {
    // Bad input yields default coefficients; fc must lie below half the sample rate.
    if (!std::isfinite(fc) || !std::isfinite(q) || !std::isfinite(fs) || fs <= 0 || fc <= 0 || q <= 0 || fc >= fs / 2)
        return {};
    // Example: fc = fs/4 with q = 0.5 gives w0 = pi/2, cosw = 0, alpha = 1 and norm = 2, so a0 =
    // 0.25, a1 = 0.5, a2 = 0.25, b1 = 0 and b2 = 0; the a terms sum to 1, which gives unit gain at
    // zero frequency.
    const double w0 = 2 * std::numbers::pi * fc / fs;
    const double cosw = std::cos(w0);
    const double alpha = std::sin(w0) / (2 * q);
    // Every term is divided by 1 + alpha so that the output term of the recurrence has factor 1.
    const double norm = 1 + alpha;
    BiquadCoefficients c;
    c.a0 = (1 - cosw) / 2 / norm;
    c.a1 = (1 - cosw) / norm;
    c.a2 = c.a0;
    c.b1 = -2 * cosw / norm;
    c.b2 = (1 - alpha) / norm;
    return c;
}

WheelBaseModel::WheelBaseModel(QObject* parent) : Firmware(parent) {
    // Each due signal carries how many reports are owed, and sendUnasked produces exactly that
    // many.
    connect(&clock_, &RateClock::due, this, &WheelBaseModel::sendUnasked);
}

void WheelBaseModel::setRate(int hz) { clock_.setRate(hz); }

void WheelBaseModel::powerOn() {
    // Stored records survive a restart; the motion state does not.
    angle_ = lastAngle_ = speed_ = 0;
    sample_ = 0;
    filterState_ = {};
}

TWheelBaseConfig WheelBaseModel::wheelBaseConfig(int slot) const {
    // A slot outside the profile range reads as a default record; inside the range it is shifted
    // by kFirstProfileSlot to index the array.
    return isProfileSlot(slot) ? wheelBase_[slot - kFirstProfileSlot] : TWheelBaseConfig{};
}

TUserEffectConfig WheelBaseModel::userEffectConfig(int slot) const {
    return isProfileSlot(slot) ? userEffect_[slot - kFirstProfileSlot] : TUserEffectConfig{};
}

void WheelBaseModel::setWheelBaseConfig(int slot, const TWheelBaseConfig& config) {
    if (isProfileSlot(slot)) wheelBase_[slot - kFirstProfileSlot] = config;
}

void WheelBaseModel::setUserEffectConfig(int slot, const TUserEffectConfig& config) {
    if (isProfileSlot(slot)) userEffect_[slot - kFirstProfileSlot] = config;
}

int WheelBaseModel::savesInto(int slot) const {
    // Any index outside saves_ counts as never saved.
    return slot >= 0 && slot < static_cast<int>(saves_.size()) ? saves_[slot] : 0;
}

void WheelBaseModel::answer(uint8_t dataType, uint8_t requestId, std::span<const uint8_t> payload) {
    // The final true marks the report as an answer, as opposed to unasked traffic.
    emit reportOut(kCommandInterface, proto::kResponseReportId, BuildResponse(dataType, requestId, payload, kReportData),
                   true);
}

void WheelBaseModel::receive(int interfaceIndex, const QByteArray& report) {
    // Reports on the data interface are ignored.
    if (interfaceIndex != kCommandInterface) return;
    const auto cmd = ParseCommand(report);
    // Reports that do not parse as a command are dropped without an answer.
    if (!cmd) return;
    const Command& c = *cmd;
    switch (c.code) {
    case proto::CmdRead:
        handleRead(c);
        break;
    case proto::CmdWrite:
        handleWrite(c);
        break;
    case proto::CmdLoad:
        // A load of a non-profile slot changes nothing and gets no answer.
        if (!isProfileSlot(c.slot)) break;
        activeSlot_ = c.slot;
        activeWheelBase_ = wheelBaseConfig(c.slot);
        activeUserEffect_ = userEffectConfig(c.slot);
        // The answer carries RqLoadOrHardwareSave, whatever request id the command had.
        if (answerLoads_) answer(c.dataType, proto::RqLoadOrHardwareSave, {});
        break;
    case proto::CmdSave:
        // A profile slot stores the active copies into itself; the device slot only counts the
        // save and writes the store; any other slot is ignored without an answer.
        if (isProfileSlot(c.slot)) {
            setWheelBaseConfig(c.slot, activeWheelBase_);
            setUserEffectConfig(c.slot, activeUserEffect_);
        } else if (c.slot != kDeviceSlot) {
            break;  // the device-wide records are kept as they are written
        }
        ++saves_[c.slot];
        writeStore();
        // Answers to profile saves can be switched off with answerProfileSaves_; every other save
        // is always answered with its own request id.
        if (answerProfileSaves_ || c.requestId != proto::RqProfileSave) answer(c.dataType, c.requestId, {});
        break;
    case proto::CmdCentre:
        ++centrings_;
        // Zeroing sample_ restarts the sweep at angle 0.
        angle_ = lastAngle_ = speed_ = 0;
        sample_ = 0;
        break;
    case proto::CmdCalibrate:
        ++calibrations_;
        break;
    case proto::CmdAck:
        acks_.append(c.requestId);
        break;
    case proto::CmdRestart:
        ++restarts_;
        // The model only counts the restart and signals it with its delay; it does not reset
        // itself here.
        emit restartRequested(restartDelayMs_);
        break;
    default:
        break;  // unknown commands are ignored
    }
}

void WheelBaseModel::handleRead(const Command& c) {
    // Encodes the record and answers with the command's data type and request id.
    const auto send = [&](const auto& record) {
        const auto bytes = record.encode();
        answer(c.dataType, c.requestId, bytes);
    };
    switch (c.dataType) {
    case DtFirmwareVersion: return send(firmware_);
    case DtJoystickConfig: return send(joystick_);
    case DtMotorConfig: return send(motor_);
    case DtGeneralConfig: return send(general_);
    case DtWheelBaseConfig:
        // A read of a slot outside the profile range gets no answer.
        if (isProfileSlot(c.slot)) send(wheelBaseConfig(c.slot));
        return;
    case DtUserEffectConfig:
        if (isProfileSlot(c.slot)) send(userEffectConfig(c.slot));
        return;
    case DtTelemetry:
        // The slot is only checked for range: the payload always describes the active slot, not
        // c.slot.
        if (isProfileSlot(c.slot)) {
            const QByteArray p = telemetryPayload();
            answer(c.dataType, c.requestId, std::span(reinterpret_cast<const uint8_t*>(p.constData()), p.size()));
        }
        return;
    default:
        return;  // nothing to read under this data type
    }
}

void WheelBaseModel::handleWrite(const Command& c) {
    switch (c.dataType) {
    case DtWheelBaseConfig:
        if (!isProfileSlot(c.slot)) return;
        // A profile write replaces the slot and the active copy, whichever slot is active, so it
        // takes effect at once; it reaches the store file only with the next save.
        if (const auto r = TakeRecord<TWheelBaseConfig>(c, &rejectedWrites_)) {
            setWheelBaseConfig(c.slot, *r);
            activeWheelBase_ = *r;
        }
        return;
    case DtUserEffectConfig:
        if (!isProfileSlot(c.slot)) return;
        if (const auto r = TakeRecord<TUserEffectConfig>(c, &rejectedWrites_)) {
            setUserEffectConfig(c.slot, *r);
            activeUserEffect_ = *r;
        }
        return;
    case DtJoystickConfig:
        if (const auto r = TakeRecord<TJoystickConfig>(c, &rejectedWrites_)) joystick_ = *r;
        return;
    case DtMotorConfig:
        if (const auto r = TakeRecord<TMotorConfig>(c, &rejectedWrites_)) motor_ = *r;
        return;
    case DtGeneralConfig:
        if (const auto r = TakeRecord<TGeneralConfig>(c, &rejectedWrites_)) general_ = *r;
        return;
    default:
        return;  // not a writable record
    }
}

// Data type 4 is the device's own: encoder position (Integer), FFB loop frequency (Word),
// steering range (Word), active slot (Byte).
QByteArray WheelBaseModel::telemetryPayload() const {
    // 9 bytes: position (4), loop frequency (2), steering range (2) and slot (1).
    std::array<uint8_t, 9> bytes{};
    ByteWriter w(bytes);
    // Four counts per pulse: with PPR 1000, cpr is 4000, and an angle of 90 degrees becomes 1000.
    const int cpr = static_cast<int>(motor_.PPR) * 4;
    w.i32(static_cast<int32_t>(std::lround(angle_ / 360.0 * cpr)))
        .u16(motor_.ffbFreq)
        .u16(activeWheelBase_.steeringAngle)
        .u8(static_cast<uint8_t>(activeSlot_));
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void WheelBaseModel::advanceWheel() {
    // A slow sweep over 80 % of the steering range, one period every eight seconds of traffic.
    const int hz = std::max(1, clock_.rate());
    const double t = static_cast<double>(sample_) / hz;
    const double half = activeWheelBase_.steeringAngle / 2.0;
    lastAngle_ = angle_;
    // Example: a steering range of 900 gives half = 450, an amplitude of 360 degrees, and a period
    // of 8 * hz samples.
    angle_ = 0.8 * half * std::sin(2 * std::numbers::pi * t / 8.0);
    // Degrees per second, from the change between two consecutive samples.
    speed_ = (angle_ - lastAngle_) * hz;
    maxSpeed_ = std::max(maxSpeed_, static_cast<float>(std::abs(speed_)));
    ++sample_;
}

TBiquadReport WheelBaseModel::biquadReport(int filter) const {
    // One cutoff field per filter index; the index is clamped to 0..3.
    static constexpr uint16_t TWheelBaseConfig::*kCutOff[4] = {
        &TWheelBaseConfig::overAllFilter, &TWheelBaseConfig::damperFilter, &TWheelBaseConfig::inertiaFilter,
        &TWheelBaseConfig::frictionFilter};
    const int f = std::clamp(filter, 0, 3);
    const double fc = activeWheelBase_.*kCutOff[f];
    const double q = activeWheelBase_.qFactor;
    // The filters run at the force-feedback loop frequency, so a cutoff at or above half of it
    // yields default coefficients.
    const double fs = motor_.ffbFreq;
    const BiquadCoefficients c = LowPassBiquad(fc, q, fs);
    TBiquadReport r;
    r.filter = static_cast<uint8_t>(f);
    r.unused1 = static_cast<float>(fs);
    r.a0 = static_cast<float>(c.a0);
    r.a1 = static_cast<float>(c.a1);
    r.a2 = static_cast<float>(c.a2);
    r.b1 = static_cast<float>(c.b1);
    r.b2 = static_cast<float>(c.b2);
    r.Fc = static_cast<float>(fc);
    r.Q = static_cast<float>(q);
    r.z1 = static_cast<float>(filterState_[f][0]);
    r.z2 = static_cast<float>(filterState_[f][1]);
    return r;
}

void WheelBaseModel::sendTelemetry(uint8_t dataType, std::span<const uint8_t> payload) {
    // Unasked telemetry goes to the data interface in its own report layout, or else to the
    // command interface, and is marked as not an answer in both cases.
    if (telemetryOnData_) {
        emit reportOut(kDataInterface, proto::kResponseReportId,
                       BuildResponse(dataType, proto::RqUnasked, payload, kDataReportData, 1), false);
    } else {
        emit reportOut(kCommandInterface, proto::kResponseReportId,
                       BuildResponse(dataType, proto::RqUnasked, payload, kReportData), false);
    }
}

void WheelBaseModel::sendUnasked(int count) {
    for (int i = 0; i < count; ++i) {
        // Chosen before advanceWheel increments sample_: even samples send a joystick report and
        // odd ones send telemetry, so each of the five telemetry kinds comes once every ten
        // samples.
        const bool joystickTurn = sample_ % 2 == 0;
        advanceWheel();
        // At least 1, so a steering range of 0 does not divide by zero.
        const double half = std::max(1.0, activeWheelBase_.steeringAngle / 2.0);
        const double force = -angle_ / half;  // a centring spring, -1..1
        if (joystickTurn) {
            TJoystickReport j;
            // The right side scales to xAxisMax and the left side to -xAxisMin: with angle_/half =
            // -0.5 and xAxisMin = -32768 the result is 0.5 * 32768 with a minus sign, -16384.
            const double x = angle_ / half * (angle_ >= 0 ? joystick_.xAxisMax : -double(joystick_.xAxisMin));
            j.X = static_cast<int32_t>(std::lround(x));
            emit reportOut(kCommandInterface, proto::kJoystickReportId, Padded(j.encode(), kReportData), false);
            continue;
        }
        // telemetryTurn_ persists across calls, so the rotation continues where the previous batch
        // stopped.
        switch (telemetryTurn_++ % 5) {
        case 0: {
            TEncoderReport e;
            e.CPR = static_cast<int32_t>(motor_.PPR * 4);
            e.PPR = static_cast<int32_t>(motor_.PPR);
            e.CurrentPos = static_cast<int32_t>(std::lround(angle_ / 360.0 * e.CPR));
            e.MaxPos = static_cast<int32_t>(std::lround(half / 360.0 * e.CPR));
            e.Speed = static_cast<float>(speed_);
            e.maxSpeed = maxSpeed_;
            // The index marks are placed half a turn either side of zero.
            e.zPositivePos = e.CPR / 2;
            e.zNegativePos = -e.CPR / 2;
            sendTelemetry(DtEncoderReport, e.encode());
            break;
        }
        case 1: {
            TPWMReport p;
            p.mode = motor_.pwmMode;
            p.freq = motor_.pwmFreq;
            p.period = static_cast<int16_t>(motor_.pwmPeriod);
            sendTelemetry(DtPWMReport, p.encode());
            break;
        }
        case 2: {
            TCalculatedData d;
            d.totalForceGain = activeWheelBase_.totalForceGain / 100.0f;
            d.totalForce = static_cast<float>(force * activeWheelBase_.maxForce) * d.totalForceGain / 100.0f;
            d.stopForce = std::abs(angle_) >= half ? activeWheelBase_.stopForce : 0.0f;
            d.userForce = activeUserEffect_.enableSpring ? static_cast<float>(force * activeUserEffect_.springForce) : 0;
            sendTelemetry(DtCalculatedData, d.encode());
            break;
        }
        case 3: {
            // One filter per report, in turn; its state follows the spring force through it.
            const int f = biquadTurn_++ % 4;
            const TBiquadReport before = biquadReport(f);
            auto& z = filterState_[f];
            // y is the output for this input, z[0] and z[1] are the two delay states, and b1 and
            // b2 feed the output back into them.
            const double y = before.a0 * force + z[0];
            z[0] = before.a1 * force - before.b1 * y + z[1];
            z[1] = before.a2 * force - before.b2 * y;
            sendTelemetry(DtBiquadReport, biquadReport(f).encode());
            break;
        }
        default: {
            TFFBReport r;
            r.springForce = static_cast<float>(force * activeWheelBase_.springGain);
            // The damper opposes the motion: speed, divided by 1000, times the damper gain.
            r.damperForce = static_cast<float>(-speed_ / 1000.0 * activeWheelBase_.damperGain);
            r.totalForce = r.springForce + r.damperForce;
            sendTelemetry(DtFFBReport, r.encode());
            break;
        }
        }
    }
}

}  // namespace dravo::sim
