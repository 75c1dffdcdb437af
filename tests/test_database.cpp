/*
 * Checks the database module. pathIn names the file, CreateMainDatabase builds a new file and
 * refuses any path that already exists, and ensureSchema completes an existing file without
 * disturbing its rows. openConnection, closeConnection and WorkConnection hand out connections
 * with shared settings. init gives each test a fresh temporary folder; most tests create the file,
 * open a WorkConnection, and inspect tables, columns, defaults and query plans through small
 * raw-SQL helpers. Failure tests check both the returned error text and that the folder afterwards
 * holds exactly the files expected.
 */
#include "data/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

const QString TodayDefault = QStringLiteral("strftime('%Y-%m-%d 00:00:00','now','localtime')");

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // An unreadable file gives an empty array, so a comparison with expected content fails instead
    // of stopping the run.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // True only when the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// name|declared type|default, one entry a column, in the table's order.
QStringList columnsOf(QSqlDatabase& db, const QString& table)
{
    QStringList columns;
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        return {query.lastError().text()};
    while (query.next()) {
        columns << QStringLiteral("%1|%2|%3")
                       .arg(query.value(1).toString(), query.value(2).toString(),
                            query.value(4).toString());
    }
    return columns;
}

// Names come back sorted, so expected lists are written alphabetically rather than in creation
// order.
QStringList tablesOf(QSqlDatabase& db)
{
    QStringList names;
    // The period summary and the periods' accounts are additions of their own, tested with
    // their triggers.
    QSqlQuery query(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name NOT IN "
                       "('PeriodSummary', 'PeriodSpellings', 'PeriodAccounts', 'BillingPeriods') "
                       "ORDER BY name"),
        db);
    while (query.next())
        names << query.value(0).toString();
    return names;
}

// Joins the detail column of EXPLAIN QUERY PLAN, so tests can search for USING INDEX, COVERING
// INDEX, or TEMP B-TREE, which signals a sort the index did not cover.
QString planOf(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("EXPLAIN QUERY PLAN ") + sql))
        return query.lastError().text();
    QStringList steps;
    while (query.next())
        steps << query.value(3).toString();
    return steps.join(QLatin1Char('\n'));
}

bool exec(QSqlDatabase& db, const QString& sql, const QVariantList& params = {})
{
    QSqlQuery query(db);
    // The result of prepare is not checked, so a bad statement surfaces as the exec failure and
    // its warning.
    query.prepare(sql);
    for (const QVariant& value : params)
        query.addBindValue(value);
    if (!query.exec()) {
        qWarning() << sql << query.lastError().text();
        return false;
    }
    return true;
}

QVariant scalar(QSqlDatabase& db, const QString& sql, const QVariantList& params = {})
{
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant& value : params)
        query.addBindValue(value);
    if (!query.exec() || !query.next())
        return QStringLiteral("<error: %1>").arg(query.lastError().text());
    return query.value(0);
}

}  // namespace

class TestDatabase : public QObject {
    Q_OBJECT

private slots:
    void init();
    void pathIsTheFileInTheFolder();

    void newFileHasBothTablesColumnForColumn();
    void newFileHasTheIndexesTheFrequentStatementsUse();
    void sparseInsertGetsTheDefaults();
    void textComparisonsIgnoreCase();
    void equalStudentNumbersAreAllowed();

    void creationInAFolderThatCannotExistLeavesNoFile();
    void creationInAReadOnlyFolderLeavesNoFile();
    void creationNeverOverwritesAnExistingFile();

    void ensureSchemaAddsAMissingTableKeepingRows();
    void ensureSchemaRefusesAFileThatIsNoDatabase();
    void ensureSchemaOnACompleteFileChangesNothing();
    void ensureSchemaRunsOnlyWhatIsMissingOrDue();

    void connectionHasTheSharedSettings();
    void connectionToAMissingFileCreatesNothing();
    void connectionsSeeEachOthersCommittedWrites();
    void workConnectionsAreSeparateAndRemovedAtTheEnd();

private:
    // Held through unique_ptr so init can replace it for every test; destroying the old
    // QTemporaryDir removes its folder and everything in it.
    std::unique_ptr<QTemporaryDir> dir_;
    QString path_;
};

