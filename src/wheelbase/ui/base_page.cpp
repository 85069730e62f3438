#include "wheelbase/ui/base_page.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "common/functions.h"
#include "common/ui/controls.h"
#include "profiles/ui/profile_group.h"
#include "wheelbase/ui/wheel_picture.h"

namespace dravo {

TBasePage::TBasePage(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("TabBase"));
    auto* grid = new QGridLayout(this);

    GroupForceSettings = new QGroupBox(QStringLiteral("Force Settings"), this);
    GroupForceSettings->setObjectName(QStringLiteral("GroupForceSettings"));
    auto* form = new QFormLayout(GroupForceSettings);
    const auto addValue = [&](const char* name, const QString& caption) {
        QLabel* value = ui::MakeValueLabel(GroupForceSettings, name, caption, QStringLiteral("-"));
        form->addRow(ui::MakeBuddyLabel(GroupForceSettings, caption, value), value);
        return value;
    };
    lblSteeringAngle = addValue("lblSteeringAngle", QStringLiteral("Steering angle"));
    lblOverall = addValue("lblOverall", QStringLiteral("Overall gain"));
    lblMaxForce = addValue("lblMaxForce", QStringLiteral("Max force"));
    lblStopForce = addValue("lblStopForce", QStringLiteral("Stop force"));
    lblUserEffects = addValue("lblUserEffects", QStringLiteral("User effects"));
    grid->addWidget(GroupForceSettings, 0, 0);

    GroupWheelAnim = new QGroupBox(QStringLiteral("Wheel"), this);
    GroupWheelAnim->setObjectName(QStringLiteral("GroupWheelAnim"));
    auto* wheel = new QVBoxLayout(GroupWheelAnim);
    DstImg = new TWheelPicture(GroupWheelAnim);
    ShowAngleDescription();
    wheel->addWidget(DstImg, 0, Qt::AlignHCenter);
    timWheelAngle.setInterval(500);
    connect(DstImg, &TWheelPicture::MouseEntered, &timWheelAngle, qOverload<>(&QTimer::start));
    connect(DstImg, &TWheelPicture::MouseLeft, &timWheelAngle, &QTimer::stop);
    connect(&timWheelAngle, &QTimer::timeout, this,
            [this] { emit WheelAngleHover(QStringLiteral("%1\u00b0").arg(FPrevWheelPos)); });
    chkAnimate = ui::MakeCheckBox(GroupWheelAnim, "chkAnimate", QStringLiteral("Enable animation"));
    connect(chkAnimate, &QCheckBox::clicked, this, [this](bool on) {
        animated_ = on;
        emit AnimateClicked(on);
    });
    wheel->addWidget(chkAnimate);
    wheel->addStretch();
    grid->addWidget(GroupWheelAnim, 0, 1);

    profiles_ = new TProfileGroup(this);
    grid->addWidget(profiles_, 1, 0, 1, 2);
    grid->setRowStretch(0, 1);
}

void TBasePage::ShowWheelBaseConfig(const TWheelBaseConfig& config) {
    wheelBase_ = config;
    lblSteeringAngle->setText(QStringLiteral("%1\u00b0").arg(config.steeringAngle));
    lblOverall->setText(QStringLiteral("%1 %").arg(config.totalForceGain / 100));
    lblMaxForce->setText(QString::number(config.maxForce));
    lblStopForce->setText(QString::number(config.stopForce));
}

void TBasePage::ShowUserEffectConfig(const TUserEffectConfig& config) {
    userEffect_ = config;
    QStringList on;
    if (config.enableDamper) on << QStringLiteral("Damper");
    if (config.enableInertia) on << QStringLiteral("Inertia");
    if (config.enableFriction) on << QStringLiteral("Friction");
    if (config.enableSpring) on << QStringLiteral("Spring");
    lblUserEffects->setText(on.isEmpty() ? QStringLiteral("none") : on.join(QStringLiteral(", ")));
}

TWheelBaseConfig TBasePage::BuildWheelBaseConfig() const { return wheelBase_; }
TUserEffectConfig TBasePage::BuildUserEffectConfig() const { return userEffect_; }

void TBasePage::SetAnimated(bool on) {
    animated_ = on;
    chkAnimate->setChecked(on);
}

void TBasePage::ShowWheelPosition(int32_t x) {
    if (!animated_) return;
    // The steering range of the shown profile (900 degrees until one was read).
    const int range = wheelBase_.steeringAngle > 0 ? static_cast<int>(wheelBase_.steeringAngle) : 900;
    const int angle = MapRange(x, -100000, 100000, range / 2, -(range / 2));
    if (angle == FPrevWheelPos) return;
    FPrevWheelPos = angle;
    ShowAngleDescription();
    DrawThemeWheel(angle);
}

void TBasePage::SetTheme(int active) {
    theme_ = active;
    DrawThemeWheel(0);
}

void TBasePage::DrawThemeWheel(int angle) {
    if (theme_ == 0) DstImg->DrawWheel(DstImg->SrcDark(), static_cast<float>(angle));
    else if (theme_ == 1) DstImg->DrawWheel(DstImg->SrcWhite(), static_cast<float>(angle));
}

void TBasePage::ShowAngleDescription() {
    DstImg->setAccessibleDescription(QStringLiteral("%1\u00b0").arg(FPrevWheelPos));
}

void TBasePage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shownOnce_) return;
    shownOnce_ = true;
    DrawThemeWheel(FPrevWheelPos);
}

}  // namespace dravo
