// Backups made by the engine while the file is in use, checked and rotated, and the restore
// that puts one back without ever leaving a half file under the database's name.
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <thread>

#ifdef Q_OS_LINUX
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "app/command_line.h"
#include "app/restore_command.h"
#include "app/startup.h"
#include "backup/background.h"
#include "backup/backup_service.h"
#include "backup/clock_sanity.h"
#include "backup/compression.h"
#include "backup/schedule.h"
#include "backup/restore.h"
#include "data/database.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "platform/formats.h"
#include "scripted_dialogs.h"
#include "temp_database.h"
#include "window_fixture.h"

namespace {

// Passed as the first argument when this test executable starts itself as a child. With exactly
// three arguments after the program name, main runs childRestore on the two paths instead of the
// tests; the kill test uses this to restore in a process it can kill.
const char* const ChildRestoreFlag = "--child-restore";
// The second child mode: main takes the data folder and backup file from the next two arguments
// and runs runRestoreCommand on them. The window test uses it to restore from another process.
const char* const ChildRestoreCommandFlag = "--child-restore-command";
// A fixed moment passed to backups and restores so that file names can be predicted. For example,
// a restore at Noon.addDays(1) sets a copy aside as
// MainData-before-restore-2024-07-16-120000-000.MDB.
const QDateTime Noon(QDate(2024, 7, 15), QTime(12, 0));

// Students numbered from first, each with a bill of 1,000.00 of which paid is paid.
void addStudents(QSqlDatabase& db, int first, int count, int billsEach = 1)
{
    // Every insert below runs between this Transaction's construction and the commit() at the end,
    // so the rows are written in one transaction rather than one per statement.
    Transaction change(db);
    for (int i = first; i < first + count; ++i) {
        // The same IDNo goes into the student row and into each of its bills, which is what the
        // joins in the later tests rely on.
        const QString idNo = formats::studentNumber(i);
        sql::run(db, "INSERT INTO StudentRecord (IDNo, LastName) VALUES (?, ?)",
                 {idNo, QStringLiteral("STUDENT %1").arg(i)});
        // billsEach bill rows are added per student. For example, addStudents(db, 1, 2000, 10)
        // gives 20,000 bills, the count the consistency test checks and the range its cashier
        // picks rowids from.
        for (int b = 0; b < billsEach; ++b)
            sql::run(db,
                     "INSERT INTO TableOfBill (IDNo, AmountFee, CurrentBill, PaidAmount, "
                     "YearName) VALUES (?, 1000, 1000, 0, 'YEAR 2024-2025')",
                     {idNo});
    }
    // If an exception leaves the function before this call, the inserts are not committed here.
    change.commit();
}

// Counts students through a connection of its own, so it works on any file: the live database once
// its test connection is closed, a copy set aside, or a restored file. It returns -1 when the file
// cannot be opened or the query fails, for example on a junk file.
int studentsIn(const QString& path)
{
    const QString name = QStringLiteral("count-students");
    int students = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", name);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec("SELECT count(*) FROM StudentRecord") && q.next())
                students = q.value(0).toInt();
        }
        db.close();
    }
    // The QSqlDatabase object lives only inside the inner block, so no handle to the connection is
    // left when the connection is removed; Qt warns when one is still in use.
    QSqlDatabase::removeDatabase(name);
    return students;
}

// Returns an empty array when the file cannot be opened. Tests compare the digest before and after
// a refused restore to prove that the database did not change by a single byte.
QByteArray hashOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// A key given as "Backup/Keep" lands in the [Backup] group of Duepost.ini. The QSettings object is
// destroyed at the end of each call, which writes the value out before BackupSettings::load reads
// the file.
void writeIni(const QString& folder, const QString& key, const QVariant& value)
{
    QSettings ini(QDir(folder).filePath("Duepost.ini"), QSettings::IniFormat);
    ini.setValue(key, value);
}

// The database a compressed backup holds, decompressed into a file of its own beside it.
QString wholeCopyOf(const QString& backupPath)
{
    // The counter is static, so every decompressed copy made during a run gets a new name: the
    // first call gives "<backup>.whole-1", the next "<backup>.whole-2". Two checks of the same
    // backup never overwrite each other.
    static int made = 0;
    const QString whole = backupPath + QStringLiteral(".whole-%1").arg(++made);
    const QString error = backup::decompressFile(backupPath, whole);
    if (!error.isEmpty())
        qWarning("%s cannot be decompressed: %s", qPrintable(backupPath), qPrintable(error));
    // On failure the path returned is empty, so the checkDatabase, open or size call that follows
    // fails the test instead of reading a stale file.
    return error.isEmpty() ? whole : QString();
}

// Keeps the order backupsIn gives, newest first in every expected list below; only file names are
// kept so that lists can be compared across folders.
QStringList namesIn(const QString& folder)
{
    QStringList names;
    for (const QString& path : backup::backupsIn(folder))
        names << QFileInfo(path).fileName();
    return names;
}

// Runs in the child process. It prints "ready" and flushes before the restore starts, so the
// parent's waitForReadyRead returns just as the restore begins, and a kill delay counts from there
// rather than from process start-up.
int childRestore(const QString& database, const QString& backupFile)
{
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    // The exit code is 0 when the restore reports no error and 1 otherwise.
    return backup::restoreBackup(database, backupFile, QDateTime::currentDateTime()).error.isEmpty()
               ? 0
               : 1;
}

}  // namespace

// Each private slot is one test; a slot ending in _data supplies the rows that QtTest runs through
// the slot of the same name without the suffix.
class TestBackup : public QObject {
    Q_OBJECT
private slots:
    void settingsFromTheIni_data();
    void settingsFromTheIni();
    void backupWhilePaymentsAreWrittenIsConsistent();
    void rotationKeepsTheNewest();
    void aYearOfDailyBackupsKeepsDaysWeeksAndMonths();
    void failingFolderSaysWhyAndLeavesNothing_data();
    void failingFolderSaysWhyAndLeavesNothing();
    void aCompressedBackupIsRestoredWhole_data();
    void aCompressedBackupIsRestoredWhole();
    void restoreOfAGoodBackupKeepsTheOldFileAside();
    void badBackupIsRefusedAndNothingMoves_data();
    void badBackupIsRefusedAndNothingMoves();
    void killDuringRestoreLeavesTheOldOrTheNewFileWhole();
    void listShowsWhatEachBackupHolds();
    void restoreOnTheCommandLine_data();
    void restoreOnTheCommandLine();
    void remindersSentSinceTheBackupStaySent();
    void remindersInFlightInEitherFileComeBackUnsure();
    void backupsAndLogRowsInTheFuture();
    void filesAreTheirOwnersOnly();
    void leftoversOfKilledCopiesGo_data();
    void leftoversOfKilledCopiesGo();
    void restoreIsRefusedWhileAWindowIsOpen();
    void eachBackupGoesToTheSecondFolderToo();
    void aStoppedBackupLeavesNothing();
    void whenABackupIsDue_data();
    void whenABackupIsDue();
    void theBackupThreadGivesWay();
};

void TestBackup::settingsFromTheIni_data()
{
    QTest::addColumn<QVariantMap>("ini");  // [Backup] keys and values
    QTest::addColumn<QString>("expectedFolder");  // relative to the data folder
    QTest::addColumn<bool>("named");
    QTest::addColumn<QList<int>>("expectedKeeping");  // newest, daily, weekly, monthly
    QTest::addColumn<QString>("expectedCopyTo");      // relative to the data folder

    // With nothing set, the folder is Backups under the data folder, it is not a named folder,
    // keeping is 3 newest, 7 daily, 4 weekly and 12 monthly, and there is no second folder.
    QTest::newRow("nothing set") << QVariantMap() << "Backups" << false
                                 << QList<int>{3, 7, 4, 12} << "";
    QTest::newRow("a folder of its own, relative, and a second folder")
        << QVariantMap{{"Folder", "copies"}, {"Keep", 5}, {"CopyTo", "usb/Duepost"}} << "copies"
        << true << QList<int>{5, 7, 4, 12} << "usb/Duepost";
    // A Keep value that is not a number falls back to the default of 3 newest.
    QTest::newRow("keep not a number") << QVariantMap{{"Keep", "many"}} << "Backups" << false
                                       << QList<int>{3, 7, 4, 12} << "";
    // Keep 0 also gives 3, so a setting cannot make a backup delete itself.
    QTest::newRow("keep zero: the newest is always kept")
        << QVariantMap{{"Keep", 0}} << "Backups" << false << QList<int>{3, 7, 4, 12} << "";
    // The ages are read one by one: KeepDaily 0 is taken as given, KeepWeekly 8 as given, and
    // KeepMonthly "x" falls back to 12.
    QTest::newRow("the ages, none of them by day")
        << QVariantMap{{"KeepDaily", 0}, {"KeepWeekly", 8}, {"KeepMonthly", "x"}} << "Backups"
        << false << QList<int>{3, 0, 8, 12} << "";
}

