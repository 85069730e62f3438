// Where TOskelConfig keeps its settings: the location rules of the INI file and the registry key.
#include "settings/oskel_config.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace dravo {

namespace {

QString g_executableOverride;

bool IsSeparator(QChar c) {
#ifdef Q_OS_WIN
    return c == QLatin1Char('/') || c == QLatin1Char('\\');
#else
    return c == QLatin1Char('/');
#endif
}

// Index of the last path separator, or -1 when the location has no folder part.
qsizetype LastSeparator(const QString& path) {
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (IsSeparator(path[i])) return i;
    }
    return -1;
}

QString FolderPart(const QString& path) { return path.left(LastSeparator(path) + 1); }
QString FileNamePart(const QString& path) { return path.mid(LastSeparator(path) + 1); }

// Replaces the extension of the file-name part (the text from its last ".") with ext, or adds it.
QString ChangeFileExt(const QString& path, const QString& ext) {
    const qsizetype nameStart = LastSeparator(path) + 1;
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    return (dot >= nameStart ? path.left(dot) : path) + ext;
}

QString ProgramDataFolder() {
    // The shared entries of the generic data list follow the user's own (its first entry).
    const QString own = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation)) {
        if (dir == own) continue;
        const QFileInfo info(dir);
        if (info.isDir() && info.isWritable()) return dir;
    }
#ifdef Q_OS_WIN
    return QString();
#else
    return QStringLiteral("/var/lib");
#endif
}

}  // namespace

void TOskelConfig::SetExecutablePathOverride(const QString& Path) { g_executableOverride = Path; }

QString TOskelConfig::ExecutablePath() {
    if (!g_executableOverride.isEmpty()) return g_executableOverride;
    if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
#ifdef Q_OS_LINUX
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
#else
    return QString();
#endif
}

QString TOskelConfig::SpecialFolderPath(TConfigSpecialFolder Folder, const QString& SubPath) {
    QString base;
    switch (Folder) {
        case sfNone: return QString();
        case sfUserAppDataRoaming: base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation); break;
        case sfUserAppDataLocal: base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation); break;
        case sfUserDocuments: base = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); break;
        case sfProgramData: base = ProgramDataFolder(); break;
    }
    if (base.isEmpty()) return QString();
    const QString folder = QDir::cleanPath(base + QLatin1Char('/') + SubPath);
    if (!QDir().mkpath(folder)) return QString();
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString TOskelConfig::ResolveIniPath() const {
    QString location = FConfiguredPath;
    if (FSpecialFolder != sfNone) {
        const QString folder = SpecialFolderPath(FSpecialFolder, FolderPart(location));
        if (!folder.isEmpty()) {
            const QString name = location.isEmpty() ? QFileInfo(ExecutablePath()).fileName() : FileNamePart(location);
            location = ChangeFileExt(folder + name, QStringLiteral(".ini"));
        }
    }
    if (location.isEmpty()) return ChangeFileExt(ExecutablePath(), QStringLiteral(".ini"));
    if (LastSeparator(location) < 0) {
        const QString exeDir = QFileInfo(ExecutablePath()).absolutePath();
        return exeDir + QLatin1Char('/') + ChangeFileExt(location, QStringLiteral(".ini"));
    }
    return location;  // a location with a folder part is used as it is, extension included
}

QString TOskelConfig::ResolveRegistryPath() const {
    if (!FConfiguredPath.isEmpty()) return FConfiguredPath;
    QString title = QCoreApplication::instance() ? QCoreApplication::applicationName() : QString();
    if (title.isEmpty()) title = QFileInfo(ExecutablePath()).completeBaseName();
    return QStringLiteral("\\Software\\Temp\\") + title;
}

}  // namespace dravo
