#include "device/hid/hidapi_backend.h"

#include <QTimer>
#include <algorithm>
#include <functional>
#include <mutex>

#include "device/hid/hidraw_reader.h"
#include "device/hid/hidraw_scan.h"
#include "device/hid/hidraw_writer.h"
#include "device/hid/report_descriptor.h"
#include "device/hid/udev_monitor.h"
#include "device/protocol.h"

namespace dravo {
namespace {

// The operating system's largest HID report; a smaller read buffer would cut reports silently.
constexpr size_t kReadBufferSize = 16384;

}  // namespace

// Keeps what the reader thread reads behind the result of the write in progress: a report read
// while a write runs may answer it, so it reaches the owner thread after that write's
// writeFinished. The reader never waits for the write; it only leaves its posts here.
struct HidapiBackend::Gate {
    std::mutex mutex;
    bool writing = false;
    std::vector<std::function<void()>> held;  // posts of the reader, in the order read

    // Reader thread: posts now, or once the write in progress has been reported.
    void pass(std::function<void()> post) {
        const std::lock_guard lock(mutex);
        if (writing)
            held.push_back(std::move(post));
        else
            post();
    }
    // Writer thread, before the report goes to the device.
    void beginWrite() {
        const std::lock_guard lock(mutex);
        writing = true;
    }
    // Writer thread, after the write: its result first, then what was read meanwhile.
    void endWrite(const std::function<void()>& postResult) {
        const std::lock_guard lock(mutex);
        postResult();
        for (const auto& post : held) post();
        held.clear();
        writing = false;
    }
};

HidapiBackend::HidapiBackend(QObject* parent)
    : HidapiBackend(std::make_unique<LinuxHidrawSystem>(), Options{}, parent) {}

HidapiBackend::HidapiBackend(std::unique_ptr<HidrawSystem> system, Options options, QObject* parent)
    : HidBackend(parent), system_(std::move(system)), options_(options) {
    qRegisterMetaType<dravo::HidDeviceInfo>();
    debounce_ = new QTimer(this);
    debounce_->setSingleShot(true);
    debounce_->setInterval(options_.debounceMs);
    connect(debounce_, &QTimer::timeout, this, &HidapiBackend::enumerate);
}

HidapiBackend::~HidapiBackend() {
    // The scan thread, the readers and the writers use this object and the system until they
    // end; stop them all before anything else goes. Whatever they posted is dropped with it.
    if (scanThread_.joinable()) scanThread_.join();
    while (!open_.empty()) closeDevice(open_.begin()->first);
}

void HidapiBackend::start() {
    if (started_) return;
    started_ = true;
    if (options_.watchUdev) {
        monitor_ = new UdevMonitor(this);
        if (monitor_->isActive()) {
            connect(monitor_, &UdevMonitor::nodeChanged, this, &HidapiBackend::scheduleScan);
        } else {
            delete monitor_;
            monitor_ = nullptr;
        }
    }
    if (!monitor_) {
        poll_ = new QTimer(this);
        poll_->setInterval(options_.pollIntervalMs);
        connect(poll_, &QTimer::timeout, this, &HidapiBackend::enumerate);
        poll_->start();
    }
    QTimer::singleShot(0, this, &HidapiBackend::enumerate);
}

void HidapiBackend::scheduleScan() { debounce_->start(); }

HidapiBackend::Known* HidapiBackend::findKnown(const QString& id) {
    const auto it = std::find_if(known_.begin(), known_.end(), [&](const Known& k) { return k.info.id == id; });
    return it == known_.end() ? nullptr : &*it;
}

HidapiBackend::Known HidapiBackend::Describe(HidrawSystem& system, const HidrawNode& node) {
    Known known;
    known.info.id = node.path;
    known.info.vendorId = node.vendorId;
    known.info.productId = node.productId;
    known.info.productName = node.productName;
    known.info.serialNumber = node.serialNumber;
    if (node.vendorId != protocol::kVendorId) return known;

    const NodeAccess access = system.probeAccess(node.path);
    known.info.readWrite = access == NodeAccess::ReadWrite;
    known.info.accessible = access != NodeAccess::None;
    const std::vector<uint8_t> descriptor = system.reportDescriptor(node.path);
    if (const auto lengths = ParseReportDescriptor(descriptor)) {
        known.info.inputReportLength = lengths->input;
        known.info.outputReportLength = lengths->output;
        known.numbered = lengths->numbered;
    }
    return known;
}

std::vector<HidapiBackend::Known> HidapiBackend::Scan(HidrawSystem& system, const std::vector<Known>& known) {
    std::vector<Known> scanned;
    for (const HidrawNode& node : system.listNodes()) {
        const auto before = std::find_if(known.begin(), known.end(), [&](const Known& k) { return k.info.id == node.path; });
        // A device already known keeps its description, unless it is one of ours that could not
        // be written: its permissions may have been fixed since.
        const bool reuse = before != known.end() && before->info.vendorId == node.vendorId &&
                           before->info.productId == node.productId && before->info.productName == node.productName &&
                           (before->info.readWrite || node.vendorId != protocol::kVendorId);
        scanned.push_back(reuse ? *before : Describe(system, node));
    }
    return scanned;
}

void HidapiBackend::enumerate() {
    // Asked for while a scan runs (also by a handler of the signals of applyScan): it runs once
    // that one is reported.
    if (scanning_) {
        rescanWanted_ = true;
        return;
    }
    scanning_ = true;
    if (scanThread_.joinable()) scanThread_.join();  // ended already: its result was applied
    scanThread_ = std::thread([this, known = known_] {
        const std::vector<Known> scanned = Scan(*system_, known);
        QMetaObject::invokeMethod(this, [this, scanned] { applyScan(scanned); }, Qt::QueuedConnection);
    });
}

void HidapiBackend::applyScan(const std::vector<Known>& scanned) {
    std::vector<HidDeviceInfo> knownInfos, scannedInfos;
    for (const auto& k : known_) knownInfos.push_back(k.info);
    for (const auto& s : scanned) scannedInfos.push_back(s.info);
    const ScanChanges changes = DiffScan(knownInfos, scannedInfos);

    // Settle the state first, so that handlers of the signals see it complete.
    for (const QString& id : changes.removed) {
        closeDevice(id);
        std::erase_if(known_, [&](const Known& k) { return k.info.id == id; });
    }
    for (const HidDeviceInfo& info : changes.arrived) {
        const auto it = std::find_if(scanned.begin(), scanned.end(), [&](const Known& s) { return s.info.id == info.id; });
        known_.push_back(*it);
    }

    for (const QString& id : changes.removed) emit deviceRemoved(id);
    for (const HidDeviceInfo& info : changes.arrived) {
        emit deviceArrived(info);
        const QString message = AccessProblemMessage(info);
        if (!message.isEmpty()) emit problem(message);
    }

    scanning_ = false;
    ++scansReported_;
    if (rescanWanted_) {
        rescanWanted_ = false;
        enumerate();
    }
}

bool HidapiBackend::open(const QString& id) {
    const Known* known = findKnown(id);
    if (!known) return false;
    if (open_.count(id)) return true;

    bool readWrite = false;
    const int fd = system_->openNode(id, readWrite);
    if (fd < 0) return false;

    const quint64 serial = nextSerial_++;
    const bool numbered = known->numbered;
    auto gate = std::make_shared<Gate>();
    auto onReport = [this, id, serial, numbered, gate](std::span<const uint8_t> raw) {
        if (auto report = SplitInputReport(raw, numbered)) {
            gate->pass([this, id, serial, r = std::move(*report)] {
                QMetaObject::invokeMethod(
                    this, [this, id, serial, r] { deliver(id, serial, r.reportId, r.data); }, Qt::QueuedConnection);
            });
        }
    };
    auto onEnd = [this, id, serial, gate](int) {
        gate->pass([this, id, serial] {
            QMetaObject::invokeMethod(this, [this, id, serial] { readerEnded(id, serial); }, Qt::QueuedConnection);
        });
    };

    OpenDevice& device = open_[id];
    device.fd = fd;
    device.serial = serial;
    device.gate = gate;
    if (readWrite) {
        HidrawSystem* system = system_.get();
        auto write = [system, fd, gate](const QByteArray& report) {
            if (report.isEmpty()) return false;
            gate->beginWrite();
            const ssize_t written =
                system->writeNode(fd, reinterpret_cast<const uint8_t*>(report.constData()), static_cast<size_t>(report.size()));
            return written == report.size();
        };
        auto finish = [this, id, gate](quint64 ticket, bool ok) {
            gate->endWrite([&] { postFinished(id, ticket, ok); });
        };
        device.writer = std::make_unique<HidrawWriter>(std::move(write), std::move(finish));
    }
    device.reader = std::make_unique<HidrawReader>(fd, kReadBufferSize, std::move(onReport), std::move(onEnd));
    return true;
}

void HidapiBackend::close(const QString& id) { closeDevice(id); }

void HidapiBackend::closeDevice(const QString& id) {
    const auto it = open_.find(id);
    if (it == open_.end()) return;
    OpenDevice& device = it->second;
    // No further write starts; one in progress may still take until the system gives up on it.
    if (device.writer) device.writer->requestStop();
    device.reader->stop();
    std::vector<quint64> unwritten;
    if (device.writer) unwritten = device.writer->stop();
    system_->closeNode(device.fd);
    open_.erase(it);
    // After the result of the write that was in progress, which the writer has posted already.
    for (const quint64 ticket : unwritten) postFinished(id, ticket, false);
}

void HidapiBackend::write(const QString& id, const QByteArray& report, quint64 ticket) {
    const auto it = open_.find(id);
    if (it == open_.end() || !it->second.writer) {
        postFinished(id, ticket, false);
        return;
    }
    it->second.writer->enqueue(report, ticket);
}

void HidapiBackend::postFinished(const QString& id, quint64 ticket, bool ok) {
    QMetaObject::invokeMethod(this, [this, id, ticket, ok] { emit writeFinished(id, ticket, ok); }, Qt::QueuedConnection);
}

void HidapiBackend::deliver(const QString& id, quint64 serial, quint8 reportId, const QByteArray& data) {
    const auto it = open_.find(id);
    if (it == open_.end() || it->second.serial != serial) return;  // closed since the report was read
    emit inputReport(id, reportId, data);
}

void HidapiBackend::readerEnded(const QString& id, quint64 serial) {
    const auto it = open_.find(id);
    if (it == open_.end() || it->second.serial != serial) return;
    // The node failed (usually: the device went). Forget it now; if it is still there, the next
    // scan reports it again and it can be taken afresh.
    closeDevice(id);
    std::erase_if(known_, [&](const Known& k) { return k.info.id == id; });
    emit deviceRemoved(id);
    scheduleScan();
}

}  // namespace dravo
