// The hint window: placed beside its point, laid out by its texts, waiting, fading in, staying,
// fading out; a newer hint takes its place at once and the component can go at any time.
#include "wait_limits.h"
#include "log/ui/custom_hint.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dravo {
namespace {

// Used as a delay or fade time to hold the hint in one phase for the rest of a test.
constexpr int kLongMs = 600000;  // outlives the test

using Style = TOskelCustomHint::THintStyle;

// The hint windows alive, shown or not.
QList<TOskelCustomHintWindow*> Windows() {
    QList<TOskelCustomHintWindow*> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* hintWindow = qobject_cast<TOskelCustomHintWindow*>(w)) windows.append(hintWindow);
    return windows;
}

// The primary screen's available geometry; points are placed relative to it so the placement
// checks hold on any screen size.
QRect Area() { return QGuiApplication::primaryScreen()->availableGeometry(); }

// Notes when a window is shown and its opacity at that moment.
class ShowWatch : public QObject {
public:
    // The watch starts its own clock here; a test may assign a clock started earlier so that
    // `msAtShow` counts from ShowHint instead.
    explicit ShowWatch(QWidget* window) {
        window->installEventFilter(this);
        clock.start();
    }
    int shows = 0;
    double opacityAtShow = -1;
    qint64 msAtShow = -1;  // by `clock`
    QElapsedTimer clock;   // from the watch's start unless given another

protected:
    // Returns false so the Show event still reaches the window; the opacity noted tells whether
    // the window appeared transparent, ready to fade in, or already opaque.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            ++shows;
            opacityAtShow = static_cast<QWidget*>(watched)->windowOpacity();
            msAtShow = clock.elapsed();
        }
        return false;
    }
};

// Samples the opacity of the hint's window while it is shown.
class OpacityTrace {
public:
    explicit OpacityTrace(const TOskelCustomHint& hint) {
        timer.setInterval(1);
        // The hint is asked for its window on every tick, so a replaced window is followed; the
        // hint is held by reference, so the trace must not outlive it.
        QObject::connect(&timer, &QTimer::timeout, [this, &hint] {
            if (const TOskelCustomHintWindow* w = hint.Hint(); w && w->isVisible()) values.push_back(w->windowOpacity());
        });
        timer.start();
    }
    // Both Rising and Falling allow equal neighbours, and both are true when there are no samples
    // at all.
    bool Rising() const { return std::is_sorted(values.begin(), values.end()); }
    bool Falling() const { return std::is_sorted(values.rbegin(), values.rend()); }

    QTimer timer;
    std::vector<double> values;
};

class CustomHintTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Short times keep each phase quick; tests that replace `hint` call SetUp again so the new
        // hint gets the same times.
        hint->SetDelay(20);
        hint->SetFadeInTime(40);
        hint->SetFadeOutTime(40);
        hint->SetTitle("Strength 75 %");
    }

    // Shows the hint in the upper part of the screen and waits until it is fully opaque.
    void ShowAndWaitDisplayed() {
        // The spy exists before ShowHint, so a signal sent early is still counted.
        QSignalSpy displayed(hint.get(), &TOskelCustomHint::HintDisplayed);
        hint->ShowHint(Area().topLeft() + QPoint(200, 100));
        ASSERT_TRUE(displayed.wait(kWaitMs));
    }

    // Held by pointer so that a test can destroy or replace the hint partway through.
    std::unique_ptr<TOskelBalloonHint> hint = std::make_unique<TOskelBalloonHint>();
};

