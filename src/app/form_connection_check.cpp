// The main window's glue for the connection check and the support bundle.
#include <QCoreApplication>
#include <QDir>

#include "app/main_form.h"
#include "device/connection_check.h"
#include "device/shifter_link.h"
#include "device/ui/connection_check_form.h"
#include "log/app_logger.h"
#include "log/support_bundle.h"

namespace dravo {

QString TMainForm::ConnectionReportText() {
    // The lambda gathers the Info of every HID device the HID layer currently lists; System builds
    // the probe around it.
    ConnectionProbe probe = ConnectionProbe::System([this] {
        std::vector<HidDeviceInfo> out;
        for (const HidDeviceRef& d : devices_->Hid().Devices()) out.push_back(d->Info());
        return out;
    });
    // Both links' firmware versions go into the probe that the check runs on.
    probe.wheelBaseFirmware = devices_->WheelBase().FirmwareVersion();
    probe.shifterFirmware = devices_->Shifters().FirmwareVersion();
    const ConnectionReport report = ConnectionCheck(probe).Run();

    // Level 1 when all is fine, 2 otherwise, with the count from report.problems.size(): three
    // problems give "Connection check: 3 problem(s) found"; true also puts the line in the log
    // window.
    SetSysLog(report.AllFine() ? 1 : 2,
              report.AllFine() ? QStringLiteral("Connection check: all fine")
                               : QStringLiteral("Connection check: %1 problem(s) found").arg(report.problems.size()),
              true);
    // The text starts with a header naming the program, settings file and logs folder, then the
    // report itself.
    return ConnectionReportHeader(QStringLiteral("DravoWheelConfig"), SettingsFilePath(), LogsDir()) + report.Text();
}

void TMainForm::mMenuConnectionCheckClick() {
    // The dialog is made on the first click and kept; later clicks reuse it.
    if (!FormConnectionCheck) {
        FormConnectionCheck = new TFormConnectionCheck(
            prompts_,
            [this](const QString& path, const QString& report) {
                logger_->flush();  // every line logged so far is in the files
                SupportBundleInput in;
                in.report = report;
                in.settingsFile = SettingsFilePath();
                in.logsDir = LogsDir();
                // The result goes back to the dialog after success or the error has been logged.
                const SupportBundleResult result = WriteSupportBundle(path, in);
                if (result.ok)
                    SetSysLog(kLogInfo, QStringLiteral("Support bundle saved to ") + QDir::toNativeSeparators(path),
                              true);
                else
                    SetSysLog(kLogError, result.error, true);
                return result;
            },
            this);
    }
    // Every click runs the check again, and raise and activateWindow bring an already open dialog
    // to the front.
    FormConnectionCheck->ShowReport(ConnectionReportText());
    FormConnectionCheck->show();
    FormConnectionCheck->raise();
    FormConnectionCheck->activateWindow();
}

}  // namespace dravo
