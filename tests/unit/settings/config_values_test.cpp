// Text forms of stored values: integers, hex blobs, and locale-dependent numbers, dates, times.
#include "settings/config_values.h"
#include "settings_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace dravo {
namespace {

using test::S;

// An expected value of nullopt means the text is refused.
struct IntCase {
    const char* text;
    std::optional<int> expected;
};

class ConfigInteger : public ::testing::TestWithParam<IntCase> {};

TEST_P(ConfigInteger, Parses) {
    EXPECT_EQ(ParseConfigInteger(QString::fromUtf8(GetParam().text)), GetParam().expected) << GetParam().text;
}

// The cases show the parsing rules. Surrounding spaces are trimmed, and 0x or 0X reads hex in
// either letter case. Hex is read as 32-bit unsigned and kept as its bits, so 0xFFFFFFFF is -1 and
// 0x100000000 is refused. Decimal must fit an int, so 2147483648 is refused. Trailing letters, a
// sign after 0x and fractions are all refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConfigInteger,
    ::testing::Values(IntCase{"0x1F", 31}, IntCase{"0X1f", 31}, IntCase{"2", 2}, IntCase{"-5", -5}, IntCase{" 7 ", 7},
                      IntCase{"00", 0}, IntCase{"0x", std::nullopt}, IntCase{"0xG1", std::nullopt},
                      IntCase{"0x-1", std::nullopt}, IntCase{"0xFFFFFFFF", -1},
                      IntCase{"0x100000000", std::nullopt}, IntCase{"2147483647", std::numeric_limits<int>::max()},
                      IntCase{"-2147483648", std::numeric_limits<int>::min()}, IntCase{"2147483648", std::nullopt},
                      IntCase{"abc", std::nullopt}, IntCase{"", std::nullopt}, IntCase{"12abc", std::nullopt},
                      IntCase{"1.5", std::nullopt}));

TEST(ConfigHex, TwoUpperCaseDigitsPerByte) {
    // Each byte becomes two upper-case digits, and an empty array gives an empty string.
    EXPECT_EQ(S(BytesToConfigHex(QByteArray("\x01\xAB\x00\xff", 4))), "01AB00FF");
    EXPECT_EQ(S(BytesToConfigHex(QByteArray())), "");
}

TEST(ConfigHex, DecodesUntilTheFirstBadPair) {
    const struct {
        const char* text;
        QByteArray bytes;
    } cases[] = {
        {"01AB00", QByteArray("\x01\xAB\x00", 3)},
        {"01ab", QByteArray("\x01\xAB", 2)},
        {"01A", QByteArray("\x01", 1)},
        {"01ZZ02", QByteArray("\x01", 1)},
        {"zz", QByteArray()},
        {"", QByteArray()},
    };
    // Decoding stops at the first odd or invalid pair and keeps the bytes before it: "01A" gives
    // one byte, and the 02 after ZZ is dropped. Lower-case digits are read too.
    for (const auto& c : cases) EXPECT_EQ(ConfigHexToBytes(QString::fromLatin1(c.text)), c.bytes) << c.text;
}

// Includes the machine's own locale, so results also depend on where the tests run.
const QLocale kLocales[] = {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates),
                            QLocale(QLocale::German, QLocale::Germany), QLocale::system()};

TEST(ConfigFloat, RoundTripsExactlyInEveryLocale) {
    for (const QLocale& l : kLocales) {
        for (double v : {0.1, -2.5, 1e300, 1234567.25, 1.0 / 3.0, 0.0}) {
            const QString text = FormatConfigFloat(v, l);
            // Equality is exact, so the formatted text must keep enough digits for 1/3 and 1e300
            // to read back as the same double.
            EXPECT_EQ(ParseConfigFloat(text, l), v) << S(l.name()) << " " << S(text);
        }
    }
}

TEST(ConfigFloat, UsesTheLocaleDecimalSeparatorWithoutGrouping) {
    // German uses a decimal comma and no thousands grouping.
    EXPECT_EQ(S(FormatConfigFloat(1234567.5, QLocale(QLocale::German, QLocale::Germany))), "1234567,5");
    EXPECT_EQ(S(FormatConfigFloat(1234567.5, QLocale::c())), "1234567.5");
    EXPECT_EQ(ParseConfigFloat(u"abc", QLocale::c()), std::nullopt);
    EXPECT_EQ(ParseConfigFloat(u"", QLocale::c()), std::nullopt);
}

TEST(ConfigDate, FourDigitYearsSoDatesReadBackInTheirCentury) {
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(S(FormatConfigDate(QDate(2025, 1, 2), us)), "1/2/2025");
    for (const QLocale& l : kLocales) {
        // Dates in 1999 and 2071 must read back in their own century, which is why the year is
        // written with four digits in every locale.
        for (QDate d : {QDate(2025, 1, 2), QDate(1999, 12, 31), QDate(2071, 6, 15)}) {
            EXPECT_EQ(ParseConfigDate(FormatConfigDate(d, l), l), d) << S(l.name()) << " " << S(d.toString());
        }
    }
    EXPECT_EQ(ParseConfigDate(u"not a date", us), std::nullopt);
}

TEST(ConfigTime, LongTimeWithoutZoneRoundTrips) {
    // The C locale gives 24-hour, zero-padded hours, minutes and seconds.
    EXPECT_EQ(S(FormatConfigTime(QTime(13, 4, 5), QLocale::c())), "13:04:05");
    for (const QLocale& l : kLocales) {
        const QTime t(13, 4, 5);
        EXPECT_EQ(ParseConfigTime(FormatConfigTime(t, l), l), t) << S(l.name());
    }
    EXPECT_EQ(ParseConfigTime(u"25:99", QLocale::c()), std::nullopt);
}

TEST(ConfigDateTime, RoundTripsAndAcceptsADateAlone) {
    for (const QLocale& l : kLocales) {
        const QDateTime dt(QDate(2030, 3, 4), QTime(5, 6, 7));
        EXPECT_EQ(ParseConfigDateTime(FormatConfigDateTime(dt, l), l), dt) << S(l.name());
        // A date alone is accepted and reads as midnight on that date.
        EXPECT_EQ(ParseConfigDateTime(FormatConfigDate(dt.date(), l), l), QDateTime(dt.date(), QTime(0, 0)));
    }
    EXPECT_EQ(ParseConfigDateTime(u"junk", QLocale::c()), std::nullopt);
}

}  // namespace
}  // namespace dravo
