/*
 * TRegistryStore maps sections and keys onto a native QSettings store. On Windows the key path is
 * part of the QSettings location under a root hive; elsewhere each root is its own application in
 * one fixed organization, and FBase prefixes every group. Lookups walk the section path segment by
 * segment, taking an exact name first, else a case-insensitive match, and reuse the stored
 * spelling. Writes check names and the access mask, skip unchanged values and sync at once through
 * Flush, throwing ConfigWriteError on failure.
 */
#include "settings/registry_store.h"

#include <QSettings>

#include <algorithm>

namespace dravo {

namespace {

constexpr auto kHiveOrganization = "DravoWheelConfig";

// Both slash and backslash separate segments, and empty segments are dropped:
// "\\Software\\\\App\\" gives ["Software", "App"].
QStringList PathSegments(const QString& path) {
    QString p = path;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p.split(QLatin1Char('/'), Qt::SkipEmptyParts);
}

// An empty group means the top level, so no leading "/" is produced.
QString Join(const QString& group, const QString& child) {
    return group.isEmpty() ? child : group + QLatin1Char('/') + child;
}

// An exact match wins, so of two names that differ only in case the one spelled as asked is used.
// Otherwise the first case-insensitive match in list order is used.
std::optional<QString> FindName(const QStringList& names, const QString& wanted) {
    if (names.contains(wanted)) return wanted;
    for (const QString& n : names) {
        if (n.compare(wanted, Qt::CaseInsensitive) == 0) return n;
    }
    return std::nullopt;
}

bool IsInteger(const QVariant& v) {
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Bool: return true;
        default: return false;
    }
}

// The native store of some platforms keeps no types: an integer comes back as its text.
bool SameValue(const QVariant& stored, const QVariant& value) {
    if (!stored.isValid()) return false;
    if (stored.typeId() == value.typeId()) return stored == value;
    if (stored.typeId() == QMetaType::QString && IsInteger(value)) return stored.toString() == value.toString();
    return false;
}

// A backslash is allowed and splits the section into nested groups. A name made only of
// backslashes has no segments and is rejected.
void CheckSection(const QString& section) {
    if (section.isEmpty() || section.contains(QLatin1Char('/')) || PathSegments(section).isEmpty()) {
        throw ConfigNameError("Invalid settings section name \"" + section.toStdString() +
                              "\": it must not be empty or contain \"/\"");
    }
}

// A key must be a single name, so both separators are rejected.
void CheckKey(const QString& name) {
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))) {
        throw ConfigNameError("Invalid settings key name \"" + name.toStdString() +
                              "\": it must not be empty or contain \"/\" or \"\\\"");
    }
}

}  // namespace

// Each ordinal from keyQueryValue to keyAllAccess that the set contains ORs its table entry into
// the mask; an empty set gives 0.
quint32 RegAccessMask(TConfigRegAccess access) {
    // KEY_QUERY_VALUE ... KEY_ALL_ACCESS, by ordinal.
    static constexpr quint32 kMasks[] = {0x0001, 0x0002, 0x0004, 0x0008, 0x0010,
                                         0x0020, 0x20019, 0x20006, 0x20019, 0xF003F};
    quint32 mask = 0;
    for (int k = keyQueryValue; k <= keyAllAccess; ++k) {
        if (access.Contains(static_cast<TConfigRegAccessKey>(k))) mask |= kMasks[k];
    }
    return mask;
}

QString TRegistryStore::RootKeyName(TConfigRegKey root) {
    switch (root) {
        case hkeyClassesRoot: return QStringLiteral("HKEY_CLASSES_ROOT");
        case hkeyCurrentUser: return QStringLiteral("HKEY_CURRENT_USER");
        case hkeyLocalMachine: return QStringLiteral("HKEY_LOCAL_MACHINE");
        case hkeyUsers: return QStringLiteral("HKEY_USERS");
        case hkeyPerformanceData: return QStringLiteral("HKEY_PERFORMANCE_DATA");
        case hkeyCurrentConfig: return QStringLiteral("HKEY_CURRENT_CONFIG");
        case hkeyDynData: return QStringLiteral("HKEY_DYN_DATA");
    }
    return QStringLiteral("HKEY_CURRENT_USER");
}

// Roots outside the four that QSettings can reach on Windows fall back to HKEY_CURRENT_USER.
// Elsewhere hkeyLocalMachine uses the system scope and every other root uses the user scope.
TRegistryStore::TRegistryStore(TConfigRegKey root, const QString& keyPath, quint32 accessMask)
    : FAccess(accessMask) {
#ifdef Q_OS_WIN
    const bool reachable = root == hkeyClassesRoot || root == hkeyCurrentUser || root == hkeyLocalMachine || root == hkeyUsers;
    const QString rootName = RootKeyName(reachable ? root : hkeyCurrentUser);
    FSettings = std::make_unique<QSettings>(rootName + QLatin1Char('\\') + PathSegments(keyPath).join(QLatin1Char('\\')),
                                            QSettings::NativeFormat);
#else
    const auto scope = root == hkeyLocalMachine ? QSettings::SystemScope : QSettings::UserScope;
    FSettings = std::make_unique<QSettings>(QSettings::NativeFormat, scope, QLatin1String(kHiveOrganization),
                                            RootKeyName(root));
    FBase = PathSegments(keyPath).join(QLatin1Char('/'));
#endif
    // With fallbacks off, a lookup sees only this scope and application, never values from the
    // system scope or the organization-wide store.
    FSettings->setFallbacksEnabled(false);
}

TRegistryStore::~TRegistryStore() = default;

