/*
 * Tests AppLogger, which writes application.log and debug.log in one folder through spdlog. Most
 * tests install a hand-set clock so the stamps are exact. They cover the line form, levels 0 to 3
 * as DEBUG, INFO, WARN and ERROR, and messages kept from before open. They also cover failed
 * opens, rotation by size and by local date, the role as spdlog's default logger, and writes from
 * several threads. Rotated file names come from RotatingDailyFileSink::rotatedName, so the naming
 * scheme is not repeated here.
 */
#include "log/app_logger.h"
#include "log/rotating_daily_sink.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

namespace dravo {
namespace {

namespace fs = std::filesystem;
using SysTime = std::chrono::system_clock::time_point;

// Builds a local wall-clock time: for 2021-03-05 the tm fields are year 121 and month 2. tm_isdst
// -1 lets mktime choose daylight saving, so the written stamp reads back as the given hour.
SysTime localTime(int y, int mon, int d, int h, int m, int s, int ms) {
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mon - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = m;
    tm.tm_sec = s;
    tm.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&tm)) + std::chrono::milliseconds(ms);
}

std::vector<std::string> readLines(const fs::path& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    // Lines come back without '\n'; a missing file yields an empty vector because the stream fails
    // at once.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

class AppLoggerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(tmp.isValid()); }
    fs::path logs() const { return fs::path(tmp.path().toStdString()) / "logs"; }
    QString logsDir() const { return QString::fromStdString(logs().string()); }
    // Index 0 is the live file; higher indices are rotated files, named the way the sink names
    // them.
    fs::path appFile(int index = 0) const { return RotatingDailyFileSink::rotatedName(logs() / "application.log", index); }

    // A clock the test sets by hand.
    void useManualClock(SysTime start) {
        // now is atomic because the test moves the time while the logger's clock lambda reads it.
        now = start;
        log.setClock([this] { return now.load(); });
    }

    QTemporaryDir tmp;
    std::atomic<SysTime> now{};
    AppLogger log;
};

TEST_F(AppLoggerTest, WritesOneLinePerEntryWithDateMillisecondsAndLevelName) {
    // Nonzero milliseconds check the three-digit fraction in the stamp.
    useManualClock(localTime(2021, 3, 5, 14, 3, 59, 120));
    ASSERT_TRUE(log.open(logsDir())) << log.errorString().toStdString();
    EXPECT_EQ(log.applicationLogPath(), QString::fromStdString(appFile().string()));

    log.app(0, "[main]zero");
    log.app(1, "[main]one");
    log.app(2, "[main]two");
    log.app(3, "[main]three");
    log.app(7, "[main]seven");    // outside 0..3: not written
    log.app(-1, "[main]minus");  // likewise
    // The trailing CR LF is dropped, so the entry stays one line.
    log.app(1, "ends the line\r\n");
    log.appDebug("[MainForm][chkAnimate][Base] Clicked");
    // debug() goes only to debug.log, while appDebug writes to the application log at DEBUG level.
    log.debug("[encoderReport]{\"x\":1}");
    log.flush();

    // Stamps read DD-MM-YYYY HH:MM:SS.mmm; levels 7 and -1 left no line.
    EXPECT_EQ(readLines(appFile()), (std::vector<std::string>{
                                        "05-03-2021 14:03:59.120 [DEBUG] [main]zero",
                                        "05-03-2021 14:03:59.120 [INFO] [main]one",
                                        "05-03-2021 14:03:59.120 [WARN] [main]two",
                                        "05-03-2021 14:03:59.120 [ERROR] [main]three",
                                        "05-03-2021 14:03:59.120 [INFO] ends the line",
                                        "05-03-2021 14:03:59.120 [DEBUG] [MainForm][chkAnimate][Base] Clicked",
                                    }));
    EXPECT_EQ(readLines(logs() / "debug.log"),
              (std::vector<std::string>{"05-03-2021 14:03:59.120 [DEBUG] [encoderReport]{\"x\":1}"}));
}

