#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The school's account with the SMS gateway, read from Duepost.ini beside the database file.
struct GatewaySettings {
    QString host;     // host name, with ":port" where it is not 443
    QString apiCode;  // secret: never logged, shown or put in an error text
    QString caFile;   // optional extra certificate authority
    int timeoutSeconds = 30;
    // The automatic sender's ceiling for gateways that limit their callers; 0: none.
    int maxPerMinute = 0;

    bool configured() const { return !host.isEmpty() && !apiCode.isEmpty(); }
    QString address() const;  // "https://" + host + "/php_api/api.php"
    static QString fileIn(const QString& folder);
    static GatewaySettings load(const QString& folder);
};

namespace sms {

// One form value as application/x-www-form-urlencoded wants it (UTF-8 bytes).
QByteArray encodeFormValue(const QString& value);
// "&1=" number "&2=" message "&3=" API code, each value encoded.
QByteArray requestBody(const QString& number, const QString& message, const QString& apiCode);

// The gateway's answers, by their codes "0" to "13", and everything else.
enum class GatewayReply {
    Accepted,
    InvalidNumber,
    PrefixNotSupported,
    InvalidCode,
    DailyLimitReached,
    MessageTooLong,
    GatewayOffline,
    ExpiredCode,
    GatewayError,
    InvalidParameters,
    NumberBlockedForFlooding,
    NumberBlockedForRetries,
    PriorityNotAllowed,
    UnknownSenderId,
    NotAvailable,  // any other text, an empty reply, or no reply at all
};

// A reply body compared exactly as received: "00", " 0" or "0\n" are not code 0.
GatewayReply parseReply(const QByteArray& reply);
// The sentence the cashier reads for a reply: the one place a reply becomes words. Callers
// decide by the reply itself, never by its sentence.
QString sentenceOf(GatewayReply reply);
// The sentence for a reply body.
QString replyText(const QByteArray& reply);
// Whether the reply refuses this one reminder (its number or its text), so that the next one
// may well go through; the others concern the account or the gateway as a whole.
bool refusesOnlyThisReminder(GatewayReply reply);

// One blocking HTTPS POST on a connection of its own; the reply body, or nothing when the
// request could not be completed.
std::optional<QByteArray> post(const GatewaySettings& settings, const QByteArray& body);

// Posts one message and gives the gateway's reply. Without settings no request is made, and the
// reply is NotAvailable.
GatewayReply send(const GatewaySettings& settings, const QString& number, const QString& message,
                  const QString& apiCode);

}  // namespace sms
