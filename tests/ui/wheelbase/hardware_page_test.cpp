// The Hardware page shown alone: records into controls and back, the axis switches, the
// disconnected state and the buttons.
#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

#include "common/ui/disabled_reason.h"
#include "wheelbase/ui/hardware_page.h"

namespace dravo::test {
namespace {

using Combo = QComboBox* THardwarePage::*;
using Spin = QSpinBox* THardwarePage::*;
using Switch = QCheckBox* THardwarePage::*;

// Sets the default locale for one test.
class CLocaleScope {
public:
    // saved_ gets its value from its default member initializer before this body runs, so it holds
    // the locale in force before the test's one is set.
    explicit CLocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    ~CLocaleScope() { QLocale::setDefault(saved_); }

private:
    QLocale saved_ = QLocale();
};

// Presses and releases the left button at the widget's centre, as a user would, so the switch's
// clicked signal and its handler run.
void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2)); }

TEST(HardwarePage, AFreshPageBuildsTheDeviceDefaults) {
    THardwarePage page;
    // A page no record has reached builds the default-constructed records, so writing it unchanged
    // sends the device defaults.
    EXPECT_EQ(page.BuildMotorConfig(), TMotorConfig{});
    EXPECT_EQ(page.BuildJoystickConfig(), TJoystickConfig{});
    // The FFB loop frequency default of 2500 is shown as the list entry 2.5 kHz.
    EXPECT_EQ(page.FfbFreq(), 2500);
    EXPECT_EQ(page.comboFFBFreq->currentText(), QStringLiteral("2.5 kHz"));
    EXPECT_EQ(page.controllerDirection->currentText(), QStringLiteral("Reverse"));
    // Of the six axis switches only X starts on.
    EXPECT_TRUE(page.xEnable->isChecked());
    for (QCheckBox* s : {page.yEnable, page.zEnable, page.rxEnable, page.ryEnable, page.rzEnable})
        EXPECT_FALSE(s->isChecked()) << s->objectName().toStdString();
}

TEST(HardwarePage, ARecordShownIsBuiltBackUnchanged) {
    THardwarePage page;
    TMotorConfig motor;
    motor.pwmMode = 3;
    motor.pwmFreq = 3360;
    motor.absEncoder = true;
    motor.zIndex = false;
    motor.reverseEncoder = true;
    motor.PPR = 4096;
    motor.pidMode = 1;
    motor.ctrlDirection = 0;
    motor.Kp = 12.25f;
    motor.Ki = 0.5f;
    motor.Kd = 0.1f;
    motor.sampleTime = 7;
    motor.ffbFreq = 4000;
    motor.controller = 4;
    motor.pwmPeriod = 199;
    page.ShowMotorConfig(motor);
    // Each list maps a device value to an entry: PWM mode 3 is "Signal 0..50..100", controller 4
    // is "CAN", and period 199 has its own entry.
    EXPECT_EQ(page.pwmMode->currentText(), QStringLiteral("Signal 0..50..100"));
    EXPECT_EQ(page.pwmFreq->currentText(), QStringLiteral("3.36 kHz"));
    EXPECT_EQ(page.comboMotorController->currentText(), QStringLiteral("CAN"));
    EXPECT_EQ(page.comboPWMPeriod->currentText(), QStringLiteral("199"));
    EXPECT_EQ(page.BuildMotorConfig(), motor);

    TJoystickConfig joy;
    joy.xAxisMin = -32768;
    joy.xAxisMax = 32767;
    // The int32 extremes show that the axis edits accept the full range and build it back without
    // clamping.
    joy.yAxisMin = std::numeric_limits<int32_t>::min();
    joy.yAxisMax = std::numeric_limits<int32_t>::max();
    joy.zAxisMin = -1;
    joy.zAxisMax = 0;
    joy.rxAxisMin = 5;
    joy.rxAxisMax = 50000;
    joy.ryAxisMin = -100000;
    joy.ryAxisMax = -1;
    joy.rzAxisMin = 0;
    joy.rzAxisMax = 0;
    page.ShowJoystickConfig(joy);
    EXPECT_EQ(page.BuildJoystickConfig(), joy);
}

