#pragma once
#include <QCoreApplication>
// Shared helpers of the settings store tests: a temporary folder with a pretend program file in
// it, byte-level file access and scoped environment variables.
#include "settings/oskel_config.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "wait_limits.h"

namespace dravo::test {

// Readable failure messages: compare std::strings rather than QStrings.
inline std::string S(const QString& s) { return s.toStdString(); }

inline QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void WriteBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// Sets an environment variable for the lifetime of the object, then restores it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : FName(name), FHad(qEnvironmentVariableIsSet(name)), FOld(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedEnv() {
        if (FHad) {
            qputenv(FName, FOld);
        } else {
            qunsetenv(FName);
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* FName;
    bool FHad;
    QByteArray FOld;
};

// Frees a reader stuck on the named pipe `path`: unless dismissed within kWaitMs, it opens the
// pipe for writing once and closes it (the reader then sees its end). A test fails on a hang
// instead of hanging.
class FifoWatchdog {
public:
    explicit FifoWatchdog(const QString& path) : FPath(QFile::encodeName(path)), FThread([this] { Watch(); }) {}
    ~FifoWatchdog() { Dismiss(); }
    FifoWatchdog(const FifoWatchdog&) = delete;
    FifoWatchdog& operator=(const FifoWatchdog&) = delete;

    // Ends the watch; true when a reader had to be freed.
    bool Dismiss() {
        {
            std::lock_guard<std::mutex> lock(FMutex);
            FDone = true;
        }
        FWake.notify_all();
        if (FThread.joinable()) FThread.join();
        return FFired;
    }

private:
    void Watch() {
        std::unique_lock<std::mutex> lock(FMutex);
        if (FWake.wait_for(lock, std::chrono::milliseconds(kWaitMs), [this] { return FDone; })) return;
        FFired = true;
        const int fd = ::open(FPath.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) ::close(fd);
    }

    QByteArray FPath;
    std::mutex FMutex;
    std::condition_variable FWake;
    bool FDone = false;
    bool FFired = false;
    std::thread FThread;  // last: it starts once the rest is made
};

// A temporary folder holding "bin/DravoWheelConfig", which the store takes for the program file.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FTmp.isValid());
        QDir().mkpath(Bin());
        TOskelConfig::SetExecutablePathOverride(Bin() + QStringLiteral("/DravoWheelConfig"));
    }
    void TearDown() override { TOskelConfig::SetExecutablePathOverride(QString()); }

    QString Root() const { return FTmp.path(); }
    QString Bin() const { return FTmp.path() + QStringLiteral("/bin"); }
    QString File(const QString& name) const { return FTmp.path() + QLatin1Char('/') + name; }
    // The default settings file: beside the pretend program.
    // The registry key the store picks by default: the application's name when an application
    // object exists (other tests in this binary may have made one), else the program file's.
    static std::string DefaultRegistryTitle() {
        return QCoreApplication::instance() ? QCoreApplication::applicationName().toStdString()
                                            : std::string("DravoWheelConfig");
    }
    QString DefaultIni() const { return Bin() + QStringLiteral("/DravoWheelConfig.ini"); }

    QTemporaryDir FTmp;
};

}  // namespace dravo::test
