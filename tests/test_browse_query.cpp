#include "browse/record_list_query.h"
#include "data/database.h"
#include "platform/data_source.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

using browse::GenderFilter;
using browse::ListFilter;
using browse::ListView;

namespace {

// The statements as the program first wrote them, in the other engine's dialect, with the
// spliced values replaced by parameters. They join every student to every bill, which is
// what the list's statements must reproduce row for row.
const QString LiteralStudentCells[] = {
    "' ' + StudentRecord.LastName + ', ' + StudentRecord.Firstname + ' (' + "
    "StudentRecord.MiddleName "
    "+ ')' + Chr(10) + Chr(13) + '   Gender: ' + StudentRecord.Gender",
    "' ' + StudentRecord.ParentName + Chr(10)+ Chr(13) + '   Cell No.: ' + StudentRecord.ContactNo",
    "'<CREATE>' + Chr(10) + Chr(13) + 'NEW' + Chr(10) + Chr(13) + 'BILLING'",
    "'<EDIT>' + Chr(10) + Chr(13) + 'THIS' + Chr(10) + Chr(13) + 'RECORD'",
    "'<DELETE>' + Chr(10) + Chr(13) + 'THIS' + Chr(10) + Chr(13) + 'RECORD'",
};
const QString LiteralBillingCells[] = {
    "' ' + StudentRecord.LastName + ', ' + StudentRecord.Firstname + ' (' + "
    "StudentRecord.MiddleName "
    "+ ')  -  ' + StudentRecord.Gender +  Chr(10) + Chr(13) + ' Guardian: ' + "
    "StudentRecord.ParentName + Chr(10) + Chr(13) + ' Cell No.: ' + StudentRecord.ContactNo",
    "' ' + TableOfBill.YearName + Chr(10)+ Chr(13) + ' ' + TableOfBill.GradeName + Chr(10)+ "
    "Chr(13) + ' ' + TableOfBill.SectionName",
    "'<SHOW>' + Chr(10) + Chr(13) + Right(TableOfBill.YearName,9) + Chr(10) + Chr(13) + 'BILLING'",
    "'<EDIT>' + Chr(10) + Chr(13) + 'STUDENT' + Chr(10) + Chr(13) + 'RECORD'",
    "'<DELETE>' + Chr(10) + Chr(13) + Right(TableOfBill.YearName,9) + Chr(10) + Chr(13) + "
    "'BILLING'",
};

// Mechanical translation: + to ||, Chr to char, Right(x,n) to substr(x,-n), Not IsNull(x).
QString toSqlite(const QString& literal)
{
    QString s = literal;
    s.replace(QRegularExpression(QStringLiteral("Right\\(([^,]+),(\\d+)\\)")),
              QStringLiteral("substr(\\1,-\\2)"));
    s.replace(QRegularExpression(QStringLiteral("Chr\\((\\d+)\\)")), QStringLiteral("char(\\1)"));
    s.replace(QRegularExpression(QStringLiteral("Not IsNull\\(([^)]+)\\)")),
              QStringLiteral("(\\1 IS NOT NULL)"));
    QString out;
    bool quoted = false;
    for (QChar c : s) {
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        if (c == QLatin1Char('+') && !quoted)
            out += QStringLiteral("||");
        else
            out += c;
    }
    return out;
}

Statement literalStatement(const ListFilter& f)
{
    Statement s;
    const QString genderValue = f.gender == GenderFilter::Male ? "MALE" : "FEMALE";
    if (f.view == ListView::Students) {
        const QString* c = LiteralStudentCells;
        s.sql = "SELECT DISTINCT " + c[0] + " as DataField1, " + c[1] + " as DataField2, " + c[2] +
                " as BillButton, " + c[3] + " as EditButton, " + c[4] +
                " as DeleteButton, StudentRecord.IDNo, StudentRecord.LastName,StudentRecord."
                "FirstName,StudentRecord.MiddleName, StudentRecord.ParentName, "
                "StudentRecord.ContactNo, StudentRecord.Gender FROM StudentRecord";
        if (f.gender != GenderFilter::Both) {
            s.sql += " WHERE StudentRecord.Gender=?";
            s.params << genderValue;
        }
        s.sql +=
            " Order By StudentRecord.LastName,StudentRecord.FirstName,StudentRecord.MiddleName";
        s.sql = toSqlite(s.sql);
        return s;
    }
    const QString* c = LiteralBillingCells;
    s.sql = "SELECT DISTINCT " + c[0] + " as DataField1, " + c[1] +
            " as DataField2, StudentRecord.IDNo, StudentRecord.LastName,StudentRecord.FirstName,"
            "StudentRecord.MiddleName, StudentRecord.ParentName, StudentRecord.ContactNo, "
            "StudentRecord.Gender,TableOfBill.YearName,TableOfBill.GradeName,"
            "TableOfBill.SectionName, " +
            c[2] + " as BillButton," + c[3] + " as EditButton," + c[4] +
            " as DeleteButton FROM TableOfBill RIGHT JOIN StudentRecord ON TableOfBill.IDNo = "
            "StudentRecord.IDNo WHERE ";
    if (f.yearName.isEmpty()) {
        s.sql += "Not IsNull(TableOFBill.IDNo)";
    } else {
        s.sql += "Not IsNull(StudentRecord.IDNo) and (TableOFBill.YearName=?)";
        s.params << f.yearName;
        if (!f.gradeName.isEmpty()) {
            s.sql += " and (TableOFBill.GradeName=?)";
            s.params << f.gradeName;
            if (!f.sectionName.isEmpty()) {
                s.sql += " and (TableOFBill.SectionName=?)";
                s.params << f.sectionName;
            }
        }
    }
    if (f.gender != GenderFilter::Both) {
        s.sql += " and (StudentRecord.Gender=?)";
        s.params << genderValue;
    }
    s.sql +=
        " Order By StudentRecord.LastName,StudentRecord.FirstName,StudentRecord.MiddleName,"
        "TableOfBill.YearName,TableOfBill.GradeName,TableOfBill.SectionName";
    s.sql = toSqlite(s.sql);
    return s;
}

struct Result {
    QStringList fields;
    QList<QVariantList> rows;
};

const QVariant Null{};

}  // namespace