TEST_F(CustomHintTest, TheWindowLetsInputThroughStaysOnTopAndTakesNoFocus) {
    ShowAndWaitDisplayed();
    TOskelCustomHintWindow* window = hint->Hint();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isWindow());
    EXPECT_EQ(window->parentWidget(), nullptr);

    const Qt::WindowFlags flags = window->windowFlags();
    for (Qt::WindowType flag : {Qt::WindowTransparentForInput, Qt::WindowStaysOnTopHint, Qt::WindowDoesNotAcceptFocus,
                                Qt::FramelessWindowHint})
        EXPECT_TRUE(flags.testFlag(flag)) << "flag " << std::hex << int(flag);
    EXPECT_EQ(window->windowType(), Qt::ToolTip);  // no taskbar entry
    EXPECT_TRUE(window->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(window->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(window->focusPolicy(), Qt::NoFocus);
    // Together with WA_ShowWithoutActivating and the focus flags, this checks that showing the
    // hint does not make it the active window.
    EXPECT_NE(QApplication::activeWindow(), window);
}

TEST_F(CustomHintTest, AScreenReaderReadsTheTitleAndDescription) {
    hint->SetTitle("Damper");
    hint->SetDescription("Slows the wheel's turning");
    // No wait is needed: the window exists from ShowHint on, before its delay, so its names can be
    // checked at once.
    hint->ShowHint(Area().center());
    TOskelCustomHintWindow* window = hint->Hint();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->objectName(), "CustomHintWindow");
    EXPECT_EQ(window->accessibleName(), "Damper");
    EXPECT_EQ(window->accessibleDescription(), "Slows the wheel's turning");
}

// A point on the screen, the style, whether the window should open above the point, and where its
// top-left corner should land.
struct PlaceCase {
    const char* name;
    std::function<QPoint(const QRect& area)> point;
    Style style;
    bool popAbove;
    // Where the window's top-left corner goes, for a window of `size` at `p`.
    std::function<QPoint(const QPoint& p, const QSize& size, const QRect& area)> topLeft;
};

TEST_F(CustomHintTest, TheWindowOpensBesideItsPointAboveItNearTheBottomAndOnTheScreen) {
    // For a point p and a window w wide and h high, a balloon's left is p.x - w/2 + 10 and a
    // standard one's is p.x - w/2, so p.x = 200 and w = 120 give 150 and 140; opening above puts
    // the top at p.y - h, and at a screen edge the window is pushed flush against that edge.
    const std::vector<PlaceCase> cases = {
        {"balloon below, 10 pixels right of centre", [](const QRect& a) { return a.topLeft() + QPoint(200, 100); },
         Style::Balloon, false, [](const QPoint& p, const QSize& s, const QRect&) { return QPoint(p.x() - s.width() / 2 + 10, p.y()); }},
        {"standard below, centred", [](const QRect& a) { return a.topLeft() + QPoint(200, 100); }, Style::Standard, false,
         [](const QPoint& p, const QSize& s, const QRect&) { return QPoint(p.x() - s.width() / 2, p.y()); }},
        {"below the middle: above the point", [](const QRect& a) { return QPoint(a.left() + 200, a.bottom() - 100); },
         Style::Balloon, true,
         [](const QPoint& p, const QSize& s, const QRect&) { return QPoint(p.x() - s.width() / 2 + 10, p.y() - s.height()); }},
        {"at the right edge: kept on the screen", [](const QRect& a) { return QPoint(a.right(), a.top() + 100); },
         Style::Balloon, false,
         [](const QPoint& p, const QSize& s, const QRect& a) { return QPoint(a.left() + a.width() - s.width(), p.y()); }},
        {"at the left edge: kept on the screen", [](const QRect& a) { return QPoint(a.left(), a.top() + 100); },
         Style::Standard, false, [](const QPoint& p, const QSize&, const QRect& a) { return QPoint(a.left(), p.y()); }},
        {"at the bottom right corner: above, on the screen", [](const QRect& a) { return a.bottomRight(); }, Style::Balloon,
         true,
         [](const QPoint& p, const QSize& s, const QRect& a) { return QPoint(a.left() + a.width() - s.width(), p.y() - s.height()); }},
    };
    const QRect area = Area();
    hint->SetDelay(kLongMs);  // placed at once, never shown
    hint->SetTitle("Steering range 900°");
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        hint->SetStyle(c.style);
        const QPoint p = c.point(area);
        hint->ShowHint(p);
        // The same hint object serves every case; the check after the loop shows that only one
        // window remains.
        const TOskelCustomHintWindow* window = hint->Hint();
        ASSERT_NE(window, nullptr);
        ASSERT_FALSE(window->size().isEmpty());
        EXPECT_EQ(window->PopAbove(), c.popAbove);
        EXPECT_EQ(window->pos(), c.topLeft(p, window->size(), area));
        EXPECT_TRUE(area.contains(window->geometry())) << "window at " << window->x() << "," << window->y();
    }
    EXPECT_EQ(Windows().size(), 1);
}

