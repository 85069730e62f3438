#pragma once
// A lightweight hint: a borderless, top-most window that mouse clicks pass through, showing a
// title and an optional description. It appears after a delay, fades in, stays while the
// hint is wanted or until a time limit, and fades out.
//
//   TOskelBalloonHint hint;                    // the main window's value balloon
//   hint.SetDelay(20);
//   hint.SetHideAfter(2000);
//   hint.SetTitle(QString::number(value));
//   hint.ShowHint(thumbCentreOnScreen);
//
// One hint shows at a time. ShowHint() makes a new window each time: after Delay() ms it is
// shown at opacity 0 and fades in over FadeInTime() ms; once fully opaque it stays until
// HideHint() or, with HideAfter() not -1, until HideAfter() ms have passed, then fades out over
// FadeOutTime() ms and is deleted. A hint hidden before its delay is up is never shown; one
// hidden while it fades in fades in fully, then out.
//
// A newer ShowHint() replaces the current window at once: the older window is deleted, its fade
// stopped, and the newer one shown at full opacity without fading in (while the delay is still
// running, the newest window waits for its end). Destroying the component deletes its window,
// whatever it is doing.
//
// Everything runs on the user-interface thread from timers and animations of windowOpacity; no
// call waits.
#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

class QPainter;
class QPropertyAnimation;
class QTimer;

namespace dravo {

class TOskelCustomHint;

// The hint's window. Made and deleted by its TOskelCustomHint; it has no owner widget.
class TOskelCustomHintWindow : public QWidget {
    Q_OBJECT
public:
    // Hidden, 0 by 0 pixels, with the hint font; never takes focus or mouse input.
    explicit TOskelCustomHintWindow(TOskelCustomHint* hintParent);

    TOskelCustomHint* HintParent() const { return FHintParent; }
    // True when the latest PositionAt() put the window above its rectangle.
    bool PopAbove() const { return FPopAbove; }
    QString Title() const { return FTitle; }
    QString Description() const { return FDescription; }
    int ImageIndex() const { return FImageIndex; }
    // The texts also name the window for screen readers (accessible name and description).
    void SetTexts(const QString& title, const QString& description, int imageIndex);

    // Sizes the window to its texts (the parent's SetHintSize).
    void AutoSize();
    // Sizes the window, then places it under `rect`, centred on it (the balloon style 10 pixels
    // further right), or above it when that would start below the middle of the screen. The
    // window is then moved as little as needed to lie within the screen's available area.
    void PositionAt(const QRect& rect);
    void PositionAt(const QPoint& point) { PositionAt(QRect(point, QSize(0, 0))); }
    void PositionAtCursor();

    // Where the title and the description are centred: the top and bottom half of the window
    // when it has both, all of it when it has one.
    QRect TitleArea() const;
    QRect DescriptionArea() const;

    // The bold hint font the title's block is measured in (it is drawn in the hint font, as the
    // description is).
    QFont TitleFont() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TOskelCustomHint* FHintParent;
    bool FPopAbove = false;
    QString FTitle;
    QString FDescription;
    int FImageIndex = 0;
};

// The hint component: holds the texts and timing and shows them in a TOskelCustomHintWindow.
class TOskelCustomHint : public QObject {
    Q_OBJECT
public:
    enum class THintStyle { Standard = 0, Balloon = 1 };

    static constexpr quint32 kDefaultDelayMs = 500;
    static constexpr int kDefaultFadeInMs = 600;   // sixty steps of 10 ms
    static constexpr int kDefaultFadeOutMs = 610;  // sixty-one steps of 10 ms
    static constexpr int kNoTimeLimit = -1;

    explicit TOskelCustomHint(QObject* AOwner = nullptr);
    // Hides the hint and deletes its window at once, shown, fading or waiting.
    ~TOskelCustomHint() override;
    TOskelCustomHint(const TOskelCustomHint&) = delete;
    TOskelCustomHint& operator=(const TOskelCustomHint&) = delete;

