// Moving a school from its file to a server: every row arrives with its identity, a database
// that holds data is refused, a copy that fails anywhere leaves nothing behind, and the program's
// command does the same from the command line. The cases need a server and are skipped on the
// run without one.
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include "data/database.h"
#include "data/server_copy.h"
#include "data/sql.h"
#include "engine_fixtures.h"
#include "platform/money.h"
#include "test_server.h"

namespace {

// A small school with what trips a copy up: letters beyond ASCII, quotes and commas, nulls, one
// period in two spellings that differ in case, gaps in the rows' identities, a counter ahead of
// its journal, and more bills than one insert takes.
void fillAwkwardSchool(const QString& path)
{
    // Opens the new file through the program's own connection; a failed QVERIFY2 here returns from
    // this helper only, so the test is marked failed but the caller goes on.
    database::WorkConnection file(path);
    QVERIFY2(file.isOpen(), qPrintable(file.errorText()));
    QSqlDatabase& db = file.db();
    const auto run = [&db](const char* statement, const QVariantList& values) {
        sql::run(db, QLatin1String(statement), values);
    };
    const char* student =
        "INSERT INTO StudentRecord(rowid, IDNo, LastName, FirstName, MiddleName, ParentName, "
        "ContactNo, Gender) VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
    // Student 1 carries non-ASCII letters, an apostrophe, and a parent name with a comma and
    // double quotes. The rowids 1, 2 and 5 leave out 3 and 4, so any renumbering on the server
    // shows in the row comparison.
    run(student, {1, "000001", QStringLiteral("Peña"), QStringLiteral("Ñoño"), "O'Brien",
                  "Cruz, Maria \"Mia\"", "09171234567", "Male"});
    // Student 2 holds two nulls next to an empty contact number, so a copy has to keep null and
    // empty text apart.
    run(student, {2, "000002", "dela Cruz", "Ana", QVariant(), QVariant(), "", "Female"});
    // Student 5 has a semicolon in the parent name and a null gender; a later test puts a
    // character of code 0 into this row's LastName.
    run(student, {5, "000005", "Zed", "Zoe", "", "Reyes; Jo", "0918", QVariant()});

    const char* bill =
        "INSERT INTO TableOfBill(rowid, IDNo, Months, AmountFee, SMSDate, BalanceBill, "
        "CurrentBill, PaidAmount, YearName, GradeName, SectionName, SMSCount) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    // Bills 1 and 2 share student, year and section but spell the grade "Grade 1" and "GRADE 1",
    // the one period in two spellings.
    run(bill, {1, "000001", "2024-06-05 00:00:00", 1500.3, "2024-06-01 00:00:00", 0.0, 1500.3,
               1000.1, "2024-2025", "Grade 1", "Rizal", 2});
    run(bill, {2, "000001", "2024-07-05 00:00:00", 1500.3, "2024-07-01 00:00:00", 500.2, 1500.3,
               QVariant(), "2024-2025", "GRADE 1", "Rizal", 0});
    // Bill 7 is the smallest amount, 0.07, with nulls for the reminder date, section and count.
    run(bill, {7, "000002", "2024-06-05 00:00:00", 0.07, QVariant(), 0.0, 0.07, 0.07, "2024-2025",
               "Kinder", QVariant(), QVariant()});
    // Bill 9 has the largest amount here, 99999999.99, a negative payment of -12.35, and a
    // non-ASCII year name.
    run(bill, {9, "000005", "2024-06-05 00:00:00", 99999999.99, "2024-06-01 00:00:00", 0.0,
               99999999.99, -12.35, QStringLiteral("Año 1"), "Grade 2", "Bonifacio", 1});
    // Enough bills for two full inserts and a part of one.
    QVERIFY(db.transaction());
    // Rowids 100 to 4602, so the file holds 4 + 4503 = 4507 bills and the highest bill identity is
    // 4602; i % 12 + 1 walks the months 01 to 12 over and over.
    for (int i = 0; i < 4503; ++i)
        run(bill, {100 + i, "000005",
                   QStringLiteral("2025-%1-05 00:00:00").arg(i % 12 + 1, 2, 10, QChar('0')),
                   1234.56 + i, "2025-01-01 00:00:00", 0.0, 1234.56 + i, (i % 3) * 0.01,
                   "2025-2026", "Grade 3", "Mabini", 0});
    // The 4503 inserts are committed together rather than each in a transaction of its own.
    QVERIFY(db.commit());

    const char* receipt =
        "INSERT INTO PaymentJournal(ReceiptNo, ReceivedAt, IDNo, BillId, YearName, GradeName, "
        "SectionName, DueDate, PaidBefore, PaidAfter, Received, BillBalance, PeriodBalance) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    // Receipts 1 and 3 leave no receipt 2, and their Received values add up to 1,000.10 + 0.07 =
    // 1,000.17.
    run(receipt, {1, "2024-06-10 09:15:00", "000001", 1, "2024-2025", "Grade 1", "Rizal",
                  "2024-06-05 00:00:00", 0.0, 1000.1, 1000.1, 500.2, 2000.5});
    run(receipt, {3, "2024-06-11 10:00:00", "000002", 7, "2024-2025", "Kinder", QVariant(),
                  "2024-06-05 00:00:00", 0.0, 0.07, 0.07, 0.0, 0.0});
    // The counter is set to 4 while the journal's highest receipt is 3; ReceiptCounter is compared
    // row by row after a copy, so a counter rebuilt from the journal would not match.
    sql::run(db, QStringLiteral("UPDATE ReceiptCounter SET LastNo = 4"));

    const char* reminder =
        "INSERT INTO ReminderLog(rowid, LoggedAt, IDNo, ContactNo, YearName, GradeName, "
        "SectionName, Months, Message, Reply, Sent, Sender) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
    // One text field mixing an apostrophe, double quotes, a comma and a non-ASCII letter.
    run(reminder,
        {3, "2024-06-01 08:00:00", "000001", "09171234567", "2024-2025", "Grade 1", "Rizal",
         "2024-06-05 00:00:00", "Dear Sr. O'Brien, \"Peña\" owes 500.20, due", "OK", 1, "auto"});
    // With reminder rowids 3 and 8, the next reminder logged on the server after a copy is
    // expected to get 9.
    run(reminder, {8, "2024-07-01 08:00:00", "000002", "", "2024-2025", "Kinder", QVariant(),
                   "2024-07-05 00:00:00", "Reminder", QVariant(), 0, "manual"});
}

// A digest of the file's bytes, or an empty array when the file cannot be opened; taken before and
// after a copy to show the file was not written to.
QByteArray fileHash(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// A value as both engines give it: amounts in cents (the file keeps doubles, the server
// decimals), everything else as text, a null as a null.
QString comparable(const QVariant& value)
{
    if (value.isNull())
        return QStringLiteral("<null>");
    // Amounts arrive as doubles from both engines because of the query's precision policy, and are
    // compared as cents, so the file's double 1500.3 and the server's decimal 1500.30 both become
    // "150030c".
    if (value.typeId() == QMetaType::Double)
        return QStringLiteral("%1c").arg(Money::fromStored(value).inCents());
    // Text, integers and dates are compared by their string form.
    return value.toString();
}

// Every row of a table with every column, in the order of the rows' identities.
QStringList rowsOf(const QSqlDatabase& db, const QString& table)
{
    // QPSQL is Qt's PostgreSQL driver; any other driver is treated as the file.
    const bool server = db.driverName() == QLatin1String("QPSQL");
    // The file's identity is hidden; the server's is the first column of the keyed tables.
    const bool hiddenKey = !server && table != QLatin1String("PaymentJournal") &&
                           table != QLatin1String("ReceiptCounter");
    QSqlQuery query(db);
    // Numeric columns come back as double on both drivers, which comparable relies on to tell
    // amounts from other values.
    query.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    // On the file, rowid is selected ahead of the columns so each row's identity is part of its
    // compared line; ORDER BY 1 sorts by the first column, which is then the identity.
    const QString select = hiddenKey ? QStringLiteral("SELECT rowid, * FROM %1 ORDER BY rowid")
                                     : QStringLiteral("SELECT * FROM %1 ORDER BY 1");
    // A failed read gives one marker line, so the comparison fails naming the table instead of two
    // empty lists comparing equal.
    if (!query.exec(select.arg(table)))
        return {QStringLiteral("cannot read ") + table};
    QStringList rows;
    while (query.next()) {
        QStringList values;
        // Every column of the row goes into the line, in select order, joined by '|'.
        for (int i = 0; i < query.record().count(); ++i)
            values << comparable(query.value(i));
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

// The summary's rows with their exact spellings, in an order of their own.
QStringList summaryOf(const QSqlDatabase& db)
{
    const bool server = db.driverName() == QLatin1String("QPSQL");
    QStringList rows;
    // On the server the key columns are cast to text so the exact spelling stored is what gets
    // compared.
    QSqlQuery query = sql::run(
        db, server ? QStringLiteral("SELECT IDNo::text, YearName::text, GradeName::text, "
                                    "SectionName::text, Bills FROM PeriodSummary")
                   : QStringLiteral("SELECT IDNo, YearName, GradeName, SectionName, Bills FROM "
                                    "PeriodSummary"));
    while (query.next())
        rows << QStringList{comparable(query.value(0)), comparable(query.value(1)),
                            comparable(query.value(2)), comparable(query.value(3)),
                            query.value(4).toString()}
                    .join(QLatin1Char('|'));
    // The select has no order, so sorting makes the file's and the server's lists comparable line
    // by line.
    rows.sort();
    return rows;
}

// Every index of the database as the server would make it again.
QStringList indexesOnServer(const QString& address)
{
    // Definitions come back as CREATE INDEX text; comparing the sorted list before and after a
    // copy shows the copy leaves the server's indexes as it found them.
    database::WorkConnection server(address);
    QStringList indexes;
    QSqlQuery query = sql::run(server.db(), QStringLiteral("SELECT indexdef FROM pg_indexes WHERE "
                                                           "schemaname = current_schema()"));
    while (query.next())
        indexes << query.value(0).toString();
    indexes.sort();
    return indexes;
}

// The tables compared row by row after a copy; PeriodSummary is compared separately through
// summaryOf.
const QStringList CopiedTables = {QStringLiteral("StudentRecord"), QStringLiteral("TableOfBill"),
                                  QStringLiteral("PaymentJournal"),
                                  QStringLiteral("ReceiptCounter"), QStringLiteral("ReminderLog")};

// Rows that a failed or refused copy must not leave behind; ReceiptCounter is left out and its
// LastNo is checked on its own.
qint64 rowsOnServer(const QSqlDatabase& db)
{
    qint64 rows = 0;
    for (const QString& table : {QStringLiteral("StudentRecord"), QStringLiteral("TableOfBill"),
                                 QStringLiteral("PaymentJournal"), QStringLiteral("ReminderLog"),
                                 QStringLiteral("PeriodSummary")})
        rows += sql::scalar(db, QStringLiteral("SELECT count(*) FROM %1").arg(table)).toLongLong();
    return rows;
}

}  // namespace

#define NEED_SERVER()           \
    if (!test_server::active()) \
    QSKIP("runs on the test server")

class TestServerCopy : public QObject {
    Q_OBJECT
private slots:
    void init();
    void everyRowArrivesWithItsIdentity();
    void newRowsFollowTheCopiedOnes();
    void databaseWithDataIsRefused();
    void failedCopyLeavesNothing_data();
    void failedCopyLeavesNothing();
    void fileThatCannotBeCopied_data();
    void fileThatCannotBeCopied();
    void commandCopiesTheFoldersFile();
    void copiedTablesHaveTheirStatistics();

private:
    QString schoolFile();

    // One temporary folder for the whole run; schoolFile makes numbered subfolders inside it.
    QTemporaryDir dir_;
    // A scratch database made anew in init for each test function.
    std::unique_ptr<test_server::ScratchDatabase> server_;
};

void TestServerCopy::init()
{
    NEED_SERVER();  // skips the test function too
    // Replaces the previous function's scratch database, so no test sees another's rows.
    server_ = std::make_unique<test_server::ScratchDatabase>();
}

QString TestServerCopy::schoolFile()
{
    // Static, so the number keeps rising across test functions and every call gets a folder and
    // file of its own; databaseWithDataIsRefused and failedCopyLeavesNothing rely on that for
    // fresh files.
    static int made = 0;
    const QString folder = dir_.filePath(QString::number(++made));
    QDir().mkpath(folder);
    const QString path = database::pathIn(folder);
    const QString error = database::CreateMainDatabase(path);
    // QVERIFY cannot stand in a function returning QString, since it expands to a plain return;
    // qFatal ends the run instead.
    if (!error.isEmpty())
        qFatal("%s", qPrintable(error));
    fillAwkwardSchool(path);
    return path;
}

void TestServerCopy::everyRowArrivesWithItsIdentity()
{
    const QString file = schoolFile();
    // Taken before anything else touches the file, to prove at the end that the copy only read it.
    const QByteArray before = fileHash(file);
    // The schema is made ahead of the copy so the index list below is taken from the server as it
    // was before copying.
    QVERIFY(database::ensureSchema(server_->address()).isEmpty());
    const QStringList indexes = indexesOnServer(server_->address());
    // Each (done, total) pair the copy reports; returning true lets it go on.
    QList<std::pair<qint64, qint64>> progress;
    const server_copy::Outcome outcome =
        server_copy::copy(file, server_->address(), [&progress](qint64 done, qint64 total) {
            progress << std::pair{done, total};
            return true;
        });
    QVERIFY2(outcome.copied, qPrintable(outcome.error));
    QVERIFY(outcome.error.isEmpty());

    database::WorkConnection fileSide(file);
    database::WorkConnection serverSide(server_->address());
    // Each table's rows, identities included, must match between file and server.
    for (const QString& table : CopiedTables)
        QCOMPARE(rowsOf(serverSide.db(), table), rowsOf(fileSide.db(), table));
    QCOMPARE(summaryOf(serverSide.db()), summaryOf(fileSide.db()));
    // The two spellings of the one period stay two rows, as the file has them.
    QCOMPARE(sql::scalar(serverSide.db(), QStringLiteral("SELECT count(*) FROM PeriodSpellings "
                                                         "WHERE IDNo = '000001'"))
                 .toInt(),
             1);

    // 3 students, 4507 bills, 2 receipts, 1 counter row and 2 reminders make the 4515 rows
    // reported as the total.
    const qint64 rows = 3 + 4507 + 2 + 1 + 2;
    QCOMPARE(progress.first(), std::pair(qint64(0), rows));
    QCOMPARE(progress.last(), std::pair(rows, rows));
    // Progress never goes backwards between reports.
    for (qsizetype i = 1; i < progress.size(); ++i)
        QVERIFY(progress[i].first >= progress[i - 1].first);

    QStringList figures;
    for (const server_copy::Figure& figure : outcome.figures) {
        // Every figure must agree between file and server; figure.what names it in the form the
        // command prints.
        QVERIFY2(figure.equal(), qPrintable(figure.what));
        figures << figure.what + QStringLiteral(": ") + figure.inFile;
    }
    // The 4503 loop bills pay 0, 0.01 and 0.02 in turn: 1501 groups of 0.03 give 45.03, and with
    // 987.82 from bills 1, 7 and 9 that is 1,032.85.
    QVERIFY2(figures.contains(QStringLiteral("Bills: 4507")), qPrintable(figures.join('\n')));
    // 1,000.10 + 0.07 - 12.35, and 0.03 for every three of the 4503 bills
    QVERIFY2(figures.contains(QStringLiteral("Bills: PaidAmount total: 1,032.85")),
             qPrintable(figures.join('\n')));
    QVERIFY2(figures.contains(QStringLiteral("Receipts: Received total: 1,000.17")),
             qPrintable(figures.join('\n')));
    QCOMPARE(fileHash(file), before);
    QCOMPARE(indexesOnServer(server_->address()), indexes);
}

void TestServerCopy::newRowsFollowTheCopiedOnes()
{
    QVERIFY2(server_copy::copy(schoolFile(), server_->address()).copied, "copy");
    database::WorkConnection server(server_->address());
    QSqlDatabase& db = server.db();
    // The file's highest student rowid is 5, so the server's next identity is 6, not 4 as a count
    // of rows would give.
    QCOMPARE(engine_fixtures::insertedRow(
                 db, QStringLiteral("INSERT INTO StudentRecord(IDNo) VALUES (?)"), {"000006"}),
             qint64(6));
    // Reminders 3 and 8 were copied, so the next one is 9.
    QCOMPARE(engine_fixtures::insertedRow(
                 db, QStringLiteral("INSERT INTO ReminderLog(IDNo) VALUES (?)"), {"000006"}),
             qint64(9));
    // The summary counts bills again once the copy is over.
    QCOMPARE(engine_fixtures::insertedRow(db,
                                          QStringLiteral("INSERT INTO TableOfBill(IDNo, YearName, "
                                                         "GradeName, SectionName) VALUES (?, ?, "
                                                         "?, ?)"),
                                          {"000001", "2024-2025", "GRADE 1", "Rizal"}),
             qint64(4603));
    // Bill 2 was filed under "GRADE 1" and bill 1 under "Grade 1"; the new bill joins bill 2's
    // row, so that row counts 2.
    QCOMPARE(sql::scalar(db, QStringLiteral("SELECT Bills FROM PeriodSummary WHERE "
                                            "GradeName::text = 'GRADE 1'"))
                 .toInt(),
             2);
}

void TestServerCopy::databaseWithDataIsRefused()
{
    QVERIFY2(server_copy::copy(schoolFile(), server_->address()).copied, "first copy");
    database::WorkConnection server(server_->address());
    QStringList before;
    for (const QString& table : CopiedTables)
        before << rowsOf(server.db(), table);

    // A second file, made separately with the same school; the numbers in the message are the rows
    // the first copy left on the server.
    const server_copy::Outcome again = server_copy::copy(schoolFile(), server_->address());
    QVERIFY(!again.copied);
    QVERIFY2(again.error.contains(QStringLiteral("already holds data (Students: 3, Bills: 4507, "
                                                 "Receipts: 2, Reminders logged: 2)")),
             qPrintable(again.error));
    QStringList after;
    for (const QString& table : CopiedTables)
        after << rowsOf(server.db(), table);
    // Nothing of the refused copy reached any copied table.
    QCOMPARE(after, before);
}

void TestServerCopy::failedCopyLeavesNothing_data()
{
    QTest::addColumn<QString>("billTrigger");  // plpgsql run before each bill is inserted
    QTest::addColumn<bool>("stop");            // the progress asks to stop
    QTest::addColumn<QString>("errorHas");

    // Raising inside the trigger makes the server refuse bill 2500, partway through the loop
    // bills.
    QTest::newRow("a bill refused midway")
        << "IF NEW.rowid = 2500 THEN RAISE EXCEPTION 'bill 2500 refused'; END IF;" << false
        << "bill 2500 refused";
    // RETURN NULL from a BEFORE trigger makes PostgreSQL skip the row without an error, so only
    // the final count check can catch it: 4507 read, 4506 stored.
    QTest::newRow("a bill lost on the way")
        << "IF NEW.rowid = 2500 THEN RETURN NULL; END IF;" << false
        << "Bills: 4507 in the file, 4506 on the server";
    // Bill 7 gets 1 added on insert, so only the PaidAmount total differs: 1,032.85 against
    // 1,033.85.
    QTest::newRow("a payment changed on the way")
        << "IF NEW.rowid = 7 THEN NEW.PaidAmount := NEW.PaidAmount + 1; END IF;" << false
        << "Bills: PaidAmount total: 1,032.85 in the file, 1,033.85 on the server";
    // No trigger is made; the progress callback stops the copy.
    QTest::newRow("stopped by the user") << "" << true << "the copy was stopped";
}

void TestServerCopy::failedCopyLeavesNothing()
{
    QFETCH(QString, billTrigger);
    QFETCH(bool, stop);
    QFETCH(QString, errorHas);
    QVERIFY(database::ensureSchema(server_->address()).isEmpty());
    database::WorkConnection server(server_->address());
    QSqlDatabase& db = server.db();
    // Only the rows with a trigger body install one; the body runs before the RETURN NEW that lets
    // every other row through unchanged.
    if (!billTrigger.isEmpty()) {
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("CREATE FUNCTION on_the_way() RETURNS trigger LANGUAGE "
                                          "plpgsql AS $$ BEGIN %1 RETURN NEW; END $$")
                               .arg(billTrigger)));
        QVERIFY(
            query.exec(QStringLiteral("CREATE TRIGGER on_the_way BEFORE INSERT ON "
                                      "TableOfBill FOR EACH ROW EXECUTE FUNCTION "
                                      "on_the_way()")));
    }
    int calls = 0;
    const server_copy::Outcome outcome =
        server_copy::copy(schoolFile(), server_->address(), [&](qint64 done, qint64) {
            ++calls;
            // With stop set, the first report at 600 rows or more returns false; without it, every
            // report lets the copy go on.
            return !stop || done < 600;
        });
    QVERIFY(!outcome.copied);
    QVERIFY2(outcome.error.contains(errorHas), qPrintable(outcome.error));
    // More than two progress calls show that rows were already being sent when the copy failed, so
    // the emptiness checked below is a real undo.
    QVERIFY2(calls > 2, "the copy ended before it was midway");
    QCOMPARE(rowsOnServer(db), qint64(0));
    // The file's counter is 4, so 0 here shows the counter was not carried over either.
    QCOMPARE(sql::scalar(db, QStringLiteral("SELECT LastNo FROM ReceiptCounter")).toInt(), 0);
    // The summary's triggers set aside during the copy are back.
    QCOMPARE(sql::scalar(db, QStringLiteral("SELECT count(*) FROM pg_trigger WHERE tgname IN "
                                            "('periodsummary_change', "
                                            "'periodsummary_spellings')"))
                 .toInt(),
             2);
}

void TestServerCopy::fileThatCannotBeCopied_data()
{
    QTest::addColumn<QString>("content");  // "" no file, "tables" a database without the tables
    QTest::addColumn<QString>("errorHas");

    QTest::newRow("no file") << ""
                             << "does not exist";
    QTest::newRow("another program's database") << "tables"
                                                << "lacks the table StudentRecord";
    QTest::newRow("a name with a character of code 0")
        << "code 0"
        << "StudentRecord row 5 holds in LastName a character of code 0";
}

void TestServerCopy::fileThatCannotBeCopied()
{
    QFETCH(QString, content);
    QFETCH(QString, errorHas);
    // absent.MDB is never created, so the "no file" case keeps this path.
    QString path = dir_.filePath(QStringLiteral("absent.MDB"));
    if (content == QLatin1String("tables")) {
        path = dir_.filePath(QStringLiteral("other.db"));
        // A plain SQLite file under its own connection name, holding one table the program does
        // not use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "other");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("CREATE TABLE Invoices (n INTEGER)")));
        db.close();
        // The handle is dropped before removeDatabase because Qt warns and keeps a connection
        // still referred to by a QSqlDatabase.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
    } else if (content == QLatin1String("code 0")) {
        path = schoolFile();
        database::WorkConnection file(path);
        // Puts a character of code 0 into student 5's last name; the error is expected to name
        // table, row and column.
        sql::run(file.db(), QStringLiteral("UPDATE StudentRecord SET LastName = ? WHERE rowid = 5"),
                 {QStringLiteral("Ze") + QChar(0) + QStringLiteral("d")});
    }
    const server_copy::Outcome outcome = server_copy::copy(path, server_->address());
    QVERIFY(!outcome.copied);
    QVERIFY2(outcome.error.contains(errorHas), qPrintable(outcome.error));
    database::WorkConnection server(server_->address());
    if (server.isOpen() && content != QLatin1String(""))
        QCOMPARE(rowsOnServer(server.db()), qint64(0));
}

void TestServerCopy::commandCopiesTheFoldersFile()
{
    // The program is looked for in ../src relative to the folder of the running test.
    const QString program =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../src/duepost");
    QVERIFY2(QFileInfo(program).isExecutable(), qPrintable(program));
    const QString folder = QFileInfo(schoolFile()).absolutePath();

    // First run before any server settings are written into the folder: the command exits with 1
    // and says why on standard error.
    QProcess noServer;
    noServer.start(program,
                   {QStringLiteral("--data-folder"), folder, QStringLiteral("--copy-to-server")});
    QVERIFY(noServer.waitForFinished(60000));
    QCOMPARE(noServer.exitCode(), 1);
    QVERIFY2(noServer.readAllStandardError().contains("names no database server"), "no server");

    // Only now does the folder name the scratch server.
    server_->writeSettingsInto(folder);
    QProcess copy;
    copy.start(program,
               {QStringLiteral("--data-folder"), folder, QStringLiteral("--copy-to-server")});
    QVERIFY(copy.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(copy.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(copy.readAllStandardError());
    QVERIFY2(copy.exitCode() == 0, qPrintable(err));
    // Figures go to standard output, progress to standard error.
    QVERIFY2(out.contains(QStringLiteral("Bills: 4507 in the file, 4507 on the server\n")),
             qPrintable(out));
    // 4515 is the same row total as in everyRowArrivesWithItsIdentity.
    QVERIFY2(err.contains(QStringLiteral("\n100% (4515 of 4515 rows)\n")), qPrintable(err));
    const QString password = server_->settings().password;
    QVERIFY(!password.isEmpty());
    // Neither stream may contain the scratch server's password.
    QVERIFY2(!out.contains(password) && !err.contains(password), "the password is never shown");

    // A second run finds the database holding the school.
    QProcess again;
    // Same command on the same folder; the server now holds the first run's rows.
    again.start(program,
                {QStringLiteral("--data-folder"), folder, QStringLiteral("--copy-to-server")});
    QVERIFY(again.waitForFinished(60000));
    QCOMPARE(again.exitCode(), 1);
    QVERIFY(again.readAllStandardError().contains("already holds data"));
}

// Runs every private slot of TestServerCopy under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestServerCopy)
// The planner's statistics of the tables filled in one go are there when the copy ends, not
// only after the server's own analysis gets round to them.
void TestServerCopy::copiedTablesHaveTheirStatistics()
{
    const server_copy::Outcome outcome = server_copy::copy(schoolFile(), server_->address());
    QVERIFY2(outcome.copied, qPrintable(outcome.error));
    database::WorkConnection serverSide(server_->address());
    // Unquoted table names are kept in lower case, hence the lower-case names; string_agg over the
    // distinct names gives one sorted line, listing a table only if it has statistics.
    QSqlQuery analysed = sql::run(
        serverSide.db(), QStringLiteral("SELECT string_agg(DISTINCT tablename::text, ',' ORDER BY "
                                        "tablename::text) FROM pg_stats WHERE schemaname = "
                                        "'public' AND tablename IN ('studentrecord', "
                                        "'tableofbill', 'periodsummary')"));
    QVERIFY(analysed.next());
    QCOMPARE(analysed.value(0).toString(),
             QStringLiteral("periodsummary,studentrecord,tableofbill"));
}

#include "test_server_copy.moc"
