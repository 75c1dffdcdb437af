#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "sms/gateway_client.h"

namespace sms {

// What came of one post.
struct PostResult {
    GatewayReply reply = GatewayReply::NotAvailable;
    // No answer came after the request had started to go out: the gateway may have taken the
    // message, so it must not be posted again by itself.
    bool mayHaveArrived = false;
};

// One HTTPS connection to the gateway, kept alive between posts: the TLS handshake is made once
// for a run of reminders instead of once for each. Used by one thread at a time.
class GatewayConnection {
public:
    explicit GatewayConnection(GatewaySettings settings);
    ~GatewayConnection();
    GatewayConnection(const GatewayConnection&) = delete;
    GatewayConnection& operator=(const GatewayConnection&) = delete;

    const GatewaySettings& settings() const { return settings_; }

    // One blocking POST of the body: the reply body, or nothing when the request could not be
    // completed. lostInFlight, when given, tells whether the request had started to go out when
    // the connection failed without an answer.
    std::optional<QByteArray> post(const QByteArray& body, bool* lostInFlight = nullptr);
    // Posts one message with the school's API code. Without settings no request is made.
    PostResult send(const QString& number, const QString& message);

    // Connections opened so far (each one a TLS handshake).
    long handshakes() const { return handshakes_; }

private:
    GatewaySettings settings_;
    void* handle_ = nullptr;  // the easy handle, reused so that its connection is
    long handshakes_ = 0;
};

}  // namespace sms
