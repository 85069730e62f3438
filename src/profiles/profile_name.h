#pragma once
// Profile names: what a name may be, wherever it comes from (typed, imported, read from the
// settings file).
//
// A name that enters the program (typed at Add or Rename, or read from a shared file) is cut to
// kMaxProfileNameLength and must hold something besides blanks and no control character. A
// name read from the settings file is kept as stored, whatever it holds: it is the user's, and
// rewriting the file gives it back unchanged. Where a name is printed to a terminal, its control
// characters are escaped (PrintableText).
#include <QString>
#include <QStringList>
#include <optional>

namespace dravo::profiles {

// The longest profile name, in characters; longer names are cut where they enter the program.
inline constexpr int kMaxProfileNameLength = 64;

// `name` cut to `length` characters (never between the halves of a surrogate pair); otherwise a
// name is the user's own text, kept as typed.
QString LimitProfileName(const QString& name, int length = kMaxProfileNameLength);

// A character a name may not hold: a control character (C0, DEL, C1), a line or paragraph
// separator, or a bidirectional embedding, override or isolate (which turn the text after it
// around, on a terminal the rest of the line).
bool IsNameControl(char32_t c);

// Why `name` cannot be a profile's name ("A profile name ..."), or nothing when it can be.
std::optional<QString> ProfileNameProblem(const QString& name);

struct TypedName {
    QString name;   // the name cut to the limit
    QString error;  // why it cannot be a name; empty when it can
};
// A name as typed or imported: cut to the limit, then checked.
TypedName NameFromInput(const QString& typed);

// `name`, or where the list already holds it (compared without regard to case) the first of
// "name (2)", "name (3)", ... that it does not, cut so as to stay within the limit.
QString UniqueProfileName(const QString& name, const QStringList& taken);

// `text` as it may reach a terminal: each character IsNameControl refuses written as an escape
// ("\x1b", "\n", "\u202e"), everything else as it is.
QString PrintableText(const QString& text);

}  // namespace dravo::profiles
