#pragma once

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include "sms/gateway_client.h"
#include "sms/reminder_round.h"

class Clock;

namespace sms {

class SentMemory;

// The automatic sender's thread: runs the day's round of reminders until it is asked to stop,
// which it does after the post in flight. Its status reaches the window by queued signals, a
// few times a second at most.
class SenderThread : public QThread {
    Q_OBJECT
public:
    SenderThread(QString databaseAddress, GatewaySettings gateway, const Clock& clock,
                 SentMemory& sentNotStored, RoundTimings timings, QObject* parent = nullptr);

    // Thread-safe; the thread ends after the post in flight.
    void requestStop();

signals:
    void statusChanged(const sms::RoundStatus& status);
    // Counts of sent reminders went into the database: a grid that shows bills reads them again.
    void countsStored();

protected:
    void run() override;

private:
    // Waits the milliseconds or until asked to stop; false once asked to stop.
    bool pause(int ms);

    QString address_;
    GatewaySettings gateway_;
    const Clock& clock_;
    SentMemory& sentNotStored_;
    RoundTimings timings_;
    QMutex mutex_;
    QWaitCondition wake_;
    bool stop_ = false;
};

}  // namespace sms

Q_DECLARE_METATYPE(sms::RoundStatus)