class TestBrowseQuery : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void sameRowsAsTheJoinOfEveryStudentAndBill_data();
    void sameRowsAsTheJoinOfEveryStudentAndBill();
    void cellTexts_data();
    void cellTexts();
    void lowerListsCountOnlyUnderUpperOnes();
    void countMessage_data();
    void countMessage();

private:
    Result run(const Statement& statement);
    void addStudent(const QVariantList& values);
    void addBill(const QVariant& idNo, const QVariant& year, const QVariant& grade,
                 const QVariant& section, int months);

    QTemporaryDir dir_;
    QSqlDatabase db_;
};

void TestBrowseQuery::initTestCase()
{
    const QString path = database::pathIn(dir_.path());
    QCOMPARE(database::CreateMainDatabase(path), QString());
    db_ = database::openConnection(path, QStringLiteral("browse-query"));
    QVERIFY(db_.isOpen());

    // IDNo, LastName, FirstName, MiddleName, ParentName, ContactNo, Gender
    const QList<QVariantList> students = {
        {"000001", "SMITH", "JOHN", "PAUL", "MARY SMITH", "09170000001", "MALE"},
        // the same name in other case, and again exactly: the name order cannot tell them apart
        {"000002", "smith", "John", "paul", "Ann Smith", "09170000002", "FEMALE"},
        {"000003", "SMITH", "JOHN", "PAUL", "MARY SMITH", "09170000001", "MALE"},
        {"000004", "ADAMS", "ANA", "MARIA", "JOSE ADAMS", "09170000004", "FEMALE"},
        {"000005", "O'BRIEN", "PAT", "LEE", "O'BRIEN SR", "09170000005", "male"},
        {"000006", "O`BRIEN", "PAT", "LEE", "KATE", "09170000006", "MALE"},
        {"000007", "NULLMID", "NINA", Null, "NORA", "09170000007", "FEMALE"},
        {"A00008", "ZED", "ZOE", "ZANE", "ZIA", "09170000008", "FEMALE"},
        // one student written twice, column for column
        {"000009", "TWIN", "TOM", "T", "TESS", "09170000009", "MALE"},
        {"000009", "TWIN", "TOM", "T", "TESS", "09170000009", "MALE"},
        {Null, "NONUMBER", "NED", "N", "NELL", "09170000010", "MALE"},
        {"000011", "BAREBILL", "BEN", "B", "BETH", "09170000011", "MALE"},
    };
    for (const QVariantList& s : students)
        addStudent(s);

    addBill("000001", "YEAR 2023-2024", "GRADE 1", "SECTION 1", 3);
    addBill("000001", "YEAR 2024-2025", "GRADE 2", "SECTION A", 11);
    addBill("000002", "YEAR 2024-2025", "GRADE 2", "SECTION A", 2);
    addBill("000002", "YEAR 2024-2025", "GRADE 2", "SECTION B", 2);
    addBill("000003", "YEAR 2024-2025", "GRADE 3", "SECTION A", 1);
    // one period written in two spellings: the list shows each spelling as it is written
    addBill("000005", "YEAR 2024-2025", "GRADE 2", "SECTION A", 2);
    addBill("000005", "year 2024-2025", "grade 2", "section a", 2);
    addBill("000006", "YEAR 2024-2025", "GRADE 2", "SECTION A", 1);
    addBill("000007", "YEAR 2024-2025", "GRADE 2", "SECTION A", 1);
    addBill("a00008", "YEAR 2024-2025", "GRADE 2", "SECTION A", 1);  // number in other case
    addBill("000009", "YEAR 2023-2024", "GRADE 1", "SECTION 1", 4);
    addBill("999999", "YEAR 2024-2025", "GRADE 2", "SECTION A", 5);  // no such student
    addBill(Null, "YEAR 2024-2025", "GRADE 2", "SECTION A", 1);
    addBill("000011", Null, "GRADE 2", "SECTION A", 1);
    addBill("000011", "Y1", "GRADE 2", "SECTION A", 1);  // shorter than nine characters
}

