#include "app/main_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalBlocker>
#include <QScreen>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "app/app_menu.h"
#include "app/info_banner.h"
#include "app/remote_commands.h"
#include "app/status_bar.h"
#include "cli/command_prompts.h"
#include "common/app_paths.h"
#include "common/ui/disabled_reason.h"
#include "common/ui/prompts.h"
#include "common/user_guide.h"
#include "core/device_set.h"
#include "device/shifter_link.h"
#include "log/app_logger.h"
#include "log/thread_file_log.h"
#include "log/ui/click_trace.h"
#include "log/ui/log_window.h"
#include "log/ui/notification_stack.h"
#include "device/device_router.h"
#include "device/wheelbase_controller.h"
#include "profiles/game_watcher.h"
#include "profiles/live_apply.h"
#include "profiles/profile_controller.h"
#include "shifter/shifter_controller.h"
#include "tools/update_controller.h"
#include "profiles/ui/profile_group.h"
#include "settings/oskel_config.h"
#include "settings/ui/skins.h"
#include "shifter/shifter_diagnose.h"
#include "shifter/ui/shifter_page.h"
#include "tools/about_form.h"
#include "tools/version.h"
#include "wheelbase/ui/base_page.h"
#include "wheelbase/ui/debug_page.h"
#include "wheelbase/ui/hardware_page.h"
#include "wheelbase/ui/monitor_page.h"

Q_LOGGING_CATEGORY(lcDebugChannel, "dravo.debugchannel", QtWarningMsg)

namespace dravo {

TMainForm::TMainForm(std::unique_ptr<HidBackend> backend, MainFormOptions options, QWidget* parent)
    : QMainWindow(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("MainForm"));
    // A tooltip over a greyed control says why it is greyed.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) ui::ExplainDisabledControls(*app);
    if (options_.prompts) {
        prompts_ = options_.prompts;
    } else {
        ownPrompts_ = std::make_unique<MessageBoxPrompts>(this);
        prompts_ = ownPrompts_.get();
    }
    const QString settingsFile = SettingsFilePath();
    QDir().mkpath(QFileInfo(settingsFile).absolutePath());
    config_ = std::make_unique<TOskelConfig>();
    config_->SetPath(settingsFile);
    // A settings file that is not read (a pipe, a device, far too large) is left alone: said once.
    if (const QString problem = config_->TakeFileProblem(); !problem.isEmpty()) {
        QMetaObject::invokeMethod(
            this, [this, problem] { SetSysLog(kLogError, problem, true); }, Qt::QueuedConnection);
    }
    // The skin before any widget exists: each widget is styled once, when it is made, instead of
    // every widget again when the skin changes at the first showing.
    // Any stored value but 1 (light) is the dark skin.
    const int theme = config_->ReadInteger(QStringLiteral("Themes"), QStringLiteral("Active"), 0);
    SelectSkin(theme == 1 ? QStringLiteral("Light") : QStringLiteral("Dark"));
    logger_ = std::make_unique<AppLogger>();

    // The device side (core/device_set.h). The profile controller's prompts are the window's
    // own, lent to a dravoctl command for a call.
    profilePrompts_ = std::make_unique<SwitchablePrompts>(*prompts_);
    devices_ = std::make_unique<DeviceSet>(
        std::move(backend), *config_, *profilePrompts_,
        DeviceSetOptions{options_.timing,
                         options_.profilesDir.isEmpty() ? AppPaths::profilesDir() : options_.profilesDir});
    diagnose_ = std::make_unique<ShifterDiagnose>(options_.diagnoseTiming);
    devices_->WheelBase().SetRecordLog(logger_.get());
    connect(&devices_->Router(), &DeviceRouter::Log, this, &TMainForm::SetSysLog);

    FormCreate();
}

TMainForm::~TMainForm() { FormDestroy(); }

