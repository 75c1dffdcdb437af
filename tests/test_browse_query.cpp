#include "browse/record_list_cells.h"
#include "browse/record_list_query.h"
#include "data/database.h"
#include "platform/data_source.h"
#include "support/temp_database.h"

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

// What the list's count statement says, read on its own: a list short enough to load with
// its first rows would put the rows in place of a wrong count.
int countOf(QSqlDatabase& db, const Statement& statement)
{
    QSqlQuery q(db);
    if (!q.prepare(statement.countSql))
        return -1;
    for (const QVariant& v : statement.countParams)
        q.addBindValue(v);
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

const QVariant Null{};

const QStringList CellNames = {"DataField1", "DataField2", "BillButton", "EditButton",
                               "DeleteButton"};

// A row's five cell texts as the list shows them, made from the row's fields.
QStringList cellsOf(ListView view, const Result& r, const QVariantList& row)
{
    QVariantList fields;
    for (const QString& name : browse::cellFieldNames()) {
        const int i = r.fields.indexOf(name);
        fields << (i < 0 ? Null : row[i]);
    }
    QStringList cells;
    for (int column = 0; column < browse::ListColumnCount; ++column)
        cells << browse::recordListCell(view, column, fields);
    return cells;
}

// The file's NOCASE columns fold the ASCII letters only.
QString foldCase(const QString& text)
{
    QString folded = text;
    for (QChar& c : folded) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return folded;
}

QString shown(const QVariant& value)
{
    return value.isNull() ? QStringLiteral("<null>") : value.toString();
}

}  // namespace

class TestBrowseQuery : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void sameRowsAndCellsAsTheStatementsThatMadeTheTexts_data();
    void sameRowsAndCellsAsTheStatementsThatMadeTheTexts();
    void rowsCollapseAsTheirCellsDo_data();
    void rowsCollapseAsTheirCellsDo();
    void cellTexts_data();
    void cellTexts();
    void aNullFieldEmptiesTheCellsThatShowIt_data();
    void aNullFieldEmptiesTheCellsThatShowIt();
    void lowerListsCountOnlyUnderUpperOnes();
    void aSearchProbeFindsEveryTextTheListShows();
    void theCountShownFirstIsTheRowsOfAFileWithoutTwins_data();
    void theCountShownFirstIsTheRowsOfAFileWithoutTwins();
    void countMessage_data();
    void countMessage();

