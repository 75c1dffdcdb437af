/*
 * Table-driven QtTest cases for the billing rules that need no window: the creator dialog's input
 * checks and box texts, the typed-character filter, amount, date and time parsing, due-date series
 * with their reminders, the notice and delete-question texts, and picking a grid row from an
 * anchor day. Each X_data slot fills a table of named columns, and QtTest then runs the slot X
 * once per row, reading the columns with QFETCH. Only the anchor-day case touches a database. It
 * creates a main database in a temporary directory so that a DataSource can be bound and fed a
 * parameterized SELECT in place of the grid's rows.
 */
#include <QTemporaryDir>
#include <QtTest>

#include "billing/cell_rules.h"
#include "billing/creator_rules.h"
#include "billing/grid_position.h"
#include "data/database.h"
#include "platform/data_source.h"

using namespace billing;

// Registers CreatorFocus with the meta-type system so it can be a QTest column and pass through
// QFETCH; addColumn<CreatorFocus> needs this declaration.
Q_DECLARE_METATYPE(billing::CreatorFocus)

class TestBillingRules : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs each X_data / X pair once per row of the table that X_data builds; slots without
    // a _data partner run once.
    void creatorChecks_data();
    void creatorChecks();
    void creatorBoxTexts_data();
    void creatorBoxTexts();
    void creatorTypedCharacters();
    void alreadyExistedNotice();
    void monthEndDueDates_data();
    void monthEndDueDates();
    void amounts_data();
    void amounts();
    void datesAndTimes();
    void billDueFromTheAnchorDay_data();
    void billDueFromTheAnchorDay();
    void deleteQuestion();
};

// In every newRow the values must follow the column order set here. Year, grade and section are
// list choices, and 0 means nothing was chosen. Months and fee are the raw box texts. The last
// four columns give the expected message, the focus, the month count and the fee in cents.
void TestBillingRules::creatorChecks_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("grade");
    QTest::addColumn<int>("section");
    QTest::addColumn<QString>("months");
    QTest::addColumn<QString>("fee");
    QTest::addColumn<QString>("message");
    QTest::addColumn<CreatorFocus>("focus");
    QTest::addColumn<int>("count");
    QTest::addColumn<qint64>("cents");

    const QString yearMsg = QStringLiteral("Please Select a Year Period.");
    const QString gradeMsg = QStringLiteral("Please Select a Grade.");
    const QString sectionMsg = QStringLiteral("Please Select a Section.");
    const QString monthsMsg = QStringLiteral("Only NUMERIC values [1 to 12] are allowed here.");
    const QString feeMsg = QStringLiteral("Only NUMERIC values [0 to 99,999.00] are allowed here.");
    // Focus expected for accepted rows, paired with an empty message.
    const auto none = CreatorFocus::None;

    // The first failing check wins, in the order year, grade, section, months, fee.
    QTest::newRow("nothing chosen") << 0 << 0 << 0 << "0"
                                    << "x" << yearMsg << CreatorFocus::YearList << 0 << qint64(0);
    // Months and fee are valid here, so the missing grade is the only thing to report; year 1 with
    // grade 0 stops at the grade check.
    QTest::newRow("no grade") << 1 << 0 << 0 << "11"
                              << "0.00" << gradeMsg << CreatorFocus::GradeList << 0 << qint64(0);
    QTest::newRow("no section") << 3 << 2 << 0 << "11"
                                << "0.00" << sectionMsg << CreatorFocus::SectionList << 0
                                << qint64(0);
    // Both boxes are wrong here (0 months and fee -5), yet the months message wins because months
    // is checked before fee.
    QTest::newRow("0 months") << 1 << 1 << 1 << "0"
                              << "-5" << monthsMsg << CreatorFocus::MonthsBox << 0 << qint64(0);
    QTest::newRow("13 months") << 1 << 1 << 1 << "13"
                               << "0.00" << monthsMsg << CreatorFocus::MonthsBox << 0 << qint64(0);
    // An emptied months box fails the 1 to 12 range just as "0" does.
    QTest::newRow("months emptied")
        << 1 << 1 << 1 << ""
        << "0.00" << monthsMsg << CreatorFocus::MonthsBox << 0 << qint64(0);
    // The fee limit is inclusive at 99,999.00. This row and the next show that even one cent more,
    // 99,999.01, is refused.
    QTest::newRow("fee too large")
        << 1 << 1 << 1 << "12"
        << "100,000.00" << feeMsg << CreatorFocus::FeeBox << 0 << qint64(0);
    QTest::newRow("fee a cent over")
        << 1 << 1 << 1 << "12"
        << "99,999.01" << feeMsg << CreatorFocus::FeeBox << 0 << qint64(0);
    // Two decimal points make the fee unreadable, and it is reported with the same range message
    // as an out-of-range fee.
    QTest::newRow("fee unreadable") << 1 << 1 << 1 << "1"
                                    << "1.2.3" << feeMsg << CreatorFocus::FeeBox << 0 << qint64(0);
    QTest::newRow("fee negative") << 1 << 1 << 1 << "1"
                                  << "-1" << feeMsg << CreatorFocus::FeeBox << 0 << qint64(0);
    QTest::newRow("one month, no fee") << 1 << 1 << 1 << "1"
                                       << "0.00" << QString() << none << 1 << qint64(0);
    // Both upper bounds accepted together: 12 months and 99,999.00, which is 9,999,900 cents.
    QTest::newRow("twelve at the top fee")
        << 2 << 11 << 5 << "12"
        << "99,999.00" << QString() << none << 12 << qint64(9999900);
    // "1,500.005" is 1,500.00 plus half a cent; it rounds up to 150,001 cents, and the grouping
    // comma is accepted.
    QTest::newRow("fee to the cent") << 1 << 1 << 1 << "11"
                                     << "1,500.005" << QString() << none << 11 << qint64(150001);
}

