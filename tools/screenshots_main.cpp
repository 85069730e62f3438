// dravo-screenshots: pictures of the wheel base and shifter pages for the documentation. Runs the main
// window on the simulated devices (in a temporary settings and logs folder, so the user's own
// settings are never touched), shows each page in each skin while the simulated wheel moves,
// and saves the window's picture as <folder>/<page>-<skin>.png, then the connection check's window
// as <folder>/connection-check.png.
//
//   dravo-screenshots [folder]   (default docs/screenshots; run it on a display, e.g. Xvfb)
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPixmap>
#include <QTabWidget>
#include <QTemporaryDir>
#include <cstdio>

#include "app/main_form.h"
#include "shifter/shifter_controller.h"
#include "app/simulation_menu.h"
#include "simulated_bus.h"
#include "common/ui/rollout_panel.h"
#include "device/ui/connection_check_form.h"
#include "shifter/ui/shifter_page.h"
#include "wheelbase/ui/base_page.h"
#include "wheelbase/ui/debug_page.h"
#include "wheelbase/ui/hardware_page.h"
#include "wheelbase/ui/monitor_page.h"

namespace {

void Pump(int ms) {
    QDeadlineTimer deadline(ms);
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (!deadline.hasExpired());
}

}  // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("DravoWheelConfig"));
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots");
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "cannot make the folder %s\n", qPrintable(folder));
        return 1;
    }
    QTemporaryDir work;
    if (!work.isValid()) {
        std::fputs("no temporary folder\n", stderr);
        return 1;
    }
    // The wheel animation on, as a user who wants to see the wheel would have it.
    {
        QFile ini(work.filePath(QStringLiteral("DravoWheelConfig.ini")));
        if (ini.open(QIODevice::WriteOnly)) ini.write("[General]\nAnimatedWheel=1\n");
    }
    dravo::MainFormOptions options;
    options.settingsFile = work.filePath(QStringLiteral("DravoWheelConfig.ini"));
    options.logsDir = work.filePath(QStringLiteral("logs"));
    options.showLogWindow = false;
    options.updates.checkAtStart = false;  // never the update server
    auto owned = std::make_unique<dravo::sim::SimulatedBus>();
    dravo::sim::SimulatedBus& bus = *owned;
    dravo::TMainForm form(std::move(owned), options);
    dravo::AddSimulationMenu(form, bus);  // the simulated wheel base and shifter, as --simulate has them
    form.resize(1100, 760);
    form.show();
    Pump(2500);  // the devices arrive, the profile is read and applied
    if (!form.WheelBase().Connected()) {
        std::fputs("the simulated wheel base did not connect\n", stderr);
        return 1;
    }
    form.mMenuWindowDebugClick();  // the Debug page is hidden until asked for
    form.mMenuWindowMonitorClick();  // so is the Monitor page
    // The simulated shifter chosen, its position stream on, as a user watching the grid has it.
    dravo::TShifterPage* shifter = form.ShifterPage();
    form.PageControl()->setCurrentWidget(shifter);
    shifter->ShifterSelector->setCurrentIndex(1);
    form.ShifterControl().Choose(1);
    Pump(1500);

    struct Page {
        const char* name;
        QWidget* widget;
    };
    const Page pages[] = {{"base", form.BasePage()}, {"hardware", form.HardwarePage()}, {"debug", form.DebugPage()},
                          {"monitor", form.MonitorPage()}, {"shifter", form.ShifterPage()}};
    const char* skins[] = {"dark", "light"};
    int saved = 0;
    for (int skin = 0; skin < 2; ++skin) {
        form.ApplyTheme(skin, false);
        for (const Page& page : pages) {
            form.PageControl()->setCurrentWidget(page.widget);
            if (page.widget == shifter) {  // showing the page reads it again; the stream is asked anew
                Pump(300);
                shifter->SetReportEntry(1);
                form.ShifterControl().ReportChosen(1);
            }
            // The page reads its values; the wheel and the telemetry move. The Monitor page shows
            // a whole window of plots drawn while it is on screen.
            Pump(page.widget == form.MonitorPage() ? 10500 : 1500);
            const QString path = QStringLiteral("%1/%2-%3.png").arg(folder, QLatin1String(page.name), QLatin1String(skins[skin]));
            if (!form.grab().save(path)) {
                std::fprintf(stderr, "cannot save %s\n", qPrintable(path));
                return 1;
            }
            std::printf("saved %s\n", qPrintable(path));
            ++saved;
        }
    }
    // The Base page with its game effects rolled out.
    form.ApplyTheme(0, false);
    form.PageControl()->setCurrentWidget(form.BasePage());
    form.BasePage()->gameEffectPanel->SetExpanded(true);
    Pump(500);
    const QString path = folder + QStringLiteral("/base-effects-dark.png");
    if (!form.grab().save(path)) return 1;
    std::printf("saved %s\n", qPrintable(path));
    // The connection check's window over the simulated devices.
    form.mMenuConnectionCheckClick();
    Pump(500);
    const QString checkPath = folder + QStringLiteral("/connection-check.png");
    if (!form.ConnectionCheckForm()->grab().save(checkPath)) return 1;
    std::printf("saved %s\n", qPrintable(checkPath));
    return saved == 10 ? 0 : 1;
}
