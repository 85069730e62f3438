/*
 * Watches the processes on a timer and switches the profile in use as listed games start and end.
 * Scan reads the processes through the scanner, Match keeps pidGame_ mapping each matching pid to
 * its table index, and Update compares the games running against order_, whose front is the game
 * whose turn it is, and leaves at most one pending Switch. RunSwitch carries that switch out only
 * while the wheel base is idle and the controller asks nothing. LoadGameProfile and ComeBack use
 * original_ (the profile in use before the first game) and inForce_ (what the last switch
 * selected) to tell the user's own pick from a switch's.
 */
#include "profiles/game_watcher.h"

#include <algorithm>
#include <utility>

#include "device/wheelbase_link.h"
#include "log/log_level.h"
#include "profiles/profile_controller.h"
#include "profiles/profile_store.h"

namespace dravo {

using profiles::GameProfile;
using profiles::GameProfileTable;

namespace {

// SameGame is used so that an .exe name in another case still counts as the same game.
qsizetype IndexOfGame(const QStringList& games, const QString& game) {
    for (qsizetype i = 0; i < games.size(); ++i)
        if (profiles::SameGame(games[i], game)) return i;
    return -1;
}

}  // namespace

GameWatcher::GameWatcher(ProfileController& profiles, const WheelBaseLink& wheelBase, QString procRoot, QObject* parent)
    : QObject(parent), profiles_(profiles), wheelBase_(wheelBase), scanner_(std::move(procRoot)) {
    timer_.setInterval(kScanIntervalMs);
    connect(&timer_, &QTimer::timeout, this, &GameWatcher::Scan);
}

GameWatcher::~GameWatcher() = default;

void GameWatcher::SetTable(const GameProfileTable& table) {
    // Indexes in pidGame_ refer to the old table, so rematch_ makes the next scan match every
    // process again instead of only the changed ones.
    table_ = table;
    matcher_ = profiles::GameMatcher(table_);
    rematch_ = true;
    if (table_.Active()) {
        // The immediate scan is queued only when watching begins; a new table while already
        // watching waits for the next tick.
        if (!timer_.isActive()) {
            timer_.start();
            // A game that runs already is found now, not two seconds later.
            QTimer::singleShot(0, this, &GameWatcher::Scan);
        }
        return;
    }
    timer_.stop();
    // original_ is set only after a switch took or confirmed a profile; nothing is loaded back
    // here.
    if (!order_.isEmpty() && original_) {
        const QString why =
            table_.enabled ? QStringLiteral("No game is listed any more") : QStringLiteral("Game profiles are off");
        Tell(kLogInfo, QStringLiteral("%1: profile %2 stays in use.").arg(why, Quoted(profiles_.Selected())));
    }
    Forget();
    scanner_.Clear();
}

void GameWatcher::Forget() {
    pidGame_.clear();
    order_.clear();
    pending_ = {};
    original_.reset();
    inForce_.reset();
    // rematch_ makes the next scan rebuild pidGame_ from every process.
    rematch_ = true;
}

// --- Looking --------------------------------------------------------------------------------

void GameWatcher::Scan() {
    // The timer keeps running while paused; each tick just returns.
    if (!table_.Active() || (paused_ && paused_())) return;
    const bool changed = scanner_.Scan();
    // With nothing changed, Update is skipped but RunSwitch still runs, so a switch held back by a
    // busy wheel base is retried on every tick.
    if (changed || rematch_) {
        Match();
        QList<bool> runs(table_.games.size(), false);
        // Several pids running one game collapse into one entry; running is in table order, so
        // games found in the same scan join order_ in table order.
        for (const int game : std::as_const(pidGame_)) runs[game] = true;
        QStringList running;
        for (qsizetype i = 0; i < table_.games.size(); ++i)
            if (runs[i]) running << table_.games[i].game;
        Update(running);
    }
    RunSwitch();
}

void GameWatcher::Match() {
    if (rematch_) {
        // A new table: every process is matched afresh.
        rematch_ = false;
        pidGame_.clear();
        scanner_.ForEach([this](int pid, const profiles::ProcessNames& names) {
            if (const int game = matcher_.Match(names); game >= 0) pidGame_.insert(pid, game);
        });
        return;
    }
    // A changed process that no longer matches, or that the scanner no longer finds, is removed.
    for (const int pid : scanner_.Gone()) pidGame_.remove(pid);
    for (const int pid : scanner_.Changed()) {
        const profiles::ProcessNames* names = scanner_.Find(pid);
        const int game = names ? matcher_.Match(*names) : -1;
        if (game >= 0)
            pidGame_.insert(pid, game);
        else
            pidGame_.remove(pid);
    }
}

void GameWatcher::Update(const QStringList& running) {
    // Empty when no game was running.
    const QString first = order_.value(0);
    QStringList ended, started;
    for (const QString& game : std::as_const(order_))
        if (IndexOfGame(running, game) < 0) ended << game;
    for (const QString& game : running)
        if (IndexOfGame(order_, game) < 0) started << game;
    if (ended.isEmpty() && started.isEmpty()) return;
    // Each ended name came from order_, so its index is always found.
    for (const QString& game : std::as_const(ended)) order_.removeAt(IndexOfGame(order_, game));
    order_ << started;

    // Example: with order_ [A, B] and A ending, B's profile is pending with A as the one that
    // ended; with [A] and A ending, a ComeBack is pending; with nothing running and B starting,
    // B's profile is pending with no ended game.
    const bool firstEnded = !first.isEmpty() && IndexOfGame(ended, first) >= 0;
    if (firstEnded) {
        // The newest state wins over a switch still waiting for the wheel base.
        pending_ = order_.isEmpty() ? Switch{Switch::Kind::ComeBack, {}, first}
                                    : Switch{Switch::Kind::GameProfile, order_.front(), first};
    } else if (first.isEmpty() && !order_.isEmpty()) {
        pending_ = {Switch::Kind::GameProfile, order_.front(), {}};
    }
    for (const QString& game : std::as_const(ended))
        if (game != first) emit Log(kLogInfo, QStringLiteral("Game %1 ended before its turn.").arg(game), true);
    for (const QString& game : std::as_const(started)) {
        // The front game's switch is pending, and LoadGameProfile tells it.
        if (game == order_.front()) continue;
        Tell(kLogInfo, QStringLiteral("Game %1 started while %2 runs: its profile waits until %2 ends.")
                           .arg(game, order_.front()));
    }
}

// --- Switching ------------------------------------------------------------------------------

bool GameWatcher::WheelBaseBusy() const {
    // With no wheel base connected nothing counts as busy, and a switch only selects.
    return wheelBase_.Connected() && (wheelBase_.ProfileLoadRunning() || wheelBase_.RestartPending() ||
                                      wheelBase_.Restarting() || wheelBase_.HardwareSaveRunning());
}

void GameWatcher::RunSwitch() {
    // A question of a profile command is open: its answer is acted on first.
    if (pending_.kind == Switch::Kind::None || WheelBaseBusy() || profiles_.Asking()) return;
    const Switch s = pending_;
    // Cleared before acting, so a failed switch is not tried again.
    pending_ = {};
    if (s.kind == Switch::Kind::GameProfile)
        LoadGameProfile(s);
    else
        ComeBack(s);
}

GameWatcher::ProfileRef GameWatcher::Current() const { return {profiles_.Selected(), profiles_.SelectedName()}; }

bool GameWatcher::HandPicked() const { return inForce_ && profiles_.Selected() != *inForce_; }

QString GameWatcher::Quoted(int index) const {
    return QLatin1Char('"') + profiles_.Names().value(index) + QLatin1Char('"');
}

void GameWatcher::Tell(int level, const QString& text) {
    emit Log(level, text, true);
    emit Notice(text);
}

bool GameWatcher::Pick(int index) {
    bool loaded = false;
    // The wrapper returns nothing, so the result comes back through the captured flag.
    const auto pick = [this, index, &loaded] { loaded = profiles_.Pick(index); };
    if (quietPicks_)
        quietPicks_(pick);
    else
        pick();
    // A pick that reports success but leaves another entry selected counts as not loaded.
    return loaded && profiles_.Selected() == index;
}

void GameWatcher::LoadGameProfile(const Switch& s) {
    const QString prefix = s.ended.isEmpty() ? QStringLiteral("Game %1 started").arg(s.game)
                                             : QStringLiteral("Game %1 ended and %2 runs").arg(s.ended, s.game);
    if (HandPicked()) {
        // The user chose a profile while the first game ran: that choice is not undone.
        Tell(kLogInfo, QStringLiteral("%1: profile %2, chosen by hand while a game ran, stays in use.")
                           .arg(prefix, Quoted(profiles_.Selected())));
        // Both are cleared, so when the game ends ComeBack finds no original_ and only logs.
        original_.reset();
        inForce_.reset();
        return;
    }
    const auto entry = std::find_if(table_.games.cbegin(), table_.games.cend(),
                                    [&](const GameProfile& g) { return profiles::SameGame(g.game, s.game); });
    // A game that left the table while its switch waited changes nothing.
    if (entry == table_.games.cend()) return;
    QList<int> found;
    const std::optional<int> index = profiles::FindProfile(profiles_.Names(), entry->profile, &found);
    if (!index) {
        Tell(kLogWarning, QStringLiteral("%1: its profile \"%2\" %3; the profile in use stays.")
                              .arg(prefix, entry->profile,
                                   found.size() > 1 ? QStringLiteral("names more than one profile")
                                                    : QStringLiteral("no longer exists")));
        return;
    }
    if (*index == profiles_.Selected()) {
        // An original_ already set is kept, so after a second game's turn the end of the last game
        // returns to the profile in use before the first.
        if (!original_) original_ = Current();
        // Example: a game whose profile was in use already gets that profile as original_, so at
        // its end Resolve gives the selected index and nothing is loaded.
        inForce_ = *index;
        Tell(kLogInfo, QStringLiteral("%1: profile %2 is already in use.").arg(prefix, Quoted(*index)));
        return;
    }
    if (profiles_.HasUnappliedChanges()) {
        Tell(kLogWarning, QStringLiteral("%1: profile %2 was not loaded, because the Base page has changes that "
                                         "were not applied.")
                              .arg(prefix, Quoted(*index)));
        return;
    }
    const ProfileRef before = Current();
    if (!Pick(*index)) {
        // Not in force (a damaged file, a save that could not be written): the game's end has
        // nothing to undo, unless the list moved to it all the same.
        if (!original_ && profiles_.Selected() != before.index) original_ = before;
        Tell(kLogWarning, QStringLiteral("%1: profile %2 was not loaded.").arg(prefix, Quoted(*index)));
        return;
    }
    if (!original_) original_ = before;
    inForce_ = *index;
    if (wheelBase_.Connected())
        Tell(kLogInfo, QStringLiteral("%1: profile %2 loaded.").arg(prefix, Quoted(*index)));
    else
        Tell(kLogInfo,
             QStringLiteral("%1: profile %2 selected (no wheel base is connected).").arg(prefix, Quoted(*index)));
}

std::optional<int> GameWatcher::Resolve(const ProfileRef& ref) const {
    const QStringList& names = profiles_.Names();
    // Same slot and same name: the entry has not moved.
    if (ref.index >= 0 && ref.index < names.size() && names[ref.index] == ref.name) return ref.index;
    // A device profile is its slot, whatever its name has become.
    if (ref.index >= 0 && ref.index < profiles::kDeviceProfileCount) return ref.index;
    // A custom profile may have moved in the list (another one was deleted).
    std::optional<int> found;
    // Only custom entries are searched; two with the name are treated as no longer existing.
    for (int i = profiles::kDeviceProfileCount; i < names.size(); ++i) {
        if (names[i] != ref.name) continue;
        if (found) return std::nullopt;
        found = i;
    }
    return found;
}

void GameWatcher::ComeBack(const Switch& s) {
    const QString prefix = QStringLiteral("Game %1 ended").arg(s.ended);
    // Copied before the reset, so every way out of ComeBack leaves nothing remembered.
    const std::optional<ProfileRef> original = original_;
    const bool handPicked = HandPicked();
    original_.reset();
    inForce_.reset();
    if (!original) {
        // Its profile was never loaded: there is nothing to come back from.
        emit Log(kLogInfo, prefix + QLatin1Char('.'), true);
        return;
    }
    if (handPicked) {
        Tell(kLogInfo, QStringLiteral("%1: profile %2, chosen by hand while it ran, stays in use.")
                           .arg(prefix, Quoted(profiles_.Selected())));
        return;
    }
    const std::optional<int> index = Resolve(*original);
    if (!index) {
        Tell(kLogWarning, QStringLiteral("%1: profile \"%2\" no longer exists; profile %3 stays in use.")
                              .arg(prefix, original->name, Quoted(profiles_.Selected())));
        return;
    }
    if (*index == profiles_.Selected()) {
        emit Log(kLogInfo, prefix + QLatin1Char('.'), true);
        return;
    }
    if (profiles_.HasUnappliedChanges()) {
        Tell(kLogWarning, QStringLiteral("%1: profile %2 was not loaded back, because the Base page has changes "
                                         "that were not applied.")
                              .arg(prefix, Quoted(*index)));
        return;
    }
    if (!Pick(*index)) {
        Tell(kLogWarning, QStringLiteral("%1: profile %2 was not loaded back.").arg(prefix, Quoted(*index)));
        return;
    }
    Tell(kLogInfo, QStringLiteral("%1: profile %2 loaded again.").arg(prefix, Quoted(*index)));
}

void GameWatcher::StoreProfileToComeBackTo() {
    if (!original_ || HandPicked()) return;
    const std::optional<int> index = Resolve(*original_);
    if (!index || *index == profiles_.Selected()) return;
    // The profile is only selected and stored as active, not loaded; nothing is done when it
    // resolves to the current selection or was replaced by hand.
    profiles_.Select(*index);
    profiles_.StoreActive();
}

}  // namespace dravo