// accepted() must agree with an empty message. Months and fee are compared only on accepted rows,
// so the count and cents columns of rejected rows are never read.
void TestBillingRules::creatorChecks()
{
    QFETCH(int, year);
    QFETCH(int, grade);
    QFETCH(int, section);
    QFETCH(QString, months);
    QFETCH(QString, fee);
    QFETCH(QString, message);
    QFETCH(CreatorFocus, focus);
    QFETCH(int, count);
    QFETCH(qint64, cents);

    // The braced list gives the input in the order year, grade, section, months text, fee text.
    const CreatorCheck check = checkCreatorInput({year, grade, section, months, fee});
    QCOMPARE(check.message, message);
    QCOMPARE(check.focus, focus);
    QCOMPARE(check.accepted(), message.isEmpty());
    if (check.accepted()) {
        QCOMPARE(check.months, count);
        QCOMPARE(check.fee.inCents(), cents);
    }
}

// Box 0 is the date box, 1 the months box and 2 the fee box. "editing" is what creatorEditText
// shows when the box is entered, and "left" is what creatorLeaveText shows once the box is left.
void TestBillingRules::creatorBoxTexts_data()
{
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("editing");
    QTest::addColumn<QString>("left");

    // today is 2024-07-15 in this test
    QTest::newRow("long date") << 0 << "July 4, 2024"
                               << "07/04/2024"
                               << "July 4, 2024";
    // A short typed date is zero-padded for editing (01/31/2025) and spelled out when the box is
    // left (January 31, 2025).
    QTest::newRow("typed date") << 0 << "1/31/2025"
                                << "01/31/2025"
                                << "January 31, 2025";
    // An unreadable date stays as typed while editing, but leaving the box replaces it with
    // today's long date.
    QTest::newRow("not a date") << 0 << "next week"
                                << "next week"
                                << "July 15, 2024";
    QTest::newRow("empty date") << 0 << ""
                                << ""
                                << "July 15, 2024";
    QTest::newRow("months") << 1 << "11"
                            << "11"
                            << "11";
    // Months are whole: 2.5 rounds to 3 both when editing and when leaving.
    QTest::newRow("months with fraction") << 1 << "2.5"
                                          << "3"
                                          << "3";
    // An empty or unreadable months text is kept while editing but becomes "0" when the box is
    // left.
    QTest::newRow("months emptied") << 1 << ""
                                    << ""
                                    << "0";
    QTest::newRow("months unreadable") << 1 << "1,,2"
                                       << "1,,2"
                                       << "0";
    // Editing drops the grouping and pads to two decimals (12,500.5 becomes 12500.50); leaving
    // puts the grouping back (12,500.50).
    QTest::newRow("fee grouped") << 2 << "12,500.5"
                                 << "12500.50"
                                 << "12,500.50";
    QTest::newRow("fee plain") << 2 << "1500"
                               << "1500.00"
                               << "1,500.00";
    QTest::newRow("fee emptied") << 2 << ""
                                 << ""
                                 << "0.00";
    // An unreadable or emptied fee leaves the box as "0.00".
    QTest::newRow("fee unreadable") << 2 << "..."
                                    << "..."
                                    << "0.00";
}

