// Custom profiles on disk: both files written together or not at all, read back exactly,
// every malformed file refused, and the folders renumbered after a deletion.
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>

#include "profiles/custom_profiles.h"

namespace dravo::profiles {
namespace {

class CustomProfilesTest : public ::testing::Test {
protected:
    QString Root() const { return dir.filePath(QStringLiteral("profiles")); }
    QString FileOf(int n, const QString& name) const { return QDir(CustomProfileFolder(Root(), n)).filePath(name); }
    QByteArray Read(const QString& path) const {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void Write(const QString& path, const QByteArray& bytes) {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    static ProfileRecords Sample() {
        ProfileRecords r;
        r.wheelBase.qFactor = 0.7071f;
        r.wheelBase.peakGain = -3.25f;
        r.wheelBase.steeringAngle = 905;
        r.wheelBase.maxForce = 65535;
        r.wheelBase.reverseForce = true;
        r.userEffect.enableInertia = false;
        r.userEffect.eCoefficent = 1234;
        return r;
    }
    QTemporaryDir dir;
};

TEST_F(CustomProfilesTest, BothFilesReadBackAsWrittenInTheOneLineForm) {
    const ProfileRecords written = Sample();
    ASSERT_FALSE(SaveCustomProfileFiles(Root(), 2, written));  // the folders are made
    const ReadResult read = ReadCustomProfileFiles(Root(), 2);
    ASSERT_TRUE(read.records) << read.error.toStdString();
    EXPECT_EQ(*read.records, written);  // the two Singles exactly

    const QByteArray wheel = Read(FileOf(2, kWheelBaseFile));
    EXPECT_TRUE(wheel.startsWith('{'));
    EXPECT_TRUE(wheel.endsWith('}'));
    EXPECT_FALSE(wheel.contains('\n'));
    EXPECT_TRUE(wheel.contains("\"qFactor\":0.707099974155426"));
    EXPECT_TRUE(wheel.contains("\"reverseForce\":true"));
    // Any JSON reader takes both files: one object each, a member per field.
    for (const QString& name : {kWheelBaseFile, kUserEffectsFile}) {
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(Read(FileOf(2, name)), &error);
        ASSERT_EQ(error.error, QJsonParseError::NoError) << name.toStdString();
        EXPECT_TRUE(doc.isObject());
        EXPECT_EQ(doc.object().size(), name == kWheelBaseFile ? 24 : 16);
    }
    // No temporary or set-aside file is left behind, even when replacing.
    ASSERT_FALSE(SaveCustomProfileFiles(Root(), 2, ProfileRecords{}));
    EXPECT_EQ(QDir(CustomProfileFolder(Root(), 2)).entryList(QDir::Files),
              (QStringList{kUserEffectsFile, kWheelBaseFile}));
    EXPECT_EQ(*ReadCustomProfileFiles(Root(), 2).records, ProfileRecords{});
}

// Either file failing leaves the previous profile whole: never a new wheel base record beside
// an old user effect record.
TEST_F(CustomProfilesTest, AFailedSaveLeavesThePreviousFilesIntact) {
    ASSERT_FALSE(SaveCustomProfileFiles(Root(), 0, Sample()));
    const QByteArray wheelBefore = Read(FileOf(0, kWheelBaseFile));
    const QByteArray effectsBefore = Read(FileOf(0, kUserEffectsFile));
    struct Case {
        const char* name;
        QString blocker;  // a folder where the save needs a file
    };
    const Case cases[] = {
        {"the second new file cannot be written", FileOf(0, kUserEffectsFile + QStringLiteral(".new"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir().mkpath(c.blocker + QStringLiteral("/inside")));
        const auto error = SaveCustomProfileFiles(Root(), 0, ProfileRecords{});
        ASSERT_TRUE(error);
        EXPECT_TRUE(error->contains(QStringLiteral("usereffects.json"))) << error->toStdString();
        EXPECT_EQ(Read(FileOf(0, kWheelBaseFile)), wheelBefore);
        EXPECT_EQ(Read(FileOf(0, kUserEffectsFile)), effectsBefore);
        EXPECT_FALSE(QFile::exists(FileOf(0, kWheelBaseFile + QStringLiteral(".new"))));
        EXPECT_FALSE(QFile::exists(FileOf(0, kWheelBaseFile + QStringLiteral(".old"))));
        QDir(c.blocker).removeRecursively();
    }
    EXPECT_EQ(*ReadCustomProfileFiles(Root(), 0).records, Sample());
}

// Saving used to set the old files aside before the new ones took their place: a kill between
// those renames left no profile at all ("Profile not found or corrupted").
TEST_F(CustomProfilesTest, AKillAtAnyStepOfASaveLeavesTheOldOrTheNewProfileWhole) {
    const ProfileRecords before = Sample();
    ProfileRecords after;
    after.wheelBase.steeringAngle = 540;
    after.userEffect.eCoefficent = 77;
    ASSERT_FALSE(SaveCustomProfileFiles(Root(), 0, before));
    QList<bool> gotNew;  // per step killed at: the new profile (true) or the old one
    for (int killAt = 1;; ++killAt) {
        SCOPED_TRACE(killAt);
        ASSERT_LT(killAt, 50) << "the save never ended";
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            SaveCustomProfileFiles(Root(), 0, after, [killAt](int step) {
                if (step == killAt) ::raise(SIGKILL);
            });
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        const ReadResult read = ReadCustomProfileFiles(Root(), 0);
        ASSERT_TRUE(read.records) << read.error.toStdString();
        ASSERT_TRUE(*read.records == before || *read.records == after);
        // The read finished or undid the save: nothing is left beside the two files.
        EXPECT_EQ(QDir(CustomProfileFolder(Root(), 0)).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{kUserEffectsFile, kWheelBaseFile}));
        if (!killed) {
            EXPECT_EQ(*read.records, after);
            break;
        }
        gotNew << (*read.records == after);
        ASSERT_FALSE(SaveCustomProfileFiles(Root(), 0, before));
    }
    // Killed before the new files were complete: the old profile; after: the new one.
    ASSERT_GE(gotNew.size(), 4);
    EXPECT_FALSE(gotNew.first());
    EXPECT_TRUE(gotNew.last());
    EXPECT_TRUE(std::is_sorted(gotNew.begin(), gotNew.end()));
}

// What an earlier version left when it was killed mid-save: the old file set aside as ".old".
TEST_F(CustomProfilesTest, AnOldFileSetAsideByAnEarlierVersionIsPutBack) {
    ASSERT_FALSE(SaveCustomProfileFiles(Root(), 0, Sample()));
    ASSERT_TRUE(QFile::rename(FileOf(0, kWheelBaseFile), FileOf(0, kWheelBaseFile + QStringLiteral(".old"))));
    Write(FileOf(0, kUserEffectsFile + QStringLiteral(".old")), "leftover");
    Write(FileOf(0, kUserEffectsFile + QStringLiteral(".new")), "{\"half");
    const ReadResult read = ReadCustomProfileFiles(Root(), 0);
    ASSERT_TRUE(read.records) << read.error.toStdString();
    EXPECT_EQ(*read.records, Sample());
    EXPECT_EQ(QDir(CustomProfileFolder(Root(), 0)).entryList(QDir::Files | QDir::Hidden),
              (QStringList{kUserEffectsFile, kWheelBaseFile}));
}

// Picking a profile whose file was a pipe hung the window for good; a link to /dev/zero grew
// memory to 20 GB; a 200 MB file froze it for seconds. None of them is read, nor is what a link
// leads to unless it is a regular file of a profile's size.
TEST_F(CustomProfilesTest, OnlyARegularFileOfAProfilesSizeIsRead) {
    ASSERT_FALSE(SaveCustomProfileFiles(Root(), 0, Sample()));
    const QString wheel = FileOf(0, kWheelBaseFile);
    const QByteArray good = Read(wheel);
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString large = dir.filePath(QStringLiteral("large.json"));
    Write(large, good + QByteArray(kMaxProfileFileBytes, ' '));
    const QString folder = dir.filePath(QStringLiteral("a folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Case {
        const char* name;
        std::function<void()> make;
    };
    const Case cases[] = {
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(wheel).constData(), 0600), 0); }},
        {"a link to /dev/zero", [&] { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), wheel)); }},
        {"a link to a pipe", [&] { ASSERT_TRUE(QFile::link(pipe, wheel)); }},
        {"a link to a folder", [&] { ASSERT_TRUE(QFile::link(folder, wheel)); }},
        {"a link to a file over the limit", [&] { ASSERT_TRUE(QFile::link(large, wheel)); }},
        {"a link to nothing", [&] { ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("gone.json")), wheel)); }},
        {"a link to itself", [&] { ASSERT_TRUE(QFile::link(wheel, wheel)); }},
        {"a folder", [&] { ASSERT_TRUE(QDir().mkpath(wheel)); }},
        {"a file of 200 MB",
         [&] {
             QFile f(wheel);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             ASSERT_TRUE(f.resize(200ll * 1024 * 1024));
         }},
        {"a file just over the limit", [&] { Write(wheel, good + QByteArray(kMaxProfileFileBytes, ' ')); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(wheel);
        QDir(wheel).removeRecursively();
        c.make();
        const ReadResult read = ReadCustomProfileFiles(Root(), 0);
        EXPECT_FALSE(read.records);
        EXPECT_EQ(read.error, QStringLiteral("Profile not found or corrupted"));
    }
    // Blanks up to the limit are still a profile.
    QFile::remove(wheel);
    QDir(wheel).removeRecursively();
    Write(wheel, good + QByteArray(kMaxProfileFileBytes - good.size(), ' '));
    EXPECT_TRUE(ReadCustomProfileFiles(Root(), 0).records);
}

