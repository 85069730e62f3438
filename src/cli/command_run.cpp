/*
 * Carries out one dravoctl request against the controllers and devices of a CommandContext and
 * ends by emitting Done with a Result. Each step is chained through Await, which holds a
 * condition, a deadline, a continuation and a timeout handler. Check runs on a 10 ms poll and on
 * device and profile signals queued through ScheduleCheck, and it runs the continuation once the
 * condition holds. The first error the wheel base or the profile controller logs is kept and fails
 * the step at the next Check or Succeed. Start resets the shared command prompts and dispatches by
 * name; commands that need the device go through WithWheelBase, and writes are confirmed through
 * AfterWrites or AfterSave.
 */
#include "cli/command_run.h"

#include <QDir>

#include "cli/command_context.h"
#include "cli/command_prompts.h"
#include "device/protocol.h"
#include "device/response.h"
#include "device/shifter_link.h"
#include "device/wheelbase_link.h"
#include "log/log_level.h"
#include "profiles/base_settings.h"
#include "profiles/profile_controller.h"
#include "profiles/profile_name.h"
#include "profiles/profile_store.h"

namespace dravo::cli {

using profiles::ProfileRecords;

namespace {

// Interval at which Check polls while a step waits, so a condition that no signal announces is
// still seen within about 10 ms.
constexpr int kPollMs = 10;

// Milliseconds as seconds with at most three significant digits: 5000 gives "5" and 2500 gives
// "2.5".
QString Seconds(int ms) { return QString::number(ms / 1000.0, 'g', 3); }

QString Quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// A profile's name as printed: a name stored with control characters never reaches the terminal
// raw (--json carries it as it is, escaped by JSON).
QString Shown(const QString& name) { return profiles::PrintableText(name); }

// Resolves a relative path against the request's working directory, or the process's current one
// when that is empty, and removes "." and ".." parts: "../a.json" from /home/u/x gives
// /home/u/a.json.
QString Absolute(const QString& path, const QString& workingDir) {
    const QDir base = workingDir.isEmpty() ? QDir::current() : QDir(workingDir);
    return QDir::cleanPath(base.absoluteFilePath(path));
}

// A field's value for --json: a number, a Boolean or (a float that is no number) its text.
QJsonValue JsonValue(const ProfileRecords& records, const basesettings::Field& field) {
    using basesettings::Kind;
    // A Boolean field is true for any non-zero value.
    if (field.kind == Kind::Boolean) return basesettings::Value(records, field) != 0;
    const double value = basesettings::Value(records, field);
    if (field.kind == Kind::Decimal) {
        // A NaN or infinite float has no JSON number, so it is given as its text.
        if (!std::isfinite(value)) return basesettings::ValueText(records, field);
        // The float's shortest text, as a JSON number.
        return basesettings::ValueText(records, field).toDouble();
    }
    // Fields kept in hundredths keep their fraction; every other kind is cut to a whole number by
    // the cast.
    if (basesettings::InHundredths(field)) return value;  // a percentage with two places
    return static_cast<qint64>(value);
}

// "name=value unit", as the window shows the value.
QString FieldLine(const ProfileRecords& records, const basesettings::Field& field) {
    // UnitText is appended right after the value with no separator added here.
    return basesettings::ShortName(field) + QLatin1Char('=') + basesettings::ValueText(records, field) +
           basesettings::UnitText(field) + QLatin1Char('\n');
}

QString WindowChangesText(const QString& command) {
    return QStringLiteral(
               "The window's Base page has changes that were not applied; apply or discard them there, then %1 "
               "again.")
        .arg(command);
}

}  // namespace

// These are the names listed in the unknown-command message; Start also takes "center", which this
// list does not show.
QStringList CommandNames() {
    return {QStringLiteral("status"), QStringLiteral("profiles"), QStringLiteral("load"), QStringLiteral("range"),
            QStringLiteral("get"),    QStringLiteral("set"),      QStringLiteral("save"), QStringLiteral("export"),
            QStringLiteral("import"), QStringLiteral("centre"),   QStringLiteral("check")};
}

CommandRun::CommandRun(CommandContext& context, Request request, RunOptions options, QObject* parent)
    : QObject(parent), ctx_(context), request_(std::move(request)), options_(std::move(options)) {
    deadline_.setSingleShot(true);
    // The deadline fires once per Await. A last Check runs first, and only if the wait is still
    // open is the timeout handled: the wait is cleared and the poll stopped before the handler
    // runs, so the handler may start a new Await.
    connect(&deadline_, &QTimer::timeout, this, [this] {
        Check();  // what came last may have made the condition true
        if (!wait_ || finished_) return;
        // The handler is moved out before wait_.reset() so that it stays alive while it runs;
        // reset destroys the Wait that held it.
        auto timedOut = std::move(wait_->timedOut);
        wait_.reset();
        poll_.stop();
        timedOut();
    });
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, &CommandRun::Check);