// today is fixed so that an unreadable or empty date falls back to a known value. The third
// compare checks that the text left in the box survives another edit-and-leave round.
void TestBillingRules::creatorBoxTexts()
{
    QFETCH(int, box);
    QFETCH(QString, text);
    QFETCH(QString, editing);
    QFETCH(QString, left);
    const QDate today(2024, 7, 15);
    QCOMPARE(creatorEditText(box, text), editing);
    QCOMPARE(creatorLeaveText(box, text, today), left);
    // What the box shows after leaving reads back the same when entered and left again.
    QCOMPARE(creatorLeaveText(box, creatorEditText(box, left), today), left);
}

// The months and fee boxes take digits, comma, period and backspace ('\b'). They refuse signs,
// letters (including 'e'), space, apostrophe and slash. The date box takes letters, space and
// punctuation. The QVERIFY2 text names the box and character that failed.
void TestBillingRules::creatorTypedCharacters()
{
    for (const QChar ch : QStringLiteral("0123456789,.\b"))
        for (int box : {1, 2})
            QVERIFY2(creatorAcceptsChar(box, ch),
                     qPrintable(QStringLiteral("box %1 '%2'").arg(box).arg(ch)));
    for (const QChar ch : QStringLiteral("-+aZ e'/"))
        for (int box : {1, 2})
            QVERIFY2(!creatorAcceptsChar(box, ch),
                     qPrintable(QStringLiteral("box %1 '%2'").arg(box).arg(ch)));
    // Date box 0 accepts every character tried here, including those the number boxes refuse.
    for (const QChar ch : QStringLiteral("aZ-/ ,'"))
        QVERIFY(creatorAcceptsChar(0, ch));
}

// The leading spaces of the year text are trimmed, and the parts of the notice are separated by
// blank lines written as CR LF pairs.
void TestBillingRules::alreadyExistedNotice()
{
    QCOMPARE(billing::alreadyExistedNotice(QStringLiteral("   YEAR 2024-2025"),
                                           QStringLiteral("DELA CRUZ, JUAN (SANTOS)")),
             QStringLiteral("Notice!!!\r\n\r\nYEAR 2024-2025\r\n\r\nBilling Record of\r\n\r\n"
                            "DELA CRUZ, JUAN (SANTOS)\r\n\r\n"
                            "...already existed. Do you want to Display?"));
}

// Each due date keeps the first date's day number, clamped to the length of the month. January 31
// gives February 29 in 2024 and February 28 in 2023, then March is back at 31; November 30 gives
// December 30, not 31.
void TestBillingRules::monthEndDueDates_data()
{
    QTest::addColumn<QDate>("first");
    QTest::addColumn<QList<QDate>>("expected");
    QTest::newRow("leap year") << QDate(2024, 1, 31)
                               << QList<QDate>{QDate(2024, 1, 31), QDate(2024, 2, 29),
                                               QDate(2024, 3, 31)};
    QTest::newRow("common year") << QDate(2023, 1, 31)
                                 << QList<QDate>{QDate(2023, 1, 31), QDate(2023, 2, 28),
                                                 QDate(2023, 3, 31)};
    QTest::newRow("over the year end")
        << QDate(2024, 11, 30)
        << QList<QDate>{QDate(2024, 11, 30), QDate(2024, 12, 30), QDate(2025, 1, 30)};
}