void TestDatabase::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    // Only the intended location; no file exists there until a test creates one.
    path_ = database::pathIn(dir_->path());
}

void TestDatabase::pathIsTheFileInTheFolder()
{
    // The fixed file name is appended to whatever folder is given, even one that does not exist.
    QCOMPARE(database::pathIn(QStringLiteral("/opt/school")),
             QStringLiteral("/opt/school/MainData.MDB"));
}

void TestDatabase::newFileHasBothTablesColumnForColumn()
{
    // An empty string means success; any other text is the error.
    QCOMPARE(database::CreateMainDatabase(path_), QString());
    // Only the file itself: the name it was built under is gone.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("MainData.MDB")});

    // errorText explains why the connection did not open.
    database::WorkConnection work(path_);
    QVERIFY2(work.isOpen(), qPrintable(work.errorText()));
    QCOMPARE(tablesOf(work.db()),
             (QStringList{QStringLiteral("ChangeRecord"), QStringLiteral("PaymentJournal"),
                          QStringLiteral("ReceiptCounter"), QStringLiteral("ReceiptPrints"),
                          QStringLiteral("ReminderLog"), QStringLiteral("StudentRecord"),
                          QStringLiteral("TableOfBill")}));
    // table_info lists columns in declared order, keeps TEXT(10) as the declared type, and shows
    // '' as each text default, so a sparse insert gets empty strings rather than NULL.
    QCOMPARE(columnsOf(work.db(), QStringLiteral("StudentRecord")),
             (QStringList{
                 QStringLiteral("IDNo|TEXT(10)|''"),
                 QStringLiteral("LastName|TEXT(50)|''"),
                 QStringLiteral("FirstName|TEXT(50)|''"),
                 QStringLiteral("MiddleName|TEXT(50)|''"),
                 QStringLiteral("ParentName|TEXT(150)|''"),
                 QStringLiteral("ContactNo|TEXT(50)|''"),
                 QStringLiteral("Gender|TEXT(10)|''"),
             }));
    // Eleven columns; the ensureSchema test later checks this count.
    QCOMPARE(columnsOf(work.db(), QStringLiteral("TableOfBill")),
             (QStringList{
                 QStringLiteral("IDNo|TEXT(10)|''"),
                 QStringLiteral("Months|DATETIME|") + TodayDefault,
                 QStringLiteral("AmountFee|DOUBLE|0"),
                 QStringLiteral("SMSDate|DATETIME|") + TodayDefault,
                 QStringLiteral("BalanceBill|DOUBLE|0"),
                 QStringLiteral("CurrentBill|DOUBLE|0"),
                 QStringLiteral("PaidAmount|DOUBLE|0"),
                 QStringLiteral("YearName|TEXT(50)|''"),
                 QStringLiteral("GradeName|TEXT(50)|''"),
                 QStringLiteral("SectionName|TEXT(50)|''"),
                 QStringLiteral("SMSCount|SMALLINT|0"),
             }));
    QCOMPARE(scalar(work.db(), QStringLiteral("SELECT count(*) FROM StudentRecord")).toInt(), 0);
    QCOMPARE(scalar(work.db(), QStringLiteral("SELECT count(*) FROM TableOfBill")).toInt(), 0);
}

void TestDatabase::newFileHasTheIndexesTheFrequentStatementsUse()
{
    QCOMPARE(database::CreateMainDatabase(path_), QString());
    database::WorkConnection work(path_);
    QVERIFY(work.isOpen());

    // The filter and the ORDER BY must both be served by an index, so rows come out sorted with no
    // temporary sort.
    const QString billing =
        planOf(work.db(), QStringLiteral("SELECT TableOfBill.rowid AS RowId, * FROM TableOfBill "
                                         "WHERE IDNo='000001' AND YearName='YEAR 2019-2020' "
                                         "AND GradeName='GRADE 1' AND SectionName='SECTION 1' "
                                         "ORDER BY Months, SMSDate"));
    QVERIFY2(billing.contains(QStringLiteral("USING INDEX")), qPrintable(billing));
    QVERIFY2(!billing.contains(QStringLiteral("TEMP B-TREE")), qPrintable(billing));

    // The dates are stored as text of this form, so a range on the strings selects one day and can
    // use an index on SMSDate.
    const QString today = planOf(
        work.db(), QStringLiteral("SELECT * FROM TableOfBill WHERE SMSDate >= "
                                  "'2019-07-09 00:00:00' AND SMSDate < '2019-07-10 00:00:00'"));
    QVERIFY2(today.contains(QStringLiteral("USING INDEX")), qPrintable(today));

    const QString student =
        planOf(work.db(), QStringLiteral("SELECT * FROM StudentRecord WHERE IDNo='000001'"));
    QVERIFY2(student.contains(QStringLiteral("USING INDEX")), qPrintable(student));

    // A covering index means every selected column is read from the index alone, never from the
    // table.
    const QString periods =
        planOf(work.db(), QStringLiteral("SELECT DISTINCT IDNo, YearName, GradeName, SectionName "
                                         "FROM TableOfBill WHERE YearName='YEAR 2019-2020'"));
    QVERIFY2(periods.contains(QStringLiteral("COVERING INDEX")), qPrintable(periods));
}

