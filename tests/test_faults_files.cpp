// A hostile file system and file: a database file that is read-only or unreadable, locked by
// another connection, missing its tables, no database at all, deleted while the program runs,
// or on a full disk. Each gives the cashier a clear message; nothing crashes, nothing is half
// written, and a file the program cannot use is never changed.
#include <unistd.h>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTest>

#include "app/main_window.h"
#include "data/database.h"
#include "platform/data_grid.h"
#include "platform/data_source.h"
#include "window_fixture.h"

namespace {

// ID of the student that addJuan adds and that the tests find in the list and in the bill table.
const QString Juan = QStringLiteral("000001");
// Start of the message shown when a write is refused. Tests match it with startsWith, so the
// engine's own text may follow it.
const QString Refused = QStringLiteral("The database refused the change; nothing of it was saved.");

// Hashes the whole file so a test can show that the file kept every byte. The result is empty when
// the file cannot be opened for reading, so an unreadable file must be made readable again before
// it is compared.
QByteArray digestOf(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

void addJuan(WindowFixture& f)
{
    f.addStudent(Juan, QStringLiteral("DELA CRUZ"), QStringLiteral("JUAN"),
                 QStringLiteral("SANTOS"));
}

// The billing creator for a student of the student view, filled in and pressed.
void createBilling(MainWindow& w, const QString& idNo, int months, const QString& fee)
{
    // The bill column opens the billing creator only in the student view, so Option1[0] is
    // selected first. The click is skipped when that view is already selected.
    if (!ui(w).Option1[0]->isChecked())
        QTest::mouseClick(ui(w).Option1[0], Qt::LeftButton);
    const int row = WindowFixture::listRow(w, idNo);
    QVERIFY(row >= 0);
    WindowFixture::clickCellButton(ui(w).DBGrid1, row, RecordList::BillColumn);
    QVERIFY(ui(w).Frame3->isVisible());
    // Sets each of the three lists to index 1, so every list has a choice beyond its first entry.
    for (int list = 0; list < 3; ++list)
        ui(w).Combo1[list]->setCurrentIndex(1);
    // Text2[1] takes the month count and Text2[2] the fee. Command3[0] then submits the creator.
    WindowFixture::typeInto(ui(w).Text2[1], QString::number(months));
    WindowFixture::typeInto(ui(w).Text2[2], fee);
    QTest::mouseClick(ui(w).Command3[0], Qt::LeftButton);
}

// The billing grid of a student's first billing, then a payment typed into the first bill.
void enterPayment(WindowFixture& f, MainWindow& w, const QString& idNo, const QString& amount)
{
    // Option1[1] is the view where the bill column opens DBGrid2 with the student's bills instead
    // of the creator.
    QTest::mouseClick(ui(w).Option1[1], Qt::LeftButton);
    const int row = WindowFixture::listRow(w, idNo);
    QVERIFY(row >= 0);
    WindowFixture::clickCellButton(ui(w).DBGrid1, row, RecordList::BillColumn);
    QVERIFY(ui(w).DBGrid2->isVisible());
    // The amount is queued before the click, so the input dialog that the payment column opens
    // gets it as its answer.
    f.dialogs.queueInput(amount);
    WindowFixture::clickCellButton(ui(w).DBGrid2, 0, BillingGrid::PaymentColumn);
}

}  // namespace

// Each slot builds its own temporary folder or fixture, so no test sees another test's database
// file.
class TestFaultsFiles : public QObject {
    Q_OBJECT

private slots:
    void notADatabaseIsLeftAsItIs_data();
    void notADatabaseIsLeftAsItIs();
    void missingTablesAreAddedAtStart_data();
    void missingTablesAreAddedAtStart();
    void lockedFileReportsTheEngineAndWritesNothing();
    void deletedWhileRunning();
    void fullDiskWritesNoPartOfABilling();
    void readOnlyAndUnreadableFiles();
};

// Three files that exist but hold no usable database: plain text, a valid header followed by
// noise, and a single byte.
void TestFaultsFiles::notADatabaseIsLeftAsItIs_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("text") << QByteArray("Tuition ledger 2024\nJUAN DELA CRUZ 1,500.00\n");
    // The length argument keeps the header's closing zero byte, which a plain C string would lose.
    QByteArray garbage("SQLite format 3\0", 16);
    // Appends bytes from a fixed formula until the array is 8192 bytes long, so every run writes
    // the same content.
    for (int i = 0; garbage.size() < 8192; ++i)
        garbage.append(static_cast<char>((i * 7919) % 251));
    QTest::newRow("database header over garbage") << garbage;
    QTest::newRow("one byte") << QByteArray(1, 'x');
}