// The pixels that are neither background nor frame, as a rectangle.
QRect Ink(const QImage& image) {
    // The hint's background colour; the scan skips the outermost row and column on each side,
    // where the frame is drawn, so only text pixels count, and an image with no text gives an
    // empty rectangle.
    const QRgb background = QColor(0xFF, 0xFF, 0xF0).rgb();
    QRect ink;
    for (int y = 1; y < image.height() - 1; ++y)
        for (int x = 1; x < image.width() - 1; ++x)
            if (image.pixel(x, y) != background) ink |= QRect(x, y, 1, 1);
    return ink;
}

struct LayoutCase {
    const char* title;
    const char* description;
};

TEST_F(CustomHintTest, TheTitleAndDescriptionEachTakeTheirPartOfTheWindow) {
    const std::vector<LayoutCase> cases = {{"42", ""}, {"Spring", "Pulls the wheel back to the centre"}, {"", "Only a description"}};
    hint->SetDelay(kLongMs);
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(std::string(c.title) + " / " + c.description);
        hint->SetTitle(c.title);
        hint->SetDescription(c.description);
        hint->ShowHint(Area().topLeft() + QPoint(300, 100));
        TOskelCustomHintWindow* window = hint->Hint();
        ASSERT_NE(window, nullptr);
        const QRect all = window->rect();
        const QFontMetrics titleMetrics(window->TitleFont());
        const QFontMetrics textMetrics(window->font());
        // Each present text adds its font's line height plus 4 pixels and an empty one adds
        // nothing: a 16 pixel title line with a 14 pixel description line gives 20 + 18 = 38.
        const int titleHeight = *c.title ? titleMetrics.height() + 4 : 0;
        const int descriptionHeight = *c.description ? textMetrics.height() + 4 : 0;
        EXPECT_EQ(all.height(), titleHeight + descriptionHeight);

        const QImage image = window->grab().toImage();
        ASSERT_EQ(image.size(), all.size());
        EXPECT_EQ(QColor(image.pixel(0, 0)), QColor(Qt::black));  // the frame
        if (*c.title && *c.description) {
            // With both texts the title takes the upper half, rounded down, and the description
            // the rest: a height of 39 gives 19 rows to the title and 20 to the description.
            EXPECT_EQ(window->TitleArea(), QRect(0, 0, all.width(), all.height() / 2));
            EXPECT_EQ(window->DescriptionArea(), QRect(0, all.height() / 2, all.width(), all.height() - all.height() / 2));
            EXPECT_FALSE(Ink(image.copy(window->TitleArea().adjusted(0, 0, 0, -1))).isEmpty()) << "no title";
            EXPECT_FALSE(Ink(image.copy(window->DescriptionArea().adjusted(0, 1, 0, 0))).isEmpty()) << "no description";
        } else {
            // One text: centred in the whole window.
            EXPECT_EQ(*c.title ? window->TitleArea() : window->DescriptionArea(), all);
            const QRect ink = Ink(image);
            ASSERT_FALSE(ink.isEmpty());
            // The horizontal centre must match within 3 pixels, while vertically a quarter of the
            // height is allowed.
            EXPECT_NEAR(ink.center().x(), all.center().x(), 3);
            EXPECT_NEAR(ink.center().y(), all.center().y(), all.height() / 4);
        }
    }
}

// A paint device that notes each text drawn on it and the font it was drawn in.
class TextRecorder : public QPaintDevice {
public:
    // A paint device backed by the recording engine below, so painting into it keeps texts and
    // fonts instead of pixels.
    explicit TextRecorder(const QSize& size) : size_(size), engine_(this) {}
    QPaintEngine* paintEngine() const override { return &engine_; }

    QStringList texts;
    QList<QFont> fonts;

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth:
                return size_.width();
            case PdmHeight:
                return size_.height();
            case PdmWidthMM:
                // Millimetres follow from the 96 dpi given for the resolutions: 960 pixels make
                // 254 mm.
                return size_.width() * 254 / 960;
            case PdmHeightMM:
                return size_.height() * 254 / 960;
            case PdmNumColors:
                return INT_MAX;
            case PdmDepth:
                return 32;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                return static_cast<int>(devicePixelRatioFScale());
            default:
                return 96;  // the resolutions
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        // Drawing calls other than text are accepted and dropped.
        explicit Engine(TextRecorder* owner) : QPaintEngine(AllFeatures), owner_(owner) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawRects(const QRectF*, int) override {}
        void drawRects(const QRect*, int) override {}
        void drawLines(const QLineF*, int) override {}
        void drawLines(const QLine*, int) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
        // Text and font are appended together, so texts[i] was drawn in fonts[i].
        void drawTextItem(const QPointF&, const QTextItem& item) override {
            owner_->texts << item.text();
            owner_->fonts << item.font();
        }
        Type type() const override { return User; }

