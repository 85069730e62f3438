#pragma once
// The update information: a small text file on the update server holding key=value entries.
//
//   #version=2.1.0.3           the newest version
//   #url=https://.../file      the download list: "#url", "#url1", then "#url2", "#url3", ...
//   #sha256=<64 hex digits>    the SHA-256 of "#url"'s file ("#sha256N" for "#urlN")
//   #size=12345                optional: the size of "#url"'s file in bytes ("#sizeN")
//   #message={text that may    shown with the notice; braces around it, may span lines
//   span lines}
//   #method=0                  1 runs a setup program, 2 opens the first address in the browser,
//                              anything else replaces the program's own files
//
// Keys are matched without regard to case and a value ends at the first control character. A
// file without a valid SHA-256 is never downloaded, so it does not count as a download; only
// https addresses are taken.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

namespace dravo {

struct UpdateFile {
    QUrl url;
    QByteArray sha256;  // 32 raw bytes
    qint64 size = -1;   // as stated by "#size"; -1 when not stated (or not a size)
};

struct UpdateInfo {
    enum Method { SelfUpgrade = 0, SetupProgram = 1, OpenInBrowser = 2 };

    bool valid = false;  // the text holds a "#version" entry
    QString version;
    QList<UpdateFile> files;  // in list order; only https addresses with a valid hash
    QUrl firstAddress;        // the first https address listed, with or without a hash
    QString message;
    Method method = SelfUpgrade;
    int skippedFiles = 0;  // listed addresses left out: no hash, a bad hash or not https
};

// Reads the entries of `text` (UTF-8).
UpdateInfo ParseUpdateInfo(const QByteArray& text);

// Compares dotted version numbers part by part ("2.1.0.10" > "2.1.0.9", missing parts are 0):
// -1, 0 or 1; 2 when either is no version number.
int CompareVersions(const QString& a, const QString& b);
bool IsVersionNumber(const QString& v);

// A newer version with at least one file to download (for OpenInBrowser: a page to open).
bool IsUpdateAvailable(const UpdateInfo& info, const QString& currentVersion);

}  // namespace dravo
