#pragma once
// What the wheel base and the shifter links share: writing commands through the HID controller,
// the pending-request list and the state the owner sets (slot, whether reports are wanted,
// sleeping, closing).
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <span>

#include "log/log_level.h"
#include "device/hid_controller.h"
#include "device/name_value_list.h"
#include "device/protocol.h"

namespace dravo {

class DeviceLink : public QObject {
    Q_OBJECT
public:
    explicit DeviceLink(HidController& hid, QObject* parent = nullptr) : QObject(parent), hid_(hid) {}

    // The device slot of the selected profile: acknowledgements, restarts and record writes use it.
    void SetSlot(uint8_t slot) { slot_ = slot; }
    uint8_t Slot() const { return slot_; }
    // Reports reach a device's intake only while they are wanted (one of its pages shows). A
    // wheel base link wants them from the start (the Base page shows first); a shifter link once
    // the owner says so.
    void SetReportsWanted(bool on) { reportsWanted_ = on; }
    bool ReportsWanted() const { return reportsWanted_; }
    virtual void SetSleeping(bool on) { sleeping_ = on; }
    virtual void SetClosing(bool on) { closing_ = on; }

    const NameValueList& RequestQ() const { return requestQ_; }

    // --- What the device router hands each link --------------------------------------------
    // True for a product id of this link's devices (the vendor is checked before).
    virtual bool Handles(quint16 productId) const = 0;
    // A device of this link's kind has arrived / gone.
    virtual void Arrival(const HidDeviceRef& dev) = 0;
    virtual void Unplug(const HidDeviceRef& dev) = 0;
    // One input report of any held device; a link looks only at its own device's reports.
    virtual void DeviceData(const HidDeviceRef& dev, quint8 reportId, std::span<const uint8_t> data) = 0;
    // Gives back every held device (shutdown).
    virtual void Release() = 0;

    // Queues one command for `dev`. False when it cannot even be queued (no device, no write
    // access), which is logged at once. Otherwise the result is logged once the device took the
    // command or refused it, and onSent or onFailed runs then, in the order commands were sent.
    bool Send(const HidDeviceRef& dev, std::span<const uint8_t> cmdBytes, const QString& rqType, uint8_t len,
              bool Silent, std::function<void()> onSent = {}, std::function<void()> onFailed = {});
    // Asks for a record: nothing without a device; the request id is pending once the device
    // took the command. onFailed runs when the write failed.
    void Recv(const HidDeviceRef& dev, uint8_t profile, uint8_t reqTyp, uint8_t reqObj, uint8_t reqID,
              const QString& identifier, bool Silent, std::function<void()> onFailed = {});
    // The acknowledgement of a response: the request id is no longer pending from here on.
    void SendAckCommand(const HidDeviceRef& dev, uint8_t requestId);

    // What a firmware version reads as while its device is not connected (the version itself
    // stays "0.0.0.0" then, as stored and sent).
    static QString NotConnectedText() { return QStringLiteral("Not connected"); }

    // The identifier of an acknowledgement: "Ack-0x" and the request id in two hex digits.
    static QString AckIdentifier(uint8_t requestId);

signals:
    // The status line (also shown in the log window and written to the log file).
    void Status(int level, const QString& msg);
    // The system log (shown in the log window and written to the log file).
    void SysLog(int level, const QString& msg);
    // A short notice in the screen's corner.
    void Notice(const QString& msg);

protected:
    HidController& hid_;
    NameValueList requestQ_;
    uint8_t slot_ = protocol::SlotProfile1;
    bool reportsWanted_ = false;
    bool sleeping_ = false;
    bool closing_ = false;
};

}  // namespace dravo
