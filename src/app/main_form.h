#pragma once
// The main window: owns the HID controller, the two device links, the settings store, the log
// files, the pages and the window's timers, and wires them together. Its handlers are short
// glue, defined in the files of their subsystems (device/ui, wheelbase/ui, profiles/ui,
// shifter/ui, log/ui); the rules they apply live in the links and the pages.
#include <QColor>
#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

#include "device/hid/hid_controller.h"
#include "device/page_tag.h"
#include "device/wheelbase_link.h"
#include "shifter/gear_display.h"
#include "shifter/shifter_diagnose.h"
#include "shifter/shifter_records.h"
#include "shifter/shifter_test_counter.h"
#include "tools/update_check.h"

class QTabWidget;

namespace dravo {

class AppLogger;
class ClickTrace;
class InfoBanner;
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
class THardwarePage;
class TNotificationStack;
class TOskelConfig;
class TProfileGroup;
class TShifterPage;
class TStatusBar;
class TThreadFileLog;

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
    void HIDCtlArrival(const HidDeviceRef& HidDev);
    void HIDCtlDeviceUnplug(const HidDeviceRef& HidDev);
    void HIDCtlDeviceData(const HidDeviceRef& HidDev, quint8 ReportID, const QByteArray& Data);
    void DevMonTimer();
    void AppCtlTimer();

    // --- Pages ------------------------------------------------------------------------------
    void TabBaseShow();
    void TabHardwareShow();
    void btnApplyClick();
    void btnLoadProfileClick();
    void btnSaveProfileClick();
    // The user picked a list entry: a device profile loads; a custom profile is read from its
    // files, shown and saved into the device's custom slot.
    void cProfilesChange(int index);
    void btnAddProfileClick();
    void btnRenameProfileClick();
    void btnDeleteProfileClick();
    // Sharing: the selected profile as the Base page shows it to one file, and a shared file
    // added as a new custom profile.
    void mMenuExportProfileClick();
    void mMenuImportProfileClick();
    // Writes custom profile n's files from the Base page; false (and a line in the log) when the
    // page's records cannot be built or the files cannot be written.
    bool SaveCustomProfileFiles(int n);
    // Custom profile n (the next one) named `name`: its list entry and its settings keys.
    void AppendCustomProfile(int n, const QString& name);
    QString ProfilesDir() const;
    // The settings file and the logs folder: the options' own, else the program's usual ones.
    QString SettingsFilePath() const;
    QString LogsDir() const;
    void btnReconnectWheelBaseClick();
    void btnHardwareApplyClick();
    void btnHardwareSaveClick();
    // Asks before the wheel is driven: only Yes sends the calibration.
    void btnCalibrateClick();
    // --- Shifter page --------------------------------------------------------------------------
    void TabShifterShow();
    void ShifterSelectorChange(int row);
    void btnShifterRefreshClick();
    void btnShifterSaveClick();
    void btnFactoryResetClick();
    // Calibrate starts a calibration (after the instructions), Finish ends it.
    void btnShifterCalibrateClick();
    void comboDebugStatChange(int entry);
    void btnShifterDiagClick();
    void ShowShifterButtons(quint16 buttons);
    void ShowShifterPosition(const TShifterPositionReport& position);
    void ShifterPosTimer();
    ShifterDiagnose& Diagnose() const { return *diagnose_; }
    const ShifterTestCounter& ShifterTest() const { return shifterTest_; }
    // Where the shifter test writes its counts (in the logs folder).
    QString TestShifterFile() const;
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
    TFormSettings* Preferences() const { return FormSettings; }
    // The serial port monitor: shown, not modal.
    void mnuSerialPortDlgClick();
    TFormComPort* SerialMonitor() const { return FormComPort; }

    // --- Power and session ---------------------------------------------------------------
    // One power event of the system (ids as the power broadcast numbers them: 4 suspending,
    // 7 resumed, ...): logged, and sleep or wake acted on.
    void WMPOWERBROADCAST(int id);
    void OnSuspend();
    void OnResume();
    // The session is about to end (always allowed) / ends: the program closes.
    void WMQUERYENDSESSION();
    void WMENDSESSION();
    // Listens to the system: sleep and wake, termination signals (from `termination` when given,
    // installed before the window was made, else from its own), the session manager.
    void WatchSystemEvents(class UnixSignals* termination = nullptr);

    // --- About and updates (tools/update_handlers.cpp) ---------------------------------------
    // Shows the about box (modal, without waiting for it).
    void mMenuAboutClick();
    // Checks for an update; "no update" and failures are reported in message boxes.
    void mMenuCheckUpdatesClick();
    // The link of the "Update available" notice: fetches and installs the update, or opens the
    // download page when the program's folder cannot be written (a package-managed install).
    void UpdateLinkClicked();
    TFormAbout* AboutBox() const { return FormAbout; }

