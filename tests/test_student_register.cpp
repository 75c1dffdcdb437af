// The student register's writes on a real file, without a window.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include "engine_fixtures.h"

#include <memory>
#include "temp_database.h"

#include "data/data_error.h"
#include "data/database.h"
#include "data/sql.h"
#include "students/student_register.h"

using Outcome = StudentRegister::Outcome;
// Lets StudentFields be a QTest data column, as addRefusals and update need.
Q_DECLARE_METATYPE(StudentFields)

namespace {

// Defaults fill the fields a test does not care about, so rows differ only where a test says.
StudentFields student(const QString& last, const QString& first, const QString& middle,
                      const QString& parent = QStringLiteral("MARIA REYES"),
                      const QString& contact = QStringLiteral("09171234567"),
                      const QString& gender = QStringLiteral("FEMALE"))
{
    return {last, first, middle, parent, contact, gender};
}

// Same field order as row selects, so the two compare directly.
QStringList columnsOf(const StudentFields& f)
{
    return {f.lastName, f.firstName, f.middleName, f.parentName, f.contactNo, f.gender};
}

}  // namespace

class TestStudentRegister : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void addGivesTheNextNumber_data();
    void addGivesTheNextNumber();
    void addRefusals_data();
    void addRefusals();
    void removingTheHighestFreesItsNumber();
    void update_data();
    void update();
    void updateOfAStudentNoLongerRecordedThrows();
    void removeTakesEveryBillOfTheStudent();
    void hostileTextsAreStoredAsData_data();
    void hostileTextsAreStoredAsData();
    void refusedWriteKeepsNothing_data();
    void refusedWriteKeepsNothing();

private:
    // Usable only between init and cleanup, while file_ holds a database.
    QSqlDatabase& db() { return file_->db(); }
    void insertStudent(const QString& idNo, const StudentFields& fields);
    void insertBill(const QString& idNo, const QString& year);
    // Every column of the student's row but the number; empty when there is no such row.
    QStringList row(const QString& idNo);
    // Numbers in rowid order, so a row that was deleted and inserted again would move to the end.
    QStringList numbers();
    // The table name is joined into the SQL text, so callers pass only fixed names.
    int count(const QString& table);

    // A fresh TempDatabase for each test, made in init and dropped in cleanup.
    std::unique_ptr<TempDatabase> file_;
};

void TestStudentRegister::init()
{
    file_ = std::make_unique<TempDatabase>();
    QVERIFY(file_->isReady());
}

void TestStudentRegister::cleanup()
{
    file_.reset();
}

// Writes with plain SQL rather than StudentRegister, so the setup does not rest on the code under
// test.
void TestStudentRegister::insertStudent(const QString& idNo, const StudentFields& f)
{
    sql::run(db(),
             QStringLiteral("INSERT INTO StudentRecord(IDNo, LastName, FirstName, MiddleName, "
                            "ParentName, ContactNo, Gender) VALUES(?, ?, ?, ?, ?, ?, ?)"),
             {idNo, f.lastName, f.firstName, f.middleName, f.parentName, f.contactNo, f.gender});
}

// Every bill is 1000; only its number and year matter here.
void TestStudentRegister::insertBill(const QString& idNo, const QString& year)
{
    sql::run(
        db(),
        QStringLiteral("INSERT INTO TableOfBill(IDNo, YearName, AmountFee) VALUES(?, ?, 1000)"),
        {idNo, year});
}

QStringList TestStudentRegister::row(const QString& idNo)
{
    QSqlQuery q = sql::run(db(),
                           QStringLiteral("SELECT LastName, FirstName, MiddleName, ParentName, "
                                          "ContactNo, Gender FROM StudentRecord WHERE IDNo = ?"),
                           {idNo});
    QStringList values;
    if (q.next()) {
        for (int i = 0; i < 6; ++i)
            values << q.value(i).toString();
    }
    return values;
}

