#pragma once
// The shifter side of the device link: every connected shifter, the one the user chose, the
// configuration requests and the intake of the chosen shifter's reports. Shifters are told apart
// by the device they are, never by product id or name alone, so two of the same model can be
// plugged in, chosen and unplugged independently. It needs no window.
#include <QStringListModel>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

#include "device/device_link.h"
#include "device/response.h"
#include "shifter/shifter_records.h"

namespace dravo {

// What the shifter lamp shows: no shifter at all, shifters present but none chosen, or a chosen
// shifter that is plugged in.
enum class ShifterPresence { None, Present, Chosen };

class ShifterLink : public DeviceLink {
    Q_OBJECT
public:
    struct Timing {
        // The configuration request waits for the firmware answer at most this long.
        int firmwarePauseMs = 250;
        // The "[Shifter]" button line is written at most once in this period.
        qint64 buttonLinePeriodMs = 60000;
    };

    explicit ShifterLink(HidController& hid, QObject* parent = nullptr) : ShifterLink(hid, Timing{}, parent) {}
    ShifterLink(HidController& hid, Timing timing, QObject* parent = nullptr);
    void SetTiming(const Timing& timing) {
        timing_ = timing;
        firmwarePause_.setInterval(timing.firmwarePauseMs);
    }
    // Milliseconds of a monotonic clock; tests drive the once-a-minute line with their own.
    void SetClock(std::function<qint64()> msClock) { clock_ = std::move(msClock); }

    // The selector's entries: "Select Shifter", then one entry per registered shifter in the
    // order they arrived. The page shows this model; rows are edited in place, so the entry the
    // user chose stays chosen while other shifters come and go.
    QStringListModel* SelectorModel() { return &model_; }
    // The shifter of a selector row; none for row 0 and rows out of range.
    HidDeviceRef DeviceAt(int row) const;
    int Count() const { return static_cast<int>(entries_.size()); }
    // The row the user chose last (-1: none, or its shifter has gone).
    int SelectedRow() const { return selectedRow_; }
    // The selector row of a registered shifter; -1 when it is not registered.
    int RowOf(const HidDeviceRef& dev) const;
    const HidDeviceRef& CurrentShifter() const { return current_; }
    ShifterPresence Presence() const;
    // "0.0.0.0" until the chosen shifter told its version.
    const QString& FirmwareVersion() const { return firmware_; }
    // The version as the window shows it: "Not connected" while no chosen shifter is plugged in.
    QString FirmwareText() const { return Presence() == ShifterPresence::Chosen ? firmware_ : NotConnectedText(); }
    // A configuration read was sent and its answer has not been acknowledged yet.
    bool LoadPending() const { return loadPending_; }
    void SetCalibrating(bool on) { calibrating_ = on; }
    // The shifter generation (settings "Shifter"/"Version"), which selects the gear numbering.
    void SetShifterVersion(int version) { shifterVersion_ = version; }
    int ShifterVersion() const { return shifterVersion_; }
    bool Calibrating() const { return calibrating_; }

    // A device of the accepted vendor with a shifter's product id has arrived.
    bool Handles(quint16 productId) const override { return IsShifterProduct(productId); }
    void Arrival(const HidDeviceRef& dev) override;
    // A held shifter has gone.
    void Unplug(const HidDeviceRef& dev) override;
    // Removals and answers are not taken while the computer sleeps: on waking, the rows of
    // shifters that went meanwhile are dropped as their removal would have dropped them, and the
    // chosen shifter's read that is still unanswered is sent again.
    void SetSleeping(bool on) override;
    // The once-a-second look: a chosen shifter that is no longer plugged in is forgotten.
    void CheckConnection();
    // Gives back every held shifter (suspend, shutdown).
    void Release() override;
    // The user chose a selector row: its shifter becomes the current one and is read.
    void Select(int row);
    // Firmware version first; the configuration and the position are asked once the firmware
    // answer was handled or the short pause is over, whichever comes first. Answers true when a
    // shifter is chosen (the requests go out). The report selector goes back to its first entry.
    bool LoadShifterConfig(bool Silent);
    // Runs `action` right after the configuration and position requests of the load under way
    // have gone out, or at once when none is waiting. A load that is dropped (the shifter went,
    // another was chosen) drops the action with it.
    void AfterLoadRequests(std::function<void()> action);
    // A load the user asked for (page shown, Refresh): nothing during a calibration; the answer
    // is acknowledged when it comes.
    void Reload();
    // The configuration read a first-generation shifter needs after its reload.
    void ReloadAfterModeSwitch();
    // Writes the configuration, then acknowledges; "[SaveShifter]" and the record go to the log.
    void SendShifterConfig(const TShifterConfig& config);
    // Clears what the shifter has stored. onSent or onFailed runs once the write has ended (at
    // once, onFailed, when it could not even be queued).
    void SendFactoryReset(std::function<void()> onSent, std::function<void()> onFailed);
    void SendFactoryReset() { SendFactoryReset({}, {}); }
    void SendCalibrate();
    void SendCalibrationDone();
    void SendShifterReload();
    // The position stream on ("LoadShifterPos") and off (an acknowledgement).
    void RequestPosition();
    void Acknowledge();
    // Asks for the firmware version without a status line (the diagnose's data-in test).
    void RequestFirmwareSilently();
    // The once-a-minute "[Shifter]" line is timed from the first showing of the page.
    void StartStopwatch();