void TMainForm::FormCreate() {
    FStack = std::make_unique<TNotificationStack>(this);
    // Title-bar buttons: system menu and minimise; the size is fixed.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(1080, 630);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    InfoText = new InfoBanner(central);
    InfoText->setAccessibleName(QStringLiteral("Banner"));
    layout->addWidget(InfoText);
    CreatePages();
    layout->addWidget(pages_, 1);
    statusBar_ = new TStatusBar(central);
    statusBar_->SetSuppressDrawing([this] { return Closing || Sleeping; });
    layout->addWidget(statusBar_);
    setCentralWidget(central);
    CreateMenu();
    CreateTimers();
    ConnectWheelBase();
    ConnectShifter();
    ConnectProfiles();
    ConnectCommands();
    ConnectGames();
    CreateUpdater();

    InfoText->Start();
    connect(InfoText, &InfoBanner::DonateClicked, this, &TMainForm::donateMeClick);
    setWindowTitle(QStringLiteral("Dravo Configuration v") + GetFileVersion());
    shifterCtl_->SetPromptTitle(windowTitle());
    qApp->setProperty("applicationTitle", QStringLiteral("Dravo Configuration"));
    devices_->WheelBase().SetStartup(true);
    LoadConfigs();
    FThreadFileLog = std::make_unique<TThreadFileLog>();
    shifterCtl_->SetTestFile(FThreadFileLog.get(), QDir(LogsDir()).filePath(QStringLiteral("TestShifter.txt")));
    pages_->setCurrentWidget(TabBase);
    statusBar_->SetPanelWidth(TStatusBar::kMessagePanel, 620);
    activeTag_ = PageTag::Base;
    devices_->WheelBase().SetReportsWanted(IsWheelBasePage(activeTag_));
    devices_->Shifters().SetReportsWanted(activeTag_ == PageTag::Shifter);
    InfoText->SetLines({QStringLiteral("Dravo Wheel Configuration"), QStringLiteral("Dravo Racing Hardware"),
                        QStringLiteral("Published 2026")});
    // The application and debug logs. A folder that cannot be made leaves the window log.
    const QString logsDir = LogsDir();
    if (!logger_->open(logsDir)) {
        QMetaObject::invokeMethod(
            this,
            [this, logsDir] {
                SetSysLog(kLogWarning,
                          QStringLiteral("Log files are off: cannot write to ") + QDir::toNativeSeparators(logsDir),
                          true);
            },
            Qt::QueuedConnection);
    }

    clickTrace_ = new ClickTrace(
        [this](const QString& line) {
            if (!Closing) logger_->appDebug(line.toStdString());
        },
        [this] { return pages_ ? pages_->tabText(pages_->currentIndex()) : QString(); }, this);
    qApp->installEventFilter(clickTrace_);
}

void TMainForm::LoadConfigs() {
    // Each setting drives the behaviour it stands for, not only the control that shows it.
    const bool animated = config_->ReadBool(QStringLiteral("General"), QStringLiteral("AnimatedWheel"), false);
    TabBase->SetAnimated(animated);
    const bool logToFile = config_->ReadBool(QStringLiteral("Debug"), QStringLiteral("LogToFile"), false);
    devices_->WheelBase().SetLogRecords(logToFile);
    devices_->Shifters().SetShifterVersion(
        config_->ReadInteger(QStringLiteral("Shifter"), QStringLiteral("Version"), 2));
    devices_->Profiles().LoadNames();
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shown_) return;
    shown_ = true;
    StartUp();
}

void TMainForm::StartUp() {
    if (started_) return;
    started_ = true;
    ApplyTheme(config_->ReadInteger(QStringLiteral("Themes"), QStringLiteral("Active"), 0), false);
    // The rest once the window is on the screen: the log window, the start-up lines, the update
    // check and the first device scan do not delay it.
    QMetaObject::invokeMethod(this, &TMainForm::FormShow, Qt::QueuedConnection);
}

void TMainForm::FormShow() {
    if (Closing) return;
    // A window that starts in the tray or minimised brings its log window along when it shows.
    if (options_.showLogWindow) {
        if (isVisible() && !isMinimized()) ShowLogWindow();
        else logWindowPending_ = true;
    }
    CreateTray();
    TrayInUse();
    SetSysLog(kLogInfo,
              QStringLiteral("Starting up Dravo UI\r\nVersion:") + GetFileVersion() +
                  QStringLiteral("\r\nBuild date: ") +
                  FormatFileDate(GetFileDateStamp(QCoreApplication::applicationFilePath())),
              true);
    const double ppi = screen() ? screen()->logicalDotsPerInch() : 96.0;
    SetAppStatus(kLogInfo, QStringLiteral("Screen PPI: ") + QString::number(qRound(ppi)));
    updateCtl_->StartupCheck();
    // The HID controller's first scan runs from the event loop, after the start-up lines.
    QMetaObject::invokeMethod(
        this, [this] { devices_->Hid().Start(); }, Qt::QueuedConnection);
}

