#pragma once
// TOskelConfig: the program's key/value settings store. Reads and writes booleans, integers,
// strings, floating-point numbers, dates and times and byte blobs by section and key, over an INI
// text file (the default) or the platform's registry-like key store.
//
// The backend opens lazily on the first operation and reopens after any location property
// changes. Reads are answered from memory and never touch the disk. In INI mode with
// AutoUpdateIniFile (the default) every change is written to disk at once, whole and atomically;
// a write that changes nothing leaves the disk alone.
//
// INI file format, value escapes and name rules: ini_document.h (and docs/settings-file.md).
// Encodings: ini_file.h. Registry mapping: registry_store.h.
//
// Errors: writers raise ConfigWriteError when the file or key cannot be written (the in-memory
// value stays changed; the file on disk stays as it was) and ConfigNameError for a section or key
// name that cannot be stored safely (nothing changes). Readers never raise: a missing or
// unconvertible value gives the default.
//
// A settings file that is not read (a pipe, a device, a folder, a file far too large, one that
// cannot be read: ini_file.h) leaves the store on its defaults, and that file is never written
// while the store uses it. This is said once: by TakeFileProblem() when the owner asks at
// start-up, else by the ConfigWriteError of the first write. Later writes change the values in
// memory only; UpdateIniFile() always raises.
#include "settings/config_types.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QVariant>

#include <memory>
#include <optional>

class QIODevice;

namespace dravo {

class TIniFile;
class TRegistryStore;

class TOskelConfig : public QObject {
    Q_OBJECT

public:
    explicit TOskelConfig(QObject* AOwner = nullptr);
    // Without AutoUpdateIniFile, unsaved INI changes are written first (failures are logged).
    ~TOskelConfig() override;

    // Location properties. Assigning the current value does nothing; another value is stored and
    // the backend is rebuilt before the next operation. Once prepared, Path() is the resolved
    // file path (INI) or key path (registry). A rebuild resolves from the value last assigned to
    // Path, not from the previous backend's resolved location (an INI file path is no registry
    // key, and a resolved folder must not be nested into a special folder again).
    QString Path() const { return FPath; }
    void SetPath(const QString& Value);
    TConfigPathType PathType() const { return FPathType; }
    void SetPathType(TConfigPathType Value);
    TConfigRegKey RegKey() const { return FRegKey; }
    void SetRegKey(TConfigRegKey Value);
    TConfigRegAccess RegAccess() const { return FRegAccess; }
    void SetRegAccess(TConfigRegAccess Value);
    TConfigSpecialFolder SpecialFolder() const { return FSpecialFolder; }
    void SetSpecialFolder(TConfigSpecialFolder Value);
    TConfigFileEncoding FileEncoding() const { return FFileEncoding; }
    void SetFileEncoding(TConfigFileEncoding Value);
    // A plain flag: changing it does not rebuild the backend.
    bool AutoUpdateIniFile() const { return FAutoUpdateIniFile; }
    void SetAutoUpdateIniFile(bool Value) { FAutoUpdateIniFile = Value; }

    bool SectionExists(const QString& Section);  // false for a section without keys
    bool ValueExists(const QString& Section, const QString& Name);

    bool ReadBool(const QString& Section, const QString& Name, bool Default);
    int ReadInteger(const QString& Section, const QString& Name, int Default);
    QString ReadString(const QString& Section, const QString& Name, const QString& Default);
    double ReadFloat(const QString& Section, const QString& Name, double Default);
    QDate ReadDate(const QString& Section, const QString& Name, const QDate& Default);
    QDateTime ReadDateTime(const QString& Section, const QString& Name, const QDateTime& Default);
    QTime ReadTime(const QString& Section, const QString& Name, const QTime& Default);
    // Writes the decoded bytes at the device's position, seeks back to the first of them and
    // returns their number (0 when the key is missing).
    int ReadBinaryStream(const QString& Section, const QString& Name, QIODevice& Value);
    // The same bytes as an array (empty when the key is missing).
    QByteArray ReadBinary(const QString& Section, const QString& Name);

    void WriteBool(const QString& Section, const QString& Name, bool Value);
    void WriteInteger(const QString& Section, const QString& Name, int Value);
    void WriteString(const QString& Section, const QString& Name, const QString& Value);
    void WriteFloat(const QString& Section, const QString& Name, double Value);
    void WriteDate(const QString& Section, const QString& Name, const QDate& Value);
    void WriteDateTime(const QString& Section, const QString& Name, const QDateTime& Value);
    void WriteTime(const QString& Section, const QString& Name, const QTime& Value);
    // Stores the bytes from the device's position to its end.
    void WriteBinaryStream(const QString& Section, const QString& Name, QIODevice& Value);
    void WriteBinary(const QString& Section, const QString& Name, const QByteArray& Value);

    void ReadSection(const QString& Section, QStringList& Strings);        // key names
    void ReadSections(QStringList& Strings);                               // section names
    void ReadSectionValues(const QString& Section, QStringList& Strings);  // "key=value" lines
    void EraseSection(const QString& Section);
    void DeleteKey(const QString& Section, const QString& Name);

    // INI mode: writes the whole document now (registry mode: nothing).
    void UpdateIniFile();

    // The first call after the settings file was found unreadable (see above) answers what to
    // tell the user, in one sentence or two; every other call, and any call for a file that was
    // read or does not exist yet, answers an empty text.
    QString TakeFileProblem();

    // The platform's well-known folder followed by subPath, with a trailing "/"; missing folders
    // are created. Empty for sfNone or a folder that is not available.
    static QString SpecialFolderPath(TConfigSpecialFolder Folder, const QString& SubPath);
    // The program file the default location derives from. Tests point it elsewhere; an empty
    // value restores the running program's path.
    static void SetExecutablePathOverride(const QString& Path);
    static QString ExecutablePath();

private:
    template <typename T>
    void ChangeLocation(T& field, const T& value);
    void PrepareStorage();
    QString ResolveIniPath() const;
    QString ResolveRegistryPath() const;
    // The stored text of a value in either backend, or nullopt when missing.
    std::optional<QString> ReadText(const QString& Section, const QString& Name);
    void WriteText(const QString& Section, const QString& Name, const QString& Text);
    // Stores IniText in INI mode, RegValue (typed) in registry mode.
    void Store(const QString& Section, const QString& Name, const QString& IniText, const QVariant& RegValue);
    void SaveIfDirty();

    QString FPath;            // as assigned, then the resolved location once prepared
    QString FConfiguredPath;  // as assigned: each (re)build resolves from this
    TConfigPathType FPathType = ptIniFile;
    TConfigRegKey FRegKey = hkeyCurrentUser;
    TConfigRegAccess FRegAccess{keyAllAccess};
    TConfigSpecialFolder FSpecialFolder = sfNone;
    TConfigFileEncoding FFileEncoding = feDefault;
    bool FRefreshStorage = true;
    bool FAutoUpdateIniFile = true;
    bool FFileProblemTold = false;  // the user knows that the settings file is left alone
    std::unique_ptr<TIniFile> FIni;
    std::unique_ptr<TRegistryStore> FReg;
};

}  // namespace dravo