private:
    Result run(const Statement& statement);
    void addStudent(const QVariantList& values);
    void addBill(const QVariant& idNo, const QVariant& year, const QVariant& grade,
                 const QVariant& section, int months);
    QString canonical(const QString& field, const QVariant& value) const;

    QTemporaryDir dir_;
    QSqlDatabase db_;
    QHash<QString, QStringList> spellings_;  // of every field, as the file holds them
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
        // Written twice in other case. With a null in its first cell only the columns, which
        // ignore case, tell the two apart: one row. With the numbers alone in other case: one.
        {"000012", "DUPE", "DAN", Null, "DORA", "09170000012", "MALE"},
        {"000012", "dupe", "Dan", Null, "DORA", "09170000012", "MALE"},
        {"B00013", "CASE", "CAL", "C", "CORA", "09170000013", "FEMALE"},
        {"b00013", "CASE", "CAL", "C", "CORA", "09170000013", "FEMALE"},
        // Line breaks in the file's texts.
        {"000014", "LINES", "LIA", "L", "ROSA\r\nLINES", "0917\n0000014", "FEMALE"},
        {"000015", "NOPARENT", "NOEL", "N", Null, "09170000015", "MALE"},
        {"000016", "NOGENDER", "NORA", "N", "NINA", "09170000016", Null},
        {"000017", "CaseMix", "mArY", "dE lA", "Pa'Rent", "0917-17", "FEMALE"},
        // Written twice in other case, with no null: the first cell shows the two apart.
        {"000018", "TWINCASE", "TIM", "T", "TINA", "09170000018", "MALE"},
        {"000018", "TwinCase", "TIM", "T", "TINA", "09170000018", "MALE"},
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
    addBill("000012", "YEAR 2024-2025", "GRADE 2", "SECTION A", 2);
    addBill("b00013", "YEAR 2024-2025", "GRADE 2", "SECTION A", 1);
    // Without a grade the second cell is null, and the two spellings of the period differ
    // only in what the cells do not show: one row. Two that differ in their last nine
    // characters stay apart in the button cells.
    addBill("000014", "YEAR 2024-2025", Null, "SECTION A", 2);
    addBill("000014", "year 2024-2025", Null, "SECTION A", 1);
    addBill("000014", "SCHOOLYEAR ab", Null, "X", 1);
    addBill("000014", "SCHOOLYEAR AB", Null, "X", 1);
    addBill("000014", "YEAR 2024-2025", "GRADE\n2", "SECTION A", 1);
    addBill("000015", "YEAR 2024-2025", "GRADE 2", "SECTION A", 1);
    addBill("000016", "YEAR 2024-2025", "GRADE 2", "SECTION A", 1);
    addBill("000017", "2024-2025", "Grade 2", "Section a", 1);  // exactly nine characters
    addBill("000017",
            QString::fromUtf8("YR\xF0\x9F\x98\x80"
                              "2024-25"),
            "GRADE 2", "SECTION A",
            1);  // a character outside the basic plane among the last nine
    addBill("000017", "", "", "", 1);
    addBill("000018", "YEAR 2024-2025", "GRADE 2", "SECTION A", 1);

    const auto readSpellings = [this](const QString& table, const QStringList& fields) {
        for (const QString& field : fields) {
            QSqlQuery q(db_);
            QVERIFY(q.exec(QStringLiteral("SELECT DISTINCT %1 COLLATE BINARY FROM %2 WHERE %1 IS "
                                          "NOT NULL")
                               .arg(field, table)));
            while (q.next())
                spellings_[field] << q.value(0).toString();
        }
    };
    readSpellings("StudentRecord", {"IDNo", "LastName", "FirstName", "MiddleName", "ParentName",
                                    "ContactNo", "Gender"});
    readSpellings("TableOfBill", {"YearName", "GradeName", "SectionName"});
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

// Rows that a DISTINCT collapses because their columns are alike without regard to case
// come out in the spelling of whichever of them the engine met first. Such a value reads as
// the first of its spellings in the file; a value the file does not hold for that field stays
// as it is, so that a field taken from the wrong column still shows.
QString TestBrowseQuery::canonical(const QString& field, const QVariant& value) const
{
    if (value.isNull())
        return shown(value);
    const QString text = value.toString();
    const QStringList spellings = spellings_.value(field);
    if (!spellings.contains(text))
        return text;
    QString first = text;
    for (const QString& other : spellings) {
        if (other.size() == text.size() && foldCase(other) == foldCase(text) && other < first)
            first = other;
    }
    return first;
}

namespace {

ListFilter filterOf(int view, int gender, int depth)
{
    ListFilter f;
    f.view = view == 0 ? ListView::Students : ListView::Billing;
    f.gender = static_cast<GenderFilter>(gender);
    if (depth >= 1)
        f.yearName = QStringLiteral("YEAR 2024-2025");
    if (depth >= 2)
        f.gradeName = QStringLiteral("GRADE 2");
    if (depth >= 3)
        f.sectionName = QStringLiteral("SECTION A");
    return f;
}

}  // namespace

