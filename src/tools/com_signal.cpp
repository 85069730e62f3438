/*
 * Drives a lamp label. Signal lights the lamp and restarts a single-shot timer whose timeout turns
 * it off, so a steady stream of signals keeps it lit and it goes dark kDefaultOnTimeMs after the
 * last one. SetOn_ repaints the background and the readable text colour, and emits stateChanged,
 * only when the state really changes.
 */
#include "tools/com_signal.h"

#include <QLabel>

#include "settings/ui/skins.h"

namespace dravo {

TComSignal::TComSignal(QLabel* panel, const QColor& onColor, const QColor& offColor, QObject* parent)
    : QObject(parent), panel_(panel), onColor_(onColor), offColor_(offColor) {
    offTimer_.setSingleShot(true);
    offTimer_.setInterval(kDefaultOnTimeMs);
    connect(&offTimer_, &QTimer::timeout, this, [this] { SetOn_(false); });
    if (panel_) panel_->setAutoFillBackground(true);
    // Paint the off colour without announcing a change: the lamp starts off.
    on_ = true;
    SetOn_(false);
}

void TComSignal::Signal() {
    // Starting a running timer restarts it, so each signal extends the lit time.
    offTimer_.start();
    SetOn_(true);
}

void TComSignal::SetOn_(bool on) {
    // Repeat signals while the lamp is lit stop here: no repaint and no stateChanged.
    if (on == on_) return;
    on_ = on;
    if (panel_) {
        QPalette pal = panel_->palette();
        pal.setColor(QPalette::Window, on ? onColor_ : offColor_);
        pal.setColor(QPalette::WindowText, ReadableTextOn(on ? onColor_ : offColor_));
        panel_->setPalette(pal);
        panel_->setAccessibleDescription(on ? tr("on") : tr("off"));
    }
    emit stateChanged(on);
}

}  // namespace dravo
