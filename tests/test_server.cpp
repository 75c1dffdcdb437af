// The database on a PostgreSQL server: the settings that choose it, the schema the program makes
// on an empty database, and a server that cannot be reached. The cases that need a server are
// skipped on the run without one; the test command runs this file on its own cluster too.
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include "browse/record_list.h"
#include "data/database.h"
#include "data/database_settings.h"
#include "data/dialect.h"
#include "data/sql.h"
#include "platform/data_source.h"
#include "temp_database.h"
#include "window_fixture.h"

// Settings, the password, and the unreachable-server cases run on every run; the five cases after
// the comment use NEED_SERVER and are skipped when test_server::active() is false.
class TestServer : public QObject {
    Q_OBJECT
private slots:
    void settings_data();
    void settings();
    void passwordMakesTheFileOwnerOnlyAndStaysOutOfTheAddress();
    void unreachableServerIsNamedWithItsSetting();
    void startOnAnUnreachableServerShowsNoWindow();

    // On the server only.
    void emptyDatabaseGetsEveryTableWithAKey();
    void schemaStepTwiceChangesNothing();
    void textComparesWithoutCaseAndMoneyIsExact();
    void summaryKeepsSpellingsApart();
    void anotherWindowsChangesReachTheListWhenIdle();
};

// Expands to an if whose body is QSKIP, which ends the test as skipped; it belongs at the top of a
// test, before any fixture is made.
#define NEED_SERVER()           \
    if (!test_server::active()) \
    QSKIP("runs on the test server")

// Each ini value is the body of the [Database] group; an empty value writes no file at all. error
// is a substring the load message must contain, and empty means the load must report nothing.
void TestServer::settings_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("driver");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("error");  // a part of the message, or empty

    // Without a file, the driver is QSQLITE and the port still reads 5432.
    QTest::newRow("no group: the file") << ""
                                        << "QSQLITE" << 5432 << "";
    // A lower-case driver name is accepted and read back as QPSQL.
    QTest::newRow("server in lower case")
        << "Driver=qpsql\nHost=db.school\nName=fees\nUser=cashier\n"
        << "QPSQL" << 5432 << "";
    QTest::newRow("port given") << "Driver=QPSQL\nHost=h\nName=n\nPort=6543\n"
                                << "QPSQL" << 6543 << "";
    // The unknown driver name is kept in the settings, but the load message names the Driver key.
    QTest::newRow("unknown driver") << "Driver=QMYSQL\n"
                                    << "QMYSQL" << 5432 << "[Database] Driver";
    QTest::newRow("server without host") << "Driver=QPSQL\nName=n\n"
                                         << "QPSQL" << 5432 << "[Database] Host";
    QTest::newRow("server without database") << "Driver=QPSQL\nHost=h\n"
                                             << "QPSQL" << 5432 << "[Database] Name";
    QTest::newRow("port that is no number") << "Driver=QPSQL\nHost=h\nName=n\nPort=fifty\n"
                                            << "QPSQL" << 5432 << "[Database] Port";
    // " 4 " with spaces around it loads without error, so values are trimmed before they are
    // checked.
    QTest::newRow("timeouts given")
        << "Driver=QPSQL\nHost=h\nName=n\nLockWaitSeconds=8\nKeepaliveCount= 4 \n"
        << "QPSQL" << 5432 << "";
    // Zero is refused, and the message quotes the value as written.
    QTest::newRow("lock wait of no time")
        << "Driver=QPSQL\nHost=h\nName=n\nLockWaitSeconds=0\n"
        << "QPSQL" << 5432 << "[Database] LockWaitSeconds: \"0\" is not a whole number from 1";
    QTest::newRow("keepalive count that is no number")
        << "Driver=QPSQL\nHost=h\nName=n\nKeepaliveCount=three\n"
        << "QPSQL" << 5432 << "[Database] KeepaliveCount";
    // A password holding a comma that is not enclosed is refused with its own explanation instead
    // of being loaded.
    QTest::newRow("password with a bare comma")
        << "Driver=QPSQL\nHost=h\nName=n\nPassword=one, two\n"
        << "QPSQL" << 5432 << "[Database] Password: a password with a comma is written between";
    // "1m" is refused, so the key takes plain seconds with no unit suffix.
    QTest::newRow("idle limit in minutes")
        << "Driver=QPSQL\nHost=h\nName=n\nIdleTransactionSeconds=1m\n"
        << "QPSQL" << 5432 << "[Database] IdleTransactionSeconds";
}

