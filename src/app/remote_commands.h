#pragma once
// dravoctl's commands run by the window: a command that came over the single-instance socket acts
// on the window's own links, profile controller and Base page (the page shows what the command
// set, and Apply sends what the page shows), exactly as the page's controls would. One command
// runs at a time, each within its bound; the others wait their turn, up to a few.
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>
#include <memory>

#include "cli/command_context.h"
#include "cli/command_prompts.h"
#include "cli/window_channel.h"
#include "common/prompts.h"

namespace dravo {

class TMainForm;

namespace cli {
class AnswerCounter;
class CommandRun;
}  // namespace cli

// The window's prompts, lent to a command for the length of one controller call.
class SwitchablePrompts : public Prompts {
public:
    explicit SwitchablePrompts(Prompts& own) : own_(own) {}
    void Divert(Prompts* to) { diverted_ = to; }

    void Information(const QString& title, const QString& text) override { Now().Information(title, text); }
    void Error(const QString& title, const QString& text) override { Now().Error(title, text); }
    Answer Warning(const QString& title, const QString& text) override { return Now().Warning(title, text); }
    bool Question(const QString& title, const QString& text) override { return Now().Question(title, text); }
    Answer ApplyDiscardCancel(const QString& title, const QString& text) override {
        return Now().ApplyDiscardCancel(title, text);
    }
    std::optional<QString> InputText(const QString& title, const QString& prompt, const QString& initial) override {
        return Now().InputText(title, prompt, initial);
    }
    std::optional<QString> SaveFileName(const QString& title, const QString& suggested,
                                        const QString& filter) override {
        return Now().SaveFileName(title, suggested, filter);
    }
    std::optional<QString> OpenFileName(const QString& title, const QString& filter) override {
        return Now().OpenFileName(title, filter);
    }

private:
    Prompts& Now() { return diverted_ ? *diverted_ : own_; }
    Prompts& own_;
    Prompts* diverted_ = nullptr;
};

// The window's parts as a command's context.
class WindowCommandContext : public cli::CommandContext {
public:
    WindowCommandContext(TMainForm& form, SwitchablePrompts& prompts);
    ~WindowCommandContext() override;

    HidController& Hid() override;
    WheelBaseLink& WheelBase() override;
    ShifterLink& Shifters() override;
    ProfileController& Profiles() override;
    cli::CommandPrompts& Prompts() override { return prompts_; }
    void WithCommandPrompts(const std::function<void()>& call) override;

    void StartDevices() override {}  // the window looks after them
    bool DevicesDiscovered() override;
    bool WheelBaseReady() override;
    int Answers(uint8_t requestId) override;

    std::optional<profiles::ProfileRecords> ShownRecords(QString* error) override;
    void ShowRecords(const profiles::ProfileRecords& records) override;
    int FilterLimit() override;
    bool HoldsUnappliedChanges() override;

    QString SettingsFile() override;
    QString LogsDir() override;

private:
    TMainForm& form_;
    SwitchablePrompts& switch_;
    cli::CommandPrompts prompts_;
    std::unique_ptr<cli::AnswerCounter> answers_;
    QElapsedTimer since_;
};

class RemoteCommands : public QObject {
    Q_OBJECT
public:
    // Commands waiting besides the one running; more are answered as busy.
    static constexpr int kMaxWaiting = 8;

    RemoteCommands(TMainForm& form, SwitchablePrompts& prompts, QObject* parent = nullptr);
    ~RemoteCommands() override;

    using Reply = std::function<void(const cli::WindowAnswer& answer)>;
    // Runs the command line of `request` in its turn and answers it through `reply`, always, within
    // its bound (cli::kCommandBoundMs plus the time it waited).
    void Run(const cli::WindowRequest& request, Reply reply);
    // The bound of one command (tests shorten it).
    void SetBound(int ms) { boundMs_ = ms; }
    bool Running() const { return running_ != nullptr; }

private:
    struct Job {
        cli::WindowRequest request;
        Reply reply;
    };
    void Next();
    void Finish(const cli::WindowAnswer& answer);

    TMainForm& form_;
    std::unique_ptr<WindowCommandContext> context_;
    std::deque<Job> waiting_;
    std::unique_ptr<cli::CommandRun> running_;
    Reply runningReply_;
    QString runningCommand_;
    bool runningJson_ = false;
    QTimer bound_;
    int boundMs_ = cli::kCommandBoundMs;
};

}  // namespace dravo
