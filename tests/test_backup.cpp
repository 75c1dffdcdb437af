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
#include <thread>

#include "app/command_line.h"
#include "app/restore_command.h"
#include "app/startup.h"
#include "backup/backup_service.h"
#include "backup/clock_sanity.h"
#include "backup/restore.h"
#include "data/database.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "platform/formats.h"
#include "scripted_dialogs.h"
#include "temp_database.h"
#include "window_fixture.h"

namespace {

const char* const ChildRestoreFlag = "--child-restore";
const char* const ChildRestoreCommandFlag = "--child-restore-command";
const QDateTime Noon(QDate(2024, 7, 15), QTime(12, 0));

// Students numbered from first, each with a bill of 1,000.00 of which paid is paid.
void addStudents(QSqlDatabase& db, int first, int count, int billsEach = 1)
{
    Transaction change(db);
    for (int i = first; i < first + count; ++i) {
        const QString idNo = formats::studentNumber(i);
        sql::run(db, "INSERT INTO StudentRecord (IDNo, LastName) VALUES (?, ?)",
                 {idNo, QStringLiteral("STUDENT %1").arg(i)});
        for (int b = 0; b < billsEach; ++b)
            sql::run(db,
                     "INSERT INTO TableOfBill (IDNo, AmountFee, CurrentBill, PaidAmount, "
                     "YearName) VALUES (?, 1000, 1000, 0, 'YEAR 2024-2025')",
                     {idNo});
    }
    change.commit();
}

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
    QSqlDatabase::removeDatabase(name);
    return students;
}

QByteArray hashOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

void writeIni(const QString& folder, const QString& key, const QVariant& value)
{
    QSettings ini(QDir(folder).filePath("Duepost.ini"), QSettings::IniFormat);
    ini.setValue(key, value);
}

int childRestore(const QString& database, const QString& backupFile)
{
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
    return backup::restoreBackup(database, backupFile, QDateTime::currentDateTime()).error.isEmpty()
               ? 0
               : 1;
}

}  // namespace

class TestBackup : public QObject {
    Q_OBJECT
private slots:
    void settingsFromTheIni_data();
    void settingsFromTheIni();
    void backupWhilePaymentsAreWrittenIsConsistent();
    void rotationKeepsTheNewest();
    void failingFolderSaysWhyAndLeavesNothing_data();
    void failingFolderSaysWhyAndLeavesNothing();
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
};

void TestBackup::settingsFromTheIni_data()
{
    QTest::addColumn<QVariant>("folder");
    QTest::addColumn<QVariant>("keep");
    QTest::addColumn<QString>("expectedFolder");  // relative to the data folder
    QTest::addColumn<bool>("named");
    QTest::addColumn<int>("expectedKeep");

    QTest::newRow("nothing set") << QVariant() << QVariant() << "Backups" << false << 30;
    QTest::newRow("a folder of its own, relative")
        << QVariant("copies") << QVariant(5) << "copies" << true << 5;
    QTest::newRow("keep not a number")
        << QVariant() << QVariant("many") << "Backups" << false << 30;
    QTest::newRow("keep zero") << QVariant() << QVariant(0) << "Backups" << false << 30;
}

void TestBackup::settingsFromTheIni()
{
    QFETCH(QVariant, folder);
    QFETCH(QVariant, keep);
    QFETCH(QString, expectedFolder);
    QFETCH(bool, named);
    QFETCH(int, expectedKeep);

    QTemporaryDir dir;
    if (folder.isValid())
        writeIni(dir.path(), "Backup/Folder", folder);
    if (keep.isValid())
        writeIni(dir.path(), "Backup/Keep", keep);
    const backup::BackupSettings settings = backup::BackupSettings::load(dir.path());
    QCOMPARE(settings.folder, QDir(dir.path()).filePath(expectedFolder));
    QCOMPARE(settings.namedFolder, named);
    QCOMPARE(settings.keep, expectedKeep);
}

