// TOskelConfig in registry mode, on the native settings store redirected into a temporary folder.
#include "settings/oskel_config.h"
#include "settings/registry_store.h"
#include "settings_test_support.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace dravo {
namespace {

using test::S;

class RegistryStoreTest : public test::SettingsTest {
protected:
    void SetUp() override {
        SettingsTest::SetUp();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, Root() + "/user");
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope, Root() + "/system");
    }
    void TearDown() override {
        // Back to the platform's own folders (the ones QSettings starts with).
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope,
                           QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation));
        const QString dirs = qEnvironmentVariable("XDG_CONFIG_DIRS");
        QSettings::setPath(QSettings::NativeFormat, QSettings::SystemScope,
                           dirs.isEmpty() ? QStringLiteral("/etc/xdg") : dirs.section(QLatin1Char(':'), 0, 0));
        SettingsTest::TearDown();
    }
    // The hive file of a root key.
    QString Hive(const char* scope, const char* root) const {
        return Root() + "/" + scope + "/DravoWheelConfig/" + root + ".conf";
    }
};

// A mix of value kinds is written under "Sec" so that one ReadSectionValues call shows the line
// form of each kind together.
TEST_F(RegistryStoreTest, SectionValuesAreSortedLinesInTheRegistryForms) {
    TOskelConfig c;
    c.SetPathType(ptRegistry);
    c.WriteString("Sec", "name", "text");
    c.WriteInteger("Sec", "Count", 5);
    c.WriteBinary("Sec", "Blob", QByteArray("\x01\xAB", 2));
    c.WriteBool("Sec", "flag", true);
    c.WriteBinary("Sec", "Empty", QByteArray());
    // The list starts with a "stale" entry to show that ReadSectionValues replaces the list's
    // contents instead of appending to them.
    QStringList lines{"stale"};
    // "sec" finds the section written as "Sec", so section names are matched ignoring case.
    c.ReadSectionValues("sec", lines);
    // Binary values come out as uppercase hex pairs, each followed by a space, so the two bytes 01
    // AB give "01 AB " and an empty array gives nothing after "=". The bool true comes out as 1.
    EXPECT_EQ(lines, QStringList({"Blob=01 AB ", "Count=5", "Empty=", "flag=1", "name=text"}));
    // A section that does not exist leaves the list empty; it does not keep the previous result.
    c.ReadSectionValues("Missing", lines);
    EXPECT_TRUE(lines.isEmpty());

    // With no path set, the key is "\Software\Temp\" followed by the default title.
    EXPECT_EQ(S(c.Path()), "\\Software\\Temp\\" + DefaultRegistryTitle());
    EXPECT_TRUE(QFileInfo::exists(Hive("user", "HKEY_CURRENT_USER")));
    // Registry mode writes only to the user hive and never creates the INI file beside the
    // program.
    EXPECT_FALSE(QFileInfo::exists(DefaultIni()));
    // Read as a plain INI file, the hive stores the key path with slashes instead of backslashes,
    // and the section and value name follow as further levels.
    QSettings hive(Hive("user", "HKEY_CURRENT_USER"), QSettings::IniFormat);
    EXPECT_EQ(hive.value(QString::fromStdString("Software/Temp/" + DefaultRegistryTitle() + "/Sec/name")).toString(), "text");
}

