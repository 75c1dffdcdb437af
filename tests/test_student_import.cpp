// Students read from spreadsheets' CSV files: the reader on awkward files, every reason a row is
// refused for, and the import that writes all of its students or none.
#include <QSqlQuery>
#include <QTest>

#include "platform/csv_reader.h"
#include "students/student_import.h"
#include "students/student_register.h"
#include "temp_database.h"

namespace {

using Rows = QList<QStringList>;

// Fills StudentFields in the order of its brace initialiser (last, first, middle, guardian,
// cellphone, gender); callers mostly vary only the last name.
StudentFields student(const QString& last, const QString& first = "ANA",
                      const QString& middle = "LIM")
{
    return {last, first, middle, "PARENT", "09171234567", "FEMALE"};
}

// Numbers in text order, which for six-digit zero-padded numbers is numeric order too.
QStringList ids(QSqlDatabase& db)
{
    QSqlQuery q(db);
    q.exec("SELECT IDNo FROM StudentRecord ORDER BY IDNo");
    QStringList found;
    while (q.next())
        found << q.value(0).toString();
    return found;
}

}  // namespace

class TestStudentImport : public QObject {
    Q_OBJECT

private slots:
    void readsAwkwardFiles_data();
    void readsAwkwardFiles();
    void readsFiftyThousandRows();
    void guessesColumnsFromTheHeader_data();
    void guessesColumnsFromTheHeader();
    void refusesAsTheStudentPanel_data();
    void refusesAsTheStudentPanel();
    void refusesANameTwiceInTheFile();
    void importWritesAllOrNothing_data();
    void importWritesAllOrNothing();
    void refusedRowsReportCanBeImportedAgain();
};

// Each row gives raw bytes and what csv::read is expected to find in them: the rows, the encoding
// as an int and the separator.
void TestStudentImport::readsAwkwardFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<int>("encoding");
    QTest::addColumn<QString>("separator");
    const int utf8 = int(csv::Encoding::Utf8);
    // Doubled quotes inside a quoted field stand for one quote, and a quoted field may hold a
    // comma or a line break.
    QTest::newRow("quotes, commas and a line break in fields")
        << QByteArray(
               "Last,First\r\n\"DELA CRUZ, JR\",\"ANA \"\"BIBI\"\"\"\r\n\"TWO\nLINES\",X\r\n")
        << Rows{{"Last", "First"}, {"DELA CRUZ, JR", "ANA \"BIBI\""}, {"TWO\nLINES", "X"}} << utf8
        << ",";
    // Lines with no text, and a line holding only a separator, are expected to give no row at all.
    QTest::newRow("blank lines and empty rows")
        << QByteArray("A,B\n\n\r\n,\nC,D\n\n") << Rows{{"A", "B"}, {"C", "D"}} << utf8 << ",";
    // The mark is expected to be stripped and reported as its own encoding; the separator is the
    // semicolon, and the comma inside quotes stays part of the field.
    QTest::newRow("byte-order mark and semicolons")
        << QByteArray(
               "\xEF\xBB\xBFLast;First\r\nPE\xC3\x91"
               "A;\"A,B\"\r\n")
        << Rows{{"Last", "First"},
                {QString::fromUtf8("PE\xC3\x91"
                                   "A"),
                 "A,B"}}
        << int(csv::Encoding::Utf8WithByteOrderMark) << ";";
    // Bytes that are not valid UTF-8 are expected to be read as Windows-1252; the expected strings
    // are written as their UTF-8 forms.
    QTest::newRow("Windows-1252") << QByteArray(
                                         "PE\xD1"
                                         "A,\x93JO\x94,\x80\r\n")
                                  << Rows{{QString::fromUtf8("PE\xC3\x91"
                                                             "A"),
                                           QString::fromUtf8("\xE2\x80\x9CJO\xE2\x80\x9D"),
                                           QString::fromUtf8("\xE2\x82\xAC")}}
                                  << int(csv::Encoding::Windows1252) << ",";
    // A lone CR ends a line, each row keeps its own width rather than being padded to the header,
    // and a last line with no line end still counts.
    QTest::newRow("a missing column, CR line ends, no last line end")
        << QByteArray("A,B,C\rD,E\rF") << Rows{{"A", "B", "C"}, {"D", "E"}, {"F"}} << utf8 << ",";
    // A quote inside an unquoted field stays text; an unclosed quote runs to the end of the data,
    // taking the comma in with it.
    QTest::newRow("a quote inside a field and an unclosed quote")
        << QByteArray("O\"BRIEN,5\n\"OPEN,6") << Rows{{"O\"BRIEN", "5"}, {"OPEN,6"}} << utf8 << ",";
}

