#include "app/restore_command.h"

#include <QDateTime>
#include <QLockFile>
#include <cstdio>

#include "app/command_line.h"
#include "app/data_folder.h"
#include "app/startup.h"
#include "backup/restore.h"
#include "data/database.h"

int runRestoreCommand(const command_line::Request& request)
{
    const QString folder = data_folder::choose(data_folder::gather(request.dataFolder)).folder;
    // A window at work on the file would go on writing into the file that was replaced.
    const std::unique_ptr<QLockFile> lock = takeInstanceLock(folder, defaultLockFolder());
    if (!lock) {
        std::fputs("Duepost is running on this data folder; close it, then restore.\n", stderr);
        return 1;
    }
    QString message;
    const int code = backup::restoreFromCommandLine(database::pathIn(folder), request.restoreFile,
                                                    QDateTime::currentDateTime(), &message);
    std::fputs(message.toLocal8Bit().constData(), code == 0 ? stdout : stderr);
    return code;
}
