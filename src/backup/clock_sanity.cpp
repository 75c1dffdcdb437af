/*
 * Builds the clock warning from two sources: the newest backup in the folder dated more than a day
 * ahead, then the latest LoggedAt of the reminder log, read through a work connection that lives
 * only inside the inner block. Whichever of the two is later is quoted in the sentence. When
 * neither source is ahead, the text is empty.
 */
#include "backup/clock_sanity.h"

#include "backup/backup_service.h"
#include "data/data_error.h"
#include "data/database.h"
#include "data/sql.h"
#include "platform/formats.h"

namespace backup {

QString clockWarning(const QString& backupFolder, const QString& databaseAddress,
                     const QDateTime& now)
{
    std::optional<QDateTime> ahead = futureBackup(backupFolder, now);
    QString what = QStringLiteral("a backup");
    {
        database::WorkConnection work(databaseAddress);
        if (work.isOpen()) {
            try {
                const auto logged = formats::fromStorage(sql::scalar(
                    work.db(), QStringLiteral("SELECT max(LoggedAt) FROM ReminderLog")));
                // A log time takes the backup's place only when it is itself more than a day ahead
                // and later than any future backup already found, so the sentence always quotes
                // the latest wrong date.
                if (logged && isFuture(*logged, now) && (!ahead || *logged > *ahead)) {
                    ahead = logged;
                    what = QStringLiteral("a row of the reminder log");
                }
            } catch (const DataError&) {
                // A log that cannot be read tells nothing of the clock.
            }
        }
    }
    if (!ahead)
        return {};
    return QStringLiteral("The computer's clock looks wrong: it says %1, but %2 is dated %3.")
        .arg(formats::dateTime12(now), what, formats::dateTime12(*ahead));
}

}  // namespace backup
