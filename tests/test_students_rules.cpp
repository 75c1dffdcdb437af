// Student numbers, the name key and the panel's field rules, without a window.
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <limits>
#include <optional>

#include "data/database.h"
#include "students/number_allocation.h"
#include "students/student_fields.h"

using students::Allocation;

namespace {

// A database file of its own with the given student numbers on record.
class StudentFile {
public:
    // Each file lives in its own temporary directory. A failed create or insert stops the whole
    // run with qFatal rather than failing one test.
    explicit StudentFile(const QVariantList& numbers)
    {
        const QString path = database::pathIn(dir_.path());
        const QString error = database::CreateMainDatabase(path);
        if (!error.isEmpty())
            qFatal("cannot create the database: %s", qPrintable(error));
        db_ = database::openConnection(path, name_);
        for (const QVariant& number : numbers)
            insert(number, QStringLiteral("LAST") + number.toString(), QStringLiteral("FIRST"),
                   QStringLiteral("MIDDLE"));
    }
    // The handle is dropped first, so no copy of the connection is held when the named connection
    // is closed.
    ~StudentFile()
    {
        db_ = QSqlDatabase();
        database::closeConnection(name_);
    }
    QSqlDatabase& db() { return db_; }

    // Values are bound, so quotes and backticks in the texts are stored as given. A null QVariant
    // for the number stores SQL NULL.
    void insert(const QVariant& number, const QString& last, const QString& first,
                const QString& middle)
    {
        QSqlQuery q(db_);
        q.prepare(
            QStringLiteral("INSERT INTO StudentRecord(IDNo, LastName, FirstName, MiddleName) "
                           "VALUES(?, ?, ?, ?)"));
        q.addBindValue(number);
        q.addBindValue(last);
        q.addBindValue(first);
        q.addBindValue(middle);
        if (!q.exec())
            qFatal("insert failed: %s", qPrintable(q.lastError().text()));
    }
    void remove(const QString& number)
    {
        QSqlQuery q(db_);
        q.prepare(QStringLiteral("DELETE FROM StudentRecord WHERE IDNo = ?"));
        q.addBindValue(number);
        if (!q.exec())
            qFatal("delete failed: %s", qPrintable(q.lastError().text()));
    }

private:
    // Declared first, so it is built before the connection and destroyed after everything else,
    // once the database file is no longer in use.
    QTemporaryDir dir_;
    // The object's address makes the connection name unique, even when two StudentFile objects are
    // alive at once.
    QString name_ = QStringLiteral("students-rules-%1").arg(quintptr(this));
    QSqlDatabase db_;
};

// "<null>" becomes a null QString variant, so insert binds SQL NULL for that number instead of the
// text.
QVariantList numbersFrom(const QStringList& texts)
{
    QVariantList list;
    for (const QString& t : texts)
        list << (t == QStringLiteral("<null>") ? QVariant(QMetaType(QMetaType::QString)) : t);
    return list;
}

}  // namespace

class StudentsRulesTest : public QObject {
    Q_OBJECT
private slots:
    void numberValue_data();
    void numberValue();
    void nextNumber_data();
    void nextNumber();
    void allocationOnRecord_data();
    void allocationOnRecord();
    void deletedHighestNumberIsGivenAgain();
    void nameKeyMatches_data();
    void nameKeyMatches();
    void validation_data();
    void validation();
    void cellphoneCharacters_data();
    void cellphoneCharacters();
    void duplicateMessage();
};

void StudentsRulesTest::numberValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    // Reading skips blanks, tabs and line feeds anywhere and stops at the first character that
    // can't continue a number. "41A" reads 41, while "A41" reads 0.
    QTest::newRow("leading zeros") << "000041" << 41.0;
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("trailing letters") << "41A" << 41.0;
    QTest::newRow("leading letter") << "A41" << 0.0;
    QTest::newRow("blanks inside") << " 4 1" << 41.0;
    QTest::newRow("tab and line feed") << "\t00\n7" << 7.0;
    QTest::newRow("sign") << "-5" << -5.0;
    QTest::newRow("plus sign") << "+7" << 7.0;
    QTest::newRow("fraction") << "41.5" << 41.5;
    // A second point or a comma ends the number, so "1.2.3" gives 1.2 and "1,000" gives 1.
    QTest::newRow("second point stops") << "1.2.3" << 1.2;
    QTest::newRow("point first") << ".5" << 0.5;
    QTest::newRow("comma stops") << "1,000" << 1.0;
    // D works as an exponent letter just as E does. An exponent with no digits is ignored, and one
    // with no mantissa gives 0.
    QTest::newRow("exponent E") << "1E3" << 1000.0;
    QTest::newRow("exponent D") << "1d2" << 100.0;
    QTest::newRow("exponent without digits") << "12E" << 12.0;
    QTest::newRow("exponent without mantissa") << "E5" << 0.0;
    QTest::newRow("hexadecimal") << "&H10" << 16.0;
    // Four hex digits are read as a signed 16-bit value, so FFFF gives -1. Five digits read as
    // 32-bit, so &H10000 gives 65536.
    QTest::newRow("hexadecimal 16-bit wrap") << "&HFFFF" << -1.0;
    QTest::newRow("hexadecimal 32-bit") << "&H10000" << 65536.0;
    // Both "&O" and a bare "&" start an octal number, so 17 gives 15.
    QTest::newRow("octal") << "&O17" << 15.0;
    QTest::newRow("bare octal") << "&17" << 15.0;
}

