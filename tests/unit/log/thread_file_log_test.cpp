#include "log/thread_file_log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "log/app_logger.h"

namespace dravo {
namespace {

using namespace std::chrono_literals;

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The file's content once it holds `lines` CR LF line ends, or whatever it holds when a
// generous deadline has passed.
QByteArray WaitForLines(const QString& path, int lines) {
    const auto end = std::chrono::steady_clock::now() + 20s;
    QByteArray content = ReadAll(path);
    while (content.count("\r\n") < lines && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(2ms);
        content = ReadAll(path);
    }
    return content;
}

// A temporary folder and a clock the test sets by hand.
class ThreadFileLogTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }

    QString Path(const QString& name) const { return tmp.filePath(name); }
    void SetTime(int h, int m, int s) {
        std::lock_guard lock(clockMutex);
        now = QTime(h, m, s);
    }
    TThreadFileLog::Clock Clock() {
        return [this] {
            std::lock_guard lock(clockMutex);
            return now;
        };
    }

    QTemporaryDir tmp;
    std::mutex clockMutex;
    QTime now{14, 3, 59};
};

TEST_F(ThreadFileLogTest, MissingFileIsCreatedAndLaterLinesAppendInCallOrder) {
    TThreadFileLog log(Clock());
    const QString file = Path("TestShifter.txt");

    SetTime(9, 5, 7);
    log.Log(file, "12/9");
    EXPECT_EQ(WaitForLines(file, 1), QByteArray("[09:05:07] 12/9\r\n"));

    // Each line carries the time of its own call, 24-hour, even when the calls come faster
    // than the worker writes.
    SetTime(13, 0, 0);
    log.Log(file, "13/9");
    SetTime(23, 59, 59);
    log.Log(file, "14/9");
    SetTime(0, 0, 1);
    log.Log(file, "15/9");
    EXPECT_EQ(WaitForLines(file, 4), QByteArray("[09:05:07] 12/9\r\n"
                                                "[13:00:00] 13/9\r\n"
                                                "[23:59:59] 14/9\r\n"
                                                "[00:00:01] 15/9\r\n"));
}

TEST_F(ThreadFileLogTest, WhatTheFileHeldBeforeIsKept) {
    const QString file = Path("TestShifter.txt");
    {
        QFile earlier(file);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("[10:00:00] 3/4\r\n");
    }
    TThreadFileLog log(Clock());
    log.Log(file, "4/4");
    EXPECT_EQ(WaitForLines(file, 2), QByteArray("[10:00:00] 3/4\r\n[14:03:59] 4/4\r\n"));
}

TEST_F(ThreadFileLogTest, AFileThatCannotBeOpenedLosesOnlyItsLine) {
    ASSERT_TRUE(QDir(tmp.path()).mkdir("a folder"));
    struct Case {
        const char* what;
        QString target;
    };
    const std::vector<Case> cases = {
        {"folder does not exist", Path("no such folder/TestShifter.txt")},
        {"name is a folder", Path("a folder")},
    };

    TThreadFileLog log(Clock());
    const QString good = Path("good.txt");
    int goodLines = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(TThreadFileLog::WriteToFile(c.target, "lost"), std::runtime_error);

        // The worker meets the bad file first, then writes the good one as usual.
        log.Log(c.target, "lost");
        log.Log(good, "kept");
        ++goodLines;
        const QByteArray content = WaitForLines(good, goodLines);
        EXPECT_EQ(content.count("[14:03:59] kept\r\n"), goodLines);
    }
    EXPECT_FALSE(QFileInfo::exists(Path("no such folder")));
    EXPECT_TRUE(QFileInfo(Path("a folder")).isDir());

    // The bad file does not stop later lines to it once it can be written.
    ASSERT_TRUE(QDir(tmp.path()).mkdir("no such folder"));
    log.Log(cases[0].target, "now");
    EXPECT_EQ(WaitForLines(cases[0].target, 1), QByteArray("[14:03:59] now\r\n"));
}

TEST_F(ThreadFileLogTest, RelativeNameIsTakenAgainstTheWorkingDirectory) {
    // Other tests run in the same process: put the working directory back whatever happens.
    struct RestoreCurrent {
        QString path = QDir::currentPath();
        ~RestoreCurrent() { QDir::setCurrent(path); }
    } restore;
    ASSERT_TRUE(QDir::setCurrent(tmp.path()));

    TThreadFileLog log(Clock());
    log.Log("TestShifter.txt", "1/9");
    EXPECT_EQ(WaitForLines(Path("TestShifter.txt"), 1), QByteArray("[14:03:59] 1/9\r\n"));
}

