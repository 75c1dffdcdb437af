#include "platform/reported_write.h"

#include "data/data_error.h"
#include "data/database.h"
#include "platform/dialogs.h"

void reportDatabaseError(Dialogs& dialogs, const QString& engineText)
{
    dialogs.warn(
        QStringLiteral("The database refused the change; nothing of it was saved.\r\n\r\n") +
        engineText);
}

bool runReportedWrite(Dialogs& dialogs, const QString& databasePath,
                      const std::function<void(const QSqlDatabase&)>& write)
{
    database::WorkConnection work(databasePath);
    if (!work.isOpen()) {
        reportDatabaseError(dialogs, work.errorText());
        return false;
    }
    try {
        write(work.db());
    } catch (const DataError& error) {
        reportDatabaseError(dialogs, error.text());
        return false;
    }
    return true;
}
