#include "sms/gateway_connection.h"

#include <QFile>

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>

namespace {

// The gateway answers with a code of one or two digits; anything near this size is not it.
constexpr qsizetype MaxReplyBytes = 64 * 1024;
// A kept connection idle for longer is not used again: a gateway closes idle connections after
// a few seconds, and a post sent into one that is closing has an unknown fate.
constexpr long MaxIdleSecondsOfAConnection = 3;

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

// The request's body, handed to libcurl as it asks for it.
struct Upload {
    const QByteArray& body;
    qsizetype offset = 0;
};

size_t readBody(char* buffer, size_t size, size_t count, void* source)
{
    auto* upload = static_cast<Upload*>(source);
    const qsizetype bytes =
        std::min<qsizetype>(static_cast<qsizetype>(size * count), upload->body.size() - upload->offset);
    std::memcpy(buffer, upload->body.constData() + upload->offset, static_cast<size_t>(bytes));
    upload->offset += bytes;
    return static_cast<size_t>(bytes);
}

// libcurl sends a request again on a fresh connection when a reused one died without a word of
// answer. The gateway may have taken the first: the body is never given a second time.
int rewindBody(void* source, curl_off_t offset, int origin)
{
    const auto* upload = static_cast<const Upload*>(source);
    if (origin == SEEK_SET && offset == 0 && upload->offset == 0)
        return CURL_SEEKFUNC_OK;
    return CURL_SEEKFUNC_FAIL;
}

}  // namespace

namespace sms {

GatewayConnection::GatewayConnection(GatewaySettings settings) : settings_(std::move(settings))
{
    static std::once_flag curlReady;
    std::call_once(curlReady, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    handle_ = curl_easy_init();
}

GatewayConnection::~GatewayConnection()
{
    if (handle_)
        curl_easy_cleanup(static_cast<CURL*>(handle_));
}

std::optional<QByteArray> GatewayConnection::post(const QByteArray& body, bool* lostInFlight)
{
    if (lostInFlight)
        *lostInFlight = false;
    CURL* const curl = static_cast<CURL*>(handle_);
    if (!curl)
        return std::nullopt;

    // No "Expect: 100-continue" pause before a longer body: the gateway never asks for it.
    curl_slist* headers =
        curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded");
    const std::unique_ptr<curl_slist, ListDeleter> headerList(headers);
    if (!headers)
        return std::nullopt;
    headers = curl_slist_append(headers, "Expect:");
    if (!headers)
        return std::nullopt;

    const QByteArray url = settings_.address().toUtf8();
    const QByteArray caFile = QFile::encodeName(settings_.caFile);
    const long timeout = std::clamp(settings_.timeoutSeconds, 1, 300);
    QByteArray reply;
    Upload upload{body};

    // The options are set anew for every post; the handle keeps its connection between posts.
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
    ready = ready &&
            curl_easy_setopt(curl, CURLOPT_MAXAGE_CONN, MaxIdleSecondsOfAConnection) == CURLE_OK;
    ready = ready && curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers) == CURLE_OK;
    ready = ready && curl_easy_setopt(curl, CURLOPT_POST, 1L) == CURLE_OK;
    ready = ready && curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                                      static_cast<curl_off_t>(body.size())) == CURLE_OK;
    ready = ready && curl_easy_setopt(curl, CURLOPT_READFUNCTION, readBody) == CURLE_OK;
    ready = ready && curl_easy_setopt(curl, CURLOPT_READDATA, &upload) == CURLE_OK;
    ready = ready && curl_easy_setopt(curl, CURLOPT_SEEKFUNCTION, rewindBody) == CURLE_OK;
    ready = ready && curl_easy_setopt(curl, CURLOPT_SEEKDATA, &upload) == CURLE_OK;
    ready = ready && curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE,
                                      static_cast<curl_off_t>(MaxReplyBytes)) == CURLE_OK;
    ready = ready && curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectReply) == CURLE_OK;
    ready = ready && curl_easy_setopt(curl, CURLOPT_WRITEDATA, &reply) == CURLE_OK;
    if (!ready)
        return std::nullopt;

    const CURLcode done = curl_easy_perform(curl);
    long connects = 0;
    if (curl_easy_getinfo(curl, CURLINFO_NUM_CONNECTS, &connects) == CURLE_OK)
        handshakes_ += connects;
    // The pointers given to the handle die with this call.
    curl_easy_setopt(curl, CURLOPT_READDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_SEEKDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    if (done != CURLE_OK) {
        if (lostInFlight)
            *lostInFlight = upload.offset > 0;
        return std::nullopt;
    }
    long status = 0;
    if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status < 200 ||
        status > 299)
        return std::nullopt;
    return reply;
}

PostResult GatewayConnection::send(const QString& number, const QString& message)
{
    if (!settings_.configured())
        return {};
    bool lost = false;
    const std::optional<QByteArray> reply =
        post(requestBody(number, message, settings_.apiCode), &lost);
    if (!reply)
        return {GatewayReply::NotAvailable, lost};
    return {parseReply(*reply), false};
}

}  // namespace sms