void TestBrowseQuery::sameRowsAndCellsAsTheStatementsThatMadeTheTexts_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<int>("gender");
    QTest::addColumn<int>("depth");  // how many of year period, grade and section are chosen
    QTest::addColumn<int>("expectedRows");

    const char* genders[] = {"both", "male", "female"};
    // Rows by hand, so that a fixture that shows nothing cannot pass for equal.
    const int studentRows[] = {19, 11, 7};  // the male includes "male"; no gender is neither
    for (int g = 0; g < 3; ++g)
        QTest::newRow(qPrintable(QStringLiteral("students, %1").arg(genders[g])))
            << 0 << g << 0 << studentRows[g];
    const int billingRows[3][4] = {
        {26, 17, 14, 13},  // both genders; the student without a gender is in these only
        {13, 9, 8, 8},     // male
        {12, 7, 5, 4},     // female
    };
    const char* depths[] = {"all periods", "year", "year+grade", "year+grade+section"};
    for (int g = 0; g < 3; ++g)
        for (int d = 0; d < 4; ++d)
            QTest::newRow(qPrintable(QStringLiteral("billing, %1, %2").arg(genders[g], depths[d])))
                << 1 << g << d << billingRows[g][d];
}

// The statements as first written made the cell texts themselves and joined every student to
// every bill; ours select the fields alone, and the list makes the texts from them. Row for
// row and cell for cell, the two must agree.
void TestBrowseQuery::sameRowsAndCellsAsTheStatementsThatMadeTheTexts()
{
    QFETCH(int, view);
    QFETCH(int, gender);
    QFETCH(int, depth);
    QFETCH(int, expectedRows);

    const ListFilter f = filterOf(view, gender, depth);
    const Statement ours = browse::recordListStatement(f);
    QVERIFY2(!ours.sql.contains(QLatin1Char('\'') + QStringLiteral("YEAR")), "a value is spliced");
    const Result expected = run(literalStatement(f));
    const Result actual = run(ours);
    QCOMPARE(expected.rows.size(), expectedRows);
    QCOMPARE(actual.rows.size(), expected.rows.size());
    // The count shown at once is the number of rows the list ends up with.
    QCOMPARE(countOf(db_, ours), expectedRows);

    // The fields alone, in the order the old statements gave them.
    QStringList fields = expected.fields;
    for (const QString& cell : CellNames)
        fields.removeAll(cell);
    QCOMPARE(actual.fields, fields);

    // The same rows, cell for cell, nulls included.
    const auto key = [&](const QStringList& cells, const Result& r, const QVariantList& row) {
        QStringList parts = cells;
        for (const QString& field : fields)
            parts << canonical(field, row[r.fields.indexOf(field)]);
        return parts.join(QChar(0x1f));
    };
    QStringList expectedKeys, actualKeys;
    for (const QVariantList& row : expected.rows) {
        QStringList cells;
        for (const QString& cell : CellNames)
            cells << shown(row[expected.fields.indexOf(cell)]);
        expectedKeys << key(cells, expected, row);
    }
    for (const QVariantList& row : actual.rows) {
        QStringList cells;
        for (const QString& cell : cellsOf(f.view, actual, row))
            cells << (cell.isNull() ? QStringLiteral("<null>") : cell);
        actualKeys << key(cells, actual, row);
    }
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
                cells << (i < 0 ? QString() : foldCase(shown(row[i])));
            }
            keys << cells.join(QChar(0x1f));
        }
        return keys;
    };
    QCOMPARE(orderKeys(actual), orderKeys(expected));
}

void TestBrowseQuery::rowsCollapseAsTheirCellsDo_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<QString>("idNo");  // without regard to case
    QTest::addColumn<int>("rows");

    QTest::newRow("twice alike, a null in the first cell") << 0 << "000012" << 1;
    QTest::newRow("twice alike, numbers in other case") << 0 << "B00013" << 1;
    QTest::newRow("twice, names in other case") << 0 << "000018" << 2;
    QTest::newRow("twice exactly") << 0 << "000009" << 1;
    QTest::newRow("billing: a null in the first cell") << 1 << "000012" << 1;
    QTest::newRow("billing: numbers in other case") << 1 << "B00013" << 1;
    QTest::newRow("billing: names in other case") << 1 << "000018" << 2;
    // Without a grade the period's spellings collapse unless the last nine characters differ;
    // the grade with a line break is a period of its own.
    QTest::newRow("billing: periods without a grade") << 1 << "000014" << 4;
    QTest::newRow("billing: eleven months, two periods") << 1 << "000001" << 2;
}

