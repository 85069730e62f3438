#include "profiles/profile_name.h"

#include <algorithm>

namespace dravo::profiles {

QString LimitProfileName(const QString& name) {
    qsizetype n = std::min<qsizetype>(name.size(), kMaxProfileNameLength);
    if (n < name.size() && n > 0 && name[n - 1].isHighSurrogate()) --n;
    return name.left(n);
}

}  // namespace dravo::profiles