// The file is written only when ini has text, with the group header put in front.
// message.contains("") is always true, so for rows with no error the isEmpty comparison does the
// checking; rows that expect an error stop before the fields are read.
void TestServer::settings()
{
    QFETCH(QString, ini);
    QFETCH(QString, driver);
    QFETCH(int, port);
    QFETCH(QString, error);
    QTemporaryDir dir;
    if (!ini.isEmpty()) {
        QFile file(dir.filePath(QStringLiteral("Duepost.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Database]\n" + ini.toUtf8());
    }
    QString message;
    const DatabaseSettings s = DatabaseSettings::load(dir.path(), &message);
    QCOMPARE(message.isEmpty(), error.isEmpty());
    QVERIFY2(message.contains(error), qPrintable(message));
    if (!error.isEmpty())
        return;
    QCOMPARE(s.driver, driver);
    QCOMPARE(s.port, port);
    // The address made for the folder is a server address exactly when the driver is QPSQL;
    // otherwise it equals the database file's path in that folder.
    const QString address = s.addressIn(dir.path());
    QCOMPARE(database::isServerAddress(address), driver == QLatin1String("QPSQL"));
    if (!s.isServer())
        QCOMPARE(address, database::pathIn(dir.path()));
}

// Loading a file that holds a password must take group and other read access off the file. The
// password must stay out of the address and out of its description, while host, port, name, user
// and SSL mode can still be read back from the address.
void TestServer::passwordMakesTheFileOwnerOnlyAndStaysOutOfTheAddress()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Duepost.ini"));
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(
            "[Database]\nDriver=QPSQL\nHost=db.school\nPort=5433\nName=fees\n"
            "User=cashier\nPassword=s3cret-Word\nSslMode=require\n");
    }
    // The file is made readable by others first, so the check below shows that load removed that
    // access.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    QString error;
    const DatabaseSettings s = DatabaseSettings::load(dir.path(), &error);
    QVERIFY(error.isEmpty());
    QCOMPARE(QFile::permissions(path) & (QFile::ReadOther | QFile::ReadGroup),
             QFile::Permissions());
    const QString address = s.addressIn(dir.path());
    QVERIFY(!address.contains(QStringLiteral("s3cret")));
    QVERIFY(!database::describe(address).contains(QStringLiteral("s3cret")));
    const database::ServerAddress server = database::serverOf(address);
    QCOMPARE(server.host, QStringLiteral("db.school"));
    QCOMPARE(server.port, 5433);
    QCOMPARE(server.name, QStringLiteral("fees"));
    QCOMPARE(server.user, QStringLiteral("cashier"));
    QCOMPARE(server.sslMode, QStringLiteral("require"));
}

namespace {

// A server address where nothing listens: a port of loopback that was free a moment ago.
QString nobodyListening(QString* password)
{
    // Listening on loopback without a port lets the system pick a free one; the probe is closed
    // once its port is read, so nothing listens there when the connection is tried.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    database::ServerAddress server;
    server.host = QStringLiteral("127.0.0.1");
    server.port = probe.serverPort();
    server.name = QStringLiteral("fees");
    server.user = QStringLiteral("cashier");
    probe.close();
    *password = QStringLiteral("pa55-not-to-be-seen");
    // The returned address carries host, port, name and user; the password is handed over
    // separately, and the following tests check that it never appears in messages.
    return database::registerServer(server, *password);
}

}  // namespace