void TestBackup::settingsFromTheIni()
{
    QFETCH(QVariantMap, ini);
    QFETCH(QString, expectedFolder);
    QFETCH(bool, named);
    QFETCH(QList<int>, expectedKeeping);
    QFETCH(QString, expectedCopyTo);

    QTemporaryDir dir;
    // Each map entry is written under the Backup group, for example {"Keep", 5} becomes
    // Backup/Keep=5.
    for (auto it = ini.cbegin(); it != ini.cend(); ++it)
        writeIni(dir.path(), "Backup/" + it.key(), it.value());
    const backup::BackupSettings settings = backup::BackupSettings::load(dir.path());
    // The folder comes back absolute: "copies" becomes <data folder>/copies. Only an explicit
    // Folder key makes it a named folder.
    QCOMPARE(settings.folder, QDir(dir.path()).filePath(expectedFolder));
    QCOMPARE(settings.namedFolder, named);
    const backup::Keeping& k = settings.keeping;
    QCOMPARE((QList<int>{k.newest, k.daily, k.weekly, k.monthly}), expectedKeeping);
    // An unset CopyTo must be a null string, not the data folder itself.
    QCOMPARE(settings.copyTo,
             expectedCopyTo.isEmpty() ? QString() : QDir(dir.path()).filePath(expectedCopyTo));
}

void TestBackup::backupWhilePaymentsAreWrittenIsConsistent()
{
    TempDatabase t;
    QVERIFY(t.isReady());
    // 2000 students with 10 bills each make 20,000 bills with rowids 1 to 20,000.
    addStudents(t.db(), 1, 2000, 10);

    // Each payment moves money from the amount due to the amount paid in one transaction:
    // a consistent copy has every bill's two amounts adding up to its fee.
    std::atomic<bool> stop{false};
    std::atomic<int> payments{0};
    // The cashier writes from its own thread through its own named connection, because a Qt
    // database connection may only be used from the thread that made it.
    std::thread cashier([&] {
        const QString name = QStringLiteral("cashier");
        {
            QSqlDatabase db = database::openConnection(t.path(), name);
            // A fixed seed makes the sequence of bills paid the same on every run.
            QRandomGenerator random(7);
            while (!stop) {
                // bounded's upper bound is exclusive, so bills run from 1 to 20,000, matching
                // every rowid.
                const int bill = int(random.bounded(1, 20001));
                try {
                    // Both updates are in one transaction. A copy that caught one without the
                    // other would hold a bill whose PaidAmount plus CurrentBill differs from its
                    // AmountFee, which the check below counts.
                    Transaction pay(db);
                    sql::run(db,
                             "UPDATE TableOfBill SET PaidAmount = PaidAmount + 1 WHERE rowid = ?",
                             {bill});
                    sql::run(db,
                             "UPDATE TableOfBill SET CurrentBill = CurrentBill - 1 WHERE rowid = ?",
                             {bill});
                    pay.commit();
                    // Only committed payments are counted. Any exception from a payment is
                    // swallowed and the loop goes on to the next bill until stop is set.
                    ++payments;
                } catch (...) {
                }
            }
        }
        // Closed after the block, once the thread's QSqlDatabase handle no longer exists.
        database::closeConnection(name);
    });

    backup::BackupSettings settings = backup::BackupSettings::load(QFileInfo(t.path()).path());
    // Four backups at Noon, Noon+1s, Noon+2s and Noon+3s, so each gets its own file name, all made
    // while the cashier keeps writing.
    for (int i = 0; i < 4; ++i) {
        // Payment count before this backup. After the check, QTRY_VERIFY waits until the cashier
        // has gone past it, proving that writes kept going alongside the backup.
        const int before = payments;
        const backup::Outcome made = backup::makeBackup(t.path(), settings, Noon.addSecs(i));
        QVERIFY2(made.error.isEmpty(), qPrintable(made.error));
        // The backup is compressed, so the integrity check and the queries run on a decompressed
        // copy of it.
        const QString whole = wholeCopyOf(made.path);
        QCOMPARE(backup::checkDatabase(whole), QString());
        const QString name = QStringLiteral("copy-%1").arg(i);
        {
            QSqlDatabase copy = QSqlDatabase::addDatabase("QSQLITE", name);
            copy.setDatabaseName(whole);
            QVERIFY(copy.open());
            // Zero inconsistent bills means the backup holds a state between transactions, never
            // one in the middle of a payment.
            QCOMPARE(sql::scalar(copy,
                                 "SELECT count(*) FROM TableOfBill WHERE "
                                 "PaidAmount + CurrentBill <> AmountFee")
                         .toInt(),
                     0);
            // All 20,000 bills are present, so an empty or cut copy cannot pass the check above by
            // having no rows.
            QCOMPARE(sql::scalar(copy, "SELECT count(*) FROM TableOfBill").toInt(), 20000);
            copy.close();
        }
        QSqlDatabase::removeDatabase(name);
        // Payments went on while the copy was made.
        QTRY_VERIFY(payments > before);
    }
    // The cashier is stopped and joined before the test's objects go out of scope, since its
    // lambda captures them by reference.
    stop = true;
    cashier.join();
    QVERIFY(payments > 0);
}