// A user who keeps a profile's files elsewhere (a synchronised folder, a dotfiles repository) and
// links them into the profiles folder gets the profile, not "Profile not found or corrupted".
TEST_F(CustomProfilesTest, ALinkToARegularProfileFileIsFollowed) {
    ASSERT_FALSE(SaveCustomProfileFiles(Root(), 0, Sample()));
    const QDir kept(dir.filePath(QStringLiteral("synced")));
    ASSERT_TRUE(kept.mkpath(QStringLiteral(".")));
    for (const QString& name : {kWheelBaseFile, kUserEffectsFile}) {
        ASSERT_TRUE(QFile::rename(FileOf(0, name), kept.filePath(name)));
        ASSERT_TRUE(QFile::link(kept.filePath(name), FileOf(0, name)));
    }
    // A link to a link is followed too.
    ASSERT_TRUE(QFile::link(kept.filePath(kUserEffectsFile), kept.filePath(QStringLiteral("effects-link"))));
    ASSERT_TRUE(QFile::remove(FileOf(0, kUserEffectsFile)));
    ASSERT_TRUE(QFile::link(kept.filePath(QStringLiteral("effects-link")), FileOf(0, kUserEffectsFile)));

    const ReadResult read = ReadCustomProfileFiles(Root(), 0);
    ASSERT_TRUE(read.records) << read.error.toStdString();
    EXPECT_EQ(*read.records, Sample());
}

