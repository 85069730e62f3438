/*
 * Passes the HidController's device events on to the registered DeviceLinks. Arrivals and removals
 * go to the first link whose Handles accepts the product id, and only for devices of kVendorId.
 * Input reports go to every link. std::exceptions thrown by a link are caught and logged as
 * errors, so they do not escape from the signal handlers.
 */
#include "device/device_router.h"

#include <QLoggingCategory>
#include <exception>
#include <span>

#include "device/device_link.h"
#include "device/protocol.h"
#include "log/log_level.h"

// Because the default level is QtWarningMsg, the qCDebug line further down prints only when
// logging rules enable it.
Q_LOGGING_CATEGORY(lcDevices, "dravo.devices", QtWarningMsg)

namespace dravo {

DeviceRouter::DeviceRouter(HidController& hid, QObject* parent) : QObject(parent) {
    connect(&hid, &HidController::Arrival, this, &DeviceRouter::DeviceArrived);
    connect(&hid, &HidController::DeviceUnplug, this, &DeviceRouter::DeviceRemoved);
    connect(&hid, &HidController::DeviceData, this, &DeviceRouter::DeviceData);
    // Controller problems are logged as errors and also shown in the log window.
    connect(&hid, &HidController::Problem, this, [this](const QString& msg) { emit Log(kLogError, msg, true); });
}

void DeviceRouter::Add(DeviceLink& link) { links_.push_back(&link); }

DeviceLink* DeviceRouter::LinkFor(const HidDevice& dev) const {
    if (dev.VendorID() != protocol::kVendorId) return nullptr;
    // Links are tried in the order they were added, and the first match wins.
    for (DeviceLink* link : links_)
        if (link->Handles(static_cast<quint16>(dev.ProductID()))) return link;
    return nullptr;
}

void DeviceRouter::DeviceArrived(const HidDeviceRef& dev) {
    if (!dev || closing_) return;
    // This debug line is written for every arrival, before the vendor is checked.
    qCDebug(lcDevices).noquote() << QString::number(dev->VendorID()) + dev->ProductName();
    if (dev->VendorID() != protocol::kVendorId) return;
    emit Log(kLogInfo, QStringLiteral("Arrival of ") + dev->ProductName(), true);
    try {
        // An accepted vendor whose product no link handles is only logged.
        if (DeviceLink* link = LinkFor(*dev)) link->Arrival(dev);
    } catch (const std::exception& e) {
        emit Log(kLogError, QString::fromUtf8(e.what()), true);
    }
}

void DeviceRouter::DeviceRemoved(const HidDeviceRef& dev) {
    // Unlike arrivals, removals are dropped while sleeping.
    if (closing_ || sleeping_ || !dev) return;
    emit Log(kLogInfo, QStringLiteral("Removal of ") + dev->ProductName(), true);
    try {
        if (DeviceLink* link = LinkFor(*dev)) link->Unplug(dev);
    } catch (const std::exception& e) {
        emit Log(kLogError, QString::fromUtf8(e.what()), true);
    }
}

void DeviceRouter::DeviceData(const HidDeviceRef& dev, quint8 reportId, const QByteArray& data) {
    if (closing_ || sleeping_ || !dev) return;
    // reading_ stays true while the links handle the report, and it is cleared again after a
    // caught exception.
    reading_ = true;
    try {
        // The span views the QByteArray's bytes without copying them, so a link must copy any data
        // it keeps after this call.
        const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(data.constData()),
                                             static_cast<size_t>(data.size()));
        // Each link looks only at its own device's reports.
        for (DeviceLink* link : links_) link->DeviceData(dev, reportId, bytes);
    } catch (const std::exception& e) {
        emit Log(kLogError, QString::fromUtf8(e.what()), true);
    }
    reading_ = false;
}

void DeviceRouter::ReleaseAll() {
    for (DeviceLink* link : links_) link->Release();
}

}  // namespace dravo
