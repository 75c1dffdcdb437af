#include "app/restore_command.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QLockFile>
#include <QProgressDialog>
#include <QThread>
#include <QTimer>
#include <cstdio>

#include "app/command_line.h"
#include "app/data_folder.h"
#include "app/instance_lock.h"
#include "app/main_window.h"
#include "app/second_start.h"
#include "app/startup.h"
#include "backup/restore.h"
#include "backup/restore_view.h"
#include "data/database.h"
#include "platform/clock.h"
#include "platform/dialogs.h"

int runRestoreCommand(const command_line::Request& request)
{
    const QString folder = data_folder::choose(data_folder::gather(request.dataFolder)).folder;
    // A window at work on the file would go on writing into the file that was replaced.
    const instance_lock::Taken taken = instance_lock::take(folder);
    if (!taken.lock) {
        QString why = taken.refusal.isEmpty()
                          ? QStringLiteral(
                                "Duepost is running on this data folder; close it, "
                                "then restore.")
                          : taken.refusal;
        why.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        std::fputs((why + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
        return 1;
    }
    QString message;
    const int code = backup::restoreFromCommandLine(database::pathIn(folder), request.restoreFile,
                                                    QDateTime::currentDateTime(), &message);
    std::fputs(message.toLocal8Bit().constData(), code == 0 ? stdout : stderr);
    return code;
}

namespace {

// The restore decompresses and checks a file of hundreds of megabytes once the window has
// gone: it runs on a thread of its own while a box shows how far it has come.
backup::RestoreOutcome restoreWithProgress(const QString& folder, const QString& chosen,
                                           const QDateTime& now)
{
    backup::RestoreOutcome outcome;
    backup::CopyProgress progress;
    QProgressDialog box(
        QStringLiteral("Restoring the backup of %1...").arg(QDir::toNativeSeparators(chosen)),
        QString(), 0, 1000);
    box.setObjectName(QStringLiteral("RestoreProgress"));
    box.setWindowTitle(Dialogs::Title);
    box.setMinimumDuration(0);
    box.setAutoClose(false);
    box.setAutoReset(false);
    std::unique_ptr<QThread> worker(QThread::create([&] {
        outcome = backup::restoreBackup(database::pathIn(folder), chosen, now, &progress);
    }));
    QEventLoop loop;
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit);
    // The decompression moves by the bytes read; the check that follows has no measure.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &box, [&] {
        if (progress.phase == backup::CopyProgress::Checking) {
            box.setLabelText(QStringLiteral("Checking the restored data..."));
            box.setRange(0, 0);
        } else if (const qint64 total = progress.bytesTotal; total > 0) {
            box.setValue(int(progress.bytesDone * 1000 / total));
        }
    });
    poll.start(100);
    worker->start();
    box.show();
    loop.exec();
    worker->wait();
    return outcome;
}

}  // namespace

int runProgram(const QString& folder, Dialogs& dialogs, Clock& clock, QScreen* screen,
               const std::function<void(QWidget*)>& shown)
{
    // The folder's lock is kept from the window's restore through the next start, so that no
    // other copy opens the file while it is being replaced.
    std::unique_ptr<QLockFile> held;
    for (;;) {
        int code = 0;
        {
            Startup startup = startProgram(folder, dialogs, clock, screen, std::move(held));
            switch (startup.outcome) {
                case StartupOutcome::Shown:
                    break;
                case StartupOutcome::SecondInstance:
                    second_start::bringFirstForward(folder);
                    return 0;
                case StartupOutcome::SignInCancelled:
                    return 0;
                case StartupOutcome::InUseElsewhere:
                case StartupOutcome::CreationFailed:
                case StartupOutcome::FileUnusable:
                    return 1;
            }
            shown(startup.window.get());
            code = QApplication::exec();
            shown(nullptr);
            if (code != RestartForRestoreExitCode || pendingRestore().isEmpty())
                return code;
            // The window and its connections go; the lock stays.
            startup.window.reset();
            held = std::move(startup.instanceLock);
        }
        const QString chosen = pendingRestore();
        setPendingRestore(QString());
        const backup::RestoreOutcome outcome = restoreWithProgress(folder, chosen, clock.now());
        if (!outcome.error.isEmpty())
            dialogs.warn(outcome.error);
        else
            dialogs.inform(backup::restoredText(outcome));
    }
}
