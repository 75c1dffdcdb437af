#pragma once

#include <QObject>
#include <QString>

class QTimer;
class ServerLink;

// The other windows' changes, as the server announces them. On a server it listens on the
// change channel through a connection of its own; on the file (one window only) it hears nothing.
// Its connection is the one a quiet window holds, so it is looked at every few seconds: a
// server that went away is noticed without a click, and once the server answers again the
// connection is made again and listens as before.
class ChangeNotices : public QObject {
    Q_OBJECT
public:
    explicit ChangeNotices(const QString& address, QObject* parent = nullptr);
    ~ChangeNotices() override;

    bool isListening() const { return listening_; }

signals:
    // Another window (of this computer or another) changed the table; this process's own
    // changes are not told.
    void othersChanged(const QString& table);

private:
    void listen();
    void lookAtConnection();
    void heard(const QString& channel, const QVariant& payload);

    QString address_;
    QString connectionName_;
    ServerLink* link_ = nullptr;
    QTimer* watch_ = nullptr;
    bool listening_ = false;
};