void TestBrowseQuery::cleanupTestCase()
{
    db_ = QSqlDatabase();
    database::closeConnection(QStringLiteral("browse-query"));
}

void TestBrowseQuery::addStudent(const QVariantList& values)
{
    QSqlQuery q(db_);
    QVERIFY(
        q.prepare("INSERT INTO StudentRecord(IDNo, LastName, FirstName, MiddleName, "
                  "ParentName, ContactNo, Gender) VALUES(?,?,?,?,?,?,?)"));
    for (const QVariant& v : values)
        q.addBindValue(v);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
}

void TestBrowseQuery::addBill(const QVariant& idNo, const QVariant& year, const QVariant& grade,
                              const QVariant& section, int months)
{
    QSqlQuery q(db_);
    QVERIFY(
        q.prepare("INSERT INTO TableOfBill(IDNo, Months, SMSDate, AmountFee, YearName, "
                  "GradeName, SectionName) VALUES(?,?,?,1000,?,?,?)"));
    for (int m = 1; m <= months; ++m) {
        const QString due = QStringLiteral("2024-%1-05 00:00:00").arg(m, 2, 10, QLatin1Char('0'));
        for (const QVariant& v : {idNo, QVariant(due), QVariant(due), year, grade, section})
            q.addBindValue(v);
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
    }
}

// Loads a statement as the record list does, through a data source of its own.
Result TestBrowseQuery::run(const Statement& statement)
{
    Result r;
    DataSource source;
    if (!source.bindDatabase(database::pathIn(dir_.path()))) {
        qWarning("%s", qPrintable(source.lastError()));
        return r;
    }
    source.setRecordSource(statement);
    if (!source.refresh()) {
        qWarning("%s", qPrintable(source.lastError()));
        return r;
    }
    r.fields = source.fieldNames();
    for (int row = 0; row < source.rowCount(); ++row) {
        QVariantList values;
        for (int i = 0; i < r.fields.size(); ++i)
            values << source.value(row, i);
        r.rows << values;
    }
    return r;
}

