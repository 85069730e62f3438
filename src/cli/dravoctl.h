#pragma once
// dravoctl: the wheel base without the window. Parses the command line, makes the devices the
// options choose, runs the command (cli/command_run.h) in an event loop until its answers have
// arrived or its bound has passed, and prints the result for a person or, with --json, a program.
// The program's main() only calls RunDravoctl; tests call it in-process.
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <functional>

#include "cli/command_run.h"
#include "cli/device_session.h"

namespace dravo::cli {

struct Environment {
    // The devices for the options given (tests hand their own simulated devices in).
    std::function<Devices(const DeviceChoice&)> makeDevices = MakeDevices;
    // Empty: the window program's files (common/app_paths.h).
    QString settingsFile;
    QString profilesDir;
    QString logsDir;
    WheelBaseLink::Timing timing;
    // The waits' bounds (--timeout replaces answerTimeoutMs) and the tests' hooks.
    RunOptions run;
};

// The usage text (--help).
QString HelpText();

// Runs one command line (without the program name) and answers its exit code.
int RunDravoctl(const QStringList& arguments, const Environment& environment, QTextStream& out, QTextStream& err);

}  // namespace dravo::cli
