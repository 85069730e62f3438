#pragma once
// What the program knows about its own file: its version and the date of its program file.
//
// Linux program files carry no version resource, so the version is compiled in from the
// project's version. The date is the file's last-write time in local time, packed as a DOS
// date-time (date in the high word, time in the low word, two-second steps), the form the about
// box and the start-up log line show.
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <cstdint>

namespace dravo {

// The program's version, "2.1.0.2" for this release.
QString GetFileVersion();

// The packed local last-write time of `fileName`; 0 when the file cannot be found or its time
// cannot be packed (before 1980 or after 2107).
uint32_t GetFileDateStamp(const QString& fileName);

// `stamp` as "yyyy/MM/dd hh:mm:ss" with `locale`'s date and time separators in place of the slash
// and the colon; "$" and the value as 8 hexadecimal digits when it holds no valid date.
QString FormatFileDate(uint32_t stamp, const QLocale& locale = QLocale::system());

// The packing itself (exposed for the tests): an invalid or unrepresentable time packs to 0; an
// invalid stamp unpacks to an invalid QDateTime.
uint32_t PackFileDate(const QDateTime& local);
QDateTime UnpackFileDate(uint32_t stamp);

// The separators of `locale`'s short date and time formats ("/" and ":" when it has none).
QChar LocaleDateSeparator(const QLocale& locale);
QChar LocaleTimeSeparator(const QLocale& locale);

}  // namespace dravo
