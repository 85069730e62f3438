#pragma once
// Custom profiles on disk: profile n is the folder <root>/<n> holding "wheelbase.json" and
// "usereffects.json", each one JSON object on one line (see record_json.h for the form).
// Folder numbers are dense: deleting a profile moves the folders above it down.
#include <QString>
#include <QStringList>
#include <optional>

#include "wheelbase/records.h"

namespace dravo::profiles {

inline const QString kWheelBaseFile = QStringLiteral("wheelbase.json");
inline const QString kUserEffectsFile = QStringLiteral("usereffects.json");

struct ProfileRecords {
    TWheelBaseConfig wheelBase;
    TUserEffectConfig userEffect;
    bool operator==(const ProfileRecords&) const = default;
};

// "<root>/<n>", with the root's own separators.
QString CustomProfileFolder(const QString& root, int n);

// Writes both files of profile n, making the folder (and its parents) when missing. Both
// files are written to temporary files first and then put in place together: a failure at
// any step leaves the profile's previous files as they were. Answers the reason of a failure,
// or nothing when both files were written.
std::optional<QString> SaveCustomProfileFiles(const QString& root, int n, const ProfileRecords& records);

struct ReadResult {
    std::optional<ProfileRecords> records;
    QString error;  // "Profile not found or corrupted" or "Marshalling error" when records is empty
};
// Reads both files of profile n. A UTF-8 or UTF-16 byte-order mark is honoured.
ReadResult ReadCustomProfileFiles(const QString& root, int n);

// Decodes one file's bytes as text (byte-order marks honoured) and then as the record.
std::optional<TWheelBaseConfig> WheelBaseConfigFromFileBytes(const QByteArray& bytes);
std::optional<TUserEffectConfig> UserEffectConfigFromFileBytes(const QByteArray& bytes);

// Deletes the folder of profile n (of `total` before the deletion) and moves the folders above
// it down by one, in increasing order; a missing folder is skipped. Failures are not reported.
// Answers the log lines, in order: the deletion, "Adjusting other profiles...", one per move.
QStringList RenumberCustomProfiles(const QString& root, int n, int total);

}  // namespace dravo::profiles
