// The notices in the screen's corner: where they stack, how they close and when, on a clock the
// test moves by hand.
#include "log/ui/notification_stack.h"

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "log/ui/animation_clock.h"
#include "log/ui/notification_window.h"

namespace dravo {
namespace {

constexpr int kSlideInMs = 3000;  // the re-stack; the newest notice takes half of it
constexpr int kFadeOutMs = 300;

void DeleteReleased() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

class NotificationStackTest : public ::testing::Test {
protected:
    void SetUp() override { ParkCursor(); }

    // Posts a plain notice and answers its window.
    TOskelNotificationWindow* Post(const QString& msg, int timeoutMs = 0, bool isUpdate = false) {
        stack->Notify(msg, timeoutMs, isUpdate);
        return qobject_cast<TOskelNotificationWindow*>(stack->List().constLast());
    }
    // Lets every slide and fade end.
    void Settle() { clock.Advance(kSlideInMs); }
    QRect Area() const { return stack->WorkArea(); }
    static void ParkCursor() { QCursor::setPos(QPoint(1, 1)); }

    TManualAnimationClock clock;
    std::unique_ptr<TNotificationStack> stack = std::make_unique<TNotificationStack>(nullptr, &clock);
};

TEST_F(NotificationStackTest, NoticesStackUpFromTheWorkAreasBottomRightNewestLowest) {
    ASSERT_FALSE(Area().isEmpty());
    const QPointer<TOskelNotificationWindow> first = Post("Wheel connected");
    // A new notice starts below the screen, transparent.
    EXPECT_EQ(first->frameGeometry().top(), stack->ScreenBottom());
    EXPECT_EQ(first->windowOpacity(), 0.0);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isActiveWindow());

    Post("Shifter connected");
    Post("Update available", 0, true);
    Settle();

    const QList<TNotificationWindow*>& list = stack->List();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list.at(0), first.data());
    int bottom = Area().y() + Area().height();
    for (qsizetype i = list.size() - 1; i >= 0; --i) {  // newest at the bottom, each directly above the next
        const QRect g = list.at(i)->frameGeometry();
        EXPECT_EQ(g.x() + g.width(), Area().x() + Area().width()) << "notice " << i;
        EXPECT_EQ(g.y() + g.height(), bottom) << "notice " << i;
        EXPECT_EQ(list.at(i)->windowOpacity(), 1.0) << "notice " << i;
        bottom = g.y();
    }
}

TEST_F(NotificationStackTest, TheNewestArrivesInHalfTheTimeOfTheRestack) {
    TNotificationWindow* older = Post("Wheel connected");
    Settle();
    const int olderTop = older->frameGeometry().top();
    TNotificationWindow* newer = Post("Shifter connected");
    const int bottom = Area().y() + Area().height();

    clock.Advance(kSlideInMs / 2);
    EXPECT_EQ(newer->frameGeometry().bottom() + 1, bottom);
    EXPECT_NE(older->frameGeometry().top(), olderTop - newer->frameGeometry().height());  // still moving up

    clock.Advance(kSlideInMs / 2);
    EXPECT_EQ(older->frameGeometry().top(), olderTop - newer->frameGeometry().height());
    EXPECT_EQ(older->frameGeometry().bottom() + 1, newer->frameGeometry().top());
}

