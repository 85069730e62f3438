// The scrolling banner: it moves while it can be seen and rests while its window is hidden.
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

TEST(InfoBanner, MovesOnlyWhileItsWindowCanBeSeen) {
    InfoBanner banner;
    banner.resize(600, 44);
    banner.SetLines({QStringLiteral("Dravo Wheel Configuration"), QStringLiteral("Dravo Racing Hardware")});
    banner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&banner));
    banner.Start();
    Spin(400);
    EXPECT_GT(banner.Frames(), 0);

    banner.hide();
    Spin(100);  // the tick that notices
    const int resting = banner.Frames();
    Spin(600);
    EXPECT_EQ(banner.Frames(), resting);

    banner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&banner));
    EXPECT_TRUE(QTest::qWaitFor([&] { return banner.Frames() > resting; }, 3000));
}

}  // namespace
}  // namespace dravo::test
