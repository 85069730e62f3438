#pragma once
// The decisions of the hidraw backend that need no device: what a new scan changed, how an
// input report splits into id and data, and what to tell the user about missing permissions.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "device/hid_backend.h"

namespace dravo {

// Devices of a new scan compared with the devices reported so far.
struct ScanChanges {
    QStringList removed;                 // ids to report gone, in the order they were known
    std::vector<HidDeviceInfo> arrived;  // devices to report new, in scan order
};

// True when both describe the same device as far as its users can tell: same id, identity,
// access and report lengths. A hidraw node number reused by another device, or a device whose
// permissions changed, is not the same device.
bool SameDevice(const HidDeviceInfo& a, const HidDeviceInfo& b);

// Ids missing from the scan are removed; ids new to it arrive; an id whose device changed (see
// SameDevice) is removed and arrives again. Of an id repeated in the scan, the first
// entry counts.
ScanChanges DiffScan(const std::vector<HidDeviceInfo>& known, const std::vector<HidDeviceInfo>& scanned);

struct InputReport {
    quint8 reportId = 0;
    QByteArray data;  // the bytes after the report id
};

// Splits one report as the device node delivers it. With numbered reports the first byte is the
// report id; without, the id is 0 and every byte is data. Nullopt for a numbered report without
// any byte, which carries nothing to deliver.
std::optional<InputReport> SplitInputReport(std::span<const uint8_t> raw, bool numbered);

// The message for a device of the accepted vendor that the user's permissions keep from working:
// one that cannot be opened at all, or one that has output reports but cannot be opened for
// writing. It names the device and gives the fix, which names the udev rule: the installed one when
// the program runs installed, the one in the source tree otherwise. Empty when there is nothing to
// report.
QString AccessProblemMessage(const HidDeviceInfo& info);
// The same for a program whose installed rule is installedRule (empty: it does not run installed).
QString AccessProblemMessage(const HidDeviceInfo& info, const QString& installedRule);

}  // namespace dravo