TEST_F(CustomProfilesTest, AMissingFileIsNotFoundAndABadOneIsAMarshallingError) {
    EXPECT_EQ(ReadCustomProfileFiles(Root(), 0).error, QStringLiteral("Profile not found or corrupted"));
    ASSERT_FALSE(SaveCustomProfileFiles(Root(), 0, Sample()));
    QFile::remove(FileOf(0, kUserEffectsFile));
    EXPECT_EQ(ReadCustomProfileFiles(Root(), 0).error, QStringLiteral("Profile not found or corrupted"));

    ASSERT_FALSE(SaveCustomProfileFiles(Root(), 0, Sample()));
    const QByteArray good = Read(FileOf(0, kWheelBaseFile));
    QByteArray noMaxForce = good;
    noMaxForce.replace("\"maxForce\":65535,", "");
    noMaxForce.replace(",\"maxForce\":65535", "");
    ASSERT_FALSE(noMaxForce.contains("maxForce"));
    QByteArray tooBig = good;
    tooBig.replace("\"steeringAngle\":905", "\"steeringAngle\":65536");
    QByteArray wrongKind = good;
    wrongKind.replace("\"steeringAngle\":905", "\"steeringAngle\":[905]");
    const QByteArray bad[] = {noMaxForce, tooBig, wrongKind, "[1,2,3]", good.left(good.size() / 2), "",
                              QByteArray("\x00\xff\x13\x37junk", 8)};
    for (const QByteArray& bytes : bad) {
        Write(FileOf(0, kWheelBaseFile), bytes);
        const ReadResult read = ReadCustomProfileFiles(Root(), 0);
        EXPECT_FALSE(read.records) << bytes.toStdString();
        EXPECT_EQ(read.error, QStringLiteral("Marshalling error")) << bytes.toStdString();
    }
}

