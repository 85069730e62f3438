/*
 * Shows, in a disabled control's tooltip, the reason it is disabled. Reasons are stored as a
 * dynamic property on a widget and looked up through the disabled widgets around it. A single
 * application-wide event filter, installed once, replaces the tooltip shown over a disabled
 * widget.
 */
#include "common/ui/disabled_reason.h"

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QWidget>

namespace dravo::ui {

namespace {

constexpr const char* kReason = "dravoDisabledReason";

class DisabledToolTips : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Returning false passes any other event on untouched.
        if (event->type() != QEvent::ToolTip || !watched->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(watched);
        if (w->isEnabled()) return false;
        const QString text = DisabledToolTip(w);
        if (text.isEmpty()) return false;
        // Returning true after showing the text consumes the event, so the usual tooltip is not
        // shown as well.
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text, w);
        return true;
    }
};

}  // namespace

void SetDisabledReason(QWidget* w, const QString& reason) { w->setProperty(kReason, reason); }

QString DisabledReason(const QWidget* w) {
    if (w->isEnabled()) return {};
    // Up to the window, through the disabled widgets only: an enabled container's reason is
    // not why this control is grey.
    for (const QWidget* at = w; at && !at->isEnabled(); at = at->isWindow() ? nullptr : at->parentWidget()) {
        const QString reason = at->property(kReason).toString();
        if (!reason.isEmpty()) return reason;
    }
    return {};
}

QString DisabledToolTip(const QWidget* w) {
    const QString reason = DisabledReason(w);
    const QString own = w->toolTip();
    if (reason.isEmpty()) return own;
    // If the own tooltip already mentions the reason, it is not added again. Example: "Apply" with
    // the reason "not connected" gives "Apply (not connected)".
    if (own.isEmpty() || own.contains(reason)) return own.isEmpty() ? reason : own;
    return own + QStringLiteral(" (") + reason + QLatin1Char(')');
}

void ExplainDisabledControls(QApplication& app) {
    // Once, however many windows ask.
    static constexpr const char* kInstalled = "dravoDisabledToolTips";
    if (app.property(kInstalled).toBool()) return;
    app.setProperty(kInstalled, true);
    // The filter is parented to the application, so it lives exactly as long as the application
    // does.
    app.installEventFilter(new DisabledToolTips(&app));
}

}  // namespace dravo::ui
