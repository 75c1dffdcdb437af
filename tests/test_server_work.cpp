// The work on a server done without waste. The record list: the filters' texts reach the
// statement as they are written, the rows come while the engine still makes the later ones,
// and the lists (and a save's same-name check) are read from indexes rather than sorted or
// scanned. The writes: one kept connection, not a new sign-in for each.
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>

#include "browse/record_list_query.h"
#include "data/dialect.h"
#include "data/sql.h"
#include "platform/data_source.h"
#include "platform/reported_write.h"
#include "scripted_dialogs.h"
#include "students/number_allocation.h"
#include "support/temp_database.h"

using browse::GenderFilter;
using browse::ListFilter;
using browse::ListView;

namespace {

void addStudent(QSqlDatabase& db, const QString& idNo, const QString& last, const QString& gender)
{
    sql::run(db,
             QStringLiteral("INSERT INTO StudentRecord(IDNo, LastName, FirstName, MiddleName, "
                            "ParentName, ContactNo, Gender) VALUES(?, ?, 'ANA', 'B', 'PARENT', "
                            "'0917', ?)"),
             {idNo, last, gender});
}

void addBill(QSqlDatabase& db, const QVariant& idNo, const QVariant& year, const QVariant& grade,
             const QVariant& section)
{
    sql::run(db,
             QStringLiteral("INSERT INTO TableOfBill(IDNo, Months, YearName, GradeName, "
                            "SectionName) VALUES(?, '2026-06-15 00:00:00', ?, ?, ?)"),
             {idNo, year, grade, section});
}

// The plan the server chooses for the statement, as text, with the given planner settings. The
// values are plain texts, written into the statement as EXPLAIN cannot be prepared.
QString planOf(QSqlDatabase& db, const Statement& statement, const QStringList& settings)
{
    for (const QString& setting : settings)
        QSqlQuery(db).exec(QStringLiteral("SET ") + setting);
    QString sql = statement.sql;
    for (const QVariant& value : statement.params)
        sql.replace(sql.indexOf(QLatin1Char('?')), 1,
                    QLatin1Char('\'') + value.toString() + QLatin1Char('\''));
    QSqlQuery query(db);
    QString plan;
    if (!query.exec(QStringLiteral("EXPLAIN ") + sql))
        return query.lastError().text();
    while (query.next())
        plan += query.value(0).toString() + QLatin1Char('\n');
    query.finish();
    QSqlQuery(db).exec(QStringLiteral("RESET ALL"));
    return plan;
}

// A school of 3,000 students with six year periods each, in three grades of two sections,
// with the statistics and visibility a school's server keeps, so that the planner weighs the
// plans as it would there.
bool fillSchoolOfSomeSize(QSqlDatabase& db)
{
    sql::run(db, QStringLiteral("INSERT INTO StudentRecord(IDNo, LastName, FirstName, MiddleName, "
                                "ParentName, ContactNo, Gender) SELECT lpad(n::text, 6, '0'), "
                                "'NAME ' || (n % 97), 'FIRST ' || n, 'M', 'PARENT', '0917', "
                                "CASE WHEN n % 2 = 0 THEN 'MALE' ELSE 'FEMALE' END "
                                "FROM generate_series(1, 3000) AS n"));
    sql::run(db, QStringLiteral(
                     "INSERT INTO TableOfBill(IDNo, Months, YearName, GradeName, SectionName) "
                     "SELECT lpad(n::text, 6, '0'), '2026-06-15 00:00:00', 'YEAR ' || y, "
                     "'GRADE ' || (n % 3), 'SECTION ' || (n % 3) || '-' || (n % 2) "
                     "FROM generate_series(1, 3000) AS n, generate_series(2020, 2025) AS y"));
    return QSqlQuery(db).exec(QStringLiteral("VACUUM ANALYZE"));
}

#define NEED_SERVER()           \
    if (!test_server::active()) \
    QSKIP("runs on the test server")

}  // namespace

class TestServerWork : public QObject {
    Q_OBJECT
private slots:
    void filterTextsReachTheStatementAsWritten_data();
    void filterTextsReachTheStatementAsWritten();
    void firstRowsComeBeforeTheLastAreMade();
    void statementsReadTheirRowsThroughIndexes_data();
    void statementsReadTheirRowsThroughIndexes();
    void gradeFilterReadsThatGradeAlone();
    void wideFiltersGiveTheirFirstRowsBeforeTheLast_data();
    void wideFiltersGiveTheirFirstRowsBeforeTheLast();
    void plannerKnowsTheSizeOfASection();
    void writesShareAConnectionThatComesBackAfterALoss();
    void searchProbeFindsEveryPeriodsWords_data();
    void searchProbeFindsEveryPeriodsWords();
};

