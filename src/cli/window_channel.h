#pragma once
// The channel between dravoctl and a running window: the window's single-instance socket
// (app/single_instance.h), which besides "raise" takes one command per connection.
//
//   dravoctl -> window   {"dravoctl":1,"args":["load","My GT3"],"cwd":"/home/me"}\n
//   window -> dravoctl   {"accepted":true}\n                  (the window runs the command)
//   window -> dravoctl   {"exitCode":0,"out":"...","err":""}\n, then the window hangs up
//
// One JSON object a line, UTF-8. The socket is in a folder of the user's own (InstanceFolder());
// each side talks only to a process of its own user (the socket's peer credentials). The window
// takes a request of at most kMaxRequestBytes, arriving within its silent
// timeout; it answers every command it accepted within kCommandBoundMs. A window that does not
// know commands hangs up without accepting: dravoctl then works on the devices itself.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <optional>

namespace dravo::cli {

inline constexpr int kChannelVersion = 1;
inline constexpr int kMaxRequestBytes = 16 * 1024;
inline constexpr int kMaxRequestArguments = 256;
inline constexpr int kMaxAnswerBytes = 1024 * 1024;
// The longest a command may run in the window before it is answered as timed out.
inline constexpr int kCommandBoundMs = 30000;

// The folder of the running instance's lock file and socket: one that only this user can use.
// The runtime folder the system gives (XDG_RUNTIME_DIR, or Qt's own choice, which checks it
// too), else "<temp>/DravoWheelConfig-<uid>", made with mode 0700. It is used only when it is a
// folder (no link), this user's, and nobody else may enter it; otherwise `path` is empty and
// `error` says why (never the shared temporary folder itself: another user could take the
// socket's name there, keep the window from starting and answer in its place).
struct InstanceFolderInfo {
    QString path;
    QString error;
};
InstanceFolderInfo InstanceFolder();

// The socket a running instance named `name` listens on, in InstanceFolder(); empty when there
// is no folder of the user's own.
QString InstanceSocketPath(const QString& name = QStringLiteral("DravoWheelConfig"));

struct WindowRequest {
    QStringList args;    // dravoctl's arguments, without its name
    QString workingDir;  // where relative file names start
};

struct WindowAnswer {
    int exitCode = 0;
    QString out;
    QString err;
};

QByteArray EncodeRequest(const WindowRequest& request);
// Nothing for a line that is not a request of this version (or has too many arguments).
std::optional<WindowRequest> DecodeRequest(QByteArrayView line);
QByteArray EncodeAccepted();
bool IsAccepted(QByteArrayView line);
QByteArray EncodeAnswer(const WindowAnswer& answer);
std::optional<WindowAnswer> DecodeAnswer(QByteArrayView line);

// True when the process at the other end of the connected local socket `descriptor` runs as this
// process's user (SO_PEERCRED); false when it does not or that cannot be told. The window asks
// it of dravoctl, and dravoctl and a second start of the window ask it of the window (the
// credentials of the process that listens) before they send anything.
bool PeerIsSameUser(qintptr descriptor);

}  // namespace dravo::cli