void TestFaultsFiles::notADatabaseIsLeftAsItIs()
{
    QFETCH(QByteArray, content);
    QTemporaryDir folder;
    // pathIn gives the path the program itself will look for in that folder, so startProgram finds
    // this exact file.
    const QString path = database::pathIn(folder.path());
    {
        // The scope closes the file, flushing what was written, before the program tries to open
        // it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    ScriptedDialogs dialogs;
    SetClock clock(QDateTime(QDate(2024, 7, 15), QTime(10, 0)));
    Startup s = startProgram(folder.path(), dialogs, clock, nullptr);

    // Startup must stop with FileUnusable and no window, not treat the bytes as an empty database
    // and create tables in them.
    QCOMPARE(s.outcome, StartupOutcome::FileUnusable);
    QVERIFY(!s.window);
    // Exactly one exclamation dialog, and its text names the file with native separators so the
    // cashier can find it.
    QCOMPARE(dialogs.calls.size(), 1);
    QCOMPARE(dialogs.calls[0].icon, Dialogs::Icon::Exclamation);
    QVERIFY2(
        dialogs.lastMessage().startsWith(QStringLiteral("Database Server Connection Failure.")),
        qPrintable(dialogs.lastMessage()));
    QVERIFY2(dialogs.lastMessage().contains(QDir::toNativeSeparators(path)),
             qPrintable(dialogs.lastMessage()));
    // The file must still hold the exact bytes written.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), content);
    // The folder, hidden entries included, must list only the database file, so the failed open
    // left no side file behind.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{database::FileName});
}

// An empty string means a zero-byte file. The other two rows create one of the two tables and put
// one marked row in it.
void TestFaultsFiles::missingTablesAreAddedAtStart_data()
{
    QTest::addColumn<QString>("made");
    QTest::newRow("empty file") << QString();
    QTest::newRow("students only") << QStringLiteral(
        "CREATE TABLE StudentRecord (IDNo TEXT(10), LastName TEXT(50), FirstName TEXT(50), "
        "MiddleName TEXT(50), ParentName TEXT(150), ContactNo TEXT(50), Gender TEXT(10))");
    QTest::newRow("bills only") << QStringLiteral(
        "CREATE TABLE TableOfBill (IDNo TEXT(10), Months DATETIME, AmountFee DOUBLE, "
        "SMSDate DATETIME, BalanceBill DOUBLE, CurrentBill DOUBLE, PaidAmount DOUBLE, "
        "YearName TEXT(50), GradeName TEXT(50), SectionName TEXT(50), SMSCount SMALLINT)");
}

void TestFaultsFiles::missingTablesAreAddedAtStart()
{
    QFETCH(QString, made);
    QTemporaryDir folder;
    const QString path = database::pathIn(folder.path());
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // The inner scope ends db and q before closeConnection runs, so no handle to the connection
    // outlives its removal.
    if (!made.isEmpty()) {
        const QString name = QStringLiteral("made");
        {
            QSqlDatabase db = database::openConnection(path, name);
            QSqlQuery q(db);
            QVERIFY2(q.exec(made), qPrintable(q.lastError().text()));
            // The marked row, ID 000007 with KEPT, goes into whichever table the statement made.
            const bool students = made.contains(QLatin1String("StudentRecord"));
            QVERIFY(q.exec(students ? QStringLiteral("INSERT INTO StudentRecord(IDNo, LastName) "
                                                     "VALUES('000007', 'KEPT')")
                                    : QStringLiteral("INSERT INTO TableOfBill(IDNo, YearName) "
                                                     "VALUES('000007', 'KEPT')")));
        }
        database::closeConnection(name);
    }
    ScriptedDialogs dialogs;
    SetClock clock(QDateTime(QDate(2024, 7, 15), QTime(10, 0)));
    Startup s = startProgram(folder.path(), dialogs, clock, nullptr);
    QCOMPARE(s.outcome, StartupOutcome::Shown);
    // Adding the missing tables must be silent: any dialog fails the test and prints its text.
    QVERIFY2(dialogs.calls.isEmpty(), qPrintable(dialogs.lastMessage()));

    const QString name = QStringLiteral("check");
    {
        QSqlDatabase db = database::openConnection(path, name);
        QSqlQuery q(db);
        // Both tables must now exist. A table made beforehand still holds its one row (count 1);
        // an added table is empty (count 0). For the empty file both counts are 0.
        for (const char* table : {"StudentRecord", "TableOfBill"}) {
            QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(table))));
            QVERIFY(q.next());
            const bool kept = made.contains(QLatin1String(table));
            QCOMPARE(q.value(0).toInt(), kept ? 1 : 0);
        }
    }
    database::closeConnection(name);
    // Releases the window before the connection name is reused elsewhere and the temporary folder
    // goes away at the end of the scope.
    s.window.reset();
}

