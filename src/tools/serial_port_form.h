#pragma once
// "Dravo Com Reader": a small terminal for one serial port. It lists the system's serial ports,
// opens and closes the chosen one, shows what the device writes, sends every typed character,
// counts the bytes read and written, flashes an RX and a TX lamp, and reports port and line
// errors in message boxes. It has nothing to do with the wheel's HID traffic.
//
// Create it once with the program's prompts, e.g. `new TFormComPort(prompts, mainWindow)`, and
// show() it on demand: it is a top-level window, closing it only hides it, and it keeps its port
// and text while hidden.
#include <QList>
#include <QSerialPort>
#include <QString>
#include <QStringDecoder>
#include <QTimer>
#include <QWidget>
#include <optional>

#include "tools/serial_line_errors.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStatusBar;

namespace dravo {

class Prompts;
class TComSignal;
class TSerialConfigDialog;

// A serial port as the window lists it: the name shown and the device path opened.
struct SerialPortEntry {
    QString name;
    QString path;
};
using SerialPortList = QList<SerialPortEntry>;

class TFormComPort : public QWidget {
    Q_OBJECT
public:
    static constexpr int kClientWidth = 569;
    static constexpr int kClientHeight = 382;
    // A write has this long per byte waiting, plus a constant, before it counts as failed.
    static constexpr int kWriteTimeoutPerByteMs = 100;
    static constexpr int kWriteTimeoutConstantMs = 3000;

    // Lists the system's serial ports (SystemPorts()).
    explicit TFormComPort(Prompts* prompts, QWidget* parent = nullptr);
    // Lists `ports` instead (sorted by name here).
    TFormComPort(Prompts* prompts, SerialPortList ports, QWidget* parent = nullptr);
    ~TFormComPort() override;

    // The system's serial ports, each with its device path.
    static SerialPortList SystemPorts();
    // The device path of the port called `name`, the way this system names devices.
    static QString DevicePathFor(const QString& name);

    QPlainTextEdit* Memo;
    QComboBox* ComboBoxDeviceName;
    QPushButton* SpeedButtonConfig;
    QPushButton* SpeedButtonOpenClose;
    QLabel* PanelRXLed;
    QLabel* PanelTXLed;
    QStatusBar* StatusBar;
    QSerialPort* ComPort;
    TComSignal* ComSignalRX;
    TComSignal* ComSignalTX;
    TSerialConfigDialog* ConfigDialog;

    // The text of status panel 0 ("Read bytes: ...") or 1 ("Write bytes: ...").
    QString StatusText(int panel) const;
    qint64 ReadCount() const { return FReadCount; }
    qint64 WriteCount() const { return FWriteCount; }
    // The write time-outs; tests shorten them.
    void SetWriteTimeouts(int perByteMs, int constantMs);

    // Handlers of the controls, also callable directly.
    void ComboBoxDeviceNameChange();
    void SpeedButtonOpenCloseClick();
    // Shows the line settings (without a modal loop); accepting them gives them to the port.
    void SpeedButtonConfigClick();
    // A port operation failed: the operation is given up (pending output dropped; a port that
    // can no longer be read is closed), then one error box "Error <code>: <message>".
    void ComPortError(QSerialPort::SerialPortError code, const QString& message);
    // One error box per condition, in LineErrorMessages() order.
    void ComPortLineError(LineErrors errors);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormCreate(SerialPortList ports);
    void ComPortRxChar();
    void ComPortAfterOpen();
    void ComPortAfterClose();
    void ComPortAfterWrite(qint64 bytes);
    void MemoKeyPress(const QString& text);
    void AddReadCount(qint64 n);
    void AddWriteCount(qint64 n);
    void UpdatePortControls();

    void OpenPort_();
    void ClosePort_();
    void WriteByte_(char byte);
    void ArmWriteTimeout_();
    void PortErrorOccurred_(QSerialPort::SerialPortError error);
    void ReportPortErrors_();

    Prompts* prompts_;
    QLabel* statusPanels_[2];
    qint64 FReadCount = 0;
    qint64 FWriteCount = 0;
    // The system's encoding, kept across reads so a character split between two reads arrives
    // whole.
    QStringDecoder decoder_{QStringDecoder::System};
    std::optional<LineErrorCounters> lineCounters_;
    QTimer writeTimeout_;
    int writeTimeoutPerByteMs_ = kWriteTimeoutPerByteMs;
    int writeTimeoutConstantMs_ = kWriteTimeoutConstantMs;
    struct PortError {
        QSerialPort::SerialPortError code;
        QString message;
    };
    QList<PortError> pendingErrors_;
    bool reporting_ = false;
};

}  // namespace dravo
