#include "profiles/custom_profiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <filesystem>
#include <system_error>

#include "wheelbase/record_json.h"

#ifdef Q_OS_UNIX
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

std::optional<QString> SaveCustomProfileFiles(const QString& root, int n, const ProfileRecords& records) {
    const QString folder = CustomProfileFolder(root, n);
    if (!QDir().mkpath(folder)) return QStringLiteral("Cannot make the folder %1").arg(QDir::toNativeSeparators(folder));
    struct Part {
        QString path;
        std::string text;
        bool hadOld = false;
        bool placed = false;
    };
    const QDir dir(folder);
    Part parts[] = {{dir.filePath(kWheelBaseFile), ToJsonLine(records.wheelBase)},
                    {dir.filePath(kUserEffectsFile), ToJsonLine(records.userEffect)}};
    const auto fresh = [](const Part& p) { return FsPath(p.path + QStringLiteral(".new")); };
    const auto old = [](const Part& p) { return FsPath(p.path + QStringLiteral(".old")); };
    std::error_code ignored;
    // Whatever failed: the previous files go back in place and the new ones away.
    const auto undo = [&] {
        for (Part& p : parts) {
            if (p.placed) fs::remove(FsPath(p.path), ignored);
            if (p.hadOld) fs::rename(old(p), FsPath(p.path), ignored);
            fs::remove(fresh(p), ignored);
        }
    };

    // 1. Both new files, complete, beside the old ones.
    for (Part& p : parts) {
        if (auto error = WriteWhole(p.path + QStringLiteral(".new"), p.text)) {
            undo();
            return error;
        }
    }
    // 2. The old files aside, 3. the new ones in their place.
    for (Part& p : parts) {
        if (!QFileInfo::exists(p.path)) continue;
        std::error_code ec;
        fs::rename(FsPath(p.path), old(p), ec);
        if (ec) {
            undo();
            return QStringLiteral("Cannot replace %1: %2").arg(QDir::toNativeSeparators(p.path), Reason(ec));
        }
        p.hadOld = true;
    }
    for (Part& p : parts) {
        std::error_code ec;
        fs::rename(fresh(p), FsPath(p.path), ec);
        if (ec) {
            undo();
            return QStringLiteral("Cannot replace %1: %2").arg(QDir::toNativeSeparators(p.path), Reason(ec));
        }
        p.placed = true;
    }
    // 4. The old files are no longer needed.
    for (Part& p : parts)
        if (p.hadOld) fs::remove(old(p), ignored);
    return std::nullopt;
}

std::optional<TWheelBaseConfig> WheelBaseConfigFromFileBytes(const QByteArray& bytes) {
    return WheelBaseConfigFromJson(FileText(bytes));
}

std::optional<TUserEffectConfig> UserEffectConfigFromFileBytes(const QByteArray& bytes) {
    return UserEffectConfigFromJson(FileText(bytes));
}

ReadResult ReadCustomProfileFiles(const QString& root, int n) {
    const QDir dir(CustomProfileFolder(root, n));
    QFile wheel(dir.filePath(kWheelBaseFile));
    QFile effects(dir.filePath(kUserEffectsFile));
    if (!wheel.open(QIODevice::ReadOnly) || !effects.open(QIODevice::ReadOnly))
        return {std::nullopt, QStringLiteral("Profile not found or corrupted")};
    const auto wheelBase = WheelBaseConfigFromFileBytes(wheel.readAll());
    const auto userEffect = UserEffectConfigFromFileBytes(effects.readAll());
    if (!wheelBase || !userEffect) return {std::nullopt, QStringLiteral("Marshalling error")};
    return {ProfileRecords{*wheelBase, *userEffect}, QString()};
}

QStringList RenumberCustomProfiles(const QString& root, int n, int total) {
    // The folder of profile k reads as this path followed directly by k.
    const QString base = QDir::toNativeSeparators(QDir(root).absolutePath()) + QDir::separator();
    QStringList lines;
    QDir(CustomProfileFolder(root, n)).removeRecursively();
    lines << QStringLiteral("Profile ") + base + QString::number(n) + QStringLiteral(" deleted.");
    lines << QStringLiteral("Adjusting other profiles...");
    for (int k = n + 1; k <= total - 1; ++k) {
        const QString from = CustomProfileFolder(root, k);
        if (!QFileInfo(from).isDir()) continue;
        QDir().rename(from, CustomProfileFolder(root, k - 1));
        lines << QStringLiteral("Profile ") + base + QString::number(k) + QStringLiteral(" renamed to ") + base +
                     QString::number(k - 1);
    }
    return lines;
}

}  // namespace dravo::profiles
