#include "backup/backup_runner.h"

#include <QDir>
#include <QProgressDialog>
#include <QTimer>
#include <QWidget>

#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/formats.h"

namespace {

// A copy that ends within this many polls of 100 ms shows no progress at all.
constexpr int QuietPolls = 7;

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
}

BackupRunner::~BackupRunner()
{
    // The copy holds a connection to the file: it ends before the window lets the file go.
    if (thread_) {
        thread_->wait();
        delete thread_;
    }
}

void BackupRunner::dailyBackup()
{
    const auto last =
        backup::lastGoodBackup(backup::BackupSettings::load(dataFolder_).folder, clock_.now());
    if (last && last->date() == clock_.now().date())
        return;
    start(false);
}

void BackupRunner::backUpNow()
{
    start(true);
}

void BackupRunner::start(bool tellSuccess)
{
    if (thread_) {
        tellSuccess_ = tellSuccess_ || tellSuccess;
        return;
    }
    tellSuccess_ = tellSuccess;
    const backup::BackupSettings settings = backup::BackupSettings::load(dataFolder_);
    const QDateTime now = clock_.now();
    const QString path = databasePath_;
    progress_ = std::make_unique<backup::CopyProgress>();
    polls_ = 0;
    thread_ = QThread::create([this, settings, now, path, progress = progress_.get()] {
        outcome_ = backup::makeBackup(path, settings, now, progress);
    });
    connect(thread_, &QThread::finished, this, &BackupRunner::done);
    thread_->start(QThread::LowPriority);
    poll_->start();
}

void BackupRunner::showProgress()
{
    if (++polls_ < QuietPolls || !thread_)
        return;
    if (!progressBox_) {
        progressBox_ = new QProgressDialog(QStringLiteral("Making a backup of the data..."),
                                           QString(), 0, 1000, window_);
        progressBox_->setObjectName(QStringLiteral("BackupProgress"));
        progressBox_->setWindowTitle(Dialogs::Title);
        progressBox_->setWindowModality(Qt::NonModal);
        progressBox_->setMinimumDuration(0);
        progressBox_->setAutoClose(false);
        progressBox_->setAutoReset(false);
    }
    // The copy moves by the engine's pages; the check has no measure of its own, so the bar
    // turns busy with its own words.
    if (progress_->phase == backup::CopyProgress::Copying) {
        const qint64 total = progress_->pagesTotal;
        progressBox_->setValue(total > 0 ? int(progress_->pagesDone * 1000 / total) : 0);
    } else if (progressBox_->maximum() != 0) {
        progressBox_->setLabelText(QStringLiteral("Checking the backup..."));
        progressBox_->setRange(0, 0);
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
    if (!outcome.error.isEmpty())
        dialogs_.warn(outcome.error);
    else if (tellSuccess_)
        dialogs_.inform(QStringLiteral("The backup was made and checked:\r\n\r\n") +
                        QDir::toNativeSeparators(outcome.path) +
                        QStringLiteral("\r\n\r\n%1 bytes").arg(formats::count(outcome.size)));
    emit finished(outcome);
}
