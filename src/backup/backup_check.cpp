/*
 * Decides whether a file can serve as the program's data file, and returns a sentence naming the
 * first problem found or an empty string when the file passes. checkShape compares the file's
 * tables and columns against a reference database that the program's own creation code builds in a
 * temporary folder. That reference is built on first use and cached for the rest of the process.
 * checkBackupFile runs the shape test on an uncompressed backup, but for a compressed one reads
 * only the schema version in its description. checkDatabase adds a header test and the engine's
 * quick_check, which a caller can stop early.
 */
#include "backup/backup_check.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

#include <sqlite3.h>

#include "backup/compression.h"
#include "backup/sqlite_file.h"
#include "data/database.h"

namespace backup {

namespace {

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QHash<QString, QStringList> tablesOf(SqliteFile& file, QString* error)
{
    QHash<QString, QStringList> tables;
    QList<QVariantList> rows;
    if (!file.rows(QStringLiteral("SELECT m.name, c.name FROM sqlite_schema AS m, "
                                  "pragma_table_info(m.name) AS c WHERE m.type = 'table' "
                                  "AND m.name NOT LIKE 'sqlite%' ORDER BY m.name, c.cid"),
                   &rows)) {
        *error = file.error();
        return tables;
    }
    for (const QVariantList& row : rows)
        tables[row.at(0).toString()] << row.at(1).toString();
    return tables;
}

// Reference tables of a freshly made database; a non-empty error means tables is empty.
struct ProgramTables {
    QHash<QString, QStringList> tables;
    QString error;
};

// Made once, in a passing file, by the code that makes the data file: one description of the
// tables, whatever is added to them later.
ProgramTables makeProgramTables()
{
    ProgramTables made;
    // The temporary folder and the database in it go away when folder leaves scope at the return,
    // after the tables have been read.
    QTemporaryDir folder;
    const QString path = database::pathIn(folder.path());
    made.error = database::CreateMainDatabase(path);
    if (made.error.isEmpty()) {
        SqliteFile file(path, SqliteFile::Mode::ReadOnly);
        made.tables = tablesOf(file, &made.error);
    }
    return made;
}

const ProgramTables& programShape()
{
    // Built on the first call only; the language runs this initialisation once even when the
    // checker thread and another thread call at the same time. A failure is cached too and
    // repeated for every later check.
    static const ProgramTables made = makeProgramTables();
    return made;
}

// Table and column names are matched without case, as SQLite treats identifiers.
bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

}  // namespace

QString checkShape(const QString& path)
{
    SqliteFile file(path, SqliteFile::Mode::ReadOnly);
    if (!file.isOpen())
        return QStringLiteral("The file %1 cannot be opened: %2").arg(native(path), file.error());
    const QVariant version = file.scalar(QStringLiteral("PRAGMA user_version"));
    if (!version.isValid())
        return QStringLiteral("The file %1 is not a database: %2").arg(native(path), file.error());
    // A newer version is refused before any table is compared; older versions go on, since tables
    // they lack are allowed below.
    if (version.toInt() > database::SchemaVersion)
        return QStringLiteral(
                   "The file %1 was made by a newer version of Duepost (its tables "
                   "are of version %2, this program knows %3).")
            .arg(native(path))
            .arg(version.toInt())
            .arg(database::SchemaVersion);
    QString error;
    const QHash<QString, QStringList> found = tablesOf(file, &error);
    if (!error.isEmpty())
        return QStringLiteral("The file %1 cannot be read: %2").arg(native(path), error);
    // Linear search by case-insensitive name; gives found.cend() when no table matches.
    const auto findTable = [&found](const QString& name) {
        for (auto it = found.cbegin(); it != found.cend(); ++it)
            if (sameName(it.key(), name))
                return it;
        return found.cend();
    };
    // These two tables must be present whatever the version, and their absence is reported before
    // the reference shape is built.
    for (const char* needed : {"StudentRecord", "TableOfBill"})
        if (findTable(QLatin1String(needed)) == found.cend())
            return QStringLiteral(
                       "The file %1 does not hold the students and bills of this "
                       "program.")
                .arg(native(path));
    // If the reference could not be made, no file can pass this test for the rest of the process.
    if (!programShape().error.isEmpty())
        return QStringLiteral("The file %1 cannot be compared with the program's tables: %2")
            .arg(native(path), programShape().error);
    const QHash<QString, QStringList>& program = programShape().tables;
    // Sorting makes the reported table the alphabetically first one with missing columns, instead
    // of one chosen by hash order.
    QStringList tableNames = program.keys();
    tableNames.sort();
    for (const QString& table : tableNames) {
        const auto there = findTable(table);
        // A table the file lacks entirely is allowed; only a table that is present must hold every
        // reference column. Extra tables or columns in the file are never reported.
        if (there == found.cend())
            continue;
        QStringList missing;
        // For example, with reference columns A, B, C and a file table holding a and C, missing
        // becomes B.
        for (const QString& column : program.value(table))
            if (std::none_of(there->cbegin(), there->cend(),
                             [&column](const QString& c) { return sameName(c, column); }))
                missing << column;
        if (!missing.isEmpty())
            return QStringLiteral(
                       "The file %1 is not a database of this program: its table %2 "
                       "lacks %3.")
                .arg(native(path), table, missing.join(QStringLiteral(", ")));
    }
    return {};
}

QString checkBackupFile(const QString& path)
{
    // An uncompressed backup is itself a database and gets the full shape test.
    if (!isCompressed(path))
        return checkShape(path);
    const std::optional<Description> described = descriptionOf(path);
    // A compressed backup without a readable description passes here.
    if (described && described->schemaVersion > database::SchemaVersion)
        return QStringLiteral(
                   "The file %1 was made by a newer version of Duepost (its tables "
                   "are of version %2, this program knows %3).")
            .arg(native(path))
            .arg(described->schemaVersion)
            .arg(database::SchemaVersion);
    return {};
}

QString checkDatabase(const QString& path, const std::function<bool()>& stop)
{
    QFile head(path);
    if (!head.open(QIODevice::ReadOnly))
        return QStringLiteral("The file %1 cannot be read: %2")
            .arg(native(path), head.errorString());
    // Every SQLite database begins with these 16 bytes, the text SQLite format 3 followed by a
    // NUL, so other files get a plain message before the engine opens them.
    if (head.read(16) != QByteArray("SQLite format 3\0", 16))
        return QStringLiteral("The file %1 is not a database.").arg(native(path));
    // Closed before the engine opens the same file.
    head.close();
    if (const QString shape = checkShape(path); !shape.isEmpty())
        return shape;

    // The engine's structural check reads every page once: each table's and index's tree is
    // whole and well formed, every record readable, and every page of the file used exactly
    // once. It leaves out what the full check adds (each index entry against its row), which
    // a copy cannot break: the online backup copies the pages byte for byte from one state of
    // the file, in which the engine wrote rows and index entries in the same transactions.
    SqliteFile file(path, SqliteFile::Mode::ReadOnly);
    // The handler runs about every 10000 engine instructions; a nonzero return makes SQLite
    // interrupt quick_check, which then fails and leaves through the error return below. The
    // pointer to stop stays valid, because stop is a reference parameter that lives for this whole
    // call.
    if (stop && file.isOpen())
        sqlite3_progress_handler(
            file.handle(), 10000,
            [](void* asked) { return (*static_cast<const std::function<bool()>*>(asked))() ? 1 : 0; },
            const_cast<std::function<bool()>*>(&stop));
    QList<QVariantList> rows;
    if (!file.rows(QStringLiteral("PRAGMA quick_check"), &rows))
        return QStringLiteral("The file %1 cannot be checked: %2").arg(native(path), file.error());
    QStringList problems;
    for (const QVariantList& row : rows)
        problems << row.value(0).toString();
    // A sound file yields exactly one row, ok; anything else is a list of problems, of which only
    // the first three are shown.
    if (problems != QStringList{QStringLiteral("ok")})
        return QStringLiteral("The file %1 is damaged: %2")
            .arg(native(path), problems.mid(0, 3).join(QStringLiteral("; ")));
    return {};
}

}  // namespace backup
