#pragma once
// The wheel base's own commands, outside the profiles: Centre, Calibrate (asked first: the wheel
// may spin fast), the hardware settings' Apply and Save, and the device-wide general settings.
// The pages give it records; it asks through the prompt interface and drives the link. It needs
// no widget (QtCore only).
#include <QObject>
#include <QString>

namespace dravo {

class Prompts;
class WheelBaseLink;
struct TGeneralConfig;
struct TJoystickConfig;
struct TMotorConfig;

class WheelBaseController : public QObject {
    Q_OBJECT
public:
    WheelBaseController(WheelBaseLink& link, Prompts& prompts, QObject* parent = nullptr);

    // Whether the wheel base can take commands now (Centre, Calibrate, Apply, Save, Load); when
    // it cannot, why, in the words a greyed control shows.
    bool Available() const;
    QString UnavailableReason() const;

    void Centre();
    // Asks first; answers whether the command went out.
    bool Calibrate();
    // The hardware settings as the page shows them.
    void ApplyHardware(const TJoystickConfig& joystick, const TMotorConfig& motor);
    // Apply first, then the save, which ends in the device's restart.
    void SaveHardware(const TJoystickConfig& joystick, const TMotorConfig& motor);
    // The general settings into the device-wide slot, then stored there.
    void WriteGeneralConfig(const TGeneralConfig& config);

signals:
    // The wheel base came, went or began or ended a restart.
    void AvailabilityChanged(bool available, const QString& reason);

private:
    void ShowAvailability() { emit AvailabilityChanged(Available(), UnavailableReason()); }

    WheelBaseLink& link_;
    Prompts& prompts_;
};

}  // namespace dravo