    QString Title() const { return FTitle; }
    void SetTitle(const QString& Value) { FTitle = Value; }
    QString Description() const { return FDescription; }
    void SetDescription(const QString& Value) { FDescription = Value; }
    // Carried to the window; not drawn.
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int Value) { FImageIndex = Value; }
    THintStyle Style() const { return FStyle; }
    void SetStyle(THintStyle Value) { FStyle = Value; }
    // Milliseconds between ShowHint() and the window appearing.
    quint32 Delay() const { return FShowDelay; }
    void SetDelay(quint32 Value) { FShowDelay = Value; }
    // Milliseconds a fully opaque hint stays before it fades out; kNoTimeLimit: until HideHint().
    // A change applies to the hint showing now, counted from when it became fully opaque.
    int HideAfter() const { return FHideAfter; }
    void SetHideAfter(int Value);
    // Lengths of the fades in milliseconds (0: at once). A change applies from the next fade.
    int FadeInTime() const { return FFadeInTime; }
    void SetFadeInTime(int Value) { FFadeInTime = Value; }
    int FadeOutTime() const { return FFadeOutTime; }
    void SetFadeOutTime(int Value) { FFadeOutTime = Value; }
    // The hint is wanted: true from ShowHint() until HideHint().
    bool ShowingHint() const { return FShow; }
    // The window of the latest ShowHint() while it exists (waiting, fading or shown).
    TOskelCustomHintWindow* Hint() const { return FHint.data(); }

    // Shows Title() and Description() under `rect` (see TOskelCustomHintWindow::PositionAt).
    void ShowHint(const QRect& rect);
    void ShowHint(const QPoint& point) { ShowHint(QRect(point, QSize(0, 0))); }
    void ShowHint() { ShowHint(QPoint(0, 0)); }
    // For a control attached to this hint (AttachTo) with a tool tip "title|description|image":
    // shows its parts at the mouse cursor (no "|": all of it is the title; no second "|": image
    // index -1; an image part that is not a number: 0). Nothing for a control with an empty tool tip. For a control not attached to this
    // hint: shows Title() and Description() at the control's top-left corner. Nothing for none.
    void ShowHint(QWidget* control);
    // The hint is no longer wanted: a shown hint fades out, a waiting one is never shown.
    void HideHint();
    // HideHint(), only when `hidingControl` is the control whose hint was shown last.
    void HideHint(QWidget* hidingControl);

    // Makes this the hint that ShowHint(control) shows `control`'s tool tip in.
    void AttachTo(QWidget* control);
    // The hint `control` is attached to, if any.
    static TOskelCustomHint* CustomHintOf(const QWidget* control);

    // Sizes `window` to its texts: the title's block in the bold font and the description's
    // block, each 4 pixels taller and 8 pixels wider, stacked.
    virtual void SetHintSize(TOskelCustomHintWindow* window);
    // Draws `window`: a light background with a 1-pixel black frame and each text centred in
    // its area, both in the window's font.
    virtual void PaintHint(TOskelCustomHintWindow* window, QPainter& painter);
    // Draws over PaintHint's result; draws nothing here.
    virtual void NCPaintHint(TOskelCustomHintWindow* window, QPainter& painter);

signals:
    // The hint's window has become fully opaque (after its fade-in, or at once as a replacement).
    void HintDisplayed();
    // The hint's window is gone after its fade-out, or was dropped unshown when hidden in time.
    void HintHidden();

private:
    enum class TPhase { Idle, Waiting, FadingIn, Displayed, FadingOut };

    void DelayElapsed();
    void FadedIn();
    void FadedOut();
    void Display();
    void StartFadeOut();
    void ArmTimeLimit();
    void DropWindow(TOskelCustomHintWindow* window);
    void Fade(double from, double to, int durationMs, void (TOskelCustomHint::*done)());

    QString FTitle;
    QString FDescription;
    int FImageIndex = 0;
    THintStyle FStyle = THintStyle::Balloon;
    quint32 FShowDelay = kDefaultDelayMs;
    bool FShow = true;
    int FHideAfter = kNoTimeLimit;
    QPointer<QWidget> FLatestHintControl;
    QPointer<TOskelCustomHintWindow> FHint;

    int FFadeInTime = kDefaultFadeInMs;
    int FFadeOutTime = kDefaultFadeOutMs;
    TPhase FPhase = TPhase::Idle;
    bool FReplacedWhileWaiting = false;  // the waiting window is a replacement: no fade-in
    QTimer* FDelayTimer;
    QTimer* FTimeLimitTimer;
    QPropertyAnimation* FFade;
    void (TOskelCustomHint::*FFadeDone)() = nullptr;
    QElapsedTimer FDisplayTime;  // since the window became fully opaque
};

// The balloon-style hint the main window shows values in.
class TOskelBalloonHint : public TOskelCustomHint {
    Q_OBJECT
public:
    using TOskelCustomHint::TOskelCustomHint;
};

}  // namespace dravo
