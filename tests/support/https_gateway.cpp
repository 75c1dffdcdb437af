/*
 * Runs a local TLS server on a thread of its own and lets the test thread shape its answers. The
 * constructor starts the Server thread and blocks until run() has tried to listen and published
 * the port. From then on the setters, port(), connections() and requests() all reach the same
 * fields under one mutex. Each accepted socket gets a buffer that takeRequest slices into whole
 * requests. Each request is recorded, the shared Answer is copied under the lock, and respond()
 * writes it on the server thread, possibly after a delay; the destructor ends the event loop and
 * joins the thread.
 */
#include "https_gateway.h"

#include <QDir>
#include <QHash>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSettings>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>

#include <memory>
#include <optional>

namespace {

// A fixture file that cannot be opened ends the run through qFatal, so TLS setup never gets an
// empty certificate or key.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("test fixture %s cannot be read", qPrintable(path));
    return file.readAll();
}

// How to answer one request. The server keeps one shared instance, and each request copies it
// under the mutex, so setter calls made later do not change answers already scheduled; drop is
// only ever set on that per-request copy.
struct Answer {
    HttpsGateway::Behaviour behaviour = HttpsGateway::Behaviour::Reply;
    QByteArray body = "0";
    int status = 200;
    int delayMs = 0;
    bool keepAlive = false;
    bool drop = false;
};

// Form field 1 of a request body, as the gateway reads it.
QString numberIn(const QByteArray& body)
{
    // Only the first field starting with "1=" counts, and '+' is not turned into a space; e.g.
    // "2=hi&1=%2B4917" gives "+4917".
    for (const QByteArray& field : body.split('&')) {
        if (field.startsWith("1="))
            return QString::fromUtf8(QByteArray::fromPercentEncoding(field.mid(2)));
    }
    return {};
}

QByteArray statusLine(int status)
{
    // Any status outside 200..299 gets the reason "Error"; e.g. 503 gives "HTTP/1.1 503
    // Error\r\n".
    const QByteArray reason = status >= 200 && status < 300 ? "OK" : "Error";
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\n";
}

// Cuts one request out of what a connection has received so far, once it is all there.
std::optional<HttpsGateway::Request> takeRequest(QByteArray& received)
{
    // Data may arrive split over several reads, or several requests may arrive in one, so nothing
    // is taken until the blank line after the headers is present.
    const qsizetype headEnd = received.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return std::nullopt;
    // Splitting on '\n' leaves a trailing '\r' on each line, which the trims below remove.
    const QList<QByteArray> lines = received.left(headEnd).split('\n');
    HttpsGateway::Request request;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // colon > 0 skips lines with no header name before the colon.
        if (colon > 0)
            request.headers.append(
                {lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }
    // A missing Content-Length gives a null array, whose toLongLong is 0, so the body is empty.
    // With headEnd 120 and length 30, the request is complete once 154 bytes are buffered.
    const qsizetype length = request.header("Content-Length").toLongLong();
    if (received.size() < headEnd + 4 + length)
        return std::nullopt;
    request.body = received.mid(headEnd + 4, length);
    // Removing only the consumed bytes leaves a pipelined next request at the front for the next
    // call.
    received.remove(0, headEnd + 4 + length);
    return request;
}

}  // namespace

// Owns the listener's thread and every field the test thread shares with it. The file paths are
// set before start(); all fields from mutex down are touched only while mutex is held.
struct HttpsGateway::Server : QThread {
    QString certificateFile;
    QString keyFile;

    mutable QMutex mutex;
    QWaitCondition started;
    bool ready = false;
    quint16 port = 0;
    Answer answer;
    QList<Request> requests;
    QHash<QString, QByteArray> repliesFor;
    int dropsLeft = 0;
    int connections = 0;

