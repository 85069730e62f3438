#pragma once
// The upgrade hand-over. A running program file cannot be swapped safely from inside, so the
// program starts its own file again as the updater:
//
//   DravoWheelConfig --upgrade <program> <program>.uTMP --sha256 <hex> --wait-pid <pid>
//
// and ends. The updater waits for that process to end, checks the replacement's SHA-256 once
// more, moves it over the program file (keeping its permissions) and starts the new program.
// A replacement that does not match is deleted and the program file is left as it was.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace dravo {

inline constexpr char kUpgradeOption[] = "--upgrade";

struct UpgradeCommand {
    QString program;
    QStringList arguments;
    // The command line as one text, for the log.
    QString CommandLine() const;
};

// The updater's command line for replacing `programFile` with `programFile`.uTMP.
UpgradeCommand BuildUpgradeCommand(const QString& updater, const QString& programFile, const QByteArray& sha256,
                                   qint64 waitPid);

// The SHA-256 of a file's contents; empty when it cannot be read.
QByteArray Sha256OfFile(const QString& path);

// Moves `source` over `target` when its SHA-256 is `sha256`: in one step, with the target's
// permissions (or rwxr-xr-x when there was none). A source that does not match, or cannot be read,
// is deleted. False with `error` set when nothing was replaced.
bool ReplaceVerified(const QString& target, const QString& source, const QByteArray& sha256, QString* error);

// The updater itself: `arguments` are those after kUpgradeOption. Waits (at most `waitMs`) for
// the old process to end, replaces the program file and, when `restart`, starts the new one.
// Answers the process's exit code; failures are written to standard error.
int RunUpgrade(const QStringList& arguments, bool restart = true, int waitMs = 60000);

}  // namespace dravo