// A failed open must name the host and the Host setting to check, without the password;
// ensureSchema on the same address must return an error naming the host rather than an empty
// string.
void TestServer::unreachableServerIsNamedWithItsSetting()
{
    QString password;
    const QString address = nobodyListening(&password);
    QString error;
    {
        // The handle lives only in this block, so no copy of it is held when closeConnection runs.
        QSqlDatabase db = database::openConnection(address, QStringLiteral("unreachable"), &error);
        QVERIFY(!db.isOpen());
    }
    database::closeConnection(QStringLiteral("unreachable"));
    QVERIFY2(error.contains(QStringLiteral("127.0.0.1")), qPrintable(error));
    QVERIFY2(error.contains(QStringLiteral("[Database] Host")), qPrintable(error));
    QVERIFY(!error.contains(password));
    const QString schemaError = database::ensureSchema(address);
    QVERIFY2(schemaError.contains(QStringLiteral("127.0.0.1")), qPrintable(schemaError));
}

void TestServer::startOnAnUnreachableServerShowsNoWindow()
{
    QString password;
    const database::ServerAddress server = database::serverOf(nobodyListening(&password));
    QTemporaryDir folder;
    {
        // QSettings writes the file when it goes out of scope at the end of the block, before
        // startProgram reads it.
        QSettings ini(folder.filePath(QStringLiteral("Duepost.ini")), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Database/Driver"), QStringLiteral("QPSQL"));
        ini.setValue(QStringLiteral("Database/Host"), server.host);
        ini.setValue(QStringLiteral("Database/Port"), server.port);
        ini.setValue(QStringLiteral("Database/Name"), server.name);
        ini.setValue(QStringLiteral("Database/Password"), password);
    }
    ScriptedDialogs dialogs;
    SetClock clock(QDateTime(QDate(2024, 7, 15), QTime(10, 0)));
    const Startup started = startProgram(folder.path(), dialogs, clock, nullptr);
    QVERIFY(!started.window);
    QCOMPARE(started.outcome, StartupOutcome::FileUnusable);
    QCOMPARE(dialogs.messages().size(), 1);
    QVERIFY2(dialogs.messages().first().contains(QStringLiteral("127.0.0.1")),
             qPrintable(dialogs.messages().first()));
    QVERIFY(!dialogs.messages().first().contains(password));
    // No file was made in the folder in the server's stead.
    QVERIFY(!QFile::exists(database::pathIn(folder.path())));
}

// The table names are lower case because PostgreSQL stores unquoted identifiers that way in its
// catalog. Three tables must have an identity rowid, three others must exist, and the receipt
// counter must start at LastNo 0.
void TestServer::emptyDatabaseGetsEveryTableWithAKey()
{
    NEED_SERVER();
    TempDatabase t;
    QVERIFY2(t.isReady(), qPrintable(t.creationError()));
    for (const char* table : {"studentrecord", "tableofbill", "reminderlog"}) {
        const QVariant key = sql::scalar(
            t.db(),
            QStringLiteral("SELECT a.attidentity FROM pg_attribute a JOIN pg_class c ON "
                           "c.oid = a.attrelid WHERE c.relname = ? AND a.attname = 'rowid'"),
            {QString::fromLatin1(table)});
        QCOMPARE(key.toString(), QStringLiteral("d"));  // generated by default
    }
    for (const char* table : {"periodsummary", "paymentjournal", "receiptcounter"})
        QCOMPARE(
            sql::scalar(t.db(), QStringLiteral("SELECT count(*) FROM pg_class WHERE relname = ?"),
                        {QString::fromLatin1(table)})
                .toInt(),
            1);
    QCOMPARE(sql::scalar(t.db(), QStringLiteral("SELECT LastNo FROM ReceiptCounter")).toInt(), 0);
    QVERIFY(Dialect::of(t.db()).isServer());
}

void TestServer::schemaStepTwiceChangesNothing()
{
    NEED_SERVER();
    TempDatabase t;
    QVERIFY(t.isReady());
    sql::run(t.db(),
             QStringLiteral("INSERT INTO TableOfBill(IDNo, YearName, GradeName, SectionName) "
                            "VALUES ('000001', 'Y', 'G', 'S')"));
    // An empty string from ensureSchema means success: running it on a database that already has
    // its schema keeps the bill, and PeriodSummary counts that one bill.
    QCOMPARE(database::ensureSchema(t.path()), QString());
    QCOMPARE(sql::scalar(t.db(), QStringLiteral("SELECT count(*) FROM TableOfBill")).toInt(), 1);
    QCOMPARE(sql::scalar(t.db(), QStringLiteral("SELECT Bills FROM PeriodSummary")).toInt(), 1);
}

// 'Dela Cruz' must match 'DELA CRUZ' with = and 'dela%' with LIKE on the server. A new bill's
// default Months must have the date-and-midnight text form. Summed money must be exact.
void TestServer::textComparesWithoutCaseAndMoneyIsExact()
{
    NEED_SERVER();
    TempDatabase t;
    QVERIFY(t.isReady());
    sql::run(t.db(), QStringLiteral("INSERT INTO StudentRecord(IDNo, LastName) VALUES (?, ?)"),
             {QStringLiteral("000001"), QStringLiteral("Dela Cruz")});
    QCOMPARE(sql::scalar(t.db(),
                         QStringLiteral("SELECT count(*) FROM StudentRecord WHERE "
                                        "LastName = ?"),
                         {QStringLiteral("DELA CRUZ")})
                 .toInt(),
             1);
    QCOMPARE(sql::scalar(t.db(),
                         QStringLiteral("SELECT count(*) FROM StudentRecord WHERE "
                                        "LastName LIKE ?"),
                         {QStringLiteral("dela%")})
                 .toInt(),
             1);
    // A day's default is the stored text form.
    const QString months =
        sql::scalar(t.db(), QStringLiteral("INSERT INTO TableOfBill(IDNo) VALUES ('1') "
                                           "RETURNING Months"))
            .toString();
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d 00:00:00$"))
                 .match(months)
                 .hasMatch(),
             qPrintable(months));
    // Ten thousand payments of a tenth make a thousand exactly.
    sql::run(t.db(), QStringLiteral("UPDATE TableOfBill SET PaidAmount = 0.1"));
    // One updated row plus 9,999 inserted rows gives 10,000 payments of 0.1, which must sum to
    // exactly 100000 cents.
    sql::run(t.db(), QStringLiteral("INSERT INTO TableOfBill(IDNo, PaidAmount) SELECT '2', 0.1 "
                                    "FROM generate_series(1, 9999)"));
    QCOMPARE(Money::fromStored(sql::scalar(t.db(), QStringLiteral("SELECT sum(PaidAmount) FROM "
                                                                  "TableOfBill")))
                 .inCents(),
             100000);
}