void StudentsRulesTest::numberValue()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(students::studentNumberValue(text), value);
}

void StudentsRulesTest::nextNumber_data()
{
    // An empty optional means no number could be read at all.
    QTest::addColumn<std::optional<double>>("highest");
    QTest::addColumn<QString>("next");  // empty: the limit is reached
    // Nothing readable, zero or a negative value all restart at 000001. Otherwise the next number
    // is the whole part plus one, padded to six digits, so 41.5 gives 000042.
    QTest::newRow("nothing on record") << std::optional<double>() << "000001";
    QTest::newRow("zero") << std::optional<double>(0) << "000001";
    QTest::newRow("negative") << std::optional<double>(-3) << "000001";
    QTest::newRow("41") << std::optional<double>(41) << "000042";
    QTest::newRow("fraction counts by whole part") << std::optional<double>(41.5) << "000042";
    QTest::newRow("one below the limit") << std::optional<double>(999998) << "999999";
    // At or above 999999 there is no next number, and the result is an empty optional.
    QTest::newRow("at the limit") << std::optional<double>(999999) << "";
    QTest::newRow("beyond the limit") << std::optional<double>(1e7) << "";
    // Whatever value the overflowing text yields must count as beyond the limit.
    QTest::newRow("overflowing text")
        << std::optional<double>(students::studentNumberValue("1E400")) << "";
}

void StudentsRulesTest::nextNumber()
{
    QFETCH(std::optional<double>, highest);
    QFETCH(QString, next);
    const std::optional<QString> got = students::nextStudentNumber(highest);
    // value_or maps the empty optional to the empty string used in the data rows.
    QCOMPARE(got.value_or(QString()), next);
}

void StudentsRulesTest::allocationOnRecord_data()
{
    QTest::addColumn<QStringList>("onRecord");
    QTest::addColumn<QString>("next");  // empty: the limit is reached
    QTest::newRow("empty table") << QStringList() << "000001";
    QTest::newRow("dense") << QStringList{"000001", "000002", "000003"} << "000004";
    QTest::newRow("gaps below the highest")
        << QStringList{"000041", "000002", "000017"} << "000042";
    // Numbers are compared by value: "10" beats "9" and "000008" even though "9" sorts last as
    // text.
    QTest::newRow("numeric, not text order") << QStringList{"9", "10", "000008"} << "000011";
    // "99X" reads 99, which is higher than 41, so the next number is 000100. "ABC" and the empty
    // text read 0.
    QTest::newRow("odd texts") << QStringList{"000041", "ABC", "", "99X"} << "000100";
    QTest::newRow("only unreadable numbers") << QStringList{"ABC", ""} << "000001";
    QTest::newRow("null number only") << QStringList{"<null>"} << "000001";
    // A NULL number is skipped rather than stopping the allocation.
    QTest::newRow("null beside a number") << QStringList{"<null>", "000005"} << "000006";
    QTest::newRow("one below the limit") << QStringList{"000001", "999998"} << "999999";
    QTest::newRow("limit") << QStringList{"000001", "999999"} << "";
}

void StudentsRulesTest::allocationOnRecord()
{
    QFETCH(QStringList, onRecord);
    QFETCH(QString, next);
    StudentFile file(numbersFrom(onRecord));
    const Allocation a = students::allocateStudentNumber(file.db());
    // failed() reports a database error, which is kept apart from reaching the limit, where only
    // the number is empty.
    QVERIFY2(!a.failed(), qPrintable(a.error));
    QCOMPARE(a.number.value_or(QString()), next);
}

void StudentsRulesTest::deletedHighestNumberIsGivenAgain()
{
    StudentFile file({"000001", "000002", "000003"});
    file.remove("000003");
    // The next number comes from the highest on record at the time, so a deleted top number is
    // given again.
    QCOMPARE(students::allocateStudentNumber(file.db()).number.value_or(QString()), "000003");
    // A number freed below the highest is not given again.
    file.remove("000001");
    // Removing 000001 leaves 000002 as the highest, so the next number is still 000003.
    QCOMPARE(students::allocateStudentNumber(file.db()).number.value_or(QString()), "000003");
}

