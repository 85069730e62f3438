#pragma once
// dravoctl in process against simulated devices that outlive each run, as real ones outlive each
// start of the program: every run gets a backend of its own that passes everything through to
// one SimulatedBus the test owns, and the test reads what the devices took from that bus.
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include "cli/dravoctl.h"
#include "simulated_bus.h"
#include "unit/sim/sim_test_support.h"

namespace dravo::clitest {

// One run's view of the test's bus. Write tickets are kept apart from those of earlier runs, so
// a result that comes after its run has ended never finishes a write of the next.
class BusLink : public HidBackend {
public:
    explicit BusLink(sim::SimulatedBus& bus) : bus_(bus) {
        static quint64 runs = 0;
        base_ = ++runs << 32;
        connect(&bus, &HidBackend::deviceArrived, this, &HidBackend::deviceArrived);
        connect(&bus, &HidBackend::deviceRemoved, this, &HidBackend::deviceRemoved);
        connect(&bus, &HidBackend::inputReport, this, &HidBackend::inputReport);
        connect(&bus, &HidBackend::problem, this, &HidBackend::problem);
        connect(&bus, &HidBackend::writeFinished, this, [this](const QString& id, quint64 ticket, bool ok) {
            if (tickets_.remove(ticket)) emit writeFinished(id, ticket - base_, ok);
        });
    }
    void start() override {
        // The bus reports its devices once, at its first start; a later run hears them again.
        const QList<HidDeviceInfo> known = bus_.reportedDevices();
        bus_.start();
        for (const HidDeviceInfo& info : known) QTimer::singleShot(0, this, [this, info] { emit deviceArrived(info); });
    }
    void enumerate() override { bus_.enumerate(); }
    bool open(const QString& id) override { return bus_.open(id); }
    void close(const QString& id) override { bus_.close(id); }
    void write(const QString& id, const QByteArray& report, quint64 ticket) override {
        tickets_.insert(base_ + ticket);
        bus_.write(id, report, base_ + ticket);
    }

private:
    sim::SimulatedBus& bus_;
    quint64 base_ = 0;
    QSet<quint64> tickets_;
};

// True once every plugged device of the bus has been reported.
inline bool AllReported(const sim::SimulatedBus& bus) {
    int plugged = 0;
    for (const QString& id : bus.deviceIds())
        if (bus.isPlugged(id)) ++plugged;
    return bus.reportedDevices().size() >= plugged;
}

struct Outcome {
    int code = -1;
    QString out;
    QString err;
    QJsonObject json;  // standard output read as JSON, when it is
};

// The settings, profiles and logs in a temporary folder; the devices are `bus`.
inline cli::Environment TestEnvironment(const QTemporaryDir& dir, sim::SimulatedBus* bus) {
    cli::Environment env;
    env.settingsFile = dir.filePath(QStringLiteral("DravoWheelConfig.ini"));
    env.profilesDir = dir.filePath(QStringLiteral("profiles"));
    env.logsDir = dir.filePath(QStringLiteral("logs"));
    // No window listens there: the command runs on the devices itself.
    env.windowSocket = dir.filePath(QStringLiteral("no-window.sock"));
    env.run.answerTimeoutMs = 3000;
    env.run.discoveryTimeoutMs = 3000;
    if (bus) {
        env.makeDevices = [bus](const cli::DeviceChoice&) {
            cli::Devices d;
            d.backend = std::make_unique<BusLink>(*bus);
            d.discovered = [bus] { return AllReported(*bus); };
            return d;
        };
    }
    return env;
}

inline Outcome Run(const cli::Environment& env, const QStringList& args) {
    Outcome o;
    QTextStream out(&o.out);
    QTextStream err(&o.err);
    o.code = cli::RunDravoctl(args, env, out, err);
    out.flush();
    err.flush();
    const QJsonDocument doc = QJsonDocument::fromJson(o.out.toUtf8());
    if (doc.isObject()) o.json = doc.object();
    return o;
}

}  // namespace dravo::clitest
