#pragma once
// The main window and controller: owns the HID controller, the settings store, the timers,
// the pending-request lists, the device handles and every page. Its handlers are defined in
// the files of their subsystems (device/ui, wheelbase/ui, profiles/ui, log/ui, ...).
#include <QColor>
#include <QMainWindow>
#include <QPointer>
#include <QStringListModel>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "device/hid/hid_controller.h"
#include "device/name_value_list.h"
#include "wheelbase/records.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QMenu;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace dravo {

class AppLogger;
class ClickTrace;
class InfoBanner;
class TFormLog;
class TNotificationStack;
class TOskelConfig;
class TStatusBar;

// Process-wide values held beside the main controller.
extern QString WheelBaseFirmwareVersion;
extern QString ShifterFirmwareVersion;
extern int ShifterVersion;
extern bool SaveDelayElapsed;

// Where the main window keeps its files; tests point it at a temporary folder.
struct MainFormOptions {
    QString settingsFile;  // empty: the program's settings file (AppPaths)
    QString logsDir;       // empty: the program's logs folder (AppPaths)
    bool showLogWindow = true;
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

    // --- Command protocol -------------------------------------------------------------------
    bool Send(const HidDeviceRef& dev, std::span<const uint8_t> cmdBytes, const QString& rqType, uint8_t len,
              bool Silent);
    void Recv(const HidDeviceRef& dev, uint8_t profile, uint8_t reqTyp, uint8_t reqObj, uint8_t reqID,
              const QString& identifier, bool Silent);
    void Load(const HidDeviceRef& dev, uint8_t profile);
    void Save(const HidDeviceRef& dev, uint8_t profile, uint8_t reqID);
    void SendAck(const HidDeviceRef& dev, uint8_t requestId);
    void SendRestart();
    void RequestFirmwareVersion();
    void RequestJoystickConfig();
    void RequestMotorConfig();
    void RequestProfileRecords(uint8_t slot);
    void SendWheelBaseConfig(const TWheelBaseConfig& config);
    void SendUserEffectConfig(const TUserEffectConfig& config);

    // --- Discovery and connection state -----------------------------------------------------
    void HIDCtlArrival(const HidDeviceRef& HidDev);
    void HIDCtlDeviceUnplug(const HidDeviceRef& HidDev);
    void DevMonTimer();
    void btnReconnectWheelBaseClick();

    // --- Dispatch and save supervision ------------------------------------------------------
    void HIDCtlDeviceData(const HidDeviceRef& HidDev, quint8 ReportID, const QByteArray& Data);
    void HandleWheelBaseReport(const HidDeviceRef& dev, quint8 reportId, int dataOffset, std::span<const uint8_t> data);
    void HandleShifterReport(const HidDeviceRef& dev, quint8 reportId, std::span<const uint8_t> data);
    void StartSave(bool hardwareSave);
    void timerSaveDelayTimer();
    void timerSaveTimeoutTimer();
    void AppCtlTimer();

    // --- Wheel base records -----------------------------------------------------------------
    void DecodeWheelBaseResponse(uint8_t dataType, std::span<const uint8_t> payload);
    void ShowWheelBaseConfig(const TWheelBaseConfig& config);
    void ShowUserEffectConfig(const TUserEffectConfig& config);
    void ShowMotorConfig(const TMotorConfig& config);
    void ShowJoystickConfig(const TJoystickConfig& config);
    void ShowJoystickReport(const TJoystickReport& report);
    void ShowGeneralConfig(const TGeneralConfig& config);
    void ShowEncoderReport(const TEncoderReport& report);
    void ShowPWMReport(const TPWMReport& report);
    void ShowCalculatedData(const TCalculatedData& data);
    void ShowBiquadReport(const TBiquadReport& report);
    void ShowFFBReport(const TFFBReport& report);
    TWheelBaseConfig BuildWheelBaseConfig() const;
    TUserEffectConfig BuildUserEffectConfig() const;
    void btnApplyClick();

    // --- Profiles ---------------------------------------------------------------------------
    void LoadProfileNames();
    int ReadActiveProfile();
    void StoreActiveProfile();
    uint8_t SelectedProfileSlot() const;
    void btnLoadProfileClick();

    // --- Shifter (registration; the page itself comes with the shifter work) ---------------
    void LoadShifterConfig(bool Silent);
    static QString ShifterKey(const HidDevice& dev);

    // --- Pages and lifecycle ----------------------------------------------------------------
    void TabBaseShow();
    void TabHardwareShow();
    int ActivePageTag() const;
    void ShowLogWindow();
    void mMenuWindowLogClick();
    void mMenuWindowDebugClick();
    void ApplyTheme(int active, bool store);

