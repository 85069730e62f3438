// The main window's place in the system tray: the icon follows the wheel base and the profile
// list, its menu picks a profile, shows the window or quits. With "Close to tray" the close box
// hides the window there; "Start minimised" (or --minimised) starts with it there.
#include <QApplication>
#include <QEvent>
#include <QSystemTrayIcon>
#include <functional>
#include <utility>

#include "app/main_form.h"
#include "app/tray_icon.h"
#include "log/ui/log_window.h"
#include "profiles/profile_controller.h"
#include "settings/oskel_config.h"
#include "settings/tray_settings.h"
#include "wheelbase/ui/base_page.h"

namespace dravo {

namespace {
QString TrayKey(const char* name) { return QLatin1String(name); }
const QString kTraySection = QLatin1String(tray_settings::kSection);
// How long a start in the tray waits for the desktop's tray to come up (it may start after the
// program at log-in), and how often it looks.
constexpr int kTrayWaitInterval = 500;
constexpr int kTrayWaitTicks = 20;

// The application's own quit (the session manager's at the end of the session) closes the
// window as Quit does, and the program ends once it has closed, as always. Qt alone asks only the
// windows that have been on the screen, and one in the tray would hide again and keep the
// program running.
class QuitWatch : public QObject {
public:
    QuitWatch(std::function<void()> quit, QObject* parent) : QObject(parent), quit_(std::move(quit)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != qApp || event->type() != QEvent::Quit) return false;
        quit_();
        return true;
    }

private:
    std::function<void()> quit_;
};
}  // namespace

bool TMainForm::TrayAvailable() const {
    return options_.trayAvailable ? options_.trayAvailable() : QSystemTrayIcon::isSystemTrayAvailable();
}

bool TMainForm::TrayInUse() {
    // A tray can come after the program (a panel that starts late or restarts): asked each time.
    if (!tray_ || !TrayAvailable()) return false;
    tray_->SetInTray(true);
    return true;
}

void TMainForm::CreateTray() {
    if (tray_) return;
    tray_ = new TTrayIcon(this);
    tray_->ShowConnection(devices_->WheelBase().Connected());
    tray_->ShowList(devices_->Profiles().Names(), devices_->Profiles().Selected());
    connect(&devices_->WheelBase(), &WheelBaseLink::ConnectionChanged, tray_, &TTrayIcon::ShowConnection);
    connect(&devices_->Profiles(), &ProfileController::ListChanged, tray_, &TTrayIcon::ShowList);
    connect(&devices_->Profiles(), &ProfileController::SelectionShown, tray_, &TTrayIcon::ShowSelection);
    // A pick in the tray is a pick in the window's list: the selection moves, then the controller
    // picks, asking first about changes on the Base page that were not applied.
    connect(tray_, &TTrayIcon::ProfilePicked, this, [this](int index) {
        if (Closing) return;
        devices_->Profiles().Select(index);
        devices_->Profiles().Pick(index);
    });
    connect(tray_, &TTrayIcon::ShowWindowClicked, this, &TMainForm::ShowWindow);
    connect(tray_, &TTrayIcon::QuitClicked, this, &TMainForm::Quit);
    qApp->installEventFilter(new QuitWatch([this] { Quit(); }, tray_));
    // The icon goes with the window, not later with the program.
    connect(this, &TMainForm::Closed, tray_, [this] { tray_->SetInTray(false); });
}

void TMainForm::ShowAtStart(bool minimised) {
    if (!minimised && !config_->ReadBool(kTraySection, TrayKey(tray_settings::kStartMinimised), false)) {
        show();
        return;
    }
    if (TrayAvailable()) {
        // Hidden: the start-up steps (device scan, update check) run without a showing.
        CreateTray();
        tray_->SetInTray(true);
        StartUp();
        return;
    }
    // No tray: minimised, so the window is always one click away. A tray that comes up in the
    // moments after (the session is still starting) takes the window then.
    showMinimized();
    trayWaitTicks_ = kTrayWaitTicks;
    trayWait_.setInterval(kTrayWaitInterval);
    connect(&trayWait_, &QTimer::timeout, this, [this] {
        if (Closing || --trayWaitTicks_ < 0 || !isMinimized() || !isVisible()) {
            trayWait_.stop();
            return;
        }
        if (!TrayInUse()) return;
        trayWait_.stop();
        HideToTray(false);
    });
    trayWait_.start();
}

void TMainForm::HideToTray(bool tell) {
    logWindowPending_ = logWindowPending_ || (logWindow_ && logWindow_->isVisible());
    if (logWindow_) logWindow_->hide();
    hide();
    if (!tell || config_->ReadBool(kTraySection, TrayKey(tray_settings::kTrayNoticeShown), false)) return;
    const QString text = QStringLiteral(
        "DravoWheelConfig keeps running in the system tray. Click its icon to show the window again; "
        "Quit in the icon's menu ends the program.");
    SetSysLog(kLogInfo, text, true);
    // A tray that shows no messages: a notice of the window's own, which holds one short line.
    if (!tray_->ShowMessage(QStringLiteral("DravoWheelConfig"), text))
        Notify(QStringLiteral("Still running in the tray"), 8000, false);
    Guard([&] { config_->WriteBool(kTraySection, TrayKey(tray_settings::kTrayNoticeShown), true); });
}

bool TMainForm::CloseHidesToTray() {
    return !Closing && !closed_ && config_->ReadBool(kTraySection, TrayKey(tray_settings::kCloseToTray), false) &&
           TrayInUse();
}

void TMainForm::ShowWindow() {
    if (closed_) return;
    if (isMinimized()) showNormal();
    else show();
    raise();
    activateWindow();
    ShowPendingLogWindow();
}

void TMainForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Restored from minimised by the desktop (the task bar) as well as by ShowWindow.
    if (event->type() == QEvent::WindowStateChange && isVisible() && !isMinimized()) ShowPendingLogWindow();
}

void TMainForm::ShowPendingLogWindow() {
    if (!logWindowPending_ || Closing) return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!std::exchange(logWindowPending_, false) || Closing) return;
            if (isVisible() && !isMinimized()) ShowLogWindow();
            else logWindowPending_ = true;
        },
        Qt::QueuedConnection);
}

void TMainForm::Quit() {
    if (closed_) return;
    // The question about changes not yet applied comes over the page that holds them.
    if (!Closing && isHidden() && TabBase->HasUnappliedChanges()) ShowWindow();
    quitting_ = true;
    close();
    quitting_ = false;
}

}  // namespace dravo
