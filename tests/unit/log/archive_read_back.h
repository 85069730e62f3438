/*
 * Opens an archive of any format and compression libarchive supports and reads every entry into
 * memory. Each entry's name is recorded in archive order, with its bytes and permission bits
 * stored by name. ok is set only when the header loop reaches the end of the archive.
 */
#pragma once
// Reads a whole archive back with libarchive, for the tests of the support bundle.
#include <archive.h>
#include <archive_entry.h>

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

namespace dravo::test {

struct ReadBack {
    // Stays false when the file cannot be opened, or when reading a header or entry data fails.
    bool ok = false;
    QStringList order;              // entry names in archive order
    QMap<QString, QByteArray> data;  // by entry name
    // Permission bits as returned by archive_entry_perm; a repeated name overwrites data and perm,
    // but appears twice in order.
    QMap<QString, int> perm;
};

inline ReadBack ReadArchive(const QString& path) {
    ReadBack out;
    archive* a = archive_read_new();
    archive_read_support_format_all(a);
    archive_read_support_filter_all(a);
    // 10240 is the block size used for reading the file.
    if (archive_read_open_filename(a, QFile::encodeName(path).constData(), 10240) != ARCHIVE_OK) {
        archive_read_free(a);
        return out;
    }
    archive_entry* e = nullptr;
    int rc;
    while ((rc = archive_read_next_header(a, &e)) == ARCHIVE_OK) {
        const QString name = QString::fromUtf8(archive_entry_pathname_utf8(e));
        QByteArray bytes;
        char buf[8192];
        la_ssize_t n;
        while ((n = archive_read_data(a, buf, sizeof buf)) > 0) bytes.append(buf, n);
        // A data read error leaves the entry unrecorded and rc at ARCHIVE_OK, so ok ends up false.
        if (n < 0) break;
        out.order << name;
        out.data[name] = bytes;
        out.perm[name] = archive_entry_perm(e);
    }
    // Only a clean end of archive counts as success; a header error also ends the loop with ok
    // false.
    out.ok = rc == ARCHIVE_EOF;
    archive_read_free(a);
    return out;
}

}  // namespace dravo::test
