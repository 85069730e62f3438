#include "profiles/profile_controller.h"

#include <QDir>
#include <QSaveFile>
#include <exception>
#include <utility>

#include "common/prompts.h"
#include "common/regular_file.h"
#include "device/protocol.h"
#include "device/shifter_link.h"
#include "device/wheelbase_link.h"
#include "log/log_level.h"
#include "profiles/profile_name.h"
#include "profiles/profile_share.h"
#include "profiles/profile_store.h"
#include "settings/oskel_config.h"

namespace dravo {

using profiles::ProfileRecords;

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

class ProfileController::AskingScope {
public:
    explicit AskingScope(int& depth) : depth_(depth) { ++depth_; }
    ~AskingScope() { --depth_; }
    AskingScope(const AskingScope&) = delete;
    AskingScope& operator=(const AskingScope&) = delete;

private:
    int& depth_;
};

ProfileController::ProfileController(TOskelConfig& config, WheelBaseLink& wheelBase, ShifterLink& shifters,
                                     Prompts& prompts, QString profilesDir, QObject* parent)
    : QObject(parent),
      config_(config),
      wheelBase_(wheelBase),
      shifters_(shifters),
      prompts_(prompts),
      profilesDir_(std::move(profilesDir)) {}

void ProfileController::Guard(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        emit Log(kLogError, QString::fromUtf8(e.what()), true);
    }
}

// --- The list ---------------------------------------------------------------------------------

void ProfileController::LoadNames() {
    names_ = profiles::LoadProfileNames(config_);
    // The stored choice is the selection from the start (nothing is loaded until the wheel base
    // arrives), so closing the window before that stores it back unchanged.
    selected_ = -1;
    const int stored = profiles::ReadActiveProfile(config_, static_cast<int>(names_.size()));
    emit ListChanged(names_, stored);
    Select(stored);
}

void ProfileController::Select(int index) {
    if (index >= names_.size()) index = static_cast<int>(names_.size()) - 1;
    // The slot is state of the links, set the moment the selection changes.
    const uint8_t slot = profiles::DeviceSlot(index < 0 ? 0 : index);
    wheelBase_.SetSlot(slot);
    shifters_.SetSlot(slot);
    if (index == selected_) return;
    previous_ = selected_;
    selected_ = index;
    emit SelectionShown(index);
}

void ProfileController::StoreActive() {
    Guard([this] { profiles::StoreActiveProfile(config_, selected_); });
}

int ProfileController::CustomTotal() {
    return config_.ReadInteger(QStringLiteral("UserProfiles"), QStringLiteral("Total"), 0);
}

// --- Commands ---------------------------------------------------------------------------------

std::optional<ProfileRecords> ProfileController::EditedRecords() {
    QString error;
    std::optional<ProfileRecords> records = edited_ ? edited_(&error) : std::nullopt;
    if (!records) emit Log(kLogError, error.isEmpty() ? QStringLiteral("No settings to send.") : error, true);
    return records;
}

void ProfileController::SendRecords(const ProfileRecords& records) {
    wheelBase_.SendWheelBaseConfig(records.wheelBase);
    wheelBase_.SendUserEffectConfig(records.userEffect);
}

void ProfileController::ApplyStoredProfile() {
    Select(profiles::ReadActiveProfile(config_, static_cast<int>(names_.size())));
    emit Log(kLogInfo, QStringLiteral("Applying profile configuration"), true);
    offerFiles_ = selected_ >= profiles::kDeviceProfileCount;
    LoadSelected();
}

bool ProfileController::OfferStoredFiles() {
    if (!std::exchange(offerFiles_, false) || selected_ < profiles::kDeviceProfileCount) return false;
    const profiles::ReadResult read =
        profiles::ReadCustomProfileFiles(profilesDir_, selected_ - profiles::kDeviceProfileCount);
    if (!read.records) {
        emit Log(kLogError, read.error, true);
        return false;
    }
    const std::optional<ProfileRecords> device = EditedRecords();
    if (!device || *device == *read.records) return false;
    // Neither side is written over the other without the user's word: the wheel base may have
    // been set by another program, or the files copied from another computer.
    const int index = selected_;
    const QString name = SelectedName();
    bool useFiles = false;
    {
        const AskingScope asking(asking_);
        useFiles = prompts_.Question(
            QStringLiteral("Profiles"),
            QStringLiteral("The wheel base holds other values for \"%1\" than its file. Apply the values from the "
                           "file to the wheel base?\n\nYes: the file's values are applied and saved into the wheel "
                           "base.\nNo: the wheel base's values stay; the file is left as it is.")
                .arg(name));
    }
    // Another profile picked meanwhile is the one in use now: the files are not shown over it.
    if (useFiles && (selected_ != index || SelectedName() != name)) return false;
    if (!useFiles) {
        emit Log(kLogInfo,
                 QStringLiteral("Profile \"%1\": the wheel base's values are kept; its file differs and is unchanged.")
                     .arg(name),
                 true);
        return false;
    }
    emit ShowRecords(*read.records);
    emit Log(kLogInfo, QStringLiteral("Applying custom profile ") + name, true);
    Save();
    return true;
}