// Every way the user closes a notice is the same animated close.
TEST_F(NotificationStackTest, ClosingSlidesOutFadesAndDeletesTheWindowThenRestacks) {
    const std::vector<std::pair<std::string, std::function<void(TNotificationWindow*)>>> ways = {
        {"Close", [](TNotificationWindow* w) { w->Close(); }},
        {"Escape", [](TNotificationWindow* w) { QTest::keyClick(w, Qt::Key_Escape); }},
        {"close button", [](TNotificationWindow* w) { w->close(); }},
        {"stack", [this](TNotificationWindow* w) { stack->Close(w); }},
    };
    for (const auto& [way, close] : ways) {
        SCOPED_TRACE(way);
        stack = std::make_unique<TNotificationStack>(nullptr, &clock);
        QPointer<TNotificationWindow> oldest = Post("Notice 1");
        QPointer<TNotificationWindow> middle = Post("Notice 2");
        QPointer<TNotificationWindow> newest = Post("Notice 3");
        Settle();
        const QRect was = middle->frameGeometry();

        close(middle);
        ASSERT_TRUE(middle);
        EXPECT_TRUE(middle->Closed());
        EXPECT_EQ(stack->List(), (QList<TNotificationWindow*>{oldest, newest}));
        stack->Close(middle);  // a second close changes nothing

        clock.Advance(kFadeOutMs - 10);
        ASSERT_TRUE(middle);
        EXPECT_GT(middle->frameGeometry().x(), was.x());  // on its way out to the right
        EXPECT_EQ(middle->frameGeometry().y(), was.y());
        EXPECT_LT(middle->windowOpacity(), 1.0);
        clock.Advance(10);
        DeleteReleased();
        EXPECT_FALSE(middle);

        // The older one slid down into the gap.
        Settle();
        EXPECT_EQ(newest->frameGeometry().bottom() + 1, Area().y() + Area().height());
        EXPECT_EQ(oldest->frameGeometry().bottom() + 1, newest->frameGeometry().top());
    }
}

TEST_F(NotificationStackTest, WhenTheBottomOneClosesTheOthersSitOnTheBottomEdge) {
    TNotificationWindow* oldest = Post("Notice 1");
    TNotificationWindow* middle = Post("Notice 2");
    Post("Notice 3")->Close();
    Settle();
    EXPECT_EQ(middle->frameGeometry().bottom() + 1, Area().y() + Area().height());
    EXPECT_EQ(oldest->frameGeometry().bottom() + 1, middle->frameGeometry().top());
}

TEST_F(NotificationStackTest, ANoticeClosesByItselfWhenItsTimeIsUp) {
    QPointer<TNotificationWindow> w = Post("Wheel connected", 5000);
    clock.Advance(4990);
    EXPECT_TRUE(stack->List().contains(w.data()));
    clock.Advance(10);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->Closed());
    EXPECT_TRUE(stack->List().isEmpty());
    clock.Advance(kFadeOutMs);
    DeleteReleased();
    EXPECT_FALSE(w);
    EXPECT_EQ(clock.Pending(), 0);  // nothing left to run
}

TEST_F(NotificationStackTest, ATimeoutOfZeroLeavesTheClosingToTheUser) {
    QPointer<TNotificationWindow> w = Post("Wheel connected", 0);
    clock.Advance(600000);
    EXPECT_EQ(stack->List(), QList<TNotificationWindow*>{w.data()});
    EXPECT_EQ(clock.Pending(), 0);  // no delay waits for it
}

// Pointed at when its time is up, a notice stays; once the pointer leaves it gets a full new
// timeout.
TEST_F(NotificationStackTest, ANoticeUnderTheMouseWaitsUntilThePointerLeaves) {
    QPointer<TNotificationWindow> w = Post("Wheel connected", 5000);
    Settle();
    QCursor::setPos(w->frameGeometry().center());
    ASSERT_FALSE(w->CanAutoClose());
    clock.Advance(20000);
    EXPECT_EQ(stack->List(), QList<TNotificationWindow*>{w.data()});

    ParkCursor();
    ASSERT_TRUE(w->CanAutoClose());
    clock.Advance(4990);
    EXPECT_EQ(stack->List(), QList<TNotificationWindow*>{w.data()});
    clock.Advance(TNotificationWindow::kRecheckMs + 10);
    EXPECT_TRUE(stack->List().isEmpty());
}

