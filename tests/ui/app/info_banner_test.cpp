// The scrolling banner: each line slides into the middle and rests there, it moves only while
// its window can be seen, and it goes round its lines.
#include <QDeadlineTimer>
#include <QTest>
#include <gtest/gtest.h>

#include "app/info_banner.h"

namespace dravo::test {
namespace {

void Spin(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

class InfoBannerTest : public ::testing::Test {
protected:
    void SetUp() override {
        banner.resize(600, 44);
        banner.SetTiming({.slideMs = 150, .restMs = 300});
        banner.SetLines({QStringLiteral("Dravo Wheel Configuration"), QStringLiteral("Dravo Racing Hardware")});
        banner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&banner));
    }
    InfoBanner banner;
};

TEST_F(InfoBannerTest, EachLineRestsInTheMiddleAndTheLinesGoRound) {
    banner.Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return banner.RestingLine() == 0; }, 3000));
    const QRect strip = banner.TextStrip();
    EXPECT_GT(banner.Frames(), 0);
    // Resting: nothing is drawn.
    const int frames = banner.Frames();
    Spin(150);
    EXPECT_EQ(banner.Frames(), frames);
    EXPECT_EQ(banner.TextStrip(), strip);
    ASSERT_TRUE(QTest::qWaitFor([&] { return banner.RestingLine() == 1; }, 3000));
    // After the last line the first one comes again, standing where it stood before.
    ASSERT_TRUE(QTest::qWaitFor([&] { return banner.RestingLine() == 0; }, 3000));
    EXPECT_EQ(banner.TextStrip(), strip);
}

TEST_F(InfoBannerTest, MovesOnlyWhileItsWindowCanBeSeen) {
    banner.SetTiming({.slideMs = 2000, .restMs = 300});
    banner.Start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return banner.Frames() > 2; }, 3000));
    banner.hide();  // mid-slide
    Spin(100);      // the step that notices
    const int resting = banner.Frames();
    Spin(600);
    EXPECT_EQ(banner.Frames(), resting);

    banner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&banner));
    EXPECT_TRUE(QTest::qWaitFor([&] { return banner.Frames() > resting; }, 3000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return banner.RestingLine() == 0; }, 5000));
}

TEST_F(InfoBannerTest, LinesSetAfterStartStillRun) {
    InfoBanner late;
    late.resize(600, 44);
    late.SetTiming({.slideMs = 100, .restMs = 100});
    late.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&late));
    late.Start();
    late.SetLines({QStringLiteral("Only line")});
    EXPECT_TRUE(QTest::qWaitFor([&] { return late.RestingLine() == 0; }, 3000));
}

}  // namespace
}  // namespace dravo::test
