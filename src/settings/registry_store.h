#pragma once
// The registry-like backend of TOskelConfig, on the platform's native settings store (QSettings,
// NativeFormat). Sections are subkeys of the store's key; keys are named values.
//
// Where the values live
//   Windows: the registry itself, key "<root>\<key path>". Classes root, current user, local
//   machine and users open their root key; performance data, current configuration and dynamic
//   data are not reachable through QSettings and use current user instead.
//   Elsewhere: the native per-user store plays the registry. Each root key is one hive file,
//   "DravoWheelConfig/<HKEY_ name>" (for example ~/.config/DravoWheelConfig/HKEY_CURRENT_USER.conf);
//   local machine lives in the system scope (/etc/xdg/...), every other root key in the user
//   scope. The key path ("\Software\Temp\<app>") is a group path inside the hive.
//
// Names compare case-insensitively (like registry names); the spelling first written is kept.
// A section may not be empty nor contain "/"; "\" inside it separates nested subkeys. A key may
// not be empty nor contain "/" or "\". Other names raise ConfigNameError.
// Access: writers, EraseSection and DeleteKey need the "set value" right in the access mask and
// raise ConfigWriteError without it.
#include "settings/config_types.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

class QSettings;

namespace dravo {

class TRegistryStore {
public:
    TRegistryStore(TConfigRegKey root, const QString& keyPath, quint32 accessMask);
    ~TRegistryStore();
    TRegistryStore(const TRegistryStore&) = delete;
    TRegistryStore& operator=(const TRegistryStore&) = delete;

    // An invalid QVariant when the section or value is missing.
    QVariant Value(const QString& section, const QString& name) const;
    // Stores the value and flushes it. Returns false when it already held this value.
    bool SetValue(const QString& section, const QString& name, const QVariant& value);

    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& name) const;
    QStringList SectionNames() const;
    QStringList KeyNames(const QString& section) const;
    // One line per value, names sorted ascending (case-insensitively): see FormatValueLine.
    QStringList SectionValueLines(const QString& section) const;

    void EraseSection(const QString& section);
    void DeleteKey(const QString& section, const QString& name);

    // "name=text" for strings, "name=number" for integers, "name=01 AB " for raw bytes (each
    // byte two upper-case hex digits and a space), "Default=text" for the unnamed value and
    // "name=Unknown Data Type" for anything else.
    static QString FormatValueLine(const QString& name, const QVariant& value);
    // "HKEY_CURRENT_USER" and so on.
    static QString RootKeyName(TConfigRegKey root);

private:
    std::optional<QString> ResolveSection(const QString& section) const;
    std::optional<QString> ResolveKey(const QString& group, const QString& name) const;
    QStringList ChildKeys(const QString& group) const;
    QStringList ChildGroups(const QString& group) const;
    void CheckWritable() const;
    void Flush();

    std::unique_ptr<QSettings> FSettings;
    QString FBase;  // group of the key path inside FSettings ("" when FSettings is the key)
    quint32 FAccess;
};

}  // namespace dravo
