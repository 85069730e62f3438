// The Hardware page shown alone: records into controls and back, the axis switches, the
// disconnected state and the buttons.
#include <QAbstractButton>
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

#include "wheelbase/ui/hardware_page.h"

namespace dravo::test {
namespace {

using Combo = QComboBox* THardwarePage::*;
using Spin = QSpinBox* THardwarePage::*;
using Switch = QCheckBox* THardwarePage::*;

void Click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(w->width() / 2, w->height() / 2)); }

TEST(HardwarePage, AFreshPageBuildsTheDeviceDefaults) {
    THardwarePage page;
    EXPECT_EQ(page.BuildMotorConfig(), TMotorConfig{});
    EXPECT_EQ(page.BuildJoystickConfig(), TJoystickConfig{});
    EXPECT_EQ(page.FfbFreq(), 2500);
    EXPECT_EQ(page.comboFFBFreq->currentText(), QStringLiteral("2.5 kHz"));
    EXPECT_EQ(page.controllerDirection->currentText(), QStringLiteral("Reverse"));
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
    EXPECT_EQ(page.pwmMode->currentText(), QStringLiteral("Signal 0..50..100"));
    EXPECT_EQ(page.pwmFreq->currentText(), QStringLiteral("3.36 kHz"));
    EXPECT_EQ(page.comboMotorController->currentText(), QStringLiteral("CAN"));
    EXPECT_EQ(page.comboPWMPeriod->currentText(), QStringLiteral("199"));
    EXPECT_EQ(page.BuildMotorConfig(), motor);

    TJoystickConfig joy;
    joy.xAxisMin = -32768;
    joy.xAxisMax = 32767;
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

// A received value that is not in a list leaves it without a selection (or picks the list's
// stand-in), and Apply then writes the map's fallback.
TEST(HardwarePage, ValuesOutsideTheListsAreShownAndWrittenAsTheirFallbacks) {
    struct Case {
        const char* what;
        std::function<void(TMotorConfig&)> receive;
        Combo list;
        int shownIndex;
        std::function<int(const TMotorConfig&)> field;
        int written;
    };
    const Case cases[] = {
        {"controller 0", [](TMotorConfig& c) { c.controller = 0; }, &THardwarePage::comboMotorController, -1,
         [](const TMotorConfig& c) { return int{c.controller}; }, 0},
        {"controller 6", [](TMotorConfig& c) { c.controller = 6; }, &THardwarePage::comboMotorController, -1,
         [](const TMotorConfig& c) { return int{c.controller}; }, 0},
        {"controller 3", [](TMotorConfig& c) { c.controller = 3; }, &THardwarePage::comboMotorController, 2,
         [](const TMotorConfig& c) { return int{c.controller}; }, 3},
        {"ffb 2200", [](TMotorConfig& c) { c.ffbFreq = 2200; }, &THardwarePage::comboFFBFreq, -1,
         [](const TMotorConfig& c) { return int{c.ffbFreq}; }, 2500},
        {"period 1234", [](TMotorConfig& c) { c.pwmPeriod = 1234; }, &THardwarePage::comboPWMPeriod, -1,
         [](const TMotorConfig& c) { return int{c.pwmPeriod}; }, 0},
        {"pwm freq 1000", [](TMotorConfig& c) { c.pwmFreq = 1000; }, &THardwarePage::pwmFreq, 0,
         [](const TMotorConfig& c) { return int{c.pwmFreq}; }, 16800},
        {"pwm mode 4", [](TMotorConfig& c) { c.pwmMode = 4; }, &THardwarePage::pwmMode, -1,
         [](const TMotorConfig& c) { return int{c.pwmMode}; }, 0},
        {"pid mode 2", [](TMotorConfig& c) { c.pidMode = 2; }, &THardwarePage::PIDMode, -1,
         [](const TMotorConfig& c) { return int{c.pidMode}; }, 255},
        {"direction 9", [](TMotorConfig& c) { c.ctrlDirection = 9; }, &THardwarePage::controllerDirection, -1,
         [](const TMotorConfig& c) { return int{c.ctrlDirection}; }, 255},
    };
    for (const Case& c : cases) {
        THardwarePage page;
        TMotorConfig received;
        received.pwmMode = 1;  // lists start away from their stand-ins
        received.pwmFreq = 8400;
        received.pwmPeriod = 4999;
        received.ffbFreq = 1000;
        page.ShowMotorConfig(received);
        c.receive(received);
        page.ShowMotorConfig(received);
        EXPECT_EQ((page.*c.list)->currentIndex(), c.shownIndex) << c.what;
        EXPECT_EQ(c.field(page.BuildMotorConfig()), c.written) << c.what;
    }
}

TEST(HardwarePage, ChosenEntriesAreWrittenAsDeviceValues) {
    struct Case {
        Combo list;
        const char* entry;
        std::function<int(const TMotorConfig&)> field;
        int written;
    };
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
    const Case cases[] = {{50000, 0, true, false}, {0, 100000, false, true}, {-1, 0, true, false}, {0, 0, false, false}};
    for (const Case& c : cases) {
        THardwarePage page;
        {
            const QSignalBlocker quiet(page.xEnable);  // X is never touched by a received record
            page.xEnable->setChecked(false);
        }
        page.zEnable->setChecked(true);
        TJoystickConfig joy;
        joy.rxAxisMax = c.rxMax;
        joy.rzAxisMax = c.rzMax;
        joy.yAxisMax = 1;
        page.ShowJoystickConfig(joy);
        EXPECT_EQ(page.rxEnable->isChecked(), c.rxOn) << c.rxMax << " " << c.rzMax;
        EXPECT_EQ(page.rzEnable->isChecked(), c.rzOn) << c.rxMax << " " << c.rzMax;
        EXPECT_TRUE(page.yEnable->isChecked());
        EXPECT_FALSE(page.zEnable->isChecked());
        EXPECT_FALSE(page.ryEnable->isChecked());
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
        EXPECT_EQ(page.BuildJoystickConfig(), expected) << name;
    }

    // The handler judges by the switch's state before the click, also when called directly.
    THardwarePage page;
    page.ryAxisMin->setValue(-5);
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
    page.xEnable->setChecked(false);  // the switch cannot be turned off
    EXPECT_TRUE(page.xEnable->isChecked());
    {
        const QSignalBlocker quiet(page.xEnable);
        page.xEnable->setChecked(false);
    }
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
    EXPECT_TRUE(page.btnHardwareSave->toolTip().contains(QStringLiteral("restart")));
}

// Without a wheel base the settings are greyed as not live; Apply, Save and Reconnect stay
// usable (Apply and Save then say that nothing could be sent). Save is off only while a save runs.
TEST(HardwarePage, WhileStaleTheSettingsAreGreyedAndTheCommandsStayUsable) {
    THardwarePage page;
    page.show();
    const QList<QGroupBox*> groups = page.findChildren<QGroupBox*>();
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
    for (const char* name : objectNames)
        EXPECT_NE(page.findChild<QWidget*>(QLatin1String(name)), nullptr) << name;

    QSet<QString> seen;
    for (QWidget* w : page.findChildren<QWidget*>()) {
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                             qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QGroupBox*>(w);
        if (!control) continue;
        EXPECT_FALSE(w->objectName().isEmpty()) << w->metaObject()->className();
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
        EXPECT_FALSE(seen.contains(w->objectName())) << w->objectName().toStdString();
        seen.insert(w->objectName());
    }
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
    EXPECT_FLOAT_EQ(page.BuildMotorConfig().Kp, 31.0f);
    QTest::keyClick(page.edtKd, Qt::Key_Up);
    EXPECT_FLOAT_EQ(page.BuildMotorConfig().Kd, 1.1f);
    QTest::keyClick(page.comboFFBFreq, Qt::Key_Down);
    EXPECT_EQ(page.FfbFreq(), 3000);

    page.edtSampleTime->selectAll();
    QTest::keyClicks(page.edtSampleTime, QStringLiteral("2") + QLocale().decimalPoint() + QStringLiteral("75"));
    EXPECT_DOUBLE_EQ(page.edtSampleTime->value(), 2.75);
    EXPECT_EQ(page.BuildMotorConfig().sampleTime, 2u);

    page.yAxisMin->selectAll();
    QTest::keyClicks(page.yAxisMin, QStringLiteral("-42"));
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
    sw->actionInterface()->doAction(toggle);
    EXPECT_TRUE(page.zEnable->isChecked());
    EXPECT_EQ(page.zAxisMax->value(), 100000);
    EXPECT_EQ(page.zAxisMin->value(), -9);
}

}  // namespace
}  // namespace dravo::test