    // Every device event may be what a step waits for.
    HidController& hid = ctx_.Hid();
    connect(&hid, &HidController::Arrival, this, &CommandRun::ScheduleCheck);
    connect(&hid, &HidController::DeviceUnplug, this, &CommandRun::ScheduleCheck);
    connect(&hid, &HidController::DeviceData, this, &CommandRun::ScheduleCheck);
    WheelBaseLink& wheelBase = ctx_.WheelBase();
    // Only the first error-level line from the wheel base is kept, and none after the run has
    // finished; Check turns it into a failure unless reportOnly_ is set.
    const auto deviceLine = [this](int level, const QString& msg) {
        if (level == kLogError && deviceError_.isEmpty() && !finished_) deviceError_ = msg;
        ScheduleCheck();
    };
    connect(&wheelBase, &DeviceLink::Status, this, deviceLine);
    connect(&wheelBase, &DeviceLink::SysLog, this, deviceLine);
    connect(&wheelBase, &WheelBaseLink::ConnectionChanged, this, &CommandRun::ScheduleCheck);
    // Counts the shifters' firmware answers; each answer also schedules a check.
    connect(&ctx_.Shifters(), &ShifterLink::FirmwareAnswered, this, [this] {
        ++shifterAnswers_;
        ScheduleCheck();
    });
    // The first error the profile controller logs is kept. Unlike a device error, Check fails with
    // it even in report-only mode.
    connect(&ctx_.Profiles(), &ProfileController::Log, this, [this](int level, const QString& msg, bool) {
        if (level == kLogError && profileError_.isEmpty() && !finished_) profileError_ = msg;
        ScheduleCheck();
    });
}

CommandRun::~CommandRun() = default;

// --- Steps ----------------------------------------------------------------------------------

void CommandRun::Await(std::function<bool()> condition, int timeoutMs, std::function<void()> then,
                       std::function<void()> timedOut) {
    // Only one wait is open at a time, so a new Await replaces wait_ and restarts both timers. The
    // immediate ScheduleCheck lets a condition that already holds go on without waiting for the
    // poll.
    wait_ = Wait{std::move(condition), std::move(then), std::move(timedOut)};
    deadline_.start(timeoutMs);
    poll_.start();
    ScheduleCheck();
}

void CommandRun::ScheduleCheck() {
    // At most one queued Check is pending: events that arrive before it runs add nothing, and
    // nothing is queued once the run has finished. The queued call keeps continuations from
    // running inside the signal that triggered them.
    if (checkQueued_ || finished_) return;
    checkQueued_ = true;
    QMetaObject::invokeMethod(this, &CommandRun::Check, Qt::QueuedConnection);
}

void CommandRun::Check() {
    // The flag is cleared first so that an event during the continuation can queue a fresh check.
    checkQueued_ = false;
    if (finished_ || !wait_) return;
    // Recorded errors are tested before the condition, so a refusal ends the step even if the
    // condition has also become true.
    if (!profileError_.isEmpty()) return Fail(kExitFailed, profileError_);
    if (!deviceError_.isEmpty() && !reportOnly_)
        return Fail(kExitNoAnswer, QStringLiteral("The wheel base refused a command: %1").arg(deviceError_));
    // While the condition is not met, the wait stays open for the next event, the next poll or the
    // deadline.
    if (!wait_->condition()) return;
    // The continuation is moved out and the wait cleared before it runs, because it often calls
    // Await again and so sets a new wait_.
    auto then = std::move(wait_->then);
    wait_.reset();
    deadline_.stop();
    poll_.stop();
    then();
}

