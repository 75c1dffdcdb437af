#include "data/change_notices.h"

#include <QAtomicInteger>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QTimer>
#include <QVariant>

#include "data/database.h"
#include "data/server_link.h"
#include "data/server_schema.h"

namespace {

// How often the listening connection is looked at. Looking costs no round trip: the driver
// reads the connection whenever the server sends, and so sees it end.
constexpr int WatchMs = 2000;

}  // namespace

ChangeNotices::ChangeNotices(const QString& address, QObject* parent)
    : QObject(parent), address_(address)
{
    link_ = ServerLink::of(address);
    if (!link_)
        return;
    static QAtomicInteger<int> counter;
    connectionName_ = QStringLiteral("duepost-notices-%1").arg(++counter);
    listen();
    watch_ = new QTimer(this);
    watch_->setInterval(WatchMs);
    connect(watch_, &QTimer::timeout, this, &ChangeNotices::lookAtConnection);
    watch_->start();
    connect(link_, &ServerLink::cameBack, this, &ChangeNotices::listen);
}

ChangeNotices::~ChangeNotices()
{
    if (!connectionName_.isEmpty())
        database::closeConnection(connectionName_);
}

void ChangeNotices::listen()
{
    // A lost connection's driver is let go of before a new one reads the change channel.
    database::closeConnection(connectionName_);
    listening_ = false;
    QSqlDatabase db = database::openConnection(address_, connectionName_);
    if (!db.isOpen())
        return;
    listening_ = db.driver()->subscribeToNotification(server_schema::ChangeChannel);
    connect(db.driver(),
            qOverload<const QString&, QSqlDriver::NotificationSource, const QVariant&>(
                &QSqlDriver::notification),
            this,
            [this](const QString& channel, QSqlDriver::NotificationSource,
                   const QVariant& payload) { heard(channel, payload); });
}

void ChangeNotices::lookAtConnection()
{
    if (link_->isDown())
        return;
    // Closed at once when lost: the driver's reader would otherwise stay on a socket number
    // that a new connection may be given.
    if (link_->lostOn(QSqlDatabase::database(connectionName_, false))) {
        database::closeConnection(connectionName_);
        listening_ = false;
    }
}

void ChangeNotices::heard(const QString& channel, const QVariant& payload)
{
    if (channel != server_schema::ChangeChannel)
        return;
    const QString text = payload.toString();
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    const QString table = blank < 0 ? text : text.left(blank);
    const QString from = blank < 0 ? QString() : text.mid(blank + 1);
    if (from == database::processTag())
        return;
    emit othersChanged(table);
}
