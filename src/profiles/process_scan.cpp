#include "profiles/process_scan.h"

#include <QFile>
#include <algorithm>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace dravo::profiles {

namespace {

// The kernel keeps a process's name in 16 bytes with the closing zero: a name of 15 bytes may
// have been cut.
constexpr size_t kCommMax = 15;
// What is read of a name (the kernel gives at most 16 bytes; a test's tree may give more) and
// of a command line (its first argument is all that is looked at).
constexpr size_t kNameReadMax = 256;
constexpr size_t kCommandLineReadMax = 4096;
// A folder's name and a file's below it.
constexpr size_t kPathMax = 256 + 16;

// Reads at most `max` bytes of `path` under the folder `dirFd` in one read. Never follows a link
// in the last part, never waits on a pipe, never reads more than asked.
bool ReadSmall(int dirFd, const char* path, char* buf, size_t max, size_t* len) {
    const int fd = ::openat(dirFd, path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW);
    if (fd < 0) return false;
    ssize_t n;
    do {
        n = ::read(fd, buf, max);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n < 0) return false;
    *len = static_cast<size_t>(n);
    return true;
}

// A name as text: bytes that are not UTF-8 and control characters (a line break in a name must
// not start a line of its own in a log) become U+FFFD.
QString NameText(const char* data, qsizetype len) {
    QString s = QString::fromUtf8(data, len);
    for (QChar& c : s)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f) c = QChar(QChar::ReplacementCharacter);
    return s;
}

bool EndsWithExe(const QString& name) { return name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive); }

// A name Wine's own processes carry before the Windows program's name is known: the loader
// ("wine", "wine64", "wine64-preloader" cut to "wine64-preloade"). The server never runs a program.
bool LooksLikeWine(const QString& comm) {
    if (comm == QLatin1String("wineserver")) return false;
    return comm.startsWith(QLatin1String("wine"), Qt::CaseInsensitive) ||
           comm.contains(QLatin1String("preloade"), Qt::CaseInsensitive);
}

QString CommandLineProgram(int dirFd, const char* pid, quint64* reads) {
    char path[kPathMax];
    std::snprintf(path, sizeof path, "%s/cmdline", pid);
    char buf[kCommandLineReadMax];
    size_t len = 0;
    ++*reads;
    if (!ReadSmall(dirFd, path, buf, sizeof buf, &len)) return {};
    return ProgramFromCommandLine(QByteArray::fromRawData(buf, static_cast<qsizetype>(len)));
}

// The name to know a program by, from its `comm` and the program named by its command line.
QString ProgramName(const QString& comm, bool cut, const QString& fromCommandLine) {
    if (EndsWithExe(fromCommandLine)) return fromCommandLine;
    if (cut && fromCommandLine.size() > comm.size() && fromCommandLine.startsWith(comm)) return fromCommandLine;
    return comm;
}

// Whether the process folder `name` is a folder of `owner`'s (a link is not followed).
bool OwnedBy(int dirFd, const char* name, unsigned owner) {
    struct stat st {};
    return ::fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) && st.st_uid == owner;
}

unsigned OwnerOrMe(std::optional<unsigned> owner) { return owner ? *owner : static_cast<unsigned>(::getuid()); }

bool ParsePid(const char* name, int* pid) {
    // A process folder's name is a positive number; "self", "1/../" and the like are not.
    if (name[0] < '1' || name[0] > '9') return false;
    long long value = 0;
    for (const char* p = name; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        value = value * 10 + (*p - '0');
        if (value > 0x7fffffff) return false;
    }
    *pid = static_cast<int>(value);
    return true;
}

}  // namespace

QString ProgramFromCommandLine(const QByteArray& cmdline) {
    qsizetype end = cmdline.indexOf('\0');
    QByteArray first = cmdline.left(end < 0 ? cmdline.size() : end);
    // A rewritten command line may hold a whole Windows command in its first argument: the
    // program's path ends at ".exe" followed by a blank, a quote or the end.
    for (qsizetype at = 0; (at = first.indexOf('.', at)) >= 0; ++at) {
        if (first.size() - at < 4 || qstrnicmp(first.constData() + at, ".exe", 4) != 0) continue;
        const qsizetype after = at + 4;
        if (after == first.size() || first[after] == ' ' || first[after] == '"') {
            first.truncate(after);
            break;
        }
    }
    const qsizetype slash = std::max(first.lastIndexOf('/'), first.lastIndexOf('\\'));
    return NameText(first.constData() + slash + 1, first.size() - slash - 1);
}

ProcessScanner::ProcessScanner(QString root, std::optional<unsigned> owner)
    : root_(std::move(root)), rootPath_(QFile::encodeName(root_).toStdString()), owner_(OwnerOrMe(owner)) {}

const ProcessNames* ProcessScanner::Find(int pid) const {
    const auto it = processes_.find(pid);
    return it == processes_.end() ? nullptr : &it->second.names;
}

void ProcessScanner::Clear() {
    processes_.clear();
    unnamed_.clear();
    changed_.clear();
    gone_.clear();
}

void ProcessScanner::Classify(int dirFd, const char* pid, Entry& entry) {
    ProcessNames& names = entry.names;
    names.comm = NameText(entry.comm.data(), static_cast<qsizetype>(entry.comm.size()));
    const bool cut = entry.comm.size() >= kCommMax;
    const bool wine = LooksLikeWine(names.comm);
    entry.reread = false;
    if (!cut && !wine) {
        names.program = names.comm;
        return;
    }
    const QString fromCommandLine = CommandLineProgram(dirFd, pid, &commandLinesRead_);
    names.program = ProgramName(names.comm, cut, fromCommandLine);
    // Wine names its process after the Windows program and rewrites the command line around the
    // same moment: until the command line names an .exe, it is looked at again at every scan.
    entry.reread = wine && !EndsWithExe(names.program);
}

