#pragma once
// The wheel base side of the device link: the two interface roles, the command protocol with its
// pending-request list, the intake of input reports (routing, response filter, acknowledgement,
// decoding), profile-load progress and the supervision of a hardware save.
//
// It holds every piece of wheel base state the program acts on and says what happened through
// signals: one per decoded record, one per event a page or the window shows. It needs no window.
#include <QString>
#include <QTimer>
#include <cstdint>
#include <span>

#include "device/device_link.h"
#include "wheelbase/records.h"

namespace dravo {

class AppLogger;

class WheelBaseLink : public DeviceLink {
    Q_OBJECT
public:
    struct Timing {
        int saveDelayMs = 3000;    // a restart never comes earlier than this after the latest save
        int saveTimeoutMs = 5000;  // a hardware save without an answer ends after this
        int restartBoundMs = 20000;  // a restarting wheel base not back by then is reported
    };

    WheelBaseLink(HidController& hid, Timing timing, QObject* parent = nullptr);
    explicit WheelBaseLink(HidController& hid, QObject* parent = nullptr) : WheelBaseLink(hid, Timing{}, parent) {}

    // --- State the owner sets --------------------------------------------------------------
    // While set, the first connection raises FirstConnection (the owner applies the stored
    // profile) instead of reading the records of the selected slot.
    void SetStartup(bool on) { startup_ = on; }
    bool Startup() const { return startup_; }
    void SetClosing(bool on) override;
    // Decoded records are written to the debug log while this is on.
    void SetRecordLog(AppLogger* logger) { recordLog_ = logger; }
    void SetLogRecords(bool on) { logRecords_ = on; }
    bool LogRecords() const { return logRecords_; }

    // --- Roles and state -----------------------------------------------------------------
    const HidDeviceRef& CurrentWheelBase() const { return current_; }
    const HidDeviceRef& DataDevice() const { return data_; }
    bool Connected() const { return found_; }
    const NameValueList& ProfileLoading() const { return loading_; }
    bool ProfileLoadRunning() const { return loading_.Is(QStringLiteral("Loading"), QStringLiteral("1")); }
    // "0.0.0.0" until the device told its version, and again once it has gone.
    const QString& FirmwareVersion() const { return firmware_; }
    // The version as the window shows it: "Not connected" while no wheel base is.
    QString FirmwareText() const { return found_ ? firmware_ : NotConnectedText(); }
    bool SaveDelayElapsed() const { return saveDelayElapsed_; }
    bool HardwareSaveRunning() const { return hardwareSaveRunning_; }
    // The force-feedback loop frequency (Hz) in the last motor settings this wheel base sent or
    // took; 0 until then, and again once it is gone. It is read as soon as the wheel base connects.
    int ReportedFfbFrequency() const { return reportedFfbFreq_; }
    // The highest cut-off the four filters may have: half the force-feedback loop frequency of
    // this wheel base, and until that is known half the lowest frequency a wheel base can run
    // at. No wheel base record leaves with a filter above it.
    int FilterLimit() const;
    // Half the lowest force-feedback frequency a wheel base can run at.
    static int StrictestFilterLimit();
    // Off while the page holds changes not yet applied: a wheel base found again does not read
    // the profile's records over them (the hardware records are still read).
    void SetRefreshProfileOnReconnect(bool on) { refreshProfileOnReconnect_ = on; }
    // True while a restart waits for the save delay after a save answer.
    bool RestartPending() const { return restartPending_; }
    // From the moment the device took the restart that ends a hardware save until it is back
    // (or the restart bound passed).
    bool Restarting() const { return restarting_; }
    QTimer& RestartBoundTimer() { return timerRestartBound_; }
    QTimer& SaveDelayTimer() { return timerSaveDelay_; }
    QTimer& SaveTimeoutTimer() { return timerSaveTimeout_; }

    // --- Discovery -----------------------------------------------------------------------
    // A device of the accepted vendor with the wheel base's product id has arrived.
    bool Handles(quint16 productId) const override { return productId == protocol::kWheelBaseProductId; }
    void Arrival(const HidDeviceRef& dev) override;
    // A held wheel base interface has gone.
    void Unplug(const HidDeviceRef& dev) override;
    // The once-a-second look at the connection: a command interface that is no longer plugged
    // in is forgotten.
    void CheckConnection();
    // Forget that a wheel base was found, so the next reported command interface is taken.
    void Reconnect();
    // Gives back every held interface (shutdown).
    void Release() override;
    // Before sleep: the command interface is given back (closed), so nothing is left open across
    // the sleep; whether a wheel base was found is kept until Resume().
    void Suspend();
    // After waking: the wheel base counts as disconnected, so the interface that the following
    // enumeration reports is taken again.
    void Resume();

