// dravo-devsim: serves a simulated wheel base and one simulated shifter on a local socket, so the
// program (started with its socket backend) or any other tool can talk to them.
//
//   dravo-devsim --socket PATH [--rate HZ] [--shifter PRODUCTID]
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

#include "device/protocol.h"
#include "shifter_model.h"
#include "simulated_bus.h"
#include "socket_bus_server.h"

namespace {

// Index 1 is the end written by the signal handler and index 0 the end watched by the event loop;
// both stay -1 until the socketpair below creates them.
int g_signalPipe[2] = {-1, -1};

// Only a one-byte write happens here, with no Qt call; the quit itself runs later on the event
// loop when the notifier sees the byte.
void OnSignal(int) {
    const char b = 1;
    [[maybe_unused]] const auto n = ::write(g_signalPipe[1], &b, 1);
}

// All of the tool's output goes to standard error through this helper, one line per message,
// flushed after each.
void Print(const QString& text) {
    std::fprintf(stderr, "%s\n", qPrintable(text));
    std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dravo-devsim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Simulated wheel base and shifter on a local socket."));
    parser.addHelpOption();
    const QCommandLineOption socketOption(QStringList{QStringLiteral("socket")},
                                          QStringLiteral("Path of the socket to listen at."), QStringLiteral("PATH"));
    const QCommandLineOption rateOption(QStringList{QStringLiteral("rate")},
                                        QStringLiteral("Unasked reports per second, 0..1000 (default 50)."),
                                        QStringLiteral("HZ"), QStringLiteral("50"));
    const QCommandLineOption shifterOption(QStringList{QStringLiteral("shifter")},
                                           QStringLiteral("Product id of the shifter: 7000, 7001 or 7002 (default 7000)."),
                                           QStringLiteral("PRODUCTID"), QStringLiteral("7000"));
    parser.addOption(socketOption);
    parser.addOption(rateOption);
    parser.addOption(shifterOption);
    // QCommandLineParser::process handles --help itself and ends the process on an unknown option.
    parser.process(app);

    const QString path = parser.value(socketOption);
    if (path.isEmpty()) {
        Print(QStringLiteral("dravo-devsim: --socket PATH is required"));
        return 2;
    }
    bool ok = false;
    // A value that is not a whole number or is outside 0..1000, such as "1500", ends the tool with
    // exit code 2, as every argument error does; runtime failures return 1.
    const int rate = parser.value(rateOption).toInt(&ok);
    if (!ok || rate < 0 || rate > 1000) {
        Print(QStringLiteral("dravo-devsim: --rate takes a whole number from 0 to 1000"));
        return 2;
    }
    // The value is read as hexadecimal, so "7000" becomes 0x7000, the form the known product ids
    // are compared in.
    const uint shifterId = parser.value(shifterOption).toUInt(&ok, 16);
    const auto& known = dravo::protocol::kShifterProductIds;
    if (!ok || std::find(known.begin(), known.end(), shifterId) == known.end()) {
        Print(QStringLiteral("dravo-devsim: --shifter takes 7000, 7001 or 7002"));
        return 2;
    }

    // SIGINT and SIGTERM end the event loop through a pipe, so the socket file is removed.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_signalPipe) != 0) return 1;
    // The notifier and its handler are connected before std::signal installs the handlers, so any
    // byte the handler writes already has a reader.
    QSocketNotifier signalNotifier(g_signalPipe[0], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, &app, [] {
        char b = 0;
        // The byte is drained so the notifier does not fire again for the same signal.
        [[maybe_unused]] const auto n = ::read(g_signalPipe[0], &b, 1);
        QCoreApplication::quit();
    });
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    dravo::sim::SimulatedBus bus;
    const dravo::sim::WheelBaseIds wheelBase = bus.addWheelBase();
    const QString shifter = bus.addShifter(static_cast<quint16>(shifterId));
    // Both devices are added and the rate is set before the server starts listening.
    bus.setRate(rate);

    dravo::sim::SocketBusServer server(&bus);
    QObject::connect(&server, &dravo::sim::SocketBusServer::problem, &app, [](const QString& m) { Print(m); });
    QString error;
    if (!server.listen(path, &error)) {
        Print(QStringLiteral("dravo-devsim: ") + error);
        return 1;
    }
    // The banner names the wheel base's command and data ids, the shifter's id, the socket path
    // and the rate.
    Print(QStringLiteral("dravo-devsim: serving %1, %2 and %3 at %4 (%5 reports/s)")
              .arg(wheelBase.command, wheelBase.data, shifter, path)
              .arg(rate));
    // Once a signal makes exec return, the server is closed and exec's result becomes the exit
    // status.
    const int rc = app.exec();
    server.close();
    return rc;
}
