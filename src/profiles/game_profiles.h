#pragma once
// The table of game profiles: which profile a game's program calls for, and the switch that
// turns the whole feature on and off. It lives in the settings file's "GameProfiles" section:
//
//   [GameProfiles]
//   Enabled=1
//   Total=2
//   Game0=AC2-Win64-Shipping.exe
//   Profile0=3
//   Game1=rfactor2
//   Profile1=GT3
//
// A profile is a device profile's number (1 to 4: the slot, whatever its name is now) or a
// custom profile's name, as dravoctl's "load" takes it.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace dravo {

class TOskelConfig;

namespace profiles {

struct ProcessNames;

struct GameProfile {
    QString game;     // a program's name, or a Windows program's .exe name
    QString profile;  // "1" to "4", or a custom profile's name
    bool operator==(const GameProfile&) const = default;
};

struct GameProfileTable {
    // On by default: the table starts empty, so nothing is watched until the user lists a game,
    // and a game listed then works without a second switch to find.
    bool enabled = true;
    QList<GameProfile> games;
    bool operator==(const GameProfileTable&) const = default;
    // Whether the processes are watched at all.
    bool Active() const { return enabled && !games.isEmpty(); }
};

inline constexpr int kMaxGameProfiles = 500;

// The table as stored; entries without a game or a profile are left out, as are games listed
// twice after the first.
GameProfileTable ReadGameProfiles(TOskelConfig& config);
// Writes the table as one change of the file (nothing when the file already says it). Raises
// the store's errors (ConfigWriteError).
void WriteGameProfiles(TOskelConfig& config, const GameProfileTable& table);

// A game's name from what the user typed or picked: its base name (a path's last part, with
// either separator), without surrounding blanks or quotes, and without control characters.
QString GameNameFrom(const QString& typed);
// Whether two listed names are the same game: a Windows program's .exe name without regard to
// case, any other name exactly (program names on Linux differ by case).
bool SameGame(const QString& a, const QString& b);

// The table's games, ready to be looked up by a process's names.
class GameMatcher {
public:
    explicit GameMatcher(const GameProfileTable& table = {});
    // The index in the table of the game a process runs, or -1.
    int Match(const ProcessNames& names) const;

private:
    int Lookup(const QString& name) const;
    QHash<QString, int> exact_;
    QHash<QString, int> folded_;  // .exe names, case-folded
};

// How the table refers to list entry `index`: its number for a device profile, else its name.
QString ProfileReference(const QStringList& names, int index);

}  // namespace profiles
}  // namespace dravo
