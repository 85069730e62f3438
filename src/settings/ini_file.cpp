#include "settings/ini_file.h"

#include "common/regular_file.h"

#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace dravo {

namespace {

QStringConverter::Encoding PlainEncoding(TConfigFileEncoding encoding) {
    switch (encoding) {
        case feUTF8: return QStringConverter::Utf8;
        case feUnicode: return QStringConverter::Utf16LE;
        case feDefault: break;
    }
    return QStringConverter::System;
}

std::string Message(const QString& fileName, const QString& what) {
    return QStringLiteral("Cannot write the settings file \"%1\": %2").arg(fileName, what).toStdString();
}

}  // namespace

TIniFile::TIniFile(const QString& fileName, TConfigFileEncoding encoding) : FFileName(fileName) {
    // Never blocks on a pipe, never reads without end from a device: a settings file kept as a
    // link (to a file of dotfiles, say) is followed, but only a regular file is read.
    const RegularFileRead read = ReadRegularFile(fileName, kMaxFileBytes, Links::Follow);
    if (read.problem == RegularFileRead::Problem::Missing) return;
    if (!read.ok()) {
        FProblem = read.Reason();
        return;
    }
    FDocument.Parse(Decode(read.data, encoding));
}

QString TIniFile::Decode(const QByteArray& bytes, TConfigFileEncoding encoding) {
    // encodingForData only answers for a byte-order mark when no first character is expected.
    const auto marked = QStringConverter::encodingForData(bytes);
    QStringDecoder decoder(marked.value_or(PlainEncoding(encoding)));
    return decoder.decode(bytes);  // the decoder drops a leading byte-order mark
}

QByteArray TIniFile::Encode(const QString& text, TConfigFileEncoding encoding) {
    const auto flags = encoding == feDefault ? QStringConverter::Flag::Default : QStringConverter::Flag::WriteBom;
    QStringEncoder encoder(PlainEncoding(encoding), flags);
    QByteArray bytes = encoder.encode(text);
    if (flags == QStringConverter::Flag::WriteBom && text.isEmpty()) {
        // An encoder writes its mark with the first character; an empty document still gets one.
        bytes = encoding == feUTF8 ? QByteArray("\xEF\xBB\xBF", 3) : QByteArray("\xFF\xFE", 2);
    }
    return bytes;
}

void TIniFile::Save(TConfigFileEncoding encoding) {
    if (!FProblem.isEmpty()) {
        throw ConfigWriteError(
            Message(FFileName, QStringLiteral("the existing file was not read (%1) and is left as it is").arg(FProblem)));
    }
    const QByteArray bytes = Encode(FDocument.ToText(), encoding);

    QSaveFile file(FFileName);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) throw ConfigWriteError(Message(FFileName, file.errorString()));
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        throw ConfigWriteError(Message(FFileName, why));
    }
    if (!file.commit()) {
        throw ConfigWriteError(
            Message(FFileName, QStringLiteral("the new content could not replace it (%1)").arg(file.errorString())));
    }
    FDirty = false;
}

}  // namespace dravo