bool ProfileController::Apply() {
    ++applyCount_;
    // A Q factor or peak gain that is not a number: nothing is sent, neither record.
    const std::optional<ProfileRecords> records = EditedRecords();
    if (!records) return false;
    SendRecords(*records);
    return true;
}

bool ProfileController::LoadSelected() {
    // Loading is the wheel base's own work: without it nothing is sent, and the log says why.
    bool sent = false;
    if (wheelBase_.Connected())
        sent = wheelBase_.LoadProfile(wheelBase_.Slot());
    else
        emit Log(kLogWarning,
                 QStringLiteral("The wheel base is not connected: profile \"%1\" was not loaded.").arg(SelectedName()),
                 true);
    StoreActive();
    return sent;
}

void ProfileController::Load() {
    // The device's records of the slot replace the page's: its changes are asked about first.
    if (!SettleUnapplied(selected_, selected_)) return;
    LoadSelected();
}

bool ProfileController::SettleUnapplied(int owner, int target) {
    if (!HasUnappliedChanges()) return true;
    Prompts::Answer answer = Prompts::Answer::Cancel;
    {
        const AskingScope asking(asking_);
        answer = prompts_.ApplyDiscardCancel(
            QStringLiteral("Profiles"),
            QStringLiteral("The Base page has changes that were not applied. Apply them before switching "
                           "to %1?")
                .arg(names_.value(target)));
    }
    if (answer == Prompts::Answer::Cancel) return false;
    if (answer == Prompts::Answer::Yes) {
        // The changes go to the profile they were made on, whatever is selected meanwhile.
        const int now = selected_;
        Select(owner);
        const bool applied = Apply();
        Select(now);
        return applied;
    }
    emit DiscardChanges();
    return true;
}

bool ProfileController::WriteCustomFiles(int n, const ProfileRecords& records) {
    if (const auto failed = profiles::SaveCustomProfileFiles(profilesDir_, n, records)) {
        emit Log(kLogError, *failed, true);
        return false;
    }
    emit Log(kLogInfo,
             QStringLiteral("Profile %1 saved. Location: %2")
                 .arg(n)
                 .arg(QDir::toNativeSeparators(profiles::CustomProfileFolder(profilesDir_, n))),
             true);
    return true;
}

bool ProfileController::SaveSelected() {
    // Settings the page cannot turn into a record are not saved anywhere: not half of them into
    // the device, not the device's old ones under the user's Save.
    const std::optional<ProfileRecords> records = EditedRecords();
    if (!records) return false;
    const int index = selected_;
    // A custom profile's files first: when they cannot be written the save stops there, and the
    // device is not saved as if it had worked.
    if (index >= profiles::kDeviceProfileCount && !WriteCustomFiles(index - profiles::kDeviceProfileCount, *records))
        return false;
    // Without a wheel base a custom profile is saved to its files only; a device profile, which
    // lives in the wheel base alone, not at all. Nothing is sent that could only fail, and
    // nothing is in force on the wheel.
    if (!wheelBase_.Connected()) {
        const bool custom = index >= profiles::kDeviceProfileCount;
        emit Log(custom ? kLogInfo : kLogWarning,
                 QStringLiteral("The wheel base is not connected: profile \"%1\" %2")
                     .arg(SelectedName(),
                          custom ? QStringLiteral("was saved to its files only.") : QStringLiteral("was not saved.")),
                 true);
        StoreActive();
        return false;
    }
    ++applyCount_;
    SendRecords(*records);
    wheelBase_.StartSave(false);
    if (wheelBase_.Connected()) emit SaveStarted();
    wheelBase_.Save(wheelBase_.CurrentWheelBase(), profiles::DeviceSlot(index), protocol::RqProfileSave);
    StoreActive();
    return true;
}

