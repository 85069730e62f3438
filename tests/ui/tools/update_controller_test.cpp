// The update runs with no window: the controller against a local HTTPS server, the settings in
// a temporary folder, the boxes scripted and the hand-over recorded.
#include <QCryptographicHash>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "log/log_level.h"
#include "scripted_prompts.h"
#include "settings/oskel_config.h"
#include "tools/update_controller.h"
#include "ui/tools/https_test_server.h"

namespace dravo::test {
namespace {

// Settings live in a temporary folder and the program file at bin/DravoWheelConfig. Launching and
// opening links are only recorded, and each Log line is kept as "level message".
class UpdateControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.Listening());
        config.SetPath(dir.filePath(QStringLiteral("settings.ini")));
        QDir().mkpath(dir.filePath(QStringLiteral("bin")));
        UpdateOptions o;
        o.address = server.Url(QStringLiteral("/DravoWheelConfig.txt"));
        o.configure = [this](TUpdater& u) {
            u.SetSslConfiguration(HttpsTestServer::TrustingConfiguration());
            u.SetCurrentVersion(QStringLiteral("2.1.0.2"));
            u.SetProgramFile(dir.filePath(QStringLiteral("bin/DravoWheelConfig")));
        };
        // Nothing is launched: the program path is recorded and success is reported, so the
        // hand-over can be observed without ending anything.
        o.startDetached = [this](const QString& program, const QStringList&) {
            started << program;
            return true;
        };
        o.openUrl = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        ctl = std::make_unique<UpdateController>(config, prompts, o);
        // The bool argument of Log is ignored; an entry reads, for example, "1 No updates found.".
        QObject::connect(ctl.get(), &UpdateController::Log,
                         [this](int level, const QString& msg, bool) { log << QStringLiteral("%1 %2").arg(level).arg(msg); });
    }
    // Waits up to 20 s for the updater to become idle and answers false on timeout, so
    // ASSERT_TRUE(Done()) stops the test.
    bool Done() { return QTest::qWaitFor([this] { return !ctl->Updater().Busy(); }, 20000); }

    HttpsTestServer server;
    QTemporaryDir dir;
    TOskelConfig config;
    ScriptedPrompts prompts;
    // Declared after config and prompts, so the controller is destroyed before the objects it was
    // given.
    std::unique_ptr<UpdateController> ctl;
    QStringList log;
    QStringList started;
    QList<QUrl> opened;
};

TEST_F(UpdateControllerTest, TheStartUpCheckOnlyLogsAndTheMenuCheckAnswersInABox) {
    server.Set(QStringLiteral("/DravoWheelConfig.txt"), "#version=2.1.0.2\r\n");
    ctl->StartupCheck();
    ASSERT_TRUE(Done());
    // The start-up check only logs at level 1 and shows no box.
    EXPECT_EQ(log, (QStringList{"1 Checking for updates", "1 No updates found."}));
    EXPECT_TRUE(prompts.asked.isEmpty());

    ctl->MenuCheck();
    ASSERT_TRUE(Done());
    ASSERT_EQ(prompts.asked.size(), 1);
    // Each recorded box reads "title|text".
    EXPECT_EQ(prompts.asked[0], QStringLiteral("Check for Updates|No update available: version 2.1.0.2 is the newest."));

    // Off in the settings: nothing is fetched at start.
    config.WriteBool(QStringLiteral("General"), QStringLiteral("Check4Updates"), false);
    server.requests.clear();
    ctl->StartupCheck();
    // A short wait gives a request started by mistake time to reach the server before the empty
    // check.
    QTest::qWait(50);
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(UpdateControllerTest, ANewerVersionIsAnnouncedAndItsLinkDownloadsVerifiesAndHandsOver) {
    server.Set(QStringLiteral("/dl/DravoWheelConfig"), "new program");
    server.Set(QStringLiteral("/DravoWheelConfig.txt"),
               "#version=2.1.0.3\r\n#url=" + server.Url(QStringLiteral("/dl/DravoWheelConfig")).toEncoded() +
                   "\r\n#sha256=" + Sha("new program").toHex() + "\r\n");
    QSignalSpy available(ctl.get(), &UpdateController::UpdateAvailable);
    QSignalSpy end(ctl.get(), &UpdateController::EndProgramRequested);
    ctl->StartupCheck();
    ASSERT_TRUE(Done());
    EXPECT_EQ(available.count(), 1);

    // The scripted Yes answers the install question.
    prompts.answers.push_back(Prompts::Answer::Yes);
    QSignalSpy progress(ctl.get(), &UpdateController::DownloadProgress);
    QSignalSpy ended(ctl.get(), &UpdateController::DownloadEnded);
    ctl->LinkClicked();
    ASSERT_TRUE(QTest::qWaitFor([&] { return end.count() == 1; }, 20000)) << log.join('\n').toStdString();
    EXPECT_EQ(prompts.asked.value(0), QStringLiteral("Update|A new version 2.1.0.3 is available. Install it now?"));
    ASSERT_GE(progress.count(), 1);
    // Argument 2 of the last progress signal is 11, the byte count of "new program".
    EXPECT_EQ(progress.last().at(2).toLongLong(), 11);  // all of "new program"
    EXPECT_EQ(ended.count(), 1);
    ASSERT_EQ(started.size(), 1);  // the updater, which replaces the program once it has ended
    EXPECT_TRUE(log.contains(QStringLiteral("1 Downloading version 2.1.0.3")));
    // The downloaded temporary stays beside the program for the updater to pick up.
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("bin/DravoWheelConfig.uTMP"))));
}

