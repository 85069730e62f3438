#pragma once
// The Base page: the steering range and the two motion buttons, the force and effect settings
// of the selected profile, the wheel picture's group and the profile group. It turns records
// into its controls and its controls into fresh records, and keeps no device state: the owner
// sends what Build*Config returns when ApplyClicked is reported.
#include <QPoint>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <optional>
#include <vector>

#include "common/ui/decimal_edit.h"
#include "log/ui/custom_hint.h"
#include "wheelbase/records.h"

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;

namespace dravo {

namespace ui {
class TRollOutPanel;
class TSliderValueLabel;
}
class TProfileGroup;
class TWheelPicture;

class TBasePage : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinAngle = 180;
    static constexpr int kMaxAngle = 1080;
    static constexpr int kAngleStep = 90;
    static constexpr int kDefaultFilterLimit = 10000;

    explicit TBasePage(QWidget* parent = nullptr);
    ~TBasePage() override;

    // Sets every control from its field: the steering range, stop and min force, the four
    // filters, the Q factor and peak gain (at least four places with the locale's decimal
    // separator, more when the value carries them; they go back bit for bit until edited),
    // the overall gain, the telemetry box, the eleven game gains, max force, reverse force.
    // Gains are shown as value div 100; a value beyond a control's range is limited by it.
    void ShowWheelBaseConfig(const TWheelBaseConfig& config);
    // Sets the forces and gains, the effect values, then the four check boxes in the order
    // damper, inertia, friction, spring; an unchecked group's two sliders are disabled.
    void ShowUserEffectConfig(const TUserEffectConfig& config);
    // A record with every field from its control (gains: position x 100 in 16 bits). nullopt
    // when the Q factor or the peak gain edit does not hold a number (the user left a sign or
    // nothing in it, or the device sent no finite value); `error` then says which.
    std::optional<TWheelBaseConfig> BuildWheelBaseConfig(QString* error = nullptr) const;
    TUserEffectConfig BuildUserEffectConfig() const;

    // Whether the controls hold values other than the records last shown or applied (a value
    // that cannot become a record counts as a change). Showing records or MarkApplied ends it.
    bool HasUnappliedChanges() const;
    void MarkApplied();
    // Puts back the values last shown or applied.
    void Discard();
    // The records last shown or applied: what the wheel base has, as far as the page knows.
    std::optional<TWheelBaseConfig> ShownWheelBaseConfig() const { return shownWheel_; }
    TUserEffectConfig ShownUserEffectConfig() const { return shownEffects_; }
    // One record went to the wheel base by itself (applied as the user moved).
    void MarkSent(const TWheelBaseConfig& record);
    void MarkSent(const TUserEffectConfig& record);
    // While changes go to the wheel base as they are made, a change waiting a moment for its
    // turn is not marked (the mark would flicker through a drag); one that cannot go (a value
    // that is not a number) still is.
    void SetChangesSentAsMade(bool on);
    // Whether the page shows the unapplied-changes mark.
    bool ShowsUnappliedMark() const { return unapplied_; }

    // The maximum of the four filter sliders (10000 at start); a higher position is lowered. A
    // limit that rises gives an untouched slider back the value last shown where the lower
    // limit had cut it.
    void SetFilterLimit(int limit);
    int FilterLimit() const;

    // While the wheel base is not connected the values shown are not live: lblStale says so.
    // They stay editable: a custom profile is edited and saved to its files without it.
    void SetStale(bool stale);
    // Whether the wheel base can take commands. While it cannot, what needs it is greyed and
    // says `reason`: Centerize, Calibrate, Apply, the telemetry switch, and in the profile
    // group Load and the Save of a device profile.
    void SetWheelBaseAvailable(bool available, const QString& reason);
    // Stops the page's timers (the steering repeat, the hover angle, the redraw pacing); the
    // window calls it when it closes.
    void StopTimers();
    bool Stale() const { return stale_; }

    // The wheel picture turns with the wheel while the animation is on. `x` is the joystick's
    // X axis (-100000..100000); the angle is kept in whole degrees within the steering range
    // set on sMaxAngle, and the picture of the theme is redrawn whenever it changes (at most
    // once per frame of the screen, always ending at the latest angle).
    void SetAnimated(bool on);
    bool Animated() const { return animated_; }
    void ShowWheelPosition(int32_t x);
    int WheelAngle() const { return FPrevWheelPos; }
    // The colour theme: 0 dark, 1 light; the picture of the new theme is drawn upright while
    // the wheel angle is kept. Any other value leaves the picture as it is from then on.
    void SetTheme(int active);

    TProfileGroup* Profiles() const { return profiles_; }

    // The value balloon of every slider, run when the user moves it (dragging, clicking its
    // groove, the wheel or the keyboard), never when the program sets it: shows the position as
    // its value label does above the thumb, unless it equals the last position shown by any
    // slider.
    void TrackBarChange(QSlider* trackBar);
    // The label beside `slider` that always shows its value in its unit ("65 %", "200 Hz",
    // "65.50 %"); nullptr for the steering range, which AngleInput shows in degrees.
    QLabel* ValueLabel(const QSlider* slider) const;
    // The text a slider's value label and balloon show for `position`.
    QString ShownValue(const QSlider* slider, int position) const;

    // Steering group.
    QGroupBox* GroupSteering = nullptr;
    QSlider* sMaxAngle = nullptr;
    QPushButton* btnDecWheel = nullptr;
    QPushButton* btnIncWheel = nullptr;
    QSpinBox* AngleInput = nullptr;
    QPushButton* btnCenterize = nullptr;
    QPushButton* btnCalibrate = nullptr;
    // Run while "+" / "-" is held down: every tick moves the range one step.
    QTimer IncAngle;
    QTimer DecAngle;

