// The update check against a local HTTPS server: certificates, the information, downloads and
// their SHA-256, and the hand-over's replacement of the program file.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "tools/update_check.h"
#include "tools/upgrade_handover.h"
#include "ui/tools/https_test_server.h"

namespace dravo::test {
namespace {

// Answers the whole file, or an empty array when it cannot be opened, so a file that does not
// exist compares equal to an empty expectation instead of failing inside this helper.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE inside a void helper returns only from this helper; the calling test carries on
// after a failed open.
void Write(const QString& path, const QByteArray& data) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

class UpdateCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Listening());
        ASSERT_TRUE(dir.isValid());
        updater.SetCurrentVersion(QStringLiteral("2.1.0.2"));
        updater.SetAddress(server.Url(QStringLiteral("/DravoWheelConfig.txt")));
        // The program file is never created; it fixes the folder and the name beside which
        // temporaries such as DravoWheelConfig.uTMP are written.
        updater.SetProgramFile(dir.filePath(QStringLiteral("DravoWheelConfig")));
    }

    // Runs a check and answers its result.
    TUpdater::CheckResult RunCheck() {
        // The spy is attached before Check() so that an emission at any later point is caught.
        QSignalSpy spy(&updater, &TUpdater::Checked);
        EXPECT_TRUE(updater.Check());
        EXPECT_TRUE(spy.isEmpty());  // the answer never comes from inside Check()
        // qWaitFor keeps the event loop running, which is what lets the reply arrive and Checked
        // be delivered. After 20 s it gives up, and a value-initialised result is returned so the
        // caller's expectations fail instead of the test hanging.
        if (!QTest::qWaitFor([&] { return !spy.isEmpty(); }, 20000)) {
            ADD_FAILURE() << "the check never answered";
            return {};
        }
        // Only the first emission is read; its first argument carries the whole result.
        return spy.takeFirst().at(0).value<TUpdater::CheckResult>();
    }

    // Replaces the system's trust with one that accepts the test server's certificate; a test that
    // skips this sees the check fail on the certificate.
    void Trust() { updater.SetSslConfiguration(HttpsTestServer::TrustingConfiguration()); }

    // Update information listing `files` (path on the server, SHA-256).
    void Offer(const QList<QPair<QString, QByteArray>>& files, const QByteArray& extra = {}) {
        // Lines end in \r\n, and extra is placed after the version line and before the file
        // entries.
        QByteArray text = "#version=2.1.0.3\r\n" + extra;
        for (int i = 0; i < files.size(); ++i) {
            // The first file's keys have no suffix and later ones are numbered from 1, so two
            // files give #url and #sha256, then #url1 and #sha2561.
            const QByteArray n = i == 0 ? QByteArray() : QByteArray::number(i);
            text += "#url" + n + "=" + server.Url(files[i].first).toEncoded() + "\r\n";
            text += "#sha256" + n + "=" + files[i].second.toHex() + "\r\n";
        }
        // Only the information is served here; a test that downloads Sets the listed paths itself.
        server.Set(QStringLiteral("/DravoWheelConfig.txt"), text);
    }

    // Members are destroyed in reverse order, so the updater goes first, while the server and
    // folder it uses still exist.
    HttpsTestServer server;
    QTemporaryDir dir;
    TUpdater updater;
};

TEST_F(UpdateCheckTest, ReadsTheInformationFromATrustedServer) {
    Trust();
    Offer({{QStringLiteral("/dl/DravoWheelConfig"), Sha("new program")}},
          "#message={Faster loads.\r\nLED fixes.}\r\n#method=0\r\n");
    const TUpdater::CheckResult r = RunCheck();
    EXPECT_EQ(r.outcome, TUpdater::Outcome::UpdateAvailable) << r.error.toStdString();
    EXPECT_EQ(r.info.version, QStringLiteral("2.1.0.3"));
    // The braces are not part of the message, and the \r\n inside them is kept, so a message can
    // span several lines.
    EXPECT_EQ(r.info.message, QStringLiteral("Faster loads.\r\nLED fixes."));
    ASSERT_EQ(r.info.files.size(), 1);
    // The check fetches only the information; the listed file is not requested until Download().
    EXPECT_EQ(server.requests, QStringList{QStringLiteral("/DravoWheelConfig.txt")});
    // Busy is already false by the time Checked has been received.
    EXPECT_FALSE(updater.Busy());
}

