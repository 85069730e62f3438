/*
 * Queues HID commands to a device and reports how they went through the Status and SysLog signals.
 * Send pads the command into one output report and hands it to the controller's write, whose
 * callback later logs the result and runs onSent or onFailed. Recv builds a read command and marks
 * its request id "1" in requestQ_ once the write succeeded. SendAckCommand sends an
 * acknowledgement in the current slot and marks the id "0".
 */
#include "device/device_link.h"

#include <algorithm>

namespace dravo {

using namespace protocol;

bool DeviceLink::Send(const HidDeviceRef& dev, std::span<const uint8_t> cmdBytes, const QString& rqType, uint8_t len,
                      bool Silent, std::function<void()> onSent, std::function<void()> onFailed) {
    if (!dev) {
        emit Status(kLogError, QStringLiteral("Failed to send data to device"));
        return false;
    }
    if (!dev->HasReadWriteAccess()) {
        emit SysLog(kLogError, QLatin1Char('[') + rqType + QLatin1Char(']') + dev->ProductName() +
                                   QStringLiteral(" is not accessible"));
        emit Status(kLogError, QLatin1Char('[') + rqType + QStringLiteral("]Device not accessible"));
        return false;
    }
    // One output report as long as the device's output reports: the command, then zeros.
    QByteArray report(std::max<int>(dev->OutputReportLength(), len), '\0');
    // The report is at least len bytes long, so copying at most len bytes never overruns it. For
    // example, with an output length of 64, len 8 and 10 command bytes, the first 8 bytes are
    // copied and the other 56 stay zero.
    const auto n = std::min<size_t>(len, cmdBytes.size());
    std::copy_n(cmdBytes.begin(), n, report.begin());
    hid_.Write(dev, report, this,
               [this, rqType, len, Silent, onSent = std::move(onSent), onFailed = std::move(onFailed)](bool ok) {
                   if (!ok) {
                       // A write the device did not take is reported, never shown as sent.
                       emit Status(kLogError,
                                   QLatin1Char('[') + rqType + QStringLiteral("]Failed to send data to device"));
                       if (onFailed) onFailed();
                       return;
                   }
                   if (!Silent)
                       emit Status(kLogInfo, QLatin1Char('[') + rqType + QStringLiteral("]Data successfully sent (") +
                                                 QString::number(len) + QStringLiteral(") bytes"));
                   if (onSent) onSent();
               });
    // True means only that the write was queued; the outcome arrives later through the callbacks.
    return true;
}

void DeviceLink::Recv(const HidDeviceRef& dev, uint8_t profile, uint8_t reqTyp, uint8_t reqObj, uint8_t reqID,
                      const QString& identifier, bool Silent, std::function<void()> onFailed) {
    // A missing device is ignored silently here, before Send could log it.
    if (!dev) return;
    const CommandBytes c = BuildCommand(profile, CmdRead, reqTyp, reqID, reqObj);
    const bool queued = Send(dev, c.bytes, identifier, c.length, Silent,
                             [this, reqID] { requestQ_.SetValue(reqID, QStringLiteral("1")); }, onFailed);
    // Send does not run onFailed when it refuses to queue, so Recv runs it here.
    if (!queued && onFailed) onFailed();
}

void DeviceLink::SendAckCommand(const HidDeviceRef& dev, uint8_t requestId) {
    // The current slot stands in the profile position, and CmdAck fills the type and object
    // positions.
    const CommandBytes c = BuildCommand(slot_, CmdAck, CmdAck, requestId, CmdAck);
    Send(dev, c.bytes, AckIdentifier(requestId), c.length, false);
    // The id is marked "0" as soon as the acknowledgement is queued, without waiting for the write
    // result.
    requestQ_.SetValue(requestId, QStringLiteral("0"));
}

QString DeviceLink::AckIdentifier(uint8_t requestId) {
    // For example, requestId 10 gives "Ack-0x0A": arg pads it to "0a" and toUpper makes it "0A".
    return QStringLiteral("Ack-0x") + QStringLiteral("%1").arg(requestId, 2, 16, QLatin1Char('0')).toUpper();
}

}  // namespace dravo
