#include "profiles/custom_profiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <filesystem>
#include <system_error>
#include <vector>

#include "common/regular_file.h"
#include "wheelbase/record_json.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace dravo::profiles {

namespace {

namespace fs = std::filesystem;

fs::path FsPath(const QString& path) { return fs::path(path.toStdU16String()); }

QString Reason(const std::error_code& ec) { return QString::fromLocal8Bit(ec.message().c_str()); }

// The file's text as UTF-8: a UTF-8 byte-order mark is dropped, UTF-16 (either order, by its
// mark) is converted; anything else is taken as it is.
std::string FileText(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) return bytes.mid(3).toStdString();
    const bool le = bytes.startsWith("\xFF\xFE");
    const bool be = bytes.startsWith("\xFE\xFF");
    if (le || be) {
        QStringDecoder decode(le ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
        const QString text = decode(bytes.mid(2));
        if (decode.hasError()) return {};
        return text.toStdString();
    }
    return bytes.toStdString();
}

// Writes `text` to `path` and makes sure it reached the disk before it replaces anything.
std::optional<QString> WriteWhole(const QString& path, const std::string& text) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), f.errorString());
    const qint64 n = f.write(text.data(), static_cast<qint64>(text.size()));
    if (n != static_cast<qint64>(text.size()) || !f.flush())
        return QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(path), f.errorString());
#ifdef Q_OS_UNIX
    ::fsync(f.handle());
#endif
    return std::nullopt;
}

}  // namespace

QString CustomProfileFolder(const QString& root, int n) { return QDir(root).filePath(QString::number(n)); }

namespace {

// Marks the new files of a save as complete: from the moment it exists they replace the old ones.
const QString kCompleteMarker = QStringLiteral(".new.complete");

QString NewName(const QString& path) { return path + QStringLiteral(".new"); }

#ifdef Q_OS_UNIX
// Makes the folder's entries (created, renamed) reach the disk.
void SyncFolder(const QString& folder) {
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}
#else
void SyncFolder(const QString&) {}
#endif

}  // namespace

void RecoverCustomProfileFiles(const QString& root, int n) {
    const QDir dir(CustomProfileFolder(root, n));
    const QString marker = dir.filePath(kCompleteMarker);
    std::error_code ignored;
    const bool complete = QFileInfo::exists(marker);
    for (const QString& name : {kWheelBaseFile, kUserEffectsFile}) {
        const QString path = dir.filePath(name);
        const QString fresh = NewName(path);
        const bool hasNew = QFileInfo(fresh).isFile();
        if (complete && hasNew) {
            fs::rename(FsPath(fresh), FsPath(path), ignored);  // finish the save
        } else {
            fs::remove(FsPath(fresh), ignored);  // a save that never completed
        }
        // An earlier version set the old file aside as ".old" before it put the new one in
        // place: where that was cut short the old file goes back.
        const QString old = path + QStringLiteral(".old");
        if (QFileInfo(old).isFile() && !QFileInfo::exists(path)) fs::rename(FsPath(old), FsPath(path), ignored);
        fs::remove(FsPath(old), ignored);
    }
    if (complete) {
        SyncFolder(dir.path());
        fs::remove(FsPath(marker), ignored);
    }
}

std::optional<QString> SaveCustomProfileFiles(const QString& root, int n, const ProfileRecords& records,
                                              const std::function<void(int step)>& afterStep) {
    const QString folder = CustomProfileFolder(root, n);
    if (!QDir().mkpath(folder)) return QStringLiteral("Cannot make the folder %1").arg(QDir::toNativeSeparators(folder));
    RecoverCustomProfileFiles(root, n);
    int step = 0;
    const auto stepDone = [&] {
        if (afterStep) afterStep(++step);
    };
    const QDir dir(folder);
    struct Part {
        QString path;
        std::string text;
    };
    const Part parts[] = {{dir.filePath(kWheelBaseFile), ToJsonLine(records.wheelBase)},
                          {dir.filePath(kUserEffectsFile), ToJsonLine(records.userEffect)}};
    const QString marker = dir.filePath(kCompleteMarker);
    std::error_code ignored;
    const auto discard = [&] {
        fs::remove(FsPath(marker), ignored);
        for (const Part& p : parts) fs::remove(FsPath(NewName(p.path)), ignored);
    };

    // 1. Both new files, whole and on the disk, beside the old ones.
    for (const Part& p : parts) {
        if (auto error = WriteWhole(NewName(p.path), p.text)) {
            discard();
            return error;
        }
        stepDone();
    }
    // 2. The marker: from here on the new files are the profile.
    if (auto error = WriteWhole(marker, {})) {
        discard();
        return error;
    }
    SyncFolder(folder);
    stepDone();
    // 3. Each new file replaces its old one (a rename over it, all or nothing).
    for (size_t i = 0; i < std::size(parts); ++i) {
        std::error_code ec;
        fs::rename(FsPath(NewName(parts[i].path)), FsPath(parts[i].path), ec);
        if (ec) {
            // Nothing replaced yet: the old profile stays. Otherwise the marker stays, and the
            // next read finishes the save.
            if (i == 0) discard();
            return QStringLiteral("Cannot replace %1: %2").arg(QDir::toNativeSeparators(parts[i].path), Reason(ec));
        }
        stepDone();
    }
    // 4. The save is done.
    SyncFolder(folder);
    fs::remove(FsPath(marker), ignored);
    stepDone();
    return std::nullopt;
}

