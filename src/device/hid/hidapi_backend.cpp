#include "device/hid/hidapi_backend.h"

#include <unistd.h>

#include <QTimer>
#include <algorithm>
#include <cerrno>

#include "device/hid/hidraw_reader.h"
#include "device/hid/hidraw_scan.h"
#include "device/hid/report_descriptor.h"
#include "device/hid/udev_monitor.h"
#include "device/protocol.h"

namespace dravo {
namespace {

// The operating system's largest HID report; a smaller read buffer would cut reports silently.
constexpr size_t kReadBufferSize = 16384;

}  // namespace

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
    // Readers use this object until they are stopped; stop them all before anything else goes.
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

HidapiBackend::Known HidapiBackend::describe(const HidrawNode& node) {
    Known known;
    known.info.id = node.path;
    known.info.vendorId = node.vendorId;
    known.info.productId = node.productId;
    known.info.productName = node.productName;
    if (node.vendorId != protocol::kVendorId) return known;

    const NodeAccess access = system_->probeAccess(node.path);
    known.info.readWrite = access == NodeAccess::ReadWrite;
    known.info.accessible = access != NodeAccess::None;
    const std::vector<uint8_t> descriptor = system_->reportDescriptor(node.path);
    if (const auto lengths = ParseReportDescriptor(descriptor)) {
        known.info.inputReportLength = lengths->input;
        known.info.outputReportLength = lengths->output;
        known.numbered = lengths->numbered;
    }
    return known;
}

void HidapiBackend::enumerate() {
    // A handler of the signals below may ask for a scan; it runs once this one is reported.
    if (scanning_) {
        rescanWanted_ = true;
        return;
    }
    scanning_ = true;

    std::vector<Known> scanned;
    for (const HidrawNode& node : system_->listNodes()) {
        const Known* before = findKnown(node.path);
        // A device already known keeps its description, unless it is one of ours that could not
        // be written: its permissions may have been fixed since.
        const bool reuse = before && before->info.vendorId == node.vendorId &&
                           before->info.productId == node.productId && before->info.productName == node.productName &&
                           (before->info.readWrite || node.vendorId != protocol::kVendorId);
        scanned.push_back(reuse ? *before : describe(node));
    }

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
    if (rescanWanted_) {
        rescanWanted_ = false;
        QTimer::singleShot(0, this, &HidapiBackend::enumerate);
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
    auto onReport = [this, id, serial, numbered](std::span<const uint8_t> raw) {
        if (auto report = SplitInputReport(raw, numbered)) {
            QMetaObject::invokeMethod(
                this, [this, id, serial, r = std::move(*report)] { deliver(id, serial, r.reportId, r.data); },
                Qt::QueuedConnection);
        }
    };
    auto onEnd = [this, id, serial](int) {
        QMetaObject::invokeMethod(this, [this, id, serial] { readerEnded(id, serial); }, Qt::QueuedConnection);
    };

    OpenDevice& device = open_[id];
    device.fd = fd;
    device.readWrite = readWrite;
    device.serial = serial;
    device.reader = std::make_unique<HidrawReader>(fd, kReadBufferSize, std::move(onReport), std::move(onEnd));
    return true;
}

void HidapiBackend::close(const QString& id) { closeDevice(id); }

void HidapiBackend::closeDevice(const QString& id) {
    const auto it = open_.find(id);
    if (it == open_.end()) return;
    it->second.reader->stop();
    system_->closeNode(it->second.fd);
    open_.erase(it);
}

bool HidapiBackend::write(const QString& id, const QByteArray& report) {
    const auto it = open_.find(id);
    if (it == open_.end() || !it->second.readWrite || report.isEmpty()) return false;
    ssize_t written;
    do {
        written = ::write(it->second.fd, report.constData(), static_cast<size_t>(report.size()));
    } while (written < 0 && errno == EINTR);
    return written == report.size();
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
