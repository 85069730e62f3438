// The first instance's local server: raise requests, silent connections and a server that fails.
#include "wait_limits.h"
#include "app/single_instance.h"
#include "cli/dravoctl.h"
#include "cli/window_channel.h"
#include "unit/cli/other_user.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>

namespace dravo {
namespace {

using namespace std::chrono_literals;


// XDG_RUNTIME_DIR points at a private temporary folder for each test, so the lock and socket that
// SingleInstance makes land there. TearDown restores the old value, or unsets the variable if it
// was not set before.
class SingleInstanceServer : public ::testing::Test {
protected:
    // A runtime folder of the test's own, so that no running program is asked to come forward.
    void SetUp() override {
        ASSERT_TRUE(runtime.isValid());
        // Owner-only read, write and search on the folder, like a real runtime folder.
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Whether the variable existed is kept apart from its value, since an unset variable and
        // an empty one differ; TearDown unsets it only in the first case.
        hadRuntime_ = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        oldRuntime_ = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    }
    void TearDown() override {
        if (hadRuntime_) qputenv("XDG_RUNTIME_DIR", oldRuntime_);
        else qunsetenv("XDG_RUNTIME_DIR");
    }

    // A second start: finds the lock taken and asks the first instance to come forward.
    static void SecondStart() {
        // The same kName as the first instance, so the lock is found taken and acquire fails.
        SingleInstance second(kName);
        EXPECT_FALSE(second.acquire());
    }

    static bool UserOnly(const QString& path) {
        // Every group and other permission bit; a path counts as user-only when none of them is
        // set, whatever the owner bits are.
        const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        return (QFileInfo(path).permissions() & others) == 0;
    }

    static constexpr const char* kName = "DravoSingleInstanceTest";
    QTemporaryDir runtime;

private:
    bool hadRuntime_ = false;
    QByteArray oldRuntime_;
};

TEST_F(SingleInstanceServer, ASecondStartRaisesTheFirst) {
    SingleInstance first(kName);
    ASSERT_TRUE(first.acquire());
    EXPECT_TRUE(QFile::exists(first.socketPath()));
    EXPECT_TRUE(UserOnly(first.socketPath()));
    // The spy is made before the second start so the signal cannot be missed.
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);

    SecondStart();
    EXPECT_TRUE(raised.wait(kWaitMs));
    SecondStart();
    // Both raises may already have arrived during the first wait. Checking the count first avoids
    // waiting for a signal that was already delivered.
    EXPECT_TRUE(raised.count() >= 2 || raised.wait(kWaitMs));
}

TEST_F(SingleInstanceServer, ASilentConnectionIsDropped) {
    SingleInstance first(kName);
    // 100 ms lets a connection that never sends anything be dropped well within kWaitMs.
    first.setSilentTimeout(100ms);
    ASSERT_TRUE(first.acquire());

    QLocalSocket silent;
    QSignalSpy dropped(&silent, &QLocalSocket::disconnected);
    silent.connectToServer(first.socketPath());
    ASSERT_TRUE(silent.waitForConnected(kWaitMs));
    EXPECT_TRUE(dropped.wait(kWaitMs));
    EXPECT_EQ(silent.state(), QLocalSocket::UnconnectedState);

    // Raising still works after it.
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    SecondStart();
    EXPECT_TRUE(raised.wait(kWaitMs));
}

// Out of file descriptors, the server cannot accept a connection: it closes and removes its
// socket. Once descriptors are free again it listens again, so a later start still raises it.
TEST_F(SingleInstanceServer, ListensAgainAfterTheServerFailed) {
    SingleInstance first(kName);
    first.setListenCheckInterval(50ms);
    ASSERT_TRUE(first.acquire());
    const QString socket = first.socketPath();
    ASSERT_TRUE(QFile::exists(socket));

    // The connection waits in the backlog, so accepting it needs a new descriptor at the moment
    // the limit drops.
    QLocalSocket trigger;
    trigger.connectToServer(socket);
    ASSERT_TRUE(trigger.waitForConnected(kWaitMs));  // waiting in the backlog, not accepted yet

    rlimit limits{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limits), 0);
    // open returns the lowest free descriptor number. Setting the soft limit to that number after
    // closing it leaves no number below the limit free, so every new descriptor fails. For
    // example, with 0 to 9 in use it returns 10, and a limit of 10 allows nothing more.
    const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit none = limits;
    none.rlim_cur = static_cast<rlim_t>(lowestFree);  // no descriptor can be made now
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    const bool failed = QTest::qWaitFor([&] { return !QFile::exists(socket); }, kWaitMs);
    // The limit is restored before the result is asserted, so a failing test does not leave the
    // process without descriptors.
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limits), 0);
    ASSERT_TRUE(failed) << "the server did not fail for want of descriptors";

    // The socket reappearing shows the server listened again; the permission check shows the new
    // socket is still user-only.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(socket); }, kWaitMs)) << "never listened again";
    EXPECT_TRUE(UserOnly(socket));
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    SecondStart();
    EXPECT_TRUE(raised.wait(kWaitMs));
}

