// The serial terminal's window without a port, its lamps, and its line-error reports.
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "wait_limits.h"
#include "scripted_prompts.h"
#include "ui/tools/eventually.h"
#include "tools/com_signal.h"
#include "tools/serial_config_dialog.h"
#include "tools/serial_line_errors.h"
#include "tools/serial_port_form.h"

namespace dravo {
namespace {


// Messages come out in bit order whatever order the flags were combined in, so Parity|Break and
// Break|Parity give the same list. 0x7FF sets eleven bits and yields eleven messages; 0x800 lies
// past them and yields none.
TEST(SerialLineErrors, MessagesFollowTheBitOrder) {
    struct Case {
        LineErrors errors;
        QStringList messages;
    };
    const Case cases[] = {
        {{}, {}},
        {LineError::Parity, {"Parity error"}},
        {LineError::Break | LineError::Parity, {"Break detected", "Parity error"}},
        {LineError::Parity | LineError::Break, {"Break detected", "Parity error"}},
        {LineError::TransmitterFull | LineError::Frame | LineError::Overrun, {"Frame error", "Overrun error", "Transmitter full"}},
        {LineErrors::fromInt(0x7FF),
         {"Break detected", "Device not selected", "Frame error", "IO error", "Mode error", "Out of paper",
          "Overrun error", "Device timeout", "Receiver overflow", "Parity error", "Transmitter full"}},
        {LineErrors::fromInt(0x800), {}},  // a bit past the table names nothing
    };
    for (const Case& c : cases) {
        // Traced by the flags' integer value, so a failing case shows which bits it had.
        SCOPED_TRACE(c.errors.toInt());
        EXPECT_EQ(LineErrorMessages(c.errors), c.messages);
    }
}

TEST(SerialLineErrors, ACounterThatWentUpReportsItsCondition) {
    const LineErrorCounters zero;
    // Builds counters with one field, chosen by pointer to member, set to value; every other field
    // keeps its default, as in zero.
    const auto with = [](auto field, qint64 value) {
        LineErrorCounters c;
        c.*field = value;
        return c;
    };
    struct Case {
        const char* what;
        LineErrorCounters before, after;
        LineErrors errors;
    };
    // Three counters at once, with counts above one, to show any rise counts, not just a rise of
    // one.
    LineErrorCounters many;
    many.breaks = 1;
    many.parity = 4;
    many.overrun = 2;
    // Only counters that rose report a condition: equal counts and counts that fell both give no
    // errors. bufferOverrun reports ReceiverOverflow.
    const Case cases[] = {
        {"nothing new", zero, zero, {}},
        {"break", zero, with(&LineErrorCounters::breaks, 1), LineError::Break},
        {"frame", zero, with(&LineErrorCounters::frame, 3), LineError::Frame},
        {"overrun", zero, with(&LineErrorCounters::overrun, 1), LineError::Overrun},
        {"parity", zero, with(&LineErrorCounters::parity, 1), LineError::Parity},
        {"buffer full", zero, with(&LineErrorCounters::bufferOverrun, 1), LineError::ReceiverOverflow},
        {"several", zero, many, LineError::Break | LineError::Parity | LineError::Overrun},
        {"unchanged counts", many, many, {}},
        {"counts that went down", many, zero, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(LineErrorsBetween(c.before, c.after), c.errors);
    }
}

TEST(SerialLineErrors, NoCountersWithoutASerialDevice) {
    // No counters for an invalid handle, and none for an open regular file: only a serial device
    // supplies them.
    EXPECT_FALSE(ReadLineErrorCounters(-1).has_value());
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    EXPECT_FALSE(ReadLineErrorCounters(file.handle()).has_value());
}

// The line-error slot is called directly, with no port open; it raises one box per condition in
// bit order, so Break comes before Parity.
TEST(SerialPortForm, ALineErrorShowsOneErrorBoxPerConditionInOrder) {
    test::ScriptedPrompts prompts;
    TFormComPort form(&prompts, SerialPortList{});
    form.ComPortLineError(LineError::Parity | LineError::Break);
    EXPECT_EQ(prompts.asked, QStringList({"Dravo Com Reader|Break detected", "Dravo Com Reader|Parity error"}));
}

TEST(SerialPortForm, TheWindowAndItsControlsAtStart) {
    test::ScriptedPrompts prompts;
    TFormComPort form(&prompts, SerialPortList{{QStringLiteral("ttyS0"), QStringLiteral("/dev/ttyS0")}});
    EXPECT_EQ(form.windowTitle(), "Dravo Com Reader");
    EXPECT_TRUE(form.isWindow());
    // Minimum and maximum size are the same, so the window is fixed at 569 × 382.
    EXPECT_EQ(form.size(), QSize(569, 382));
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_EQ(form.Memo->size(), QSize(461, 333));
    EXPECT_EQ(form.Memo->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(form.Memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_FALSE(form.Memo->isEnabled());
    EXPECT_EQ(form.SpeedButtonConfig->text(), "Config ...");
    EXPECT_EQ(form.SpeedButtonOpenClose->text(), "Open");
    EXPECT_EQ(form.StatusText(0), "Read bytes: 0");
    EXPECT_EQ(form.StatusText(1), "Write bytes: 0");
    // The status bar holds exactly two labels, the read and write panels, found by object name.
    const QList<QLabel*> panels = form.StatusBar->findChildren<QLabel*>();
    ASSERT_EQ(panels.size(), 2);
    EXPECT_EQ(form.StatusBar->findChild<QLabel*>("StatusPanelRead")->width(), 300);
    EXPECT_EQ(form.StatusBar->findChild<QLabel*>("StatusPanelWrite")->width(), 150);
    // Only direct children are checked and separate windows skipped; each remaining widget must
    // carry both an object name and an accessible name.
    for (QWidget* w : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (w->isWindow()) continue;  // the settings dialog
        EXPECT_FALSE(w->objectName().isEmpty()) << w->metaObject()->className();
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
    }
}

// Sorting ignores case and compares the digits as numbers: COM1, com2, COM10, then ttyACM0, ttyS2,
// ttyS10.
TEST(SerialPortForm, ThePortListIsSortedAndTheChoiceSetsTheDevicePath) {
    test::ScriptedPrompts prompts;
    TFormComPort form(&prompts, SerialPortList{{QStringLiteral("ttyS10"), QStringLiteral("/tmp/dev/ttyS10")},
                                               {QStringLiteral("ttyS2"), QStringLiteral("/tmp/dev/ttyS2")},
                                               {QStringLiteral("ttyACM0"), QStringLiteral("/tmp/dev/ttyACM0")},
                                               {QStringLiteral("COM10"), QStringLiteral("/tmp/dev/COM10")},
                                               {QStringLiteral("com2"), QStringLiteral("/tmp/dev/com2")},
                                               {QStringLiteral("COM1"), QStringLiteral("/tmp/dev/COM1")}});
    QStringList names;
    for (int i = 0; i < form.ComboBoxDeviceName->count(); ++i) names << form.ComboBoxDeviceName->itemText(i);
    EXPECT_EQ(names, QStringList({"COM1", "com2", "COM10", "ttyACM0", "ttyS2", "ttyS10"}));
    // The first sorted entry is selected at start, and the port is given that entry's path, not
    // its displayed name.
    EXPECT_EQ(form.ComboBoxDeviceName->currentIndex(), 0);
    EXPECT_TRUE(form.ComboBoxDeviceName->isEnabled());
    EXPECT_TRUE(form.SpeedButtonConfig->isEnabled());
    EXPECT_TRUE(form.SpeedButtonOpenClose->isEnabled());
    EXPECT_EQ(form.ComPort->portName(), "/tmp/dev/COM1");
    // Index 5 is ttyS10 in sorted order, so its path becomes the port name.
    form.ComboBoxDeviceName->setCurrentIndex(5);
    EXPECT_EQ(form.ComPort->portName(), "/tmp/dev/ttyS10");
}

TEST(SerialPortForm, DevicePathsAreBuiltTheSystemsWay) {
#ifdef Q_OS_WIN
    EXPECT_EQ(TFormComPort::DevicePathFor(QStringLiteral("COM3")), "\\\\.\\COM3");
#else
    EXPECT_EQ(TFormComPort::DevicePathFor(QStringLiteral("ttyUSB0")), "/dev/ttyUSB0");
#endif
    // Lists the ports on the machine running the test, possibly none; every entry must have a name
    // and a path.
    for (const SerialPortEntry& port : TFormComPort::SystemPorts()) {
        EXPECT_FALSE(port.name.isEmpty());
        EXPECT_FALSE(port.path.isEmpty()) << port.name.toStdString();
    }
}

TEST(SerialPortForm, WithoutPortsOnlyTheEmptyTerminalShows) {
    test::ScriptedPrompts prompts;
    TFormComPort form(&prompts, SerialPortList{});
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(form.ComboBoxDeviceName->count(), 0);
    EXPECT_FALSE(form.ComboBoxDeviceName->isEnabled());
    EXPECT_FALSE(form.SpeedButtonConfig->isEnabled());
    EXPECT_FALSE(form.SpeedButtonOpenClose->isEnabled());
    EXPECT_FALSE(form.Memo->isEnabled());
    // A click on the disabled button does nothing; processEvents gives any queued report the
    // chance to show that it doesn't.
    QTest::mouseClick(form.SpeedButtonOpenClose, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(form.ComPort->isOpen());
    EXPECT_TRUE(prompts.asked.isEmpty());
}

TEST(SerialPortForm, OpeningAMissingDeviceShowsOneErrorBox) {
    QTemporaryDir dir;
    test::ScriptedPrompts prompts;
    // The path lies in a fresh temporary directory and is never created, so opening it fails with
    // DeviceNotFoundError.
    TFormComPort form(&prompts, SerialPortList{{QStringLiteral("gone"), dir.filePath(QStringLiteral("gone"))}});
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    QTest::mouseClick(form.SpeedButtonOpenClose, Qt::LeftButton);
    // Waited for, since the box may come after the click has returned.
    ASSERT_TRUE(test::Eventually([&] { return prompts.asked.size(); }, 1));
    const QString prefix = QStringLiteral("Dravo Com Reader|Error %1: ").arg(int(QSerialPort::DeviceNotFoundError));
    EXPECT_TRUE(prompts.asked.first().startsWith(prefix)) << prompts.asked.first().toStdString();
    EXPECT_GT(prompts.asked.first().size(), prefix.size());  // a message follows the code
    // A short wait shows no second box follows the first.
    QTest::qWait(50);  // nothing else is on its way
    EXPECT_EQ(prompts.asked.size(), 1);
    EXPECT_FALSE(form.ComPort->isOpen());
    EXPECT_EQ(form.SpeedButtonOpenClose->text(), "Open");
    EXPECT_TRUE(form.ComboBoxDeviceName->isEnabled());
    EXPECT_FALSE(form.Memo->isEnabled());

    // A second try is reported again: the failed operation left nothing behind.
    QTest::mouseClick(form.SpeedButtonOpenClose, Qt::LeftButton);
    // The second failed open raises a second box, so the first failure left no state that would
    // suppress the report.
    ASSERT_TRUE(test::Eventually([&] { return prompts.asked.size(); }, 2));
}

// Errors come in after the port has returned, one box per failure however often the port
// repeats it; a read error and a lost device are the same failure.
TEST(SerialPortForm, PortErrorsAreReportedOncePerFailureAfterThePortReturned) {
    test::ScriptedPrompts prompts;
    TFormComPort form(&prompts, SerialPortList{});
    // Six emissions at once; ReadError, ResourceError and ReadError are one failure, NoError is
    // ignored, and the two WriteErrors are one more: two boxes in all.
    for (auto e : {QSerialPort::ReadError, QSerialPort::ResourceError, QSerialPort::ReadError, QSerialPort::NoError,
                   QSerialPort::WriteError, QSerialPort::WriteError})
        emit form.ComPort->errorOccurred(e);
    // Nothing is reported while the emissions run; the boxes come later, through the event loop.
    EXPECT_TRUE(prompts.asked.isEmpty());
    ASSERT_TRUE(test::Eventually([&] { return prompts.asked.size(); }, 2));
    EXPECT_TRUE(prompts.asked.at(0).startsWith(QStringLiteral("Dravo Com Reader|Error %1: ").arg(int(QSerialPort::ReadError))));
    EXPECT_TRUE(prompts.asked.at(1).startsWith(QStringLiteral("Dravo Com Reader|Error %1: ").arg(int(QSerialPort::WriteError))));
    // The same failure later is a new one.
    emit form.ComPort->errorOccurred(QSerialPort::WriteError);
    ASSERT_TRUE(test::Eventually([&] { return prompts.asked.size(); }, 3));
}

TEST(SerialPortForm, TheLampsLightInTheirColoursAndGoOut) {
    test::ScriptedPrompts prompts;
    TFormComPort form(&prompts, SerialPortList{});
    struct Case {
        QLabel* panel;
        TComSignal* signal;
        const char* caption;
        QColor on, off;
    };
    // Each lamp is full brightness when lit and half brightness (0x80) when out, RX in red and TX
    // in green.
    const Case cases[] = {
        {form.PanelRXLed, form.ComSignalRX, "RX", QColor(0xFF, 0x00, 0x00), QColor(0x80, 0x00, 0x00)},
        {form.PanelTXLed, form.ComSignalTX, "TX", QColor(0x00, 0xFF, 0x00), QColor(0x00, 0x80, 0x00)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(c.panel->text(), c.caption);
        EXPECT_EQ(c.panel->size(), QSize(48, 16));
        EXPECT_TRUE(c.panel->font().bold());
        EXPECT_EQ(c.panel->palette().color(QPalette::WindowText), QColor(Qt::white));
        // A lamp stays lit for 100 ms by default; SetOnTimeMs(1) below makes it go out almost at
        // once.
        EXPECT_EQ(c.signal->OnTimeMs(), 100);
        EXPECT_FALSE(c.signal->IsOn());
        EXPECT_EQ(c.panel->palette().color(QPalette::Window), c.off);

        QSignalSpy spy(c.signal, &TComSignal::stateChanged);
        c.signal->SetOnTimeMs(1);
        c.signal->Signal();
        EXPECT_TRUE(c.signal->IsOn());
        EXPECT_EQ(c.panel->palette().color(QPalette::Window), c.on);
        c.signal->Signal();  // lit already: stays lit, no second change
        ASSERT_TRUE(QTest::qWaitFor([&] { return !c.signal->IsOn(); }, kWaitMs));
        EXPECT_EQ(c.panel->palette().color(QPalette::Window), c.off);
        // Exactly two changes, on then off; the second Signal() while lit added none.
        ASSERT_EQ(spy.count(), 2);
        EXPECT_TRUE(spy.at(0).at(0).toBool());
        EXPECT_FALSE(spy.at(1).at(0).toBool());
    }
}

TEST(SerialConfigDialog, ShowsAndGivesBackEverySetting) {
    const SerialSettings cases[] = {
        {},
        {115200, QSerialPort::Data7, QSerialPort::EvenParity, QSerialPort::TwoStop, QSerialPort::SoftwareControl},
        {1200, QSerialPort::Data5, QSerialPort::MarkParity, QSerialPort::OneAndHalfStop, QSerialPort::HardwareControl},
        {4800, QSerialPort::Data6, QSerialPort::OddParity, QSerialPort::OneStop, QSerialPort::NoFlowControl},
        {9600, QSerialPort::Data8, QSerialPort::SpaceParity, QSerialPort::OneStop, QSerialPort::NoFlowControl},
        {250001, QSerialPort::Data8, QSerialPort::NoParity, QSerialPort::OneStop, QSerialPort::NoFlowControl},  // no standard speed
    };
    TSerialConfigDialog dialog;
    for (const SerialSettings& s : cases) {
        SCOPED_TRACE(s.baudRate);
        dialog.SetSettings(s);
        EXPECT_EQ(dialog.Settings(), s);
        // A closed port accepts the settings and keeps them for its next open, so Of() reads them
        // back unchanged.
        QSerialPort port;  // closed: it keeps them for its next open
        EXPECT_TRUE(s.ApplyTo(port));
        EXPECT_EQ(SerialSettings::Of(port), s);
    }
    // The added speed took its place in the rising list.
    for (int i = 1; i < dialog.ComboBoxBaudRate->count(); ++i)
        EXPECT_LT(dialog.ComboBoxBaudRate->itemData(i - 1).toInt(), dialog.ComboBoxBaudRate->itemData(i).toInt());
}

}  // namespace
}  // namespace dravo
