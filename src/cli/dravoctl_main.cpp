// dravoctl: sets up the Dravo wheel base from a command line (see cli/dravoctl.h and --help).
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

#include "cli/dravoctl.h"

namespace {

QtMessageHandler g_qtHandler = nullptr;

// Qt's note that the session has no runtime folder (an SSH login, a cron job) says nothing to a
// user of a command line: the window's socket is then looked for where the window puts it anyway.
void QuietHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (type == QtWarningMsg && message.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set"))) return;
    if (g_qtHandler) g_qtHandler(type, context, message);
}

}  // namespace

int main(int argc, char* argv[]) {
    g_qtHandler = qInstallMessageHandler(QuietHandler);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dravoctl"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    return dravo::cli::RunDravoctl(QCoreApplication::arguments().mid(1), dravo::cli::Environment{}, out, err);
}
