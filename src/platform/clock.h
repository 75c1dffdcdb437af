#pragma once

#include <QDateTime>
#include <QMutex>

// Today and now, in one place, so that tests can set the time of day.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    QDate today() const { return now().date(); }
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// A clock that stands still until it is told otherwise. The automatic sender reads it from
// its own thread while a test sets it.
class SetClock final : public Clock {
public:
    explicit SetClock(QDateTime at) : at_(std::move(at)) {}
    QDateTime now() const override
    {
        const QMutexLocker lock(&mutex_);
        return at_;
    }
    void set(const QDateTime& at)
    {
        const QMutexLocker lock(&mutex_);
        at_ = at;
    }
    void advanceSeconds(qint64 seconds)
    {
        const QMutexLocker lock(&mutex_);
        at_ = at_.addSecs(seconds);
    }

private:
    mutable QMutex mutex_;
    QDateTime at_;
};