TEST_F(NotificationStackTest, TheActiveNoticeStaysAndEscapePassesTheFocusToItsOlderNeighbour) {
    Post("Notice 1", 5000);
    TNotificationWindow* middle = Post("Notice 2", 5000);
    Post("Notice 3", 5000);
    QCoreApplication::processEvents();
    QApplication::setActiveWindow(middle);
    ASSERT_EQ(QApplication::activeWindow(), middle);
    clock.Advance(6000);  // the others close by themselves
    EXPECT_EQ(stack->List(), QList<TNotificationWindow*>{middle});

    TNotificationWindow* above = Post("Notice 4", 0);
    TNotificationWindow* below = Post("Notice 5", 0);
    QCoreApplication::processEvents();  // the offscreen platform activates what it shows
    // List: middle, above, below. The oldest has no older neighbour: the focus goes to index 0.
    QApplication::setActiveWindow(above);
    QTest::keyClick(above, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), middle);
    QTest::keyClick(middle, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), below);
    EXPECT_EQ(stack->List(), QList<TNotificationWindow*>{below});
}

// A flaky cable re-plugs the wheel over and over: the notice on screen tells it once and starts
// its time again.
TEST_F(NotificationStackTest, AMessageAlreadyShownOpensNoSecondNotice) {
    QPointer<TNotificationWindow> w = Post("Wheel connected", 5000);
    for (int i = 0; i < 2000; ++i) stack->Notify("Wheel connected", 5000, false);
    clock.Advance(4000);
    stack->Notify("Wheel connected", 5000, false);
    EXPECT_EQ(stack->List(), QList<TNotificationWindow*>{w.data()});
    EXPECT_EQ(stack->LastMessage(), "Wheel connected");
    clock.Advance(4990);
    EXPECT_EQ(stack->List(), QList<TNotificationWindow*>{w.data()});

    // Another message, or the same one once the first is closing, is a notice of its own.
    stack->Notify("Shifter connected", 5000, false);
    EXPECT_EQ(stack->List().size(), 2);
    clock.Advance(10);
    ASSERT_TRUE(w && w->Closed());
    stack->Notify("Wheel connected", 5000, false);
    EXPECT_EQ(stack->List().size(), 2);
    EXPECT_NE(stack->List().constLast(), w.data());
}

TEST_F(NotificationStackTest, AnUpdateNoticeIsACentredBlinkingLinkThatRunsTheHandler) {
    int runs = 0;
    stack->SetUpdateHandler([&runs] { ++runs; });
    TOskelNotificationWindow* plain = Post("Wheel connected");
    TOskelNotificationWindow* update = Post("Update available", 20000, true);

    EXPECT_EQ(plain->windowTitle(), "Dravo Notification");
    EXPECT_TRUE(plain->MainLabel()->isVisible());
    EXPECT_FALSE(plain->UpdateLabel()->isVisible());
    EXPECT_EQ(plain->MainLabel()->text(), "Wheel connected");
    EXPECT_EQ(plain->MainLabel()->x(), (plain->width() - plain->MainLabel()->width()) / 2);
    EXPECT_FALSE(plain->Blinking());

    QLabel* link = update->UpdateLabel();
    EXPECT_TRUE(link->isVisible());
    EXPECT_FALSE(update->MainLabel()->isVisible());
    EXPECT_TRUE(link->text().contains("Update available"));
    EXPECT_EQ(link->x(), (update->width() - link->width()) / 2);
    EXPECT_TRUE(update->Blinking());
    const QString before = link->text();
    ASSERT_TRUE(QTest::qWaitFor([&] { return link->text() != before; }, 10000));  // it blinks

    QTest::mouseClick(link, Qt::LeftButton, {}, link->rect().center());
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(update->Closed());  // the click does not close it

    update->hide();
    EXPECT_FALSE(update->Blinking());  // no tick while not shown
}