TEST_F(AppLoggerTest, RealClockLinesMatchTheLineForm) {
    ASSERT_TRUE(log.open(logsDir()));
    log.app(1, "hello");
    log.flush();
    const auto lines = readLines(appFile());
    ASSERT_EQ(lines.size(), 1u);
    // With the real clock only the form can be checked; the bounds show day before month whenever
    // the day is above 12.
    const std::regex form(R"(^(\d{2})-(\d{2})-\d{4} \d{2}:\d{2}:\d{2}\.\d{3} \[INFO\] hello$)");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[0], m, form)) << lines[0];
    EXPECT_LE(std::stoi(m[1]), 31);  // day first,
    EXPECT_LE(std::stoi(m[2]), 12);  // then month
}

TEST_F(AppLoggerTest, MessagesBeforeOpenReachTheFilesWithTheirOwnTime) {
    useManualClock(localTime(2021, 3, 5, 8, 0, 0, 5));
    // Entries before open keep the time of their call: "early" is written with 08:00:00.005
    // although open happens two seconds later.
    log.app(1, "[main]early");
    log.debug("[motorReport]{}");
    now = localTime(2021, 3, 5, 8, 0, 2, 0);
    ASSERT_TRUE(log.open(logsDir()));
    log.app(1, "[main]later");
    log.flush();

    EXPECT_EQ(readLines(appFile()), (std::vector<std::string>{"05-03-2021 08:00:00.005 [INFO] [main]early",
                                                              "05-03-2021 08:00:02.000 [INFO] [main]later"}));
    EXPECT_EQ(readLines(logs() / "debug.log"),
              (std::vector<std::string>{"05-03-2021 08:00:00.005 [DEBUG] [motorReport]{}"}));
}

TEST_F(AppLoggerTest, FolderThatCannotBeCreatedFailsQuietly) {
    // A plain file named blocker makes the folder blocker/logs impossible to create.
    const QString blocker = tmp.filePath("blocker");
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    log.app(1, "before");
    EXPECT_FALSE(log.open(blocker + "/logs"));
    EXPECT_FALSE(log.isOpen());
    EXPECT_FALSE(log.errorString().isEmpty());
    EXPECT_TRUE(log.applicationLogPath().isEmpty());

    // After the failed open, logging, flushing and both closes do nothing, and blocker remains a
    // file.
    log.app(3, "goes nowhere");
    log.debug("goes nowhere");
    log.flush();
    log.closeDebug();
    log.close();
    log.app(1, "after close");
    EXPECT_TRUE(QFileInfo(blocker).isFile());
}

TEST_F(AppLoggerTest, LogFileThatCannotBeOpenedFailsQuietly) {
    // A folder where the debug log should be: the folder exists, the file cannot be written.
    ASSERT_TRUE(QDir().mkpath(logsDir() + "/debug.log"));
    EXPECT_FALSE(log.open(logsDir()));
    EXPECT_FALSE(log.isOpen());
    EXPECT_TRUE(log.errorString().contains("debug.log")) << log.errorString().toStdString();
    log.app(1, "x");
    log.debug("y");
    log.flush();
    // One file failing leaves the logger closed for both, so the application log gets nothing
    // either.
    EXPECT_TRUE(readLines(appFile()).empty());
}

TEST_F(AppLoggerTest, SizeRotationKeepsTenFilesAndDropsTheOldest) {
    useManualClock(localTime(2021, 3, 5, 14, 3, 59, 120));
    // A limit of 2048 bytes per file; the checks below find the live file plus rotated files 1 to
    // 10, and never an 11th.
    ASSERT_TRUE(log.open(logsDir(), 2048, 10));
    // 31 bytes of stamp and level + 69 of text + newline = 101 bytes: 20 lines fit in 2 KB.
    const int total = 300;
    for (int i = 0; i < total; ++i) {
        char text[80];
        // "line " plus 5 digits, a space and 58 zeros make 69 characters, which fits the 80-byte
        // buffer.
        std::snprintf(text, sizeof text, "line %05d %058d", i, 0);
        log.app(1, text);
    }
    log.flush();

    EXPECT_FALSE(fs::exists(appFile(11)));
    std::vector<std::string> kept;
    // Reading from index 10 down to 0 puts the kept lines in the order they were written.
    for (int index = 10; index >= 0; --index) {
        ASSERT_TRUE(fs::exists(appFile(index))) << index;
        EXPECT_LE(fs::file_size(appFile(index)), 2048u) << index;
        for (auto& l : readLines(appFile(index))) kept.push_back(l);
    }
    // The kept lines are the newest ones, in order and without gaps.
    ASSERT_FALSE(kept.empty());
    // At most 20 lines of 101 bytes fit in each of 11 files, so at most 220 of the 300 survive and
    // first is at least 80.
    const int first = total - static_cast<int>(kept.size());
    EXPECT_GT(first, 0);  // the oldest were dropped
    for (std::size_t i = 0; i < kept.size(); ++i) {
        char expected[16];
        std::snprintf(expected, sizeof expected, "line %05d", first + static_cast<int>(i));
        EXPECT_NE(kept[i].find(expected), std::string::npos) << kept[i];
    }
}

