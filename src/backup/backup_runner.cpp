#include "backup/backup_runner.h"

#include <QDir>
#include <QFileInfo>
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
    expected_ = backup::expectedSize(path);
    polls_ = 0;
    thread_ = QThread::create(
        [this, settings, now, path] { outcome_ = backup::makeBackup(path, settings, now); });
    connect(thread_, &QThread::finished, this, &BackupRunner::done);
    thread_->start(QThread::LowPriority);
    poll_->start();
}

void BackupRunner::showProgress()
{
    if (++polls_ < QuietPolls || !thread_)
        return;
    if (!progress_) {
        progress_ = new QProgressDialog(QStringLiteral("Making a backup of the data..."), QString(),
                                        0, 100, window_);
        progress_->setObjectName(QStringLiteral("BackupProgress"));
        progress_->setWindowTitle(Dialogs::Title);
        progress_->setWindowModality(Qt::NonModal);
        progress_->setMinimumDuration(0);
        progress_->setAutoClose(false);
        progress_->setAutoReset(false);
    }
    // The copy is written under a passing name beside the others; its growth is the progress.
    const QString folder = backup::BackupSettings::load(dataFolder_).folder;
    qint64 written = 0;
    for (const QFileInfo& part :
         QDir(folder).entryInfoList({QStringLiteral("MainData-*.MDB.part")}, QDir::Files))
        written = qMax(written, part.size());
    const int percent = expected_ > 0 ? int(qMin<qint64>(99, written * 100 / expected_)) : 0;
    progress_->setValue(percent);
    progress_->show();
}

void BackupRunner::done()
{
    poll_->stop();
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    if (progress_) {
        progress_->close();
        progress_->deleteLater();
        progress_ = nullptr;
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