void TestBackup::rotationKeepsTheNewest()
{
    TempDatabase t;
    QVERIFY(t.isReady());
    const QString data = QFileInfo(t.path()).path();
    const QString folder = QDir(data).filePath("Backups");
    // Keep 3 with the three ages set to 0 leaves only the rule of the newest, so each rotation
    // keeps exactly three backups.
    writeIni(data, "Backup/Keep", 3);
    for (const char* age : {"Backup/KeepDaily", "Backup/KeepWeekly", "Backup/KeepMonthly"})
        writeIni(data, age, 0);
    QVERIFY(QDir().mkpath(folder));
    // Whole copies made before backups were compressed count as backups; other files do not.
    const QStringList others = {"notes.txt", "MainData-old.MDB", "MainData.MDB",
                                "MainData-2024-07-01-080000.MDB.zip"};
    // Whole copies named like backups but without the .zst ending; they are counted and rotated
    // like compressed backups.
    const QStringList old = {"MainData-2024-07-01-080000.MDB", "MainData-2024-07-02-080000.MDB"};
    // Empty files are enough here: rotation goes by name, not content.
    for (const QString& name : others + old) {
        QFile file(QDir(folder).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const backup::BackupSettings settings = backup::BackupSettings::load(data);
    // The first backup, made on 2024-07-03 at 08:00, gives the third backup; with Keep 3 nothing
    // is removed yet.
    QVERIFY(backup::makeBackup(t.path(), settings, QDateTime(QDate(2024, 7, 3), QTime(8, 0)))
                .error.isEmpty());
    QCOMPARE(namesIn(folder), (QStringList{"MainData-2024-07-03-080000.MDB.zst",
                                           "MainData-2024-07-02-080000.MDB",
                                           "MainData-2024-07-01-080000.MDB"}));
    // A second backup in the same second as an old whole copy takes the next second.
    QVERIFY(backup::makeBackup(t.path(), settings, QDateTime(QDate(2024, 7, 2), QTime(8, 0)))
                .error.isEmpty());
    // The backup at 2024-07-02 08:00 finds that name taken by the old whole copy and is written as
    // 080001. Rotating then drops the 07-01 copy. The backup at 07-04 pushes out the whole 07-02
    // copy, as 080001 is newer than 080000.
    QVERIFY(backup::makeBackup(t.path(), settings, QDateTime(QDate(2024, 7, 4), QTime(8, 0)))
                .error.isEmpty());
    QCOMPARE(namesIn(folder), (QStringList{"MainData-2024-07-04-080000.MDB.zst",
                                           "MainData-2024-07-03-080000.MDB.zst",
                                           "MainData-2024-07-02-080001.MDB.zst"}));
    // None of these names is a backup's: a text file, an "-old" name, the database's own name and
    // a .zip ending, so rotation leaves them all.
    for (const QString& name : others)
        QVERIFY2(QFileInfo::exists(QDir(folder).filePath(name)), qPrintable(name));
    // Asked at 07-05 08:00, the last good backup is the newest one, made on 07-04 at 08:00.
    QCOMPARE(backup::lastGoodBackup(folder, QDateTime(QDate(2024, 7, 5), QTime(8, 0))),
             QDateTime(QDate(2024, 7, 4), QTime(8, 0)));
}

void TestBackup::aYearOfDailyBackupsKeepsDaysWeeksAndMonths()
{
    // A backup every morning for 400 days from Monday, January 1, 2024, rotated each time as a
    // backup does, with the settings' defaults. The first quarter's are whole copies of old; a
    // start with the clock in 2030 left a backup of the future on day 100.
    QTemporaryDir dir;
    const QString folder = dir.path();
    // "none" is a folder with no Duepost.ini, so this gives the default keeping of 3, 7, 4 and 12.
    const backup::Keeping keeping = backup::BackupSettings::load(dir.filePath("none")).keeping;
    const QDate first(2024, 1, 1);
    const QString future = "MainData-2030-01-01-080000.MDB.zst";
    for (int day = 0; day < 400; ++day) {
        const QDateTime at(first.addDays(day), QTime(8, 0));
        // fileNameFor gives the compressed name; for days before April 1 the four characters of
        // ".zst" are cut off, so the file stands for a whole copy of old.
        QString name = backup::fileNameFor(at);
        if (at.date() < QDate(2024, 4, 1))
            name.chop(4);  // ".zst"
        QFile made(QDir(folder).filePath(name));
        QVERIFY(made.open(QIODevice::WriteOnly));
        made.close();
        // Day 100 is 2024-04-10. The 2030 file appears then and is seen by every later rotation.
        if (day == 100) {
            QFile ahead(QDir(folder).filePath(future));
            QVERIFY(ahead.open(QIODevice::WriteOnly));
        }
        // Rotated after each day's file, as a backup does, so what survives is what day-by-day
        // rotation leaves rather than a single pass at the end.
        backup::rotate(folder, keeping, at);
    }
    // The last day is Monday, February 3, 2025. Kept: its seven days; the newest of the three
    // weeks before the present one (Sundays); the last day of each of the eleven months before
    // the present one; and the backup of the future, which took no place of a real one.
    const QStringList expected = {
        future,
        "MainData-2025-02-03-080000.MDB.zst", "MainData-2025-02-02-080000.MDB.zst",
        "MainData-2025-02-01-080000.MDB.zst", "MainData-2025-01-31-080000.MDB.zst",
        "MainData-2025-01-30-080000.MDB.zst", "MainData-2025-01-29-080000.MDB.zst",
        "MainData-2025-01-28-080000.MDB.zst", "MainData-2025-01-26-080000.MDB.zst",
        "MainData-2025-01-19-080000.MDB.zst", "MainData-2024-12-31-080000.MDB.zst",
        "MainData-2024-11-30-080000.MDB.zst", "MainData-2024-10-31-080000.MDB.zst",
        "MainData-2024-09-30-080000.MDB.zst", "MainData-2024-08-31-080000.MDB.zst",
        "MainData-2024-07-31-080000.MDB.zst", "MainData-2024-06-30-080000.MDB.zst",
        "MainData-2024-05-31-080000.MDB.zst", "MainData-2024-04-30-080000.MDB.zst",
        "MainData-2024-03-31-080000.MDB",
    };
    // Newest first: the 2030 file is listed first by its name, and the March 31 file keeps its
    // whole-copy name.
    QCOMPARE(namesIn(folder), expected);

    // With the newest only, a backup of the future never pushes the newest real one out.
    backup::rotate(folder, backup::Keeping{1, 0, 0, 0}, QDateTime(QDate(2025, 2, 3), QTime(9, 0)));
    QCOMPARE(namesIn(folder), (QStringList{future, "MainData-2025-02-03-080000.MDB.zst"}));
}

void TestBackup::failingFolderSaysWhyAndLeavesNothing_data()
{
    // A relative folder name written as Backup/Folder, which makes it a named folder.
    QTest::addColumn<QString>("folder");  // relative to the data folder
    QTest::addColumn<bool>("isFile");
    // The path does not exist.
    QTest::newRow("named folder missing (a drive not plugged in)") << "usb/Backups" << false;
    // The path exists but is a plain file.
    QTest::newRow("named folder is a file") << "plain-file" << true;
}

void TestBackup::failingFolderSaysWhyAndLeavesNothing()
{
    QFETCH(QString, folder);
    QFETCH(bool, isFile);

    TempDatabase t;
    QVERIFY(t.isReady());
    const QString data = QFileInfo(t.path()).path();
    writeIni(data, "Backup/Folder", folder);
    const QString full = QDir(data).filePath(folder);
    // The plain file is created where the backup folder would go.
    if (isFile) {
        QFile file(full);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const backup::Outcome made =
        backup::makeBackup(t.path(), backup::BackupSettings::load(data), Noon);
    // A failed backup gives no path, and its error starts with the fixed sentence and names the
    // folder in native separators, as a user would see it.
    QVERIFY(made.path.isEmpty());
    QVERIFY2(made.error.startsWith("The backup was not made."), qPrintable(made.error));
    QVERIFY2(made.error.contains(QDir::toNativeSeparators(full)), qPrintable(made.error));
    // A missing named folder is not made: it may be a drive that is not there.
    QCOMPARE(QFileInfo(full).isDir(), false);
    // No .part file is left in the data folder; .part is the ending the leftovers test treats as a
    // killed copy's.
    QCOMPARE(QDir(data).entryList({"*.part"}, QDir::Files).size(), 0);
}

void TestBackup::aCompressedBackupIsRestoredWhole_data()
{
    // A false row uses a whole copy made with copyDatabase, named like an old backup.
    QTest::addColumn<bool>("compressed");  // else a whole copy, as backups were once made
    QTest::newRow("compressed") << true;
    QTest::newRow("a whole copy of old") << false;
}

void TestBackup::aCompressedBackupIsRestoredWhole()
{
    QFETCH(bool, compressed);
    TempDatabase t;
    QVERIFY(t.isReady());
    addStudents(t.db(), 1, 500, 12);
    // Joins every student to every bill and concatenates the columns in rowid order, so any
    // changed, lost or reordered row changes the string.
    const auto everyRow = [](QSqlDatabase& db) {
        return sql::scalar(db,
                           "SELECT group_concat(x, '|') FROM (SELECT s.IDNo || s.LastName || "
                           "b.rowid || b.AmountFee || b.PaidAmount || b.YearName AS x FROM "
                           "StudentRecord s JOIN TableOfBill b ON b.IDNo = s.IDNo ORDER BY "
                           "b.rowid)")
            .toString();
    };
    const QString atBackup = everyRow(t.db());
    const QString data = QFileInfo(t.path()).path();
    const backup::Outcome made =
        backup::makeBackup(t.path(), backup::BackupSettings::load(data), Noon);
    QVERIFY2(made.error.isEmpty(), qPrintable(made.error));
    // makeBackup writes a compressed file whichever row runs; the row only chooses what is
    // restored.
    QVERIFY(backup::isCompressed(made.path));
    QString backupFile = made.path;
    if (!compressed) {
        // Named MainData-2024-07-01-080000.MDB in the Backups folder, like a backup of old;
        // copyDatabase returns an empty string on success.
        backupFile = QDir(data).filePath("Backups/MainData-2024-07-01-080000.MDB");
        QCOMPARE(backup::copyDatabase(t.path(), backupFile), QString());
    }
    // Changes every bill after the backup, so a restore that left the file as it was would fail
    // the comparison below.
    sql::run(t.db(), "UPDATE TableOfBill SET PaidAmount = 5");
    // The test's connection is closed before the file is replaced under it.
    t.db().close();

    // Progress is counted in bytes; after a restore without error, bytesDone has reached
    // bytesTotal.
    backup::CopyProgress progress;
    const backup::RestoreOutcome restored =
        backup::restoreBackup(t.path(), backupFile, Noon.addDays(1), &progress);
    QVERIFY2(restored.error.isEmpty(), qPrintable(restored.error));
    QVERIFY(progress.bytesTotal > 0);
    QCOMPARE(progress.bytesDone.load(), progress.bytesTotal.load());
    // Reopened so that it reads the restored file.
    QVERIFY(t.db().open());
    QCOMPARE(everyRow(t.db()), atBackup);
    QCOMPARE(backup::checkDatabase(t.path()), QString());
    if (compressed) {
        // The list of backups reads what the backup holds from its head.
        const std::optional<backup::Description> described = backup::descriptionOf(made.path);
        QVERIFY(described);
        QCOMPARE(described->students, 500);
        QCOMPARE(described->bills, 6000);
        // The size in the head is the database's uncompressed size, which equals the size of a
        // decompressed copy.
        QCOMPARE(described->size, QFileInfo(wholeCopyOf(made.path)).size());
        // The compressed file must be under a quarter of the database's size; for example, a 4 MB
        // database must compress below 1 MB.
        QVERIFY2(made.size * 4 < described->size,
                 qPrintable(QString("%1 of %2").arg(made.size).arg(described->size)));
    }
}

void TestBackup::restoreOfAGoodBackupKeepsTheOldFileAside()
{
    TempDatabase t;
    QVERIFY(t.isReady());
    addStudents(t.db(), 1, 3);
    const QString data = QFileInfo(t.path()).path();
    const backup::Outcome made =
        backup::makeBackup(t.path(), backup::BackupSettings::load(data), Noon);
    QVERIFY(made.error.isEmpty());
    // These two students are committed after the backup, so the copy set aside should hold 5 and
    // the restored file 3.
    addStudents(t.db(), 4, 2);  // written after the backup, still in the log
    // Closed before the restore, as in the other tests.
    t.db().close();

    // A restore at 2024-07-16 12:00 names the copy set aside with that time to the millisecond:
    // 120000-000.
    const backup::RestoreOutcome restored =
        backup::restoreBackup(t.path(), made.path, Noon.addDays(1));
    QVERIFY2(restored.error.isEmpty(), qPrintable(restored.error));
    QCOMPARE(studentsIn(t.path()), 3);
    QCOMPARE(restored.asidePath,
             QDir(data).filePath("MainData-before-restore-2024-07-16-120000-000.MDB"));
    // The set-aside file still holds the two students written after the backup, so nothing the
    // replaced file held is lost.
    QCOMPARE(studentsIn(restored.asidePath), 5);
    QCOMPARE(backup::checkDatabase(t.path()), QString());
    // .restoring is the name the new file has while it is written; none is left once the restore
    // is done.
    QVERIFY(!QFileInfo::exists(t.path() + ".restoring"));
    // The program opens it as ever.
    QCOMPARE(database::ensureSchema(t.path()), QString());

    // A second restore in the same millisecond keeps the first one's copy and one of its own.
    const backup::RestoreOutcome again =
        backup::restoreBackup(t.path(), made.path, Noon.addDays(1));
    // Made with the same moment, so the same name is taken; the second copy must get a name of its
    // own rather than overwrite the first.
    QVERIFY2(again.error.isEmpty(), qPrintable(again.error));
    QVERIFY(again.asidePath != restored.asidePath);
    QCOMPARE(studentsIn(restored.asidePath), 5);
    // The second copy holds the state just restored, 3 students, while the first still holds 5.
    QCOMPARE(studentsIn(again.asidePath), 3);
    QCOMPARE(QDir(data).entryList({"MainData-before-restore-*"}, QDir::Files).size(), 2);
}

void TestBackup::badBackupIsRefusedAndNothingMoves_data()
{
    // content: the file's bytes; "cut": a backup with pages overwritten; empty: a database made
    // by the statements (on a whole file of the program when it begins with "program:").
    QTest::addColumn<QByteArray>("content");
    // SQL run on the file to be restored, statements separated by "; ".
    QTest::addColumn<QString>("statements");
    // Text the refusal must contain.
    QTest::addColumn<QString>("problem");
    // Any bytes that are not a database.
    QTest::newRow("not a database") << QByteArray("hello, this is no database at all") << ""
                                    << "is not a database";
    // The error here only has to name the file.
    QTest::newRow("damaged pages") << QByteArray("cut") << ""
                                   << "bad.MDB";
    // 64 bytes flipped in the middle of a compressed backup.
    QTest::newRow("compressed, bytes changed") << QByteArray("changed.zst") << ""
                                               << "cannot be decompressed";
    // A third of a compressed backup cut off at the end.
    QTest::newRow("compressed, cut short") << QByteArray("short.zst") << ""
                                           << "is cut short";
    // A real SQLite file without the program's tables.
    QTest::newRow("another program's database")
        << QByteArray() << "CREATE TABLE Recipes (Name TEXT)"
        << "does not hold";
    // The right table names with the wrong columns; the error names the table and the missing
    // columns.
    QTest::newRow("the tables' names only")
        << QByteArray()
        << "CREATE TABLE StudentRecord (Name TEXT); CREATE TABLE TableOfBill (Amount DOUBLE)"
        << "table StudentRecord lacks IDNo, LastName";
    // A file made by the program whose ReminderLog is then dropped and made again without its
    // ContactNo column.
    QTest::newRow("a later table without a column")
        << QByteArray()
        << "program: DROP TABLE ReminderLog; CREATE TABLE ReminderLog (LoggedAt TEXT, IDNo TEXT)"
        << "table ReminderLog lacks ContactNo";
    // A file made by the program whose user_version is then raised to 999.
    QTest::newRow("made by a newer program") << QByteArray() << "program: PRAGMA user_version = 999"
                                             << "newer version of Duepost";
}

void TestBackup::badBackupIsRefusedAndNothingMoves()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, statements);
    QFETCH(QString, problem);

    TempDatabase t;
    QVERIFY(t.isReady());
    // Enough data that a backup spans many pages, so overwriting the middle still leaves a real
    // head.
    addStudents(t.db(), 1, 200, 5);
    const QString data = QFileInfo(t.path()).path();
    const QString bad = QDir(data).filePath("bad.MDB");
    // The "cut" and .zst rows start from a real backup, so only the damage and nothing else makes
    // it bad.
    if (content == "cut" || content.endsWith(".zst")) {
        const backup::Outcome made =
            backup::makeBackup(t.path(), backup::BackupSettings::load(data), Noon);
        QVERIFY(made.error.isEmpty());
        // "cut" damages the decompressed database; the .zst rows damage the compressed file
        // itself.
        QFile whole(content == "cut" ? wholeCopyOf(made.path) : made.path);
        QVERIFY(whole.open(QIODevice::ReadOnly));
        QByteArray bytes = whole.readAll();
        if (content == "cut") {
            // The header stays; pages in the middle are overwritten.
            for (int i = 4096 * 2; i < bytes.size() - 4096; i += 7)
                bytes[i] = char(i);
        } else if (content == "changed.zst") {
            // XOR with 0x5a changes each of the 64 bytes, since no byte XORed with a nonzero value
            // stays the same.
            for (qsizetype i = bytes.size() / 2; i < bytes.size() / 2 + 64; ++i)
                bytes[i] = char(bytes[i] ^ 0x5a);
        } else {
            // Chops a third of the bytes off the end, so the stream stops before it is complete.
            bytes.chop(bytes.size() / 3);
        }
        QFile out(bad);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    } else if (content.isEmpty()) {
        // "program: " is nine characters long, hence mid(9). The rest of the statements then run
        // on a file made by CreateMainDatabase.
        if (statements.startsWith("program: ")) {
            QCOMPARE(database::CreateMainDatabase(bad), QString());
            statements = statements.mid(9);
        }
        {
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
            other.setDatabaseName(bad);
            QVERIFY(other.open());
            // Each statement must succeed, so a refusal below comes from the restore's check and
            // not from a broken setup.
            for (const QString& statement : statements.split("; "))
                QVERIFY2(QSqlQuery(other).exec(statement), qPrintable(statement));
            other.close();
        }
        // Removed after the block, once no handle to "other" remains.
        QSqlDatabase::removeDatabase("other");
    } else {
        QFile out(bad);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(content);
    }
    // Closed so the file's bytes are final before they are hashed.
    t.db().close();
    const QByteArray before = hashOf(t.path());

    // The restore is refused: its error must start with the fixed sentence and name the problem.
    const backup::RestoreOutcome restored = backup::restoreBackup(t.path(), bad, Noon);
    QVERIFY2(restored.error.startsWith("The backup was not restored") &&
                 restored.error.contains(problem),
             qPrintable(restored.error));
    // A refused restore leaves the database byte for byte as it was, sets nothing aside and leaves
    // no .restoring file.
    QCOMPARE(hashOf(t.path()), before);
    QCOMPARE(QDir(data).entryList({"MainData-before-restore-*"}, QDir::Files), QStringList());
    QVERIFY(!QFileInfo::exists(t.path() + ".restoring"));
}

void TestBackup::killDuringRestoreLeavesTheOldOrTheNewFileWhole()
{
    QTemporaryDir dir;
    // old.MDB holds 300 students with 20 bills each; the TRUNCATE checkpoint moves its log into
    // the main file, so copying that one file later copies every row.
    const QString old = dir.filePath("old.MDB");
    const QString path = database::pathIn(dir.path());
    QVERIFY(database::CreateMainDatabase(old).isEmpty());
    {
        database::WorkConnection work(old);
        addStudents(work.db(), 1, 300, 20);
        QVERIFY(QSqlQuery(work.db()).exec("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    // The live database holds 100 students; its backup is what every child restores, so a whole
    // result holds either 300 or 100.
    QVERIFY(database::CreateMainDatabase(path).isEmpty());
    {
        database::WorkConnection work(path);
        addStudents(work.db(), 1, 100, 20);
    }
    const backup::Outcome made =
        backup::makeBackup(path, backup::BackupSettings::load(dir.path()), Noon);
    QVERIFY(made.error.isEmpty());

    // Removes the live file and everything starting with its name (log, shared memory,
    // .restoring), then puts the 300-student file back. Set-aside copies start with
    // "MainData-before-restore" and are not matched.
    const auto resetToOld = [&] {
        for (const QString& name : QDir(dir.path()).entryList({"MainData.MDB*"}, QDir::Files))
            QFile::remove(dir.filePath(name));
        return QFile::copy(old, path);
    };
    // Starts this executable in child-restore mode, waits up to 10 s for "ready", and kills after
    // killAfterMs; -1 lets it finish. It returns whether the child ended within 20 s.
    const auto runChild = [&](int killAfterMs) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(ChildRestoreFlag), path, made.path});
        if (!child.waitForStarted())
            return false;
        child.waitForReadyRead(10000);
        if (killAfterMs >= 0) {
            QTest::qWait(killAfterMs);
            child.kill();
        }
        return child.state() == QProcess::NotRunning || child.waitForFinished(20000);
    };

    // How long a restore takes here, to spread the kills over it.
    QVERIFY(resetToOld());
    QElapsedTimer timer;
    timer.start();
    QVERIFY(runChild(-1));
    const int whole = int(timer.elapsed());
    QCOMPARE(studentsIn(path), 100);

    // Seeded from the global generator, so each run kills at different moments.
    QRandomGenerator random(QRandomGenerator::global()->generate());
    QSet<int> seen;
    for (int i = 0; i < 16; ++i) {
        QVERIFY(resetToOld());
        // Kill delays fall in [0, whole) milliseconds; qMax keeps the range at least [0, 2) when a
        // restore took under 2 ms.
        QVERIFY(runChild(int(random.bounded(0, qMax(2, whole)))));
        // After every kill the database is whole and holds either the old 300 or the restored 100
        // students, never a mix.
        QCOMPARE(backup::checkDatabase(path), QString());
        const int students = studentsIn(path);
        QVERIFY2(students == 300 || students == 100, qPrintable(QString::number(students)));
        // Records which result each kill left, for the summary line at the end.
        seen << students;
        // A copy kept aside under its final name is whole.
        for (const QString& name :
             QDir(dir.path()).entryList({"MainData-before-restore-*.MDB"}, QDir::Files)) {
            // A set-aside copy found under its final name must be the whole old file; it is
            // removed so the next round sees only its own.
            QCOMPARE(backup::checkDatabase(dir.filePath(name)), QString());
            QCOMPARE(studentsIn(dir.filePath(name)), 300);
            QFile::remove(dir.filePath(name));
        }
    }
    // Informational only: the test passes whether the kills happened to leave both kinds of file
    // or just one.
    qInfo("restore takes %d ms with the process start; the kills left %s", whole,
          seen.size() == 2 ? "both old and new files" : "one kind of file");
}

void TestBackup::listShowsWhatEachBackupHolds()
{
    TempDatabase t;
    QVERIFY(t.isReady());
    // 4 students with 3 bills each: 12 bills in the first backup.
    addStudents(t.db(), 1, 4, 3);
    const QString data = QFileInfo(t.path()).path();
    const backup::BackupSettings settings = backup::BackupSettings::load(data);
    QVERIFY(backup::makeBackup(t.path(), settings, Noon).error.isEmpty());
    // One more student: 5 students and 15 bills in the backup made an hour later.
    addStudents(t.db(), 5, 1, 3);
    QVERIFY(backup::makeBackup(t.path(), settings, Noon.addSecs(3600)).error.isEmpty());
    // A file named like a backup from the next morning holding four bytes of junk; by its name it
    // is the newest.
    QFile junk(QDir(settings.folder).filePath("MainData-2024-07-16-090000.MDB"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("junk");
    junk.close();

    // Listed newest first: the junk file, then the 13:00 backup, then the noon one.
    const QVector<backup::BackupInfo> list = backup::listBackups(settings.folder);
    QCOMPARE(list.size(), 3);
    QCOMPARE(list[0].madeAt, QDateTime(QDate(2024, 7, 16), QTime(9, 0)));
    // The junk file is listed, but with -1 students, since nothing can be read from it.
    QCOMPARE(list[0].students, -1);
    QCOMPARE(list[1].madeAt, Noon.addSecs(3600));
    QCOMPARE(list[1].students, 5);
    QCOMPARE(list[1].bills, 15);
    QCOMPARE(list[2].students, 4);
    QCOMPARE(list[2].bills, 12);
    // The size listed is the file's size on disk, which for a compressed backup differs from the
    // database size in its head.
    QCOMPARE(list[2].size, QFileInfo(list[2].path).size());
}

void TestBackup::restoreOnTheCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The expected action as an int, cast from command_line::Action for the data column.
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("file");
    QTest::newRow("a file") << QStringList{"duepost", "--restore", "/b/MainData.MDB"}
                            << int(command_line::Action::Restore) << "/b/MainData.MDB";
    QTest::newRow("with a data folder")
        << QStringList{"duepost", "--data-folder", "/d", "--restore", "x.MDB"}
        << int(command_line::Action::Restore) << "x.MDB";
    // --restore with no file after it is an error.
    QTest::newRow("no file") << QStringList{"duepost", "--restore"}
                             << int(command_line::Action::Error) << "";
}

void TestBackup::restoreOnTheCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QString, file);
    // Each row checks the action and the file taken from --restore; other options such as
    // --data-folder do not change them.
    const command_line::Request request = command_line::parse(arguments);
    QCOMPARE(int(request.action), action);
    QCOMPARE(request.restoreFile, file);
    // A parse error points the user to --help.
    if (request.action == command_line::Action::Error)
        QVERIFY(request.text.contains("--help"));
    // The help text names the option with its argument.
    QVERIFY(command_line::parse({"duepost", "--help"}).text.contains("--restore <file>"));
}

