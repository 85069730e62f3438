// Profiles that follow the game: the watcher on the window's profile controller, its table from
// the settings file, and the dialog that edits the table (Window > Game profiles...).
#include <QAction>

#include "app/app_menu.h"
#include "app/main_form.h"
#include "app/remote_commands.h"
#include "cli/command_prompts.h"
#include "profiles/game_watcher.h"
#include "profiles/process_scan.h"
#include "profiles/profile_controller.h"
#include "profiles/ui/game_profiles_dialog.h"
#include "settings/oskel_config.h"

namespace dravo {

namespace {
const QString kProcRoot = QStringLiteral("/proc");
}  // namespace

void TMainForm::ConnectGames() {
    games_ = std::make_unique<GameWatcher>(devices_->Profiles(), devices_->WheelBase(),
                                           options_.procRoot.isEmpty() ? kProcRoot : options_.procRoot);
    // A game's start never asks anything: a question the pick would raise is answered "Cancel"
    // (changes on the Base page are kept), and the watcher says what did not happen.
    gamePrompts_ = std::make_unique<cli::CommandPrompts>();
    games_->SetQuietPicks([this](const std::function<void()>& pick) {
        profilePrompts_->Divert(gamePrompts_.get());
        pick();
        profilePrompts_->Divert(nullptr);
    });
    games_->SetPaused([this] { return Closing || Sleeping; });
    connect(games_.get(), &GameWatcher::Log, this, &TMainForm::SetSysLog);
    connect(games_.get(), &GameWatcher::Notice, this, [this](const QString& text) { Notify(text, 5000, false); });
    // Closing while a game runs: the next start begins with the profile to come back to.
    connect(this, &TMainForm::Closed, games_.get(), &GameWatcher::StoreProfileToComeBackTo);
    connect(menu_->mMenuWindowGames, &QAction::triggered, this, &TMainForm::mMenuWindowGamesClick);
    games_->SetTable(profiles::ReadGameProfiles(*config_));
}

TGameProfilesDialog* TMainForm::GamesDialog() {
    if (!FormGames) {
        FormGames = new TGameProfilesDialog(*config_, this);
        connect(FormGames, &TGameProfilesDialog::TableChanged, games_.get(), &GameWatcher::SetTable);
        connect(FormGames, &TGameProfilesDialog::WriteFailed, this,
                [this](const QString& message) { SetSysLog(kLogError, message, true); });
        connect(FormGames, &TGameProfilesDialog::RefreshClicked, this,
                [this] { FormGames->ShowRunning(profiles::RunningPrograms(games_->ProcRoot())); });
    }
    return FormGames;
}

void TMainForm::mMenuWindowGamesClick() {
    TGameProfilesDialog* dialog = GamesDialog();
    dialog->Prepare(devices_->Profiles().Names(), profiles::RunningPrograms(games_->ProcRoot()));
    // Modal without a loop of its own: the window's timers and devices go on meanwhile.
    dialog->open();
}

}  // namespace dravo
