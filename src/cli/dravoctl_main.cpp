// dravoctl: sets up the Dravo wheel base from a command line (see cli/dravoctl.h and --help).
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

#include "cli/dravoctl.h"

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("dravoctl"));
    QTextStream out(stdout);
    QTextStream err(stderr);
    return dravo::cli::RunDravoctl(QCoreApplication::arguments().mid(1), dravo::cli::Environment{}, out, err);
}