TEST_F(UpdateCheckTest, TheSameVersionOrNoHashedFileIsNoUpdate) {
    Trust();
    // Same version as SetUp: no update.
    server.Set(QStringLiteral("/DravoWheelConfig.txt"), "#version=2.1.0.2\r\n");
    EXPECT_EQ(RunCheck().outcome, TUpdater::Outcome::NoUpdate);
    // A higher version whose only file has a #url but no #sha256 is still no update, so a file
    // without a hash is never offered.
    server.Set(QStringLiteral("/DravoWheelConfig.txt"), "#version=2.1.0.3\r\n#url=" +
                                                            server.Url(QStringLiteral("/dl/x")).toEncoded() + "\r\n");
    EXPECT_EQ(RunCheck().outcome, TUpdater::Outcome::NoUpdate);
}

TEST_F(UpdateCheckTest, RefusesACertificateTheSystemDoesNotTrust) {
    // Default trust: the test authority is not among the system's.
    Offer({{QStringLiteral("/dl/DravoWheelConfig"), Sha("x")}});
    const TUpdater::CheckResult r = RunCheck();
    EXPECT_EQ(r.outcome, TUpdater::Outcome::Failed);
    EXPECT_TRUE(r.error.contains(QStringLiteral("certificate"), Qt::CaseInsensitive)) << r.error.toStdString();
    EXPECT_TRUE(server.requests.isEmpty()) << "the request went through an unverified connection";
}

TEST_F(UpdateCheckTest, AnswersThatAreNoUpdateInformationFail) {
    Trust();
    // Every case must fail with a message: a 404, a page without # entries, and bodies over
    // kMaxInfoBytes. For "one byte too long", the 14-byte version line plus kMaxInfoBytes − 13
    // spaces gives kMaxInfoBytes + 1 bytes.
    const struct {
        const char* name;
        int status;
        QByteArray body;
    } cases[] = {{"missing", 404, "gone"},
                 {"html page", 200, "<html><body>maintenance</body></html>"},
                 {"too long", 200, QByteArray(TUpdater::kMaxInfoBytes + 1024, 'x')},
                 {"one byte too long", 200, "#version=9.9\r\n" + QByteArray(TUpdater::kMaxInfoBytes - 13, ' ')},
                 // Once accepted: the limit was checked only while data arrived, not on the last read.
                 {"two megabytes", 200, "#version=9.9\r\n" + QByteArray(2 * 1024 * 1024, ' ')}};
    for (const auto& c : cases) {
        // Set replaces the previous case's answer at the same path.
        server.Set(QStringLiteral("/DravoWheelConfig.txt"), c.body, c.status);
        const TUpdater::CheckResult r = RunCheck();
        EXPECT_EQ(r.outcome, TUpdater::Outcome::Failed) << c.name;
        EXPECT_FALSE(r.error.isEmpty()) << c.name;
    }
}

