#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QThread>
#include <memory>
#include <optional>

#include "backup/backup_service.h"

class Clock;
class Dialogs;
class QProgressDialog;
class QTimer;
class QWidget;

// Runs the backups of the window: the first start of each day, every day the window runs on,
// the cashier's command, and the quit when the last backup is hours old. The copy runs on a
// thread of its own with its own connection and, while the window is in use, at the idle
// priority, so the window stays responsive; a copy that takes a while shows its progress. A
// failure is said once, in one message; a second folder that cannot be reached once a day.
class BackupRunner : public QObject {
    Q_OBJECT
public:
    BackupRunner(QWidget* window, Dialogs& dialogs, Clock& clock, QString dataFolder,
                 QString databasePath);
    ~BackupRunner() override;

    // A backup unless one was made today; then a look every few minutes for a day without one.
    void dailyBackup();
    // A backup when the window has run for a day since the last one (the schedule's timer).
    void checkSchedule();
    // A backup now; its success is told too.
    void backUpNow();
    // On quitting: waits for a backup under way, or makes one when the last is hours old, with
    // its progress, for at most the schedule's wait (or until the cashier closes the box); a
    // backup not done by then is stopped. Says nothing of a failure. Gives whether a backup
    // ended done.
    bool backUpBeforeQuit(int waitMs);

    bool busy() const { return thread_ != nullptr; }
    // The timer that asks whether a day has gone by without a backup.
    QTimer* scheduleTimer() const { return schedule_; }

signals:
    void finished(const backup::Outcome& outcome);

private:
    void start(bool tellSuccess, bool idle);
    void done();
    void showProgress();
    void tell(const backup::Outcome& outcome);

    QWidget* window_;
    Dialogs& dialogs_;
    Clock& clock_;
    QString dataFolder_;
    QString databasePath_;
    QThread* thread_ = nullptr;
    bool tellSuccess_ = false;
    bool quitting_ = false;
    QDateTime lastTried_;
    backup::Outcome outcome_;
    std::unique_ptr<backup::CopyProgress> progress_ = std::make_unique<backup::CopyProgress>();
    QTimer* poll_ = nullptr;
    QTimer* schedule_ = nullptr;
    QProgressDialog* progressBox_ = nullptr;
    int polls_ = 0;
};
