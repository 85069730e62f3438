// The support bundle, read back with libarchive: what it holds, what it leaves out, its rights.
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "log/support_bundle.h"
#include "unit/log/archive_read_back.h"

namespace dravo {
namespace {

// Each test runs once per archive suffix in a fresh temporary folder holding logs/old, a subfolder
// inside the logs folder, and outside, a folder beyond it that only a link can reach.
class SupportBundleTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        ASSERT_TRUE(QDir(tmp.path()).mkpath(QStringLiteral("logs/old")));
        ASSERT_TRUE(QDir(tmp.path()).mkpath(QStringLiteral("outside")));
    }
    QString Path(const QString& rel) const { return tmp.filePath(rel); }
    // Creates or truncates the file. A non-zero ageSeconds then moves its modification time back,
    // which lets the tests fix the newest-first order of the logs; with zero it keeps the time of
    // the write.
    void Write(const QString& rel, const QByteArray& bytes, qint64 ageSeconds = 0) {
        QFile f(Path(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        if (ageSeconds) {
            // setFileTime works on an open file, so the file is reopened. ReadWrite is used
            // because WriteOnly would truncate the bytes just written.
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
        }
    }
    // The report holds a non-ASCII character, so that check 70 proves the report is stored as
    // UTF-8. The settings path is only named: a test that does not write the file gets the "No
    // settings file" case.
    SupportBundleInput Input() const {
        SupportBundleInput in;
        in.report = QStringLiteral("Result: all fine. \u00e9\n");
        in.settingsFile = Path(QStringLiteral("DravoWheelConfig.ini"));
        in.logsDir = Path(QStringLiteral("logs"));
        return in;
    }
    // WriteSupportBundle receives only this path, so the suffix, ".tar.gz" or ".zip", is all that
    // tells the two runs apart.
    QString Archive() const { return Path(QStringLiteral("bundle") + QLatin1String(GetParam())); }

    QTemporaryDir tmp;
};

TEST_P(SupportBundleTest, HoldsReportSettingsAndLogsButNothingThroughALink) {
    Write(QStringLiteral("DravoWheelConfig.ini"), "[General]\nAnimatedWheel=1\n");
    Write(QStringLiteral("logs/application.log"), "05-03-2021 14:03:59.120 [INFO] started\n");
    Write(QStringLiteral("logs/application.1.log"), "older lines\n", 3600);
    Write(QStringLiteral("logs/debug.log"), "");
    Write(QStringLiteral("logs/old/nested.log"), "a folder below is not read\n");
    Write(QStringLiteral("outside/secret.txt"), "not for the bundle\n");
    // There are two links in the logs folder: one leads outside it, one leads back to a log inside
    // it. Both are expected to be left out, so a link is refused whatever it points to.
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("outside/secret.txt")), Path(QStringLiteral("logs/escape.log"))));
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("logs/application.log")), Path(QStringLiteral("logs/inside.log"))));
    // This named pipe carries a log name. The test only finishes if writing the bundle does not
    // wait on the pipe, and check 85 expects it to be reported as not a regular file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path(QStringLiteral("logs/pipe.log"))).constData(), 0600), 0);

    const SupportBundleResult res = WriteSupportBundle(Archive(), Input());
    ASSERT_TRUE(res.ok) << res.error.toStdString();

    const test::ReadBack back = test::ReadArchive(Archive());
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.order.first(), QStringLiteral("report.txt"));
    EXPECT_EQ(back.order.last(), QStringLiteral("contents.txt"));
    // The result's entry list must equal the archive's own order, name for name.
    EXPECT_EQ(back.order, res.entries);
    EXPECT_EQ(back.data.value(QStringLiteral("report.txt")), QStringLiteral("Result: all fine. \u00e9\n").toUtf8());
    EXPECT_EQ(back.data.value(QStringLiteral("settings/DravoWheelConfig.ini")), "[General]\nAnimatedWheel=1\n");
    EXPECT_EQ(back.data.value(QStringLiteral("logs/application.log")), "05-03-2021 14:03:59.120 [INFO] started\n");
    EXPECT_EQ(back.data.value(QStringLiteral("logs/application.1.log")), "older lines\n");
    // debug.log is empty, and only its presence is checked: an empty log still gets an entry.
    EXPECT_TRUE(back.data.contains(QStringLiteral("logs/debug.log")));
    for (const char* absent : {"logs/escape.log", "logs/inside.log", "logs/pipe.log", "logs/old", "logs/old/nested.log"})
        EXPECT_FALSE(back.data.contains(QLatin1String(absent))) << absent;
    // This scans the bytes of every entry, so the secret can't slip in under any name.
    for (const QByteArray& bytes : back.data) EXPECT_FALSE(bytes.contains("not for the bundle"));
    for (int perm : back.perm) EXPECT_EQ(perm, 0600);

    // Newest log first; contents.txt says what was left out and why.
    EXPECT_LT(back.order.indexOf(QStringLiteral("logs/application.log")),
              back.order.indexOf(QStringLiteral("logs/application.1.log")));
    const QString contents = QString::fromUtf8(back.data.value(QStringLiteral("contents.txt")));
    EXPECT_TRUE(contents.contains(QStringLiteral("Left out logs/escape.log: a link."))) << contents.toStdString();
    EXPECT_TRUE(contents.contains(QStringLiteral("Left out logs/pipe.log: not a regular file.")));

    // Only the owner may read the archive, whatever the umask.
    struct stat st {};
    // Masking with 0777 drops the file-type bits, so only the permission bits are compared.
    ASSERT_EQ(::stat(QFile::encodeName(Archive()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_P(SupportBundleTest, LogBudgetKeepsTheNewestLinesAndSaysWhatWasCut) {
    Write(QStringLiteral("logs/application.log"), "0123456789abcdef");  // newest, 16 bytes
    Write(QStringLiteral("logs/application.1.log"), "OLDER-LINES", 60);  // 11 bytes
    Write(QStringLiteral("logs/application.2.log"), "OLDEST", 120);
    SupportBundleInput in = Input();
    // With a budget of 20 bytes, the newest log (16 bytes) fits whole and leaves 4. The next log
    // (11 bytes) keeps only its last 4, "INES". The oldest log finds nothing left and is left out.
    in.logBudget = 20;
    const SupportBundleResult res = WriteSupportBundle(Archive(), in);
    ASSERT_TRUE(res.ok) << res.error.toStdString();
    const test::ReadBack back = test::ReadArchive(Archive());
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.data.value(QStringLiteral("logs/application.log")), "0123456789abcdef");
    EXPECT_EQ(back.data.value(QStringLiteral("logs/application.1.log")), "INES");  // its last 4 bytes
    EXPECT_FALSE(back.data.contains(QStringLiteral("logs/application.2.log")));
    const QString contents = QString::fromUtf8(back.data.value(QStringLiteral("contents.txt")));
    EXPECT_TRUE(contents.contains(QStringLiteral("Shortened logs/application.1.log to its last 4 bytes of 11 bytes")));
    EXPECT_TRUE(contents.contains(QStringLiteral("Left out logs/application.2.log")));
    // No settings file: said, not failed.
    EXPECT_TRUE(contents.contains(QStringLiteral("No settings file")));
}

// A settings file that is a link was copied into the bundle, wherever it led.
TEST_P(SupportBundleTest, ASettingsFileThatIsALinkOrAPipeIsLeftOut) {
    Write(QStringLiteral("secret.txt"), "not for the bundle");
    SupportBundleInput in = Input();
    // The settings path becomes a link to secret.txt, which sits outside the logs folder.
    ASSERT_TRUE(QFile::link(Path(QStringLiteral("secret.txt")), in.settingsFile));
    ASSERT_TRUE(WriteSupportBundle(Archive(), in).ok);
    test::ReadBack back = test::ReadArchive(Archive());
    ASSERT_TRUE(back.ok);
    EXPECT_FALSE(back.data.contains(QStringLiteral("settings/DravoWheelConfig.ini")));
    for (const QByteArray& bytes : back.data) EXPECT_FALSE(bytes.contains("not for the bundle"));
    EXPECT_TRUE(QString::fromUtf8(back.data.value(QStringLiteral("contents.txt")))
                    .contains(QStringLiteral("Left out the settings file ") + in.settingsFile +
                              QStringLiteral(": it is a link.")));

    // The link is removed so that mkfifo can create a pipe at the same path.
    QFile::remove(in.settingsFile);
    ASSERT_EQ(::mkfifo(QFile::encodeName(in.settingsFile).constData(), 0600), 0);
    ASSERT_TRUE(WriteSupportBundle(Archive(), in).ok);  // returns: a pipe never holds the save
    back = test::ReadArchive(Archive());
    EXPECT_TRUE(QString::fromUtf8(back.data.value(QStringLiteral("contents.txt")))
                    .contains(QStringLiteral(": it is not a regular file.")));
}

TEST_P(SupportBundleTest, AFailedWriteLeavesNoFileAndANewBundleReplacesAnOldOne) {
    // The target lies under folders that do not exist, so the write must fail, give a message and
    // leave no file behind.
    const QString missingFolder = Path(QStringLiteral("no/such/folder/bundle")) + QLatin1String(GetParam());
    const SupportBundleResult res = WriteSupportBundle(missingFolder, Input());
    EXPECT_FALSE(res.ok);
    EXPECT_FALSE(res.error.isEmpty());
    EXPECT_FALSE(QFile::exists(missingFolder));

    // A bundle written over an older one replaces it whole.
    Write(QStringLiteral("bundle") + QLatin1String(GetParam()), "old");
    ASSERT_TRUE(WriteSupportBundle(Archive(), Input()).ok);
    EXPECT_TRUE(test::ReadArchive(Archive()).ok);
}

// Character 1 of ".zip" is 'z' and of ".tar.gz" is 't', giving the test names Zip and TarGz.
INSTANTIATE_TEST_SUITE_P(Formats, SupportBundleTest, ::testing::Values(".tar.gz", ".zip"),
                         [](const auto& info) { return std::string(info.param[1] == 'z' ? "Zip" : "TarGz"); });

}  // namespace
}  // namespace dravo
