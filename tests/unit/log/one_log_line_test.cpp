// One safe line per log entry: line breaks folded, control characters escaped, in the pure
// function and in both log files.
#include "log/app_logger.h"
#include "log/rotating_daily_sink.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace dravo {
namespace {

using namespace std::string_literals;

struct LineCase {
    std::string name;
    std::string text;
    std::string line;
};

class OneLogLineCases : public ::testing::TestWithParam<LineCase> {};

TEST_P(OneLogLineCases, FoldsBreaksAndEscapesControls) {
    const LineCase& c = GetParam();
    const std::string once = OneLogLine(c.text);
    EXPECT_EQ(once, c.line);
    EXPECT_EQ(OneLogLine(once), once);  // folding twice is folding once
}

INSTANTIATE_TEST_SUITE_P(
    Table, OneLogLineCases,
    ::testing::Values(
        LineCase{"empty", "", ""},
        LineCase{"plain", "[main]Wheel connected", "[main]Wheel connected"},
        LineCase{"trailing_lf", "text\n", "text"},
        LineCase{"trailing_crlf", "text\r\n", "text"},
        LineCase{"trailing_breaks_mixed", "text\n\r\n\r", "text"},
        LineCase{"only_breaks", "\r\n\n", ""},
        LineCase{"inner_crlf", "a\r\nb", "a | b"},
        LineCase{"inner_lf", "a\nb", "a | b"},
        LineCase{"inner_cr", "a\rb", "a | b"},
        LineCase{"lf_cr_is_two_breaks", "a\n\rb", "a |  | b"},
        LineCase{"leading_break", "\nb", " | b"},
        LineCase{"break_before_trailing_blank", "a\n \n", "a |  "},
        LineCase{"esc_sequence", "Dravo \x1b[2J\x1b]0;title\x07 Base", "Dravo \\x1B[2J\\x1B]0;title\\x07 Base"},
        LineCase{"nul", "a\0b"s, "a\\x00b"},
        LineCase{"other_c0", "\x01\x08\x0b\x0c\x1f", "\\x01\\x08\\x0B\\x0C\\x1F"},
        LineCase{"del", "a\x7f" "b", "a\\x7Fb"},
        LineCase{"tab_kept", "key\tvalue", "key\tvalue"},
        LineCase{"utf8_kept", "Gr\xc3\xbc\xc3\x9f" "e \xe2\x9c\x93 \xf0\x9f\x9a\x97", "Gr\xc3\xbc\xc3\x9f" "e \xe2\x9c\x93 \xf0\x9f\x9a\x97"},
        LineCase{"escape_text_kept", "literal \\x1B and \\", "literal \\x1B and \\"},
        LineCase{"control_before_trailing_break", "a\x1b\n", "a\\x1B"},
        LineCase{"trailing_control_kept", "a\x07", "a\\x07"},
        // C1 controls (NEL, CSI) and the Unicode separators, as a device may send them.
        LineCase{"c1_nel_and_csi", "a\xc2\x85" "b\xc2\x9b" "2J", "a\\u0085b\\u009B2J"},
        LineCase{"c1_edges", "\xc2\x80\xc2\x9f\xc2\xa0", "\\u0080\\u009F\xc2\xa0"},
        LineCase{"line_and_paragraph_separators", "a\xe2\x80\xa8" "b\xe2\x80\xa9" "c", "a\\u2028b\\u2029c"},
        // Format characters reorder or hide text: bidi override, isolate and mark, zero-width
        // space, byte-order mark, a tag character; noncharacters too.
        LineCase{"bidi_override_and_bom", "a\xe2\x80\xae" "b\xef\xbb\xbf" "c", "a\\u202Eb\\uFEFFc"},
        LineCase{"isolates_and_marks", "\xe2\x81\xa6" "x\xe2\x81\xa9\xe2\x80\x8f\xd8\x9c\xe2\x80\x8b",
                 "\\u2066x\\u2069\\u200F\\u061C\\u200B"},
        LineCase{"tag_character", "a\xf3\xa0\x81\x81" "b", "a\\U000E0041b"},
        LineCase{"noncharacters", "\xef\xbf\xbf\xef\xb7\x90", "\\uFFFF\\uFDD0"},
        LineCase{"other_punctuation_kept", "\xe2\x80\xa6\xe2\x80\x94", "\xe2\x80\xa6\xe2\x80\x94"},
        LineCase{"cut_sequence_kept", "a\xc2", "a\xc2"}),
    [](const auto& info) { return info.param.name; });

// The file's lines without their LF; a control byte anywhere else fails the test.
std::vector<std::string> SafeLines(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::string> lines;
    std::string line;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '\n') {
            lines.push_back(std::move(line));
            line.clear();
            continue;
        }
        EXPECT_FALSE((u < 0x20 && c != '\t') || u == 0x7F) << "control byte " << int(u) << " in " << text;
        line += c;
    }
    EXPECT_TRUE(line.empty()) << "unfinished last line: " << line;
    return lines;
}

// The text after the time stamp.
std::string AfterStamp(const std::string& line) { return line.substr(std::min(line.size(), std::size_t{24})); }

// A device whose product name carries terminal controls: both files get one safe line per entry.
TEST(AppLoggerLines, BothLogsWriteEveryEntryAsOneSafeLine) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    AppLogger log;
    log.app(1, "[main]early \x1b[31mred\r\nsecond");  // kept before open, written after
    ASSERT_TRUE(log.open(tmp.filePath("logs")));
    log.app(2, "[main]Wheel connected: Dravo\x1b]0;owned\x07 Base\n");
    log.debug("[deviceInfo]{\"product\":\"Dravo\x1b[2J\x7f\"}\r\nnext");
    log.close();

    const std::filesystem::path logs(tmp.filePath("logs").toStdString());
    const auto app = SafeLines(logs / "application.log");
    ASSERT_EQ(app.size(), 2u);
    EXPECT_EQ(AfterStamp(app[0]), "[INFO] [main]early \\x1B[31mred | second");
    EXPECT_EQ(AfterStamp(app[1]), "[WARN] [main]Wheel connected: Dravo\\x1B]0;owned\\x07 Base");
    const auto debug = SafeLines(logs / "debug.log");
    ASSERT_EQ(debug.size(), 1u);
    EXPECT_EQ(AfterStamp(debug[0]), "[DEBUG] [deviceInfo]{\"product\":\"Dravo\\x1B[2J\\x7F\"} | next");
}

}  // namespace
}  // namespace dravo