    // One input report of a held device; only the chosen shifter's are looked at, and only
    // while the Shifter page is showing.
    void DeviceData(const HidDeviceRef& dev, quint8 reportId, std::span<const uint8_t> data) override;
    void HandleShifterReport(const HidDeviceRef& dev, quint8 reportId, std::span<const uint8_t> data);

    // The shifter's key as the user sees it: product name, " [", product id in four hex digits, "]".
    static QString ShifterKey(const HidDevice& dev);
    // Which shifter it is, the same after a re-plug: vendor and product id in four hex digits,
    // then its serial number, or its path when it has none ("6699:7000:serial:A1",
    // "6699:7000:path:/dev/hidraw3").
    static QString DeviceIdentity(const HidDevice& dev);

signals:
    // A shifter is (true) or is no longer (false) chosen and plugged in.
    void ConnectionChanged(bool connected);
    // What the lamp shows may have changed (sent after every arrival, removal, choice and look
    // at the connection).
    void PresenceChanged(dravo::ShifterPresence presence);
    // A shifter was registered at this selector row (its arrival's notice has gone out).
    void ShifterRegistered(int row);
    // The selector goes back to "Select Shifter" (the chosen shifter has gone).
    void SelectionReset();
    void FirmwareVersionChanged(const QString& version);
    // The chosen shifter went while a calibration was running: the calibration must end.
    void CalibrationCanceled();
    void ShifterConfigReceived(const dravo::TShifterConfig& config);
    void PositionReceived(const dravo::TShifterPositionReport& position);
    // The button word of input report 1 (bit set = gear engaged).
    void ButtonsReceived(quint16 buttons);
    // Any firmware version answer (counted by the diagnose), before it is shown.
    void FirmwareAnswered();
    // The report selector goes back to "Select Report" without acting on it.
    void ReportSelectorReset();
    // A debug-level line for the application log.
    void DebugLine(const QString& line);
    // A line of the system log in a colour (0xRRGGBB), with its own time stamp.
    void ColouredLine(int level, const QString& msg, quint32 rgb);

private:
    struct Entry {
        HidDeviceRef device;
        QString text;
    };
    void RemoveRow(int row);
    // What a removal does: the shifter is no longer chosen, and its row goes.
    void Unregister(const HidDeviceRef& dev);
    // Unregisters every shifter that is no longer plugged in and, when given, has this key.
    void DropGone(const QString& key = {});
    QString EntryText(const HidDevice& dev) const;
    void ForgetCurrent();
    void ShowPresence() { emit PresenceChanged(Presence()); }
    void SendPlain(uint8_t code, const QString& identifier, std::function<void()> onSent = {},
                   std::function<void()> onFailed = {});
    void SendDeferredRequests();
    void FirmwareReceived(const TFirmwareVersion& version);
    void ButtonsArrived(const TShifter& shifter);

    HidDeviceRef current_;
    std::vector<Entry> entries_;  // selector row = index + 1
    QStringListModel model_;
    int selectedRow_ = -1;
    QString firmware_ = QStringLiteral("0.0.0.0");
    bool loadPending_ = false;
    bool calibrating_ = false;
    int shifterVersion_ = 2;
    Timing timing_;
    // The configuration and position requests waiting for the firmware answer.
    struct Deferred {
        HidDeviceRef device;
        bool silent = false;
        std::vector<std::function<void()>> then;  // after the requests
    };
    std::optional<Deferred> deferred_;
    QTimer firmwarePause_;
    std::function<qint64()> clock_;
    std::optional<qint64> stopwatchStart_;
};

}  // namespace dravo

Q_DECLARE_METATYPE(dravo::ShifterPresence)
