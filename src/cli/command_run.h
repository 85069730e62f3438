#pragma once
// One dravoctl command run on a command context: the checks of its arguments, the waits for the
// devices (each bounded), the same controller calls the window's buttons make, and the result
// for a person and for a program. It never waits inside a handler: each step starts what it
// needs and the run goes on from the event loop once the step's condition holds or its bound has
// passed, so it runs as well in a command line's event loop as in a running window's.
// The commands that look at what is connected (status, check) are in command_status.cpp.
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "device/hid_controller.h"
#include "profiles/custom_profiles.h"

namespace dravo::cli {

class CommandContext;

// The exit codes: documented in dravoctl --help and the README.
enum ExitCode : int {
    kExitOk = 0,
    kExitFailed = 1,    // a file could not be read or written, or a profile's files are damaged
    kExitUsage = 2,     // bad usage or a bad value: the message names the field and what it takes
    kExitNoDevice = 3,  // no (usable) device: "dravoctl check" says why
    kExitNoAnswer = 4,  // the device did not answer in time or refused a command
    kExitWindowChanges = 5,  // the window's Base page holds changes not applied: the user decides about them
};

struct Request {
    QString command;
    QStringList args;
};

struct Result {
    int exitCode = kExitOk;
    QString text;      // for a person, on standard output
    QJsonObject json;  // the same for a program (--json), without "ok" and "exitCode"
    QString error;     // when it failed: why, in plain words
};

struct RunOptions {
    int answerTimeoutMs = 5000;     // a device's answers to one step
    int discoveryTimeoutMs = 3000;  // the devices present to be reported
    QString programName = QStringLiteral("dravoctl");
    // Runs once the wheel base is ready, before the command's own step (tests inject faults).
    std::function<void(CommandContext&)> afterConnect;
    // False where the shifters belong to a window: status does not choose each one to ask it.
    bool mayChooseShifters = true;
    // Where relative file names start (empty: the current folder).
    QString workingDir;
};

// The commands, for the help text and the checks.
QStringList CommandNames();

class CommandRun : public QObject {
    Q_OBJECT
public:
    CommandRun(CommandContext& context, Request request, RunOptions options, QObject* parent = nullptr);
    ~CommandRun() override;

    // Checks the arguments and starts; Done comes from the event loop or, for a bad argument or a
    // command that needs no device, before Start returns.
    void Start();
    bool Finished() const { return finished_; }
    const Result& Outcome() const { return result_; }

signals:
    void Done();

private:
    // --- Steps ---------------------------------------------------------------------------
    // Runs `then` once `condition` holds (checked after every device event and every few
    // milliseconds), or `timedOut` once `timeoutMs` has passed.
    void Await(std::function<bool()> condition, int timeoutMs, std::function<void()> then,
               std::function<void()> timedOut);
    void Check();
    void ScheduleCheck();
    // The devices are looked for, the wheel base found and its records read; then `next`.
    void WithWheelBase(std::function<void()> next);
    // Every write queued so far has ended; then `next`.
    void AfterWrites(std::function<void()> next);
    // A profile save sent with `written`: done once the wheel base took it and answered it (more
    // answers than `saves`), or without an answer once its slot reads back as written.
    void AfterSave(int saves, const profiles::ProfileRecords& written, std::function<void()> done);
    void Succeed(const QString& text, QJsonObject json = {});
    void Fail(int exitCode, const QString& error);
    void NoAnswer(const QString& what);
    // A wheel base's command interface is plugged in but cannot be written to.
    bool WheelBaseBlocked();
    QString NoWheelBaseText();

    // --- Commands --------------------------------------------------------------------------
    void Status();
    void StatusWheelBase();
    // Asks the shifters in `pending` one by one for their firmware (only where the shifters are
    // the command line's own), then reports.
    void StatusShifters(QList<HidDeviceRef> pending);
    void StatusDone();
    void Profiles();
    void Load();
    void Range();
    void Get();
    void Set(const QStringList& assignments);
    void Save();
    void Export();
    void Import();
    void Centre();
    void RunCheck();
    void CheckReport();

    // A profile by number (1-4, the device profiles) or by name; the error names the choices.
    std::optional<int> ResolveProfile(const QString& text, QString* error);
    QJsonObject ProfileJson(int index);
    QString ProfileText(int index);

    CommandContext& ctx_;
    Request request_;
    RunOptions options_;
    Result result_;
    bool finished_ = false;
    QString deviceError_;      // a command the wheel base (or the chosen shifter) refused
    QString profileError_;     // what the profile controller reported as an error
    bool reportOnly_ = false;  // the check: a refusal is a fact of its report, not a failure

    struct Wait {
        std::function<bool()> condition;
        std::function<void()> then;
        std::function<void()> timedOut;
    };
    std::optional<Wait> wait_;
    QTimer deadline_;
    QTimer poll_;
    bool checkQueued_ = false;
    int shifterAnswers_ = 0;  // firmware answers of the chosen shifter
    // What status has found so far.
    QJsonObject statusWheelBase_;
    QJsonArray statusShifters_;
    QStringList statusLines_;
    bool statusUnanswered_ = false;
    // A saved slot as read back.
    profiles::ProfileRecords readBack_;
    bool readWheel_ = false;
    bool readEffects_ = false;
};

}  // namespace dravo::cli
