#include "cli/dravoctl.h"

#include <QCommandLineParser>
#include <QEventLoop>
#include <QJsonDocument>
#include <cmath>

#include "app_version.h"
#include "common/app_paths.h"
#include "log/log_level.h"

namespace dravo::cli {

namespace {

const QString kProgram = QStringLiteral("dravoctl");
// The window program, whose settings and profiles the command line shares.
const QString kWindowProgram = QStringLiteral("DravoWheelConfig");

QString LevelName(int level) {
    switch (level) {
        case kLogError:
            return QStringLiteral("error");
        case kLogWarning:
            return QStringLiteral("warning");
        case kLogInfo:
            return QStringLiteral("info");
        default:
            return QStringLiteral("debug");
    }
}

void Print(const Result& result, const QString& command, bool json, QTextStream& out, QTextStream& err) {
    if (json) {
        QJsonObject o = result.json;
        o[QStringLiteral("ok")] = result.exitCode == kExitOk;
        o[QStringLiteral("exitCode")] = result.exitCode;
        if (!command.isEmpty()) o[QStringLiteral("command")] = command;
        if (!result.error.isEmpty()) o[QStringLiteral("error")] = result.error;
        out << QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) << '\n';
    } else {
        out << result.text;
    }
    out.flush();
    if (!result.error.isEmpty()) err << kProgram << ": " << result.error << '\n';
    err.flush();
}

int UsageError(const QString& message, bool json, QTextStream& out, QTextStream& err) {
    Result r;
    r.exitCode = kExitUsage;
    r.error = message + QStringLiteral(" \"%1 --help\" lists the commands and options.").arg(kProgram);
    Print(r, {}, json, out, err);
    return r.exitCode;
}

}  // namespace

QString HelpText() {
    return QStringLiteral(
               "Usage: dravoctl [OPTIONS] COMMAND [ARGUMENTS]\n"
               "\n"
               "Sets up the Dravo wheel base from a command line as the window (DravoWheelConfig) does: the same\n"
               "settings, limits, profiles and files, with no window. It never asks: a command does what it says.\n"
               "\n"
               "Commands:\n"
               "  status               the devices present, their firmware and the active profile\n"
               "  profiles             the device profiles (1-4) and the custom profiles; * marks the active one\n"
               "  load PROFILE         loads a device profile (its number 1-4 or its name) or a custom profile\n"
               "                       (its name), as picking it in the window's list does\n"
               "  range DEGREES        sets the steering range (%1-%2) and applies it\n"
               "  get [FIELD...]       the wheel base and user effect settings: all, or the fields named\n"
               "  set FIELD=VALUE...   changes settings, in the window's units and limits, and applies them\n"
               "  save [PROFILE]       stores the settings into the active profile (or PROFILE, which becomes\n"
               "                       the active one)\n"
               "  export FILE          writes the active profile's settings to a file to share\n"
               "  import FILE          adds a shared profile file as a new custom profile\n"
               "  centre               makes the wheel's current position its centre\n"
               "  check                the connection check: what is plugged in, access, udev, what to do\n"
               "\n"
               "Options:\n"
               "  --simulate           use a simulated wheel base and shifter\n"
               "  --device-socket PATH use the devices served on this local socket (dravo-devsim --socket PATH)\n"
               "  --json               print the result as one JSON object on one line\n"
               "  --timeout SECONDS    how long to wait for the devices at each step (default %3)\n"
               "  -v, --verbose        print what the devices and the profiles log, on standard error\n"
               "  -h, --help           print this help\n"
               "  --version            print the version\n"
               "\n"
               "Fields (get, set) are the records' field names: gains in whole percents (0-100), forces 0-10000,\n"
               "steeringAngle in degrees, the four filters from 0 to half the wheel base's force-feedback\n"
               "frequency (Hz), qFactor and peakGain as decimal numbers, switches true or false. A name both\n"
               "records have takes its record's name first: wheelbase.damperGain, usereffects.damperGain.\n"
               "\"dravoctl get\" lists every field with its value.\n"
               "\n"
               "Exit codes:\n"
               "  0  done\n"
               "  1  a file could not be read or written (export, import, a custom profile's files)\n"
               "  2  bad usage or a bad value (the message names the field and what it takes)\n"
               "  3  no usable device (\"dravoctl check\" says why)\n"
               "  4  the device did not answer in time, or refused a command\n"
               "\n"
               "In Steam's launch options:  dravoctl load \"My GT3\"; %command%\n")
        .arg(180)
        .arg(1080)
        .arg(RunOptions{}.answerTimeoutMs / 1000);
}

