/*
 * Watches device-manager events for hidraw nodes over netlink. The constructor builds the udev
 * context, monitor and subsystem filter in that order and stops at the first failure. Only a
 * complete setup gets a socket notifier, and each activation of it drains every queued event into
 * a nodeChanged signal.
 */
#include "device/hid/udev_monitor.h"

#include <libudev.h>
#include <unistd.h>

#include <QSocketNotifier>

namespace dravo {

UdevMonitor::UdevMonitor(QObject* parent) : QObject(parent) {
    // Without the device manager's control socket the monitor would be created but stay silent.
    if (::access("/run/udev/control", F_OK) != 0) return;
    udev_ = udev_new();
    if (!udev_) return;
    monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
    if (!monitor_ || udev_monitor_filter_add_match_subsystem_devtype(monitor_, "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor_) < 0) {
        return;
    }
    const int fd = udev_monitor_get_fd(monitor_);
    if (fd < 0) return;
    notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &UdevMonitor::receive);
}

UdevMonitor::~UdevMonitor() {
    // The notifier watches the monitor's descriptor, so it is deleted before the monitor is
    // released.
    delete notifier_;
    if (monitor_) udev_monitor_unref(monitor_);
    if (udev_) udev_unref(udev_);
}

void UdevMonitor::receive() {
    // The socket is non-blocking: take every event queued so far.
    while (udev_device* device = udev_monitor_receive_device(monitor_)) {
        const char* action = udev_device_get_action(device);
        const char* node = udev_device_get_devnode(device);
        const QString actionText = QString::fromLatin1(action ? action : "");
        const QString nodeText = QString::fromLocal8Bit(node ? node : "");
        // Action and node are copied into QStrings before the unref, because the char pointers
        // come from the device object.
        udev_device_unref(device);
        emit nodeChanged(actionText, nodeText);
    }
}

}  // namespace dravo
