/*
 * Sets up the simulated mode. It adds a wheel base and a shifter to the simulated bus, and a
 * "Simulation" menu to the window. Two actions plug and unplug those devices. Two more feed the
 * suspend and resume ids to the window's power handler, the same way a system announcement would.
 */
#include "app/simulation_menu.h"

#include <QAction>
#include <QMenu>

#include "app/main_form.h"
#include "simulated_bus.h"
#include "wheelbase_model.h"

namespace dravo {

SimulationMenu AddSimulationMenu(TMainForm& form, sim::SimulatedBus& bus, const QString& storeFile) {
    const sim::WheelBaseIds wheel = bus.addWheelBase();
    bus.wheelBase(wheel.command)->setStoreFile(storeFile);
    const QString shifter = bus.addShifter(0x7000);
    bus.setRate(50);

    QMenu* menu = form.ApplicationMenu()->addMenu(QStringLiteral("Simulation"));
    menu->setObjectName(QStringLiteral("mMenuSimulation"));
    // The form and the bus are captured by reference, so both must outlive the actions.
    auto toggle = [&form, menu, &bus](const char* name, const QString& device, const QString& what,
                                      const QKeySequence& key) {
        QAction* a = menu->addAction(QStringLiteral("Unplug ") + what);
        a->setObjectName(QLatin1String(name));
        a->setShortcut(key);
        a->setShortcutContext(Qt::ApplicationShortcut);
        // The action is also added to the form, so its application-wide shortcut works while the
        // menu is closed.
        form.addAction(a);
        QObject::connect(a, &QAction::triggered, &form, [a, &bus, device, what] {
            // The bus, not the label, decides the direction; the label is then set to the next
            // action.
            if (bus.isPlugged(device)) {
                bus.unplugDevice(device);
                a->setText(QStringLiteral("Plug in ") + what);
            } else {
                bus.plugDevice(device);
                a->setText(QStringLiteral("Unplug ") + what);
            }
        });
        return a;
    };
    SimulationMenu actions;
    actions.wheelBase = toggle("mMenuSimWheel", wheel.command, QStringLiteral("wheel base"),
                               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_W));
    actions.shifter = toggle("mMenuSimShifter", shifter, QStringLiteral("shifter"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    // Sleep and wake as the system announces them.
    menu->addSeparator();
    QAction* suspend = menu->addAction(QStringLiteral("Suspend"));
    suspend->setObjectName(QStringLiteral("mMenuSimSuspend"));
    // Ids 4 and 7 match LogindPowerEvents' suspending and resumed ids, which WMPOWERBROADCAST maps
    // to OnSuspend and OnResume.
    QObject::connect(suspend, &QAction::triggered, &form, [&form] { form.WMPOWERBROADCAST(4); });
    QAction* resume = menu->addAction(QStringLiteral("Resume"));
    resume->setObjectName(QStringLiteral("mMenuSimResume"));
    QObject::connect(resume, &QAction::triggered, &form, [&form] { form.WMPOWERBROADCAST(7); });
    return actions;
}

}  // namespace dravo
