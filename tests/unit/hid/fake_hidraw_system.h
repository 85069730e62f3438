#pragma once
// Stand-in device nodes for the hidraw backend's tests: each opened node is one end of a
// datagram socket pair, so a test can play the device on the other end (send input reports,
// read what the backend wrote, hang up).
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>
#include <map>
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

    std::vector<HidrawNode> listNodes() override {
        std::vector<HidrawNode> list;
        for (const auto& n : nodes) list.push_back(n.node);
        return list;
    }
    std::vector<uint8_t> reportDescriptor(const QString& path) override {
        const Node* n = find(path);
        return n ? n->descriptor : std::vector<uint8_t>{};
    }
    NodeAccess probeAccess(const QString& path) override {
        ++probes[path];
        const Node* n = find(path);
        return n ? n->access : NodeAccess::None;
    }
    int openNode(const QString& path, bool& readWrite) override {
        const Node* n = find(path);
        if (!n || n->access == NodeAccess::None) return -1;
        int pair[2];
        if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0) return -1;
        if (peers.count(path)) ::close(peers[path]);
        peers[path] = pair[1];
        readWrite = n->access == NodeAccess::ReadWrite;
        return pair[0];
    }
    void closeNode(int fd) override {
        ::close(fd);
        ++closes;
    }

    Node* find(const QString& path) {
        for (auto& n : nodes)
            if (n.node.path == path) return &n;
        return nullptr;
    }
    void remove(const QString& path) {
        std::erase_if(nodes, [&](const Node& n) { return n.node.path == path; });
    }
    // The device's side: sends one report as the node would deliver it.
    bool send(const QString& path, const std::vector<uint8_t>& bytes) {
        return ::send(peers.at(path), bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
    }
    // The device's side: hangs up, as a node does when its device is unplugged.
    void hangUp(const QString& path) {
        ::close(peers.at(path));
        peers.erase(path);
    }

    std::vector<Node> nodes;
    std::map<QString, int> peers;  // device side of each opened node
    std::map<QString, int> probes;
    int closes = 0;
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
