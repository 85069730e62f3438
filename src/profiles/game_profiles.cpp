/*
 * Reads and writes the game profile table in the settings store's "GameProfiles" section, reduces
 * what the user types to a bare game name, and builds the lookup that finds a process's table
 * entry. ReadGameProfiles clamps the stored count, cleans each game name and drops blank and
 * repeated entries. WriteGameProfiles compares against that reading first, so a table that reads
 * back the same causes no write. SameGame and GameMatcher share one rule: two names that both end
 * in ".exe" compare without case, and every other pair compares exactly.
 */
#include "profiles/game_profiles.h"

#include <algorithm>

#include "profiles/process_scan.h"
#include "profiles/profile_store.h"
#include "settings/oskel_config.h"

namespace dravo::profiles {

namespace {

const QString kSection = QStringLiteral("GameProfiles");
const QString kEnabled = QStringLiteral("Enabled");
const QString kTotal = QStringLiteral("Total");

QString GameKey(int n) { return QStringLiteral("Game%1").arg(n); }
QString ProfileKey(int n) { return QStringLiteral("Profile%1").arg(n); }

// A file name is at most this long on the usual file systems.
constexpr int kMaxGameNameLength = 255;

bool IsExeName(const QString& name) { return name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive); }

}  // namespace

GameProfileTable ReadGameProfiles(TOskelConfig& config) {
    GameProfileTable table;
    table.enabled = config.ReadBool(kSection, kEnabled, true);
    // A damaged count must not make the start read for long.
    const int total = std::clamp(config.ReadInteger(kSection, kTotal, 0), 0, kMaxGameProfiles);
    for (int n = 0; n < total; ++n) {
        // Stored names go through the same cleaning as typed ones, so a hand-edited entry holding
        // a path or quotes is cut down to its base name.
        const QString game = GameNameFrom(config.ReadString(kSection, GameKey(n), QString()));
        // A custom profile's name as stored, as the profile list reads it.
        const QString profile = config.ReadString(kSection, ProfileKey(n), QString()).trimmed();
        // A missing key reads as an empty string and its entry is skipped, but the later indexes
        // are still read, so a gap does not end the table.
        if (game.isEmpty() || profile.isEmpty()) continue;
        // Example: with Game0=AC.exe and Game3=ac.EXE, only the Game0 entry and its profile are
        // kept.
        const bool listed = std::any_of(table.games.cbegin(), table.games.cend(),
                                        [&](const GameProfile& g) { return SameGame(g.game, game); });
        if (!listed) table.games.append({game, profile});
    }
    return table;
}

void WriteGameProfiles(TOskelConfig& config, const GameProfileTable& table) {
    // A table the file already means (the default one where the section is missing) leaves the
    // file as it is.
    if (ReadGameProfiles(config) == table) return;
    // One rewrite of the file for the whole table, not one per key.
    const bool autoUpdate = config.AutoUpdateIniFile();
    // With auto-update off, the erase and all the writes reach the file in the single
    // UpdateIniFile at the end; the old setting is put back before rethrowing, so a failing write
    // does not leave the store with auto-update off.
    config.SetAutoUpdateIniFile(false);
    try {
        // Erasing first removes keys beyond the new count, e.g. Game5 and Profile5 after the table
        // shrinks from six games to two.
        config.EraseSection(kSection);
        config.WriteBool(kSection, kEnabled, table.enabled);
        config.WriteInteger(kSection, kTotal, static_cast<int>(table.games.size()));
        for (int n = 0; n < table.games.size(); ++n) {
            config.WriteString(kSection, GameKey(n), table.games[n].game);
            config.WriteString(kSection, ProfileKey(n), table.games[n].profile);
        }
    } catch (...) {
        config.SetAutoUpdateIniFile(autoUpdate);
        throw;
    }
    config.SetAutoUpdateIniFile(autoUpdate);
    if (autoUpdate) config.UpdateIniFile();
}

QString GameNameFrom(const QString& typed) {
    QString name = typed.trimmed();
    // lastIndexOf gives -1 when a separator is absent, so the maximum is the last separator of
    // either kind: "C:\Games/x.exe" gives "x.exe".
    const qsizetype slash = std::max(name.lastIndexOf(u'/'), name.lastIndexOf(u'\\'));
    if (slash >= 0) name = name.mid(slash + 1);
    QString out;
    for (const QChar c : name)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7f && c != u'"') out += c;
    out = out.trimmed();
    if (out.size() > kMaxGameNameLength) out.truncate(kMaxGameNameLength);
    return out;
}

bool SameGame(const QString& a, const QString& b) {
    // "Game.EXE" against "game" is compared exactly, because only one of the two ends in ".exe".
    if (IsExeName(a) && IsExeName(b)) return a.compare(b, Qt::CaseInsensitive) == 0;
    return a == b;
}

GameMatcher::GameMatcher(const GameProfileTable& table) {
    for (int i = 0; i < table.games.size(); ++i) {
        const QString& game = table.games[i].game;
        if (IsExeName(game)) {
            // When two .exe names fold to the same key, the first index is kept, as
            // ReadGameProfiles keeps the first of a repeated game.
            if (!folded_.contains(game.toCaseFolded())) folded_.insert(game.toCaseFolded(), i);
        } else if (!exact_.contains(game)) {
            exact_.insert(game, i);
        }
    }
}

int GameMatcher::Lookup(const QString& name) const {
    if (const auto it = exact_.constFind(name); it != exact_.cend()) return it.value();
    // exact_ holds no .exe names, so an .exe name always falls through to the case-folded map.
    if (IsExeName(name)) return folded_.value(name.toCaseFolded(), -1);
    return -1;
}

int GameMatcher::Match(const ProcessNames& names) const {
    const int byProgram = Lookup(names.program);
    // The comm name is looked up only when the program name found nothing and differs from it.
    return byProgram >= 0 || names.comm == names.program ? byProgram : Lookup(names.comm);
}

QString ProfileReference(const QStringList& names, int index) {
    // Slots are numbered from 1: index 2 gives "3". An index outside the list gives an empty
    // string.
    if (index >= 0 && index < kDeviceProfileCount) return QString::number(index + 1);
    return names.value(index);
}

}  // namespace dravo::profiles
