#include "common/install_layout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef DRAVO_RULES_FROM_BINDIR
#define DRAVO_RULES_FROM_BINDIR "../lib/udev/rules.d"
#endif

namespace dravo {

QString InstalledUdevRule(const QString& programDir) {
    if (programDir.isEmpty()) return {};
    const QString rule = QDir::cleanPath(QDir(programDir).absoluteFilePath(
        QStringLiteral(DRAVO_RULES_FROM_BINDIR "/") + QLatin1String(kUdevRuleName)));
    return QFileInfo(rule).isFile() ? rule : QString();
}

QString InstalledUdevRule() {
    if (!QCoreApplication::instance()) return {};
    return InstalledUdevRule(QCoreApplication::applicationDirPath());
}

bool UdevReadsRule(const QString& ruleFile) {
    const QString dir = QFileInfo(QDir::cleanPath(ruleFile)).path();
    for (const char* read : {"/etc/udev/rules.d", "/run/udev/rules.d", "/usr/local/lib/udev/rules.d",
                             "/usr/lib/udev/rules.d", "/lib/udev/rules.d"})
        if (dir == QLatin1String(read)) return true;
    return false;
}

}  // namespace dravo