int RunDravoctl(const QStringList& arguments, const Environment& environment, QTextStream& out, QTextStream& err) {
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption simulate(QStringLiteral("simulate"));
    const QCommandLineOption socket(QStringLiteral("device-socket"), QString(), QStringLiteral("PATH"));
    const QCommandLineOption json(QStringLiteral("json"));
    const QCommandLineOption timeout(QStringLiteral("timeout"), QString(), QStringLiteral("SECONDS"));
    const QCommandLineOption verbose(QStringList{QStringLiteral("v"), QStringLiteral("verbose")});
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOptions({simulate, socket, json, timeout, verbose, help, version});

    const bool wantsJson = arguments.contains(QStringLiteral("--json"));
    if (!parser.parse(QStringList{kProgram} + arguments)) return UsageError(parser.errorText(), wantsJson, out, err);
    if (parser.isSet(help)) {
        out << HelpText();
        out.flush();
        return kExitOk;
    }
    if (parser.isSet(version)) {
        out << kProgram << ' ' << DRAVO_VERSION_STRING << '\n';
        out.flush();
        return kExitOk;
    }
    const bool asJson = parser.isSet(json);
    if (parser.isSet(simulate) && parser.isSet(socket))
        return UsageError(QStringLiteral("--simulate and --device-socket exclude each other."), asJson, out, err);
    RunOptions run = environment.run;
    if (parser.isSet(timeout)) {
        bool ok = false;
        const double seconds = parser.value(timeout).toDouble(&ok);
        if (!ok || !std::isfinite(seconds) || seconds <= 0 || seconds > 600)
            return UsageError(QStringLiteral("--timeout takes a number of seconds above 0, at most 600."), asJson, out,
                              err);
        run.answerTimeoutMs = static_cast<int>(std::lround(seconds * 1000));
        run.discoveryTimeoutMs = run.answerTimeoutMs;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) return UsageError(QStringLiteral("Name a command."), asJson, out, err);
    Request request{positional.front().toLower(), positional.mid(1)};
    if (!CommandNames().contains(request.command) && request.command != u"center")
        return UsageError(QStringLiteral("Unknown command '%1'.").arg(positional.front()), asJson, out, err);

    DeviceChoice choice;
    choice.simulate = parser.isSet(simulate);
    choice.socketPath = parser.value(socket);
    SessionOptions session;
    session.settingsFile =
        environment.settingsFile.isEmpty() ? AppPaths::settingsFile(kWindowProgram) : environment.settingsFile;
    session.profilesDir = environment.profilesDir.isEmpty() ? AppPaths::profilesDir() : environment.profilesDir;
    session.logsDir = environment.logsDir.isEmpty() ? AppPaths::logsDir() : environment.logsDir;
    session.timing = environment.timing;

    DeviceSession devices(environment.makeDevices(choice), session);
    if (parser.isSet(verbose)) {
        QObject::connect(&devices, &DeviceSession::Log, [&err](int level, const QString& line) {
            err << kProgram << ": [" << LevelName(level) << "] " << line << '\n';
            err.flush();
        });
    }
    CommandRun command(devices, request, run);
    QEventLoop loop;
    QObject::connect(&command, &CommandRun::Done, &loop, &QEventLoop::quit);
    command.Start();
    if (!command.Finished()) loop.exec();
    Print(command.Outcome(), request.command, asJson, out, err);
    return command.Outcome().exitCode;
}

}  // namespace dravo::cli
