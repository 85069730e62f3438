// The lines between dravoctl and a running window, the peer check, and dravoctl asking a window:
// nobody listening or a window that only comes to the front leaves the command to dravoctl; a
// window that took it and hung up, or never answered, is a failure, never a success.
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <pwd.h>
#include <sys/stat.h>

#include "cli/dravoctl.h"
#include "cli/window_channel.h"
#include "unit/cli/cli_test_support.h"
#include "unit/cli/other_user.h"
#include "unit/sim/sim_test_support.h"

namespace dravo {
namespace {

using cli::WindowReply;

// An encoded request must be exactly one line ending in a newline, even with quotes and a
// non-ASCII letter in an argument, because the reading side cuts the request off at the first
// newline. An answer keeps the newlines inside its out and err text. IsAccepted must tell the
// short accepted marker apart from a full answer.
TEST(WindowChannel, RequestsAndAnswersGoBothWays) {
    const cli::WindowRequest request{{"load", "My \"GT3\" \u00e9", "--json"}, "/home/me"};
    const QByteArray line = cli::EncodeRequest(request);
    EXPECT_TRUE(line.endsWith('\n'));
    EXPECT_EQ(line.count('\n'), 1);
    const std::optional<cli::WindowRequest> back = cli::DecodeRequest(line);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->args, request.args);
    EXPECT_EQ(back->workingDir, request.workingDir);

