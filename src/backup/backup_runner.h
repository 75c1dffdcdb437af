#pragma once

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

// Runs the backups of the window: the first start of each day and the cashier's command. The
// copy runs on a thread of its own with its own connection, so the window stays responsive; a
// copy that takes a while shows its progress. A failure is said once, in one message.
class BackupRunner : public QObject {
    Q_OBJECT
public:
    BackupRunner(QWidget* window, Dialogs& dialogs, Clock& clock, QString dataFolder,
                 QString databasePath);
    ~BackupRunner() override;

    // A backup unless one was made today.
    void dailyBackup();
    // A backup now; its success is told too.
    void backUpNow();

    bool busy() const { return thread_ != nullptr; }

signals:
    void finished(const backup::Outcome& outcome);

private:
    void start(bool tellSuccess);
    void done();
    void showProgress();

    QWidget* window_;
    Dialogs& dialogs_;
    Clock& clock_;
    QString dataFolder_;
    QString databasePath_;
    QThread* thread_ = nullptr;
    bool tellSuccess_ = false;
    backup::Outcome outcome_;
    std::unique_ptr<backup::CopyProgress> progress_ = std::make_unique<backup::CopyProgress>();
    QTimer* poll_ = nullptr;
    QProgressDialog* progressBox_ = nullptr;
    int polls_ = 0;
};
