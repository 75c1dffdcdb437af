#include "backup/online_copy.h"

#include <sqlite3.h>

#include <QThread>

#include "backup/sqlite_file.h"

namespace backup {

namespace {

// Pages copied per step: 16 MB of 4 KB pages, so the progress moves several times a second.
constexpr int PagesPerStep = 4096;

}  // namespace

QString copyDatabase(const QString& from, const QString& to, CopyProgress* progress)
{
    SqliteFile source(from, SqliteFile::Mode::ReadWrite);
    if (!source.isOpen())
        return source.error();
    SqliteFile target(to, SqliteFile::Mode::Create);
    if (!target.isOpen())
        return target.error();
    // A passing file, read at once and then removed: what counts is flushed later, compressed.
    if (!target.exec(QStringLiteral("PRAGMA synchronous=OFF")))
        return target.error();
    // One snapshot for all the steps: the engine restarts a copy whose source changed between
    // steps, unless the copy's own read transaction keeps it from seeing the change.
    if (!source.exec(QStringLiteral("BEGIN; SELECT count(*) FROM sqlite_schema;")))
        return source.error();
    sqlite3_backup* copy = sqlite3_backup_init(target.handle(), "main", source.handle(), "main");
    if (!copy) {
        source.exec(QStringLiteral("ROLLBACK"));
        return QString::fromUtf8(sqlite3_errmsg(target.handle()));
    }
    int step = SQLITE_OK;
    bool stopped = false;
    while (step == SQLITE_OK || step == SQLITE_BUSY || step == SQLITE_LOCKED) {
        if (progress && progress->cancelled()) {
            stopped = true;
            break;
        }
        step = sqlite3_backup_step(copy, PagesPerStep);
        if (progress) {
            progress->pagesTotal = sqlite3_backup_pagecount(copy);
            progress->pagesDone = progress->pagesTotal - sqlite3_backup_remaining(copy);
        }
        if (step == SQLITE_BUSY || step == SQLITE_LOCKED)
            QThread::msleep(20);
    }
    sqlite3_backup_finish(copy);
    source.exec(QStringLiteral("COMMIT"));
    if (stopped)
        return cancelledText();
    if (step != SQLITE_DONE)
        return QString::fromUtf8(sqlite3_errstr(step));
    // The copy of a file with a write-ahead log says so in its header; in rollback-journal mode
    // it is one file, read and restored without a log.
    if (!target.exec(QStringLiteral("PRAGMA journal_mode=DELETE")))
        return target.error();
    return {};
}

}  // namespace backup
