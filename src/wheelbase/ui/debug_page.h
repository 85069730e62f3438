#pragma once
// The Debug page: live telemetry of the wheel base (encoder, PWM output, joystick axes, the
// forces the device calculated, the force-feedback effects and its four low-pass filters) and
// the "Log to File" switch of the record log. It only shows what arrives; reports can come a
// thousand times a second, so showing one does no more than format and set its labels.
#include <QLocale>
#include <QString>
#include <QWidget>
#include <array>
#include <optional>

#include "wheelbase/records.h"

class QGroupBox;
class QLabel;
class QLineEdit;

namespace dravo {

// A Single with two decimals and the locale's decimal separator; NaN and infinities as the
// locale's number formatter writes them.
QString FormatSingle(float value);
// As FormatSingle, but a NaN (a value the device could not compute) shows as -1.00.
QString FormatSingleOrMinusOne(float value);
// The PWM mode and frequency as the Hardware page's lists name them: a mode outside the list is
// an empty text, a frequency not in the list shows the list's first entry.
QString PwmModeText(int mode);
QString PwmFreqText(int freq);

class TDebugPage : public QWidget {
    Q_OBJECT
public:
    // Columns of the biquad table, in order.
    static constexpr int kBiquadColumns = 9;
    static constexpr int kBiquadFilters = 4;

    explicit TDebugPage(QWidget* parent = nullptr);

    // Shows the switch's state; the user's clicks are reported by LogToFileClicked.
    void SetLogToFile(bool on);
    bool LogToFile() const;

    void ShowEncoderReport(const TEncoderReport& report);
    void ShowPWMReport(const TPWMReport& report);
    void ShowJoystickReport(const TJoystickReport& report);
    void ShowCalculatedData(const TCalculatedData& data);
    void ShowFFBReport(const TFFBReport& report);
    // Updates the row of the report's filter; a filter index outside 0..3 changes nothing.
    void ShowBiquadReport(const TBiquadReport& report);

    // While the wheel base is not connected the values shown are not live: the telemetry is
    // greyed and a line says so. The log switch stays usable.
    void SetStale(bool stale);

    // The label of one biquad cell: filter 0..3 (overall, damper, inertia, friction), column
    // 0..8 (a0, a1, a2, b1, b2, z1, z2, Q, Fc).
    QLabel* BiquadLabel(int filter, int column) const { return biquad_[filter][column]; }

    QLabel* lblStale = nullptr;
    QGroupBox* GroupStatistics = nullptr;
    QGroupBox* GroupEncoder = nullptr;
    QLabel* cPos = nullptr;
    QLabel* mPos = nullptr;
    QLabel* dSpeed = nullptr;
    QLabel* dMaxSpeed = nullptr;
    QLabel* dMaxAccel = nullptr;
    QLabel* pZ = nullptr;
    QLabel* nZ = nullptr;
    QLabel* dPPR = nullptr;
    QLabel* dCPR = nullptr;
    QGroupBox* GroupPWM = nullptr;
    QLabel* dPWMMode = nullptr;
    QLabel* dPWMFreq = nullptr;
    QLabel* dPWMPeriod = nullptr;
    QGroupBox* GroupWheel = nullptr;
    QLabel* wX = nullptr;
    QLabel* wY = nullptr;
    QLabel* wZ = nullptr;
    QLabel* wRX = nullptr;
    QLabel* wRY = nullptr;
    QLabel* wRZ = nullptr;
    QGroupBox* GroupCalculated = nullptr;
    QLabel* dTotalForce = nullptr;
    QLabel* dTotalForceGain = nullptr;
    QLabel* dStopForce = nullptr;
    QLabel* dUserForce = nullptr;
    QGroupBox* GroupEffects = nullptr;
    QLabel* dFFBTotalForce = nullptr;
    QLabel* dFFBConstantForce = nullptr;
    QLabel* dFFBSpringForce = nullptr;
    QLabel* dFFBDamperForce = nullptr;
    QLabel* dFFBInertiaForce = nullptr;
    QLabel* dFFBFrictionForce = nullptr;
    QLabel* dFFBSquareForce = nullptr;
    QLabel* dFFBTriangleForce = nullptr;
    QLabel* dFFBSineForce = nullptr;
    QLabel* dFFBSawUpForce = nullptr;
    QLabel* dFFBSawDownForce = nullptr;
    QLabel* dFFBRampForce = nullptr;
    QGroupBox* GroupBiquad = nullptr;
    QGroupBox* enableLogTofile = nullptr;
    QLineEdit* LogfileSelector = nullptr;

signals:
    void LogToFileClicked(bool on);

protected:
    // The page shown: the file name field gives up the keyboard focus.
    void showEvent(QShowEvent* event) override;

private:
    void BuildBiquadTable();
    template <typename Record>
    bool Hold(std::optional<Record>& held, const Record& record);
    void RenderHeld();
    void RenderEncoderReport(const TEncoderReport& r);
    void RenderPWMReport(const TPWMReport& r);
    void RenderJoystickReport(const TJoystickReport& r);
    void RenderCalculatedData(const TCalculatedData& d);
    void RenderFFBReport(const TFFBReport& r);
    void RenderBiquadReport(const TBiquadReport& r);
    // The default locale without digit grouping, made again only when the default changes.
    const QLocale& Numbers();

    std::array<std::array<QLabel*, kBiquadColumns>, kBiquadFilters> biquad_{};
    QLocale locale_;
    QLocale numbers_;
    // The latest records that came while the page was not on the screen.
    std::optional<TEncoderReport> encoder_;
    std::optional<TPWMReport> pwm_;
    std::optional<TJoystickReport> joystick_;
    std::optional<TCalculatedData> calculated_;
    std::optional<TFFBReport> ffb_;
    std::array<std::optional<TBiquadReport>, kBiquadFilters> biquads_;
};

}  // namespace dravo
