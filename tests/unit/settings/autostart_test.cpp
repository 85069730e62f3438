// The autostart entry: written into and removed from the user's autostart folder (XDG config
// home honoured), a copy of the installed entry or one naming the program, and nothing else in
// the folder touched.
#include "settings/autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "settings_test_support.h"

namespace dravo {
namespace {

// Returns an empty array when the file cannot be opened, so a missing entry and an empty one
// compare equal.
QByteArray ReadEntryFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Parent folders are made first. The ASSERT inside this void helper ends only the helper, not the
// test that called it.
void WriteEntryFile(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}

using test::ScopedEnv;

// Each test gets its own temporary directory. Folder() is passed to Autostart directly, so these
// tests write only under that directory.
class AutostartTest : public ::testing::Test {
protected:
    QString Folder() const { return dir.filePath(QStringLiteral("config/autostart")); }
    // The entry file name Autostart is expected to write inside the folder.
    QString Entry() const { return Folder() + QStringLiteral("/com.dravo_racing.DravoWheelConfig.desktop"); }
    QTemporaryDir dir;
};

TEST_F(AutostartTest, TheUsersFolderIsTheXdgConfigHomesOrElseTheHomeConfig) {
    {
        // The variable is set only for this block, while UserFolder and ThisProgram are read.
        ScopedEnv config("XDG_CONFIG_HOME", dir.path().toUtf8());
        EXPECT_EQ(Autostart::UserFolder(), dir.path() + QStringLiteral("/autostart"));
        EXPECT_EQ(Autostart::ThisProgram().EntryPath(),
                  dir.path() + QStringLiteral("/autostart/com.dravo_racing.DravoWheelConfig.desktop"));
    }
    // The XDG rules: unset, empty or relative means the default.
    for (const char* value : {"", "relative/config"}) {
        // Both an empty and a relative XDG_CONFIG_HOME fall back to the .config folder under the
        // home directory.
        ScopedEnv config("XDG_CONFIG_HOME", value);
        EXPECT_EQ(Autostart::UserFolder(), QDir::homePath() + QStringLiteral("/.config/autostart")) << value;
    }
}

TEST_F(AutostartTest, EnablingWritesTheEntryAndDisablingRemovesOnlyIt) {
    // The user's own entries, and another program's, stay as they are.
    WriteEntryFile(Folder() + QStringLiteral("/other.desktop"), "[Desktop Entry]\nExec=other\n");
    WriteEntryFile(Folder() + QStringLiteral("/com.dravo_racing.DravoWheelConfig.desktop.bak"), "mine");
    // The options are the autostart folder, the installed entry (empty here, so the entry is
    // generated) and the program path.
    Autostart autostart({Folder(), {}, QStringLiteral("/opt/dravo/DravoWheelConfig")});
    EXPECT_FALSE(autostart.Enabled());
    QString error;
    ASSERT_TRUE(autostart.SetEnabled(true, &error)) << error.toStdString();
    EXPECT_TRUE(autostart.Enabled());
    // The generated entry's Exec line names the given program path, followed by --minimised.
    EXPECT_TRUE(ReadEntryFile(Entry()).contains("\nExec=/opt/dravo/DravoWheelConfig --minimised\n"));
    ASSERT_TRUE(autostart.SetEnabled(false, &error)) << error.toStdString();
    EXPECT_FALSE(autostart.Enabled());
    EXPECT_FALSE(QFileInfo::exists(Entry()));
    // Only the exact entry name is removed. The .bak file sharing its prefix and the other
    // program's entry are left, and that entry's text is unchanged.
    EXPECT_EQ(QDir(Folder()).entryList(QDir::Files), (QStringList{QStringLiteral("com.dravo_racing.DravoWheelConfig.desktop.bak"),
                                                                 QStringLiteral("other.desktop")}));
    EXPECT_EQ(ReadEntryFile(Folder() + QStringLiteral("/other.desktop")), "[Desktop Entry]\nExec=other\n");
    // Disabling what is not there is done, not an error.
    EXPECT_TRUE(autostart.SetEnabled(false, &error));
}

TEST_F(AutostartTest, TheInstalledEntryIsCopiedAsItIs) {
    const QString installed = dir.filePath(QStringLiteral("usr/share/dravo-wheel-config/autostart/entry.desktop"));
    const QByteArray text = "[Desktop Entry]\nType=Application\nName=DravoWheelConfig\nExec=DravoWheelConfig --minimised\n";
    WriteEntryFile(installed, text);
    // With an installed entry given, its bytes are copied unchanged. The Exec line is not
    // rewritten to the program path given here.
    Autostart autostart({Folder(), installed, QStringLiteral("/somewhere/else/DravoWheelConfig")});
    QString error;
    ASSERT_TRUE(autostart.SetEnabled(true, &error)) << error.toStdString();
    EXPECT_EQ(ReadEntryFile(Entry()), text);
    // The entry is a real file, not a link to the installed one.
    EXPECT_FALSE(QFileInfo(Entry()).isSymLink());
}

// The entry a program that does not run installed writes is the installed one, with its path.
TEST_F(AutostartTest, TheEntryOfTheProgramNamedPlainlyIsTheInstalledOne) {
    QString error;
    // An entry generated for a bare program name must match the shipped desktop file byte for
    // byte, so changing either one means changing the other.
    EXPECT_EQ(Autostart::EntryFor(QStringLiteral("DravoWheelConfig"), &error),
              ReadEntryFile(QStringLiteral(DRAVO_TEST_DATA "/../../dist/linux/autostart/com.dravo_racing.DravoWheelConfig.desktop")));
}

// A path with characters that a desktop's command line reads specially still starts exactly
// that program: quoted, escaped, and never a field code or a second command.
TEST_F(AutostartTest, AnyProgramPathBecomesOneQuotedArgument) {
    // The expected values are C++ literals. A plain path stays unquoted. A space, a quote or a
    // backslash puts the path in double quotes. A dollar sign, double quote, backtick or backslash
    // inside the quotes gets a backslash, and that backslash is itself doubled in the file, so
    // "\\\\$" here is two backslashes before $. A percent sign is doubled whether quoted or not,
    // while ";" and "'" are only quoted.
    const std::pair<const char*, const char*> cases[] = {
        {"/opt/dravo/DravoWheelConfig", "/opt/dravo/DravoWheelConfig"},
        {"/home/me/Sim Racing/DravoWheelConfig", "\"/home/me/Sim Racing/DravoWheelConfig\""},
        {"/home/me/$HOME/x", "\"/home/me/\\\\$HOME/x\""},
        {"/home/me/a\"b", "\"/home/me/a\\\\\"b\""},
        {"/home/me/a\\b", "\"/home/me/a\\\\\\\\b\""},
        {"/home/me/`id`", "\"/home/me/\\\\`id\\\\`\""},
        {"/home/me/a;rm -rf ~", "\"/home/me/a;rm -rf ~\""},
        {"/home/me/100%f", "/home/me/100%%f"},
        {"/home/me/50% off", "\"/home/me/50%% off\""},
        {"/home/me/it's", "\"/home/me/it's\""},
    };
    for (const auto& [path, exec] : cases) {
        QString error;
        const QByteArray entry = Autostart::EntryFor(QString::fromUtf8(path), &error);
        EXPECT_TRUE(entry.contains(QByteArray("\nExec=") + exec + " --minimised\n")) << path << "\n" << entry.data();
    }
}

TEST_F(AutostartTest, APathThatCannotBeWrittenIntoTheEntryIsRefused) {
    // A newline in the path makes SetEnabled fail with a message about a control character, and no
    // entry file is left behind.
    Autostart autostart({Folder(), {}, QStringLiteral("/home/me/two\nlines")});
    QString error;
    EXPECT_FALSE(autostart.SetEnabled(true, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("control character"))) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Entry()));
}

