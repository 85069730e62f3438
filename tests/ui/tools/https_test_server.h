#pragma once
// A tiny HTTPS server on 127.0.0.1 for the update tests: answers GET requests from a table of
// paths, with the test certificate (tests/data/tls) that only a client trusting the test
// authority accepts.
#include <QCryptographicHash>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace dravo::test {

// The SHA-256 of `data`, as the update information lists it (raw bytes).
inline QByteArray Sha(const QByteArray& data) { return QCryptographicHash::hash(data, QCryptographicHash::Sha256); }

class HttpsTestServer : public QObject {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        bool hold = false;  // only the first half of the body is sent, and the answer never ends
        int trickleMs = 0;  // > 0: the body goes one byte at a time, one every trickleMs
    };

    HttpsTestServer() {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setLocalCertificate(LoadCertificate("server.pem"));
        config.setPrivateKey(QSslKey(ReadData("server.key"), QSsl::Rsa));
        config.setPeerVerifyMode(QSslSocket::VerifyNone);  // the client shows no certificate
        server_.setSslConfiguration(config);
        connect(&server_, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) Serve(s);
        });
        connect(&server_, &QSslServer::errorOccurred, this, [this](QSslSocket*, QAbstractSocket::SocketError) {
            ++failedHandshakes;
        });
        connect(&server_, &QSslServer::peerVerifyError, this, [](QSslSocket*, const QSslError&) {});
        listening_ = server_.listen(QHostAddress::LocalHost, 0);
    }

    bool Listening() const { return listening_; }
    // The address of `path` on this server (by IP, which the test certificate names).
    QUrl Url(const QString& path) const {
        return QUrl(QStringLiteral("https://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }
    void Set(const QString& path, QByteArray body, int status = 200) { answers_[path] = {status, std::move(body)}; }
    // An answer that stops halfway, as a slow download does.
    void SetHeld(const QString& path, QByteArray body) { answers_[path] = {200, std::move(body), true}; }
    // An answer that comes one byte at a time, as from a server that is all but stuck.
    void SetTrickled(const QString& path, QByteArray body, int intervalMs) {
        answers_[path] = {200, std::move(body), false, intervalMs};
    }

    // The test authority, for a client that trusts it explicitly.
    static QSslCertificate Authority() { return LoadCertificate("ca.pem"); }
    static QSslConfiguration TrustingConfiguration() {
        QSslConfiguration c = QSslConfiguration::defaultConfiguration();
        c.setCaCertificates({Authority()});
        return c;
    }

    QStringList requests;  // paths asked for, in order
    int failedHandshakes = 0;

private:
    static QByteArray ReadData(const char* name) {
        QFile f(QStringLiteral(DRAVO_TEST_DATA "/tls/") + QLatin1String(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QSslCertificate LoadCertificate(const char* name) { return QSslCertificate(ReadData(name), QSsl::Pem); }

    void Serve(QTcpSocket* socket) {
        socket->setParent(this);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            const auto end = buffer->indexOf("\r\n\r\n");
            if (end < 0) return;
            const QList<QByteArray> first = buffer->left(buffer->indexOf("\r\n")).split(' ');
            const QString path = first.size() > 1 ? QString::fromLatin1(first[1]) : QString();
            requests << path;
            const Answer a = answers_.value(path, Answer{404, QByteArray("not found")});
            QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + (a.status == 200 ? " OK" : " Error") +
                              "\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                              QByteArray::number(a.body.size()) + "\r\nConnection: close\r\n\r\n";
            if (a.hold) {
                socket->write(head + a.body.left(a.body.size() / 2));
                return;
            }
            if (a.trickleMs > 0) {
                socket->write(head);
                auto* drip = new QTimer(socket);
                auto sent = std::make_shared<qsizetype>(0);
                connect(drip, &QTimer::timeout, socket, [socket, drip, sent, body = a.body] {
                    if (*sent < body.size()) socket->write(body.mid((*sent)++, 1));
                    else drip->stop();
                });
                drip->start(a.trickleMs);
                return;
            }
            socket->write(head + a.body);
            socket->disconnectFromHost();
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        if (socket->bytesAvailable() > 0) emit socket->readyRead();
    }

    QSslServer server_;
    QHash<QString, Answer> answers_;
    bool listening_ = false;
};

}  // namespace dravo::test
