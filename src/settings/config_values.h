#pragma once
// Text forms of the settings store's values. Parsers return std::nullopt for text that does not
// convert; the store then hands back the caller's default.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringView>
#include <QTime>

#include <optional>

namespace dravo {

// Decimal, or hexadecimal when the text is longer than two characters and begins with "0x"
// ("0X" too). Surrounding blanks are ignored. Hex takes up to 8 digits as a 32-bit pattern
// ("0xFFFFFFFF" is -1); decimal must fit a 32-bit signed integer.
std::optional<int> ParseConfigInteger(QStringView text);

// Floating point in the locale's number form without group separators, shortest text that
// reads back to the same double.
QString FormatConfigFloat(double value, const QLocale& locale = QLocale::system());
std::optional<double> ParseConfigFloat(QStringView text, const QLocale& locale = QLocale::system());

// The locale's short date form, always with a four-digit year (a two-digit year would read back
// in the wrong century), and its long time form without the time zone.
QString ConfigDateFormat(const QLocale& locale = QLocale::system());
QString ConfigTimeFormat(const QLocale& locale = QLocale::system());
QString FormatConfigDate(QDate value, const QLocale& locale = QLocale::system());
QString FormatConfigTime(QTime value, const QLocale& locale = QLocale::system());
// Date, one space, time.
QString FormatConfigDateTime(const QDateTime& value, const QLocale& locale = QLocale::system());
std::optional<QDate> ParseConfigDate(QStringView text, const QLocale& locale = QLocale::system());
std::optional<QTime> ParseConfigTime(QStringView text, const QLocale& locale = QLocale::system());
// Also accepts a date alone (midnight).
std::optional<QDateTime> ParseConfigDateTime(QStringView text, const QLocale& locale = QLocale::system());

// Two upper-case hex digits per byte, nothing between. Decoding stops at the first pair that is
// not two hex digits (either case); an odd last digit is ignored.
QString BytesToConfigHex(const QByteArray& bytes);
QByteArray ConfigHexToBytes(QStringView text);

}  // namespace dravo
