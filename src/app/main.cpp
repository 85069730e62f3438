// DravoWheelConfig: configuration utility for the Dravo wheel base and shifters.
#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QMenu>
#include <QMessageBox>
#include <cstdio>
#include <cstring>

#include "app/main_form.h"
#include "app/remote_commands.h"
#include "app/simulation_menu.h"
#include "app/single_instance.h"
#include "app/unix_signals.h"
#include "device/hid/hidapi_backend.h"
#include "device/hid/socket_backend.h"
#include "common/app_paths.h"
#include "settings/autostart.h"
#include "simulated_bus.h"
#include "wheelbase_model.h"
#include "tools/upgrade_handover.h"
#include "tools/version.h"

int main(int argc, char* argv[]) {
    // The updater: started by the program itself to replace its file once it has ended.
    if (argc > 1 && std::strcmp(argv[1], dravo::kUpgradeOption) == 0) {
        QCoreApplication updater(argc, argv);
        return dravo::RunUpgrade(updater.arguments().mid(2));
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("DravoWheelConfig"));
    QApplication::setApplicationVersion(dravo::GetFileVersion());
    // The desktop entry and the icon installed with the program (the desktop matches the windows
    // to the entry by this name).
    QApplication::setDesktopFileName(QStringLiteral("com.dravo_racing.DravoWheelConfig"));
    // The icon's pictures are the installed ones, built into the program: no icon theme is
    // searched at start-up, and the windows have their icon wherever the program runs from.
    // The pictures are in a static library: named by path only, they would not be linked in.
    Q_INIT_RESOURCE(resources);
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128})
        icon.addFile(QStringLiteral(":/icons/app-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Dravo wheel base and shifter configuration"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption simulate(QStringLiteral("simulate"),
                                      QStringLiteral("Use a simulated wheel base and shifter instead of USB devices."));
    const QCommandLineOption socket(QStringLiteral("device-socket"),
                                    QStringLiteral("Use the devices served by another program on this local socket."),
                                    QStringLiteral("PATH"));
    const QCommandLineOption noUpdateCheck(QStringLiteral("no-update-check"),
                                           QStringLiteral("Do not check for updates at start-up."));
    const QCommandLineOption minimised(
        QLatin1String(dravo::kStartMinimisedOption),
        QStringLiteral("Start with the window hidden in the system tray (minimised where the desktop has no tray)."));
    parser.addOption(simulate);
    parser.addOption(socket);
    parser.addOption(noUpdateCheck);
    parser.addOption(minimised);
    parser.process(app);  // unknown options end the program with a message
    if (parser.isSet(simulate) && parser.isSet(socket)) {
        std::fputs("DravoWheelConfig: --simulate and --device-socket exclude each other\n", stderr);
        return 2;
    }

    // Termination signals are taken from here on, before the single-instance socket exists: a
    // program that can be found can also be ended.
#ifdef Q_OS_UNIX
    dravo::UnixSignals termination;
#endif

    dravo::SingleInstance instance;
    if (!instance.acquire()) {
        if (instance.problem().isEmpty()) return 0;  // the running instance comes to the front
        std::fprintf(stderr, "DravoWheelConfig: %s\n", qPrintable(instance.problem()));
        QMessageBox::critical(nullptr, QStringLiteral("Dravo Configuration"), instance.problem());
        return 1;
    }

    std::unique_ptr<dravo::HidBackend> backend;
    dravo::sim::SimulatedBus* bus = nullptr;
    if (parser.isSet(simulate)) {
        auto sim = std::make_unique<dravo::sim::SimulatedBus>();
        bus = sim.get();
        backend = std::move(sim);
    } else if (parser.isSet(socket)) {
        backend = std::make_unique<dravo::SocketBackend>(parser.value(socket));
    } else {
        backend = std::make_unique<dravo::HidapiBackend>();
    }

    int rc = 0;
    {
        dravo::MainFormOptions options;
        options.updates.checkAtStart = !parser.isSet(noUpdateCheck);
        dravo::TMainForm form(std::move(backend), std::move(options));
        // The simulated wheel base keeps its saved slots between runs, as a real one does.
        if (bus) dravo::AddSimulationMenu(form, *bus, dravo::sim::WheelBaseStoreFile(dravo::AppPaths::profilesDir()));
        QObject::connect(&instance, &dravo::SingleInstance::raiseRequested, &form, &dravo::TMainForm::ShowWindow);
#ifdef Q_OS_UNIX
        form.WatchSystemEvents(&termination);
#else
        form.WatchSystemEvents();
#endif
        // dravoctl's commands run on this window's devices and pages while it runs.
        instance.setCommandHandler(
            [&form](const dravo::cli::WindowRequest& request, dravo::SingleInstance::Reply reply) {
                form.Commands().Run(request, std::move(reply));
            });
        dravo::EndProgramWhenClosed(form);
        form.ShowAtStart(parser.isSet(minimised));
        rc = app.exec();
        instance.setCommandHandler({});
    }
    return rc;
}