TEST_F(AutostartTest, AnEntrySwitchedOffInItselfIsNotEnabled) {
    // Only the [Desktop Entry] group is read. Hidden=true or X-GNOME-Autostart-enabled=false
    // switches the entry off, and spaces around "=" are allowed. The same key in another group is
    // ignored, and an empty file counts as enabled.
    const std::pair<const char*, bool> cases[] = {
        {"[Desktop Entry]\nExec=DravoWheelConfig --minimised\n", true},
        {"[Desktop Entry]\nHidden=true\n", false},
        {"[Desktop Entry]\nHidden=false\n", true},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled = false\n", false},
        {"[Desktop Entry]\nName=x\n[Desktop Action off]\nHidden=true\n", true},
        {"", true},
    };
    Autostart autostart({Folder(), {}, QStringLiteral("/opt/dravo/DravoWheelConfig")});
    for (const auto& [text, enabled] : cases) {
        WriteEntryFile(Entry(), text);
        EXPECT_EQ(autostart.Enabled(), enabled) << text;
    }
    // Enabling again writes an entry that is on.
    QString error;
    WriteEntryFile(Entry(), "[Desktop Entry]\nHidden=true\n");
    // Enabling rewrites an existing entry that is switched off, rather than keeping it because the
    // file already exists.
    ASSERT_TRUE(autostart.SetEnabled(true, &error));
    EXPECT_TRUE(autostart.Enabled());
}