// A server sending a byte every 20 s kept the check running for minutes: the whole check has a
// deadline, and a transfer that goes quiet ends too; either says what happened.
TEST_F(UpdateCheckTest, AServerThatDoesNotAnswerInTimeEndsTheCheckAndSaysSo) {
    Trust();
    const struct {
        const char* name;
        bool trickle;  // else: half the answer, then nothing
        QString error;
    } cases[] = {
        {"a byte now and then", true, QStringLiteral("The update server did not answer within 0.4 s.")},
        {"silent halfway", false, QStringLiteral("The update server did not answer within 0.3 s.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray info = "#version=2.1.0.3\r\n" + QByteArray(4096, '#');
        // Each case makes one limit far larger than the other so that only the intended one can
        // fire. The trickled answer meets the 400 ms whole-check deadline under a 600 s transfer
        // timeout. The held answer meets the 300 ms quiet-transfer timeout under a 10 min
        // deadline. Each message quotes the limit that fired.
        if (c.trickle) {
            server.SetTrickled(QStringLiteral("/DravoWheelConfig.txt"), info, 50);
            updater.SetCheckDeadline(std::chrono::milliseconds(400));
            updater.SetTransferTimeout(600000);
        } else {
            server.SetHeld(QStringLiteral("/DravoWheelConfig.txt"), info);
            updater.SetCheckDeadline(std::chrono::minutes(10));
            updater.SetTransferTimeout(300);
        }
        const TUpdater::CheckResult r = RunCheck();
        EXPECT_EQ(r.outcome, TUpdater::Outcome::Failed);
        EXPECT_EQ(r.error.toStdString(), c.error.toStdString());
        // After a timeout the updater is idle again, so the next case's Check() is accepted.
        EXPECT_FALSE(updater.Busy());
    }
}

TEST_F(UpdateCheckTest, OnlyHttpsAddressesAreFetched) {
    Trust();
    // Same host and port as the test server but plain http: the check refuses before connecting,
    // so the server records no request.
    updater.SetAddress(QUrl(QStringLiteral("http://127.0.0.1:%1/DravoWheelConfig.txt").arg(server.Url({}).port())));
    const TUpdater::CheckResult r = RunCheck();
    EXPECT_EQ(r.outcome, TUpdater::Outcome::Failed);
    EXPECT_TRUE(r.error.contains(QStringLiteral("https"))) << r.error.toStdString();
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(UpdateCheckTest, DownloadsNextToTheTargetAndVerifiesEachFile) {
    Trust();
    server.Set(QStringLiteral("/dl/DravoWheelConfig"), "new program");
    server.Set(QStringLiteral("/dl/readme.txt"), "notes");
    Offer({{QStringLiteral("/dl/DravoWheelConfig"), Sha("new program")}, {QStringLiteral("/dl/readme.txt"), Sha("notes")}});
    ASSERT_EQ(RunCheck().outcome, TUpdater::Outcome::UpdateAvailable);

    QSignalSpy done(&updater, &TUpdater::Downloaded);
    QSignalSpy failed(&updater, &TUpdater::DownloadFailed);
    // Download() works from the information of the last check, which here answered
    // UpdateAvailable.
    ASSERT_TRUE(updater.Download());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !done.isEmpty() || !failed.isEmpty(); }, 20000));
    // The streamed text is evaluated only when the assertion fails, that is when failed holds an
    // entry, so first() is never called on an empty spy.
    ASSERT_TRUE(failed.isEmpty()) << failed.first().at(0).toString().toStdString();
    // Downloaded carries one DownloadedFile per listed file, in the information's order. Each
    // names its target in the program folder and a temporary beside it whose name is the target
    // plus .uTMP.
    const auto files = done.first().at(0).value<QList<DownloadedFile>>();
    ASSERT_EQ(files.size(), 2);
    EXPECT_EQ(files[0].target, dir.filePath(QStringLiteral("DravoWheelConfig")));
    EXPECT_EQ(files[0].temporary, dir.filePath(QStringLiteral("DravoWheelConfig.uTMP")));
    EXPECT_EQ(ReadAll(files[0].temporary), QByteArray("new program"));
    EXPECT_EQ(ReadAll(files[1].temporary), QByteArray("notes"));
}

TEST_F(UpdateCheckTest, ADownloadWhoseHashDiffersIsDeletedWithTheRunsOtherFiles) {
    Trust();
    server.Set(QStringLiteral("/dl/readme.txt"), "notes");
    server.Set(QStringLiteral("/dl/DravoWheelConfig"), "tampered program");
    // The good file is listed first, so it is already on disk when the second file's hash differs;
    // the empty folder afterwards shows it was removed as well.
    Offer({{QStringLiteral("/dl/readme.txt"), Sha("notes")}, {QStringLiteral("/dl/DravoWheelConfig"), Sha("new program")}});
    ASSERT_EQ(RunCheck().outcome, TUpdater::Outcome::UpdateAvailable);

    QSignalSpy done(&updater, &TUpdater::Downloaded);
    QSignalSpy failed(&updater, &TUpdater::DownloadFailed);
    ASSERT_TRUE(updater.Download());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !done.isEmpty() || !failed.isEmpty(); }, 20000));
    EXPECT_TRUE(done.isEmpty());
    ASSERT_EQ(failed.size(), 1);
    EXPECT_TRUE(failed.first().at(0).toString().contains(QStringLiteral("SHA-256")));
    // Hidden is included so a leftover dot-file would also show; an empty list means no file of
    // the run remains.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// A 2 GiB download used to be taken whole (3 GB of memory, 1.97 GB on the disk) before its hash
