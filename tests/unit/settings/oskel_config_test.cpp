// TOskelConfig in INI mode: where the file goes, when it is (re)loaded and written, the readers'
// value forms and the order of what is written.
#include "settings/oskel_config.h"
#include "settings_test_support.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <functional>
#include <memory>

namespace dravo {
namespace {

using test::ReadBytes;
using test::S;
using test::ScopedEnv;
using test::WriteBytes;

// Tests TOskelConfig in INI mode through its public interface. It covers the file path resolved
// from SetPath and SetSpecialFolder on first use, and property setters that reload storage only
// when the value changes. It also covers the text forms of the typed readers and writers, and when
// changes reach the disk: at once with AutoUpdateIniFile, otherwise at UpdateIniFile or
// destruction. The SettingsTest folders keep every file inside the test folder, and ScopedEnv
// points HOME and the XDG variables there for special folders. Several tests edit the file behind
// a store's back to show whether it reloaded or rewrote.
class OskelConfigTest : public test::SettingsTest {};

TEST_F(OskelConfigTest, DefaultsOfANewStore) {
    TOskelConfig c;
    // The path stays empty until the first access resolves it.
    EXPECT_EQ(S(c.Path()), "");
    EXPECT_EQ(c.PathType(), ptIniFile);
    EXPECT_EQ(c.RegKey(), hkeyCurrentUser);
    EXPECT_EQ(c.RegAccess(), TConfigRegAccess({keyAllAccess}));
    EXPECT_EQ(c.SpecialFolder(), sfNone);
    EXPECT_EQ(c.FileEncoding(), feDefault);
    EXPECT_TRUE(c.AutoUpdateIniFile());
}

TEST_F(OskelConfigTest, FirstStartReadsDefaultsAndFirstWriteCreatesTheFile) {
    TOskelConfig c;
    EXPECT_EQ(c.ReadInteger("Main", "Theme", 7), 7);
    EXPECT_EQ(S(c.ReadString("Main", "Name", "dflt")), "dflt");
    EXPECT_TRUE(c.ReadBool("Main", "On", true));
    EXPECT_FALSE(c.SectionExists("Main"));
    EXPECT_FALSE(QFileInfo::exists(DefaultIni()));  // reading never creates the file
    // The first read resolved the path to the default name in the bin folder.
    EXPECT_EQ(S(c.Path()), S(DefaultIni()));

    c.WriteInteger("Main", "Theme", 1);
    // A new file has one section followed by an empty line.
    EXPECT_EQ(ReadBytes(DefaultIni()), QByteArray("[Main]\nTheme=1\n\n"));
}

struct PathCase {
    const char* name;
    const char* path;  // "<root>" stands for the test folder
    TConfigSpecialFolder folder;
    const char* expected;  // relative to the test folder
};

class OskelConfigPath : public test::SettingsTest, public ::testing::WithParamInterface<PathCase> {};

// ValueExists is the first access, so it resolves the path and creates a special folder before any
// file exists.
TEST_P(OskelConfigPath, Resolves) {
    const PathCase& p = GetParam();
    // The user's folders, all inside the test folder.
    ScopedEnv home("HOME", (Root() + "/home").toUtf8());
    ScopedEnv config("XDG_CONFIG_HOME", (Root() + "/home/cfg").toUtf8());
    ScopedEnv data("XDG_DATA_HOME", (Root() + "/home/data").toUtf8());
    ScopedEnv shared("XDG_DATA_DIRS", (Root() + "/shared").toUtf8());
    QDir().mkpath(Root() + "/shared");

    TOskelConfig c;
    // "<root>" in a case's path becomes the test folder.
    c.SetPath(QString::fromUtf8(p.path).replace("<root>", Root()));
    c.SetSpecialFolder(p.folder);
    EXPECT_FALSE(c.ValueExists("S", "k"));
    const QString expected = Root() + QLatin1Char('/') + QString::fromUtf8(p.expected);
    EXPECT_EQ(S(c.Path()), S(expected));
    EXPECT_TRUE(QFileInfo(expected).absoluteDir().exists());  // special folders are created
    c.WriteInteger("S", "k", 1);
    EXPECT_TRUE(QFileInfo::exists(expected));
}

// An empty name or one without a folder goes to bin, and its extension is forced to ".ini". A path
// with its own folder is kept as given, ".conf" included. Special folders take sub-folders and
// also force ".ini": Documents lies under HOME, and sfProgramData uses the XDG_DATA_DIRS folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, OskelConfigPath,
    ::testing::Values(
        PathCase{"empty", "", sfNone, "bin/DravoWheelConfig.ini"},
        PathCase{"name_only", "settings", sfNone, "bin/settings.ini"},
        PathCase{"name_with_other_extension", "settings.cfg", sfNone, "bin/settings.ini"},
        PathCase{"folder_part_used_unchanged", "<root>/my.conf", sfNone, "my.conf"},
        PathCase{"roaming_default_name", "", sfUserAppDataRoaming, "home/cfg/DravoWheelConfig.ini"},
        PathCase{"roaming_with_sub_folder", "Vendor/app.cfg", sfUserAppDataRoaming, "home/cfg/Vendor/app.ini"},
        PathCase{"local", "settings", sfUserAppDataLocal, "home/data/settings.ini"},
        PathCase{"documents", "Dravo/settings", sfUserDocuments, "home/Documents/Dravo/settings.ini"},
        PathCase{"program_data", "Dravo/x.ini", sfProgramData, "shared/Dravo/x.ini"}),
    [](const auto& info) { return std::string(info.param.name); });

// SpecialFolderPath creates the folder and ends the result with '/'; sfNone gives an empty string.
TEST_F(OskelConfigTest, SpecialFolderPathAddsADelimiterAndIsEmptyWhenUnavailable) {
    ScopedEnv config("XDG_CONFIG_HOME", (Root() + "/cfg").toUtf8());
    EXPECT_EQ(S(TOskelConfig::SpecialFolderPath(sfUserAppDataRoaming, "a/b")), S(Root() + "/cfg/a/b/"));
    EXPECT_TRUE(QDir(Root() + "/cfg/a/b").exists());
    EXPECT_EQ(S(TOskelConfig::SpecialFolderPath(sfNone, "a")), "");

    // A folder that cannot be created (a file is in the way): empty, and the location stays.
    WriteBytes(Root() + "/blocker", "x");
    ScopedEnv blocked("XDG_CONFIG_HOME", (Root() + "/blocker").toUtf8());
    // A file is in the way, so the folder cannot be created and the result is empty.
    EXPECT_EQ(S(TOskelConfig::SpecialFolderPath(sfUserAppDataRoaming, "a")), "");
    TOskelConfig c;
    c.SetPath("settings");
    c.SetSpecialFolder(sfUserAppDataRoaming);
    c.ReadInteger("S", "k", 0);
    // With no special folder available, the store falls back to the bin folder.
    EXPECT_EQ(S(c.Path()), S(Bin() + "/settings.ini"));
}

// The store resolves again from the assigned "settings", not from the bin path it produced before,
// so the new folder gets "settings.ini".
TEST_F(OskelConfigTest, ARebuildResolvesFromTheAssignedPathNotTheOldResult) {
    ScopedEnv config("XDG_CONFIG_HOME", (Root() + "/cfg").toUtf8());
    TOskelConfig c;
    c.SetPath("settings");
    c.ReadInteger("S", "k", 0);
    ASSERT_EQ(S(c.Path()), S(Bin() + "/settings.ini"));
    c.SetSpecialFolder(sfUserAppDataRoaming);
    c.ReadInteger("S", "k", 0);
    EXPECT_EQ(S(c.Path()), S(Root() + "/cfg/settings.ini"));
}

// Each case changes one property after the store has loaded the file, which was then changed on
// disk behind its back: a reload shows the new value, no reload the old one.
struct PropertyCase {
    // Applied after the store has read k=1 and the disk has changed to k=2.
    const char* name;
    std::function<void(TOskelConfig&)> change;
    // Whether the next read must show the disk's new value.
    bool reloads;
};

class OskelConfigProperty : public test::SettingsTest, public ::testing::WithParamInterface<PropertyCase> {};

// Only a change that rebuilds the storage reloads the file, so the read after it tells the two
// cases apart.
TEST_P(OskelConfigProperty, OnlyADifferentValueRebuildsTheStorage) {
    WriteBytes(DefaultIni(), "[S]\nk=1\n");
    TOskelConfig c;
    ASSERT_EQ(c.ReadInteger("S", "k", 0), 1);
    WriteBytes(DefaultIni(), "[S]\nk=2\n");
    GetParam().change(c);
    EXPECT_EQ(c.ReadInteger("S", "k", 0), GetParam().reloads ? 2 : 1);
}

// Setting the path to the already resolved one does not rebuild, while another spelling of the
// same file does. Auto update is a plain flag, not a storage property.
INSTANTIATE_TEST_SUITE_P(
    Cases, OskelConfigProperty,
    ::testing::Values(
        PropertyCase{"same_resolved_path", [](TOskelConfig& c) { c.SetPath(c.Path()); }, false},
        PropertyCase{"other_path_spelling", [](TOskelConfig& c) { c.SetPath("DravoWheelConfig"); }, true},
        PropertyCase{"same_path_type", [](TOskelConfig& c) { c.SetPathType(ptIniFile); }, false},
        PropertyCase{"same_reg_key", [](TOskelConfig& c) { c.SetRegKey(hkeyCurrentUser); }, false},
        PropertyCase{"other_reg_key", [](TOskelConfig& c) { c.SetRegKey(hkeyLocalMachine); }, true},
        PropertyCase{"same_reg_access", [](TOskelConfig& c) { c.SetRegAccess({keyAllAccess}); }, false},
        PropertyCase{"other_reg_access", [](TOskelConfig& c) { c.SetRegAccess({keyRead}); }, true},
        PropertyCase{"same_special_folder", [](TOskelConfig& c) { c.SetSpecialFolder(sfNone); }, false},
        PropertyCase{"same_encoding", [](TOskelConfig& c) { c.SetFileEncoding(feDefault); }, false},
        PropertyCase{"other_encoding", [](TOskelConfig& c) { c.SetFileEncoding(feUTF8); }, true},
        PropertyCase{"auto_update_is_a_plain_flag", [](TOskelConfig& c) { c.SetAutoUpdateIniFile(false); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Bits gives one member's mask, and RegAccessMask combines the members; an empty set gives 0.
TEST_F(OskelConfigTest, RegAccessMaskIsTheOrOfTheMembers) {
    EXPECT_EQ(TConfigRegAccess({keySetValue}).Bits(), 0x2);
    EXPECT_EQ(RegAccessMask({keyAllAccess}), 0xF003Fu);
    EXPECT_EQ(RegAccessMask({keyRead, keySetValue}), 0x2001Bu);
    EXPECT_EQ(RegAccessMask({keyExecute}), RegAccessMask({keyRead}));
    EXPECT_EQ(RegAccessMask({}), 0u);
}

// "0x1F" reads as hex, 31. "abc" and "0x" with no digits give the default. ReadBool gives true for
// a nonzero integer and false for 0, and the default when the text does not parse. An empty value
// is present, so ReadString returns "". Blanks around the value and a second "=" are kept, and hex
// pairs read as bytes.
TEST_F(OskelConfigTest, ReadersApplyTheValueForms) {
    WriteBytes(DefaultIni(),
               "[V]\nHex=0x1F\nBad=abc\nTwo=2\nZero=0\nEmpty=\nText= a=b \nBlob=01ab\nShort=0x\n");
    TOskelConfig c;
    EXPECT_EQ(c.ReadInteger("V", "Hex", 0), 31);
    EXPECT_EQ(c.ReadInteger("V", "Bad", 5), 5);
    EXPECT_EQ(c.ReadInteger("V", "Short", 5), 5);
    EXPECT_TRUE(c.ReadBool("V", "Two", false));
    EXPECT_FALSE(c.ReadBool("V", "Zero", true));
    EXPECT_TRUE(c.ReadBool("V", "Bad", true));
    EXPECT_EQ(S(c.ReadString("V", "Empty", "dflt")), "");  // present but empty is not missing
    EXPECT_EQ(S(c.ReadString("V", "Text", "")), " a=b ");
    EXPECT_EQ(S(c.ReadString("v", "TEXT", "")), " a=b ");
    EXPECT_EQ(c.ReadFloat("V", "Bad", 2.5), 2.5);
    EXPECT_EQ(c.ReadDate("V", "Bad", QDate(2020, 1, 1)), QDate(2020, 1, 1));
    EXPECT_EQ(c.ReadBinary("V", "Blob"), QByteArray("\x01\xAB", 2));
}

TEST_F(OskelConfigTest, TypedValuesRoundTripThroughTheFile) {
    const QDateTime when(QDate(2031, 7, 8), QTime(9, 10, 11));
    {
        TOskelConfig c;
        c.WriteBool("T", "Flag", true);
        c.WriteFloat("T", "Ratio", 0.1);
        c.WriteDate("T", "Day", when.date());
        c.WriteTime("T", "At", when.time());
        c.WriteDateTime("T", "When", when);
        c.WriteBinary("T", "Blob", QByteArray("\x00\xFF", 2));
    }
    TOskelConfig c;
    EXPECT_TRUE(c.ReadBool("T", "Flag", false));
    EXPECT_EQ(c.ReadFloat("T", "Ratio", 0), 0.1);
    EXPECT_EQ(c.ReadDate("T", "Day", QDate()), when.date());
    EXPECT_EQ(c.ReadTime("T", "At", QTime()), when.time());
    EXPECT_EQ(c.ReadDateTime("T", "When", QDateTime()), when);
    EXPECT_EQ(c.ReadBinary("T", "Blob"), QByteArray("\x00\xFF", 2));
    EXPECT_EQ(S(c.ReadString("T", "Blob", "")), "00FF");
}

TEST_F(OskelConfigTest, NewKeysGoToTheEndOfTheirSectionAndRewritesKeepTheirPlace) {
    // The leading comment line is not in the rewritten text below.
    WriteBytes(DefaultIni(), "; comment\n[A]\nx=1\ny=2\n\n[B]\nz=3\n");
    TOskelConfig c;
    c.WriteInteger("A", "new", 4);
    c.WriteInteger("a", "X", 9);
    c.WriteString("C", "k", "v");
    EXPECT_EQ(ReadBytes(DefaultIni()), QByteArray("[A]\nx=9\ny=2\nnew=4\n\n[B]\nz=3\n\n[C]\nk=v\n\n"));
}

// The list's "stale" entry is cleared before ReadSections fills it. A header with no keys is
// listed, but SectionExists reports false. A missing section leaves the list empty. After the
// removals, the file keeps the "Empty" header and drops B.
TEST_F(OskelConfigTest, ListsAndRemovals) {
    WriteBytes(DefaultIni(), "[A]\nx=1\ny=2\n[Empty]\n[B]\nz=3\n");
    TOskelConfig c;
    QStringList list{"stale"};
    c.ReadSections(list);
    EXPECT_EQ(list, QStringList({"A", "Empty", "B"}));
    c.ReadSection("a", list);
    EXPECT_EQ(list, QStringList({"x", "y"}));
    c.ReadSectionValues("A", list);
    EXPECT_EQ(list, QStringList({"x=1", "y=2"}));
    c.ReadSectionValues("Missing", list);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_FALSE(c.SectionExists("Empty"));
    EXPECT_TRUE(c.ValueExists("b", "Z"));

    c.DeleteKey("A", "X");
    c.EraseSection("b");
    EXPECT_FALSE(c.ValueExists("A", "x"));
    EXPECT_FALSE(c.ValueExists("B", "z"));
    EXPECT_EQ(ReadBytes(DefaultIni()), QByteArray("[A]\ny=2\n\n[Empty]\n\n"));
}

// After the load, the file is edited outside the store. Unchanged writes, removals of missing
// entries and reads must not write. The first real change writes memory back, dropping the outside
// "marker" line.
TEST_F(OskelConfigTest, ReadsAndUnchangedWritesLeaveTheDiskAlone) {
    WriteBytes(DefaultIni(), "[S]\nn=5\nt=text\nb=1\n");
    TOskelConfig c;
    ASSERT_EQ(c.ReadInteger("S", "n", 0), 5);
    // From here the file differs from memory; any rewrite would show.
    const QByteArray edited = "[S]\nn=5\nt=text\nb=1\nmarker=edited outside\n";
    WriteBytes(DefaultIni(), edited);
    c.WriteInteger("S", "n", 5);
    c.WriteString("s", "T", "text");
    c.WriteBool("S", "b", true);
    c.EraseSection("Missing");
    c.DeleteKey("S", "missing");
    QStringList list;
    c.ReadSectionValues("S", list);
    c.ReadSections(list);
    EXPECT_EQ(ReadBytes(DefaultIni()), edited);

    c.WriteInteger("S", "n", 6);  // a real change rewrites the file from memory
    EXPECT_EQ(ReadBytes(DefaultIni()), QByteArray("[S]\nn=6\nt=text\nb=1\n\n"));
}

// Without auto update, UpdateIniFile writes what is pending, and later changes wait until the
// destructor. In the second block nothing changed, so the destructor leaves the outside edit
// alone.
TEST_F(OskelConfigTest, WithoutAutoUpdateChangesWaitForUpdateOrDestruction) {
    {
        TOskelConfig c;
        c.SetAutoUpdateIniFile(false);
        c.WriteInteger("S", "a", 1);
        EXPECT_FALSE(QFileInfo::exists(DefaultIni()));
        c.UpdateIniFile();
        EXPECT_EQ(ReadBytes(DefaultIni()), QByteArray("[S]\na=1\n\n"));
        c.WriteInteger("S", "b", 2);
        EXPECT_EQ(ReadBytes(DefaultIni()), QByteArray("[S]\na=1\n\n"));
    }  // the destructor writes what is pending
    EXPECT_EQ(ReadBytes(DefaultIni()), QByteArray("[S]\na=1\nb=2\n\n"));

    WriteBytes(DefaultIni(), "[S]\na=1\n");
    {
        TOskelConfig c;
        c.SetAutoUpdateIniFile(false);
        c.ReadInteger("S", "a", 0);
        WriteBytes(DefaultIni(), "edited");
    }  // nothing changed: nothing written
    EXPECT_EQ(ReadBytes(DefaultIni()), QByteArray("edited"));
}

TEST_F(OskelConfigTest, SwitchingToTheRegistryDropsTheIniDocumentUnwritten) {
    QTemporaryDir hive;
    // Redirects QSettings' native user-scope storage into a temporary folder for this test.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, hive.path());
    TOskelConfig c;
    c.SetAutoUpdateIniFile(false);
    c.WriteInteger("S", "k", 1);
    // Switching to the registry drops the unwritten INI change, so the read gives the default and
    // UpdateIniFile writes no file.
    c.SetPathType(ptRegistry);
    EXPECT_EQ(c.ReadInteger("S", "k", -1), -1);
    // In registry mode the path is a key under "\Software\Temp\" named by DefaultRegistryTitle.
    EXPECT_EQ(S(c.Path()), "\\Software\\Temp\\" + DefaultRegistryTitle());
    c.UpdateIniFile();  // nothing to do in registry mode
    EXPECT_FALSE(QFileInfo::exists(DefaultIni()));
    // Restores QSettings' user-scope path so later tests are unaffected.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                       QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
}

// WriteBinaryStream reads from the device's position to its end, here the two bytes after "skip",
// and stores them as "01AB".
TEST_F(OskelConfigTest, BinaryStreamsUseTheDevicePosition) {
    TOskelConfig c;
    QBuffer source;
    source.setData(QByteArray("skip\x01\xAB", 6));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    source.seek(4);
    c.WriteBinaryStream("B", "Blob", source);  // from the position to the end
    EXPECT_EQ(ReadBytes(DefaultIni()), QByteArray("[B]\nBlob=01AB\n\n"));

    QBuffer target;
    target.setData(QByteArray("XY"));
    ASSERT_TRUE(target.open(QIODevice::ReadWrite));
    target.seek(1);
    // ReadBinaryStream writes at the target's position, replacing "Y" and extending the buffer. It
    // returns the byte count and leaves the position where writing began.
    EXPECT_EQ(c.ReadBinaryStream("B", "Blob", target), 2);
    EXPECT_EQ(target.pos(), 1);  // at the first byte written
    EXPECT_EQ(target.data(), QByteArray("X\x01\xAB", 3));
    // A missing key gives 0 and leaves the target as it was.
    EXPECT_EQ(c.ReadBinaryStream("B", "Missing", target), 0);
    EXPECT_EQ(target.data(), QByteArray("X\x01\xAB", 3));
}

}  // namespace
}  // namespace dravo
