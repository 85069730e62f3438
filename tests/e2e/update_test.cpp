// The main window's about box and update checks: the start-up check and its log lines, the menu
// check's boxes, the "Update available" notice and the run its link starts.
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <QProgressDialog>
#include <QTest>
#include <QToolButton>

#include "app/app_menu.h"
#include "e2e/main_form_fixture.h"
#include "tools/update_controller.h"
#include "log/ui/notification_stack.h"
#include "log/ui/notification_window.h"
#include "tools/about_form.h"
#include "tools/version.h"
#include "ui/tools/https_test_server.h"

namespace dravo::test {
namespace {

// Tests the update checks against a local HTTPS test server that serves a version file and a
// download. SetUp points the updater at that server and swaps its side effects (starting a
// program, opening a web page, quitting) for recorders, so each test can check what would have
// happened while the window stays open. A test then creates the form with a FakeBackend and starts
// a check from the start-up flag, the menu, F12 or the notice's link. OfferNewer and OfferCurrent
// choose what the version file says. CheckDone waits until the controller is no longer busy.
class UpdateTest : public MainFormFixture {
protected:
    // The ASSERT stops the test here if the server is not listening, before any form exists. The
    // program file sits in a bin folder under dir, so a download never touches the running binary.
    void SetUp() override {
        ASSERT_TRUE(server.Listening());
        updates.checkAtStart = true;
        updates.address = server.Url(QStringLiteral("/DravoWheelConfig.txt"));
        programFile = dir.filePath(QStringLiteral("bin/DravoWheelConfig"));
        QDir().mkpath(dir.filePath(QStringLiteral("bin")));
        // Applied to the updater, this accepts the test server's certificate and points the update
        // at the program file under dir.
        updates.configure = [this](TUpdater& u) {
            u.SetSslConfiguration(HttpsTestServer::TrustingConfiguration());
            u.SetProgramFile(programFile);
        };
        // Records each launch as one string, "program arg1 arg2 ...", and reports success; the
        // hand-over test compares exactly this string.
        updates.startDetached = [this](const QString& program, const QStringList& args) {
            started << program + QLatin1Char(' ') + args.join(QLatin1Char(' '));
            return true;
        };
        updates.openUrl = [this](const QUrl& url) {
            opened << url;
            return true;
        };
        // Only counts the quit, so a test can wait for quits == 1 while the form lives on.
        updates.quit = [this] { ++quits; };
    }

    void OfferNewer(const QByteArray& served, const QByteArray& hashOf) {
        server.Set(QStringLiteral("/dl/DravoWheelConfig"), served);
        server.Set(QStringLiteral("/DravoWheelConfig.txt"),
                   "#version=2.1.0.3\r\n#url=" + server.Url(QStringLiteral("/dl/DravoWheelConfig")).toEncoded() +
                       "\r\n#sha256=" + Sha(hashOf).toHex() + "\r\n#message={Faster.\r\nBetter.}\r\n");
    }
    // The same version as the one running, so a check finds nothing newer.
    void OfferCurrent() { server.Set(QStringLiteral("/DravoWheelConfig.txt"), "#version=2.1.0.2\r\n"); }
    // Returns false if the controller is still busy when the 20000 timeout ends.
    bool CheckDone() { return PumpUntil([this] { return !form->Updates().Busy(); }, 20000); }

