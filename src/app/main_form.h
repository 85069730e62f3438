#pragma once
// The main window: owns the device side (core/device_set.h: the HID controller, the router, the
// two device links, the profile controller), the settings store, the log files, the pages and the
// window's timers, and wires them together. Its handlers are short
// glue, defined in the files of their subsystems (device/ui, wheelbase/ui, profiles/ui,
// shifter/ui, log/ui); the rules they apply live in the links and the pages.
#include <QColor>
#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "log/log_level.h"
#include "device/hid_controller.h"
#include "app/page_tag.h"
#include "core/device_set.h"
#include "device/wheelbase_link.h"
#include "shifter/gear_display.h"
#include "shifter/shifter_diagnose.h"
#include "shifter/shifter_records.h"
#include "shifter/shifter_test_counter.h"
#include "tools/update_check.h"

class QProgressDialog;
class QTabWidget;

namespace dravo {

namespace cli {
class CommandPrompts;
}  // namespace cli

class AppLogger;
class ClickTrace;
class InfoBanner;
class LiveApply;
class DeviceRouter;
class GameWatcher;
class ProfileController;
class RemoteCommands;
class ShifterController;
class SwitchablePrompts;
class WheelBaseController;
class UpdateController;
class Prompts;
class ShifterLink;
class TAppMenu;
class TBasePage;
class TDebugPage;
class TMonitorPage;
class TFormAbout;
class TFormLog;
class TFormComPort;
class TFormConnectionCheck;
class TFormSettings;
class TGameProfilesDialog;
class THardwarePage;
class TNotificationStack;
class TOskelConfig;
class TProfileGroup;
class TShifterPage;
class TStatusBar;
class TThreadFileLog;
class TTrayIcon;

// Where the main window keeps its files and what it talks through; tests point it at a temporary
// folder, short save timers and their own prompts.
struct MainFormOptions {
    QString settingsFile;  // empty: the program's settings file (AppPaths)
    QString logsDir;       // empty: the program's logs folder (AppPaths)
    QString profilesDir;   // empty: the program's custom profiles folder (AppPaths)
    bool showLogWindow = true;
    WheelBaseLink::Timing timing;
    Prompts* prompts = nullptr;  // not owned; none: the real message boxes
    std::function<void()> terminate;  // ends the program at the session's end; none: quit the application
    ShifterDiagnose::Timing diagnoseTiming;
    UpdateOptions updates;  // the update check's address, trust and hand-over
    std::function<bool()> trayAvailable;  // whether the desktop has a system tray; none: Qt's answer
    QString procRoot;       // empty: /proc (the processes the game profiles look at)
};

class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    TMainForm(std::unique_ptr<HidBackend> backend, MainFormOptions options = {}, QWidget* parent = nullptr);
    ~TMainForm() override;

    // --- System log and status line -------------------------------------------------------
    void SetAppStatus(int level, const QString& msg);
    void SetSysLog(int level, const QString& msg, bool ui);
    void SetSysLogSingleLine(int level, const QString& msg, QColor color, bool cont, bool ui);
    void Notify(const QString& msg, int timeout, bool isUpdate);

    // --- Device events and timers ---------------------------------------------------------
    void DevMonTimer();
    void AppCtlTimer();

    // --- Pages ------------------------------------------------------------------------------
    void TabBaseShow();
    void TabHardwareShow();
    // The settings file and the logs folder: the options' own, else the program's usual ones.
    QString SettingsFilePath() const;
    QString LogsDir() const;
    void btnReconnectWheelBaseClick();
    // Asks before the wheel is driven: only Yes sends the calibration.
    // --- Shifter page --------------------------------------------------------------------------
    ShifterController& ShifterControl() const { return *shifterCtl_; }
    void ShifterPosTimer();
    PageTag ActivePageTag() const { return activeTag_; }
    void ShowLogWindow();
    void mMenuWindowLogClick();
    void mMenuWindowDebugClick();
    // The Monitor page (live plots) shows as a tab of its own, like the Debug page.
    void mMenuWindowMonitorClick();
    // "Export CSV..." of the Monitor page: what the plots show, to a file the user picks.
    void btnMonitorExportClick();
    void ShowHelp();
    void ApplyTheme(int active, bool store);
    // Preferences: shown modal to the window; each showing reads the general configuration.
    void mMenuPrefClick();
    // The windows and pages that are not on screen at start are made when first needed.
    TFormSettings* Preferences();
    // The serial port monitor: shown, not modal.
    void mnuSerialPortDlgClick();
    void donateMeClick();
    TFormComPort* SerialMonitor();

