#pragma once
// The simulated mode's own menu: plug and unplug the simulated devices.
namespace dravo {
class TMainForm;
namespace sim {
class SimulatedBus;
}
// Adds a wheel base and a shifter to the bus and a "Simulation" menu to the window.
void AddSimulationMenu(TMainForm& form, sim::SimulatedBus& bus);
}  // namespace dravo
