#pragma once
// The connection check: every Dravo HID interface the program knows, its device node and whether
// this user can open it, whether the udev rule is installed and udev runs, the firmware versions,
// and, for each problem found, what to do about it, in plain words.
//
// The check takes every fact through ConnectionProbe, so it runs the same over the real system
// and over stand-in devices and a folder of stand-in rules.
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "common/install_layout.h"
#include "device/hid_backend.h"
#include "device/node_access.h"

namespace dravo {

struct ConnectionProbe {
    // Every HID interface the program's HID backend knows now (of any vendor).
    std::function<std::vector<HidDeviceInfo>()> devices;
    // True when something (a file, a socket, a folder) is at `path`.
    std::function<bool(const QString& path)> exists;
    // How far this user may open the device node at `path`.
    std::function<NodeAccess(const QString& path)> access;
    // The udev rule folders, highest precedence first: a file in an earlier folder hides a file
    // of the same name in a later one.
    QStringList ruleFolders = UdevRuleFolders();
    // Present while udev runs.
    QString udevControl = QStringLiteral("/run/udev/control");
    // Firmware versions as the links know them ("0.0.0.0" or empty: none received).
    QString wheelBaseFirmware;
    QString shifterFirmware;

    // The real system: files through the file system, access by opening the node (and closing
    // it at once). The devices come from `devices`.
    static ConnectionProbe System(std::function<std::vector<HidDeviceInfo>()> devices);
};

enum class ConnectionProblem { NoDevice, NoAccess, RuleMissing, UdevNotRunning };

// One Dravo HID interface as the check found it.
struct DeviceFinding {
    HidDeviceInfo info;
    QString role;      // "wheel base, command interface", "shifter", ...
    QString node;      // the device node (/dev/hidrawN); empty for a simulated or virtual device
    NodeAccess access = NodeAccess::None;
    bool needsWrite = false;  // the program writes to it (it has output reports)
    bool usable() const { return access == NodeAccess::ReadWrite || (access == NodeAccess::ReadOnly && !needsWrite); }
};

struct ConnectionReport {
    struct Problem {
        ConnectionProblem kind;
        QString what;  // what is wrong
        QString fix;   // what to do about it
    };

    std::vector<DeviceFinding> devices;
    QString ruleFile;     // the rule file that names the vendor id; empty when none does
    QString maskedRule;   // a file that hides the program's rule (empty, or a link to /dev/null)
    QStringList ruleFolders;
    bool udevRunning = false;
    QString udevControl;
    QString wheelBaseFirmware;  // empty: none received
    QString shifterFirmware;
    std::vector<Problem> problems;

    bool AllFine() const { return problems.empty(); }
    bool Has(ConnectionProblem kind) const;
    // The whole report in plain words, one fact a line, the problems and their fixes last.
    QString Text() const;
};

// The lines that head a connection report, each ending in a line break, then an empty line: when
// it was made (UTC), the program's name and version and Qt's, the system and its kernel, the
// settings file and the logs folder. The report's Text() follows them.
QString ConnectionReportHeader(const QString& programName, const QString& settingsFile, const QString& logsDir);

class ConnectionCheck {
public:
    explicit ConnectionCheck(ConnectionProbe probe) : probe_(std::move(probe)) {}
    ConnectionReport Run() const;

private:
    void FindRule(ConnectionReport& report) const;
    ConnectionProbe probe_;
};

}  // namespace dravo