void CommandRun::Succeed(const QString& text, QJsonObject json) {
    if (finished_) return;
    // A step that ended at once may still have had something refused or reported meanwhile.
    if (!profileError_.isEmpty()) return Fail(kExitFailed, profileError_);
    if (!deviceError_.isEmpty())
        return Fail(kExitNoAnswer, QStringLiteral("The wheel base refused a command: %1").arg(deviceError_));
    result_.exitCode = kExitOk;
    result_.text = text;
    result_.json = std::move(json);
    // With finished_ set, later Succeed, Fail, Check and ScheduleCheck calls do nothing, so Done
    // is emitted only once.
    finished_ = true;
    wait_.reset();
    deadline_.stop();
    poll_.stop();
    emit Done();
}

void CommandRun::Fail(int exitCode, const QString& error) {
    if (finished_) return;
    // Only the exit code and the error are set; result_.text and result_.json keep what they held.
    result_.exitCode = exitCode;
    result_.error = error;
    finished_ = true;
    wait_.reset();
    deadline_.stop();
    poll_.stop();
    emit Done();
}

// The message gives the configured answer timeout in seconds: 5000 ms prints "within 5 s".
void CommandRun::NoAnswer(const QString& what) {
    Fail(
        kExitNoAnswer,
        QStringLiteral("The wheel base did not answer within %1 s (%2).").arg(Seconds(options_.answerTimeoutMs), what));
}

// True when a listed device has the wheel base's vendor and product IDs and an output report, but
// this process has no read/write access to it. Entries with no output report are not counted.
bool CommandRun::WheelBaseBlocked() {
    for (const HidDeviceRef& d : ctx_.Hid().Devices()) {
        if (d->VendorID() == protocol::kVendorId && d->ProductID() == protocol::kWheelBaseProductId &&
            d->OutputReportLength() > 0 && !d->HasReadWriteAccess())
            return true;
    }
    return false;
}

// The two messages tell apart a base that is absent from one that cannot be written to. Both point
// to the check command under the program's own name.
QString CommandRun::NoWheelBaseText() {
    if (WheelBaseBlocked())
        return QStringLiteral(
                   "A Dravo wheel base is plugged in, but this user cannot write to it. "
                   "Run \"%1 check\" to see why and what to do.")
            .arg(options_.programName);
    return QStringLiteral("No Dravo wheel base was found. Run \"%1 check\" to see why.").arg(options_.programName);
}

void CommandRun::WithWheelBase(std::function<void()> next) {
    // Starts the devices, then waits up to discoveryTimeoutMs for the wheel base to connect or for
    // discovery to finish. Either outcome, and the timeout as well, runs found. found fails with
    // kExitNoDevice if the base is still not connected; otherwise it waits answerTimeoutMs for
    // WheelBaseReady, then runs afterConnect and next.
    ctx_.StartDevices();
    WheelBaseLink& link = ctx_.WheelBase();
    const auto found = [this, next] {
        if (!ctx_.WheelBase().Connected()) return Fail(kExitNoDevice, NoWheelBaseText());
        Await([this] { return ctx_.WheelBaseReady(); }, options_.answerTimeoutMs,
              [this, next] {
                  if (options_.afterConnect) options_.afterConnect(ctx_);
                  next();
              },
              [this] { NoAnswer(QStringLiteral("its firmware version and the settings of its profile")); });
    };
    // found serves as both the continuation and the timeout handler, because it tests the
    // connection itself.
    Await([this, &link] { return link.Connected() || ctx_.DevicesDiscovered(); }, options_.discoveryTimeoutMs, found,
          found);
}