void TestBrowseQuery::sameRowsAsTheJoinOfEveryStudentAndBill_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<int>("gender");
    QTest::addColumn<int>("depth");  // how many of year period, grade and section are chosen
    QTest::addColumn<int>("expectedRows");

    const char* genders[] = {"both", "male", "female"};
    // Rows by hand, so that a fixture that shows nothing cannot pass for equal.
    const int studentRows[] = {11, 7, 4};  // the twin collapses; the male includes "male"
    for (int g = 0; g < 3; ++g)
        QTest::newRow(qPrintable(QStringLiteral("students, %1").arg(genders[g])))
            << 0 << g << 0 << studentRows[g];
    const int billingRows[3][4] = {
        {13, 9, 8, 7},  // both genders
        {9, 5, 4, 4},   // male
        {4, 4, 4, 3},   // female
    };
    const char* depths[] = {"all periods", "year", "year+grade", "year+grade+section"};
    for (int g = 0; g < 3; ++g)
        for (int d = 0; d < 4; ++d)
            QTest::newRow(qPrintable(QStringLiteral("billing, %1, %2").arg(genders[g], depths[d])))
                << 1 << g << d << billingRows[g][d];
}

void TestBrowseQuery::sameRowsAsTheJoinOfEveryStudentAndBill()
{
    QFETCH(int, view);
    QFETCH(int, gender);
    QFETCH(int, depth);
    QFETCH(int, expectedRows);

    ListFilter f;
    f.view = view == 0 ? ListView::Students : ListView::Billing;
    f.gender = static_cast<GenderFilter>(gender);
    if (depth >= 1)
        f.yearName = QStringLiteral("YEAR 2024-2025");
    if (depth >= 2)
        f.gradeName = QStringLiteral("GRADE 2");
    if (depth >= 3)
        f.sectionName = QStringLiteral("SECTION A");

    const Statement ours = browse::recordListStatement(f);
    QVERIFY2(!ours.sql.contains(QLatin1Char('\'') + QStringLiteral("YEAR")), "a value is spliced");
    const Result expected = run(literalStatement(f));
    const Result actual = run(ours);
    QCOMPARE(expected.rows.size(), expectedRows);
    QCOMPARE(actual.fields, expected.fields);

    // The same rows, cell for cell, nulls included.
    const auto key = [](const QVariantList& row) {
        QStringList cells;
        for (const QVariant& v : row)
            cells << (v.isNull() ? QStringLiteral("<null>") : v.toString());
        return cells.join(QChar(0x1f));
    };
    QStringList expectedKeys, actualKeys;
    for (const QVariantList& row : expected.rows)
        expectedKeys << key(row);
    for (const QVariantList& row : actual.rows)
        actualKeys << key(row);
    std::sort(expectedKeys.begin(), expectedKeys.end());
    std::sort(actualKeys.begin(), actualKeys.end());
    QCOMPARE(actualKeys, expectedKeys);

    // In the same order, as far as the order's columns (which ignore case) settle it.
    const QStringList orderFields = {"LastName", "FirstName", "MiddleName",
                                     "YearName", "GradeName", "SectionName"};
    const auto orderKeys = [&](const Result& r) {
        QStringList keys;
        for (const QVariantList& row : r.rows) {
            QStringList cells;
            for (const QString& field : orderFields) {
                const int i = r.fields.indexOf(field);
                cells << (i < 0             ? QString()
                          : row[i].isNull() ? "<null>"
                                            : row[i].toString().toUpper());
            }
            keys << cells.join(QChar(0x1f));
        }
        return keys;
    };
    QCOMPARE(orderKeys(actual), orderKeys(expected));
}

