#include "data/lost_connection.h"

#include <libpq-fe.h>

#include <QSqlDriver>
#include <algorithm>

#include "data/server_handle.h"

namespace database {

namespace {

constexpr int FirstWaitMs = 1000;
constexpr int LongestWaitMs = 15000;

}  // namespace

bool isLost(const QSqlDatabase& db)
{
    if (!db.isOpen())
        return true;
    PGconn* server = serverHandle(db);
    if (!server)
        return false;
    // Reading here would take a notification away from under the driver's own reader. A
    // server that ends the session sends its reason, then closes: the first read takes the
    // reason, the second finds the end.
    if (db.driver()->subscribedToNotifications().isEmpty() && !PQisBusy(server)) {
        for (int read = 0; read < 2 && PQstatus(server) == CONNECTION_OK; ++read)
            PQconsumeInput(server);
    }
    return PQstatus(server) != CONNECTION_OK;
}

int RetryWait::next()
{
    const int doublings = std::min(attempts_, 4);
    ++attempts_;
    return std::min(FirstWaitMs << doublings, LongestWaitMs);
}

}  // namespace database
