#pragma once
// Short notices ("Wheel connected") shown in the screen's corner; each closes by itself.
//
// At most kMaxShown notices are shown at once, stacked upwards from the bottom-right corner of
// the work area in order of arrival. A message that is already shown does not open another
// notice: that notice counts it ("Wheel connected (x3)"), moves to the end of the stack and
// starts its time again. A new message when kMaxShown notices are shown takes over the window
// of the oldest one. A notice whose time is up is closed and its window deleted.
#include <QPointer>
#include <QString>

#include <vector>

class QLabel;
class QTimer;
class QWidget;

namespace dravo {

class TNotificationStack {
public:
    static constexpr int kMaxShown = 4;

    // The notice windows are top-level windows owned by `owner` (none: without owner).
    explicit TNotificationStack(QWidget* owner) : owner_(owner) {}
    ~TNotificationStack();  // deletes the windows still shown
    TNotificationStack(const TNotificationStack&) = delete;
    TNotificationStack& operator=(const TNotificationStack&) = delete;

    // Shows `msg` for timeoutMs milliseconds (0 or less: until the stack goes). isUpdate is
    // accepted for the update notice and shown like any other message.
    void Notify(const QString& msg, int timeoutMs, bool isUpdate);
    // The message of the latest Notify(), as given (without a count).
    QString LastMessage() const { return last_; }

private:
    struct Notice {
        QPointer<QLabel> window;
        QTimer* closeTimer = nullptr;  // a child of the window
        QString message;
        int count = 1;
    };

    QLabel* NewWindow();
    void Close(QLabel* window);
    void Arrange();

    QWidget* owner_;
    std::vector<Notice> notices_;  // shown now, oldest first
    QString last_;
};

}  // namespace dravo
