// The profile list of the Base page: names, the active selection and the Load command.
#include <QComboBox>

#include "app/main_form.h"
#include "profiles/profile_store.h"

namespace dravo {

void TMainForm::LoadProfileNames() {
    const QSignalBlocker block(cProfiles);
    cProfiles->clear();
    cProfiles->addItems(profiles::LoadProfileNames(*config_));
    cProfiles->setCurrentIndex(0);
}

int TMainForm::ReadActiveProfile() { return profiles::ReadActiveProfile(*config_, cProfiles->count()); }

void TMainForm::StoreActiveProfile() {
    Guard([this] { profiles::StoreActiveProfile(*config_, cProfiles->currentIndex()); });
}

void TMainForm::btnLoadProfileClick() {
    const uint8_t slot = SelectedProfileSlot();
    Load(CurrentWheelBase, slot);
    RequestProfileRecords(slot);
    ProfileLoading.SetValue(QStringLiteral("Loading"), QStringLiteral("1"));
    StoreActiveProfile();
}

void TMainForm::TabBaseShow() {
    if (ProfileLoading.Value(QStringLiteral("Loading")) != QLatin1String("1")) RequestProfileRecords(SelectedProfileSlot());
}

void TMainForm::TabHardwareShow() {
    RequestJoystickConfig();
    RequestMotorConfig();
}

}  // namespace dravo