void TMainForm::CreatePages() {
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl"));
    pages_->setAccessibleName(QStringLiteral("Pages"));
    TabBase = new TBasePage(pages_);
    // The Hardware and Shifter pages are made when first shown: until then an empty widget
    // holds each one's tab.
    hardwareTab_ = new QWidget(pages_);
    shifterTab_ = new QWidget(pages_);
    TabPedal = new QWidget(pages_);
    TabPedal->setObjectName(QStringLiteral("TabPedal"));
    pages_->addTab(TabBase, QStringLiteral("Base"));
    pages_->addTab(hardwareTab_, QStringLiteral("Hardware"));
    pages_->addTab(shifterTab_, QStringLiteral("Shifter"));
    // The Pedal page has no function and never shows; Debug shows when the menu asks for it. A
    // hidden page has no tab at all, so assistive technology does not announce it.
    TabPedal->hide();
    connect(pages_, &QTabWidget::currentChanged, this, &TMainForm::PageChanged);
}

void TMainForm::PutInTab(QWidget*& placeholder, QWidget* page, const QString& title) {
    const int index = pages_->indexOf(placeholder);
    const bool current = pages_->currentIndex() == index;
    {
        // The page takes the placeholder's tab where it stands; the active page does not change.
        const QSignalBlocker block(pages_);
        pages_->insertTab(index, page, title);
        if (current) pages_->setCurrentIndex(index);
        pages_->removeTab(index + 1);
    }
    placeholder->deleteLater();
    placeholder = nullptr;
}

THardwarePage* TMainForm::HardwarePage() {
    if (!TabHardware) {
        TabHardware = new THardwarePage(pages_);
        ConnectHardwarePage();
        PutInTab(hardwareTab_, TabHardware, QStringLiteral("Hardware"));
        ShowUnappliedMarks();
    }
    return TabHardware;
}

TShifterPage* TMainForm::ShifterPage() {
    if (!TabShifter) {
        TabShifter = new TShifterPage(pages_);
        ConnectShifterPage();
        PutInTab(shifterTab_, TabShifter, QStringLiteral("Shifter"));
    }
    return TabShifter;
}

void TMainForm::CreateMenu() {
    menu_ = new TAppMenu(this, pages_);
    connect(menu_->mMenuExit, &QAction::triggered, this, &TMainForm::Quit);
    connect(menu_->mMenuDarkTheme, &QAction::triggered, this, [this] { ApplyTheme(0, true); });
    connect(menu_->mMenuLightTheme, &QAction::triggered, this, [this] { ApplyTheme(1, true); });
    connect(menu_->mMenuWindowLog, &QAction::triggered, this, &TMainForm::mMenuWindowLogClick);
    connect(menu_->mMenuWindowDebug, &QAction::triggered, this, &TMainForm::mMenuWindowDebugClick);
    connect(menu_->mMenuWindowMonitor, &QAction::triggered, this, &TMainForm::mMenuWindowMonitorClick);
    connect(menu_->mSubmenuHelp, &QAction::triggered, this, &TMainForm::ShowHelp);
    connect(menu_->mMenuAbout, &QAction::triggered, this, &TMainForm::mMenuAboutClick);
    menu_->mMenuPref->setEnabled(true);
    connect(menu_->mMenuPref, &QAction::triggered, this, &TMainForm::mMenuPrefClick);
    menu_->mnuSerialPortDlg->setEnabled(true);
    connect(menu_->mnuSerialPortDlg, &QAction::triggered, this, &TMainForm::mnuSerialPortDlgClick);
    connect(menu_->mMenuConnectionCheck, &QAction::triggered, this, &TMainForm::mMenuConnectionCheckClick);
}

QMenu* TMainForm::ApplicationMenu() const { return menu_; }

TProfileGroup* TMainForm::ProfileGroup() const { return TabBase->Profiles(); }

TUpdater& TMainForm::Updates() const { return updateCtl_->Updater(); }

void TMainForm::CreateTimers() {
    struct TimerEntry {
        QTimer* timer;
        int interval;
        bool running;
        void (TMainForm::*handler)();
    };
    const TimerEntry timers[] = {
        {&DevMon, 1000, true, &TMainForm::DevMonTimer},
        {&AppCtl, 1000, true, &TMainForm::AppCtlTimer},
        {&ShifterPos, 100, false, nullptr},  // runs while the Shifter page shows (PageChanged)
        {&timerTips, 3000, true, nullptr},
        {&timShifterReport, 1000, true, nullptr},
    };
    for (const TimerEntry& s : timers) {
        s.timer->setInterval(s.interval);
        if (s.handler) connect(s.timer, &QTimer::timeout, this, s.handler);
        if (s.running) s.timer->start();
    }
    connect(&timShifterReport, &QTimer::timeout, this, [] { qCDebug(lcDebugChannel) << "Running"; });
}