    // --- Power and session ---------------------------------------------------------------
    // One power event of the system (ids as the power broadcast numbers them: 4 suspending,
    // 7 resumed, ...): logged, and sleep or wake acted on.
    void WMPOWERBROADCAST(int id);
    void OnSuspend();
    void OnResume();
    // The session is about to end (always allowed) / ends: the program closes.
    void WMQUERYENDSESSION();
    void WMENDSESSION();
    // The session manager asks to end the session: the window is closing (WMQUERYENDSESSION)
    // until the event loop runs on without the session having ended; then SessionGoesOn().
    void SessionEndRequested();
    // The session did not end after all (the user cancelled the logout): devices, reports and
    // notices are handled again, as before the request. Nothing once the window has closed.
    void SessionGoesOn();
    // Listens to the system: sleep and wake, termination signals (from `termination` when given,
    // installed before the window was made, else from its own), the session manager.
    void WatchSystemEvents(class UnixSignals* termination = nullptr);

    // --- About and updates (app/form_updates.cpp) ---------------------------------------
    // Shows the about box (modal, without waiting for it).
    void mMenuAboutClick();
    TFormAbout* AboutBox();

    // --- Connection check (app/form_connection_check.cpp) ----------------------------
    // Runs the check and shows its report (not modal); the window is made on first use.
    void mMenuConnectionCheckClick();
    // Runs the check, logs its verdict and answers the report as the window shows it: a heading
    // (program, system, files) and the check's text.
    QString ConnectionReportText();
    TFormConnectionCheck* ConnectionCheckForm() const { return FormConnectionCheck; }
    UpdateController& UpdateRuns() const { return *updateCtl_; }
    TUpdater& Updates() const;

    // --- Profiles ---------------------------------------------------------------------------
    ProfileController& Profiles() const { return devices_->Profiles(); }

    // --- The system tray (app/form_tray.cpp) ----------------------------------------------
    // The first showing: hidden in the tray when `minimised` (the command line's --minimised)
    // or the "Start minimised" setting asks and the desktop has a tray, minimised when it has
    // none, else shown.
    void ShowAtStart(bool minimised);
    // Shows the window (from the tray, or minimised) and brings it to the front.
    void ShowWindow();
    // File > Exit and the tray's Quit: the window closes even with "Close to tray" on (asking
    // first about changes not yet applied, as the close box does).
    void Quit();
    // Whether the desktop has a system tray now (the options' answer, else Qt's).
    bool TrayAvailable() const;
    // The tray icon and its menu; made with the start-up steps.
    TTrayIcon* Tray() const { return tray_; }
    // --- Game profiles (app/form_games.cpp) ------------------------------------------------
    // Window > Game profiles...: the table of games and their profiles (modal, made on first use).
    void mMenuWindowGamesClick();
    TGameProfilesDialog* GamesDialog();
    GameWatcher& Games() const { return *games_; }

    // --- dravoctl (app/form_commands.cpp) ----------------------------------------------------
    // Runs the commands that come over the single-instance socket on this window's parts.
    RemoteCommands& Commands() const;

    // Flags of the window, for its own timers and handlers; set where the device set's are
    // (FormCloseQuery, SessionGoesOn, OnSuspend, OnResume), which pass them on to the router and
    // every link.
    bool Closing = false;
    bool Sleeping = false;

