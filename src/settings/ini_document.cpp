/*
 * Parses, holds and writes INI text. Each Section keeps its entries in a vector in order of first
 * appearance plus a hash from case-folded key to vector position, and FSectionIndex maps folded
 * section names to positions in FSections. Any change has to keep those hashes in step with the
 * vectors: additions append and record the new position, while erasures rebuild the hash because
 * every later position shifts. Values are held decoded, and the escape form is applied only in
 * ToText and Parse. Both setters check names first and throw ConfigNameError before anything
 * changes.
 */
#include "settings/ini_document.h"

#include "settings/config_types.h"

namespace dravo {

namespace {

bool ContainsLineBreak(const QString& s) {
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

std::string Quoted(const QString& s) { return "\"" + s.toStdString() + "\""; }

}  // namespace

void TIniDocument::Parse(QStringView text) {
    FSections.clear();
    FSectionIndex.clear();
    // Stays -1 until the first section header, so key lines before any section are dropped.
    int current = -1;  // index of the open section
    qsizetype pos = 0;
    const qsizetype n = text.size();
    while (pos < n) {
        qsizetype end = text.indexOf(QLatin1Char('\n'), pos);
        if (end < 0) end = n;
        QStringView line = text.mid(pos, end - pos);
        // For a last line without LF, end is n and pos becomes n + 1, which ends the loop.
        pos = end + 1;
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);

        // The test is on the untrimmed line, so only a ";" in the first column makes a comment; "
        // ;x=1" goes on to become the key ";x".
        if (line.startsWith(QLatin1Char(';'))) continue;  // a comment starts in the first column
        const QStringView trimmed = line.trimmed();
        if (trimmed.isEmpty()) continue;
        if (trimmed.front() == QLatin1Char('[') && trimmed.back() == QLatin1Char(']')) {
            const QString name = trimmed.mid(1, trimmed.size() - 2).toString();
            const auto it = FSectionIndex.constFind(Fold(name));
            // A repeated header reopens the earlier section, and its later keys are appended
            // there.
            if (it != FSectionIndex.cend()) {
                current = it.value();
            } else {
                AddSection(name);
                current = static_cast<int>(FSections.size()) - 1;
            }
            continue;
        }
        if (current < 0) continue;
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) continue;
        // Only the key is trimmed; the value is everything after the first "=", blanks included.
        const QString key = line.left(eq).trimmed().toString();
        QString folded = Fold(key);
        Section& s = FSections[static_cast<size_t>(current)];
        if (s.index.contains(folded)) continue;  // the first value of a duplicated key wins
        s.index.insert(std::move(folded), static_cast<int>(s.entries.size()));
        s.entries.push_back(Entry{key, UnescapeValue(line.mid(eq + 1))});
    }
}

QString TIniDocument::ToText() const {
    QString out;
    for (const Section& s : FSections) {
        out += QLatin1Char('[') + s.name + QStringLiteral("]\n");
        for (const Entry& e : s.entries) {
            // A key read from an indented line may begin with ";": the blank keeps it a key.
            if (e.key.startsWith(QLatin1Char(';'))) out += QLatin1Char(' ');
            out += e.key + QLatin1Char('=') + EscapeValue(e.value) + QLatin1Char('\n');
        }
        // This blank line after each section is part of the written form, even for a section with
        // no keys.
        out += QLatin1Char('\n');
    }
    return out;
}

const TIniDocument::Section* TIniDocument::FindSection(const QString& name) const {
    const auto it = FSectionIndex.constFind(Fold(name));
    // The pointer points into FSections, so it stays valid only until that vector grows or loses
    // an element.
    return it == FSectionIndex.cend() ? nullptr : &FSections[static_cast<size_t>(it.value())];
}

TIniDocument::Section& TIniDocument::AddSection(const QString& name) {
    // The index is recorded before push_back, when size() is still the position the new section
    // will take.
    FSectionIndex.insert(Fold(name), static_cast<int>(FSections.size()));
    FSections.push_back(Section{name, {}, {}});
    return FSections.back();
}

void TIniDocument::AddEntry(Section& s, const QString& key, const QString& value) {
    s.index.insert(Fold(key), static_cast<int>(s.entries.size()));
    s.entries.push_back(Entry{key, value});
}

void TIniDocument::RebuildSectionIndex() {
    FSectionIndex.clear();
    for (size_t i = 0; i < FSections.size(); ++i) FSectionIndex.insert(Fold(FSections[i].name), static_cast<int>(i));
}

const QString* TIniDocument::Value(const QString& section, const QString& key) const {
    const Section* s = FindSection(section);
    if (!s) return nullptr;
    const auto it = s->index.constFind(Fold(key));
    return it == s->index.cend() ? nullptr : &s->entries[static_cast<size_t>(it.value())].value;
}

bool TIniDocument::SetValue(const QString& section, const QString& key, const QString& value) {
    // Both names are checked before any section is added, so a bad key does not leave an empty new
    // section behind.
    CheckSectionName(section);
    CheckKeyName(key);
    const auto sit = FSectionIndex.constFind(Fold(section));
    Section& s = sit == FSectionIndex.cend() ? AddSection(section) : FSections[static_cast<size_t>(sit.value())];
    const auto kit = s.index.constFind(Fold(key));
    if (kit == s.index.cend()) {
        AddEntry(s, key, value);
        return true;
    }
    QString& stored = s.entries[static_cast<size_t>(kit.value())].value;
    // An identical value changes nothing and answers false.
    if (stored == value) return false;
    stored = value;
    return true;
}

