#include "app/startup.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>

#include "app/form1.h"
#include "app/layout.h"
#include "data/database.h"
#include "platform/dialogs.h"
#include "platform/twips.h"

namespace {

std::unique_ptr<QLockFile> takeInstanceLock(const QString& programFolder, const QString& lockFolder)
{
    // One copy per user and program folder, so two copies never share one database file.
    const QByteArray key = QCryptographicHash::hash(QDir(programFolder).canonicalPath().toUtf8(),
                                                    QCryptographicHash::Sha256)
                               .toHex()
                               .left(16);
    QDir().mkpath(lockFolder);
    auto lock = std::make_unique<QLockFile>(lockFolder + QStringLiteral("/duepost-") +
                                            QString::fromLatin1(key) + QStringLiteral(".lock"));
    lock->setStaleLockTime(0);  // a lock left by a dead process is recognised by its process id
    if (!lock->tryLock(0))
        return nullptr;
    return lock;
}

}  // namespace

QString defaultLockFolder()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder;
}

Startup startProgram(const QString& programFolder, const QString& lockFolder, Dialogs& dialogs,
                     Clock& clock, QScreen* screen)
{
    Startup result;
    const QString path = database::pathIn(programFolder);

    if (!QFileInfo(path).isFile()) {
        const QString error = database::CreateMainDatabase(path);
        if (!error.isEmpty()) {
            dialogs.warn(error);
            result.outcome = StartupOutcome::CreationFailed;
            return result;
        }
    }

    result.instanceLock = takeInstanceLock(programFolder, lockFolder);
    if (!result.instanceLock) {
        result.outcome = StartupOutcome::SecondInstance;
        return result;
    }

    if (!QFileInfo(path).isFile()) {
        dialogs.warn(QStringLiteral("Database Server Connection Failure."));
        result.outcome = StartupOutcome::FileUnusable;
        return result;
    }
    // A file that lacks a table gets it; a file that is no database is left as it is.
    const QString schemaError = database::ensureSchema(path);
    if (!schemaError.isEmpty()) {
        dialogs.warn(QStringLiteral("Database Server Connection Failure.\r\n\r\n") + schemaError);
        result.outcome = StartupOutcome::FileUnusable;
        return result;
    }

    auto window = std::make_unique<Form1>(programFolder, dialogs, clock);
    const QSize screenSize = screen ? screen->geometry().size() : QSize(1024, 768);
    const StartGeometry g = startGeometry(screenSize.width(), screenSize.height());
    window->resize(twips::toPixels(g.width), twips::toPixels(g.height));
    window->StartWidth = static_cast<qint32>(std::lround(g.width));
    window->StartHeight = static_cast<qint32>(std::lround(g.height));
    window->BuildMainWindow();
    window->move(twips::toPixels(g.left), twips::toPixels(g.top));
    window->show();
    window->activateWindow();
    result.window = std::move(window);
    result.outcome = StartupOutcome::Shown;
    return result;
}