// A received value that none of a list's entries stands for is shown as an entry of its own
// and goes back to the device exactly as it came, byte for byte.
TEST(HardwarePage, ValuesTheListsDoNotKnowAreShownAsTheirOwnEntryAndWrittenBackUnchanged) {
    struct Case {
        const char* what;
        std::function<void(TMotorConfig&)> receive;
        Combo list;
        const char* shown;
    };
    const Case cases[] = {
        {"ffb 2200", [](TMotorConfig& c) { c.ffbFreq = 2200; }, &THardwarePage::comboFFBFreq, "2200 Hz (device)"},
        {"ffb 0", [](TMotorConfig& c) { c.ffbFreq = 0; }, &THardwarePage::comboFFBFreq, "0 Hz (device)"},
        {"pwm freq 1000", [](TMotorConfig& c) { c.pwmFreq = 1000; }, &THardwarePage::pwmFreq, "1000 Hz (device)"},
        {"period 1234", [](TMotorConfig& c) { c.pwmPeriod = 1234; }, &THardwarePage::comboPWMPeriod, "1234 (device)"},
        {"period 0", [](TMotorConfig& c) { c.pwmPeriod = 0; }, &THardwarePage::comboPWMPeriod, "0 (device)"},
        {"controller 0", [](TMotorConfig& c) { c.controller = 0; }, &THardwarePage::comboMotorController, "0 (device)"},
        {"controller 6", [](TMotorConfig& c) { c.controller = 6; }, &THardwarePage::comboMotorController, "6 (device)"},
        {"pwm mode 4", [](TMotorConfig& c) { c.pwmMode = 4; }, &THardwarePage::pwmMode, "4 (device)"},
        {"pid mode 2", [](TMotorConfig& c) { c.pidMode = 2; }, &THardwarePage::PIDMode, "2 (device)"},
        {"pid mode 255", [](TMotorConfig& c) { c.pidMode = 255; }, &THardwarePage::PIDMode, "255 (device)"},
        {"direction 9", [](TMotorConfig& c) { c.ctrlDirection = 9; }, &THardwarePage::controllerDirection,
         "9 (device)"},
        {"everything at once",
         [](TMotorConfig& c) {
             c.pwmMode = 200;
             c.pwmFreq = 65535;
             c.pidMode = 7;
             c.ctrlDirection = 2;
             c.ffbFreq = 2200;
             c.controller = 255;
             c.pwmPeriod = 65535;
         },
         &THardwarePage::pwmFreq, "65535 Hz (device)"},
    };
    for (const Case& c : cases) {
        THardwarePage page;
        TMotorConfig received;
        // The lists are first moved to known non-default entries, so the second record has to
        // replace a real selection with the device's entry.
        received.pwmMode = 1;  // the lists start away from their defaults
        received.pwmFreq = 8400;
        received.pwmPeriod = 4999;
        received.ffbFreq = 1000;
        received.pidMode = 1;
        received.ctrlDirection = 0;
        received.controller = 2;
        page.ShowMotorConfig(received);
        c.receive(received);
        page.ShowMotorConfig(received);
        // Frequencies read "<value> Hz (device)"; the other lists read "<value> (device)".
        EXPECT_EQ((page.*c.list)->currentText(), QString::fromUtf8(c.shown)) << c.what;
        // The encoded bytes are compared, so every field, not only the one changed, must come back
        // as it was sent.
        EXPECT_EQ(page.BuildMotorConfig().encode(), received.encode()) << c.what;
        // Shown again (the page is shown anew), it is still the one entry of its kind.
        page.ShowMotorConfig(received);
        // findText returns the first match, so a first match at the last index means the device's
        // entry was appended once and not again.
        EXPECT_EQ((page.*c.list)->findText(QString::fromUtf8(c.shown)), (page.*c.list)->count() - 1) << c.what;
        EXPECT_EQ(page.BuildMotorConfig().encode(), received.encode()) << c.what;
    }

    // The FFB loop frequency the page reports is the device's.
    THardwarePage page;
    TMotorConfig received;
    received.ffbFreq = 2200;
    page.ShowMotorConfig(received);
    // FfbFreq answers with the device's value when the device's entry is selected.
    EXPECT_EQ(page.FfbFreq(), 2200);
}

// The device's own entry stays until a record with a known value arrives; the user may pick
// another entry, which is then written, and pick the device's entry again.
TEST(HardwarePage, TheDevicesEntryGivesWayToAnEntryTheUserPicksOrAKnownValue) {
    THardwarePage page;
    const int entries = page.comboFFBFreq->count();
    TMotorConfig received;
    received.ffbFreq = 2200;
    received.pwmPeriod = 1234;
    page.ShowMotorConfig(received);
    // Only the FFB list gains an entry here; the period's device entry goes into its own list.
    ASSERT_EQ(page.comboFFBFreq->count(), entries + 1);

    // Picking a listed entry writes that entry's value while the device's entry stays in the list
    // to be picked again.
    page.comboFFBFreq->setCurrentIndex(page.comboFFBFreq->findText(QStringLiteral("1 kHz")));
    EXPECT_EQ(page.BuildMotorConfig().ffbFreq, 1000);
    EXPECT_EQ(page.FfbFreq(), 1000);
    page.comboFFBFreq->setCurrentIndex(page.comboFFBFreq->findText(QStringLiteral("2200 Hz (device)")));
    EXPECT_EQ(page.BuildMotorConfig().ffbFreq, 2200);
    page.comboPWMPeriod->setCurrentIndex(page.comboPWMPeriod->findText(QStringLiteral("624")));
    EXPECT_EQ(page.BuildMotorConfig().pwmPeriod, 624);

    received.ffbFreq = 3500;
    received.pwmPeriod = 999;
    // 3500 is a listed value, so its own entry is selected and both device entries are removed
    // from their lists.
    page.ShowMotorConfig(received);
    EXPECT_EQ(page.comboFFBFreq->count(), entries);
    EXPECT_EQ(page.comboFFBFreq->currentText(), QStringLiteral("3.5 kHz"));
    EXPECT_EQ(page.comboPWMPeriod->findText(QStringLiteral("1234 (device)")), -1);
    // All fields, including the period 999, come back exactly as received.
    EXPECT_EQ(page.BuildMotorConfig().encode(), received.encode());
}

