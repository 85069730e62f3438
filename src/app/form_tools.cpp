// The main window's glue for its tool windows: the serial port monitor; the donation button.
#include <QDesktopServices>
#include <QUrl>

#include "app/app_menu.h"
#include "app/main_form.h"
#include "tools/about_form.h"
#include "tools/serial_port_form.h"

namespace dravo {

void TMainForm::donateMeClick() {
    const QUrl page(QString::fromLatin1(kDonationAddress));
    const bool opened = options_.updates.openUrl ? options_.updates.openUrl(page) : QDesktopServices::openUrl(page);
    if (!opened)
        SetSysLog(kLogWarning, QStringLiteral("Cannot open the donation page ") + page.toDisplayString(), true);
}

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
