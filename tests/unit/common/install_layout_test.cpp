/*
 * Checks how files are found from a program's bin folder. The udev rule and the autostart entry
 * count only when they exist as files under the prefix above bin. A rule path is accepted only in
 * the folders udev reads. AppPaths keeps files beside the program only when no installed rule is
 * found. Prefix builds each layout in a temporary folder.
 */
#include "common/install_layout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "common/app_paths.h"

namespace dravo {
namespace {

// A prefix with bin/ and, when asked, the udev rule in lib/udev/rules.d, as `cmake --install` leaves it.
struct Prefix {
    QTemporaryDir root;
    explicit Prefix(bool withRule) {
        QDir(root.path()).mkpath(QStringLiteral("bin"));
        // Without the rule only bin exists, which is how the tests build a build tree.
        if (!withRule) return;
        QDir(root.path()).mkpath(QStringLiteral("lib/udev/rules.d"));
        QFile rule(rulePath());
        // Opening for writing creates an empty rule file; only its presence matters.
        EXPECT_TRUE(rule.open(QIODevice::WriteOnly));
    }
    QString bin() const { return root.path() + QStringLiteral("/bin"); }
    QString rulePath() const { return root.path() + QStringLiteral("/lib/udev/rules.d/70-dravo.rules"); }
};

TEST(InstalledUdevRule, IsTheRuleInThePrefixOfTheProgramsFolder) {
    Prefix installed(true);
    EXPECT_EQ(InstalledUdevRule(installed.bin()), installed.rulePath());
    // A trailing slash on the bin folder gives the same rule path.
    EXPECT_EQ(InstalledUdevRule(installed.bin() + QStringLiteral("/")), installed.rulePath());

    Prefix buildTree(false);
    EXPECT_TRUE(InstalledUdevRule(buildTree.bin()).isEmpty());
    // A folder under the rule's name is not taken as the rule.
    QDir(buildTree.root.path()).mkpath(QStringLiteral("lib/udev/rules.d/70-dravo.rules"));  // a folder, not the rule
    EXPECT_TRUE(InstalledUdevRule(buildTree.bin()).isEmpty());
    EXPECT_TRUE(InstalledUdevRule(QString()).isEmpty());
}

TEST(InstalledAutostartEntry, IsTheEntryInThePrefixOfTheProgramsFolder) {
    Prefix installed(true);
    const QString entry =
        installed.root.path() + QStringLiteral("/share/dravo-wheel-config/autostart/com.dravo_racing.DravoWheelConfig.desktop");
    // The installed prefix has the rule but no entry yet, so the result stays empty until the file
    // is made.
    EXPECT_TRUE(InstalledAutostartEntry(installed.bin()).isEmpty());
    QDir().mkpath(QFileInfo(entry).path());
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(InstalledAutostartEntry(installed.bin()), entry);
    EXPECT_TRUE(InstalledAutostartEntry(QString()).isEmpty());
}

TEST(UdevReadsRule, OnlyInTheFoldersUdevReads) {
    const std::pair<const char*, bool> cases[] = {
        {"/usr/lib/udev/rules.d/70-dravo.rules", true},
        {"/usr/local/lib/udev/rules.d/70-dravo.rules", true},
        {"/etc/udev/rules.d/70-dravo.rules", true},
        {"/lib/udev/rules.d/70-dravo.rules", true},
        {"/usr/lib/udev/rules.d/../rules.d/70-dravo.rules", true},
        {"/opt/dravo/lib/udev/rules.d/70-dravo.rules", false},
        {"/home/user/.local/lib/udev/rules.d/70-dravo.rules", false},
        {"/usr/lib/udev/rules.d/extra/70-dravo.rules", false},
    };
    // /usr/lib/udev/rules.d/../rules.d is accepted, while a subfolder of rules.d is not.
    for (const auto& [path, read] : cases) EXPECT_EQ(UdevReadsRule(QLatin1String(path)), read) << path;
}

TEST(AppPaths, AnInstalledProgramKeepsItsFilesInTheUsersFoldersEvenWhereItCouldWrite) {
    // Both prefixes are writable, so only the rule tells them apart, and checking must leave
    // nothing in bin.
    Prefix buildTree(false), installed(true);  // both writable here
    EXPECT_TRUE(AppPaths::keepsFilesBeside(buildTree.bin()));
    EXPECT_FALSE(AppPaths::keepsFilesBeside(installed.bin()));
    EXPECT_TRUE(QDir(buildTree.bin()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        << "the write probe is left behind";
}

}  // namespace
}  // namespace dravo
