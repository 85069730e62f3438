#include "app/info_banner.h"

#include <QEasingCurve>
#include <QEvent>
#include <QLinearGradient>
#include <QPaintEvent>
#include <QPainter>
#include <QToolButton>
#include <QWindow>
#include <algorithm>

#include "common/ui/tool_icons.h"

namespace dravo {

namespace {
constexpr int kHiddenPollMs = 500;  // while nothing of the window can be seen
constexpr int kFrameMs = 40;        // 25 steps a second while a line slides
}  // namespace

InfoBanner::InfoBanner(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("InfoText"));
    setFixedHeight(44);
    setAttribute(Qt::WA_OpaquePaintEvent);  // it paints every pixel itself
    step_.setInterval(kFrameMs);
    connect(&step_, &QTimer::timeout, this, &InfoBanner::SlideStep);
    rest_.setSingleShot(true);
    connect(&rest_, &QTimer::timeout, this, &InfoBanner::NextSlide);
    poll_.setSingleShot(true);
    poll_.setInterval(kHiddenPollMs);
    connect(&poll_, &QTimer::timeout, this, &InfoBanner::Poll);

    donateMe = new QToolButton(this);
    donateMe->setObjectName(QStringLiteral("donateMe"));
    donateMe->setIcon(ui::MakeToolIcon(ui::ToolIcon::Heart));
    donateMe->setIconSize(QSize(22, 22));
    donateMe->setAutoRaise(true);
    donateMe->setCursor(Qt::PointingHandCursor);
    donateMe->setToolTip(QStringLiteral("Support the development of this program (opens the donation page)"));
    donateMe->setAccessibleName(QStringLiteral("Donate"));
    connect(donateMe, &QToolButton::clicked, this, &InfoBanner::DonateClicked);
}

void InfoBanner::Poll() {
    if (!running_) return;
    if (!CanBeSeen()) poll_.start();
    else if (sliding_) step_.start();
    else NextSlide();
}

void InfoBanner::SetTiming(Timing timing) { timing_ = timing; }

void InfoBanner::Start() {
    running_ = true;
    if (!sliding_ && !rest_.isActive()) NextSlide();
}

void InfoBanner::Stop() {
    running_ = false;
    sliding_ = false;
    step_.stop();
    rest_.stop();
    poll_.stop();
}

bool InfoBanner::CanBeSeen() const {
    const QWindow* w = window()->windowHandle();
    return isVisible() && w && w->isExposed();
}

void InfoBanner::NextSlide() {
    if (!running_ || lines_.isEmpty() || lineLeft_.empty()) return;
    // Nothing moves while the window is hidden, minimised or covered: it only looks now and then
    // whether it can be seen again.
    if (!CanBeSeen()) {
        poll_.start();
        return;
    }
    target_ = resting_ < 0 ? 0 : resting_ + 1;
    slideFrom_ = left_;
    slideTo_ = CentredLeft(target_);
    stepIndex_ = 0;
    stepCount_ = std::max(1, timing_.slideMs / kFrameMs);
    sliding_ = true;
    step_.start();
}

void InfoBanner::SlideStep() {
    if (!CanBeSeen()) {
        // Hidden mid-slide: it stops where it is and goes on once it can be seen.
        step_.stop();
        poll_.start();
        return;
    }
    ++stepIndex_;
    static const QEasingCurve curve(QEasingCurve::InOutCubic);
    const double progress = curve.valueForProgress(double(stepIndex_) / stepCount_);
    const int left = slideFrom_ + qRound((slideTo_ - slideFrom_) * progress);
    if (stepIndex_ >= stepCount_) {
        step_.stop();
        sliding_ = false;
    }
    if (left != left_) Shift(left);
    if (!sliding_) SlideDone();
}

