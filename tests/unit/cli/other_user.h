#pragma once
// Acting as another user for a moment, for the tests of the socket's owner checks: a socket made
// meanwhile reports that user as its listener, and a folder can be given to that user. Only a
// test run by root can do it; the others skip.
#include <QFile>
#include <QString>

#include <sys/stat.h>
#include <unistd.h>

namespace dravo::clitest {

// "nobody" on most systems; any id but this process's own would do.
inline constexpr uid_t kOtherUid = 65534;

inline bool CanActAsOtherUser() { return ::geteuid() == 0; }

// Runs `action` with kOtherUid as the effective user, then returns to root.
template <typename Action>
bool AsOtherUser(Action action) {
    if (::seteuid(kOtherUid) != 0) return false;
    action();
    return ::seteuid(0) == 0;
}

// Opens `path` to everybody (mode `mode`), so that the other user can pass or write there.
inline bool OpenTo(const QString& path, mode_t mode) { return ::chmod(QFile::encodeName(path).constData(), mode) == 0; }

}  // namespace dravo::clitest
