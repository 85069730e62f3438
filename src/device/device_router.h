#pragma once
// One list of device links: every device event of the HID controller (arrival, removal, input
// report) goes through here to the link whose devices it concerns, and sleep and closing are
// checked once, here, on the way. A new kind of device is one more link added where the router
// is built.
#include <QObject>
#include <QString>
#include <vector>

#include "device/hid_controller.h"

namespace dravo {

class DeviceLink;

class DeviceRouter : public QObject {
    Q_OBJECT
public:
    explicit DeviceRouter(HidController& hid, QObject* parent = nullptr);

    // Adds a link (not owned; it outlives the router's use of it). Links are asked in order.
    void Add(DeviceLink& link);
    const std::vector<DeviceLink*>& Links() const { return links_; }

    // Closing: nothing more is taken. Sleeping: removals and reports are ignored (an arrival is
    // still taken, so a device re-reported on waking comes back).
    void SetClosing(bool on) { closing_ = on; }
    void SetSleeping(bool on) { sleeping_ = on; }
    bool Closing() const { return closing_; }
    // True while an input report is being handled.
    bool Reading() const { return reading_; }

    void DeviceArrived(const HidDeviceRef& dev);
    void DeviceRemoved(const HidDeviceRef& dev);
    void DeviceData(const HidDeviceRef& dev, quint8 reportId, const QByteArray& data);
    // Every link gives back its devices.
    void ReleaseAll();

signals:
    // A line for the log (level as in log/log_level.h; `ui`: also in the log window).
    void Log(int level, const QString& msg, bool ui);

private:
    DeviceLink* LinkFor(const HidDevice& dev) const;

    std::vector<DeviceLink*> links_;
    bool closing_ = false;
    bool sleeping_ = false;
    bool reading_ = false;
};

}  // namespace dravo
