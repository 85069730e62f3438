// The process scanner over a process folder of the test's own: the names a program is known by,
// what a scan reads again and what it does not, and processes that vanish or cannot be read.
#include <QDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "profiles/process_scan.h"
#include "unit/profiles/fake_proc.h"

namespace dravo {
namespace {

using profiles::ProcessScanner;

struct ProgramCase {
    const char* what;
    QByteArray comm;
    QList<QByteArray> args;
    QString program;
};

void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.what; }

class ProgramName : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramName, IsTheOneAUserKnows) {
    const ProgramCase& c = GetParam();
    test::FakeProc proc;
    proc.Start(4242, c.comm, c.args);
    ProcessScanner scanner(proc.Root());
    scanner.Scan();
    const profiles::ProcessNames* names = scanner.Find(4242);
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->program.toStdString(), c.program.toStdString());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProgramName,
    ::testing::Values(
        ProgramCase{"native", "mygame", {"/home/u/games/mygame", "--fast"}, "mygame"},
        // Proton: the kernel's name is the .exe's, cut; the command line holds the whole.
        ProgramCase{"proton", "AC2-Win64-Shipp", {"Z:\\games\\acc\\AC2-Win64-Shipping.exe"}, "AC2-Win64-Shipping.exe"},
        ProgramCase{"wine loader",
                    "wine64-preloade",
                    {"C:\\Program Files\\rFactor 2\\Bin64\\rFactor2.exe", "+path=x"},
                    "rFactor2.exe"},
        ProgramCase{"short exe", "rFactor2.exe", {"C:\\rF2\\rFactor2.exe"}, "rFactor2.exe"},
        ProgramCase{"arguments inside the first argument",
                    "wine",
                    {"C:\\Games\\Dirt Rally 2.0\\dirtrally2.exe -dx12 C:\\cfg\\a.ini"},
                    "dirtrally2.exe"},
        ProgramCase{"unix slashes", "wine", {"/home/u/.wine/drive_c/Game/Game.EXE"}, "Game.EXE"},
        ProgramCase{"a long native name", "MyLongGameBinar", {"./MyLongGameBinary", "-w"}, "MyLongGameBinary"},
        ProgramCase{"a cut name of another program", "MyLongGameBinar", {"/usr/bin/python3"}, "MyLongGameBinar"},
        ProgramCase{"kernel thread", "kworker/u4:2-ev", {}, "kworker/u4:2-ev"},
        ProgramCase{"wine without a program yet", "wine64-preloade", {"/usr/bin/wine64-preloader"}, "wine64-preloader"},
        ProgramCase{"odd bytes", QByteArray("bad\xff\x01name", 9), {}, QStringLiteral("bad\uFFFD\uFFFDname")},
        ProgramCase{"empty", "", {}, ""}),
    [](const ::testing::TestParamInfo<ProgramCase>& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST(ProcessScan, ANameIsReadWhenNewYoungOrDueSoAnExecIsFound) {
    test::FakeProc proc;
    proc.Start(100, "AC2-Win64-Shipp", {"Z:\\AC2-Win64-Shipping.exe"});
    proc.Start(101, "bash", {"/bin/bash"});
    ProcessScanner scanner(proc.Root());
    ASSERT_TRUE(scanner.Scan());
    EXPECT_EQ(scanner.NamesRead(), 2u);
    EXPECT_EQ(scanner.CommandLinesRead(), 1u);  // only the cut name looks further

    // A launcher execs the game within seconds of its start: same pid, another name.
    proc.Rename(101, "mygame");
    ASSERT_TRUE(scanner.Scan());
    EXPECT_EQ(scanner.Changed(), std::vector<int>{101});
    EXPECT_EQ(scanner.Find(101)->program, QStringLiteral("mygame"));

    // Older processes are read once in kRecheckEvery scans, and nothing is told while nothing changed.
    for (quint32 i = 0; i < ProcessScanner::kYoungScans; ++i) scanner.Scan();
    const quint64 names = scanner.NamesRead();
    for (quint32 i = 0; i < ProcessScanner::kRecheckEvery; ++i) EXPECT_FALSE(scanner.Scan());
    EXPECT_EQ(scanner.NamesRead() - names, 2u);
    EXPECT_EQ(scanner.CommandLinesRead(), 1u);

    // So a late exec is found within those scans.
    proc.Rename(101, "othergame");
    quint32 scans = 1;
    while (!scanner.Scan() && scans < ProcessScanner::kRecheckEvery) ++scans;
    EXPECT_EQ(scanner.Find(101)->program, QStringLiteral("othergame"));
    EXPECT_LE(scans, ProcessScanner::kRecheckEvery);

    proc.End(100);
    ASSERT_TRUE(scanner.Scan());
    EXPECT_EQ(scanner.Gone(), std::vector<int>{100});
    EXPECT_EQ(scanner.Find(100), nullptr);
    EXPECT_EQ(scanner.Count(), 1);
}

// Wine names its process and rewrites its command line at about the same moment: a scan that
// came between the two still finds the program at the next one.
TEST(ProcessScan, AWineProcessIsLookedAtAgainUntilItNamesItsProgram) {
    test::FakeProc proc;
    proc.Start(300, "wine64-preloade", {"/usr/bin/wine64-preloader"});
    ProcessScanner scanner(proc.Root());
    scanner.Scan();
    EXPECT_FALSE(scanner.Scan());
    proc.SetCommandLine(300, QByteArray("Z:\\games\\game.exe\0", 19));
    ASSERT_TRUE(scanner.Scan());
    EXPECT_EQ(scanner.Find(300)->program, QStringLiteral("game.exe"));
    const quint64 reads = scanner.CommandLinesRead();
    scanner.Scan();
    EXPECT_EQ(scanner.CommandLinesRead(), reads) << "found: no more reads";
}

TEST(ProcessScan, WhatCannotBeReadIsLeftOutQuietly) {
    test::FakeProc proc;
    proc.Start(10, "game");
    // Vanished between the listing and the read: the folder is there, its files are not.
    QDir(proc.Root()).mkpath(QStringLiteral("11"));
    // A name that is a pipe must not make the scan wait; a folder is no name either.
    QDir(proc.Root()).mkpath(QStringLiteral("12"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(QDir(proc.Path(12)).filePath(QStringLiteral("comm"))).constData(), 0600), 0);
    QDir(proc.Root()).mkpath(QStringLiteral("13/comm"));
    // Not a process: names that are no positive number.
    for (const char* other : {"self", "0", "-5", "12abc", "99999999999"})
        QDir(proc.Root()).mkpath(QLatin1String(other));
    // A link where the name is expected is not followed.
    QDir(proc.Root()).mkpath(QStringLiteral("14"));
    QFile::link(QDir(proc.Path(10)).filePath(QStringLiteral("comm")),
                QDir(proc.Path(14)).filePath(QStringLiteral("comm")));

    ProcessScanner scanner(proc.Root());
    scanner.Scan();
    EXPECT_EQ(scanner.Count(), 1);
    EXPECT_NE(scanner.Find(10), nullptr);

    // A root that is gone: every process went.
    ProcessScanner none(proc.Root() + QStringLiteral("/missing"));
    EXPECT_FALSE(none.Scan());
    EXPECT_EQ(none.Count(), 0);
}

// Another user's program is not this user's game, whatever its name: the scan used to read every
// user's processes.
TEST(ProcessScan, OnlyTheOwnersProcessesAreRead) {
    test::FakeProc proc;
    proc.Start(500, "mygame", {"/usr/games/mygame"});
    proc.Start(501, "AC2-Win64-Shipp", {"Z:\\AC2-Win64-Shipping.exe"});
    const unsigned me = ::getuid();
    // The tree's processes are another user's for a scanner of user me + 1.
    ProcessScanner other(proc.Root(), me + 1);
    EXPECT_FALSE(other.Scan());
    EXPECT_EQ(other.Count(), 0);
    EXPECT_EQ(other.NamesRead(), 0u) << "another user's files are not read";
    EXPECT_TRUE(profiles::RunningPrograms(proc.Root(), me + 1).isEmpty());
    ProcessScanner mine(proc.Root(), me);
    EXPECT_TRUE(mine.Scan());
    EXPECT_EQ(mine.Count(), 2);
    EXPECT_EQ(ProcessScanner(proc.Root()).Owner(), me);
}

TEST(ProcessScan, TheListToChooseFromHasEachProgramOnceWithoutKernelThreads) {
    test::FakeProc proc;
    proc.Start(1, "kthreadd");  // no command line
    proc.Start(2, "AC2-Win64-Shipp", {"Z:\\AC2-Win64-Shipping.exe"});
    proc.Start(3, "bash", {"bash"});
    proc.Start(4, "bash", {"-bash"});
    proc.Start(5, "Xorg", {"/usr/lib/Xorg"});
    EXPECT_EQ(profiles::RunningPrograms(proc.Root()), (QStringList{"AC2-Win64-Shipping.exe", "bash", "Xorg"}));
}

}  // namespace
}  // namespace dravo
