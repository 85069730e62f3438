// A profile shared as one file: written and read back equal, and every bad file refused with
// words that say what is wrong.
#include <gtest/gtest.h>

#include "profiles/profile_share.h"

namespace dravo::profiles {
namespace {

SharedProfile Sample() {
    SharedProfile p;
    p.name = QStringLiteral("GT3 \"wet\" – Spa");
    p.records.wheelBase.qFactor = 0.7071f;
    p.records.wheelBase.peakGain = 2.5f;
    p.records.wheelBase.steeringAngle = 540;
    p.records.userEffect.enableFriction = false;
    return p;
}

TEST(ProfileShare, AnExportedProfileImportsEqualAndIsPlainAsciiOnOneLine) {
    const QByteArray file = ExportProfile(Sample());
    for (char c : file) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << int(c);
    const ImportResult read = ImportProfile(file);
    ASSERT_TRUE(read.profile) << read.error.toStdString();
    EXPECT_EQ(*read.profile, Sample());
    EXPECT_TRUE(ImportProfile("\xEF\xBB\xBF" + file).profile);  // a byte-order mark is fine
}

TEST(ProfileShare, BadFilesAreRefusedWithAReason) {
    const QByteArray good = ExportProfile(Sample());
    const auto replaced = [&](const char* from, const char* to) {
        QByteArray b = good;
        b.replace(from, to);
        return b;
    };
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
    };
    for (const auto& [bytes, reason] : cases) {
        const ImportResult read = ImportProfile(bytes);
        EXPECT_FALSE(read.profile) << reason;
        EXPECT_TRUE(read.error.contains(QLatin1String(reason))) << read.error.toStdString() << " / " << reason;
    }
}

}  // namespace
}  // namespace dravo::profiles
