#pragma once
// The channel between dravoctl and a running window: the window's single-instance socket
// (app/single_instance.h), which besides "raise" takes one command per connection.
//
//   dravoctl -> window   {"dravoctl":1,"args":["load","My GT3"],"cwd":"/home/me"}\n
//   window -> dravoctl   {"accepted":true}\n                  (the window runs the command)
//   window -> dravoctl   {"exitCode":0,"out":"...","err":""}\n, then the window hangs up
//
// One JSON object a line, UTF-8. The window takes a request only from a process of its own user
// (the socket's peer credentials), of at most kMaxRequestBytes, arriving within its silent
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

// The socket a running instance named `name` listens on, in the user's runtime folder.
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
// process's user (SO_PEERCRED); false when it does not or that cannot be told.
bool PeerIsSameUser(qintptr descriptor);

}  // namespace dravo::cli
