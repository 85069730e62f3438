// The window as assistive technology sees it: every control has a name that says what it is,
// the connection state is told in words, and hidden pages are not announced.
#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QPushButton>
#include <QToolButton>
#include <QGroupBox>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>

#include "app/app_menu.h"
#include "app/status_bar.h"
#include "common/ui/disabled_reason.h"
#include "e2e/fake_backend.h"
#include "e2e/main_form_fixture.h"
#include "log/ui/log_window.h"
#include "profiles/profile_controller.h"
#include "settings/ui/settings_form.h"
#include "simulated_bus.h"
#include "wheelbase/ui/hardware_page.h"

namespace dravo::test {
namespace {

class AccessibilityTest : public MainFormFixture {
protected:
    void SetUp() override {
        auto backend = std::make_unique<FakeBackend>();
        fake = backend.get();
        Create(std::move(backend));
    }
    static QString Name(QObject* o) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(o);
        return a ? a->text(QAccessible::Name) : QString();
    }
    FakeBackend* fake = nullptr;
};

TEST_F(AccessibilityTest, EveryControlHasAnObjectNameAndAnAccessibleName) {
    QList<QWidget*> controls;
    for (QWidget* top : {static_cast<QWidget*>(form.get()), static_cast<QWidget*>(form->LogWindow())}) {
        for (QWidget* w : top->findChildren<QWidget*>()) {
            const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                                 qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) ||
                                 qobject_cast<QAbstractSlider*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
                                 (qobject_cast<QGroupBox*>(w) && qobject_cast<QGroupBox*>(w)->isCheckable()) ||
                                 w->inherits("dravo::TGridLineControl");
            // Parts Qt builds inside a control (a combo box's own line edit, scroll bars of a
            // text view, the tab bar's scroll buttons) are named by the control that owns them.
            if (!control || w->objectName().startsWith(QLatin1String("qt_"))) continue;
            if (qobject_cast<QAbstractSlider*>(w) && qobject_cast<QAbstractScrollArea*>(w->parentWidget()->parentWidget())) continue;
            if (qobject_cast<QAbstractButton*>(w) && qobject_cast<QTabBar*>(w->parentWidget())) continue;
            controls << w;
        }
    }
    ASSERT_GT(controls.size(), 20);
    for (QWidget* w : controls) {
        EXPECT_FALSE(w->objectName().isEmpty()) << w->metaObject()->className() << " " << Name(w).toStdString();
        EXPECT_FALSE(w->accessibleName().trimmed().isEmpty()) << w->objectName().toStdString();
        EXPECT_FALSE(Name(w).trimmed().isEmpty()) << w->objectName().toStdString();
    }
}

TEST_F(AccessibilityTest, IconButtonsAndListsSayWhatTheyAre) {
    const TProfileGroup* profiles = form->ProfileGroup();
    const std::pair<QWidget*, const char*> names[] = {
        {profiles->btnRenameProfile, "Rename profile"}, {profiles->btnAddProfile, "Add profile"},
        {profiles->btnDeleteProfile, "Delete profile"}, {form->Menu()->MenuTab, "Menu"},
        {profiles->cProfiles, "Profile"},               {form->ShifterPage()->ShifterSelector, "Shifter"},
    };
    // A list's accessible name is its caption (assistive technology reads its value apart).
    for (const auto& [widget, name] : names)
        EXPECT_EQ(widget->accessibleName(), QLatin1String(name)) << widget->objectName().toStdString();
    EXPECT_EQ(Name(profiles->btnDeleteProfile), QStringLiteral("Delete profile"));
}

TEST_F(AccessibilityTest, TheConnectionStateIsToldInWords) {
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(form->StatusBar());
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->text(QAccessible::Description),
              QStringLiteral("Wheel base: not connected, Shifter: not connected, Pedal: not connected, Firmware: 0.0.0.0"));
    fake->plug(FakeBackend::WheelCommand());
    Pump();
    fake->respond(QStringLiteral("wheel-cmd"), 0, 224, QByteArray("\x02\x01\x00\x05", 4));
    form->AppCtlTimer();
    EXPECT_EQ(bar->text(QAccessible::Description),
              QStringLiteral("Wheel base: connected, Shifter: not connected, Pedal: not connected, Firmware: 2.1.0.5"));
    fake->unplug(QStringLiteral("wheel-cmd"));
    Pump();
    EXPECT_TRUE(bar->text(QAccessible::Description).startsWith(QStringLiteral("Wheel base: not connected")));
}

