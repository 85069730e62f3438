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
#include "settings/config_types.h"
#include "settings/ini_document.h"

#include <QByteArray>
#include <QString>

namespace dravo {

class TIniFile {
public:
    // Loads the file when it exists; a missing file gives an empty document.
    TIniFile(const QString& fileName, TConfigFileEncoding encoding);

    const QString& FileName() const { return FFileName; }
    TIniDocument& Document() { return FDocument; }
    const TIniDocument& Document() const { return FDocument; }

    // The document holds changes that are not on disk yet.
    bool Dirty() const { return FDirty; }
    void MarkDirty() { FDirty = true; }

    // Writes the whole document. Throws ConfigWriteError when the file cannot be replaced (the
    // file on disk is then unchanged and the document stays dirty). A file that exists but could
    // not be read when loading is never replaced: its content would be lost.
    void Save(TConfigFileEncoding encoding);

    static QString Decode(const QByteArray& bytes, TConfigFileEncoding encoding);
    static QByteArray Encode(const QString& text, TConfigFileEncoding encoding);

private:
    QString FFileName;
    TIniDocument FDocument;
    bool FDirty = false;
    bool FUnreadable = false;
};

}  // namespace dravo
