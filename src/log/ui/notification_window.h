#pragma once
// The program's notice window, "Dravo Notification": one line of text centred in a 198 by 48
// window, either plain (MainLabel) or, for the update notice, a blinking link (UpdateLabel)
// that runs the update handler when clicked or activated from the keyboard. The link blinks
// only while the window is shown.
#include <QString>

#include <functional>

#include "log/ui/notification_stack.h"

class QLabel;
class QTimer;

namespace dravo {

class TOskelNotificationWindow : public TNotificationWindow {
    Q_OBJECT
public:
    static constexpr int kBlinkMs = 500;

    explicit TOskelNotificationWindow(QWidget* owner = nullptr);

    void SetMessage(const QString& msg);
    void SetUpdate(bool update) { isUpdate = update; }
    QString Message() const { return notifyMsg; }
    bool IsUpdate() const { return isUpdate; }
    void SetUpdateHandler(std::function<void()> handler) { updateHandler_ = std::move(handler); }

    QLabel* MainLabel() const { return MainLabel_; }
    QLabel* UpdateLabel() const { return UpdateLabel_; }
    bool Blinking() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void UpdateLabelClick();
    void ShowLink();
    void Centre(QLabel* label, int top);

    QLabel* MainLabel_;
    QLabel* UpdateLabel_;
    QTimer* blinkTimer_;
    bool blinkOn_ = true;
    QString notifyMsg;
    bool isUpdate = false;
    std::function<void()> updateHandler_;
};

}  // namespace dravo
