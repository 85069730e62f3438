// The preferences dialog against the simulated wheel base: what it shows from the device, the
// bytes OK sends, what Cancel and Escape leave alone, and the update box's setting.
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QFile>
#include <QTest>
#include <cstring>

#include "app/app_menu.h"
#include "device/protocol.h"
#include "e2e/main_form_fixture.h"
#include "profiles/profile_controller.h"
#include "settings/ui/settings_form.h"
#include "simulated_bus.h"
#include "wheelbase_model.h"

namespace dravo::test {
namespace {

using sim::SimulatedBus;

class PreferencesTest : public MainFormFixture {
protected:
    void Start(bool withWheel = true) {
        auto backend = std::make_unique<SimulatedBus>();
        bus = backend.get();
        if (withWheel) wheel = bus->addWheelBase();
        Create(std::move(backend));
        if (withWheel) {
            ASSERT_TRUE(PumpUntil([this] {
                return form->Profiles().ApplyCount() == 1 && !form->WheelBase().RequestQ().IsPending(protocol::RqUserEffect);
            }));
            Model()->setGeneralConfig({2.5f, true, false});
        }
        Pump(50);
        if (withWheel) bus->clearLogs();
    }
    sim::WheelBaseModel* Model() const { return bus->wheelBase(wheel.command); }
    QString SettingsText() const {
        QFile f(SettingsPath());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    TFormSettings* Prefs() const { return form->Preferences(); }
    QList<QByteArray> Sent() const { return bus->outputReports(wheel.command); }
    void OpenFromMenu() {
        form->Menu()->mMenuPref->trigger();
        ASSERT_TRUE(PumpUntil([this] { return Prefs()->isVisible(); }));
    }

    SimulatedBus* bus = nullptr;
    sim::WheelBaseIds wheel;
};

TEST_F(PreferencesTest, ShowingReadsTheDevicesGeneralConfigurationIntoTheControls) {
    Start();
    EXPECT_TRUE(form->Menu()->mMenuPref->isEnabled());
    EXPECT_EQ(Prefs()->forceMultiplier->text(), QLocale().toString(1.0, 'f', 2));  // before any answer
    OpenFromMenu();
    ASSERT_TRUE(PumpUntil([this] { return Prefs()->chkEnableEncoderPosFix->isChecked(); }));
    EXPECT_DOUBLE_EQ(Prefs()->forceMultiplier->value(), 2.5);
    EXPECT_FALSE(Prefs()->chkEnableDebug->isChecked());
    EXPECT_FALSE(Prefs()->forceMultiplier->isEnabled());  // shown, not edited
    // The read: selected profile's slot, data type 6, request id 230, object 3.
    const QList<QByteArray> sent = Sent();
    ASSERT_FALSE(sent.isEmpty());
    EXPECT_EQ(Head(sent.front(), 7), (std::vector<int>{20, 9, 6, 0, 6, 230, 3}));
    EXPECT_TRUE(form->isEnabled());  // the window goes on while the dialog is open
}

TEST_F(PreferencesTest, OkWritesTheGeneralConfigurationThenStoresTheDeviceGlobalSlot) {
    Start();
    Model()->setGeneralConfig({1.125f, true, false});
    OpenFromMenu();
    ASSERT_TRUE(PumpUntil([this] { return Prefs()->chkEnableEncoderPosFix->isChecked(); }));
    bus->clearLogs();
    Prefs()->chkEnableDebug->setChecked(true);
    QTest::mouseClick(Prefs()->btnOK, Qt::LeftButton);
    EXPECT_FALSE(Prefs()->isVisible());
    ASSERT_TRUE(PumpUntil([this] { return Sent().size() >= 2; }));
    const QList<QByteArray> sent = Sent();
    const std::vector<int> write = Head(sent[0], 15);
    ASSERT_EQ(write.size(), 15u);
    EXPECT_EQ(std::vector<int>(write.begin(), write.begin() + 8), (std::vector<int>{20, 15, 6, 1, 6, 0, 5, 6}));
    float multiplier = 0;
    std::memcpy(&multiplier, sent[0].constData() + 8, 4);  // little-endian on the test machine
    // As the device sent it.
    EXPECT_EQ(multiplier, 1.125f);
    EXPECT_EQ(write[12], 1);
    EXPECT_EQ(write[13], 1);  // debug mode now on
    // Then the save of the device-global configuration: slot 11, request id 253.
    EXPECT_EQ(uint8_t(sent[1][2]), 11);
    EXPECT_EQ(uint8_t(sent[1][3]), protocol::CmdSave);
    EXPECT_EQ(uint8_t(sent[1][5]), 253);
    ASSERT_TRUE(PumpUntil([this] { return Model()->generalConfig().enableDebug; }));
}

TEST_F(PreferencesTest, CancelAndEscapeCloseWithoutSending) {
    Start();
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        OpenFromMenu();
        Pump(50);
        bus->clearLogs();
        Prefs()->chkEnableDebug->setChecked(!Prefs()->chkEnableDebug->isChecked());
        if (escape) QTest::keyClick(Prefs()->chkEnableDebug, Qt::Key_Escape);
        else QTest::mouseClick(Prefs()->btnCancel, Qt::LeftButton);
        EXPECT_FALSE(Prefs()->isVisible());
        if (escape) {
            EXPECT_EQ(Prefs()->result(), 3);
        }
        Pump(50);
        EXPECT_TRUE(Sent().isEmpty());
    }
}

// Nothing has answered, so nothing the dialog shows came from a device: OK stays off.
TEST_F(PreferencesTest, WithoutAWheelBaseOkStaysOffAndNothingIsWritten) {
    Start(false);
    OpenFromMenu();
    Pump(50);
    EXPECT_FALSE(Prefs()->btnOK->isEnabled());
    QTest::mouseClick(Prefs()->btnOK, Qt::LeftButton);
    EXPECT_TRUE(Prefs()->isVisible());
    QTest::mouseClick(Prefs()->btnCancel, Qt::LeftButton);
    EXPECT_FALSE(Prefs()->isVisible());
    Pump(50);
    EXPECT_FALSE(AppLog().contains(QStringLiteral("[GeneralConfig]")));
}

TEST_F(PreferencesTest, TheUpdateBoxIsStoredAtOnceAndSurvivesCancel) {
    Start(false);
    // A fresh start shows the default, on, and writes no file for it.
    EXPECT_TRUE(Prefs()->chkForUpdates->isChecked());
    EXPECT_FALSE(QFile::exists(SettingsPath()));
    OpenFromMenu();
    QTest::mouseClick(Prefs()->chkForUpdates, Qt::LeftButton, {}, QPoint(6, Prefs()->chkForUpdates->height() / 2));
    ASSERT_FALSE(Prefs()->chkForUpdates->isChecked());
    QTest::mouseClick(Prefs()->btnCancel, Qt::LeftButton);
    EXPECT_TRUE(SettingsText().contains(QStringLiteral("Check4Updates=0"))) << SettingsText().toStdString();
}

TEST_F(PreferencesTest, AStoredFalseStartsUnticked) {
    WriteSettings("[General]\r\nCheck4Updates=0\r\n");
    Start(false);
    EXPECT_FALSE(Prefs()->chkForUpdates->isChecked());
}

}  // namespace
}  // namespace dravo::test