void TestFaultsFiles::lockedFileReportsTheEngineAndWritesNothing()
{
    WindowFixture f;
    addJuan(f);
    f.addStudent(QStringLiteral("000002"), QStringLiteral("REYES"), QStringLiteral("ANA"), {});
    f.addBilling(QStringLiteral("000002"), QDate(2024, 7, 15), 3, 1000);
    MainWindow& w = f.open();
    // Snapshot of the stored bills, compared after the lock is released to show that nothing was
    // written.
    const QStringList before = f.storedBills();

    // Another connection holds the file for writing.
    const QString other = QStringLiteral("other-writer");
    {
        QSqlDatabase db = database::openConnection(f.databasePath(), other);
        QSqlQuery q(db);
        // BEGIN EXCLUSIVE holds SQLite's lock on the file until the ROLLBACK below, so each write
        // the window tries meanwhile gets "database is locked".
        QVERIFY2(q.exec(QStringLiteral("BEGIN EXCLUSIVE")), qPrintable(q.lastError().text()));

        // A 12-month billing for Juan, who has none yet.
        createBilling(w, Juan, 12, QStringLiteral("1500"));
        QCOMPARE(f.dialogs.messages().size(), 1);
        QVERIFY2(f.dialogs.lastMessage().startsWith(Refused), qPrintable(f.dialogs.lastMessage()));
        QVERIFY2(f.dialogs.lastMessage().contains(QStringLiteral("database is locked")),
                 qPrintable(f.dialogs.lastMessage()));
        // The creator stays open with what was typed, for a second try.
        QVERIFY(ui(w).Frame3->isVisible());
        // Command3[1] closes the creator so the billing view can be reached.
        QTest::mouseClick(ui(w).Command3[1], Qt::LeftButton);

        f.dialogs.clear();
        // Ana's existing billing gets 700 on its first bill, which must also be refused with the
        // engine's text.
        enterPayment(f, w, QStringLiteral("000002"), QStringLiteral("700"));
        QCOMPARE(f.dialogs.messages().size(), 1);
        QVERIFY2(f.dialogs.lastMessage().contains(QStringLiteral("database is locked")),
                 qPrintable(f.dialogs.lastMessage()));
        // The grid shows what is stored, not the refused payment.
        QCOMPARE(ui(w).DBGrid2->cellText(0, 4), QStringLiteral("0.00"));
        // Command1[2] closes the billing grid while the lock is still held.
        QTest::mouseClick(ui(w).Command1[2], Qt::LeftButton);
        // ROLLBACK drops the lock while db and q still exist. closeConnection then runs after they
        // are gone.
        QVERIFY(q.exec(QStringLiteral("ROLLBACK")));
    }
    database::closeConnection(other);
    // Equal lists show that neither the refused billing nor the refused payment left a row.
    QCOMPARE(f.storedBills(), before);

    // Once the other writer is done, the same actions go through.
    f.dialogs.clear();
    // The same billing, tried again after the lock is gone, now writes one row per month: 12 rows
    // for Juan.
    createBilling(w, Juan, 12, QStringLiteral("1500"));
    QVERIFY2(f.dialogs.calls.isEmpty(), qPrintable(f.dialogs.lastMessage()));
    QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM TableOfBill WHERE IDNo = ?"), {Juan}),
             12);
}