void TestDatabase::sparseInsertGetsTheDefaults()
{
    QCOMPARE(database::CreateMainDatabase(path_), QString());
    database::WorkConnection work(path_);
    QVERIFY(work.isOpen());

    // Dates taken before and after the inserts let a run that crosses midnight accept either day.
    const QString before = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
    QVERIFY(exec(work.db(), QStringLiteral("INSERT INTO StudentRecord(IDNo) VALUES ('000001')")));
    QVERIFY(exec(work.db(), QStringLiteral("INSERT INTO TableOfBill(IDNo) VALUES ('000001')")));
    const QString after = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00"));

    QSqlQuery student(QStringLiteral("SELECT * FROM StudentRecord"), work.db());
    QVERIFY(student.next());
    for (const char* column :
         {"LastName", "FirstName", "MiddleName", "ParentName", "ContactNo", "Gender"}) {
        const QVariant value = student.value(QLatin1String(column));
        // Each column must hold a non-null empty string, which comes from the '' default.
        QVERIFY2(!value.isNull() && value.toString().isEmpty(), column);
    }

    QSqlQuery bill(QStringLiteral("SELECT *, typeof(AmountFee) AS FeeType, "
                                  "typeof(SMSCount) AS CountType FROM TableOfBill"),
                   work.db());
    QVERIFY(bill.next());
    for (const char* column : {"Months", "SMSDate"}) {
        const QString value = bill.value(QLatin1String(column)).toString();
        QVERIFY2(value == before || value == after, qPrintable(value));
    }
    for (const char* column : {"YearName", "GradeName", "SectionName"}) {
        const QVariant value = bill.value(QLatin1String(column));
        QVERIFY2(!value.isNull() && value.toString().isEmpty(), column);
    }
    for (const char* column :
         {"AmountFee", "BalanceBill", "CurrentBill", "PaidAmount", "SMSCount"}) {
        const QVariant value = bill.value(QLatin1String(column));
        QVERIFY2(!value.isNull() && value.toDouble() == 0.0, column);
    }
    // typeof shows the storage class: the fee default is stored as real and the count as integer.
    QCOMPARE(bill.value(QStringLiteral("FeeType")).toString(), QStringLiteral("real"));
    QCOMPARE(bill.value(QStringLiteral("CountType")).toString(), QStringLiteral("integer"));
}