TEST_F(AccessibilityTest, HiddenPagesAreNotAnnouncedAsShowing) {
    QTabBar* tabs = form->PageControl()->tabBar();
    QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(tabs);
    ASSERT_TRUE(bar);
    QStringList announced;
    for (int i = 0; i < bar->childCount(); ++i) {
        QAccessibleInterface* tab = bar->child(i);
        if (tab && !tab->state().invisible) announced << tab->text(QAccessible::Name);
    }
    EXPECT_EQ(announced, (QStringList{QStringLiteral("Base"), QStringLiteral("Hardware"), QStringLiteral("Shifter")}));
    form->mMenuWindowDebugClick();
    announced.clear();
    for (int i = 0; i < bar->childCount(); ++i) {
        QAccessibleInterface* tab = bar->child(i);
        if (tab && !tab->state().invisible) announced << tab->text(QAccessible::Name);
    }
    EXPECT_TRUE(announced.contains(QStringLiteral("Debug")));
    EXPECT_FALSE(announced.contains(QStringLiteral("Pedal")));
}

}  // namespace
}  // namespace dravo::test

namespace dravo::test {
namespace {

// Every greyed control says why, in the state a user meets it: without devices, and with a wheel
// base and a shifter connected (each page made, the preferences open).
class DisabledControlsTest : public MainFormFixture {
protected:
    // The greyed controls among `top`'s that are on the screen (or would be, with `top` shown)
    // and say nothing about why.
    static QStringList Unexplained(QWidget* top) {
        QStringList silent;
        for (QWidget* w : top->findChildren<QWidget*>()) {
            const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                                 qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) ||
                                 qobject_cast<QAbstractSlider*>(w) || qobject_cast<QAbstractSpinBox*>(w);
            if (!control || w->isEnabled() || !w->isVisibleTo(top) || w->objectName().startsWith(QLatin1String("qt_")))
                continue;
            // Qt's own parts of a control (a spin box's line edit, a view's scroll bars, the tab
            // bar's scroll buttons) are the control's.
            if (qobject_cast<QAbstractSpinBox*>(w->parentWidget()) || qobject_cast<QComboBox*>(w->parentWidget()))
                continue;
            if (qobject_cast<QAbstractSlider*>(w) && qobject_cast<QAbstractScrollArea*>(w->parentWidget()->parentWidget()))
                continue;
            if (qobject_cast<QAbstractButton*>(w) && qobject_cast<QTabBar*>(w->parentWidget())) continue;
            if (ui::DisabledReason(w).isEmpty()) silent << w->objectName() + QLatin1Char(' ') + w->metaObject()->className();
        }
        return silent;
    }
    void MakeEveryPage() {
        form->HardwarePage();
        form->ShifterPage();
        form->DebugPage();
        form->Preferences()->open();
        Pump(50);
    }
};

TEST_F(DisabledControlsTest, WithoutDevicesEveryGreyedControlSaysWhy) {
    Create(std::make_unique<FakeBackend>());
    MakeEveryPage();
    for (QWidget* top : {static_cast<QWidget*>(form.get()), static_cast<QWidget*>(form->Preferences())})
        EXPECT_EQ(Unexplained(top), QStringList()) << top->objectName().toStdString();
    // What the tooltip shows: what the control does, then why it cannot be used now.
    EXPECT_TRUE(ui::DisabledToolTip(form->HardwarePage()->edtKp).contains(QStringLiteral("not connected")));
    form->Preferences()->reject();
}

TEST_F(DisabledControlsTest, WithTheDevicesConnectedEveryGreyedControlSaysWhy) {
    auto backend = std::make_unique<sim::SimulatedBus>();
    sim::SimulatedBus* bus = backend.get();
    bus->addWheelBase();
    bus->addShifter(0x7000);
    Create(std::move(backend));
    ASSERT_TRUE(PumpUntil([this] { return form->Profiles().ApplyCount() == 1; }));
    MakeEveryPage();
    ASSERT_TRUE(PumpUntil([this] { return form->Preferences()->btnOK->isEnabled(); }));
    for (QWidget* top : {static_cast<QWidget*>(form.get()), static_cast<QWidget*>(form->Preferences())})
        EXPECT_EQ(Unexplained(top), QStringList()) << top->objectName().toStdString();
    form->Preferences()->reject();
}

}  // namespace
}  // namespace dravo::test