void StudentsRulesTest::nameKeyMatches_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("matches");
    QTest::newRow("same parts") << "SANTOSANACRUZ" << 1;
    QTest::newRow("split differently (SANTOSA, NA)")
        << students::nameKey("SANTOSA", "NA", "CRUZ") << 1;
    // A key in other letter case still matches, so the comparison ignores case.
    QTest::newRow("other case") << "santosAnacruz" << 1;
    QTest::newRow("other middle name") << "SANTOSANADIAZ" << 0;
    // The whole joined key must be equal, so a prefix of it finds nothing.
    QTest::newRow("prefix only") << "SANTOSANA" << 0;
    // Row 000003 joins REYESJOSE, an empty first name and LUNA to the same key as row 000002, so
    // two rows match.
    QTest::newRow("recorded twice") << "REYESJOSELUNA" << 2;
    // The key is compared as a value, so the quotes in it match nothing rather than changing the
    // query.
    QTest::newRow("apostrophes are plain text") << "X' OR '1'='1" << 0;
}

void StudentsRulesTest::nameKeyMatches()
{
    QFETCH(QString, key);
    QFETCH(int, matches);
    StudentFile file({});
    file.insert("000001", "SANTOS", "ANA", "CRUZ");
    file.insert("000002", "REYES", "JOSE", "LUNA");
    file.insert("000003", "REYESJOSE", "", "LUNA");
    file.insert("000004", "O`BRIEN", "ANA", "CRUZ");
    const students::NameKeyCheck check = students::countNameKey(file.db(), key);
    QVERIFY2(!check.failed(), qPrintable(check.error));
    QCOMPARE(check.matches, matches);
}

void StudentsRulesTest::validation_data()
{
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("message");
    const QString phone = QStringLiteral("09171234567");
    QTest::newRow("all empty: last name first")
        << QStringList{"", "", "", "", ""} << 0 << "Last Name Field should not be empty.";
    QTest::newRow("first name") << QStringList{"A", "", "C", "D", phone} << 1
                                << "First Name Field should not be empty.";
    QTest::newRow("middle name required")
        << QStringList{"A", "B", "", "D", phone} << 2 << "Middle Name Field should not be empty.";
    QTest::newRow("guardian before cellphone")
        << QStringList{"A", "B", "C", "", ""} << 3 << "Guardian Name Field should not be empty.";
    // An empty cellphone is reported as an empty field, not as an invalid number.
    QTest::newRow("empty cellphone is an empty field")
        << QStringList{"A", "B", "C", "D", ""} << 4
        << "Cellphone Number Field should not be empty.";
    QTest::newRow("10 digits") << QStringList{"A", "B", "C", "D", "0917123456"} << 4
                               << "Please Enter a Valid Cellphone Number.";
    // The cellphone must be exactly 11 characters long.
    QTest::newRow("12 digits") << QStringList{"A", "B", "C", "D", "091712345678"} << 4
                               << "Please Enter a Valid Cellphone Number.";
    QTest::newRow("11 digits pass") << QStringList{"A", "B", "C", "D", phone} << -1 << "";
    QTest::newRow("comma and full stop count")
        << QStringList{"A", "B", "C", "D", "0917,123.45"} << -1 << "";
}

void StudentsRulesTest::validation()
{
    QFETCH(QStringList, fields);
    QFETCH(int, field);
    QFETCH(QString, message);
    const students::FieldProblem problem = students::validateStudentFields(fields);
    QCOMPARE(problem.field, field);
    QCOMPARE(problem.message, message);
    // A field index of -1 and an empty message mean no problem, and ok() agrees with that.
    QCOMPARE(problem.ok(), field < 0);
}

void StudentsRulesTest::cellphoneCharacters_data()
{
    QTest::addColumn<QChar>("ch");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("0") << QChar(u'0') << true;
    QTest::newRow("9") << QChar(u'9') << true;
    QTest::newRow("comma") << QChar(u',') << true;
    QTest::newRow("full stop") << QChar(u'.') << true;
    // Backspace is accepted so that the field can still be edited.
    QTest::newRow("backspace") << QChar(u'\b') << true;
    QTest::newRow("letter") << QChar(u'a') << false;
    QTest::newRow("blank") << QChar(u' ') << false;
    QTest::newRow("plus") << QChar(u'+') << false;
    QTest::newRow("dash") << QChar(u'-') << false;
    // Only ASCII digits are accepted, so a digit from another script is refused.
    QTest::newRow("arabic-indic digit") << QChar(0x0663) << false;
}

void StudentsRulesTest::cellphoneCharacters()
{
    QFETCH(QChar, ch);
    QFETCH(bool, accepted);
    QCOMPARE(students::cellphoneAccepts(ch), accepted);
}

void StudentsRulesTest::duplicateMessage()
{
    // The name parts are shown as "LAST, FIRST (MIDDLE)", and the two lines are joined by a
    // carriage return and line feed.
    QCOMPARE(students::duplicateNameMessage("SANTOS", "ANA", "CRUZ"),
             QStringLiteral("System can't save SANTOS, ANA (CRUZ).\r\n"
                            "This Student Name is already recorded in the database."));
}

// No widgets are used, so the tests run under a QCoreApplication.
QTEST_GUILESS_MAIN(StudentsRulesTest)
#include "test_students_rules.moc"
