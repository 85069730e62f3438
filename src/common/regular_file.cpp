/*
 * Reads a file only when it is a regular file and keeps what is read within a byte limit,
 * reporting why not through RegularFileRead. ReadRegularFile and ReadRegularFileHead both call one
 * reader, which differs only in whether a file longer than the limit is refused or cut at it. On
 * Unix the path's kind is checked before opening, and the opened descriptor is checked again, so a
 * device, pipe or socket is never read. Elsewhere QFileInfo answers the same questions from the
 * path alone.
 */
#include "common/regular_file.h"

#include <QFile>
#include <algorithm>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#else
#include <QFileInfo>
#endif

namespace dravo {

QString RegularFileRead::Reason() const {
    switch (problem) {
    case Problem::None: return {};
    case Problem::Missing: return QStringLiteral("it does not exist");
    case Problem::Link: return QStringLiteral("it is a link");
    case Problem::NotRegular: return QStringLiteral("it is not a regular file");
    case Problem::TooLarge: return QStringLiteral("it is too large (%1 bytes)").arg(size);
    // Unreadable breaks out so that it, and any value outside the enum, gets the message below.
    case Problem::Unreadable: break;
    }
    return QStringLiteral("it cannot be read");
}

namespace {

RegularFileRead Read(const QString& path, qint64 maxBytes, Links links, bool headOnly) {
    RegularFileRead out;
#ifdef Q_OS_UNIX
    // O_NONBLOCK: opening a pipe with no writer does not wait; O_NOFOLLOW: a link is refused.
    int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
    // O_NOFOLLOW only concerns the last part of the path; links in the directories before it are
    // still followed.
    if (links == Links::Refuse) flags |= O_NOFOLLOW;
    const QByteArray name = QFile::encodeName(path);
    // The kind is looked at before the file is opened: opening a device has effects of its own
    // (a serial port's lines change), so only a regular file is opened at all. The descriptor's
    // own kind is checked again below, in case the path changed in between.
    struct stat seen {};
    const bool follow = links == Links::Follow;
    // When stat or lstat fails, for instance on a missing path, nothing is decided here: open
    // below fails too and its errno chooses the problem.
    if ((follow ? ::stat(name.constData(), &seen) : ::lstat(name.constData(), &seen)) == 0 && !S_ISREG(seen.st_mode)) {
        out.problem = S_ISLNK(seen.st_mode) ? RegularFileRead::Problem::Link : RegularFileRead::Problem::NotRegular;
        return out;
    }
    const int fd = ::open(name.constData(), flags);
    if (fd < 0) {
        // ENOTDIR counts as missing: a part of the path that is not a directory means there is no
        // such file.
        out.problem = errno == ENOENT || errno == ENOTDIR ? RegularFileRead::Problem::Missing
                      : errno == ELOOP                    ? RegularFileRead::Problem::Link
                                                          : RegularFileRead::Problem::Unreadable;
        return out;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        // problem still holds its default, Unreadable.
        return out;
    }
    out.size = static_cast<qint64>(st.st_size);
    out.mtime = static_cast<qint64>(st.st_mtime);
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        out.problem = RegularFileRead::Problem::NotRegular;
        return out;
    }
    // The size check happens before reading, so a large file is refused without reading any of it;
    // the read loop below also catches growth after fstat.
    if (out.size > maxBytes && !headOnly) {
        ::close(fd);
        out.problem = RegularFileRead::Problem::TooLarge;
        return out;
    }
    // The file may grow while it is read: never more than maxBytes (+1 to see that it did).
    const qint64 want = headOnly ? maxBytes : maxBytes + 1;
    // The buffer starts at the size fstat reported, capped at want. Example: maxBytes 100 and a
    // 60-byte file give want 101 and a buffer of 60. After 60 bytes the buffer grows to min(101,
    // 4156) = 101, and the next read returns 0. A file that reports size 0 still gets read in
    // 4096-byte steps.
    QByteArray data(static_cast<qsizetype>(std::min(out.size, want)), Qt::Uninitialized);
    qint64 done = 0;
    for (;;) {
        if (done == data.size()) {
            if (done >= want) break;
            data.resize(static_cast<qsizetype>(std::min<qint64>(want, done + 4096)));
        }
        // A short read is allowed: the loop keeps reading until end of file or until want bytes
        // are held.
        const ssize_t n = ::read(fd, data.data() + done, static_cast<size_t>(data.size() - done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            out.problem = RegularFileRead::Problem::Unreadable;
            return out;
        }
        if (n == 0) break;
        done += n;
    }
    ::close(fd);
    data.truncate(static_cast<qsizetype>(done));
    // Holding more than maxBytes means the file grew while it was read. size becomes at least what
    // was read, and the data is dropped with it.
    if (!headOnly && done > maxBytes) {
        out.size = std::max(out.size, done);
        out.problem = RegularFileRead::Problem::TooLarge;
        return out;
    }
    out.data = std::move(data);
    out.problem = RegularFileRead::Problem::None;
    return out;
#else
    const QFileInfo info(path);
    // A dangling link does not exist according to QFileInfo, but it is still a link. It is kept so
    // that Refuse can report it as Link.
    if (!info.exists() && !info.isSymLink()) {
        out.problem = RegularFileRead::Problem::Missing;
        return out;
    }
    if (info.isSymLink() && links == Links::Refuse) {
        out.problem = RegularFileRead::Problem::Link;
        return out;
    }
    if (!info.isFile()) {
        out.problem = RegularFileRead::Problem::NotRegular;
        return out;
    }
    out.size = info.size();
    out.mtime = info.lastModified().toSecsSinceEpoch();
    if (out.size > maxBytes && !headOnly) {
        out.problem = RegularFileRead::Problem::TooLarge;
        return out;
    }
    QFile f(path);
    // When the open fails, problem stays Unreadable, and size and mtime stay as already found.
    if (!f.open(QIODevice::ReadOnly)) return out;
    // As on Unix, one byte past the limit is read so that a file that grew can be seen.
    out.data = f.read(headOnly ? maxBytes : maxBytes + 1);
    if (!headOnly && out.data.size() > maxBytes) {
        out.data.clear();
        out.problem = RegularFileRead::Problem::TooLarge;
        return out;
    }
    out.problem = RegularFileRead::Problem::None;
    return out;
#endif
}

}  // namespace

RegularFileRead ReadRegularFile(const QString& path, qint64 maxBytes, Links links) {
    return Read(path, maxBytes, links, false);
}

RegularFileRead ReadRegularFileHead(const QString& path, qint64 maxBytes, Links links) {
    return Read(path, maxBytes, links, true);
}

}  // namespace dravo