void TestBackup::backupWhilePaymentsAreWrittenIsConsistent()
{
    TempDatabase t;
    QVERIFY(t.isReady());
    addStudents(t.db(), 1, 2000, 10);

    // Each payment moves money from the amount due to the amount paid in one transaction:
    // a consistent copy has every bill's two amounts adding up to its fee.
    std::atomic<bool> stop{false};
    std::atomic<int> payments{0};
    std::thread cashier([&] {
        const QString name = QStringLiteral("cashier");
        {
            QSqlDatabase db = database::openConnection(t.path(), name);
            QRandomGenerator random(7);
            while (!stop) {
                const int bill = int(random.bounded(1, 20001));
                try {
                    Transaction pay(db);
                    sql::run(db,
                             "UPDATE TableOfBill SET PaidAmount = PaidAmount + 1 WHERE rowid = ?",
                             {bill});
                    sql::run(db,
                             "UPDATE TableOfBill SET CurrentBill = CurrentBill - 1 WHERE rowid = ?",
                             {bill});
                    pay.commit();
                    ++payments;
                } catch (...) {
                }
            }
        }
        database::closeConnection(name);
    });

    backup::BackupSettings settings = backup::BackupSettings::load(QFileInfo(t.path()).path());
    for (int i = 0; i < 4; ++i) {
        const int before = payments;
        const backup::Outcome made = backup::makeBackup(t.path(), settings, Noon.addSecs(i));
        QVERIFY2(made.error.isEmpty(), qPrintable(made.error));
        QCOMPARE(backup::checkDatabase(made.path), QString());
        const QString name = QStringLiteral("copy-%1").arg(i);
        {
            QSqlDatabase copy = QSqlDatabase::addDatabase("QSQLITE", name);
            copy.setDatabaseName(made.path);
            QVERIFY(copy.open());
            QCOMPARE(sql::scalar(copy,
                                 "SELECT count(*) FROM TableOfBill WHERE "
                                 "PaidAmount + CurrentBill <> AmountFee")
                         .toInt(),
                     0);
            QCOMPARE(sql::scalar(copy, "SELECT count(*) FROM TableOfBill").toInt(), 20000);
            copy.close();
        }
        QSqlDatabase::removeDatabase(name);
        // Payments went on while the copy was made.
        QTRY_VERIFY(payments > before);
    }
    stop = true;
    cashier.join();
    QVERIFY(payments > 0);
}

