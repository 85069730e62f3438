// The INI document: parsing rules, the written form, order keeping, escapes and name rules.
#include "settings/config_types.h"
#include "settings/ini_document.h"
#include "settings_test_support.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

namespace dravo {
namespace {

using test::S;

// Tests TIniDocument, a case-insensitive INI model. Parse turns text into sections and keys, and
// Value, KeyNames and SectionNames query the result. SetValue, DeleteKey and EraseSection edit it,
// and ToText writes it back, with EscapeValue encoding values that would otherwise break a line.
// Parameterised suites push text cases through Parse and then a lookup. Round-trip tests parse
// ToText's output into a second document to prove the written form reads back the same. Name tests
// expect SetValue to throw ConfigNameError and leave the text as it was for names the format
// cannot hold.
struct ParseCase {
    const char* name;
    const char* text;
    const char* section;
    const char* key;
    std::optional<const char*> expected;  // nullopt: the key is missing
};

// No shared state: each case builds its own document from its ParseCase.
class IniParse : public ::testing::TestWithParam<ParseCase> {};

// Parses the case text into a fresh document and asks Value for the case's section and key; a null
// pointer from Value means the key is missing.
TEST_P(IniParse, FindsValue) {
    const ParseCase& c = GetParam();
    TIniDocument doc;
    doc.Parse(QString::fromUtf8(c.text));
    const QString* value = doc.Value(QString::fromUtf8(c.section), QString::fromUtf8(c.key));
    if (!c.expected) {
        // The streamed message is only built when the check fails, that is when value is non-null,
        // so the dereference shows the unexpected value.
        EXPECT_EQ(value, nullptr) << S(*value);
    } else {
        // ASSERT ends the test here when the key is missing, so the dereference below never sees
        // null.
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(S(*value), *c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IniParse,
    ::testing::Values(
        ParseCase{"plain", "[A]\nk=v\n", "A", "k", "v"},
        ParseCase{"names_ignore_case", "[Main]\nTheme=Dark\n", "MAIN", "theme", "Dark"},
        ParseCase{"crlf_lines", "[A]\r\nk=v\r\n", "A", "k", "v"},
        ParseCase{"value_after_first_equals", "[A]\nk=a=b \n", "A", "k", "a=b "},
        ParseCase{"key_trimmed", "[A]\n  k\t=v\n", "A", "k", "v"},
        ParseCase{"empty_value", "[A]\nk=\n", "A", "k", ""},
        ParseCase{"no_final_line_end", "[A]\nk=v", "A", "k", "v"},
        ParseCase{"comment_skipped", "[A]\n;k=v\n", "A", ";k", std::nullopt},
        ParseCase{"indented_semicolon_is_a_key", "[A]\n  ;k=v\n", "A", ";k", "v"},
        ParseCase{"duplicate_key_first_wins", "[A]\nk=1\nK=2\n", "A", "k", "1"},
        ParseCase{"duplicate_section_merged", "[A]\nk=1\n[B]\nx=1\n[a]\nj=2\n", "A", "j", "2"},
        ParseCase{"line_before_any_section", "k=v\n[A]\n", "A", "k", std::nullopt},
        ParseCase{"line_without_equals", "[A]\nnoequals\n", "A", "noequals", std::nullopt},
        ParseCase{"header_with_blanks_around", "  [A]  \nk=v\n", "A", "k", "v"},
        ParseCase{"empty_section_name", "[]\nk=v\n", "", "k", "v"},
        ParseCase{"marked_value_decoded", "[A]\nk=\\esc:a\\nb\\\\c\\r\n", "A", "k", "a\nb\\c\r"},
        ParseCase{"unmarked_backslashes_kept", "[A]\nk=C:\\new\\raw\\\n", "A", "k", "C:\\new\\raw\\"},
        ParseCase{"unknown_escape_kept", "[A]\nk=\\esc:a\\tb\n", "A", "k", "a\\tb"}),
    [](const auto& info) { return std::string(info.param.name); });

// One line after a section header: a comment is skipped, any other line with "=" is a key.
struct CommentCase {
    // Placed between "[A]" and a closing "last=1" line; the test adds its line end.
    const char* line;
    const char* key;  // the key the line holds; nullptr: none
    // The value the key must hold; unused when key is nullptr.
    const char* value;
};

// gtest finds this overload for the parameter and prints the line in quotes in failure messages.
void PrintTo(const CommentCase& c, std::ostream* os) { *os << '"' << c.line << '"'; }

class IniCommentLines : public ::testing::TestWithParam<CommentCase> {};

// The "last=1" line after the tested line proves that the tested line neither swallows nor damages
// its neighbour: the key list must match exactly and in order.
TEST_P(IniCommentLines, OnlyASemicolonInTheFirstColumnMakesAComment) {
    const CommentCase& c = GetParam();
    TIniDocument doc;
    doc.Parse(QStringLiteral("[A]\n") + QString::fromUtf8(c.line) + QStringLiteral("\nlast=1\n"));
    // For example "  ;x=1" expects {";x", "last"}, while "\t" expects only {"last"}.
    const QStringList expected = c.key ? QStringList{QString::fromUtf8(c.key), "last"} : QStringList{"last"};
    EXPECT_EQ(doc.KeyNames("A"), expected);
    // A line that holds no key leaves nothing more to check.
    if (!c.key) return;
    ASSERT_NE(doc.Value("A", c.key), nullptr);
    EXPECT_EQ(S(*doc.Value("A", c.key)), c.value);

    // Written back and read again, the key is still there.
    TIniDocument reread;
    // The written form of a key such as ";x" must read back as that key, not as a comment.
    reread.Parse(doc.ToText());
    EXPECT_EQ(reread.KeyNames("A"), expected);
    ASSERT_NE(reread.Value("A", c.key), nullptr);
    EXPECT_EQ(S(*reread.Value("A", c.key)), c.value);
}

// ";x=1\r" shows that a trailing CR does not turn a comment into a key. " ;x = 2 " shows that the
// key is trimmed to ";x" but the value keeps " 2 ". "x=;1" and "x;=1" show that a semicolon
// anywhere else is an ordinary character.
INSTANTIATE_TEST_SUITE_P(Lines, IniCommentLines,
                         ::testing::Values(CommentCase{"", nullptr, nullptr},
                                           CommentCase{"   ", nullptr, nullptr},
                                           CommentCase{"\t", nullptr, nullptr},
                                           CommentCase{";x=1", nullptr, nullptr},
                                           CommentCase{";", nullptr, nullptr},
                                           CommentCase{"; a comment with = inside", nullptr, nullptr},
                                           CommentCase{";x=1\r", nullptr, nullptr},
                                           CommentCase{"  ;x=1", ";x", "1"},
                                           CommentCase{"\t;x=1", ";x", "1"},
                                           CommentCase{" ;x = 2 ", ";x", " 2 "},
                                           CommentCase{"  ;", nullptr, nullptr},  // no "=": ignored
                                           CommentCase{"x=;1", "x", ";1"},
                                           CommentCase{"x;=1", "x;", "1"}));

TEST(IniDocument, WritesSectionsAndKeysInOrderOfFirstAppearance) {
    TIniDocument doc;
    doc.Parse(u"[A]\nx=1\ny=2\n\n[B]\nz=3\n");
    EXPECT_TRUE(doc.SetValue("A", "new", "n"));   // new key: last line of its section
    EXPECT_TRUE(doc.SetValue("a", "X", "9"));     // existing key: same place, stored spelling kept
    EXPECT_TRUE(doc.SetValue("C", "k", "v"));     // new section: end of the file
    EXPECT_FALSE(doc.SetValue("b", "Z", "3"));    // same value: nothing changes
    // The blank line from the input is not kept as such: each section in this output, the last
    // included, is followed by one empty line.
    EXPECT_EQ(S(doc.ToText()), "[A]\nx=9\ny=2\nnew=n\n\n[B]\nz=3\n\n[C]\nk=v\n\n");
    EXPECT_EQ(doc.SectionNames(), QStringList({"A", "B", "C"}));
    // KeyValueLines matches the section ignoring case and gives "key=value" in stored order with
    // the stored spelling, so "x", not "X".
    EXPECT_EQ(doc.KeyValueLines("a"), QStringList({"x=9", "y=2", "new=n"}));
}

// A header with no keys still appears in SectionNames, but SectionExists reports false. Removing a
// section's last key makes it behave the same way.
TEST(IniDocument, SectionWithoutKeysDoesNotExist) {
    TIniDocument doc;
    doc.Parse(u"[Empty]\n[Full]\nk=1\n");
    EXPECT_FALSE(doc.SectionExists("Empty"));
    EXPECT_TRUE(doc.SectionExists("full"));
    // "K" matches the stored "k" ignoring case; true means a key was removed.
    EXPECT_TRUE(doc.DeleteKey("Full", "K"));
    EXPECT_FALSE(doc.SectionExists("Full"));
    EXPECT_EQ(doc.SectionNames(), QStringList({"Empty", "Full"}));  // the headers stay
}

// After a removal, the entries that came after it must still be found under their own names.
TEST(IniDocument, LookupsStayRightAfterRemovals) {
    TIniDocument doc;
    doc.Parse(u"[A]\na=1\n[B]\nb1=1\nb2=2\nb3=3\n[C]\nc=3\n");
    EXPECT_TRUE(doc.EraseSection("b"));
    // The section is already gone, so nothing is erased and the result is false.
    EXPECT_FALSE(doc.EraseSection("B"));
    ASSERT_NE(doc.Value("C", "c"), nullptr);
    EXPECT_EQ(S(*doc.Value("C", "c")), "3");
    // A section created again after being erased goes to the end, giving the order A, C, B.
    EXPECT_TRUE(doc.SetValue("B", "again", "1"));
    EXPECT_EQ(doc.SectionNames(), QStringList({"A", "C", "B"}));

    // Parse on a used document replaces its content: "again" from the earlier B does not show up
    // in KeyNames below.
    doc.Parse(u"[B]\nb1=1\nb2=2\nb3=3\n");
    EXPECT_TRUE(doc.DeleteKey("B", "B2"));
    EXPECT_FALSE(doc.DeleteKey("B", "b2"));
    ASSERT_NE(doc.Value("B", "b3"), nullptr);
    EXPECT_EQ(S(*doc.Value("B", "b3")), "3");
    EXPECT_EQ(doc.KeyNames("B"), QStringList({"b1", "b3"}));
}

// Every value reads back unchanged from the written file, and none can add a key or section.
class IniValueRoundTrip : public ::testing::TestWithParam<const char*> {};

// The value goes through SetValue and ToText. "after" is written behind it, so a value whose line
// break or fake header ended its line early would move "after" or add a key or section.
TEST_P(IniValueRoundTrip, ReadsBackAsTheSameSingleKey) {
    const QString value = QString::fromUtf8(GetParam());
    TIniDocument doc;
    doc.SetValue("S", "k", value);
    doc.SetValue("S", "after", "2");
    TIniDocument reread;
    reread.Parse(doc.ToText());
    ASSERT_NE(reread.Value("S", "k"), nullptr);
    EXPECT_EQ(S(*reread.Value("S", "k")), S(value));
    EXPECT_EQ(reread.SectionNames(), QStringList({"S"}));
    EXPECT_EQ(reread.KeyNames("S"), QStringList({"k", "after"}));
}

// The cases cover line breaks in every form, a fake header, and values that begin with "\esc:" and
// so must be marked themselves. They also cover values starting with ";" or "[", which are
// harmless after "k=" because only the start of a line counts.
INSTANTIATE_TEST_SUITE_P(Values, IniValueRoundTrip,
                         ::testing::Values("", "plain", " spaced ", "a=b", "a\nb", "a\r\nb", "\r", "ends\n",
                                           "\n[Evil]\nk=x\n", "x\r[Evil]\rk=y", "\\esc:looks marked",
                                           "\\esc:", "back\\slash\nand break", "C:\\new\\raw\\", "\\n no break",
                                           ";not a comment", "[not a section]", "Grüße ✓"));

// EscapeValue leaves values without line breaks or a leading mark as they are, so backslashes such
// as "C:\new" stay readable in the file.
TEST(IniDocument, OrdinaryValuesAreWrittenUnchanged) {
    for (const char* v : {"plain", "C:\\new\\raw\\", "\\n no break", "a=b", "[x]", " spaced "}) {
        EXPECT_EQ(S(TIniDocument::EscapeValue(QString::fromUtf8(v))), v);
    }
    // A CR or LF makes EscapeValue add the "\esc:" prefix and turn CR, LF and backslash into \r,
    // \n and \\. So "a", CR, LF, "b", backslash, "c" becomes the prefix followed by a\r\nb\\c.
    EXPECT_EQ(S(TIniDocument::EscapeValue("a\r\nb\\c")), "\\esc:a\\r\\nb\\\\c");
    // A value that itself starts with the mark is marked, and its backslash doubled, so the reader
    // does not decode its content.
    EXPECT_EQ(S(TIniDocument::EscapeValue("\\esc:x")), "\\esc:\\\\esc:x");
}

// A section and key passed to SetValue, and whether SetValue must take them.
struct NameCase {
    const char* section;
    const char* key;
    bool accepted;
};

class IniNames : public ::testing::TestWithParam<NameCase> {};

// A refused name must throw ConfigNameError and leave ToText exactly as before. An accepted one
// must read back after a parse, with the original S/k still present.
TEST_P(IniNames, BadNamesAreRejectedGoodOnesReadBack) {
    const NameCase& c = GetParam();
    const QString section = QString::fromUtf8(c.section);
    const QString key = QString::fromUtf8(c.key);
    TIniDocument doc;
    doc.Parse(u"[S]\nk=1\n");
    const QString before = doc.ToText();
    if (!c.accepted) {
        EXPECT_THROW(doc.SetValue(section, key, "v"), ConfigNameError);
        EXPECT_EQ(S(doc.ToText()), S(before));
        return;
    }
    doc.SetValue(section, key, "v");
    TIniDocument reread;
    reread.Parse(doc.ToText());
    ASSERT_NE(reread.Value(section, key), nullptr);
    EXPECT_EQ(S(*reread.Value(section, key)), "v");
    // A section spelled "S" in any case merges with the existing one, giving one section; any
    // other name adds a second.
    EXPECT_EQ(reread.SectionNames().size(), section.compare("S", Qt::CaseInsensitive) == 0 ? 1 : 2);
    ASSERT_NE(reread.Value("S", "k"), nullptr);
}

// Refused: a section with "]" or a line break, and keys with "=", a line break, a leading "[" or
// ";", or leading or trailing blanks. Accepted: a section starting with "[", a padded or empty
// section, and keys with an inner space, "]", a trailing ";", or no characters at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniNames,
    ::testing::Values(NameCase{"a]b", "k", false}, NameCase{"a\nb", "k", false}, NameCase{"a\rb", "k", false},
                      NameCase{"S", "a=b", false}, NameCase{"S", "a\nb", false}, NameCase{"S", "a\rb", false},
                      NameCase{"S", "[x", false}, NameCase{"S", ";x", false}, NameCase{"S", " x", false},
                      NameCase{"S", "x\t", false}, NameCase{"[x", "k2", true}, NameCase{" padded ", "k2", true},
                      NameCase{"", "k2", true}, NameCase{"S", "x y", true}, NameCase{"S", "a]b", true},
                      NameCase{"S", "x;", true}, NameCase{"S", "", true}));

}  // namespace
}  // namespace dravo
