#include "app/info_banner.h"

#include <QEvent>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QWindow>
#include <algorithm>

namespace dravo {

namespace {
constexpr int kFrameMs = 40;        // one pixel a frame: 25 pixels a second
constexpr int kHiddenPollMs = 500;  // while nothing of the window can be seen
}  // namespace

InfoBanner::InfoBanner(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("InfoText"));
    setFixedHeight(44);
    setAttribute(Qt::WA_OpaquePaintEvent);  // it paints every pixel itself
    timer_.setInterval(kFrameMs);
    connect(&timer_, &QTimer::timeout, this, &InfoBanner::Tick);
}

void InfoBanner::Tick() {
    // Nothing moves while the window is hidden, minimised or covered: the timer only looks
    // now and then whether it can be seen again.
    const QWindow* w = window()->windowHandle();
    if (!isVisible() || !w || !w->isExposed()) {
        timer_.setInterval(kHiddenPollMs);
        return;
    }
    timer_.setInterval(kFrameMs);
    // Only the ribbon moves: the strip it covers now and the pixel it leaves are repainted.
    const QRect before = RibbonRect();
    offset_ += 1;
    const QRect dirty = (before | RibbonRect()).intersected(rect());
    if (!dirty.isEmpty()) update(dirty);
}

QRect InfoBanner::RibbonRect() const {
    if (ribbon_.isNull()) return {};
    const int ribbonWidth = static_cast<int>(ribbon_.width() / ribbon_.devicePixelRatio());
    const int ribbonHeight = static_cast<int>(ribbon_.height() / ribbon_.devicePixelRatio());
    // The ribbon enters at the right edge, leaves at the left, then comes round again after a
    // gap of half the banner; it runs along the middle.
    const int cycle = ribbonWidth + width() / 2 + width();
    return {width() - (offset_ % cycle), (height() - ribbonHeight) / 2, ribbonWidth, ribbonHeight};
}

void InfoBanner::SetLines(const QStringList& lines) {
    lines_ = lines;
    RenderRibbon();
    update();
}

void InfoBanner::SetBackground(int themeImage) {
    image_ = themeImage;
    RenderBackground();
    RenderRibbon();
    update();
}

void InfoBanner::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    RenderBackground();
    RenderRibbon();
}

void InfoBanner::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) RenderRibbon();
}

void InfoBanner::RenderBackground() {
    if (width() <= 0) return;
    const qreal dpr = devicePixelRatioF();
    background_ = QPixmap(size() * dpr);
    background_.setDevicePixelRatio(dpr);
    QPainter p(&background_);
    QLinearGradient g(0, 0, width(), height());
    if (image_ == 1) {  // wood
        // Dark enough everywhere for the light text to read well on it.
        g.setColorAt(0, QColor(0x7a, 0x4a, 0x22));
        g.setColorAt(0.5, QColor(0x8c, 0x5a, 0x2e));
        g.setColorAt(1, QColor(0x5e, 0x3a, 0x1a));
    } else {
        g.setColorAt(0, QColor(0x12, 0x14, 0x18));
        g.setColorAt(1, QColor(0x2a, 0x2e, 0x36));
    }
    p.fillRect(rect(), g);
}

void InfoBanner::RenderRibbon() {
    ribbon_ = QPixmap();
    if (lines_.isEmpty() || height() <= 0) return;
    // The lines scroll from right to left as one ribbon, separated by a gap.
    QFont title = font();
    title.setPointSizeF(title.pointSizeF() * 1.4);
    title.setBold(true);
    const QString text = lines_.join(QStringLiteral("      \u2022      "));
    const QFontMetrics metrics(title);
    const int textWidth = metrics.horizontalAdvance(text) + 8;
    // Only as tall as the text: the strip repainted as it moves is as small as it can be.
    const int textHeight = std::min(height(), metrics.height() + 2);
    const qreal dpr = devicePixelRatioF();
    ribbon_ = QPixmap(QSize(textWidth, textHeight) * dpr);
    ribbon_.setDevicePixelRatio(dpr);
    ribbon_.fill(Qt::transparent);
    QPainter p(&ribbon_);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(title);
    p.setPen(TextColor());
    p.drawText(QRect(0, 0, textWidth, textHeight), Qt::AlignVCenter | Qt::AlignLeft, text);
}

QColor InfoBanner::TextColor() const {
    return image_ == 1 ? QColor(0xff, 0xf4, 0xe0) : QColor(0xe8, 0xb0, 0x30);
}

void InfoBanner::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    if (background_.isNull()) RenderBackground();
    const QRect r = event->rect();
    p.drawPixmap(r, background_, QRectF(QPointF(r.topLeft()) * background_.devicePixelRatio(),
                                        QSizeF(r.size()) * background_.devicePixelRatio()));
    if (!ribbon_.isNull()) p.drawPixmap(RibbonRect().topLeft(), ribbon_);
}

}  // namespace dravo