bool ProcessScanner::DueForRecheck(int pid, quint32 since) const {
    return scan_ - since < kYoungScans || static_cast<quint32>(pid) % kRecheckEvery == scan_ % kRecheckEvery;
}

bool ProcessScanner::ReadName(int dirFd, const char* pid, char* name, size_t* len) {
    char path[kPathMax];
    std::snprintf(path, sizeof path, "%s/comm", pid);
    ++namesRead_;
    // A name always holds its line break, so nothing at all is no name either (an empty pipe).
    if (!ReadSmall(dirFd, path, name, kNameReadMax, len) || *len == 0) return false;
    if (name[*len - 1] == '\n') --*len;
    return true;
}

void ProcessScanner::Look(int dirFd, const char* pidText, int pid) {
    char name[kNameReadMax];
    size_t len = 0;
    if (const auto known = processes_.find(pid); known != processes_.end()) {
        Entry& entry = known->second;
        entry.seen = scan_;
        if (!entry.reread && !DueForRecheck(pid, entry.since)) return;
        // Gone since the listing, or another user's now (it ran a program of another user's):
        // it goes, and is looked at again as a process not ours to read.
        if (!OwnedBy(dirFd, pidText, owner_) || !ReadName(dirFd, pidText, name, &len)) {
            entry.seen = 0;
            return;
        }
        if (entry.comm.size() != len || std::memcmp(entry.comm.data(), name, len) != 0) {
            // Another program in the same process (an exec), or the program renamed itself.
            entry.comm.assign(name, len);
            Classify(dirFd, pidText, entry);
            changed_.push_back(pid);
        } else if (entry.reread) {
            const QString before = entry.names.program;
            Classify(dirFd, pidText, entry);
            if (entry.names.program != before) changed_.push_back(pid);
        }
        return;
    }
    const auto unnamed = unnamed_.find(pid);
    if (unnamed != unnamed_.end()) {
        unnamed->second.seen = scan_;
        if (!DueForRecheck(pid, unnamed->second.since)) return;
    }
    if (!OwnedBy(dirFd, pidText, owner_) || !ReadName(dirFd, pidText, name, &len)) {
        // Another user's, not ours to read, or gone since the listing: tried again on the same
        // schedule as a name is, and forgotten once the process is not listed.
        if (unnamed == unnamed_.end()) unnamed_.emplace(pid, Unnamed{scan_, scan_});
        return;
    }
    if (unnamed != unnamed_.end()) unnamed_.erase(unnamed);
    Entry& entry = processes_[pid];
    entry.comm.assign(name, len);
    entry.seen = entry.since = scan_;
    Classify(dirFd, pidText, entry);
    changed_.push_back(pid);
}

bool ProcessScanner::Scan() {
    ++scan_;
    changed_.clear();
    gone_.clear();
    // Listing the folder is all a look costs for most processes: a name is read for a process
    // that is new, young (launchers exec the game within seconds), Wine's own until it names its
    // program, and for every other one in turn, once in kRecheckEvery looks.
    if (DIR* dir = ::opendir(rootPath_.c_str())) {
        const int dirFd = ::dirfd(dir);
        while (const dirent* de = ::readdir(dir)) {
            int pid = 0;
            if (!ParsePid(de->d_name, &pid)) continue;
            if (de->d_type != DT_DIR && de->d_type != DT_UNKNOWN) continue;
            Look(dirFd, de->d_name, pid);
        }
        ::closedir(dir);
    }
    for (auto it = processes_.begin(); it != processes_.end();) {
        if (it->second.seen == scan_) {
            ++it;
            continue;
        }
        gone_.push_back(it->first);
        it = processes_.erase(it);
    }
    std::erase_if(unnamed_, [this](const auto& u) { return u.second.seen != scan_; });
    return !changed_.empty() || !gone_.empty();
}

QStringList RunningPrograms(const QString& root, std::optional<unsigned> owner) {
    QStringList out;
    DIR* dir = ::opendir(QFile::encodeName(root).constData());
    if (!dir) return out;
    const int dirFd = ::dirfd(dir);
    const unsigned me = OwnerOrMe(owner);
    char path[kPathMax];
    char name[kNameReadMax];
    char cmdline[kCommandLineReadMax];
    while (const dirent* de = ::readdir(dir)) {
        int pid = 0;
        if (!ParsePid(de->d_name, &pid)) continue;
        if (!OwnedBy(dirFd, de->d_name, me)) continue;
        size_t nameLen = 0, cmdLen = 0;
        std::snprintf(path, sizeof path, "%s/comm", de->d_name);
        if (!ReadSmall(dirFd, path, name, sizeof name, &nameLen) || nameLen == 0) continue;
        if (nameLen > 0 && name[nameLen - 1] == '\n') --nameLen;
        std::snprintf(path, sizeof path, "%s/cmdline", de->d_name);
        // A kernel thread (and a process that has ended but not been collected) has no command line.
        if (!ReadSmall(dirFd, path, cmdline, sizeof cmdline, &cmdLen) || cmdLen == 0) continue;
        const QString comm = NameText(name, static_cast<qsizetype>(nameLen));
        const QString program =
            ProgramName(comm, nameLen >= kCommMax,
                        ProgramFromCommandLine(QByteArray::fromRawData(cmdline, static_cast<qsizetype>(cmdLen))));
        if (!program.isEmpty()) out << program;
    }
    ::closedir(dir);
    std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    });
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace dravo::profiles
