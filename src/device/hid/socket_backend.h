#pragma once
// The virtual device socket: HID devices served by another process (the device simulator, a test
// rig, a bridge to remote hardware) over a local socket, one JSON object per line. The message
// format is described in docs/device-socket.md; the codec below is shared by both ends.
#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QSet>
#include <QString>
#include <QTimer>
#include <deque>
#include <optional>
#include <vector>

#include "device/hid_backend.h"

class QLocalSocket;

namespace dravo {

namespace devsocket {

// Longest line either end accepts, line break excluded. Longer lines are dropped whole.
inline constexpr int kMaxLineLength = 64 * 1024;

enum class Event { Arrival, Removal, Input, Output };

// Why a line was not taken. Each rejected line is reported once (see ProblemFilter).
enum class LineError {
    None,
    BadJson,          // not JSON, or not valid UTF-8
    NotAnObject,      // valid JSON, but not an object
    UnknownEvent,     // "event" missing, not a string, or not one of the four events
    MissingField,     // a member the event needs is absent or of the wrong JSON type
    BadValue,         // a number out of range, an empty device id or an empty output report
    BadHex,           // "data" is not an even-length string of hexadecimal digits
    LineTooLong,      // more than kMaxLineLength bytes before the line break
    UnexpectedEvent,  // a valid message that this end does not take (e.g. "output" sent to the program)
    UnknownDevice,    // a message about a device that is not plugged in
    DuplicateArrival, // an arrival for a device that is already plugged in
};

struct Message {
    Event event = Event::Arrival;
    QString device;
    HidDeviceInfo info;      // arrival: every field (info.id == device)
    quint8 reportId = 0;     // input
    QByteArray data;         // input: bytes after the report id; output: the whole report
};

struct ParseResult {
    std::optional<Message> message;
    LineError error = LineError::None;
};

// Parses one line (without its line break; a trailing carriage return is tolerated).
ParseResult ParseLine(QByteArrayView line);

// Each formatter returns one complete line, line break included.
QByteArray FormatArrival(const HidDeviceInfo& info);
QByteArray FormatRemoval(const QString& device);
QByteArray FormatInput(const QString& device, quint8 reportId, const QByteArray& data);
QByteArray FormatOutput(const QString& device, const QByteArray& report);

// A short English description of the error class, for problem messages.
QString LineErrorText(LineError error);

// Cuts a byte stream into lines. Lines longer than kMaxLineLength are never buffered whole: their
// bytes are discarded up to the next line break and they count as one over-long line.
class LineSplitter {
public:
    LineSplitter() = default;
    explicit LineSplitter(int maxLineLength) : max_(maxLineLength) {}
    // Appends bytes; returns the lines completed by them (without line breaks, empty lines
    // skipped). overlong is incremented once for each over-long line that ended or started.
    std::vector<QByteArray> feed(QByteArrayView bytes, int* overlong);
    void reset();

private:
    int max_ = kMaxLineLength;
    QByteArray pending_;
    bool discarding_ = false;
};

// Every rejected line is counted and logged once, with what was wrong and the start of the line.
// A peer that sends nothing but bad lines is not allowed to flood the log: past kMaxReported
// lines on one connection a single notice says so and later lines are only counted.
class ProblemFilter {
public:
    static constexpr int kMaxReported = 100;
    enum class Verdict { Report, ReportLimit, Silent };
    Verdict take(LineError error);
    int rejectedLines() const { return rejected_; }
    void reset() { rejected_ = 0; }

private:
    int rejected_ = 0;
};

// The message for one rejected line: the reason and the first characters of the line.
QString RejectedLineText(LineError error, const QByteArray& line);

}  // namespace devsocket

// A backend whose devices live on the other end of a local socket. The other process listens;
// this end connects, and keeps trying with a growing pause while nobody listens or after the
// connection was lost. Devices are plugged in from their arrival message to their removal message
// or the end of the connection.
class SocketBackend : public HidBackend {
    Q_OBJECT
public:
    explicit SocketBackend(const QString& path, QObject* parent = nullptr);
    ~SocketBackend() override;

    void start() override;
    void enumerate() override;
    bool open(const QString& id) override;
    void close(const QString& id) override;
    // Sends the output line at once; ok tells whether the socket took it. The result is reported
    // from the event loop, before any input line that is handled afterwards.
    void write(const QString& id, const QByteArray& report, quint64 ticket) override;

    bool isConnected() const;
    QString path() const { return path_; }
    // Pause before the first reconnect attempt and the longest pause (each failure doubles it).
    void setReconnectDelays(int firstMs, int maxMs);
    // Lines rejected since the current connection was made.
    int rejectedLines() const { return problems_.rejectedLines(); }

private:
    void connectNow();
    void onConnected();
    void onDisconnected();
    void onReadyRead();
    void scheduleReconnect();
    void handleLine(const QByteArray& line);
    void reject(devsocket::LineError error, const QByteArray& line = {});
    void removeAll();
    // Reports the results of the writes made so far, oldest first.
    void finishWrites();

    struct Finished {
        QString id;
        quint64 ticket = 0;
        bool ok = false;
    };

    QString path_;
    QLocalSocket* socket_ = nullptr;
    QTimer reconnect_;
    int firstDelayMs_ = 100;
    int maxDelayMs_ = 2000;
    int nextDelayMs_ = 100;
    bool started_ = false;
    bool linkProblemReported_ = false;
    devsocket::LineSplitter splitter_;
    devsocket::ProblemFilter problems_;
    QHash<QString, HidDeviceInfo> plugged_;  // by device id, in no particular order
    QStringList arrivalOrder_;               // removal on disconnect follows arrival order
    QSet<QString> open_;
    std::deque<Finished> finished_;  // write results not reported yet
    bool finishScheduled_ = false;
};

}  // namespace dravo
