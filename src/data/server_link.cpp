/*
 * Keeps one ServerLink per server address on the application's thread. A lost connection or a
 * failed open sends the link down, and a single-shot timer then starts a probe on the thread pool.
 * Each probe's answer comes back queued to the link, which either starts the timer again or comes
 * back up.
 */
#include "data/server_link.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include "data/database.h"

ServerLink* ServerLink::of(const QString& address)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!database::isServerAddress(address) || !application ||
        QThread::currentThread() != application->thread())
        return nullptr;
    // QPointer turns null once a link is destroyed, so the next call for that address makes a new
    // one.
    static QHash<QString, QPointer<ServerLink>> links;
    QPointer<ServerLink>& link = links[address];
    if (!link)
        link = new ServerLink(address, QCoreApplication::instance());
    return link;
}

ServerLink::ServerLink(QString address, QObject* parent)
    : QObject(parent), address_(std::move(address)), retry_(new QTimer(this))
{
    retry_->setSingleShot(true);
    connect(retry_, &QTimer::timeout, this, &ServerLink::tryAgain);
}

bool ServerLink::lostOn(const QSqlDatabase& db)
{
    if (!database::isLost(db))
        return false;
    goDown();
    return true;
}

void ServerLink::unreachable()
{
    goDown();
}

void ServerLink::goDown()
{
    // A second loss while down neither restarts the wait nor signals again.
    if (down_)
        return;
    down_ = true;
    // Each fall starts the wait over from its first step.
    wait_.reset();
    retry_->start(wait_.next());
    emit wentDown();
}

void ServerLink::tryAgain()
{
    // Keeps one probe at a time; the timer is not running while one is out.
    if (trying_)
        return;
    trying_ = true;
    // The application waits for the thread pool before it lets go of its children, this link
    // among them, so the answer always finds the link.
    QThreadPool::globalInstance()->start([this, address = address_] {
        bool reached = false;
        {
            database::WorkConnection probe(address);
            reached = probe.isOpen();
        }
        // The answer is queued to the link's thread, where its timer and signals live.
        QMetaObject::invokeMethod(
            this, [this, reached] { answered(reached); }, Qt::QueuedConnection);
    });
}

void ServerLink::answered(bool reached)
{
    trying_ = false;
    if (!reached) {
        retry_->start(wait_.next());
        return;
    }
    down_ = false;
    emit cameBack();
}