QStringList TestStudentRegister::numbers()
{
    QSqlQuery q = sql::run(db(), QStringLiteral("SELECT IDNo FROM StudentRecord ORDER BY rowid"));
    QStringList values;
    while (q.next())
        values << q.value(0).toString();
    return values;
}

int TestStudentRegister::count(const QString& table)
{
    return sql::scalar(db(), QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();
}

void TestStudentRegister::addGivesTheNextNumber_data()
{
    QTest::addColumn<QStringList>("onRecord");
    QTest::addColumn<QString>("expected");
    // With no students the first number is 000001: six digits, zero-padded.
    QTest::newRow("empty register") << QStringList{} << "000001";
    QTest::newRow("gaps below the highest")
        << QStringList{"000001", "000007", "000041"} << "000042";
    // As text 99 sorts above 000100, but by value 100 is the highest, giving 000101.
    QTest::newRow("highest by value, not by text") << QStringList{"000100", "99"} << "000101";
    // 999999 is the last number given; the register-full case of addRefusals goes one beyond.
    QTest::newRow("one below the limit") << QStringList{"000003", "999998"} << "999999";
}

void TestStudentRegister::addGivesTheNextNumber()
{
    QFETCH(QStringList, onRecord);
    QFETCH(QString, expected);
    // LAST0, LAST1 and so on give each earlier student its own name.
    for (int i = 0; i < onRecord.size(); ++i)
        insertStudent(onRecord[i], student(QStringLiteral("LAST%1").arg(i), "FIRST", "MIDDLE"));

    const StudentFields fields =
        student("DELA CRUZ", "JUAN", "SANTOS", "PEDRO DELA CRUZ", "09998887777", "MALE");
    const StudentRegister::SaveResult result = StudentRegister(db()).add(fields);
    QCOMPARE(result.outcome, Outcome::Saved);
    QCOMPARE(result.idNo, expected);
    QCOMPARE(row(expected), columnsOf(fields));
    // Exactly one row more than was on record.
    QCOMPARE(count("StudentRecord"), int(onRecord.size()) + 1);
}

void TestStudentRegister::addRefusals_data()
{
    QTest::addColumn<QStringList>("recorded");  // number, last, first, middle
    QTest::addColumn<StudentFields>("fields");
    QTest::addColumn<Outcome>("outcome");
    // The name key joins last, first and middle: SANTOSA NA CRUZ and SANTOS ANA CRUZ both give
    // SANTOSANACRUZ.
    QTest::newRow("same name key split differently")
        << QStringList{"000001", "SANTOSA", "NA", "CRUZ"} << student("SANTOS", "ANA", "CRUZ")
        << Outcome::DuplicateName;
    QTest::newRow("same name key in another case")
        << QStringList{"000001", "santos", "ana", "cruz"} << student("SANTOS", "ANA", "CRUZ")
        << Outcome::DuplicateName;
    // With 999999 on record, no next number is left.
    QTest::newRow("register full") << QStringList{"999999", "REYES", "ANA", "CRUZ"}
                                   << student("SANTOS", "ANA", "CRUZ") << Outcome::RegisterFull;
}

void TestStudentRegister::addRefusals()
{
    QFETCH(QStringList, recorded);
    QFETCH(StudentFields, fields);
    QFETCH(Outcome, outcome);
    // recorded holds number, last, first and middle, in that order.
    insertStudent(recorded[0], student(recorded[1], recorded[2], recorded[3]));

    const StudentRegister::SaveResult result = StudentRegister(db()).add(fields);
    QCOMPARE(result.outcome, outcome);
    // A refusal gives no number, and the file keeps only the student recorded before.
    QCOMPARE(result.idNo, QString());
    QCOMPARE(numbers(), QStringList{recorded[0]});
}

// New numbers follow the highest on record, so freeing the top number lets it be used again and
// freeing a lower one does not.
void TestStudentRegister::removingTheHighestFreesItsNumber()
{
    StudentRegister students(db());
    for (const char* last : {"ABAD", "BAUTISTA", "CRUZ"})
        QCOMPARE(students.add(student(last, "ANA", "REYES")).outcome, Outcome::Saved);
    // 000003 was the highest, so the next add gets 000003 again.
    students.remove("000003");
    QCOMPARE(students.add(student("DIAZ", "ANA", "REYES")).idNo, "000003");
    students.remove("000001");
    // 000001 is below the highest, 000003, so the next is 000004.
    QCOMPARE(students.add(student("ESPINO", "ANA", "REYES")).idNo, "000004");
}

void TestStudentRegister::update_data()
{
    QTest::addColumn<StudentFields>("fields");
    QTest::addColumn<Outcome>("outcome");
    // 000001 is edited; 000003 is an old duplicate of its name, which must not hold it up.
    QTest::newRow("name unchanged, guardian changed")
        << student("ABAD", "ANA", "CRUZ", "LUZ ABAD") << Outcome::Saved;
    QTest::newRow("number and gender changed")
        << student("ABAD", "ANA", "CRUZ", "MARIA REYES", "09170000000", "MALE") << Outcome::Saved;
    QTest::newRow("a free new name") << student("ABAD", "ANA", "REYES") << Outcome::Saved;
    QTest::newRow("another student's name")
        << student("SANTOS", "ANA", "CRUZ") << Outcome::DuplicateName;
    // SANTO SANA CRUZ joins to the same key as SANTOS ANA CRUZ.
    QTest::newRow("another student's name split differently")
        << student("SANTO", "SANA", "CRUZ") << Outcome::DuplicateName;
}

void TestStudentRegister::update()
{
    QFETCH(StudentFields, fields);
    QFETCH(Outcome, outcome);
    const StudentFields edited = student("ABAD", "ANA", "CRUZ");
    const StudentFields other = student("SANTOS", "ANA", "CRUZ");
    insertStudent("000001", edited);
    insertStudent("000002", other);
    // Gives 000001 an old duplicate of its own name.
    insertStudent("000003", edited);

    const StudentRegister::SaveResult result =
        StudentRegister(db()).update("000001", QStringLiteral("ABADANACRUZ"), fields);
    QCOMPARE(result.outcome, outcome);
    const bool saved = outcome == Outcome::Saved;
    QCOMPARE(result.idNo, saved ? QStringLiteral("000001") : QString());
    // A refused update leaves the row as it was.
    QCOMPARE(row("000001"), columnsOf(saved ? fields : edited));
    QCOMPARE(row("000002"), columnsOf(other));
    QCOMPARE(row("000003"), columnsOf(edited));
    // No update adds a row or moves one.
    QCOMPARE(numbers(), (QStringList{"000001", "000002", "000003"}));
}

void TestStudentRegister::updateOfAStudentNoLongerRecordedThrows()
{
    insertStudent("000001", student("ABAD", "ANA", "CRUZ"));
    // 000002 has no row, so the update is expected to throw DataError and leave the register as it
    // was.
    QVERIFY_THROWS_EXCEPTION(
        DataError,
        StudentRegister(db()).update("000002", "ABADANACRUZ", student("ABAD", "ANA", "CRUZ")));
    QCOMPARE(numbers(), QStringList{"000001"});
}

void TestStudentRegister::removeTakesEveryBillOfTheStudent()
{
    insertStudent("000001", student("ABAD", "ANA", "CRUZ"));
    insertStudent("000002", student("SANTOS", "ANA", "CRUZ"));
    insertBill("000001", "YEAR 2019-2020");
    insertBill("000001", "YEAR 2020-2021");
    insertBill("000002", "YEAR 2019-2020");

    StudentRegister(db()).remove("000001");
    QCOMPARE(numbers(), QStringList{"000002"});
    // Only the bill of 000002 remains.
    QCOMPARE(engine_fixtures::joined(db(), "IDNo", "TableOfBill"), "000002");
}

void TestStudentRegister::hostileTextsAreStoredAsData_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("apostrophe") << "D'ANGELO";
    QTest::newRow("closing the statement") << "X'); DELETE FROM StudentRecord; --";
    QTest::newRow("always true") << "' OR '1'='1";
    QTest::newRow("double quotes and semicolon") << "\"A\"; DROP TABLE TableOfBill";
}