    const cli::WindowAnswer answer{3, "out\nlines\n", "dravoctl: none\n"};
    const std::optional<cli::WindowAnswer> answered = cli::DecodeAnswer(cli::EncodeAnswer(answer));
    ASSERT_TRUE(answered.has_value());
    EXPECT_EQ(answered->exitCode, 3);
    EXPECT_EQ(answered->out, answer.out);
    EXPECT_EQ(answered->err, answer.err);
    EXPECT_TRUE(cli::IsAccepted(cli::EncodeAccepted()));
    EXPECT_FALSE(cli::IsAccepted(cli::EncodeAnswer(answer)));
}

// Each refused input differs in one way from the accepted form at 87: a bare word, version 2, a
// non-string argument, args given as a string, no cwd, or a top-level array. An answer whose
// exitCode is a string is refused as well.
TEST(WindowChannel, AnythingButARequestOfThisVersionIsRefused) {
    EXPECT_FALSE(cli::DecodeRequest("raise\n"));
    EXPECT_FALSE(cli::DecodeRequest("{\"dravoctl\":2,\"args\":[],\"cwd\":\"/\"}"));
    EXPECT_FALSE(cli::DecodeRequest("{\"dravoctl\":1,\"args\":[1],\"cwd\":\"/\"}"));
    EXPECT_FALSE(cli::DecodeRequest("{\"dravoctl\":1,\"args\":\"status\",\"cwd\":\"/\"}"));
    EXPECT_FALSE(cli::DecodeRequest("{\"dravoctl\":1,\"args\":[]}"));
    EXPECT_FALSE(cli::DecodeRequest("[1,2]"));
    EXPECT_TRUE(cli::DecodeRequest("{\"dravoctl\":1,\"args\":[],\"cwd\":\"/\"}"));
    QStringList many;
    // The loop runs from 0 up to and including kMaxRequestArguments, so the list holds one
    // argument more than the limit; a limit of 64 would give 65.
    for (int i = 0; i <= cli::kMaxRequestArguments; ++i) many << QStringLiteral("x");
    EXPECT_FALSE(cli::DecodeRequest(cli::EncodeRequest({many, "/"})));
    // A single argument of exactly kMaxRequestBytes letters, so with the keys, quotes and folder
    // added the encoded line is longer than kMaxRequestBytes.
    const QByteArray large = cli::EncodeRequest({{QString(cli::kMaxRequestBytes, QLatin1Char('a'))}, "/"});
    EXPECT_FALSE(cli::DecodeRequest(large));
    EXPECT_FALSE(cli::DecodeAnswer("{\"exitCode\":\"0\",\"out\":\"\",\"err\":\"\"}"));
}

// A real local connection in a temporary folder: both ends are this process, so the accepted
// side's peer must be this user. A descriptor of -1 must count as no match.
TEST(WindowChannel, ThePeerOfALocalConnectionIsThisUser) {
    simtest::EnsureApp();
    QTemporaryDir dir;
    QLocalServer server;
    ASSERT_TRUE(server.listen(dir.filePath(QStringLiteral("peer.sock"))));
    QLocalSocket client;
    client.connectToServer(server.fullServerName());
    ASSERT_TRUE(client.waitForConnected(kWaitMs));
    ASSERT_TRUE(server.waitForNewConnection(kWaitMs));
    QLocalSocket* accepted = server.nextPendingConnection();
    ASSERT_NE(accepted, nullptr);
    EXPECT_TRUE(cli::PeerIsSameUser(accepted->socketDescriptor()));
    EXPECT_FALSE(cli::PeerIsSameUser(-1));
}

// A stand-in window: does with each connection what the test says.
class FakeWindow : public QObject {
public:
    // Set by each test after construction. It is called on every read that leaves a newline
    // anywhere in the buffer, and it gets the whole buffer. The buffer is shared by every
    // connection, so tests clear it between asks.
    std::function<void(QLocalSocket*, const QByteArray& line)> onLine;
    // The server listens under whatever effective user is in force during construction, which the
    // other-user test relies on. The result of listen is not checked here.
    explicit FakeWindow(const QString& path) {
        server.listen(path);
        connect(&server, &QLocalServer::newConnection, this, [this] {
            QLocalSocket* s = server.nextPendingConnection();
            connect(s, &QLocalSocket::readyRead, this, [this, s] {
                buffer += s->readAll();
                // Reads are gathered until a newline has arrived, since one request can come in
                // several pieces.
                if (buffer.contains('\n') && onLine) onLine(s, buffer);
            });
        });
    }
    // Both members are built before the constructor body runs, even though they are declared below
    // it.
    QLocalServer server;
    QByteArray buffer;
};

class AskWindowTest : public ::testing::Test {
protected:
    void SetUp() override { simtest::EnsureApp(); }
    // Each test gets a fresh temporary folder, so its socket path never meets another test's
    // window.
    QString Path() const { return dir.filePath(QStringLiteral("window.sock")); }
    QTemporaryDir dir;
};

TEST_F(AskWindowTest, NobodyListeningLeavesTheCommandToDravoctl) {
    // Nothing listens on the path, so AskWindow returns NoWindow within the 1000 ms bound.
    EXPECT_EQ(cli::AskWindow(Path(), {{"status"}, "/"}, 1000).state, WindowReply::State::NoWindow);
}

TEST_F(AskWindowTest, AWindowThatOnlyComesToTheFrontLeavesItToDravoctlToo) {
    FakeWindow window(Path());
    // The window hangs up without writing the accepted marker. That is NoWindow, not Failed, and
    // whether the marker came first is the only difference from the first case at 174.
    window.onLine = [](QLocalSocket* s, const QByteArray&) { s->disconnectFromServer(); };  // an older window
    EXPECT_EQ(cli::AskWindow(Path(), {{"status"}, "/"}, 1000).state, WindowReply::State::NoWindow);
}

TEST_F(AskWindowTest, TheWindowsAnswerIsTheCommandsAnswer) {
    FakeWindow window(Path());
    window.onLine = [](QLocalSocket* s, const QByteArray& line) {
        // The request is decoded from the text before the first newline. If decoding fails, out is
        // empty and the check at 157 fails.
        const std::optional<cli::WindowRequest> request = cli::DecodeRequest(line.left(line.indexOf('\n')));
        s->write(cli::EncodeAccepted());
        // The answer echoes the arguments joined by spaces, so {"range","540"} gives "range
        // 540\n", with exit code 7.
        s->write(cli::EncodeAnswer({7, request ? request->args.join(' ') + '\n' : QString(), "err\n"}));
        s->disconnectFromServer();
    };
    const WindowReply reply = cli::AskWindow(Path(), {{"range", "540"}, "/"}, 1000);
    ASSERT_EQ(reply.state, WindowReply::State::Answered);
    EXPECT_EQ(reply.answer.exitCode, 7);
    EXPECT_EQ(reply.answer.out, QStringLiteral("range 540\n"));

    // Through the program: the window's answer is printed and is the exit code; no device is made.
    cli::Environment env = clitest::TestEnvironment(dir, nullptr);
    // Pointing the environment at the fake window makes Run ask it first. makeDevices fails the
    // test if it is ever called.
    env.windowSocket = Path();
    env.makeDevices = [](const cli::DeviceChoice&) -> cli::Devices {
        ADD_FAILURE() << "the window had the command";
        return {};
    };
    // The window's exit code, out and err come back from Run unchanged.
    const clitest::Outcome o = clitest::Run(env, {"range", "540"});
    EXPECT_EQ(o.code, 7);
    EXPECT_EQ(o.out, QStringLiteral("range 540\n"));
    EXPECT_EQ(o.err, QStringLiteral("err\n"));
}

TEST_F(AskWindowTest, AWindowThatTookTheCommandAndHungUpOrNeverAnsweredIsAFailure) {
    FakeWindow window(Path());
    window.onLine = [](QLocalSocket* s, const QByteArray&) {
        s->write(cli::EncodeAccepted());
        // flush pushes the accepted marker out before the hang-up, so AskWindow sees acceptance
        // followed by a closed line.
        s->flush();
        s->disconnectFromServer();
    };
    const WindowReply gone = cli::AskWindow(Path(), {{"save"}, "/"}, 1000);
    EXPECT_EQ(gone.state, WindowReply::State::Failed);

    // The shared buffer still holds the earlier request; clearing it leaves only the next request
    // in it.
    window.buffer.clear();
    // This window accepts but never answers and stays connected, so only the 300 ms bound ends the
    // wait.
    window.onLine = [](QLocalSocket* s, const QByteArray&) { s->write(cli::EncodeAccepted()); };
    QElapsedTimer clock;
    clock.start();
    const WindowReply silent = cli::AskWindow(Path(), {{"save"}, "/"}, 300);
    EXPECT_EQ(silent.state, WindowReply::State::Failed);
    // Finishing under kWaitMs shows AskWindow gave up at its own bound rather than waiting on.
    EXPECT_LT(clock.elapsed(), kWaitMs);

    cli::Environment env = clitest::TestEnvironment(dir, nullptr);
    env.windowSocket = Path();
    // A short bound keeps Run's wait on the silent window brief; the window from 183 is still in
    // place.
    env.windowBoundMs = 300;
    window.buffer.clear();
    const clitest::Outcome o = clitest::Run(env, {"--json", "save"});
    // Run reports the unanswered command with code 4, ok false in its JSON and the reason on err.
    EXPECT_EQ(o.code, 4);
    EXPECT_EQ(o.json[QStringLiteral("ok")], false);
    EXPECT_TRUE(o.err.contains(QStringLiteral("did not answer"))) << o.err.toStdString();
}

// Another user's process listening on the window's socket printed a forged "Loaded" for
// `dravoctl load 2` and exited 0, having read the arguments and the working folder. Nothing is
// sent to it, its answer is not taken, and dravoctl says why.
TEST_F(AskWindowTest, AnotherUsersProcessOnTheSocketIsToldNothingAndNotBelieved) {
    if (!clitest::CanActAsOtherUser()) GTEST_SKIP() << "only root can listen as another user";
    const QString shared = dir.filePath(QStringLiteral("shared"));
    ASSERT_TRUE(QDir().mkpath(shared));
    // 0711 on the test folder lets the other user pass through to shared, and 0777 on shared lets
    // them create the socket there.
    ASSERT_TRUE(clitest::OpenTo(dir.path(), 0711) && clitest::OpenTo(shared, 0777));
    const QString path = shared + QStringLiteral("/window.sock");
    std::unique_ptr<FakeWindow> forged;
    // The window, and so its socket file, is made while kOtherUid is the effective user.
    // AsOtherUser returns false if switching either away or back fails.
    ASSERT_TRUE(clitest::AsOtherUser([&] { forged = std::make_unique<FakeWindow>(path); }));
    ASSERT_TRUE(forged->server.isListening());
    forged->onLine = [](QLocalSocket* s, const QByteArray&) {
        s->write(cli::EncodeAccepted());
        s->write(cli::EncodeAnswer({0, "Loaded device profile 2\n", {}}));
        s->disconnectFromServer();
    };

    // The socket's owner is seen as another user: NotOurs, neither NoWindow nor Answered.
    EXPECT_EQ(cli::AskWindow(path, {{"load", "2"}, "/home/me"}, 1000).state, WindowReply::State::NotOurs);
    cli::Environment env = clitest::TestEnvironment(dir, nullptr);
    env.windowSocket = path;
    // Run must stop with kExitFailed rather than running the command itself, so makeDevices fails
    // the test if called.
    env.makeDevices = [](const cli::DeviceChoice&) -> cli::Devices {
        ADD_FAILURE() << "a socket of another user's is no reason to go on";
        return {};
    };
    const clitest::Outcome o = clitest::Run(env, {"load", "2"});
    EXPECT_EQ(o.code, cli::kExitFailed);
    EXPECT_FALSE(o.out.contains(QStringLiteral("Loaded"))) << o.out.toStdString();
    EXPECT_TRUE(o.err.contains(QStringLiteral("belongs to another user"))) << o.err.toStdString();
    // Lets any bytes that did reach the forged server be read into its buffer before the check
    // that it got none.
    QCoreApplication::processEvents();
    EXPECT_TRUE(forged->buffer.isEmpty()) << forged->buffer.toStdString();
}

// Sets or clears an environment variable for a test's time.
class EnvironmentVariable {
public:
    // The old value and whether it was set are saved before the change. A null QString unsets the
    // variable, while an empty non-null one sets it to empty.
    EnvironmentVariable(const char* name, const QString& value)
        : name_(name), old_(qgetenv(name)), had_(qEnvironmentVariableIsSet(name)) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, QFile::encodeName(value));
    }
    // had_ is kept apart from old_ because qgetenv gives an empty value both for an unset variable
    // and an empty one. A variable that was set to empty therefore comes back set.
    ~EnvironmentVariable() {
        if (had_)
            qputenv(name_, old_);
        else
            qunsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the string literals passed
    // here do.
    const char* name_;
    QByteArray old_;
    bool had_;
};