// The PID gains go back exactly as the device sent them while nobody touched them, shown with
// every digit they carry; an edited gain is written as typed.
TEST(HardwarePage, PidGainsAreShownInFullAndWrittenBackExactly) {
    struct Case {
        float kp;
        float ki;
        float kd;
        uint32_t sampleTime;
        const char* kdShown;  // with a point for the decimal separator
    };
    // Kd is shown with at least two decimals and as many more as these floats need: 0.1f gives
    // "0.10", 0.125f "0.125", 1e-9f "0.000000001".
    const Case cases[] = {
        {30.0f, 10.0f, 0.125f, 1, "0.125"},
        {12.25f, 0.5f, 0.1f, 7, "0.10"},
        {1.0f / 3.0f, 2.0f / 3.0f, 0.005f, 4294967295u, "0.005"},
        {12345.678f, -0.0001f, 1.2345678f, 123456789, "1.2345678"},
        {1e-7f, 0.7071068f, 1e-9f, 0, "0.000000001"},
        {-1.5f, 3e9f, 1.0f, 2, "1.00"},  // beyond the edit's range
    };
    for (const Case& c : cases) {
        const CLocaleScope scope(QLocale::c());
        THardwarePage page;
        TMotorConfig received;
        received.Kp = c.kp;
        received.Ki = c.ki;
        received.Kd = c.kd;
        received.sampleTime = c.sampleTime;
        page.ShowMotorConfig(received);
        EXPECT_EQ(page.edtKd->text(), QString::fromLatin1(c.kdShown)) << c.kd;
        EXPECT_EQ(page.BuildMotorConfig().encode(), received.encode()) << c.kp << " " << c.ki << " " << c.kd;
        // Passing through the edits on the way elsewhere changes nothing.
        for (QWidget* edit : {static_cast<QWidget*>(page.edtKp), static_cast<QWidget*>(page.edtKi),
                              static_cast<QWidget*>(page.edtKd), static_cast<QWidget*>(page.edtSampleTime)}) {
            // The focus events are sent straight to each edit, as Tab would, to check that passing
            // through does not round or commit the shown text.
            QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
            QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
            QApplication::sendEvent(edit, &in);
            QApplication::sendEvent(edit, &out);
        }
        EXPECT_EQ(page.edtKd->text(), QString::fromLatin1(c.kdShown)) << c.kd;
        EXPECT_EQ(page.BuildMotorConfig().encode(), received.encode()) << c.kp << " " << c.ki << " " << c.kd;
    }

    const CLocaleScope scope(QLocale::c());
    THardwarePage page;
    page.show();
    TMotorConfig received;
    received.Kd = 0.125f;
    received.Kp = 1.0f / 3.0f;
    page.ShowMotorConfig(received);
    // 1/3 as a float is shown with the eight digits it carries.
    EXPECT_EQ(page.edtKp->text(), QStringLiteral("0.33333334"));
    page.edtKd->setFocus();
    page.edtKd->selectAll();
    QTest::keyClicks(page.edtKd, QStringLiteral("0.1255"));
    // The typed text converts to exactly the float 0.1255f.
    EXPECT_EQ(page.BuildMotorConfig().Kd, 0.1255f);
    QTest::keyClick(page.edtKp, Qt::Key_Up);  // a step counts as an edit
    // One Up step adds 1 to the shown 0.33333334, giving 1.33333334, which is then stored as a
    // float.
    EXPECT_EQ(page.BuildMotorConfig().Kp, static_cast<float>(1.33333334));
}

