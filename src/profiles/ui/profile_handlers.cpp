// The profile group wired to the settings and the device links: names, the active selection
// (which sets the slot the links use) and the Load command.
#include "app/main_form.h"
#include "device/shifter_link.h"
#include "profiles/profile_store.h"
#include "profiles/ui/profile_group.h"

namespace dravo {

void TMainForm::ConnectProfiles() {
    TProfileGroup* group = ProfileGroup();
    // The slot is state of the links, set the moment the selection changes.
    connect(group, &TProfileGroup::SelectionChanged, this, [this](int index) {
        const uint8_t slot = profiles::DeviceSlot(index < 0 ? 0 : index);
        wheelBase_->SetSlot(slot);
        shifters_->SetSlot(slot);
    });
    connect(group, &TProfileGroup::LoadClicked, this, &TMainForm::btnLoadProfileClick);
    // The first connection applies the stored profile.
    connect(wheelBase_.get(), &WheelBaseLink::FirstConnection, this, [this] {
        ProfileGroup()->SetSelectedIndex(ReadActiveProfile());
        SetSysLog(1, QStringLiteral("Applying profile configuration"), true);
        btnLoadProfileClick();
    });
}

void TMainForm::LoadProfileNames() {
    ProfileGroup()->SetNames(profiles::LoadProfileNames(*config_));
    // The stored choice is the selection from the start (nothing is loaded until the wheel base
    // arrives), so closing the window before that stores it back unchanged.
    ProfileGroup()->SetSelectedIndex(ReadActiveProfile());
}

int TMainForm::ReadActiveProfile() { return profiles::ReadActiveProfile(*config_, ProfileGroup()->Count()); }

void TMainForm::StoreActiveProfile() {
    Guard([this] { profiles::StoreActiveProfile(*config_, ProfileGroup()->SelectedIndex()); });
}

void TMainForm::btnLoadProfileClick() {
    wheelBase_->LoadProfile(wheelBase_->Slot());
    StoreActiveProfile();
}

}  // namespace dravo
