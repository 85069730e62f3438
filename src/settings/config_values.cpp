/*
 * Converts settings values to and from text: integers in decimal or "0x" hex, doubles, dates and
 * times in forms taken from a locale, and byte arrays as hex pairs. The date and time formats are
 * built once per call by ConfigDateFormat and ConfigTimeFormat, and the Format and Parse functions
 * both use them, so text written with a locale reads back with the same locale. Every parser trims
 * surrounding blanks first and answers std::nullopt when the conversion fails.
 */
#include "settings/config_values.h"

#include <limits>

namespace dravo {

namespace {

// Replaces every run of `letter` outside quoted literals with `replacement` (an empty
// replacement removes the runs).
QString ReplaceFormatRuns(const QString& format, QChar letter, const QString& replacement) {
    QString out;
    bool quoted = false;
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        // The quote toggles before the letter test, so the quote itself is copied and every letter
        // between two quotes is left alone: with 'y', "d 'y' yy" becomes "d 'y' yyyy".
        if (c == QLatin1Char('\'')) quoted = !quoted;
        if (quoted || c != letter) {
            out += c;
            ++i;
            continue;
        }
        // A whole run is replaced at once, so "yy" and "yyyy" both become one replacement rather
        // than one per letter.
        qsizetype end = i;
        while (end < format.size() && format[end] == letter) ++end;
        out += replacement;
        i = end;
    }
    return out;
}

// Answers -1 for anything that is not a hex digit; both the integer parser and the byte decoder
// use that to reject text.
int HexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') return u - u'0';
    if (u >= u'a' && u <= u'f') return u - u'a' + 10;
    if (u >= u'A' && u <= u'F') return u - u'A' + 10;
    return -1;
}

}  // namespace

std::optional<int> ParseConfigInteger(QStringView text) {
    const QStringView t = text.trimmed();
    bool ok = false;
    // The length test sends a bare "0x" to the decimal branch, where it fails.
    if (t.size() > 2 && t[0] == QLatin1Char('0') && (t[1] == QLatin1Char('x') || t[1] == QLatin1Char('X'))) {
        const QStringView digits = t.mid(2);
        // Each character after the prefix must be a hex digit, so signs or blanks inside the
        // number are refused here rather than left to the conversion.
        for (QChar c : digits) {
            if (HexDigit(c) < 0) return std::nullopt;
        }
        const qulonglong v = digits.toULongLong(&ok, 16);
        if (!ok || v > std::numeric_limits<quint32>::max()) return std::nullopt;
        // The 32-bit pattern is reinterpreted as signed: 0x7FFFFFFF stays 2147483647, while
        // 0xFFFFFFFF becomes -1.
        return static_cast<int>(static_cast<quint32>(v));
    }
    const int v = t.toInt(&ok, 10);
    if (!ok) return std::nullopt;
    return v;
}

QString FormatConfigFloat(double value, const QLocale& locale) {
    QLocale l = locale;
    // The copy keeps the caller's locale untouched; without group separators 12345.5 is written as
    // "12345.5" in an English locale, not "12,345.5".
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(value, 'g', QLocale::FloatingPointShortest);
}

std::optional<double> ParseConfigFloat(QStringView text, const QLocale& locale) {
    bool ok = false;
    const double v = locale.toDouble(text.trimmed(), &ok);
    if (!ok) return std::nullopt;
    return v;
}

QString ConfigDateFormat(const QLocale& locale) {
    // For a short form like "M/d/yy" this gives "M/d/yyyy".
    return ReplaceFormatRuns(locale.dateFormat(QLocale::ShortFormat), QLatin1Char('y'), QStringLiteral("yyyy"));
}

QString ConfigTimeFormat(const QLocale& locale) {
    // Removing the 't' run drops the time zone, and trimming removes the blank left before it:
    // "h:mm:ss AP t" becomes "h:mm:ss AP".
    return ReplaceFormatRuns(locale.timeFormat(QLocale::LongFormat), QLatin1Char('t'), QString()).trimmed();
}

QString FormatConfigDate(QDate value, const QLocale& locale) {
    return locale.toString(value, ConfigDateFormat(locale));
}

QString FormatConfigTime(QTime value, const QLocale& locale) {
    return locale.toString(value, ConfigTimeFormat(locale));
}

QString FormatConfigDateTime(const QDateTime& value, const QLocale& locale) {
    // An invalid value is written as an empty string.
    if (!value.isValid()) return QString();
    return FormatConfigDate(value.date(), locale) + QLatin1Char(' ') + FormatConfigTime(value.time(), locale);
}

std::optional<QDate> ParseConfigDate(QStringView text, const QLocale& locale) {
    const QDate d = locale.toDate(text.trimmed().toString(), ConfigDateFormat(locale));
    if (!d.isValid()) return std::nullopt;
    return d;
}

std::optional<QTime> ParseConfigTime(QStringView text, const QLocale& locale) {
    const QTime t = locale.toTime(text.trimmed().toString(), ConfigTimeFormat(locale));
    if (!t.isValid()) return std::nullopt;
    return t;
}

std::optional<QDateTime> ParseConfigDateTime(QStringView text, const QLocale& locale) {
    const QString s = text.trimmed().toString();
    const QDateTime dt = locale.toDateTime(s, ConfigDateFormat(locale) + QLatin1Char(' ') + ConfigTimeFormat(locale));
    if (dt.isValid()) return dt;
    // Text with no time part is tried as a date alone and given midnight.
    if (const auto d = ParseConfigDate(s, locale)) return QDateTime(*d, QTime(0, 0));
    return std::nullopt;
}

QString BytesToConfigHex(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QByteArray ConfigHexToBytes(QStringView text) {
    QByteArray out;
    out.reserve(text.size() / 2);
    // The loop needs two characters left, so a lone last digit is skipped: "ABC" gives one byte.
    for (qsizetype i = 0; i + 1 < text.size(); i += 2) {
        const int hi = HexDigit(text[i]);
        const int lo = HexDigit(text[i + 1]);
        // Decoding stops at the first bad pair; bytes already decoded are kept, so "0AZZ0B" gives
        // one byte.
        if (hi < 0 || lo < 0) break;
        out.append(static_cast<char>(hi * 16 + lo));
    }
    return out;
}

}  // namespace dravo
