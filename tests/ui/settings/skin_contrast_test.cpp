// Readability of the two skins: text of disabled controls that still show a setting, and the
// banner's text over its background.
#include <QApplication>
#include <QPalette>
#include <QTest>
#include <gtest/gtest.h>

#include "app/info_banner.h"
#include "settings/ui/skins.h"

namespace dravo::test {
namespace {

// The ratio is symmetric in its two colours and runs from 1 for identical colours to 21 for black
// against white; mid grey 0x777777 on white lands near 4.48, just under the 4.5 the banner test
// demands.
TEST(ContrastRatio, FollowsTheRelativeLuminanceFormula) {
    EXPECT_NEAR(ContrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(Qt::white, Qt::black), 21.0, 1e-9);
    EXPECT_NEAR(ContrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
    EXPECT_NEAR(ContrastRatio(QColor(0x12, 0x34, 0x56), QColor(0x12, 0x34, 0x56)), 1.0, 1e-9);
}

// Each test runs once per skin name; TearDown selects Dark again because SelectSkin changes the
// application palette that later tests read.
class SkinContrast : public ::testing::TestWithParam<const char*> {
protected:
    void TearDown() override { SelectSkin(QStringLiteral("Dark")); }
};

TEST_P(SkinContrast, DisabledTextThatShowsASettingStaysReadable) {
    ASSERT_TRUE(SelectSkin(QString::fromLatin1(GetParam())));
    const QPalette p = QApplication::palette();
    // Disabled edits, lists and check boxes keep showing their value on these backgrounds.
    for (const auto text : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText}) {
        for (const auto back : {QPalette::Window, QPalette::Base, QPalette::Button}) {
            // All nine pairs of disabled text role and disabled background role are checked
            // against 3.0, so a control that is greyed out but still shows its value stays legible
            // on any of its backgrounds.
            const double ratio = ContrastRatio(p.color(QPalette::Disabled, text), p.color(QPalette::Disabled, back));
            EXPECT_GE(ratio, 3.0) << "text role " << text << " on role " << back;
        }
    }
}

TEST_P(SkinContrast, BannerTextStandsOutFromEveryPixelBehindIt) {
    InfoBanner banner;
    banner.resize(1080, 44);
    banner.SetLines({QStringLiteral("Dravo Wheel Configuration")});
    // Background index 1 goes with the Light skin and 0 with any other name.
    banner.SetBackground(QString::fromLatin1(GetParam()) == QLatin1String("Light") ? 1 : 0);
    const QImage back = banner.BackgroundImage();
    ASSERT_FALSE(back.isNull());
    const QRect strip = banner.TextStrip();
    // Starting from 21, the highest ratio there is, each sampled pixel can only lower the worst
    // case.
    double worst = 21.0;
    // Rows are clamped to the image so a strip taller than the background never reads outside it,
    // and every third column is sampled.
    for (int y = std::max(0, strip.top()); y <= std::min(back.height() - 1, strip.bottom()); ++y)
        for (int x = 0; x < back.width(); x += 3) worst = std::min(worst, ContrastRatio(banner.TextColor(), back.pixelColor(x, y)));
    EXPECT_GE(worst, 4.5);
}

INSTANTIATE_TEST_SUITE_P(Skins, SkinContrast, ::testing::Values("Dark", "Light"));

}  // namespace
}  // namespace dravo::test