void CommandRun::AfterWrites(std::function<void()> next) {
    // The writes count as taken once the HID controller has none pending; this wait does not look
    // at the device's answers.
    Await([this] { return ctx_.Hid().PendingWrites() == 0; }, options_.answerTimeoutMs, std::move(next),
          [this] { NoAnswer(QStringLiteral("it did not take the commands")); });
}

void CommandRun::AfterSave(int saves, const ProfileRecords& written, std::function<void()> done) {
    // A wheel base may leave a profile save unanswered: once it took every command, the save is
    // confirmed by its answer or, without one, by reading the slot back.
    AfterWrites([this, saves, written, done] {
        // saves is the count of save answers taken before the save was sent, so a larger count
        // means this save was answered.
        if (ctx_.Answers(protocol::RqProfileSave) > saves) return done();
        WheelBaseLink& link = ctx_.WheelBase();
        // The read-back starts empty with both flags false, so the wait needs fresh answers for
        // both records.
        readBack_ = ProfileRecords{};
        readWheel_ = readEffects_ = false;
        // These connections stay in place until the read-back completes; the continuation below
        // disconnects every connection from the wheel base to this object, these included.
        connect(&link, &WheelBaseLink::WheelBaseConfigReceived, this, [this](const TWheelBaseConfig& c) {
            readBack_.wheelBase = c;
            readWheel_ = true;
        });
        connect(&link, &WheelBaseLink::UserEffectConfigReceived, this, [this](const TUserEffectConfig& c) {
            readBack_.userEffect = c;
            readEffects_ = true;
        });
        // Asks for both records of the slot the link currently reports.
        link.RequestProfileRecords(link.Slot());
        Await([this] { return readWheel_ && readEffects_; }, options_.answerTimeoutMs,
              [this, written, done] {
                  disconnect(&ctx_.WheelBase(), nullptr, this, nullptr);
                  // Both records must equal what was written; any difference fails and names the
                  // slot.
                  if (readBack_.wheelBase == written.wheelBase && readBack_.userEffect == written.userEffect)
                      return done();
                  Fail(kExitNoAnswer, QStringLiteral("The wheel base did not keep the settings saved: profile slot %1 "
                                                     "holds other values.")
                                          .arg(ctx_.WheelBase().Slot()));
              },
              [this] { NoAnswer(QStringLiteral("the saved profile could not be read back")); });
    });
}

// --- Start ----------------------------------------------------------------------------------

void CommandRun::Start() {
    // The prompts are shared through the context, so each run first clears the messages,
    // questions, file and text that an earlier command left.
    ctx_.Prompts().Clear();
    ctx_.Prompts().SetFile(std::nullopt);
    ctx_.Prompts().SetText(std::nullopt);
    // The user asked for the command: what the controllers ask about it is answered yes.
    ctx_.Prompts().SetAnswer(true);
    // Dispatches by command name; an unknown name fails with kExitUsage and lists the known
    // commands.
    const QString& c = request_.command;
    if (c == u"status") return Status();
    if (c == u"profiles") return Profiles();
    if (c == u"load") return Load();
    if (c == u"range") return Range();
    if (c == u"get") return Get();
    if (c == u"set") return Set(request_.args);
    if (c == u"save") return Save();
    if (c == u"export") return Export();
    if (c == u"import") return Import();
    if (c == u"centre" || c == u"center") return Centre();
    if (c == u"check") return RunCheck();
    Fail(kExitUsage, QStringLiteral("Unknown command '%1'. Commands: %2. \"%3 --help\" says more.")
                         .arg(c, CommandNames().join(QStringLiteral(", ")), options_.programName));
}

// --- Profiles ---------------------------------------------------------------------------------

