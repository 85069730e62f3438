/*
 * Encodes and decodes the messages between dravoctl and a running window, finds the per-user
 * folder for the instance socket, and checks which user a connected socket's peer runs as. Every
 * message is one compact JSON object and a newline: Line builds it and Object parses it back.
 * InstanceFolder picks the system runtime folder, or on Unix a per-uid folder in the temporary
 * folder, and refuses any folder NotUsersOwn rejects. InstanceSocketPath builds on InstanceFolder.
 * Each decoder answers nothing for a line that is malformed or has the wrong fields.
 */
#include "cli/window_channel.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <cstring>

#ifdef Q_OS_UNIX
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#endif

namespace dravo::cli {

namespace {

// Compact JSON escapes newlines inside strings, so the appended '\n' is the only line break and a
// reader can split messages on it.
QByteArray Line(const QJsonObject& o) { return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n'; }

std::optional<QJsonObject> Object(QByteArrayView line) {
    QByteArray text = line.toByteArray();
    while (text.endsWith('\n') || text.endsWith('\r')) text.chop(1);
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    // A JSON array parses without error but is still refused; callers only ever get an object.
    if (error.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    return doc.object();
}

}  // namespace

#ifdef Q_OS_UNIX
namespace {
// Why `dir` is not a folder that only this user can use; empty when it is one.
QString NotUsersOwn(const QString& dir) {
    struct stat st {};
    // lstat reports a symbolic link as a link rather than as its target, so a link to a folder
    // fails the S_ISDIR test below.
    if (::lstat(QFile::encodeName(dir).constData(), &st) != 0)
        return QStringLiteral("it cannot be used (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISDIR(st.st_mode)) return QStringLiteral("it is not a folder");
    // Compares with the effective user id, the same id PeerIsSameUser compares the peer with.
    if (st.st_uid != ::geteuid()) return QStringLiteral("it belongs to user id %1").arg(st.st_uid);
    // 077 masks the group and other permission bits; any one set refuses the folder, e.g. mode
    // 0750 gives "others may use it (mode 0750)".
    if ((st.st_mode & 077) != 0)
        return QStringLiteral("others may use it (mode %1)").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return {};
}
}  // namespace
#endif

InstanceFolderInfo InstanceFolder() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
#ifdef Q_OS_UNIX
    if (dir.isEmpty()) {
        // No runtime folder of the user's own: one of the program's in the temporary folder.
        dir = QDir::tempPath() + QStringLiteral("/DravoWheelConfig-%1").arg(::geteuid());
        ::mkdir(QFile::encodeName(dir).constData(), 0700);  // one that exists is checked below
    }
    // Applies to the system runtime folder as well as the fallback.
    if (const QString why = NotUsersOwn(dir); !why.isEmpty()) {
        return {{},
                QStringLiteral("The folder \"%1\" for the program's socket is not the user's own: %2. Set "
                               "XDG_RUNTIME_DIR to a folder that only you can use (mode 0700), or remove that folder.")
                    .arg(dir, why)};
    }
#else
    // Off Unix the shared temporary folder is used with no ownership check.
    if (dir.isEmpty()) dir = QDir::tempPath();
#endif
    return {dir, {}};
}

QString InstanceSocketPath(const QString& name) {
    const InstanceFolderInfo folder = InstanceFolder();
    // With the default name this gives "<folder>/DravoWheelConfig.sock"; a refused folder gives an
    // empty path instead of one in some other place.
    return folder.path.isEmpty() ? QString() : folder.path + QLatin1Char('/') + name + QStringLiteral(".sock");
}

QByteArray EncodeRequest(const WindowRequest& request) {
    // The "dravoctl" key carries the channel version, which DecodeRequest compares before it reads
    // anything else.
    return Line({{QStringLiteral("dravoctl"), kChannelVersion},
                 {QStringLiteral("args"), QJsonArray::fromStringList(request.args)},
                 {QStringLiteral("cwd"), request.workingDir}});
}

std::optional<WindowRequest> DecodeRequest(QByteArrayView line) {
    // The size is checked before parsing, so an oversized line is never parsed.
    if (line.size() > kMaxRequestBytes) return std::nullopt;
    const std::optional<QJsonObject> o = Object(line);
    // toInt gives 0 for a missing or non-number key, which is not kChannelVersion (1), so such a
    // line is refused.
    if (!o || o->value(QStringLiteral("dravoctl")).toInt() != kChannelVersion) return std::nullopt;
    const QJsonValue args = o->value(QStringLiteral("args"));
    const QJsonValue cwd = o->value(QStringLiteral("cwd"));
    // A single non-string element refuses the whole request rather than being skipped.
    if (!args.isArray() || !cwd.isString() || args.toArray().size() > kMaxRequestArguments) return std::nullopt;
    WindowRequest r;
    for (const QJsonValue& a : args.toArray()) {
        if (!a.isString()) return std::nullopt;
        r.args << a.toString();
    }
    r.workingDir = cwd.toString();
    return r;
}

QByteArray EncodeAccepted() { return Line({{QStringLiteral("accepted"), true}}); }

bool IsAccepted(QByteArrayView line) {
    const std::optional<QJsonObject> o = Object(line);
    // toBool is false for a missing or non-boolean key, so only a literal true counts as accepted.
    return o && o->value(QStringLiteral("accepted")).toBool();
}

QByteArray EncodeAnswer(const WindowAnswer& answer) {
    return Line({{QStringLiteral("exitCode"), answer.exitCode},
                 {QStringLiteral("out"), answer.out},
                 {QStringLiteral("err"), answer.err}});
}

std::optional<WindowAnswer> DecodeAnswer(QByteArrayView line) {
    const std::optional<QJsonObject> o = Object(line);
    if (!o) return std::nullopt;
    const QJsonValue code = o->value(QStringLiteral("exitCode"));
    const QJsonValue out = o->value(QStringLiteral("out"));
    const QJsonValue err = o->value(QStringLiteral("err"));
    // All three fields must be present with these JSON types, or the whole answer is refused.
    if (!code.isDouble() || !out.isString() || !err.isString()) return std::nullopt;
    return WindowAnswer{code.toInt(), out.toString(), err.toString()};
}

bool PeerIsSameUser(qintptr descriptor) {
#if defined(Q_OS_LINUX)
    ucred cred{};
    // A negative descriptor, a failed call or a short result all count as another user.
    socklen_t length = sizeof cred;
    if (descriptor < 0 || ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0 ||
        length != sizeof cred)
        return false;
    return cred.uid == ::geteuid();
#else
    Q_UNUSED(descriptor);
    return false;  // no way to tell here: nobody is trusted
#endif
}

}  // namespace dravo::cli