void TestBrowseQuery::rowsCollapseAsTheirCellsDo()
{
    QFETCH(int, view);
    QFETCH(QString, idNo);
    QFETCH(int, rows);
    const ListFilter f = filterOf(view, 0, 0);
    for (const Result& r : {run(literalStatement(f)), run(browse::recordListStatement(f))}) {
        const int id = r.fields.indexOf("IDNo");
        QVERIFY(id >= 0);
        int found = 0;
        for (const QVariantList& row : r.rows)
            found += foldCase(row[id].toString()) == idNo ? 1 : 0;
        QCOMPARE(found, rows);
    }
}

void TestBrowseQuery::cellTexts_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<QString>("idNo");
    QTest::addColumn<QString>("yearName");   // in the billing view, which of the periods
    QTest::addColumn<QStringList>("cells");  // DataField1, DataField2, Bill, Edit, Delete

    const QString year = "YEAR 2024-2025";
    QTest::newRow("student view") << 0 << "000004" << QString()
                                  << QStringList{" ADAMS, ANA (MARIA)\n\r   Gender: FEMALE",
                                                 " JOSE ADAMS\n\r   Cell No.: 09170000004",
                                                 "<CREATE>\n\rNEW\n\rBILLING",
                                                 "<EDIT>\n\rTHIS\n\rRECORD",
                                                 "<DELETE>\n\rTHIS\n\rRECORD"};
    QTest::newRow("billing view")
        << 1 << "000006" << year
        << QStringList{" O`BRIEN, PAT (LEE)  -  MALE\n\r Guardian: KATE\n\r Cell No.: 09170000006",
                       " YEAR 2024-2025\n\r GRADE 2\n\r SECTION A",
                       "<SHOW>\n\r2024-2025\n\rBILLING", "<EDIT>\n\rSTUDENT\n\rRECORD",
                       "<DELETE>\n\r2024-2025\n\rBILLING"};
    QTest::newRow("apostrophe in the file")
        << 0 << "000005" << QString()
        << QStringList{" O'BRIEN, PAT (LEE)\n\r   Gender: male",
                       " O'BRIEN SR\n\r   Cell No.: 09170000005", "<CREATE>\n\rNEW\n\rBILLING",
                       "<EDIT>\n\rTHIS\n\rRECORD", "<DELETE>\n\rTHIS\n\rRECORD"};
    QTest::newRow("short year period")
        << 1 << "000011"
        << "Y1"
        << QStringList{" BAREBILL, BEN (B)  -  MALE\n\r Guardian: BETH\n\r Cell No.: 09170000011",
                       " Y1\n\r GRADE 2\n\r SECTION A", "<SHOW>\n\rY1\n\rBILLING",
                       "<EDIT>\n\rSTUDENT\n\rRECORD", "<DELETE>\n\rY1\n\rBILLING"};
    QTest::newRow("no year period")
        << 1 << "000011" << QString()
        << QStringList{" BAREBILL, BEN (B)  -  MALE\n\r Guardian: BETH\n\r Cell No.: 09170000011",
                       "", "", "<EDIT>\n\rSTUDENT\n\rRECORD", ""};
    QTest::newRow("no middle name")
        << 0 << "000007" << QString()
        << QStringList{"", " NORA\n\r   Cell No.: 09170000007", "<CREATE>\n\rNEW\n\rBILLING",
                       "<EDIT>\n\rTHIS\n\rRECORD", "<DELETE>\n\rTHIS\n\rRECORD"};
    QTest::newRow("line breaks in the file")
        << 0 << "000014" << QString()
        << QStringList{" LINES, LIA (L)\n\r   Gender: FEMALE",
                       " ROSA\r\nLINES\n\r   Cell No.: 0917\n0000014", "<CREATE>\n\rNEW\n\rBILLING",
                       "<EDIT>\n\rTHIS\n\rRECORD", "<DELETE>\n\rTHIS\n\rRECORD"};
    QTest::newRow("mixed case, exactly nine characters")
        << 1 << "000017"
        << "2024-2025"
        << QStringList{
               " CaseMix, mArY (dE lA)  -  FEMALE\n\r Guardian: Pa'Rent\n\r Cell No.: 0917-17",
               " 2024-2025\n\r Grade 2\n\r Section a", "<SHOW>\n\r2024-2025\n\rBILLING",
               "<EDIT>\n\rSTUDENT\n\rRECORD", "<DELETE>\n\r2024-2025\n\rBILLING"};
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    QTest::newRow("a character outside the basic plane")
        << 1 << "000017"
        << "YR" + smile + "2024-25"
        << QStringList{
               " CaseMix, mArY (dE lA)  -  FEMALE\n\r Guardian: Pa'Rent\n\r Cell No.: 0917-17",
               " YR" + smile + "2024-25\n\r GRADE 2\n\r SECTION A",
               "<SHOW>\n\rR" + smile + "2024-25\n\rBILLING", "<EDIT>\n\rSTUDENT\n\rRECORD",
               "<DELETE>\n\rR" + smile + "2024-25\n\rBILLING"};
    QTest::newRow("empty period names")
        << 1 << "000017"
        << ""
        << QStringList{
               " CaseMix, mArY (dE lA)  -  FEMALE\n\r Guardian: Pa'Rent\n\r Cell No.: 0917-17",
               " \n\r \n\r ", "<SHOW>\n\r\n\rBILLING", "<EDIT>\n\rSTUDENT\n\rRECORD",
               "<DELETE>\n\r\n\rBILLING"};
}

