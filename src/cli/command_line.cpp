/*
 * Holds the parts of dravoctl that touch no device: the help and version texts, usage errors,
 * turning a Result into standard output and standard error, and parsing the arguments into a
 * CommandLine. ParseCommandLine checks only the form of a line. It stops at the first problem and
 * leaves that message in line.error, with the fields read so far already set.
 */
#include "cli/command_line.h"

#include <QCommandLineParser>
#include <QJsonDocument>
#include <cmath>

#include "app_version.h"

namespace dravo::cli {

namespace {
const QString kProgram = QStringLiteral("dravoctl");
}  // namespace

// Only %1 to %3 are filled: the steering range limits and the default timeout in whole seconds, by
// integer division, so 2500 ms would print 2. The %command% in the Steam example has no number and
// stays as written.
QString HelpText() {
    return QStringLiteral(
               "Usage: dravoctl [OPTIONS] COMMAND [ARGUMENTS]\n"
               "\n"
               "Sets up the Dravo wheel base from a command line as the window (DravoWheelConfig) does: the same\n"
               "settings, limits, profiles and files, with no window. It never asks: a command does what it says.\n"
               "While the window runs, a command goes through it and acts on its devices and its page, unless\n"
               "--simulate or --device-socket names other devices.\n"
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
               "  -v, --verbose        print what the devices and the profiles log, on standard error (while the\n"
               "                       window runs, its log window shows that)\n"
               "  -h, --help           print this help\n"
               "  --version            print the version\n"
               "\n"
               "Fields (get, set) are the records' field names, in the window's units: gains in whole percents\n"
               "(0-100 %), forces and effect values in percents with two places (0-100.00 %), steeringAngle in\n"
               "degrees, the four filters from 0 to half the wheel base's force-feedback frequency (Hz), qFactor\n"
               "and peakGain as decimal numbers, switches true or false. get prints each value with its unit; set\n"
               "takes it with or without the unit (stopForce=15.5 or stopForce=15.5%). The wheel base's own value\n"
               "of a force or a gain (hundredths of a percent) is written with \"raw\" after it: stopForce=1550raw.\n"
               "--json gives the same values as numbers. A name both records have takes its record's name\n"
               "first: wheelbase.damperGain, usereffects.damperGain. \"dravoctl get\" lists every field.\n"
               "\n"
               "Exit codes:\n"
               "  0  done\n"
               "  1  a file could not be read or written (export, import, a custom profile's files)\n"
               "  2  bad usage or a bad value (the message names the field and what it takes)\n"
               "  3  no usable device (\"dravoctl check\" says why)\n"
               "  4  the device did not answer in time, or refused a command\n"
               "  5  the window's Base page holds changes that were not applied: apply or discard them there\n"
               "\n"
               "In Steam's launch options:  dravoctl load \"My GT3\"; %command%\n")
        .arg(180)
        .arg(1080)
        .arg(RunOptions{}.answerTimeoutMs / 1000);
}

// The text is the program name, a space, the build's version string and a newline.
QString VersionText() { return kProgram + QLatin1Char(' ') + QStringLiteral(DRAVO_VERSION_STRING) + QLatin1Char('\n'); }

Result UsageResult(const QString& message) {
    Result r;
    r.exitCode = kExitUsage;
    // Every usage error ends by pointing to the help, e.g. Name a command. "dravoctl --help" lists
    // the commands and options.
    r.error = message + QStringLiteral(" \"%1 --help\" lists the commands and options.").arg(kProgram);
    return r;
}

Printed Render(const Result& result, const QString& command, bool json) {
    Printed p;
    if (json) {
        // The result's own JSON is the base; ok, exitCode, command and error overwrite any keys of
        // the same name, and the object goes out compactly on one line.
        QJsonObject o = result.json;
        o[QStringLiteral("ok")] = result.exitCode == kExitOk;
        o[QStringLiteral("exitCode")] = result.exitCode;
        if (!command.isEmpty()) o[QStringLiteral("command")] = command;
        if (!result.error.isEmpty()) o[QStringLiteral("error")] = result.error;
        p.out = QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)) + QLatin1Char('\n');
    } else {
        // Plain output is the result's text as it stands, with no newline added.
        p.out = result.text;
    }
    // An error goes to standard error, prefixed with the program name, in both modes, so a --json
    // run reports it both inside the object and as text.
    if (!result.error.isEmpty()) p.err = kProgram + QStringLiteral(": ") + result.error + QLatin1Char('\n');
    return p;
}

CommandLine ParseCommandLine(const QStringList& arguments) {
    CommandLine line;
    QCommandLineParser parser;
    // In this mode a single dash also names a long option, so -verbose and -json read as --verbose
    // and --json.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption simulate(QStringLiteral("simulate"));
    const QCommandLineOption socket(QStringLiteral("device-socket"), QString(), QStringLiteral("PATH"));
    const QCommandLineOption json(QStringLiteral("json"));
    const QCommandLineOption timeout(QStringLiteral("timeout"), QString(), QStringLiteral("SECONDS"));
    const QCommandLineOption verbose(QStringList{QStringLiteral("v"), QStringLiteral("verbose")});
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringLiteral("version"));
    parser.addOptions({simulate, socket, json, timeout, verbose, help, version});

    // Before parsing, only the exact spelling --json is seen; once parsing succeeds, the parser's
    // answer replaces it.
    line.json = arguments.contains(QStringLiteral("--json"));  // also for a line that does not parse
    // The parser drops the first entry as the program's name, so one is put in front of the real
    // arguments.
    if (!parser.parse(QStringList{kProgram} + arguments)) {
        line.error = parser.errorText();
        return line;
    }
    line.help = parser.isSet(help);
    line.version = parser.isSet(version);
    line.json = parser.isSet(json);
    line.verbose = parser.isSet(verbose);
    line.simulate = parser.isSet(simulate);
    line.socketPath = parser.value(socket);
    // Help and version end parsing early: a line with either one is not checked for a command or
    // for conflicting options.
    if (line.help || line.version) return line;
    if (line.simulate && parser.isSet(socket)) {
        line.error = QStringLiteral("--simulate and --device-socket exclude each other.");
        return line;
    }
    if (parser.isSet(timeout)) {
        bool ok = false;
        const double seconds = parser.value(timeout).toDouble(&ok);
        // Non-numbers, non-finite values, zero, negatives and anything above 600 are refused; 2.5
        // becomes 2500 ms and 600 becomes 600000 ms.
        if (!ok || !std::isfinite(seconds) || seconds <= 0 || seconds > 600) {
            line.error = QStringLiteral("--timeout takes a number of seconds above 0, at most 600.");
            return line;
        }
        line.timeoutMs = static_cast<int>(std::lround(seconds * 1000));
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.isEmpty()) {
        line.error = QStringLiteral("Name a command.");
        return line;
    }
    // The command is lowercased, so STATUS works as status; the arguments after it keep their
    // case.
    line.request = Request{positional.front().toLower(), positional.mid(1)};
    // center is accepted as a second spelling of centre; an unknown command still leaves
    // line.request filled, and the message quotes the word as it was typed.
    if (!CommandNames().contains(line.request.command) && line.request.command != u"center")
        line.error = QStringLiteral("Unknown command '%1'.").arg(positional.front());
    return line;
}

}  // namespace dravo::cli
