#pragma once
// An INI document tied to its file: loaded once when created, written whole on Save.
//
// Reading: a byte-order mark (UTF-8, UTF-16 LE/BE, UTF-32) decides the encoding when present;
// otherwise feDefault reads 8-bit text in the system code page, feUTF8 UTF-8, feUnicode UTF-16
// little-endian. Undecodable bytes become U+FFFD; nothing in the content can stop the load.
// Writing: feDefault writes the system code page without a mark, feUTF8 UTF-8 with its mark,
// feUnicode UTF-16 little-endian with its mark (FF FE).
// Saving is atomic: the text goes to a temporary file in the same folder which then replaces
// the file, so a failure at any point leaves the previous file whole.
//
// Only a regular file of at most kMaxFileBytes is read (a link to one is followed). A pipe, a
// device, a folder, a larger file or one that cannot be read gives an empty document and is
// never replaced: Problem() says why.
#include "settings/config_types.h"
#include "settings/ini_document.h"

#include <QByteArray>
#include <QString>

namespace dravo {

class TIniFile {
public:
    // Far more than any settings file holds; a larger file is not read.
    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

    // Loads the file when it exists; a missing file gives an empty document.
    TIniFile(const QString& fileName, TConfigFileEncoding encoding);

    // Why the file was not read and is left as it is ("it is not a regular file"); empty when it
    // was read or does not exist.
    const QString& Problem() const { return FProblem; }

    const QString& FileName() const { return FFileName; }
    TIniDocument& Document() { return FDocument; }
    const TIniDocument& Document() const { return FDocument; }

    // The document holds changes that are not on disk yet.
    bool Dirty() const { return FDirty; }
    void MarkDirty() { FDirty = true; }

    // Writes the whole document. Throws ConfigWriteError when the file cannot be replaced (the
    // file on disk is then unchanged and the document stays dirty). A file that exists but could
    // not be read when loading is never replaced (see Problem()).
    void Save(TConfigFileEncoding encoding);

    static QString Decode(const QByteArray& bytes, TConfigFileEncoding encoding);
    static QByteArray Encode(const QString& text, TConfigFileEncoding encoding);

private:
    QString FFileName;
    TIniDocument FDocument;
    bool FDirty = false;
    QString FProblem;
};

}  // namespace dravo
