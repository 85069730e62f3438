#pragma once
// Enumerations and errors of the settings store (TOskelConfig). The ordinals are fixed: they are
// what a stored choice of backend, root key, folder or encoding means.
#include <QtGlobal>

#include <initializer_list>
#include <stdexcept>
#include <string>

namespace dravo {

enum TConfigPathType : int {
    ptIniFile = 0,
    ptRegistry = 1,
};

// Root of the registry-like key store. On Windows each selects the predefined root key of the
// same meaning; elsewhere see registry_store.h for what each one maps to.
enum TConfigRegKey : int {
    hkeyClassesRoot = 0,
    hkeyCurrentUser = 1,
    hkeyLocalMachine = 2,
    hkeyUsers = 3,
    hkeyPerformanceData = 4,
    hkeyCurrentConfig = 5,
    hkeyDynData = 6,
};

enum TConfigRegAccessKey : int {
    keyQueryValue = 0,
    keySetValue = 1,
    keyCreateSubKey = 2,
    keyEnumerateSubKeys = 3,
    keyNotify = 4,
    keyCreateLink = 5,
    keyRead = 6,
    keyWrite = 7,
    keyExecute = 8,
    keyAllAccess = 9,
};

// A set of TConfigRegAccessKey: bit n stands for ordinal n (16 bits).
class TConfigRegAccess {
public:
    constexpr TConfigRegAccess() = default;
    constexpr TConfigRegAccess(std::initializer_list<TConfigRegAccessKey> keys) {
        for (TConfigRegAccessKey k : keys) FBits = static_cast<quint16>(FBits | (1u << k));
    }
    static constexpr TConfigRegAccess FromBits(quint16 bits) {
        TConfigRegAccess a;
        a.FBits = bits;
        return a;
    }
    constexpr bool Contains(TConfigRegAccessKey k) const { return (FBits >> k) & 1u; }
    constexpr quint16 Bits() const { return FBits; }
    constexpr bool operator==(const TConfigRegAccess&) const = default;

private:
    quint16 FBits = 0;
};

// The access mask requested for a set: the OR of the operating system's masks of its members
// (KEY_QUERY_VALUE = 0x0001 ... KEY_ALL_ACCESS = 0xF003F).
quint32 RegAccessMask(TConfigRegAccess access);
// True when the mask allows setting values (the store's writers need it).
inline bool RegAccessAllowsWrite(quint32 mask) { return (mask & 0x0002u) != 0; }

enum TConfigSpecialFolder : int {
    sfNone = 0,
    sfUserAppDataRoaming = 1,
    sfUserAppDataLocal = 2,
    sfUserDocuments = 3,
    sfProgramData = 4,
};

enum TConfigFileEncoding : int {
    feDefault = 0,  // 8-bit text in the system code page (a byte-order mark still wins on reading)
    feUTF8 = 1,
    feUnicode = 2,  // UTF-16 little-endian
};

// The settings could not be written to disk. The file on disk is left as it was.
class ConfigWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A section or key name that the backend cannot store without breaking its structure (see the
// name rules in ini_document.h and registry_store.h). Nothing is changed.
class ConfigNameError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

}  // namespace dravo
