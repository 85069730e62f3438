#pragma once
// Custom profiles on disk: profile n is the folder <root>/<n> holding "wheelbase.json" and
// "usereffects.json", each one JSON object on one line (see record_json.h for the form).
// Folder numbers are dense: deleting a profile moves the folders above it down.
#include <QString>
#include <QStringList>
#include <functional>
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

// The largest profile file read; a profile file is well under 2 KB.
inline constexpr qint64 kMaxProfileFileBytes = 64 * 1024;

// Writes both files of profile n, making the folder (and its parents) when missing. Both new
// files are written whole beside the old ones; a marker file then says they are complete, and
// only after it do they replace the old ones, each by a rename. A failure before the marker
// leaves the previous files as they were; a kill at any instant leaves either the previous
// profile or the new one, whole, once the next read or save has finished or undone the save
// (RecoverCustomProfileFiles). Answers the reason of a failure, or nothing when both files were
// written.
//
// `afterStep`, when given, is called after each step on the disk (a test ends the process there).
std::optional<QString> SaveCustomProfileFiles(const QString& root, int n, const ProfileRecords& records,
                                              const std::function<void(int step)>& afterStep = {});

// Finishes a save of profile n that was cut short after its new files were complete, or
// removes what a save cut short before that left behind. Reading and saving do this first.
void RecoverCustomProfileFiles(const QString& root, int n);

struct ReadResult {
    std::optional<ProfileRecords> records;
    QString error;  // "Profile not found or corrupted" or "Marshalling error" when records is empty
};
// Reads both files of profile n. A UTF-8 or UTF-16 byte-order mark is honoured. Only regular
// files of at most kMaxProfileFileBytes are read; a link is followed to such a file only.
ReadResult ReadCustomProfileFiles(const QString& root, int n);

// Decodes one file's bytes as text (byte-order marks honoured) and then as the record.
std::optional<TWheelBaseConfig> WheelBaseConfigFromFileBytes(const QByteArray& bytes);
std::optional<TUserEffectConfig> UserEffectConfigFromFileBytes(const QByteArray& bytes);

// Deletes the folder of profile n (of `total` before the deletion) and moves the folders above
// it down by one, in increasing order; a missing folder is skipped. Answers the log lines, in
// order: the deletion, "Adjusting other profiles...", one per move. All or nothing: when a
// folder cannot be moved, the folders are left as they were, no lines are answered and `error`
// (when given) says why; it is emptied on success.
QStringList RenumberCustomProfiles(const QString& root, int n, int total, QString* error = nullptr);

}  // namespace dravo::profiles
