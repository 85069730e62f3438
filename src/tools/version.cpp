/*
 * Gives the build's version string and converts file modification times to and from a packed
 * 32-bit stamp, which FormatFileDate prints with the locale's separators.
 */
#include "tools/version.h"

#include <QFileInfo>

#include "app_version.h"

namespace dravo {

QString GetFileVersion() { return QStringLiteral(DRAVO_VERSION_STRING); }

uint32_t PackFileDate(const QDateTime& local) {
    if (!local.isValid()) return 0;
    const QDate d = local.date();
    const QTime t = local.time();
    // Seven bits hold the year counted from 1980, so only 1980..2107 fits; any other year, like an
    // invalid time, packs as 0.
    if (d.year() < 1980 || d.year() > 2107) return 0;
    const uint32_t date = (uint32_t(d.year() - 1980) << 9) | (uint32_t(d.month()) << 5) | uint32_t(d.day());
    // Seconds are stored halved, so odd seconds are lost: 2024-03-15 13:45:31 gives date 22639
    // (0x586F), time 28079 (0x6DAF), stamp 0x586F6DAF, and unpacks to 13:45:30.
    const uint32_t time = (uint32_t(t.hour()) << 11) | (uint32_t(t.minute()) << 5) | uint32_t(t.second() / 2);
    return (date << 16) | time;
}

QDateTime UnpackFileDate(uint32_t stamp) {
    const uint32_t date = stamp >> 16;
    const uint32_t time = stamp & 0xFFFF;
    const int year = int(date >> 9) + 1980;
    const int month = int((date >> 5) & 0x0F);
    const int day = int(date & 0x1F);
    const int hour = int(time >> 11);
    const int minute = int((time >> 5) & 0x3F);
    const int second = int(time & 0x1F) * 2;
    // A stamp of 0 has month 0 and day 0, so it unpacks to an invalid QDateTime.
    if (!QDate::isValid(year, month, day) || !QTime::isValid(hour, minute, second)) return {};
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::LocalTime);
}

uint32_t GetFileDateStamp(const QString& fileName) {
    const QFileInfo info(fileName);
    if (fileName.isEmpty() || !info.exists()) return 0;
    return PackFileDate(info.lastModified().toLocalTime());
}

namespace {
// The first character between two fields of a date or time format: what is neither a format
// letter nor quoted text nor a space.
QChar FirstSeparator(const QString& format, QChar fallback) {
    bool quoted = false;
    bool afterField = false;
    for (const QChar c : format) {
        if (c == QLatin1Char('\'')) {
            quoted = !quoted;
            continue;
        }
        if (quoted) continue;
        if (c.isLetter()) {
            afterField = true;
        } else if (afterField && !c.isSpace()) {
            return c;
        }
    }
    return fallback;
}
}  // namespace

QChar LocaleDateSeparator(const QLocale& locale) {
    return FirstSeparator(locale.dateFormat(QLocale::ShortFormat), QLatin1Char('/'));
}

QChar LocaleTimeSeparator(const QLocale& locale) {
    return FirstSeparator(locale.timeFormat(QLocale::ShortFormat), QLatin1Char(':'));
}

QString FormatFileDate(uint32_t stamp, const QLocale& locale) {
    const QDateTime when = UnpackFileDate(stamp);
    // An undecodable stamp prints as '$' and eight hex digits, e.g. 0 as "$00000000".
    if (!when.isValid()) return QStringLiteral("$%1").arg(stamp, 8, 16, QLatin1Char('0'));
    const QChar ds = LocaleDateSeparator(locale);
    const QChar ts = LocaleTimeSeparator(locale);
    const QDate d = when.date();
    const QTime t = when.time();
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    // The order is always year, month, day whatever the locale's own order; only the separators
    // come from the locale.
    return QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0')) + ds + two(d.month()) + ds + two(d.day()) +
           QLatin1Char(' ') + two(t.hour()) + ts + two(t.minute()) + ts + two(t.second());
}

}  // namespace dravo