// FormatValueLine needs no store. An empty name becomes "Default", and text after the first "=" is
// kept whole. A 64-bit integer is printed in full, and bytes use the hex-pair form. String lists
// and doubles both give "Unknown Data Type".
TEST(RegistryValueLine, MapsValueKinds) {
    const struct {
        const char* name;
        QVariant value;
        const char* line;
    } cases[] = {
        {"", QVariant(QStringLiteral("x")), "Default=x"},
        {"s", QVariant(QStringLiteral("a=b")), "s=a=b"},
        {"i", QVariant(-3), "i=-3"},
        {"l", QVariant(qlonglong(1) << 40), "l=1099511627776"},
        {"b", QVariant(QByteArray("\x00\xff\x10", 3)), "b=00 FF 10 "},
        {"list", QVariant(QStringList({"a", "b"})), "list=Unknown Data Type"},
        {"d", QVariant(1.5), "d=Unknown Data Type"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(S(TRegistryStore::FormatValueLine(QString::fromUtf8(c.name), c.value)), c.line);
    }
}

TEST_F(RegistryStoreTest, ReadersWritersAndNamesIgnoringCase) {
    TOskelConfig c;
    c.SetPathType(ptRegistry);
    c.WriteInteger("Main", "Theme", 1);
    c.WriteString("Main", "Hex", "0x1F");
    c.WriteFloat("Main", "Ratio", 0.25);
    c.WriteBinary("Main", "Blob", QByteArray("\x05\x06", 2));
    EXPECT_EQ(c.ReadInteger("MAIN", "theme", 0), 1);
    // ReadInteger accepts a "0x" prefix on a stored string, so "0x1F" reads as 31.
    EXPECT_EQ(c.ReadInteger("Main", "Hex", 0), 31);
    // The integer 1 stored under Theme reads as true, and ReadString gives its decimal text.
    EXPECT_TRUE(c.ReadBool("Main", "Theme", false));
    EXPECT_EQ(S(c.ReadString("Main", "Theme", "")), "1");
    EXPECT_EQ(c.ReadFloat("Main", "Ratio", 0), 0.25);
    EXPECT_EQ(c.ReadBinary("main", "BLOB"), QByteArray("\x05\x06", 2));
    EXPECT_EQ(S(c.ReadString("Main", "Blob", "dflt")), "dflt");  // bytes are no string
    EXPECT_EQ(c.ReadInteger("Main", "Missing", 9), 9);

    c.WriteInteger("main", "THEME", 2);  // the same value entry, stored spelling kept
    QStringList list;
    // ReadSections finds only "Main" even though it was also written as "main" and "MAIN".
    // ReadSection then lists four names with Theme once, so a write in a different case changes
    // the existing entry.
    c.ReadSections(list);
    EXPECT_EQ(list, QStringList({"Main"}));
    c.ReadSection("Main", list);
    EXPECT_EQ(list.count(QStringLiteral("Theme")), 1);
    EXPECT_EQ(list.size(), 4);
    EXPECT_EQ(c.ReadInteger("Main", "Theme", 0), 2);
}

TEST_F(RegistryStoreTest, ExistenceAndRemoval) {
    TOskelConfig c;
    c.SetPathType(ptRegistry);
    c.WriteInteger("A", "x", 1);
    c.WriteInteger("A", "y", 2);
    c.WriteInteger("B", "z", 3);
    EXPECT_TRUE(c.SectionExists("a"));
    EXPECT_TRUE(c.ValueExists("A", "Y"));
    c.DeleteKey("A", "x");
    // Deleting a value that does not exist, or erasing a section that does not exist, must not
    // throw.
    c.DeleteKey("A", "missing");
    c.EraseSection("b");
    c.EraseSection("missing");
    EXPECT_FALSE(c.ValueExists("A", "x"));
    EXPECT_FALSE(c.SectionExists("B"));
    QStringList list;
    c.ReadSections(list);
    EXPECT_EQ(list, QStringList({"A"}));

    TOskelConfig reopened;  // what was written is in the store, not only in memory
    reopened.SetPathType(ptRegistry);
    EXPECT_EQ(reopened.ReadInteger("A", "y", 0), 2);
    EXPECT_FALSE(reopened.ValueExists("A", "x"));
}

// Each root key is a separate hive file, and within one hive each key path is a separate store.
TEST_F(RegistryStoreTest, RootKeysAndKeyPathsAreSeparateStores) {
    TOskelConfig user;
    user.SetPathType(ptRegistry);
    user.WriteInteger("S", "k", 1);

    TOskelConfig machine;
    machine.SetPathType(ptRegistry);
    machine.SetRegKey(hkeyLocalMachine);
    // The local-machine store goes to the system hive, so it does not see the user's value.
    EXPECT_EQ(machine.ReadInteger("S", "k", -1), -1);
    machine.WriteInteger("S", "k", 2);
    EXPECT_TRUE(QFileInfo::exists(Hive("system", "HKEY_LOCAL_MACHINE")));

    TOskelConfig other;
    other.SetPathType(ptRegistry);
    other.SetPath("\\Software\\Dravo\\Test\\");
    EXPECT_EQ(other.ReadInteger("S", "k", -1), -1);
    other.WriteInteger("S", "k", 3);

    EXPECT_EQ(user.ReadInteger("S", "k", -1), 1);
    QSettings hive(Hive("user", "HKEY_CURRENT_USER"), QSettings::IniFormat);
    // "\Software\Dravo\Test\" is stored without its outer backslashes, as the group
    // "Software/Dravo/Test" beside the default key.
    EXPECT_EQ(hive.value("Software/Dravo/Test/S/k").toInt(), 3);
}

TEST_F(RegistryStoreTest, ReadOnlyAccessAndBadNamesRaise) {
    {
        // The inner scope ends the writer's lifetime before the read-only instance opens the same
        // key.
        TOskelConfig w;
        w.SetPathType(ptRegistry);
        w.WriteInteger("S", "k", 1);
        // A slash or a backslash in a value name, an empty value name, an empty section or a slash
        // in a section name each throw ConfigNameError.
        EXPECT_THROW(w.WriteInteger("S", "a/b", 1), ConfigNameError);
        EXPECT_THROW(w.WriteInteger("S", "a\\b", 1), ConfigNameError);
        EXPECT_THROW(w.WriteInteger("S", "", 1), ConfigNameError);
        EXPECT_THROW(w.WriteInteger("", "k", 1), ConfigNameError);
        EXPECT_THROW(w.WriteInteger("a/b", "k", 1), ConfigNameError);
    }
    TOskelConfig r;
    r.SetPathType(ptRegistry);
    // With only keyRead access, reads still work, but a write or an erasure throws
    // ConfigWriteError. The checks that follow show that the stored value and the section are left
    // as they were.
    r.SetRegAccess({keyRead});
    EXPECT_EQ(r.ReadInteger("S", "k", 0), 1);
    EXPECT_THROW(r.WriteInteger("S", "k", 2), ConfigWriteError);
    EXPECT_THROW(r.EraseSection("S"), ConfigWriteError);
    EXPECT_EQ(r.ReadInteger("S", "k", 0), 1);
    QStringList list;
    r.ReadSection("S", list);
    EXPECT_EQ(list, QStringList({"k"}));
}

}  // namespace
}  // namespace dravo
