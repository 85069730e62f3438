#pragma once
// The look both skins share, drawn by a style rather than an application style sheet: framed
// group boxes with rounded corners and their title in the frame's top line, tabs with a frame
// and an accent line over the selected one, flat buttons whose frame takes the accent colour
// under the mouse. A style sheet would give the same picture, but every widget made under one
// is polished through it (a tenth of the start-up) and palettes stop passing to children.
#include <QColor>
#include <QProxyStyle>

namespace dravo {

class SkinStyle : public QProxyStyle {
public:
    // accent: the selected tab's line and a hovered button's frame; frame: every other frame.
    SkinStyle(const QColor& accent, const QColor& frame);

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contents,
                           const QWidget* widget) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override;
    void polish(QWidget* widget) override;
    using QProxyStyle::polish;

    QColor Accent() const { return accent_; }
    QColor Frame() const { return frame_; }

private:
    QColor accent_;
    QColor frame_;
};

}  // namespace dravo