TEST_F(CustomProfilesTest, ByteOrderMarksAndLenientValuesAreRead) {
    ASSERT_FALSE(SaveCustomProfileFiles(Root(), 0, Sample()));
    const QByteArray good = Read(FileOf(0, kWheelBaseFile));
    const QString text = QString::fromUtf8(good);
    QByteArray utf16le("\xFF\xFE");
    QByteArray utf16be("\xFE\xFF");
    for (QChar ch : text) {
        utf16le.append(char(ch.unicode() & 0xff)).append(char(ch.unicode() >> 8));
        utf16be.append(char(ch.unicode() >> 8)).append(char(ch.unicode() & 0xff));
    }
    QByteArray lenient = good;
    lenient.replace("\"reverseForce\":true", "\"reverseForce\":1");
    lenient.replace("\"steeringAngle\":905", "\"steeringAngle\":\"905\"");
    lenient.replace("\"minForce\":0", "\"minForce\":false");
    lenient.replace("{", "{\"comment\":\"shared by a friend\",");
    const QByteArray forms[] = {QByteArray("\xEF\xBB\xBF") + good, utf16le, utf16be, lenient};
    for (const QByteArray& bytes : forms) {
        Write(FileOf(0, kWheelBaseFile), bytes);
        const ReadResult read = ReadCustomProfileFiles(Root(), 0);
        ASSERT_TRUE(read.records) << bytes.toStdString();
        EXPECT_EQ(read.records->wheelBase, Sample().wheelBase);
    }
}

TEST_F(CustomProfilesTest, DeletingOneOfFourMovesTheFoldersAboveItDownInOrder) {
    for (int n = 0; n < 4; ++n) {
        ProfileRecords r;
        r.wheelBase.steeringAngle = static_cast<uint16_t>(180 + n);
        ASSERT_FALSE(SaveCustomProfileFiles(Root(), n, r));
    }
    const QStringList lines = RenumberCustomProfiles(Root(), 1, 4);
    const QString base = QDir::toNativeSeparators(QDir(Root()).absolutePath()) + QDir::separator();
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Profile ") + base + QStringLiteral("1 deleted."),
                                  QStringLiteral("Adjusting other profiles..."),
                                  QStringLiteral("Profile ") + base + QStringLiteral("2 renamed to ") + base + QStringLiteral("1"),
                                  QStringLiteral("Profile ") + base + QStringLiteral("3 renamed to ") + base + QStringLiteral("2")}));
    const int angles[] = {180, 182, 183};
    for (int n = 0; n < 3; ++n) EXPECT_EQ(ReadCustomProfileFiles(Root(), n).records->wheelBase.steeringAngle, angles[n]);
    EXPECT_FALSE(QFileInfo::exists(CustomProfileFolder(Root(), 3)));

    // The last one, and the only one: nothing to move.
    EXPECT_EQ(RenumberCustomProfiles(Root(), 2, 3).size(), 2);
    EXPECT_EQ(RenumberCustomProfiles(Root(), 0, 2).size(), 3);
    EXPECT_EQ(RenumberCustomProfiles(Root(), 0, 1).size(), 2);
    EXPECT_TRUE(QDir(Root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

// A folder that cannot be moved stops the deletion before anything changed for good: every move
// made is undone and the deleted profile comes back, so each name still finds its own folder.
TEST_F(CustomProfilesTest, AFolderThatCannotBeMovedLeavesEveryFolderAsItWas) {
    struct Case {
        const char* name;
        int total;
        int n;
        int squatted;  // a file where this folder would be (the profile has none)
    };
    const Case cases[] = {
        {"the first move", 3, 0, 1},
        {"a later move, after one was made", 4, 0, 2},
        {"deleting one in the middle", 4, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(Root()).removeRecursively();
        for (int k = 0; k < c.total; ++k) {
            if (k == c.squatted) continue;
            ProfileRecords r;
            r.wheelBase.steeringAngle = static_cast<uint16_t>(180 + k);
            ASSERT_FALSE(SaveCustomProfileFiles(Root(), k, r));
        }
        Write(CustomProfileFolder(Root(), c.squatted), "not a profile");

        QString error = QStringLiteral("stale");
        EXPECT_TRUE(RenumberCustomProfiles(Root(), c.n, c.total, &error).isEmpty());
        EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot move "))) << error.toStdString();
        for (int k = 0; k < c.total; ++k) {
            if (k == c.squatted) {
                EXPECT_EQ(Read(CustomProfileFolder(Root(), k)), QByteArray("not a profile"));
                continue;
            }
            const ReadResult read = ReadCustomProfileFiles(Root(), k);
            ASSERT_TRUE(read.records) << k;
            EXPECT_EQ(read.records->wheelBase.steeringAngle, 180 + k);
        }
        EXPECT_EQ(QDir(Root()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), c.total);
    }
    // A deletion that works says so by an empty error.
    QString error = QStringLiteral("stale");
    EXPECT_EQ(RenumberCustomProfiles(Root(), 3, 4, &error).size(), 2);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(CustomProfileFolder(Root(), 3)));
}

}  // namespace
}  // namespace dravo::profiles