void TestFaultsFiles::deletedWhileRunning()
{
    WindowFixture f;
    addJuan(f);
    f.addStudent(QStringLiteral("000002"), QStringLiteral("REYES"), QStringLiteral("ANA"), {});
    f.addBilling(QStringLiteral("000002"), QDate(2024, 7, 15), 3, 1000);
    MainWindow& w = f.open();
    // The fixture's connection is closed, then the file and its WAL and shared-memory side files
    // are removed, so nothing of the database remains on disk.
    f.db().close();
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(f.databasePath() + suffix);
    QVERIFY(!QFileInfo::exists(f.databasePath()));

    // An action on a connection of its own finds no file, says so, and makes none.
    createBilling(w, Juan, 3, QStringLiteral("1000"));
    // Exactly one message, naming the missing file, rather than a new empty database made at that
    // path.
    QCOMPARE(f.dialogs.messages().size(), 1);
    QVERIFY2(f.dialogs.lastMessage().contains(QStringLiteral("does not exist")),
             qPrintable(f.dialogs.lastMessage()));
    QTest::mouseClick(ui(w).Command3[1], Qt::LeftButton);

    // The rest of the window goes on without crashing, and no empty file appears in its place.
    f.dialogs.clear();
    // A payment, a return to the student view, a search typed into Text3 and a delete answered Yes
    // each run against the missing file. The test requires only that none of them crashes.
    enterPayment(f, w, QStringLiteral("000002"), QStringLiteral("500"));
    QTest::mouseClick(ui(w).Command1[2], Qt::LeftButton);
    QTest::mouseClick(ui(w).Option1[0], Qt::LeftButton);
    QTest::keyClicks(ui(w).Text3, QStringLiteral("RE"));
    f.dialogs.queueAnswer(Dialogs::Answer::Yes);
    // The delete click is made only when Juan's row is listed after the search. A missing row does
    // not fail the test.
    const int row = WindowFixture::listRow(w, Juan);
    if (row >= 0)
        WindowFixture::clickCellButton(ui(w).DBGrid1, row, RecordList::DeleteColumn);
    // None of these actions created a file at the database path.
    QVERIFY(!QFileInfo::exists(f.databasePath()));
}

void TestFaultsFiles::fullDiskWritesNoPartOfABilling()
{
    // Every connection may grow the file to 48 pages and no further: a disk that is full.
    database::setConnectionStatementsForTests({QStringLiteral("PRAGMA max_page_count = 48")});
    // The destructor clears the statements even when a QVERIFY returns early, so later tests get
    // normal connections.
    struct Restore {
        ~Restore() { database::setConnectionStatementsForTests({}); }
    } restore;
    WindowFixture f;
    addJuan(f);
    // Another period's bills of the same student fill the file up to the last page, so that the
    // new billing's rows and index entries need pages that cannot be had.
    {
        QSqlQuery q(f.db());
        q.prepare(
            QStringLiteral("INSERT INTO TableOfBill(IDNo, YearName, GradeName, SectionName) "
                           "VALUES(?, 'YEAR 2009-2010', 'GRADE 1', ?)"));
        // Inserts until the engine reports a full file. Each row gets a distinct section name,
        // e.g. SECTION 000042 for i = 42.
        for (int i = 0;; ++i) {
            q.addBindValue(Juan);
            q.addBindValue(QStringLiteral("SECTION %1").arg(i, 6, 10, QLatin1Char('0')));
            if (!q.exec()) {
                QVERIFY2(q.lastError().databaseText().contains(QStringLiteral("full")),
                         qPrintable(q.lastError().text()));
                break;
            }
            // Stops the test if the page limit never takes hold, instead of looping without end.
            QVERIFY(i < 100000);
        }
    }
    // Snapshot taken after the fill, so it includes every filler row.
    const QStringList before = f.storedBills();
    MainWindow& w = f.open();
    createBilling(w, Juan, 12, QStringLiteral("1500"));

    // One dialog, starting with Refused and carrying SQLite's "database or disk is full" text.
    QCOMPARE(f.dialogs.messages().size(), 1);
    QVERIFY2(f.dialogs.lastMessage().startsWith(Refused), qPrintable(f.dialogs.lastMessage()));
    QVERIFY2(f.dialogs.lastMessage().contains(QStringLiteral("database or disk is full")),
             qPrintable(f.dialogs.lastMessage()));
    // Matching the snapshot means none of the 12 months was kept. integrity_check returning ok
    // shows that the file was left consistent.
    QCOMPARE(f.storedBills(), before);
    QCOMPARE(f.scalar(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));
}

