#pragma once
// dravoctl: the wheel base without the window. Parses the command line; while the window runs,
// hands the command to it over its single-instance socket (cli/window_channel.h) and prints its
// answer; otherwise makes the devices the options choose, runs the command (cli/command_run.h)
// in an event loop until its answers have arrived or its bound has passed, and prints the result
// for a person or, with --json, a program. The program's main() only calls RunDravoctl; tests
// call it in-process.
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <optional>

#include "cli/command_run.h"
#include "cli/device_session.h"
#include "cli/window_channel.h"

namespace dravo::cli {

struct Environment {
    // The devices for the options given (tests hand their own simulated devices in).
    std::function<Devices(const DeviceChoice&)> makeDevices = MakeDevices;
    // Empty: the window program's files (common/app_paths.h).
    QString settingsFile;
    QString profilesDir;
    QString logsDir;
    WheelBaseLink::Timing timing;
    // The waits' bounds (--timeout replaces them) and the tests' hooks.
    RunOptions run;
    // The running window's socket; none: the window program's (InstanceSocketPath()); empty:
    // never ask a window.
    std::optional<QString> windowSocket;
    // How long a window that took a command may take to answer it.
    int windowBoundMs = kCommandBoundMs + 5000;
};

// What asking the window came to.
struct WindowReply {
    enum class State {
        NoWindow,  // nobody listens, or a window that takes no commands: work on the devices here
        Answered,
        Failed,   // the window took the command and did not answer it
        NotOurs,  // another user's process listens there: nothing was sent to it
    };
    State state = State::NoWindow;
    WindowAnswer answer;
    QString error;
};
// Sends one request to the window listening at `socketPath` and waits (in an event loop) for its
// answer, at most `boundMs` once it has accepted the request. The request goes only to a process
// of this user (the socket's peer credentials).
WindowReply AskWindow(const QString& socketPath, const WindowRequest& request, int boundMs);

// Runs one command line (without the program name) and answers its exit code.
int RunDravoctl(const QStringList& arguments, const Environment& environment, QTextStream& out, QTextStream& err);

}  // namespace dravo::cli