void TestDatabase::textComparisonsIgnoreCase()
{
    QCOMPARE(database::CreateMainDatabase(path_), QString());
    database::WorkConnection work(path_);
    QVERIFY(work.isOpen());

    const QMap<QString, QStringList> textColumns = {
        {QStringLiteral("StudentRecord"),
         {"IDNo", "LastName", "FirstName", "MiddleName", "ParentName", "ContactNo", "Gender"}},
        {QStringLiteral("TableOfBill"), {"IDNo", "YearName", "GradeName", "SectionName"}},
    };
    // For each text column, the table is emptied, 'MALE' is inserted into that column alone, and
    // an equality test with 'male' must find exactly one row, which proves that column compares
    // without case.
    for (auto it = textColumns.cbegin(); it != textColumns.cend(); ++it) {
        for (const QString& column : it.value()) {
            QVERIFY(exec(work.db(), QStringLiteral("DELETE FROM %1").arg(it.key())));
            QVERIFY(exec(work.db(),
                         QStringLiteral("INSERT INTO %1(%2) VALUES (?)").arg(it.key(), column),
                         {QStringLiteral("MALE")}));
            const QVariant found =
                scalar(work.db(),
                       QStringLiteral("SELECT count(*) FROM %1 WHERE %2 = ?").arg(it.key(), column),
                       {QStringLiteral("male")});
            QVERIFY2(found.toInt() == 1, qPrintable(it.key() + QLatin1Char('.') + column));
        }
    }

    QVERIFY(exec(work.db(), QStringLiteral("DELETE FROM StudentRecord")));
    QVERIFY(exec(work.db(), QStringLiteral("INSERT INTO StudentRecord(Gender) VALUES ('MALE')")));
    // LIKE also matches 'ma%' against MALE, ignoring case.
    QCOMPARE(scalar(work.db(),
                    QStringLiteral("SELECT count(*) FROM StudentRecord WHERE Gender LIKE 'ma%'"))
                 .toInt(),
             1);
}

void TestDatabase::equalStudentNumbersAreAllowed()
{
    QCOMPARE(database::CreateMainDatabase(path_), QString());
    database::WorkConnection work(path_);
    QVERIFY(work.isOpen());
    // Two students share number 000007, and both rows must be accepted.
    for (const char* name : {"SANTOS", "REYES"}) {
        QVERIFY(exec(work.db(),
                     QStringLiteral("INSERT INTO StudentRecord(IDNo, LastName) VALUES (?, ?)"),
                     {QStringLiteral("000007"), QLatin1String(name)}));
    }
    QCOMPARE(
        scalar(work.db(), QStringLiteral("SELECT count(*) FROM StudentRecord WHERE IDNo='000007'"))
            .toInt(),
        2);
}

void TestDatabase::creationInAFolderThatCannotExistLeavesNoFile()
{
    // A plain file stands where the folder should be, so no file can be created beneath it.
    const QString plainFile = dir_->filePath(QStringLiteral("not-a-folder"));
    QVERIFY(writeFile(plainFile, "text"));
    const QString path = database::pathIn(plainFile);

    const QString error = database::CreateMainDatabase(path);
    // The message must name the folder and then carry a reason after it, which the length check
    // below enforces.
    QVERIFY2(error.startsWith(QStringLiteral("Cannot create the database file in ") + plainFile),
             qPrintable(error));
    QVERIFY2(error.length() > QStringLiteral("Cannot create the database file in : ").length() +
                                  plainFile.length(),
             qPrintable(error));
    // Neither the database nor any side file may appear, and the plain file keeps its content.
    QVERIFY(!QFileInfo::exists(path));
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("not-a-folder")});
    QCOMPARE(readAll(plainFile), QByteArray("text"));
}

void TestDatabase::creationInAReadOnlyFolderLeavesNoFile()
{
    // Permission bits do not stop a process whose effective user id is 0.
    if (geteuid() == 0)
        QSKIP("permissions do not bind the superuser");
    const QString folder = dir_->filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkdir(folder));
    // Read and execute for everyone but write for no one, so no file can be created inside.
    QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                              QFile::ExeGroup | QFile::ReadOther |
                                              QFile::ExeOther));
    const QString path = database::pathIn(folder);

    const QString error = database::CreateMainDatabase(path);
    // Write permission is restored before any check that could return early, so QTemporaryDir can
    // still remove the folder.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QCOMPARE(
        error,
        QStringLiteral("Cannot create the database file in %1: Permission denied").arg(folder));
    // The folder stays empty, including any hidden files.
    QVERIFY(QDir(folder).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TestDatabase::creationNeverOverwritesAnExistingFile()
{
    const QByteArray content = "students of 2019, not a database at all";
    // Plain text is written under the database's own name.
    QVERIFY(writeFile(path_, content));

    const QString error = database::CreateMainDatabase(path_);
    QVERIFY(!error.isEmpty());
    // The content is unchanged, and no other file was left beside it.
    QCOMPARE(readAll(path_), content);
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("MainData.MDB")});

    // An empty file is no exception: it is the user's file, not ours to replace.
    QVERIFY(writeFile(path_, QByteArray()));
    QVERIFY(!database::CreateMainDatabase(path_).isEmpty());
    QCOMPARE(QFileInfo(path_).size(), 0);
}