void TestBackup::rotationKeepsTheNewest()
{
    TempDatabase t;
    QVERIFY(t.isReady());
    const QString folder = QFileInfo(t.path()).dir().filePath("Backups");
    writeIni(QFileInfo(t.path()).path(), "Backup/Keep", 3);
    QVERIFY(QDir().mkpath(folder));
    const QStringList others = {"notes.txt", "MainData-old.MDB", "MainData.MDB"};
    for (const QString& name : others) {
        QFile file(QDir(folder).filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const backup::BackupSettings settings =
        backup::BackupSettings::load(QFileInfo(t.path()).path());
    for (int day = 1; day <= 5; ++day)
        QVERIFY(backup::makeBackup(t.path(), settings, QDateTime(QDate(2024, 7, day), QTime(8, 0)))
                    .error.isEmpty());

    QStringList kept;
    for (const QString& path : backup::backupsIn(folder))
        kept << QFileInfo(path).fileName();
    QCOMPARE(kept, (QStringList{"MainData-2024-07-05-080000.MDB", "MainData-2024-07-04-080000.MDB",
                                "MainData-2024-07-03-080000.MDB"}));
    for (const QString& name : others)
        QVERIFY2(QFileInfo::exists(QDir(folder).filePath(name)), qPrintable(name));
    QCOMPARE(backup::lastGoodBackup(folder, QDateTime(QDate(2024, 7, 5), QTime(8, 0))),
             QDateTime(QDate(2024, 7, 5), QTime(8, 0)));
}

void TestBackup::failingFolderSaysWhyAndLeavesNothing_data()
{
    QTest::addColumn<QString>("folder");  // relative to the data folder
    QTest::addColumn<bool>("isFile");
    QTest::newRow("named folder missing (a drive not plugged in)") << "usb/Backups" << false;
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
    if (isFile) {
        QFile file(full);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    const backup::Outcome made =
        backup::makeBackup(t.path(), backup::BackupSettings::load(data), Noon);
    QVERIFY(made.path.isEmpty());
    QVERIFY2(made.error.startsWith("The backup was not made."), qPrintable(made.error));
    QVERIFY2(made.error.contains(QDir::toNativeSeparators(full)), qPrintable(made.error));
    // A missing named folder is not made: it may be a drive that is not there.
    QCOMPARE(QFileInfo(full).isDir(), false);
    QCOMPARE(QDir(data).entryList({"*.part"}, QDir::Files).size(), 0);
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
    addStudents(t.db(), 4, 2);  // written after the backup, still in the log
    t.db().close();

    const backup::RestoreOutcome restored =
        backup::restoreBackup(t.path(), made.path, Noon.addDays(1));
    QVERIFY2(restored.error.isEmpty(), qPrintable(restored.error));
    QCOMPARE(studentsIn(t.path()), 3);
    QCOMPARE(restored.asidePath,
             QDir(data).filePath("MainData-before-restore-2024-07-16-120000-000.MDB"));
    QCOMPARE(studentsIn(restored.asidePath), 5);
    QCOMPARE(backup::checkDatabase(t.path()), QString());
    QVERIFY(!QFileInfo::exists(t.path() + ".restoring"));
    // The program opens it as ever.
    QCOMPARE(database::ensureSchema(t.path()), QString());

    // A second restore in the same millisecond keeps the first one's copy and one of its own.
    const backup::RestoreOutcome again =
        backup::restoreBackup(t.path(), made.path, Noon.addDays(1));
    QVERIFY2(again.error.isEmpty(), qPrintable(again.error));
    QVERIFY(again.asidePath != restored.asidePath);
    QCOMPARE(studentsIn(restored.asidePath), 5);
    QCOMPARE(studentsIn(again.asidePath), 3);
    QCOMPARE(QDir(data).entryList({"MainData-before-restore-*"}, QDir::Files).size(), 2);
}

void TestBackup::badBackupIsRefusedAndNothingMoves_data()
{
    // content: the file's bytes; "cut": a backup with pages overwritten; empty: a database made
    // by the statements (on a whole file of the program when it begins with "program:").
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("statements");
    QTest::addColumn<QString>("problem");
    QTest::newRow("not a database") << QByteArray("hello, this is no database at all") << ""
                                    << "is not a database";
    QTest::newRow("damaged pages") << QByteArray("cut") << ""
                                   << "";
    QTest::newRow("another program's database")
        << QByteArray() << "CREATE TABLE Recipes (Name TEXT)"
        << "does not hold";
    QTest::newRow("the tables' names only")
        << QByteArray()
        << "CREATE TABLE StudentRecord (Name TEXT); CREATE TABLE TableOfBill (Amount DOUBLE)"
        << "table StudentRecord lacks IDNo, LastName";
    QTest::newRow("a later table without a column")
        << QByteArray()
        << "program: DROP TABLE ReminderLog; CREATE TABLE ReminderLog (LoggedAt TEXT, IDNo TEXT)"
        << "table ReminderLog lacks ContactNo";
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
    addStudents(t.db(), 1, 200, 5);
    const QString data = QFileInfo(t.path()).path();
    const QString bad = QDir(data).filePath("bad.MDB");
    if (content == "cut") {
        const backup::Outcome made =
            backup::makeBackup(t.path(), backup::BackupSettings::load(data), Noon);
        QVERIFY(made.error.isEmpty());
        QFile whole(made.path);
        QVERIFY(whole.open(QIODevice::ReadOnly));
        QByteArray bytes = whole.readAll();
        // The header stays; pages in the middle are overwritten.
        for (int i = 4096 * 2; i < bytes.size() - 4096; i += 7)
            bytes[i] = char(i);
        QFile out(bad);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    } else if (content.isEmpty()) {
        if (statements.startsWith("program: ")) {
            QCOMPARE(database::CreateMainDatabase(bad), QString());
            statements = statements.mid(9);
        }
        {
            QSqlDatabase other = QSqlDatabase::addDatabase("QSQLITE", "other");
            other.setDatabaseName(bad);
            QVERIFY(other.open());
            for (const QString& statement : statements.split("; "))
                QVERIFY2(QSqlQuery(other).exec(statement), qPrintable(statement));
            other.close();
        }
        QSqlDatabase::removeDatabase("other");
    } else {
        QFile out(bad);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(content);
    }
    t.db().close();
    const QByteArray before = hashOf(t.path());

    const backup::RestoreOutcome restored = backup::restoreBackup(t.path(), bad, Noon);
    QVERIFY2(restored.error.startsWith("The backup was not restored") &&
                 restored.error.contains(problem),
             qPrintable(restored.error));
    QCOMPARE(hashOf(t.path()), before);
    QCOMPARE(QDir(data).entryList({"MainData-before-restore-*"}, QDir::Files), QStringList());
    QVERIFY(!QFileInfo::exists(t.path() + ".restoring"));
}

void TestBackup::killDuringRestoreLeavesTheOldOrTheNewFileWhole()
{
    QTemporaryDir dir;
    const QString old = dir.filePath("old.MDB");
    const QString path = database::pathIn(dir.path());
    QVERIFY(database::CreateMainDatabase(old).isEmpty());
    {
        database::WorkConnection work(old);
        addStudents(work.db(), 1, 300, 20);
        QVERIFY(QSqlQuery(work.db()).exec("PRAGMA wal_checkpoint(TRUNCATE)"));
    }
    QVERIFY(database::CreateMainDatabase(path).isEmpty());
    {
        database::WorkConnection work(path);
        addStudents(work.db(), 1, 100, 20);
    }
    const backup::Outcome made =
        backup::makeBackup(path, backup::BackupSettings::load(dir.path()), Noon);
    QVERIFY(made.error.isEmpty());

    const auto resetToOld = [&] {
        for (const QString& name : QDir(dir.path()).entryList({"MainData.MDB*"}, QDir::Files))
            QFile::remove(dir.filePath(name));
        return QFile::copy(old, path);
    };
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

    QRandomGenerator random(QRandomGenerator::global()->generate());
    QSet<int> seen;
    for (int i = 0; i < 16; ++i) {
        QVERIFY(resetToOld());
        QVERIFY(runChild(int(random.bounded(0, qMax(2, whole)))));
        QCOMPARE(backup::checkDatabase(path), QString());
        const int students = studentsIn(path);
        QVERIFY2(students == 300 || students == 100, qPrintable(QString::number(students)));
        seen << students;
        // A copy kept aside under its final name is whole.
        for (const QString& name :
             QDir(dir.path()).entryList({"MainData-before-restore-*.MDB"}, QDir::Files)) {
            QCOMPARE(backup::checkDatabase(dir.filePath(name)), QString());
            QCOMPARE(studentsIn(dir.filePath(name)), 300);
            QFile::remove(dir.filePath(name));
        }
    }
    qInfo("restore takes %d ms with the process start; the kills left %s", whole,
          seen.size() == 2 ? "both old and new files" : "one kind of file");
}

void TestBackup::listShowsWhatEachBackupHolds()
{
    TempDatabase t;
    QVERIFY(t.isReady());
    addStudents(t.db(), 1, 4, 3);
    const QString data = QFileInfo(t.path()).path();
    const backup::BackupSettings settings = backup::BackupSettings::load(data);
    QVERIFY(backup::makeBackup(t.path(), settings, Noon).error.isEmpty());
    addStudents(t.db(), 5, 1, 3);
    QVERIFY(backup::makeBackup(t.path(), settings, Noon.addSecs(3600)).error.isEmpty());
    QFile junk(QDir(settings.folder).filePath("MainData-2024-07-16-090000.MDB"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    junk.write("junk");
    junk.close();

    const QVector<backup::BackupInfo> list = backup::listBackups(settings.folder);
    QCOMPARE(list.size(), 3);
    QCOMPARE(list[0].madeAt, QDateTime(QDate(2024, 7, 16), QTime(9, 0)));
    QCOMPARE(list[0].students, -1);
    QCOMPARE(list[1].madeAt, Noon.addSecs(3600));
    QCOMPARE(list[1].students, 5);
    QCOMPARE(list[1].bills, 15);
    QCOMPARE(list[2].students, 4);
    QCOMPARE(list[2].bills, 12);
    QCOMPARE(list[2].size, QFileInfo(list[2].path).size());
}

void TestBackup::restoreOnTheCommandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("file");
    QTest::newRow("a file") << QStringList{"duepost", "--restore", "/b/MainData.MDB"}
                            << int(command_line::Action::Restore) << "/b/MainData.MDB";
    QTest::newRow("with a data folder")
        << QStringList{"duepost", "--data-folder", "/d", "--restore", "x.MDB"}
        << int(command_line::Action::Restore) << "x.MDB";
    QTest::newRow("no file") << QStringList{"duepost", "--restore"}
                             << int(command_line::Action::Error) << "";
}

void TestBackup::restoreOnTheCommandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QString, file);
    const command_line::Request request = command_line::parse(arguments);
    QCOMPARE(int(request.action), action);
    QCOMPARE(request.restoreFile, file);
    if (request.action == command_line::Action::Error)
        QVERIFY(request.text.contains("--help"));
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
    const backup::Outcome made = backup::makeBackup(
        t.path(), backup::BackupSettings::load(QFileInfo(t.path()).path()), Noon);
    QVERIFY(made.error.isEmpty());
    sql::run(db, "UPDATE ReminderLog SET Sent = 1, Reply = 'Message Sent'");
    sql::run(db, "UPDATE TableOfBill SET SMSCount = 1");
    logged("2024-07-15 10:00:00", 2);
    db.close();

    const backup::RestoreOutcome restored = backup::restoreBackup(t.path(), made.path, Noon);
    QVERIFY2(restored.error.isEmpty(), qPrintable(restored.error));
    QVERIFY(db.open());
    QCOMPARE(sql::scalar(db, "SELECT group_concat(LoggedAt || '=' || Sent, '|') FROM (SELECT * "
                             "FROM ReminderLog ORDER BY LoggedAt, Sent)")
                 .toString(),
             QStringLiteral("2024-07-15 09:00:00=1|2024-07-15 09:00:00=3|2024-07-15 10:00:00=3"));
    QCOMPARE(sql::scalar(db, "SELECT SMSCount FROM TableOfBill").toInt(), 1);
}

void TestBackup::remindersSentSinceTheBackupStaySent()
{
    TempDatabase t;
    QVERIFY(t.isReady());
    QSqlDatabase& db = t.db();
    const auto addBill = [&db](const QString& due, int count) {
        sql::run(db,
                 "INSERT INTO TableOfBill (IDNo, Months, SMSDate, AmountFee, YearName, GradeName, "
                 "SectionName, SMSCount) VALUES ('000001', ?, ?, 1000, 'YEAR 2024-2025', "
                 "'GRADE 1', 'SECTION 1', ?)",
                 {due, due, count});
    };
    const auto sent = [&db](const QString& due, const QString& at) {
        sql::run(db, "UPDATE TableOfBill SET SMSCount = SMSCount + 1 WHERE Months = ?", {due});
        sql::run(db,
                 "INSERT INTO ReminderLog (LoggedAt, IDNo, ContactNo, Months, Message, Reply, "
                 "Sent, Sender) VALUES (?, '000001', '09171234567', ?, 'Reminder', "
                 "'Message Sent', 1, 'auto')",
                 {at, due});
    };
    const QStringList dues = {"2024-07-15 00:00:00", "2024-08-15 00:00:00", "2024-09-15 00:00:00"};
    sql::run(db, "INSERT INTO StudentRecord (IDNo, LastName) VALUES ('000001', 'CRUZ')");
    for (const QString& due : dues)
        addBill(due, 0);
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
    sent("2024-10-15 00:00:00", "2024-07-15 14:00:01");
    db.close();

    const backup::RestoreOutcome restored = backup::restoreBackup(t.path(), made.path, Noon);
    QVERIFY2(restored.error.isEmpty(), qPrintable(restored.error));
    QCOMPARE(restored.remindersKept, 2);
    QVERIFY(db.open());
    const auto rows = [&db](const QString& select) {
        return sql::scalar(db, "SELECT group_concat(x, '|') FROM (" + select + ")")
            .toString()
            .split('|');
    };
    // The bill billed after the backup is not in it; its reminder stays in the log.
    QCOMPARE(
        rows("SELECT Months || '=' || SMSCount AS x FROM TableOfBill ORDER BY Months"),
        (QStringList{"2024-07-15 00:00:00=2", "2024-08-15 00:00:00=2", "2024-09-15 00:00:00=0"}));
    QCOMPARE(rows("SELECT LoggedAt AS x FROM ReminderLog ORDER BY 1"),
             (QStringList{"2024-07-15 09:00:00", "2024-07-15 13:00:00", "2024-07-15 13:00:01",
                          "2024-07-15 14:00:00", "2024-07-15 14:00:01"}));
    QVERIFY2(backup::restoredText(restored).contains("on 2 bills"),
             qPrintable(backup::restoredText(restored)));
}

void TestBackup::backupsAndLogRowsInTheFuture()
{
    TempDatabase t;
    QVERIFY(t.isReady());
    const QString data = QFileInfo(t.path()).path();
    writeIni(data, "Backup/Keep", 3);
    const backup::BackupSettings settings = backup::BackupSettings::load(data);
    const auto at = [](int month, int day) {
        return QDateTime(QDate(2024, month, day), QTime(8, 0));
    };
    // One start with the clock years ahead; then the real days, and one backup of tomorrow
    // morning (a clock a few hours fast is no wrong clock).
    const QDateTime ahead(QDate(2030, 1, 1), QTime(8, 0));
    QVERIFY(backup::makeBackup(t.path(), settings, ahead).error.isEmpty());
    for (int day = 1; day <= 5; ++day)
        QVERIFY(backup::makeBackup(t.path(), settings, at(7, day)).error.isEmpty());
    const QDateTime now = at(7, 5).addSecs(-3 * 3600);
    QVERIFY(backup::makeBackup(t.path(), settings, now).error.isEmpty());

    QStringList kept;
    for (const QString& path : backup::backupsIn(settings.folder))
        kept << QFileInfo(path).fileName();
    QCOMPARE(kept,
             (QStringList{"MainData-2030-01-01-080000.MDB", "MainData-2024-07-05-080000.MDB",
                          "MainData-2024-07-05-050000.MDB", "MainData-2024-07-04-080000.MDB"}));
    QCOMPARE(backup::lastGoodBackup(settings.folder, now), at(7, 5));
    QVERIFY2(backup::clockWarning(settings.folder, t.path(), now)
                 .contains("a backup is dated 01/01/2030 08:00:00 AM"),
             qPrintable(backup::clockWarning(settings.folder, t.path(), now)));

    // A reminder logged with the clock ahead is told too; once the backup has gone, nothing is.
    sql::run(t.db(),
             "INSERT INTO ReminderLog (LoggedAt, IDNo) VALUES ('2031-03-01 09:00:00', '1')");
    QVERIFY(backup::clockWarning(settings.folder, t.path(), now)
                .contains("a row of the reminder log is dated 03/01/2031"));
    sql::run(t.db(), "DELETE FROM ReminderLog");
    QFile::remove(QDir(settings.folder).filePath(kept.first()));
    QCOMPARE(backup::clockWarning(settings.folder, t.path(), now), QString());
}

void TestBackup::filesAreTheirOwnersOnly()
{
    QTemporaryDir dir;
    const QDir data(dir.path());
    const QString path = database::pathIn(dir.path());
    QCOMPARE(database::CreateMainDatabase(path), QString());
    QCOMPARE(QFile::permissions(path) & 0x0077, QFile::Permissions());
    // Files of an older program, readable by every user of the machine.
    const QFile::Permissions open =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    QVERIFY(data.mkpath("Backups"));
    const QString old =
        backup::makeBackup(path, backup::BackupSettings::load(dir.path()), Noon).path;
    writeIni(dir.path(), "School/Name", "SCHOOL");
    for (const QString& file : {path, old, data.filePath("Duepost.ini")})
        QVERIFY(QFile::setPermissions(file, open));
    const auto ownerOnly = [](const QStringList& files) {
        for (const QString& file : files)
            if (!QFileInfo::exists(file) || (QFile::permissions(file) & 0x0077))
                return file;
        return QString();
    };
    QString made;
    {
        ScriptedDialogs dialogs;
        SetClock clock(Noon.addDays(1));
        Startup started = startProgram(dir.path(), dialogs, clock, nullptr);
        QCOMPARE(started.outcome, StartupOutcome::Shown);
        QSqlDatabase db = database::openConnection(path, "modes");
        sql::run(db, "INSERT INTO StudentRecord (IDNo) VALUES ('000001')");
        made = backup::makeBackup(path, backup::BackupSettings::load(dir.path()), Noon.addDays(1))
                   .path;
        QVERIFY(!made.isEmpty());
        QCOMPARE(ownerOnly(
                     {path, path + "-wal", path + "-shm", data.filePath("Duepost.ini"), old, made}),
                 QString());
        db.close();
    }
    database::closeConnection("modes");
    const backup::RestoreOutcome restored = backup::restoreBackup(path, old, Noon.addDays(1));
    QVERIFY2(restored.error.isEmpty(), qPrintable(restored.error));
    QCOMPARE(ownerOnly({path, restored.asidePath}), QString());
}

void TestBackup::leftoversOfKilledCopiesGo_data()
{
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
    const QStringList leftovers = {
        "Backups/MainData-2024-07-14-080000.MDB.part",
        "Backups/MainData-2024-07-14-080000.MDB.part-journal",
        "MainData.MDB.restoring",
        "MainData.MDB.restoring-journal",
        "MainData-before-restore-2024-07-14-080000-000.MDB.part",
        "MainData.MDB.creating-4242",
    };
    const QStringList others = {"Backups/notes.part", "report.part", "MainData-old.MDB",
                                "Backups/MainData-2024-07-14-070000.MDB"};
    for (const QString& name : leftovers + others) {
        QFile file(data.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    if (byStart) {
        ScriptedDialogs dialogs;
        SetClock clock(Noon);
        Startup started = startProgram(dir.path(), dialogs, clock, nullptr);
        QCOMPARE(started.outcome, StartupOutcome::Shown);
    } else {
        QVERIFY(backup::makeBackup(path, backup::BackupSettings::load(dir.path()), Noon)
                    .error.isEmpty());
    }
    for (const QString& name : leftovers)
        QVERIFY2(!data.exists(name), qPrintable(name));
    for (const QString& name : others)
        QVERIFY2(data.exists(name), qPrintable(name));
}

void TestBackup::restoreIsRefusedWhileAWindowIsOpen()
{
    WindowFixture f;
    QSqlDatabase db = f.db();
    addStudents(db, 1, 3);
    const backup::Outcome made =
        backup::makeBackup(f.databasePath(), backup::BackupSettings::load(f.folder()), Noon);
    QVERIFY(made.error.isEmpty());
    addStudents(db, 4, 2);
    f.open();

    // Another session: a runtime folder and a temporary folder of its own.
    QTemporaryDir session;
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
    QCOMPARE(restoreFromAnotherSession(&said), 1);
    QVERIFY2(said.contains("Duepost is running on this data folder"), qPrintable(said));
    QCOMPARE(hashOf(f.databasePath()), before);
    QCOMPARE(QDir(f.folder()).entryList({"MainData-before-restore-*"}, QDir::Files), QStringList());

    // Once the window has closed, the same command restores.
    f.startup().window.reset();
    f.startup().instanceLock.reset();
    QCOMPARE(restoreFromAnotherSession(&said), 0);
    QCOMPARE(studentsIn(f.databasePath()), 3);
}

int main(int argc, char* argv[])
{
    if (argc == 4 && qstrcmp(argv[1], ChildRestoreFlag) == 0) {
        QCoreApplication app(argc, argv);
        return childRestore(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    if (argc == 4 && qstrcmp(argv[1], ChildRestoreCommandFlag) == 0) {
        QCoreApplication app(argc, argv);
        command_line::Request request;
        request.action = command_line::Action::Restore;
        request.dataFolder = QString::fromLocal8Bit(argv[2]);
        request.restoreFile = QString::fromLocal8Bit(argv[3]);
        return runRestoreCommand(request);
    }
    QApplication app(argc, argv);
    TestBackup test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "test_backup.moc"