// A start-up check stuck on a server that sends a byte now and then used to leave Help > Check
// for Updates without any answer: the check ends at its deadline and the box says why.
TEST_F(UpdateControllerTest, AServerTooSlowToAnswerEndsTheCheckAndTheMenuSaysWhy) {
    server.SetTrickled(QStringLiteral("/DravoWheelConfig.txt"), "#version=2.1.0.3\r\n" + QByteArray(4096, '#'), 50);
    // Only the whole-check deadline is shortened, to 300 ms, which the box quotes as 0.3 s.
    ctl->Updater().SetCheckDeadline(std::chrono::milliseconds(300));
    ctl->StartupCheck();
    ctl->MenuCheck();  // while the start-up check runs: its answer goes to the box
    ASSERT_TRUE(Done());
    EXPECT_EQ(prompts.asked, QStringList{QStringLiteral("Check for Updates|Could not check for updates.\n\nThe update "
                                                        "server did not answer within 0.3 s.")});
}

// An update listing the settings file (with its right hash) used to replace it. Only the
// program's own files are replaced: any other name refuses the whole update before a download.
TEST_F(UpdateControllerTest, AnUpdateNamingAFileThatIsNotTheProgramsOwnIsRefused) {
    const QString settings = dir.filePath(QStringLiteral("bin/DravoWheelConfig.ini"));
    const QByteArray mine = "[General]\nCheck4Updates=1\n";
    {
        QFile f(settings);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(mine);
    }
    // A settings file that would redirect the update address, served with its correct hash, so
    // only the name check can refuse it.
    const QByteArray forged = "[General]\nUpdateAddress=https://elsewhere/\n";
    server.Set(QStringLiteral("/dl/DravoWheelConfig"), "new program");
    server.Set(QStringLiteral("/dl/DravoWheelConfig.ini"), forged);
    server.Set(QStringLiteral("/dl/profile.json"), "{}");
    // Builds a #url<n> and #sha256<n> pair; "" is used for the first file and "1" for the second.
    const auto entry = [this](const char* n, const QString& path, const QByteArray& body) {
        return "#url" + QByteArray(n) + "=" + server.Url(path).toEncoded() + "\r\n#sha256" + n + "=" +
               Sha(body).toHex() + "\r\n";
    };
    const QByteArray program = entry("", QStringLiteral("/dl/DravoWheelConfig"), "new program");
    const struct {
        const char* name;
        QByteArray files;
        QString refused;
    } cases[] = {
        {"the settings file alone", entry("", QStringLiteral("/dl/DravoWheelConfig.ini"), forged),
         QStringLiteral("DravoWheelConfig.ini")},
        {"beside the program", program + entry("1", QStringLiteral("/dl/DravoWheelConfig.ini"), forged),
         QStringLiteral("DravoWheelConfig.ini")},
        {"any other name", program + entry("1", QStringLiteral("/dl/profile.json"), "{}"),
         QStringLiteral("profile.json")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.Set(QStringLiteral("/DravoWheelConfig.txt"), "#version=2.1.0.3\r\n" + c.files);
        // The request log, the boxes and the answers are reset so that each case is judged on its
        // own.
        server.requests.clear();
        prompts.asked.clear();
        prompts.answers.push_back(Prompts::Answer::Yes);
        ctl->LinkClicked();
        // The refusal is the first box shown, before any install question.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !prompts.asked.isEmpty(); }, 20000)) << log.join('\n').toStdString();
        EXPECT_EQ(prompts.asked.value(0).toStdString(),
                  QStringLiteral("Update|The update would replace \"%1\", which is not one of the program's files; it "
                                 "was not installed and nothing was changed.")
                      .arg(c.refused)
                      .toStdString());
        // A Yes that was not consumed is dropped so it cannot answer a later case's box.
        prompts.answers.clear();
        EXPECT_EQ(server.requests, QStringList{QStringLiteral("/DravoWheelConfig.txt")});  // nothing downloaded
        EXPECT_TRUE(started.isEmpty());
        QFile f(settings);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), mine);
        // The folder still holds only the settings file: no .uTMP was created.
        EXPECT_EQ(QDir(dir.filePath(QStringLiteral("bin"))).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("DravoWheelConfig.ini")});
    }
}

