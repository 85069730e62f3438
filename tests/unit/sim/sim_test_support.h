#pragma once
// Helpers of the simulator tests: an application object for the event loop, polling waits, a
// recorder of everything a backend reports, and command bytes as the program writes them.
#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QObject>
#include <QStringList>
#include <functional>
#include <optional>
#include <span>

#include "device/hid_backend.h"
#include "device/protocol.h"

namespace dravo::simtest {

inline void EnsureApp() {
    static int argc = 1;
    static char name[] = "dravo_unit_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);  // lives until the process ends
}

// Runs the event loop until pred() holds or timeoutMs passed; returns pred().
inline bool WaitUntil(const std::function<bool()>& pred, int timeoutMs = 5000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Runs the event loop for ms milliseconds.
inline void Spin(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

struct Input {
    QString id;
    quint8 reportId = 0;
    QByteArray data;
    bool operator==(const Input&) const = default;
};

struct Finished {
    QString id;
    quint64 ticket = 0;
    bool ok = false;
    bool operator==(const Finished&) const = default;
};

// Everything a backend reports, in order.
class Recorder : public QObject {
public:
    explicit Recorder(HidBackend* backend) {
        connect(backend, &HidBackend::deviceArrived, this, [this](const HidDeviceInfo& i) {
            arrivals.append(i);
            events.append(QStringLiteral("arrival ") + i.id);
        });
        connect(backend, &HidBackend::deviceRemoved, this, [this](const QString& id) {
            removals.append(id);
            events.append(QStringLiteral("removal ") + id);
        });
        connect(backend, &HidBackend::inputReport, this, [this](const QString& id, quint8 rid, const QByteArray& d) {
            inputs.append({id, rid, d});
            traffic.append(QStringLiteral("input %1 %2").arg(id).arg(rid));
        });
        connect(backend, &HidBackend::writeFinished, this, [this](const QString& id, quint64 ticket, bool ok) {
            finished.append({id, ticket, ok});
            traffic.append(QStringLiteral("finished %1 %2").arg(ticket).arg(ok ? "ok" : "failed"));
        });
        connect(backend, &HidBackend::problem, this, [this](const QString& m) { problems.append(m); });
    }

    // The result of the write with this ticket, once it came.
    std::optional<bool> result(quint64 ticket) const {
        for (const Finished& f : finished)
            if (f.ticket == ticket) return f.ok;
        return std::nullopt;
    }

    // Input reports of one device with one report id.
    QList<Input> of(const QString& id, quint8 reportId) const {
        QList<Input> out;
        for (const Input& i : inputs)
            if (i.id == id && i.reportId == reportId) out.append(i);
        return out;
    }
    // Responses (report id 65) of one device carrying a request id (data byte 1).
    QList<Input> responses(const QString& id, quint8 requestId) const {
        QList<Input> out;
        for (const Input& i : of(id, protocol::kResponseReportId))
            if (i.data.size() > 1 && quint8(i.data[1]) == requestId) out.append(i);
        return out;
    }

    QList<HidDeviceInfo> arrivals;
    QStringList removals;
    QStringList events;   // arrivals and removals
    QList<Input> inputs;
    QList<Finished> finished;
    QStringList traffic;  // input reports and write results, in the order they came
    QStringList problems;
};

// Queues a write with a ticket of its own and returns the ticket.
inline quint64 Send(HidBackend& backend, const QString& id, const QByteArray& report) {
    static quint64 next = 1;
    const quint64 ticket = next++;
    backend.write(id, report, ticket);
    return ticket;
}

// Writes and waits for the result: true when the device took the report.
inline bool WriteAndWait(HidBackend& backend, const Recorder& rec, const QString& id, const QByteArray& report) {
    const quint64 ticket = Send(backend, id, report);
    return WaitUntil([&] { return rec.result(ticket).has_value(); }) && *rec.result(ticket);
}

inline QByteArray Report(const protocol::CommandBytes& c, int length = 64) {
    QByteArray r(length, '\0');
    for (int i = 0; i < c.length && i < length; ++i) r[i] = static_cast<char>(c.bytes[i]);
    return r;
}

inline QByteArray CommandReport(uint8_t slot, uint8_t code, uint8_t dataType, uint8_t requestId, uint8_t object) {
    return Report(protocol::BuildCommand(slot, code, dataType, requestId, object));
}

template <class Record>
QByteArray Write(uint8_t slot, const Record& record, uint8_t dataType = Record::kDataType,
                 uint8_t object = Record::kObject) {
    const auto bytes = record.encode();
    return Report(protocol::BuildWrite(slot, dataType, object, bytes));
}

inline std::span<const uint8_t> Bytes(const QByteArray& a, int from = 0) {
    return std::span(reinterpret_cast<const uint8_t*>(a.constData()) + from, static_cast<size_t>(a.size() - from));
}

}  // namespace dravo::simtest
