#pragma once
// The profiles: the list (four device profiles, then the custom ones), the active profile, and
// every profile command: Load, Save, picking an entry, Add, Rename, Delete (with the custom
// folders renumbered), Export and Import. It owns the list and the selection (the profile group
// only shows them) and the records being edited: what the Base page shows, and what Apply sends.
//
// It meets the window only through what its owner connects: the page's current values come from
// the edited-records source, records to show and the list go out as signals, and questions to the
// user go through the prompt interface. It needs no widget (QtCore only).
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "profiles/custom_profiles.h"

namespace dravo {

class Prompts;
class ShifterLink;
class TOskelConfig;
class WheelBaseLink;

class ProfileController : public QObject {
    Q_OBJECT
public:
    // The page's current values; nothing (and the reason in `error`) when a value on it cannot
    // become a record, such as a Q factor that is not a number.
    using EditedSource = std::function<std::optional<profiles::ProfileRecords>(QString* error)>;

    ProfileController(TOskelConfig& config, WheelBaseLink& wheelBase, ShifterLink& shifters, Prompts& prompts,
                      QString profilesDir, QObject* parent = nullptr);

    void SetEditedSource(EditedSource source) { edited_ = std::move(source); }
    // Whether the page holds changes not yet applied: a pick of another profile, and a load, ask first.
    void SetUnappliedSource(std::function<bool()> source) { unapplied_ = std::move(source); }
    bool HasUnappliedChanges() const { return unapplied_ && unapplied_(); }
    QString ProfilesDir() const { return profilesDir_; }

    // --- The list ------------------------------------------------------------------------------
    // Reads the names from the settings and selects the stored active profile (nothing is loaded).
    void LoadNames();
    const QStringList& Names() const { return names_; }
    int Selected() const { return selected_; }
    QString SelectedName() const { return selected_ >= 0 && selected_ < names_.size() ? names_[selected_] : QString(); }
    // The selection, as the user or the program set it: the links address its slot from now on.
    void Select(int index);
    // Stores the selection as the active profile (a failure is logged).
    void StoreActive();

    // --- Commands ------------------------------------------------------------------------------
    // The first connection of the wheel base: selects the stored profile and loads it.
    void ApplyStoredProfile();
    // The load ApplyStoredProfile started has ended and the page shows the wheel base's values.
    // For a custom profile whose files hold other values, asks which to keep: the files' values
    // are shown and saved into the wheel base (answers true: nothing more to apply), or the
    // wheel base's stay and the files are left as they are. Answers false when nothing was
    // done (not after that load, a device profile, the same values, or the wheel base's kept).
    bool OfferStoredFiles();
    // Sends the page's records to the device (nothing, with the reason logged, when they are
    // not valid). Answers whether they were sent.
    bool Apply();
    // "Load": the device loads the selected slot and its records are read back and applied. With
    // changes on the page that were not applied it asks first, as a pick does. Without a wheel
    // base nothing is sent and the log says so.
    void Load();
    // "Save": the page's records, built once, are applied and saved into the device's slot; for
    // a custom profile its files are written first, and when that fails nothing else happens.
    // Without a wheel base a custom profile's files are written and nothing is sent; the log
    // says so.
    void Save() { SaveSelected(); }
    // The user picked an entry: a device profile is loaded; a custom one is read from its files,
    // shown and saved (a missing or damaged file changes nothing, and an entry the list did not
    // select already is not selected). Answers whether the entry's profile was put in force: its
    // load was sent, or its records were saved into the custom slot.
    bool Pick(int index);
    // Every command that asks reads what it acts on once the answer is in: a command run while a
    // question is open (from dravoctl, a game's start, the wheel base) may have changed the list
    // or the selection meanwhile.
    void Add();
    void Rename();
    void Delete();
    void Export();
    void Import();

    // How many times Apply sent records (a profile load ends in exactly one).
    int ApplyCount() const { return applyCount_; }
    // A question of a profile command is open (its box lets events through meanwhile).
    bool Asking() const { return asking_ > 0; }

signals:
    // The list to show, with its selected entry.
    void ListChanged(const QStringList& names, int selected);
    // The selected entry, when only it changed.
    void SelectionShown(int index);
    // Records for the page to show (a custom profile read from its files).
    void ShowRecords(const dravo::profiles::ProfileRecords& records);
    // The page's changes not applied are dropped (the user chose Discard, or they belonged to a
    // profile just deleted): the page shows again what the wheel base has, with or without it.
    void DiscardChanges();
    // A save was sent: the Save button rests until the save delay has passed.
    void SaveStarted();
    // A line for the log (level as in log/log_level.h; `ui`: also in the log window).
    void Log(int level, const QString& msg, bool ui);

private:
    // Marks the span of one question.
    class AskingScope;
    // The load of the selected slot, once nothing is left to ask; false when nothing was sent.
    bool LoadSelected();
    // Save; answers whether the records went out.
    bool SaveSelected();
    // Changes on the page that were not applied, before the profile `target` replaces them:
    // asks Apply (sent to `owner`, the profile they were made on), Discard or Cancel. Answers
    // whether the command goes ahead: not when cancelled or when the Apply failed.
    bool SettleUnapplied(int owner, int target);
    std::optional<profiles::ProfileRecords> EditedRecords();
    // Writes profile n's files; logs and answers false when they could not be written.
    bool WriteCustomFiles(int n, const profiles::ProfileRecords& records);
    void SendRecords(const profiles::ProfileRecords& records);
    // Runs a settings change; a failure to write the settings file is logged.
    void Guard(const std::function<void()>& action);
    int CustomTotal();
    void AppendCustom(int n, const QString& name);

    TOskelConfig& config_;
    WheelBaseLink& wheelBase_;
    ShifterLink& shifters_;
    Prompts& prompts_;
    QString profilesDir_;
    EditedSource edited_;
    std::function<bool()> unapplied_;
    int previous_ = -1;  // the selection before the last change
    QStringList names_;
    int selected_ = -1;
    int applyCount_ = 0;
    int asking_ = 0;
    bool offerFiles_ = false;  // the load of the stored profile runs
};

}  // namespace dravo
