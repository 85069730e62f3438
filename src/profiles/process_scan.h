#pragma once
// The programs running on this computer, as the process folder tells them (/proc; tests give a
// tree of their own): each process's name, and for a program run through Wine or Proton the
// name of its Windows .exe.
//
// A scan is cheap enough to repeat every few seconds: it lists the root's numeric folders, and
// reads a process's `comm` (its name, a few bytes the kernel answers without touching the
// process's memory) only when the process is new, young (a launcher execs the game in the same
// process within seconds), Wine's own loader still waiting for its program's name, or its turn
// has come (every process once in kRecheckEvery scans, which finds a late exec). The command
// line is read only when the name may hide another one (the kernel cuts names at 15 bytes, and
// a Wine process may carry its loader's name), and only when the name is new or changed; a
// process that went is forgotten. Processes that vanish between the listing and the read,
// files that cannot be read and bytes that are no text are skipped or replaced quietly.
//
// Only the processes of one user count (the one running the program): another user's program
// is not this user's game, whatever its name.
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace dravo::profiles {

struct ProcessNames {
    // The name as the kernel keeps it (at most 15 bytes); control characters and bytes that are
    // not UTF-8 show as U+FFFD.
    QString comm;
    // The name to know the program by: the .exe's base name for a Windows program, the whole
    // base name of the program file where `comm` was cut, else `comm`.
    QString program;
};

class ProcessScanner {
public:
    // A process's name is read at each of its first kYoungScans scans, and after that once in
    // kRecheckEvery scans.
    static constexpr quint32 kYoungScans = 5;
    static constexpr quint32 kRecheckEvery = 16;

    // `owner`: the user whose processes are read (none: the one running the program).
    explicit ProcessScanner(QString root = QStringLiteral("/proc"), std::optional<unsigned> owner = std::nullopt);
    ProcessScanner(const ProcessScanner&) = delete;
    ProcessScanner& operator=(const ProcessScanner&) = delete;

    const QString& Root() const { return root_; }
    unsigned Owner() const { return owner_; }

    // Reads the processes now. Answers whether any process came, went or changed its name since
    // the last scan; Changed() and Gone() then say which.
    bool Scan();
    const std::vector<int>& Changed() const { return changed_; }
    const std::vector<int>& Gone() const { return gone_; }

    // The names of process `pid` as of the last scan (nothing when it was not there).
    const ProcessNames* Find(int pid) const;
    template <typename F>
    void ForEach(F&& f) const {
        for (const auto& [pid, entry] : processes_) f(pid, entry.names);
    }
    int Count() const { return static_cast<int>(processes_.size()); }
    // Forgets every process (the next scan reads them all again).
    void Clear();

    // How many names and command lines the scans have read (a measure of the work done).
    quint64 NamesRead() const { return namesRead_; }
    quint64 CommandLinesRead() const { return commandLinesRead_; }

private:
    struct Entry {
        std::string comm;  // the bytes read, without the line break
        ProcessNames names;
        quint32 seen = 0;     // the last scan that listed it
        quint32 since = 0;    // the scan that first read its name
        bool reread = false;  // the name and command line are read again at each scan (see Classify)
    };
    // A process whose name could not be read (yet).
    struct Unnamed {
        quint32 since = 0;
        quint32 seen = 0;
    };
    void Look(int dirFd, const char* pidText, int pid);
    bool DueForRecheck(int pid, quint32 since) const;
    bool ReadName(int dirFd, const char* pid, char* name, size_t* len);
    void Classify(int dirFd, const char* pid, Entry& entry);

    QString root_;
    std::string rootPath_;
    unsigned owner_ = 0;
    std::unordered_map<int, Entry> processes_;
    std::unordered_map<int, Unnamed> unnamed_;
    std::vector<int> changed_;
    std::vector<int> gone_;
    quint32 scan_ = 0;
    quint64 namesRead_ = 0;
    quint64 commandLinesRead_ = 0;
};

// The programs that run as this user, by the name they are known by (ProcessNames::program),
// each once, sorted without regard to case; kernel threads and other users' processes are left
// out. For a list to choose from, not for repeated use: it reads every command line.
QStringList RunningPrograms(const QString& root = QStringLiteral("/proc"),
                            std::optional<unsigned> owner = std::nullopt);

// The program name in the first argument of a command line: its base name after the last '/' or
// '\', and for a Windows path only up to its ".exe" (a rewritten command line may carry the
// arguments in the same string). Empty for an empty command line.
QString ProgramFromCommandLine(const QByteArray& cmdline);

}  // namespace dravo::profiles
