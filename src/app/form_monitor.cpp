// The Monitor page wired to the wheel base link and the menu; its CSV export.
#include <QDir>
#include <QSaveFile>
#include <QTabWidget>

#include "app/app_menu.h"
#include "app/main_form.h"
#include "common/ui/prompts.h"
#include "wheelbase/ui/monitor_page.h"

namespace dravo {

TMonitorPage* TMainForm::MonitorPage() {
    if (!TabMonitor) {
        TabMonitor = new TMonitorPage(pages_);
        TabMonitor->hide();
        TabMonitor->SetTheme(activeTheme_);
        ConnectMonitor();
    }
    return TabMonitor;
}

void TMainForm::ConnectMonitor() {
    WheelBaseLink* link = &devices_->WheelBase();
    // Made when first opened; from then on every row goes to the recorder, shown or not, so that
    // the plots have the last seconds when the page is opened again; the page draws only while
    // it is on the screen.
    connect(link, &WheelBaseLink::EncoderReportReceived, TabMonitor, &TMonitorPage::ShowEncoderReport);
    connect(link, &WheelBaseLink::CalculatedDataReceived, TabMonitor, &TMonitorPage::ShowCalculatedData);
    connect(link, &WheelBaseLink::FFBReportReceived, TabMonitor, &TMonitorPage::ShowFFBReport);
    // What came before an unplug stays on the plots (and can be exported) until the wheel base is
    // back; then the plots start again, so that no line is drawn across the time it was away.
    connect(link, &WheelBaseLink::ConnectionChanged, TabMonitor, [this](bool connected) {
        if (connected) TabMonitor->Clear();
        TabMonitor->SetStale(!connected);
    });
    TabMonitor->SetStale(!link->Connected());
    // A page that wants no wheel base reports (the shifter's) stops the rows: the time until they
    // come again is a gap. PageChanged, connected before, has said which reports are wanted.
    connect(pages_, &QTabWidget::currentChanged, TabMonitor, [this] {
        if (!devices_->WheelBase().ReportsWanted()) TabMonitor->MarkGap();
    });
    connect(TabMonitor, &TMonitorPage::ExportClicked, this, &TMainForm::btnMonitorExportClick);
}

void TMainForm::mMenuWindowMonitorClick() {
    TogglePageTab(MonitorPage(), QStringLiteral("Monitor"), menu_->mMenuWindowMonitor, true);
}

void TMainForm::btnMonitorExportClick() {
    // What is shown at the click: later rows do not change the file.
    const QByteArray csv = TabMonitor->Csv();
    const QString title = QStringLiteral("Export CSV");
    const auto path = prompts_->SaveFileName(title, QDir::home().filePath(QStringLiteral("telemetry.csv")),
                                             QStringLiteral("CSV files (*.csv);;All files (*)"));
    if (!path) return;
    QSaveFile file(*path);
    if (!file.open(QIODevice::WriteOnly) || file.write(csv) != csv.size() || !file.commit()) {
        prompts_->Information(title, QStringLiteral("The plots could not be written to %1: %2")
                                         .arg(QDir::toNativeSeparators(*path), file.errorString()));
        return;
    }
    SetSysLog(kLogInfo, QStringLiteral("Plots exported to ") + QDir::toNativeSeparators(*path), true);
}

}  // namespace dravo