void TestBrowseQuery::cellTexts_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<QString>("idNo");
    QTest::addColumn<QStringList>("cells");  // DataField1, DataField2, Bill, Edit, Delete

    QTest::newRow("student view") << 0 << "000004"
                                  << QStringList{" ADAMS, ANA (MARIA)\n\r   Gender: FEMALE",
                                                 " JOSE ADAMS\n\r   Cell No.: 09170000004",
                                                 "<CREATE>\n\rNEW\n\rBILLING",
                                                 "<EDIT>\n\rTHIS\n\rRECORD",
                                                 "<DELETE>\n\rTHIS\n\rRECORD"};
    QTest::newRow("billing view")
        << 1 << "000006"
        << QStringList{" O`BRIEN, PAT (LEE)  -  MALE\n\r Guardian: KATE\n\r Cell No.: 09170000006",
                       " YEAR 2024-2025\n\r GRADE 2\n\r SECTION A",
                       "<SHOW>\n\r2024-2025\n\rBILLING", "<EDIT>\n\rSTUDENT\n\rRECORD",
                       "<DELETE>\n\r2024-2025\n\rBILLING"};
    QTest::newRow("apostrophe in the file")
        << 0 << "000005"
        << QStringList{" O'BRIEN, PAT (LEE)\n\r   Gender: male",
                       " O'BRIEN SR\n\r   Cell No.: 09170000005", "<CREATE>\n\rNEW\n\rBILLING",
                       "<EDIT>\n\rTHIS\n\rRECORD", "<DELETE>\n\rTHIS\n\rRECORD"};
    QTest::newRow("short year period")
        << 1 << "000011"
        << QStringList{" BAREBILL, BEN (B)  -  MALE\n\r Guardian: BETH\n\r Cell No.: 09170000011",
                       " Y1\n\r GRADE 2\n\r SECTION A", "<SHOW>\n\rY1\n\rBILLING",
                       "<EDIT>\n\rSTUDENT\n\rRECORD", "<DELETE>\n\rY1\n\rBILLING"};
}

void TestBrowseQuery::cellTexts()
{
    QFETCH(int, view);
    QFETCH(QString, idNo);
    QFETCH(QStringList, cells);
    ListFilter f;
    f.view = view == 0 ? ListView::Students : ListView::Billing;
    const Result r = run(browse::recordListStatement(f));
    const int id = r.fields.indexOf("IDNo");
    QVERIFY(id >= 0);
    // The last of the student's rows: for the short period that is the one with a year period.
    QVariantList row;
    for (const QVariantList& candidate : r.rows)
        if (candidate[id] == idNo)
            row = candidate;
    QVERIFY2(!row.isEmpty(), "student not listed");
    const QStringList names = {"DataField1", "DataField2", "BillButton", "EditButton",
                               "DeleteButton"};
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(row[r.fields.indexOf(names[i])].toString(), cells[i]);
}

void TestBrowseQuery::lowerListsCountOnlyUnderUpperOnes()
{
    // A section without a grade, or a grade without a year period, filters nothing.
    ListFilter plain;
    plain.view = ListView::Billing;
    ListFilter stray = plain;
    stray.gradeName = QStringLiteral("GRADE 3");
    stray.sectionName = QStringLiteral("SECTION 1");
    QCOMPARE(run(browse::recordListStatement(stray)).rows,
             run(browse::recordListStatement(plain)).rows);
    ListFilter year = plain;
    year.yearName = QStringLiteral("YEAR 2024-2025");
    ListFilter yearStray = year;
    yearStray.sectionName = QStringLiteral("SECTION 1");
    QCOMPARE(run(browse::recordListStatement(yearStray)).rows,
             run(browse::recordListStatement(year)).rows);
}

void TestBrowseQuery::countMessage_data()
{
    QTest::addColumn<double>("width");
    QTest::addColumn<qint64>("rows");
    QTest::addColumn<QString>("message");
    const QString none = "No Record is Found using the Current Filter...";
    QTest::newRow("empty") << 2085.0 << qint64(0) << QString(20, ' ') + none;
    QTest::newRow("one") << 2085.0 << qint64(1)
                         << QString(20, ' ') + "Found 1 Record(s) in the Database...";
    QTest::newRow("thousands") << 1999.0 << qint64(1234567)
                               << QString(19, ' ') + "Found 1,234,567 Record(s) in the Database...";
    QTest::newRow("narrow box") << 99.0 << qint64(1000)
                                << QString("Found 1,000 Record(s) in the Database...");
}

void TestBrowseQuery::countMessage()
{
    QFETCH(double, width);
    QFETCH(qint64, rows);
    QFETCH(QString, message);
    QCOMPARE(browse::countMessage(width, rows), message);
}

QTEST_GUILESS_MAIN(TestBrowseQuery)
#include "test_browse_query.moc"