    HttpsTestServer server;
    QString programFile;
    QStringList started;
    QList<QUrl> opened;
    int quits = 0;
};

TEST_F(UpdateTest, TheStartUpLinesNameTheVersionAndTheProgramFilesDate) {
    updates.checkAtStart = false;
    // With no check at start, only the start-up lines are written. The expected date comes from
    // the running file's own stamp, so it matches any build.
    Create(std::make_unique<FakeBackend>());
    // The log file writes each entry as one line, line breaks as " | ".
    const QString expected = QStringLiteral("Starting up Dravo UI | Version:2.1.0.2 | Build date: ") +
                             FormatFileDate(GetFileDateStamp(QCoreApplication::applicationFilePath()));
    EXPECT_TRUE(AppLog().contains(expected)) << AppLog().toStdString();
}

TEST_F(UpdateTest, TheStartUpCheckLogsBeforeAndWhenThereIsNoUpdate) {
    OfferCurrent();
    Create(std::make_unique<FakeBackend>());
    ASSERT_TRUE(PumpUntil([this] { return AppLog().contains(QStringLiteral("No updates found.")); }, 20000))
        << AppLog().toStdString();
    // The ASSERT above makes sure the last line is present, and the order shows the check starts
    // after the screen line. The single request shows that only the version file was fetched.
    const QString log = AppLog();
    EXPECT_LT(log.indexOf(QStringLiteral("Screen PPI: ")), log.indexOf(QStringLiteral("Checking for updates")));
    EXPECT_LT(log.indexOf(QStringLiteral("Checking for updates")), log.indexOf(QStringLiteral("No updates found.")));
    EXPECT_EQ(server.requests, QStringList{QStringLiteral("/DravoWheelConfig.txt")});
    EXPECT_TRUE(prompts.asked.isEmpty());
}

TEST_F(UpdateTest, WithCheck4UpdatesOffNothingIsFetchedAtStart) {
    OfferCurrent();
    // The stored setting overrides the fixture's checkAtStart = true. Pump(200) gives a check time
    // to start if one were going to.
    WriteSettings("[General]\r\nCheck4Updates=0\r\n");
    Create(std::make_unique<FakeBackend>());
    Pump(200);
    EXPECT_FALSE(AppLog().contains(QStringLiteral("Checking for updates")));
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(UpdateTest, TheStartUpCheckIsSilentOffline) {
    updates.address = QUrl(QStringLiteral("https://127.0.0.1:9/DravoWheelConfig.txt"));  // refused
    Create(std::make_unique<FakeBackend>());
    // A refused connection is logged but shows no box, and the menu item can still be used.
    ASSERT_TRUE(CheckDone());
    Pump();
    EXPECT_TRUE(prompts.asked.isEmpty());
    EXPECT_TRUE(AppLog().contains(QStringLiteral("Could not check for updates: "))) << AppLog().toStdString();
    EXPECT_FALSE(AppLog().contains(QStringLiteral("No updates found.")));
    EXPECT_TRUE(form->Menu()->mMenuCheckUpdates->isEnabled());
}

TEST_F(UpdateTest, TheUpdateAddressIsASettingAndOnlyHttpsIsUsed) {
    // The address is cleared so the one from the settings is used. That address is plain http on
    // the server's own port, and the server sees no request, so the http address is turned down
    // before any connection is made.
    updates.address = QUrl();
    updates.checkAtStart = false;
    WriteSettings(QByteArray("[General]\r\nUpdateAddress=http://127.0.0.1:") +
                  QByteArray::number(server.Url({}).port()) + "/DravoWheelConfig.txt\r\n");
    Create(std::make_unique<FakeBackend>());
    form->Menu()->mMenuCheckUpdates->trigger();
    ASSERT_TRUE(PumpUntil([this] { return !prompts.asked.isEmpty(); }, 20000));
    EXPECT_TRUE(prompts.asked.first().startsWith(QStringLiteral("Check for Updates|Could not check for updates.")))
        << prompts.asked.first().toStdString();
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(UpdateTest, TheMenuCheckAnswersInBoxes) {
    updates.checkAtStart = false;
    Create(std::make_unique<FakeBackend>());
    // Serving after Create works here because no check runs at start.
    OfferCurrent();
    form->Menu()->mMenuCheckUpdates->trigger();
    ASSERT_TRUE(PumpUntil([this] { return prompts.asked.size() == 1; }, 20000));
    EXPECT_TRUE(prompts.asked[0].startsWith(QStringLiteral("Check for Updates|No update available")))
        << prompts.asked[0].toStdString();

    // A 404 reply counts as a failed check and is reported in a box, not as "no update".
    server.Set(QStringLiteral("/DravoWheelConfig.txt"), "gone", 404);
    form->Menu()->mMenuCheckUpdates->trigger();
    ASSERT_TRUE(PumpUntil([this] { return prompts.asked.size() == 2; }, 20000));
    EXPECT_TRUE(prompts.asked[1].startsWith(QStringLiteral("Check for Updates|Could not check for updates.")))
        << prompts.asked[1].toStdString();
}

TEST_F(UpdateTest, ANewerVersionPostsTheUpdateNotice) {
    updates.checkAtStart = false;
    Create(std::make_unique<FakeBackend>());
    OfferNewer("new", "new");
    // F12 starts a check. A newer version is announced with a notice and a log line, not a box,
    // and nothing but the version file is fetched yet.
    QTest::keyClick(form.get(), Qt::Key_F12);
    ASSERT_TRUE(PumpUntil([this] { return form->Notices()->LastMessage() == QStringLiteral("Update available"); }, 20000));
    EXPECT_TRUE(prompts.asked.isEmpty());
    EXPECT_TRUE(AppLog().contains(QStringLiteral("Update available: version 2.1.0.3")));
    EXPECT_TRUE(server.requests == QStringList{QStringLiteral("/DravoWheelConfig.txt")});

    // Its link starts the update: the program is fetched, verified and handed over.
    TOskelNotificationWindow* notice = nullptr;
    // Looks through the top-level windows for the update notice; if several match, the last one
    // found is used.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* n = qobject_cast<TOskelNotificationWindow*>(w); n && n->IsUpdate()) notice = n;
    ASSERT_TRUE(notice);
    ASSERT_TRUE(PumpUntil([notice] { return notice->UpdateLabel()->isVisible(); }));
    // The Yes answers the question asked before the download. Clicking the label runs the fetch,
    // the check and the hand-over, which ends in a single quit.
    prompts.answers.push_back(Prompts::Answer::Yes);
    QTest::mouseClick(notice->UpdateLabel(), Qt::LeftButton);
    ASSERT_TRUE(PumpUntil([this] { return quits == 1; }, 20000)) << AppLog().toStdString();
    EXPECT_EQ(started.size(), 1);
}

TEST_F(UpdateTest, TheNoticesLinkHandsAVerifiedProgramToTheUpdater) {
    updates.checkAtStart = false;
    Create(std::make_unique<FakeBackend>());
    OfferNewer("new program", "new program");
    prompts.answers.push_back(Prompts::Answer::Yes);
    form->UpdateRuns().LinkClicked();
    ASSERT_TRUE(PumpUntil([this] { return quits == 1; }, 20000)) << AppLog().toStdString();
    ASSERT_EQ(started.size(), 1);
    // The upgrader is this program run with --upgrade, the target file, the downloaded ".uTMP"
    // file beside it, the expected hash and this process's id to wait for.
    EXPECT_EQ(started[0], QCoreApplication::applicationFilePath() + QStringLiteral(" --upgrade ") + programFile + QLatin1Char(' ') +
                              programFile + QStringLiteral(".uTMP --sha256 ") + QString::fromLatin1(Sha("new program").toHex()) +
                              QStringLiteral(" --wait-pid ") + QString::number(QCoreApplication::applicationPid()));
    // The download stays in the temporary file for the upgrader to move into place.
    QFile tmp(programFile + QStringLiteral(".uTMP"));
    ASSERT_TRUE(tmp.open(QIODevice::ReadOnly));
    EXPECT_EQ(tmp.readAll(), QByteArray("new program"));
    EXPECT_TRUE(AppLog().contains(QStringLiteral("[upgrader] Executing upgrader: ")));
}

TEST_F(UpdateTest, ADownloadThatDoesNotMatchIsDeletedReportedAndNeverRun) {
    updates.checkAtStart = false;
    Create(std::make_unique<FakeBackend>());
    OfferNewer("tampered program", "new program");
    prompts.answers.push_back(Prompts::Answer::Yes);
    form->UpdateRuns().LinkClicked();
    // The first prompt was the Yes to download; the second reports the hash mismatch.
    ASSERT_TRUE(PumpUntil([this] { return prompts.asked.size() == 2; }, 20000));
    EXPECT_TRUE(prompts.asked[1].contains(QStringLiteral("does not match its SHA-256")))
        << prompts.asked[0].toStdString();
    EXPECT_FALSE(QFile::exists(programFile + QStringLiteral(".uTMP")));
    EXPECT_TRUE(started.isEmpty());
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(AppLog().contains(QStringLiteral("does not match its SHA-256")));
}

// The download shows its progress in a window of its own, whose Cancel stops it.
TEST_F(UpdateTest, TheDownloadShowsItsProgressAndCancelStopsIt) {
    updates.checkAtStart = false;
    Create(std::make_unique<FakeBackend>());
    OfferNewer("new program", "new program");
    // The download now serves a 64 KiB body through SetHeld. The test waits until the dialog shows
    // some progress, then cancels.
    server.SetHeld(QStringLiteral("/dl/DravoWheelConfig"), QByteArray(64 * 1024, 'p'));
    prompts.answers.push_back(Prompts::Answer::Yes);
    form->UpdateRuns().LinkClicked();
    QProgressDialog* progress = nullptr;
    ASSERT_TRUE(PumpUntil(
        [&] {
            progress = form->findChild<QProgressDialog*>(QStringLiteral("DownloadProgress"));
            return progress && progress->isVisible() && progress->value() > 0;
        },
        20000));
    EXPECT_EQ(progress->labelText(), QStringLiteral("Downloading version 2.1.0.3..."));
    QPushButton* cancel = progress->findChild<QPushButton*>();
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    // The dialog may be deleted on Cancel, so the QPointer lets the wait accept either a deleted
    // or a hidden dialog.
    QPointer<QProgressDialog> shown(progress);
    QTest::mouseClick(cancel, Qt::LeftButton);
    ASSERT_TRUE(PumpUntil([&] { return !shown || !shown->isVisible(); }));
    EXPECT_FALSE(QFile::exists(programFile + QStringLiteral(".uTMP")));
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(UpdateTest, APackageManagedInstallOpensTheDownloadPageInstead) {
    updates.checkAtStart = false;
    // A folder that cannot be created means the program cannot be replaced. The link then opens
    // the server's root page, and no request reaches the server.
    programFile = QStringLiteral("/proc/no-such-folder/DravoWheelConfig");  // cannot be written, even by root
    Create(std::make_unique<FakeBackend>());
    OfferNewer("new program", "new program");
    form->UpdateRuns().LinkClicked();
    Pump(100);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(server.Url({}).port())));
    EXPECT_TRUE(server.requests.isEmpty());
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(UpdateTest, TheDonationButtonInTheHeaderOpensTheDonationPage) {
    updates.checkAtStart = false;
    Create(std::make_unique<FakeBackend>());
    // Found by its object name in the window's header; the click goes through the openUrl
    // recorder.
    QToolButton* donate = form->findChild<QToolButton*>(QStringLiteral("donateMe"));
    ASSERT_TRUE(donate);
    EXPECT_TRUE(donate->isVisible());
    EXPECT_EQ(donate->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(donate, Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl(QStringLiteral("https://www.dravo-racing.com/donate")));
}

TEST_F(UpdateTest, TheAboutItemShowsTheBoxWithTheVersion) {
    updates.checkAtStart = false;
    Create(std::make_unique<FakeBackend>());
    // Moving the window away from the screen's middle lets the test tell centring on the window
    // apart from centring on the screen. A few pixels of offset are allowed.
    form->move(40, 30);  // away from the screen's middle
    EXPECT_TRUE(form->Menu()->mMenuAbout->isEnabled());
    form->Menu()->mMenuAbout->trigger();
    ASSERT_TRUE(form->AboutBox()->isVisible());
    // Over the middle of the main window.
    const QPoint off = form->AboutBox()->frameGeometry().center() - form->frameGeometry().center();
    EXPECT_LE(off.manhattanLength(), 4) << off.x() << ", " << off.y();
    // The donation page opens through the program's way of opening web pages.
    form->AboutBox()->donateMe->click();
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QString::fromLatin1(kDonationAddress))});
    EXPECT_TRUE(form->AboutBox()->isModal());
    EXPECT_EQ(form->AboutBox()->Version->text(), QStringLiteral("2.1.0.2"));
    EXPECT_EQ(form->AboutBox()->BuildDate->text(),
              FormatFileDate(GetFileDateStamp(QCoreApplication::applicationFilePath())));
    form->AboutBox()->OKButton->click();
    EXPECT_FALSE(form->AboutBox()->isVisible());
}

}  // namespace
}  // namespace dravo::test
