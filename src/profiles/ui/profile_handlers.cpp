// The profile group wired to the settings, the custom profile files and the device links:
// names, the active selection (which sets the slot the links use), Load, Save, the user's pick,
// Add, Rename and Delete.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include "app/app_menu.h"
#include "app/main_form.h"
#include "common/app_paths.h"
#include "common/regular_file.h"
#include "common/ui/prompts.h"
#include "device/protocol.h"
#include "device/shifter_link.h"
#include "profiles/custom_profiles.h"
#include "profiles/profile_share.h"
#include "profiles/profile_store.h"
#include "profiles/ui/profile_group.h"
#include "settings/oskel_config.h"
#include "wheelbase/ui/base_page.h"

namespace dravo {

void TMainForm::ConnectProfiles() {
    TProfileGroup* group = ProfileGroup();
    // The slot is state of the links, set the moment the selection changes.
    connect(group, &TProfileGroup::SelectionChanged, this, [this](int index) {
        const uint8_t slot = profiles::DeviceSlot(index < 0 ? 0 : index);
        wheelBase_->SetSlot(slot);
        shifters_->SetSlot(slot);
    });
    connect(group, &TProfileGroup::UserPicked, this, &TMainForm::cProfilesChange);
    connect(group, &TProfileGroup::LoadClicked, this, &TMainForm::btnLoadProfileClick);
    connect(group, &TProfileGroup::SaveClicked, this, &TMainForm::btnSaveProfileClick);
    connect(group, &TProfileGroup::AddClicked, this, &TMainForm::btnAddProfileClick);
    connect(group, &TProfileGroup::RenameClicked, this, &TMainForm::btnRenameProfileClick);
    connect(group, &TProfileGroup::DeleteClicked, this, &TMainForm::btnDeleteProfileClick);
    connect(menu_->mMenuExportProfile, &QAction::triggered, this, &TMainForm::mMenuExportProfileClick);
    connect(menu_->mMenuImportProfile, &QAction::triggered, this, &TMainForm::mMenuImportProfileClick);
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

QString TMainForm::ProfilesDir() const {
    return options_.profilesDir.isEmpty() ? AppPaths::profilesDir() : options_.profilesDir;
}

void TMainForm::btnLoadProfileClick() {
    wheelBase_->LoadProfile(wheelBase_->Slot());
    StoreActiveProfile();
}

bool TMainForm::SaveCustomProfileFiles(int n) {
    QString error;
    const std::optional<TWheelBaseConfig> wheelBase = TabBase->BuildWheelBaseConfig(&error);
    if (!wheelBase) {
        SetSysLog(3, error, true);
        return false;
    }
    const QString root = ProfilesDir();
    if (const auto failed =
            profiles::SaveCustomProfileFiles(root, n, {*wheelBase, TabBase->BuildUserEffectConfig()})) {
        SetSysLog(3, *failed, true);
        return false;
    }
    SetSysLog(1,
              QStringLiteral("Profile %1 saved. Location: %2")
                  .arg(n)
                  .arg(QDir::toNativeSeparators(profiles::CustomProfileFolder(root, n))),
              true);
    return true;
}

void TMainForm::btnSaveProfileClick() {
    // Settings the page cannot turn into a record are not saved anywhere: not half of them into
    // the device, not the device's old ones under the user's Save.
    QString error;
    if (!TabBase->BuildWheelBaseConfig(&error)) {
        SetSysLog(3, error, true);
        return;
    }
    btnApplyClick();
    wheelBase_->StartSave(false);
    if (wheelBase_->Connected()) ProfileGroup()->SetSaveEnabled(false);
    const int index = ProfileGroup()->SelectedIndex();
    if (index >= profiles::kDeviceProfileCount) SaveCustomProfileFiles(index - profiles::kDeviceProfileCount);
    wheelBase_->Save(wheelBase_->CurrentWheelBase(), profiles::DeviceSlot(index), protocol::RqProfileSave);
    StoreActiveProfile();
}

void TMainForm::cProfilesChange(int index) {
    if (index < profiles::kDeviceProfileCount) {
        btnLoadProfileClick();
        return;
    }
    const profiles::ReadResult read = profiles::ReadCustomProfileFiles(ProfilesDir(), index - profiles::kDeviceProfileCount);
    if (!read.records) {
        // A file that is missing or damaged changes nothing: not the page, the device or the disk.
        SetSysLog(3, read.error, true);
        return;
    }
    TabBase->ShowWheelBaseConfig(read.records->wheelBase);
    TabBase->ShowUserEffectConfig(read.records->userEffect);
    SetSysLog(1, QStringLiteral("Applying custom profile ") + ProfileGroup()->Name(index), true);
    btnSaveProfileClick();
}

void TMainForm::btnAddProfileClick() {
    const int n = config_->ReadInteger(QStringLiteral("UserProfiles"), QStringLiteral("Total"), 0);
    const auto name = prompts_->InputText(this, QStringLiteral("Add Profile"), QStringLiteral("Enter profile name"),
                                          QStringLiteral("User %1").arg(n + 1));
    if (!name) return;
    AppendCustomProfile(n, profiles::LimitProfileName(*name));
    // The new profile starts as what the Base page shows now.
    SaveCustomProfileFiles(n);
}

void TMainForm::AppendCustomProfile(int n, const QString& name) {
    ProfileGroup()->AppendName(name);
    Guard([&] {
        config_->WriteString(QStringLiteral("UserProfiles"), QStringLiteral("Name%1").arg(n), name);
        config_->WriteInteger(QStringLiteral("UserProfiles"), QStringLiteral("Total"), n + 1);
    });
}

void TMainForm::btnRenameProfileClick() {
    const int i = ProfileGroup()->SelectedIndex();
    if (i < 0) return;
    const QString old = ProfileGroup()->Name(i);
    const auto typed = prompts_->InputText(this, QStringLiteral("Rename Profile"), QStringLiteral("Enter new profile name"),
                                           QStringLiteral("Profile %1").arg(i + 1));
    if (!typed) return;
    const QString name = profiles::LimitProfileName(*typed);
    ProfileGroup()->SetName(i, name);
    Guard([&] {
        if (i < profiles::kDeviceProfileCount)
            config_->WriteString(QStringLiteral("Profiles"), QStringLiteral("Name%1").arg(i), name);
        else
            config_->WriteString(QStringLiteral("UserProfiles"),
                                 QStringLiteral("Name%1").arg(i - profiles::kDeviceProfileCount), name);
    });
    ProfileGroup()->SetSelectedIndex(i);
    SetSysLog(1, QStringLiteral("Profile ") + old + QStringLiteral(" has been renamed to ") + name, false);
}

void TMainForm::btnDeleteProfileClick() {
    const int index = ProfileGroup()->SelectedIndex();
    if (index < profiles::kDeviceProfileCount) return;
    const int n = index - profiles::kDeviceProfileCount;
    const int total = config_->ReadInteger(QStringLiteral("UserProfiles"), QStringLiteral("Total"), 0);
    ProfileGroup()->RemoveEntry(index);
    for (const QString& line : profiles::RenumberCustomProfiles(ProfilesDir(), n, total)) SetSysLog(1, line, false);
    Guard([this] { profiles::RewriteCustomProfileNames(*config_, ProfileGroup()->Names()); });
    ProfileGroup()->SetSelectedIndex(0);
}

namespace {
const QString kShareFilter = QStringLiteral("Dravo profiles (*.json);;All files (*)");

// A file name from a profile name: letters, digits, blanks, '-' and '_' kept, the rest '_'.
QString FileNameFor(const QString& profileName) {
    QString out;
    for (const QChar c : profileName) out += c.isLetterOrNumber() || c == u' ' || c == u'-' || c == u'_' ? c : u'_';
    out = out.trimmed();
    return (out.isEmpty() ? QStringLiteral("profile") : out) + QStringLiteral(".json");
}
}  // namespace

// The selected profile as the Base page shows it, in one file.
void TMainForm::mMenuExportProfileClick() {
    const int index = ProfileGroup()->SelectedIndex();
    if (index < 0) return;
    QString error;
    const std::optional<TWheelBaseConfig> wheelBase = TabBase->BuildWheelBaseConfig(&error);
    if (!wheelBase) {
        prompts_->Information(this, QStringLiteral("Export profile"), error);
        return;
    }
    const QString name = ProfileGroup()->Name(index);
    const auto path = prompts_->SaveFileName(this, QStringLiteral("Export profile"),
                                             QDir::home().filePath(FileNameFor(name)), kShareFilter);
    if (!path) return;
    QSaveFile file(*path);
    const QByteArray bytes = profiles::ExportProfile({name, {*wheelBase, TabBase->BuildUserEffectConfig()}});
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        prompts_->Information(this, QStringLiteral("Export profile"),
                              QStringLiteral("The profile could not be written to %1: %2")
                                  .arg(QDir::toNativeSeparators(*path), file.errorString()));
        return;
    }
    SetSysLog(1, QStringLiteral("Profile ") + name + QStringLiteral(" exported to ") + QDir::toNativeSeparators(*path),
              true);
}

// A shared profile becomes a new custom profile; a bad file changes nothing.
void TMainForm::mMenuImportProfileClick() {
    const auto path = prompts_->OpenFileName(this, QStringLiteral("Import profile"), kShareFilter);
    if (!path) return;
    const auto refuse = [&](const QString& why) {
        prompts_->Information(this, QStringLiteral("Import profile"),
                              QStringLiteral("%1 could not be imported. %2").arg(QDir::toNativeSeparators(*path), why));
    };
    // The file the user chose, through a link too, but never a pipe or a device, and never more
    // than a profile can be.
    const RegularFileRead file = ReadRegularFile(*path, profiles::kShareMaxBytes, Links::Follow);
    if (file.problem == RegularFileRead::Problem::TooLarge)
        return refuse(QStringLiteral("The file is too large to be a profile."));
    if (!file.ok()) return refuse(QStringLiteral("It cannot be read: ") + file.Reason() + QLatin1Char('.'));
    const profiles::ImportResult read = profiles::ImportProfile(file.data);
    if (!read.profile) return refuse(read.error);

    const int n = config_->ReadInteger(QStringLiteral("UserProfiles"), QStringLiteral("Total"), 0);
    // The files first: when they cannot be written, the list and the settings stay as they are.
    if (const auto failed = profiles::SaveCustomProfileFiles(ProfilesDir(), n, read.profile->records))
        return refuse(*failed);
    AppendCustomProfile(n, read.profile->name);
    SetSysLog(1, QStringLiteral("Profile ") + read.profile->name + QStringLiteral(" imported from ") +
                     QDir::toNativeSeparators(*path),
              true);
}

}  // namespace dravo
