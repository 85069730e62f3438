// The profile controller wired to the profile group, the Base page, the menu and the wheel base
// link: the group and the page show what it has, and their clicks become its commands.
#include <QAction>

#include "app/app_menu.h"
#include "app/main_form.h"
#include "app/remote_commands.h"
#include "common/app_paths.h"
#include "profiles/live_apply.h"
#include "profiles/profile_controller.h"
#include "profiles/ui/profile_group.h"
#include "settings/ui/settings_form.h"
#include "wheelbase/ui/base_page.h"

namespace dravo {

void TMainForm::ConnectProfiles() {
    ProfileController* profiles = &devices_->Profiles();
    // The page's two records, when its wheel base record is one (a Q factor may not be a number).
    const auto both = [](const std::optional<TWheelBaseConfig>& wheelBase,
                         const TUserEffectConfig& userEffect) -> std::optional<profiles::ProfileRecords> {
        if (!wheelBase) return std::nullopt;
        return profiles::ProfileRecords{*wheelBase, userEffect};
    };
    profiles->SetEditedSource([this, both](QString* error) {
        return both(TabBase->BuildWheelBaseConfig(error), TabBase->BuildUserEffectConfig());
    });
    connect(profiles, &ProfileController::Log, this, &TMainForm::SetSysLog);
    // "Apply as you move": the page's changes go out as they are made, paced per record.
    const auto edited = [this, both] { return both(TabBase->BuildWheelBaseConfig(), TabBase->BuildUserEffectConfig()); };
    const auto shown = [this, both] { return both(TabBase->ShownWheelBaseConfig(), TabBase->ShownUserEffectConfig()); };
    liveApply_ = std::make_unique<LiveApply>(devices_->WheelBase(), edited, shown);
    liveApply_->SetEnabled(TFormSettings::ApplyAsYouMove(*config_));
    ShowChangesSentAsMade();
    connect(TabBase, &TBasePage::Edited, liveApply_.get(), &LiveApply::Edited);
    connect(liveApply_.get(), &LiveApply::WheelBaseSent, TabBase,
            qOverload<const TWheelBaseConfig&>(&TBasePage::MarkSent));
    connect(liveApply_.get(), &LiveApply::UserEffectSent, TabBase,
            qOverload<const TUserEffectConfig&>(&TBasePage::MarkSent));
    connect(profiles, &ProfileController::ShowRecords, this, [this](const profiles::ProfileRecords& records) {
        TabBase->ShowWheelBaseConfig(records.wheelBase);
        TabBase->ShowUserEffectConfig(records.userEffect);
    });

    connect(profiles, &ProfileController::DiscardChanges, TabBase, &TBasePage::Discard);

    TProfileGroup* group = ProfileGroup();
    connect(profiles, &ProfileController::ListChanged, group, &TProfileGroup::ShowList);
    connect(profiles, &ProfileController::SelectionShown, group, &TProfileGroup::ShowSelection);
    connect(profiles, &ProfileController::SaveStarted, group, [group] { group->SetSaveEnabled(false); });
    // A save sends the page's records: they are what the device has now.
    connect(profiles, &ProfileController::SaveStarted, TabBase, &TBasePage::MarkApplied);
    connect(group, &TProfileGroup::SelectionChanged, profiles, &ProfileController::Select);
    connect(group, &TProfileGroup::UserPicked, profiles, &ProfileController::Pick);
    connect(group, &TProfileGroup::LoadClicked, profiles, &ProfileController::Load);
    connect(group, &TProfileGroup::SaveClicked, profiles, &ProfileController::Save);
    connect(group, &TProfileGroup::AddClicked, profiles, &ProfileController::Add);
    connect(group, &TProfileGroup::RenameClicked, profiles, &ProfileController::Rename);
    connect(group, &TProfileGroup::DeleteClicked, profiles, &ProfileController::Delete);
    connect(menu_->mMenuExportProfile, &QAction::triggered, profiles, &ProfileController::Export);
    connect(menu_->mMenuImportProfile, &QAction::triggered, profiles, &ProfileController::Import);
    // Apply sends the page's records: its own button, and the end of a profile load.
    const auto apply = [this] { ApplyBasePage(); };
    connect(TabBase, &TBasePage::ApplyClicked, this, apply);
    // The end of the stored profile's load may find its files holding other values: asked first.
    connect(&devices_->WheelBase(), &WheelBaseLink::ApplyRequested, this, [this, apply] {
        if (!devices_->Profiles().OfferStoredFiles()) apply();
    });
    profiles->SetUnappliedSource([this] {
        liveApply_->Flush();
        return TabBase->HasUnappliedChanges();
    });
    // The first connection applies the stored profile.
    connect(&devices_->WheelBase(), &WheelBaseLink::FirstConnection, profiles, &ProfileController::ApplyStoredProfile);
}

}  // namespace dravo
