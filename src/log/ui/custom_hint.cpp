/*
 * Runs the hint as a state machine over TPhase. ShowHint() builds a fresh window and either starts
 * the delay timer or replaces the current window. DelayElapsed() shows the window and fades it in,
 * and Display() makes it opaque and arms the time limit. HideHint() or the time limit starts the
 * fade-out, whose end deletes the window. One QPropertyAnimation on windowOpacity serves both
 * fades, and FFadeDone names the member to call when it finishes. The window only stores texts and
 * placement; sizing and painting go back to the hint through virtual methods.
 */
#include "log/ui/custom_hint.h"

#include <QCursor>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScreen>
#include <QTimer>
#include <QToolTip>
#include <QVariant>

#include <algorithm>
#include <climits>
#include <utility>

namespace dravo {

namespace {

// The dynamic property of a control that names the hint it is attached to.
constexpr const char* kCustomHintProperty = "dravoCustomHint";

const QColor kHintBackground(0xFF, 0xFF, 0xF0);
constexpr int kBalloonOffset = 10;
constexpr int kTextPadWidth = 8;
constexpr int kTextPadHeight = 4;

// The size of `text` as one block, its lines as written.
QRect TextBlock(const QFont& font, const QString& text) {
    // With an empty rectangle and no wrap flag, the text is measured unwrapped, and each newline
    // starts a line.
    return QFontMetrics(font).boundingRect(QRect(), Qt::AlignLeft, text);
}

// Draws `text` as one block centred in `area`.
void DrawCentred(QPainter& painter, const QFont& font, const QRect& area, const QString& text) {
    // An empty part draws nothing; the other text then owns the whole window (TitleArea and
    // DescriptionArea).
    if (text.isEmpty()) return;
    QRect block = TextBlock(font, text);
    // A block larger than its area overhangs it; TextDontClip still draws it whole.
    block.moveCenter(area.center());
    painter.setFont(font);
    painter.drawText(block, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextDontClip, text);
}

}  // namespace

// --- TOskelCustomHintWindow ---------------------------------------------------------

TOskelCustomHintWindow::TOskelCustomHintWindow(TOskelCustomHint* hintParent)
    : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus),
      FHintParent(hintParent) {
    setObjectName(QStringLiteral("CustomHintWindow"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The painting covers every pixel.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setFont(QToolTip::font());
    // Starts fully transparent; the fade or Display() sets the opacity.
    setWindowOpacity(0.0);
    // Stays zero by zero until AutoSize() measures the texts.
    resize(0, 0);
}

void TOskelCustomHintWindow::SetTexts(const QString& title, const QString& description, int imageIndex) {
    FTitle = title;
    FDescription = description;
    FImageIndex = imageIndex;
    setAccessibleName(title);
    setAccessibleDescription(description);
}

QFont TOskelCustomHintWindow::TitleFont() const {
    QFont bold = font();
    bold.setBold(true);
    return bold;
}

void TOskelCustomHintWindow::AutoSize() {
    if (FHintParent) FHintParent->SetHintSize(this);
}

void TOskelCustomHintWindow::PositionAt(const QRect& rect) {
    AutoSize();
    // Integer halvings round toward zero.
    int top = rect.y() + rect.height();
    int left = rect.x() + rect.width() / 2 - width() / 2;
    if (FHintParent && FHintParent->Style() == TOskelCustomHint::THintStyle::Balloon) left += kBalloonOffset;

    QScreen* screen = QGuiApplication::screenAt(rect.topLeft());
    // With no screen at all, the window is placed without clamping.
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) {
        FPopAbove = false;
        move(left, top);
        return;
    }
    const QRect whole = screen->geometry();
    // On a 1080-high screen at y 0, a top of 600 exceeds 540, so the window goes above the
    // rectangle.
    FPopAbove = top - whole.top() > whole.height() / 2;
    if (FPopAbove) top = rect.y() - height();

    const QRect area = screen->availableGeometry();
    // When the window is larger than the available area, the left and top bounds win.
    left = std::max(area.left(), std::min(left, area.left() + area.width() - width()));
    top = std::max(area.top(), std::min(top, area.top() + area.height() - height()));
    move(left, top);
}

void TOskelCustomHintWindow::PositionAtCursor() { PositionAt(QCursor::pos()); }

QRect TOskelCustomHintWindow::TitleArea() const {
    const QRect all = rect();
    if (FDescription.isEmpty()) return all;
    return QRect(all.x(), all.y(), all.width(), all.height() / 2);
}

QRect TOskelCustomHintWindow::DescriptionArea() const {
    const QRect all = rect();
    if (FTitle.isEmpty()) return all;
    // With an odd height the description gets the larger half: 41 gives the title 20 and the
    // description 21.
    const int half = all.height() / 2;
    return QRect(all.x(), all.y() + half, all.width(), all.height() - half);
}

void TOskelCustomHintWindow::paintEvent(QPaintEvent*) {
    if (!FHintParent) return;
    QPainter painter(this);
    FHintParent->PaintHint(this, painter);
    // NCPaintHint draws on the same painter after PaintHint, so it draws on top.
    FHintParent->NCPaintHint(this, painter);
}

// --- TOskelCustomHint ---------------------------------------------------------------

TOskelCustomHint::TOskelCustomHint(QObject* AOwner)
    : QObject(AOwner),
      FDelayTimer(new QTimer(this)),
      FTimeLimitTimer(new QTimer(this)),
      FFade(new QPropertyAnimation(this)) {
    // Never early: the delay and the time limit are what the user sees.
    for (QTimer* timer : {FDelayTimer, FTimeLimitTimer}) {
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
    }
    FFade->setPropertyName("windowOpacity");
    connect(FDelayTimer, &QTimer::timeout, this, &TOskelCustomHint::DelayElapsed);
    // The end of the time limit acts as HideHint(): a displayed hint fades out.
    connect(FTimeLimitTimer, &QTimer::timeout, this, [this] { HideHint(); });
    connect(FFade, &QAbstractAnimation::finished, this, [this] {
        // The callback is taken and cleared before it runs, so a fade started inside it keeps its
        // own callback.
        if (const auto done = std::exchange(FFadeDone, nullptr)) (this->*done)();
    });
}

TOskelCustomHint::~TOskelCustomHint() {
    FShow = false;
    FDelayTimer->stop();
    FTimeLimitTimer->stop();
    // Cleared, so the fade's finished handler has nothing to call.
    FFadeDone = nullptr;
    // The window has no parent widget, so it is deleted here by hand.
    DropWindow(FHint.data());
}

void TOskelCustomHint::SetHideAfter(int Value) {
    FHideAfter = Value;
    // Only a displayed hint has a running limit. It is re-armed relative to when the window became
    // opaque.
    if (FPhase == TPhase::Displayed) ArmTimeLimit();
}

void TOskelCustomHint::ShowHint(const QRect& rect) {
    FShow = true;
    // Each call builds a new window from the current texts. The older one is held until the phase
    // decides its fate.
    auto* window = new TOskelCustomHintWindow(this);
    window->SetTexts(FTitle, FDescription, FImageIndex);
    window->PositionAt(rect);
    TOskelCustomHintWindow* older = FHint.data();
    FHint = window;

    switch (FPhase) {
    case TPhase::Idle:
        FReplacedWhileWaiting = false;
        FPhase = TPhase::Waiting;
        // QTimer takes an int, so the unsigned delay is clamped to INT_MAX.
        FDelayTimer->start(static_cast<int>(std::min<quint32>(FShowDelay, INT_MAX)));
        break;
    case TPhase::Waiting:
        // The delay runs on; the newest window is shown when it is up.
        DropWindow(older);
        FReplacedWhileWaiting = true;
        break;
    case TPhase::FadingIn:
    case TPhase::Displayed:
    case TPhase::FadingOut:
        // A window that is visible or fading is replaced at once. Its time limit and fade callback
        // are cleared, the old window and its fade are dropped, and the new one is displayed
        // opaque.
        FTimeLimitTimer->stop();
        FFadeDone = nullptr;
        DropWindow(older);
        Display();
        break;
    }
}

void TOskelCustomHint::ShowHint(QWidget* control) {
    if (!control) return;
    // A control attached to another hint, or to none, shows this hint's own texts at its top-left
    // corner.
    if (CustomHintOf(control) != this) {
        ShowHint(control->mapToGlobal(QPoint(0, 0)));
        return;
    }
    const QString text = control->toolTip();
    if (text.isEmpty()) return;
    // "Save|Writes the file|3" gives the title "Save", the description "Writes the file" and image
    // 3.
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    FTitle = bar < 0 ? text : text.left(bar);
    FDescription = bar < 0 ? QString() : text.mid(bar + 1);
    const qsizetype imageBar = FDescription.indexOf(QLatin1Char('|'));
    if (imageBar >= 0) {
        FImageIndex = FDescription.mid(imageBar + 1).toInt();
        FDescription.truncate(imageBar);
    } else {
        FImageIndex = -1;
    }
    // Remembered so that HideHint(control) can tell whether this control's hint is the latest one.
    FLatestHintControl = control;
    ShowHint(QCursor::pos());
}

void TOskelCustomHint::HideHint() {
    FShow = false;
    // A waiting hint is dropped when its delay ends. A fading-in one fades out once Display()
    // finds FShow false.
    if (FPhase == TPhase::Displayed) StartFadeOut();
}

void TOskelCustomHint::HideHint(QWidget* hidingControl) {
    if (hidingControl && hidingControl == FLatestHintControl) HideHint();
}

void TOskelCustomHint::AttachTo(QWidget* control) {
    // Stored as a guarded pointer, so a deleted hint reads back as null from CustomHintOf().
    if (control) control->setProperty(kCustomHintProperty, QVariant::fromValue(QPointer<TOskelCustomHint>(this)));
}

TOskelCustomHint* TOskelCustomHint::CustomHintOf(const QWidget* control) {
    if (!control) return nullptr;
    return control->property(kCustomHintProperty).value<QPointer<TOskelCustomHint>>().data();
}

void TOskelCustomHint::SetHintSize(TOskelCustomHintWindow* window) {
    // A window without texts stays 0 by 0.
    int height = 0;
    int width = 0;
    if (!window->Title().isEmpty()) {
        const QRect block = TextBlock(window->TitleFont(), window->Title());
        // A title block of 50x14 and a description block of 80x14 give a window 88 wide and 36
        // high.
        height = block.height() + kTextPadHeight;
        width = block.width() + kTextPadWidth;
    }
    if (!window->Description().isEmpty()) {
        const QRect block = TextBlock(window->font(), window->Description());
        height += block.height() + kTextPadHeight;
        width = std::max(width, block.width() + kTextPadWidth);
    }
    window->resize(width, height);
}

void TOskelCustomHint::PaintHint(TOskelCustomHintWindow* window, QPainter& painter) {
    const QRect all = window->rect();
    painter.fillRect(all, kHintBackground);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    // Shrunk by one pixel so the frame's right and bottom lines fall on the window's last column
    // and row.
    painter.drawRect(all.adjusted(0, 0, -1, -1));
    // The title's block is measured in bold (SetHintSize) but drawn in the window's own font.
    DrawCentred(painter, window->font(), window->TitleArea(), window->Title());
    DrawCentred(painter, window->font(), window->DescriptionArea(), window->Description());
}

void TOskelCustomHint::NCPaintHint(TOskelCustomHintWindow*, QPainter&) {}

void TOskelCustomHint::DelayElapsed() {
    TOskelCustomHintWindow* window = FHint.data();
    // Hidden during the delay, or the window already gone: the window is deleted unseen and
    // HintHidden is still emitted.
    if (!FShow || !window) {
        FPhase = TPhase::Idle;
        FHint = nullptr;
        DropWindow(window);
        emit HintHidden();
        return;
    }
    // A replacement made during the delay skips the fade-in.
    if (FReplacedWhileWaiting) {
        Display();
        return;
    }
    FPhase = TPhase::FadingIn;
    window->setWindowOpacity(0.0);
    window->show();
    // FadedIn runs when the fade ends, or within this call when FFadeInTime is 0 or less.
    Fade(0.0, 1.0, FFadeInTime, &TOskelCustomHint::FadedIn);
}

void TOskelCustomHint::FadedIn() { Display(); }

void TOskelCustomHint::Display() {
    TOskelCustomHintWindow* window = FHint.data();
    // The window may already have been deleted; FHint is then null, and the phase returns to Idle.
    if (!window) {
        FPhase = TPhase::Idle;
        emit HintHidden();
        return;
    }
    FPhase = TPhase::Displayed;
    window->setWindowOpacity(1.0);
    window->show();
    FDisplayTime.start();
    // A receiver of the signal may delete this object; the guard detects that.
    const QPointer<TOskelCustomHint> alive(this);
    emit HintDisplayed();
    if (!alive || FPhase != TPhase::Displayed) return;  // a receiver deleted or replaced the hint
    // A hint hidden while it faded in is shown fully, then fades out at once.
    if (FShow) ArmTimeLimit();
    else StartFadeOut();
}

void TOskelCustomHint::ArmTimeLimit() {
    if (FHideAfter == kNoTimeLimit) {
        FTimeLimitTimer->stop();
        return;
    }
    // With HideAfter 2000 and 1500 ms already shown, 500 ms remain. A limit already passed fires
    // at once.
    const qint64 left = std::max<qint64>(0, FHideAfter - FDisplayTime.elapsed());
    FTimeLimitTimer->start(static_cast<int>(std::min<qint64>(left, INT_MAX)));
}

void TOskelCustomHint::StartFadeOut() {
    FTimeLimitTimer->stop();
    FPhase = TPhase::FadingOut;
    Fade(1.0, 0.0, FFadeOutTime, &TOskelCustomHint::FadedOut);
}

void TOskelCustomHint::FadedOut() {
    TOskelCustomHintWindow* window = FHint.data();
    FPhase = TPhase::Idle;
    FHint = nullptr;
    DropWindow(window);
    emit HintHidden();
}

void TOskelCustomHint::Fade(double from, double to, int durationMs, void (TOskelCustomHint::*done)()) {
    // Stopping a running fade does not emit finished().
    FFade->stop();
    TOskelCustomHintWindow* window = FHint.data();
    // Without a window or a duration, the end opacity is set and the callback runs within this
    // call.
    if (!window || durationMs <= 0) {
        if (window) window->setWindowOpacity(to);
        (this->*done)();
        return;
    }
    FFade->setTargetObject(window);
    FFade->setStartValue(from);
    FFade->setEndValue(to);
    FFade->setDuration(durationMs);
    FFadeDone = done;
    FFade->start();
}

void TOskelCustomHint::DropWindow(TOskelCustomHintWindow* window) {
    if (!window) return;
    // The animation must not keep pointing at a window about to be deleted.
    if (FFade->targetObject() == window) {
        FFade->stop();
        FFade->setTargetObject(nullptr);
    }
    window->hide();
    // Deleted at once, so FHint and any other QPointer to the window read null immediately.
    delete window;
}

}  // namespace dravo
