#pragma once
// dravoctl's command line, apart from where it runs: the options and the command parsed, and a
// result printed for a person or a program. The program (cli/dravoctl.h) and a running window
// (app/remote_commands.h) both parse and print with these, so a command reads and answers the
// same wherever it ran.
#include <QString>
#include <QStringList>
#include <optional>

#include "cli/command_run.h"

namespace dravo::cli {

struct CommandLine {
    Request request;
    bool json = false;
    bool verbose = false;
    bool help = false;
    bool version = false;
    bool simulate = false;
    QString socketPath;
    std::optional<int> timeoutMs;  // --timeout, in milliseconds
    QString error;                 // bad usage: what is wrong (the request is then not to be run)
};

// The arguments without the program's name.
CommandLine ParseCommandLine(const QStringList& arguments);

QString HelpText();
QString VersionText();

// What a result prints: standard output (the text, or with --json one JSON object on one line)
// and standard error (the error, after the program's name).
struct Printed {
    QString out;
    QString err;
};
Printed Render(const Result& result, const QString& command, bool json);
// A bad usage as a result: the message and where the help is.
Result UsageResult(const QString& message);

}  // namespace dravo::cli
