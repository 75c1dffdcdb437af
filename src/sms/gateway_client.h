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

    bool configured() const { return !host.isEmpty() && !apiCode.isEmpty(); }
    QString address() const;  // "https://" + host + "/php_api/api.php"
    static QString fileIn(const QString& folder);
    static GatewaySettings load(const QString& folder);
};

namespace sms {

inline const QString SuccessText = QStringLiteral(
    "Success! SMS Message is now on queue and\r\nwill be sent as soon as possible by BRWK.");
inline const QString NotAvailableText = QStringLiteral("SMS Server is not Available.");

// One form value as application/x-www-form-urlencoded wants it (UTF-8 bytes).
QByteArray encodeFormValue(const QString& value);
// "&1=" number "&2=" message "&3=" API code, each value encoded.
QByteArray requestBody(const QString& number, const QString& message, const QString& apiCode);
// The sentence for a reply body compared exactly as received; anything unknown is "not available".
QString replyText(const QByteArray& reply);

// One blocking HTTPS POST; the reply body, or nothing when the request could not be completed.
std::optional<QByteArray> post(const GatewaySettings& settings, const QByteArray& body);

// Posts one message and gives the sentence of the reply. Without settings no request is made.
QString send(const GatewaySettings& settings, const QString& number, const QString& message,
             const QString& apiCode);

}  // namespace sms
