#include "log/ui/notification_stack.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>

namespace dravo {

TNotificationStack::~TNotificationStack() {
    for (const Notice& n : notices_) delete n.window.data();
}

QLabel* TNotificationStack::NewWindow() {
    auto* label = new QLabel(owner_, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    label->setAttribute(Qt::WA_ShowWithoutActivating);
    label->setObjectName(QStringLiteral("NotificationWindow"));
    label->setStyleSheet(QStringLiteral("QLabel{background:#1d2026;color:#f0f0f0;border:1px solid #e8b030;"
                                        "padding:12px 18px;font-weight:bold;}"));
    return label;
}

void TNotificationStack::Notify(const QString& msg, int timeoutMs, bool /*isUpdate*/) {
    last_ = msg;
    // Windows deleted with their owner are gone from the stack.
    std::erase_if(notices_, [](const Notice& n) { return n.window.isNull(); });

    Notice notice;
    const auto same = std::find_if(notices_.begin(), notices_.end(), [&](const Notice& n) { return n.message == msg; });
    if (same != notices_.end()) {
        notice = *same;
        notices_.erase(same);
        ++notice.count;
    } else {
        if (static_cast<int>(notices_.size()) >= kMaxShown) {
            notice = notices_.front();
            notices_.erase(notices_.begin());
        } else {
            QLabel* label = NewWindow();
            notice.window = label;
            notice.closeTimer = new QTimer(label);
            notice.closeTimer->setSingleShot(true);
            QObject::connect(notice.closeTimer, &QTimer::timeout, label, [this, label] { Close(label); });
        }
        notice.message = msg;
        notice.count = 1;
    }

    QLabel* label = notice.window.data();
    label->setText(notice.count > 1 ? QStringLiteral("%1 (x%2)").arg(msg).arg(notice.count) : msg);
    label->adjustSize();
    if (timeoutMs > 0) notice.closeTimer->start(timeoutMs);
    else notice.closeTimer->stop();
    notices_.push_back(notice);
    Arrange();
    label->show();
}

void TNotificationStack::Close(QLabel* window) {
    const auto it = std::find_if(notices_.begin(), notices_.end(), [window](const Notice& n) { return n.window == window; });
    if (it == notices_.end()) return;
    notices_.erase(it);
    window->hide();
    window->deleteLater();  // not at once: its own timer is still signalling
    Arrange();
}

void TNotificationStack::Arrange() {
    QScreen* screen = owner_ && owner_->screen() ? owner_->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    int bottom = area.bottom() - 12;
    for (const Notice& n : notices_) {
        QLabel* w = n.window.data();
        if (!w) continue;
        w->move(area.right() - w->width() - 12, bottom - w->height());
        bottom -= w->height() + 8;
    }
}

}  // namespace dravo
