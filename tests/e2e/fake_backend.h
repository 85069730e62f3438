#pragma once
// A scripted HID backend for tests: devices appear and vanish on command, input reports are
// injected directly, and every output report written is kept.
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QTimer>

#include <functional>

#include "device/hid/hid_backend.h"
#include "device/protocol.h"

namespace dravo::test {

class FakeBackend : public HidBackend {
public:
    QMap<QString, HidDeviceInfo> present;
    QMap<QString, bool> opened;
    QList<QPair<QString, QByteArray>> writes;
    QList<HidDeviceInfo> atStart;  // announced by the first scan
    int enumerations = 0;
    bool refuseWrites = false;
    // Runs when the owner destroys the backend: what it saw, read before it is gone.
    std::function<void(const FakeBackend&)> onDestroyed;

    ~FakeBackend() override {
        if (onDestroyed) onDestroyed(*this);
    }

    void start() override {
        QTimer::singleShot(0, this, [this] {
            for (const auto& info : atStart) plug(info);
        });
    }
    void enumerate() override { ++enumerations; }
    bool open(const QString& id) override {
        if (!present.contains(id)) return false;
        opened[id] = true;
        return true;
    }
    void close(const QString& id) override { opened[id] = false; }
    bool write(const QString& id, const QByteArray& report) override {
        writes.append({id, report});
        return !refuseWrites;
    }

    void plug(const HidDeviceInfo& info) {
        present[info.id] = info;
        emit deviceArrived(info);
    }
    void unplug(const QString& id) {
        present.remove(id);
        emit deviceRemoved(id);
    }
    void input(const QString& id, quint8 reportId, const QByteArray& data) { emit inputReport(id, reportId, data); }
    // A response as the command interface delivers it: data type, request id, payload.
    void respond(const QString& id, quint8 dataType, quint8 requestId, const QByteArray& payload = {},
                 int dataOffset = 0) {
        QByteArray data(dataOffset, '\x7f');
        data.append(static_cast<char>(dataType));
        data.append(static_cast<char>(requestId));
        data.append(payload);
        data.resize(std::max<int>(data.size(), 63 + dataOffset));
        input(id, protocol::kResponseReportId, data);
    }
    QList<QByteArray> writesTo(const QString& id) const {
        QList<QByteArray> out;
        for (const auto& [dev, bytes] : writes)
            if (dev == id) out << bytes;
        return out;
    }

    static HidDeviceInfo WheelCommand(const QString& id = QStringLiteral("wheel-cmd")) {
        HidDeviceInfo i;
        i.id = id;
        i.vendorId = protocol::kVendorId;
        i.productId = protocol::kWheelBaseProductId;
        i.productName = QStringLiteral("Dravo Wheel Base");
        i.readWrite = true;
        i.outputReportLength = 64;
        i.inputReportLength = 64;
        return i;
    }
    static HidDeviceInfo WheelData(const QString& id = QStringLiteral("wheel-data")) {
        HidDeviceInfo i = WheelCommand(id);
        i.readWrite = false;
        i.outputReportLength = 0;
        i.inputReportLength = 65;
        return i;
    }
    static HidDeviceInfo Shifter(quint16 productId, const QString& name, const QString& id) {
        HidDeviceInfo i;
        i.id = id;
        i.vendorId = protocol::kVendorId;
        i.productId = productId;
        i.productName = name;
        i.readWrite = true;
        i.outputReportLength = 64;
        i.inputReportLength = 64;
        return i;
    }
};

}  // namespace dravo::test
