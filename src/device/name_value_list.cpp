/*
 * Keeps name=value text pairs in a vector in the order they were added, and finds each name by a
 * linear scan. Setting a name that already exists overwrites its value in place.
 */
#include "device/name_value_list.h"

namespace dravo {

QString NameValueList::Value(const QString& name) const {
    for (const auto& [n, v] : items_)
        if (n == name) return v;
    return {};
}

void NameValueList::SetValue(const QString& name, const QString& value) {
    for (auto& [n, v] : items_) {
        if (n == name) {
            v = value;
            return;
        }
    }
    items_.emplace_back(name, value);
}

// Writes the id's decimal digits in reverse into `digits`, then matches each name against them
// back to front. For example, 42 gives "24" with len 2, so the name "42" matches. The first name
// that matches decides the result, which is true only for the value "1". If no name matches, the
// result is false.
bool NameValueList::IsPending(int requestId) const {
    // Request ids are 0..255; compare without building a string on the report path.
    char digits[4];
    int len = 0;
    int id = requestId;
    do {
        digits[len++] = static_cast<char>('0' + id % 10);
        id /= 10;
    } while (id > 0 && len < 4);
    for (const auto& [n, v] : items_) {
        if (n.size() != len) continue;
        bool same = true;
        for (int i = 0; i < len && same; ++i) same = n[i] == QLatin1Char(digits[len - 1 - i]);
        if (same) return v == QLatin1String("1");
    }
    return false;
}

QStringList NameValueList::Lines() const {
    QStringList out;
    out.reserve(static_cast<int>(items_.size()));
    for (const auto& [n, v] : items_) out << n + QLatin1Char('=') + v;
    return out;
}

}  // namespace dravo
