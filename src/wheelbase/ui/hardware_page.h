#pragma once
// The Hardware page: the wheel base's device-global settings, Reconnect and the hardware Save.
#include <QWidget>

#include "wheelbase/records.h"

class QPushButton;

namespace dravo {

class THardwarePage : public QWidget {
    Q_OBJECT
public:
    explicit THardwarePage(QWidget* parent = nullptr);

    void ShowMotorConfig(const TMotorConfig& config);
    void ShowJoystickConfig(const TJoystickConfig& config);
    // Save is off while a hardware save runs.
    void SetSaveRunning(bool running);

    QPushButton* btnReconnectWheelBase = nullptr;
    QPushButton* btnHardwareSave = nullptr;

signals:
    void ReconnectClicked();
    void SaveClicked();
};

}  // namespace dravo
