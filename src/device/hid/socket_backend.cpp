/*
 * Implements a line-based JSON protocol over a local socket, and a backend that takes its devices
 * from it. ParseLine turns one line into a Message or a LineError, the Format functions build
 * outgoing lines, LineSplitter cuts the byte stream into length-capped lines, and ProblemFilter
 * limits how many bad lines are reported. SocketBackend owns one QLocalSocket: arrival and removal
 * lines maintain plugged_, arrivalOrder_ and open_, and a lost connection removes every device and
 * schedules a reconnect with a doubling delay. Writes go out as output lines, and their results
 * are emitted later from finishWrites, never from inside write().
 */
#include "device/hid/socket_backend.h"

#include <QLocalSocket>
#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>

namespace dravo {

namespace devsocket {

namespace {

using nlohmann::json;

ParseResult Fail(LineError error) { return ParseResult{std::nullopt, error}; }

// Reads an integer member within [lo, hi]. Missing or non-integer: MissingField; out of range: BadValue.
LineError ReadInt(const json& obj, const char* key, long long lo, long long hi, long long* out) {
    const auto it = obj.find(key);
    // A non-integer number such as 1.5 counts as missing, not out of range.
    if (it == obj.end() || !it->is_number_integer()) return LineError::MissingField;
    // Unsigned values are clamped to hi + 1 before conversion, so a huge value cannot wrap to a
    // negative number that passes the check. Example: 70000 with hi 0xFFFF becomes 65536 and gives
    // BadValue.
    const long long v = it->is_number_unsigned()
                            ? static_cast<long long>(std::min<unsigned long long>(it->get<unsigned long long>(),
                                                                                  static_cast<unsigned long long>(hi) + 1))
                            : it->get<long long>();
    if (v < lo || v > hi) return LineError::BadValue;
    *out = v;
    return LineError::None;
}

LineError ReadString(const json& obj, const char* key, QString* out) {
    const auto it = obj.find(key);
    if (it == obj.end() || !it->is_string()) return LineError::MissingField;
    const auto& s = it->get_ref<const std::string&>();
    *out = QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
    return LineError::None;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

LineError ReadHex(const json& obj, const char* key, QByteArray* out) {
    const auto it = obj.find(key);
    if (it == obj.end() || !it->is_string()) return LineError::MissingField;
    const auto& s = it->get_ref<const std::string&>();
    // An odd length is bad hex; an empty string gives empty data.
    if (s.size() % 2 != 0) return LineError::BadHex;
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(s.size() / 2));
    for (size_t i = 0; i < s.size(); i += 2) {
        const int hi = HexDigit(s[i]);
        const int lo = HexDigit(s[i + 1]);
        // On a bad digit the output is left as it was.
        if (hi < 0 || lo < 0) return LineError::BadHex;
        bytes.append(static_cast<char>((hi << 4) | lo));
    }
    *out = bytes;
    return LineError::None;
}

// Produces lowercase hex; ReadHex accepts either case.
std::string ToHex(const QByteArray& bytes) { return bytes.toHex().toStdString(); }

// Members are written in the documented order, "event" first.
QByteArray Line(const nlohmann::ordered_json& obj) {
    // dump() writes compact JSON in which any newline inside a string is escaped, so each message
    // stays one line.
    QByteArray line = QByteArray::fromStdString(obj.dump());
    line.append('\n');
    return line;
}

}  // namespace

ParseResult ParseLine(QByteArrayView line) {
    // One trailing carriage return is dropped before the length check.
    if (line.endsWith('\r')) line.chop(1);
    if (line.size() > kMaxLineLength) return Fail(LineError::LineTooLong);
    // With exceptions off, malformed JSON yields a discarded value instead of throwing.
    const json obj = json::parse(line.begin(), line.end(), nullptr, /*allow_exceptions=*/false);
    if (obj.is_discarded()) return Fail(LineError::BadJson);
    if (!obj.is_object()) return Fail(LineError::NotAnObject);

    QString event;
    // A missing or non-string event is reported as an unknown event, not a missing member.
    if (ReadString(obj, "event", &event) != LineError::None) return Fail(LineError::UnknownEvent);
    Message m;
    if (event == QLatin1String("arrival")) m.event = Event::Arrival;
    else if (event == QLatin1String("removal")) m.event = Event::Removal;
    else if (event == QLatin1String("input")) m.event = Event::Input;
    else if (event == QLatin1String("output")) m.event = Event::Output;
    else return Fail(LineError::UnknownEvent);

    if (auto e = ReadString(obj, "device", &m.device); e != LineError::None) return Fail(e);
    // An empty device id is rejected as a bad value.
    if (m.device.isEmpty()) return Fail(LineError::BadValue);

    switch (m.event) {
    case Event::Arrival: {
        long long vid = 0, pid = 0, outLen = 0, inLen = 0;
        // All five reads run before the loop looks at their results; the first failure in this
        // order is the one reported.
        for (auto e : {ReadInt(obj, "vendorId", 0, 0xFFFF, &vid), ReadInt(obj, "productId", 0, 0xFFFF, &pid),
                       ReadString(obj, "productName", &m.info.productName),
                       ReadInt(obj, "outputReportLength", 0, 0xFFFF, &outLen),
                       ReadInt(obj, "inputReportLength", 0, 0xFFFF, &inLen)}) {
            if (e != LineError::None) return Fail(e);
        }
        const auto rw = obj.find("readWrite");
        if (rw == obj.end() || !rw->is_boolean()) return Fail(LineError::MissingField);
        m.info.id = m.device;
        m.info.vendorId = static_cast<quint16>(vid);
        m.info.productId = static_cast<quint16>(pid);
        m.info.readWrite = rw->get<bool>();
        // The arrival line has no access member, so every socket device is marked accessible.
        m.info.accessible = true;
        m.info.outputReportLength = static_cast<int>(outLen);
        m.info.inputReportLength = static_cast<int>(inLen);
        break;
    }
    case Event::Removal:
        break;
    case Event::Input: {
        long long rid = 0;
        // The report id may be 0 to 255, and the data may be empty.
        if (auto e = ReadInt(obj, "reportId", 0, 0xFF, &rid); e != LineError::None) return Fail(e);
        if (auto e = ReadHex(obj, "data", &m.data); e != LineError::None) return Fail(e);
        m.reportId = static_cast<quint8>(rid);
        break;
    }
    case Event::Output:
        if (auto e = ReadHex(obj, "data", &m.data); e != LineError::None) return Fail(e);
        // An output report needs at least its id byte.
        if (m.data.isEmpty()) return Fail(LineError::BadValue);  // a report has at least its id
        break;
    }
    return ParseResult{std::move(m), LineError::None};
}

// The accessible member is not written; ParseLine sets it to true on the other side.
QByteArray FormatArrival(const HidDeviceInfo& info) {
    return Line(nlohmann::ordered_json{{"event", "arrival"},
                     {"device", info.id.toStdString()},
                     {"vendorId", info.vendorId},
                     {"productId", info.productId},
                     {"productName", info.productName.toStdString()},
                     {"readWrite", info.readWrite},
                     {"outputReportLength", info.outputReportLength},
                     {"inputReportLength", info.inputReportLength}});
}

QByteArray FormatRemoval(const QString& device) {
    return Line(nlohmann::ordered_json{{"event", "removal"}, {"device", device.toStdString()}});
}

QByteArray FormatInput(const QString& device, quint8 reportId, const QByteArray& data) {
    return Line(nlohmann::ordered_json{{"event", "input"}, {"device", device.toStdString()}, {"reportId", reportId}, {"data", ToHex(data)}});
}

QByteArray FormatOutput(const QString& device, const QByteArray& report) {
    return Line(nlohmann::ordered_json{{"event", "output"}, {"device", device.toStdString()}, {"data", ToHex(report)}});
}

QString LineErrorText(LineError error) {
    switch (error) {
    case LineError::None: return QStringLiteral("no error");
    case LineError::BadJson: return QStringLiteral("not a JSON text");
    case LineError::NotAnObject: return QStringLiteral("not a JSON object");
    case LineError::UnknownEvent: return QStringLiteral("unknown event");
    case LineError::MissingField: return QStringLiteral("a member is missing or of the wrong type");
    case LineError::BadValue: return QStringLiteral("a value is out of range");
    case LineError::BadHex: return QStringLiteral("data is not a hexadecimal byte string");
    case LineError::LineTooLong: return QStringLiteral("line too long");
    case LineError::UnexpectedEvent: return QStringLiteral("event not expected in this direction");
    case LineError::UnknownDevice: return QStringLiteral("device not plugged in");
    case LineError::DuplicateArrival: return QStringLiteral("device already plugged in");
    }
    // Reached only for a value outside the enumeration.
    return QStringLiteral("unknown error");
}

// Splits at each newline and keeps an unfinished line in pending_ across calls. When pending_ plus
// the next chunk would exceed max_, the line is dropped and counted once, and without a newline
// yet discarding_ skips bytes up to the next one. Example with max_ 10: feeding "abcdefgh" and
// then "xyz\nok\n" counts one over-long line and returns only "ok".
std::vector<QByteArray> LineSplitter::feed(QByteArrayView bytes, int* overlong) {
    std::vector<QByteArray> lines;
    while (!bytes.isEmpty()) {
        const qsizetype nl = bytes.indexOf('\n');
        const QByteArrayView chunk = nl < 0 ? bytes : bytes.first(nl);
        if (discarding_) {
            if (nl >= 0) discarding_ = false;  // the over-long line ends here
        } else if (pending_.size() + chunk.size() > max_) {
            pending_.clear();
            // When the newline is in this chunk, the over-long line already ends here, so nothing
            // more is skipped.
            discarding_ = nl < 0;
            if (overlong) ++*overlong;
        } else {
            pending_.append(chunk);
            if (nl >= 0) {
                if (pending_.endsWith('\r')) pending_.chop(1);
                // Blank or whitespace-only lines are dropped without being rejected.
                if (!pending_.trimmed().isEmpty()) lines.push_back(pending_);
                pending_.clear();
            }
        }
        bytes = nl < 0 ? QByteArrayView() : bytes.sliced(nl + 1);
    }
    return lines;
}

void LineSplitter::reset() {
    pending_.clear();
    discarding_ = false;
}

// With N = kMaxReported, rejections 1 to N are reported, rejection N + 1 reports the limit, and
// later ones are silent until reset() on a new connection.
ProblemFilter::Verdict ProblemFilter::take(LineError) {
    ++rejected_;
    if (rejected_ <= kMaxReported) return Verdict::Report;
    return rejected_ == kMaxReported + 1 ? Verdict::ReportLimit : Verdict::Silent;
}

QString RejectedLineText(LineError error, const QByteArray& line) {
    constexpr int kShown = 80;
    QString shown;
    for (char c : line.left(kShown)) {
        const auto u = static_cast<unsigned char>(c);
        // Shows at most the first 80 bytes; control bytes and every byte of 0x80 or above become
        // '?'.
        shown += (u >= 0x20 && u < 0x7f) ? QChar(c) : QChar('?');
    }
    if (line.size() > kShown) shown += QStringLiteral("...");
    // An empty line gets no colon and no text after it.
    return QStringLiteral("skipped a line (%1)%2").arg(LineErrorText(error), line.isEmpty() ? QString() : QStringLiteral(": ") + shown);
}

}  // namespace devsocket

using devsocket::Event;
using devsocket::LineError;

SocketBackend::SocketBackend(const QString& path, QObject* parent) : HidBackend(parent), path_(path) {
    // Registers the type so that HidDeviceInfo can travel through queued signal connections.
    qRegisterMetaType<dravo::HidDeviceInfo>();
    reconnect_.setSingleShot(true);
    connect(&reconnect_, &QTimer::timeout, this, &SocketBackend::connectNow);
}

SocketBackend::~SocketBackend() {
    if (socket_) {
        // Disconnecting first keeps abort()'s state change from calling onDisconnected on an
        // object being destroyed.
        socket_->disconnect(this);
        socket_->abort();
    }
}

void SocketBackend::setReconnectDelays(int firstMs, int maxMs) {
    // The first delay is at least 1 ms, the maximum is at least the first delay, and the backoff
    // starts over.
    firstDelayMs_ = std::max(1, firstMs);
    maxDelayMs_ = std::max(firstDelayMs_, maxMs);
    nextDelayMs_ = firstDelayMs_;
}

bool SocketBackend::isConnected() const {
    return socket_ && socket_->state() == QLocalSocket::ConnectedState;
}

void SocketBackend::start() {
    // Repeated calls do nothing.
    if (started_) return;
    started_ = true;
    socket_ = new QLocalSocket(this);
    connect(socket_, &QLocalSocket::connected, this, &SocketBackend::onConnected);
    connect(socket_, &QLocalSocket::readyRead, this, &SocketBackend::onReadyRead);
    // Both a failed connection attempt and a lost connection end in the unconnected state.
    connect(socket_, &QLocalSocket::stateChanged, this, [this](QLocalSocket::LocalSocketState state) {
        if (state == QLocalSocket::UnconnectedState) onDisconnected();
    });
    // Connect from the event loop: arrivals are never reported from inside start().
    QTimer::singleShot(0, this, &SocketBackend::connectNow);
}

void SocketBackend::enumerate() {
    // The other end reports arrivals and removals as they happen; a scan only hurries a
    // pending reconnect along.
    if (started_ && !isConnected() && reconnect_.isActive()) {
        reconnect_.stop();
        connectNow();
    }
}

void SocketBackend::connectNow() {
    // Ignored before start() and while connecting or connected.
    if (!socket_ || socket_->state() != QLocalSocket::UnconnectedState) return;
    // Drops any half line from the old connection, so it cannot join the first line of the new
    // one.
    splitter_.reset();
    socket_->connectToServer(path_, QIODevice::ReadWrite);
}

void SocketBackend::onConnected() {
    // A working connection restarts the backoff and the problem counters, so the next loss is
    // reported again.
    nextDelayMs_ = firstDelayMs_;
    linkProblemReported_ = false;
    problems_.reset();
    splitter_.reset();
}

void SocketBackend::onDisconnected() {
    const bool hadDevices = !plugged_.isEmpty();
    removeAll();
    // Only the first failure after a working connection is reported; failed attempts after it stay
    // silent.
    if (!linkProblemReported_) {
        linkProblemReported_ = true;
        emit problem(hadDevices ? QStringLiteral("Device socket %1 was closed; its devices were removed. Reconnecting.").arg(path_)
                                : QStringLiteral("Device socket %1 is not available; retrying in the background.").arg(path_));
    }
    scheduleReconnect();
}

void SocketBackend::scheduleReconnect() {
    // A running timer is neither restarted nor allowed to double the delay.
    if (reconnect_.isActive()) return;
    reconnect_.start(nextDelayMs_);
    // Example with delays 100 and 1000: the waits run 100, 200, 400, 800, 1000, 1000.
    nextDelayMs_ = std::min(maxDelayMs_, nextDelayMs_ * 2);
}

void SocketBackend::onReadyRead() {
    int overlong = 0;
    const QByteArray bytes = socket_->readAll();
    const auto lines = splitter_.feed(bytes, &overlong);
    // Over-long lines are reported before the parsed lines of the same read, and without any line
    // text.
    for (int i = 0; i < overlong; ++i) reject(LineError::LineTooLong);
    for (const QByteArray& line : lines) handleLine(line);
}

void SocketBackend::reject(LineError error, const QByteArray& line) {
    switch (problems_.take(error)) {
        case devsocket::ProblemFilter::Verdict::Report:
            emit problem(QStringLiteral("Device socket %1: ").arg(path_) + devsocket::RejectedLineText(error, line));
            break;
        case devsocket::ProblemFilter::Verdict::ReportLimit:
            emit problem(QStringLiteral("Device socket %1: more than %2 bad lines on this connection; further ones are "
                                        "skipped without a message")
                             .arg(path_)
                             .arg(devsocket::ProblemFilter::kMaxReported));
            break;
        case devsocket::ProblemFilter::Verdict::Silent:
            break;
    }
}

void SocketBackend::handleLine(const QByteArray& line) {
    // The results of writes made before this line (also by handlers of the line before) come first.
    finishWrites();
    // Parse failures go through the same rate-limited reject as protocol errors.
    devsocket::ParseResult r = devsocket::ParseLine(line);
    if (!r.message) return reject(r.error, line);
    devsocket::Message& m = *r.message;
    switch (m.event) {
    case Event::Arrival:
        // A repeated arrival is rejected, and the first device info stays.
        if (plugged_.contains(m.device)) return reject(LineError::DuplicateArrival, line);
        plugged_.insert(m.device, m.info);
        arrivalOrder_.append(m.device);
        emit deviceArrived(m.info);
        return;
    case Event::Removal:
        if (!plugged_.remove(m.device)) return reject(LineError::UnknownDevice, line);
        arrivalOrder_.removeAll(m.device);
        // A later arrival of the same id starts closed.
        open_.remove(m.device);
        emit deviceRemoved(m.device);
        return;
    case Event::Input:
        if (!plugged_.contains(m.device)) return reject(LineError::UnknownDevice, line);
        // Input for a plugged device that is not open is dropped without a message.
        if (open_.contains(m.device)) emit inputReport(m.device, m.reportId, m.data);
        return;
    case Event::Output:
        // Output lines travel only from this side to the socket.
        return reject(LineError::UnexpectedEvent, line);
    }
}

void SocketBackend::removeAll() {
    // Copied before clearing, so handlers of deviceRemoved already see no devices; removals come
    // in arrival order.
    const QStringList ids = arrivalOrder_;
    plugged_.clear();
    arrivalOrder_.clear();
    open_.clear();
    for (const QString& id : ids) emit deviceRemoved(id);
}

bool SocketBackend::open(const QString& id) {
    const auto it = plugged_.constFind(id);
    // open_ is a set, so opening a device twice is harmless.
    if (it == plugged_.constEnd() || !it->accessible) return false;
    open_.insert(id);
    return true;
}

void SocketBackend::close(const QString& id) { open_.remove(id); }

void SocketBackend::write(const QString& id, const QByteArray& report, quint64 ticket) {
    const auto it = plugged_.constFind(id);
    bool ok = false;
    // Any failed condition still reports a result, with ok false. A successful write means the
    // line was buffered by the socket, not delivered.
    if (it != plugged_.constEnd() && open_.contains(id) && it->readWrite && !report.isEmpty() && isConnected()) {
        const QByteArray line = devsocket::FormatOutput(id, report);
        ok = socket_->write(line) == line.size();
    }
    finished_.push_back({id, ticket, ok});
    // One queued finishWrites call serves all writes made before it runs.
    if (finishScheduled_) return;
    finishScheduled_ = true;
    QMetaObject::invokeMethod(this, &SocketBackend::finishWrites, Qt::QueuedConnection);
}

void SocketBackend::finishWrites() {
    // Cleared first, so a write from a handler queues a new call; that call, like the one after
    // handleLine's direct flush, may find nothing left.
    finishScheduled_ = false;
    // A handler may write again: its result is reported in this same round, after the others.
    while (!finished_.empty()) {
        const Finished f = std::move(finished_.front());
        finished_.pop_front();
        emit writeFinished(f.id, f.ticket, f.ok);
    }
}

}  // namespace dravo
