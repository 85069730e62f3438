/*
 * Holds the profile combo and its five buttons, and turns their Qt signals into the group's own
 * signals. Whether a button is on follows from three things: the selection, whether the wheel base
 * takes commands (wheelBase_), and whether a save is resting (saveOn_). ShowButtons combines these
 * and then calls ExplainButtons, which rewrites the tooltips. ShowList and ShowSelection change
 * the combo with its signals blocked, while SetSelectedIndex does not, so only SetSelectedIndex
 * reaches SelectionChanged and the refresh wired to the combo.
 */
#include "profiles/ui/profile_group.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>

#include "common/ui/controls.h"
#include "common/ui/disabled_reason.h"
#include "common/ui/tool_icons.h"

namespace dravo {

TProfileGroup::TProfileGroup(QWidget* parent) : QGroupBox(QStringLiteral("Profiles"), parent) {
    setObjectName(QStringLiteral("GroupProfiles"));
    setAccessibleName(title());
    auto* layout = new QHBoxLayout(this);
    cProfiles = ui::MakeCombo(this, "cProfiles", QStringLiteral("Profile"));
    cProfiles->setMinimumWidth(220);
    btnRenameProfile = ui::MakeButton(this, "btnRenameProfile", QString(), QStringLiteral("Rename profile"));
    btnRenameProfile->setIcon(ui::MakeToolIcon(ui::ToolIcon::List));
    btnRenameProfile->setToolTip(QStringLiteral("Rename"));
    btnAddProfile = ui::MakeButton(this, "btnAddProfile", QString(), QStringLiteral("Add profile"));
    btnAddProfile->setIcon(ui::MakeToolIcon(ui::ToolIcon::NewFolder));
    btnAddProfile->setToolTip(QStringLiteral("Add"));
    btnDeleteProfile = ui::MakeButton(this, "btnDeleteProfile", QString(), QStringLiteral("Delete profile"));
    btnDeleteProfile->setIcon(ui::MakeToolIcon(ui::ToolIcon::Trash));
    btnDeleteProfile->setToolTip(QStringLiteral("Delete"));
    btnDeleteProfile->setEnabled(false);
    btnLoadProfile = ui::MakeButton(this, "btnLoadProfile", QStringLiteral("Load"), QStringLiteral("Load profile"));
    btnSaveProfile = ui::MakeButton(this, "btnSaveProfile", QStringLiteral("Save"), QStringLiteral("Save profile"));
    for (QWidget* w : std::initializer_list<QWidget*>{cProfiles, btnRenameProfile, btnAddProfile, btnDeleteProfile,
                                                      btnLoadProfile, btnSaveProfile})
        layout->addWidget(w);
    layout->addStretch();
    btnDeleteProfile->setEnabled(false);
    // Sets the first tooltips for the starting state: an empty combo with no selection, and a
    // wheel base assumed present.
    ExplainButtons();

    // Qt calls slots in connection order, so SelectionChanged reaches its receivers before the
    // button refresh below runs.
    connect(cProfiles, &QComboBox::currentIndexChanged, this, &TProfileGroup::SelectionChanged);
    // Without a wheel base, whether Save can work depends on the profile selected.
    connect(cProfiles, &QComboBox::currentIndexChanged, this, [this] {
        if (!wheelBase_) ShowButtons();
    });
    // Only the user's own pick: a selection set by the program is not a command.
    connect(cProfiles, &QComboBox::activated, this, &TProfileGroup::UserPicked);
    connect(btnLoadProfile, &QPushButton::clicked, this, &TProfileGroup::LoadClicked);
    connect(btnSaveProfile, &QPushButton::clicked, this, &TProfileGroup::SaveClicked);
    connect(btnAddProfile, &QPushButton::clicked, this, &TProfileGroup::AddClicked);
    connect(btnRenameProfile, &QPushButton::clicked, this, &TProfileGroup::RenameClicked);
    connect(btnDeleteProfile, &QPushButton::clicked, this, &TProfileGroup::DeleteClicked);
}

QString TProfileGroup::Name(int index) const { return cProfiles->itemText(index); }

void TProfileGroup::SetSaveEnabled(bool on) {
    saveOn_ = on;
    // Save stays off with no wheel base and a device profile selected, whatever `on` says: index 2
    // with no base stays off.
    btnSaveProfile->setEnabled(on && (wheelBase_ || CustomSelected()));
    ExplainButtons();
}

// A disabled button says why in its tooltip; an enabled one says what it does.
void TProfileGroup::ExplainButtons() {
    // An index of -1 means no entry is selected, as in an empty or just cleared combo.
    const bool selected = cProfiles->currentIndex() >= 0;
    const auto explain = [](QPushButton* b, const QString& does, const QString& why) {
        b->setToolTip(does);
        ui::SetDisabledReason(b, why);
    };
    const QString choose = QStringLiteral("choose a profile first");
    explain(btnRenameProfile, QStringLiteral("Rename"), choose);
    // Once something is selected, Load is off only for a missing wheel base, so the base's own
    // reason is shown.
    explain(btnLoadProfile, QStringLiteral("Load the profile from the wheel base"), selected ? wheelBaseWhy_ : choose);
    if (!wheelBase_ && CustomSelected())
        explain(btnSaveProfile, QStringLiteral("Save the profile's files (the wheel base is not connected)"), choose);
    else
        explain(btnSaveProfile, QStringLiteral("Save the profile into the wheel base"),
                !selected    ? choose
                : wheelBase_ ? QStringLiteral("possible again a moment after the last save")
                             : wheelBaseWhy_ + QStringLiteral("; only a custom profile can be saved without it"));
    explain(btnDeleteProfile, QStringLiteral("Delete"), QStringLiteral("only custom profiles can be deleted"));
}

void TProfileGroup::ShowList(const QStringList& names, int selected) {
    // Blocked, so neither SelectionChanged nor the button refresh runs for the changes below.
    const QSignalBlocker block(cProfiles);
    // The items are rebuilt only when the count or a name differs. For example, the same five
    // names again cause no clear(), and only the index below is set.
    bool same = cProfiles->count() == names.size();
    for (int i = 0; same && i < names.size(); ++i) same = cProfiles->itemText(i) == names[i];
    if (!same) {
        cProfiles->clear();
        cProfiles->addItems(names);
    }
    cProfiles->setCurrentIndex(selected);
}

void TProfileGroup::ShowSelection(int index) {
    const QSignalBlocker block(cProfiles);
    // Blocked like ShowList, so there is no signal and no button refresh.
    cProfiles->setCurrentIndex(index);
}

// Not blocked: a changed index emits SelectionChanged and, without a wheel base, refreshes the
// buttons. activated is not emitted, so UserPicked stays silent, and setting the same index again
// emits nothing.
void TProfileGroup::SetSelectedIndex(int index) { cProfiles->setCurrentIndex(index); }

int TProfileGroup::SelectedIndex() const { return cProfiles->currentIndex(); }

int TProfileGroup::Count() const { return cProfiles->count(); }

// Entries 0 to 3 are the device profiles; entries 4 and above are custom.
bool TProfileGroup::CustomSelected() const { return cProfiles->currentIndex() >= 4; }

void TProfileGroup::SetWheelBaseAvailable(bool available, const QString& reason) {
    wheelBase_ = available;
    wheelBaseWhy_ = reason;
    ShowButtons();
}

void TProfileGroup::UpdateButtons(bool saveDelayElapsed) {
    // The tick only ever enables Save: a save disables it until its delay has passed.
    if (cProfiles->currentIndex() < 0)
        saveOn_ = false;
    else if (saveDelayElapsed)
        saveOn_ = true;
    ShowButtons();
}

void TProfileGroup::ShowButtons() {
    const int index = cProfiles->currentIndex();
    const bool selected = index >= 0;
    btnRenameProfile->setEnabled(selected);
    // Loading is the wheel base's work, for a custom profile too (it holds it in slot 10);
    // without it a custom profile's Save writes its files, a device profile's has nowhere to go.
    btnLoadProfile->setEnabled(selected && wheelBase_);
    // With a base, Save follows saveOn_; without one, only a custom entry can save. Example: index
    // 5 with no base gives Rename, Save and Delete on and Load off.
    btnSaveProfile->setEnabled(selected && (wheelBase_ ? saveOn_ : CustomSelected()));
    // -1, meaning nothing is selected, is below 4 as well, so Delete is off then.
    btnDeleteProfile->setEnabled(index >= 4);
    ExplainButtons();
}

}  // namespace dravo