void TestStudentRegister::hostileTextsAreStoredAsData()
{
    QFETCH(QString, text);
    insertStudent("000001", student("ABAD", "ANA", "CRUZ"));
    insertBill("000001", "YEAR 2019-2020");
    StudentRegister students(db());

    // Every field carries the text, the cellphone and gender too, so each value of the statement
    // is tried.
    const StudentFields hostile = student(text, text, text, text, text, text);
    const StudentRegister::SaveResult added = students.add(hostile);
    QCOMPARE(added.outcome, Outcome::Saved);
    QCOMPARE(row(added.idNo), columnsOf(hostile));
    // Adding the same fields again is refused as a duplicate name.
    QCOMPARE(students.add(hostile).outcome, Outcome::DuplicateName);

    const StudentFields changed = student("REYES", text, "CRUZ", text);
    // The old key is the text three times: the stored last, first and middle names joined.
    QCOMPARE(students.update(added.idNo, text + text + text, changed).outcome, Outcome::Saved);
    QCOMPARE(row(added.idNo), columnsOf(changed));

    // A hostile number matches no student at all.
    students.remove(text);
    // Nothing was removed: both students and the one bill are still there.
    QCOMPARE(numbers(), (QStringList{"000001", added.idNo}));
    QCOMPARE(count("TableOfBill"), 1);
}

