// The first instance's local server: raise requests, silent connections and a server that fails.
#include "wait_limits.h"
#include "app/single_instance.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>

namespace dravo {
namespace {

using namespace std::chrono_literals;


class SingleInstanceServer : public ::testing::Test {
protected:
    // A runtime folder of the test's own, so that no running program is asked to come forward.
    void SetUp() override {
        ASSERT_TRUE(runtime.isValid());
        QFile::setPermissions(runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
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
        SingleInstance second(kName);
        EXPECT_FALSE(second.acquire());
    }

    static bool UserOnly(const QString& path) {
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
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);

    SecondStart();
    EXPECT_TRUE(raised.wait(kWaitMs));
    SecondStart();
    EXPECT_TRUE(raised.count() >= 2 || raised.wait(kWaitMs));
}

TEST_F(SingleInstanceServer, ASilentConnectionIsDropped) {
    SingleInstance first(kName);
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

    QLocalSocket trigger;
    trigger.connectToServer(socket);
    ASSERT_TRUE(trigger.waitForConnected(kWaitMs));  // waiting in the backlog, not accepted yet

    rlimit limits{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limits), 0);
    const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lowestFree, 0);
    ::close(lowestFree);
    rlimit none = limits;
    none.rlim_cur = static_cast<rlim_t>(lowestFree);  // no descriptor can be made now
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    const bool failed = QTest::qWaitFor([&] { return !QFile::exists(socket); }, kWaitMs);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limits), 0);
    ASSERT_TRUE(failed) << "the server did not fail for want of descriptors";

    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(socket); }, kWaitMs)) << "never listened again";
    EXPECT_TRUE(UserOnly(socket));
    QSignalSpy raised(&first, &SingleInstance::raiseRequested);
    SecondStart();
    EXPECT_TRUE(raised.wait(kWaitMs));
}

}  // namespace
}  // namespace dravo
