// The notices in the screen's corner: bounded, counting repeats, deleted when their time is up.
#include "log/ui/notification_stack.h"

#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace dravo {
namespace {

constexpr int kLongMs = 600000;  // outlives the test
constexpr int kWaitMs = 10000;   // upper bound for what must happen

using Texts = std::vector<std::string>;

class NotificationStackTest : public ::testing::Test {
protected:
    // The notice windows alive, shown or not.
    QList<QLabel*> Windows() const { return owner->findChildren<QLabel*>(QStringLiteral("NotificationWindow")); }
    // The texts of the notices shown, sorted.
    Texts ShownTexts() const {
        Texts texts;
        for (const QLabel* w : Windows())
            if (w->isVisible()) texts.push_back(w->text().toStdString());
        std::sort(texts.begin(), texts.end());
        return texts;
    }

    std::unique_ptr<QWidget> owner = std::make_unique<QWidget>();
    std::unique_ptr<TNotificationStack> stack = std::make_unique<TNotificationStack>(owner.get());
};

// A flaky cable: the wheel base arrives over and over.
TEST_F(NotificationStackTest, ARepeatedMessageIsOneNoticeThatCounts) {
    stack->Notify("Wheel connected", kLongMs, false);
    EXPECT_EQ(ShownTexts(), Texts{"Wheel connected"});
    stack->Notify("Wheel connected", kLongMs, false);
    stack->Notify("Wheel connected", kLongMs, false);
    EXPECT_EQ(Windows().size(), 1);
    EXPECT_EQ(ShownTexts(), Texts{"Wheel connected (x3)"});
    EXPECT_EQ(stack->LastMessage(), "Wheel connected");

    stack->Notify("Shifter connected", kLongMs, false);
    stack->Notify("Wheel connected", kLongMs, false);
    EXPECT_EQ(ShownTexts(), (Texts{"Shifter connected", "Wheel connected (x4)"}));
    EXPECT_EQ(stack->LastMessage(), "Wheel connected");

    for (int i = 0; i < 2000; ++i) stack->Notify(i % 2 ? "Wheel connected" : "Shifter connected", kLongMs, false);
    EXPECT_EQ(Windows().size(), 2);
    EXPECT_EQ(ShownTexts(), (Texts{"Shifter connected (x1001)", "Wheel connected (x1004)"}));
}

TEST_F(NotificationStackTest, DifferentMessagesStackUpToTheBound) {
    const int bound = TNotificationStack::kMaxShown;
    Texts newest;
    for (int i = 0; i < 2000; ++i) {
        const QString msg = QStringLiteral("Notice %1").arg(i, 4, 10, QLatin1Char('0'));
        stack->Notify(msg, kLongMs, false);
        ASSERT_LE(Windows().size(), bound) << "after " << i + 1 << " notices";
        if (i >= 2000 - bound) newest.push_back(msg.toStdString());
    }
    EXPECT_EQ(Windows().size(), bound);
    EXPECT_EQ(ShownTexts(), newest);
    EXPECT_EQ(stack->LastMessage(), "Notice 1999");

    // One above the other, none covering another.
    const QList<QLabel*> windows = Windows();
    for (qsizetype i = 0; i < windows.size(); ++i)
        for (qsizetype j = i + 1; j < windows.size(); ++j)
            EXPECT_FALSE(windows[i]->geometry().intersects(windows[j]->geometry()))
                << windows[i]->text().toStdString() << " / " << windows[j]->text().toStdString();
}

TEST_F(NotificationStackTest, EveryWindowIsDeletedWhenItsTimeIsUp) {
    const int bound = TNotificationStack::kMaxShown;
    for (int i = 0; i < bound + 3; ++i) stack->Notify(QStringLiteral("Notice %1").arg(i), 20 + i, false);
    stack->Notify("Wheel connected", 30, false);
    stack->Notify("Wheel connected", 30, false);
    QList<QPointer<QLabel>> windows;
    for (QLabel* w : Windows()) windows.append(w);
    ASSERT_FALSE(windows.isEmpty());

    EXPECT_TRUE(QTest::qWaitFor([&] { return Windows().isEmpty(); }, kWaitMs)) << Windows().size() << " left";
    for (const auto& w : windows) EXPECT_TRUE(w.isNull());

    // The stack works on after all its notices are gone.
    stack->Notify("Shifter connected", kLongMs, false);
    EXPECT_EQ(ShownTexts(), Texts{"Shifter connected"});
}

TEST_F(NotificationStackTest, TheStackDeletesTheWindowsStillShown) {
    for (int i = 0; i < 3; ++i) stack->Notify(QStringLiteral("Notice %1").arg(i), kLongMs, false);
    ASSERT_EQ(Windows().size(), 3);
    stack.reset();
    EXPECT_TRUE(Windows().isEmpty());
}

}  // namespace
}  // namespace dravo
