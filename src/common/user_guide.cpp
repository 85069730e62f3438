/*
 * Locates the HTML user guide relative to the program's folder and asks a caller-given function to
 * open it. UserGuidePlaces builds the two candidate paths. FindUserGuide takes the first that is a
 * regular file. OpenUserGuide turns the outcome into a message for the user, which is empty on
 * success.
 */
#include "common/user_guide.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

// The guide's folder seen from the installed program's folder (<prefix>/bin); the build sets it
// from the install layout.
#ifndef DRAVO_DOC_FROM_BINDIR
#define DRAVO_DOC_FROM_BINDIR "../share/doc/dravo-wheel-config"
#endif

namespace dravo {

QStringList UserGuidePlaces(const QString& programDir) {
    if (programDir.isEmpty()) return {};
    const QDir dir(programDir);
    const QString name = QLatin1String(kUserGuideName);
    // For programDir /usr/bin, cleanPath resolves the ".." so the first place is
    // /usr/share/doc/dravo-wheel-config/user-guide.html. The second is
    // /usr/bin/doc/user-guide.html.
    return {QDir::cleanPath(dir.absoluteFilePath(QStringLiteral(DRAVO_DOC_FROM_BINDIR "/") + name)),
            QDir::cleanPath(dir.absoluteFilePath(QStringLiteral("doc/") + name))};
}

QString FindUserGuide(const QString& programDir) {
    for (const QString& place : UserGuidePlaces(programDir))
        if (QFileInfo(place).isFile()) return place;
    return {};
}

QString OpenUserGuide(const QString& programDir, const std::function<bool(const QUrl&)>& open) {
    const QString guide = FindUserGuide(programDir);
    if (guide.isEmpty()) {
        QString text = QStringLiteral("The user guide was not found. It was looked for at:\n");
        for (const QString& place : UserGuidePlaces(programDir)) text += QStringLiteral("\n    ") + place;
        text += QStringLiteral(
            "\n\nThe program's package installs it; a system set to leave out the documentation of the "
            "packages it installs (/usr/share/doc) does not have it.");
        return text;
    }
    // An empty open function and one that returns false both lead to the message naming the file,
    // so the user can open it by hand.
    if (open && open(QUrl::fromLocalFile(guide))) return {};
    return QStringLiteral(
               "The user guide could not be opened: the desktop has no program set to show it (a web "
               "browser).\n\nOpen this file in a web browser:\n\n    %1")
        .arg(guide);
}

}  // namespace dravo
