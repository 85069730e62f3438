// Decoding of accepted wheel base responses and their hand-over to the pages.
#include <QGroupBox>
#include <QLabel>

#include "app/main_form.h"
#include "log/app_logger.h"
#include "wheelbase/record_json.h"

namespace dravo {

namespace {
template <typename Record>
std::optional<Record> Take(std::span<const uint8_t> payload) {
    // An empty optional makes the caller's case skip both showing and logging the record.
    return Record::decode(payload);  // a payload shorter than the record is ignored
}

// The tag and the record as one debug-log line; built only while "Log to File" is on.
template <typename Record>
void LogRecordLine(AppLogger& logger, const char* tag, const Record& record) {
    // The line is the tag directly followed by the record's JSON text, with no separator between
    // them.
    std::string line(tag);
    line += ToJsonLine(record);
    logger.debug(line);
}

void SetLabel(QWidget* page, const char* name, const QString& text) {
    // findChild looks through all of the page's descendants by object name; when no label has that
    // name the text is silently dropped.
    if (auto* l = page->findChild<QLabel*>(QLatin1String(name))) l->setText(text);
}
}  // namespace

template <typename Record>
void TMainForm::LogRecord(const char* tag, const Record& record) {
    // Checking first keeps the JSON line from being built at all while logging is off.
    if (logRecords_) LogRecordLine(*logger_, tag, record);
}

void TMainForm::DecodeWheelBaseResponse(uint8_t dataType, std::span<const uint8_t> payload) {
    // Each case decodes the payload as its own record type and passes it on only when decoding
    // succeeds; the cases with a tag also send it to the debug log after showing it.
    switch (dataType) {
        case DtFirmwareVersion:
            if (const auto v = Take<TFirmwareVersion>(payload)) {
                // The version text is kept on the form and reported to the system log with level
                // 1.
                WheelBaseFirmwareVersion = QString::fromStdString(v->text());
                SetSysLog(1, QStringLiteral("FW Version: ") + WheelBaseFirmwareVersion, true);
            }
            break;
        case DtJoystickConfig:
            if (const auto r = Take<TJoystickConfig>(payload)) ShowJoystickConfig(*r);
            break;
        case DtMotorConfig:
            if (const auto r = Take<TMotorConfig>(payload)) {
                ShowMotorConfig(*r);
                LogRecord("[motorReport]", *r);
            }
            break;
        case DtWheelBaseConfig:
            if (const auto r = Take<TWheelBaseConfig>(payload)) {
                ShowWheelBaseConfig(*r);
                LogRecord("[wheelbaseReport]", *r);
            }
            break;
        case DtUserEffectConfig:
            if (const auto r = Take<TUserEffectConfig>(payload)) {
                ShowUserEffectConfig(*r);
                LogRecord("[userEffectReport]", *r);
            }
            break;
        case DtGeneralConfig:
            if (const auto r = Take<TGeneralConfig>(payload)) ShowGeneralConfig(*r);
            break;
        case DtEncoderReport:
            if (const auto r = Take<TEncoderReport>(payload)) {
                ShowEncoderReport(*r);
                LogRecord("[encoderReport]", *r);
            }
            break;
        case DtPWMReport:
            if (const auto r = Take<TPWMReport>(payload)) {
                ShowPWMReport(*r);
                LogRecord("[pwmReport]", *r);
            }
            break;
        case DtCalculatedData:
            if (const auto r = Take<TCalculatedData>(payload)) {
                ShowCalculatedData(*r);
                LogRecord("[calculatedData]", *r);
            }
            break;
        case DtBiquadReport:
            if (const auto r = Take<TBiquadReport>(payload)) ShowBiquadReport(*r);  // not logged
            break;
        case DtFFBReport:
            if (const auto r = Take<TFFBReport>(payload)) {
                ShowFFBReport(*r);
                LogRecord("[ffbReport]", *r);
            }
            break;
        default:
            break;  // telemetry (4) and unknown types: acknowledged by the intake, nothing else
    }
}


void TMainForm::ShowWheelBaseConfig(const TWheelBaseConfig& config) {
    // The whole record is kept so that BuildWheelBaseConfig can give it back unchanged.
    shownWheelBase_ = config;
    // The angle is shown with a degree sign, for example 900 gives "900°".
    SetLabel(TabBase, "lblSteeringAngle", QStringLiteral("%1\u00b0").arg(config.steeringAngle));
    // The gain is shown divided by 100, for example 7500 gives "75 %".
    SetLabel(TabBase, "lblOverall", QStringLiteral("%1 %").arg(config.totalForceGain / 100));
    SetLabel(TabBase, "lblMaxForce", QString::number(config.maxForce));
    SetLabel(TabBase, "lblStopForce", QString::number(config.stopForce));
}

void TMainForm::ShowUserEffectConfig(const TUserEffectConfig& config) {
    shownUserEffect_ = config;
    // Enabled effects are named in a fixed order and joined by ", ": damper and spring on give
    // "Damper, Spring", and none on gives "none".
    QStringList on;
    if (config.enableDamper) on << QStringLiteral("Damper");
    if (config.enableInertia) on << QStringLiteral("Inertia");
    if (config.enableFriction) on << QStringLiteral("Friction");
    if (config.enableSpring) on << QStringLiteral("Spring");
    SetLabel(TabBase, "lblUserEffects", on.isEmpty() ? QStringLiteral("none") : on.join(QStringLiteral(", ")));
}

void TMainForm::ShowMotorConfig(const TMotorConfig&) {}
void TMainForm::ShowJoystickConfig(const TJoystickConfig&) {}
void TMainForm::ShowJoystickReport(const TJoystickReport&) {}
// The preferences dialog and the Debug page take these over when they arrive.
void TMainForm::ShowGeneralConfig(const TGeneralConfig&) {}
void TMainForm::ShowEncoderReport(const TEncoderReport&) {}
void TMainForm::ShowPWMReport(const TPWMReport&) {}
void TMainForm::ShowCalculatedData(const TCalculatedData&) {}
void TMainForm::ShowBiquadReport(const TBiquadReport&) {}
void TMainForm::ShowFFBReport(const TFFBReport&) {}

// Both builders return the last records received, so sending them gives the device back what it
// reported.
TWheelBaseConfig TMainForm::BuildWheelBaseConfig() const { return shownWheelBase_; }
TUserEffectConfig TMainForm::BuildUserEffectConfig() const { return shownUserEffect_; }

// Both stored records are sent in the same order as above, wheel base first, with no checking
// step.
void TMainForm::btnApplyClick() {
    ++applyCount_;
    SendWheelBaseConfig(BuildWheelBaseConfig());
    SendUserEffectConfig(BuildUserEffectConfig());
}

}  // namespace dravo
