/*
 * Carries out the hand-over of downloaded files: BuildUpgradeCommand gives the updater's command
 * line, and the updater process runs RunUpgrade, which waits for the old process through
 * ProcessAlive and then calls ReplaceVerified to check the SHA-256 and rename the file into place.
 */
#include "tools/upgrade_handover.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace dravo {

QString UpgradeCommand::CommandLine() const {
    QStringList parts{program};
    parts << arguments;
    for (QString& p : parts)
        if (p.contains(QLatin1Char(' '))) p = QLatin1Char('"') + p + QLatin1Char('"');
    return parts.join(QLatin1Char(' '));
}

UpgradeCommand BuildUpgradeCommand(const QString& updater, const QString& programFile, const QByteArray& sha256,
                                   qint64 waitPid) {
    // The order matches what RunUpgrade parses: two positional paths, the target then target.uTMP,
    // plus the hash as lower-case hex and the pid to wait for.
    return {updater,
            {QString::fromLatin1(kUpgradeOption), programFile, programFile + QStringLiteral(".uTMP"),
             QStringLiteral("--sha256"), QString::fromLatin1(sha256.toHex()), QStringLiteral("--wait-pid"),
             QString::number(waitPid)}};
}

QByteArray Sha256OfFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&f)) return {};
    return hash.result();
}

bool ReplaceVerified(const QString& target, const QString& source, const QByteArray& sha256, QString* error) {
    const QByteArray actual = Sha256OfFile(source);
    // A hash that is not 32 bytes never matches, and an unreadable source gives an empty hash, so
    // both end in deletion; the message says "Cannot read" only for the latter.
    if (sha256.size() != 32 || actual != sha256) {
        QFile::remove(source);
        if (error)
            *error = (actual.isEmpty() ? QStringLiteral("Cannot read ") : QStringLiteral("SHA-256 mismatch, deleted: ")) +
                     source;
        return false;
    }
    const QFileInfo old(target);
    const QFileDevice::Permissions perms =
        old.exists() ? old.permissions()
                     : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                           QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                           QFileDevice::ExeOther;
    // The permissions go onto the source before the rename, so the file appears at the target
    // already carrying them.
    QFile::setPermissions(source, perms);
    // rename() replaces the target in one step; a running program keeps its old file meanwhile.
    if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0) {
        if (error) *error = QStringLiteral("Cannot replace ") + target + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    return true;
}

namespace {
bool ProcessAlive(qint64 pid) {
    if (pid <= 0) return false;
    // Signal 0 only probes: EPERM means the process exists but belongs to another user, so it
    // still counts as alive.
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM) return false;
    // A process that has ended but was not yet collected by its parent counts as ended.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.open(QIODevice::ReadOnly)) {
        const QByteArray text = stat.readAll();
        // The state letter follows the last ')', since the command name in parentheses may itself
        // contain ')'.
        const auto close = text.lastIndexOf(')');
        if (close >= 0 && close + 2 < text.size() && text[close + 2] == 'Z') return false;
    }
    return true;
}

int Fail(const QString& msg) {
    std::fprintf(stderr, "DravoWheelConfig upgrade: %s\n", qPrintable(msg));
    return 1;
}
}  // namespace

int RunUpgrade(const QStringList& arguments, bool restart, int waitMs) {
    QString target, source;
    QByteArray sha256;
    qint64 pid = 0;
    QStringList positional;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        if (a == QLatin1String("--sha256") && i + 1 < arguments.size()) {
            sha256 = QByteArray::fromHex(arguments[++i].toLatin1());
        } else if (a == QLatin1String("--wait-pid") && i + 1 < arguments.size()) {
            // Without --wait-pid the pid stays 0, which ProcessAlive treats as ended, so nothing
            // is waited for.
            pid = arguments[++i].toLongLong();
        } else {
            positional << a;
        }
    }
    if (positional.size() != 2 || sha256.size() != 32)
        return Fail(QStringLiteral("usage: --upgrade <program> <program>.uTMP --sha256 <hex> [--wait-pid <pid>]"));
    target = positional[0];
    source = positional[1];
    // The replacement must sit next to the target as <target>.uTMP; any other source path is
    // refused before anything is touched.
    if (source != target + QStringLiteral(".uTMP")) return Fail(QStringLiteral("the replacement must be <program>.uTMP"));

    QDeadlineTimer deadline(waitMs);
    // Polls every 100 ms; with the default 60000 ms that is about 600 checks before giving up with
    // the program file untouched.
    while (ProcessAlive(pid)) {
        if (deadline.hasExpired()) return Fail(QStringLiteral("the program is still running; nothing replaced"));
        QThread::msleep(100);
    }
    QString error;
    if (!ReplaceVerified(target, source, sha256, &error)) return Fail(error);
    if (restart && !QProcess::startDetached(target, {})) return Fail(QStringLiteral("cannot start ") + target);
    return 0;
}

}  // namespace dravo