void TestStudentImport::readsAwkwardFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Rows, rows);
    QFETCH(int, encoding);
    QFETCH(QString, separator);
    // The reader works on the raw bytes and detects both encoding and separator itself.
    const csv::Table table = csv::read(bytes);
    QCOMPARE(table.rows, rows);
    QCOMPARE(int(table.encoding), encoding);
    QCOMPARE(QString(table.separator), separator);
}

// Semicolons inside quoted surnames and commas inside quoted guardians must not mislead the
// separator choice over 50000 rows.
void TestStudentImport::readsFiftyThousandRows()
{
    QByteArray bytes = "Surname;Given Name;Middle Name;Guardian;Cellphone;Sex\r\n";
    for (int i = 0; i < 50000; ++i)
        bytes += QStringLiteral("\"SANTOS; %1\";ANA;LIM;\"DELA CRUZ, M\";09171234567;f\r\n")
                     .arg(i)
                     .toUtf8();
    const csv::Table table = csv::read(bytes);
    // 50000 students plus the header row.
    QCOMPARE(table.rows.size(), 50001);
    QCOMPARE(table.separator, QLatin1Char(';'));
    QCOMPARE(table.rows.last(),
             (QStringList{"SANTOS; 49999", "ANA", "LIM", "DELA CRUZ, M", "09171234567", "f"}));
    // mid(1) drops the header; the last argument is the file row number given to the first checked
    // row, here 2, since row 1 is the header.
    const students::ImportCheck check =
        students::checkImport(table.rows.mid(1), students::guessColumns(table.rows.front()), {}, 2);
    QCOMPARE(check.accepted(), 50000);
    // A lower-case f is stored as FEMALE.
    QCOMPARE(check.rows.last().fields.gender, QStringLiteral("FEMALE"));
}

void TestStudentImport::guessesColumnsFromTheHeader_data()
{
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QList<int>>("columns");  // last, first, middle, guardian, cellphone, gender
    QTest::newRow("the panel's labels")
        << QStringList{"Last Name",     "First Name",       "Middle Name",
                       "Guardian Name", "Cellphone Number", "Gender"}
        << QList<int>{0, 1, 2, 3, 4, 5};
    // Header words are matched whatever their case or wording. The expected list is indexed by
    // field, so SURNAME in column 5 is the last name, and the column No. goes unused.
    QTest::newRow("other words, other order")
        << QStringList{"No.",        "SEX",     "Mobile No.", "Parent/Guardian",
                       "Given name", "SURNAME", "middle_name"}
        << QList<int>{5, 4, 6, 3, 2, 1};
    // Guardian Cellphone goes to the cellphone field although it holds the word Guardian, leaving
    // the plain Guardian column as the guardian; with no gender column the gender gets -1.
    QTest::newRow("the guardian's cellphone is the cellphone")
        << QStringList{"Family Name", "First", "Middle", "Guardian Cellphone", "Guardian"}
        << QList<int>{0, 1, 2, 4, 3, -1};
}

void TestStudentImport::guessesColumnsFromTheHeader()
{
    QFETCH(QStringList, header);
    QFETCH(QList<int>, columns);
    const students::ColumnChoice guessed = students::guessColumns(header);
    // ColumnChoice is walked in field order to compare with the expected column of each field.
    QCOMPARE(QList<int>(guessed.begin(), guessed.end()), columns);
    QVERIFY(students::looksLikeHeader(header));
    // A row of plain values must not be taken for a header.
    QVERIFY(!students::looksLikeHeader({"SANTOS", "ANA", "LIM", "PEDRO", "09171234567", "F"}));
}