void TestServerWork::filterTextsReachTheStatementAsWritten_data()
{
    QTest::addColumn<QString>("year");
    QTest::newRow("quote") << QStringLiteral("YEAR O'NEIL'S 2026");
    QTest::newRow("backslash") << QStringLiteral("YEAR 2026\\2027");
    QTest::newRow("question mark") << QStringLiteral("YEAR ? 2026");
    QTest::newRow("double quote") << QStringLiteral("YEAR \"2026\"");
}

void TestServerWork::filterTextsReachTheStatementAsWritten()
{
    QFETCH(QString, year);
    TempDatabase school;
    QVERIFY2(school.isReady(), qPrintable(school.creationError()));
    addStudent(school.db(), QStringLiteral("000001"), QStringLiteral("CRUZ"),
               QStringLiteral("FEMALE"));
    addStudent(school.db(), QStringLiteral("000002"), QStringLiteral("DIAZ"),
               QStringLiteral("MALE"));
    addBill(school.db(), QStringLiteral("000001"), year, QStringLiteral("GRADE ?"),
            QStringLiteral("SECTION '1'"));
    // The same texts less their marks, which a statement that lost them would find instead.
    addBill(school.db(), QStringLiteral("000002"), QStringLiteral("YEAR 2026"),
            QStringLiteral("GRADE "), QStringLiteral("SECTION 1"));

    ListFilter f;
    f.view = ListView::Billing;
    f.yearName = year;
    f.gradeName = QStringLiteral("GRADE ?");
    f.sectionName = QStringLiteral("SECTION '1'");
    f.gender = GenderFilter::Female;
    DataSource list;
    QVERIFY(list.bindDatabase(school.path()));
    list.setRecordSource(browse::recordListStatement(f, Dialect::of(school.db())));
    QVERIFY2(list.refresh(), qPrintable(list.lastError()));
    list.finishLoading();
    QCOMPARE(list.rowCount(), 1);
    QCOMPARE(list.value(0, QStringLiteral("IDNo")).toString(), QStringLiteral("000001"));
    QCOMPARE(list.value(0, QStringLiteral("YearName")).toString(), year);
}

// A statement whose later rows fail: rows that came before the failure are on screen, and the
// failure is heard when the loading reaches it.
void TestServerWork::firstRowsComeBeforeTheLastAreMade()
{
    NEED_SERVER();
    TempDatabase school;
    QVERIFY2(school.isReady(), qPrintable(school.creationError()));
    Statement late;
    late.sql = QStringLiteral(
        "SELECT n, 1 / (4000 - n) AS Late FROM generate_series(1, 5000) AS n WHERE n > ?");
    late.params = {0};
    late.countSql = QStringLiteral("SELECT 5000");
    DataSource list;
    QVERIFY(list.bindDatabase(school.path()));
    list.setRecordSource(late);
    QVERIFY2(list.refresh(), qPrintable(list.lastError()));
    QVERIFY(list.lastError().isEmpty());
    QCOMPARE(list.value(0, QStringLiteral("n")).toInt(), 1);
    list.finishLoading();
    QVERIFY(!list.lastError().isEmpty());
    QCOMPARE(list.rowCount(), 3999);
}

// The statements of the plans looked at, by case number.
enum PlanCase { StudentList, StudentListOfOneGender, SameNameCheck };

Statement planCaseStatement(PlanCase c)
{
    const Dialect& d = Dialect::postgresql();
    ListFilter f;
    switch (c) {
        case StudentList:
            return browse::recordListStatement(f, d);
        case StudentListOfOneGender:
            f.gender = GenderFilter::Female;
            return browse::recordListStatement(f, d);
        case SameNameCheck:
            break;
    }
    Statement s;
    s.sql = students::nameKeyQuery(d);
    s.params = {QStringLiteral("CRUZANAB")};
    return s;
}

void TestServerWork::statementsReadTheirRowsThroughIndexes_data()
{
    QTest::addColumn<int>("statement");
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QString>("expected");  // a part of the plan
    QTest::addColumn<QString>("unexpected");
    // Sorting the students costs a case-blind comparison of texts at every step; an index in
    // the list's order, term for term, gives them without one. Kept from sorting at all, the
    // planner shows whether an index can give the order.
    const QStringList noSort = {QStringLiteral("enable_sort = off")};
    const QStringList noFullScan = {QStringLiteral("enable_seqscan = off"),
                                    QStringLiteral("enable_nestloop = off")};
    QTest::newRow("student list in name order") << int(StudentList) << noSort << "Index Only Scan"
                                                << "Sort";
    QTest::newRow("one gender's students in name order")
        << int(StudentListOfOneGender) << noSort << "Index Cond: (gender = 'FEMALE'::citext)"
        << "Sort";
    QTest::newRow("same-name check of a save") << int(SameNameCheck) << noFullScan << "Index Cond"
                                               << "Filter";
}

