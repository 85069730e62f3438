#pragma once
// A scripted HID backend for tests: devices appear and vanish on command, input reports are
// injected directly, and every output report written is kept. Writes finish from the event loop
// (ok unless refuseWrites); with holdWrites they stay unfinished until releaseWrites().
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QTimer>
#include <functional>
#include <utility>

#include "device/hid_backend.h"
#include "device/protocol.h"

namespace dravo::test {

// The wheel base's command interface as the fake backend names it.
inline constexpr auto kCmd = "wheel-cmd";

class FakeBackend : public HidBackend {
public:
    QMap<QString, HidDeviceInfo> present;
    QMap<QString, bool> opened;
    QList<QPair<QString, QByteArray>> writes;
    QList<HidDeviceInfo> atStart;  // announced by the first scan
    int enumerations = 0;
    bool refuseWrites = false;  // writes finish with ok false
    bool holdWrites = false;    // writes stay unfinished until releaseWrites()
    // Told of every close, also while the backend is being destroyed with its window.
    std::function<void(const QString&)> onClose;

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
    void close(const QString& id) override {
        opened[id] = false;
        if (onClose) onClose(id);
    }
    void write(const QString& id, const QByteArray& report, quint64 ticket) override {
        writes.append({id, report});
        // Behind writes still held, so that every write finishes in order.
        if (holdWrites || !held_.isEmpty())
            held_.append({id, ticket});
        else
            finishLater(id, ticket, !refuseWrites);
    }
    // Finishes the held writes, in order, from the event loop (ok unless refuseWrites by then).
    void releaseWrites() {
        holdWrites = false;
        const auto held = std::exchange(held_, {});
        for (const auto& [id, ticket] : held) finishLater(id, ticket, !refuseWrites);
    }
    int heldWrites() const { return static_cast<int>(held_.size()); }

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

private:
    void finishLater(const QString& id, quint64 ticket, bool ok) {
        QTimer::singleShot(0, this, [this, id, ticket, ok] { emit writeFinished(id, ticket, ok); });
    }

    QList<QPair<QString, quint64>> held_;
};

}  // namespace dravo::test