TEST_F(ThreadFileLogTest, LinesFromSeveralThreadsAllArriveInEachThreadsOrder) {
    constexpr int kThreads = 4, kLines = 50;
    const QString file = Path("TestShifter.txt");
    {
        TThreadFileLog log(Clock());
        std::vector<std::thread> callers;
        for (int t = 0; t < kThreads; ++t)
            callers.emplace_back([&, t] {
                for (int i = 0; i < kLines; ++i) log.Log(file, QString("%1 %2").arg(t).arg(i));
            });
        for (auto& c : callers) c.join();
        WaitForLines(file, kThreads * kLines);
    }

    std::map<int, int> next;  // caller -> the line number expected next
    const QList<QByteArray> lines = ReadAll(file).split('\n');
    ASSERT_EQ(lines.size(), kThreads * kLines + 1);  // the last "line" is what follows the end
    for (int i = 0; i < kThreads * kLines; ++i) {
        const QByteArray& line = lines[i];
        ASSERT_TRUE(line.startsWith("[14:03:59] ") && line.endsWith('\r')) << line.constData();
        const QList<QByteArray> parts = line.mid(11).chopped(1).split(' ');
        ASSERT_EQ(parts.size(), 2) << line.constData();
        const int caller = parts[0].toInt(), number = parts[1].toInt();
        EXPECT_EQ(number, next[caller]++) << "caller " << caller;
    }
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kLines) << "caller " << t;
}

TEST_F(ThreadFileLogTest, DestroyingAnIdleLoggerReturns) {
    const QString file = Path("TestShifter.txt");
    auto log = std::make_unique<TThreadFileLog>(Clock());
    log->Log(file, "2/9");
    ASSERT_EQ(WaitForLines(file, 1), QByteArray("[14:03:59] 2/9\r\n"));

    log.reset();  // the worker is waiting for the next line
    EXPECT_EQ(ReadAll(file), QByteArray("[14:03:59] 2/9\r\n"));
}

TEST_F(ThreadFileLogTest, DestroyingWithLinesWaitingLeavesTheWrittenOnesWhole) {
    constexpr int kLines = 500;
    const QString file = Path("TestShifter.txt");
    {
        TThreadFileLog log(Clock());
        for (int i = 0; i < kLines; ++i) log.Log(file, QString::number(i));
    }

    // Some lines may never have been written, but those that were come first and complete.
    const QByteArray content = ReadAll(file);
    const int written = static_cast<int>(content.count("\r\n"));
    ASSERT_LE(written, kLines);
    QByteArray expected;
    for (int i = 0; i < written; ++i) expected += "[14:03:59] " + QByteArray::number(i) + "\r\n";
    EXPECT_EQ(content, expected);
}

// The file does not grow without bound: it rotates as the application's log files do, by size
// and by day, keeping the newest rotated files beside it.
TEST_F(ThreadFileLogTest, FilesRotateBySizeAndByDayKeepingTheNewest) {
    TThreadFileLog log(Clock());
    EXPECT_EQ(log.MaxFileBytes(), static_cast<qint64>(AppLogger::kMaxFileBytes));
    EXPECT_EQ(log.MaxFiles(), AppLogger::kMaxFiles);

    const QString file = Path("TestShifter.txt");
    const QByteArray line = "[14:03:59] 10/10\r\n";  // 18 bytes: two fit in 40
    log.SetRotation(40, 2);
    for (int i = 0; i < 7; ++i) log.Log(file, "10/10");
    log.Log(file, "11/10");
    const QByteArray last = "[14:03:59] 11/10\r\n";
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (!ReadAll(file).endsWith(last) && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(2ms);
    EXPECT_EQ(ReadAll(file), line + last);
    EXPECT_EQ(ReadAll(Path("TestShifter.1.txt")), line + line);
    EXPECT_EQ(ReadAll(Path("TestShifter.2.txt")), line + line);
    EXPECT_FALSE(QFileInfo::exists(Path("TestShifter.3.txt")));  // the oldest was dropped

    // A file last written on another day starts afresh with the first line of this one.
    log.SetRotation(1 << 20, 2);
    {
        QFile live(file);
        ASSERT_TRUE(live.open(QIODevice::ReadWrite));
        ASSERT_TRUE(live.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    }
    log.Log(file, "0/0");
    const QByteArray fresh = "[14:03:59] 0/0\r\n";
    while (ReadAll(file) != fresh && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(2ms);
    EXPECT_EQ(ReadAll(file), fresh);
    EXPECT_EQ(ReadAll(Path("TestShifter.1.txt")), line + last);
    EXPECT_EQ(ReadAll(Path("TestShifter.2.txt")), line + line);
}

}  // namespace
}  // namespace dravo