void TestBackup::remindersInFlightInEitherFileComeBackUnsure()
{
    TempDatabase t;
    QVERIFY(t.isReady());
    QSqlDatabase& db = t.db();
    const QString due = QStringLiteral("2024-07-15 00:00:00");
    sql::run(db, "INSERT INTO StudentRecord (IDNo, LastName) VALUES ('000001', 'CRUZ')");
    sql::run(db,
             "INSERT INTO TableOfBill (IDNo, Months, SMSDate, AmountFee, YearName, GradeName, "
             "SectionName) VALUES ('000001', ?, ?, 1000, 'YEAR 2024-2025', 'GRADE 1', "
             "'SECTION 1')",
             {due, due});
    // Logs a reminder of the one bill at the given time with the given Sent value; 2 is the value
    // used for a post in flight.
    const auto logged = [&db, &due](const QString& at, int sent) {
        sql::run(db,
                 "INSERT INTO ReminderLog (LoggedAt, IDNo, ContactNo, Months, YearName, "
                 "GradeName, SectionName, Message, Reply, Sent, Sender) VALUES (?, '000001', "
                 "'09171234567', ?, 'YEAR 2024-2025', 'GRADE 1', 'SECTION 1', 'Reminder', '', ?, "
                 "'auto')",
                 {at, due, sent});
    };
    // The backup is taken while a post is in flight; the file goes on to answer it and to start
    // another post of the same bill, cut off by the restore.
    logged("2024-07-15 09:00:00", 2);
    // The backup is made while the 09:00 row has Sent 2.
    const backup::Outcome made = backup::makeBackup(
        t.path(), backup::BackupSettings::load(QFileInfo(t.path()).path()), Noon);
    QVERIFY(made.error.isEmpty());
    // After the backup, the live file answers that post (Sent 1), counts it on the bill, and logs
    // a 10:00 post still at Sent 2.
    sql::run(db, "UPDATE ReminderLog SET Sent = 1, Reply = 'Message Sent'");
    sql::run(db, "UPDATE TableOfBill SET SMSCount = 1");
    logged("2024-07-15 10:00:00", 2);
    db.close();

    // Restored at Noon, the same moment as the backup.
    const backup::RestoreOutcome restored = backup::restoreBackup(t.path(), made.path, Noon);
    QVERIFY2(restored.error.isEmpty(), qPrintable(restored.error));
    QVERIFY(db.open());
    // The 09:00 row appears twice: as the live file's answered row (1) and as the backup's
    // in-flight row, now 3. The 10:00 in-flight row also comes back as 3.
    QCOMPARE(sql::scalar(db, "SELECT group_concat(LoggedAt || '=' || Sent, '|') FROM (SELECT * "
                             "FROM ReminderLog ORDER BY LoggedAt, Sent)")
                 .toString(),
             QStringLiteral("2024-07-15 09:00:00=1|2024-07-15 09:00:00=3|2024-07-15 10:00:00=3"));
    // The count written after the backup is still 1 after the restore, though the backup was taken
    // before it.
    QCOMPARE(sql::scalar(db, "SELECT SMSCount FROM TableOfBill").toInt(), 1);
}