void TestBrowseQuery::cellTexts()
{
    QFETCH(int, view);
    QFETCH(QString, idNo);
    QFETCH(QString, yearName);
    QFETCH(QStringList, cells);
    ListFilter f;
    f.view = view == 0 ? ListView::Students : ListView::Billing;
    const Result r = run(browse::recordListStatement(f));
    const int id = r.fields.indexOf("IDNo");
    const int year = r.fields.indexOf("YearName");
    QVERIFY(id >= 0);
    QVERIFY((year >= 0) == (view == 1));
    QVariantList row;
    for (const QVariantList& candidate : r.rows) {
        if (candidate[id] == idNo &&
            (year < 0 || (yearName.isNull() ? candidate[year].isNull()
                                            : !candidate[year].isNull() &&
                                                  candidate[year].toString() == yearName)))
            row = candidate;
    }
    QVERIFY2(!row.isEmpty(), "row not listed");
    QCOMPARE(cellsOf(f.view, r, row), cells);
}

void TestBrowseQuery::aNullFieldEmptiesTheCellsThatShowIt_data()
{
    QTest::addColumn<int>("view");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QList<int>>("emptied");  // columns

    using namespace browse;
    const QList<int> first{DataField1Column}, second{DataField2Column}, none{};
    const QList<int> period{DataField2Column, BillButtonColumn, DeleteButtonColumn};
    for (const char* field : {"LastName", "FirstName", "MiddleName", "Gender"})
        QTest::addRow("students, %s", field) << 0 << field << first;
    for (const char* field : {"ParentName", "ContactNo"})
        QTest::addRow("students, %s", field) << 0 << field << second;
    for (const char* field : {"YearName", "GradeName", "SectionName"})
        QTest::addRow("students, %s", field) << 0 << field << none;
    for (const char* field :
         {"LastName", "FirstName", "MiddleName", "Gender", "ParentName", "ContactNo"})
        QTest::addRow("billing, %s", field) << 1 << field << first;
    QTest::addRow("billing, YearName") << 1 << "YearName" << period;
    for (const char* field : {"GradeName", "SectionName"})
        QTest::addRow("billing, %s", field) << 1 << field << second;
}

