/*
 * Gathers facts about Dravo HID devices and udev through a ConnectionProbe and turns them into a
 * ConnectionReport of findings, plus problems with fixes. Run copies the probe's settings and
 * keeps only devices of the Dravo vendor id, giving each a role and an access level. It then calls
 * FindRule to locate the rule file, tests for udev's control path, and adds problems in a fixed
 * order: no device, no access, rule missing, udev not running. Text renders the report,
 * ConnectionReportHeader writes the lines that go before it, and System builds a probe over the
 * real file system.
 */
#include "device/connection_check.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSysInfo>
#include <algorithm>
#include <cerrno>

#include "app_version.h"
#include "common/functions.h"
#include "device/protocol.h"
#include "device/response.h"  // IsShifterProduct

namespace dravo {

namespace {

// Hex4's text in lower case, the form used in the vendor-id pattern, the lsusb command and the
// report.
QString Hex4Lower(quint16 v) { return Hex4(v).toLower(); }

QString VendorHex() { return Hex4Lower(protocol::kVendorId); }

QString RoleOf(const HidDeviceInfo& info) {
    // A wheel-base interface with output reports is the one commands are written to; one without
    // them is the data interface.
    if (info.productId == protocol::kWheelBaseProductId)
        return info.outputReportLength > 0 ? QStringLiteral("wheel base, command interface")
                                           : QStringLiteral("wheel base, data interface");
    if (IsShifterProduct(info.productId)) return QStringLiteral("shifter");
    return QStringLiteral("other Dravo device");
}

QString AccessText(const DeviceFinding& d) {
    switch (d.access) {
    case NodeAccess::ReadWrite:
        return QStringLiteral("read and write - OK");
    case NodeAccess::ReadOnly:
        return d.needsWrite ? QStringLiteral("read only - the program cannot configure it")
                            : QStringLiteral("read only - OK (the program only reads it)");
    case NodeAccess::None:
        break;
    }
    return QStringLiteral("none - this user cannot open it");
}

// A firmware version as received, or empty when none was ("0.0.0.0" until one arrives).
QString Received(const QString& version) {
    return version.isEmpty() || version == QLatin1String("0.0.0.0") ? QString() : version;
}

// True when a line of the rule text that is not a comment names the vendor id.
bool NamesVendor(const QByteArray& text) {
    // The lookarounds stop the vendor hex from matching inside a longer run of hex digits. The
    // option also accepts the id in upper case. The expression is static, so it is built once.
    static const QRegularExpression vendor(QStringLiteral("(?<![0-9a-f])%1(?![0-9a-f])").arg(VendorHex()),
                                           QRegularExpression::CaseInsensitiveOption);
    for (const QByteArray& raw : text.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        // Lines that start with '#' after trimming are skipped, so a commented-out rule does not
        // count as installed.
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        if (vendor.match(line).hasMatch()) return true;
    }
    return false;
}

// The rule file's text; empty for anything but a readable regular file (a link to /dev/null,
// the usual way to switch a rule off, reads as empty).
QByteArray RuleText(const QString& path) {
    const QFileInfo fi(path);
    // QFileInfo follows links, and /dev/null is a character device, not a regular file. Such a
    // link therefore yields no text and never names the vendor.
    if (!fi.isFile()) return {};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    // Reads at most 1 MiB.
    return f.read(1 << 20);  // a rule file is a few lines; more is not a rule file
}

NodeAccess OpenAccess(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // Read-write is tried first, then read-only, and the first open that succeeds decides. None is
    // returned when neither opens.
    for (const int flags : {O_RDWR, O_RDONLY}) {
        int fd;
        do {
            // O_NONBLOCK keeps the open from waiting on the device, and O_NOCTTY keeps a node from
            // becoming the controlling terminal. An open interrupted by a signal is retried.
            fd = ::open(name.constData(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0) {
            ::close(fd);
            return flags == O_RDWR ? NodeAccess::ReadWrite : NodeAccess::ReadOnly;
        }
    }
    return NodeAccess::None;
}

// Printed in the fixes: reloads the rules, then replays device events so nodes already present get
// the new rule.
const QString kReload = QStringLiteral("sudo udevadm control --reload-rules && sudo udevadm trigger");

}  // namespace

// Only exists and access are set here; ruleFolders and udevControl keep the defaults from the
// struct.
ConnectionProbe ConnectionProbe::System(std::function<std::vector<HidDeviceInfo>()> devices) {
    ConnectionProbe p;
    p.devices = std::move(devices);
    p.exists = [](const QString& path) { return QFileInfo::exists(path); };
    p.access = OpenAccess;
    return p;
}

// The time is taken when this is called, in UTC, so the header dates the moment the report was
// written.
QString ConnectionReportHeader(const QString& programName, const QString& settingsFile, const QString& logsDir) {
    QStringList head;
    head << QStringLiteral("Dravo connection check, %1")
                .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'")));
    head << QStringLiteral("Program: %1 %2, Qt %3")
                .arg(programName, QStringLiteral(DRAVO_VERSION_STRING), QString::fromLatin1(qVersion()));
    head << QStringLiteral("System: %1, kernel %2").arg(QSysInfo::prettyProductName(), QSysInfo::kernelVersion());
    head << QStringLiteral("Settings file: %1").arg(QDir::toNativeSeparators(settingsFile));
    head << QStringLiteral("Logs folder: %1").arg(QDir::toNativeSeparators(logsDir));
    return head.join(QLatin1Char('\n')) + QStringLiteral("\n\n");
}

bool ConnectionReport::Has(ConnectionProblem kind) const {
    // False for a report with no problems.
    return std::any_of(problems.begin(), problems.end(), [kind](const Problem& p) { return p.kind == kind; });
}

void ConnectionCheck::FindRule(ConnectionReport& report) const {
    // The files udev reads: each name once, from the first folder that has it.
    QMap<QString, QString> effective;  // file name -> path, sorted by name like udev reads them
    // Folders come in precedence order, so for a name found twice the later folder's file is never
    // entered.
    for (const QString& folder : probe_.ruleFolders) {
        const QDir dir(folder);
        const QStringList names = dir.entryList({QStringLiteral("*.rules")},
                                                QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
        for (const QString& name : names)
            if (!effective.contains(name)) effective.insert(name, dir.filePath(name));
    }
    // The map iterates in name order, so ruleFile becomes the first file by name that names the
    // vendor.
    for (auto it = effective.cbegin(); it != effective.cend(); ++it) {
        const bool names = NamesVendor(RuleText(it.value()));
        if (names && report.ruleFile.isEmpty()) report.ruleFile = it.value();
        // Only a file carrying the program's own rule name is reported as masking, and only when
        // it does not name the vendor, for example an empty file.
        if (!names && it.key() == QLatin1String(kUdevRuleName)) report.maskedRule = it.value();
    }
}

ConnectionReport ConnectionCheck::Run() const {
    ConnectionReport r;
    r.ruleFolders = probe_.ruleFolders;
    r.udevControl = probe_.udevControl;
    r.wheelBaseFirmware = Received(probe_.wheelBaseFirmware);
    r.shifterFirmware = Received(probe_.shifterFirmware);

    // A probe without a devices function yields an empty list, which leads to NoDevice below.
    const std::vector<HidDeviceInfo> all = probe_.devices ? probe_.devices() : std::vector<HidDeviceInfo>{};
    for (const HidDeviceInfo& info : all) {
        // Interfaces of other vendors are dropped; every later step sees only Dravo devices.
        if (info.vendorId != protocol::kVendorId) continue;
        DeviceFinding d;
        d.info = info;
        d.role = RoleOf(info);
        // The same test RoleOf uses: output reports mean the program writes to this interface.
        d.needsWrite = info.outputReportLength > 0;
        // Real nodes are opened through the probe; a probe without an access function counts as no
        // access.
        if (info.id.startsWith(QLatin1String("/dev/"))) {
            d.node = info.id;
            d.access = probe_.access ? probe_.access(info.id) : NodeAccess::None;
        } else {
            // Simulated or virtual: the backend's own word is all there is.
            d.access = !info.accessible ? NodeAccess::None
                       : info.readWrite ? NodeAccess::ReadWrite
                                        : NodeAccess::ReadOnly;
        }
        r.devices.push_back(d);
    }
    FindRule(r);
    // udev counts as running only when an exists function is set and reports the control path
    // present.
    r.udevRunning = probe_.exists && probe_.exists(probe_.udevControl);

    // Computed once; it picks the NoAccess fix and decides RuleMissing.
    const bool ruleMissing = r.ruleFile.isEmpty();
    if (r.devices.empty()) {
        r.problems.push_back(
            {ConnectionProblem::NoDevice, QStringLiteral("No Dravo device (USB vendor %1) was found.").arg(VendorHex()),
             QStringLiteral("Plug the wheel base and the shifter in with a USB data cable (not a charging-only "
                            "one), switch the wheel base's power on and try another USB port, without a hub. "
                            "\"lsusb -d %1:\" lists the device once the computer sees it. In a virtual machine "
                            "or a container, pass the USB device through to it.")
                 .arg(VendorHex())});
    }

    QStringList blocked;
    QString blockedNode;  // the first blocked device node, for the example command
    for (const DeviceFinding& d : r.devices) {
        // A read-only interface that needsWrite does not mark as usable is skipped, so the data
        // interface with read access is not reported.
        if (d.usable()) continue;
        if (blockedNode.isEmpty()) blockedNode = d.node;
        const QString where = d.node.isEmpty() ? d.info.id : d.node;
        blocked << (d.access == NodeAccess::None
                        ? QStringLiteral("%1 (%2) cannot be opened by this user.").arg(where, d.role)
                        : QStringLiteral("%1 (%2) can be read but not written, so it cannot be configured.")
                              .arg(where, d.role));
    }
    if (!blocked.isEmpty()) {
        QString fix;
        // The fix is chosen in order: udev not running first, since no rule can help then; then a
        // missing rule; otherwise the rule is present but not applied. When every blocked device
        // is virtual, blockedNode stays empty and the command shows /dev/hidrawN.
        if (!r.udevRunning)
            fix = QStringLiteral("udev is not running, so no rule can grant access (see below). Until it runs, "
                                 "give this user access by hand, for example \"sudo setfacl -m u:$USER:rw %1\"; "
                                 "this lasts until the device is plugged in again.")
                      .arg(blockedNode.isEmpty() ? QStringLiteral("/dev/hidrawN") : blockedNode);
        else if (ruleMissing)
            fix = QStringLiteral("Install the udev rule (see below), then unplug the device and plug it in again.");
        else
            fix = QStringLiteral("The rule is installed but has not been applied to the device: run \"%1\" and "
                                 "plug the device in again. The rule gives access to the user logged in at the "
                                 "computer itself (not over SSH); if it still fails, log out and in again.")
                      .arg(kReload);
        // All blocked devices become one NoAccess problem, however many there are.
        r.problems.push_back({ConnectionProblem::NoAccess, blocked.join(QLatin1Char(' ')), fix});
    }

    if (ruleMissing) {
        QString what = QStringLiteral("The udev rule is not installed: no rule file in %1 names the vendor id %2.")
                           .arg(r.ruleFolders.join(QStringLiteral(", ")), VendorHex());
        // maskedRule is set only while no rule names the vendor, so this appears only with
        // RuleMissing.
        if (!r.maskedRule.isEmpty())
            what += QStringLiteral(" %1 is empty or a link to /dev/null, which switches the rule off.").arg(r.maskedRule);
        QString fix = QStringLiteral(
            "Install the program's package (it puts %1 in place), or copy the rule from the source tree: "
            "\"sudo cp %2 /etc/udev/rules.d/\". Then run \"%3\" and plug the device in again.")
                          .arg(QLatin1String(kUdevRuleName), QLatin1String(kUdevRuleInSources), kReload);
        // A masking file makes installing pointless, so its removal replaces the install fix.
        if (!r.maskedRule.isEmpty())
            fix = QStringLiteral("Remove %1 (\"sudo rm %1\"), then run \"%2\" and plug the device in again.")
                      .arg(r.maskedRule, kReload);
        r.problems.push_back({ConnectionProblem::RuleMissing, what, fix});
    }

    // Reported even when every device is usable, because devices plugged in later may get no node.
    if (!r.udevRunning) {
        r.problems.push_back(
            {ConnectionProblem::UdevNotRunning,
             QStringLiteral("udev is not running (%1 is missing), so udev rules have no effect and devices "
                            "plugged in now may not get their device nodes.")
                 .arg(r.udevControl),
             QStringLiteral("On a normal desktop start it with \"sudo systemctl start systemd-udevd\". In a "
                            "container, udev runs on the host: install the rule there, or give the container "
                            "the device with the access it needs.")});
    }
    return r;
}

QString ConnectionReport::Text() const {
    QStringList out;
    out << QStringLiteral("Devices (USB vendor %1):").arg(VendorHex());
    if (devices.empty()) out << QStringLiteral("  none found");
    // Devices are numbered from 1 in the order the probe listed them.
    int n = 0;
    for (const DeviceFinding& d : devices) {
        const QString name = d.info.productName.isEmpty() ? QStringLiteral("(no name)") : d.info.productName;
        out << QStringLiteral("  %1. %2, %3 (%4:%5)")
                   .arg(++n)
                   .arg(name, d.role, Hex4Lower(d.info.vendorId), Hex4Lower(d.info.productId));
        out << QStringLiteral("     Device node: %1")
                   .arg(d.node.isEmpty() ? QStringLiteral("none (simulated or virtual device \"%1\")").arg(d.info.id)
                                         : d.node);
        out << QStringLiteral("     Access: %1").arg(AccessText(d));
    }
    out << QString();
    out << (ruleFile.isEmpty() ? QStringLiteral("udev rule: not installed") : QStringLiteral("udev rule: installed (%1)").arg(ruleFile));
    out << (udevRunning ? QStringLiteral("udev: running") : QStringLiteral("udev: not running (%1 is missing)").arg(udevControl));
    out << QString();
    // Whether a wheel base or a shifter is present decides how a missing firmware version reads.
    const bool wheelBase = std::any_of(devices.begin(), devices.end(),
                                       [](const DeviceFinding& d) { return d.info.productId == protocol::kWheelBaseProductId; });
    const bool shifter = std::any_of(devices.begin(), devices.end(), [](const DeviceFinding& d) { return IsShifterProduct(d.info.productId); });
    auto firmware = [](const QString& version, bool present, const QString& what) {
        if (!version.isEmpty()) return version;
        return present ? QStringLiteral("not received yet (the program asks for it once it has taken the %1)").arg(what)
                       : QStringLiteral("unknown (no %1 found)").arg(what);
    };
    out << QStringLiteral("Firmware:");
    out << QStringLiteral("  Wheel base: %1").arg(firmware(wheelBaseFirmware, wheelBase, QStringLiteral("wheel base")));
    out << QStringLiteral("  Shifter: %1").arg(firmware(shifterFirmware, shifter, QStringLiteral("shifter")));
    out << QString();
    if (problems.empty()) {
        out << QStringLiteral("Result: all fine. Nothing to do.");
    } else {
        // One problem reads "1 problem"; for three, "3 problems".
        out << (problems.size() == 1 ? QStringLiteral("Result: 1 problem found.")
                                     : QStringLiteral("Result: %1 problems found.").arg(problems.size()));
        int i = 0;
        for (const Problem& p : problems) {
            out << QString();
            out << QStringLiteral("%1. %2").arg(++i).arg(p.what);
            out << QStringLiteral("   What to do: %1").arg(p.fix);
        }
    }
    // The text ends in a line break, like the header, so the two can be joined directly.
    return out.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

}  // namespace dravo
