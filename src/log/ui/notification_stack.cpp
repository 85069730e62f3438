/*
 * Runs notice windows from posting to deletion. Notify reuses a resting window with the same text
 * and kind, or creates one and hands it to Add, which parks it below the screen, shows it and lets
 * UpdatePositions restack every window not closing. A window's auto-close is a chain of pause
 * animations started by After on the clock, rechecked every kRecheckMs while the mouse or focus
 * holds it. Close moves a window from FList to leaving_ and starts a slide and a fade; the fade's
 * end deletes it. The destructor clears FStack before deleting, so no dying window reaches back
 * into the stack.
 */
#include "log/ui/notification_stack.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QPauseAnimation>
#include <QPropertyAnimation>
#include <QScreen>

#include <algorithm>
#include <utility>

#include "log/ui/animation_clock.h"
#include "log/ui/notification_window.h"

namespace dravo {

namespace {

// Stops and deletes an animation without letting it call back. Never the one whose signal is
// running: a delay lets go of itself before its call, slides and fades call nothing back
// that cancels them.
template <typename Animation>
void Cancel(QPointer<Animation>& animation) {
    // Deleting a null pointer does nothing, so an animation that is already gone (its QPointer
    // cleared itself) is skipped.
    delete animation.data();
    animation = nullptr;
}

}  // namespace

// --- TNotificationWindow ------------------------------------------------------------------

TNotificationWindow::TNotificationWindow(QWidget* owner) : QWidget(owner, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("NotificationWindow"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_QuitOnClose, false);  // a notice left on screen never keeps the program running
    setWindowOpacity(0.0);
    setFont(QFont(QStringLiteral("Tahoma")));
}

TNotificationWindow::~TNotificationWindow() = default;

// A window outside any stack runs its delays on the default clock; Add restarts such a timeout on
// the stack's clock.
TAnimationClock& TNotificationWindow::Clock() const { return FStack ? FStack->Clock() : TAnimationClock::Default(); }

void TNotificationWindow::SetCloseTimeout(int ms) {
    // An unchanged value returns here, so it does not restart a running countdown.
    if (ms == FCloseTimeout) return;
    FCloseTimeout = ms;
    UpdateCloseTimeout();
}

void TNotificationWindow::Close() {
    // FClosed is set even without a stack, so UpdateCloseTimeout starts no further delay for this
    // window.
    FClosed = true;
    if (FStack) FStack->Close(this);
}

bool TNotificationWindow::CanAutoClose() const {
    if (QApplication::activeWindow() == this) return false;
    return !frameGeometry().contains(QCursor::pos());
}

void TNotificationWindow::closeEvent(QCloseEvent* event) {
    // Ignoring the event keeps the window open; only the stack's fade and deleteLater end it.
    event->ignore();
    Close();
}

void TNotificationWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        Close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TNotificationWindow::UpdateCloseTimeout() {
    // CanAutoClose is read first. If the window is free now, it waits the full timeout and then
    // closes or starts this chain again; if not, it polls every kRecheckMs. Example: timeout 5000
    // with the mouse over it until 250 ms: checks at 100, 200 and 300, then a fresh 5000, so it
    // closes at about 5300.
    const bool canClose = CanAutoClose();
    CancelCloseDelay();
    // A timeout of 0 or less leaves no delay running: only the user closes the notice.
    if (FCloseTimeout <= 0 || FClosed) return;
    if (canClose) {
        After(FCloseTimeout, [this] {
            if (CanAutoClose()) Close();
            else UpdateCloseTimeout();
        });
    } else {
        After(kRecheckMs, [this] { UpdateCloseTimeout(); });
    }
}

void TNotificationWindow::After(int ms, std::function<void()> call) {
    auto* delay = new QPauseAnimation(ms, this);
    closeDelay_ = delay;
    QObject::connect(delay, &QAbstractAnimation::finished, this, [this, delay, call = std::move(call)] {
        // Clearing the pointer before the call keeps UpdateCloseTimeout's CancelCloseDelay from
        // deleting this delay inside its own finished signal.
        if (closeDelay_ == delay) closeDelay_ = nullptr;
        call();
    });
    Clock().Start(delay);
}

void TNotificationWindow::CancelCloseDelay() { Cancel(closeDelay_); }

void TNotificationWindow::CancelMoves() {
    Cancel(positionAnimation_);
    Cancel(alphaAnimation_);
}

QPropertyAnimation* TNotificationWindow::Animate(const QByteArray& name, const QVariant& to, int ms,
                                                 QEasingCurve::Type easing) {
    auto* a = new QPropertyAnimation(this, name, this);
    // The start is the current value, so a cancelled animation is followed by one that starts
    // wherever the window stands.
    a->setStartValue(property(name.constData()));
    a->setEndValue(to);
    // A negative duration becomes 0.
    a->setDuration(std::max(ms, 0));
    a->setEasingCurve(easing);
    return a;
}

// --- TNotificationStack -------------------------------------------------------------------

TNotificationStack::TNotificationStack(QWidget* owner, TAnimationClock* clock)
    : owner_(owner), clock_(clock ? clock : &TAnimationClock::Default()) {}

TNotificationStack::~TNotificationStack() {
    QList<TNotificationWindow*> windows = std::exchange(FList, {});
    // Only leaving_ windows still alive are taken; a QPointer that is null belongs to a window its
    // fade already deleted.
    for (const QPointer<TNotificationWindow>& w : std::exchange(leaving_, {}))
        if (w) windows.append(w.data());
    for (TNotificationWindow* w : windows) {
        w->FStack = nullptr;
        delete w;
    }
}

QScreen* TNotificationStack::Screen() const {
    if (owner_ && owner_->screen()) return owner_->screen();
    return QGuiApplication::primaryScreen();
}

QRect TNotificationStack::WorkArea() const {
    const QScreen* screen = Screen();
    return screen ? screen->availableGeometry() : QRect();
}

int TNotificationStack::ScreenBottom() const {
    const QScreen* screen = Screen();
    if (!screen) return 0;
    const QRect g = screen->geometry();
    return g.y() + g.height();
}

void TNotificationStack::Notify(const QString& msg, int timeoutMs, bool isUpdate) {
    last_ = msg;
    for (TNotificationWindow* w : std::as_const(FList)) {
        auto* shown = qobject_cast<TOskelNotificationWindow*>(w);
        // Only a notice window of the derived kind is reused, never one already closing.
        if (!shown || shown->Closed() || shown->Message() != msg || shown->IsUpdate() != isUpdate) continue;
        // A flaky cable re-plugs a device thousands of times: one notice tells it.
        shown->FCloseTimeout = timeoutMs;
        shown->UpdateCloseTimeout();
        return;
    }
    auto* window = new TOskelNotificationWindow();
    window->SetUpdate(isUpdate);
    window->SetMessage(msg);
    window->SetUpdateHandler([this] {
        if (updateHandler_) updateHandler_();
    });
    window->SetCloseTimeout(timeoutMs);
    Add(window);
}

void TNotificationStack::Add(TNotificationWindow* window) {
    if (!window || FList.contains(window)) return;
    window->FStack = this;
    FList.append(window);
    const QRect area = WorkArea();
    // Right-aligned in the work area, with its top on the screen's bottom edge: out of sight,
    // ready to slide up.
    window->move(area.x() + area.width() - window->frameGeometry().width(), ScreenBottom());
    window->show();
    // A timeout set before the window came here restarts on this stack's clock.
    if (window->closeDelay_) window->UpdateCloseTimeout();
    UpdatePositions();
}

void TNotificationStack::UpdatePositions() {
    QList<TNotificationWindow*> shown;  // newest first
    for (auto it = FList.crbegin(); it != FList.crend(); ++it)
        if (!(*it)->FClosed) shown.append(*it);
    if (shown.isEmpty()) return;
    for (TNotificationWindow* w : shown) w->CancelMoves();

    const QRect area = WorkArea();
    // Example: a work area at y 0 with height 1040, and notices 80 then 60 high: the newest goes
    // to 960, the next to 900. The newest takes half the duration (1500 of 3000).
    int top = area.y() + area.height();
    for (qsizetype i = 0; i < shown.size(); ++i) {
        TNotificationWindow* w = shown.at(i);
        const QSize size = w->frameGeometry().size();
        top -= size.height();
        const QPoint to(area.x() + area.width() - size.width(), top);
        const int ms = i == 0 ? FInPositionAnimationDuration / 2 : FInPositionAnimationDuration;
        w->positionAnimation_ = w->Animate("pos", to, ms, QEasingCurve::OutBack);
        w->alphaAnimation_ = w->Animate("windowOpacity", 1.0, FInAlphaAnimationDuration, QEasingCurve::InSine);
        clock_->Start(w->positionAnimation_);
        clock_->Start(w->alphaAnimation_);
    }
}

void TNotificationStack::Close(TNotificationWindow* window) {
    const qsizetype index = FList.indexOf(window);
    if (index < 0) return;
    window->FClosed = true;
    window->CancelMoves();
    window->CancelCloseDelay();

    const QRect area = WorkArea();
    // The target x is the work area's right edge, so the window slides fully off to the right at
    // its current height.
    QPropertyAnimation* slide = window->Animate("pos", QPoint(area.x() + area.width(), window->pos().y()),
                                                FOutPositionAnimationDuration, QEasingCurve::OutCubic);
    QPropertyAnimation* fade = window->Animate("windowOpacity", 0.0, FOutAlphaAnimationDuration, QEasingCurve::InSine);
    QObject::connect(fade, &QAbstractAnimation::finished, window, &QObject::deleteLater);
    window->positionAnimation_ = slide;
    window->alphaAnimation_ = fade;

    // This is read before the window leaves the list, because the focus hand-over below depends on
    // it.
    const bool wasActive = QApplication::activeWindow() == window;
    FList.removeAt(index);
    // Dead entries are pruned here so leaving_ does not grow with every close.
    leaving_.removeIf([](const QPointer<TNotificationWindow>& w) { return w.isNull(); });
    leaving_.append(window);
    clock_->Start(slide);
    clock_->Start(fade);

    // After the removal, index - 1 is the older neighbour; when the oldest closes, the focus goes
    // to the new oldest at 0.
    if (wasActive && !FList.isEmpty()) FList.at(std::max<qsizetype>(index - 1, 0))->activateWindow();
    UpdatePositions();
}

void TNotificationStack::CloseAll(bool animate) {
    for (qsizetype i = FList.size() - 1; i >= 0; --i) {
        // Skips an index past the end in case one close removed more than one entry.
        if (i >= FList.size()) continue;
        TNotificationWindow* w = FList.at(i);
        if (animate) {
            w->Close();
            continue;
        }
        // The same bookkeeping as Close, but without animation: hidden now, deleted once pending
        // events are handled.
        w->FClosed = true;
        w->CancelMoves();
        w->CancelCloseDelay();
        FList.removeAt(i);
        leaving_.append(w);
        w->hide();
        w->deleteLater();
    }
}

}  // namespace dravo
