// The serial terminal against a real pseudo-terminal pair: the window opens one end, the test
// plays the device on the other.
#include "wait_limits.h"
#include "tools/serial_port_form.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <memory>

#include "scripted_prompts.h"
#include "ui/tools/eventually.h"
#include "tools/com_signal.h"
#include "tools/serial_config_dialog.h"

namespace dravo {
namespace {


class SerialPortFormTest : public ::testing::Test {
protected:
    // Skips the whole fixture when socat is missing; TearDown still runs after a skip, which is
    // why StopSocat copes with peer still at -1 and a socat that never started.
    void SetUp() override {
        const QString socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
        if (socat.isEmpty())
            GTEST_SKIP() << "socat is not installed (scripts/setup.sh installs it): no pseudo-terminal pair to test with";
        ASSERT_TRUE(dir.isValid());
        // Both ends are symlinks inside the temporary directory, so they vanish with the fixture
        // and parallel runs never share a path.
        portPath = dir.filePath(QStringLiteral("port"));
        const QString peerPath = dir.filePath(QStringLiteral("peer"));
        socat_.setProgram(socat);
        // raw,echo=0 on both ends keeps the terminal layer from echoing or translating bytes, so
        // what one end writes arrives unchanged at the other; link= makes socat point the given
        // path at the pseudo-terminal it allocated.
        socat_.setArguments({QStringLiteral("-d"), QStringLiteral("-d"),
                             QStringLiteral("pty,raw,echo=0,link=") + portPath,
                             QStringLiteral("pty,raw,echo=0,link=") + peerPath});
        // socat's diagnostics go to the null device, so no pipe fills up that nobody reads.
        socat_.setStandardOutputFile(QProcess::nullDevice());
        socat_.setStandardErrorFile(QProcess::nullDevice());
        socat_.start();
        ASSERT_TRUE(socat_.waitForStarted(kWaitMs));
        // The links appear only once socat has set up both pseudo-terminals, some time after the
        // process starts, so a single check right after waitForStarted could fail.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(portPath) && QFileInfo::exists(peerPath); }, kWaitMs))
            << "socat made no pseudo-terminals";
        // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal;
        // O_NONBLOCK lets PeerRead poll, because read() returns at once when nothing has arrived.
        peer = ::open(peerPath.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(peer, 0);

        // A one-entry list, so the combo box selects "port" and ComPort takes portPath as its port
        // name.
        form = std::make_unique<TFormComPort>(&prompts, SerialPortList{{QStringLiteral("port"), portPath}});
        form->show();
        // The form must be exposed before a test starts, because its controls follow the port's
        // state only while it is shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }

    void TearDown() override {
        // The form goes first, so it closes its port while the pseudo-terminal still exists; then
        // the peer descriptor and socat go.
        form.reset();
        StopSocat();
    }

    // Ends the pseudo-terminal pair, as pulling out a serial adapter would.
    void StopSocat() {
        // peer is reset to -1, so the second call from TearDown, after a test already called
        // StopSocat, closes nothing twice.
        if (peer >= 0) ::close(peer);
        peer = -1;
        if (socat_.state() != QProcess::NotRunning) {
            socat_.terminate();
            // terminate() asks socat to stop; only if it is still running after kWaitMs is it
            // killed outright.
            if (!socat_.waitForFinished(kWaitMs)) {
                socat_.kill();
                socat_.waitForFinished(kWaitMs);
            }
        }
    }

    void Open() {
        // Precondition: the port is closed, because the one button toggles and would close an open
        // port instead.
        ASSERT_FALSE(form->ComPort->isOpen());
        QTest::mouseClick(form->SpeedButtonOpenClose, Qt::LeftButton);
        // On failure, every prompt the form raised is printed, which normally includes the reason
        // the open failed.
        ASSERT_TRUE(form->ComPort->isOpen()) << prompts.asked.join(QLatin1Char('\n')).toStdString();
    }

    // A short or failed write fails the assertion; an ASSERT in a void helper returns only from
    // the helper, so the test body carries on.
    void PeerWrite(const QByteArray& bytes) { ASSERT_EQ(::write(peer, bytes.constData(), bytes.size()), bytes.size()); }

    // What the device received, once `n` bytes came (or the wait ran out).
    QByteArray PeerRead(int n) {
        // Bytes build up across polls, at most 64 per read(); a read that finds nothing returns -1
        // and adds nothing. When the wait runs out, the partial bytes are returned so the caller's
        // comparison shows what did arrive.
        QByteArray got;
        (void)QTest::qWaitFor(
            [&] {
                char buf[64];
                const ssize_t r = ::read(peer, buf, sizeof buf);
                if (r > 0) got.append(buf, r);
                return got.size() >= n;
            },
            kWaitMs);
        return got;
    }

    // Sends a typed key with `text` to the memo, as the keyboard would.
    void Type(const QString& text) {
        // The key code is Key_unknown and only the event text is set, so the form has to act on
        // the text; sendEvent delivers both events at once, without the event queue.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
        QCoreApplication::sendEvent(form->Memo, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
        QCoreApplication::sendEvent(form->Memo, &release);
    }

    QTemporaryDir dir;
    QString portPath;
    int peer = -1;
    // Declared before form, so it is destroyed after the form that was given its address.
    test::ScriptedPrompts prompts;
    std::unique_ptr<TFormComPort> form;

private:
    QProcess socat_;
};

TEST_F(SerialPortFormTest, ShowsWhatTheDeviceWritesAndCountsTheBytes) {
    Open();
    // The spy starts after Open, so it sees only lamp changes caused by the bytes received.
    QSignalSpy rx(form->ComSignalRX, &TComSignal::stateChanged);
    PeerWrite("AB");
    // Two writes with a wait after each make the bytes arrive in separate reads; the memo and the
    // counter must add them up.
    ASSERT_TRUE(test::Eventually([&] { return form->Memo->toPlainText(); }, QStringLiteral("AB")));
    PeerWrite("C");
    ASSERT_TRUE(test::Eventually([&] { return form->Memo->toPlainText(); }, QStringLiteral("ABC")));
    EXPECT_EQ(form->StatusText(0), "Read bytes: 3");
    EXPECT_EQ(form->StatusText(1), "Write bytes: 0");
    // The RX lamp lit and went out again; the TX lamp stayed off.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->ComSignalRX->IsOn(); }, kWaitMs));
    // At least an on and an off change; the first one's argument being true shows the lamp lit
    // before it went out.
    ASSERT_GE(rx.count(), 2);
    EXPECT_TRUE(rx.first().at(0).toBool());
    EXPECT_FALSE(form->ComSignalTX->IsOn());
    EXPECT_TRUE(prompts.asked.isEmpty());
}

TEST_F(SerialPortFormTest, ReceivedTextReplacesTheSelectionAtTheCaret) {
    Open();
    form->Memo->setPlainText(QStringLiteral("hello world!"));
    QTextCursor c = form->Memo->textCursor();
    // Anchor at 6 and position at 11 select the five characters "world".
    c.setPosition(6);
    c.setPosition(11, QTextCursor::KeepAnchor);  // "world"
    form->Memo->setTextCursor(c);
    PeerWrite("there");
    ASSERT_TRUE(test::Eventually([&] { return form->Memo->toPlainText(); }, QStringLiteral("hello there!")));
    // Five characters replace five, so the caret ends at 6 + 5 = 11, just after the inserted text.
    EXPECT_EQ(form->Memo->textCursor().position(), 11);  // the caret follows the new text
    EXPECT_EQ(form->StatusText(0), "Read bytes: 5");
}

TEST_F(SerialPortFormTest, ACharacterSplitBetweenTwoReadsArrivesWhole) {
    Open();
    PeerWrite("\xC3");  // the first byte of "é" in UTF-8
    // The counter confirms the lone lead byte was read on its own before the second byte is sent.
    ASSERT_TRUE(test::Eventually([&] { return form->StatusText(0); }, QStringLiteral("Read bytes: 1")));
    PeerWrite("\xA9");
    ASSERT_TRUE(test::Eventually([&] { return form->StatusText(0); }, QStringLiteral("Read bytes: 2")));
    // The two bytes from separate reads still decode together into the single character U+00E9.
    EXPECT_EQ(form->Memo->toPlainText(), QString(QChar(0xE9)));
}

TEST_F(SerialPortFormTest, TypingXSendsOneByteAndShowsIt) {
    Open();
    QSignalSpy tx(form->ComSignalTX, &TComSignal::stateChanged);
    QTest::keyClick(form->Memo, Qt::Key_X);
    // Key_X without Shift types "x", so exactly one byte, 0x78, must reach the device.
    EXPECT_EQ(PeerRead(1), QByteArray("\x78"));
    // echo=0 means the device sends nothing back, so the "x" in the memo comes from the form
    // itself.
    EXPECT_EQ(form->Memo->toPlainText(), "x");
    ASSERT_TRUE(test::Eventually([&] { return form->StatusText(1); }, QStringLiteral("Write bytes: 1")));
    EXPECT_EQ(form->StatusText(0), "Read bytes: 0");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->ComSignalTX->IsOn(); }, kWaitMs));
    ASSERT_GE(tx.count(), 2);
    EXPECT_TRUE(tx.first().at(0).toBool());
}

TEST_F(SerialPortFormTest, ATypedCharacterSendsTheLowEightBitsOfItsCode) {
    struct Case {
        QString text;
        QByteArray sent;
    };
    const Case cases[] = {
        {QStringLiteral("a"), QByteArray("a")},
        {QStringLiteral("\r"), QByteArray("\r")},            // Enter
        {QString(QChar(0xE9)), QByteArray("\xE9")},          // é
        {QString(QChar(0x20AC)), QByteArray("\xAC")},        // € keeps only its low byte
        {QString(QChar(0x0100)), QByteArray(1, '\0')},       // Ā: the low byte is 0
        {QStringLiteral("ok"), QByteArray("ok")},            // a key that types two characters
    };
    Open();
    qint64 written = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        Type(c.text);
        // Compared as hex, so a NUL or non-ASCII byte is readable in a failure message.
        EXPECT_EQ(PeerRead(c.sent.size()).toHex(), c.sent.toHex());
        written += c.sent.size();
        // written keeps a running total, so after the last case the form must have counted
        // 1+1+1+1+1+2 = 7 bytes.
        ASSERT_TRUE(test::Eventually([&] { return form->WriteCount(); }, written));
    }
}

TEST_F(SerialPortFormTest, CloseAndReopenKeepTheCountersAndSwitchTheControls) {
    // Open and Close swap only the caption, the memo and the device choice; the settings and
    // open/close buttons stay usable in both states.
    const auto expectControls = [&](bool open) {
        EXPECT_EQ(form->SpeedButtonOpenClose->text(), open ? "Close" : "Open");
        EXPECT_EQ(form->Memo->isEnabled(), open);
        EXPECT_EQ(form->ComboBoxDeviceName->isEnabled(), !open);
        EXPECT_TRUE(form->SpeedButtonConfig->isEnabled());
        EXPECT_TRUE(form->SpeedButtonOpenClose->isEnabled());
    };
    expectControls(false);
    Open();
    expectControls(true);
    PeerWrite("hi");
    QTest::keyClick(form->Memo, Qt::Key_X);
    ASSERT_TRUE(test::Eventually([&] { return form->StatusText(0); }, QStringLiteral("Read bytes: 2")));
    ASSERT_TRUE(test::Eventually([&] { return form->StatusText(1); }, QStringLiteral("Write bytes: 1")));

    // Closing happens within the click: isOpen is checked straight after, with no wait.
    QTest::mouseClick(form->SpeedButtonOpenClose, Qt::LeftButton);
    EXPECT_FALSE(form->ComPort->isOpen());
    expectControls(false);
    // Closing keeps the counters, and the reopen below does not reset them either.
    EXPECT_EQ(form->StatusText(0), "Read bytes: 2");
    EXPECT_EQ(form->StatusText(1), "Write bytes: 1");

    Open();
    expectControls(true);
    EXPECT_EQ(form->StatusText(0), "Read bytes: 2");
    EXPECT_EQ(form->StatusText(1), "Write bytes: 1");
    PeerWrite("!");
    ASSERT_TRUE(test::Eventually([&] { return form->StatusText(0); }, QStringLiteral("Read bytes: 3")));
    QTest::keyClick(form->Memo, Qt::Key_Y);
    ASSERT_TRUE(test::Eventually([&] { return form->StatusText(1); }, QStringLiteral("Write bytes: 2")));
    EXPECT_TRUE(prompts.asked.isEmpty());
}

TEST_F(SerialPortFormTest, WhileHiddenTheControlsWaitButTheTextKeepsComing) {
    form->hide();
    // The click handler is called directly, since the hidden window receives no mouse click.
    form->SpeedButtonOpenCloseClick();
    ASSERT_TRUE(form->ComPort->isOpen());
    // While hidden, the port is open but the caption, memo and combo box still show the closed
    // state.
    EXPECT_EQ(form->SpeedButtonOpenClose->text(), "Open");
    EXPECT_FALSE(form->Memo->isEnabled());
    EXPECT_TRUE(form->ComboBoxDeviceName->isEnabled());

    PeerWrite("hidden");
    ASSERT_TRUE(test::Eventually([&] { return form->Memo->toPlainText(); }, QStringLiteral("hidden")));

    // Shown again, the controls catch up with the open port.
    form->show();
    // show() alone brings the controls up to date; nothing is waited for before these checks.
    EXPECT_EQ(form->SpeedButtonOpenClose->text(), "Close");
    EXPECT_TRUE(form->Memo->isEnabled());
    EXPECT_FALSE(form->ComboBoxDeviceName->isEnabled());
}

// The chosen settings reach the device, whether the port is open already or opens later.
class SerialPortConfigTest : public SerialPortFormTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SerialPortConfigTest, AcceptedSettingsReachTheDevice) {
    // true opens the port before the settings change, false opens it after, as
    // INSTANTIATE_TEST_SUITE_P below names the two runs.
    const bool openFirst = GetParam();
    if (openFirst) Open();
    QTest::mouseClick(form->SpeedButtonConfig, Qt::LeftButton);
    TSerialConfigDialog* dialog = form->ConfigDialog;
    // The dialog is still visible right after the click, so the click returned without running a
    // modal loop.
    ASSERT_TRUE(dialog->isVisible());  // shown without a modal loop
    // The dialog opens filled in with the port's current settings.
    EXPECT_EQ(dialog->Settings(), SerialSettings::Of(*form->ComPort));
    // An ASSERT here returns only from the lambda; the failure is still recorded against the test.
    const auto choose = [](QComboBox* combo, int value) {
        const int i = combo->findData(value);
        ASSERT_GE(i, 0) << value;
        combo->setCurrentIndex(i);
    };
    // A pseudo-terminal keeps its character frame (data bits, parity) to itself and refuses
    // changes to it while open; speed, stop bits and flow control it takes.
    choose(dialog->ComboBoxBaudRate, 19200);
    choose(dialog->ComboBoxStopBits, QSerialPort::TwoStop);
    choose(dialog->ComboBoxFlowControl, QSerialPort::SoftwareControl);
    QTest::mouseClick(dialog->Buttons->button(QDialogButtonBox::Ok), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    // In the closed case the accepted settings must be kept and applied when the port opens.
    if (!openFirst) Open();

    // Data bits and parity are expected to be Data8 and NoParity, as the dialog showed them; only
    // the three chosen values differ.
    const SerialSettings chosen{19200, QSerialPort::Data8, QSerialPort::NoParity, QSerialPort::TwoStop,
                                QSerialPort::SoftwareControl};
    EXPECT_EQ(SerialSettings::Of(*form->ComPort), chosen);
    // Checked again at system level through the native handle, not only as QSerialPort reports
    // them.
    termios t{};
    ASSERT_EQ(::tcgetattr(static_cast<int>(form->ComPort->handle()), &t), 0);
    EXPECT_EQ(::cfgetospeed(&t), speed_t(B19200));
    // CSTOPB means two stop bits; IXON enables software flow control on output.
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_TRUE(t.c_iflag & IXON);
    QCoreApplication::processEvents();  // a refused setting would be reported by now
    EXPECT_TRUE(prompts.asked.isEmpty()) << prompts.asked.join(QLatin1Char('\n')).toStdString();
}

// Gives the two runs readable names instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(OpenOrClosed, SerialPortConfigTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "WhileOpen" : "BeforeOpening"; });

TEST_F(SerialPortFormTest, CancelledSettingsLeaveThePortAlone) {
    Open();
    const SerialSettings before = SerialSettings::Of(*form->ComPort);
    // The click handler is called directly; the dialog is then changed and cancelled by its own
    // Cancel button.
    form->SpeedButtonConfigClick();
    form->ConfigDialog->ComboBoxBaudRate->setCurrentIndex(form->ConfigDialog->ComboBoxBaudRate->findData(1200));
    QTest::mouseClick(form->ConfigDialog->Buttons->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    EXPECT_EQ(SerialSettings::Of(*form->ComPort), before);
    termios t{};
    ASSERT_EQ(::tcgetattr(static_cast<int>(form->ComPort->handle()), &t), 0);
    // The system still runs the port at 9600 baud: the cancelled 1200 never reached it.
    EXPECT_EQ(::cfgetospeed(&t), speed_t(B9600));
}

// A write the line does not take in time is reported once and dropped; the next one goes out.
TEST_F(SerialPortFormTest, AStuckWriteTimesOutAndIsDropped) {
    // Sets the write timeouts to 0 and 50, in the same argument order as the default constants
    // restored below.
    form->SetWriteTimeouts(0, 50);
    Open();
    const int fd = static_cast<int>(form->ComPort->handle());
    // TCOOFF suspends output on the port's descriptor, so any write sits queued until it times
    // out.
    ASSERT_EQ(::tcflow(fd, TCOOFF), 0);  // the line holds all output
    QTest::keyClick(form->Memo, Qt::Key_X);
    ASSERT_TRUE(test::Eventually([&] { return prompts.asked.size(); }, 1));
    // A box reads as title and message joined by "|", the message giving the QSerialPort error
    // code.
    EXPECT_EQ(prompts.asked.first(), QStringLiteral("Dravo Com Reader|Error %1: Write timed out").arg(int(QSerialPort::TimeoutError)));
    // Dropped: nothing of the timed-out write is still queued, and the port stays open.
    EXPECT_EQ(form->ComPort->bytesToWrite(), 0);
    EXPECT_TRUE(form->ComPort->isOpen());

    form->SetWriteTimeouts(TFormComPort::kWriteTimeoutPerByteMs, TFormComPort::kWriteTimeoutConstantMs);
    // TCOON lets output flow again before the next key.
    ASSERT_EQ(::tcflow(fd, TCOON), 0);
    QTest::keyClick(form->Memo, Qt::Key_Y);
    EXPECT_EQ(PeerRead(1), QByteArray("y"));
    ASSERT_TRUE(test::Eventually([&] { return form->StatusText(1); }, QStringLiteral("Write bytes: 1")));
    // Still one box: the successful write raised no further report.
    EXPECT_EQ(prompts.asked.size(), 1);
}

// A device that goes away fails every read until its port is closed: one box says so.
TEST_F(SerialPortFormTest, ADeviceThatGoesAwayIsReportedOnceAndClosed) {
    // A real box runs an event loop while it is open; so does this one.
    prompts.whileInformationOpen = [] { QTest::qWait(50); };
    Open();
    // Ending socat removes the device while the port is open.
    StopSocat();
    // The form closes the port by itself once the reads fail.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->ComPort->isOpen(); }, kWaitMs));
    QTest::qWait(50);  // room for any further report
    // On failure, up to three of the boxes are printed, enough to see what was repeated.
    ASSERT_EQ(prompts.asked.size(), 1) << prompts.asked.mid(0, 3).join(QLatin1Char('\n')).toStdString();
    // Which of the two the system reports depends on when it noticed.
    const QString box = prompts.asked.first();
    // Either error code counts, as long as a message follows it.
    EXPECT_TRUE(box.startsWith(QStringLiteral("Dravo Com Reader|Error %1: ").arg(int(QSerialPort::ReadError))) ||
                box.startsWith(QStringLiteral("Dravo Com Reader|Error %1: ").arg(int(QSerialPort::ResourceError))))
        << box.toStdString();
    EXPECT_EQ(form->SpeedButtonOpenClose->text(), "Open");
    EXPECT_FALSE(form->Memo->isEnabled());
    EXPECT_TRUE(form->ComboBoxDeviceName->isEnabled());
}

}  // namespace
}  // namespace dravo
