// The wheel picture: the rotation of DrawWheel pixel by pixel, and the Base page drawing the
// picture of the theme as the wheel turns.
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

#include "wheelbase/ui/base_page.h"
#include "wheelbase/ui/wheel_picture.h"

namespace dravo::test {
namespace {

constexpr int kLast = TWheelPicture::kSize - 1;
const QRgb kDarkBackground = qRgb(59, 59, 59);

// Every pixel tells where it comes from: red and green are its column and row.
QImage CoordinateImage() {
    QImage image(TWheelPicture::kSize, TWheelPicture::kSize, QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, qRgb(x, y, 77));
    return image;
}

TEST(WheelPicture, TurnsThePictureCounterClockwiseForPositiveAngles) {
    // Source pixel (x, y) and where it lands: a positive angle turns the top to the left.
    struct Case {
        float angle;
        QPoint from;
        QPoint to;
    };
    const Case cases[] = {
        {0, {10, 20}, {10, 20}},         {90, {99, 12}, {12, 100}},      {90, {0, 0}, {0, kLast}},
        {-90, {99, 12}, {187, 99}},      {180, {99, 12}, {100, 187}},    {180, {3, 150}, {196, 49}},
        {450, {99, 12}, {12, 100}},      {-450, {99, 12}, {187, 99}},    {-90, {kLast, 0}, {kLast, kLast}},
    };
    const QImage source = CoordinateImage();
    for (const Case& c : cases) {
        TWheelPicture picture;
        picture.DrawWheel(source, c.angle);
        EXPECT_EQ(picture.Bitmap().pixel(c.to), source.pixel(c.from)) << c.angle << " from " << c.from.x() << ","
                                                                      << c.from.y();
    }
}

TEST(WheelPicture, AtZeroDegreesTheBitmapIsThePicture) {
    TWheelPicture picture;
    for (const QImage& source : {picture.SrcDark(), picture.SrcWhite(), CoordinateImage()}) {
        picture.DrawWheel(source, 0);
        EXPECT_EQ(picture.Bitmap(), source);
    }
}

TEST(WheelPicture, TheTopMarkerOfTheWheelTurnsWithIt) {
    TWheelPicture picture;
    const QRgb marker = picture.SrcDark().pixel(99, 12);
    EXPECT_NE(marker, picture.SrcDark().pixel(99, 50));
    EXPECT_NE(marker, picture.SrcDark().pixel(150, 99));
    picture.DrawWheel(picture.SrcDark(), 90);
    EXPECT_EQ(picture.Bitmap().pixel(12, 100), marker);  // left
    picture.DrawWheel(picture.SrcDark(), -90);
    EXPECT_EQ(picture.Bitmap().pixel(187, 99), marker);  // right
    EXPECT_NE(picture.Bitmap().pixel(99, 12), marker);
}

TEST(WheelPicture, CornersLeftUncoveredByARotationKeepTheirColour) {
    TWheelPicture picture;
    picture.DrawWheel(picture.SrcDark(), 0);
    const QImage coordinates = CoordinateImage();
    for (float angle : {45.0f, -30.0f, 100.0f}) {
        picture.DrawWheel(coordinates, angle);
        for (QPoint corner : {QPoint(3, 3), QPoint(kLast - 3, 3), QPoint(3, kLast - 3), QPoint(kLast - 3, kLast - 3)})
            EXPECT_EQ(picture.Bitmap().pixel(corner), kDarkBackground) << angle;
        // The frame at the middle of each side is covered, so it took a source pixel.
        for (QPoint side : {QPoint(100, 0), QPoint(0, 100), QPoint(kLast, 100), QPoint(100, kLast)})
            EXPECT_EQ(qBlue(picture.Bitmap().pixel(side)), 77) << angle;
    }
}

TEST(WheelPicture, TheDarkPictureAndTheBitmapHaveATransparentFrame) {
    TWheelPicture picture;
    EXPECT_EQ(picture.objectName(), QStringLiteral("DstImg"));
    EXPECT_EQ(picture.accessibleName(), QStringLiteral("Wheel angle"));
    EXPECT_EQ(picture.Bitmap().size(), picture.SrcDark().size());
    EXPECT_EQ(picture.Bitmap().depth(), 32);
    struct Case {
        const char* name;
        QImage image;
        int frameAlpha;
    };
    const Case cases[] = {{"dark", picture.SrcDark(), 0}, {"light", picture.SrcWhite(), 255},
                          {"bitmap", picture.Bitmap(), 0}};
    for (const Case& c : cases) {
        const QImage& image = c.image;
        ASSERT_EQ(image.size(), QSize(TWheelPicture::kSize, TWheelPicture::kSize)) << c.name;
        for (int i = 0; i <= kLast; ++i) {
            for (QPoint p : {QPoint(i, 0), QPoint(i, kLast), QPoint(0, i), QPoint(kLast, i)})
                ASSERT_EQ(qAlpha(image.pixel(p)), c.frameAlpha) << c.name << " " << p.x() << "," << p.y();
            if (i == 0 || i == kLast) continue;
            for (QPoint p : {QPoint(i, 1), QPoint(1, i)})
                ASSERT_EQ(qAlpha(image.pixel(p)), 255) << c.name << " " << p.x() << "," << p.y();
        }
    }
    // The colour stays under the transparent frame.
    EXPECT_EQ(picture.SrcDark().pixel(0, 0) & 0x00ffffffu, kDarkBackground & 0x00ffffffu);
    EXPECT_EQ(qRed(picture.SrcWhite().pixel(5, 5)), qGreen(picture.SrcWhite().pixel(5, 5)));
    EXPECT_GE(qRed(picture.SrcWhite().pixel(5, 5)), 235);
    EXPECT_EQ(picture.SrcDark().pixel(5, 5), kDarkBackground);
}

// The page starts with a picture no report draws (the light wheel at 30 degrees), so the
// bitmap after the reports shows whether, and at which angle, the page drew.
TEST(BasePageWheel, ReportsDrawThePictureOfTheThemeWhenTheAngleChanges) {
    struct Case {
        const char* name;
        int theme;
        bool animated;
        int range;
        std::vector<int32_t> xs;
        int angle;  // the page's angle afterwards; drawn when it differs from 0
    };
    const Case cases[] = {
        {"full right", 0, true, 900, {100000}, -450},
        {"full left", 0, true, 900, {-100000}, 450},
        {"inside the first degree", 0, true, 900, {222}, 0},
        {"one degree", 0, true, 900, {223}, -1},
        {"wide range", 0, true, 1080, {50000}, -270},
        {"light theme", 1, true, 900, {-20000}, 90},
        {"around the centre after start", 0, true, 900, {0, 100, -100}, 0},
        {"animation off", 0, false, 900, {100000}, 0},
        {"unknown theme", 2, true, 900, {100000}, -450},
    };
    for (const Case& c : cases) {
        TBasePage page;
        page.SetTheme(c.theme);
        page.SetAnimated(c.animated);
        TWheelBaseConfig config;
        config.steeringAngle = static_cast<uint16_t>(c.range);
        page.ShowWheelBaseConfig(config);
        page.DstImg->DrawWheel(page.DstImg->SrcWhite(), 30);
        for (int32_t x : c.xs) page.ShowWheelPosition(x);
        EXPECT_EQ(page.WheelAngle(), c.angle) << c.name;

        // The same drawings on a picture of its own.
        TWheelPicture expected;
        const bool hasPicture = c.theme == 0 || c.theme == 1;
        const QImage& themePicture = c.theme == 0 ? expected.SrcDark() : expected.SrcWhite();
        if (hasPicture) expected.DrawWheel(themePicture, 0);
        expected.DrawWheel(expected.SrcWhite(), 30);
        if (hasPicture && c.angle != 0) expected.DrawWheel(themePicture, static_cast<float>(c.angle));
        EXPECT_EQ(page.DstImg->Bitmap(), expected.Bitmap()) << c.name;
        EXPECT_EQ(page.DstImg->accessibleDescription(), QStringLiteral("%1\u00b0").arg(c.angle)) << c.name;
    }
}

TEST(BasePageWheel, ASwitchedThemeShowsItsWheelUprightUntilTheWheelMoves) {
    TBasePage page;
    page.SetAnimated(true);
    page.show();
    EXPECT_EQ(page.DstImg->Bitmap(), page.DstImg->SrcDark());  // drawn on first show
    page.ShowWheelPosition(-20000);
    ASSERT_EQ(page.WheelAngle(), 90);

    page.SetTheme(1);
    EXPECT_EQ(page.WheelAngle(), 90);
    EXPECT_EQ(page.DstImg->Bitmap(), page.DstImg->SrcWhite());
    page.ShowWheelPosition(-20000);  // the same angle: nothing drawn
    EXPECT_EQ(page.DstImg->Bitmap(), page.DstImg->SrcWhite());

    page.ShowWheelPosition(-20300);  // 91 degrees, drawn by the end of the frame
    ASSERT_EQ(page.WheelAngle(), 91);
    TWheelPicture expected;
    expected.DrawWheel(expected.SrcWhite(), 0);
    expected.DrawWheel(expected.SrcWhite(), 91);
    EXPECT_TRUE(QTest::qWaitFor([&] { return page.DstImg->Bitmap() == expected.Bitmap(); }));

    page.SetTheme(0);
    EXPECT_EQ(page.DstImg->Bitmap(), page.DstImg->SrcDark());
}

// A wheel turned quickly sends a new angle with nearly every report, up to 1,000 a second: the
// picture is drawn at once for the first, then at most once per frame, and ends at the last.
TEST(BasePageWheel, RedrawsArePacedToTheScreenAndEndAtTheLatestAngle) {
    TBasePage page;
    page.SetAnimated(true);
    page.show();
    const int before = page.DstImg->DrawCount();
    page.ShowWheelPosition(-2000);
    EXPECT_EQ(page.DstImg->DrawCount(), before + 1);  // the first change shows at once
    for (int x = -2000; x >= -100000; x -= 250) page.ShowWheelPosition(x);
    ASSERT_EQ(page.WheelAngle(), 450);
    EXPECT_LE(page.DstImg->DrawCount(), before + 2);  // the burst waits for the frame
    TWheelPicture expected;
    expected.DrawWheel(expected.SrcDark(), 450);
    EXPECT_TRUE(QTest::qWaitFor([&] { return page.DstImg->Bitmap() == expected.Bitmap(); }));
}

TEST(BasePageWheel, TheFirstShowDrawsTheThemeAtTheKeptAngle) {
    TBasePage page;
    page.SetTheme(1);
    page.SetAnimated(true);
    page.ShowWheelPosition(100000);
    page.DstImg->DrawWheel(page.DstImg->SrcDark(), 0);
    page.show();
    TWheelPicture expected;
    expected.DrawWheel(expected.SrcDark(), 0);
    expected.DrawWheel(expected.SrcWhite(), -450);
    EXPECT_EQ(page.DstImg->Bitmap(), expected.Bitmap());
}

TEST(BasePageWheel, RestingTheMouseOnThePictureReportsTheAngle) {
    TBasePage page;
    page.SetAnimated(true);
    page.show();
    QSignalSpy hover(&page, &TBasePage::WheelAngleHover);
    EXPECT_FALSE(page.timWheelAngle.isActive());
    EXPECT_EQ(page.timWheelAngle.interval(), 500);

    QEnterEvent enter(QPointF(100, 100), QPointF(100, 100), QPointF(100, 100));
    QCoreApplication::sendEvent(page.DstImg, &enter);
    ASSERT_TRUE(page.timWheelAngle.isActive());
    ASSERT_TRUE(hover.wait(10000));
    EXPECT_EQ(hover.last()[0].toString(), QStringLiteral("0\u00b0"));

    page.ShowWheelPosition(10000);
    ASSERT_TRUE(hover.wait(10000));
    EXPECT_EQ(hover.last()[0].toString(), QStringLiteral("-45\u00b0"));

    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(page.DstImg, &leave);
    EXPECT_FALSE(page.timWheelAngle.isActive());
}

}  // namespace
}  // namespace dravo::test