void TestBackup::remindersSentSinceTheBackupStaySent()
{
    TempDatabase t;
    QVERIFY(t.isReady());
    QSqlDatabase& db = t.db();
    // Adds a bill for the one student, due on the given date with the given reminder count.
    const auto addBill = [&db](const QString& due, int count) {
        sql::run(db,
                 "INSERT INTO TableOfBill (IDNo, Months, SMSDate, AmountFee, YearName, GradeName, "
                 "SectionName, SMSCount) VALUES ('000001', ?, ?, 1000, 'YEAR 2024-2025', "
                 "'GRADE 1', 'SECTION 1', ?)",
                 {due, due, count});
    };
    // One reminder sent: the bill's count goes up by one and a sent row is logged.
    const auto sent = [&db](const QString& due, const QString& at) {
        sql::run(db, "UPDATE TableOfBill SET SMSCount = SMSCount + 1 WHERE Months = ?", {due});
        sql::run(db,
                 "INSERT INTO ReminderLog (LoggedAt, IDNo, ContactNo, Months, Message, Reply, "
                 "Sent, Sender) VALUES (?, '000001', '09171234567', ?, 'Reminder', "
                 "'Message Sent', 1, 'auto')",
                 {at, due});
    };
    // Three bills, due in July, August and September; none reminded yet.
    const QStringList dues = {"2024-07-15 00:00:00", "2024-08-15 00:00:00", "2024-09-15 00:00:00"};
    sql::run(db, "INSERT INTO StudentRecord (IDNo, LastName) VALUES ('000001', 'CRUZ')");
    for (const QString& due : dues)
        addBill(due, 0);
    // The backup holds July at 1 and the other two at 0, with one log row.
    sent(dues[0], "2024-07-15 09:00:00");  // before the backup: in both files
    const backup::Outcome made = backup::makeBackup(
        t.path(), backup::BackupSettings::load(QFileInfo(t.path()).path()), Noon);
    QVERIFY(made.error.isEmpty());

    // After the backup the sender reminds again, twice for one bill; a bill billed afterwards is
    // reminded too.
    sent(dues[0], "2024-07-15 13:00:00");
    sent(dues[1], "2024-07-15 13:00:01");
    sent(dues[1], "2024-07-15 14:00:00");
    addBill("2024-10-15 00:00:00", 0);
    // The bill due in October exists only in the live file, but is reminded too.
    sent("2024-10-15 00:00:00", "2024-07-15 14:00:01");
    db.close();

    // Four reminders were sent after the backup: three on bills the backup holds and one on the
    // October bill.
    const backup::RestoreOutcome restored = backup::restoreBackup(t.path(), made.path, Noon);
    QVERIFY2(restored.error.isEmpty(), qPrintable(restored.error));
    // 2 is the number of bills the backup holds that were reminded after it, July and August,
    // which matches "on 2 bills" in the text checked at the end.
    QCOMPARE(restored.remindersKept, 2);
    QVERIFY(db.open());
    // Splits the concatenated rows on '|' for a list comparison.
    const auto rows = [&db](const QString& select) {
        return sql::scalar(db, "SELECT group_concat(x, '|') FROM (" + select + ")")
            .toString()
            .split('|');
    };
    // The bill billed after the backup is not in it; its reminder stays in the log.
    QCOMPARE(
        rows("SELECT Months || '=' || SMSCount AS x FROM TableOfBill ORDER BY Months"),
        (QStringList{"2024-07-15 00:00:00=2", "2024-08-15 00:00:00=2", "2024-09-15 00:00:00=0"}));
    // All five log rows stay, including the October reminder whose bill is gone.
    QCOMPARE(rows("SELECT LoggedAt AS x FROM ReminderLog ORDER BY 1"),
             (QStringList{"2024-07-15 09:00:00", "2024-07-15 13:00:00", "2024-07-15 13:00:01",
                          "2024-07-15 14:00:00", "2024-07-15 14:00:01"}));
    // The user is told what was kept.
    QVERIFY2(backup::restoredText(restored).contains("on 2 bills"),
             qPrintable(backup::restoredText(restored)));
}

