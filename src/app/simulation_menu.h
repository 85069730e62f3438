#pragma once
// The simulated mode's own menu: plug and unplug the simulated devices; suspend and resume.
#include <QString>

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
// Adds a wheel base and a shifter to the bus and a "Simulation" menu to the window. The wheel
// base keeps its saved slots in `storeFile` across runs (none when empty).
SimulationMenu AddSimulationMenu(TMainForm& form, sim::SimulatedBus& bus, const QString& storeFile = {});
}  // namespace dravo