// Each case installs a trigger that refuses one kind of write, along with the call that meets it.
void TestStudentRegister::refusedWriteKeepsNothing_data()
{
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("action");
    QTest::newRow("insert refused") << "BEFORE INSERT ON StudentRecord"
                                    << "add";
    QTest::newRow("update refused") << "BEFORE UPDATE ON StudentRecord"
                                    << "update";
    // The bills are gone by the time the student's row is refused.
    QTest::newRow("student refused after the bills") << "BEFORE DELETE ON StudentRecord"
                                                     << "remove";
}

void TestStudentRegister::refusedWriteKeepsNothing()
{
    QFETCH(QString, trigger);
    QFETCH(QString, action);
    insertStudent("000001", student("ABAD", "ANA", "CRUZ"));
    insertBill("000001", "YEAR 2019-2020");
    insertBill("000001", "YEAR 2020-2021");
    // The refusal's message must come back in the DataError text.
    engine_fixtures::refuseWrites(db(), QStringLiteral("refuse"), trigger,
                                  QStringLiteral("the file said no"));

    StudentRegister students(db());
    // The same call runs once refused and once allowed.
    const auto act = [&] {
        if (action == "add")
            students.add(student("SANTOS", "ANA", "CRUZ"));
        else if (action == "update")
            students.update("000001", "ABADANACRUZ", student("ABAD", "ANA", "REYES"));
        else
            students.remove("000001");
    };
    try {
        act();
        QFAIL("the refusal did not throw");
    } catch (const DataError& error) {
        QVERIFY2(error.text().contains("the file said no"), qPrintable(error.text()));
    }
    // After the refusal the student, its fields and both bills are as before, so remove's bill
    // deletions did not stay either.
    QCOMPARE(numbers(), QStringList{"000001"});
    QCOMPARE(row("000001"), columnsOf(student("ABAD", "ANA", "CRUZ")));
    QCOMPARE(count("TableOfBill"), 2);

    // No change was left open on the connection: the same call goes through once allowed.
    engine_fixtures::allowWrites(db(), QStringLiteral("refuse"));
    act();
    // add leaves 2 students, remove leaves 0, and update leaves 1.
    QCOMPARE(count("StudentRecord"), action == "add" ? 2 : action == "remove" ? 0 : 1);
}

QTEST_GUILESS_MAIN(TestStudentRegister)
#include "test_student_register.moc"
