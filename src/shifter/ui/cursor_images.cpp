/*
 * Paints the grid's small pictures onto transparent pixmaps, one new pixmap per call. The two
 * lever knobs share DrawKnob and differ in their colours and the offline knob's added slash. The
 * ring badge's geometry scales with the size it is given.
 */
#include "shifter/ui/cursor_images.h"

#include <QPainter>
#include <QRadialGradient>

namespace dravo {

namespace {

QPixmap Blank(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A round knob lit from the upper left: `light` at the highlight, `dark` at the far edge,
// inside a rim of `rim`.
void DrawKnob(QPainter& p, const QColor& light, const QColor& dark, const QColor& rim) {
    // The coordinates are fixed for the 16 px cursor: the 13 px body from 1.5 to 14.5, with its
    // 1.6 px rim, stays inside the pixmap, and the gradient centre (6, 5.5) lies up and left of
    // the body centre (8, 8).
    const QRectF body(1.5, 1.5, 13, 13);
    QRadialGradient shade(QPointF(6, 5.5), 9.5);
    shade.setColorAt(0, light);
    shade.setColorAt(1, dark);
    p.setPen(QPen(rim, 1.6));
    p.setBrush(shade);
    p.drawEllipse(body);
    // A soft shine near the top left.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 150));
    p.drawEllipse(QRectF(4.2, 3.8, 3.6, 2.6));
}

}  // namespace

QPixmap MakeOnlineCursor() {
    QPixmap pixmap = Blank(kCursorImageSize);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    DrawKnob(p, QColor(0x8c, 0xf0, 0x7a), QColor(0x0e, 0x7a, 0x1c), Qt::white);
    return pixmap;
}

QPixmap MakeOfflineCursor() {
    QPixmap pixmap = Blank(kCursorImageSize);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    DrawKnob(p, QColor(0xd6, 0xd6, 0xd6), QColor(0x6e, 0x6e, 0x6e), QColor(0xf2, 0xf2, 0xf2));
    QPen slash(QColor(0xd8, 0x1e, 0x1e), 2.4, Qt::SolidLine, Qt::RoundCap);
    p.setPen(slash);
    // The slash runs from lower left to upper right through the knob's centre.
    p.drawLine(QPointF(3.5, 12.5), QPointF(12.5, 3.5));
    return pixmap;
}

QPixmap MakeRingBadge(int size) {
    QPixmap pixmap = Blank(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // For the default 36 px the highlight sits at (13.7, 12.2) with a 22.3 px radius; the disc is
    // inset by 1 px so its 1.5 px rim is not clipped.
    QRadialGradient shade(QPointF(size * 0.38, size * 0.34), size * 0.62);
    shade.setColorAt(0, QColor(0xf0, 0x4a, 0x4a));
    shade.setColorAt(1, QColor(0xb0, 0x10, 0x10));
    p.setPen(QPen(QColor(0x7a, 0x08, 0x08), 1.5));
    p.setBrush(shade);
    p.drawEllipse(QRectF(1, 1, size - 2, size - 2));
    return pixmap;
}

}  // namespace dravo