// A second start used to send "raise" to whatever listened on the socket. Another user's process
// there is not asked, and the start says why.
TEST_F(SingleInstanceServer, ASecondStartAsksNoProcessOfAnotherUser) {
    if (!clitest::CanActAsOtherUser()) GTEST_SKIP() << "only root can listen as another user";
    // Holding the lock makes the second start behave as if a first instance were running, so it
    // turns to the socket.
    QLockFile held(runtime.filePath(QString::fromLatin1(kName) + QStringLiteral(".lock")));
    ASSERT_TRUE(held.tryLock(0));  // as a running first instance holds it
    // The other user's socket is made where that user may write, then put in the window's place.
    QTemporaryDir scratch;
    // The scratch folder is opened to everyone so the other user can create its socket there.
    ASSERT_TRUE(clitest::OpenTo(scratch.path(), 0777));
    QLocalServer forged;
    bool listening = false;
    // listen runs as the other user, so the socket file belongs to that user.
    ASSERT_TRUE(clitest::AsOtherUser([&] { listening = forged.listen(scratch.filePath(QStringLiteral("s.sock"))); }));
    ASSERT_TRUE(listening);
    const QString socket = runtime.filePath(QString::fromLatin1(kName) + QStringLiteral(".sock"));
    // Renamed to the exact path the second start uses, kName plus ".sock" in the runtime folder.
    ASSERT_EQ(std::rename(QFile::encodeName(scratch.filePath(QStringLiteral("s.sock"))).constData(),
                          QFile::encodeName(socket).constData()),
              0);
    QByteArray heard;
    bool hungUp = false;
    // Records anything sent to the forged server and whether the connection ended. A connection
    // already closed when taken also counts as hung up.
    QObject::connect(&forged, &QLocalServer::newConnection, [&] {
        QLocalSocket* s = forged.nextPendingConnection();
        QObject::connect(s, &QLocalSocket::readyRead, [&heard, s] { heard += s->readAll(); });
        QObject::connect(s, &QLocalSocket::disconnected, [&hungUp] { hungUp = true; });
        if (s->state() != QLocalSocket::ConnectedState) hungUp = true;
    });

    SingleInstance second(kName);
    EXPECT_FALSE(second.acquire());
    EXPECT_TRUE(second.problem().contains(QStringLiteral("belongs to another user"))) << second.problem().toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return hungUp; }, kWaitMs));
    EXPECT_TRUE(heard.isEmpty()) << heard.toStdString();
}

// --- dravoctl's commands ------------------------------------------------------------------------