// Whatever the page goes through while nobody edits it (the focus passing, the page greyed and
// hidden, the locale changing), every value received goes back bit for bit, in any locale: no
// gain comes back rounded to the places the edit shows.
TEST(HardwarePage, UntouchedValuesGoBackBitForBitWhateverThePageGoesThrough) {
    // Together with -0.0, 16777217 (which a float cannot hold exactly), the float maximum,
    // infinity and NaN, these check values no edit can show exactly.
    const float tiny = std::numeric_limits<float>::denorm_min();
    struct Values {
        float kp, ki, kd;
        uint32_t ppr, sampleTime;
    };
    const Values values[] = {
        {3050.0f, 30.5f, 0.05f, 4096, 1},
        {3050.4f, 0.333333343f, 0.005f, 1, 0},
        {-0.0f, 16777217.0f, 1e-30f, 4294967295u, 4294967295u},
        {999999.94f, 1000000.1f, -1000000.1f, 0, 12345},
        {tiny, -tiny, 123.456789f, 3000000000u, 7},
        {std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity(),
         std::numeric_limits<float>::quiet_NaN(), 10, 10},
    };
    // Four locales, German among them with a comma for the decimal separator, so the text the
    // edits show differs from the C text.
    const QLocale locales[] = {QLocale::c(), QLocale(QLocale::German, QLocale::Germany),
                               QLocale(QLocale::German, QLocale::Switzerland), QLocale(QLocale::Arabic, QLocale::Egypt)};
    for (const QLocale& locale : locales) {
        const CLocaleScope scope(locale);
        for (const Values& v : values) {
            const std::string what = locale.name().toStdString() + " Kp " + std::to_string(v.kp) + " Ki " +
                                     std::to_string(v.ki) + " Kd " + std::to_string(v.kd);
            THardwarePage page;
            page.show();
            // The window must be active for setFocus to give real focus, which the loop below
            // checks for each edit.
            page.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
            TMotorConfig received;
            received.Kp = v.kp;
            received.Ki = v.ki;
            received.Kd = v.kd;
            received.PPR = v.ppr;
            received.sampleTime = v.sampleTime;
            page.ShowMotorConfig(received);
            // Bytes are compared rather than the record, since NaN never equals itself and -0.0
            // equals 0.0 as floats.
            const auto sent = received.encode();
            EXPECT_EQ(page.BuildMotorConfig().encode(), sent) << what;
            // Every spin box on the page receives the focus and passes it on with Tab, as a user
            // tabbing through would.
            for (QAbstractSpinBox* edit : page.findChildren<QAbstractSpinBox*>()) {
                edit->setFocus(Qt::TabFocusReason);
                EXPECT_TRUE(edit->hasFocus()) << edit->objectName().toStdString();
                QTest::keyClick(edit, Qt::Key_Tab);
            }
            EXPECT_EQ(page.BuildMotorConfig().encode(), sent) << what << ", the focus passed through";
            page.SetStale(true);
            page.hide();
            page.show();
            page.SetStale(false);
            EXPECT_EQ(page.BuildMotorConfig().encode(), sent) << what << ", greyed and hidden";
            // The page's own locale changes here, not the default, and the untouched values must
            // still be built from what was received.
            page.setLocale(QLocale(QLocale::French, QLocale::France));
            EXPECT_EQ(page.BuildMotorConfig().encode(), sent) << what << ", another locale";
        }
    }
}

TEST(HardwarePage, ChosenEntriesAreWrittenAsDeviceValues) {
    struct Case {
        Combo list;
        const char* entry;
        std::function<int(const TMotorConfig&)> field;
        int written;
    };
    // Each entry text maps to a device value: CANopen writes 5, PWM 1, "Signal & Dir" 2, Manual 1
    // and Direct 0.
    const Case cases[] = {
        {&THardwarePage::comboMotorController, "CANopen", [](const TMotorConfig& c) { return int{c.controller}; }, 5},
        {&THardwarePage::comboMotorController, "PWM", [](const TMotorConfig& c) { return int{c.controller}; }, 1},
        {&THardwarePage::comboFFBFreq, "1 kHz", [](const TMotorConfig& c) { return int{c.ffbFreq}; }, 1000},
        {&THardwarePage::comboFFBFreq, "4 kHz", [](const TMotorConfig& c) { return int{c.ffbFreq}; }, 4000},
        {&THardwarePage::pwmFreq, "2.8 kHz", [](const TMotorConfig& c) { return int{c.pwmFreq}; }, 2800},
        {&THardwarePage::comboPWMPeriod, "624", [](const TMotorConfig& c) { return int{c.pwmPeriod}; }, 624},
        {&THardwarePage::pwmMode, "Signal & Dir", [](const TMotorConfig& c) { return int{c.pwmMode}; }, 2},
        {&THardwarePage::PIDMode, "Manual", [](const TMotorConfig& c) { return int{c.pidMode}; }, 1},
        {&THardwarePage::controllerDirection, "Direct", [](const TMotorConfig& c) { return int{c.ctrlDirection}; }, 0},
    };
    for (const Case& c : cases) {
        THardwarePage page;
        QComboBox* list = page.*c.list;
        const int index = list->findText(QString::fromUtf8(c.entry));
        ASSERT_GE(index, 0) << c.entry;
        list->setCurrentIndex(index);
        EXPECT_EQ(c.field(page.BuildMotorConfig()), c.written) << c.entry;
    }
    THardwarePage page;
    page.comboFFBFreq->setCurrentIndex(page.comboFFBFreq->findText(QStringLiteral("1 kHz")));
    EXPECT_EQ(page.FfbFreq(), 1000);
    // With no entry selected, FfbFreq falls back to the 2500 default.
    page.comboFFBFreq->setCurrentIndex(-1);
    EXPECT_EQ(page.FfbFreq(), 2500);
}

