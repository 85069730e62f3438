#pragma once
// Profile names: what a name may be, wherever it comes from (typed, imported, read from the
// settings file).
#include <QString>

namespace dravo::profiles {

// The longest profile name, in characters; longer names are cut where they enter the program.
inline constexpr int kMaxProfileNameLength = 64;

// `name` cut to kMaxProfileNameLength characters (never between the halves of a surrogate pair);
// otherwise a name is the user's own text, kept as typed.
QString LimitProfileName(const QString& name);

}  // namespace dravo::profiles
