/*
 * Builds and runs a fixed-size terminal window for one serial port. The constructor lays out the
 * memo, port list, buttons, lamps and status panels and wires the port's signals, then FormCreate
 * fills the sorted port list. Typed text leaves through the memo's event filter, one byte per
 * character, and each write arms a timer sized by the bytes still pending. Received bytes are
 * decoded into the memo and, on Linux, the driver's line counters are compared with those from the
 * last read. Port errors are queued and shown later from the event loop, one box per distinct
 * failure, after the failing operation is given up.
 */
#include "tools/serial_port_form.h"

#include <QComboBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSerialPortInfo>
#include <QStatusBar>
#include <algorithm>
#include <climits>
#include <utility>

#include "common/ui/controls.h"
#include "common/ui/disabled_reason.h"
#include "common/ui/prompts.h"
#include "tools/com_signal.h"
#include "tools/serial_config_dialog.h"

namespace dravo {

namespace {

// The port the window would open before one is chosen from the list.
#ifdef Q_OS_WIN
constexpr const char* kDefaultPortName = "COM2";
#else
constexpr const char* kDefaultPortName = "ttyS1";  // the second serial port, as COM2 elsewhere
#endif

// Pixel geometry of the fixed-size window: the terminal on the left, a column of port controls and
// lamps to its right.
constexpr int kMargin = 4;
constexpr int kMemoWidth = 461;
constexpr int kMemoHeight = 333;
constexpr int kLampWidth = 48;
constexpr int kLampHeight = 16;

// Port names the way people count them: case aside, and runs of digits by their value, so
// ttyS2 comes before ttyS10.
bool PortNameLess(const QString& a, const QString& b) {
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ei = i, ej = j;
            while (ei < a.size() && a[ei].isDigit()) ++ei;
            while (ej < b.size() && b[ej].isDigit()) ++ej;
            // Compare the runs without their leading zeros: longer is larger, then digit by digit.
            QStringView da = QStringView(a).sliced(i, ei - i), db = QStringView(b).sliced(j, ej - j);
            while (da.size() > 1 && da.front() == u'0') da = da.sliced(1);
            while (db.size() > 1 && db.front() == u'0') db = db.sliced(1);
            // E.g. ttyS2 against ttyS10: the runs "2" and "10" differ in length, so ttyS2 sorts
            // first; "007" and "7" both trim to "7", compare equal, and the walk goes on.
            if (da.size() != db.size()) return da.size() < db.size();
            if (const int c = da.compare(db); c != 0) return c < 0;
            i = ei;
            j = ej;
            continue;
        }
        // Outside digit runs characters compare case-folded, so COM3 and com3 match here.
        const QChar ca = a[i].toCaseFolded(), cb = b[j].toCaseFolded();
        if (ca != cb) return ca < cb;
        ++i;
        ++j;
    }
    // When every compared character matched, the name with fewer characters left sorts first, e.g.
    // COM before COM1.
    if ((a.size() - i) != (b.size() - j)) return (a.size() - i) < (b.size() - j);
    return a < b;  // equal but for case or leading zeros: a fixed order all the same
}

// The lamp's on and off colours are set by the TComSignal given this label; here it only gets its
// size, frame and a bold white caption.
QLabel* MakeLamp(QWidget* parent, const char* name, const QString& caption) {
    auto* lamp = new QLabel(caption, parent);
    lamp->setObjectName(QLatin1String(name));
    lamp->setAccessibleName(caption);
    lamp->setAlignment(Qt::AlignCenter);
    lamp->setFixedSize(kLampWidth, kLampHeight);
    lamp->setFrameStyle(QFrame::Panel | QFrame::Raised);
    QFont font = lamp->font();
    font.setBold(true);
    lamp->setFont(font);
    QPalette pal = lamp->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    lamp->setPalette(pal);
    return lamp;
}

// Its text is written by AddReadCount or AddWriteCount.
QLabel* MakeStatusPanel(QStatusBar* bar, const char* name, const QString& caption, int width) {
    auto* panel = new QLabel(bar);
    panel->setObjectName(QLatin1String(name));
    panel->setAccessibleName(caption);
    panel->setFixedWidth(width);
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    bar->addWidget(panel);
    return panel;
}

}  // namespace

TFormComPort::TFormComPort(Prompts* prompts, QWidget* parent) : TFormComPort(prompts, SystemPorts(), parent) {}

