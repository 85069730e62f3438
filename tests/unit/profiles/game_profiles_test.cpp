// The game profile table: its section of the settings file, the names a user may type, and which
// process runs which listed game.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "profiles/game_profiles.h"
#include "profiles/process_scan.h"
#include "profiles/profile_store.h"
#include "settings/oskel_config.h"

namespace dravo {
namespace {

using profiles::GameProfile;
using profiles::GameProfileTable;

// Keeps settings.ini in a temporary folder. ReadFresh reads through a new TOskelConfig, so it sees
// what reached the file and not the writer's state.
class GameProfilesSettings : public ::testing::Test {
protected:
    QString Path() const { return dir.filePath(QStringLiteral("settings.ini")); }
    void WriteFile(const QByteArray& bytes) {
        QFile f(Path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray FileBytes() const {
        QFile f(Path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    GameProfileTable ReadFresh() {
        TOskelConfig fresh;
        fresh.SetPath(Path());
        return profiles::ReadGameProfiles(fresh);
    }
    QTemporaryDir dir;
};

TEST_F(GameProfilesSettings, TheTableComesBackAsWrittenBesideTheOtherSections) {
    WriteFile("[Profiles]\nActiveProfile=2\n");
    TOskelConfig config;
    config.SetPath(Path());
    // The profile names hold '=' and ';' to prove they survive the file's format.
    const GameProfileTable table{false,
                                 {{QStringLiteral("AC2-Win64-Shipping.exe"), QStringLiteral("3")},
                                  {QStringLiteral("rfactor2"), QStringLiteral("GT3 = wet")},
                                  {QStringLiteral("dirt rally"), QStringLiteral("Rally; gravel")}}};
    profiles::WriteGameProfiles(config, table);
    EXPECT_EQ(ReadFresh(), table);
    const QByteArray bytes = FileBytes();
    // The section already in the file stays first and unchanged.
    EXPECT_TRUE(bytes.startsWith("[Profiles]\nActiveProfile=2\n")) << bytes.constData();
    // The written form: Enabled as 0 or 1, then Total, then GameN/ProfileN pairs numbered from 0.
    EXPECT_TRUE(bytes.contains("[GameProfiles]\nEnabled=0\nTotal=3\nGame0=AC2-Win64-Shipping.exe\nProfile0=3\n"))
        << bytes.constData();

    // A shorter table leaves no entry of the longer one behind.
    const GameProfileTable shorter{true, {{QStringLiteral("rfactor2"), QStringLiteral("1")}}};
    profiles::WriteGameProfiles(config, shorter);
    EXPECT_EQ(ReadFresh(), shorter);
    // No stale entry from the three-game table remains.
    EXPECT_FALSE(FileBytes().contains("Game1="));
}

// A custom profile's name is read as the profile list reads it, whole, so a game still finds a
// profile whose name is longer than a typed name may be.
TEST_F(GameProfilesSettings, AProfileNameIsReadWhole) {
    // Eighty characters: the read does not cut the name short.
    const QString name(80, QLatin1Char('g'));
    WriteFile("[GameProfiles]\nTotal=1\nGame0=rfactor2\nProfile0=" + name.toUtf8() + "\n");
    const GameProfileTable table = ReadFresh();
    ASSERT_EQ(table.games.size(), 1);
    EXPECT_EQ(table.games[0].profile, name);
}

// OK on an unchanged table must not rewrite a file the user may have edited by hand (a rewrite
// drops its comments).
TEST_F(GameProfilesSettings, ATableTheFileAlreadyMeansLeavesTheFileAlone) {
    WriteFile("; mine\n[GameProfiles]\nEnabled=1\nTotal=1\nGame0=mygame\nProfile0=2\n");
    TOskelConfig config;
    config.SetPath(Path());
    // The table equals what the file holds, so the file keeps its comment line.
    profiles::WriteGameProfiles(config, {true, {{QStringLiteral("mygame"), QStringLiteral("2")}}});
    EXPECT_TRUE(FileBytes().startsWith("; mine\n"));

    // The default table where there is no section: nothing is written either.
    WriteFile("; mine\n[Profiles]\nActiveProfile=1\n");
    TOskelConfig other;
    other.SetPath(Path());
    // The default table counts as the same as an absent section.
    profiles::WriteGameProfiles(other, GameProfileTable{});
    EXPECT_TRUE(FileBytes().startsWith("; mine\n"));
    EXPECT_FALSE(FileBytes().contains("GameProfiles"));
}

TEST_F(GameProfilesSettings, ADamagedSectionGivesWhatCanBeUsedOfIt) {
    WriteFile(
        "[GameProfiles]\nEnabled=yes\nTotal=99999999\n"
        "Game0=C:\\Games\\rF2\\rFactor2.exe\nProfile0=  GT3  \n"
        "Game1=\nProfile1=2\n"              // no game
        "Game2=lonely\n"                    // no profile
        "Game3=RFACTOR2.EXE\nProfile3=1\n"  // listed already
        "Game4=/opt/acc/acc\nProfile4=4\n");
    // Each path is cut to its program name and the profile is trimmed. Entries with no game or no
    // profile are dropped. RFACTOR2.EXE is dropped as the same game as rFactor2.exe. The order of
    // the rest is kept.
    const GameProfileTable table = ReadFresh();
    EXPECT_TRUE(table.enabled);  // not a number: the default
    EXPECT_EQ(table.games, (QList<GameProfile>{{QStringLiteral("rFactor2.exe"), QStringLiteral("GT3")},
                                               {QStringLiteral("acc"), QStringLiteral("4")}}));
}

TEST(GameProfileNames, TypedNamesBecomeProgramNames) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("  mygame "), QStringLiteral("mygame")},
        {QStringLiteral("/opt/games/acc/bin/acc"), QStringLiteral("acc")},
        {QStringLiteral("Z:\\games\\acc\\AC2-Win64-Shipping.exe"), QStringLiteral("AC2-Win64-Shipping.exe")},
        {QStringLiteral("\"C:\\Program Files\\rF2\\rFactor2.exe\""), QStringLiteral("rFactor2.exe")},
        {QStringLiteral("bad\nname\t"), QStringLiteral("badname")},
        {QStringLiteral("dir/"), QString()},
        {QString(300, QLatin1Char('x')), QString(255, QLatin1Char('x'))},
    };
    for (const auto& [typed, name] : cases)
        EXPECT_EQ(profiles::GameNameFrom(typed).toStdString(), name.toStdString()) << typed.toStdString();
    // These pairs show case ignored for the .exe names and kept for MyGame against mygame.
    EXPECT_TRUE(profiles::SameGame(QStringLiteral("rFactor2.exe"), QStringLiteral("RFACTOR2.EXE")));
    EXPECT_FALSE(profiles::SameGame(QStringLiteral("MyGame"), QStringLiteral("mygame")));
}

TEST(GameMatcher, FindsTheListedGameAProcessRuns) {
    const GameProfileTable table{true,
                                 {{QStringLiteral("AC2-Win64-Shipping.exe"), QStringLiteral("1")},
                                  {QStringLiteral("mygame"), QStringLiteral("2")},
                                  {QStringLiteral("rFactor2.exe"), QStringLiteral("3")},
                                  {QStringLiteral("MyLongGameBinary"), QStringLiteral("4")}}};
    const profiles::GameMatcher matcher(table);
    struct Case {
        // comm is the kernel's name, cut to 15 characters as in "AC2-Win64-Shipp"; game is the
        // expected table index, or -1 for none.
        QString comm, program;
        int game;
    };
    const Case cases[] = {
        {QStringLiteral("AC2-Win64-Shipp"), QStringLiteral("AC2-Win64-Shipping.exe"), 0},
        {QStringLiteral("AC2-Win64-Shipp"), QStringLiteral("ac2-win64-shipping.EXE"), 0},
        {QStringLiteral("mygame"), QStringLiteral("mygame"), 1},
        {QStringLiteral("MyGame"), QStringLiteral("MyGame"), -1},  // another program on Linux
        {QStringLiteral("RFACTOR2.EXE"), QStringLiteral("RFACTOR2.EXE"), 2},
        {QStringLiteral("MyLongGameBinar"), QStringLiteral("MyLongGameBinary"), 3},
        {QStringLiteral("mygame2"), QStringLiteral("mygame2"), -1},
        {QStringLiteral("wine64-preloade"), QStringLiteral("wine64-preloade"), -1},
    };
    // The cut comm with a full program name of another case still finds game 0. MyGame, mygame2
    // and the wine loader find nothing.
    for (const Case& c : cases) EXPECT_EQ(matcher.Match({c.comm, c.program}), c.game) << c.program.toStdString();
}

TEST(FindProfile, ByNumberThenExactNameThenNameInAnyCase) {
    const QStringList names{"Road", "Rally", "Drift", "Profile 4", "GT3", "gt3", "Wet", "WET"};
    // "2" finds index 1, and " rally " is trimmed and matched in any case.
    EXPECT_EQ(profiles::FindProfile(names, QStringLiteral("2")), 1);
    EXPECT_EQ(profiles::FindProfile(names, QStringLiteral(" rally ")), 1);
    // An exact name wins over a match in another case: "gt3" is index 5 although "GT3" is index 4.
    EXPECT_EQ(profiles::FindProfile(names, QStringLiteral("gt3")), 5);
    QList<int> found;
    // Two names match "wEt" in any case, so none is chosen and found lists both.
    EXPECT_EQ(profiles::FindProfile(names, QStringLiteral("wEt"), &found), std::nullopt);
    EXPECT_EQ(found, (QList<int>{6, 7}));
    // found is reset by this call: it is empty although it held {6, 7}.
    EXPECT_EQ(profiles::FindProfile(names, QStringLiteral("5"), &found), std::nullopt);
    EXPECT_TRUE(found.isEmpty());
    // ProfileReference gives "3" for index 2 but the name "GT3" for index 4. Found again by exact
    // name, "GT3" leads back to index 4.
    EXPECT_EQ(profiles::ProfileReference(names, 2), QStringLiteral("3"));
    EXPECT_EQ(profiles::ProfileReference(names, 4), QStringLiteral("GT3"));
}

}  // namespace
}  // namespace dravo