// PeriodSummary keeps a row per spelling of YearName, so 'Y' and 'y' count apart even though text
// compares without case, and a null year gets its own row. The ::text casts compare with case,
// which the columns' own comparison would not.
void TestServer::summaryKeepsSpellingsApart()
{
    NEED_SERVER();
    TempDatabase t;
    QVERIFY(t.isReady());
    const QString insert = QStringLiteral(
        "INSERT INTO TableOfBill(IDNo, YearName, GradeName, SectionName) VALUES (?, ?, ?, ?)");
    sql::run(t.db(), insert,
             {QStringLiteral("1"), QStringLiteral("Y"), QStringLiteral("G"), QStringLiteral("S")});
    sql::run(t.db(), insert,
             {QStringLiteral("1"), QStringLiteral("y"), QStringLiteral("G"), QStringLiteral("S")});
    sql::run(t.db(), insert,
             {QStringLiteral("1"), QStringLiteral("Y"), QStringLiteral("G"), QStringLiteral("S")});
    // A string-typed QVariant with no value binds SQL NULL for YearName.
    sql::run(t.db(), insert,
             {QStringLiteral("1"), QVariant(QMetaType(QMetaType::QString)), QStringLiteral("G"),
              QStringLiteral("S")});
    // Lists each summary row as year:count in sorted order, showing a null year as <null>.
    const auto summary = [&t] {
        QStringList rows;
        QSqlQuery q =
            sql::run(t.db(), QStringLiteral("SELECT coalesce(YearName::text, '<null>') || ':' || "
                                            "Bills FROM PeriodSummary ORDER BY 1"));
        while (q.next())
            rows << q.value(0).toString();
        return rows;
    };
    QCOMPARE(summary(), (QStringList{"<null>:1", "Y:2", "y:1"}));
    // Merging 'y' into 'Y' and deleting the null-year bill leaves a single row of 3, so the
    // summary follows updates and deletes as well as inserts.
    sql::run(t.db(),
             QStringLiteral("UPDATE TableOfBill SET YearName = 'Y' WHERE YearName::text = 'y'"));
    sql::run(t.db(), QStringLiteral("DELETE FROM TableOfBill WHERE YearName IS NULL"));
    QCOMPARE(summary(), (QStringList{"Y:3"}));
    // A summary found without its trigger is filled again from the bills.
    QVERIFY(
        QSqlQuery(t.db()).exec(QStringLiteral("DROP TRIGGER PeriodSummary_Change ON TableOfBill")));
    // 99 is a count that drifted while no trigger kept it up to date; after ensureSchema it must
    // read 3 again.
    sql::run(t.db(), QStringLiteral("UPDATE PeriodSummary SET Bills = 99"));
    QCOMPARE(database::ensureSchema(t.path()), QString());
    QCOMPARE(summary(), (QStringList{"Y:3"}));
}

