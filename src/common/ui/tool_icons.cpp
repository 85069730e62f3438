/*
 * Builds the tool-button icons by painting vector shapes at whatever size Qt asks for, instead of
 * loading images. MakeToolIcon wraps a ToolIconEngine that holds one ToolIcon kind in a QIcon. Qt
 * then calls paint to draw straight onto a painter, or pixmap for a raster copy, and pixmap draws
 * through the same paint. The colours are read from the application palette on each paint, so an
 * icon always uses the palette in force at the moment it is drawn.
 */
#include "common/ui/tool_icons.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QPixmap>

namespace dravo::ui {

namespace {

class ToolIconEngine : public QIconEngine {
public:
    explicit ToolIconEngine(ToolIcon kind) : kind_(kind) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override {
        const QPalette palette = QApplication::palette();
        const bool disabled = mode == QIcon::Disabled;
        // The ink is the palette's button-text colour for the mode. The accent is the highlight
        // colour, except in Disabled mode, where the accent is the ink too, so a disabled icon
        // comes out in one colour.
        const QColor ink = palette.color(disabled ? QPalette::Disabled : QPalette::Active, QPalette::ButtonText);
        const QColor accent = disabled ? ink : palette.color(QPalette::Active, QPalette::Highlight);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing, true);
        // Drawn on a 16 x 16 grid, scaled to the rectangle.
        const qreal side = std::min(rect.width(), rect.height());
        // Centres a square whose side is the shorter edge and maps the 16-unit grid onto it. For a
        // 24 x 16 rectangle, side is 16, x shifts by 4, y by 0, and the scale is 1.
        painter->translate(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0);
        painter->scale(side / 16.0, side / 16.0);
        QPen pen(ink, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        switch (kind_) {
            case ToolIcon::List:
                for (int row = 0; row < 3; ++row) {
                    // The rows sit at y = 4, 8 and 12. Each has a 2 x 2 accent square at x 2 to 4,
                    // then a line from x 6 to 14.
                    const qreal y = 4 + row * 4;
                    painter->fillRect(QRectF(2, y - 1, 2, 2), accent);
                    painter->drawLine(QPointF(6, y), QPointF(14, y));
                }
                break;
            case ToolIcon::NewFolder: {
                QPainterPath folder;
                folder.moveTo(1.5, 4);
                folder.lineTo(6, 4);
                folder.lineTo(7.5, 5.5);
                folder.lineTo(14.5, 5.5);
                folder.lineTo(14.5, 13.5);
                folder.lineTo(1.5, 13.5);
                folder.closeSubpath();
                painter->drawPath(folder);
                painter->setPen(QPen(accent, 1.6, Qt::SolidLine, Qt::RoundCap));
                painter->drawLine(QPointF(8, 7.5), QPointF(8, 11.5));
                painter->drawLine(QPointF(6, 9.5), QPointF(10, 9.5));
                break;
            }
            case ToolIcon::Heart: {
                QPainterPath heart;
                heart.moveTo(8, 14);
                heart.cubicTo(1, 9, 0.5, 5, 3, 3.2);
                heart.cubicTo(5, 1.8, 7, 2.8, 8, 4.6);
                heart.cubicTo(9, 2.8, 11, 1.8, 13, 3.2);
                heart.cubicTo(15.5, 5, 15, 9, 8, 14);
                // The heart is only filled; without NoPen the outline would be stroked in the ink
                // colour around it.
                painter->setPen(Qt::NoPen);
                painter->setBrush(disabled ? ink : QColor(0xd9, 0x3a, 0x3a));
                painter->drawPath(heart);
                break;
            }
            case ToolIcon::Trash:
                painter->drawLine(QPointF(2.5, 4), QPointF(13.5, 4));
                painter->drawLine(QPointF(6.5, 4), QPointF(6.5, 2.5));
                painter->drawLine(QPointF(6.5, 2.5), QPointF(9.5, 2.5));
                painter->drawLine(QPointF(9.5, 2.5), QPointF(9.5, 4));
                painter->drawPolyline(QPolygonF({QPointF(4, 4), QPointF(5, 14), QPointF(11, 14), QPointF(12, 4)}));
                painter->drawLine(QPointF(7, 6.5), QPointF(7, 11.5));
                painter->drawLine(QPointF(9, 6.5), QPointF(9, 11.5));
                break;
        }
        // Undoes the translation, scale, pen and brush, so the caller's painter is left as it was
        // given.
        painter->restore();
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        // A QPixmap made with only a size holds undefined pixels, so it is cleared before the icon
        // is drawn over it.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }

    // The copy needs only the kind, because everything else is read from the palette at paint
    // time.
    QIconEngine* clone() const override { return new ToolIconEngine(kind_); }
    // All kinds share this key; it names the engine type, not the shape.
    QString key() const override { return QStringLiteral("dravo.tool"); }

private:
    ToolIcon kind_;
};

}  // namespace

QIcon MakeToolIcon(ToolIcon kind) { return QIcon(new ToolIconEngine(kind)); }

}  // namespace dravo::ui