TEST_F(NotificationStackTest, CloseAllEmptiesTheStackAnimatedOrAtOnce) {
    for (const bool animate : {true, false}) {
        SCOPED_TRACE(animate ? "animated" : "at once");
        QList<QPointer<TNotificationWindow>> windows;
        for (int i = 0; i < 3; ++i) windows.append(Post(QStringLiteral("Notice %1").arg(i)));
        stack->CloseAll(animate);
        EXPECT_TRUE(stack->List().isEmpty());
        for (const auto& w : windows) ASSERT_TRUE(w && w->Closed());
        if (animate) {
            EXPECT_TRUE(windows.at(0)->isVisible());
            clock.Advance(kFadeOutMs);
        } else {
            EXPECT_FALSE(windows.at(0)->isVisible());
        }
        DeleteReleased();
        for (const auto& w : windows) EXPECT_FALSE(w);
    }
}

TEST_F(NotificationStackTest, TheStackDeletesItsWindowsRestingOrClosing) {
    QList<QPointer<TNotificationWindow>> windows;
    for (int i = 0; i < 3; ++i) windows.append(Post(QStringLiteral("Notice %1").arg(i), 5000));
    windows.at(1)->Close();
    clock.Advance(100);
    stack.reset();
    for (const auto& w : windows) EXPECT_FALSE(w);
    clock.Advance(10000);  // nothing left to call back
    EXPECT_EQ(clock.Pending(), 0);
}

// On Qt's own animation timer: the notice comes, goes by itself and is deleted, and then nothing
// is left running.
TEST(NotificationStackRealTime, ANoticeComesAndGoesOnQtsTimer) {
    QCursor::setPos(QPoint(1, 1));
    TNotificationStack stack(nullptr);
    stack.SetInPositionAnimationDuration(40);
    stack.SetInAlphaAnimationDuration(20);
    stack.SetOutPositionAnimationDuration(20);
    stack.SetOutAlphaAnimationDuration(10);
    stack.Notify("Wheel connected", 100, false);
    QPointer<TNotificationWindow> w = stack.List().constFirst();
    // The offscreen platform activates every window it shows (a desktop leaves a notice
    // inactive), and the active notice stays.
    QCoreApplication::processEvents();
    QApplication::setActiveWindow(nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 20000));
    EXPECT_TRUE(stack.List().isEmpty());
}

// Counts the timer events the whole program receives: an animation moving something ticks
// some sixty times a second, a waiting delay not at all.
class TimerTicks : public QObject {
public:
    TimerTicks() { QCoreApplication::instance()->installEventFilter(this); }
    int Over(int ms) {
        count_ = 0;
        QTest::qWait(ms);
        return count_;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Timer) ++count_;
        return QObject::eventFilter(watched, event);
    }

private:
    int count_ = 0;
};

TEST(NotificationStackRealTime, NothingTicksWhileANoticeRestsOrOnceAllAreGone) {
    QCursor::setPos(QPoint(1, 1));
    TNotificationStack stack(nullptr);
    stack.SetInPositionAnimationDuration(1200);
    stack.SetInAlphaAnimationDuration(600);
    stack.SetOutPositionAnimationDuration(20);
    stack.SetOutAlphaAnimationDuration(10);
    TimerTicks ticks;
    stack.Notify("Wheel connected", 600000, false);
    QPointer<TNotificationWindow> w = stack.List().constFirst();
    EXPECT_GT(ticks.Over(200), 2) << "while the notice slides in";

    const QRect area = stack.WorkArea();
    const auto settled = [&] { return w->windowOpacity() == 1.0 && w->frameGeometry().bottom() == area.bottom(); };
    ASSERT_TRUE(QTest::qWaitFor(settled, 20000));
    QTest::qWait(50);  // past the slide's last step
    EXPECT_LE(ticks.Over(300), 1) << "while the notice waits for its time";

    w->Close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 20000));
    EXPECT_EQ(ticks.Over(300), 0) << "with no notice";
}

}  // namespace
}  // namespace dravo
