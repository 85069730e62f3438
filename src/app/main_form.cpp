#include "app/main_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "app/info_banner.h"
#include "app/status_bar.h"
#include "common/app_paths.h"
#include "log/app_logger.h"
#include "log/ui/click_trace.h"
#include "log/ui/log_window.h"
#include "log/ui/notification_stack.h"
#include "settings/oskel_config.h"
#include "settings/ui/skins.h"
#include "version.h"

Q_LOGGING_CATEGORY(lcDebugChannel, "dravo.debugchannel", QtWarningMsg)

namespace dravo {

QString WheelBaseFirmwareVersion = QStringLiteral("0.0.0.0");
QString ShifterFirmwareVersion = QStringLiteral("0.0.0.0");
int ShifterVersion = 2;
bool SaveDelayElapsed = false;

TMainForm::TMainForm(std::unique_ptr<HidBackend> backend, MainFormOptions options, QWidget* parent)
    : QMainWindow(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("MainForm"));
    const QString settingsFile = options_.settingsFile.isEmpty() ? AppPaths::settingsFile() : options_.settingsFile;
    QDir().mkpath(QFileInfo(settingsFile).absolutePath());
    config_ = std::make_unique<TOskelConfig>();
    config_->SetPath(settingsFile);
    logger_ = std::make_unique<AppLogger>();

    hidCtl_ = std::make_unique<HidController>(std::move(backend));
    connect(hidCtl_.get(), &HidController::Arrival, this, &TMainForm::HIDCtlArrival);
    connect(hidCtl_.get(), &HidController::DeviceUnplug, this, &TMainForm::HIDCtlDeviceUnplug);
    connect(hidCtl_.get(), &HidController::DeviceData, this, &TMainForm::HIDCtlDeviceData);
    connect(hidCtl_.get(), &HidController::Problem, this, [this](const QString& msg) { SetSysLog(3, msg, true); });

    FormCreate();
}

TMainForm::~TMainForm() { FormDestroy(); }

void TMainForm::FormCreate() {
    // 1. Process-wide values.
    WheelBaseFirmwareVersion = QStringLiteral("0.0.0.0");
    ShifterFirmwareVersion = QStringLiteral("0.0.0.0");
    SaveDelayElapsed = false;
    ShifterDevices.clear();
    ShifterSelectorModel.setStringList({QStringLiteral("Select Shifter")});
    // 3. The notification stack.
    FStack = std::make_unique<TNotificationStack>(this);
    // 4. Title-bar buttons: system menu and minimise; the size is fixed.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(1080, 630);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    InfoText = new InfoBanner(central);
    layout->addWidget(InfoText);
    CreatePages();
    layout->addWidget(pages_, 1);
    statusBar_ = new TStatusBar(central);
    statusBar_->SetSuppressDrawing([this] { return Closing || Sleeping; });
    layout->addWidget(statusBar_);
    setCentralWidget(central);
    CreateMenu();
    CreateTimers();

    // 5, 6. Banner and caption.
    InfoText->Start();
    setWindowTitle(QStringLiteral("Dravo Configuration v") + QStringLiteral(DRAVO_VERSION_STRING));
    qApp->setProperty("applicationTitle", QStringLiteral("Dravo Configuration"));
    // 7, 8. Lists and flags.
    RequestQ.Clear();
    ProfileLoading.Clear();
    totalEffects = 0;
    Startup = true;
    // 9. Start-up settings.
    LoadConfigs();
    // 11. The Base page is the active page.
    pages_->setCurrentWidget(TabBase);
    // 13. Status line width.
    statusBar_->SetPanelWidth(0, 620);
    // 15. Page tags.
    TabBase->setProperty("tag", 1);
    TabHardware->setProperty("tag", 2);
    TabShifter->setProperty("tag", 3);
    TabDebug->setProperty("tag", 4);
    activeTag_ = 1;
    // 17. Banner lines.
    InfoText->SetLines({QStringLiteral("Dravo Wheel Configuration"), QStringLiteral("Dravo Racing Hardware"),
                        QStringLiteral("Published 2026")});
    // 18. The application and debug logs. A folder that cannot be made leaves the window log.
    const QString logsDir = options_.logsDir.isEmpty() ? AppPaths::logsDir() : options_.logsDir;
    if (!logger_->open(logsDir)) {
        QMetaObject::invokeMethod(this, [this, logsDir] {
            SetSysLog(2, QStringLiteral("Log files are off: cannot write to ") + QDir::toNativeSeparators(logsDir), true);
        }, Qt::QueuedConnection);
    }

    clickTrace_ = new ClickTrace(
        [this](const QString& line) {
            if (!Closing) logger_->appDebug(line.toStdString());
        },
        [this] { return pages_ ? pages_->tabText(pages_->currentIndex()) : QString(); }, this);
    qApp->installEventFilter(clickTrace_);
}

void TMainForm::LoadConfigs() {
    const bool animated = config_->ReadBool(QStringLiteral("General"), QStringLiteral("AnimatedWheel"), false);
    chkAnimate->setChecked(animated);
    const bool logToFile = config_->ReadBool(QStringLiteral("Debug"), QStringLiteral("LogToFile"), false);
    enableLogTofile->setChecked(logToFile);
    ShifterVersion = config_->ReadInteger(QStringLiteral("Shifter"), QStringLiteral("Version"), 2);
    LoadProfileNames();
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (shown_) return;
    shown_ = true;
    FormShow();
}

