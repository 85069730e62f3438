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
        o.startDetached = [this](const QString& program, const QStringList&) {
            started << program;
            return true;
        };
        o.openUrl = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        ctl = std::make_unique<UpdateController>(config, prompts, o);
        QObject::connect(ctl.get(), &UpdateController::Log,
                         [this](int level, const QString& msg, bool) { log << QStringLiteral("%1 %2").arg(level).arg(msg); });
    }
    bool Done() { return QTest::qWaitFor([this] { return !ctl->Updater().Busy(); }, 20000); }

    HttpsTestServer server;
    QTemporaryDir dir;
    TOskelConfig config;
    ScriptedPrompts prompts;
    std::unique_ptr<UpdateController> ctl;
    QStringList log;
    QStringList started;
    QList<QUrl> opened;
};

TEST_F(UpdateControllerTest, TheStartUpCheckOnlyLogsAndTheMenuCheckAnswersInABox) {
    server.Set(QStringLiteral("/DravoWheelConfig.txt"), "#version=2.1.0.2\r\n");
    ctl->StartupCheck();
    ASSERT_TRUE(Done());
    EXPECT_EQ(log, (QStringList{"1 Checking for updates", "1 No updates found."}));
    EXPECT_TRUE(prompts.asked.isEmpty());

    ctl->MenuCheck();
    ASSERT_TRUE(Done());
    ASSERT_EQ(prompts.asked.size(), 1);
    EXPECT_EQ(prompts.asked[0], QStringLiteral("Check for Updates|No update available: version 2.1.0.2 is the newest."));

    // Off in the settings: nothing is fetched at start.
    config.WriteBool(QStringLiteral("General"), QStringLiteral("Check4Updates"), false);
    server.requests.clear();
    ctl->StartupCheck();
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

    prompts.answers.push_back(Prompts::Answer::Yes);
    QSignalSpy progress(ctl.get(), &UpdateController::DownloadProgress);
    QSignalSpy ended(ctl.get(), &UpdateController::DownloadEnded);
    ctl->LinkClicked();
    ASSERT_TRUE(QTest::qWaitFor([&] { return end.count() == 1; }, 20000)) << log.join('\n').toStdString();
    EXPECT_EQ(prompts.asked.value(0), QStringLiteral("Update|A new version 2.1.0.3 is available. Install it now?"));
    ASSERT_GE(progress.count(), 1);
    EXPECT_EQ(progress.last().at(2).toLongLong(), 11);  // all of "new program"
    EXPECT_EQ(ended.count(), 1);
    ASSERT_EQ(started.size(), 1);  // the updater, which replaces the program once it has ended
    EXPECT_TRUE(log.contains(QStringLiteral("1 Downloading version 2.1.0.3")));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("bin/DravoWheelConfig.uTMP"))));
}

// The update's question answered No downloads nothing; a download cancelled halfway leaves
// nothing behind and hands nothing over.
TEST_F(UpdateControllerTest, TheUpdateAsksFirstAndADownloadCanBeCancelled) {
    const QByteArray program(64 * 1024, 'p');
    server.SetHeld(QStringLiteral("/dl/DravoWheelConfig"), program);
    server.Set(QStringLiteral("/DravoWheelConfig.txt"),
               "#version=2.1.0.3\r\n#url=" + server.Url(QStringLiteral("/dl/DravoWheelConfig")).toEncoded() +
                   "\r\n#sha256=" + Sha(program).toHex() + "\r\n");
    QSignalSpy started_(ctl.get(), &UpdateController::DownloadStarted);
    QSignalSpy progress(ctl.get(), &UpdateController::DownloadProgress);
    QSignalSpy ended(ctl.get(), &UpdateController::DownloadEnded);
    QSignalSpy end(ctl.get(), &UpdateController::EndProgramRequested);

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
    EXPECT_EQ(progress.last().at(3).toLongLong(), program.size());
    const QString temporary = dir.filePath(QStringLiteral("bin/DravoWheelConfig.uTMP"));
    EXPECT_TRUE(QFile::exists(temporary));
    ctl->CancelDownload();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended.count() == 1; }, 20000));
    EXPECT_FALSE(QFile::exists(temporary));
    EXPECT_FALSE(ctl->Updater().Busy());
    QTest::qWait(50);
    EXPECT_EQ(end.count(), 0);
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(prompts.asked.size(), 2);  // the two questions: a cancel is no error
    EXPECT_TRUE(log.contains(QStringLiteral("1 The download was cancelled; nothing was changed.")));
}

}  // namespace
}  // namespace dravo::test
