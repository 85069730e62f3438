#pragma once
// The in-memory INI document behind TOskelConfig: sections and keys in order of first
// appearance, looked up case-insensitively through hash maps of case-folded names.
//
// File format
//   [Section]
//   Key=Value
//   (one empty line after each section)
// - Lines are split at LF; a CR before the LF is dropped. Blank lines and lines whose first
//   character is ";" are comments; a line with blanks before its ";" is not. A line that,
//   trimmed, starts with "[" and ends with "]" opens a section named by the text between the
//   brackets. Other lines inside a section are key lines: the key is the text before the first
//   "=" (trimmed), the value everything after it, unchanged. Lines without "=" and lines before
//   the first section are ignored. So "  ;x=1" is the key ";x"; such a key (the writers refuse
//   to create one) is written back with one blank before it, so that it stays a key.
// - A section that appears twice is one section; a key that appears twice keeps its first value.
//
// Value escape form
//   A value that contains a CR or LF, or that begins with the marker "\esc:", is written as the
//   marker followed by the value with "\" written as "\\", CR as "\r" and LF as "\n". On reading,
//   only values that begin with the marker are decoded ("\\", "\r", "\n"; any other backslash is
//   kept as it is). Every other value is written and read byte for byte, so ordinary files are
//   unchanged by this rule.
//
// Name rules (checked by the writers; a name that breaks them raises ConfigNameError)
//   Section names must not contain "]", CR or LF.
//   Key names must not contain "=", CR or LF, must not begin with "[" or ";", and must not begin
//   or end with white space (loading trims keys, so such a key would not read back).
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

namespace dravo {

class TIniDocument {
public:
    static constexpr QStringView kEscapeMarker = u"\\esc:";

    // Replaces the content with the parsed text.
    void Parse(QStringView text);
    // The whole document in file form (LF line ends, values escaped).
    QString ToText() const;

    // The stored value (decoded), or nullptr when the section or key is missing.
    const QString* Value(const QString& section, const QString& key) const;
    // Sets a value, creating the section and key as needed. Returns false when the key already
    // held exactly this value (nothing changed). Throws ConfigNameError for a bad name.
    bool SetValue(const QString& section, const QString& key, const QString& value);

    // A section exists when it holds at least one key.
    bool SectionExists(const QString& section) const;
    bool ValueExists(const QString& section, const QString& key) const;
    QStringList SectionNames() const;
    QStringList KeyNames(const QString& section) const;
    // "key=value" per key, in order.
    QStringList KeyValueLines(const QString& section) const;

    // Return true when something was removed.
    bool EraseSection(const QString& section);
    bool DeleteKey(const QString& section, const QString& key);

    static QString EscapeValue(const QString& value);
    static QString UnescapeValue(QStringView stored);
    static void CheckSectionName(const QString& section);
    static void CheckKeyName(const QString& key);

private:
    struct Entry {
        QString key;
        QString value;
    };
    struct Section {
        QString name;
        std::vector<Entry> entries;
        QHash<QString, int> index;  // folded key -> position in entries
    };

    static QString Fold(const QString& name) { return name.toCaseFolded(); }
    const Section* FindSection(const QString& name) const;
    Section& AddSection(const QString& name);
    static void AddEntry(Section& s, const QString& key, const QString& value);
    void RebuildSectionIndex();

    std::vector<Section> FSections;
    QHash<QString, int> FSectionIndex;  // folded section name -> position in FSections
};

}  // namespace dravo