void TestBackup::backupsAndLogRowsInTheFuture()
{
    TempDatabase t;
    QVERIFY(t.isReady());
    const QString data = QFileInfo(t.path()).path();
    // Keep 3 with no ages, so only the rule of the newest applies.
    writeIni(data, "Backup/Keep", 3);
    for (const char* age : {"Backup/KeepDaily", "Backup/KeepWeekly", "Backup/KeepMonthly"})
        writeIni(data, age, 0);
    const backup::BackupSettings settings = backup::BackupSettings::load(data);
    const auto at = [](int month, int day) {
        return QDateTime(QDate(2024, month, day), QTime(8, 0));
    };
    // One start with the clock years ahead; then the real days, and one backup of tomorrow
    // morning (a clock a few hours fast is no wrong clock).
    const QDateTime ahead(QDate(2030, 1, 1), QTime(8, 0));
    // A backup dated 2030, as from a start with the clock years ahead.
    QVERIFY(backup::makeBackup(t.path(), settings, ahead).error.isEmpty());
    for (int day = 1; day <= 5; ++day)
        QVERIFY(backup::makeBackup(t.path(), settings, at(7, day)).error.isEmpty());
    // now is 07-05 at 05:00, three hours before the 07-05 08:00 backup; the backup made at now is
    // therefore not the newest.
    const QDateTime now = at(7, 5).addSecs(-3 * 3600);
    QVERIFY(backup::makeBackup(t.path(), settings, now).error.isEmpty());

    QStringList kept;
    for (const QString& path : backup::backupsIn(settings.folder))
        kept << QFileInfo(path).fileName();
    // The 2030 backup stays, and beside it the three newest real ones: 07-05 08:00, 07-05 05:00
    // and 07-04; 07-01 to 07-03 are removed.
    QCOMPARE(kept,
             (QStringList{"MainData-2030-01-01-080000.MDB.zst",
                          "MainData-2024-07-05-080000.MDB.zst",
                          "MainData-2024-07-05-050000.MDB.zst",
                          "MainData-2024-07-04-080000.MDB.zst"}));
    // The 08:00 backup, three hours after now, still counts as the last good one; the 2030 one
    // does not.
    QCOMPARE(backup::lastGoodBackup(settings.folder, now), at(7, 5));
    // The warning names the far-future backup, with its date as month/day/year and a 12-hour time.
    QVERIFY2(backup::clockWarning(settings.folder, t.path(), now)
                 .contains("a backup is dated 01/01/2030 08:00:00 AM"),
             qPrintable(backup::clockWarning(settings.folder, t.path(), now)));

    // A reminder logged with the clock ahead is told too; once the backup has gone, nothing is.
    sql::run(t.db(),
             "INSERT INTO ReminderLog (LoggedAt, IDNo) VALUES ('2031-03-01 09:00:00', '1')");
    // A log row dated 2031 is named in the same warning.
    QVERIFY(backup::clockWarning(settings.folder, t.path(), now)
                .contains("a row of the reminder log is dated 03/01/2031"));
    sql::run(t.db(), "DELETE FROM ReminderLog");
    // kept.first() is the 2030 file; without it and without the log row, no warning is given.
    QFile::remove(QDir(settings.folder).filePath(kept.first()));
    QCOMPARE(backup::clockWarning(settings.folder, t.path(), now), QString());
}

