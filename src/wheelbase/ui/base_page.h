#pragma once
// The Base page: the wheel base's force and effect settings of the selected profile, the wheel
// picture's group and the profile group. It turns records into its controls and its controls into
// fresh records, and keeps no device state.
#include <QTimer>
#include <QWidget>

#include "wheelbase/records.h"

class QCheckBox;
class QGroupBox;
class QLabel;

namespace dravo {

class TProfileGroup;
class TWheelPicture;

class TBasePage : public QWidget {
    Q_OBJECT
public:
    explicit TBasePage(QWidget* parent = nullptr);

    void ShowWheelBaseConfig(const TWheelBaseConfig& config);
    void ShowUserEffectConfig(const TUserEffectConfig& config);
    // Fresh records from the controls; fields that have no control on the page come back as
    // the device last sent them.
    TWheelBaseConfig BuildWheelBaseConfig() const;
    TUserEffectConfig BuildUserEffectConfig() const;

    // The wheel picture turns with the wheel while the animation is on. `x` is the joystick's
    // X axis (-100000..100000); the angle is kept in whole degrees within the steering range,
    // and the picture of the theme is redrawn whenever the whole-degree angle changes.
    void SetAnimated(bool on);
    bool Animated() const { return animated_; }
    void ShowWheelPosition(int32_t x);
    int WheelAngle() const { return FPrevWheelPos; }
    // The colour theme: 0 dark, 1 light; the picture of the new theme is drawn upright while
    // the wheel angle is kept. Any other value leaves the picture as it is from then on.
    void SetTheme(int active);

    TProfileGroup* Profiles() const { return profiles_; }

    QGroupBox* GroupForceSettings = nullptr;
    QLabel* lblSteeringAngle = nullptr;
    QLabel* lblOverall = nullptr;
    QLabel* lblMaxForce = nullptr;
    QLabel* lblStopForce = nullptr;
    QLabel* lblUserEffects = nullptr;
    QGroupBox* GroupWheelAnim = nullptr;
    TWheelPicture* DstImg = nullptr;
    QCheckBox* chkAnimate = nullptr;
    // Runs while the mouse rests on the wheel picture: every 500 ms the angle is reported.
    QTimer timWheelAngle;

signals:
    // The user switched the animation on or off.
    void AnimateClicked(bool on);
    // The wheel angle in degrees followed by "°", while the mouse rests on the picture.
    void WheelAngleHover(const QString& text);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Draws the picture of the theme at `angle`; no picture for a theme other than 0 and 1.
    void DrawThemeWheel(int angle);
    void ShowAngleDescription();

    TProfileGroup* profiles_ = nullptr;
    TWheelBaseConfig wheelBase_;
    TUserEffectConfig userEffect_;
    bool animated_ = false;
    int FPrevWheelPos = 0;
    int theme_ = 0;
    bool shownOnce_ = false;
};

}  // namespace dravo
