#pragma once
// The command line's own devices: a HID backend and the device set the main window builds too
// (core/device_set.h: the controller, the wheel base and shifter links behind a device router, the
// profile controller) on the settings file, wired as the main window wires them
// (app/form_profiles.cpp), with the Base page's records kept as values (profiles/base_settings.h)
// instead of controls. Unlike the window it does not load the
// stored profile when the wheel base connects: it reads the selected profile's records, as the
// window does on a later connection, so a command changes only what it names.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "cli/answer_counter.h"
#include "cli/command_context.h"
#include "cli/command_prompts.h"
#include "core/device_set.h"
#include "device/hid_backend.h"
#include "device/wheelbase_link.h"
#include "settings/oskel_config.h"

namespace dravo {

namespace cli {

// The devices to use, as the options chose them.
struct DeviceChoice {
    bool simulate = false;  // an in-process wheel base and shifter
    QString simulatedStore;  // where the simulated wheel base keeps its saved slots (none: empty)
    QString socketPath;     // devices served on a local socket (docs/device-socket.md)
};

struct Devices {
    std::unique_ptr<HidBackend> backend;
    // True once the backend has reported every device present at its start; none: the discovery
    // wait alone decides.
    std::function<bool()> discovered;
};

// The backend main.cpp of the window would use for the same options: the simulated devices, the
// device socket or the USB devices (hidapi), with the way to tell that discovery is complete.
Devices MakeDevices(const DeviceChoice& choice);

struct SessionOptions {
    QString settingsFile;  // the window program's settings file
    QString profilesDir;   // its custom profiles
    QString logsDir;       // its log files (only named, in the connection check)
    WheelBaseLink::Timing timing;
};

class DeviceSession : public QObject, public CommandContext {
    Q_OBJECT
public:
    DeviceSession(Devices devices, SessionOptions options, QObject* parent = nullptr);
    ~DeviceSession() override;

    HidController& Hid() override { return set_->Hid(); }
    WheelBaseLink& WheelBase() override { return set_->WheelBase(); }
    ShifterLink& Shifters() override { return set_->Shifters(); }
    ProfileController& Profiles() override { return set_->Profiles(); }
    CommandPrompts& Prompts() override { return prompts_; }

    void StartDevices() override;
    bool DevicesDiscovered() override;
    bool WheelBaseReady() override;
    int Answers(uint8_t requestId) override { return answers_->Count(requestId); }

    std::optional<profiles::ProfileRecords> ShownRecords(QString* error) override;
    void ShowRecords(const profiles::ProfileRecords& records) override;
    int FilterLimit() override;

    QString SettingsFile() override { return options_.settingsFile; }
    QString LogsDir() override { return options_.logsDir; }

signals:
    // Every line the links, the router and the profile controller log (level as in log_level.h).
    void Log(int level, const QString& line);

private:
    void ConnectLog();
    void ConnectPage();

    SessionOptions options_;
    std::function<bool()> discovered_;
    TOskelConfig config_;
    CommandPrompts prompts_;
    // The HID controller, the router, the links and the profile controller (core/device_set.h).
    std::unique_ptr<DeviceSet> set_;
    std::unique_ptr<AnswerCounter> answers_;
    bool started_ = false;
    // The Base page's records, as the page would show them, and what has come since the wheel
    // base connected.
    profiles::ProfileRecords shown_;
    bool firmware_ = false;
    bool wheelBaseRecord_ = false;
    bool userEffectRecord_ = false;
    bool motor_ = false;
};

}  // namespace cli
}  // namespace dravo
