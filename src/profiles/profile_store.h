#pragma once
// The profile list's settings: names of the four device profiles and of the custom profiles,
// the active selection, and the device slot each list entry addresses.
#include <QList>
#include <QStringList>
#include <cstdint>
#include <optional>

#include "profiles/profile_name.h"

namespace dravo {

class TOskelConfig;

namespace profiles {

inline constexpr int kDeviceProfileCount = 4;
inline constexpr int kMaxCustomProfiles = 10000;

// Entries 0..3 from "Profiles"/"Name0".."Name3", then "UserProfiles"/"Total" custom entries,
// each name as stored (not cut: see profile_name.h).
QStringList LoadProfileNames(TOskelConfig& config);
// "Profiles"/"ActiveProfile" limited to 0 .. entryCount - 1.
int ReadActiveProfile(TOskelConfig& config, int entryCount);
// Writes the selected index (0 when nothing is selected), unless a read already gives it.
void StoreActiveProfile(TOskelConfig& config, int selectedIndex);
// Empties "UserProfiles" and writes it again from the custom entries (list entries 4 on):
// "Name0".. in list order, then "Total".
void RewriteCustomProfileNames(TOskelConfig& config, const QStringList& listEntries);
// A list entry by the number of a device profile (1 to 4) or by name: an exact name first, else
// one that differs only in case. Nothing when no entry or more than one has that name; `matches`
// (when given) then holds the entries that had it.
std::optional<int> FindProfile(const QStringList& names, const QString& text, QList<int>* matches = nullptr);
// 6 + index for the device profiles, 10 for every custom profile.
uint8_t DeviceSlot(int listIndex);

}  // namespace profiles
}  // namespace dravo
