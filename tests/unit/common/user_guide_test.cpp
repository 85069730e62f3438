/*
 * Checks how FindUserGuide, UserGuidePlaces and OpenUserGuide locate the HTML user guide from a
 * program's folder. For a program in usr/bin, the installed copy under
 * usr/share/doc/dravo-wheel-config is tried first, then a doc folder beside the program.
 * OpenUserGuide hands the found file as a local-file URL to a caller-supplied opener and returns
 * an empty string on success, or a message otherwise. Each test builds its own temporary folder
 * tree with Tree and passes paths inside it, so results never depend on where the tests run.
 */
#include "common/user_guide.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <vector>

namespace dravo {
namespace {

// A folder holding the files (and, with a trailing '/', folders) of a program's tree.
struct Tree {
    // Deletes the whole tree with its contents when the Tree is destroyed.
    QTemporaryDir root;
    // Entries ending in '/' become empty folders. Every other entry becomes a file holding one
    // HTML doctype line, after its parent folders are made. Failures are expectations, so a broken
    // tree shows up as a test failure rather than a crash.
    explicit Tree(const std::vector<const char*>& entries) {
        for (const char* entry : entries) {
            const QString path = Path(entry);
            if (path.endsWith(QLatin1Char('/'))) {
                EXPECT_TRUE(QDir().mkpath(path));
                continue;
            }
            EXPECT_TRUE(QDir().mkpath(path.section(QLatin1Char('/'), 0, -2)));
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("<!DOCTYPE html>\n");
        }
    }
    // Joins the parts without normalizing, so a trailing slash survives; the case named with a
    // slash relies on this to pass usr/bin/ as the program folder.
    QString Path(const char* relative) const { return root.path() + QLatin1Char('/') + QLatin1String(relative); }
};

constexpr char kInstalled[] = "usr/share/doc/dravo-wheel-config/user-guide.html";
constexpr char kBuildCopy[] = "build/doc/user-guide.html";

TEST(UserGuide, IsFoundInTheInstalledTreeOrBesideTheProgramInABuildFolder) {
    struct Case {
        const char* name;
        std::vector<const char*> entries;
        const char* programDir;
        const char* found;  // "" when none
    };
    const Case cases[] = {
        {"installed", {"usr/bin/", kInstalled}, "usr/bin", kInstalled},
        {"installed, the folder named with a slash", {"usr/bin/", kInstalled}, "usr/bin/", kInstalled},
        {"build folder", {kBuildCopy}, "build", kBuildCopy},
        {"a build folder's copy is not looked for beside an installed program", {"usr/bin/", kBuildCopy}, "usr/bin", ""},
        {"a folder of the guide's name is no guide", {"usr/bin/", "usr/share/doc/dravo-wheel-config/user-guide.html/"},
         "usr/bin", ""},
        {"nothing installed", {"usr/bin/", "usr/share/doc/dravo-wheel-config/"}, "usr/bin", ""},
    };
    // Each case gets a fresh tree that is deleted at the end of its iteration, so no case sees
    // another's files.
    for (const Case& c : cases) {
        Tree tree(c.entries);
        const QString found = FindUserGuide(tree.Path(c.programDir));
        // Cases that expect nothing compare against an empty QString, not against a path inside
        // the tree.
        EXPECT_EQ(found, *c.found ? tree.Path(c.found) : QString()) << c.name;
    }
    // An empty program folder gives no candidate places at all, and therefore no guide.
    EXPECT_TRUE(UserGuidePlaces(QString()).isEmpty());
    EXPECT_TRUE(FindUserGuide(QString()).isEmpty());
}

// UserGuidePlaces lists places in search order: the installed path comes before the doc folder
// beside the program. FindUserGuide therefore returns the installed copy even when both exist.
TEST(UserGuide, TheInstalledGuideComesBeforeABuildFoldersCopy) {
    // A program in <prefix>/bin with a stray doc/ folder beside it.
    Tree tree({kInstalled, "usr/bin/doc/user-guide.html"});
    EXPECT_EQ(FindUserGuide(tree.Path("usr/bin")), tree.Path(kInstalled));
    EXPECT_EQ(UserGuidePlaces(tree.Path("usr/bin")),
              (QStringList{tree.Path(kInstalled), tree.Path("usr/bin/doc/user-guide.html")}));
}

// The opener records each URL and reports success. An empty problem means the guide was opened,
// and exactly one call is expected.
TEST(UserGuide, OpenHandsTheGuidesFileUrlToTheOpener) {
    Tree tree({kBuildCopy});
    std::vector<QUrl> opened;
    const QString problem = OpenUserGuide(tree.Path("build"), [&](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    EXPECT_TRUE(problem.isEmpty()) << problem.toStdString();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(opened[0].isLocalFile());
    EXPECT_EQ(opened[0].toLocalFile(), tree.Path(kBuildCopy));
}

// With neither place present the opener must not be called. The message must list both paths
// UserGuidePlaces gives for this program folder.
TEST(UserGuide, AMissingGuideIsReportedWithEveryPlaceLookedIn) {
    Tree tree({"usr/bin/"});
    bool asked = false;
    const QString problem = OpenUserGuide(tree.Path("usr/bin"), [&](const QUrl&) { return asked = true; });
    EXPECT_FALSE(asked) << "nothing to open";
    EXPECT_TRUE(problem.startsWith(QStringLiteral("The user guide was not found."))) << problem.toStdString();
    const QStringList places = UserGuidePlaces(tree.Path("usr/bin"));
    ASSERT_EQ(places.size(), 2);
    for (const QString& place : places) EXPECT_TRUE(problem.contains(place)) << place.toStdString();
}

TEST(UserGuide, AGuideNoProgramOpensIsReportedWithItsFile) {
    Tree tree({kInstalled, "usr/bin/"});
    // An opener returning false and an empty std::function must both yield the could-not-be-opened
    // message, naming the guide file that was found.
    const std::function<bool(const QUrl&)> openers[] = {[](const QUrl&) { return false; }, nullptr};
    for (const auto& open : openers) {
        const QString problem = OpenUserGuide(tree.Path("usr/bin"), open);
        EXPECT_TRUE(problem.startsWith(QStringLiteral("The user guide could not be opened"))) << problem.toStdString();
        EXPECT_TRUE(problem.contains(tree.Path(kInstalled))) << problem.toStdString();
    }
}

}  // namespace
}  // namespace dravo