void TestStudentImport::refusesAsTheStudentPanel_data()
{
    QTest::addColumn<QStringList>("row");  // last, first, middle, guardian, cellphone, gender
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QStringList>("stored");
    // Spaces and lower case check the trimming and upper-casing; the cellphone mixes digits, full
    // stops and commas.
    const QStringList good = {"o'brien ", " ana", "lim", "pedro", "0917.123,45", "f"};
    // The apostrophe in the last name is expected to be stored as a backtick.
    QTest::newRow("accepted, as the panel stores it")
        << good << QString()
        << QStringList{"O`BRIEN", "ANA", "LIM", "PEDRO", "0917.123,45", "FEMALE"};
    // Copies the good row with one field replaced, so each refusal has a single cause.
    const auto with = [&](int field, const QString& text) {
        QStringList row = good;
        row[field] = text;
        return row;
    };
    // Surrounding spaces and mixed case still give MALE.
    QTest::newRow("male in any case")
        << with(5, " Male ") << QString()
        << QStringList{"O`BRIEN", "ANA", "LIM", "PEDRO", "0917.123,45", "MALE"};
    QTest::newRow("empty last name")
        << with(0, "") << "Last Name Field should not be empty." << QStringList();
    QTest::newRow("blank middle name")
        << with(2, "   ") << "Middle Name Field should not be empty." << QStringList();
    // The four-field row lacks both cellphone and gender, and the refusal names the cellphone.
    QTest::newRow("missing column")
        << good.mid(0, 4) << "Cellphone Number Field should not be empty." << QStringList();
    QTest::newRow("empty gender") << with(5, "") << "Gender Field should not be empty."
                                  << QStringList();
    QTest::newRow("gender unknown")
        << with(5, "X") << "Gender should be MALE or FEMALE (or M or F)." << QStringList();
    // Ten digits are refused, while the accepted value is eleven characters long.
    QTest::newRow("cellphone of 10")
        << with(4, "0917123456") << "Please Enter a Valid Cellphone Number." << QStringList();
    QTest::newRow("cellphone with dashes")
        << with(4, "0917-123-45") << "Cellphone Number takes only digits, commas and full stops."
        << QStringList();
    // One character over the 25 named in the message.
    QTest::newRow("name of 26") << with(1, QString(26, 'A'))
                                << "First Name is longer than 25 characters." << QStringList();
    QTest::newRow("line break") << with(3, "PEDRO\nCRUZ")
                                << "Guardian Name holds a line break or a tab." << QStringList();
    // The name key joins the three names: SANTOSA + NA is SANTOS + ANA.
    QTest::newRow("recorded name")
        << QStringList{"santosa", "na", "lim", "P", "09171234567", "M"}
        << "This Student Name is already recorded in the database." << QStringList();
}

void TestStudentImport::refusesAsTheStudentPanel()
{
    QFETCH(QStringList, row);
    QFETCH(QString, refusal);
    QFETCH(QStringList, stored);
    // The one recorded name is the folded key of SANTOS ANA LIM; the last row's data is checked
    // against it.
    const QSet<QByteArray> recorded = {students::foldedNameKey(student("SANTOS"))};
    const students::ImportCheck check =
        students::checkImport({row}, students::columnsInOrder(6), recorded, 1);
    QCOMPARE(check.rows.size(), 1);
    QCOMPARE(check.rows[0].refusal, refusal);
    // accepted() counts the rows without a refusal.
    QCOMPARE(check.accepted(), refusal.isEmpty() ? 1 : 0);
    if (refusal.isEmpty()) {
        const StudentFields& s = check.rows[0].fields;
        QCOMPARE((QStringList{s.lastName, s.firstName, s.middleName, s.parentName, s.contactNo,
                              s.gender}),
                 stored);
    }
}

void TestStudentImport::refusesANameTwiceInTheFile()
{
    // Row 3 has a short cellphone, row 4 repeats row 2 in lower case, and row 5 repeats the
    // refused row 3.
    const Rows rows = {{"REYES", "ANA", "LIM", "P", "09171234567", "F"},
                       {"CRUZ", "JO", "LIM", "P", "0917", "M"},
                       {"reyes", "ana", "lim", "Q", "09171234567", "F"},
                       {"CRUZ", "JO", "LIM", "P", "09171234567", "M"}};
    const students::ImportCheck check =
        students::checkImport(rows, students::columnsInOrder(6), {}, 2);
    // Numbering starts from the 2 passed in, so refusals name rows by their place in the file.
    QCOMPARE(check.rows[0].fileRow, 2);
    QCOMPARE(check.rows[1].refusal, QStringLiteral("Please Enter a Valid Cellphone Number."));
    QCOMPARE(check.rows[2].refusal, QStringLiteral("The same name as row 2 of this file."));
    // A refused row holds no name back.
    QCOMPARE(check.rows[3].refusal, QString());
    // Only rows 2 and 5 get through.
    QCOMPARE(check.accepted(), 2);
}

