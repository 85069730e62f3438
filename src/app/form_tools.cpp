// The main window's glue for its tool windows: the serial port monitor.
#include "app/app_menu.h"
#include "app/main_form.h"
#include "tools/serial_port_form.h"

namespace dravo {

void TMainForm::CreateTools() {
    // Made once at start; it keeps its port and text while hidden.
    FormComPort = new TFormComPort(prompts_, this);
    menu_->mnuSerialPortDlg->setEnabled(true);
    connect(menu_->mnuSerialPortDlg, &QAction::triggered, this, &TMainForm::mnuSerialPortDlgClick);
}

void TMainForm::mnuSerialPortDlgClick() {
    FormComPort->show();
    FormComPort->raise();
    FormComPort->activateWindow();
}

}  // namespace dravo