    private:
        TextRecorder* owner_;
    };

    QSize size_;
    // Mutable because the const paintEngine() hands out a non-const pointer to it.
    mutable Engine engine_;
};

// The window is sized for a bold title, and the title is drawn in the window's own font.
TEST_F(CustomHintTest, TheTitleIsMeasuredInBoldAndDrawnInTheRegularFont) {
    hint->SetDelay(kLongMs);
    hint->SetTitle("Strength 75 %");
    hint->ShowHint(Area().topLeft() + QPoint(300, 100));
    TOskelCustomHintWindow* window = hint->Hint();
    ASSERT_NE(window, nullptr);
    QFont bold = window->font();
    bold.setBold(true);
    // The title is measured unwrapped in bold, and the window is that size plus 8 pixels across
    // and 4 down, so a 100x16 title gives a 108x20 window.
    const QRect measured = QFontMetrics(bold).boundingRect(QRect(), Qt::AlignLeft, hint->Title());
    EXPECT_EQ(window->size(), measured.size() + QSize(8, 4));

    TextRecorder recorder(window->size());
    {
        QPainter painter(&recorder);
        // The hint's own painting, sent into the recorder instead of the screen.
        hint->PaintHint(window, painter);
    }
    // Spaces are removed so the check does not depend on how the text is split into drawn items.
    EXPECT_EQ(recorder.texts.join(QString()).remove(QLatin1Char(' ')), QStringLiteral("Strength75%"));
    ASSERT_FALSE(recorder.fonts.isEmpty());
    for (const QFont& font : recorder.fonts) {
        EXPECT_FALSE(font.bold());
        EXPECT_EQ(font.weight(), window->font().weight());
        EXPECT_EQ(font.family(), window->font().family());
    }
}

TEST_F(CustomHintTest, AfterTheDelayTheWindowFadesInToFullOpacity) {
    // Delay 60 ms and fade-in 120 ms; the clock starts before ShowHint and is handed to the watch,
    // so the show time counts from the call.
    hint->SetDelay(60);
    hint->SetFadeInTime(120);
    QSignalSpy displayed(hint.get(), &TOskelCustomHint::HintDisplayed);
    QElapsedTimer clock;
    clock.start();
    hint->ShowHint(Area().topLeft() + QPoint(200, 100));
    const QPointer<TOskelCustomHintWindow> window = hint->Hint();
    ASSERT_FALSE(window.isNull());
    ShowWatch watch(window);
    watch.clock = clock;
    OpacityTrace trace(*hint);
    // During the delay the window exists but is hidden, and ShowingHint is already true.
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(hint->ShowingHint());

    ASSERT_TRUE(displayed.wait(kWaitMs));
    EXPECT_EQ(watch.shows, 1);
    // The window appears at opacity 0 and only rises from there.
    EXPECT_EQ(watch.opacityAtShow, 0.0);
    EXPECT_GE(watch.msAtShow, 60);  // not before the delay
    EXPECT_TRUE(trace.Rising());
    ASSERT_EQ(hint->Hint(), window.data());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowOpacity(), 1.0);
}

TEST_F(CustomHintTest, TheFadeInIsGradual) {
    // A one-minute fade-in keeps the opacity between 0 and 1 while it is checked, and
    // HintDisplayed has not yet come during the fade.
    hint->SetFadeInTime(60000);
    QSignalSpy displayed(hint.get(), &TOskelCustomHint::HintDisplayed);
    hint->ShowHint(Area().topLeft() + QPoint(200, 100));
    ASSERT_TRUE(QTest::qWaitFor([this] { return hint->Hint()->isVisible() && hint->Hint()->windowOpacity() > 0.0; }, kWaitMs));
    EXPECT_LT(hint->Hint()->windowOpacity(), 1.0);
    EXPECT_EQ(displayed.count(), 0);
}