TEST(HardwarePage, WholeNumberFieldsDropTheFraction) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double value;
        uint32_t written;
    } cases[] = {{1024.9, 1024u}, {2.75, 2u},        {0.99, 0u},          {7.0, 7u},
                 {-3.5, 0u},      {nan, 0u},         {4294967295.0, 4294967295u},
                 {5e9, 4294967295u}, {4294967294.99, 4294967294u}};
    for (const auto& c : cases) EXPECT_EQ(TruncToCardinal(c.value), c.written) << c.value;

    THardwarePage page;
    // The edit itself keeps 2.75 and only the built record drops the fraction.
    page.edtSampleTime->setValue(2.75);
    EXPECT_DOUBLE_EQ(page.edtSampleTime->value(), 2.75);
    page.PPR->setValue(4294967295.0);
    const TMotorConfig built = page.BuildMotorConfig();
    EXPECT_EQ(built.sampleTime, 2u);
    EXPECT_EQ(built.PPR, 4294967295u);
}

TEST(HardwarePage, AReceivedJoystickRecordSwitchesTheAxesWithAMaximum) {
    struct Case {
        int32_t rxMax;
        int32_t rzMax;
        bool rxOn;
        bool rzOn;
    };
    // An axis switch is turned on by any nonzero maximum, -1 included, and off by a maximum of 0.
    const Case cases[] = {{50000, 0, true, false}, {0, 100000, false, true}, {-1, 0, true, false}, {0, 0, false, false}};
    for (const Case& c : cases) {
        THardwarePage page;
        {
            // Unblocked, unticking X would run its handler, which turns the switch straight back
            // on.
            const QSignalBlocker quiet(page.xEnable);  // X is never touched by a received record
            page.xEnable->setChecked(false);
        }
        // Z is on before the record arrives and its zero maximum must turn it off.
        page.zEnable->setChecked(true);
        TJoystickConfig joy;
        joy.rxAxisMax = c.rxMax;
        joy.rzAxisMax = c.rzMax;
        // A Y maximum of 1 turns Y on.
        joy.yAxisMax = 1;
        page.ShowJoystickConfig(joy);
        EXPECT_EQ(page.rxEnable->isChecked(), c.rxOn) << c.rxMax << " " << c.rzMax;
        EXPECT_EQ(page.rzEnable->isChecked(), c.rzOn) << c.rxMax << " " << c.rzMax;
        EXPECT_TRUE(page.yEnable->isChecked());
        EXPECT_FALSE(page.zEnable->isChecked());
        EXPECT_FALSE(page.ryEnable->isChecked());
        // X keeps the state it had, unticked here, since a received record does not touch it.
        EXPECT_FALSE(page.xEnable->isChecked());
    }
}

TEST(HardwarePage, AnAxisSwitchClickGivesTheAxisItsRangeOrClearsIt) {
    struct Case {
        Spin min;
        Spin max;
        Switch enable;
    };
    const Case axes[] = {
        {&THardwarePage::yAxisMin, &THardwarePage::yAxisMax, &THardwarePage::yEnable},
        {&THardwarePage::zAxisMin, &THardwarePage::zAxisMax, &THardwarePage::zEnable},
        {&THardwarePage::rxAxisMin, &THardwarePage::rxAxisMax, &THardwarePage::rxEnable},
        {&THardwarePage::ryAxisMin, &THardwarePage::ryAxisMax, &THardwarePage::ryEnable},
        {&THardwarePage::rzAxisMin, &THardwarePage::rzAxisMax, &THardwarePage::rzEnable},
    };
    for (const Case& a : axes) {
        THardwarePage page;
        page.show();
        QCheckBox* sw = page.*a.enable;
        const std::string name = sw->objectName().toStdString();
        (page.*a.min)->setValue(-777);
        Click(sw);  // off -> on: the maximum is set, the minimum kept
        EXPECT_TRUE(sw->isChecked()) << name;
        EXPECT_EQ((page.*a.max)->value(), 100000) << name;
        EXPECT_EQ((page.*a.min)->value(), -777) << name;
        (page.*a.max)->setValue(123);
        Click(sw);  // on -> off: both cleared
        EXPECT_FALSE(sw->isChecked()) << name;
        EXPECT_EQ((page.*a.max)->value(), 0) << name;
        EXPECT_EQ((page.*a.min)->value(), 0) << name;
        // Only that axis moved.
        TJoystickConfig expected;
        // After the switch has been turned on and off the whole record equals the default, so no
        // other axis was changed.
        EXPECT_EQ(page.BuildJoystickConfig(), expected) << name;
    }

    // The handler judges by the switch's state before the click, also when called directly.
    THardwarePage page;
    page.ryAxisMin->setValue(-5);
    // Called with no click, the handler toggles the switch itself: the first call turns RY on with
    // the 100000 maximum, the second turns it off and clears both values.
    page.ryEnableClick();
    EXPECT_EQ(page.BuildJoystickConfig().ryAxisMin, -5);
    EXPECT_EQ(page.BuildJoystickConfig().ryAxisMax, 100000);
    EXPECT_TRUE(page.ryEnable->isChecked());
    page.ryEnableClick();
    EXPECT_EQ(page.BuildJoystickConfig().ryAxisMin, 0);
    EXPECT_EQ(page.BuildJoystickConfig().ryAxisMax, 0);
    EXPECT_FALSE(page.ryEnable->isChecked());
}