void TestBrowseQuery::aNullFieldEmptiesTheCellsThatShowIt()
{
    QFETCH(int, view);
    QFETCH(QString, field);
    QFETCH(QList<int>, emptied);
    const ListView v = view == 0 ? ListView::Students : ListView::Billing;
    QVariantList fields;
    for (const QString& name : browse::cellFieldNames())
        fields << (name == field ? Null : QVariant(QStringLiteral("X")));
    QCOMPARE(fields.count(Null), 1);
    for (int column = 0; column < browse::ListColumnCount; ++column) {
        const QString cell = browse::recordListCell(v, column, fields);
        QVERIFY2(cell.isEmpty() == emptied.contains(column), qPrintable(QString::number(column)));
        QCOMPARE(cell.isNull(), cell.isEmpty());
    }
    // A field that is there but empty is no null.
    fields[browse::cellFieldNames().indexOf(field)] = QString("");
    for (int column = 0; column < browse::ListColumnCount; ++column)
        QVERIFY(!browse::recordListCell(v, column, fields).isEmpty());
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

// Whatever words a search finds in a row's texts, the probe finds a row for; and for words no
// row shows, it finds none, so that a search need not load the list to know.
void TestBrowseQuery::aSearchProbeFindsEveryTextTheListShows()
{
    TempDatabase file;
    QVERIFY(file.isReady());
    const QString kelvin = QString(QChar(0x212A)) + "ate";
    const QString longS = QString(QChar(0x017F)) + "am";
    const QString smile = QString::fromUtf8("\xF0\x9F\x98\x80");
    const QList<QVariantList> students = {
        {"000001",
         QString::fromUtf8("PE\xC3\x91"
                           "A"),
         QString::fromUtf8("Jos\xC3\xA9"), "K", "MARK SANTOS", "0917", "MALE"},
        {"000002", "AXB", kelvin, "100%", longS, "1_2", "FEMALE"},
        {"000003", "NULLS", "N", Null, "P", "3", "MALE"},
    };
    for (const QVariantList& student : students) {
        QSqlQuery q(file.db());
        QVERIFY(
            q.prepare("INSERT INTO StudentRecord(IDNo, LastName, FirstName, MiddleName, "
                      "ParentName, ContactNo, Gender) VALUES(?,?,?,?,?,?,?)"));
        for (const QVariant& v : student)
            q.addBindValue(v);
        QVERIFY(q.exec());
    }
    const QList<QVariantList> bills = {{"000001", "YEAR 2024-2025", "GRADE 1", "SECTION A"},
                                       {"000002", "YR" + smile + "2024", "Grade k", "Sec b"},
                                       {"000003", "Y3", Null, "S"}};
    for (const QVariantList& bill : bills) {
        QSqlQuery q(file.db());
        QVERIFY(q.prepare(
            "INSERT INTO TableOfBill(IDNo, YearName, GradeName, SectionName) VALUES(?,?,?,?)"));
        for (const QVariant& v : bill)
            q.addBindValue(v);
        QVERIFY(q.exec());
    }
    const auto probeFinds = [&](ListView view, const QString& wanted) {
        const Statement probe = browse::searchProbe(view, wanted, Dialect::of(file.db()));
        if (probe.sql.isEmpty())
            return true;  // the search looks at every row itself
        QSqlQuery q(file.db());
        if (!q.prepare(probe.sql))
            return false;
        for (const QVariant& v : probe.params)
            q.addBindValue(v);
        return q.exec() && q.next();
    };

    for (const ListView view : {ListView::Students, ListView::Billing}) {
        ListFilter f;
        f.view = view;
        DataSource source;
        QVERIFY(source.bindDatabase(file.path()));
        source.setRecordSource(browse::recordListStatement(f, Dialect::of(file.db())));
        QVERIFY(source.refresh());
        source.finishLoading();
        QCOMPARE(source.rowCount(), 3);
        int tried = 0;
        for (int row = 0; row < source.rowCount(); ++row) {
            QVariantList fields;
            for (const QString& name : browse::cellFieldNames())
                fields << source.value(row, name);
            for (const int column : {browse::DataField1Column, browse::DataField2Column}) {
                // Every piece of the text, in the case the search box makes it.
                const QString text = browse::recordListCell(view, column, fields);
                for (qsizetype from = 0; from < text.size(); ++from) {
                    for (const qsizetype length : {1, 3, 9, 40}) {
                        const QString wanted = text.mid(from, length).toUpper();
                        // Half a character is no text anyone types.
                        if (wanted.front().isLowSurrogate() || wanted.back().isHighSurrogate())
                            continue;
                        QVERIFY(QStringMatcher(wanted, Qt::CaseInsensitive).indexIn(text) >= 0);
                        QVERIFY2(probeFinds(view, wanted), qPrintable(wanted));
                        ++tried;
                    }
                }
            }
        }
        QVERIFY(tried > 100);
        // Words in no text: the probe says so, wildcards in them taken as they are written.
        for (const char* wanted : {"XQZW", "A_B", "10%0", "1%2", "JOSEE", "YEAR 2024 "})
            QVERIFY2(!probeFinds(view, wanted), qPrintable(wanted));
    }
    QVERIFY(browse::searchProbe(ListView::Billing, "A\n\rB").sql.isEmpty());
}

// Students without a number, in a file where no number is written twice: the count must
// neither count them twice nor lose them, whatever else the file holds.
void TestBrowseQuery::theCountShownFirstIsTheRowsOfAFileWithoutTwins_data()
{
    QTest::addColumn<QList<QVariantList>>("students");
    QTest::addColumn<int>("rows");

    const QVariantList numbered{"000001", "ONE", "A", "B", "P", "1", "MALE"};
    const QVariantList unnumbered{Null, "NONE", "A", "B", "P", "2", "MALE"};
    QVariantList otherUnnumbered = unnumbered;
    otherUnnumbered[1] = "OTHER";
    QTest::newRow("one without a number") << QList<QVariantList>{numbered, unnumbered} << 2;
    QTest::newRow("two alike without a number")
        << QList<QVariantList>{numbered, unnumbered, unnumbered} << 2;
    QTest::newRow("two others without a number")
        << QList<QVariantList>{numbered, unnumbered, otherUnnumbered} << 3;
    QTest::newRow("numbers only") << QList<QVariantList>{numbered} << 1;
}

void TestBrowseQuery::theCountShownFirstIsTheRowsOfAFileWithoutTwins()
{
    QFETCH(QList<QVariantList>, students);
    QFETCH(int, rows);
    TempDatabase file;
    QVERIFY(file.isReady());
    for (const QVariantList& student : students) {
        QSqlQuery q(file.db());
        QVERIFY(
            q.prepare("INSERT INTO StudentRecord(IDNo, LastName, FirstName, MiddleName, "
                      "ParentName, ContactNo, Gender) VALUES(?,?,?,?,?,?,?)"));
        for (const QVariant& v : student)
            q.addBindValue(v);
        QVERIFY(q.exec());
    }
    for (const GenderFilter gender : {GenderFilter::Both, GenderFilter::Male}) {
        ListFilter f;
        f.gender = gender;
        const Statement statement = browse::recordListStatement(f, Dialect::of(file.db()));
        DataSource source;
        QVERIFY(source.bindDatabase(file.path()));
        source.setRecordSource(statement);
        QVERIFY(source.refresh());
        source.finishLoading();
        QCOMPARE(source.rowCount(), rows);
        QCOMPARE(countOf(file.db(), statement), rows);
    }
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
