#pragma once
// Drives a lamp panel: each Signal() lights it in the on colour, and it falls back to the off
// colour once no signal came for the on time.
#include <QColor>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QLabel;

namespace dravo {

class TComSignal : public QObject {
    Q_OBJECT
public:
    static constexpr int kDefaultOnTimeMs = 100;

    TComSignal(QLabel* panel, const QColor& onColor, const QColor& offColor, QObject* parent = nullptr);

    // Lights the lamp (again) for the on time from now.
    void Signal();
    bool IsOn() const { return on_; }
    QColor OnColor() const { return onColor_; }
    QColor OffColor() const { return offColor_; }
    int OnTimeMs() const { return offTimer_.interval(); }
    void SetOnTimeMs(int ms) { offTimer_.setInterval(ms); }

signals:
    // The lamp went on or off.
    void stateChanged(bool on);

private:
    void SetOn_(bool on);

    QPointer<QLabel> panel_;
    QColor onColor_;
    QColor offColor_;
    QTimer offTimer_;
    bool on_ = false;
};

}  // namespace dravo
