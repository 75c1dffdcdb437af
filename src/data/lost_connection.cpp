#include "data/lost_connection.h"

#include <libpq-fe.h>

#include <QSqlDriver>
#include <algorithm>

#include "data/server_handle.h"

namespace database {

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

RetryWait::RetryWait(int firstMs, int longestMs)
    : firstMs_(std::max(firstMs, 1)), longestMs_(std::max(longestMs, firstMs_))
{
}

int RetryWait::next()
{
    int wait = firstMs_;
    for (int i = 0; i < attempts_ && wait < longestMs_; ++i)
        wait *= 2;
    ++attempts_;
    return std::min(wait, longestMs_);
}

}  // namespace database