    // --- Connection check (device/ui/connection_check_handlers.cpp) ----------------------------
    // Runs the check and shows its report (not modal); the window is made on first use.
    void mMenuConnectionCheckClick();
    // Runs the check, logs its verdict and answers the report as the window shows it: a heading
    // (program, system, files) and the check's text.
    QString ConnectionReportText();
    TFormConnectionCheck* ConnectionCheckForm() const { return FormConnectionCheck; }
    TUpdater& Updates() const { return *Updater; }

    // --- Profiles ---------------------------------------------------------------------------
    void LoadProfileNames();
    int ReadActiveProfile();
    void StoreActiveProfile();

    // Flags of the window (the links keep their own copies of Closing and Sleeping).
    bool Closing = false;
    bool Sleeping = false;
    bool ReadingData = false;

    HidController* HIDCtl() const { return hidCtl_.get(); }
    WheelBaseLink& WheelBase() const { return *wheelBase_; }
    ShifterLink& Shifters() const { return *shifters_; }
    TOskelConfig& Config() const { return *config_; }
    AppLogger& Logger() const { return *logger_; }
    TStatusBar* StatusBar() const { return statusBar_; }
    TFormLog* LogWindow() const { return logWindow_; }
    QTabWidget* PageControl() const { return pages_; }
    TBasePage* BasePage() const { return TabBase; }
    THardwarePage* HardwarePage() const { return TabHardware; }
    TShifterPage* ShifterPage() const { return TabShifter; }
    TDebugPage* DebugPage() const { return TabDebug; }
    TMonitorPage* MonitorPage() const { return TabMonitor; }
    QWidget* PedalPage() const { return TabPedal; }
    TProfileGroup* ProfileGroup() const;
    TAppMenu* Menu() const { return menu_; }
    // Extra menu entries (the simulated mode adds its plug/unplug items here).
    QMenu* ApplicationMenu() const;
    TNotificationStack* Notices() const { return FStack.get(); }

    // Timers of the window (the save timers belong to the wheel base link; the wheel picture's
    // hover timer and the steering buttons' repeat timers to the Base page).
    QTimer DevMon, AppCtl, ShifterPos, timerTips, timShifterReport;

    // How many times Apply ran (a profile load ends in exactly one).
    int ApplyCount() const { return applyCount_; }

signals:
    // The window was closed (its close box, File > Exit, Alt+F4): the program ends. Emitted
    // once the shutdown steps have run.
    void Closed();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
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
    void CreatePreferences();
    void CreateTools();
    void CreateTimers();
    void CreateUpdater();
    void StartupUpdateCheck();
    void UpdateChecked(const TUpdater::CheckResult& result);
    void UpdateDownloaded(const QList<DownloadedFile>& files);
    void UpdateFailed(const QString& error);
    void HandOverUpgrade(const QList<DownloadedFile>& files);
    void ConnectLogOf(DeviceLink& link);
    void ConnectWheelBase();
    void ConnectMonitor();
    // Adds `page` as a tab titled `title` (made current when `makeCurrent`) or takes its tab
    // away, and checks the menu item to match.
    void TogglePageTab(QWidget* page, const QString& title, QAction* item, bool makeCurrent);
    // The wheel base's lamp in the status bar (and, with it, whether the pages' values are live).
    void ShowWheelBaseConnection(bool connected);
    void ConnectShifter();
    void ConnectProfiles();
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
    std::unique_ptr<HidController> hidCtl_;
    std::unique_ptr<WheelBaseLink> wheelBase_;
    std::unique_ptr<ShifterLink> shifters_;
    std::unique_ptr<TNotificationStack> FStack;
    std::unique_ptr<ShifterDiagnose> diagnose_;
    std::unique_ptr<TThreadFileLog> FThreadFileLog;
    GearDisplay gearDisplay_;
    ShifterTestCounter shifterTest_;
    int calibrationReportEntry_ = 0;  // the report selector's entry when a calibration began
    int activeTheme_ = 0;
    ClickTrace* clickTrace_ = nullptr;
    TFormLog* logWindow_ = nullptr;  // a child of the main window
    TStatusBar* statusBar_ = nullptr;
    QTabWidget* pages_ = nullptr;
    InfoBanner* InfoText = nullptr;
    TAppMenu* menu_ = nullptr;
    TFormSettings* FormSettings = nullptr;  // made once, reused
    TFormComPort* FormComPort = nullptr;    // made once, kept while hidden
    TFormAbout* FormAbout = nullptr;        // made once, reused
    TFormConnectionCheck* FormConnectionCheck = nullptr;  // made on first use, reused
    TUpdater* Updater = nullptr;            // a child of the window
    // What the running check is for: it decides what the result does.
    enum class UpdateRun { None, Startup, Menu, Full };
    UpdateRun updateRun_ = UpdateRun::None;
    TBasePage* TabBase = nullptr;
    THardwarePage* TabHardware = nullptr;
    TShifterPage* TabShifter = nullptr;
    QWidget* TabPedal = nullptr;
    TDebugPage* TabDebug = nullptr;
    TMonitorPage* TabMonitor = nullptr;
    bool shown_ = false;
    int applyCount_ = 0;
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
