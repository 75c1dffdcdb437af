#include "backup/backup_runner.h"

#include <QDir>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#include "backup/background.h"
#include "backup/schedule.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/formats.h"

namespace {

// A copy that ends within this many polls of 100 ms shows no progress at all.
constexpr int QuietPolls = 7;

int permille(qint64 done, qint64 total)
{
    return total > 0 ? int(std::clamp<qint64>(done * 1000 / total, 0, 1000)) : 0;
}

}  // namespace

BackupRunner::BackupRunner(QWidget* window, Dialogs& dialogs, Clock& clock, QString dataFolder,
                           QString databasePath)
    : QObject(window),
      window_(window),
      dialogs_(dialogs),
      clock_(clock),
      dataFolder_(std::move(dataFolder)),
      databasePath_(std::move(databasePath))
{
    setObjectName(QStringLiteral("BackupRunner"));
    poll_ = new QTimer(this);
    poll_->setInterval(100);
    connect(poll_, &QTimer::timeout, this, &BackupRunner::showProgress);
    schedule_ = new QTimer(this);
    schedule_->setObjectName(QStringLiteral("BackupSchedule"));
    schedule_->setInterval(backup::schedule::CheckEveryMs);
    connect(schedule_, &QTimer::timeout, this, &BackupRunner::checkSchedule);
}

BackupRunner::~BackupRunner()
{
    // The copy holds a connection to the file: it ends before the window lets the file go.
    if (thread_) {
        progress_->cancel = true;
        thread_->wait();
        delete thread_;
    }
}

void BackupRunner::dailyBackup()
{
    if (quitting_)
        return;
    // The start counts as a try: a window that starts on a day that has its backup makes the
    // next one a day later.
    lastTried_ = clock_.now();
    schedule_->start();
    const auto last =
        backup::lastGoodBackup(backup::BackupSettings::load(dataFolder_).folder, clock_.now());
    if (backup::schedule::dueAtStart(last, clock_.now()))
        start(false, true);
}

void BackupRunner::checkSchedule()
{
    if (thread_ || quitting_)
        return;
    const auto last =
        backup::lastGoodBackup(backup::BackupSettings::load(dataFolder_).folder, clock_.now());
    if (backup::schedule::dueWhileRunning(last, lastTried_, clock_.now()))
        start(false, true);
}

void BackupRunner::backUpNow()
{
    start(true, true);
}

bool BackupRunner::backUpBeforeQuit(int waitMs)
{
    quitting_ = true;
    schedule_->stop();
    if (!thread_) {
        const auto last =
            backup::lastGoodBackup(backup::BackupSettings::load(dataFolder_).folder, clock_.now());
        if (!backup::schedule::dueOnQuit(last, clock_.now()))
            return false;
        // No window is left to keep responsive: the quit's backup runs at the usual priority.
        start(false, false);
    }
    QEventLoop loop;
    connect(this, &BackupRunner::finished, &loop, &QEventLoop::quit);
    QTimer deadline;
    deadline.setSingleShot(true);
    // Past the wait the backup is told to stop; it ends at its next step and removes its files.
    connect(&deadline, &QTimer::timeout, this, [this] { progress_->cancel = true; });
    deadline.start(waitMs);
    if (thread_)
        loop.exec();
    return outcome_.error.isEmpty() && !outcome_.path.isEmpty();
}

void BackupRunner::start(bool tellSuccess, bool idle)
{
    if (thread_) {
        tellSuccess_ = tellSuccess_ || tellSuccess;
        return;
    }
    tellSuccess_ = tellSuccess;
    const backup::BackupSettings settings = backup::BackupSettings::load(dataFolder_);
    const QDateTime now = clock_.now();
    lastTried_ = now;
    const QString path = databasePath_;
    progress_ = std::make_unique<backup::CopyProgress>();
    outcome_ = backup::Outcome();
    polls_ = 0;
    thread_ = QThread::create([this, settings, now, path, idle, progress = progress_.get()] {
        if (idle)
            background::lowerThisThread();
        outcome_ = backup::makeBackup(path, settings, now, progress);
    });
    connect(thread_, &QThread::finished, this, &BackupRunner::done);
    thread_->start();
    poll_->start();
}