std::optional<TWheelBaseConfig> WheelBaseConfigFromFileBytes(const QByteArray& bytes) {
    return WheelBaseConfigFromJson(FileText(bytes));
}

std::optional<TUserEffectConfig> UserEffectConfigFromFileBytes(const QByteArray& bytes) {
    return UserEffectConfigFromJson(FileText(bytes));
}

ReadResult ReadCustomProfileFiles(const QString& root, int n) {
    RecoverCustomProfileFiles(root, n);
    const QDir dir(CustomProfileFolder(root, n));
    // The user's own folder: a link the user put there is followed, but only to a regular file,
    // never to a pipe, a device or a folder, and never a file too large to be a profile.
    const RegularFileRead wheel = ReadRegularFile(dir.filePath(kWheelBaseFile), kMaxProfileFileBytes, Links::Follow);
    const RegularFileRead effects =
        ReadRegularFile(dir.filePath(kUserEffectsFile), kMaxProfileFileBytes, Links::Follow);
    if (!wheel.ok() || !effects.ok()) return {std::nullopt, QStringLiteral("Profile not found or corrupted")};
    const auto wheelBase = WheelBaseConfigFromFileBytes(wheel.data);
    const auto userEffect = UserEffectConfigFromFileBytes(effects.data);
    if (!wheelBase || !userEffect) return {std::nullopt, QStringLiteral("Marshalling error")};
    return {ProfileRecords{*wheelBase, *userEffect}, QString()};
}

QStringList RenumberCustomProfiles(const QString& root, int n, int total, QString* error) {
    // The folder of profile k reads as this path followed directly by k.
    const QString base = QDir::toNativeSeparators(QDir(root).absolutePath()) + QDir::separator();
    const auto shown = [](const fs::path& p) {
        return QDir::toNativeSeparators(QString::fromStdU16String(p.u16string()));
    };
    std::error_code ec;

    // All or nothing: profile n is first moved aside, then the folders above it move down one by
    // one. When a move fails, every move made is undone, so each name still finds its own
    // folder; the folder moved aside is removed only once all moves have been made.
    const fs::path aside = FsPath(QDir(root).filePath(QStringLiteral(".deleted-profile")));
    fs::remove_all(aside, ec);  // what an earlier deletion could not remove
    struct Move {
        fs::path from, to;
    };
    std::vector<Move> done;
    const auto undo = [&] {
        for (auto m = done.rbegin(); m != done.rend(); ++m) fs::rename(m->to, m->from, ec);
    };
    const auto move = [&](const fs::path& from, const fs::path& to) {
        fs::rename(from, to, ec);
        if (!ec) {
            done.push_back({from, to});
            return true;
        }
        const QString why = QStringLiteral("Cannot move %1 to %2: %3").arg(shown(from), shown(to), Reason(ec));
        undo();
        if (error) *error = why;
        return false;
    };

    const fs::path folder = FsPath(CustomProfileFolder(root, n));
    if (fs::exists(fs::symlink_status(folder, ec)) && !move(folder, aside)) return {};
    QStringList moved;
    for (int k = n + 1; k <= total - 1; ++k) {
        const QString from = CustomProfileFolder(root, k);
        if (!QFileInfo(from).isDir()) continue;
        if (!move(FsPath(from), FsPath(CustomProfileFolder(root, k - 1)))) return {};
        moved << QStringLiteral("Profile ") + base + QString::number(k) + QStringLiteral(" renamed to ") + base +
                     QString::number(k - 1);
    }
    fs::remove_all(aside, ec);
    if (error) error->clear();
    return QStringList{QStringLiteral("Profile ") + base + QString::number(n) + QStringLiteral(" deleted."),
                       QStringLiteral("Adjusting other profiles...")} +
           moved;
}

}  // namespace dravo::profiles