std::optional<int> CommandRun::ResolveProfile(const QString& text, QString* error) {
    // Leading and trailing spaces are ignored. FindProfile returns the index of a single match;
    // when it returns none and found holds more than one candidate, the error lists each
    // candidate's description.
    const QStringList& names = ctx_.Profiles().Names();
    const QString wanted = text.trimmed();
    QList<int> found;
    if (const std::optional<int> index = profiles::FindProfile(names, wanted, &found)) return index;
    if (found.size() > 1) {
        QStringList which;
        for (int i : found) which << ProfileText(i);
        *error = QStringLiteral(
                     "'%1' names more than one profile: %2. Rename one of them, or give a device "
                     "profile's number (1 to %3).")
                     .arg(wanted, which.join(QStringLiteral(", ")))
                     .arg(profiles::kDeviceProfileCount);
        return std::nullopt;
    }
    // In any other failed case, the error lists every known name, quoted and made printable.
    QStringList known;
    for (const QString& n : names) known << Quoted(Shown(n));
    *error = QStringLiteral(
                 "There is no profile '%1'. Give a device profile's number (1 to %2) or a profile's "
                 "name: %3.")
                 .arg(wanted)
                 .arg(profiles::kDeviceProfileCount)
                 .arg(known.join(QStringLiteral(", ")));
    return std::nullopt;
}

QJsonObject CommandRun::ProfileJson(int index) {
    QJsonObject o;
    // An index below kDeviceProfileCount is a device profile with number index+1; any other index
    // is custom with a null number. A negative index, as with no selection, gives an empty name
    // through QStringList::value and the slot of DeviceSlot(0).
    const bool device = index >= 0 && index < profiles::kDeviceProfileCount;
    o[QStringLiteral("name")] = ctx_.Profiles().Names().value(index);
    o[QStringLiteral("kind")] = device ? QStringLiteral("device") : QStringLiteral("custom");
    o[QStringLiteral("number")] = device ? QJsonValue(index + 1) : QJsonValue();
    o[QStringLiteral("slot")] = profiles::DeviceSlot(index < 0 ? 0 : index);
    return o;
}

// Gives text such as: device profile 2 "Rally", or custom profile "Mine".
QString CommandRun::ProfileText(int index) {
    const QString name = Quoted(Shown(ctx_.Profiles().Names().value(index)));
    if (index >= 0 && index < profiles::kDeviceProfileCount)
        return QStringLiteral("device profile %1 %2").arg(index + 1).arg(name);
    return QStringLiteral("custom profile %1").arg(name);
}

void CommandRun::Profiles() {
    if (!request_.args.isEmpty()) return Fail(kExitUsage, QStringLiteral("profiles takes no arguments."));
    ProfileController& p = ctx_.Profiles();
    QStringList lines;
    QJsonArray list;
    for (int i = 0; i < p.Names().size(); ++i) {
        // The first kDeviceProfileCount names are device profiles numbered from 1, and the rest
        // are marked custom. The selected device profile 2 named Rally prints as "* 2  Rally".
        const bool device = i < profiles::kDeviceProfileCount;
        const bool active = i == p.Selected();
        lines << QStringLiteral("%1 %2  %3%4")
                     .arg(active ? QLatin1Char('*') : QLatin1Char(' '))
                     .arg(device ? QString::number(i + 1) : QStringLiteral("-"))
                     .arg(Shown(p.Names()[i]))
                     .arg(device ? QString() : QStringLiteral("  (custom)"));
        QJsonObject o = ProfileJson(i);
        o[QStringLiteral("active")] = active;
        list.append(o);
    }
    // The text always ends with a newline; with no profiles it is only that newline.
    Succeed(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'),
            {{QStringLiteral("profiles"), list}, {QStringLiteral("active"), ProfileJson(p.Selected())}});
}

