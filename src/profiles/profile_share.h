#pragma once
// One profile in one file, to hand to another user: its name and both records, in the member
// form of the profile files, under a format name and version.
//
//   {"format":"DravoWheelConfig profile","version":1,"name":"GT3 wet",
//    "wheelbase":{...},"usereffects":{...}}   (one line, plain ASCII)
#include <QByteArray>
#include <QString>
#include <optional>

#include "profiles/custom_profiles.h"

namespace dravo::profiles {

inline constexpr int kShareVersion = 1;
inline constexpr qint64 kShareMaxBytes = 64 * 1024;  // a profile file is well under 2 KB
// Nesting deeper than this (the profile object, a record, a value) is refused before it is parsed.
inline constexpr int kShareMaxDepth = 8;

struct SharedProfile {
    QString name;
    ProfileRecords records;
    bool operator==(const SharedProfile&) const = default;
};

QByteArray ExportProfile(const SharedProfile& profile);

struct ImportResult {
    std::optional<SharedProfile> profile;
    QString error;  // what is wrong with the file, in plain words, when profile is empty
};
// Accepts only this format, a version it knows, a text name and both records by the profile
// files' rules, each value within the Base page's range (the filters within the widest limit);
// the name is cut to the profile name limit and must then be a name (profile_name.h). A value
// out of range is refused in dravoctl's words: "steeringAngle: 5000 is out of range; allowed:
// 180 to 1080 (degrees)." Refuses more than kShareMaxBytes and nesting deeper than
// kShareMaxDepth before any parsing. Never throws.
ImportResult ImportProfile(const QByteArray& bytes);

}  // namespace dravo::profiles