    void run() override
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(readAll(certificateFile)));
        tls.setPrivateKey(QSslKey(readAll(keyFile), QSsl::Rsa));
        // The server asks the client for no certificate.
        tls.setPeerVerifyMode(QSslSocket::VerifyNone);

        // The listener lives on run()'s stack, so its sockets and timers work in this thread's
        // event loop.
        QSslServer listener;
        listener.setSslConfiguration(tls);
        // A connection is pending only once its handshake is done, which newConnection precedes.
        QObject::connect(&listener, &QTcpServer::pendingConnectionAvailable, &listener, [&] {
            while (QTcpSocket* socket = listener.nextPendingConnection())
                serve(socket);
        });
        // Port 0 lets the system choose a free port, which serverPort() then reports.
        const bool listening = listener.listen(QHostAddress::LocalHost, 0);
        {
            QMutexLocker lock(&mutex);
            // A failed listen publishes port 0, which isListening() reports as false. ready is set
            // either way, so the constructor's wait always ends.
            port = listening ? listener.serverPort() : 0;
            ready = true;
            started.wakeAll();
        }
        // Without a listener the thread ends at once; the destructor's quit() and wait() still
        // return.
        if (listening)
            exec();
    }

    void serve(QTcpSocket* socket)
    {
        {
            QMutexLocker lock(&mutex);
            ++connections;
        }
        // The buffer is shared by the readyRead lambda and lives as long as that connection holds
        // the lambda.
        auto received = std::make_shared<QByteArray>();
        // The socket deletes itself once either side disconnects, which also frees the lambda and
        // its buffer.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        const auto readRequests = [this, socket, received] {
            received->append(socket->readAll());
            // This loops because one read may carry several keep-alive requests.
            while (const std::optional<Request> request = takeRequest(*received)) {
                Answer now;
                {
                    QMutexLocker lock(&mutex);
                    requests.append(*request);
                    now = answer;
                    const QString number = numberIn(request->body);
                    // A number-specific reply replaces only the body; status, delay and behaviour
                    // still come from the shared answer.
                    if (repliesFor.contains(number))
                        now.body = repliesFor.value(number);
                    // Drops count requests, not connections, so two pipelined requests use up two
                    // drops.
                    if (dropsLeft > 0) {
                        --dropsLeft;
                        now.drop = true;
                    }
                }
                if (now.drop) {
                    // abort closes at once, without a TLS close, and the return leaves any further
                    // buffered requests unanswered.
                    socket->abort();
                    return;
                }
                // The request is recorded but never answered; the socket stays open until the
                // client closes it.
                if (now.behaviour == Behaviour::NeverAnswer)
                    continue;
                // The timer is parented to the socket, so a socket deleted during the delay
                // cancels the answer. A delay of 0 still defers the answer to the next event pass.
                QTimer::singleShot(now.delayMs, socket, [socket, now] { respond(socket, now); });
            }
        };
        QObject::connect(socket, &QIODevice::readyRead, socket, readRequests);
        if (socket->bytesAvailable() > 0)
            readRequests();
    }

    static void respond(QTcpSocket* socket, const Answer& answer)
    {
        // Keep-alive applies only to Reply; the other behaviours end the connection themselves.
        const bool keepOpen = answer.keepAlive && answer.behaviour == Behaviour::Reply;
        QByteArray head = statusLine(answer.status) + "Content-Type: text/html\r\n" +
                          (keepOpen ? "Connection: keep-alive\r\n" : "Connection: close\r\n");
        switch (answer.behaviour) {
            case Behaviour::Reply:
                socket->write(head + "Content-Length: " + QByteArray::number(answer.body.size()) +
                              "\r\n\r\n" + answer.body);
                if (!keepOpen)
                    socket->disconnectFromHost();
                break;
            case Behaviour::CloseDelimited:
                // Without Content-Length, the client can find the end of the body only by the
                // connection closing.
                socket->write(head + "\r\n" + answer.body);
                socket->disconnectFromHost();
                break;
            case Behaviour::BreakOff:
                // The header claims 100 bytes more than the body holds. E.g. a 5-byte body
                // announces 105 bytes and sends only 1.
                socket->write(head +
                              "Content-Length: " + QByteArray::number(answer.body.size() + 100) +
                              "\r\n\r\n" + answer.body.left(1));
                socket->flush();
                // Let the first byte leave before the connection drops without a TLS close.
                QTimer::singleShot(200, socket, [socket] { socket->abort(); });
                break;
            // serve skips NeverAnswer before scheduling, so this case only keeps the switch
            // complete.
            case Behaviour::NeverAnswer:
                break;
        }
    }
};