void CommandRun::Load() {
    if (request_.args.size() != 1)
        return Fail(kExitUsage, QStringLiteral("load takes one profile: a device profile's number (1 to %1) or a "
                                               "profile's name.")
                                    .arg(profiles::kDeviceProfileCount));
    QString error;
    const std::optional<int> index = ResolveProfile(request_.args[0], &error);
    if (!index) return Fail(kExitUsage, error);
    WithWheelBase([this, index = *index] {
        ProfileController& p = ctx_.Profiles();
        // A window holding changes not yet applied keeps them and its profile: a command never
        // decides about the user's edits.
        if (ctx_.HoldsUnappliedChanges()) return Fail(kExitWindowChanges, WindowChangesText(QStringLiteral("load")));
        // Both counts are taken before Pick, so the waits below see only what this load caused.
        const int applies = p.ApplyCount();
        const int saves = ctx_.Answers(protocol::RqProfileSave);
        // What the window does when the entry is picked in its list.
        ctx_.WithCommandPrompts([&] { p.Pick(index); });
        // A profile whose files cannot be read is not selected.
        if (!profileError_.isEmpty()) return Fail(kExitFailed, profileError_);
        // If the pick did not leave this profile selected, the run fails as if the window held
        // changes.
        if (p.Selected() != index) return Fail(kExitWindowChanges, WindowChangesText(QStringLiteral("load")));
        const auto done = [this, index] {
            Succeed(QStringLiteral("Loaded %1.\n").arg(ProfileText(index)),
                    {{QStringLiteral("profile"), ProfileJson(index)}});
        };
        if (index < profiles::kDeviceProfileCount) {
            // The device loads the slot, its records are read back, and one Apply writes them.
            Await(
                [this, applies] {
                    // Waits for a new Apply and for the device's profile load to be over, then for
                    // the writes to go out.
                    return ctx_.Profiles().ApplyCount() > applies && !ctx_.WheelBase().ProfileLoadRunning();
                },
                options_.answerTimeoutMs, [this, done] { AfterWrites(done); },
                [this] { NoAnswer(QStringLiteral("the profile's settings were not read back")); });
        } else {
            // The custom profile's records are written into the custom slot and saved there.
            QString error;
            // The records the page shows now are what the save must leave in the slot, so
            // AfterSave compares the read-back with them.
            const std::optional<ProfileRecords> written = ctx_.ShownRecords(&error);
            if (!written) return Fail(kExitFailed, error);
            AfterSave(saves, *written, done);
        }
    });
}

void CommandRun::Save() {
    // With no argument, the profile already selected is saved.
    if (request_.args.size() > 1)
        return Fail(kExitUsage, QStringLiteral("save takes at most one profile: a device profile's number (1 to %1) "
                                               "or a profile's name.")
                                    .arg(profiles::kDeviceProfileCount));
    std::optional<int> index;
    if (!request_.args.isEmpty()) {
        QString error;
        index = ResolveProfile(request_.args[0], &error);
        if (!index) return Fail(kExitUsage, error);
    }
    WithWheelBase([this, index] {
        ProfileController& p = ctx_.Profiles();
        // The profile named becomes the selected one, as a click on its entry selects it; the
        // settings are those of the profile read when the wheel base connected, as the page shows.
        // What the window holds and has not applied is not this command's to store.
        if (ctx_.HoldsUnappliedChanges()) return Fail(kExitWindowChanges, WindowChangesText(QStringLiteral("save")));
        if (index) p.Select(*index);
        // target is read after Select; with no argument it is the window's own selection, and a
        // negative value means no profile is selected.
        const int target = p.Selected();
        if (target < 0) return Fail(kExitUsage, QStringLiteral("No profile is selected; name one."));
        QString error;
        // The shown records are captured and the save-answer count is taken before Save is called,
        // so AfterSave can confirm this particular save.
        const std::optional<ProfileRecords> written = ctx_.ShownRecords(&error);
        if (!written) return Fail(kExitFailed, error);
        const int saves = ctx_.Answers(protocol::RqProfileSave);
        ctx_.WithCommandPrompts([&] { p.Save(); });
        AfterSave(saves, *written, [this, target] {
            Succeed(QStringLiteral("Saved into %1.\n").arg(ProfileText(target)),
                    {{QStringLiteral("profile"), ProfileJson(target)}});
        });
    });
}