void TestBackup::filesAreTheirOwnersOnly()
{
    QTemporaryDir dir;
    const QDir data(dir.path());
    const QString path = database::pathIn(dir.path());
    QCOMPARE(database::CreateMainDatabase(path), QString());
    // 0x0077 masks the group and other permission bits of QFile::Permissions, so an empty result
    // means only the owner can access the file.
    QCOMPARE(QFile::permissions(path) & 0x0077, QFile::Permissions());
    // Files of an older program, readable by every user of the machine.
    const QFile::Permissions open =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    QVERIFY(data.mkpath("Backups"));
    // An old backup made before permissions are loosened.
    const QString old =
        backup::makeBackup(path, backup::BackupSettings::load(dir.path()), Noon).path;
    writeIni(dir.path(), "School/Name", "SCHOOL");
    // The database, the old backup and Duepost.ini are all opened up to other users.
    for (const QString& file : {path, old, data.filePath("Duepost.ini")})
        QVERIFY(QFile::setPermissions(file, open));
    // Returns the first file that is missing or has any group or other bit; an empty string means
    // all are owner-only.
    const auto ownerOnly = [](const QStringList& files) {
        for (const QString& file : files)
            if (!QFileInfo::exists(file) || (QFile::permissions(file) & 0x0077))
                return file;
        return QString();
    };
    QString made;
    {
        ScriptedDialogs dialogs;
        // The program starts with dialogs answered by script and a clock set a day after the old
        // backup; it must reach the window.
        SetClock clock(Noon.addDays(1));
        Startup started = startProgram(dir.path(), dialogs, clock, nullptr);
        QCOMPARE(started.outcome, StartupOutcome::Shown);
        // Writing one row through another connection makes the -wal and -shm files exist, so they
        // are checked too.
        QSqlDatabase db = database::openConnection(path, "modes");
        sql::run(db, "INSERT INTO StudentRecord (IDNo) VALUES ('000001')");
        made = backup::makeBackup(path, backup::BackupSettings::load(dir.path()), Noon.addDays(1))
                   .path;
        QVERIFY(!made.isEmpty());
        // After the start and a new backup, all six files are owner-only, including the three that
        // were opened up before.
        QCOMPARE(ownerOnly(
                     {path, path + "-wal", path + "-shm", data.filePath("Duepost.ini"), old, made}),
                 QString());
        db.close();
    }
    // Closed after the block, once the QSqlDatabase handle is gone.
    database::closeConnection("modes");
    // Restoring the old backup must also give an owner-only database and copy set aside.
    const backup::RestoreOutcome restored = backup::restoreBackup(path, old, Noon.addDays(1));
    QVERIFY2(restored.error.isEmpty(), qPrintable(restored.error));
    QCOMPARE(ownerOnly({path, restored.asidePath}), QString());
}

void TestBackup::leftoversOfKilledCopiesGo_data()
{
    // A true row removes leftovers by starting the program; a false row by making a backup.
    QTest::addColumn<bool>("byStart");  // else by the next backup
    QTest::newRow("at the next start") << true;
    QTest::newRow("at the next backup") << false;
}

void TestBackup::leftoversOfKilledCopiesGo()
{
    QFETCH(bool, byStart);
    QTemporaryDir dir;
    const QString path = database::pathIn(dir.path());
    QCOMPARE(database::CreateMainDatabase(path), QString());
    const QDir data(dir.path());
    QVERIFY(data.mkpath("Backups"));
    // Partial files of killed copies, their journals and logs, a .restoring file and its journal,
    // a partial set-aside copy and a .creating file with a number after it.
    const QStringList leftovers = {
        "Backups/MainData-2024-07-14-080000.MDB.part",
        "Backups/MainData-2024-07-14-080000.MDB.part-journal",
        "Backups/MainData-2024-07-14-090000.MDB.zst.part",
        "MainData-2024-07-14-090000.MDB.part",
        "MainData-2024-07-14-090000.MDB.part-wal",
        "MainData.MDB.restoring",
        "MainData.MDB.restoring-journal",
        "MainData-before-restore-2024-07-14-080000-000.MDB.part",
        "MainData.MDB.creating-4242",
    };
    // Files that look alike but are not leftovers: .part files whose names are not backups', an
    // "-old" copy and a whole backup of old.
    const QStringList others = {"Backups/notes.part", "report.part", "MainData-old.MDB",
                                "Backups/MainData-2024-07-14-070000.MDB"};
    for (const QString& name : leftovers + others) {
        QFile file(data.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One byte each, so an empty-file special case plays no part.
        file.write("x");
    }
    // Either path alone must remove the same leftovers.
    if (byStart) {
        ScriptedDialogs dialogs;
        SetClock clock(Noon);
        Startup started = startProgram(dir.path(), dialogs, clock, nullptr);
        QCOMPARE(started.outcome, StartupOutcome::Shown);
    } else {
        QVERIFY(backup::makeBackup(path, backup::BackupSettings::load(dir.path()), Noon)
                    .error.isEmpty());
    }
    // Every leftover is gone and every other file stays.
    for (const QString& name : leftovers)
        QVERIFY2(!data.exists(name), qPrintable(name));
    for (const QString& name : others)
        QVERIFY2(data.exists(name), qPrintable(name));
}

void TestBackup::restoreIsRefusedWhileAWindowIsOpen()
{
    // A fixture holding a database and a program start; open() below shows its window.
    WindowFixture f;
    QSqlDatabase db = f.db();
    addStudents(db, 1, 3);
    const backup::Outcome made =
        backup::makeBackup(f.databasePath(), backup::BackupSettings::load(f.folder()), Noon);
    QVERIFY(made.error.isEmpty());
    // Written after the backup, so a restore that ran would leave 3 students.
    addStudents(db, 4, 2);
    f.open();

    // Another session: a runtime folder and a temporary folder of its own.
    QTemporaryDir session;
    // The child gets a runtime and a temporary folder of its own, as a second login session would;
    // output and errors are merged so its message can be read. It returns -1 if it does not finish
    // within 60 s, otherwise the exit code.
    const auto restoreFromAnotherSession = [&](QString* output) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", session.path());
        env.insert("TMPDIR", session.path());
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QString::fromLatin1(ChildRestoreCommandFlag), f.folder(), made.path});
        if (!child.waitForFinished(60000))
            return -1;
        *output = QString::fromLocal8Bit(child.readAll());
        return child.exitCode();
    };
    const QByteArray before = hashOf(f.databasePath());
    QString said;
    // While the window is open, the restore exits 1 and says the program is running on the folder.
    QCOMPARE(restoreFromAnotherSession(&said), 1);
    QVERIFY2(said.contains("Duepost is running on this data folder"), qPrintable(said));
    // The refused restore changed no byte and set no copy aside.
    QCOMPARE(hashOf(f.databasePath()), before);
    QCOMPARE(QDir(f.folder()).entryList({"MainData-before-restore-*"}, QDir::Files), QStringList());

    // Once the window has closed, the same command restores.
    f.startup().window.reset();
    f.startup().instanceLock.reset();
    // The same command now succeeds and the backup's 3 students are back.
    QCOMPARE(restoreFromAnotherSession(&said), 0);
    QCOMPARE(studentsIn(f.databasePath()), 3);
}

void TestBackup::eachBackupGoesToTheSecondFolderToo()
{
    TempDatabase t;
    QVERIFY(t.isReady());
    addStudents(t.db(), 1, 20);
    const QString data = QFileInfo(t.path()).path();
    // A second folder relative to the data folder, standing for a drive.
    const QString second = QDir(data).filePath("usb/Duepost");
    writeIni(data, "Backup/CopyTo", "usb/Duepost");
    // Keep 2 with no ages, so each folder holds at most two backups.
    writeIni(data, "Backup/Keep", 2);
    for (const char* age : {"Backup/KeepDaily", "Backup/KeepWeekly", "Backup/KeepMonthly"})
        writeIni(data, age, 0);
    const backup::BackupSettings settings = backup::BackupSettings::load(data);

    // The drive is not plugged in: the backup is made, and the second folder's problem told.
    const backup::Outcome unplugged = backup::makeBackup(t.path(), settings, Noon);
    QVERIFY2(unplugged.error.isEmpty(), qPrintable(unplugged.error));
    QVERIFY(QFileInfo::exists(unplugged.path));
    QVERIFY2(unplugged.copyToError.contains(QDir::toNativeSeparators(second)) &&
                 unplugged.copyToError.contains("does not exist"),
             qPrintable(unplugged.copyToError));
    // The missing second folder is not created.
    QCOMPARE(QFileInfo(second).exists(), false);

    // Plugged in: each new backup is there too, the same bytes, owner-only, kept alike.
    QVERIFY(QDir().mkpath(second));
    // An empty .part file as left by a copy cut off in the second folder; after the backups below
    // it is gone.
    QFile cutOff(QDir(second).filePath("MainData-2024-07-15-110000.MDB.zst.part"));
    QVERIFY(cutOff.open(QIODevice::WriteOnly));
    cutOff.close();
    // Backups at 13:00, 14:00 and 15:00, each copied under the same name, with the same bytes and
    // owner-only permissions.
    for (int hour = 1; hour <= 3; ++hour) {
        const backup::Outcome made = backup::makeBackup(t.path(), settings, Noon.addSecs(hour * 3600));
        QVERIFY2(made.error.isEmpty() && made.copyToError.isEmpty(),
                 qPrintable(made.error + made.copyToError));
        QCOMPARE(made.copyToPath, QDir(second).filePath(QFileInfo(made.path).fileName()));
        QCOMPARE(hashOf(made.copyToPath), hashOf(made.path));
        QCOMPARE(QFile::permissions(made.copyToPath) & 0x0077, QFile::Permissions());
    }
    // Rotation in the second folder keeps the same two newest as Keep 2 in the main folder.
    QCOMPARE(namesIn(second), (QStringList{"MainData-2024-07-15-150000.MDB.zst",
                                           "MainData-2024-07-15-140000.MDB.zst"}));
    // Only the two backups are left: the .part file and the 13:00 copy are gone.
    QCOMPARE(QDir(second).entryList(QDir::Files).size(), 2);
    // A copy in the second folder restores as the backup does.
    t.db().close();
    // The newest copy in the second folder is restored and gives back the 20 students.
    QVERIFY(backup::restoreBackup(t.path(), QDir(second).filePath(namesIn(second).first()),
                                  Noon.addDays(1))
                .error.isEmpty());
    QCOMPARE(studentsIn(t.path()), 20);

    // The problem is said once a day, the day remembered beside the settings.
    const QDate today = Noon.date();
    // True the first time in a day, false for the rest of that day, and true again the next day.
    QVERIFY(backup::sayCopyToProblem(data, today));
    QVERIFY(!backup::sayCopyToProblem(data, today));
    QVERIFY(!backup::sayCopyToProblem(data, today));
    QVERIFY(backup::sayCopyToProblem(data, today.addDays(1)));
}

