/*
 * Profile names are checked, cut, made unique and escaped here. NameFromInput cuts typed text with
 * LimitProfileName and then checks it with ProfileNameProblem, which tests each code point with
 * IsNameControl. UniqueProfileName adds " (k)" suffixes within kMaxProfileNameLength, and
 * PrintableText escapes what IsNameControl refuses.
 */
#include "profiles/profile_name.h"

#include <QStringView>
#include <algorithm>

namespace dravo::profiles {

QString LimitProfileName(const QString& name, int length) {
    // A negative length gives an empty name.
    qsizetype n = std::min<qsizetype>(name.size(), std::max(length, 0));
    // Backs off one unit so a surrogate pair is never split: length 3 on "ab😀" (four UTF-16 units)
    // gives "ab".
    if (n < name.size() && n > 0 && name[n - 1].isHighSurrogate()) --n;
    return name.left(n);
}

bool IsNameControl(char32_t c) {
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x2028 || c == 0x2029 || (c >= 0x202a && c <= 0x202e) ||
           (c >= 0x2066 && c <= 0x2069);
}

std::optional<QString> ProfileNameProblem(const QString& name) {
    if (name.trimmed().isEmpty()) return QStringLiteral("A profile name cannot be empty or only blanks.");
    // Walks code points, so a character outside the BMP is tested whole.
    for (const char32_t c : QStringView(name).toUcs4())
        if (IsNameControl(c)) return QStringLiteral("A profile name cannot hold a control character or a line break.");
    return std::nullopt;
}

TypedName NameFromInput(const QString& typed) {
    TypedName out{LimitProfileName(typed), {}};
    if (const auto problem = ProfileNameProblem(out.name)) out.error = *problem;
    return out;
}

QString UniqueProfileName(const QString& name, const QStringList& taken) {
    const auto isTaken = [&](const QString& candidate) { return taken.contains(candidate, Qt::CaseInsensitive); };
    if (!isTaken(name)) return name;
    // Each k gives a different candidate, so the loop ends once one is missing from the finite
    // list.
    for (int k = 2;; ++k) {
        const QString suffix = QStringLiteral(" (%1)").arg(k);
        // With k = 2 the suffix " (2)" takes four characters, so the base is cut to 60 and the
        // result stays within 64.
        const QString candidate =
            LimitProfileName(name, kMaxProfileNameLength - static_cast<int>(suffix.size())) + suffix;
        if (!isTaken(candidate)) return candidate;
    }
}

QString PrintableText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const char32_t c : QStringView(text).toUcs4()) {
        if (!IsNameControl(c)) {
            out += QString::fromUcs4(&c, 1);
            continue;
        }
        if (c == U'\n')
            out += QStringLiteral("\\n");
        else if (c == U'\r')
            out += QStringLiteral("\\r");
        else if (c == U'\t')
            out += QStringLiteral("\\t");
        else if (c <= 0xff)
            out += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
        else
            out += QStringLiteral("\\u%1").arg(uint(c), 4, 16, QLatin1Char('0'));
    }
    return out;
}

}  // namespace dravo::profiles
