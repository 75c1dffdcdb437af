#include "sms/gateway_client.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>

namespace {

constexpr int DefaultTimeoutSeconds = 30;
constexpr int MaxTimeoutSeconds = 300;
// The gateway answers with a code of one or two digits; anything near this size is not it.
constexpr qsizetype MaxReplyBytes = 64 * 1024;

const QString GatewayGroup = QStringLiteral("Gateway");

int clampTimeout(int seconds)
{
    return std::clamp(seconds, 1, MaxTimeoutSeconds);
}

// The file holds the school's API code: nobody but its owner may read it.
void restrictToOwner(const QString& path)
{
    const QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    const QFile::Permissions wider = QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup |
                                     QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther |
                                     QFile::ExeOther;
    if (QFile::permissions(path) & wider)
        QFile::setPermissions(path, ownerOnly);
}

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

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

size_t collectReply(char* data, size_t size, size_t count, void* target)
{
    auto* reply = static_cast<QByteArray*>(target);
    const size_t bytes = size * count;
    if (static_cast<size_t>(reply->size()) + bytes > static_cast<size_t>(MaxReplyBytes))
        return 0;  // anything but `bytes` makes libcurl abort the transfer
    reply->append(data, static_cast<qsizetype>(bytes));
    return bytes;
}

}  // namespace

QString GatewaySettings::address() const
{
    return QStringLiteral("https://") + host + QStringLiteral("/php_api/api.php");
}

QString GatewaySettings::fileIn(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("Duepost.ini"));
}

GatewaySettings GatewaySettings::load(const QString& folder)
{
    const QString path = fileIn(folder);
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
    settings.timeoutSeconds = ok ? clampTimeout(timeout) : DefaultTimeoutSeconds;
    return settings;
}

namespace sms {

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
    return QByteArrayLiteral("&1=") + encodeFormValue(number) + QByteArrayLiteral("&2=") +
           encodeFormValue(message) + QByteArrayLiteral("&3=") + encodeFormValue(apiCode);
}

QString replyText(const QByteArray& reply)
{
    static const std::array<QString, 14> sentences = {
        SuccessText,
        QStringLiteral("Invalid Number."),
        QStringLiteral("Number prefix not supported. Please\r\ncontact BRWK so we can add the "
                       "prefix."),
        QStringLiteral("Invalid BRWK Code."),
        QStringLiteral("Maximum Message per day reached."),
        QStringLiteral("Maximum allowed characters for message reached."),
        QStringLiteral("BRWK SMS Server is Offline."),
        QStringLiteral("Expired BRWK Code."),
        QStringLiteral("BRWK Error. Please try again later."),
        QStringLiteral("Invalid Function Parameters."),
        QStringLiteral("Recipient's number is blocked\r\ndue to FLOODING, message was ignored."),
        QStringLiteral("Recipient's number is blocked temporarily\r\ndue to HARD sending (after 3 "
                       "retries of\r\nsending and message still failed to send)\r\nand the "
                       "message was ignored. Try again after an hour."),
        QStringLiteral("Invalid request. You can't set message\r\npriorities on non corporate BRWK "
                       "codes."),
        QStringLiteral("Invalid or Not Registered Custom Sender ID."),
    };
    // The codes are compared as written: "00", " 0" or "0\n" are not code 0.
    for (size_t code = 0; code < sentences.size(); ++code) {
        if (reply == QByteArray::number(static_cast<qulonglong>(code)))
            return sentences[code];
    }
    return NotAvailableText;
}

std::optional<QByteArray> post(const GatewaySettings& settings, const QByteArray& body)
{
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    const std::unique_ptr<CURL, EasyDeleter> handle(curl_easy_init());
    if (!handle)
        return std::nullopt;
    CURL* const curl = handle.get();

    // No "Expect: 100-continue" pause before a longer body: the gateway never asks for it.
    curl_slist* headers =
        curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
    const std::unique_ptr<curl_slist, ListDeleter> headerList(headers);
    if (!headers)
        return std::nullopt;
    headers = curl_slist_append(headers, "Expect:");
    if (!headers)
        return std::nullopt;

    const QByteArray url = settings.address().toUtf8();
    const QByteArray caFile = QFile::encodeName(settings.caFile);
    const long timeout = clampTimeout(settings.timeoutSeconds);
    QByteArray reply;

    bool ready = curl_easy_setopt(curl, CURLOPT_URL, url.constData()) == CURLE_OK;
#if LIBCURL_VERSION_NUM >= 0x075500
    ready = ready && curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK;
#else
    ready = ready && curl_easy_setopt(curl, CURLOPT_PROTOCOLS, long(CURLPROTO_HTTPS)) == CURLE_OK;
#endif
    ready = ready && curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK;
    ready = ready && curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ready = ready && curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK;
    ready = ready && curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK;
    if (!caFile.isEmpty())
        ready = ready && curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.constData()) == CURLE_OK;
    ready = ready && curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeout) == CURLE_OK;
    ready = ready && curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeout) == CURLE_OK;
    ready = ready && curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers) == CURLE_OK;
    ready = ready && curl_easy_setopt(curl, CURLOPT_POST, 1L) == CURLE_OK;
    ready = ready && curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                                      static_cast<curl_off_t>(body.size())) == CURLE_OK;
    ready = ready && curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.constData()) == CURLE_OK;
    ready = ready && curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                                      static_cast<curl_off_t>(MaxReplyBytes)) == CURLE_OK;
    ready = ready && curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectReply) == CURLE_OK;
    ready = ready && curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply) == CURLE_OK;
    if (!ready)
        return std::nullopt;

    if (curl_easy_perform(curl) != CURLE_OK)
        return std::nullopt;
    long status = 0;
    if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status < 200 ||
        status > 299)
        return std::nullopt;
    return reply;
}

QString send(const GatewaySettings& settings, const QString& number, const QString& message,
             const QString& apiCode)
{
    if (!settings.configured())
        return NotAvailableText;
    return replyText(post(settings, requestBody(number, message, apiCode)).value_or(QByteArray()));
}

}  // namespace sms