// The flags give a title bar with a close button and system menu only and ask Windows for a
// fixed-size frame; setFixedSize fixes the size on every platform.
TFormComPort::TFormComPort(Prompts* prompts, SerialPortList ports, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      prompts_(prompts) {
    setObjectName(QStringLiteral("FormComPort"));
    setWindowTitle(QStringLiteral("Dravo Com Reader"));
    setFixedSize(kClientWidth, kClientHeight);

    Memo = new QPlainTextEdit(this);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setAccessibleName(tr("Terminal"));
    Memo->setGeometry(kMargin, kMargin, kMemoWidth, kMemoHeight);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setUndoRedoEnabled(false);  // a terminal keeps no undo history of what it received
    QFont memoFont(QStringLiteral("Arial Narrow"));
    memoFont.setPixelSize(13);
    Memo->setFont(memoFont);
    QPalette memoPalette = Memo->palette();
    memoPalette.setColor(QPalette::Base, Qt::black);
    memoPalette.setColor(QPalette::Text, QColor(0xC0, 0xC0, 0xC0));  // silver
    Memo->setPalette(memoPalette);
    // No port is open yet, so the terminal starts disabled; UpdatePortControls enables it once a
    // port opens.
    Memo->setEnabled(false);
    ui::SetDisabledReason(Memo, QStringLiteral("open the port first"));
    // The form sees the memo's key and input-method events first and sends their text to the port
    // (see eventFilter).
    Memo->installEventFilter(this);

    // The column starts two margins past the memo: 4 + 461 + 8 = 473, leaving 569 - 473 - 4 = 92
    // pixels of width.
    const int columnX = kMargin + kMemoWidth + 2 * kMargin;
    const int columnWidth = kClientWidth - columnX - kMargin;
    ComboBoxDeviceName = ui::MakeCombo(this, "ComboBoxDeviceName", tr("Serial port"));
    ComboBoxDeviceName->setGeometry(columnX, kMargin, columnWidth, 24);
    SpeedButtonConfig = ui::MakeButton(this, "SpeedButtonConfig", QStringLiteral("Config ..."));
    SpeedButtonConfig->setGeometry(columnX, 34, columnWidth, 25);
    SpeedButtonOpenClose = ui::MakeButton(this, "SpeedButtonOpenClose", QStringLiteral("Open"));
    SpeedButtonOpenClose->setGeometry(columnX, 64, columnWidth, 25);
    PanelRXLed = MakeLamp(this, "PanelRXLed", QStringLiteral("RX"));
    PanelRXLed->move(columnX, 98);
    PanelTXLed = MakeLamp(this, "PanelTXLed", QStringLiteral("TX"));
    PanelTXLed->move(columnX, 98 + kLampHeight + kMargin);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setAccessibleName(tr("Status"));
    StatusBar->setSizeGripEnabled(false);
    statusPanels_[0] = MakeStatusPanel(StatusBar, "StatusPanelRead", tr("Read bytes"), 300);
    statusPanels_[1] = MakeStatusPanel(StatusBar, "StatusPanelWrite", tr("Write bytes"), 150);
    const int statusHeight = StatusBar->sizeHint().height();
    StatusBar->setGeometry(0, kClientHeight - statusHeight, kClientWidth, statusHeight);

    ComPort = new QSerialPort(this);
    ComPort->setObjectName(QStringLiteral("ComPort"));
    // The port holds this platform default path until FormCreate selects the first listed port,
    // which replaces it.
    ComPort->setPortName(DevicePathFor(QString::fromLatin1(kDefaultPortName)));
    ComSignalRX = new TComSignal(PanelRXLed, Qt::red, QColor(0x80, 0x00, 0x00), this);  // maroon when off
    ComSignalRX->setObjectName(QStringLiteral("ComSignalRX"));
    ComSignalTX = new TComSignal(PanelTXLed, QColor(0x00, 0xFF, 0x00), QColor(0x00, 0x80, 0x00), this);  // lime, green
    ComSignalTX->setObjectName(QStringLiteral("ComSignalTX"));
    ConfigDialog = new TSerialConfigDialog(this);

    // ArmWriteTimeout_ restarts this timer after each queued byte and each bytesWritten; firing
    // with output still pending treats the write as failed through ComPortError.
    writeTimeout_.setSingleShot(true);
    connect(&writeTimeout_, &QTimer::timeout, this, [this] {
        if (ComPort->isOpen() && ComPort->bytesToWrite() > 0) ComPortError(QSerialPort::TimeoutError, tr("Write timed out"));
    });

    connect(SpeedButtonOpenClose, &QPushButton::clicked, this, &TFormComPort::SpeedButtonOpenCloseClick);
    connect(SpeedButtonConfig, &QPushButton::clicked, this, &TFormComPort::SpeedButtonConfigClick);
    // Settings reach the port only when the dialog is accepted; a closed port keeps them and takes
    // them when it next opens.
    connect(ConfigDialog, &QDialog::accepted, this, [this] { ConfigDialog->Settings().ApplyTo(*ComPort); });
    connect(ComPort, &QSerialPort::readyRead, this, &TFormComPort::ComPortRxChar);
    connect(ComPort, &QSerialPort::bytesWritten, this, &TFormComPort::ComPortAfterWrite);
    connect(ComPort, &QSerialPort::errorOccurred, this, &TFormComPort::PortErrorOccurred_);

    // The list is filled only after every control exists, since FormCreate enables and selects
    // them.
    FormCreate(std::move(ports));

    // Centres the window on the available area of its screen.
    if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

TFormComPort::~TFormComPort() {
    // Closed here, while the window can still hear about it.
    disconnect(ComPort, nullptr, this, nullptr);
    // The port's signals were cut just above, so close() cannot call this window's handlers while
    // it is being destroyed.
    ComPort->close();
}

// The system location is used when Qt gives one; otherwise a path is built from the name, so every
// entry has a path to open.
SerialPortList TFormComPort::SystemPorts() {
    SerialPortList ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        const QString path = info.systemLocation();
        ports.append({info.portName(), path.isEmpty() ? DevicePathFor(info.portName()) : path});
    }
    return ports;
}

// E.g. COM3 becomes \\.\COM3 on Windows, and ttyS1 becomes /dev/ttyS1 elsewhere.
QString TFormComPort::DevicePathFor(const QString& name) {
#ifdef Q_OS_WIN
    return QStringLiteral("\\\\.\\") + name;
#else
    return QStringLiteral("/dev/") + name;
#endif
}

void TFormComPort::FormCreate(SerialPortList ports) {
    // A stable sort keeps the given order for names PortNameLess ranks equal, which are only
    // identical names.
    std::stable_sort(ports.begin(), ports.end(),
                     [](const SerialPortEntry& a, const SerialPortEntry& b) { return PortNameLess(a.name, b.name); });
    for (const SerialPortEntry& port : ports) ComboBoxDeviceName->addItem(port.name, port.path);

    const bool any = ComboBoxDeviceName->count() > 0;
    if (any) ComboBoxDeviceName->setCurrentIndex(0);
    ComboBoxDeviceName->setEnabled(any);
    SpeedButtonConfig->setEnabled(any);
    SpeedButtonOpenClose->setEnabled(any);
    for (QWidget* w : std::initializer_list<QWidget*>{ComboBoxDeviceName, SpeedButtonConfig, SpeedButtonOpenClose})
        ui::SetDisabledReason(w, QStringLiteral("no serial port was found"));
    // Called directly because the change signal is connected only on the next line, so the first
    // port's path reaches the port once.
    if (any) ComboBoxDeviceNameChange();
    connect(ComboBoxDeviceName, &QComboBox::currentIndexChanged, this, &TFormComPort::ComboBoxDeviceNameChange);

    // Adding zero writes the starting text of both panels, "Read bytes: 0" and "Write bytes: 0".
    AddReadCount(0);
    AddWriteCount(0);
}

QString TFormComPort::StatusText(int panel) const {
    // Any panel number but 0 or 1 gives an empty string instead of reading past the two-element
    // array.
    return panel == 0 || panel == 1 ? statusPanels_[panel]->text() : QString();
}

void TFormComPort::SetWriteTimeouts(int perByteMs, int constantMs) {
    // The new values take effect the next time ArmWriteTimeout_ starts the timer; a running timer
    // keeps its interval.
    writeTimeoutPerByteMs_ = perByteMs;
    writeTimeoutConstantMs_ = constantMs;
}

// --- handlers ----------------------------------------------------------------------------

void TFormComPort::ComboBoxDeviceNameChange() {
    const QString path = ComboBoxDeviceName->currentData().toString();
    // An entry with an empty path leaves the port's name unchanged.
    if (!path.isEmpty()) ComPort->setPortName(path);
}

void TFormComPort::SpeedButtonOpenCloseClick() {
    if (ComPort->isOpen())
        ClosePort_();
    else
        OpenPort_();
}

void TFormComPort::SpeedButtonConfigClick() {
    // The dialog shows the port's own current settings, so a value the port refused earlier shows
    // as what the port kept.
    ConfigDialog->SetSettings(SerialSettings::Of(*ComPort));
    ConfigDialog->open();
}

void TFormComPort::OpenPort_() {
    // On failure the controls stay as they were.
    if (!ComPort->open(QIODevice::ReadWrite)) return;  // the port reports why
    // Resetting the decoder drops any partial character left from the previous session so it is
    // not joined to new data.
    decoder_.resetState();
    // Taken at open as the baseline for ComPortRxChar; nullopt turns line-error checks off for
    // this session.
    lineCounters_ = ReadLineErrorCounters(ComPort->handle());
    ComPortAfterOpen();
}

void TFormComPort::ClosePort_() {
    writeTimeout_.stop();
    ComPort->close();
    ComPortAfterClose();
}

void TFormComPort::ComPortAfterOpen() {
    UpdatePortControls();
    if (isVisible()) Memo->setFocus();
}

void TFormComPort::ComPortAfterClose() { UpdatePortControls(); }

void TFormComPort::UpdatePortControls() {
    // While hidden the controls are left alone; showEvent brings them up to date.
    if (!isVisible()) return;
    const bool open = ComPort->isOpen();
    SpeedButtonOpenClose->setText(open ? QStringLiteral("Close") : QStringLiteral("Open"));
    SpeedButtonOpenClose->setAccessibleName(SpeedButtonOpenClose->text());
    Memo->setEnabled(open);
    ui::SetDisabledReason(Memo, QStringLiteral("open the port first"));
    // Choosing another port is only possible while the port is closed and the list is not empty.
    ComboBoxDeviceName->setEnabled(!open && ComboBoxDeviceName->count() > 0);
    ui::SetDisabledReason(ComboBoxDeviceName, open ? QStringLiteral("close the port to choose another")
                                                   : QStringLiteral("no serial port was found"));
}

void TFormComPort::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The controls were left alone while hidden; catch up with the port now.
    UpdatePortControls();
}