TEST(HardwarePage, TheXAxisSwitchOnlyEverTurnsOn) {
    THardwarePage page;
    page.show();
    page.xAxisMin->setValue(-5);
    page.xAxisMax->setValue(0);
    for (int i = 0; i < 2; ++i) {
        Click(page.xEnable);
        EXPECT_TRUE(page.xEnable->isChecked());
    }
    // Unticking without blocking signals is undone at once.
    page.xEnable->setChecked(false);  // the switch cannot be turned off
    EXPECT_TRUE(page.xEnable->isChecked());
    {
        const QSignalBlocker quiet(page.xEnable);
        page.xEnable->setChecked(false);
    }
    // Called with the switch off, the handler turns it on but, unlike the other axes, leaves the X
    // range as it was.
    page.xEnableClick();
    EXPECT_TRUE(page.xEnable->isChecked());
    EXPECT_EQ(page.xAxisMin->value(), -5);
    EXPECT_EQ(page.xAxisMax->value(), 0);
}

TEST(HardwarePage, SaveIsOffWhileASaveRunsAndButtonsSayWhatTheyDo) {
    THardwarePage page;
    page.show();
    QSignalSpy save(&page, &THardwarePage::SaveClicked);
    QSignalSpy apply(&page, &THardwarePage::ApplyClicked);
    QSignalSpy reconnect(&page, &THardwarePage::ReconnectClicked);
    // The disabled Save button swallows the click, so no SaveClicked is emitted.
    page.SetSaveRunning(true);
    EXPECT_FALSE(page.btnHardwareSave->isEnabled());
    QTest::mouseClick(page.btnHardwareSave, Qt::LeftButton);
    EXPECT_EQ(save.count(), 0);
    page.SetSaveRunning(false);
    QTest::mouseClick(page.btnHardwareSave, Qt::LeftButton);
    QTest::mouseClick(page.btnHardwareApply, Qt::LeftButton);
    QTest::mouseClick(page.btnReconnectWheelBase, Qt::LeftButton);
    EXPECT_EQ(save.count(), 1);
    EXPECT_EQ(apply.count(), 1);
    EXPECT_EQ(reconnect.count(), 1);
    EXPECT_EQ(page.btnReconnectWheelBase->accessibleName(), QStringLiteral("Reconnect wheel base"));
    EXPECT_EQ(page.btnHardwareApply->text(), QStringLiteral("Apply"));
    EXPECT_EQ(page.btnHardwareSave->text(), QStringLiteral("Save"));
    // The tooltip warns about a restart.
    EXPECT_TRUE(page.btnHardwareSave->toolTip().contains(QStringLiteral("restart")));
}

// Without a wheel base the settings are greyed as not live; Apply, Save and Reconnect stay
// usable (Apply and Save then say that nothing could be sent). Save is off only while a save runs.
TEST(HardwarePage, WhileStaleTheSettingsAreGreyedAndTheCommandsStayUsable) {
    THardwarePage page;
    page.show();
    const QList<QGroupBox*> groups = page.findChildren<QGroupBox*>();
    // Six groups, each greyed by stale; the buttons are checked separately because they must stay
    // usable.
    ASSERT_EQ(groups.size(), 6);
    const auto expectStale = [&](bool stale, bool saveEnabled) {
        for (QGroupBox* g : groups) EXPECT_EQ(g->isEnabled(), !stale) << g->title().toStdString();
        EXPECT_TRUE(page.btnHardwareApply->isEnabled());
        EXPECT_EQ(page.btnHardwareSave->isEnabled(), saveEnabled);
        EXPECT_TRUE(page.btnReconnectWheelBase->isEnabled());
        EXPECT_EQ(page.lblStale->isVisible(), stale);
    };
    expectStale(false, true);
    page.SetStale(true);
    expectStale(true, true);
    EXPECT_EQ(page.lblStale->text(), QStringLiteral("Wheel base not connected: the values shown are not live."));
    EXPECT_FALSE(page.lblStale->accessibleName().isEmpty());
    page.SetStale(false);
    expectStale(false, true);

    // A control that was off before stays off afterwards.
    page.edtKd->setEnabled(false);
    page.SetStale(true);
    page.SetStale(false);
    EXPECT_FALSE(page.edtKd->isEnabled());
    EXPECT_TRUE(page.edtKp->isEnabled());

    // A running save keeps Save off whether the values are live or not.
    page.SetSaveRunning(true);
    page.SetStale(true);
    expectStale(true, false);
    page.SetStale(false);
    expectStale(false, false);
    page.SetStale(true);
    page.SetSaveRunning(false);
    expectStale(true, true);
    page.SetStale(false);
    expectStale(false, true);
}

