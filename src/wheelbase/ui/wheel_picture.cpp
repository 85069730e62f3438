#include "wheelbase/ui/wheel_picture.h"

#include <QEnterEvent>
#include <QPainter>

#include <cmath>
#include <cstdint>
#include <numbers>

namespace dravo {

namespace {

constexpr QImage::Format kFormat = QImage::Format_ARGB32;

struct Palette {
    QColor background;
    QColor rim;
    QColor spoke;
    QColor hub;
    QColor marker;
};

// A steering wheel seen from the driver's seat: a round rim, spokes to the left, right and
// bottom, a hub and a marker at the top of the rim.
QImage PaintWheel(const Palette& colours) {
    QImage image(TWheelPicture::kSize, TWheelPicture::kSize, kFormat);
    image.fill(colours.background);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre((image.width() - 1) / 2.0, (image.height() - 1) / 2.0);
    constexpr double kRimRadius = 84;
    constexpr double kRimWidth = 16;
    constexpr double kHubRadius = 24;

    p.setPen(QPen(colours.spoke, 14, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(centre, centre + QPointF(-kRimRadius, 8));
    p.drawLine(centre, centre + QPointF(kRimRadius, 8));
    p.drawLine(centre, centre + QPointF(0, kRimRadius));

    p.setPen(QPen(colours.rim, kRimWidth));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(centre, kRimRadius, kRimRadius);

    p.setPen(Qt::NoPen);
    p.setBrush(colours.hub);
    p.drawEllipse(centre, kHubRadius, kHubRadius);
    p.setBrush(colours.rim);
    p.drawEllipse(centre, kHubRadius / 3, kHubRadius / 3);

    // The top marker: a band across the rim at twelve o'clock, on whole pixels.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRect(94, 10, 12, 22), colours.marker);
    p.end();
    return image;
}

// Makes the outermost one-pixel frame fully transparent, keeping its colour.
void ClearFrame(QImage& image) {
    const int w = image.width();
    const int h = image.height();
    const auto clear = [&image](int x, int y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        line[x] = line[x] & 0x00ffffffu;
    };
    for (int x = 0; x < w; ++x) {
        clear(x, 0);
        clear(x, h - 1);
    }
    for (int y = 1; y < h - 1; ++y) {
        clear(0, y);
        clear(w - 1, y);
    }
}

// Nearest-neighbour rotation about the source's centre c = ((W - 1) / 2, (H - 1) / 2). Target
// pixel (i, j) takes source pixel round(Rinv((i, j) - c) + c), where R turns a point by the angle
// counter-clockwise on the screen (y down): Rinv(u, v) = (u cos a - v sin a, u sin a + v cos a).
// Along a row the source position moves by (cos a, sin a) per pixel; it is stepped in 16.16
// fixed point with the rounding's +0.5 folded into the row's start.
void RotateNearest(const QImage& source, QImage& target, float angleDegrees) {
    const int sw = source.width();
    const int sh = source.height();
    const int tw = target.width();
    const int th = target.height();
    if (sw <= 0 || sh <= 0 || tw <= 0 || th <= 0) return;

    const double radians = static_cast<double>(angleDegrees) * (std::numbers::pi / 180.0);
    const double cosA = std::cos(radians);
    const double sinA = std::sin(radians);
    const double cx = (sw - 1) / 2.0;
    const double cy = (sh - 1) / 2.0;
    constexpr double kOne = 65536.0;
    const int64_t stepX = std::llround(cosA * kOne);
    const int64_t stepY = std::llround(sinA * kOne);

    const auto* src = reinterpret_cast<const QRgb*>(source.constBits());
    const qsizetype srcStride = source.bytesPerLine() / 4;
    auto* dst = reinterpret_cast<QRgb*>(target.bits());
    const qsizetype dstStride = target.bytesPerLine() / 4;
    const auto width = static_cast<uint64_t>(sw);
    const auto height = static_cast<uint64_t>(sh);

    for (int j = 0; j < th; ++j) {
        const double u = -cx;
        const double v = j - cy;
        int64_t fx = std::llround((u * cosA - v * sinA + cx + 0.5) * kOne);
        int64_t fy = std::llround((u * sinA + v * cosA + cy + 0.5) * kOne);
        QRgb* out = dst + j * dstStride;
        for (int i = 0; i < tw; ++i, fx += stepX, fy += stepY) {
            // Negative positions wrap to huge unsigned values and fail the bounds test.
            const auto x = static_cast<uint64_t>(fx >> 16);
            const auto y = static_cast<uint64_t>(fy >> 16);
            if (x < width && y < height) out[i] = src[static_cast<qsizetype>(y) * srcStride + static_cast<qsizetype>(x)];
        }
    }
}

}  // namespace

TWheelPicture::TWheelPicture(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DstImg"));
    setAccessibleName(QStringLiteral("Wheel angle"));
    setFixedSize(kSize, kSize);
    // The picture paints every one of its pixels (background, then the bitmap, both the widget's
    // size): nothing beneath it is painted again at each of its frames.
    setAttribute(Qt::WA_OpaquePaintEvent);
    bitmap_ = QImage(kSize, kSize, kFormat);
    bitmap_.fill(QColor(59, 59, 59));
    ClearFrame(bitmap_);
}

const QImage& TWheelPicture::SrcDark() const {
    if (srcDark_.isNull()) {
        srcDark_ = PaintWheel({QColor(59, 59, 59), QColor(205, 205, 205), QColor(150, 150, 150), QColor(35, 35, 35),
                               QColor(235, 110, 30)});
        ClearFrame(srcDark_);
    }
    return srcDark_;
}

const QImage& TWheelPicture::SrcWhite() const {
    if (srcWhite_.isNull())
        srcWhite_ = PaintWheel({QColor(245, 245, 245), QColor(55, 55, 55), QColor(110, 110, 110), QColor(25, 25, 25),
                                QColor(220, 60, 30)});
    return srcWhite_;
}

void TWheelPicture::DrawWheel(const QImage& source, float angleDegrees) {
    // A shallow copy: when the source shares the bitmap's data, writing detaches the bitmap.
    const QImage src = source.format() == kFormat ? source : source.convertToFormat(kFormat);
    RotateNearest(src, bitmap_, angleDegrees);
    ++drawCount_;
    update();
}

void TWheelPicture::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QSize shown = bitmap_.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
    // The transparent frame pixels that a rotation carries inside the picture would show the
    // page through as thin lines: behind the bitmap lies the picture's own background colour
    // (the frame keeps it, only its alpha is 0).
    if (!bitmap_.isNull()) {
        QColor background = bitmap_.pixelColor(0, 0);
        background.setAlpha(255);
        p.fillRect(target, background);
    }
    p.drawImage(target, bitmap_);
}

void TWheelPicture::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    emit MouseEntered();
}

void TWheelPicture::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    emit MouseLeft();
}

}  // namespace dravo