    HidController* HIDCtl() const { return &devices_->Hid(); }
    WheelBaseLink& WheelBase() const { return devices_->WheelBase(); }
    ShifterLink& Shifters() const { return devices_->Shifters(); }
    TOskelConfig& Config() const { return *config_; }
    AppLogger& Logger() const { return *logger_; }
    TStatusBar* StatusBar() const { return statusBar_; }
    TFormLog* LogWindow() const { return logWindow_; }
    QTabWidget* PageControl() const { return pages_; }
    TBasePage* BasePage() const { return TabBase; }
    // The Hardware and Shifter pages are made when first shown (or asked for).
    THardwarePage* HardwarePage();
    TShifterPage* ShifterPage();
    TDebugPage* DebugPage();
    TMonitorPage* MonitorPage();
    TProfileGroup* ProfileGroup() const;
    TAppMenu* Menu() const { return menu_; }
    // Extra menu entries (the simulated mode adds its plug/unplug items here).
    QMenu* ApplicationMenu() const;
    TNotificationStack* Notices() const { return FStack.get(); }

    // Timers of the window (the save timers belong to the wheel base link; the wheel picture's
    // hover timer and the steering buttons' repeat timers to the Base page).
    QTimer DevMon, AppCtl, ShifterPos, timerTips, timShifterReport;

signals:
    // The window was closed (its close box, File > Exit, Alt+F4): the program ends. Emitted
    // once the shutdown steps have run.
    void Closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
#ifdef Q_OS_WIN
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;
#endif

private:
    void FormCreate();
    void LoadConfigs();
    void FormShow();
    void FormCloseQuery();
    void FormClose();
    void FormDestroy();
    void CreatePages();
    void CreateMenu();
    void CreateTimers();
    void CreateUpdater();
    // The start-up steps that wait for the event loop (the log window, the start-up lines, the
    // first device scan), once: at the first showing, or at a start in the tray.
    void StartUp();
    void CreateTray();
    // Whether the tray takes the window: the desktop has one now and the icon is in it.
    bool TrayInUse();
    bool CloseHidesToTray();
    // Hides the window and the log window into the tray; `tell`: the first time ever, says that
    // the program keeps running there.
    void HideToTray(bool tell);
    // The log window that waits for the window to show (queued: the window settles first).
    void ShowPendingLogWindow();
    void ConnectLogOf(DeviceLink& link);
    void ConnectWheelBase();
    void ConnectHardwarePage();
    // The tabs of pages holding changes not yet applied are marked.
    void ShowUnappliedMarks();
    // Whether the Base page's changes go out as they are made (the option on and a wheel base
    // there): the page then marks only changes that cannot go.
    void ShowChangesSentAsMade();
    // Before something that would lose the pages' unapplied changes (`before`: "quitting",
    // "reconnecting"): asks Apply, Discard or Cancel; answers whether to go on. Discard puts
    // the wheel base's values back on the pages when `revert` is set.
    bool SettleUnapplied(const QString& before, bool revert);
    // Sends what the pages hold, as their Apply buttons do; answers whether it was sent.
    bool ApplyBasePage();
    bool ApplyHardwarePage();
    void ConnectShifterPage();
    // Puts a page made when first shown in place of the empty tab that held its place.
    void PutInTab(QWidget*& placeholder, QWidget* page, const QString& title);
    void ConnectMonitor();
    // Adds `page` as a tab titled `title` (made current when `makeCurrent`) or takes its tab
    // away, and checks the menu item to match.
    void TogglePageTab(QWidget* page, const QString& title, QAction* item, bool makeCurrent);
    // The wheel base's lamp in the status bar (and, with it, whether the pages' values are live).
    void ShowWheelBaseConnection(bool connected);
    void ConnectShifter();
    void ConnectProfiles();
    void ConnectCommands();
    void ConnectGames();
    void AppLogWrite(int level, const QString& msg);
    void PageChanged(int index);
    void AnimateBackground(const QColor& to);
    // Runs a settings write; a failure is reported in the log, never thrown out of a handler.
    void Guard(const std::function<void()>& action);
    void WindowLine(const QString& text);
    void WindowPiece(const QString& text, const QColor& color, bool continueLine);