void TestServerWork::statementsReadTheirRowsThroughIndexes()
{
    NEED_SERVER();
    QFETCH(int, statement);
    QFETCH(QStringList, settings);
    QFETCH(QString, expected);
    QFETCH(QString, unexpected);
    TempDatabase school;
    QVERIFY2(school.isReady(), qPrintable(school.creationError()));
    const QString plan =
        planOf(school.db(), planCaseStatement(static_cast<PlanCase>(statement)), settings);
    QVERIFY2(plan.contains(expected), qPrintable(plan));
    QVERIFY2(!plan.contains(unexpected), qPrintable(plan));
}

// One grade's billings come from that grade's rows of the summary, found through an index led
// by the year period, not from a pass over every student's periods (an index led by the
// student number takes the period as a condition too, but reads all of it).
void TestServerWork::gradeFilterReadsThatGradeAlone()
{
    NEED_SERVER();
    TempDatabase school;
    QVERIFY2(school.isReady(), qPrintable(school.creationError()));
    ListFilter f;
    f.view = ListView::Billing;
    f.yearName = QStringLiteral("YEAR 2026-2027");
    f.gradeName = QStringLiteral("GRADE 10");
    const QString plan =
        planOf(school.db(), browse::recordListStatement(f, Dialect::postgresql()),
               {QStringLiteral("enable_seqscan = off"), QStringLiteral("enable_nestloop = off")});
    const QRegularExpressionMatch summary =
        QRegularExpression(QStringLiteral("using (\\w+) on periodsummary")).match(plan);
    QVERIFY2(summary.hasMatch(), qPrintable(plan));
    QSqlQuery leading =
        sql::run(school.db(),
                 QStringLiteral("SELECT attname::text FROM pg_index JOIN pg_attribute ON "
                                "attrelid = indrelid AND attnum = indkey[0] WHERE "
                                "indexrelid = ?::regclass"),
                 {summary.captured(1)});
    QVERIFY(leading.next());
    QCOMPARE(leading.value(0).toString(), QStringLiteral("yearname"));
}

void TestServerWork::wideFiltersGiveTheirFirstRowsBeforeTheLast_data()
{
    QTest::addColumn<QString>("grade");  // empty: the whole year period
    QTest::addColumn<int>("gender");
    QTest::newRow("year period") << QString() << int(GenderFilter::Both);
    QTest::newRow("grade") << QStringLiteral("GRADE 2") << int(GenderFilter::Both);
    QTest::newRow("grade of one gender") << QStringLiteral("GRADE 2") << int(GenderFilter::Male);
}

// A school's year period (or a grade of it) is most of its students. Sorted as a whole, its
// rows would wait for the last comparison; read in the students' order, only the rows of one
// name at a time are sorted. A school of some size, with the statistics and visibility a
// school's server keeps, so that the planner weighs the plans as it would there.
void TestServerWork::wideFiltersGiveTheirFirstRowsBeforeTheLast()
{
    NEED_SERVER();
    QFETCH(QString, grade);
    QFETCH(int, gender);
    TempDatabase school;
    QVERIFY2(school.isReady(), qPrintable(school.creationError()));
    QSqlDatabase& db = school.db();
    QVERIFY(fillSchoolOfSomeSize(db));
    ListFilter f;
    f.view = ListView::Billing;
    f.yearName = QStringLiteral("YEAR 2024");
    f.gradeName = grade;
    f.gender = static_cast<GenderFilter>(gender);
    // Planned as the list's own connection plans it.
    DataSource list;
    QVERIFY(list.bindDatabase(school.path()));
    QSqlDatabase listConnection = list.database();
    const QString plan =
        planOf(listConnection, browse::recordListStatement(f, Dialect::postgresql()), {});
    QVERIFY2(plan.contains(QStringLiteral("Presorted Key: studentrecord.lastname")),
             qPrintable(plan));
}

// A section is a sixth of a year period here (a grade's half); taken for a grade's part times a
// section's part, it would be an eighteenth, and the list and its count planned for a third of
// the rows they get.
void TestServerWork::plannerKnowsTheSizeOfASection()
{
    NEED_SERVER();
    TempDatabase school;
    QVERIFY2(school.isReady(), qPrintable(school.creationError()));
    QSqlDatabase& db = school.db();
    QVERIFY(fillSchoolOfSomeSize(db));
    Statement section;
    section.sql = QStringLiteral(
        "SELECT IDNo FROM PeriodSummary WHERE YearName = ? AND GradeName = ? AND SectionName = ?");
    section.params = {QStringLiteral("YEAR 2024"), QStringLiteral("GRADE 1"),
                      QStringLiteral("SECTION 1-1")};
    const QString plan = planOf(db, section, {});
    const QRegularExpressionMatch rows =
        QRegularExpression(QStringLiteral("rows=(\\d+)")).match(plan);
    QVERIFY2(rows.hasMatch(), qPrintable(plan));
    // 500 rows: the students of grade 1 (n % 3 = 1) that are odd.
    QVERIFY2(rows.captured(1).toInt() >= 250, qPrintable(plan));
}

