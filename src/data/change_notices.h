#pragma once

#include <QObject>
#include <QString>

// The other windows' changes, as the server announces them. On a server it listens on the
// change channel through a connection of its own; on the file (one window only) it hears nothing.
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
    void heard(const QString& channel, const QVariant& payload);

    QString connectionName_;
    bool listening_ = false;
};