    MainFormOptions options_;
    std::unique_ptr<Prompts> ownPrompts_;  // the real boxes, when the options name none
    Prompts* prompts_ = nullptr;
    std::unique_ptr<TOskelConfig> config_;
    std::unique_ptr<AppLogger> logger_;
    // The profile controller's prompts: the window's own, lent to a dravoctl command for a call.
    std::unique_ptr<SwitchablePrompts> profilePrompts_;
    // The HID controller, the router, the links and the profile controller (core/device_set.h).
    std::unique_ptr<DeviceSet> devices_;
    std::unique_ptr<RemoteCommands> remoteCommands_;
    // The game profiles: their picks answer no question (a game's start never asks).
    std::unique_ptr<cli::CommandPrompts> gamePrompts_;
    std::unique_ptr<GameWatcher> games_;
    TGameProfilesDialog* FormGames = nullptr;  // made on first use, reused
    std::unique_ptr<ShifterController> shifterCtl_;
    std::unique_ptr<WheelBaseController> wheelCtl_;
    std::unique_ptr<LiveApply> liveApply_;
    std::unique_ptr<TNotificationStack> FStack;
    std::unique_ptr<ShifterDiagnose> diagnose_;
    std::unique_ptr<TThreadFileLog> FThreadFileLog;
    int activeTheme_ = 0;
    ClickTrace* clickTrace_ = nullptr;
    bool closed_ = false;            // the shutdown steps have run: the window does not come back
    TFormLog* logWindow_ = nullptr;  // a child of the main window
    TStatusBar* statusBar_ = nullptr;
    QTabWidget* pages_ = nullptr;
    InfoBanner* InfoText = nullptr;
    TAppMenu* menu_ = nullptr;
    TFormSettings* FormSettings = nullptr;  // made once, reused
    TFormComPort* FormComPort = nullptr;    // made once, kept while hidden
    TFormAbout* FormAbout = nullptr;        // made once, reused
    QProgressDialog* downloadProgress_ = nullptr;         // while an update downloads
    TFormConnectionCheck* FormConnectionCheck = nullptr;  // made on first use, reused
    std::unique_ptr<UpdateController> updateCtl_;
    TBasePage* TabBase = nullptr;
    THardwarePage* TabHardware = nullptr;
    TShifterPage* TabShifter = nullptr;
    QWidget* hardwareTab_ = nullptr;  // holds the Hardware page's tab until the page is made
    QWidget* shifterTab_ = nullptr;   // holds the Shifter page's tab until the page is made
    QWidget* TabPedal = nullptr;
    TDebugPage* TabDebug = nullptr;
    TMonitorPage* TabMonitor = nullptr;
    bool shown_ = false;
    bool started_ = false;           // the start-up steps have begun
    TTrayIcon* tray_ = nullptr;      // made with the start-up steps
    bool quitting_ = false;          // Quit: the close box's hiding does not apply
    bool logWindowPending_ = false;  // shows with the window (it was hidden or minimised)
    QTimer trayWait_;                // a start in the tray waiting for the desktop's tray
    int trayWaitTicks_ = 0;
    PageTag activeTag_ = PageTag::Base;  // read for every input report
    // Window lines logged before the log window exists; shown when it is created.
    struct PendingLine {
        QString text;
        QColor color;
        bool piece;
        bool continueLine = true;
    };
    std::vector<PendingLine> pendingWindowLines_;
};

// Ends the event loop once `form` is closed, whatever other windows (notices, the log window, a
// dialog) are still open: a window that ignores the close never keeps the program running.
void EndProgramWhenClosed(TMainForm& form);

}  // namespace dravo
