#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <memory>

// A real HTTPS server on 127.0.0.1 that plays the SMS gateway. It runs in a thread of its own
// with its own event loop, because the client under test blocks the thread that calls it.
// Every request it receives is recorded; how it answers can be changed between requests.
class HttpsGateway {
public:
    enum class Certificate {
        Trusted,    // "localhost" and 127.0.0.1, signed by tests/data/ca.pem
        Untrusted,  // the right names, but self-signed
        WrongHost,  // signed by the test authority, but for "example.invalid"
    };
    enum class Behaviour {
        Reply,           // status line, headers and the whole body
        BreakOff,        // the first byte of the body, then the connection is closed
        NeverAnswer,     // reads the request and keeps the connection open without a word
        CloseDelimited,  // the body without Content-Length, ended by closing the connection
    };
    enum class HostForm { Address, Name };  // "127.0.0.1:<port>" or "localhost:<port>"

    struct Request {
        QByteArray method;
        QByteArray target;  // path and query as sent in the request line
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        // The value of the first header of that name (case-insensitive), or a null array.
        QByteArray header(const QByteArray& name) const;
    };

    static constexpr const char* ApiCode = "TEST-CODE_1234567890";

    explicit HttpsGateway(Certificate certificate = Certificate::Trusted);
    ~HttpsGateway();
    HttpsGateway(const HttpsGateway&) = delete;
    HttpsGateway& operator=(const HttpsGateway&) = delete;

    bool isListening() const;
    quint16 port() const;

    void setReply(const QByteArray& body, int status = 200);
    void setDelayMs(int delayMs);  // wait this long after the request before answering
    void setBehaviour(Behaviour behaviour);
    // Answers keep the connection open for the next request (as a real web server does),
    // instead of closing it after each answer.
    void setKeepAlive(bool keepAlive);
    // Requests for this number (form field 1) get this body, whatever the others get.
    void setReplyFor(const QString& number, const QByteArray& body);
    // The next `count` requests are read and recorded, and their connection is then cut
    // without a word of answer.
    void dropNext(int count);
    // TLS connections accepted so far.
    int connections() const;

    QList<Request> requests() const;

    // Writes Duepost.ini into the folder with this server as the gateway and the test
    // authority as CaFile.
    void writeSettings(const QString& folder, int timeoutSeconds = 10,
                       HostForm hostForm = HostForm::Address) const;
    QString host(HostForm hostForm = HostForm::Address) const;

    static QString dataFile(const QString& name);  // a file of tests/data

private:
    struct Server;
    std::unique_ptr<Server> server;
};

// A loopback port that nothing listens on (it was free a moment ago).
quint16 closedLoopbackPort();