    // Game effects.
    QGroupBox* GroupGameEffects = nullptr;
    ui::TRollOutPanel* gameEffectPanel = nullptr;
    QSlider* sOverall = nullptr;
    QCheckBox* chkEnableTelemetry = nullptr;
    QCheckBox* chkReverseForce = nullptr;
    QSlider* sConstantGain = nullptr;
    QSlider* sRampGain = nullptr;
    QSlider* sSpringGain = nullptr;
    QSlider* sDamperGain = nullptr;
    QSlider* sInertiaGain = nullptr;
    QSlider* sFrictionGain = nullptr;
    QSlider* sSquareGain = nullptr;
    QSlider* sTriangleGain = nullptr;
    QSlider* sSineGain = nullptr;
    QSlider* sSawtoothUpGain = nullptr;
    QSlider* sSawtoothDownGain = nullptr;

    // Force settings.
    QGroupBox* GroupForce = nullptr;
    QSlider* sStopForce = nullptr;
    QSlider* sMinForce = nullptr;
    QSlider* sMaxForce = nullptr;

    // Advanced filter.
    QGroupBox* GroupFilter = nullptr;
    QSlider* sOverallFilter = nullptr;
    QSlider* sDamperFilter = nullptr;
    QSlider* sInertiaFilter = nullptr;
    QSlider* sFrictionFilter = nullptr;
    ui::TDecimalEdit* edtQFactor = nullptr;
    ui::TDecimalEdit* edtPeakGain = nullptr;

    // User effects.
    QGroupBox* GroupUserEffects = nullptr;
    QGroupBox* GroupUserDamper = nullptr;
    QSlider* userDamperForce = nullptr;
    QSlider* userDamperGain = nullptr;
    QGroupBox* GroupUserFriction = nullptr;
    QSlider* userFrictionForce = nullptr;
    QSlider* userFrictionGain = nullptr;
    QGroupBox* GroupUserInertia = nullptr;
    QSlider* userInertiaForce = nullptr;
    QSlider* userInertiaGain = nullptr;
    QGroupBox* GroupUserSpring = nullptr;
    QSlider* userSpringForce = nullptr;
    QSlider* userSpringGain = nullptr;
    QGroupBox* GroupUserEffect = nullptr;
    QSlider* userEffectOffset = nullptr;
    QSlider* userEffectGain = nullptr;
    QSlider* userEffectSaturation = nullptr;
    QSlider* userEffectCoefficient = nullptr;

    QPushButton* btnApply = nullptr;
    QLabel* lblStale = nullptr;

    // Wheel picture.
    QGroupBox* GroupWheelAnim = nullptr;
    TWheelPicture* DstImg = nullptr;
    QCheckBox* chkAnimate = nullptr;
    // Runs while the mouse rests on the wheel picture: every 500 ms the angle is reported.
    QTimer timWheelAngle;

    // The value balloon (delay 20 ms, hidden after 2000 ms).
    TOskelBalloonHint BalloonHint1;

signals:
    void ApplyClicked();
    // The page came to hold changes not yet applied, or no longer does.
    void UnappliedChangesChanged(bool changed);
    // The user changed a value (not the page showing records).
    void Edited();
    void CenterizeClicked();
    void CalibrateClicked();
    // The user switched the animation on or off.
    void AnimateClicked(bool on);
    // The wheel angle in degrees followed by "°", while the mouse rests on the picture.
    void WheelAngleHover(const QString& text);
    // The value balloon was shown with `title` at `anchor` (screen coordinates).
    void BalloonShown(const QString& title, const QPoint& anchor);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Page construction, one group each.
    QGroupBox* MakeSteeringGroup();
    QGroupBox* MakeGameEffectsGroup();
    QGroupBox* MakeForceGroup();
    QGroupBox* MakeFilterGroup();
    QGroupBox* MakeUserEffectsGroup();
    QGroupBox* MakeWheelGroup();
    // A caption and a slider on the next row of `rows`; the caption names the slider unless
    // `accessibleName` does.
    QSlider* AddTrackBarRow(QGridLayout* rows, const char* name, const QString& caption, int min, int max,
                            int value, const QString& accessibleName = QString());
    void StepAngle(int steps);
    // Every slider's value label and balloon, and the steering range into AngleInput.
    void ConnectSliderValues();

    // Draws the picture of the theme at `angle`; no picture for a theme other than 0 and 1.
    void DrawThemeWheel(int angle);
    void ShowAngleDescription();

    TProfileGroup* profiles_ = nullptr;
    std::vector<QSlider*> trackBars_;
    std::vector<ui::TSliderValueLabel*> valueLabels_;
    int lastBalloonPosition_ = 0;
    bool stale_ = false;
    bool animated_ = false;
    int FPrevWheelPos = 0;
    // Redraws of the picture are paced to the screen: a new angle is drawn at once when none
    // was drawn within the last frame, otherwise at the end of that frame, so a 1 kHz report
    // stream costs at most one redraw per frame.
    QTimer wheelFrame_;
    bool wheelPending_ = false;
    int theme_ = 0;
    bool shownOnce_ = false;
    // What the controls held right after the last records were shown or applied.
    void CheckUnapplied();
    void ControlChanged();
    std::optional<TWheelBaseConfig> shownWheel_;
    std::optional<TWheelBaseConfig> receivedWheel_;  // as given to ShowWheelBaseConfig, before any limit
    TUserEffectConfig shownEffects_;
    bool showing_ = false;
    bool unapplied_ = false;
    bool sentAsMade_ = false;
};

}  // namespace dravo
