#pragma once
// Short notices ("Wheel connected") in small always-on-top windows at the bottom right of the
// screen's work area.
//
// A notice window is added below the screen, transparent, then slides up into the stack (an
// overshooting "back" ease-out) while it fades in (sine ease-in). The newest notice sits on the
// work area's bottom edge and the older ones are pushed up, each directly on top of the next;
// whenever a notice arrives or closes, the others slide to their new places. The newest slides
// in half the time of the re-stack (1500 ms against 3000 ms with the defaults).
//
// A notice closes by itself CloseTimeout() ms after it was posted unless the mouse is over it or
// it is the active window; then it waits until that is no longer so and starts a full new
// timeout. A timeout of 0 or less gives a notice that only the user closes. Closing (by time,
// Escape, the close button, Close()) always goes the same animated way: the window is taken out
// of the stack, slides out to the right (cubic ease-out), fades out (sine ease-in) and is
// deleted when the fade ends. Closing the active notice passes the focus to its older neighbour.
//
// Animations and delays run on a TAnimationClock (Qt's animation timer unless one is given), so
// nothing ticks while the stack is empty. The stack deletes the windows it still holds, resting
// or fading out, when it goes.
#include <QByteArray>
#include <QEasingCurve>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>

class QAbstractAnimation;
class QPauseAnimation;
class QPropertyAnimation;
class QScreen;

namespace dravo {

class TAnimationClock;
class TNotificationStack;

// A notice window: a tool window that stays on top and starts fully transparent.
class TNotificationWindow : public QWidget {
    Q_OBJECT
public:
    // While the mouse is over a notice (or it is active) at the end of its timeout, how often it
    // looks again.
    static constexpr int kRecheckMs = 100;

    // Without owner: the window is a top-level window of its own.
    explicit TNotificationWindow(QWidget* owner = nullptr);
    ~TNotificationWindow() override;

    int CloseTimeout() const { return FCloseTimeout; }
    // A changed value starts the timeout anew.
    void SetCloseTimeout(int ms);
    TNotificationStack* Stack() const { return FStack; }
    // True once closing has started.
    bool Closed() const { return FClosed; }

    // The animated close, through the stack.
    void Close();
    // False while this is the active window or the mouse cursor is over it.
    virtual bool CanAutoClose() const;

protected:
    // The close button and Escape go through Close(); the window is never closed directly.
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    friend class TNotificationStack;

    void UpdateCloseTimeout();
    void After(int ms, std::function<void()> call);
    void CancelCloseDelay();
    void CancelMoves();
    QPropertyAnimation* Animate(const QByteArray& name, const QVariant& to, int ms, QEasingCurve::Type easing);
    TAnimationClock& Clock() const;

    int FCloseTimeout = 0;
    TNotificationStack* FStack = nullptr;
    bool FClosed = false;
    QPointer<QPropertyAnimation> positionAnimation_;
    QPointer<QPropertyAnimation> alphaAnimation_;
    QPointer<QPauseAnimation> closeDelay_;
};

class TNotificationStack {
public:
    // `owner` only chooses the screen (its screen, else the primary one); the windows have no
    // owner. `clock` (not owned, outlives the stack) runs the animations; none: Qt's timer.
    explicit TNotificationStack(QWidget* owner, TAnimationClock* clock = nullptr);
    ~TNotificationStack();
    TNotificationStack(const TNotificationStack&) = delete;
    TNotificationStack& operator=(const TNotificationStack&) = delete;

    // Posts the program's notice: plain text, or with isUpdate a blinking link that runs the
    // update handler when clicked. A message that a resting notice already shows (same text and
    // kind) opens no second window; that notice starts its timeout anew with timeoutMs.
    void Notify(const QString& msg, int timeoutMs, bool isUpdate);
    // The message of the latest Notify().
    QString LastMessage() const { return last_; }
    // Called when the user clicks an update notice's link.
    void SetUpdateHandler(std::function<void()> handler) { updateHandler_ = std::move(handler); }

    // Takes `window` into the stack (a window already in it is left alone) and shows it.
    void Add(TNotificationWindow* window);
    // Starts the animated close of `window`; nothing for a window not in the stack.
    void Close(TNotificationWindow* window);
    // Every window, newest first: the animated close, or (animate false) hidden at once and
    // deleted once its pending events are handled.
    void CloseAll(bool animate);

    // The windows on screen that are not closing, in order of arrival.
    const QList<TNotificationWindow*>& List() const { return FList; }
    // The work area the notices stack in, and the bottom edge of its screen.
    QRect WorkArea() const;
    int ScreenBottom() const;
    TAnimationClock& Clock() const { return *clock_; }

    int InPositionAnimationDuration() const { return FInPositionAnimationDuration; }
    void SetInPositionAnimationDuration(int ms) { FInPositionAnimationDuration = ms; }
    int InAlphaAnimationDuration() const { return FInAlphaAnimationDuration; }
    void SetInAlphaAnimationDuration(int ms) { FInAlphaAnimationDuration = ms; }
    int OutPositionAnimationDuration() const { return FOutPositionAnimationDuration; }
    void SetOutPositionAnimationDuration(int ms) { FOutPositionAnimationDuration = ms; }
    int OutAlphaAnimationDuration() const { return FOutAlphaAnimationDuration; }
    void SetOutAlphaAnimationDuration(int ms) { FOutAlphaAnimationDuration = ms; }

private:
    void UpdatePositions();
    QScreen* Screen() const;

    QPointer<QWidget> owner_;
    TAnimationClock* clock_;
    QList<TNotificationWindow*> FList;
    // Windows taken out of the list that may still be alive (fading out, or released).
    QList<QPointer<TNotificationWindow>> leaving_;
    int FInPositionAnimationDuration = 3000;
    int FInAlphaAnimationDuration = 1800;
    int FOutPositionAnimationDuration = 1500;
    int FOutAlphaAnimationDuration = 300;
    QString last_;
    std::function<void()> updateHandler_;
};

}  // namespace dravo
