#include "app/remote_commands.h"

#include "app/main_form.h"
#include "cli/answer_counter.h"
#include "cli/command_line.h"
#include "cli/command_run.h"
#include "device/protocol.h"
#include "profiles/base_settings.h"
#include "profiles/profile_controller.h"
#include "wheelbase/ui/base_page.h"

namespace dravo {

namespace {

// Until then a window without devices may still be reporting the ones present at its start.
constexpr qint64 kDiscoveryMs = 2000;

}  // namespace

// --- The window as a command's context --------------------------------------------------------

WindowCommandContext::WindowCommandContext(TMainForm& form, SwitchablePrompts& prompts)
    : form_(form), switch_(prompts) {
    since_.start();
}

WindowCommandContext::~WindowCommandContext() = default;

HidController& WindowCommandContext::Hid() { return *form_.HIDCtl(); }
WheelBaseLink& WindowCommandContext::WheelBase() { return form_.WheelBase(); }
ShifterLink& WindowCommandContext::Shifters() { return form_.Shifters(); }
ProfileController& WindowCommandContext::Profiles() { return form_.Profiles(); }

void WindowCommandContext::WithCommandPrompts(const std::function<void()>& call) {
    // Only for this call: a click of the user's own meanwhile is never answered for them.
    switch_.Divert(&prompts_);
    call();
    switch_.Divert(nullptr);
}

bool WindowCommandContext::DevicesDiscovered() {
    return !form_.HIDCtl()->Devices().empty() || since_.elapsed() >= kDiscoveryMs;
}

bool WindowCommandContext::WheelBaseReady() {
    // The page holds the records of the selected profile: the start-up's profile load has ended
    // in its Apply, and no read of them is under way.
    const WheelBaseLink& link = form_.WheelBase();
    return link.Connected() && link.FirmwareVersion() != QLatin1String("0.0.0.0") && link.ReportedFfbFrequency() > 0 &&
           !link.ProfileLoadRunning() &&
           form_.Profiles().ApplyCount() > 0 && !link.RequestQ().IsPending(protocol::RqWheelBase) &&
           !link.RequestQ().IsPending(protocol::RqUserEffect);
}

int WindowCommandContext::Answers(uint8_t requestId) {
    // Counted from the first command that asks on: a window nobody commands reads its reports
    // without it. A command takes the count before it acts.
    if (!answers_) answers_ = std::make_unique<cli::AnswerCounter>(*form_.HIDCtl(), form_.WheelBase());
    return answers_->Count(requestId);
}

bool WindowCommandContext::HoldsUnappliedChanges() { return form_.BasePage()->HasUnappliedChanges(); }

std::optional<profiles::ProfileRecords> WindowCommandContext::ShownRecords(QString* error) {
    const TBasePage* page = form_.BasePage();
    // Over the user's changes not applied, what the wheel base has.
    if (page->HasUnappliedChanges() && page->ShownWheelBaseConfig())
        return profiles::ProfileRecords{*page->ShownWheelBaseConfig(), page->ShownUserEffectConfig()};
    const std::optional<TWheelBaseConfig> wheelBase = page->BuildWheelBaseConfig(error);
    if (!wheelBase) return std::nullopt;
    return profiles::ProfileRecords{*wheelBase, page->BuildUserEffectConfig()};
}

void WindowCommandContext::ShowRecords(const profiles::ProfileRecords& records) {
    form_.BasePage()->ShowWheelBaseConfig(records.wheelBase);
    form_.BasePage()->ShowUserEffectConfig(records.userEffect);
}

int WindowCommandContext::FilterLimit() { return form_.WheelBase().FilterLimit(); }

QString WindowCommandContext::SettingsFile() { return form_.SettingsFilePath(); }
QString WindowCommandContext::LogsDir() { return form_.LogsDir(); }

// --- The queue of commands --------------------------------------------------------------------

RemoteCommands::RemoteCommands(TMainForm& form, SwitchablePrompts& prompts, QObject* parent)
    : QObject(parent), form_(form), context_(std::make_unique<WindowCommandContext>(form, prompts)) {
    bound_.setSingleShot(true);
    connect(&bound_, &QTimer::timeout, this, [this] {
        cli::Result late;
        late.exitCode = cli::kExitNoAnswer;
        late.error = QStringLiteral("The command did not end within %1 s.").arg(boundMs_ / 1000.0, 0, 'g', 3);
        const cli::Printed printed = cli::Render(late, runningCommand_, runningJson_);
        Finish({late.exitCode, printed.out, printed.err});
    });
}

RemoteCommands::~RemoteCommands() = default;

void RemoteCommands::Run(const cli::WindowRequest& request, Reply reply) {
    if (static_cast<int>(waiting_.size()) >= kMaxWaiting) {
        reply({cli::kExitNoAnswer,
               {},
               QStringLiteral("dravoctl: The window is busy with other commands; run it again in a moment.\n")});
        return;
    }
    waiting_.push_back({request, std::move(reply)});
    // From the event loop: the connection that brought it is done with before the command starts.
    QMetaObject::invokeMethod(this, &RemoteCommands::Next, Qt::QueuedConnection);
}

void RemoteCommands::Next() {
    if (running_ || waiting_.empty()) return;
    Job job = std::move(waiting_.front());
    waiting_.pop_front();
    const cli::CommandLine line = cli::ParseCommandLine(job.request.args);
    const auto answerAtOnce = [&](const cli::Result& result) {
        const cli::Printed printed = cli::Render(result, line.request.command, line.json);
        job.reply({result.exitCode, printed.out, printed.err});
        QMetaObject::invokeMethod(this, &RemoteCommands::Next, Qt::QueuedConnection);
    };
    if (!line.error.isEmpty()) return answerAtOnce(cli::UsageResult(line.error));
    if (line.help || line.version) {
        job.reply({cli::kExitOk, line.help ? cli::HelpText() : cli::VersionText(), {}});
        QMetaObject::invokeMethod(this, &RemoteCommands::Next, Qt::QueuedConnection);
        return;
    }
    if (line.simulate || !line.socketPath.isEmpty())
        return answerAtOnce(cli::UsageResult(
            QStringLiteral("The window works on its own devices: --simulate and --device-socket run dravoctl alone.")));
    if (form_.Closing || form_.Sleeping) {
        cli::Result closing;
        closing.exitCode = cli::kExitNoAnswer;
        closing.error = form_.Closing ? QStringLiteral("The window is closing.")
                                      : QStringLiteral("The computer is going to sleep or waking up.");
        return answerAtOnce(closing);
    }

    cli::RunOptions options;
    options.mayChooseShifters = false;  // the Shifter page's choice stays the user's
    options.workingDir = job.request.workingDir;
    if (line.timeoutMs) options.answerTimeoutMs = options.discoveryTimeoutMs = *line.timeoutMs;
    running_ = std::make_unique<cli::CommandRun>(*context_, line.request, options);
    runningReply_ = std::move(job.reply);
    runningCommand_ = line.request.command;
    runningJson_ = line.json;
    form_.SetSysLog(kLogInfo, QStringLiteral("dravoctl: ") + job.request.args.join(QLatin1Char(' ')), true);
    connect(running_.get(), &cli::CommandRun::Done, this, [this] {
        const cli::Result& result = running_->Outcome();
        const cli::Printed printed = cli::Render(result, runningCommand_, runningJson_);
        Finish({result.exitCode, printed.out, printed.err});
    });
    bound_.start(boundMs_);
    running_->Start();
}

void RemoteCommands::Finish(const cli::WindowAnswer& answer) {
    bound_.stop();
    if (!running_) return;
    // Finish may run inside the command's own signal: it goes once that has returned, and says
    // nothing more meanwhile.
    running_->disconnect(this);
    running_.release()->deleteLater();
    const Reply reply = std::move(runningReply_);
    runningReply_ = {};
    if (answer.exitCode == cli::kExitOk)
        form_.SetSysLog(kLogInfo, QStringLiteral("dravoctl %1: done").arg(runningCommand_), true);
    else
        form_.SetSysLog(kLogWarning,
                        QStringLiteral("dravoctl %1: exit code %2. %3")
                            .arg(runningCommand_)
                            .arg(answer.exitCode)
                            .arg(answer.err.trimmed()),
                        true);
    if (reply) reply(answer);
    QMetaObject::invokeMethod(this, &RemoteCommands::Next, Qt::QueuedConnection);
}

}  // namespace dravo
