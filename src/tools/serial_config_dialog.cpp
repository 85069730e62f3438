/*
 * Carries serial line settings between a QSerialPort and a form of five combo boxes.
 * SerialSettings::Of copies the port's current values, SetSettings selects them in the lists, and
 * Settings() reads the selected items back into a SerialSettings that ApplyTo hands to the port.
 * Each combo item stores the Qt enum value as int item data. Selecting and reading both go through
 * that data, never through the shown text, so translated captions such as "None" do not matter.
 * The constructor builds the lists, then selects the defaults of a fresh SerialSettings.
 */
#include "tools/serial_config_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QVBoxLayout>
#include <algorithm>
#include <tuple>

#include "common/ui/controls.h"

namespace dravo {

// Each of the five fields is read straight from the matching QSerialPort getter, so the result
// reflects what the port holds now, not what was last accepted in the dialog.
SerialSettings SerialSettings::Of(const QSerialPort& port) {
    SerialSettings s;
    s.baudRate = port.baudRate();
    s.dataBits = port.dataBits();
    s.parity = port.parity();
    s.stopBits = port.stopBits();
    s.flowControl = port.flowControl();
    return s;
}

bool SerialSettings::ApplyTo(QSerialPort& port) const {
    // Every setter is tried, so one refused value does not keep the others from the port.
    bool ok = port.setBaudRate(baudRate);
    // The setter call sits on the left of && so an earlier false cannot short-circuit it away;
    // e.g. a refused baud rate leaves ok false while data bits, parity, stop bits and flow control
    // are still set.
    ok = port.setDataBits(dataBits) && ok;
    ok = port.setParity(parity) && ok;
    ok = port.setStopBits(stopBits) && ok;
    ok = port.setFlowControl(flowControl) && ok;
    return ok;
}

namespace {

// A value with no matching item leaves the combo's current selection as it was, so Settings() then
// returns the previous choice for that field rather than `value`.
void SelectData(QComboBox* combo, int value) {
    const int index = combo->findData(value);
    if (index >= 0) combo->setCurrentIndex(index);
}

}  // namespace

TSerialConfigDialog::TSerialConfigDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("SerialConfigDialog"));
    setWindowTitle(tr("Port Settings"));

    ComboBoxBaudRate = ui::MakeCombo(this, "ComboBoxBaudRate", tr("Baud rate"));
    QList<qint32> rates = QSerialPortInfo::standardBaudRates();
    // Sorting keeps the list ascending, which SetSettings relies on when it inserts a missing rate
    // by scanning for the first larger one.
    std::sort(rates.begin(), rates.end());
    for (qint32 rate : rates) ComboBoxBaudRate->addItem(QString::number(rate), rate);

    ComboBoxDataBits = ui::MakeCombo(this, "ComboBoxDataBits", tr("Data bits"));
    // The data-bits enum values equal the bit counts (Data5 is 5), so each item's text and data
    // are the same number.
    for (auto bits : {QSerialPort::Data5, QSerialPort::Data6, QSerialPort::Data7, QSerialPort::Data8})
        ComboBoxDataBits->addItem(QString::number(int(bits)), int(bits));

    ComboBoxParity = ui::MakeCombo(this, "ComboBoxParity", tr("Parity"));
    ComboBoxParity->addItem(tr("None"), int(QSerialPort::NoParity));
    ComboBoxParity->addItem(tr("Odd"), int(QSerialPort::OddParity));
    ComboBoxParity->addItem(tr("Even"), int(QSerialPort::EvenParity));
    ComboBoxParity->addItem(tr("Mark"), int(QSerialPort::MarkParity));
    ComboBoxParity->addItem(tr("Space"), int(QSerialPort::SpaceParity));

    ComboBoxStopBits = ui::MakeCombo(this, "ComboBoxStopBits", tr("Stop bits"));
    ComboBoxStopBits->addItem(QStringLiteral("1"), int(QSerialPort::OneStop));
    ComboBoxStopBits->addItem(QStringLiteral("1.5"), int(QSerialPort::OneAndHalfStop));
    ComboBoxStopBits->addItem(QStringLiteral("2"), int(QSerialPort::TwoStop));

    ComboBoxFlowControl = ui::MakeCombo(this, "ComboBoxFlowControl", tr("Flow control"));
    ComboBoxFlowControl->addItem(tr("None"), int(QSerialPort::NoFlowControl));
    ComboBoxFlowControl->addItem(tr("Hardware (RTS/CTS)"), int(QSerialPort::HardwareControl));
    ComboBoxFlowControl->addItem(tr("Software (XON/XOFF)"), int(QSerialPort::SoftwareControl));

    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    Buttons->setObjectName(QStringLiteral("Buttons"));
    // Object and accessible names come from fixed Latin-1 strings rather than tr(), so they stay
    // the same whatever the interface language.
    for (auto [which, name, label] : {std::tuple{QDialogButtonBox::Ok, "btnOK", "OK"},
                                      std::tuple{QDialogButtonBox::Cancel, "btnCancel", "Cancel"}}) {
        QPushButton* b = Buttons->button(which);
        b->setObjectName(QLatin1String(name));
        b->setAccessibleName(QLatin1String(label));
    }
    connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout;
    form->addRow(ui::MakeBuddyLabel(this, tr("&Baud rate:"), ComboBoxBaudRate), ComboBoxBaudRate);
    form->addRow(ui::MakeBuddyLabel(this, tr("&Data bits:"), ComboBoxDataBits), ComboBoxDataBits);
    form->addRow(ui::MakeBuddyLabel(this, tr("&Parity:"), ComboBoxParity), ComboBoxParity);
    form->addRow(ui::MakeBuddyLabel(this, tr("&Stop bits:"), ComboBoxStopBits), ComboBoxStopBits);
    form->addRow(ui::MakeBuddyLabel(this, tr("&Flow control:"), ComboBoxFlowControl), ComboBoxFlowControl);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Buttons);
    // The dialog takes its layout's size hint and cannot be resized by the user.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Starts at the SerialSettings defaults (9600, 8 data bits, no parity, one stop bit, no flow
    // control); 9600 is added to the rate list first if the system's standard rates lack it.
    SetSettings(SerialSettings{});
}

