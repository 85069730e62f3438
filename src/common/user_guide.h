#pragma once
// The user guide that Help opens: a web page installed with the program in
// <prefix>/share/doc/dravo-wheel-config, and copied by the build into doc/ beside the program, so
// that Help works in a build folder too.
#include <QString>
#include <QStringList>
#include <functional>

class QUrl;

namespace dravo {

inline constexpr char kUserGuideName[] = "user-guide.html";

// Where the guide of a program whose file is in programDir may be, in the order they are tried
// (clean absolute paths): the installed guide, then the build folder's copy. None for an empty
// programDir.
QStringList UserGuidePlaces(const QString& programDir);

// The first of UserGuidePlaces that is a file; empty when there is none.
QString FindUserGuide(const QString& programDir);

// Finds the guide and hands its file URL to `open` (the desktop's viewer, in the program). Answers
// what the user should be told: empty when the guide was opened, else why not, naming the places
// looked in or the file that could not be opened.
QString OpenUserGuide(const QString& programDir, const std::function<bool(const QUrl&)>& open);

}  // namespace dravo
