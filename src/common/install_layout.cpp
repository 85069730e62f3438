/*
 * Finds files an installed copy keeps beside its program folder by resolving build-time relative
 * paths from that folder, and names the folders udev reads rules from.
 */
#include "common/install_layout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef DRAVO_RULES_FROM_BINDIR
// Relative to the program's folder, so a program in <prefix>/bin looks in
// <prefix>/lib/udev/rules.d.
#define DRAVO_RULES_FROM_BINDIR "../lib/udev/rules.d"
#endif

#ifndef DRAVO_AUTOSTART_FROM_BINDIR
#define DRAVO_AUTOSTART_FROM_BINDIR "../share/dravo-wheel-config/autostart"
#endif

namespace dravo {

QString InstalledUdevRule(const QString& programDir) {
    if (programDir.isEmpty()) return {};
    // "/usr/bin" resolves to "/usr/bin/../lib/udev/rules.d/70-dravo.rules", cleaned to
    // "/usr/lib/udev/rules.d/70-dravo.rules"; a relative programDir starts from the current
    // folder.
    const QString rule = QDir::cleanPath(QDir(programDir).absoluteFilePath(
        QStringLiteral(DRAVO_RULES_FROM_BINDIR "/") + QLatin1String(kUdevRuleName)));
    // Only an existing regular file counts; a folder of that name gives empty too.
    return QFileInfo(rule).isFile() ? rule : QString();
}

QString InstalledUdevRule() {
    // applicationDirPath needs the application object, so there is no answer before it exists.
    if (!QCoreApplication::instance()) return {};
    return InstalledUdevRule(QCoreApplication::applicationDirPath());
}

QString InstalledAutostartEntry(const QString& programDir) {
    if (programDir.isEmpty()) return {};
    const QString entry = QDir::cleanPath(QDir(programDir).absoluteFilePath(
        QStringLiteral(DRAVO_AUTOSTART_FROM_BINDIR "/") + QLatin1String(kDesktopEntryName)));
    return QFileInfo(entry).isFile() ? entry : QString();
}

QStringList UdevRuleFolders() {
    return {QStringLiteral("/etc/udev/rules.d"), QStringLiteral("/run/udev/rules.d"),
            QStringLiteral("/usr/local/lib/udev/rules.d"), QStringLiteral("/usr/lib/udev/rules.d"),
            QStringLiteral("/lib/udev/rules.d")};
}

bool UdevReadsRule(const QString& ruleFile) {
    // The cleaned parent folder must equal one list entry exactly: a subfolder of a rules folder
    // does not match, and links are not resolved.
    return UdevRuleFolders().contains(QFileInfo(QDir::cleanPath(ruleFile)).path());
}

}  // namespace dravo
