/*
 * Routes SIGTERM, SIGHUP and SIGINT through a non-blocking socket pair: the handler writes one
 * byte, and a notifier wakes the event loop, which emits Terminate.
 */
#include "app/unix_signals.h"

#include <QSocketNotifier>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace dravo {

namespace {
int gPipe[2] = {-1, -1};
constexpr int kSignals[3] = {SIGTERM, SIGHUP, SIGINT};

void OnSignal(int signo) {
    // errno is saved and restored because write may change it under the interrupted code.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signo);
    [[maybe_unused]] const ssize_t n = ::write(gPipe[1], &byte, 1);  // async-signal-safe
    errno = saved;
}
}  // namespace

UnixSignals::UnixSignals(QObject* parent) : QObject(parent) {
    // A second object stays uninstalled, and Installed() answers false.
    if (gPipe[0] >= 0) return;  // another object listens already
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, gPipe) != 0) {
        gPipe[0] = gPipe[1] = -1;
        return;
    }
    notifier_ = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &UnixSignals::Read);
    struct sigaction sa = {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &sa, &old_[i]);
}

UnixSignals::~UnixSignals() {
    if (!notifier_) return;
    for (int i = 0; i < 3; ++i) ::sigaction(kSignals[i], &old_[i], nullptr);
    delete notifier_;
    notifier_ = nullptr;
    ::close(gPipe[0]);
    ::close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
}

void UnixSignals::Read() {
    // Reads until the non-blocking socket is empty, so each queued signal emits once.
    unsigned char byte = 0;
    while (::read(gPipe[0], &byte, 1) == 1) emit Terminate(byte);
}

}  // namespace dravo
