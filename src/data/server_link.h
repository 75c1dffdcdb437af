#pragma once

#include <QObject>
#include <QString>

#include "data/lost_connection.h"

class QSqlDatabase;
class QTimer;

// How this process fares with a server: up, or down since one of its connections was found
// lost. Going down is told once, however many connections and clicks meet the loss; the link
// then tries the server again with a growing wait (on a thread of its own, so that a server
// that does not answer holds up nothing) and tells when it answers again. Each holder of a
// connection then opens its own again and reads again what it shows.
//
// One link per server address, living on the window's thread and used there; a connection of
// another thread reconnects by itself (data/lost_connection.h, database::reopenConnection).
class ServerLink : public QObject {
    Q_OBJECT
public:
    // The link to the server at the address, made on first use; null for a file, which has no
    // connection to lose, and on any thread but the application's.
    static ServerLink* of(const QString& address);

    bool isDown() const { return down_; }
    // Looks whether the connection, on which a call failed or is about to be made, is lost;
    // when it is, the link goes down. True when lost.
    bool lostOn(const QSqlDatabase& db);
    // The server could not be reached for a new connection: the link goes down.
    void unreachable();

signals:
    void wentDown();
    void cameBack();

private:
    ServerLink(QString address, QObject* parent);
    void goDown();
    void tryAgain();
    void answered(bool reached);

    QString address_;
    bool down_ = false;
    bool trying_ = false;
    database::RetryWait wait_;
    QTimer* retry_ = nullptr;
};
