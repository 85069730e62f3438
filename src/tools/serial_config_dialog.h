#pragma once
// The line settings of a serial port (speed, character frame, flow control) and a small dialog
// to choose them. The dialog is shown without a modal loop (open()); its owner reads the
// chosen values when it is accepted.
#include <QDialog>
#include <QSerialPort>

class QComboBox;
class QDialogButtonBox;

namespace dravo {

struct SerialSettings {
    qint32 baudRate = 9600;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    QSerialPort::FlowControl flowControl = QSerialPort::NoFlowControl;

    // The settings `port` holds now.
    static SerialSettings Of(const QSerialPort& port);
    // Gives them to `port`: at once when it is open, else when it opens. False when the open
    // port refused one of them (the port reports why).
    bool ApplyTo(QSerialPort& port) const;

    friend bool operator==(const SerialSettings&, const SerialSettings&) = default;
};

class TSerialConfigDialog : public QDialog {
    Q_OBJECT
public:
    explicit TSerialConfigDialog(QWidget* parent = nullptr);

    QComboBox* ComboBoxBaudRate;
    QComboBox* ComboBoxDataBits;
    QComboBox* ComboBoxParity;
    QComboBox* ComboBoxStopBits;
    QComboBox* ComboBoxFlowControl;
    QDialogButtonBox* Buttons;

    // Shows `s` in the lists; a speed missing from the list is added to it.
    void SetSettings(const SerialSettings& s);
    SerialSettings Settings() const;
};

}  // namespace dravo