void TestStudentImport::importWritesAllOrNothing_data()
{
    QTest::addColumn<QString>("highest");
    QTest::addColumn<QString>("recorded");  // a name recorded meanwhile
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QStringList>("numbers");
    // Each case records one student numbered highest, then adds CRUZ, REYES and SANTOS as one
    // batch.
    QTest::newRow("after 000041") << "000041"
                                  << "" << int(StudentRegister::Outcome::Saved)
                                  << QStringList{"000042", "000043", "000044"};
    // REYES is on record (in lower case), so the batch's second student clashes and no number is
    // given out.
    QTest::newRow("a name recorded meanwhile")
        << "000041"
        << "REYES" << int(StudentRegister::Outcome::DuplicateName) << QStringList();
    // After 999997 only 999998 and 999999 remain, too few for three students, so the whole batch
    // is refused.
    QTest::newRow("numbers run out")
        << "999997"
        << "" << int(StudentRegister::Outcome::RegisterFull) << QStringList();
    // Three numbers are just enough to reach 999999.
    QTest::newRow("the last numbers")
        << "999996"
        << "" << int(StudentRegister::Outcome::Saved) << QStringList{"999997", "999998", "999999"};
}

void TestStudentImport::importWritesAllOrNothing()
{
    QFETCH(QString, highest);
    QFETCH(QString, recorded);
    QFETCH(int, outcome);
    QFETCH(QStringList, numbers);
    TempDatabase t;
    QVERIFY2(t.isReady(), qPrintable(t.creationError()));
    QSqlQuery q(t.db());
    // The recorded student shares first, middle and other fields with the batch, so only the last
    // name decides a clash.
    q.prepare(
        "INSERT INTO StudentRecord(IDNo, LastName, FirstName, MiddleName, ParentName, "
        "ContactNo, Gender) VALUES(?, ?, 'ANA', 'LIM', 'P', '09171234567', 'FEMALE')");
    q.addBindValue(highest);
    // Lower case checks that the clash is found whatever the case; OLD clashes with no one in the
    // batch.
    q.addBindValue(recorded.isEmpty() ? QStringLiteral("OLD") : recorded.toLower());
    QVERIFY(q.exec());

    const QVector<StudentFields> many = {student("CRUZ"), student("REYES"), student("SANTOS")};
    const StudentRegister::ManyResult result = StudentRegister(t.db()).addMany(many);
    QCOMPARE(int(result.outcome), outcome);
    QCOMPARE(result.idNos, numbers);
    // Index in the batch of the clashing student, or -1 when none clashes.
    QCOMPARE(result.firstDuplicate, recorded.isEmpty() ? -1 : 1);
    // The file holds the recorded number plus exactly the numbers returned, so a refused batch
    // leaves only highest.
    QCOMPARE(ids(t.db()), QStringList{highest} + numbers);
}

void TestStudentImport::refusedRowsReportCanBeImportedAgain()
{
    const QStringList header = {"Surname", "Given", "Middle", "Parent", "Mobile", "Sex"};
    // CRUZ, JR has a short cellphone, DIAZ has only two fields, and ONG has an empty middle name
    // plus a seventh field beyond the header.
    const Rows rows = {{"REYES", "ANA", "LIM", "P", "09171234567", "F"},
                       {"CRUZ, JR", "JO", "LIM", "P", "0917", "M"},
                       {"DIAZ", "LU"},
                       {"ONG", "LI", "", "P", "09171234567", "F", "a note"}};
    const students::ImportCheck check =
        students::checkImport(rows, students::guessColumns(header), {}, 2);
    // The report keeps the header and only the refused rows, each with its reason.
    const QByteArray report = students::refusedRowsReport(header, rows, check);
    QVERIFY(report.startsWith("\xEF\xBB\xBF"));  // UTF-8, as a spreadsheet reads it
    const csv::Table again = csv::read(report);
    // An empty column for extra fields comes before Refused because. Short rows are padded, so
    // each reason sits in the eighth column, and REYES, which was accepted, is left out.
    QCOMPARE(again.rows,
             (Rows{header + QStringList{"", "Refused because"},
                   {"CRUZ, JR", "JO", "LIM", "P", "0917", "M", "",
                    "Please Enter a Valid Cellphone Number."},
                   {"DIAZ", "LU", "", "", "", "", "", "Middle Name Field should not be empty."},
                   // A row wider than the header keeps its own fields apart from the reason.
                   {"ONG", "LI", "", "P", "09171234567", "F", "a note",
                    "Middle Name Field should not be empty."}}));
    // Mended, the report is a file to import: its last column is left unassigned.
    QCOMPARE(students::guessColumns(again.rows.front())[students::GenderField], 5);
}

QTEST_MAIN(TestStudentImport)
#include "test_student_import.moc"