// Two writes run on one connection; when the server has dropped it meanwhile, the next write
// opens another and goes through without troubling the cashier.
void TestServerWork::writesShareAConnectionThatComesBackAfterALoss()
{
    NEED_SERVER();
    TempDatabase school;
    QVERIFY2(school.isReady(), qPrintable(school.creationError()));
    ScriptedDialogs dialogs;
    const auto backendOfAWrite = [&] {
        qint64 backend = 0;
        const bool written = runReportedWrite(dialogs, school.path(), [&](const QSqlDatabase& db) {
            sql::run(db, QStringLiteral("INSERT INTO StudentRecord(IDNo) VALUES('000001')"));
            backend = sql::scalar(db, QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
        });
        return written ? backend : -1;
    };
    const qint64 first = backendOfAWrite();
    QVERIFY(first > 0);
    QCOMPARE(backendOfAWrite(), first);
    QVERIFY(
        sql::scalar(school.db(), QStringLiteral("SELECT pg_terminate_backend(?, 5000)"), {first})
            .toBool());
    const qint64 after = backendOfAWrite();
    QVERIFY(after > 0);
    QVERIFY(after != first);
    QCOMPARE(dialogs.messages(), QStringList());
    QCOMPARE(sql::scalar(school.db(), QStringLiteral("SELECT count(*) FROM StudentRecord")).toInt(),
             3);
}

void TestServerWork::searchProbeFindsEveryPeriodsWords_data()
{
    QTest::addColumn<QString>("wanted");
    QTest::addColumn<bool>("found");
    // Periods in two spellings, and periods with a null field among them, which come in the
    // periods' order before the last ones.
    QTest::newRow("first period") << "YEAR A" << true;
    QTest::newRow("second spelling's grade") << "GRADE 2" << true;
    QTest::newRow("after a null grade") << "SECTION 3" << true;
    QTest::newRow("last period, other case") << "year z" << true;
    QTest::newRow("no period") << "GRADE 9" << false;
}

// The search asks the engine first whether any row could hold the words; a period it passes
// over would make the search give up on words the list shows.
void TestServerWork::searchProbeFindsEveryPeriodsWords()
{
    QFETCH(QString, wanted);
    QFETCH(bool, found);
    TempDatabase school;
    QVERIFY2(school.isReady(), qPrintable(school.creationError()));
    QSqlDatabase& db = school.db();
    addStudent(db, QStringLiteral("000001"), QStringLiteral("CRUZ"), QStringLiteral("FEMALE"));
    addBill(db, QStringLiteral("000001"), QStringLiteral("YEAR A"), QStringLiteral("GRADE 1"),
            QStringLiteral("SECTION 1"));
    addBill(db, QStringLiteral("000001"), QStringLiteral("YEAR A"), QVariant(),
            QStringLiteral("SECTION 1"));
    addBill(db, QStringLiteral("000001"), QStringLiteral("year b"), QStringLiteral("grade 2"),
            QStringLiteral("SECTION 2"));
    addBill(db, QStringLiteral("000001"), QStringLiteral("YEAR B"), QStringLiteral("GRADE 2"),
            QStringLiteral("SECTION 2"));
    addBill(db, QStringLiteral("000001"), QStringLiteral("YEAR B"), QVariant(), QVariant());
    addBill(db, QStringLiteral("000001"), QStringLiteral("YEAR C"), QStringLiteral("GRADE 3"),
            QStringLiteral("SECTION 3"));
    addBill(db, QVariant(), QStringLiteral("YEAR D"), QStringLiteral("GRADE 4"),
            QStringLiteral("SECTION 4"));
    addBill(db, QStringLiteral("000001"), QStringLiteral("YEAR Z"), QStringLiteral("GRADE 5"),
            QStringLiteral("SECTION 5"));
    QCOMPARE(sql::scalar(db, QStringLiteral("SELECT count(*) FROM PeriodSummary WHERE GradeName "
                                            "IS NULL OR IDNo IS NULL"))
                 .toInt(),
             3);
    const Statement probe = browse::searchProbe(ListView::Billing, wanted, Dialect::of(db));
    QSqlQuery query(db);
    QVERIFY(query.prepare(probe.sql));
    for (const QVariant& value : probe.params)
        query.addBindValue(value);
    QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
    QCOMPARE(query.next(), found);
}

QTEST_GUILESS_MAIN(TestServerWork)
#include "test_server_work.moc"