// The update's question answered No downloads nothing; a download cancelled halfway leaves
// nothing behind and hands nothing over.
TEST_F(UpdateControllerTest, TheUpdateAsksFirstAndADownloadCanBeCancelled) {
    const QByteArray program(64 * 1024, 'p');
    // The held download sends part of its body and then stops, so it stays in progress until it is
    // cancelled.
    server.SetHeld(QStringLiteral("/dl/DravoWheelConfig"), program);
    server.Set(QStringLiteral("/DravoWheelConfig.txt"),
               "#version=2.1.0.3\r\n#url=" + server.Url(QStringLiteral("/dl/DravoWheelConfig")).toEncoded() +
                   "\r\n#sha256=" + Sha(program).toHex() + "\r\n");
    // Named started_ to keep it apart from the fixture's started list.
    QSignalSpy started_(ctl.get(), &UpdateController::DownloadStarted);
    QSignalSpy progress(ctl.get(), &UpdateController::DownloadProgress);
    QSignalSpy ended(ctl.get(), &UpdateController::DownloadEnded);
    QSignalSpy end(ctl.get(), &UpdateController::EndProgramRequested);

    // No to the install question: nothing is downloaded.
    prompts.answers.push_back(Prompts::Answer::No);
    ctl->LinkClicked();
    ASSERT_TRUE(Done());
    EXPECT_EQ(prompts.asked, QStringList{QStringLiteral("Update|A new version 2.1.0.3 is available. Install it now?")});
    EXPECT_FALSE(server.requests.contains(QStringLiteral("/dl/DravoWheelConfig")));
    EXPECT_EQ(started_.count(), 0);

    prompts.answers.push_back(Prompts::Answer::Yes);
    ctl->LinkClicked();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !progress.isEmpty(); }, 20000)) << log.join('\n').toStdString();
    EXPECT_EQ(started_.count(), 1);
    // Argument 3 of the progress signal is the total, 65536 bytes here.
    EXPECT_EQ(progress.last().at(3).toLongLong(), program.size());
    const QString temporary = dir.filePath(QStringLiteral("bin/DravoWheelConfig.uTMP"));
    EXPECT_TRUE(QFile::exists(temporary));
    ctl->CancelDownload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.count() == 1; }, 20000));
    EXPECT_FALSE(QFile::exists(temporary));
    EXPECT_FALSE(ctl->Updater().Busy());
    // Gives a stray EndProgramRequested time to arrive before it is counted.
    QTest::qWait(50);
    EXPECT_EQ(end.count(), 0);
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(prompts.asked.size(), 2);  // the two questions: a cancel is no error
    EXPECT_TRUE(log.contains(QStringLiteral("1 The download was cancelled; nothing was changed.")));
}

}  // namespace
}  // namespace dravo::test