// endGroup restores the root, so every lookup starts from the top; an empty group lists the top
// level.
QStringList TRegistryStore::ChildKeys(const QString& group) const {
    FSettings->beginGroup(group);
    QStringList keys = FSettings->childKeys();
    FSettings->endGroup();
    return keys;
}

QStringList TRegistryStore::ChildGroups(const QString& group) const {
    FSettings->beginGroup(group);
    QStringList groups = FSettings->childGroups();
    FSettings->endGroup();
    return groups;
}

// Returns the full group path in the stored spelling. Any missing segment, or a section with no
// segments, gives nullopt.
std::optional<QString> TRegistryStore::ResolveSection(const QString& section) const {
    QString group = FBase;
    const QStringList segments = PathSegments(section);
    if (segments.isEmpty()) return std::nullopt;
    for (const QString& segment : segments) {
        const auto found = FindName(ChildGroups(group), segment);
        if (!found) return std::nullopt;
        group = Join(group, *found);
    }
    return group;
}

std::optional<QString> TRegistryStore::ResolveKey(const QString& group, const QString& name) const {
    const auto found = FindName(ChildKeys(group), name);
    if (!found) return std::nullopt;
    return Join(group, *found);
}

QVariant TRegistryStore::Value(const QString& section, const QString& name) const {
    const auto group = ResolveSection(section);
    if (!group) return {};
    const auto key = ResolveKey(*group, name);
    return key ? FSettings->value(*key) : QVariant();
}

void TRegistryStore::CheckWritable() const {
    if (!RegAccessAllowsWrite(FAccess)) {
        throw ConfigWriteError("Cannot write the settings key: it was opened without write access");
    }
}

// Syncing after every change makes a failure surface in the call that caused it.
void TRegistryStore::Flush() {
    FSettings->sync();
    if (FSettings->status() != QSettings::NoError) {
        throw ConfigWriteError("Cannot write the settings store \"" + FSettings->fileName().toStdString() + "\"");
    }
}

// The name and access checks come before any change, so a rejected call leaves the store
// untouched. Once a segment is missing, later ones are not searched and keep the given spelling.
// With "Window" stored, "window\\Size" gives the group FBase/Window/Size. The key is looked up
// only when the whole path existed. An unchanged value returns false without a flush.
bool TRegistryStore::SetValue(const QString& section, const QString& name, const QVariant& value) {
    CheckSection(section);
    CheckKey(name);
    CheckWritable();
    // Reuse the stored spelling of every existing part of the path.
    QString group = FBase;
    bool existing = true;
    for (const QString& segment : PathSegments(section)) {
        const auto found = existing ? FindName(ChildGroups(group), segment) : std::nullopt;
        existing = found.has_value();
        group = Join(group, found.value_or(segment));
    }
    const auto key = existing ? ResolveKey(group, name) : std::nullopt;
    if (key && SameValue(FSettings->value(*key), value)) return false;
    FSettings->setValue(key.value_or(Join(group, name)), value);
    Flush();
    return true;
}

// A group that holds only subgroups counts as absent.
bool TRegistryStore::SectionExists(const QString& section) const {
    const auto group = ResolveSection(section);
    return group && !ChildKeys(*group).isEmpty();
}

bool TRegistryStore::ValueExists(const QString& section, const QString& name) const {
    const auto group = ResolveSection(section);
    return group && ResolveKey(*group, name).has_value();
}

// Only top-level groups under FBase are listed; nested groups are not.
QStringList TRegistryStore::SectionNames() const { return ChildGroups(FBase); }

QStringList TRegistryStore::KeyNames(const QString& section) const {
    const auto group = ResolveSection(section);
    return group ? ChildKeys(*group) : QStringList();
}

QStringList TRegistryStore::SectionValueLines(const QString& section) const {
    QStringList lines;
    const auto group = ResolveSection(section);
    if (!group) return lines;
    QStringList names = ChildKeys(*group);
    // The order ignores case, and ties are broken case-sensitively, so "b", "A", "B" sort as "A",
    // "B", "b".
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    for (const QString& n : names) lines.append(FormatValueLine(n, FSettings->value(Join(*group, n))));
    return lines;
}

// Bytes are written as uppercase two-digit hex, each followed by a space: {0x0A, 0xFF} gives "0A
// FF ".
QString TRegistryStore::FormatValueLine(const QString& name, const QVariant& value) {
    if (name.isEmpty()) return QStringLiteral("Default=") + value.toString();
    const QString prefix = name + QLatin1Char('=');
    if (value.typeId() == QMetaType::QString) return prefix + value.toString();
    if (value.typeId() == QMetaType::Bool) return prefix + QString::number(value.toBool() ? 1 : 0);
    if (IsInteger(value)) return prefix + value.toString();
    if (value.typeId() == QMetaType::QByteArray) {
        QString hex;
        for (char b : value.toByteArray()) {
            hex += QStringLiteral("%1 ").arg(static_cast<uchar>(b), 2, 16, QLatin1Char('0')).toUpper();
        }
        return prefix + hex;
    }
    return prefix + QStringLiteral("Unknown Data Type");
}

// Access is checked even when the section is missing. A missing section changes nothing and skips
// the flush; otherwise remove drops the group with all its subgroups.
void TRegistryStore::EraseSection(const QString& section) {
    CheckWritable();
    const auto group = ResolveSection(section);
    if (!group) return;
    FSettings->remove(*group);
    Flush();
}

// A missing section or key is a no-op without a flush.
void TRegistryStore::DeleteKey(const QString& section, const QString& name) {
    CheckWritable();
    const auto group = ResolveSection(section);
    const auto key = group ? ResolveKey(*group, name) : std::nullopt;
    if (!key) return;
    FSettings->remove(*key);
    Flush();
}

}  // namespace dravo
