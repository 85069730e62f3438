// The real boxes belong to the window their prompts were given, or, for the boxes asked for in
// a PromptOwner's scope, to the owner it names; a box asked for meanwhile elsewhere keeps the window.
#include "common/ui/prompts.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

namespace dravo {
namespace {

// Once a modal box other than `besides` is open: runs `act` on it, then closes it.
void WhenNextBoxOpens(std::function<void(QWidget* box)> act, QWidget* besides = nullptr) {
    auto* poll = new QTimer(qApp);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act = std::move(act), besides] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || box == besides) return;
        poll->stop();
        poll->deleteLater();
        const QPointer<QWidget> open(box);
        act(box);
        if (auto* dialog = qobject_cast<QDialog*>(open.data())) dialog->reject();
    });
    poll->start();
}

TEST(MessageBoxPromptsTest, EachBoxBelongsToTheWindowThePromptsWereGiven) {
    QWidget window;
    MessageBoxPrompts prompts(&window);
    QWidget* parent = nullptr;
    WhenNextBoxOpens([&](QWidget* box) { parent = box->parentWidget(); });
    prompts.Information(QStringLiteral("Title"), QStringLiteral("Text"));
    EXPECT_EQ(parent, &window);

    parent = nullptr;
    WhenNextBoxOpens([&](QWidget* box) { parent = box->parentWidget(); });
    EXPECT_EQ(prompts.Warning(QStringLiteral("Title"), QStringLiteral("Text")), Prompts::Answer::Cancel);
    EXPECT_EQ(parent, &window);
}

TEST(MessageBoxPromptsTest, AnOwnerTakesTheBoxesOfItsScopeOnly) {
    QWidget window;
    QWidget dialog;
    MessageBoxPrompts prompts(&window);
    QWidget* parent = nullptr;
    QWidget* meanwhileParent = nullptr;
    {
        const PromptOwner owner(&dialog);
        WhenNextBoxOpens([&](QWidget* box) {
            parent = box->parentWidget();
            // Something else asks while the dialog's box is open: its box is the window's.
            WhenNextBoxOpens([&](QWidget* other) { meanwhileParent = other->parentWidget(); }, box);
            prompts.Error(QStringLiteral("Meanwhile"), QStringLiteral("Text"));
        });
        prompts.Error(QStringLiteral("Title"), QStringLiteral("Text"));
    }
    EXPECT_EQ(parent, &dialog);
    EXPECT_EQ(meanwhileParent, &window);

    parent = nullptr;
    WhenNextBoxOpens([&](QWidget* box) { parent = box->parentWidget(); });
    prompts.Information(QStringLiteral("After"), QStringLiteral("Text"));
    EXPECT_EQ(parent, &window);
}

}  // namespace
}  // namespace dravo