bool TIniDocument::SectionExists(const QString& section) const {
    const Section* s = FindSection(section);
    // A header with no keys under it counts as missing here, although SectionNames still lists it
    // and ToText writes it.
    return s && !s->entries.empty();
}

bool TIniDocument::ValueExists(const QString& section, const QString& key) const {
    return Value(section, key) != nullptr;
}

QStringList TIniDocument::SectionNames() const {
    QStringList names;
    names.reserve(static_cast<qsizetype>(FSections.size()));
    for (const Section& s : FSections) names.append(s.name);
    return names;
}

QStringList TIniDocument::KeyNames(const QString& section) const {
    QStringList names;
    if (const Section* s = FindSection(section)) {
        for (const Entry& e : s->entries) names.append(e.key);
    }
    return names;
}

QStringList TIniDocument::KeyValueLines(const QString& section) const {
    QStringList lines;
    if (const Section* s = FindSection(section)) {
        for (const Entry& e : s->entries) lines.append(e.key + QLatin1Char('=') + e.value);
    }
    return lines;
}

bool TIniDocument::EraseSection(const QString& section) {
    const auto it = FSectionIndex.constFind(Fold(section));
    if (it == FSectionIndex.cend()) return false;
    // Erasing shifts every later section down one place, so the whole name index is rebuilt rather
    // than patched.
    FSections.erase(FSections.begin() + it.value());
    RebuildSectionIndex();
    return true;
}

bool TIniDocument::DeleteKey(const QString& section, const QString& key) {
    const auto sit = FSectionIndex.constFind(Fold(section));
    if (sit == FSectionIndex.cend()) return false;
    Section& s = FSections[static_cast<size_t>(sit.value())];
    const auto kit = s.index.constFind(Fold(key));
    if (kit == s.index.cend()) return false;
    s.entries.erase(s.entries.begin() + kit.value());
    // As with sections, the later entries have moved, so the key index is rebuilt from the
    // remaining entries.
    s.index.clear();
    for (size_t i = 0; i < s.entries.size(); ++i) s.index.insert(Fold(s.entries[i].key), static_cast<int>(i));
    return true;
}

QString TIniDocument::EscapeValue(const QString& value) {
    // A value that begins with the marker is escaped even without a line break, so that it does
    // not decode on reading: "\esc:x" is written as "\esc:\\esc:x" and reads back as "\esc:x".
    if (!ContainsLineBreak(value) && !value.startsWith(kEscapeMarker)) return value;
    QString out = kEscapeMarker.toString();
    out.reserve(value.size() + out.size() + 8);
    for (QChar c : value) {
        if (c == QLatin1Char('\\')) {
            out += QStringLiteral("\\\\");
        } else if (c == QLatin1Char('\r')) {
            out += QStringLiteral("\\r");
        } else if (c == QLatin1Char('\n')) {
            out += QStringLiteral("\\n");
        } else {
            out += c;
        }
    }
    return out;
}

QString TIniDocument::UnescapeValue(QStringView stored) {
    if (!stored.startsWith(kEscapeMarker)) return stored.toString();
    const QStringView body = stored.mid(kEscapeMarker.size());
    QString out;
    out.reserve(body.size());
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        // A backslash at the very end of the body has nothing after it to form an escape and is
        // copied.
        if (c != QLatin1Char('\\') || i + 1 == body.size()) {
            out += c;
            continue;
        }
        const QChar next = body[i + 1];
        if (next == QLatin1Char('\\')) {
            out += QLatin1Char('\\');
        } else if (next == QLatin1Char('r')) {
            out += QLatin1Char('\r');
        } else if (next == QLatin1Char('n')) {
            out += QLatin1Char('\n');
        } else {
            // So "\t" in an escaped value stays the two characters backslash and t.
            out += c;  // unknown escape: keep the backslash and read the next character normally
            continue;
        }
        ++i;
    }
    return out;
}

void TIniDocument::CheckSectionName(const QString& section) {
    if (ContainsLineBreak(section) || section.contains(QLatin1Char(']'))) {
        throw ConfigNameError("Invalid settings section name " + Quoted(section) +
                              ": a section name must not contain \"]\" or a line break");
    }
}

void TIniDocument::CheckKeyName(const QString& key) {
    // Each rule keeps a written key line reading back as the same key: loading trims keys, a line
    // is cut at its first "=", a first-column ";" makes a comment, and the key "[x" with the value
    // "]" would be written as "[x=]", which reads back as a section header.
    const bool bad = ContainsLineBreak(key) || key.contains(QLatin1Char('=')) ||
                     key.startsWith(QLatin1Char('[')) || key.startsWith(QLatin1Char(';')) ||
                     (!key.isEmpty() && (key.front().isSpace() || key.back().isSpace()));
    if (bad) {
        throw ConfigNameError("Invalid settings key name " + Quoted(key) +
                              ": a key name must not contain \"=\" or a line break, begin with \"[\" "
                              "or \";\", or begin or end with a space");
    }
}

}  // namespace dravo
