#pragma once
// The simulated mode's own menu: plug and unplug the simulated devices; suspend and resume.
class QAction;

namespace dravo {
class TMainForm;
namespace sim {
class SimulatedBus;
}
struct SimulationMenu {
    QAction* wheelBase = nullptr;  // unplugs and plugs in the wheel base
    QAction* shifter = nullptr;
};
// Adds a wheel base and a shifter to the bus and a "Simulation" menu to the window.
SimulationMenu AddSimulationMenu(TMainForm& form, sim::SimulatedBus& bus);
}  // namespace dravo