// A linear scan in arrival order, so a repeated header yields its first value.
QByteArray HttpsGateway::Request::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

HttpsGateway::HttpsGateway(Certificate certificate) : server(std::make_unique<Server>())
{
    // Any value other than Trusted or Untrusted selects the wronghost files.
    const char* name = certificate == Certificate::Trusted     ? "server"
                       : certificate == Certificate::Untrusted ? "untrusted"
                                                               : "wronghost";
    server->certificateFile = dataFile(QString::fromLatin1(name) + ".pem");
    server->keyFile = dataFile(QString::fromLatin1(name) + ".key");
    server->start();
    QMutexLocker lock(&server->mutex);
    // ready is checked under the same mutex that run() holds while it sets ready and wakes, and
    // wait() releases that mutex. So the wake cannot be missed even if run() finishes first.
    while (!server->ready)
        server->started.wait(&server->mutex);
}

HttpsGateway::~HttpsGateway()
{
    // quit() ends exec() in run(), and wait() joins the thread, so Server is not destroyed while
    // its thread still runs.
    server->quit();
    server->wait();
}

bool HttpsGateway::isListening() const
{
    return port() != 0;
}

quint16 HttpsGateway::port() const
{
    // The lock is needed because the port is written on the server thread.
    QMutexLocker lock(&server->mutex);
    return server->port;
}

// The change applies to requests read after the call; answers already scheduled keep their copy.
void HttpsGateway::setReply(const QByteArray& body, int status)
{
    QMutexLocker lock(&server->mutex);
    server->answer.body = body;
    server->answer.status = status;
}

void HttpsGateway::setDelayMs(int delayMs)
{
    QMutexLocker lock(&server->mutex);
    server->answer.delayMs = delayMs;
}

void HttpsGateway::setBehaviour(Behaviour behaviour)
{
    QMutexLocker lock(&server->mutex);
    server->answer.behaviour = behaviour;
}

void HttpsGateway::setKeepAlive(bool keepAlive)
{
    QMutexLocker lock(&server->mutex);
    server->answer.keepAlive = keepAlive;
}

void HttpsGateway::setReplyFor(const QString& number, const QByteArray& body)
{
    QMutexLocker lock(&server->mutex);
    // Registering a number again replaces its earlier body.
    server->repliesFor.insert(number, body);
}

void HttpsGateway::dropNext(int count)
{
    QMutexLocker lock(&server->mutex);
    // This replaces any count still left rather than adding to it; 0 turns dropping off.
    server->dropsLeft = count;
}

int HttpsGateway::connections() const
{
    QMutexLocker lock(&server->mutex);
    return server->connections;
}

QList<HttpsGateway::Request> HttpsGateway::requests() const
{
    QMutexLocker lock(&server->mutex);
    return server->requests;
}

QString HttpsGateway::host(HostForm hostForm) const
{
    const QString name =
        hostForm == HostForm::Address ? QStringLiteral("127.0.0.1") : QStringLiteral("localhost");
    return name + u':' + QString::number(port());
}

void HttpsGateway::writeSettings(const QString& folder, int timeoutSeconds, HostForm hostForm) const
{
    QSettings ini(QDir(folder).filePath(QStringLiteral("Duepost.ini")), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("Gateway"));
    ini.setValue(QStringLiteral("Host"), host(hostForm));
    ini.setValue(QStringLiteral("ApiCode"), QString::fromLatin1(ApiCode));
    ini.setValue(QStringLiteral("CaFile"), dataFile(QStringLiteral("ca.pem")));
    ini.setValue(QStringLiteral("TimeoutSeconds"), timeoutSeconds);
    ini.endGroup();
    // sync writes the file now, so it is present when this returns.
    ini.sync();
}

QString HttpsGateway::dataFile(const QString& name)
{
    // DUEPOST_TEST_DATA must be a string literal, since it is pasted into QStringLiteral.
    return QDir(QStringLiteral(DUEPOST_TEST_DATA)).filePath(name);
}

quint16 closedLoopbackPort()
{
    // Listening on port 0 yields a port the system saw as free; once closed, another process may
    // take it before the test uses it.
    QTcpServer probe;
    // 0 is returned when even the probe cannot listen.
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}