void TMainForm::FormShow() {
    ApplyTheme(config_->ReadInteger(QStringLiteral("Themes"), QStringLiteral("Active"), 0), false);
    if (options_.showLogWindow) ShowLogWindow();
    ArrangeEffectRows();
    SetSysLog(1,
              QStringLiteral("Starting up Dravo UI\r\nVersion:") + QStringLiteral(DRAVO_VERSION_STRING) +
                  QStringLiteral("\r\nBuild date: ") + QStringLiteral(DRAVO_BUILD_DATE),
              true);
    const double ppi = screen() ? screen()->logicalDotsPerInch() : 96.0;
    SetAppStatus(1, QStringLiteral("Screen PPI: ") + QString::number(qRound(ppi)));
    // The HID controller's first scan runs from the event loop, after the start-up lines.
    QMetaObject::invokeMethod(this, [this] { hidCtl_->Start(); }, Qt::QueuedConnection);
}

void TMainForm::ArrangeEffectRows() {
    // The Base page's rows are laid out by its own layout.
}

void TMainForm::ApplyTheme(int active, bool store) {
    if (active != 0 && active != 1) return;  // any other value leaves the design-time skin
    SelectSkin(active == 0 ? QStringLiteral("Dark") : QStringLiteral("Light"));
    mMenuDarkTheme->setChecked(active == 0);
    mMenuLightTheme->setChecked(active == 1);
    InfoText->SetBackground(active);
    if (store) Guard([&] { config_->WriteInteger(QStringLiteral("Themes"), QStringLiteral("Active"), active); });
}

void TMainForm::ShowLogWindow() {
    if (!logWindow_) {
        logWindow_ = new TFormLog(this);
        connect(logWindow_, &TFormLog::hiddenByUser, this, [this] { activateWindow(); });
        for (const PendingLine& line : pendingWindowLines_) {
            if (line.piece) logWindow_->insertPiece(line.text, line.color);
            else logWindow_->appendLine(line.text);
        }
        pendingWindowLines_.clear();
        pendingWindowLines_.shrink_to_fit();
    }
    logWindow_->showBeside(this);
    logWindow_->attachTo(this);
    if (mMenuWindowLog) mMenuWindowLog->setChecked(true);
}

void TMainForm::mMenuWindowLogClick() {
    if (logWindow_ && logWindow_->isVisible()) {
        logWindow_->hide();
        mMenuWindowLog->setChecked(false);
    } else {
        ShowLogWindow();
    }
}

void TMainForm::mMenuWindowDebugClick() {
    const bool show = !pages_->isTabVisible(pages_->indexOf(TabDebug));
    pages_->setTabVisible(pages_->indexOf(TabDebug), show);
    mMenuWindowDebug->setChecked(show);
}

int TMainForm::ActivePageTag() const { return activeTag_; }

void TMainForm::PageChanged(int index) {
    QWidget* page = pages_->widget(index);
    activeTag_ = page ? page->property("tag").toInt() : 0;
    if (page == TabBase) TabBaseShow();
    else if (page == TabHardware) TabHardwareShow();
}

void TMainForm::Guard(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::exception& e) {
        SetSysLog(3, QString::fromUtf8(e.what()), true);
    }
}

void TMainForm::EnableTimer(QTimer& timer) {
    // Enabling a running timer does not restart its interval.
    if (!timer.isActive()) timer.start();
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
    FormCloseQuery();
    FormClose();
    event->accept();
}

void TMainForm::FormCloseQuery() {
    // No report handler can be running here: reports are handled one at a time on this thread
    // and nothing waits inside a handler, so ReadingData is already false.
    Closing = true;
    if (clickTrace_) clickTrace_->setEnabled(false);
}

void TMainForm::FormClose() {
    StoreActiveProfile();  // a failure is silent: nothing is logged once closing has begun
    for (QTimer* t : {&ShifterPos, &DecAngle, &IncAngle, &DevMon, &timerTips, &AppCtl}) t->stop();
}

void TMainForm::FormDestroy() {
    Closing = true;
    if (clickTrace_) {
        qApp->removeEventFilter(clickTrace_);
        clickTrace_->setEnabled(false);
    }
    for (QTimer* t : {&DevMon, &AppCtl, &IncAngle, &DecAngle, &ShifterPos, &timerTips, &timShifterReport,
                      &timerSaveDelay, &timerSaveTimeout, &timWheelAngle})
        t->stop();
    restartPending_ = false;
    RequestQ.Clear();
    ProfileLoading.Clear();
    if (hidCtl_) {
        hidCtl_->CheckIn(CurrentWheelBase);
        hidCtl_->CheckIn(CurrentShifter);
    }
    FStack.reset();
    ShifterDevices.clear();
    if (logger_) logger_->close();
}

void TMainForm::CreateTimers() {
    struct Spec {
        QTimer* timer;
        int interval;
        bool running;
        void (TMainForm::*handler)();
    };
    const Spec specs[] = {
        {&DevMon, 1000, true, &TMainForm::DevMonTimer},
        {&AppCtl, 1000, true, &TMainForm::AppCtlTimer},
        {&IncAngle, 100, false, nullptr},
        {&DecAngle, 100, false, nullptr},
        {&ShifterPos, 100, true, nullptr},
        {&timerTips, 3000, true, nullptr},
        {&timShifterReport, 1000, true, nullptr},
        {&timerSaveDelay, 3000, false, &TMainForm::timerSaveDelayTimer},
        {&timerSaveTimeout, 5000, false, &TMainForm::timerSaveTimeoutTimer},
        {&timWheelAngle, 500, false, nullptr},
    };
    for (const Spec& s : specs) {
        s.timer->setInterval(s.interval);
        if (s.handler) connect(s.timer, &QTimer::timeout, this, s.handler);
        if (s.running) s.timer->start();
    }
    connect(&timShifterReport, &QTimer::timeout, this, [] { qCDebug(lcDebugChannel) << "Running"; });
}

}  // namespace dravo