void TSerialConfigDialog::SetSettings(const SerialSettings& s) {
    // A missing rate goes before the first larger one: with 9600, 19200 and 38400 listed and a
    // rate of 25000, `at` stops at 2 and 25000 lands between 19200 and 38400; a rate larger than
    // all goes at the end.
    if (ComboBoxBaudRate->findData(s.baudRate) < 0) {
        int at = 0;
        while (at < ComboBoxBaudRate->count() && ComboBoxBaudRate->itemData(at).toInt() < s.baudRate) ++at;
        ComboBoxBaudRate->insertItem(at, QString::number(s.baudRate), s.baudRate);
    }
    SelectData(ComboBoxBaudRate, s.baudRate);
    SelectData(ComboBoxDataBits, s.dataBits);
    SelectData(ComboBoxParity, s.parity);
    SelectData(ComboBoxStopBits, s.stopBits);
    SelectData(ComboBoxFlowControl, s.flowControl);
}

// Every list holds items after the constructor, so each has a current item whose int data is cast
// back to its enum.
SerialSettings TSerialConfigDialog::Settings() const {
    SerialSettings s;
    s.baudRate = ComboBoxBaudRate->currentData().toInt();
    s.dataBits = static_cast<QSerialPort::DataBits>(ComboBoxDataBits->currentData().toInt());
    s.parity = static_cast<QSerialPort::Parity>(ComboBoxParity->currentData().toInt());
    s.stopBits = static_cast<QSerialPort::StopBits>(ComboBoxStopBits->currentData().toInt());
    s.flowControl = static_cast<QSerialPort::FlowControl>(ComboBoxFlowControl->currentData().toInt());
    return s;
}

}  // namespace dravo
