// The wheel picture: the rotation of DrawWheel pixel by pixel.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace dravo::test