void BackupRunner::showProgress()
{
    if (++polls_ < QuietPolls || !thread_)
        return;
    if (!progressBox_) {
        progressBox_ = new QProgressDialog(QString(), QString(), 0, 1000, window_);
        progressBox_->setObjectName(QStringLiteral("BackupProgress"));
        progressBox_->setWindowTitle(Dialogs::Title);
        progressBox_->setWindowModality(Qt::NonModal);
        progressBox_->setMinimumDuration(0);
        progressBox_->setAutoClose(false);
        progressBox_->setAutoReset(false);
    }
    if (quitting_ && progressBox_->windowModality() != Qt::ApplicationModal) {
        // The window is closing: nothing is left to click but the box's own button, which
        // closes without waiting for the backup.
        progressBox_->hide();
        progressBox_->setWindowModality(Qt::ApplicationModal);
        progressBox_->setCancelButtonText(QStringLiteral("Close Now"));
        connect(progressBox_, &QProgressDialog::canceled, this,
                [this] { progress_->cancel = true; });
    }
    const QString doing = quitting_ ? QStringLiteral("Making a backup before closing...")
                                    : QStringLiteral("Making a backup of the data...");
    // The copy moves by the engine's pages, the compression by the bytes read: half the bar
    // each. The check runs beside the compression; when it is all that is left, the bar turns
    // busy with its own words.
    QString label = doing;
    int value = -1;
    switch (progress_->phase) {
        case backup::CopyProgress::Copying:
            value = permille(progress_->pagesDone, progress_->pagesTotal) / 2;
            break;
        case backup::CopyProgress::Compressing:
            value = 500 + permille(progress_->bytesDone, progress_->bytesTotal) / 2;
            break;
        case backup::CopyProgress::CopyingElsewhere:
            label = QStringLiteral("Copying the backup to the second folder...");
            value = permille(progress_->bytesDone, progress_->bytesTotal);
            break;
        default:
            label = QStringLiteral("Checking the backup...");
            break;
    }
    progressBox_->setLabelText(label);
    if (value < 0) {
        progressBox_->setRange(0, 0);
    } else {
        progressBox_->setRange(0, 1000);
        progressBox_->setValue(value);
    }
    progressBox_->show();
}

void BackupRunner::done()
{
    poll_->stop();
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    if (progressBox_) {
        progressBox_->close();
        progressBox_->deleteLater();
        progressBox_ = nullptr;
    }
    const backup::Outcome outcome = outcome_;
    // A quit's backup says nothing: the window is gone, and a failure is said by the next
    // start's backup.
    if (!quitting_)
        tell(outcome);
    emit finished(outcome);
}

void BackupRunner::tell(const backup::Outcome& outcome)
{
    if (!outcome.error.isEmpty()) {
        dialogs_.warn(outcome.error);
        return;
    }
    if (tellSuccess_) {
        QString text = QStringLiteral("The backup was made and checked:\r\n\r\n") +
                       QDir::toNativeSeparators(outcome.path) +
                       QStringLiteral("\r\n\r\n%1 bytes").arg(formats::count(outcome.size));
        if (!outcome.copyToPath.isEmpty())
            text += QStringLiteral("\r\n\r\nA copy of it is in:\r\n") +
                    QDir::toNativeSeparators(outcome.copyToPath);
        if (!outcome.copyToError.isEmpty())
            text += QStringLiteral("\r\n\r\n") + outcome.copyToError;
        dialogs_.inform(text);
    } else if (!outcome.copyToError.isEmpty() &&
               backup::sayCopyToProblem(dataFolder_, clock_.today())) {
        dialogs_.warn(outcome.copyToError);
    }
}
