/*
 * Reads the gateway account from an INI file in a given folder, turns a number, message and API
 * code into a form-encoded POST body, and maps the gateway's exact reply body to a GatewayReply
 * and the sentence the cashier reads. load creates the file with empty values when it is missing,
 * and otherwise narrows its permissions before reading. send joins the steps: it checks that host
 * and API code are set, posts on a fresh GatewayConnection, and parses the reply.
 */
#include "sms/gateway_client.h"

#include "sms/gateway_connection.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <algorithm>

namespace {

// Used when TimeoutSeconds is missing or not a number; a number that is present is clamped to
// 1..300 instead.
constexpr int DefaultTimeoutSeconds = 30;
constexpr int MaxTimeoutSeconds = 300;

const QString GatewayGroup = QStringLiteral("Gateway");

// For example, 0 becomes 1 and 900 becomes 300.
int clampTimeout(int seconds)
{
    return std::clamp(seconds, 1, MaxTimeoutSeconds);
}

// The file holds the school's API code: nobody but its owner may read it.
void restrictToOwner(const QString& path)
{
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    // Any bit outside owner read and write, owner execute included, resets the file to exactly
    // owner read and write; a file already that narrow is left as it is.
    const QFile::Permissions wider = QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup |
                                     QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                                     QFile::ExeOther;
    if (QFile::permissions(path) & wider)
        QFile::setPermissions(path, ownerOnly);
}

// The inner scope destroys the QSettings, which writes the file, before its permissions are set.
// CaFile and MaxPerMinute are not written, so load reads them as empty and 0.
void createEmptySettings(const QString& path)
{
    {
        QSettings ini(path, QSettings::IniFormat);
        ini.beginGroup(GatewayGroup);
        ini.setValue(QStringLiteral("Host"), QString());
        ini.setValue(QStringLiteral("ApiCode"), QString());
        ini.setValue(QStringLiteral("TimeoutSeconds"), DefaultTimeoutSeconds);
        ini.endGroup();
        ini.sync();
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

}  // namespace

QString GatewaySettings::address() const
{
    // The host is joined as it is; load has already trimmed it, and it may carry a ":port".
    return QStringLiteral("https://") + host + QStringLiteral("/php_api/api.php");
}

QString GatewaySettings::fileIn(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("Duepost.ini"));
}

GatewaySettings GatewaySettings::load(const QString& folder)
{
    const QString path = fileIn(folder);
    // A new file is written with owner-only permissions, so only an existing one needs
    // restricting.
    if (!QFile::exists(path))
        createEmptySettings(path);
    else
        restrictToOwner(path);

    GatewaySettings settings;
    QSettings ini(path, QSettings::IniFormat);
    ini.beginGroup(GatewayGroup);
    settings.host = ini.value(QStringLiteral("Host")).toString().trimmed();
    settings.apiCode = ini.value(QStringLiteral("ApiCode")).toString().trimmed();
    settings.caFile = ini.value(QStringLiteral("CaFile")).toString().trimmed();
    bool ok = false;
    const int timeout = ini.value(QStringLiteral("TimeoutSeconds")).toInt(&ok);
    // For example, "abc" fails the conversion and gives 30, while "0" gives 1.
    settings.timeoutSeconds = ok ? clampTimeout(timeout) : DefaultTimeoutSeconds;
    const int ceiling = ini.value(QStringLiteral("MaxPerMinute")).toInt(&ok);
    // A missing, non-numeric, zero or negative value all give 0, which means no ceiling.
    settings.maxPerMinute = ok && ceiling > 0 ? ceiling : 0;
    return settings;
}

namespace sms {

// For example, "a b~c" becomes "a+b%7Ec". A literal '+' is percent-encoded before blanks are
// replaced, so it never reads back as a blank.
QByteArray encodeFormValue(const QString& value)
{
    // Qt's unreserved set differs from the form encoding's in two characters: '*' stays as it
    // is and '~' is encoded. A blank becomes '+'.
    return value.toUtf8()
        .toPercentEncoding(QByteArrayLiteral(" *"), QByteArrayLiteral("~"))
        .replace(' ', '+');
}

QByteArray requestBody(const QString& number, const QString& message, const QString& apiCode)
{
    // The body begins with "&" before its first key, and the keys always come in the order 1, 2,
    // 3.
    return QByteArrayLiteral("&1=") + encodeFormValue(number) + QByteArrayLiteral("&2=") +
           encodeFormValue(message) + QByteArrayLiteral("&3=") + encodeFormValue(apiCode);
}

GatewayReply parseReply(const QByteArray& reply)
{
    // NotAvailable is the last enumerator, so Codes counts the real codes and the loop tries "0"
    // up to "13"; this holds only while the enumerators stay in the gateway's code order.
    constexpr int Codes = static_cast<int>(GatewayReply::NotAvailable);
    for (int code = 0; code < Codes; ++code) {
        // For example, "5" gives MessageTooLong, while "05" or "5\r\n" match no code.
        if (reply == QByteArray::number(code))
            return static_cast<GatewayReply>(code);
    }
    return GatewayReply::NotAvailable;
}

QString sentenceOf(GatewayReply reply)
{
    switch (reply) {
        case GatewayReply::Accepted:
            return QStringLiteral(
                "Success! SMS Message is now on queue and\r\nwill be sent as soon as possible "
                "by BRWK.");
        case GatewayReply::InvalidNumber:
            return QStringLiteral("Invalid Number.");
        case GatewayReply::PrefixNotSupported:
            return QStringLiteral(
                "Number prefix not supported. Please\r\ncontact BRWK so we can add the prefix.");
        case GatewayReply::InvalidCode:
            return QStringLiteral("Invalid BRWK Code.");
        case GatewayReply::DailyLimitReached:
            return QStringLiteral("Maximum Message per day reached.");
        case GatewayReply::MessageTooLong:
            return QStringLiteral("Maximum allowed characters for message reached.");
        case GatewayReply::GatewayOffline:
            return QStringLiteral("BRWK SMS Server is Offline.");
        case GatewayReply::ExpiredCode:
            return QStringLiteral("Expired BRWK Code.");
        case GatewayReply::GatewayError:
            return QStringLiteral("BRWK Error. Please try again later.");
        case GatewayReply::InvalidParameters:
            return QStringLiteral("Invalid Function Parameters.");
        case GatewayReply::NumberBlockedForFlooding:
            return QStringLiteral(
                "Recipient's number is blocked\r\ndue to FLOODING, message was ignored.");
        case GatewayReply::NumberBlockedForRetries:
            return QStringLiteral(
                "Recipient's number is blocked temporarily\r\ndue to HARD sending (after 3 "
                "retries of\r\nsending and message still failed to send)\r\nand the message "
                "was ignored. Try again after an hour.");
        case GatewayReply::PriorityNotAllowed:
            return QStringLiteral(
                "Invalid request. You can't set message\r\npriorities on non corporate BRWK "
                "codes.");
        case GatewayReply::UnknownSenderId:
            return QStringLiteral("Invalid or Not Registered Custom Sender ID.");
        // The break leaves the switch so that NotAvailable shares the closing sentence.
        case GatewayReply::NotAvailable:
            break;
    }
    return QStringLiteral("SMS Server is not Available.");
}

QString replyText(const QByteArray& reply)
{
    return sentenceOf(parseReply(reply));
}

bool refusesOnlyThisReminder(GatewayReply reply)
{
    // Replies about the account or the gateway as a whole, such as DailyLimitReached or
    // ExpiredCode, give false.
    switch (reply) {
        case GatewayReply::InvalidNumber:
        case GatewayReply::PrefixNotSupported:
        case GatewayReply::MessageTooLong:
        case GatewayReply::InvalidParameters:
        case GatewayReply::NumberBlockedForFlooding:
        case GatewayReply::NumberBlockedForRetries:
            return true;
        default:
            return false;
    }
}

std::optional<QByteArray> post(const GatewaySettings& settings, const QByteArray& body)
{
    // Each call opens a connection of its own, so no TLS handshake is shared between calls.
    return GatewayConnection(settings).post(body);
}

GatewayReply send(const GatewaySettings& settings, const QString& number, const QString& message,
                  const QString& apiCode)
{
    // Without host and API code no request goes out.
    if (!settings.configured())
        return GatewayReply::NotAvailable;
    // A failed post gives an empty body, which parseReply turns into NotAvailable.
    return parseReply(post(settings, requestBody(number, message, apiCode)).value_or(QByteArray()));
}

}  // namespace sms
