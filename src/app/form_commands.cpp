// dravoctl's commands while the window runs: they come over the single-instance socket
// (app/single_instance.h) and run on the window's own links, profile controller and Base page.
#include "app/main_form.h"
#include "app/remote_commands.h"

namespace dravo {

void TMainForm::ConnectCommands() { remoteCommands_ = std::make_unique<RemoteCommands>(*this, *profilePrompts_); }

RemoteCommands& TMainForm::Commands() const { return *remoteCommands_; }

}  // namespace dravo