// Without a runtime folder of the user's own, the socket was "DravoWheelConfig.sock" in the
// shared temporary folder, where another user could take its name first. It is in a folder that
// only the user can use, or there is none and the reason is given.
TEST(InstanceFolder, IsOneOnlyTheUserCanUseOrNoneWithTheReason) {
    if (!clitest::CanActAsOtherUser()) GTEST_SKIP() << "only root can give a folder to another user";
    QTemporaryDir tmp;
    const QString shared = tmp.filePath(QStringLiteral("shared"));
    // 01777 makes shared open to all with the sticky bit, like a shared temporary folder.
    ASSERT_TRUE(QDir().mkpath(shared) && clitest::OpenTo(shared, 01777));
    // With no runtime folder and TMPDIR at shared, the folder must be looked for under shared.
    // Both variables are restored when the test ends.
    const EnvironmentVariable runtime("XDG_RUNTIME_DIR", QString());
    const EnvironmentVariable temp("TMPDIR", shared);
    // The runtime folder Qt falls back on is taken by another user: Qt offers none.
    const passwd* me = ::getpwuid(::geteuid());
    ASSERT_NE(me, nullptr);
    // shared/runtime-<user name> is made 0700 and handed to kOtherUid, so that place is taken.
    const QByteArray qtFallback = QFile::encodeName(shared) + "/runtime-" + me->pw_name;
    ASSERT_EQ(::mkdir(qtFallback.constData(), 0700), 0);
    ASSERT_EQ(::chown(qtFallback.constData(), clitest::kOtherUid, clitest::kOtherUid), 0);

    // The expected folder carries the effective user id; for root that is
    // shared/DravoWheelConfig-0.
    const QString own = shared + QStringLiteral("/DravoWheelConfig-%1").arg(::geteuid());
    const QString socket = cli::InstanceSocketPath();
    // If no path comes back, the reason from InstanceFolder is printed.
    ASSERT_FALSE(socket.isEmpty()) << cli::InstanceFolder().error.toStdString();
    const QString folder = QFileInfo(socket).absolutePath();
    EXPECT_EQ(folder, own);
    struct stat st {};
    // lstat rather than stat, so a link would show as a link rather than as the folder it points
    // to.
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, ::geteuid());
    // No group or other permission bits may be set.
    EXPECT_EQ(st.st_mode & 077, 0u);

    const QByteArray ownPath = QFile::encodeName(own);
    const QString elsewhere = tmp.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere) && clitest::OpenTo(elsewhere, 0700));
    const struct {
        const char* name;
        std::function<void()> make;
        const char* why;
    } refused[] = {
        {"another user's", [&] { ASSERT_EQ(::chown(ownPath.constData(), clitest::kOtherUid, 0), 0); },
         "belongs to user id 65534"},
        {"open to others", [&] { ASSERT_TRUE(clitest::OpenTo(own, 0777)); }, "others may use it (mode 0777)"},
        {"a link to a folder",
         [&] {
             // The folder is replaced by a link to elsewhere, a 0700 folder made by this user, so
             // being a link is the only thing wrong.
             ASSERT_TRUE(QDir(own).removeRecursively());
             ASSERT_TRUE(QFile::link(elsewhere, own));
         },
         "it is not a folder"},
    };
    // Each case spoils the folder in one way. The socket path must then be empty, and the error
    // must name both the folder and the reason.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        c.make();
        EXPECT_TRUE(cli::InstanceSocketPath().isEmpty());
        const QString error = cli::InstanceFolder().error;
        EXPECT_TRUE(error.contains(own) && error.contains(QLatin1String(c.why))) << error.toStdString();
        // QFile::remove takes away a link and removeRecursively a folder; then a fresh 0700 folder
        // restores the good state for the next case.
        QFile::remove(own);
        QDir(own).removeRecursively();
        ASSERT_EQ(::mkdir(ownPath.constData(), 0700), 0);
    }
}

}  // namespace
}  // namespace dravo
