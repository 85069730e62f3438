#pragma once
// Stand-in device nodes for the hidraw backend's tests: each opened node is one end of a
// datagram socket pair, so a test can play the device on the other end (send input reports,
// read what the backend wrote, hang up). Listing and writing can be held on a latch, to play a
// slow system and a device that stops taking reports.
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "device/hid/hidraw_system.h"

namespace dravo::testing_hid {

class FakeHidrawSystem : public HidrawSystem {
public:
    struct Node {
        HidrawNode node;
        std::vector<uint8_t> descriptor;
        NodeAccess access = NodeAccess::ReadWrite;
    };

    ~FakeHidrawSystem() override {
        for (auto& [path, fd] : peers) ::close(fd);
    }

    // --- scan thread -----------------------------------------------------------------------
    // Takes the list, then waits while listing is held.
    std::vector<HidrawNode> listNodes() override {
        std::unique_lock lock(mutex_);
        std::vector<HidrawNode> list;
        for (const auto& n : nodes) list.push_back(n.node);
        ++listCalls_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !listingHeld_; });
        return list;
    }
    std::vector<uint8_t> reportDescriptor(const QString& path) override {
        const std::lock_guard lock(mutex_);
        const Node* n = find(path);
        return n ? n->descriptor : std::vector<uint8_t>{};
    }
    NodeAccess probeAccess(const QString& path) override {
        const std::lock_guard lock(mutex_);
        ++probes_[path];
        const Node* n = find(path);
        return n ? n->access : NodeAccess::None;
    }

    // --- owner thread ----------------------------------------------------------------------
    int openNode(const QString& path, bool& readWrite) override {
        const std::lock_guard lock(mutex_);
        const Node* n = find(path);
        if (!n || n->access == NodeAccess::None) return -1;
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return -1;
        if (peers.count(path)) ::close(peers[path]);
        peers[path] = pair[1];
        readWrite = n->access == NodeAccess::ReadWrite;
        openFds_.insert(pair[0]);
        nodeFds_[path] = pair[0];
        return pair[0];
    }
    void closeNode(int fd) override {
        const std::lock_guard lock(mutex_);
        openFds_.erase(fd);
        ::close(fd);
        ++closes;
    }

    // --- writer threads --------------------------------------------------------------------
    // Counts the write as started, waits while writes are held, then passes the report to the
    // device's side (or fails, or writes it short, as set).
    ssize_t writeNode(int fd, const uint8_t* data, size_t size) override {
        std::unique_lock lock(mutex_);
        if (!openFds_.count(fd)) ++writesToClosedNodes_;
        ++writesStarted_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return !writesHeld_; });
        if (succeedingWrites_ == 0) return -1;
        if (succeedingWrites_ > 0) --succeedingWrites_;
        return ::send(fd, data, shortWrites_ ? size - 1 : size, MSG_NOSIGNAL);
    }

    // --- the test's side -------------------------------------------------------------------
    void add(Node node) {
        const std::lock_guard lock(mutex_);
        nodes.push_back(std::move(node));
    }
    void remove(const QString& path) {
        const std::lock_guard lock(mutex_);
        std::erase_if(nodes, [&](const Node& n) { return n.node.path == path; });
    }
    void setAccess(const QString& path, NodeAccess access) {
        const std::lock_guard lock(mutex_);
        find(path)->access = access;
    }
    int probes(const QString& path) {
        const std::lock_guard lock(mutex_);
        return probes_[path];
    }

    void holdListing() { setFlag(listingHeld_, true); }
    void releaseListing() { setFlag(listingHeld_, false); }
    int listCalls() {
        const std::lock_guard lock(mutex_);
        return listCalls_;
    }
    // Waits (up to a generous limit) until listNodes has been called n times in all.
    bool waitForListCalls(int n) { return waitFor([&] { return listCalls_ >= n; }); }

    void holdWrites() { setFlag(writesHeld_, true); }
    // Lets every write go on; of the writes from now on, only `succeeding` take their report
    // (-1: all), the rest fail.
    void releaseWrites(int succeeding = -1) {
        {
            const std::lock_guard lock(mutex_);
            succeedingWrites_ = succeeding;
            writesHeld_ = false;
        }
        changed_.notify_all();
    }
    void failWrites() { releaseWrites(0); }
    void writeShort() {
        const std::lock_guard lock(mutex_);
        shortWrites_ = true;
    }
    // Waits (up to a generous limit) until writeNode has been entered n times in all.
    bool waitForWritesStarted(int n) { return waitFor([&] { return writesStarted_ >= n; }); }
    int writesStarted() {
        const std::lock_guard lock(mutex_);
        return writesStarted_;
    }
    int writesToClosedNodes() {
        const std::lock_guard lock(mutex_);
        return writesToClosedNodes_;
    }

    // The backend's side of the node opened last for path.
    int nodeFd(const QString& path) {
        const std::lock_guard lock(mutex_);
        return nodeFds_.at(path);
    }

    // The device's side: sends one report as the node would deliver it.
    bool send(const QString& path, const std::vector<uint8_t>& bytes) {
        return ::send(peers.at(path), bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
    }
    // The device's side: the reports the backend wrote and the device took, oldest first.
    std::vector<QByteArray> received(const QString& path) {
        std::vector<QByteArray> out;
        QByteArray buffer(4096, '\0');
        ssize_t n;
        while ((n = ::recv(peers.at(path), buffer.data(), buffer.size(), MSG_DONTWAIT)) > 0)
            out.push_back(buffer.left(static_cast<int>(n)));
        return out;
    }
    // The device's side: hangs up, as a node does when its device is unplugged.
    void hangUp(const QString& path) {
        ::close(peers.at(path));
        peers.erase(path);
    }

    // Set up before the backend scans, or changed through add/remove/setAccess while it may.
    std::vector<Node> nodes;
    std::map<QString, int> peers;  // device side of each opened node
    int closes = 0;

private:
    Node* find(const QString& path) {
        for (auto& n : nodes)
            if (n.node.path == path) return &n;
        return nullptr;
    }
    void setFlag(bool& flag, bool value) {
        {
            const std::lock_guard lock(mutex_);
            flag = value;
        }
        changed_.notify_all();
    }
    bool waitFor(const std::function<bool()>& done) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), done);
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<QString, int> probes_;
    std::set<int> openFds_;
    std::map<QString, int> nodeFds_;
    bool listingHeld_ = false;
    int listCalls_ = 0;
    bool writesHeld_ = false;
    int succeedingWrites_ = -1;
    bool shortWrites_ = false;
    int writesStarted_ = 0;
    int writesToClosedNodes_ = 0;
};

inline void EnsureCoreApplication() {
    static int argc = 1;
    static char name[] = "dravo_unit_tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);  // lives until the process ends
}

// Runs the event loop for about ms milliseconds (sleeping while nothing happens); also serves
// checks that something does NOT happen.
inline void RunEventLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until done() holds or the generous limit passes; returns done().
inline bool WaitUntil(const std::function<bool()>& done, int limitMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs) RunEventLoop(5);
    return done();
}

}  // namespace dravo::testing_hid
