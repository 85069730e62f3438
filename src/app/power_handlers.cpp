// Power and session events: sleep and wake stop and restart the device work; the end of the
// session (or a termination signal) closes the program the normal way.
#include <QApplication>
#include <QSessionManager>

#include "app/main_form.h"
#include "device/device_router.h"
#include "app/power_events.h"
#include "app/unix_signals.h"
#include "device/shifter_link.h"
#include "log/ui/click_trace.h"
#include "shifter/shifter_controller.h"
#include "tools/update_controller.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace dravo {

namespace {
struct PowerLine {
    int id;
    const char* text;
    enum { None, Suspend, Resume } action;
};

constexpr PowerLine kPowerLines[] = {
    {0, "Windows is asking for hibernate Mode", PowerLine::None},
    {1, "Windows is asking for standby Mode", PowerLine::None},
    {2, "Windows is denied to go to hibernate mode", PowerLine::None},
    {3, "Windows is denied to go to standby mode", PowerLine::None},
    {4, "Windows is going to hibernate", PowerLine::Suspend},
    {5, "Windows is going to standby", PowerLine::Suspend},
    {6, "Windows has resumed from critical hibernate mode", PowerLine::Resume},
    {7, "Windows has resumed from hibernate mode", PowerLine::Resume},
    {8, "Windows has resumed from standby mode", PowerLine::Resume},
    {18, "Windows has resumed to handle an automatic event", PowerLine::Resume},
};
}  // namespace

void TMainForm::WMPOWERBROADCAST(int id) {
    SetSysLog(kLogInfo, QStringLiteral("Received WMPOWERBROADCAST Id: ") + QString::number(id), true);
    for (const PowerLine& line : kPowerLines) {
        if (line.id != id) continue;
        SetSysLog(kLogInfo, QString::fromLatin1(line.text), true);
        if (line.action == PowerLine::Suspend) OnSuspend();
        else if (line.action == PowerLine::Resume) OnResume();
        return;
    }
    SetSysLog(kLogWarning, QStringLiteral("### !!! This event is not handled! !!! ### ID: ") + QString::number(id),
              true);
}

void TMainForm::OnSuspend() {
    SetSysLog(kLogInfo, QStringLiteral("Disconnecting from device."), true);
    Sleeping = true;
    devices_->Suspend();
    DevMon.stop();
}

void TMainForm::OnResume() {
    SetSysLog(kLogInfo, QStringLiteral("Re-connecting with device."), true);
    Sleeping = false;
    // Shown as disconnected until the enumeration below reports the wheel base again.
    devices_->Resume();
    SetSysLog(kLogInfo, QStringLiteral("OnResume Enumeration"), true);
    devices_->Hid().Enumerate();
    DevMon.start();
}

void TMainForm::WMQUERYENDSESSION() {
    // The session may always end; the window is closing from here on.
    FormCloseQuery();
}

void TMainForm::SessionEndRequested() {
    WMQUERYENDSESSION();
    // A session that really ends closes the window (the manager's quit, or a termination
    // signal) or terminates the program; one that goes on only lets the event loop run on.
    QTimer::singleShot(0, this, &TMainForm::SessionGoesOn);
}

void TMainForm::SessionGoesOn() {
    if (closed_ || !Closing) return;
    Closing = false;
    devices_->SetClosing(false);
    updateCtl_->SetClosing(false);
    shifterCtl_->SetClosing(false);
    if (clickTrace_) clickTrace_->setEnabled(true);
}

void TMainForm::WMENDSESSION() {
    FormCloseQuery();
    close();  // the shutdown steps: timers stop, the active profile is stored
    if (options_.terminate) options_.terminate();
    // exit(), not quit(): quit() asks every window to close first and gives up when one keeps
    // itself open (the log window hides instead), which left the program running after SIGTERM.
    else QMetaObject::invokeMethod(qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void TMainForm::WatchSystemEvents(UnixSignals* termination) {
#ifdef Q_OS_LINUX
    auto* power = new LogindPowerEvents(this);
    connect(power, &LogindPowerEvents::PowerEvent, this, &TMainForm::WMPOWERBROADCAST);
    if (!power->Start())
        SetSysLog(kLogInfo,
                  QStringLiteral("Power events are not available (") + power->Problem() +
                      QStringLiteral("): the devices are not released before the system sleeps."),
                  true);
#endif
#ifdef Q_OS_UNIX
    if (!termination) termination = new UnixSignals(this);
    connect(termination, &UnixSignals::Terminate, this, [this](int) { WMENDSESSION(); });
#endif
    // The session manager asks before the session ends; the answer is always yes. It asks the
    // same when the user may still cancel the logout, or when it only saves the session.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) { SessionEndRequested(); });
}

#ifdef Q_OS_WIN
bool TMainForm::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
    const MSG* msg = static_cast<const MSG*>(message);
    switch (msg->message) {
    case WM_POWERBROADCAST:
        WMPOWERBROADCAST(static_cast<int>(msg->wParam));
        return false;  // the answer stays the default: a suspend is never refused
    case WM_QUERYENDSESSION:
        WMQUERYENDSESSION();
        *result = TRUE;
        return true;
    case WM_ENDSESSION:
        WMENDSESSION();
        *result = 0;
        return true;
    default:
        return QMainWindow::nativeEvent(eventType, message, result);
    }
}
#endif

}  // namespace dravo