TEST_F(CustomHintTest, AHintHiddenWithinItsDelayIsNeverShown) {
    QSignalSpy hidden(hint.get(), &TOskelCustomHint::HintHidden);
    QSignalSpy displayed(hint.get(), &TOskelCustomHint::HintDisplayed);
    hint->ShowHint(Area().topLeft() + QPoint(200, 100));
    const QPointer<TOskelCustomHintWindow> window = hint->Hint();
    ShowWatch watch(window);
    // Hidden before its 20 ms delay runs out: the window is never shown, yet HintHidden still
    // comes and the window is deleted.
    hint->HideHint();
    EXPECT_FALSE(hint->ShowingHint());

    ASSERT_TRUE(hidden.wait(kWaitMs));
    EXPECT_EQ(watch.shows, 0);
    EXPECT_EQ(displayed.count(), 0);
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(Windows().isEmpty());
}

struct StayCase {
    const char* name;
    int hideAfterMs;
    bool hideByCall;  // HideHint() after a while instead of the time limit
};

TEST_F(CustomHintTest, AShownHintStaysUntilItsTimeLimitOrHideHintThenFadesOutAndGoes) {
    // One hint leaves after a 300 ms time limit; the other has no limit and is hidden by HideHint
    // after 200 ms.
    const std::vector<StayCase> cases = {
        {"time limit", 300, false},
        {"no time limit, hidden by a call", TOskelCustomHint::kNoTimeLimit, true},
    };
    for (const StayCase& c : cases) {
        SCOPED_TRACE(c.name);
        hint->SetHideAfter(c.hideAfterMs);
        hint->SetFadeOutTime(80);
        QSignalSpy hidden(hint.get(), &TOskelCustomHint::HintHidden);
        QElapsedTimer shown;  // from a little before the hint is fully opaque
        shown.start();
        ShowAndWaitDisplayed();
        const QPointer<TOskelCustomHintWindow> window = hint->Hint();
        ASSERT_FALSE(window.isNull());
        OpacityTrace trace(*hint);

        if (c.hideByCall) {
            QTest::qWait(200);
            EXPECT_TRUE(window->isVisible());
            EXPECT_EQ(window->windowOpacity(), 1.0);
            EXPECT_TRUE(hint->ShowingHint());
            EXPECT_EQ(hidden.count(), 0);
            hint->HideHint();
        }
        // Waits for the fade-out to begin, or for the window to be gone already; the elapsed time
        // must be at least the time limit, or the wait before HideHint.
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull() || window->windowOpacity() < 1.0; }, kWaitMs));
        EXPECT_GE(shown.elapsed(), c.hideByCall ? 200 : c.hideAfterMs);
        EXPECT_FALSE(hint->ShowingHint());

        // The count is checked first because HintHidden may already have been sent during the wait
        // above, and wait() would then time out.
        ASSERT_TRUE(hidden.count() > 0 || hidden.wait(kWaitMs));
        EXPECT_EQ(hidden.count(), 1);
        EXPECT_TRUE(trace.Falling());
        EXPECT_TRUE(window.isNull());
        EXPECT_EQ(hint->Hint(), nullptr);
        EXPECT_TRUE(Windows().isEmpty());
    }
}

// Brings the hint to one of its phases with a fade that outlasts the test.
struct PhaseCase {
    const char* name;
    std::function<void(TOskelCustomHint&)> reach;
};

const std::vector<PhaseCase>& Phases() {
    // Built once; an ASSERT inside a lambda returns only from the lambda, so callers check
    // HasFatalFailure afterwards.
    static const std::vector<PhaseCase> phases = {
        {"waiting for its delay", [](TOskelCustomHint& h) { h.ShowHint(Area().topLeft() + QPoint(200, 100)); }},
        {"fading in",
         [](TOskelCustomHint& h) {
             h.SetFadeInTime(kLongMs);
             h.ShowHint(Area().topLeft() + QPoint(200, 100));
             ASSERT_TRUE(QTest::qWaitFor([&] { return h.Hint() && h.Hint()->isVisible(); }, kWaitMs));
         }},
        {"shown",
         [](TOskelCustomHint& h) {
             QSignalSpy displayed(&h, &TOskelCustomHint::HintDisplayed);
             h.ShowHint(Area().topLeft() + QPoint(200, 100));
             ASSERT_TRUE(displayed.wait(kWaitMs));
         }},
        {"fading out",
         [](TOskelCustomHint& h) {
             h.SetFadeOutTime(kLongMs);
             // A zero time limit starts the fade-out as soon as the hint is displayed, and the
             // long fade-out then holds it in that phase.
             h.SetHideAfter(0);
             h.ShowHint(Area().topLeft() + QPoint(200, 100));
             ASSERT_TRUE(QTest::qWaitFor([&] { return h.Hint() && !h.ShowingHint(); }, kWaitMs));
         }},
    };
    return phases;
}

