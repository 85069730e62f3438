/*
 * Runs one dravoctl invocation: parses the arguments and answers help, version and usage errors at
 * once. Otherwise it first offers the whole argument list and the working folder to a running
 * window over a local socket (AskWindow) and prints that window's answer. A window that is not
 * there, or that refuses before accepting, lets the command run here instead: it builds its own
 * DeviceSession and drives a CommandRun in a local event loop. A socket owned by another user, or
 * a window that accepted but did not answer, ends the command without running it here. All output
 * goes through Print, which also returns the exit code.
 */
#include "cli/dravoctl.h"

#include <QDir>
#include <QEventLoop>
#include <QLocalSocket>
#include <QTimer>

#include "cli/command_line.h"
#include "common/app_paths.h"
#include "log/log_level.h"
#include "profiles/profile_name.h"
#include "wheelbase_model.h"

namespace dravo::cli {

namespace {

const QString kProgram = QStringLiteral("dravoctl");
// The window program, whose settings and profiles the command line shares.
const QString kWindowProgram = QStringLiteral("DravoWheelConfig");
// A window that listens accepts at once; nobody listening is known at once too.
constexpr int kConnectBoundMs = 2000;

// Any level other than error, warning or info prints as debug.
QString LevelName(int level) {
    switch (level) {
        case kLogError:
            return QStringLiteral("error");
        case kLogWarning:
            return QStringLiteral("warning");
        case kLogInfo:
            return QStringLiteral("info");
        default:
            return QStringLiteral("debug");
    }
}

// Each stream is flushed right after it is written, so nothing is lost if the process ends at
// once. The exit code is returned so callers can write return Print(...).
int Print(const Printed& printed, int exitCode, QTextStream& out, QTextStream& err) {
    out << printed.out;
    out.flush();
    err << printed.err;
    err.flush();
    return exitCode;
}

}  // namespace

// Runs its own event loop until finish is called. Two bounds apply: kConnectBoundMs until the
// window accepts, then boundMs for the answer. NoWindow means the caller runs the command locally.
WindowReply AskWindow(const QString& socketPath, const WindowRequest& request, int boundMs) {
    WindowReply reply;
    QLocalSocket socket;
    QEventLoop loop;
    QTimer bound;
    bound.setSingleShot(true);
    QByteArray buffer;
    bool accepted = false;
    bool done = false;
    const auto finish = [&](WindowReply::State state, const QString& error = {}) {
        // Only the first outcome counts; signals that come later, including those caused by abort,
        // are ignored.
        if (done) return;
        done = true;
        reply.state = state;
        reply.error = error;
        loop.quit();
    };
    QObject::connect(&socket, &QLocalSocket::connected, &loop, [&] {
        // The arguments and the working folder go to this user's window only, and only its
        // answer is taken.
        if (!PeerIsSameUser(socket.socketDescriptor())) {
            finish(WindowReply::State::NotOurs);
            return;
        }
        socket.write(EncodeRequest(request));
    });
    QObject::connect(&socket, &QLocalSocket::readyRead, &loop, [&] {
        buffer += socket.readAll();
        // Input is read in newline-ended lines: the first must be the acceptance, the next the
        // answer.
        while (!done) {
            const qsizetype end = buffer.indexOf('\n');
            if (end < 0) {
                // A buffer with no newline that grows past kMaxAnswerBytes is given up on, which
                // bounds memory.
                if (buffer.size() > kMaxAnswerBytes) finish(WindowReply::State::Failed, QStringLiteral("too long"));
                return;
            }
            const QByteArray line = buffer.left(end);
            buffer.remove(0, end + 1);
            if (!accepted) {
                // A first line that is not an acceptance counts as no window, so the command runs
                // here.
                if (!IsAccepted(line)) return finish(WindowReply::State::NoWindow);
                accepted = true;
                // Acceptance restarts the single-shot timer with boundMs, replacing the connect
                // bound.
                bound.start(boundMs);
                continue;
            }
            const std::optional<WindowAnswer> answer = DecodeAnswer(line);
            if (!answer) return finish(WindowReply::State::Failed, QStringLiteral("an answer it could not read"));
            reply.answer = *answer;
            return finish(WindowReply::State::Answered);
        }
    });
    // Hung up before it took the request: an older window that only comes to the front, or one
    // that is closing. After it took the request, the command was lost with it.
    QObject::connect(&socket, &QLocalSocket::disconnected, &loop, [&] {
        // A hang-up after acceptance is a failure; before acceptance it counts as no window.
        if (accepted)
            finish(WindowReply::State::Failed, QStringLiteral("it closed before it answered"));
        else
            finish(WindowReply::State::NoWindow);
    });
    QObject::connect(&socket, &QLocalSocket::errorOccurred, &loop, [&](QLocalSocket::LocalSocketError error) {
        // PeerClosedError is left to the disconnected handler, so it is not reported twice.
        if (error == QLocalSocket::PeerClosedError) return;  // the disconnection says it
        if (accepted)
            finish(WindowReply::State::Failed, socket.errorString());
        else
            finish(WindowReply::State::NoWindow);
    });
    // Before acceptance the timeout means no window. After it, the message shows seconds with at
    // most 3 significant digits: 2500 ms gives "2.5 s".
    QObject::connect(&bound, &QTimer::timeout, &loop, [&] {
        if (accepted)
            finish(WindowReply::State::Failed,
                   QStringLiteral("no answer within %1 s").arg(boundMs / 1000.0, 0, 'g', 3));
        else
            finish(WindowReply::State::NoWindow);
    });
    // The bound starts before connecting, so a connection that never resolves still ends.
    // connectToServer may finish synchronously, hence the done check before exec.
    bound.start(kConnectBoundMs);
    socket.connectToServer(socketPath);
    if (!done) loop.exec();
    socket.abort();
    return reply;
}

int RunDravoctl(const QStringList& arguments, const Environment& environment, QTextStream& out, QTextStream& err) {
    const CommandLine line = ParseCommandLine(arguments);
    // The usage error is rendered as text or JSON, as --json asked, and exits with 2.
    if (!line.error.isEmpty()) return Print(Render(UsageResult(line.error), {}, line.json), kExitUsage, out, err);
    if (line.help) return Print({HelpText(), {}}, kExitOk, out, err);
    if (line.version) return Print({VersionText(), {}}, kExitOk, out, err);

    // While the window runs, the command goes through it: its devices, its page, its profiles.
    // Devices named on the command line are always this program's own.
    QString windowSocket = environment.windowSocket.value_or(QString());
    // Only when neither simulation nor a device socket is named; those devices always belong to
    // this program.
    const bool askWindow = !line.simulate && line.socketPath.isEmpty();
    if (askWindow && !environment.windowSocket) {
        // No folder of the user's own: no window can listen safely either.
        const InstanceFolderInfo folder = InstanceFolder();
        if (folder.path.isEmpty()) err << kProgram << ": " << folder.error << " The command runs here.\n";
        windowSocket = InstanceSocketPath();
    }
    // With no socket path the window is never asked.
    if (askWindow && !windowSocket.isEmpty()) {
        const WindowReply reply = AskWindow(windowSocket, {arguments, QDir::currentPath()}, environment.windowBoundMs);
        if (reply.state == WindowReply::State::NotOurs) {
            Result refused;
            refused.exitCode = kExitFailed;
            refused.error = QStringLiteral(
                                "The socket \"%1\" belongs to another user, not to your window; nothing "
                                "was sent to it and nothing was done.")
                                .arg(windowSocket);
            return Print(Render(refused, line.request.command, line.json), refused.exitCode, out, err);
        }
        // The window's own output and exit code pass through unchanged.
        if (reply.state == WindowReply::State::Answered)
            return Print({reply.answer.out, reply.answer.err}, reply.answer.exitCode, out, err);
        // The window took the command, so it is not run again here: the result is kExitNoAnswer.
        if (reply.state == WindowReply::State::Failed) {
            Result failed;
            failed.exitCode = kExitNoAnswer;
            failed.error =
                QStringLiteral("The running window took the command but did not answer it (%1).").arg(reply.error);
            return Print(Render(failed, line.request.command, line.json), failed.exitCode, out, err);
        }
    }

    RunOptions run = environment.run;
    // One --timeout value sets both the answer bound and the discovery bound.
    if (line.timeoutMs) run.answerTimeoutMs = run.discoveryTimeoutMs = *line.timeoutMs;
    run.workingDir = QDir::currentPath();
    DeviceChoice choice;
    choice.simulate = line.simulate;
    choice.socketPath = line.socketPath;
    SessionOptions session;
    // Each path defaults to the window program's, so both share settings, profiles and logs unless
    // the environment names others.
    session.settingsFile =
        environment.settingsFile.isEmpty() ? AppPaths::settingsFile(kWindowProgram) : environment.settingsFile;
    session.profilesDir = environment.profilesDir.isEmpty() ? AppPaths::profilesDir() : environment.profilesDir;
    session.logsDir = environment.logsDir.isEmpty() ? AppPaths::logsDir() : environment.logsDir;
    session.timing = environment.timing;
    // The same flash as the window's simulated wheel base.
    if (choice.simulate) choice.simulatedStore = sim::WheelBaseStoreFile(session.profilesDir);

    // The backend comes from environment.makeDevices, so the caller decides how devices are built.
    DeviceSession devices(environment.makeDevices(choice), session);
    if (line.verbose) {
        QObject::connect(&devices, &DeviceSession::Log, [&err](int level, const QString& text) {
            // A line may carry a profile's name: nothing in it reaches the terminal raw.
            err << kProgram << ": [" << LevelName(level) << "] " << profiles::PrintableText(text) << '\n';
            err.flush();
        });
    }
    CommandRun command(devices, line.request, run);
    QEventLoop loop;
    QObject::connect(&command, &CommandRun::Done, &loop, &QEventLoop::quit);
    command.Start();
    // Start can finish before it returns (usage errors, commands that need no device), so the loop
    // runs only while the command is unfinished; Done quits it.
    if (!command.Finished()) loop.exec();
    return Print(Render(command.Outcome(), line.request.command, line.json), command.Outcome().exitCode, out, err);
}

}  // namespace dravo::cli