void TFormComPort::ComPortRxChar() {
    const QByteArray data = ComPort->readAll();
    // A readyRead can find no data; then neither the counters, the lamp nor the line counters
    // move.
    if (data.isEmpty()) return;
    LineErrors lineErrors;
    // Checked only with a baseline from open; each read moves the baseline to the new counts, so
    // each rise in a counter is reported once.
    if (lineCounters_) {
        if (const auto now = ReadLineErrorCounters(ComPort->handle())) {
            lineErrors = LineErrorsBetween(*lineCounters_, *now);
            lineCounters_ = now;
        }
    }
    Memo->insertPlainText(decoder_.decode(data));
    // Counts raw bytes received, not decoded characters.
    AddReadCount(data.size());
    ComSignalRX->Signal();
    // The boxes wait until the port has finished delivering this read.
    if (lineErrors) QTimer::singleShot(0, this, [this, lineErrors] { ComPortLineError(lineErrors); });
}

void TFormComPort::MemoKeyPress(const QString& text) {
    if (!ComPort->isOpen()) return;
    // Only each character's low byte is sent: 'A' (U+0041) sends 0x41, 'é' (U+00E9) sends 0xE9,
    // and a character above U+00FF sends only its low 8 bits.
    for (QChar c : text) WriteByte_(static_cast<char>(c.unicode() & 0xFF));
}