TEST_F(CustomHintTest, ANewerHintReplacesTheOneWaitingShownOrFadingAtOnce) {
    for (const PhaseCase& phase : Phases()) {
        SCOPED_TRACE(phase.name);
        // A fresh hint for each phase; SetUp runs again because the fixture ran it only once, for
        // the first hint.
        hint = std::make_unique<TOskelBalloonHint>();
        SetUp();
        hint->SetTitle("Older");
        phase.reach(*hint);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        const QPointer<TOskelCustomHintWindow> older = hint->Hint();
        ASSERT_FALSE(older.isNull());

        QSignalSpy displayed(hint.get(), &TOskelCustomHint::HintDisplayed);
        hint->SetTitle("Newer");
        hint->SetDescription("Replaces the older");
        hint->SetHideAfter(TOskelCustomHint::kNoTimeLimit);
        hint->ShowHint(Area().topLeft() + QPoint(400, 120));
        // The older window is deleted inside ShowHint, not later.
        EXPECT_TRUE(older.isNull());
        EXPECT_TRUE(hint->ShowingHint());
        const QPointer<TOskelCustomHintWindow> newer = hint->Hint();
        ASSERT_FALSE(newer.isNull());
        ShowWatch watch(newer);
        // HintDisplayed may already have been sent inside ShowHint, so the count is checked before
        // waiting.
        ASSERT_TRUE(displayed.count() > 0 || displayed.wait(kWaitMs));

        // One window, the newer one, fully opaque without a fade-in.
        EXPECT_EQ(Windows(), QList<TOskelCustomHintWindow*>{newer.data()});
        EXPECT_EQ(newer->Title(), "Newer");
        EXPECT_EQ(newer->Description(), "Replaces the older");
        EXPECT_TRUE(newer->isVisible());
        EXPECT_EQ(newer->windowOpacity(), 1.0);
        // If the newer window was already visible when the watch was installed there is no Show
        // event to check; otherwise it must appear at full opacity.
        if (watch.shows > 0) {
            EXPECT_EQ(watch.opacityAtShow, 1.0);
        }

        // It leaves as any hint does.
        QSignalSpy hidden(hint.get(), &TOskelCustomHint::HintHidden);
        hint->SetFadeOutTime(20);
        hint->HideHint();
        ASSERT_TRUE(hidden.wait(kWaitMs));
        EXPECT_TRUE(Windows().isEmpty());
    }
}

TEST_F(CustomHintTest, DestroyingTheHintInAnyPhaseDeletesItsWindow) {
    for (const PhaseCase& phase : Phases()) {
        SCOPED_TRACE(phase.name);
        hint = std::make_unique<TOskelBalloonHint>();
        SetUp();
        phase.reach(*hint);
        ASSERT_FALSE(::testing::Test::HasFatalFailure());
        const QPointer<TOskelCustomHintWindow> window = hint->Hint();
        ASSERT_FALSE(window.isNull());

        // Destroying the hint deletes its window at once, whatever the phase.
        hint.reset();
        EXPECT_TRUE(window.isNull());
        EXPECT_TRUE(Windows().isEmpty());
        QTest::qWait(50);  // no timer or animation of the hint is left to fire
        EXPECT_TRUE(Windows().isEmpty());
    }
}

TEST_F(CustomHintTest, AReceiverMayDestroyTheHintWhenItIsDisplayed) {
    // The receiver destroys the hint inside the hint's own signal; the window must still go and
    // nothing may be left.
    QObject::connect(hint.get(), &TOskelCustomHint::HintDisplayed, [this] { hint.reset(); });
    hint->ShowHint(Area().topLeft() + QPoint(200, 100));
    ASSERT_TRUE(QTest::qWaitFor([this] { return hint == nullptr; }, kWaitMs));
    EXPECT_TRUE(Windows().isEmpty());
}