TEST_F(AutostartTest, ALinkIsRemovedOrReplacedNeverWrittenThrough) {
    const QString target = dir.filePath(QStringLiteral("elsewhere.desktop"));
    WriteEntryFile(target, "[Desktop Entry]\nHidden=true\n");
    QDir().mkpath(Folder());
    // The entry is a symlink to a file outside the folder, and that file says Hidden=true.
    ASSERT_TRUE(QFile::link(target, Entry()));
    Autostart autostart({Folder(), {}, QStringLiteral("/opt/dravo/DravoWheelConfig")});
    QString error;
    ASSERT_TRUE(autostart.SetEnabled(true, &error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo(Entry()).isSymLink());
    // Enabling replaced the link with a file of its own, and the link's target kept its text.
    EXPECT_EQ(ReadEntryFile(target), "[Desktop Entry]\nHidden=true\n");

    ASSERT_TRUE(QFile::remove(Entry()));
    ASSERT_TRUE(QFile::link(target, Entry()));
    // Disabling removes the link itself, not the file it points to.
    ASSERT_TRUE(autostart.SetEnabled(false, &error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo(Entry()).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(target));
}

TEST_F(AutostartTest, AFolderThatCannotBeMadeIsReportedAndNothingIsThrown) {
    // A plain file at the folder's path means the folder cannot be made. The error names that
    // path, and Enabled stays false.
    WriteEntryFile(dir.filePath(QStringLiteral("config/autostart")), "a file where the folder should be");
    Autostart autostart({Folder(), {}, QStringLiteral("/opt/dravo/DravoWheelConfig")});
    QString error;
    EXPECT_FALSE(autostart.SetEnabled(true, &error));
    EXPECT_TRUE(error.contains(Folder())) << error.toStdString();
    EXPECT_FALSE(autostart.Enabled());
}

TEST_F(AutostartTest, AMissingInstalledEntryIsReported) {
    // When the installed entry path does not exist, SetEnabled fails and writes no generated entry
    // in its place.
    Autostart autostart({Folder(), dir.filePath(QStringLiteral("gone.desktop")), QStringLiteral("/usr/bin/DravoWheelConfig")});
    QString error;
    EXPECT_FALSE(autostart.SetEnabled(true, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("installed autostart entry"))) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Entry()));
}

}  // namespace
}  // namespace dravo