TEST_F(AppLoggerTest, NewFileWhenTheLocalDateChanges) {
    // The two stamps are 200 ms apart but fall on different local dates.
    useManualClock(localTime(2021, 3, 5, 23, 59, 59, 900));
    ASSERT_TRUE(log.open(logsDir()));
    log.app(1, "late");
    log.app(1, "later");
    now = localTime(2021, 3, 6, 0, 0, 0, 100);
    log.app(1, "next day");
    log.flush();

    EXPECT_EQ(readLines(appFile(1)), (std::vector<std::string>{"05-03-2021 23:59:59.900 [INFO] late",
                                                               "05-03-2021 23:59:59.900 [INFO] later"}));
    EXPECT_EQ(readLines(appFile()), (std::vector<std::string>{"06-03-2021 00:00:00.100 [INFO] next day"}));
    // Exactly one rotation happens, at the date change.
    EXPECT_FALSE(fs::exists(appFile(2)));
}

TEST_F(AppLoggerTest, FileLeftFromAnEarlierDayIsRotatedAtTheFirstLine) {
    ASSERT_TRUE(QDir().mkpath(logsDir()));
    {
        std::ofstream old(appFile());
        old << "old line\n";
    }
    // The file's modification time is set three days back, so the sink treats it as an earlier day
    // and rotates it away before the first new line.
    fs::last_write_time(appFile(), fs::file_time_type::clock::now() - std::chrono::hours(72));
    ASSERT_TRUE(log.open(logsDir()));
    log.app(1, "today");
    log.flush();
    EXPECT_EQ(readLines(appFile(1)), std::vector<std::string>{"old line"});
    ASSERT_EQ(readLines(appFile()).size(), 1u);
}

TEST_F(AppLoggerTest, IsSpdlogsDefaultLoggerOnlyWhileOpen) {
    ASSERT_TRUE(log.open(logsDir()));
    spdlog::info("through the default logger");
    log.flush();
    const auto lines = readLines(appFile());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("[INFO] through the default logger"), std::string::npos);

    log.close();
    // After close spdlog's default logger is another one, so neither spdlog calls nor app() reach
    // the closed file.
    EXPECT_NE(spdlog::default_logger()->name(), "application");
    spdlog::info("not into the closed file");
    log.app(1, "closed");
    EXPECT_EQ(readLines(appFile()).size(), 1u);
}

TEST_F(AppLoggerTest, CloseDebugStopsOnlyTheDebugLog) {
    ASSERT_TRUE(log.open(logsDir()));
    log.debug("one");
    // Only the debug log closes; the application log keeps writing.
    log.closeDebug();
    log.debug("two");
    log.app(1, "still here");
    log.flush();
    EXPECT_EQ(readLines(logs() / "debug.log").size(), 1u);
    EXPECT_EQ(readLines(appFile()).size(), 1u);
}

TEST_F(AppLoggerTest, ManyThreadsLoseNothing) {
    ASSERT_TRUE(log.open(logsDir()));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([this, t] {
            for (int i = 0; i < 2000; ++i) {
                log.app(1, "t" + std::to_string(t) + " " + std::to_string(i));
                log.debug("d");
            }
        });
    for (auto& th : threads) th.join();
    log.close();  // close, too, writes everything still queued
    // 4 threads with 2000 entries each give 8000 lines in each file.
    EXPECT_EQ(readLines(appFile()).size(), 8000u);
    EXPECT_EQ(readLines(logs() / "debug.log").size(), 8000u);
}

}  // namespace
}  // namespace dravo