void TestDatabase::ensureSchemaAddsAMissingTableKeepingRows()
{
    // A file holding only the students, as an interrupted older build could leave it.
    {
        // A connection of the test's own, scoped so it is closed and released before
        // removeDatabase.
        const QString name = QStringLiteral("seed");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path_);
            QVERIFY(db.open());
            QVERIFY(exec(db, QStringLiteral("CREATE TABLE StudentRecord (IDNo TEXT(10), "
                                            "LastName TEXT(50), FirstName TEXT(50), "
                                            "MiddleName TEXT(50), ParentName TEXT(150), "
                                            "ContactNo TEXT(50), Gender TEXT(10))")));
            QVERIFY(exec(db, QStringLiteral("INSERT INTO StudentRecord VALUES "
                                            "('000001','SANTOS','ANA','CRUZ','JOSE',"
                                            "'09171234567','FEMALE')")));
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    // The file has only a bare StudentRecord with no defaults, and ensureSchema must complete it.
    QCOMPARE(database::ensureSchema(path_), QString());

    database::WorkConnection work(path_);
    QVERIFY(work.isOpen());
    QCOMPARE(tablesOf(work.db()),
             (QStringList{QStringLiteral("ChangeRecord"), QStringLiteral("PaymentJournal"),
                          QStringLiteral("ReceiptCounter"), QStringLiteral("ReceiptPrints"),
                          QStringLiteral("ReminderLog"), QStringLiteral("StudentRecord"),
                          QStringLiteral("TableOfBill")}));
    // The bills table was added with the same eleven columns a new file gets.
    QCOMPARE(columnsOf(work.db(), QStringLiteral("TableOfBill")).size(), 11);
    // The existing student row survives unchanged, and it is still the only one.
    QCOMPARE(scalar(work.db(), QStringLiteral("SELECT LastName || FirstName || ContactNo "
                                              "FROM StudentRecord WHERE IDNo='000001'"))
                 .toString(),
             QStringLiteral("SANTOSANA09171234567"));
    QCOMPARE(scalar(work.db(), QStringLiteral("SELECT count(*) FROM StudentRecord")).toInt(), 1);
    QVERIFY(exec(work.db(), QStringLiteral("INSERT INTO TableOfBill(IDNo) VALUES ('000001')")));
    // The index on StudentRecord is added even though the table already existed.
    const QString plan = planOf(work.db(), QStringLiteral("SELECT * FROM StudentRecord "
                                                          "WHERE IDNo='000001'"));
    QVERIFY2(plan.contains(QStringLiteral("USING INDEX")), qPrintable(plan));
}

void TestDatabase::ensureSchemaRefusesAFileThatIsNoDatabase()
{
    QByteArray junk;
    // 4096 bytes of content that is not a database file.
    for (int i = 0; i < 4096; ++i)
        junk.append(static_cast<char>((i * 7919 + 13) % 251));
    QVERIFY(writeFile(path_, junk));

    const QString error = database::ensureSchema(path_);
    // The error names the path, and the bytes are left untouched.
    QVERIFY2(error.contains(path_), qPrintable(error));
    QCOMPARE(readAll(path_), junk);

    // A connection to it is refused too, and leaves it as it was.
    {
        database::WorkConnection work(path_);
        // Opening a connection fails on the same file.
        QVERIFY(!work.isOpen());
        QVERIFY(!work.errorText().isEmpty());
    }
    QCOMPARE(readAll(path_), junk);
    // No journal or other side file was left beside the file.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("MainData.MDB")});

    // Text that happens to start like a database is still refused by the engine.
    const QByteArray fake = QByteArray("SQLite format 3", 16) + junk;
    QVERIFY(writeFile(path_, fake));
    QVERIFY(!database::ensureSchema(path_).isEmpty());
    QCOMPARE(readAll(path_), fake);
}