// was checked. A file larger than the information states, or than the ceiling, is cut off.
TEST_F(UpdateCheckTest, ADownloadLargerThanStatedOrThanTheCeilingIsRefusedAndDeleted) {
    Trust();
    const QByteArray program(300 * 1024, 'p');
    server.Set(QStringLiteral("/dl/DravoWheelConfig"), program);
    struct Case {
        const char* name;
        QByteArray stated;  // the #size entry
        qint64 ceiling;
        bool ok;
    };
    // With #size, the download is held to the stated length. Without it, only the ceiling set by
    // SetMaxDownloadBytes applies: a ceiling of exactly program.size() passes, and one byte less
    // fails.
    const Case cases[] = {
        {"as stated", "#size=" + QByteArray::number(program.size()) + "\r\n", TUpdater::kMaxDownloadBytes, true},
        {"larger than stated", "#size=1000\r\n", TUpdater::kMaxDownloadBytes, false},
        {"no size, within the ceiling", {}, program.size(), true},
        {"no size, over the ceiling", {}, program.size() - 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case runs a fresh check so that its own #size entry is read before the download.
        Offer({{QStringLiteral("/dl/DravoWheelConfig"), Sha(program)}}, c.stated);
        ASSERT_EQ(RunCheck().outcome, TUpdater::Outcome::UpdateAvailable);
        updater.SetMaxDownloadBytes(c.ceiling);
        QSignalSpy done(&updater, &TUpdater::Downloaded);
        QSignalSpy failed(&updater, &TUpdater::DownloadFailed);
        ASSERT_TRUE(updater.Download());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !done.isEmpty() || !failed.isEmpty(); }, 20000));
        if (c.ok) {
            ASSERT_EQ(done.size(), 1);
            EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("DravoWheelConfig.uTMP"))), program);
            // The temporary is removed by hand so the next case starts from an empty folder, which
            // the failing cases assert.
            QFile::remove(dir.filePath(QStringLiteral("DravoWheelConfig.uTMP")));
        } else {
            ASSERT_EQ(failed.size(), 1);
            EXPECT_TRUE(failed.first().at(0).toString().contains(QStringLiteral("larger than")))
                << failed.first().at(0).toString().toStdString();
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        }
    }
}

// A link planted at the temporary name is replaced, never written through.
TEST_F(UpdateCheckTest, ALinkAtTheTemporaryNameIsNotFollowed) {
    Trust();
    const QString victim = dir.filePath(QStringLiteral("victim.txt"));
    Write(victim, "keep me");
    // Before any download, the temporary name already exists as a symbolic link to victim.txt.
    ASSERT_TRUE(QFile::link(victim, dir.filePath(QStringLiteral("DravoWheelConfig.uTMP"))));
    server.Set(QStringLiteral("/dl/DravoWheelConfig"), "new program");
    Offer({{QStringLiteral("/dl/DravoWheelConfig"), Sha("new program")}});
    ASSERT_EQ(RunCheck().outcome, TUpdater::Outcome::UpdateAvailable);
    QSignalSpy done(&updater, &TUpdater::Downloaded);
    ASSERT_TRUE(updater.Download());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !done.isEmpty(); }, 20000));
    // The victim keeps its content, and the name now holds a regular file with the download: the
    // link itself was replaced.
    EXPECT_EQ(ReadAll(victim), QByteArray("keep me"));
    EXPECT_FALSE(QFileInfo(dir.filePath(QStringLiteral("DravoWheelConfig.uTMP"))).isSymLink());
    EXPECT_EQ(ReadAll(dir.filePath(QStringLiteral("DravoWheelConfig.uTMP"))), QByteArray("new program"));
}

TEST(UpdateProgramFolder, AnInstalledCopyIsLeftToThePackageManagerEvenWhereItCouldBeWritten) {
    QTemporaryDir prefix;
    ASSERT_TRUE(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
    TUpdater updater;
    updater.SetProgramFile(prefix.filePath(QStringLiteral("bin/DravoWheelConfig")));
    EXPECT_TRUE(updater.ProgramFolderWritable());  // a portable copy

    ASSERT_TRUE(QDir(prefix.path()).mkpath(QStringLiteral("lib/udev/rules.d")));
    // With this rules file under lib/udev/rules.d of the same prefix, ProgramFolderWritable turns
    // false, although the folder can still be written.
    Write(prefix.filePath(QStringLiteral("lib/udev/rules.d/70-dravo.rules")), "# installed\n");
    EXPECT_FALSE(updater.ProgramFolderWritable());  // cmake --install, the Debian package
}

TEST(UpdateTarget, IsTheAddressesFileNameInTheFolder) {
    const QString folder = QStringLiteral("/opt/dravo");
    // Only the last path segment is used; the query is dropped.
    EXPECT_EQ(TUpdater::TargetFor(QUrl(QStringLiteral("https://h/dl/DravoWheelConfig?x=1")), folder),
              QStringLiteral("/opt/dravo/DravoWheelConfig"));
    // The encoded slashes would decode into a name that leaves the folder, so TargetFor gives an
    // empty QString, meaning no target.
    EXPECT_EQ(TUpdater::TargetFor(QUrl(QStringLiteral("https://h/dl/..%2F..%2Fetc%2Fpasswd")), folder), QString());
    // A path ending in / and the bare root carry no file name, so neither has a target.
    EXPECT_EQ(TUpdater::TargetFor(QUrl(QStringLiteral("https://h/dl/")), folder), QString());
    EXPECT_EQ(TUpdater::TargetFor(QUrl(QStringLiteral("https://h/")), folder), QString());
}

// --- The hand-over ----------------------------------------------------------------------------

TEST(UpgradeHandOver, ReplacesTheProgramOnlyWithAVerifiedFileKeepingItsPermissions) {
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("DravoWheelConfig"));
    Write(program, "old");
    // Owner-only read, write and execute, so the final check can see the execute bit survive the
    // replacement.
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    const QString source = program + QStringLiteral(".uTMP");

    // The source's content misses the expected hash: ReplaceVerified fails, deletes the source and
    // leaves the program as it was.
    Write(source, "tampered");
    QString error;
    EXPECT_FALSE(ReplaceVerified(program, source, Sha("new"), &error));
    EXPECT_FALSE(QFile::exists(source));
    EXPECT_EQ(ReadAll(program), QByteArray("old"));
    EXPECT_FALSE(error.isEmpty());

    // Second attempt, now with matching content.
    Write(source, "new");
    EXPECT_TRUE(ReplaceVerified(program, source, Sha("new"), &error)) << error.toStdString();
    EXPECT_FALSE(QFile::exists(source));
    EXPECT_EQ(ReadAll(program), QByteArray("new"));
    EXPECT_TRUE(QFileInfo(program).permissions() & QFileDevice::ExeOwner);
}