// The count argument sets how many dates come back, so 12 yields 12. reminderOf puts the reminder
// at 09:00 on the due day, checked here on the second date.
void TestBillingRules::monthEndDueDates()
{
    QFETCH(QDate, first);
    QFETCH(QList<QDate>, expected);
    QCOMPARE(billingDueDates(first, 3), expected);
    QCOMPARE(billingDueDates(first, 12).size(), 12);
    QCOMPARE(reminderOf(expected[1]), QDateTime(expected[1], QTime(9, 0)));
}

// One answer text is checked against both limits. feeTaken and paymentTaken say whether each limit
// accepts it, and cents is the value expected from whichever accepts.
void TestBillingRules::amounts_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("feeTaken");
    QTest::addColumn<bool>("paymentTaken");
    QTest::addColumn<qint64>("cents");

    // The limits are inclusive: 99,999 is the top fee and 9,999,999 the top payment. One cent more
    // is refused.
    QTest::newRow("fee limit") << "99,999" << true << true << qint64(9999900);
    QTest::newRow("a cent over the fee limit") << "99,999.01" << false << true << qint64(9999901);
    QTest::newRow("payment limit") << "9,999,999" << false << true << qint64(999999900);
    QTest::newRow("over the payment limit") << "9,999,999.01" << false << false << qint64(0);
    QTest::newRow("grouped payment") << "1,500.00" << true << true << qint64(150000);
    QTest::newRow("zero") << "0" << true << true << qint64(0);
    // Rounding is to the nearest cent, with half a cent going up: 0.105 gives 11 and 1,234,567.125
    // gives 123,456,713. 0.1049 gives 10, so the rounding is not done in two steps, which would go
    // through 0.105 to 11.
    QTest::newRow("half a cent rounds up") << "0.105" << true << true << qint64(11);
    QTest::newRow("half a cent of a large amount")
        << "1,234,567.125" << false << true << qint64(123456713);
    QTest::newRow("under half a cent rounds down") << "0.1049" << true << true << qint64(10);
    // Negative values, text with letters, and a blank answer are refused by both limits.
    QTest::newRow("negative") << "-1" << false << false << qint64(0);
    QTest::newRow("negative cent") << "-0.01" << false << false << qint64(0);
    QTest::newRow("letters") << "abc" << false << false << qint64(0);
    QTest::newRow("number and letters") << "100php" << false << false << qint64(0);
    QTest::newRow("blank") << " " << false << false << qint64(0);
}

// The limit only decides acceptance, so the same cents value is expected from both calls whenever
// they accept.
void TestBillingRules::amounts()
{
    QFETCH(QString, answer);
    QFETCH(bool, feeTaken);
    QFETCH(bool, paymentTaken);
    QFETCH(qint64, cents);
    const std::optional<Money> fee = acceptAmount(answer, FeeLimit);
    const std::optional<Money> payment = acceptAmount(answer, PaymentLimit);
    QCOMPARE(fee.has_value(), feeTaken);
    QCOMPARE(payment.has_value(), paymentTaken);
    if (fee)
        QCOMPARE(fee->inCents(), cents);
    if (payment)
        QCOMPARE(payment->inCents(), cents);
}

// Dates are read as MM/dd/yyyy with an optional HH:mm, and a date alone is midnight. 02/29/2024 is
// a valid leap day, while 02/30/2024 and free text are refused.
void TestBillingRules::datesAndTimes()
{
    QCOMPARE(acceptDate(QStringLiteral("02/29/2024")), QDateTime(QDate(2024, 2, 29), QTime(0, 0)));
    QCOMPARE(acceptDate(QStringLiteral("08/15/2024 14:30")),
             QDateTime(QDate(2024, 8, 15), QTime(14, 30)));
    QVERIFY(!acceptDate(QStringLiteral("02/30/2024")));
    QVERIFY(!acceptDate(QStringLiteral("tomorrow")));
    // Times take HH:mm or HH:mm:ss; an hour of 25 and words are refused.
    QCOMPARE(acceptTime(QStringLiteral("14:30")), QTime(14, 30));
    QCOMPARE(acceptTime(QStringLiteral("07:05:09")), QTime(7, 5, 9));
    // A date in the time box reads as that date's time of day.
    QCOMPARE(acceptTime(QStringLiteral("07/15/2024")), QTime(0, 0));
    QVERIFY(!acceptTime(QStringLiteral("25:00")));
    QVERIFY(!acceptTime(QStringLiteral("noon")));
}