void TMainForm::ConnectLogOf(DeviceLink& link) {
    connect(&link, &DeviceLink::Status, this, &TMainForm::SetAppStatus);
    connect(&link, &DeviceLink::SysLog, this, [this](int level, const QString& msg) { SetSysLog(level, msg, true); });
    connect(&link, &DeviceLink::Notice, this, [this](const QString& msg) { Notify(msg, 5000, false); });
}

void TMainForm::ApplyTheme(int active, bool store) {
    if (active != 1) active = 0;  // a stored value that names no skin is the dark one
    TabBase->SetTheme(active);
    activeTheme_ = active;
    if (TabMonitor) TabMonitor->SetTheme(active);
    const QString skin = active == 0 ? QStringLiteral("Dark") : QStringLiteral("Light");
    if (CurrentSkin() != skin) SelectSkin(skin);
    menu_->ShowTheme(active);
    InfoText->SetBackground(active);
    if (store) Guard([&] { config_->WriteInteger(QStringLiteral("Themes"), QStringLiteral("Active"), active); });
}

void TMainForm::ShowLogWindow() {
    if (!logWindow_) {
        logWindow_ = new TFormLog(this);
        connect(logWindow_, &TFormLog::hiddenByUser, this, [this] {
            menu_->mMenuWindowLog->setChecked(false);
            activateWindow();
        });
        for (const PendingLine& line : pendingWindowLines_) {
            if (line.piece) logWindow_->insertPiece(line.text, line.color, line.continueLine);
            else logWindow_->appendLine(line.text);
        }
        pendingWindowLines_.clear();
        pendingWindowLines_.shrink_to_fit();
    }
    logWindow_->showBeside(this);
    logWindow_->attachTo(this);
    menu_->mMenuWindowLog->setChecked(true);
}

void TMainForm::mMenuWindowLogClick() {
    if (logWindow_ && logWindow_->isVisible()) {
        logWindow_->hide();
        menu_->mMenuWindowLog->setChecked(false);
    } else {
        ShowLogWindow();
    }
}

QString TMainForm::SettingsFilePath() const {
    return options_.settingsFile.isEmpty() ? AppPaths::settingsFile() : options_.settingsFile;
}

QString TMainForm::LogsDir() const { return options_.logsDir.isEmpty() ? AppPaths::logsDir() : options_.logsDir; }

void TMainForm::TogglePageTab(QWidget* page, const QString& title, QAction* item, bool makeCurrent) {
    const int index = pages_->indexOf(page);
    const bool show = index < 0;
    if (show) {
        const int added = pages_->addTab(page, title);
        if (makeCurrent) pages_->setCurrentIndex(added);
    } else {
        pages_->removeTab(index);
        page->hide();
    }
    item->setChecked(show);
}

void TMainForm::mMenuWindowDebugClick() {
    TogglePageTab(DebugPage(), QStringLiteral("Debug"), menu_->mMenuWindowDebug, true);
}

void TMainForm::ShowHelp() {
    // The guide installed with the program, or the copy the build made beside it.
    std::function<bool(const QUrl&)> open = options_.updates.openUrl;
    if (!open) open = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    const QString problem = OpenUserGuide(QCoreApplication::applicationDirPath(), open);
    if (problem.isEmpty()) return;
    SetSysLog(kLogWarning, QStringLiteral("Help: ") + problem.simplified(), true);
    prompts_->Error(QStringLiteral("Help"), problem);
}

