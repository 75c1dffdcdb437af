#include "app/second_start.h"

#include <unistd.h>
#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QWidget>

namespace second_start {

namespace {

const QByteArray Request = "forward\n";
const QByteArray Answer = "done\n";

}  // namespace

QString socketName(const QString& dataFolder)
{
    // The user's number is part of the name: the temporary folder is shared by every user,
    // and each user's copy on a shared folder is a copy of its own.
    const QByteArray key = QByteArray::number(static_cast<qulonglong>(::getuid())) + ':' +
                           QDir(dataFolder).canonicalPath().toUtf8();
    return QDir::temp().filePath(
        QStringLiteral("duepost-") +
        QString::fromLatin1(
            QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(16)) +
        QStringLiteral(".socket"));
}

void bringForward(QWidget* window)
{
    window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}

bool listenForLaterStarts(const QString& dataFolder, QWidget* window)
{
    auto* server = new QLocalServer(window);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = socketName(dataFolder);
    // This copy holds the folder's lock, so a socket left there is one of a copy that died.
    QLocalServer::removeServer(name);
    if (!server->listen(name)) {
        delete server;
        return false;
    }
    QObject::connect(server, &QLocalServer::newConnection, server, [server, window] {
        while (QLocalSocket* caller = server->nextPendingConnection()) {
            QObject::connect(caller, &QLocalSocket::disconnected, caller, &QObject::deleteLater);
            QObject::connect(caller, &QLocalSocket::readyRead, caller, [caller, window] {
                if (!caller->canReadLine())
                    return;
                if (caller->readLine() == Request) {
                    bringForward(window);
                    caller->write(Answer);
                    caller->flush();
                }
                caller->disconnectFromServer();
            });
        }
    });
    return true;
}

bool bringFirstForward(const QString& dataFolder, int waitMilliseconds)
{
    QLocalSocket socket;
    socket.connectToServer(socketName(dataFolder));
    if (!socket.waitForConnected(waitMilliseconds))
        return false;
    socket.write(Request);
    if (!socket.waitForBytesWritten(waitMilliseconds))
        return false;
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(waitMilliseconds))
            return false;
    return socket.readLine() == Answer;
}

}  // namespace second_start
