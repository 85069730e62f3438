// Reading the update information and comparing versions.
#include <gtest/gtest.h>

#include "tools/update_info.h"

namespace dravo::test {
namespace {

// Sixty-four hex digits, the text form of a 32-byte SHA-256 digest; the tests compare the parsed
// `sha256` with `QByteArray::fromHex` of it, so the parser stores raw bytes, not the hex text.
const QByteArray kHashA(64, 'a');
// Ends in an uppercase digit, so the parser must accept either case of hex; it also differs from
// kHashA, which shows that each download keeps its own hash.
const QByteArray kHashB = QByteArray(63, '0') + "F";

// Keys are written here as VERSION, Url, SHA256, message and method, and all of them are found. A
// line without the leading '#' does not upset the lines after it. A value in braces runs over line
// ends, and the CR LF inside it is kept.
TEST(UpdateInfo, ReadsKeysWithoutRegardToCaseAndAMessageOverLines) {
    const UpdateInfo info = ParseUpdateInfo(
        "; the newest release\r\n"
        "#VERSION=2.1.0.3\r\n"
        "#Url=https://example.com/dl/DravoWheelConfig\r\n"
        "#SHA256=" + kHashA + "\r\n"
        "#message={Faster profile loads.\r\nShifter LED fixes.}\r\n"
        "#method=0\r\n");
    EXPECT_TRUE(info.valid);
    EXPECT_EQ(info.version, QStringLiteral("2.1.0.3"));
    // The unnumbered url and sha256 pair makes exactly one download entry.
    ASSERT_EQ(info.files.size(), 1);
    EXPECT_EQ(info.files[0].url, QUrl(QStringLiteral("https://example.com/dl/DravoWheelConfig")));
    EXPECT_EQ(info.files[0].sha256, QByteArray::fromHex(kHashA));
    EXPECT_EQ(info.message, QStringLiteral("Faster profile loads.\r\nShifter LED fixes."));
    // A method of 0 is SelfUpgrade, the same result that unknown and empty values give in the next
    // test.
    EXPECT_EQ(info.method, UpdateInfo::SelfUpgrade);
}

// Only 1 and 2 choose another way; 0, the unknown 3 and an empty value all fall back to
// SelfUpgrade.
TEST(UpdateInfo, MethodSelectsHowTheUpdateIsMade) {
    const struct {
        const char* value;
        UpdateInfo::Method method;
    } cases[] = {{"1", UpdateInfo::SetupProgram}, {"2", UpdateInfo::OpenInBrowser}, {"0", UpdateInfo::SelfUpgrade},
                 {"3", UpdateInfo::SelfUpgrade},  {"", UpdateInfo::SelfUpgrade}};
    for (const auto& c : cases) {
        // Each text carries a version line, because text without one is not taken as update
        // information at all.
        const UpdateInfo info = ParseUpdateInfo(QByteArray("#version=3\n#method=") + c.value + "\n");
        EXPECT_EQ(info.method, c.method) << c.value;
    }
}

// The numbered keys are read as url, url1, url2 and so on up to the first missing number (6 here),
// so url7 is never looked at. An entry without a hash, with a plain http address or with a hash
// that is not 64 hex digits is left out and counted instead: url2, url3 and url4 give 3.
TEST(UpdateInfo, DownloadListRunsUntilANumberIsMissingAndNeedsAHashEach) {
    const UpdateInfo info = ParseUpdateInfo(
        "#version=3\n"
        "#url=https://h/a\n#sha256=" + kHashA + "\n"
        "#url1=https://h/b\n#sha2561=" + kHashB + "\n"
        "#url2=https://h/c\n"                             // no hash: not downloaded
        "#url3=http://h/d\n#sha2563=" + kHashA + "\n"     // not https
        "#url4=https://h/e\n#sha2564=abc\n"               // a hash of the wrong length
        "#url5=https://h/f\n#sha2565=" + kHashA + "\n"
        "#url7=https://h/never\n#sha2567=" + kHashA + "\n");  // after the gap at 6
    QStringList urls;
    for (const UpdateFile& f : info.files) urls << f.url.toString();
    EXPECT_EQ(urls, (QStringList{"https://h/a", "https://h/b", "https://h/f"}));
    EXPECT_EQ(info.files[1].sha256, QByteArray::fromHex(kHashB));
    EXPECT_EQ(info.skippedFiles, 3);
    EXPECT_EQ(info.firstAddress, QUrl(QStringLiteral("https://h/a")));
}

// The tab ends the version, so "2.2\tbeta" gives "2.2"; the message, having no braces, ends at its
// line end.
TEST(UpdateInfo, AValueEndsAtTheFirstControlCharacter) {
    const UpdateInfo info = ParseUpdateInfo("#version=2.2\tbeta\n#message=one line\n");
    EXPECT_EQ(info.version, QStringLiteral("2.2"));
    EXPECT_EQ(info.message, QStringLiteral("one line"));
}

// An empty text, an HTML error page, a key without '#', and an unclosed brace with no version line
// all give `valid == false`.
TEST(UpdateInfo, TextWithoutAVersionIsNoUpdateInformation) {
    for (const char* text : {"", "<html><body>Not found</body></html>", "version=3\n", "#message={3"})
        EXPECT_FALSE(ParseUpdateInfo(text).valid) << text;
}

TEST(UpdateInfo, VersionsCompareNumberByNumber) {
    const struct {
        const char *a, *b;
        int expected;
    } cases[] = {{"2.1.0.10", "2.1.0.9", 1}, {"2.1", "2.1.0.0", 0}, {"2.1.0.2", "2.1.1", -1},
                 {"3", "2.9.9.9", 1},        {"2.x", "2.1", 2},     {"", "2.1", 2}, {"2.1.-1", "2.1", 2}};
    for (const auto& c : cases) EXPECT_EQ(CompareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
}

// An update needs a newer version (equal or older gives false) and at least one usable file. A url
// without a hash is dropped, so it leaves nothing to fetch.
TEST(UpdateInfo, AnUpdateNeedsANewerVersionAndSomethingToFetch) {
    const QByteArray file = "#url=https://h/a\n#sha256=" + kHashA + "\n";
    EXPECT_TRUE(IsUpdateAvailable(ParseUpdateInfo("#version=2.1.0.3\n" + file), "2.1.0.2"));
    EXPECT_FALSE(IsUpdateAvailable(ParseUpdateInfo("#version=2.1.0.2\n" + file), "2.1.0.2"));
    EXPECT_FALSE(IsUpdateAvailable(ParseUpdateInfo("#version=2.1.0.1\n" + file), "2.1.0.2"));
    EXPECT_FALSE(IsUpdateAvailable(ParseUpdateInfo("#version=2.1.0.3\n#url=https://h/a\n"), "2.1.0.2"));
    // A page opened in the browser is not downloaded, so it needs no hash.
    EXPECT_TRUE(IsUpdateAvailable(ParseUpdateInfo("#version=2.1.0.3\n#method=2\n#url=https://h/page\n"), "2.1.0.2"));
}

}  // namespace
}  // namespace dravo::test