namespace {

// IDs of the record list's rows in display order.
QStringList listed(const MainWindow& w)
{
    QStringList ids;
    const DataSource& rows = recordList(w).rows();
    for (int r = 0; r < rows.rowCount(); ++r)
        ids << rows.value(r, QStringLiteral("IDNo")).toString();
    return ids;
}

}  // namespace

// A student added through another named connection must not reach the list while the student panel
// is open. Once the panel closes, the list is read again in last-name order (ABAD, AQUINO,
// BAUTISTA) and stays on the student positioned before. A delete made through the fixture's own
// connection must not reload the list.
void TestServer::anotherWindowsChangesReachTheListWhenIdle()
{
    NEED_SERVER();
    WindowFixture f;
    f.addStudent(QStringLiteral("000001"), QStringLiteral("ABAD"), QStringLiteral("ANA"),
                 QStringLiteral("CRUZ"));
    f.addStudent(QStringLiteral("000002"), QStringLiteral("BAUTISTA"), QStringLiteral("BEN"),
                 QStringLiteral("DIAZ"));
    MainWindow& w = f.open();
    QCOMPARE(listed(w), (QStringList{"000001", "000002"}));
    // Positions on 000002 so that, after the reread, the test can show that the current student
    // was kept.
    recordList(w).position(QStringLiteral("000002"));

    // Another cashier's window: a connection that calls itself something else.
    const QString other = QStringLiteral("another-window");
    {
        QSqlDatabase db = database::openConnection(f.databasePath(), other);
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("SET application_name = 'cashier-2'")));
        sql::run(db,
                 QStringLiteral("INSERT INTO StudentRecord(IDNo, LastName, FirstName, MiddleName) "
                                "VALUES ('000003', 'AQUINO', 'CARLO', 'EMO')"));
    }
    // The cashier is busy with the student panel: the list stays as it is.
    QTest::mouseClick(ui(w).Command1[0], Qt::LeftButton);
    QVERIFY(studentPanel(w).isOpen());
    // A 2.5-second pause in which a reread would already show 000003; none may happen while the
    // panel is open.
    QTest::qWait(2500);
    QCOMPARE(listed(w), (QStringList{"000001", "000002"}));
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(!studentPanel(w).isOpen());
    // Idle again: the list is read again and stands on the same student.
    QTRY_COMPARE_WITH_TIMEOUT(listed(w), (QStringList{"000001", "000003", "000002"}), 10000);
    QCOMPARE(recordList(w).currentRow().IDNo, QStringLiteral("000002"));

    // This window's own changes come back as no news.
    sql::run(f.db(), QStringLiteral("DELETE FROM StudentRecord WHERE IDNo = '000001'"));
    QTest::qWait(2500);
    // The list still has three rows although 000001 was deleted, so the change was not read back.
    QCOMPARE(listed(w).size(), 3);
    database::closeConnection(other);
}

QTEST_MAIN(TestServer)
#include "test_server.moc"
