#pragma once
// What the hidraw backend asks of the operating system, behind a small interface so that the
// backend's bookkeeping and threading can be exercised with stand-in nodes. listNodes,
// reportDescriptor and probeAccess run on the backend's scan thread, writeNode on a node's writer
// thread, the rest on the thread that owns the backend.
#include <sys/types.h>

#include <QString>
#include <cstdint>
#include <vector>

#include "device/node_access.h"

namespace dravo {

// One HID device node as the system lists it.
struct HidrawNode {
    QString path;  // /dev/hidrawN
    quint16 vendorId = 0;
    quint16 productId = 0;
    QString productName;  // empty when unreadable
    QString serialNumber;  // empty when the device has none or it is unreadable
};

// probeAccess (how far the current user may open a node) comes from NodeAccessProbe.
class HidrawSystem : public NodeAccessProbe {
public:
    ~HidrawSystem() override = default;
    // Every HID device node present now, each path once.
    virtual std::vector<HidrawNode> listNodes() = 0;
    // The node's report descriptor; empty when it cannot be read.
    virtual std::vector<uint8_t> reportDescriptor(const QString& path) = 0;
    // Opens the node for reading and, where allowed, for writing (readWrite tells which).
    // Returns the file descriptor, or -1 when the node cannot be opened at all.
    virtual int openNode(const QString& path, bool& readWrite) = 0;
    virtual void closeNode(int fd) = 0;
    // Writes one output report to an open node; blocks until the device took it or the system
    // gave up. Returns the bytes written, or -1. Called on the node's writer thread.
    virtual ssize_t writeNode(int fd, const uint8_t* data, size_t size) = 0;
};

// The real thing: hidapi's enumeration (hidraw flavour), sysfs and open(2).
class LinuxHidrawSystem final : public HidrawSystem {
public:
    LinuxHidrawSystem();
    std::vector<HidrawNode> listNodes() override;
    std::vector<uint8_t> reportDescriptor(const QString& path) override;
    NodeAccess probeAccess(const QString& path) override;
    int openNode(const QString& path, bool& readWrite) override;
    void closeNode(int fd) override;
    ssize_t writeNode(int fd, const uint8_t* data, size_t size) override;
};

}  // namespace dravo
