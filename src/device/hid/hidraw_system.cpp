/*
 * Implements HidrawSystem on Linux. Nodes are listed through hidapi's enumeration and reduced to
 * one entry per path. Descriptors are read from sysfs first, and through the node's ioctls only
 * when sysfs gives nothing. Access is probed by trial opens that are closed at once. Every open
 * and write is retried on EINTR, and any other failure is returned with errno left as the system
 * set it.
 */
#include "device/hid/hidraw_system.h"

#include <fcntl.h>
#include <hidapi.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <cerrno>

namespace dravo {
namespace {

// Caps both the sysfs read and the size accepted from the node's ioctl.
constexpr qint64 kMaxDescriptorSize = HID_MAX_DESCRIPTOR_SIZE;

// O_CLOEXEC is added to every open, so the node descriptors do not pass to child processes.
int OpenWithRetry(const QByteArray& path, int flags) {
    int fd;
    do {
        fd = ::open(path.constData(), flags | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// The descriptor through the node itself, for systems where sysfs does not show it.
std::vector<uint8_t> DescriptorFromNode(const QByteArray& path) {
    const int fd = OpenWithRetry(path, O_RDONLY | O_NONBLOCK);
    if (fd < 0) return {};
    std::vector<uint8_t> bytes;
    int size = 0;
    // The size must fit hidraw_report_descriptor's value array; a failing ioctl or a size of 0
    // leaves the result empty.
    if (::ioctl(fd, HIDIOCGRDESCSIZE, &size) == 0 && size > 0 && size <= HID_MAX_DESCRIPTOR_SIZE) {
        hidraw_report_descriptor descriptor{};
        descriptor.size = static_cast<__u32>(size);
        if (::ioctl(fd, HIDIOCGRDESC, &descriptor) == 0)
            bytes.assign(descriptor.value, descriptor.value + descriptor.size);
    }
    ::close(fd);
    return bytes;
}

}  // namespace

// hidapi is initialised here, before any listNodes call.
LinuxHidrawSystem::LinuxHidrawSystem() { hid_init(); }

std::vector<HidrawNode> LinuxHidrawSystem::listNodes() {
    std::vector<HidrawNode> nodes;
    QSet<QString> seen;
    // Vendor 0 and product 0 list every device.
    hid_device_info* list = hid_enumerate(0, 0);
    // hidapi lists a device once per top-level collection; the node is what we open.
    for (const hid_device_info* d = list; d; d = d->next) {
        if (!d->path) continue;
        const QString path = QString::fromLocal8Bit(d->path);
        // A repeated path keeps the strings of its first entry.
        if (seen.contains(path)) continue;
        seen.insert(path);
        HidrawNode node;
        node.path = path;
        node.vendorId = d->vendor_id;
        node.productId = d->product_id;
        // A missing string stays empty; surrounding whitespace is removed.
        if (d->product_string) node.productName = QString::fromWCharArray(d->product_string).trimmed();
        if (d->serial_number) node.serialNumber = QString::fromWCharArray(d->serial_number).trimmed();
        nodes.push_back(node);
    }
    hid_free_enumeration(list);
    return nodes;
}

std::vector<uint8_t> LinuxHidrawSystem::reportDescriptor(const QString& path) {
    // sysfs shows the descriptor to every user, without opening (and waking) the device.
    QFile file(QStringLiteral("/sys/class/hidraw/%1/device/report_descriptor").arg(QFileInfo(path).fileName()));
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = file.read(kMaxDescriptorSize);
        // An unreadable or empty sysfs file falls back to opening the node.
        if (!bytes.isEmpty()) return {bytes.begin(), bytes.end()};
    }
    return DescriptorFromNode(QFile::encodeName(path));
}

NodeAccess LinuxHidrawSystem::probeAccess(const QString& path) {
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK keeps the probe from waiting on the device. The answer holds only for the moment
    // of the probe.
    int fd = OpenWithRetry(name, O_RDWR | O_NONBLOCK);
    if (fd >= 0) {
        ::close(fd);
        return NodeAccess::ReadWrite;
    }
    fd = OpenWithRetry(name, O_RDONLY | O_NONBLOCK);
    if (fd >= 0) {
        ::close(fd);
        return NodeAccess::ReadOnly;
    }
    return NodeAccess::None;
}

int LinuxHidrawSystem::openNode(const QString& path, bool& readWrite) {
    const QByteArray name = QFile::encodeName(path);
    // Blocking descriptor: a write waits until the device took the report, like hid_write.
    int fd = OpenWithRetry(name, O_RDWR);
    readWrite = fd >= 0;
    // Only permission-type errors fall back to read-only. Other errors, such as a vanished node,
    // return -1 with errno from the read-write attempt, and readWrite stays false.
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) fd = OpenWithRetry(name, O_RDONLY);
    return fd;
}

void LinuxHidrawSystem::closeNode(int fd) {
    if (fd >= 0) ::close(fd);
}

ssize_t LinuxHidrawSystem::writeNode(int fd, const uint8_t* data, size_t size) {
    ssize_t written;
    do {
        // A short write is returned as its count and is not continued.
        written = ::write(fd, data, size);
    } while (written < 0 && errno == EINTR);
    return written;
}

}  // namespace dravo
