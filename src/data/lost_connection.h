#pragma once

#include <QSqlDatabase>

// A connection to a server that the server or the network dropped, noticed and made again.
// These work on any thread, on the connections of that thread: the automatic sender's own
// thread reconnects with them as the window's thread does (data/server_link.h).
namespace database {

// Whether the connection is gone: closed, or dropped by the server or the network as far as
// this end has seen. It reads what the server sent meanwhile without waiting (a server that
// shuts down says so before it closes), except on a connection whose driver reads it itself
// (one that listens for notifications). A file's open connection is never lost.
bool isLost(const QSqlDatabase& db);

// The waits between attempts to reach a server again: short at first, then longer, so that a
// short restart is bridged at once and a long outage costs the server nothing. The automatic
// sender waits for the gateway the same way, with waits of its own.
class RetryWait {
public:
    // By default 1 s, doubled after each attempt, at most 15 s.
    explicit RetryWait(int firstMs = 1000, int longestMs = 15000);

    // Milliseconds before the next attempt.
    int next();
    // The attempt succeeded: the next wait is the first one again.
    void reset() { attempts_ = 0; }

private:
    int firstMs_;
    int longestMs_;
    int attempts_ = 0;
};

}  // namespace database