void TMainForm::PageChanged(int index) {
    QWidget* page = pages_->widget(index);
    if (page && page == hardwareTab_)
        page = HardwarePage();
    else if (page && page == shifterTab_)
        page = ShifterPage();
    if (page == TabBase) activeTag_ = PageTag::Base;
    else if (page && page == TabHardware)
        activeTag_ = PageTag::Hardware;
    else if (page && page == TabShifter)
        activeTag_ = PageTag::Shifter;
    else if (TabDebug && page == TabDebug) activeTag_ = PageTag::Debug;
    else if (TabMonitor && page == TabMonitor)
        activeTag_ = PageTag::Monitor;
    else activeTag_ = PageTag::None;
    devices_->WheelBase().SetReportsWanted(IsWheelBasePage(activeTag_));
    devices_->Shifters().SetReportsWanted(activeTag_ == PageTag::Shifter);
    // The cursor and gear labels move only where they can be seen; an idle window wakes less.
    if (activeTag_ == PageTag::Shifter && !Closing) ShifterPos.start();
    else ShifterPos.stop();
    if (page == TabBase) TabBaseShow();
    else if (page && page == TabHardware)
        TabHardwareShow();
    else if (page && page == TabShifter)
        shifterCtl_->PageShown();
}

void TMainForm::Guard(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        SetSysLog(kLogError, QString::fromUtf8(e.what()), true);
    }
}

void TMainForm::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) AnimateBackground(Qt::black);
    QMainWindow::mousePressEvent(event);
}

void TMainForm::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) AnimateBackground(QApplication::palette().color(QPalette::Button));
    QMainWindow::mouseReleaseEvent(event);
}

void TMainForm::AnimateBackground(const QColor& to) {
    // One animation slot: a new press or release cancels the one running.
    static QPointer<QVariantAnimation> running;
    if (running) running->stop();
    auto* anim = new QVariantAnimation(this);
    anim->setDuration(250);
    anim->setEasingCurve(QEasingCurve::InCubic);
    anim->setStartValue(centralWidget()->palette().color(QPalette::Window));
    anim->setEndValue(to);
    connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        QPalette pal = centralWidget()->palette();
        pal.setColor(QPalette::Window, v.value<QColor>());
        centralWidget()->setPalette(pal);
    });
    running = anim;
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // With "Close to tray" the close box hides the window; Quit and the session's end close it.
    if (!quitting_ && CloseHidesToTray()) {
        event->ignore();
        HideToTray(true);
        return;
    }
    // Quitting with changes not yet applied asks; an ending session or a termination signal
    // (Closing already set) does not wait for an answer.
    if (!Closing && !closed_ && !SettleUnapplied(QStringLiteral("quitting"), false)) {
        event->ignore();
        return;
    }
    FormCloseQuery();
    FormClose();
    event->accept();
    emit Closed();
}

void EndProgramWhenClosed(TMainForm& form) {
    // Only then: not when a notice or the log window closes last while the window is in the tray.
    QApplication::setQuitOnLastWindowClosed(false);
    // exit(), not quit(): quit() asks every window to close first and gives up when one refuses.
    QObject::connect(&form, &TMainForm::Closed, qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
}

void TMainForm::FormCloseQuery() {
    // No report handler can be running here: reports are handled one at a time on this thread
    // and nothing waits inside a handler.
    Closing = true;
    devices_->SetClosing(true);
    updateCtl_->SetClosing(true);
    shifterCtl_->SetClosing(true);
    if (clickTrace_) clickTrace_->setEnabled(false);
}

void TMainForm::FormClose() {
    closed_ = true;
    devices_->Profiles().StoreActive();  // a failure is silent: nothing is logged once closing has begun
    // The notices go with the window, at once: one left on screen kept the program running.
    if (FStack) FStack->CloseAll(false);
    for (QTimer* t : {&ShifterPos, &DevMon, &timerTips, &AppCtl, &trayWait_}) t->stop();
    TabBase->StopTimers();
    diagnose_->Cancel();
}

void TMainForm::FormDestroy() {
    Closing = true;
    remoteCommands_.reset();  // a command under way goes unanswered: its caller sees the window go
    if (devices_) devices_->SetClosing(true);
    if (clickTrace_) {
        qApp->removeEventFilter(clickTrace_);
        clickTrace_->setEnabled(false);
    }
    for (QTimer* t : {&DevMon, &AppCtl, &ShifterPos, &timerTips, &timShifterReport}) t->stop();
    if (TabBase) TabBase->StopTimers();
    if (devices_) devices_->Release();
    if (diagnose_) diagnose_->Cancel();
    // A check or download still running ends here, leaving no file behind.
    updateCtl_.reset();
    if (shifterCtl_) shifterCtl_->SetTestFile(nullptr, {});
    FThreadFileLog.reset();  // lines still queued are not written
    FStack.reset();
    if (logger_) logger_->close();
}

}  // namespace dravo
