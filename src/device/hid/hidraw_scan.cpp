/*
 * Holds the device-independent decisions of the hidraw backend. DiffScan indexes the new scan by
 * id and keeps the first of repeated ids. It marks each known device unchanged when SameDevice
 * matches its scan entry and removed otherwise, then walks the scan again to list every other id
 * once as arrived. SplitInputReport separates the id byte only for numbered reports.
 * AccessProblemMessage names the device and the problem, and AccessFix appends instructions that
 * depend on whether and how the udev rule is installed.
 */
#include "device/hid/hidraw_scan.h"

#include <QHash>
#include <QSet>

#include "common/install_layout.h"
#include "device/protocol.h"

namespace dravo {

bool SameDevice(const HidDeviceInfo& a, const HidDeviceInfo& b) {
    return a.id == b.id && a.vendorId == b.vendorId && a.productId == b.productId &&
           a.productName == b.productName && a.readWrite == b.readWrite && a.accessible == b.accessible &&
           a.outputReportLength == b.outputReportLength && a.inputReportLength == b.inputReportLength;
}

ScanChanges DiffScan(const std::vector<HidDeviceInfo>& known, const std::vector<HidDeviceInfo>& scanned) {
    // The pointers point into scanned, which outlives this map for the whole call.
    QHash<QString, const HidDeviceInfo*> now;
    for (const auto& info : scanned)
        if (!now.contains(info.id)) now.insert(info.id, &info);  // the first of repeated ids counts

    ScanChanges changes;
    QSet<QString> unchanged;
    for (const auto& before : known) {
        const auto it = now.constFind(before.id);
        // A changed device is listed as removed and, since it is not marked unchanged, arrives
        // again below. Example: hidraw3 known with readWrite true and scanned with readWrite false
        // ends up in both lists.
        if (it != now.cend() && SameDevice(before, **it))
            unchanged.insert(before.id);
        else
            changes.removed.append(before.id);
    }
    QSet<QString> reported;
    for (const auto& info : scanned) {
        // reported keeps a repeated id from arriving twice, and now.value gives the first entry of
        // that id, as DiffScan promises.
        if (unchanged.contains(info.id) || reported.contains(info.id)) continue;
        reported.insert(info.id);
        changes.arrived.push_back(*now.value(info.id));
    }
    return changes;
}

std::optional<InputReport> SplitInputReport(std::span<const uint8_t> raw, bool numbered) {
    InputReport report;
    if (numbered) {
        // Only a numbered report needs a byte; an empty unnumbered report yields id 0 with empty
        // data.
        if (raw.empty()) return std::nullopt;
        report.reportId = raw[0];
        raw = raw.subspan(1);
    }
    report.data = QByteArray(reinterpret_cast<const char*>(raw.data()), static_cast<qsizetype>(raw.size()));
    return report;
}

namespace {
// The fix for a permission problem: where the udev rule is and what to do with it.
QString AccessFix(const QString& installedRule) {
    const QString reload = QStringLiteral("run \"sudo udevadm control --reload-rules && sudo udevadm trigger\"");
    // There are three variants: no installed rule names the one in the source tree; a rule that
    // UdevReadsRule accepts needs only a reload and the seat hint; an installed rule it does not
    // accept must first be copied.
    if (installedRule.isEmpty())
        return QStringLiteral(" To fix it, install the udev rule %1 (%2) into /etc/udev/rules.d, %3 and re-plug the device.")
            .arg(QString::fromLatin1(kUdevRuleName), QString::fromLatin1(kUdevRuleInSources), reload);
    if (UdevReadsRule(installedRule))
        return QStringLiteral(
                   " The udev rule %1 is installed. To fix it, %2, re-plug the device and use the program in "
                   "the session at the computer's own seat (the rule gives access to the user logged in there).")
            .arg(installedRule, reload);
    return QStringLiteral(" To fix it, copy the udev rule %1 into /etc/udev/rules.d, %2 and re-plug the device.")
        .arg(installedRule, reload);
}
}  // namespace

QString AccessProblemMessage(const HidDeviceInfo& info) { return AccessProblemMessage(info, InstalledUdevRule()); }

QString AccessProblemMessage(const HidDeviceInfo& info, const QString& installedRule) {
    // Devices of any other vendor never get a message.
    if (info.vendorId != protocol::kVendorId) return {};
    const QString name = info.productName.isEmpty() ? QStringLiteral("HID device") : info.productName;
    // The ids are printed as four lowercase hex digits with zero padding. Example: productId 0x42
    // becomes "0042".
    const QString who = QStringLiteral("\"%1\" (%2:%3, %4)")
                            .arg(name)
                            .arg(info.vendorId, 4, 16, QLatin1Char('0'))
                            .arg(info.productId, 4, 16, QLatin1Char('0'))
                            .arg(info.id);
    QString what;
    // Read-only access is a problem only when the device has output reports; with
    // outputReportLength 0 the result is empty.
    if (!info.accessible)
        what = QStringLiteral("Permission problem: %1 is present but cannot be opened.").arg(who);
    else if (!info.readWrite && info.outputReportLength > 0)
        what = QStringLiteral("Permission problem: %1 can be read but not written, so it cannot be configured.")
                   .arg(who);
    else
        return {};
    return what + AccessFix(installedRule);
}

}  // namespace dravo