    // State (named as the design names it; read by tests and by the pages).
    bool Closing = false;
    bool Sleeping = false;
    bool ReadingData = false;
    bool Startup = true;
    bool Calibrating = false;
    bool FFoundWheelBase = false;
    NameValueList RequestQ;
    NameValueList ProfileLoading;
    HidDeviceRef CurrentWheelBase;
    HidDeviceRef DataDevice;
    HidDeviceRef CurrentShifter;
    std::map<QString, HidDeviceRef> ShifterDevices;
    QStringListModel ShifterSelectorModel;  // "Select Shifter" then the registered keys
    int ShifterPrevSelection = -1;
    uint32_t totalEffects = 0;
    int FPrevWheelPos = 0;

    HidController* HIDCtl() const { return hidCtl_.get(); }
    TOskelConfig& Config() const { return *config_; }
    AppLogger& Logger() const { return *logger_; }
    TStatusBar* StatusBar() const { return statusBar_; }
    TFormLog* LogWindow() const { return logWindow_; }
    QTabWidget* PageControl() const { return pages_; }

    // Controls the device link drives (the pages that own them grow in later work).
    QComboBox* cProfiles = nullptr;
    QPushButton* btnLoadProfile = nullptr;
    QPushButton* btnSaveProfile = nullptr;
    QPushButton* btnRenameProfile = nullptr;
    QPushButton* btnAddProfile = nullptr;
    QPushButton* btnDeleteProfile = nullptr;
    QPushButton* btnApply = nullptr;
    QPushButton* btnHardwareSave = nullptr;
    QPushButton* btnReconnectWheelBase = nullptr;
    QGroupBox* enableLogTofile = nullptr;
    QCheckBox* chkAnimate = nullptr;
    QComboBox* ShifterSelector = nullptr;
    QPushButton* btnShifterCalibrate = nullptr;
    QPushButton* btnShifterSave = nullptr;
    QComboBox* comboDebugStat = nullptr;
    QPushButton* btnFactoryReset = nullptr;
    QComboBox* comboInversionMode = nullptr;
    QComboBox* ShifterType = nullptr;
    QPushButton* btnDiagnose = nullptr;
    QWidget* TabBase = nullptr;
    QWidget* TabHardware = nullptr;
    QWidget* TabShifter = nullptr;
    QWidget* TabPedal = nullptr;
    QWidget* TabDebug = nullptr;

    // Timers of the main window.
    QTimer DevMon, AppCtl, IncAngle, DecAngle, ShifterPos, timerTips, timShifterReport, timerSaveDelay,
        timerSaveTimeout, timWheelAngle;

    // How many times Apply ran (the profile load must end in exactly one).
    int ApplyCount() const { return applyCount_; }
    // Records shown by the Base page until its controls arrive.
    const TWheelBaseConfig& ShownWheelBaseConfig() const { return shownWheelBase_; }
    const TUserEffectConfig& ShownUserEffectConfig() const { return shownUserEffect_; }
    // True while a restart waits for the save delay after a save answer.
    bool RestartPending() const { return restartPending_; }

    // Extra menu entries (the simulated mode adds its plug/unplug items here).
    QMenu* ApplicationMenu() const { return menu_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void FormCreate();
    void LoadConfigs();
    void FormShow();
    void FormCloseQuery();
    void FormClose();
    void FormDestroy();
    void ArrangeEffectRows();
    void CreatePages();
    void CreateMenu();
    void CreateTimers();
    void AppLogWrite(int level, const QString& msg);
    template <typename Record>
    void LogRecord(const char* tag, const Record& record);
    void PageChanged(int index);
    void EnableTimer(QTimer& timer);
    void AnimateBackground(const QColor& to);
    // Runs a settings write; a failure is reported in the log, never thrown out of a handler.
    void Guard(const std::function<void()>& action);

    MainFormOptions options_;
    std::unique_ptr<TOskelConfig> config_;
    std::unique_ptr<AppLogger> logger_;
    std::unique_ptr<HidController> hidCtl_;
    std::unique_ptr<TNotificationStack> FStack;
    ClickTrace* clickTrace_ = nullptr;
    TFormLog* logWindow_ = nullptr;  // a child of the main window
    TStatusBar* statusBar_ = nullptr;
    QTabWidget* pages_ = nullptr;
    InfoBanner* InfoText = nullptr;
    QMenu* menu_ = nullptr;
    QAction* mMenuWindowLog = nullptr;
    QAction* mMenuWindowDebug = nullptr;
    QAction* mMenuDarkTheme = nullptr;
    QAction* mMenuLightTheme = nullptr;
    bool shown_ = false;
    bool saveStartedSinceStart_ = false;
    bool restartPending_ = false;
    int applyCount_ = 0;
    TWheelBaseConfig shownWheelBase_;
    TUserEffectConfig shownUserEffect_;
    int activeTag_ = 0;        // tag of the page showing, read for every input report
    bool logRecords_ = false;  // the Debug page's "Log to File" switch
    // Window lines logged before the log window exists; shown when it is created.
    struct PendingLine {
        QString text;
        QColor color;
        bool piece;
    };
    std::vector<PendingLine> pendingWindowLines_;
    void WindowLine(const QString& text);
    void WindowPiece(const QString& text, const QColor& color);
};

}  // namespace dravo
