/*
 * Provides an in-process HID backend whose devices are simulated firmwares. A wheel base appears
 * as two device entries sharing one WheelBaseModel, and a shifter as one. Every event the bus
 * emits (arrivals, removals, input reports and write results) is pushed onto queue_ and emitted by
 * flush, which runs from the event loop, not inside the call that caused it. Writes pass optional
 * stalling, are logged and reported done, then go to the firmware. Firmware output goes through
 * onReport's fault filters to deliver. Per-device generation and writeEpoch counters let delayed
 * timers notice that the device was unplugged or closed since.
 */
#include "simulated_bus.h"

#include <QTimer>
#include <algorithm>

#include "device/protocol.h"
#include "shifter_model.h"
#include "sim_firmware.h"
#include "wheelbase_model.h"

namespace dravo::sim {

namespace proto = dravo::protocol;

namespace {

QString DefaultShifterName(quint16 productId) {
    switch (productId) {
    case 0x7001: return QStringLiteral("Dravo Sequential Shifter");
    case 0x7002: return QStringLiteral("Dravo Shifter Pro");
    default: return QStringLiteral("Dravo H-Shifter");
    }
}

}  // namespace

// The device info travels in signals, so it needs a registered meta type for queued connections.
SimulatedBus::SimulatedBus(QObject* parent) : HidBackend(parent) { qRegisterMetaType<dravo::HidDeviceInfo>(); }

SimulatedBus::~SimulatedBus() = default;

WheelBaseIds SimulatedBus::addWheelBase() {
    // Interface 0 takes commands and is writable; interface 1 only sends input. Both entries share
    // the model, and their ids carry the same running number.
    auto* model = new WheelBaseModel(this);
    attach(model);
    const int n = ++wheelBases_;
    HidDeviceInfo cmd;
    cmd.id = QStringLiteral("sim-wheelbase-%1-cmd").arg(n);
    cmd.vendorId = proto::kVendorId;
    cmd.productId = proto::kWheelBaseProductId;
    cmd.productName = QStringLiteral("Dravo Wheel Base");
    cmd.readWrite = true;
    cmd.outputReportLength = kWheelBaseReportLength;
    cmd.inputReportLength = kWheelBaseReportLength;
    HidDeviceInfo data = cmd;
    data.id = QStringLiteral("sim-wheelbase-%1-data").arg(n);
    data.readWrite = false;
    data.outputReportLength = 0;
    data.inputReportLength = kDataInterfaceInputLength;
    return {addDevice(cmd, model, 0), addDevice(data, model, 1)};
}

QString SimulatedBus::addShifter(quint16 productId, const QString& productName, const QString& serialNumber) {
    auto* model = new ShifterModel(productId, this);
    attach(model);
    HidDeviceInfo info;
    info.id = QStringLiteral("sim-shifter-%1").arg(++shifters_);
    info.vendorId = proto::kVendorId;
    info.productId = productId;
    info.productName = productName.isEmpty() ? DefaultShifterName(productId) : productName;
    info.serialNumber = serialNumber;
    info.readWrite = true;
    info.outputReportLength = kShifterReportLength;
    info.inputReportLength = kShifterReportLength;
    return addDevice(info, model, 0);
}

// A new firmware starts at the bus's current rate. The lambdas bind the firmware pointer so
// onReport and onRestart can find the matching device entries.
void SimulatedBus::attach(Firmware* firmware) {
    firmwares_.append(firmware);
    firmware->setRate(rate_);
    connect(firmware, &Firmware::reportOut, this,
            [this, firmware](int iface, quint8 reportId, const QByteArray& data, bool answer) {
                onReport(firmware, iface, reportId, data, answer);
            });
    connect(firmware, &Firmware::restartRequested, this, [this, firmware](int delayMs) { onRestart(firmware, delayMs); });
}

QString SimulatedBus::addDevice(HidDeviceInfo info, Firmware* firmware, int interfaceIndex) {
    Device d;
    d.info = info;
    d.firmware = firmware;
    d.interfaceIndex = interfaceIndex;
    devices_.insert(info.id, d);
    order_.append(info.id);
    // order_ keeps insertion order, which announcing, interfacesOf and onReport all walk. Once
    // started, a new device is announced immediately.
    if (started_) announce(devices_[info.id]);
    return info.id;
}

QStringList SimulatedBus::deviceIds() const { return order_; }

std::optional<HidDeviceInfo> SimulatedBus::info(const QString& id) const {
    const auto it = devices_.constFind(id);
    if (it == devices_.constEnd()) return std::nullopt;
    return it->info;
}

WheelBaseModel* SimulatedBus::wheelBase(const QString& id) const {
    const auto it = devices_.constFind(id);
    return it == devices_.constEnd() ? nullptr : qobject_cast<WheelBaseModel*>(it->firmware);
}

ShifterModel* SimulatedBus::shifter(const QString& id) const {
    const auto it = devices_.constFind(id);
    return it == devices_.constEnd() ? nullptr : qobject_cast<ShifterModel*>(it->firmware);
}

QStringList SimulatedBus::interfacesOf(const QString& id) const {
    const auto it = devices_.constFind(id);
    if (it == devices_.constEnd()) return {};
    QStringList ids;
    // Collects every id sharing this firmware, including id itself, in the order they were added.
    for (const QString& other : order_) {
        if (devices_.constFind(other)->firmware == it->firmware) ids.append(other);
    }
    return ids;
}

void SimulatedBus::plug(const QString& id) {
    auto it = devices_.find(id);
    if (it == devices_.end() || it->plugged) return;
    it->plugged = true;
    // The firmware boots when its first interface shows up again.
    const auto siblings = interfacesOf(id);
    // Example: plugging a wheel base's command then data interface powers the firmware on for the
    // first only, because the second finds its sibling already plugged.
    const bool firstUp = std::none_of(siblings.begin(), siblings.end(),
                                      [this, &id](const QString& s) { return s != id && devices_[s].plugged; });
    if (firstUp) it->firmware->powerOn();
    if (started_) announce(*it);
}

void SimulatedBus::unplug(const QString& id) {
    auto it = devices_.find(id);
    if (it == devices_.end() || !it->plugged) return;
    it->plugged = false;
    it->open = false;
    // Bumping the generation makes any delayed answer for this device drop out in deliver; stalled
    // writes fail through dropStalled.
    ++it->generation;
    dropStalled(*it);
    // Reports still waiting for delivery are lost with the device.
    std::erase_if(queue_, [&id](const Pending& p) { return p.kind == Kind::Input && p.id == id; });
    // A device never announced has no arrival to withdraw and needs no removal.
    if (!it->announced) return;
    it->announced = false;
    // An arrival nobody has seen yet is simply taken back; otherwise the removal follows it.
    const auto arrival = std::find_if(queue_.begin(), queue_.end(),
                                      [&id](const Pending& p) { return p.kind == Kind::Arrival && p.id == id; });
    if (arrival != queue_.end()) queue_.erase(arrival);
    else enqueue({Kind::Removal, id, 0, {}});
}

void SimulatedBus::plugDevice(const QString& id) {
    for (const QString& s : interfacesOf(id)) plug(s);
}

void SimulatedBus::unplugDevice(const QString& id) {
    for (const QString& s : interfacesOf(id)) unplug(s);
}

bool SimulatedBus::isPlugged(const QString& id) const {
    const auto it = devices_.constFind(id);
    return it != devices_.constEnd() && it->plugged;
}

bool SimulatedBus::isOpen(const QString& id) const {
    const auto it = devices_.constFind(id);
    return it != devices_.constEnd() && it->open;
}

QList<HidDeviceInfo> SimulatedBus::reportedDevices() const {
    QList<HidDeviceInfo> out;
    for (const QString& id : order_) {
        const Device& d = *devices_.constFind(id);
        // Only devices whose arrival was emitted and not followed by a removal are listed.
        if (d.reported) out.append(d.info);
    }
    return out;
}

void SimulatedBus::setFaults(const QString& id, const SimFaults& faults) {
    auto it = devices_.find(id);
    if (it == devices_.end()) return;
    it->faults = faults;
    // Each call reloads the drop counter from dropAnswers, so it restarts the count of answers to
    // lose.
    it->answersToDrop = faults.dropAnswers;
    if (auto* s = qobject_cast<ShifterModel*>(it->firmware)) s->setIncompatibleFirmware(faults.incompatibleFirmware);
}

SimFaults SimulatedBus::faults(const QString& id) const { return devices_.value(id).faults; }

void SimulatedBus::setRate(int hz) {
    rate_ = std::clamp(hz, 0, 1000);
    for (Firmware* f : firmwares_) f->setRate(rate_);
}

QList<QByteArray> SimulatedBus::outputReports(const QString& id) const { return devices_.value(id).outputs; }

QList<quint8> SimulatedBus::acknowledgements(const QString& id) const { return devices_.value(id).acks; }

QList<QByteArray> SimulatedBus::commands(const QString& id, quint8 code) const {
    QList<QByteArray> out;
    for (const QByteArray& r : outputReports(id))
        if (r.size() > 3 && static_cast<quint8>(r[3]) == code) out << r;
    return out;
}

void SimulatedBus::clearLogs() {
    for (Device& d : devices_) {
        d.outputs.clear();
        d.acks.clear();
    }
}

void SimulatedBus::start() {
    // Before start nothing is announced; start then announces every plugged device in add order.
    if (started_) return;
    started_ = true;
    for (const QString& id : order_) {
        Device& d = devices_[id];
        if (d.plugged) announce(d);
    }
}

void SimulatedBus::enumerate() {
    if (!started_) return;
    for (const QString& id : order_) {
        Device& d = devices_[id];
        // Picks up plugged devices whose announcement was withdrawn, for example after an unplug
        // and replug before start.
        if (d.plugged && !d.announced) announce(d);
    }
}

void SimulatedBus::announce(Device& d) {
    if (d.announced) return;
    d.announced = true;
    // Writability is recomputed on each arrival, so a readOnly fault set while unplugged takes
    // effect at the next plug-in.
    d.info.readWrite = d.interfaceIndex == 0 && !d.faults.readOnly && d.info.outputReportLength > 0;
    enqueue({Kind::Arrival, d.info.id, 0, {}});
}

bool SimulatedBus::open(const QString& id) {
    auto it = devices_.find(id);
    // Opening an already open device just succeeds again.
    if (it == devices_.end() || !it->plugged || !it->info.accessible) return false;
    it->open = true;
    return true;
}

void SimulatedBus::close(const QString& id) {
    auto it = devices_.find(id);
    if (it == devices_.end() || !it->open) return;
    it->open = false;
    dropStalled(*it);
    std::erase_if(queue_, [&id](const Pending& p) { return p.kind == Kind::Input && p.id == id; });
}

void SimulatedBus::write(const QString& id, const QByteArray& report, quint64 ticket) {
    auto it = devices_.find(id);
    // Failures are reported through the queue as a failed write, not by a return value.
    if (it == devices_.end() || !it->plugged || !it->open || !it->info.readWrite || report.isEmpty()) {
        finishWrite(id, ticket, false);
        return;
    }
    // Once a write is stalled, later ones line up behind it even if the stall fault has since been
    // cleared, keeping their order. Only the first in line starts a timer.
    if (it->faults.stallWritesMs > 0 || !it->stalled.empty()) {
        it->stalled.push_back({report, ticket});
        if (it->stalled.size() == 1) stallNext(id);
        return;
    }
    take(id, report, ticket);
}

void SimulatedBus::take(const QString& id, const QByteArray& report, quint64 ticket) {
    Device& d = devices_[id];
    d.outputs.append(report);
    if (const auto cmd = ParseCommand(report); cmd && cmd->code == proto::CmdAck) d.acks.append(cmd->requestId);
    // The success result is queued before the firmware runs, so it reaches listeners ahead of any
    // answer the command triggers.
    finishWrite(id, ticket, true);
    // The firmware may answer (queued behind the result) or restart (which unplugs this device)
    // in here; `d` is not used afterwards.
    d.firmware->receive(d.interfaceIndex, report);
}

void SimulatedBus::finishWrite(const QString& id, quint64 ticket, bool ok) {
    enqueue({Kind::WriteDone, id, 0, {}, ticket, ok});
}

void SimulatedBus::stallNext(const QString& id) {
    const Device& d = devices_[id];
    // unplug and close bump writeEpoch, so a timer started before them finds a mismatch and does
    // nothing.
    const quint64 epoch = d.writeEpoch;
    QTimer::singleShot(std::max(0, d.faults.stallWritesMs), this, [this, id, epoch] { takeStalled(id, epoch); });
}

void SimulatedBus::takeStalled(const QString& id, quint64 epoch) {
    const auto it = devices_.find(id);
    if (it == devices_.end() || it->writeEpoch != epoch || it->stalled.empty()) return;
    // One stalled write is taken per timer, so each waits stallWritesMs after the one before it.
    const Device::Write w = std::move(it->stalled.front());
    it->stalled.pop_front();
    take(id, w.report, w.ticket);
    // The firmware may have restarted the device, which dropped the rest.
    const auto again = devices_.find(id);
    if (again != devices_.end() && again->writeEpoch == epoch && !again->stalled.empty()) stallNext(id);
}

void SimulatedBus::dropStalled(Device& d) {
    ++d.writeEpoch;
    // Every waiting write finishes as failed, in queue order.
    for (const Device::Write& w : d.stalled) finishWrite(d.info.id, w.ticket, false);
    d.stalled.clear();
}

void SimulatedBus::onReport(Firmware* firmware, int iface, quint8 reportId, const QByteArray& data, bool answer) {
    // Only the first entry matching firmware and interface is considered. noAnswer drops every
    // answer, silent drops unasked traffic, the drop counter swallows the next N answers, and a
    // delay defers answers only.
    for (const QString& id : order_) {
        Device& d = devices_[id];
        if (d.firmware != firmware || d.interfaceIndex != iface) continue;
        if (!d.plugged || !d.open) return;
        if (answer && d.faults.noAnswer) return;
        if (!answer && d.faults.silent) return;
        if (answer && d.answersToDrop > 0) {
            --d.answersToDrop;
            return;
        }
        if (answer && d.faults.answerDelayMs > 0) {
            const quint64 generation = d.generation;
            QTimer::singleShot(d.faults.answerDelayMs, this,
                               [this, id, generation, reportId, data] { deliver(id, generation, reportId, data); });
            return;
        }
        deliver(id, d.generation, reportId, data);
        return;
    }
}

void SimulatedBus::deliver(const QString& id, quint64 generation, quint8 reportId, QByteArray data) {
    const auto it = devices_.constFind(id);
    // The generation check drops an answer delayed past an unplug, even if the device was plugged
    // and opened again.
    if (it == devices_.constEnd() || it->generation != generation || !it->plugged || !it->open) return;
    // A garbage fault adds a junk report with a random id and 0 to max(1, input length - 1) random
    // bytes ahead of the real one.
    if (it->faults.garbage) {
        const int maxData = std::max(1, it->info.inputReportLength - 1);
        QByteArray junk(static_cast<qsizetype>(random_.bounded(maxData + 1)), '\0');
        for (char& c : junk) c = static_cast<char>(random_.bounded(256));
        enqueue({Kind::Input, id, static_cast<quint8>(random_.bounded(256)), junk});
    }
    // data is a copy, so truncating it leaves the caller's report intact.
    if (it->faults.shortReports) data.truncate(std::max(0, it->faults.shortReportLength));
    enqueue({Kind::Input, id, reportId, data});
}

void SimulatedBus::onRestart(Firmware* firmware, int delayMs) {
    QStringList ids;
    for (const QString& id : order_) {
        if (devices_[id].firmware == firmware) ids.append(id);
    }
    if (ids.isEmpty()) return;
    // Unplugging the first id takes down every interface sharing the firmware. The timer later
    // plugs them all back, and the first plug powers the firmware on.
    unplugDevice(ids.first());
    QTimer::singleShot(std::max(0, delayMs), this, [this, ids] {
        for (const QString& id : ids) plug(id);
    });
}

void SimulatedBus::enqueue(Pending p) {
    queue_.push_back(std::move(p));
    // At most one flush is scheduled; events enqueued meanwhile join it.
    if (flushScheduled_) return;
    flushScheduled_ = true;
    QMetaObject::invokeMethod(this, &SimulatedBus::flush, Qt::QueuedConnection);
}

void SimulatedBus::flush() {
    flushScheduled_ = false;
    // Handlers may write (and so queue more reports) or unplug devices while this runs: take one
    // event at a time off the live queue.
    while (!queue_.empty()) {
        Pending p = std::move(queue_.front());
        queue_.pop_front();
        switch (p.kind) {
        case Kind::Arrival:
            // An arrival whose device was unplugged meanwhile is skipped. A removal is emitted
            // even if the id is no longer known.
            if (const auto it = devices_.find(p.id); it != devices_.end() && it->announced) {
                it->reported = true;
                emit deviceArrived(it->info);
            }
            break;
        case Kind::Removal:
            if (const auto it = devices_.find(p.id); it != devices_.end()) it->reported = false;
            emit deviceRemoved(p.id);
            break;
        case Kind::Input:
            emit inputReport(p.id, p.reportId, p.data);
            break;
        case Kind::WriteDone:
            emit writeFinished(p.id, p.ticket, p.ok);
            break;
        }
    }
}

}  // namespace dravo::sim