void TestDatabase::ensureSchemaOnACompleteFileChangesNothing()
{
    // The file is created once; both later ensureSchema calls must succeed and keep the 1500 fee
    // row.
    QCOMPARE(database::CreateMainDatabase(path_), QString());
    {
        database::WorkConnection work(path_);
        QVERIFY(exec(work.db(), QStringLiteral("INSERT INTO TableOfBill(IDNo, AmountFee) "
                                               "VALUES ('000001', 1500)")));
    }
    QCOMPARE(database::ensureSchema(path_), QString());
    QCOMPARE(database::ensureSchema(path_), QString());
    database::WorkConnection work(path_);
    QCOMPARE(scalar(work.db(), QStringLiteral("SELECT sum(AmountFee) FROM TableOfBill")).toDouble(),
             1500.0);
    // two tables, five indexes, the period summary with its index and five triggers and its
    // table of spellings with its index, the payment journal with its three indexes, its
    // receipt counter and the bills' trigger that keeps new ids above the journal's, the
    // reminder log with its two indexes and the one that lets a bill be claimed for sending
    // once, and the periods' accounts with their index and three triggers and the billing
    // periods with their index, the change record with its two indexes, the three triggers
    // of each table it follows and the two that keep it as written, and the receipts' prints
    QCOMPARE(scalar(work.db(), QStringLiteral("SELECT count(*) FROM sqlite_master")).toInt(), 48);
}

// The step reads the schema tables and runs a statement only while its object is missing or
// its condition holds: a complete file is not written at all (a writer holding it does not
// hold up the start), a summary refill runs only when its triggers are missing, and a missing
// index alone is made again.
void TestDatabase::ensureSchemaRunsOnlyWhatIsMissingOrDue()
{
    QCOMPARE(database::CreateMainDatabase(path_), QString());
    database::WorkConnection work(path_);
    // Two bills for the same student and period; the triggers keep the summary's Bills count at 2.
    QVERIFY(exec(work.db(), QStringLiteral("INSERT INTO TableOfBill(IDNo, YearName, GradeName, "
                                           "SectionName, AmountFee) VALUES ('000001', 'Y', "
                                           "'G', 'S', 1500), ('000001', 'Y', 'G', 'S', 1500)")));
    const QString summary = QStringLiteral("SELECT Bills FROM PeriodSummary WHERE IDNo = '000001'");
    QCOMPARE(scalar(work.db(), summary).toInt(), 2);

    // Another window in the middle of a write: a start that wrote would wait for it and fail.
    database::WorkConnection writer(path_);
    // BEGIN IMMEDIATE takes the write lock, and ensureSchema must still return success while it is
    // held.
    QVERIFY(exec(writer.db(), QStringLiteral("BEGIN IMMEDIATE")));
    QCOMPARE(database::ensureSchema(path_), QString());
    QVERIFY(exec(writer.db(), QStringLiteral("COMMIT")));

    // A wrong count stays while the triggers are there (nothing refills it)...
    QVERIFY(exec(work.db(), QStringLiteral("UPDATE PeriodSummary SET Bills = 7")));
    QCOMPARE(database::ensureSchema(path_), QString());
    QCOMPARE(scalar(work.db(), summary).toInt(), 7);
    // ...and is counted again from the bills once one of them is missing, which is made again.
    QVERIFY(exec(work.db(), QStringLiteral("DROP TRIGGER PeriodSummary_Update")));
    QCOMPARE(database::ensureSchema(path_), QString());
    QCOMPARE(scalar(work.db(), summary).toInt(), 2);
    QCOMPARE(scalar(work.db(), QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = "
                                              "'PeriodSummary_Update'"))
                 .toInt(),
             1);

    // An index dropped by hand comes back; the receipt counter keeps its number.
    QVERIFY(exec(work.db(), QStringLiteral("UPDATE ReceiptCounter SET LastNo = 41")));
    QVERIFY(exec(work.db(), QStringLiteral("DROP INDEX StudentRecord_Name")));
    QCOMPARE(database::ensureSchema(path_), QString());
    QCOMPARE(scalar(work.db(), QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = "
                                              "'StudentRecord_Name'"))
                 .toInt(),
             1);
    QCOMPARE(scalar(work.db(), QStringLiteral("SELECT LastNo FROM ReceiptCounter")).toInt(), 41);
    // The full set of 48 schema objects is back after the repairs.
    QCOMPARE(scalar(work.db(), QStringLiteral("SELECT count(*) FROM sqlite_master")).toInt(), 48);
}