void InfoBanner::Shift(int left) {
    // The background is the same all along a row, so the strip is shifted as it stands (a copy
    // the window system does) and only the columns that come in on the right are drawn.
    const QRect strip = RibbonRect();
    const int dx = left - left_;
    left_ = left;
    ++frames_;
    scroll(dx, 0, QRect(0, strip.top(), TextWidth(), strip.height()));
}

void InfoBanner::SlideDone() {
    resting_ = target_;
    const int count = static_cast<int>(lines_.size());
    if (resting_ >= count) {
        // The copy of the first line stands where the first line would: go round without a jump
        // anyone can see.
        resting_ = 0;
        left_ = CentredLeft(0);
        update(QRect(0, RibbonRect().top(), width(), RibbonRect().height()));
    }
    if (running_) rest_.start(count > 1 ? timing_.restMs : 24 * 60 * 60 * 1000);
}

int InfoBanner::CentredLeft(int line) const {
    if (line < 0 || line >= static_cast<int>(lineLeft_.size())) return width();
    return width() / 2 - (lineLeft_[line] + lineWidth_[line] / 2);
}

QRect InfoBanner::RibbonRect() const {
    if (ribbon_.isNull()) return {};
    const int ribbonWidth = static_cast<int>(ribbon_.width() / ribbon_.devicePixelRatio());
    const int ribbonHeight = static_cast<int>(ribbon_.height() / ribbon_.devicePixelRatio());
    return {left_, (height() - ribbonHeight) / 2, ribbonWidth, ribbonHeight};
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
    const QSize button = donateMe->sizeHint();
    donateMe->setGeometry(width() - button.width() - 8, (height() - button.height()) / 2, button.width(),
                          button.height());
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
    // Top to bottom only: every row is one colour, so the text strip can be shifted sideways.
    QLinearGradient g(0, 0, 0, height());
    if (image_ == 1) {  // wood, dark enough everywhere for the light text to read well on it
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
    lineLeft_.clear();
    lineWidth_.clear();
    if (lines_.isEmpty() || height() <= 0) return;
    QFont title = font();
    title.setPointSizeF(title.pointSizeF() * 1.4);
    title.setBold(true);
    const QFontMetrics metrics(title);
    // Lines far enough apart that only one stands in the banner at a time; the first line comes
    // again at the end, so the ribbon can go round.
    const int spacing = std::max(width() / 2, 80) + 40;
    QStringList shown = lines_;
    shown << lines_.front();
    int x = 0;
    for (const QString& line : shown) {
        lineLeft_.push_back(x);
        lineWidth_.push_back(metrics.horizontalAdvance(line));
        x += lineWidth_.back() + spacing;
    }
    const int ribbonWidth = x - spacing;
    // Only as tall as the text: the strip that moves is as small as it can be.
    const int textHeight = std::min(height(), metrics.height() + 2);
    const qreal dpr = devicePixelRatioF();
    ribbon_ = QPixmap(QSize(ribbonWidth, textHeight) * dpr);
    ribbon_.setDevicePixelRatio(dpr);
    ribbon_.fill(Qt::transparent);
    QPainter p(&ribbon_);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setFont(title);
    p.setPen(TextColor());
    for (int i = 0; i < int(shown.size()); ++i)
        p.drawText(QRect(lineLeft_[i], 0, lineWidth_[i] + 4, textHeight), Qt::AlignVCenter | Qt::AlignLeft, shown[i]);
    p.end();
    // A slide under way starts again from the line that stood last, in the new layout.
    const bool sliding = sliding_;
    sliding_ = false;
    step_.stop();
    left_ = resting_ >= 0 ? CentredLeft(resting_) : width();
    if (running_ && (sliding || (!rest_.isActive() && !poll_.isActive()))) {
        rest_.stop();
        NextSlide();
    }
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
    if (ribbon_.isNull()) return;
    p.setClipRect(0, 0, TextWidth(), height());
    p.drawPixmap(RibbonRect().topLeft(), ribbon_);
}

int InfoBanner::TextWidth() const { return std::max(0, donateMe->x() - 4); }

}  // namespace dravo
