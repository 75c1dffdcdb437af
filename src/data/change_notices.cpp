#include "data/change_notices.h"

#include <QAtomicInteger>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include "data/database.h"
#include "data/server_schema.h"

ChangeNotices::ChangeNotices(const QString& address, QObject* parent) : QObject(parent)
{
    if (!database::isServerAddress(address))
        return;
    static QAtomicInteger<int> counter;
    connectionName_ = QStringLiteral("duepost-notices-%1").arg(++counter);
    QSqlDatabase db = database::openConnection(address, connectionName_);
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

ChangeNotices::~ChangeNotices()
{
    if (!connectionName_.isEmpty())
        database::closeConnection(connectionName_);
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