bool ProfileController::Pick(int index) {
    if (index < 0 || index >= names_.size()) return false;
    // The list has already moved to the pick; changes on the page are the previous profile's.
    const int from = index == selected_ ? previous_ : selected_;
    const int at = selected_;
    if (!SettleUnapplied(from, index)) {
        if (selected_ == at) Select(from);  // back to the profile the changes belong to
        return false;
    }
    if (index < profiles::kDeviceProfileCount) {
        Select(index);
        return LoadSelected();
    }
    // The files are read before the entry is selected: a profile that cannot be read is not
    // taken for the one in use (the list shows a pick of its own until another is made).
    const profiles::ReadResult read =
        profiles::ReadCustomProfileFiles(profilesDir_, index - profiles::kDeviceProfileCount);
    if (!read.records) {
        // A file that is missing or damaged changes nothing: not the page, the device or the disk.
        emit Log(kLogError, read.error, true);
        return false;
    }
    Select(index);
    emit ShowRecords(*read.records);
    emit Log(kLogInfo, QStringLiteral("Applying custom profile ") + SelectedName(), true);
    return SaveSelected();
}

void ProfileController::AppendCustom(int n, const QString& name) {
    names_.append(name);
    emit ListChanged(names_, selected_);
    Guard([&] {
        config_.WriteString(QStringLiteral("UserProfiles"), QStringLiteral("Name%1").arg(n), name);
        config_.WriteInteger(QStringLiteral("UserProfiles"), QStringLiteral("Total"), n + 1);
    });
}

void ProfileController::Add() {
    std::optional<QString> typed;
    {
        const AskingScope asking(asking_);
        typed = prompts_.InputText(QStringLiteral("Add Profile"), QStringLiteral("Enter profile name"),
                                   QStringLiteral("User %1").arg(CustomTotal() + 1));
    }
    if (!typed) return;
    const profiles::TypedName named = profiles::NameFromInput(*typed);
    if (!named.error.isEmpty()) return prompts_.Information(QStringLiteral("Add Profile"), named.error);
    // The next folder as it is now: a profile imported while the name was typed has taken the
    // one that was next when the box opened.
    const int n = CustomTotal();
    // The new profile starts as what the Base page shows now; its files first, so a profile that
    // could not be written never appears in the list.
    const std::optional<ProfileRecords> records = EditedRecords();
    if (!records || !WriteCustomFiles(n, *records)) return;
    AppendCustom(n, named.name);
}

void ProfileController::Rename() {
    const int i = selected_;
    if (i < 0) return;
    const QString old = names_.value(i);
    std::optional<QString> typed;
    {
        const AskingScope asking(asking_);
        typed = prompts_.InputText(QStringLiteral("Rename Profile"), QStringLiteral("Enter new profile name"),
                                   QStringLiteral("Profile %1").arg(i + 1));
    }
    if (!typed) return;
    // Entries are only added at the end while a box is open; one that is gone or renamed is not
    // the profile the name was typed for.
    if (i >= names_.size() || names_[i] != old) {
        emit Log(kLogWarning, QStringLiteral("Profile ") + old + QStringLiteral(" was not renamed: the list changed."),
                 true);
        return;
    }
    const profiles::TypedName named = profiles::NameFromInput(*typed);
    if (!named.error.isEmpty()) return prompts_.Information(QStringLiteral("Rename Profile"), named.error);
    const QString name = named.name;
    names_[i] = name;
    emit ListChanged(names_, selected_);
    Guard([&] {
        if (i < profiles::kDeviceProfileCount)
            config_.WriteString(QStringLiteral("Profiles"), QStringLiteral("Name%1").arg(i), name);
        else
            config_.WriteString(QStringLiteral("UserProfiles"),
                                QStringLiteral("Name%1").arg(i - profiles::kDeviceProfileCount), name);
    });
    emit Log(kLogInfo, QStringLiteral("Profile ") + old + QStringLiteral(" has been renamed to ") + name, false);
}