void TestDatabase::connectionHasTheSharedSettings()
{
    QCOMPARE(database::CreateMainDatabase(path_), QString());
    const QString name = QStringLiteral("settings");
    {
        // Starting from non-empty text proves that openConnection clears the error on success.
        QString error = QStringLiteral("untouched");
        QSqlDatabase db = database::openConnection(path_, name, &error);
        QVERIFY(db.isOpen());
        QCOMPARE(error, QString());
        QCOMPARE(scalar(db, QStringLiteral("PRAGMA journal_mode")).toString(),
                 QStringLiteral("wal"));
        // synchronous 2 is FULL, foreign keys are off, and the busy timeout is 5000 milliseconds.
        QCOMPARE(scalar(db, QStringLiteral("PRAGMA synchronous")).toInt(), 2);
        QCOMPARE(scalar(db, QStringLiteral("PRAGMA foreign_keys")).toInt(), 0);
        QCOMPARE(scalar(db, QStringLiteral("PRAGMA busy_timeout")).toInt(), 5000);
        QVERIFY(exec(db, QStringLiteral("INSERT INTO StudentRecord(IDNo) VALUES ('000001')")));
    }
    // Called after the block has dropped its handle, and it removes the name from Qt's registry.
    database::closeConnection(name);
    QVERIFY(!QSqlDatabase::contains(name));
}

void TestDatabase::connectionToAMissingFileCreatesNothing()
{
    const QString name = QStringLiteral("missing");
    {
        QString error;
        // The file is missing, so the connection does not open and the error names the path.
        QSqlDatabase db = database::openConnection(path_, name, &error);
        QVERIFY(!db.isOpen());
        QVERIFY2(error.contains(path_), qPrintable(error));
    }
    database::closeConnection(name);
    {
        database::WorkConnection work(path_);
        QVERIFY(!work.isOpen());
        QVERIFY(work.errorText().contains(path_));
    }
    // Neither openConnection nor WorkConnection created the file.
    QVERIFY(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

void TestDatabase::connectionsSeeEachOthersCommittedWrites()
{
    QCOMPARE(database::CreateMainDatabase(path_), QString());
    const QString name = QStringLiteral("long-lived");
    {
        // The error pointer is optional here.
        QSqlDatabase reader = database::openConnection(path_, name);
        QVERIFY(reader.isOpen());
        QCOMPARE(scalar(reader, QStringLiteral("SELECT count(*) FROM TableOfBill")).toInt(), 0);
        {
            database::WorkConnection work(path_);
            // The insert stays uncommitted until the commit below.
            QVERIFY(work.db().transaction());
            QVERIFY(exec(work.db(), QStringLiteral("INSERT INTO TableOfBill(IDNo) VALUES (?)"),
                         {QStringLiteral("000001")}));
            // Uncommitted rows stay invisible to the other connection, and it is not blocked.
            QCOMPARE(scalar(reader, QStringLiteral("SELECT count(*) FROM TableOfBill")).toInt(), 0);
            QVERIFY(work.db().commit());
        }
        // Once committed, the long-lived reader sees the new row.
        QCOMPARE(scalar(reader, QStringLiteral("SELECT count(*) FROM TableOfBill")).toInt(), 1);
    }
    database::closeConnection(name);
}

void TestDatabase::workConnectionsAreSeparateAndRemovedAtTheEnd()
{
    QCOMPARE(database::CreateMainDatabase(path_), QString());
    QString first;
    QString second;
    {
        // Two connections to the same file in one scope get distinct registered names, and leaving
        // the scope removes both.
        database::WorkConnection a(path_);
        database::WorkConnection b(path_);
        QVERIFY(a.isOpen() && b.isOpen());
        QCOMPARE(a.errorText(), QString());
        first = a.db().connectionName();
        second = b.db().connectionName();
        QVERIFY(first != second);
        QVERIFY(QSqlDatabase::contains(first) && QSqlDatabase::contains(second));
    }
    QVERIFY(!QSqlDatabase::contains(first));
    QVERIFY(!QSqlDatabase::contains(second));
}

QTEST_GUILESS_MAIN(TestDatabase)
#include "test_database.moc"
