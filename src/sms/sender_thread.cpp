#include "sms/sender_thread.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutexLocker>

namespace sms {

namespace {

// The window hears of progress this often at most, however fast the reminders go.
constexpr int ReportEveryMs = 250;

}  // namespace

SenderThread::SenderThread(QString databaseAddress, GatewaySettings gateway, const Clock& clock,
                           SentMemory& sentNotStored, RoundTimings timings, QObject* parent)
    : QThread(parent),
      address_(std::move(databaseAddress)),
      gateway_(std::move(gateway)),
      clock_(clock),
      sentNotStored_(sentNotStored),
      timings_(timings)
{
    qRegisterMetaType<sms::RoundStatus>();
}

void SenderThread::requestStop()
{
    const QMutexLocker lock(&mutex_);
    stop_ = true;
    wake_.wakeAll();
}

bool SenderThread::pause(int ms)
{
    QMutexLocker lock(&mutex_);
    if (ms > 0 && !stop_)
        wake_.wait(&mutex_, QDeadlineTimer(ms));
    return !stop_;
}

void SenderThread::run()
{
    // The round's connections belong to this thread: they are made and closed here.
    ReminderRound round(address_, gateway_, clock_, sentNotStored_, timings_);
    QElapsedTimer sinceReport;
    RoundStatus::State reported = RoundStatus::State::Starting;
    bool countsPending = false;
    while (pause(0)) {
        const int wait = round.step();
        countsPending = round.takeCountsStored() || countsPending;
        const RoundStatus& status = round.status();
        // A change of state, a pause, or enough time since the last report is worth telling.
        if (status.state != reported || wait > 0 || !sinceReport.isValid() ||
            sinceReport.elapsed() >= ReportEveryMs) {
            emit statusChanged(status);
            if (countsPending)
                emit countsStored();
            countsPending = false;
            reported = status.state;
            sinceReport.start();
        }
        if (!pause(wait))
            break;
    }
    emit statusChanged(round.status());
    if (countsPending)
        emit countsStored();
}

}  // namespace sms
