#pragma once
// The picture of the steering wheel on the Base page: a 32-bit bitmap that DrawWheel fills
// with one of the two wheel pictures (dark and light theme) turned by an angle, shown centred
// and scaled to the control without smoothing.
#include <QImage>
#include <QWidget>

namespace dravo {

class TWheelPicture : public QWidget {
    Q_OBJECT
public:
    // Size of the wheel pictures and of the shown bitmap.
    static constexpr int kSize = 200;

    explicit TWheelPicture(QWidget* parent = nullptr);

    // The wheel for the dark theme (background 59, 59, 59) and for the light theme (near white).
    // Both are opaque; the outermost one-pixel frame of the dark one is fully transparent with
    // its colour kept, the light one keeps its frame. Each is painted when first asked for.
    const QImage& SrcDark() const;
    const QImage& SrcWhite() const;
    // The shown bitmap (32-bit, ARGB, not premultiplied). Its frame is transparent until a
    // drawing covers it.
    const QImage& Bitmap() const { return bitmap_; }

    // Redraws the bitmap as `source` turned by `angleDegrees` about the source's centre
    // ((W - 1) / 2, (H - 1) / 2): a positive angle turns it counter-clockwise on the screen.
    // Each bitmap pixel takes the nearest source pixel at its position turned back; pixels
    // whose position falls outside the source keep their colour. Then repaints.
    void DrawWheel(const QImage& source, float angleDegrees);
    // How many times the bitmap was redrawn.
    int DrawCount() const { return drawCount_; }

    QSize sizeHint() const override { return {kSize, kSize}; }

signals:
    void MouseEntered();
    void MouseLeft();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    mutable QImage srcDark_;
    mutable QImage srcWhite_;
    QImage bitmap_;
    int drawCount_ = 0;
};

}  // namespace dravo
