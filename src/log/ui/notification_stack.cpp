#include "log/ui/notification_stack.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace dravo {

TNotificationStack::~TNotificationStack() {
    for (const auto& w : windows_)
        if (w) delete w.data();
}

void TNotificationStack::Notify(const QString& msg, int timeoutMs, bool /*isUpdate*/) {
    last_ = msg;
    auto* label = new QLabel(msg, owner_, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    label->setAttribute(Qt::WA_DeleteOnClose);
    label->setAttribute(Qt::WA_ShowWithoutActivating);
    label->setObjectName(QStringLiteral("NotificationWindow"));
    label->setStyleSheet(QStringLiteral("QLabel{background:#1d2026;color:#f0f0f0;border:1px solid #e8b030;"
                                        "padding:12px 18px;font-weight:bold;}"));
    label->adjustSize();
    windows_.append(label);
    Arrange();
    label->show();
    QTimer::singleShot(timeoutMs, label, [this, label] {
        label->close();
        windows_.removeAll(label);
        Arrange();
    });
}

void TNotificationStack::Arrange() {
    QScreen* screen = owner_ && owner_->screen() ? owner_->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    int bottom = area.bottom() - 12;
    for (const auto& w : windows_) {
        if (!w) continue;
        w->move(area.right() - w->width() - 12, bottom - w->height());
        bottom -= w->height() + 8;
    }
}

}  // namespace dravo