void CommandRun::Export() {
    if (request_.args.size() != 1) return Fail(kExitUsage, QStringLiteral("export takes one file to write."));
    // A relative path is resolved against the request's working directory before the controller
    // sees it.
    const QString path = Absolute(request_.args[0], options_.workingDir);
    WithWheelBase([this, path] {
        ProfileController& p = ctx_.Profiles();
        // Export asks the prompts for a file name, and SetFile makes that question return this
        // path.
        ctx_.Prompts().SetFile(path);
        ctx_.WithCommandPrompts([&] { p.Export(); });
        // Any message the controller shows during the export is taken as its failure, and the
        // messages joined by newlines become the error.
        if (!ctx_.Prompts().Messages().isEmpty())
            return Fail(kExitFailed, ctx_.Prompts().Messages().join(QLatin1Char('\n')));
        const int index = p.Selected();
        Succeed(QStringLiteral("Exported %1 to %2.\n").arg(ProfileText(index), QDir::toNativeSeparators(path)),
                {{QStringLiteral("profile"), ProfileJson(index)}, {QStringLiteral("file"), path}});
    });
}

// Import does not go through WithWheelBase; success is judged only by the controller's profile
// list.
void CommandRun::Import() {
    if (request_.args.size() != 1) return Fail(kExitUsage, QStringLiteral("import takes one profile file to read."));
    const QString path = Absolute(request_.args[0], options_.workingDir);
    ProfileController& p = ctx_.Profiles();
    const qsizetype before = p.Names().size();
    ctx_.Prompts().SetFile(path);
    ctx_.WithCommandPrompts([&] { p.Import(); });
    if (!ctx_.Prompts().Messages().isEmpty())
        return Fail(kExitFailed, ctx_.Prompts().Messages().join(QLatin1Char('\n')));
    // Success requires the list to have grown; the new profile is taken to be its last entry.
    if (p.Names().size() <= before) return Fail(kExitFailed, QStringLiteral("%1 was not imported.").arg(path));
    const int index = static_cast<int>(p.Names().size()) - 1;
    Succeed(QStringLiteral("Imported %1 from %2.\n").arg(ProfileText(index), QDir::toNativeSeparators(path)),
            {{QStringLiteral("profile"), ProfileJson(index)}, {QStringLiteral("file"), path}});
}

// --- Settings ---------------------------------------------------------------------------------

void CommandRun::Range() {
    // range runs as a set of wheelbase.steeringAngle, so its value is checked and sent exactly as
    // set's would be: range 900 becomes wheelbase.steeringAngle=900.
    if (request_.args.size() != 1)
        return Fail(kExitUsage, QStringLiteral("range takes one steering range in degrees, %1 to %2.")
                                    .arg(basesettings::kMinSteeringAngle)
                                    .arg(basesettings::kMaxSteeringAngle));
    Set({QStringLiteral("wheelbase.steeringAngle=") + request_.args[0]});
}

void CommandRun::Get() {
    // Every name is looked up before the device is touched, and one unknown name fails the whole
    // command. No names means every field, in the order of Fields().
    std::vector<const basesettings::Field*> fields;
    for (const QString& name : request_.args) {
        const basesettings::Lookup found = basesettings::FindField(name);
        if (!found.field) return Fail(kExitUsage, found.error);
        fields.push_back(found.field);
    }
    if (fields.empty())
        for (const basesettings::Field& f : basesettings::Fields()) fields.push_back(&f);
    WithWheelBase([this, fields] {
        QString error;
        const std::optional<ProfileRecords> shown = ctx_.ShownRecords(&error);
        if (!shown) return Fail(kExitFailed, error);
        const ProfileRecords& records = *shown;
        QString text;
        QJsonObject wheelBase, userEffects;
        for (const basesettings::Field* f : fields) {
            text += FieldLine(records, *f);
            // Each value goes into the JSON object of its record under the field's name. A record
            // with no requested field is left out, and the selected profile is always added.
            QJsonObject& record = f->record == basesettings::Record::WheelBase ? wheelBase : userEffects;
            record[QString::fromLatin1(f->name)] = JsonValue(records, *f);
        }
        QJsonObject json;
        if (!wheelBase.isEmpty()) json[basesettings::RecordName(basesettings::Record::WheelBase)] = wheelBase;
        if (!userEffects.isEmpty()) json[basesettings::RecordName(basesettings::Record::UserEffect)] = userEffects;
        json[QStringLiteral("profile")] = ProfileJson(ctx_.Profiles().Selected());
        Succeed(text, json);
    });
}