// dues are Months texts in grid order, and row is the expected grid row. The rule is the first
// bill due on or after the anchor's day, judged by the day only, so a bill due at 15:30 on the
// anchor day still counts. Past the last bill, or with a null anchor, the answer is row 0. An
// unreadable due text is skipped, and with no rows the answer is -1.
void TestBillingRules::billDueFromTheAnchorDay_data()
{
    QTest::addColumn<QStringList>("dues");
    QTest::addColumn<QDate>("anchor");
    QTest::addColumn<int>("row");

    const QStringList three{"2019-06-05 00:00:00", "2019-07-05 15:30:00", "2019-08-05 00:00:00"};
    QTest::newRow("before the first") << three << QDate(2019, 1, 1) << 0;
    QTest::newRow("on the first's day") << three << QDate(2019, 6, 5) << 0;
    QTest::newRow("the day after the first") << three << QDate(2019, 6, 6) << 1;
    QTest::newRow("a bill due later on the anchor day counts") << three << QDate(2019, 7, 5) << 1;
    QTest::newRow("the last") << three << QDate(2019, 8, 5) << 2;
    QTest::newRow("after the last: the first") << three << QDate(2019, 8, 6) << 0;
    QTest::newRow("no anchor: the first") << three << QDate() << 0;
    QTest::newRow("an unreadable due date is passed over")
        << QStringList{"2019-06-05 00:00:00", "soon", "2019-08-05 00:00:00"} << QDate(2019, 6, 6)
        << 2;
    QTest::newRow("no bills") << QStringList{} << QDate(2019, 6, 1) << -1;
}

// Shows that billDueFrom reads its rows through a DataSource. A fresh main database is made so the
// source has a connection, but the rows come from a query, not a table.
void TestBillingRules::billDueFromTheAnchorDay()
{
    QFETCH(QStringList, dues);
    QFETCH(QDate, anchor);
    QFETCH(int, row);

    QTemporaryDir dir;
    const QString path = database::pathIn(dir.path());
    // CreateMainDatabase returns an empty string on success, and its error text otherwise.
    QCOMPARE(database::CreateMainDatabase(path), QString());
    DataSource bills;
    // lastError() explains a failed bind in the test output.
    QVERIFY2(bills.bindDatabase(path), qPrintable(bills.lastError()));
    // The rows as the grid's statement gives them, without a table behind them.
    QStringList rows;
    QVariantList values;
    for (const QString& due : dues) {
        // Each due text becomes one row through a bound parameter, so a text such as "soon"
        // reaches the grid unchanged.
        rows << QStringLiteral("SELECT ? AS Months");
        values << due;
    }
    Statement statement;
    // With no dues, the WHERE 0 query still names a Months column but yields zero rows, which is
    // needed for the -1 case.
    statement.sql = rows.isEmpty() ? QStringLiteral("SELECT 1 AS Months WHERE 0")
                                   : rows.join(QStringLiteral(" UNION ALL "));
    statement.params = values;
    bills.setRecordSource(statement);
    // Rows must be loaded by refresh() before rowCount() and billDueFrom see them.
    QVERIFY2(bills.refresh(), qPrintable(bills.lastError()));
    // Confirms that every due, including an unreadable one, became a row, so the expected index
    // matches the list position.
    QCOMPARE(bills.rowCount(), int(dues.size()));
    QCOMPARE(billDueFrom(bills, anchor), row);
}

// An empty amount leaves "Amount Due:" with nothing after it, and the question mark follows the
// payment text directly.
void TestBillingRules::deleteQuestion()
{
    QCOMPARE(
        billing::deleteQuestion(QStringLiteral("Jul-15-2024"), QString(), QStringLiteral("0.00")),
        QStringLiteral("Do you really want to DELETE:\r\n\r\n    Recorded Due Date:Jul-15-2024\r\n"
                       "    Amount Due:\r\n    Payment Received:0.00?"));
}

// Runs the tests under a core application with no GUI. The .moc include is needed because the
// Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestBillingRules)
#include "test_billing_rules.moc"
