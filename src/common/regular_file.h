#pragma once
// Reading a file that someone else may have put in place: only a regular file is read, never a
// pipe, a device or a socket (which could block or never end), a link in the last part of the
// path is not followed unless asked, and no more than a given number of bytes is read.
#include <QByteArray>
#include <QString>

namespace dravo {

struct RegularFileRead {
    enum class Problem { None, Missing, Link, NotRegular, TooLarge, Unreadable };
    Problem problem = Problem::Unreadable;
    QByteArray data;   // the whole file when problem is None
    qint64 size = 0;   // the file's size when it could be seen
    qint64 mtime = 0;  // seconds since the epoch
    bool ok() const { return problem == Problem::None; }
    // What is wrong, in plain words ("it is not a regular file"); empty when nothing is.
    QString Reason() const;
};

enum class Links { Refuse, Follow };

// Reads `path` whole when it is a regular file of at most `maxBytes`; otherwise answers why not.
// Never blocks on the file's kind.
RegularFileRead ReadRegularFile(const QString& path, qint64 maxBytes, Links links = Links::Refuse);

// The first `maxBytes` of a regular file (the rest is left; `size` tells how much there was).
RegularFileRead ReadRegularFileHead(const QString& path, qint64 maxBytes, Links links = Links::Refuse);

}  // namespace dravo