TEST_F(SingleInstanceServer, ACommandIsAcceptedHandedOverAndAnsweredOnItsConnection) {
    SingleInstance first(kName);
    first.setSilentTimeout(100ms);  // a command may run longer than a request may take to come
    ASSERT_TRUE(first.acquire());
    QList<cli::WindowRequest> handed;
    // The handler records the request and answers 300 ms later through the Reply it was given,
    // which is captured by value in the timer.
    first.setCommandHandler([&](const cli::WindowRequest& request, SingleInstance::Reply reply) {
        handed << request;
        QTimer::singleShot(300, &first, [reply] { reply({0, QStringLiteral("done\n"), {}}); });
    });
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    const cli::WindowReply reply = cli::AskWindow(first.socketPath(), {{"status", "--json"}, "/somewhere"}, kWaitMs);
    ASSERT_EQ(reply.state, cli::WindowReply::State::Answered) << reply.error.toStdString();
    EXPECT_EQ(reply.answer.out, QStringLiteral("done\n"));
    ASSERT_EQ(handed.size(), 1);
    EXPECT_EQ(handed[0].args, (QStringList{"status", "--json"}));
    EXPECT_EQ(handed[0].workingDir, QStringLiteral("/somewhere"));
    // A command is answered without raising the window.
    EXPECT_EQ(raised.count(), 0);
}

TEST_F(SingleInstanceServer, ACommandFromAnotherUserIsNeverHandedOver) {
    SingleInstance first(kName);
    ASSERT_TRUE(first.acquire());
    // A peer check that refuses every connection makes the client look like another user's. The
    // client then sees NoWindow and the handler never runs.
    first.setPeerCheck([](qintptr) { return false; });
    int handed = 0;
    first.setCommandHandler([&](const cli::WindowRequest&, SingleInstance::Reply) { ++handed; });
    const cli::WindowReply reply = cli::AskWindow(first.socketPath(), {{"load", "1"}, "/"}, kWaitMs);
    EXPECT_EQ(reply.state, cli::WindowReply::State::NoWindow);
    EXPECT_EQ(handed, 0);
}

TEST_F(SingleInstanceServer, ARequestLargerThanAnyIsDroppedUnread) {
    SingleInstance first(kName);
    ASSERT_TRUE(first.acquire());
    int handed = 0;
    first.setCommandHandler([&](const cli::WindowRequest&, SingleInstance::Reply) { ++handed; });
    QLocalSocket client;
    QSignalSpy dropped(&client, &QLocalSocket::disconnected);
    client.connectToServer(first.socketPath());
    ASSERT_TRUE(client.waitForConnected(kWaitMs));
    // The opening bytes plus kMaxRequestBytes of 'a', with no closing, exceed the request limit;
    // the server drops the connection without handing anything over.
    client.write("{\"dravoctl\":1,\"args\":[\"" + QByteArray(cli::kMaxRequestBytes, 'a'));  // and no end
    EXPECT_TRUE(dropped.wait(kWaitMs));
    EXPECT_EQ(handed, 0);
}

TEST_F(SingleInstanceServer, RaiseMayComeInPiecesAndACommandBeforeTheWindowIsRefusedPolitely) {
    SingleInstance first(kName);
    ASSERT_TRUE(first.acquire());
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    QLocalSocket client;
    client.connectToServer(first.socketPath());
    ASSERT_TRUE(client.waitForConnected(kWaitMs));
    // "raise" arrives in two writes 50 ms apart, so the server must keep the partial line until
    // the rest comes.
    client.write("ra");
    client.flush();
    QTest::qWait(50);
    client.write("ise\n");
    EXPECT_TRUE(raised.wait(kWaitMs));

    // No command handler is set on this instance, so the command is answered with exit code 4 and
    // an error mentioning that the window is starting.
    const cli::WindowReply reply = cli::AskWindow(first.socketPath(), {{"status"}, "/"}, kWaitMs);
    ASSERT_EQ(reply.state, cli::WindowReply::State::Answered);
    EXPECT_EQ(reply.answer.exitCode, 4);
    EXPECT_TRUE(reply.answer.err.contains(QStringLiteral("starting")));
}

}  // namespace
}  // namespace dravo
