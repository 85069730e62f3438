#pragma once
// Short notices ("Wheel connected") shown in the screen's corner; each closes by itself.
#include <QList>
#include <QPointer>
#include <QString>

class QWidget;

namespace dravo {

class TNotificationStack {
public:
    explicit TNotificationStack(QWidget* owner) : owner_(owner) {}
    ~TNotificationStack();
    void Notify(const QString& msg, int timeoutMs, bool isUpdate);
    QString LastMessage() const { return last_; }

private:
    void Arrange();
    QWidget* owner_;
    QList<QPointer<QWidget>> windows_;
    QString last_;
};

}  // namespace dravo
