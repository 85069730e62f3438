/*
 * Builds the dialog that maps games to profiles and moves its contents between the controls and
 * the settings. Prepare stores the profile names, fills cbProfile and adds one row per stored
 * game. Each row has its own profile combo, filled from the same names in the same order, so an
 * index in cbProfile and in a row's combo names the same entry. Add and Remove change only the
 * controls. Table reads the rows back in row order from each row's game text and combo data, and
 * OK writes that table and emits it. Prepare must run before rows exist, because the row combos
 * are built from the names it stores.
 */
#include "profiles/ui/game_profiles_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <exception>

#include "common/ui/controls.h"
#include "profiles/profile_store.h"
#include "settings/oskel_config.h"

namespace dravo {

namespace {

// The default hint. A refused or repeated Add replaces the label's text, so Prepare and a
// successful Add put this text back.
const QString kHint = QStringLiteral(
    "Pick a program that runs now or type its name. Games run through Wine or Proton go by their .exe "
    "name, such as AC2-Win64-Shipping.exe.");

// How the list entry shows in a combo: device profiles with their number, as dravoctl lists them.
QString EntryText(const QStringList& names, int index) {
    // A device profile shows a 1-based number: entry 2 named Race shows as "3: Race", while custom
    // entry 5 named Drift shows as "Drift (custom)".
    if (index < profiles::kDeviceProfileCount) return QStringLiteral("%1: %2").arg(index + 1).arg(names[index]);
    return QStringLiteral("%1 (custom)").arg(names[index]);
}

// Item i stands for list entry i. Its data is profiles::ProfileReference for that entry, which is
// what Table reads back and stores.
void FillProfiles(QComboBox* combo, const QStringList& names) {
    combo->clear();
    for (int i = 0; i < names.size(); ++i) combo->addItem(EntryText(names, i), profiles::ProfileReference(names, i));
}

}  // namespace

TGameProfilesDialog::TGameProfilesDialog(TOskelConfig& config, QWidget* parent) : QDialog(parent), config_(config) {
    setObjectName(QStringLiteral("FormGameProfiles"));
    setWindowTitle(QStringLiteral("Game profiles"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);
    resize(600, 440);

    auto* layout = new QVBoxLayout(this);
    chkEnabled = ui::MakeCheckBox(this, "chkEnabled", QStringLiteral("Load a game's profile while the game runs"));
    layout->addWidget(chkEnabled);

    gridGames = new QTableWidget(0, 2, this);
    gridGames->setObjectName(QStringLiteral("gridGames"));
    gridGames->setAccessibleName(QStringLiteral("Games and their profiles"));
    gridGames->setHorizontalHeaderLabels({QStringLiteral("Game"), QStringLiteral("Profile")});
    gridGames->verticalHeader()->hide();
    gridGames->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    gridGames->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    gridGames->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridGames->setSelectionMode(QAbstractItemView::SingleSelection);
    // Cells are not edited in place: a game keeps the name it was added with, and its profile
    // changes only through the combo in column 1.
    gridGames->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(gridGames, 1);

    auto* addRow = new QHBoxLayout;
    cbGame = ui::MakeCombo(this, "cbGame", QStringLiteral("Game"));
    cbGame->setEditable(true);
    // Typed names are never inserted into the list, which holds only the programs that ShowRunning
    // gives.
    cbGame->setInsertPolicy(QComboBox::NoInsert);
    cbGame->lineEdit()->setPlaceholderText(QStringLiteral("Program name"));
    cbGame->setMinimumContentsLength(18);
    cbGame->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    btnRefresh = ui::MakeButton(this, "btnRefresh", QStringLiteral("Refresh"));
    btnRefresh->setToolTip(QStringLiteral("Read the running programs again"));
    cbProfile = ui::MakeCombo(this, "cbProfile", QStringLiteral("Profile"));
    btnAdd = ui::MakeButton(this, "btnAdd", QStringLiteral("Add"));
    btnRemove = ui::MakeButton(this, "btnRemove", QStringLiteral("Remove"));
    addRow->addWidget(ui::MakeBuddyLabel(this, QStringLiteral("&Game"), cbGame));
    addRow->addWidget(cbGame, 1);
    addRow->addWidget(btnRefresh);
    addRow->addWidget(ui::MakeBuddyLabel(this, QStringLiteral("&Profile"), cbProfile));
    addRow->addWidget(cbProfile, 1);
    addRow->addWidget(btnAdd);
    addRow->addWidget(btnRemove);
    layout->addLayout(addRow);

    lblHint = new QLabel(kHint, this);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    lblHint->setWordWrap(true);
    layout->addWidget(lblHint);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnOK = ui::MakeButton(this, "btnOK", QStringLiteral("OK"));
    btnCancel = ui::MakeButton(this, "btnCancel", QStringLiteral("Cancel"));
    // OK is neither default nor auto-default, so the dialog does not turn Enter into OK.
    btnOK->setDefault(false);
    btnOK->setAutoDefault(false);
    btnAdd->setAutoDefault(false);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);

    connect(btnAdd, &QPushButton::clicked, this, &TGameProfilesDialog::AddClicked);
    // Enter in the name field adds the game, rather than closing the dialog.
    connect(cbGame->lineEdit(), &QLineEdit::returnPressed, this, &TGameProfilesDialog::AddClicked);
    connect(btnRemove, &QPushButton::clicked, this, &TGameProfilesDialog::RemoveClicked);
    connect(btnRefresh, &QPushButton::clicked, this, &TGameProfilesDialog::RefreshClicked);
    connect(btnOK, &QPushButton::clicked, this, &TGameProfilesDialog::OkClicked);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Remove is enabled only while a row is selected.
    connect(gridGames, &QTableWidget::itemSelectionChanged, this, &TGameProfilesDialog::UpdateButtons);
}

void TGameProfilesDialog::Prepare(const QStringList& profileNames, const QStringList& runningPrograms) {
    // Stored first, because MakeProfileCombo, reached through AddRow below, fills each row's combo
    // from profileNames_.
    profileNames_ = profileNames;
    FillProfiles(cbProfile, profileNames_);
    const profiles::GameProfileTable table = profiles::ReadGameProfiles(config_);
    chkEnabled->setChecked(table.enabled);
    // Drops the rows of an earlier Prepare, together with their combos.
    gridGames->setRowCount(0);
    for (const profiles::GameProfile& g : table.games) AddRow(g.game, g.profile);
    // Cleared before ShowRunning, which keeps whatever text the field holds.
    cbGame->setEditText(QString());
    ShowRunning(runningPrograms);
    lblHint->setText(kHint);
    // The rows were rebuilt with nothing selected, so Remove's state is recomputed here.
    UpdateButtons();
}

void TGameProfilesDialog::ShowRunning(const QStringList& programs) {
    // clear() empties the edit text too, so the typed text is saved first and put back afterwards.
    const QString typed = cbGame->currentText();
    cbGame->clear();
    cbGame->addItems(programs);
    cbGame->setEditText(typed);
}

QComboBox* TGameProfilesDialog::MakeProfileCombo(const QString& game, const QString& profile) {
    auto* combo = new QComboBox(gridGames);
    combo->setObjectName(QStringLiteral("cbGameProfile"));
    combo->setAccessibleName(QStringLiteral("Profile for %1").arg(game));
    FillProfiles(combo, profileNames_);
    // The combo is filled in profileNames_ order, so the index FindProfile returns is also the
    // combo's index. No match, or a name two entries share, gives nothing and falls to the branch
    // below.
    if (const std::optional<int> index = profiles::FindProfile(profileNames_, profile)) {
        combo->setCurrentIndex(*index);
    } else {
        // A profile deleted or renamed since: the entry keeps it, so OK never drops it unasked.
        combo->addItem(QStringLiteral("%1 (missing)").arg(profile), profile);
        // The extra item comes after the list's entries, so indexes 0 up to count minus 2 still
        // match cbProfile's.
        combo->setCurrentIndex(combo->count() - 1);
    }
    return combo;
}

void TGameProfilesDialog::AddRow(const QString& game, const QString& profile) {
    // Always appends, so rows keep the order in which they were read or added.
    const int row = gridGames->rowCount();
    gridGames->insertRow(row);
    gridGames->setItem(row, 0, new QTableWidgetItem(game));
    gridGames->setCellWidget(row, 1, MakeProfileCombo(game, profile));
}

void TGameProfilesDialog::AddClicked() {
    const QString game = profiles::GameNameFrom(cbGame->currentText());
    const QString profile = cbProfile->currentData().toString();
    if (game.isEmpty()) {
        lblHint->setText(QStringLiteral("Type a program's name or pick one that runs now, then Add."));
        cbGame->setFocus();
        return;
    }
    // When the profile list is empty, cbProfile has no current item, its data is an invalid
    // QVariant and its string is empty, so nothing is added.
    if (profile.isEmpty()) return;
    for (int row = 0; row < gridGames->rowCount(); ++row) {
        if (!profiles::SameGame(gridGames->item(row, 0)->text(), game)) continue;
        // Listed already: the new choice of profile replaces the old one.
        auto* combo = static_cast<QComboBox*>(gridGames->cellWidget(row, 1));
        // Both combos were filled from profileNames_ in the same order, so cbProfile's index
        // selects the same entry here. A "(missing)" item the row may hold sits after them and is
        // left unselected.
        combo->setCurrentIndex(cbProfile->currentIndex());
        gridGames->selectRow(row);
        // The row keeps the game name as it was listed, and the message shows that spelling, not
        // the text just typed.
        lblHint->setText(QStringLiteral("%1 was listed already; its profile is now %2.")
                             .arg(gridGames->item(row, 0)->text(), cbProfile->currentText()));
        return;
    }
    AddRow(game, profile);
    // Selecting the new row fires itemSelectionChanged, which enables Remove.
    gridGames->selectRow(gridGames->rowCount() - 1);
    cbGame->setEditText(QString());
    lblHint->setText(kHint);
}

void TGameProfilesDialog::RemoveClicked() {
    const int row = gridGames->currentRow();
    // currentRow can stay set while nothing is selected, so both are checked, and without a
    // selection nothing is removed.
    if (row < 0 || gridGames->selectedItems().isEmpty()) return;
    gridGames->removeRow(row);
    UpdateButtons();
}

void TGameProfilesDialog::UpdateButtons() { btnRemove->setEnabled(!gridGames->selectedItems().isEmpty()); }

profiles::GameProfileTable TGameProfilesDialog::Table() const {
    profiles::GameProfileTable table;
    table.enabled = chkEnabled->isChecked();
    for (int row = 0; row < gridGames->rowCount(); ++row) {
        const auto* combo = static_cast<const QComboBox*>(gridGames->cellWidget(row, 1));
        // The data is either the reference FillProfiles stored or, for a kept missing profile, the
        // stored text unchanged.
        table.games.append({gridGames->item(row, 0)->text(), combo->currentData().toString()});
    }
    return table;
}

void TGameProfilesDialog::OkClicked() {
    const profiles::GameProfileTable table = Table();
    try {
        profiles::WriteGameProfiles(config_, table);
    } catch (const std::exception& e) {
        // The table still counts from now on; the settings file gets it at its next write.
        emit WriteFailed(QString::fromUtf8(e.what()));
    }
    // Emitted whether or not the write succeeded; the dialog then closes as accepted.
    emit TableChanged(table);
    accept();
}

void TGameProfilesDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // After the base showEvent the dialog has its size, and its centre is put on the parent
    // window's frame centre. Example: a frame centre of (800, 450) and a 600×440 dialog, whose
    // rect centre is (299, 219), give a top-left of (501, 231).
    if (parentWidget()) move(parentWidget()->window()->frameGeometry().center() - rect().center());
}

}  // namespace dravo