// Permissions do not bind the superuser, so as root this runs again as the user nobody.
void TestFaultsFiles::readOnlyAndUnreadableFiles()
{
    // An effective user ID of 0 is root.
    if (geteuid() == 0) {
        // setpriv reruns this same test binary as nobody:nogroup with no supplementary groups,
        // naming only this slot. The child then takes the non-root path below.
        const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
        if (setpriv.isEmpty())
            QSKIP(
                "running as root, where file permissions bind nothing, and setpriv is missing "
                "to run this as another user");
        QProcess child;
        child.setProcessChannelMode(QProcess::MergedChannels);
        // HOME is moved to the temp folder and XDG_RUNTIME_DIR is removed, so the child does not
        // use root's own directories.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), QDir::tempPath());
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        child.setProcessEnvironment(env);
        child.start(setpriv,
                    {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                     QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath(),
                     QStringLiteral("readOnlyAndUnreadableFiles")});
        // Waits up to 120 seconds for the child to finish.
        QVERIFY(child.waitForFinished(120000));
        const QByteArray output = child.readAll();
        // Permission denied with no Totals line means the child never got to run its tests, which
        // is skipped rather than failed.
        if (child.exitCode() != 0 && output.contains("Permission denied") &&
            !output.contains("Totals"))
            QSKIP("running as root, and the user nobody cannot run this test's program");
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 output.constData());
        // A skip in the child would leave this test showing nothing, so any SKIP in its output
        // fails it.
        QVERIFY2(!output.contains("SKIP"), output.constData());
        return;
    }

    // Read-only: the window opens, shows the rows, and each write is refused with the engine's
    // text; the file keeps every byte.
    {
        WindowFixture f;
        addJuan(f);
        f.addBilling(Juan, QDate(2024, 7, 15), 3, 1000);
        f.addStudent(QStringLiteral("000002"), QStringLiteral("REYES"), QStringLiteral("ANA"), {});
        // The fixture's connection is closed before the file becomes read-only for its owner and
        // group.
        f.db().close();
        QVERIFY(QFile::setPermissions(f.databasePath(), QFile::ReadOwner | QFile::ReadGroup));
        // Digest taken after the last write the fixture makes.
        const QByteArray digest = digestOf(f.databasePath());
        ScriptedDialogs& d = f.dialogs;
        // s refers to the fixture's own Startup, so the assignment below replaces it with the new
        // start.
        Startup& s = f.startup();
        s = startProgram(f.folder(), d, f.clock, nullptr);
        // Two outcomes pass: a window that shows the rows, or a start that stops with the
        // connection-failure message.
        if (s.outcome == StartupOutcome::Shown) {
            MainWindow& w = *s.window;
            // Two rows: Juan and Ana.
            QCOMPARE(ui(w).Data1->rowCount(), 2);
            d.clear();
            // Either spelling of the engine's read-only text passes.
            createBilling(w, QStringLiteral("000002"), 2, QStringLiteral("100"));
            QVERIFY2(d.lastMessage().contains(QStringLiteral("readonly")) ||
                         d.lastMessage().contains(QStringLiteral("read-only")),
                     qPrintable(d.lastMessage()));
            QTest::mouseClick(ui(w).Command3[1], Qt::LeftButton);
            d.clear();
            enterPayment(f, w, Juan, QStringLiteral("300"));
            QVERIFY2(d.lastMessage().startsWith(Refused), qPrintable(d.lastMessage()));
            QTest::mouseClick(ui(w).Command1[2], Qt::LeftButton);
            s.window.reset();
        } else {
            QCOMPARE(s.outcome, StartupOutcome::FileUnusable);
            QVERIFY(
                d.lastMessage().startsWith(QStringLiteral("Database Server Connection Failure.")));
        }
        // In both branches, the file must hash the same as before the start.
        QCOMPARE(digestOf(f.databasePath()), digest);
        // Gives the owner write access back once the check is done.
        QFile::setPermissions(f.databasePath(), QFile::ReadOwner | QFile::WriteOwner);
    }

    // Unreadable: the start ends with the reason and the window never opens.
    {
        QTemporaryDir folder;
        const QString path = database::pathIn(folder.path());
        // An empty string from CreateMainDatabase means the database was made.
        QCOMPARE(database::CreateMainDatabase(path), QString());
        const QByteArray digest = digestOf(path);
        // Write-only for the owner, so opening the file for reading fails with Permission denied.
        QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));
        ScriptedDialogs dialogs;
        SetClock clock(QDateTime(QDate(2024, 7, 15), QTime(10, 0)));
        Startup s = startProgram(folder.path(), dialogs, clock, nullptr);
        QCOMPARE(s.outcome, StartupOutcome::FileUnusable);
        QVERIFY(!s.window);
        QVERIFY2(dialogs.lastMessage().contains(QStringLiteral("Permission denied")),
                 qPrintable(dialogs.lastMessage()));
        // Read access is restored before hashing, since digestOf returns an empty array for a file
        // it cannot open.
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        QCOMPARE(digestOf(path), digest);
    }
}

QTEST_MAIN(TestFaultsFiles)
#include "test_faults_files.moc"
