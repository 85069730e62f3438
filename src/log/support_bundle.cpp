/*
 * Builds a support archive by first gathering every entry fully in memory, then streaming the
 * entries to libarchive. The report comes first, then the settings file (capped at
 * kMaxSettingsBytes), then the logs within the byte budget. contents.txt is added last so it can
 * list every earlier entry and every note. Writing goes through a QSaveFile, so a failure at any
 * step discards the temporary file, leaves the target untouched and clears the entry list.
 */
#include "log/support_bundle.h"

#include "common/regular_file.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

namespace dravo {

namespace {

// The settings file is read only up to 4 MiB; the rest is noted as shortened.
constexpr qint64 kMaxSettingsBytes = 4ll * 1024 * 1024;

struct Entry {
    QString name;
    QByteArray data;
    // Used as the archive entry's modification time.
    qint64 mtime = 0;  // seconds since the epoch
};

// Owns one descriptor and closes it once. Copying is deleted so no two objects close the same
// number.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

// Up to `count` bytes from `offset` on; fewer when the file got shorter meanwhile.
QByteArray ReadAt(int fd, qint64 offset, qint64 count) {
    // pread is retried on EINTR and stops at end of file (0) or an error. With a count of 100 and
    // only 60 bytes left past offset, 60 bytes come back. The buffer is cut to what was read.
    QByteArray out(count, Qt::Uninitialized);
    qint64 done = 0;
    while (done < count) {
        const ssize_t n = ::pread(fd, out.data() + done, static_cast<size_t>(count - done), offset + done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += n;
    }
    out.truncate(done);
    return out;
}

QString Size(qint64 bytes) { return QStringLiteral("%1 bytes").arg(bytes); }

// The regular files directly in `dir`, newest first, within `budget` bytes; never through a link.
void CollectLogs(const QString& dir, qint64 budget, std::vector<Entry>& entries, QStringList& notes) {
    if (dir.isEmpty() || !QFileInfo(dir).isDir()) {
        notes << QStringLiteral("No logs folder (%1).").arg(dir.isEmpty() ? QStringLiteral("none given") : dir);
        return;
    }
    // Each name below is opened relative to this descriptor, so it resolves inside the folder that
    // was checked.
    const Fd dirFd(::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dirFd.fd < 0) {
        notes << QStringLiteral("The logs folder %1 cannot be read.").arg(dir);
        return;
    }
    struct Found {
        QString name;
        std::unique_ptr<Fd> fd;
        qint64 size;
        qint64 mtime;
    };
    std::vector<Found> found;
    // The list is sorted by name, and the stable sort by time below keeps that order among files
    // with equal times.
    const QStringList names =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        // O_NOFOLLOW: a link is never opened, wherever it leads; O_NONBLOCK: a pipe cannot hold us.
        auto fd = std::make_unique<Fd>(::openat(dirFd.fd, QFile::encodeName(name).constData(),
                                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        struct stat st {};
        // With O_NOFOLLOW a symbolic link fails with ELOOP, which tells a link apart from other
        // failures.
        if (fd->fd < 0 && errno == ELOOP) {
            notes << QStringLiteral("Left out logs/%1: a link.").arg(name);
            continue;
        }
        if (fd->fd < 0 || ::fstat(fd->fd, &st) != 0) {
            notes << QStringLiteral("Left out logs/%1: it cannot be read.").arg(name);
            continue;
        }
        if (!S_ISREG(st.st_mode)) {
            notes << QStringLiteral("Left out logs/%1: not a regular file.").arg(name);
            continue;
        }
        // The descriptor stays open, so the file is read later from this very inode even if it is
        // renamed meanwhile.
        found.push_back({name, std::move(fd), static_cast<qint64>(st.st_size), static_cast<qint64>(st.st_mtime)});
    }
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.mtime > b.mtime; });
    // A negative budget counts as 0: only empty files still get in.
    qint64 left = std::max<qint64>(budget, 0);
    for (const Found& f : found) {
        // Empty files are always kept. With a budget of 100 and files of 70, 50 and 0 bytes,
        // newest first, the first goes in whole, the second keeps its last 30 bytes, and the third
        // goes in empty.
        if (left <= 0 && f.size > 0) {
            notes << QStringLiteral("Left out logs/%1 (%2): the bundle's log budget of %3 was spent.")
                         .arg(f.name, Size(f.size), Size(budget));
            continue;
        }
        const qint64 take = std::min(f.size, left);
        if (take < f.size)
            notes << QStringLiteral("Shortened logs/%1 to its last %2 of %3 (the bundle's log budget).")
                         .arg(f.name, Size(take), Size(f.size));
        // Reading from size - take gives the tail, the newest lines.
        Entry e{QStringLiteral("logs/") + f.name, ReadAt(f.fd->fd, f.size - take, take), f.mtime};
        // The bytes actually read are subtracted, which is fewer than take if the file shrank.
        left -= e.data.size();
        entries.push_back(std::move(e));
    }
}

void CollectSettings(const QString& path, std::vector<Entry>& entries, QStringList& notes) {
    if (path.isEmpty()) {
        notes << QStringLiteral("No settings file (none given).");
        return;
    }
    // Like the logs: a regular file only, never through a link.
    const RegularFileRead read = ReadRegularFileHead(path, kMaxSettingsBytes);
    // A missing file only gets a note, and it is not reported as a failure.
    if (read.problem == RegularFileRead::Problem::Missing) {
        notes << QStringLiteral("No settings file (%1).").arg(path);
        return;
    }
    if (!read.ok()) {
        notes << QStringLiteral("Left out the settings file %1: %2.").arg(path, read.Reason());
        return;
    }
    // Only the file name is kept, so no folder from the given path appears in the archive.
    Entry e{QStringLiteral("settings/") + QFileInfo(path).fileName(), read.data, read.mtime};
    // read.size exceeding the bytes read means the read stopped at kMaxSettingsBytes.
    if (read.size > e.data.size())
        notes << QStringLiteral("Shortened %1 to its first %2 of %3.").arg(e.name, Size(e.data.size()), Size(read.size));
    entries.push_back(std::move(e));
}

struct ArchiveDeleter {
    void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryDeleter {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};

QString ArchiveError(archive* a) {
    const char* s = archive_error_string(a);
    // libarchive may have no message to give; null falls back to a fixed text.
    return s ? QString::fromLocal8Bit(s) : QStringLiteral("unknown archive error");
}

}  // namespace

SupportBundleResult WriteSupportBundle(const QString& archivePath, const SupportBundleInput& input) {
    SupportBundleResult result;
    // One time stamp serves report.txt and contents.txt.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    std::vector<Entry> entries;
    entries.push_back({QStringLiteral("report.txt"), input.report.toUtf8(), now});
    CollectSettings(input.settingsFile, entries, result.notes);
    CollectLogs(input.logsDir, input.logBudget, entries, result.notes);

    QStringList contents;
    contents << QStringLiteral("Support bundle, made %1").arg(QDateTime::currentDateTimeUtc().toString(Qt::ISODate));
    contents << QString() << QStringLiteral("Files:");
    // Sizes are the bytes that go into the archive, after any shortening.
    for (const Entry& e : entries) contents << QStringLiteral("  %1 (%2)").arg(e.name, Size(e.data.size()));
    contents << QString() << QStringLiteral("Notes:");
    if (result.notes.isEmpty()) contents << QStringLiteral("  none");
    for (const QString& n : result.notes) contents << QStringLiteral("  ") + n;
    entries.push_back({QStringLiteral("contents.txt"), (contents.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(), now});

    // QSaveFile writes to a temporary file; only commit() puts it in place of archivePath.
    QSaveFile file(archivePath);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = QStringLiteral("Cannot write %1: %2").arg(archivePath, file.errorString());
        return result;
    }
    // Only the owner may read it, whatever the umask.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    std::unique_ptr<archive, ArchiveDeleter> a(archive_write_new());
    const bool zip = archivePath.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive);
    int rc = zip ? archive_write_set_format_zip(a.get())
                 : archive_write_set_format_pax_restricted(a.get());
    // Only the tar format is gzip-compressed; the zip format compresses its own entries.
    if (rc == ARCHIVE_OK && !zip) rc = archive_write_add_filter_gzip(a.get());
    // A last block of 1 byte means the output is not padded to a full block.
    if (rc == ARCHIVE_OK) rc = archive_write_set_bytes_in_last_block(a.get(), 1);
    // libarchive writes to the QSaveFile's descriptor, so its output goes to the temporary file.
    if (rc == ARCHIVE_OK) rc = archive_write_open_fd(a.get(), file.handle());
    for (const Entry& e : entries) {
        // rc chains the steps: after the first failure no further header or data is written.
        if (rc != ARCHIVE_OK) break;
        std::unique_ptr<archive_entry, EntryDeleter> entry(archive_entry_new());
        archive_entry_set_pathname_utf8(entry.get(), e.name.toUtf8().constData());
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0600);
        archive_entry_set_size(entry.get(), e.data.size());
        archive_entry_set_mtime(entry.get(), static_cast<time_t>(e.mtime), 0);
        rc = archive_write_header(a.get(), entry.get());
        // Empty entries skip archive_write_data; a short count from it is treated as fatal.
        if (rc == ARCHIVE_OK && !e.data.isEmpty() &&
            archive_write_data(a.get(), e.data.constData(), static_cast<size_t>(e.data.size())) != e.data.size())
            rc = ARCHIVE_FATAL;
        if (rc == ARCHIVE_OK) rc = archive_write_finish_entry(a.get());
        // A name is listed only once its entry is completely written.
        if (rc == ARCHIVE_OK) result.entries << e.name;
    }
    if (rc == ARCHIVE_OK) rc = archive_write_close(a.get());
    // cancelWriting drops the temporary file, leaving any earlier archive at archivePath as it
    // was.
    if (rc != ARCHIVE_OK) {
        result.error = QStringLiteral("Cannot write %1: %2").arg(archivePath, ArchiveError(a.get()));
        result.entries.clear();
        file.cancelWriting();
        return result;
    }
    // commit() can still fail when flushing or renaming into place.
    if (!file.commit()) {
        result.error = QStringLiteral("Cannot write %1: %2").arg(archivePath, file.errorString());
        result.entries.clear();
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace dravo