void TFormComPort::WriteByte_(char byte) {
    // The timer is armed only when the byte was accepted into the port's output.
    if (ComPort->write(&byte, 1) == 1) ArmWriteTimeout_();
}

void TFormComPort::ArmWriteTimeout_() {
    // With nothing left to write the timer stops, so an idle port never times out.
    const qint64 pending = ComPort->bytesToWrite();
    if (pending <= 0) {
        writeTimeout_.stop();
        return;
    }
    // The interval grows with pending output: with the defaults, 5 bytes waiting give 5 × 100 +
    // 3000 = 3500 ms; it is computed in 64 bits and capped at INT_MAX for QTimer.
    writeTimeout_.start(static_cast<int>(std::min<qint64>(pending * writeTimeoutPerByteMs_ + writeTimeoutConstantMs_, INT_MAX)));
}

void TFormComPort::ComPortAfterWrite(qint64 bytes) {
    AddWriteCount(bytes);
    ComSignalTX->Signal();
    // Each completed chunk restarts the timer for what is still waiting, or stops it once all is
    // written.
    ArmWriteTimeout_();
}

void TFormComPort::AddReadCount(qint64 n) {
    // The counts add up across opens and closes; nothing here resets them.
    FReadCount += n;
    statusPanels_[0]->setText(QStringLiteral("Read bytes: ") + QString::number(FReadCount));
}