// The main window's value balloon: a track bar dragged quickly shows one value after another.
TEST_F(CustomHintTest, ADraggedValueShowsInOneBalloonThatLeavesAfterItsTime) {
    TOskelBalloonHint balloon;
    balloon.SetDelay(20);
    balloon.SetHideAfter(100);
    balloon.SetFadeInTime(40);
    balloon.SetFadeOutTime(40);
    const QPoint thumb = Area().topLeft() + QPoint(100, 200);
    // Sixty-one values, each shown one pixel further right and about a millisecond apart; after
    // each ShowHint there is exactly one window, showing the newest value.
    for (int value = 0; value <= 60; ++value) {
        balloon.SetTitle(QString::number(value));
        balloon.ShowHint(thumb + QPoint(value, 0));
        ASSERT_EQ(Windows(), QList<TOskelCustomHintWindow*>{balloon.Hint()}) << "at " << value;
        EXPECT_EQ(balloon.Hint()->Title(), QString::number(value));
        QTest::qWait(1);
    }
    // After the last value the balloon waits its 100 ms and fades out in 40 ms, then its window
    // goes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Windows().isEmpty() && !balloon.Hint(); }, kWaitMs));
}

struct ControlHintCase {
    const char* toolTip;
    bool shows;
    const char* title;
    const char* description;
    int imageIndex;
};

TEST_F(CustomHintTest, AnAttachedControlsToolTipGivesTitleDescriptionAndImage) {
    // The tool tip is split at '|' into title, description and image index, and the index is -1
    // when none is given; an empty tool tip shows nothing, so that case stops before its texts are
    // checked.
    const std::vector<ControlHintCase> cases = {
        {"Gain", true, "Gain", "", -1},
        {"Gain|Overall force", true, "Gain", "Overall force", -1},
        {"Gain|Overall force|3", true, "Gain", "Overall force", 3},
        {"|Only a description", true, "", "Only a description", -1},
        {"", false, "", "", 0},
    };
    QWidget control;
    QWidget other;
    hint->AttachTo(&control);
    // CustomHintOf finds the hint attached to a widget, and gives null for a widget with none.
    EXPECT_EQ(TOskelCustomHint::CustomHintOf(&control), hint.get());
    EXPECT_EQ(TOskelCustomHint::CustomHintOf(&other), nullptr);
    for (const ControlHintCase& c : cases) {
        SCOPED_TRACE(c.toolTip);
        // A new hint for each case, attached afresh; the long delay keeps the window hidden while
        // its texts are checked.
        hint = std::make_unique<TOskelBalloonHint>();
        hint->SetDelay(kLongMs);
        hint->AttachTo(&control);
        control.setToolTip(c.toolTip);
        hint->ShowHint(&control);
        ASSERT_EQ(hint->Hint() != nullptr, c.shows);
        if (!c.shows) continue;
        EXPECT_EQ(hint->Title(), c.title);
        EXPECT_EQ(hint->Description(), c.description);
        EXPECT_EQ(hint->ImageIndex(), c.imageIndex);
        EXPECT_EQ(hint->Hint()->Title(), c.title);

        // HideHint for another control leaves this hint showing; only the control it was shown for
        // hides it.
        hint->HideHint(&other);
        EXPECT_TRUE(hint->ShowingHint());
        hint->HideHint(&control);
        EXPECT_FALSE(hint->ShowingHint());
    }

    // A control not attached: the hint's own texts at the control's corner.
    other.move(Area().topLeft() + QPoint(150, 80));
    hint->SetTitle("Own title");
    hint->SetStyle(Style::Standard);
    hint->ShowHint(&other);
    ASSERT_NE(hint->Hint(), nullptr);
    EXPECT_EQ(hint->Hint()->Title(), "Own title");
    // The standard style centres the window on the control's top-left corner, in screen
    // coordinates.
    EXPECT_EQ(hint->Hint()->pos(), other.mapToGlobal(QPoint(0, 0)) - QPoint(hint->Hint()->width() / 2, 0));
    // A null control keeps the hint's own title in the window.
    hint->ShowHint(static_cast<QWidget*>(nullptr));
    EXPECT_EQ(hint->Hint()->Title(), "Own title");
}

}  // namespace
}  // namespace dravo
