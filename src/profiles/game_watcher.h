#pragma once
// Profiles that follow the game: while a game listed in the game profile table runs, its profile
// is the one in use, and when the last listed game ends the profile that was in use before
// comes back.
//
// Every two seconds (only while the table is on and lists a game) the processes are read
// (ProcessScanner) and matched against the table. The first listed game to start has its
// profile loaded, as a pick in the profile list loads it; a listed game that starts while
// another runs waits its turn: when the first ends, the waiting one's profile is loaded instead
// of the old one. Each switch is told in a notice and a log line.
//
// A switch never decides about the user's work: with changes on the Base page that were not
// applied it does not happen (nothing is asked in the middle of a game's start), a profile that
// no longer exists changes nothing, and a profile the user picked while a game ran stays when
// it ends. While the wheel base is loading, saving or restarting, or a profile command's question
// is open, a switch waits for the next look. A profile that could not be put in force (a damaged
// file) is said to be not loaded, and is not the game's profile in use. Only this user's
// processes are looked at. It needs no window (QtCore only).
#include <QObject>
#include <QHash>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>

#include "profiles/game_profiles.h"
#include "profiles/process_scan.h"

namespace dravo {

class ProfileController;
class WheelBaseLink;

class GameWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int kScanIntervalMs = 2000;

    // `procRoot`: the process folder (/proc; tests give a tree of their own).
    GameWatcher(ProfileController& profiles, const WheelBaseLink& wheelBase, QString procRoot,
                QObject* parent = nullptr);
    ~GameWatcher() override;

    // The table and its switch: the processes are watched only while it is on and lists a game.
    // Turned off or emptied, the profile in use stays and the games running are forgotten.
    void SetTable(const profiles::GameProfileTable& table);
    const profiles::GameProfileTable& Table() const { return table_; }
    bool Watching() const { return timer_.isActive(); }
    const QString& ProcRoot() const { return scanner_.Root(); }

    // Runs a profile pick with prompts that never ask (the owner lends them for the call); none:
    // the pick runs as it is.
    void SetQuietPicks(std::function<void(const std::function<void()>&)> run) { quietPicks_ = std::move(run); }
    // While this holds (the window closing, the computer going to sleep) the processes are not read.
    void SetPaused(std::function<bool()> paused) { paused_ = std::move(paused); }

    // One look at the processes and the switch it calls for; the timer calls it every two seconds.
    void Scan();
    // The listed games running: the one whose turn it is first, then those waiting, in order of start.
    const QStringList& RunningGames() const { return order_; }
    // The window closes while a game's profile is in use: the profile to come back to is stored
    // as the active one, so the next start does not begin with the game's.
    void StoreProfileToComeBackTo();

    const profiles::ProcessScanner& Scanner() const { return scanner_; }

signals:
    // A switch, or why it did not happen, for a notice.
    void Notice(const QString& text);
    // A line for the log (level as in log/log_level.h; `ui`: also in the log window).
    void Log(int level, const QString& msg, bool ui);

private:
    struct ProfileRef {
        int index = -1;
        QString name;
    };
    // What the games running call for, done once the wheel base is free.
    struct Switch {
        enum class Kind { None, GameProfile, ComeBack } kind = Kind::None;
        QString game;   // whose profile is loaded (GameProfile)
        QString ended;  // the game that ended and made way
    };

    void Match();
    // The games running (table order) against those known: who started, who ended, whose turn.
    void Update(const QStringList& running);
    void RunSwitch();
    void LoadGameProfile(const Switch& s);
    void ComeBack(const Switch& s);
    // Picks list entry `index` as the list does; answers whether its profile is now in force.
    bool Pick(int index);
    bool WheelBaseBusy() const;
    bool HandPicked() const;
    ProfileRef Current() const;
    std::optional<int> Resolve(const ProfileRef& ref) const;
    QString Quoted(int index) const;
    void Tell(int level, const QString& text);
    void Forget();

    ProfileController& profiles_;
    const WheelBaseLink& wheelBase_;
    profiles::ProcessScanner scanner_;
    profiles::GameProfileTable table_;
    profiles::GameMatcher matcher_;
    QTimer timer_;
    std::function<void(const std::function<void()>&)> quietPicks_;
    std::function<bool()> paused_;
    bool rematch_ = true;
    QHash<int, int> pidGame_;  // the processes that run a listed game: pid -> table index
    QStringList order_;
    Switch pending_;
    std::optional<ProfileRef> original_;  // the profile in use before the first game's
    std::optional<int> inForce_;          // the list entry the last switch selected
};

}  // namespace dravo
