// A profile shared as one file: written and read back equal, and every bad file refused with
// words that say what is wrong.
#include <gtest/gtest.h>

#include <functional>

#include "profiles/profile_name.h"
#include "profiles/profile_share.h"

namespace dravo::profiles {
namespace {

// Builds the profile every test starts from. The name holds double quotes and a non-ASCII dash, so
// an export that must stay printable ASCII has to escape both. A few wheel base and user effect
// fields differ from their defaults, so a round trip that dropped any of them would fail the
// equality checks.
SharedProfile Sample() {
    SharedProfile p;
    p.name = QStringLiteral("GT3 \"wet\" – Spa");
    p.records.wheelBase.qFactor = 0.7071f;
    p.records.wheelBase.peakGain = 2.5f;
    // 540 lies inside the 180 to 1080 range the import takes. The export's exact text
    // "steeringAngle":540 is also what BadFilesAreRefusedWithAReason searches for to swap in
    // 70000.
    p.records.wheelBase.steeringAngle = 540;
    p.records.userEffect.enableFriction = false;
    return p;
}

// An export must import back equal to the sample. The same bytes must also import when a UTF-8
// byte-order mark is put in front of them.
TEST(ProfileShare, AnExportedProfileImportsEqualAndIsPlainAsciiOnOneLine) {
    const QByteArray file = ExportProfile(Sample());
    // Requiring every byte to be from 0x20 to 0x7e rules out newline, tab and every other control
    // character, so the file is one line. A byte of 0x80 or more fails whether char is signed (it
    // reads as negative) or unsigned (it is not below 0x7f).
    for (char c : file) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << int(c);
    const ImportResult read = ImportProfile(file);
    // ASSERT and not EXPECT, because the next line dereferences read.profile.
    ASSERT_TRUE(read.profile) << read.error.toStdString();
    EXPECT_EQ(*read.profile, Sample());
    // Only acceptance is checked here. Equality with the sample is already covered by the import
    // without the mark.
    EXPECT_TRUE(ImportProfile("\xEF\xBB\xBF" + file).profile);  // a byte-order mark is fine
}

// Each case damages a copy of a good export. ImportProfile must refuse it, and its error must
// contain the given phrase as a substring, so the rest of the message may be worded freely.
TEST(ProfileShare, BadFilesAreRefusedWithAReason) {
    const QByteArray good = ExportProfile(Sample());
    // QByteArray::replace changes every occurrence of from. If from is not found, the copy stays
    // good and imports, which fails the case. So each pattern must match the export's exact
    // compact text, such as "version":1 with no space after the colon.
    const auto replaced = [&](const char* from, const char* to) {
        QByteArray b = good;
        b.replace(from, to);
        return b;
    };
    // Empty text, an array and a file cut five bytes short all count as not a JSON object. Version
    // 2 is refused as newer. Removing "version":1 together with its comma keeps the JSON valid
    // while the member is gone. Renaming "name" or "usereffects" removes a required member.
    // steeringAngle 70000 and eGain "loud" are refused inside their own record. kShareMaxBytes + 1
    // spaces are refused for size. Eight nested arrays put next to eGain are refused for depth,
    // though the rest of the file is valid.
    const std::pair<QByteArray, const char*> cases[] = {
        {"", "not a JSON object"},
        {"[1,2]", "not a JSON object"},
        {good.left(good.size() - 5), "not a JSON object"},
        {replaced("DravoWheelConfig profile", "something else"), "not a DravoWheelConfig profile"},
        {replaced("\"version\":1", "\"version\":2"), "newer version"},
        {replaced("\"version\":1,", ""), "no version"},
        {replaced("\"name\":", "\"title\":"), "no name"},
        {replaced("\"usereffects\":", "\"effects\":"), "lacks"},
        {replaced("\"steeringAngle\":540", "\"steeringAngle\":70000"), "wheel base settings"},
        {replaced("\"eGain\":10000", "\"eGain\":\"loud\""), "user effect settings"},
        {QByteArray(kShareMaxBytes + 1, ' '), "too large"},
        {replaced("\"eGain\":10000", "\"eGain\":10000,\"zz\":[[[[[[[[1]]]]]]]]"), "nested too deeply"},
    };
    // The reason is streamed on failure, so a failing case is named in the output.
    for (const auto& [bytes, reason] : cases) {
        const ImportResult read = ImportProfile(bytes);
        EXPECT_FALSE(read.profile) << reason;
        // QLatin1String wraps the plain C string so that QString::contains can search the error
        // for it.
        EXPECT_TRUE(read.error.contains(QLatin1String(reason))) << read.error.toStdString() << " / " << reason;
    }
}

// A record the program cannot take is refused with the field, the value found and the values
// the field may have, so the user can mend the file.
TEST(ProfileShare, ARefusedSettingIsNamedWithItsValueAndRange) {
    // Here the whole error text must match. The field name, the value as found and the allowed
    // range are therefore all fixed by the test.
    const QByteArray good = ExportProfile(Sample());
    // to is a QByteArray so that a case can build its replacement at run time, as the
    // 100-character string below does.
    const auto replaced = [&](const char* from, const QByteArray& to) {
        QByteArray b = good;
        b.replace(from, to);
        return b;
    };
    // Two cases insert the bad member in front of the real one and rename the real one to "was".
    // The file then holds the new value plus an extra member, which the record reader skips. The
    // value is quoted as found: a number bare, a string in quotes, an array as JSON text. 99999 is
    // over 65535, the top of a 16-bit field. The 100 x's are shown as the opening quote, 39 x's
    // and "..." with no closing quote. A renamed steeringAngle gives the "lack" message instead.
    const std::pair<QByteArray, QString> cases[] = {
        {replaced("\"maxForce\":", "\"maxForce\":99999,\"was\":"),
         R"(In the profile's wheel base settings, "maxForce" is 99999, but it must be a whole number from 0 to 65535.)"},
        {replaced("\"eGain\":10000", "\"eGain\":\"loud\""),
         R"(In the profile's user effect settings, "eGain" is "loud", but it must be a whole number from 0 to 65535.)"},
        {replaced("\"enableSpring\":", "\"enableSpring\":[1],\"was\":"),
         R"(In the profile's user effect settings, "enableSpring" is [1], but it must be true or false.)"},
        {replaced("\"eGain\":10000", "\"eGain\":\"" + QByteArray(100, 'x') + "\""),
         QStringLiteral(
             R"(In the profile's user effect settings, "eGain" is "%1..., but it must be a whole number from 0 to 65535.)")
             .arg(QString(39, QLatin1Char('x')))},
        {replaced("\"steeringAngle\":", "\"angle\":"), R"(The profile's wheel base settings lack "steeringAngle".)"},
    };
    // Exact equality, so any change of wording, quoting or punctuation breaks these cases.
    for (const auto& [bytes, message] : cases) {
        const ImportResult read = ImportProfile(bytes);
        EXPECT_FALSE(read.profile) << message.toStdString();
        EXPECT_EQ(read.error, message);
    }
}

// "steeringAngle": 5000 imported without a word and the page then showed 1080: a value the
// Base page cannot show is refused as dravoctl refuses it, and every value it can show is taken.
TEST(ProfileShare, AValueOutsideThePagesRangeIsRefusedInDravoctlsWords) {
    // change edits one field of the records before export. An empty refusal means the file must
    // import with its records unchanged; otherwise the error must equal the refusal exactly. Every
    // value here fits a 0 to 65535 field, so only the range check on import can refuse it.
    struct Case {
        std::function<void(ProfileRecords&)> change;
        QString refusal;  // empty: imported as it is
    };
    // Gains are kept in hundredths of a percent. totalForceGain 12000 is reported as 120 percent
    // and damperGain 30000 as 300 percent. eGain and maxForce are reported with two decimals,
    // 20000 as 200.00 and 10001 as 100.01, and their range is also given raw as 0 to 10000. The
    // user effect damperGain carries a usereffects. prefix, keeping it apart from the wheel base
    // field of the same name. The accepted cases cover both ends 180 and 1080, the filter top
    // 10000, and 3050, which is 30.5 percent.
    const Case cases[] = {
        {[](ProfileRecords& r) { r.wheelBase.steeringAngle = 5000; },
         "steeringAngle: 5000 is out of range; allowed: 180 to 1080 (degrees)."},
        {[](ProfileRecords& r) { r.wheelBase.steeringAngle = 90; },
         "steeringAngle: 90 is out of range; allowed: 180 to 1080 (degrees)."},
        {[](ProfileRecords& r) { r.wheelBase.damperFilter = 10001; },
         "damperFilter: 10001 is out of range; allowed: 0 to 10000 (Hz)."},
        {[](ProfileRecords& r) { r.wheelBase.totalForceGain = 12000; },
         "totalForceGain: 12000 (120 percent) is out of range; allowed: 0 to 100 (percent)."},
        {[](ProfileRecords& r) { r.userEffect.damperGain = 30000; },
         "usereffects.damperGain: 30000 (300 percent) is out of range; allowed: 0 to 100 (percent)."},
        {[](ProfileRecords& r) { r.userEffect.eGain = 20000; },
         "eGain: 20000 (200.00 percent) is out of range; allowed: 0.00 to 100.00 (percent, in steps of 0.01), or "
         "the wheel base's own value 0 to 10000 with \"raw\" after it (10000raw is 100.00 %)."},
        {[](ProfileRecords& r) { r.wheelBase.maxForce = 10001; },
         "maxForce: 10001 (100.01 percent) is out of range; allowed: 0.00 to 100.00 (percent, in steps of 0.01), or "
         "the wheel base's own value 0 to 10000 with \"raw\" after it (10000raw is 100.00 %)."},
        // The ends of each range, a gain between whole percents, and the floats and Booleans
        // the page passes on as they are.
        {[](ProfileRecords& r) { r.wheelBase.steeringAngle = 180; }, {}},
        {[](ProfileRecords& r) { r.wheelBase.steeringAngle = 1080; }, {}},
        {[](ProfileRecords& r) { r.wheelBase.overAllFilter = 10000; }, {}},
        {[](ProfileRecords& r) { r.wheelBase.totalForceGain = 3050; }, {}},
        {[](ProfileRecords& r) { r.wheelBase.qFactor = 5000000.0f; }, {}},
        {[](ProfileRecords& r) { r.wheelBase.enableTelemetryFfb = true; }, {}},
    };
    // Each case starts from a fresh Sample, so changes from earlier cases never build up.
    for (const Case& c : cases) {
        SharedProfile p = Sample();
        c.change(p.records);
        // Going through ExportProfile writes each value exactly as an export would. Only the
        // import's range check can then make the difference.
        const ImportResult read = ImportProfile(ExportProfile(p));
        if (c.refusal.isEmpty()) {
            ASSERT_TRUE(read.profile) << read.error.toStdString();
            // Only the records are compared; the name is the sample's and is left unchanged.
            EXPECT_EQ(read.profile->records, p.records);
        } else {
            EXPECT_FALSE(read.profile) << c.refusal.toStdString();
            EXPECT_EQ(read.error, c.refusal);
        }
    }
}

// A shared file's name reached the terminal and the log raw: one that is blank or holds a control
// character is refused, the file named as the reason.
TEST(ProfileShare, ANameThatIsBlankOrHoldsAControlCharacterIsRefused) {
    // Refused names: a null string, spaces and a tab, and a lone no-break space, which count as
    // blank. Also refused: strings holding ESC and BEL, a newline, a tab, the C1 control U+009B,
    // the line separator U+2028 and the bidirectional override U+202E.
    const QString refused[] = {
        QString(),
        QStringLiteral(" \t "),
        QStringLiteral("\u00a0"),
        QStringLiteral("GT3\x1b]0;owned\x07\x1b[2J"),
        QStringLiteral("two\nlines"),
        QStringLiteral("tab\there"),
        QStringLiteral("c1\u009b2J"),
        QStringLiteral("line\u2028break"),
        QStringLiteral("\u202eevil"),
    };
    // Each name goes out through a real export, so the refusal comes from the import's name check.
    // Every refusal must begin with the import's own words followed by the name rule's sentence.
    for (const QString& name : refused) {
        SharedProfile p = Sample();
        p.name = name;
        const ImportResult read = ImportProfile(ExportProfile(p));
        // Printed on failure so the rejected name that got through is shown.
        EXPECT_FALSE(read.profile) << name.toStdString();
        EXPECT_TRUE(read.error.startsWith(QStringLiteral("The profile's name cannot be taken: A profile name cannot")))
            << read.error.toStdString();
    }
}

// A valid export with 70,000 nested arrays inside "wheelbase" overflowed the stack.
TEST(ProfileShare, DeepNestingIsRefusedBeforeItIsParsed) {
    // Each depth is added as a member "zz" at the start of the wheelbase object. 70000 levels add
    // 140000 bracket bytes. The expected reason follows the file's size: a file over
    // kShareMaxBytes must say too large, and any smaller one must say nested too deeply.
    const QByteArray good = ExportProfile(Sample());
    for (const int depth : {70000, 2000}) {
        const QByteArray deep = QByteArray("\"zz\":") + QByteArray(depth, '[') + QByteArray(depth, ']') + ",";
        QByteArray bytes = good;
        // The added member ends in a comma and sits before the object's first real member. The
        // JSON therefore stays well formed, and only its depth is at fault.
        bytes.replace("\"wheelbase\":{", "\"wheelbase\":{" + deep);
        const ImportResult read = ImportProfile(bytes);
        EXPECT_FALSE(read.profile);
        EXPECT_TRUE(read.error.contains(QLatin1String(bytes.size() > kShareMaxBytes ? "too large" : "nested too deeply")))
            << read.error.toStdString();
    }
    // Brackets inside strings are text, not nesting.
    SharedProfile named = Sample();
    // Forty '[' characters inside a string value are text. A depth check that counted them would
    // refuse a valid file, so the import must take it.
    named.name = QString(40, QLatin1Char('['));
    EXPECT_TRUE(ImportProfile(ExportProfile(named)).profile);
}

// A name of a million characters froze the window when it was logged.
TEST(ProfileShare, AnImportedNameIsCutToTheLimit) {
    // A 1000-character name ending in U+2028 and x. The import cuts the name to
    // kMaxProfileNameLength before checking it, so the line separator falls past the cut. The name
    // is taken as all n's rather than refused.
    SharedProfile p = Sample();
    p.name = QString(1000, QLatin1Char('n')) + QStringLiteral("\u2028x");
    const ImportResult read = ImportProfile(ExportProfile(p));
    ASSERT_TRUE(read.profile) << read.error.toStdString();
    EXPECT_EQ(read.profile->name, QString(kMaxProfileNameLength, QLatin1Char('n')));
    EXPECT_EQ(read.profile->records, p.records);
}

// LimitProfileName keeps at most 64 UTF-16 units. 63 a's plus a two-unit emoji make 65 units, and
// a cut at 64 would split the pair, so the whole emoji goes and 63 a's remain. 62 a's plus the
// emoji make exactly 64 and stay. The newline is kept, because cutting does not look at content.
TEST(ProfileName, IsCutWholeCharactersOnly) {
    const QString emoji = QStringLiteral("\U0001F3CE");  // two UTF-16 units
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("GT3 wet"), QStringLiteral("GT3 wet")},
        {QString(70, QLatin1Char('a')), QString(64, QLatin1Char('a'))},
        {QString(63, QLatin1Char('a')) + emoji, QString(63, QLatin1Char('a'))},  // never half a character
        {QString(62, QLatin1Char('a')) + emoji, QString(62, QLatin1Char('a')) + emoji},
        {QStringLiteral("two\nlines"), QStringLiteral("two\nlines")},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(LimitProfileName(in), out) << in.toStdString();
}

// NameFromInput cuts first and then checks. 64 a's plus a newline lose the newline to the cut and
// are taken. Spaces around a name are kept. An empty name, spaces only, DEL (0x7f) and the isolate
// U+2066 are refused, yet the name is still returned as typed.
TEST(ProfileName, ATypedNameIsCutThenChecked) {
    const struct {
        QString typed;
        QString name;
        bool taken;
    } cases[] = {
        {QStringLiteral("GT3 wet"), QStringLiteral("GT3 wet"), true},
        {QStringLiteral(" padded "), QStringLiteral(" padded "), true},  // kept as typed
        {QStringLiteral("Monza \U0001F3CE"), QStringLiteral("Monza \U0001F3CE"), true},
        {QString(64, QLatin1Char('a')) + QStringLiteral("\n"), QString(64, QLatin1Char('a')), true},
        {QString(), QString(), false},
        {QStringLiteral("   "), QStringLiteral("   "), false},
        {QStringLiteral("a\x7f"), QStringLiteral("a\x7f"), false},
        {QStringLiteral("a\u2066b"), QStringLiteral("a\u2066b"), false},
    };
    // The name is compared even for a refused input, and taken means the error is empty.
    for (const auto& c : cases) {
        const TypedName named = NameFromInput(c.typed);
        EXPECT_EQ(named.name, c.name);
        EXPECT_EQ(named.error.isEmpty(), c.taken) << c.typed.toStdString() << ": " << named.error.toStdString();
    }
}

// A name not in the list comes back unchanged. One already there gets " (2)", and the number moves
// on past a taken one, so "GT3" with "GT3 (2)" present gives "GT3 (3)". Matching ignores case, but
// the result keeps the case as typed. An existing "(2)" is not read as a number. At the limit the
// base is cut: 60 x's plus " (2)" make 64.
TEST(ProfileName, ANameTheListHoldsGetsANumber) {
    const QStringList list = {
        "Profile 1", "Profile 2", "Profile 3", "Profile 4", "GT3", "GT3 (2)", QString(64, QLatin1Char('x'))};
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("Wet"), QStringLiteral("Wet")},
        {QStringLiteral("Profile 1"), QStringLiteral("Profile 1 (2)")},
        {QStringLiteral("profile 1"), QStringLiteral("profile 1 (2)")},  // not only in case
        {QStringLiteral("GT3"), QStringLiteral("GT3 (3)")},
        {QStringLiteral("GT3 (2)"), QStringLiteral("GT3 (2) (2)")},
        {QString(64, QLatin1Char('x')), QString(60, QLatin1Char('x')) + QStringLiteral(" (2)")},  // within the limit
    };
    for (const auto& [name, unique] : cases) EXPECT_EQ(UniqueProfileName(name, list), unique) << name.toStdString();
}

TEST(ProfileName, PrintedTextHoldsNoControlCharacter) {
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("GT3 \"wet\" \u2013 Spa \U0001F3CE"), QStringLiteral("GT3 \"wet\" \u2013 Spa \U0001F3CE")},
        {QStringLiteral("\x1b]0;owned\x07\x1b[2J"), QStringLiteral("\\x1b]0;owned\\x07\\x1b[2J")},
        {QStringLiteral("two\nlines\r\t"), QStringLiteral("two\\nlines\\r\\t")},
        {QStringLiteral("c1\u009b"), QStringLiteral("c1\\x9b")},
        {QStringLiteral("\u202eevil\u2028"), QStringLiteral("\\u202eevil\\u2028")},
    };
    for (const auto& [text, printed] : cases) EXPECT_EQ(PrintableText(text), printed) << text.toStdString();
}

}  // namespace
}  // namespace dravo::profiles