    // --- Commands ------------------------------------------------------------------------
    // False when nothing could be sent.
    bool Load(const HidDeviceRef& dev, uint8_t profile);
    bool Save(const HidDeviceRef& dev, uint8_t profile, uint8_t reqID);
    // Acknowledges a response and moves a running profile load on.
    void SendAck(const HidDeviceRef& dev, uint8_t requestId);
    void SendRestart();
    // The two motion commands: centring makes the current position the centre; calibration
    // drives the wheel to find its reference and limits (the caller asks the user first).
    void SendCenterize();
    void SendCalibrate();
    void RequestFirmwareVersion();
    void RequestJoystickConfig();
    void RequestMotorConfig();
    void RequestProfileRecords(uint8_t slot);
    // The general configuration (force multiplier, encoder correction, debug mode) of the slot.
    void RequestGeneralConfig();
    void SendGeneralConfig(const TGeneralConfig& config);
    // The device-global configuration is stored (no restart follows).
    void SaveDeviceGlobal();
    void SendWheelBaseConfig(const TWheelBaseConfig& config);
    void SendUserEffectConfig(const TUserEffectConfig& config);
    void SendJoystickConfig(const TJoystickConfig& config);
    void SendMotorConfig(const TMotorConfig& config);
    // The profile "Load" command: loads the slot into the device and reads its records back;
    // once all three have arrived, ApplyRequested is raised once. False when nothing was sent,
    // and then no load is in progress.
    bool LoadProfile(uint8_t slot);
    // The records of the selected slot, unless a profile load is reading them already.
    void RefreshProfileRecords();

    // --- Save supervision ----------------------------------------------------------------
    void StartSave(bool hardwareSave);
    // The hardware page's "Save": the device-global configuration is stored, then restarted.
    void HardwareSave();
    void timerSaveDelayTimer();
    void timerSaveTimeoutTimer();

    // --- Intake ----------------------------------------------------------------------------
    // One input report of a held device; only wheel base reports are looked at, and only while
    // a wheel base page is showing.
    void DeviceData(const HidDeviceRef& dev, quint8 reportId, std::span<const uint8_t> data) override;
    void HandleWheelBaseReport(const HidDeviceRef& dev, quint8 reportId, int dataOffset,
                               std::span<const uint8_t> data);
    void DecodeWheelBaseResponse(uint8_t dataType, std::span<const uint8_t> payload);

    // The interface that takes commands: read/write access and 64-byte output reports.
    static bool IsCommandInterface(const HidDevice& dev);

signals:
    void ConnectionChanged(bool connected);
    // The first connection while Startup is set: the owner selects the stored profile and loads it.
    void FirstConnection();
    void FirmwareVersionChanged(const QString& version);
    // A profile load has read all three records: the controls now hold them and are written back.
    void ApplyRequested();
    void HardwareSaveRunningChanged(bool running);
    // The filter limit moved because the wheel base reported or took a force-feedback frequency
    // (not when it goes: the limit then falls back to the strictest without a signal).
    void FilterLimitChanged(int limit);
    void RestartingChanged(bool restarting);

    void WheelBaseConfigReceived(const dravo::TWheelBaseConfig& config);
    void UserEffectConfigReceived(const dravo::TUserEffectConfig& config);
    void MotorConfigReceived(const dravo::TMotorConfig& config);
    void JoystickConfigReceived(const dravo::TJoystickConfig& config);
    void GeneralConfigReceived(const dravo::TGeneralConfig& config);
    void EncoderReportReceived(const dravo::TEncoderReport& report);
    void PWMReportReceived(const dravo::TPWMReport& report);
    void CalculatedDataReceived(const dravo::TCalculatedData& data);
    void BiquadReportReceived(const dravo::TBiquadReport& report);
    void FFBReportReceived(const dravo::TFFBReport& report);
    void JoystickReportReceived(const dravo::TJoystickReport& report);

private:
    void SetHardwareSaveRunning(bool running);
    void SetRestarting(bool restarting);
    void RestartAfterSave();
    // One record written to the link's slot under its data type and object.
    template <typename Record>
    void SendRecord(const Record& record, const QString& identifier);
    void SendMotion(uint8_t code, const QString& identifier, std::function<void()> onSent = {});
    void EndProfileLoad();
    void Disconnected();
    void SetFfbFrequency(int hz);
    template <typename Record>
    void LogRecord(const char* tag, const Record& record);
    // Decodes one record, hands it on through `received` and, with a tag, to the record log.
    template <typename Record>
    void Deliver(std::span<const uint8_t> payload, void (WheelBaseLink::*received)(const Record&), const char* logTag);

    HidDeviceRef current_;
    HidDeviceRef data_;
    bool found_ = false;
    NameValueList loading_;
    QString firmware_ = QStringLiteral("0.0.0.0");
    bool startup_ = true;
    AppLogger* recordLog_ = nullptr;
    bool logRecords_ = false;
    bool saveDelayElapsed_ = false;
    bool saveStartedSinceStart_ = false;
    bool hardwareSaveRunning_ = false;
    int reportedFfbFreq_ = 0;
    bool refreshProfileOnReconnect_ = true;
    bool restartPending_ = false;
    QTimer timerSaveDelay_;
    QTimer timerSaveTimeout_;
    bool restarting_ = false;
    QTimer timerRestartBound_;
};

}  // namespace dravo