TEST(HardwarePage, EveryControlHasAnObjectNameAndAnAccessibleName) {
    THardwarePage page;
    const char* objectNames[] = {
        "comboMotorController", "pwmMode", "pwmFreq", "comboPWMPeriod", "PPR", "chkAbsEncoder", "chkUseZ",
        "chkReverseEncoder", "PIDMode", "edtKp", "edtKi", "controllerDirection", "edtKd", "edtSampleTime",
        "comboFFBFreq", "xAxisMin", "xAxisMax", "xEnable", "yAxisMin", "yAxisMax", "yEnable", "zAxisMin",
        "zAxisMax", "zEnable", "rxAxisMin", "rxAxisMax", "rxEnable", "ryAxisMin", "ryAxisMax", "ryEnable",
        "rzAxisMin", "rzAxisMax", "rzEnable", "btnHardwareApply", "btnHardwareSave", "btnReconnectWheelBase",
        "lblHardwareStale"};
    // Each name is looked up so that renaming a control fails here.
    for (const char* name : objectNames)
        EXPECT_NE(page.findChild<QWidget*>(QLatin1String(name)), nullptr) << name;

    QSet<QString> seen;
    for (QWidget* w : page.findChildren<QWidget*>()) {
        // Buttons, lists, spin boxes and groups count as controls; each must have an object name,
        // an accessible name and no name shared with another.
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                             qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QGroupBox*>(w);
        if (!control) continue;
        EXPECT_FALSE(w->objectName().isEmpty()) << w->metaObject()->className();
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
        EXPECT_FALSE(seen.contains(w->objectName())) << w->objectName().toStdString();
        seen.insert(w->objectName());
    }
    // The RZ switch shows no text, so its accessible name carries the axis for screen readers.
    EXPECT_EQ(page.rzEnable->text(), QString());
    EXPECT_EQ(page.rzEnable->accessibleName(), QStringLiteral("RZ axis enabled"));
    EXPECT_EQ(page.edtSampleTime->accessibleName(), QStringLiteral("Sample Time (ms)"));
    EXPECT_EQ(page.ryAxisMax->accessibleName(), QStringLiteral("ryAxis Max."));
    EXPECT_EQ(page.ryAxisMax->alignment() & Qt::AlignRight, Qt::AlignRight);
}

TEST(HardwarePage, TheKeyboardChangesEditsListsAndSwitches) {
    THardwarePage page;
    page.show();
    QTest::keyClick(page.edtKp, Qt::Key_Up);
    // From the default record one Up step gives 31 for Kp and 1.1 for Kd.
    EXPECT_FLOAT_EQ(page.BuildMotorConfig().Kp, 31.0f);
    QTest::keyClick(page.edtKd, Qt::Key_Up);
    EXPECT_FLOAT_EQ(page.BuildMotorConfig().Kd, 1.1f);
    // One Down step moves the FFB list from 2.5 kHz to the next entry, 3 kHz.
    QTest::keyClick(page.comboFFBFreq, Qt::Key_Down);
    EXPECT_EQ(page.FfbFreq(), 3000);

    page.edtSampleTime->selectAll();
    // Typed with the default locale's decimal point, so the test works whatever the default locale
    // is.
    QTest::keyClicks(page.edtSampleTime, QStringLiteral("2") + QLocale().decimalPoint() + QStringLiteral("75"));
    EXPECT_DOUBLE_EQ(page.edtSampleTime->value(), 2.75);
    EXPECT_EQ(page.BuildMotorConfig().sampleTime, 2u);

    page.yAxisMin->selectAll();
    QTest::keyClicks(page.yAxisMin, QStringLiteral("-42"));
    // Space toggles the switch through the same rule as a click: the maximum is set and the typed
    // minimum kept.
    QTest::keyClick(page.yEnable, Qt::Key_Space);
    EXPECT_TRUE(page.yEnable->isChecked());
    EXPECT_EQ(page.BuildJoystickConfig().yAxisMin, -42);
    EXPECT_EQ(page.BuildJoystickConfig().yAxisMax, 100000);
}

// A screen reader toggles a switch through its accessible action; the axis rules still apply.
TEST(HardwarePage, TheAccessibleToggleOfASwitchFollowsTheAxisRules) {
    THardwarePage page;
    page.show();
    page.zAxisMin->setValue(-9);
    QAccessibleInterface* sw = QAccessible::queryAccessibleInterface(page.zEnable);
    ASSERT_NE(sw, nullptr);
    ASSERT_NE(sw->actionInterface(), nullptr);
    const QString toggle = QAccessibleActionInterface::toggleAction();
    ASSERT_TRUE(sw->actionInterface()->actionNames().contains(toggle));
    // The toggle action goes through the same rule as a click: Z gets the 100000 maximum and keeps
    // its minimum.
    sw->actionInterface()->doAction(toggle);
    EXPECT_TRUE(page.zEnable->isChecked());
    EXPECT_EQ(page.zAxisMax->value(), 100000);
    EXPECT_EQ(page.zAxisMin->value(), -9);
}

}  // namespace
}  // namespace dravo::test

