// The main window's glue for its tool windows: the serial port monitor.
#include "app/app_menu.h"
#include "app/main_form.h"
#include "tools/serial_port_form.h"

namespace dravo {

TFormComPort* TMainForm::SerialMonitor() {
    // Made when first opened; it keeps its port and text while hidden.
    if (!FormComPort) FormComPort = new TFormComPort(prompts_, this);
    return FormComPort;
}

void TMainForm::mnuSerialPortDlgClick() {
    SerialMonitor()->show();
    FormComPort->raise();
    FormComPort->activateWindow();
}

}  // namespace dravo