void ProfileController::Delete() {
    const int index = selected_;
    if (index < profiles::kDeviceProfileCount || index >= names_.size()) return;
    const QString name = names_[index];
    bool yes = false;
    {
        const AskingScope asking(asking_);
        yes = prompts_.Question(QStringLiteral("Delete Profile"),
                                QStringLiteral("Do you want to delete the profile %1? Its settings are removed from "
                                               "this computer.")
                                    .arg(name));
    }
    if (!yes) return;
    // Entries are only added at the end while the question is open (an import); the profile
    // asked about is still the one at `index` unless the list changed otherwise.
    if (index >= names_.size() || names_[index] != name) {
        emit Log(kLogError, QStringLiteral("Profile ") + name + QStringLiteral(" was not deleted: the list changed."),
                 true);
        return;
    }
    const int n = index - profiles::kDeviceProfileCount;
    QString error;
    const QStringList lines = profiles::RenumberCustomProfiles(profilesDir_, n, CustomTotal(), &error);
    if (!error.isEmpty()) {
        // The folders are as they were: so are the list and the names, which still match them.
        emit Log(kLogError, QStringLiteral("Profile ") + name + QStringLiteral(" was not deleted. ") + error, true);
        return;
    }
    for (const QString& line : lines) emit Log(kLogInfo, line, false);
    names_.removeAt(index);
    Guard([this] { profiles::RewriteCustomProfileNames(config_, names_); });
    if (selected_ != index) {
        // Another profile was chosen while the question was open: it stays chosen, where the
        // list now has it (custom profiles share one slot).
        if (selected_ > index) --selected_;
        previous_ = selected_;
        emit ListChanged(names_, selected_);
        return;
    }
    // The first entry is selected, and the page shows it as read from the device, so nothing of
    // the deleted profile is left on it for a later Save or Apply to write into that slot. Its
    // changes not applied went with it: the delete was the question about them.
    selected_ = previous_ = 0;
    emit ListChanged(names_, 0);
    Select(0);  // the links' slot
    // Dropped here, not by the load's records: without a wheel base no records come.
    if (HasUnappliedChanges()) emit DiscardChanges();
    LoadSelected();
}

// The selected profile as the Base page shows it, in one file.
void ProfileController::Export() {
    if (selected_ < 0) return;
    QString error;
    const std::optional<ProfileRecords> records = edited_ ? edited_(&error) : std::nullopt;
    if (!records) {
        prompts_.Information(QStringLiteral("Export profile"), error);
        return;
    }
    const int index = selected_;
    const QString name = SelectedName();
    std::optional<QString> path;
    {
        const AskingScope asking(asking_);
        path = prompts_.SaveFileName(QStringLiteral("Export profile"), QDir::home().filePath(FileNameFor(name)),
                                     kShareFilter);
    }
    if (!path) return;
    // The page as it is now, and only while it still shows the profile the file was chosen for.
    if (selected_ != index || SelectedName() != name) {
        prompts_.Information(QStringLiteral("Export profile"),
                             QStringLiteral("Profile %1 was not exported: another profile was chosen while the file "
                                            "was being chosen.")
                                 .arg(name));
        return;
    }
    const std::optional<ProfileRecords> now = edited_ ? edited_(&error) : std::nullopt;
    if (!now) {
        prompts_.Information(QStringLiteral("Export profile"), error);
        return;
    }
    QSaveFile file(*path);
    const QByteArray bytes = profiles::ExportProfile({name, *now});
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        prompts_.Information(QStringLiteral("Export profile"),
                             QStringLiteral("The profile could not be written to %1: %2")
                                 .arg(QDir::toNativeSeparators(*path), file.errorString()));
        return;
    }
    emit Log(kLogInfo,
             QStringLiteral("Profile ") + name + QStringLiteral(" exported to ") + QDir::toNativeSeparators(*path),
             true);
}

// A shared profile becomes a new custom profile; a bad file changes nothing.
void ProfileController::Import() {
    std::optional<QString> path;
    {
        const AskingScope asking(asking_);
        path = prompts_.OpenFileName(QStringLiteral("Import profile"), kShareFilter);
    }
    if (!path) return;
    const auto refuse = [&](const QString& why) {
        prompts_.Information(QStringLiteral("Import profile"),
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

    // The next folder as it is after the box: read only now.
    const int n = CustomTotal();
    // The files first: when they cannot be written, the list and the settings stay as they are.
    if (const auto failed = profiles::SaveCustomProfileFiles(profilesDir_, n, read.profile->records))
        return refuse(*failed);
    // A name the list already shows gets a number, so the two stay apart.
    const QString name = profiles::UniqueProfileName(read.profile->name, names_);
    AppendCustom(n, name);
    emit Log(kLogInfo,
             QStringLiteral("Profile ") + name + QStringLiteral(" imported from ") + QDir::toNativeSeparators(*path),
             true);
}

}  // namespace dravo