namespace dravo::test {
namespace {

// A change not applied yet is marked, kept when the device's records come again, and put back
// to the device's values by Discard; a record the user did not touch still shows.
TEST(HardwarePage, ChangesNotAppliedAreKeptOverRecordsThatComeAgain) {
    THardwarePage page;
    QSignalSpy changed(&page, &THardwarePage::UnappliedChangesChanged);
    TMotorConfig motor;
    motor.Kp = 30.0f;
    motor.PPR = 4096;
    TJoystickConfig joystick;
    joystick.xAxisMax = 65535;
    page.ShowMotorConfig(motor);
    page.ShowJoystickConfig(joystick);
    EXPECT_FALSE(page.HasUnappliedChanges());
    // Showing records is not a change and emits nothing.
    EXPECT_TRUE(changed.isEmpty());

    page.edtKp->setValue(45);
    EXPECT_TRUE(page.HasUnappliedChanges());
    // The Apply button is shown in bold while there is something to apply.
    EXPECT_TRUE(page.btnHardwareApply->font().bold());
    ASSERT_EQ(changed.size(), 1);
    EXPECT_TRUE(changed[0][0].toBool());

    // The device's records come again (another showing, a re-plug): the edit stays; the
    // joystick record, untouched, shows the device's new value.
    motor.PPR = 8192;
    joystick.xAxisMax = 30000;
    // Receive keeps the motor record's pending edits as a whole, so even PPR keeps 4096 over the
    // device's 8192; the untouched joystick record takes the new 30000.
    page.ReceiveMotorConfig(motor);
    page.ReceiveJoystickConfig(joystick);
    EXPECT_EQ(page.BuildMotorConfig().Kp, 45.0f);
    EXPECT_EQ(page.BuildMotorConfig().PPR, 4096u) << "the whole record's edits stay together";
    EXPECT_EQ(page.BuildJoystickConfig().xAxisMax, 30000);
    EXPECT_TRUE(page.HasUnappliedChanges());

    // Discard restores the latest received motor record, PPR 8192 and Kp 30, and emits false.
    page.Discard();
    EXPECT_EQ(page.BuildMotorConfig(), motor);
    EXPECT_FALSE(page.HasUnappliedChanges());
    EXPECT_FALSE(page.btnHardwareApply->font().bold());
    EXPECT_FALSE(changed.last()[0].toBool());

    // Applied, the controls' values are what the changes are measured against.
    page.chkReverseEncoder->setChecked(!page.chkReverseEncoder->isChecked());
    EXPECT_TRUE(page.HasUnappliedChanges());
    // MarkApplied makes the current values the baseline that changes are measured against.
    page.MarkApplied();
    EXPECT_FALSE(page.HasUnappliedChanges());
    // Putting a value back by hand ends the change too.
    page.xAxisMax->setValue(1);
    // Setting the value back to the baseline of 30000 ends the change without Discard.
    page.xAxisMax->setValue(30000);
    EXPECT_FALSE(page.HasUnappliedChanges());
}

// Apply and Save need the wheel base: greyed with the reason while it cannot take commands; a
// running save keeps Save off once it is back.
TEST(HardwarePage, ApplyAndSaveAreGreyedWhileTheWheelBaseCannotTakeThem) {
    THardwarePage page;
    const QString why = QStringLiteral("the wheel base is not connected");
    // The reason given is attached to both buttons and can be read back with ui::DisabledReason.
    page.SetWheelBaseAvailable(false, why);
    for (QWidget* w : {static_cast<QWidget*>(page.btnHardwareApply), static_cast<QWidget*>(page.btnHardwareSave)}) {
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        EXPECT_EQ(ui::DisabledReason(w), why) << w->objectName().toStdString();
    }
    // Reconnect stays usable, since reconnecting is how the wheel base comes back.
    EXPECT_TRUE(page.btnReconnectWheelBase->isEnabled());
    page.SetSaveRunning(true);
    // With the wheel base back, Save stays off while a save runs, and its reason now names the
    // running save.
    page.SetWheelBaseAvailable(true, QString());
    EXPECT_TRUE(page.btnHardwareApply->isEnabled());
    EXPECT_FALSE(page.btnHardwareSave->isEnabled());
    EXPECT_TRUE(ui::DisabledReason(page.btnHardwareSave).startsWith(QStringLiteral("a save is running")));
    page.SetSaveRunning(false);
    EXPECT_TRUE(page.btnHardwareSave->isEnabled());
}

}  // namespace
}  // namespace dravo::test