TEST(UpgradeHandOver, TheUpdaterTakesItsCommandLineAndChecksTheHashAgain) {
    QTemporaryDir dir;
    // The name contains spaces, so the command line must quote it.
    const QString program = dir.filePath(QStringLiteral("Dravo Wheel Config"));
    Write(program, "old");
    Write(program + QStringLiteral(".uTMP"), "new");
    // The last argument is a process id to wait for; the next test passes a running process, and
    // this one passes 0.
    const UpgradeCommand cmd = BuildUpgradeCommand(QStringLiteral("/usr/bin/updater"), program, Sha("new"), 0);
    // The first argument is the upgrade option; mid(1) drops it and hands RunUpgrade only what
    // follows.
    EXPECT_EQ(cmd.arguments.first(), QString::fromLatin1(kUpgradeOption));
    EXPECT_TRUE(cmd.CommandLine().startsWith(QStringLiteral("/usr/bin/updater --upgrade \"") + program + QLatin1Char('"')));
    // RunUpgrade's last argument bounds how long it waits for the old process; it answers 0 on
    // success.
    EXPECT_EQ(RunUpgrade(cmd.arguments.mid(1), false, 1000), 0);
    EXPECT_EQ(ReadAll(program), QByteArray("new"));

    // A replacement that is not <program>.uTMP, or a wrong hash, changes nothing.
    Write(dir.filePath(QStringLiteral("other")), "new");
    // Hand-written arguments: program, replacement, then --sha256 and the hex digest. The
    // replacement is not program + .uTMP, so it is refused even though its hash matches.
    EXPECT_NE(RunUpgrade({program, dir.filePath(QStringLiteral("other")), QStringLiteral("--sha256"),
                          QString::fromLatin1(Sha("new").toHex())},
                         false, 1000),
              0);
    // A .uTMP whose content misses the hash is refused and deleted, and the program keeps the
    // content of the earlier successful run.
    Write(program + QStringLiteral(".uTMP"), "bad");
    EXPECT_NE(RunUpgrade(BuildUpgradeCommand({}, program, Sha("other"), 0).arguments.mid(1), false, 1000), 0);
    EXPECT_EQ(ReadAll(program), QByteArray("new"));
    EXPECT_FALSE(QFile::exists(program + QStringLiteral(".uTMP")));
}

TEST(UpgradeHandOver, TheUpdaterWaitsForTheOldProcessToEnd) {
    QTemporaryDir dir;
    const QString program = dir.filePath(QStringLiteral("DravoWheelConfig"));
    Write(program, "old");
    Write(program + QStringLiteral(".uTMP"), "new");
    QProcess old;
    // A running sleep process supplies the id that the updater must wait on.
    old.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(old.waitForStarted(10000));
    const QStringList args = BuildUpgradeCommand({}, program, Sha("new"), old.processId()).arguments.mid(1);
    // Still running: the updater gives up and leaves the program file alone.
    EXPECT_NE(RunUpgrade(args, false, 300), 0);
    EXPECT_EQ(ReadAll(program), QByteArray("old"));
    // Once the process is killed and reaped, the same arguments succeed within the 10 s limit.
    old.kill();
    ASSERT_TRUE(old.waitForFinished(10000));
    EXPECT_EQ(RunUpgrade(args, false, 10000), 0);
    EXPECT_EQ(ReadAll(program), QByteArray("new"));
}

}  // namespace
}  // namespace dravo::test
