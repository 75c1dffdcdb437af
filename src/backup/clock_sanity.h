#pragma once

#include <QDateTime>
#include <QString>

// A computer whose clock was once set years ahead leaves files and rows dated in the future;
// the cashier is told, since every date the program writes depends on the clock.
namespace backup {

// A sentence when a backup or a row of the reminder log is dated more than a day after now,
// or an empty text.
QString clockWarning(const QString& backupFolder, const QString& databaseAddress,
                     const QDateTime& now);

}  // namespace backup
