#include "settings/autostart.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include "common/install_layout.h"
#include "common/regular_file.h"

namespace dravo {

namespace {

// A desktop entry is small; anything larger is not one of ours.
constexpr qint64 kMaxEntryBytes = 64 * 1024;

// The general escapes of a string value: a backslash doubles (the line breaks and tabs that the
// other escapes stand for never get this far).
QString StringValue(QString text) { return text.replace(QLatin1Char('\\'), QStringLiteral("\\\\")); }

bool HasControlCharacter(const QString& text) {
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) return true;
    return false;
}

// Whether the entry's own keys switch it off. Only the [Desktop Entry] group counts.
bool SwitchedOff(const QByteArray& text) {
    bool inEntry = false;
    for (QByteArray line : text.split('\n')) {
        line = line.trimmed();
        if (line.startsWith('[')) {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry) continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0) continue;
        const QByteArray key = line.left(eq).trimmed();
        const QByteArray value = line.mid(eq + 1).trimmed();
        if (key == "Hidden" && value == "true") return true;
        if (key == "X-GNOME-Autostart-enabled" && value == "false") return true;
    }
    return false;
}

}  // namespace

QString Autostart::UserFolder() {
    // The XDG rule: a relative XDG_CONFIG_HOME is invalid and is ignored.
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    const QString base = QDir::isAbsolutePath(config) ? config : QDir::homePath() + QStringLiteral("/.config");
    return QDir::cleanPath(base + QStringLiteral("/autostart"));
}

Autostart Autostart::ThisProgram() {
    const QString programDir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    return Autostart({UserFolder(), InstalledAutostartEntry(programDir),
                      QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString()});
}

QString Autostart::EntryPath() const { return places_.folder + QLatin1Char('/') + QLatin1String(kDesktopEntryName); }

bool Autostart::Enabled() const {
    const QFileInfo info(EntryPath());
    if (!info.exists()) return false;
    const RegularFileRead read = ReadRegularFile(EntryPath(), kMaxEntryBytes, Links::Follow);
    // An entry that cannot be read is still there: the session reads it as best it can.
    return !read.ok() || !SwitchedOff(read.data);
}

QString Autostart::ExecArgument(const QString& argument) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool quote = argument.isEmpty();
    for (const QChar c : argument) quote = quote || reserved.contains(c);
    QString out;
    if (quote) {
        out += QLatin1Char('"');
        for (const QChar c : argument) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                out += QLatin1Char('\\');
            out += c;
        }
        out += QLatin1Char('"');
    } else {
        out = argument;
    }
    // A percent sign would start a field code; the string escapes come last of all.
    out.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return StringValue(out);
}

QByteArray Autostart::EntryFor(const QString& program, QString* error) {
    if (program.isEmpty() || HasControlCharacter(program)) {
        if (error)
            *error = QStringLiteral("The program's path cannot be written into an autostart entry: ") +
                     (program.isEmpty() ? QStringLiteral("it is not known") : QStringLiteral("it holds a control character"));
        return {};
    }
    const QString text = QStringLiteral(
                             "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=DravoWheelConfig\n"
                             "Comment=Starts DravoWheelConfig in the system tray with the desktop session\n"
                             "Exec=%1 --%2\n"
                             "TryExec=%3\n"
                             "Icon=com.dravo_racing.DravoWheelConfig\n"
                             "Terminal=false\n"
                             "X-GNOME-Autostart-enabled=true\n")
                             .arg(ExecArgument(program), QLatin1String(kStartMinimisedOption), StringValue(program));
    return text.toUtf8();
}

bool Autostart::SetEnabled(bool on, QString* error) {
    const QString path = EntryPath();
    const auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    if (!on) {
        // A link is removed as a link (its target is not ours to delete); a missing entry is done.
        const QFileInfo info(path);
        if (!info.exists() && !info.isSymLink()) return true;
        if (info.isDir() && !info.isSymLink()) return fail(QStringLiteral("Cannot remove the autostart entry: ") + path + QStringLiteral(" is a folder"));
        QFile file(path);
        if (!file.remove())
            return fail(QStringLiteral("Cannot remove the autostart entry ") + path + QStringLiteral(": ") + file.errorString());
        return true;
    }

    QByteArray text;
    if (!places_.installed.isEmpty()) {
        const RegularFileRead read = ReadRegularFile(places_.installed, kMaxEntryBytes, Links::Follow);
        if (!read.ok())
            return fail(QStringLiteral("Cannot read the installed autostart entry ") + places_.installed +
                        QStringLiteral(": ") + read.Reason());
        text = read.data;
    } else {
        QString why;
        text = EntryFor(places_.program, &why);
        if (text.isEmpty()) return fail(why);
    }
    if (!QDir().mkpath(places_.folder))
        return fail(QStringLiteral("Cannot make the autostart folder ") + places_.folder);
    const QFileInfo existing(path);
    if (existing.isDir() && !existing.isSymLink())
        return fail(QStringLiteral("Cannot write the autostart entry: ") + path + QStringLiteral(" is a folder"));
    // A link (made by hand) is replaced by the entry itself, never written through.
    if (existing.isSymLink() && !QFile::remove(path))
        return fail(QStringLiteral("Cannot replace the link ") + path);
    // Written whole or not at all: the session never reads half an entry.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        return fail(QStringLiteral("Cannot write the autostart entry ") + path + QStringLiteral(": ") + file.errorString());
    return true;
}

}  // namespace dravo