void TFormComPort::AddWriteCount(qint64 n) {
    FWriteCount += n;
    statusPanels_[1]->setText(QStringLiteral("Write bytes: ") + QString::number(FWriteCount));
}

bool TFormComPort::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Memo) {
        // The memo still gets every key: it shows what was typed as well.
        if (event->type() == QEvent::KeyPress) {
            // Keys with no text, such as arrows or Shift, give an empty string and send nothing.
            const QString text = static_cast<QKeyEvent*>(event)->text();
            if (!text.isEmpty()) MemoKeyPress(text);
        } else if (event->type() == QEvent::InputMethod) {
            // Text composed through an input method arrives as a commit string rather than as key
            // presses.
            const QString text = static_cast<QInputMethodEvent*>(event)->commitString();
            if (!text.isEmpty()) MemoKeyPress(text);
        }
    }
    return QWidget::eventFilter(watched, event);
}

// --- errors --------------------------------------------------------------------------------

namespace {

// Both mean the port can no longer be read: its device failed or went away.
bool PortLost(QSerialPort::SerialPortError code) {
    return code == QSerialPort::ReadError || code == QSerialPort::ResourceError;
}

}  // namespace

void TFormComPort::PortErrorOccurred_(QSerialPort::SerialPortError error) {
    // NoError, which the port can also signal when its error is cleared, is not a failure.
    if (error == QSerialPort::NoError) return;
    // A failing port repeats itself (a device that went away fails every read until the port is
    // closed): one report per failure is enough.
    const bool repeated = std::any_of(pendingErrors_.cbegin(), pendingErrors_.cend(), [error](const PortError& e) {
        // Only errors still waiting count: a ReadError while a ResourceError waits is the same
        // loss of the port, and once the queue is emptied the same code can be reported again.
        return e.code == error || (PortLost(e.code) && PortLost(error));
    });
    if (repeated) return;
    // Reported once the port has returned: a box's event loop must not run inside the port.
    const bool scheduled = !pendingErrors_.isEmpty();
    pendingErrors_.append({error, ComPort->errorString()});
    if (!scheduled) QMetaObject::invokeMethod(this, &TFormComPort::ReportPortErrors_, Qt::QueuedConnection);
}

void TFormComPort::ReportPortErrors_() {
    if (reporting_) return;  // the report on screen takes the new ones when it is done
    reporting_ = true;
    while (!pendingErrors_.isEmpty()) {
        // Each error leaves the queue before its box opens; one arriving while the box is open is
        // queued, its own queued call returns early on reporting_, and this loop shows it next.
        const PortError e = pendingErrors_.takeFirst();
        ComPort->clearError();
        ComPortError(e.code, e.message);
    }
    reporting_ = false;
}

void TFormComPort::ComPortError(QSerialPort::SerialPortError code, const QString& message) {
    // The failed operation is given up before the box opens, so it cannot fail again meanwhile.
    switch (code) {
        case QSerialPort::WriteError:
        case QSerialPort::TimeoutError:
            writeTimeout_.stop();
            // Dropping the unwritten output keeps the same stuck bytes from timing out or failing
            // again.
            if (ComPort->isOpen()) ComPort->clear(QSerialPort::Output);
            break;
        case QSerialPort::ReadError:
        case QSerialPort::ResourceError:
            // ClosePort_ also stops the write timer and updates the controls.
            if (ComPort->isOpen()) ClosePort_();
            break;
        default: break;
    }
    if (prompts_) {
        const PromptOwner owner(this);  // the box centres on this window
        // The code is shown as its numeric QSerialPort enum value, followed by the port's error
        // string captured when the error arrived.
        prompts_->Error(windowTitle(), QStringLiteral("Error %1: %2").arg(static_cast<int>(code)).arg(message));
    }
}

void TFormComPort::ComPortLineError(LineErrors errors) {
    // Each condition gets its own box in LineErrorMessages order, e.g. Frame and Parity give
    // "Frame error" then "Parity error".
    for (const QString& message : LineErrorMessages(errors)) {
        if (!prompts_) continue;
        const PromptOwner owner(this);
        prompts_->Error(windowTitle(), message);
    }
}

}  // namespace dravo