void CommandRun::Set(const QStringList& assignments) {
    if (assignments.isEmpty())
        return Fail(kExitUsage, QStringLiteral("set takes one or more FIELD=VALUE; \"%1 get\" lists the fields.")
                                    .arg(options_.programName));
    struct Change {
        const basesettings::Field* field;
        QString value;
    };
    std::vector<Change> changes;
    // Every value is checked before anything is sent: one bad value sends nothing.
    ProfileRecords scratch;
    for (const QString& a : assignments) {
        const qsizetype eq = a.indexOf(QLatin1Char('='));
        // eq <= 0 rejects both a missing '=' (-1) and an empty field name such as "=5" (0).
        if (eq <= 0)
            return Fail(kExitUsage, QStringLiteral("'%1' is not FIELD=VALUE, such as steeringAngle=540.").arg(a));
        const basesettings::Lookup found = basesettings::FindField(a.left(eq));
        if (!found.field) return Fail(kExitUsage, found.error);
        // Everything after the first '=' is the value, so "a=b=c" gives the value "b=c".
        const QString value = a.mid(eq + 1);
        if (const auto error =
                basesettings::SetFromText(scratch, *found.field, value, basesettings::kDefaultFilterLimit))
            return Fail(kExitUsage, *error);
        changes.push_back({found.field, value});
    }
    WithWheelBase([this, changes] {
        // The window's own changes are the user's to apply or discard: a command never sends them.
        if (ctx_.HoldsUnappliedChanges())
            return Fail(kExitWindowChanges, WindowChangesText(QStringLiteral("set the values")));
        QString error;
        std::optional<ProfileRecords> records = ctx_.ShownRecords(&error);
        if (!records) return Fail(kExitFailed, error);
        // The filter limit is the wheel base's own, known now.
        for (const Change& c : changes)
            if (const auto refused = basesettings::SetFromText(*records, *c.field, c.value, ctx_.FilterLimit()))
                return Fail(kExitUsage, *refused);
        // The page shows the new values and Apply sends what it shows, as the window's Apply.
        ctx_.ShowRecords(*records);
        // The records are read back from the page after being shown, so the report gives the
        // values as the page holds them rather than as they were typed.
        const std::optional<ProfileRecords> now = ctx_.ShownRecords(&error);
        if (!now) return Fail(kExitFailed, error);
        QString text;
        QJsonObject applied;
        for (const Change& c : changes) {
            const QString name = basesettings::ShortName(*c.field);
            // A field that is set twice is reported once under its short name, with the value the
            // page ends up holding.
            if (applied.contains(name)) continue;
            text += FieldLine(*now, *c.field);
            applied[name] = JsonValue(*now, *c.field);
        }
        bool sent = false;
        ctx_.WithCommandPrompts([&] { sent = ctx_.Profiles().Apply(); });
        // When Apply sends nothing, the run fails with the logged profile error if there is one.
        if (!sent)
            return Fail(kExitFailed, profileError_.isEmpty() ? QStringLiteral("Nothing was sent.") : profileError_);
        AfterWrites([this, text, applied] {
            Succeed(text, {{QStringLiteral("applied"), applied},
                           {QStringLiteral("profile"), ProfileJson(ctx_.Profiles().Selected())}});
        });
    });
}

// Start also routes "center" here. The run sends the centring command and succeeds once the HID
// writes have gone out, without waiting for an answer from the base.
void CommandRun::Centre() {
    if (!request_.args.isEmpty()) return Fail(kExitUsage, QStringLiteral("centre takes no arguments."));
    WithWheelBase([this] {
        ctx_.WheelBase().SendCenterize();
        AfterWrites([this] {
            Succeed(QStringLiteral("The wheel's position is its centre now.\n"), {{QStringLiteral("centred"), true}});
        });
    });
}

}  // namespace dravo::cli
