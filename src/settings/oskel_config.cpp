/*
 * TOskelConfig sends every public operation through PrepareStorage, which builds the backend when
 * FRefreshStorage is set: a TIniFile in INI mode or a TRegistryStore otherwise, and never both.
 * Readers fetch the stored text through ReadText and parse it with the config_values helpers,
 * falling back to the caller's default. Writers go through Store, which gives the INI document
 * formatted text and the registry a typed value. INI changes mark the file dirty, and SaveIfDirty
 * writes it when AutoUpdateIniFile is on. FFileProblemTold is shared by TakeFileProblem and
 * SaveIfDirty, so an unreadable file is reported once.
 */
#include "settings/oskel_config.h"

#include "settings/config_values.h"
#include "settings/ini_file.h"
#include "settings/registry_store.h"

#include <QIODevice>
#include <QtDebug>

namespace dravo {

TOskelConfig::TOskelConfig(QObject* AOwner) : QObject(AOwner) {}

// Only without AutoUpdateIniFile can the document still hold unsaved changes here. A destructor
// must not throw, so a failed Save is only logged; a file with a Problem makes Save throw, so it
// is logged and left untouched.
TOskelConfig::~TOskelConfig() {
    if (!FAutoUpdateIniFile && FIni && FIni->Dirty()) {
        try {
            FIni->Save(FFileEncoding);
        } catch (const std::exception& e) {
            qWarning("%s", e.what());
        }
    }
}

// An equal value leaves FRefreshStorage alone, so the current backend and any unsaved INI changes
// survive; a different value makes the next operation rebuild the backend.
template <typename T>
void TOskelConfig::ChangeLocation(T& field, const T& value) {
    if (field == value) return;
    field = value;
    FRefreshStorage = true;
}

// The check is against FPath, which holds the resolved location once prepared. Reassigning the
// short value given earlier therefore differs from FPath and causes a rebuild, which resolves to
// the same place. FConfiguredPath is set first because the rebuild resolves from it.
void TOskelConfig::SetPath(const QString& Value) {
    if (FPath == Value) return;
    FConfiguredPath = Value;
    ChangeLocation(FPath, Value);
}
void TOskelConfig::SetPathType(TConfigPathType Value) { ChangeLocation(FPathType, Value); }
void TOskelConfig::SetRegKey(TConfigRegKey Value) { ChangeLocation(FRegKey, Value); }
void TOskelConfig::SetRegAccess(TConfigRegAccess Value) { ChangeLocation(FRegAccess, Value); }
void TOskelConfig::SetSpecialFolder(TConfigSpecialFolder Value) { ChangeLocation(FSpecialFolder, Value); }
void TOskelConfig::SetFileEncoding(TConfigFileEncoding Value) { ChangeLocation(FFileEncoding, Value); }

// FFileProblemTold is cleared because the new file may have a problem of its own that has not been
// reported yet. Both pointers are reset so that exactly one backend exists afterwards, which the
// FIni ? … : FReg dispatch below relies on.
void TOskelConfig::PrepareStorage() {
    if (!FRefreshStorage) return;
    // Whatever the old document held unwritten is dropped (with AutoUpdateIniFile there is none).
    FIni.reset();
    FReg.reset();
    FFileProblemTold = false;
    QString location;
    if (FPathType == ptIniFile) {
        location = ResolveIniPath();
        FIni = std::make_unique<TIniFile>(location, FFileEncoding);
    } else {
        location = ResolveRegistryPath();
        FReg = std::make_unique<TRegistryStore>(FRegKey, location, RegAccessMask(FRegAccess));
    }
    FPath = location;
    FRefreshStorage = false;
}

// For a file that was not read, the first dirty write still reaches Save, which throws a
// ConfigWriteError carrying the Problem text. Because the flag is set before that throw, later
// writes return here silently. For a readable file a failed Save leaves the document dirty, so the
// next change tries again.
void TOskelConfig::SaveIfDirty() {
    if (!FAutoUpdateIniFile || !FIni || !FIni->Dirty()) return;
    if (!FIni->Problem().isEmpty()) {
        // The file is left alone for as long as the store uses it; the user hears it once.
        if (FFileProblemTold) return;
        FFileProblemTold = true;
    }
    FIni->Save(FFileEncoding);
}

// Calls PrepareStorage so that the problem of the current location is known even before the first
// read. In registry mode FIni is null and the answer is empty.
QString TOskelConfig::TakeFileProblem() {
    PrepareStorage();
    if (!FIni || FIni->Problem().isEmpty() || FFileProblemTold) return {};
    FFileProblemTold = true;
    return QStringLiteral("The settings file \"%1\" was not read: %2. The program runs with the default settings "
                          "and leaves that file as it is; settings changed now are not saved.")
        .arg(FIni->FileName(), FIni->Problem());
}

// Unlike SaveIfDirty, this saves even a clean document and is not held back by FFileProblemTold,
// so a file with a Problem throws on every call.
void TOskelConfig::UpdateIniFile() {
    PrepareStorage();
    if (FIni) FIni->Save(FFileEncoding);
}

// --- existence and lists -----------------------------------------------------------------------

bool TOskelConfig::SectionExists(const QString& Section) {
    PrepareStorage();
    return FIni ? FIni->Document().SectionExists(Section) : FReg->SectionExists(Section);
}

bool TOskelConfig::ValueExists(const QString& Section, const QString& Name) {
    PrepareStorage();
    return FIni ? FIni->Document().ValueExists(Section, Name) : FReg->ValueExists(Section, Name);
}

void TOskelConfig::ReadSection(const QString& Section, QStringList& Strings) {
    PrepareStorage();
    Strings = FIni ? FIni->Document().KeyNames(Section) : FReg->KeyNames(Section);
}

void TOskelConfig::ReadSections(QStringList& Strings) {
    PrepareStorage();
    Strings = FIni ? FIni->Document().SectionNames() : FReg->SectionNames();
}

void TOskelConfig::ReadSectionValues(const QString& Section, QStringList& Strings) {
    PrepareStorage();
    Strings = FIni ? FIni->Document().KeyValueLines(Section) : FReg->SectionValueLines(Section);
}

// The registry store writes and flushes by itself. The INI document is marked dirty only when
// EraseSection reports a change, so erasing a missing section writes nothing.
void TOskelConfig::EraseSection(const QString& Section) {
    PrepareStorage();
    if (FReg) {
        FReg->EraseSection(Section);
        return;
    }
    if (FIni->Document().EraseSection(Section)) FIni->MarkDirty();
    SaveIfDirty();
}

void TOskelConfig::DeleteKey(const QString& Section, const QString& Name) {
    PrepareStorage();
    if (FReg) {
        FReg->DeleteKey(Section, Name);
        return;
    }
    if (FIni->Document().DeleteKey(Section, Name)) FIni->MarkDirty();
    SaveIfDirty();
}

// --- readers -------------------------------------------------------------------------------------

std::optional<QString> TOskelConfig::ReadText(const QString& Section, const QString& Name) {
    PrepareStorage();
    if (FIni) {
        const QString* value = FIni->Document().Value(Section, Name);
        return value ? std::optional<QString>(*value) : std::nullopt;
    }
    // Registry values: strings as they are, integers as decimal text, anything else is missing.
    const QVariant value = FReg->Value(Section, Name);
    // A Bool becomes "1" or "0", the same text WriteBool stores in INI mode. A missing key gives
    // an invalid QVariant, which falls to the default case and reads as missing.
    switch (value.typeId()) {
        case QMetaType::QString:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong: return value.toString();
        case QMetaType::Bool: return QString::number(value.toBool() ? 1 : 0);
        default: return std::nullopt;
    }
}

// Any nonzero integer reads as true, so "2" gives true. A missing or unparsable value gives
// Default, which is turned into 1 or 0 and back.
bool TOskelConfig::ReadBool(const QString& Section, const QString& Name, bool Default) {
    return ReadInteger(Section, Name, Default ? 1 : 0) != 0;
}

// A missing key and unparsable text both give Default.
int TOskelConfig::ReadInteger(const QString& Section, const QString& Name, int Default) {
    const auto text = ReadText(Section, Name);
    return text ? ParseConfigInteger(*text).value_or(Default) : Default;
}

QString TOskelConfig::ReadString(const QString& Section, const QString& Name, const QString& Default) {
    return ReadText(Section, Name).value_or(Default);
}

double TOskelConfig::ReadFloat(const QString& Section, const QString& Name, double Default) {
    const auto text = ReadText(Section, Name);
    return text ? ParseConfigFloat(*text).value_or(Default) : Default;
}

QDate TOskelConfig::ReadDate(const QString& Section, const QString& Name, const QDate& Default) {
    const auto text = ReadText(Section, Name);
    return text ? ParseConfigDate(*text).value_or(Default) : Default;
}

QDateTime TOskelConfig::ReadDateTime(const QString& Section, const QString& Name, const QDateTime& Default) {
    const auto text = ReadText(Section, Name);
    return text ? ParseConfigDateTime(*text).value_or(Default) : Default;
}

QTime TOskelConfig::ReadTime(const QString& Section, const QString& Name, const QTime& Default) {
    const auto text = ReadText(Section, Name);
    return text ? ParseConfigTime(*text).value_or(Default) : Default;
}

// A native byte array is returned as it is. A string, which is how some native stores keep it, is
// decoded as hex, as in INI mode. Any other type gives an empty array.
QByteArray TOskelConfig::ReadBinary(const QString& Section, const QString& Name) {
    PrepareStorage();
    if (FReg) {
        const QVariant value = FReg->Value(Section, Name);
        if (value.typeId() == QMetaType::QByteArray) return value.toByteArray();
        return value.typeId() == QMetaType::QString ? ConfigHexToBytes(value.toString()) : QByteArray();
    }
    const QString* text = FIni->Document().Value(Section, Name);
    return text ? ConfigHexToBytes(*text) : QByteArray();
}

// Seeking back to the start lets the caller read the bytes right away. A failed write returns -1,
// which is reported as 0.
int TOskelConfig::ReadBinaryStream(const QString& Section, const QString& Name, QIODevice& Value) {
    const QByteArray bytes = ReadBinary(Section, Name);
    if (bytes.isEmpty()) return 0;
    const qint64 start = Value.pos();
    const qint64 written = Value.write(bytes);
    Value.seek(start);
    return written < 0 ? 0 : static_cast<int>(written);
}

// --- writers -------------------------------------------------------------------------------------

void TOskelConfig::WriteText(const QString& Section, const QString& Name, const QString& Text) {
    Store(Section, Name, Text, Text);
}

// Keeping IniText and RegValue separate lets the registry keep native types (integers, byte
// arrays) while the INI file gets text. Registry writes are not governed by AutoUpdateIniFile.
void TOskelConfig::Store(const QString& Section, const QString& Name, const QString& IniText, const QVariant& RegValue) {
    PrepareStorage();
    if (FReg) {
        FReg->SetValue(Section, Name, RegValue);
        return;
    }
    if (FIni->Document().SetValue(Section, Name, IniText)) FIni->MarkDirty();
    SaveIfDirty();
}

// Stored as the integer 1 or 0, so ReadBool reads it back through ReadInteger in both backends.
void TOskelConfig::WriteBool(const QString& Section, const QString& Name, bool Value) {
    WriteInteger(Section, Name, Value ? 1 : 0);
}

void TOskelConfig::WriteInteger(const QString& Section, const QString& Name, int Value) {
    Store(Section, Name, QString::number(Value), Value);
}

void TOskelConfig::WriteString(const QString& Section, const QString& Name, const QString& Value) {
    Store(Section, Name, Value, Value);
}

// Floats, dates and times are formatted to text for both backends. In registry mode they are read
// back through ReadText's string case.
void TOskelConfig::WriteFloat(const QString& Section, const QString& Name, double Value) {
    WriteText(Section, Name, FormatConfigFloat(Value));
}

void TOskelConfig::WriteDate(const QString& Section, const QString& Name, const QDate& Value) {
    WriteText(Section, Name, FormatConfigDate(Value));
}

void TOskelConfig::WriteDateTime(const QString& Section, const QString& Name, const QDateTime& Value) {
    WriteText(Section, Name, FormatConfigDateTime(Value));
}

void TOskelConfig::WriteTime(const QString& Section, const QString& Name, const QTime& Value) {
    WriteText(Section, Name, FormatConfigTime(Value));
}

// The registry receives the raw bytes; the INI document receives their hex text.
void TOskelConfig::WriteBinary(const QString& Section, const QString& Name, const QByteArray& Value) {
    Store(Section, Name, BytesToConfigHex(Value), Value);
}

// readAll leaves the device at its end.
void TOskelConfig::WriteBinaryStream(const QString& Section, const QString& Name, QIODevice& Value) {
    WriteBinary(Section, Name, Value.readAll());
}

}  // namespace dravo
