#include "app/info_banner.h"

#include <QLinearGradient>
#include <QPainter>

namespace dravo {

InfoBanner::InfoBanner(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("InfoText"));
    setFixedHeight(44);
    timer_.setInterval(40);
    connect(&timer_, &QTimer::timeout, this, [this] {
        offset_ += 1;
        update();
    });
}

void InfoBanner::SetBackground(int themeImage) {
    image_ = themeImage;
    update();
}

void InfoBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QLinearGradient g(0, 0, width(), height());
    if (image_ == 1) {  // wood
        g.setColorAt(0, QColor(0x8a, 0x5a, 0x2b));
        g.setColorAt(0.5, QColor(0xb0, 0x7a, 0x44));
        g.setColorAt(1, QColor(0x6e, 0x43, 0x1d));
    } else {
        g.setColorAt(0, QColor(0x12, 0x14, 0x18));
        g.setColorAt(1, QColor(0x2a, 0x2e, 0x36));
    }
    p.fillRect(rect(), g);
    if (lines_.isEmpty()) return;

    // The lines scroll from right to left as one ribbon, separated by a gap.
    QFont title = font();
    title.setPointSizeF(title.pointSizeF() * 1.4);
    title.setBold(true);
    const QString text = lines_.join(QStringLiteral("      \u2022      "));
    p.setFont(title);
    const int textWidth = p.fontMetrics().horizontalAdvance(text) + width() / 2;
    const int x = width() - (offset_ % (textWidth + width()));
    p.setPen(image_ == 1 ? QColor(0xff, 0xf4, 0xe0) : QColor(0xe8, 0xb0, 0x30));
    p.drawText(QRect(x, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, text);
}

}  // namespace dravo
