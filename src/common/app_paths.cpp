#include "common/app_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include "common/install_layout.h"

namespace dravo {

namespace {
QString g_root;

bool folderWritable(const QString& dir) {
    // Ask the file system rather than the permission bits: read-only mounts and ACLs count too.
    QTemporaryFile probe(dir + QStringLiteral("/.dravo-write-probe-XXXXXX"));
    return probe.open();
}

QString programBaseName() {
    const QString exe = QCoreApplication::applicationFilePath();
    return exe.isEmpty() ? QStringLiteral("DravoWheelConfig") : QFileInfo(exe).completeBaseName();
}
}  // namespace

void AppPaths::setRootOverride(const QString& dir) { g_root = dir; }

QString AppPaths::programDir() {
    if (!g_root.isEmpty()) return g_root;
    const QString dir = QCoreApplication::applicationDirPath();
    return dir.isEmpty() ? QDir::currentPath() : dir;
}

bool AppPaths::keepsFilesBeside(const QString& programDir) {
    // An installed program (under /usr, or any prefix) keeps them in the user's folders even where
    // it could write beside itself: run by root, it must not fill <prefix>/bin with settings and logs.
    if (!InstalledUdevRule(programDir).isEmpty()) return false;
    return folderWritable(programDir);
}

bool AppPaths::portable() {
    if (!g_root.isEmpty()) return true;
    static const bool beside = keepsFilesBeside(programDir());
    return beside;
}

QString AppPaths::userFolder(int standardLocation, const QString& fallbackSub) {
    QString base = QStandardPaths::writableLocation(static_cast<QStandardPaths::StandardLocation>(standardLocation));
    if (base.isEmpty()) base = QDir::homePath() + QLatin1Char('/') + fallbackSub;
    return base;
}

QString AppPaths::settingsFile() { return settingsFile(programBaseName()); }

QString AppPaths::settingsFile(const QString& programName) {
    const QString name = programName + QStringLiteral(".ini");
    if (portable()) return programDir() + QLatin1Char('/') + name;
    // GenericConfigLocation is ~/.config; the program keeps its own sub-folder there.
    return userFolder(QStandardPaths::GenericConfigLocation, QStringLiteral(".config")) +
           QStringLiteral("/DravoWheelConfig/") + name;
}

QString AppPaths::profilesDir() {
    if (portable()) return programDir() + QStringLiteral("/profiles");
    return userFolder(QStandardPaths::GenericDataLocation, QStringLiteral(".local/share")) +
           QStringLiteral("/DravoWheelConfig/profiles");
}

QString AppPaths::logsDir() {
    if (portable()) return programDir() + QStringLiteral("/logs");
    // XDG state: $XDG_STATE_HOME or ~/.local/state (Qt 6.4 has no enum value for it).
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty()) state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/DravoWheelConfig/logs");
}

}  // namespace dravo