void TestBackup::aStoppedBackupLeavesNothing()
{
    TempDatabase t;
    QVERIFY(t.isReady());
    addStudents(t.db(), 1, 2000, 10);
    const QString data = QFileInfo(t.path()).path();
    const backup::BackupSettings settings = backup::BackupSettings::load(data);
    // The data folder's files before, compared after each try to show that nothing was left.
    const QStringList before = QDir(data).entryList(QDir::Files);
    // Stopped at once, and stopped at every moment of its work as a quit's wait may end it.
    for (int afterUs : {0, 2000, 10000, 30000, 60000, 120000}) {
        backup::CopyProgress progress;
        if (afterUs == 0)
            progress.cancel = true;
        // For the 0 case, the thread only sets again a flag that is already set.
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::microseconds(afterUs));
            progress.cancel = true;
        });
        const backup::Outcome made =
            backup::makeBackup(t.path(), settings, Noon.addSecs(afterUs), &progress);
        stopper.join();
        // Stopped before it starts, the backup reports cancelled and gives no path.
        if (afterUs == 0)
            QVERIFY(made.cancelled && made.path.isEmpty());
        // A later stop may come after the backup is done. Either it failed with the fixed
        // sentence, or it finished and must be whole; it is deleted with its decompressed copy so
        // the next round starts from an empty folder.
        if (made.path.isEmpty()) {
            QVERIFY2(made.error.startsWith("The backup was not made."), qPrintable(made.error));
        } else {
            const QString whole = wholeCopyOf(made.path);
            QCOMPARE(backup::checkDatabase(whole), QString());
            QVERIFY(QFile::remove(made.path) && QFile::remove(whole));
        }
        // No partial file was left in the data folder by the stop.
        QCOMPARE(QDir(data).entryList(QDir::Files).join(' '), before.join(' '));
        // The backup folder is empty after each round.
        QCOMPARE(QDir(settings.folder).entryList(QDir::Files).join(' '), QString());
    }
}

void TestBackup::whenABackupIsDue_data()
{
    // An invalid QDateTime is turned into std::nullopt, meaning no good backup exists.
    QTest::addColumn<QDateTime>("lastGood");  // invalid: none
    QTest::addColumn<QDateTime>("lastTried");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<bool>("atStart");
    QTest::addColumn<bool>("whileRunning");
    QTest::addColumn<bool>("onQuit");
    // Every row is measured from 2024-07-15 at 08:00.
    const QDateTime morning(QDate(2024, 7, 15), QTime(8, 0));
    // With no backup at all, one is due at start and on quit; while running, a try one minute ago
    // holds it back.
    QTest::newRow("no backup at all")
        << QDateTime() << morning << morning.addSecs(60) << true << false << true;
    // Four hours after the last good backup is not enough for one on quit, while four hours and
    // one minute is, so the threshold lies between the two.
    QTest::newRow("this morning's, at noon")
        << morning << morning << morning.addSecs(4 * 3600) << false << false << false;
    QTest::newRow("this morning's, in the evening")
        << morning << morning << morning.addSecs(4 * 3600 + 60) << false << false << true;
    // A backup made twelve hours ago is not today's, so one is due at start.
    QTest::newRow("yesterday evening's, this morning")
        << morning.addSecs(-12 * 3600) << morning << morning << true << false << true;
    // A day of running since the last backup makes one due while running too.
    QTest::newRow("a day of running since the last")
        << morning << morning << morning.addDays(1) << true << true << true;
    // A try 23 hours after the last backup, an hour before now, stops the one due while running
    // but not the other two.
    QTest::newRow("a day since the last, but a try an hour ago")
        << morning << morning.addSecs(23 * 3600) << morning.addDays(1) << true << false << true;
    // With no good backup, a try a day ago no longer holds back the one while running.
    QTest::newRow("none, a try a day ago")
        << QDateTime() << morning << morning.addDays(1) << true << true << true;
    // A last backup ten minutes after now, from a clock set back, makes none due.
    QTest::newRow("one made a little later than now (a clock set back)")
        << morning.addSecs(600) << morning << morning << false << false << false;
}

void TestBackup::whenABackupIsDue()
{
    QFETCH(QDateTime, lastGood);
    QFETCH(QDateTime, lastTried);
    QFETCH(QDateTime, now);
    QFETCH(bool, atStart);
    QFETCH(bool, whileRunning);
    QFETCH(bool, onQuit);
    // The schedule takes the last good backup as an optional; the last try is always given.
    const std::optional<QDateTime> last =
        lastGood.isValid() ? std::optional<QDateTime>(lastGood) : std::nullopt;
    QCOMPARE(backup::schedule::dueAtStart(last, now), atStart);
    QCOMPARE(backup::schedule::dueWhileRunning(last, lastTried, now), whileRunning);
    QCOMPARE(backup::schedule::dueOnQuit(last, now), onQuit);
}

void TestBackup::theBackupThreadGivesWay()
{
#ifdef Q_OS_LINUX
    // The backup's thread and the threads it starts (the check, the compression's worker) are
    // idle for the processor and the disk; the thread that lowered itself alone.
    bool lowered = false;
    int policy = -1;
    int nice = 0;
    long ioClass = -1;
    int childPolicy = -1;
    // The worker lowers only itself, then reads its own scheduling policy, its nice value by
    // thread id, and its I/O priority. Shifting the I/O priority right by 13 leaves the class,
    // where 3 is Linux's idle class.
    std::thread worker([&] {
        lowered = background::lowerThisThread();
        policy = sched_getscheduler(0);
        nice = getpriority(PRIO_PROCESS, id_t(syscall(SYS_gettid)));
        ioClass = syscall(SYS_ioprio_get, 1, int(syscall(SYS_gettid))) >> 13;
        // A thread started after lowering inherits the idle policy, so threads the backup starts
        // need not lower themselves.
        std::thread child([&] { childPolicy = sched_getscheduler(0); });
        child.join();
    });
    worker.join();
    QVERIFY(lowered);
    QCOMPARE(policy, SCHED_IDLE);
    QCOMPARE(childPolicy, SCHED_IDLE);
    QCOMPARE(nice, 19);
    QCOMPARE(ioClass, 3L);
    // The test's own thread keeps the normal policy: lowering touched only the thread that called
    // it.
    QCOMPARE(sched_getscheduler(0), SCHED_OTHER);
#else
    // On platforms other than Linux the test is skipped.
    QSKIP("the idle classes are Linux's");
#endif
}

int main(int argc, char* argv[])
{
    // Child modes are chosen only with exactly three arguments after the program name; any other
    // call runs the tests.
    if (argc == 4 && qstrcmp(argv[1], ChildRestoreFlag) == 0) {
        // A child needs no window, so a QCoreApplication is enough.
        QCoreApplication app(argc, argv);
        return childRestore(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    if (argc == 4 && qstrcmp(argv[1], ChildRestoreCommandFlag) == 0) {
        QCoreApplication app(argc, argv);
        // The request is built by hand with action Restore, so only runRestoreCommand is tested
        // here, not parsing.
        command_line::Request request;
        request.action = command_line::Action::Restore;
        request.dataFolder = QString::fromLocal8Bit(argv[2]);
        request.restoreFile = QString::fromLocal8Bit(argv[3]);
        return runRestoreCommand(request);
    }
    // The tests need a QApplication, since some of them start the program with its window.
    QApplication app(argc, argv);
    TestBackup test;
    // Lets QtTest find this file's folder for test data.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_backup.moc"
