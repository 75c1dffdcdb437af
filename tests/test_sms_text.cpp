/*
 * Data-driven Qt Test cases for BuildReminderText, which turns a ReminderBill and a guardian's
 * name into one SMS reminder. Each test pairs a _data method that adds named rows with a test
 * method that reads the columns back through QFETCH. The helper bill builds rows from plain
 * doubles through Money::fromAmount. wholeText compares whole messages, promissoryDate checks the
 * date three days before the due date across month and year boundaries, and
 * fixedPiecesTakeTheirLength checks the message length against fixed text plus amounts plus name.
 */
#include "sms/reminder_text.h"

#include <QtTest>

// Registers ReminderBill with Qt's meta-type system so it can be a QTest column and be read with
// QFETCH.
Q_DECLARE_METATYPE(ReminderBill)

class TestSmsText : public QObject {
    Q_OBJECT

private slots:
    void wholeText_data();
    void wholeText();
    void promissoryDate_data();
    void promissoryDate();
    void fixedPiecesTakeTheirLength_data();
    void fixedPiecesTakeTheirLength();
};

namespace {

// The amount due is taken as given, not computed, so each row states a value equal to fee plus
// previous balance.
ReminderBill bill(double fee, double previousBalance, double amountDue, QDate dueDate)
{
    return ReminderBill{Money::fromAmount(fee), Money::fromAmount(previousBalance),
                        Money::fromAmount(amountDue), dueDate};
}

}  // namespace

void TestSmsText::wholeText_data()
{
    QTest::addColumn<ReminderBill>("bill");
    QTest::addColumn<QString>("guardian");
    QTest::addColumn<QString>("expected");

    const QDate march15(2020, 3, 15);
    // A positive previous balance selects the long form, which adds the fee and balance into the
    // current bill. The promissory cut-off is three days before the due date: 03/15/2020 gives
    // 03/12/2020. Amounts carry a P prefix, comma grouping and two decimals.
    QTest::newRow("unpaid balance: long form")
        << bill(1500, 500, 2000, march15) << "JUAN DELA CRUZ"
        << "Hi! Mr./Ms. JUAN DELA CRUZ. Please be reminded that your monthly Scholastic Fee "
           "P1,500.00 plus Previous Balance P500.00 = P2,000.00 Current Bill is due on "
           "03/15/2020. Promissory notes after 03/12/2020 will not be accepted anymore. A "
           "friendly reminder from the BRWK Cashier.";
    QTest::newRow("no balance: short form")
        << bill(1500, 0, 1500, march15) << "JUAN DELA CRUZ"
        << "Hi! Mr./Ms. JUAN DELA CRUZ. Please be reminded that your monthly Scholastic Fee "
           "P1,500.00 is due on 03/15/2020. Promissory notes after 03/12/2020 will not be "
           "accepted anymore. A friendly reminder from the BRWK Cashier.";
    // A negative previous balance still gives the short form, and that form shows the fee
    // (P1,000.00) rather than the amount due (800).
    QTest::newRow("overpayment: short form states the fee, not the amount due")
        << bill(1000, -200, 800, march15) << "JUAN DELA CRUZ"
        << "Hi! Mr./Ms. JUAN DELA CRUZ. Please be reminded that your monthly Scholastic Fee "
           "P1,000.00 is due on 03/15/2020. Promissory notes after 03/12/2020 will not be "
           "accepted anymore. A friendly reminder from the BRWK Cashier.";
    // A balance of 1e-12 prints as the short form, while the next row shows that 0.01 is already
    // enough for the long form.
    QTest::newRow("leftover of binary arithmetic counts as no balance")
        << bill(1500, 1e-12, 1500, march15) << "JUAN DELA CRUZ"
        << "Hi! Mr./Ms. JUAN DELA CRUZ. Please be reminded that your monthly Scholastic Fee "
           "P1,500.00 is due on 03/15/2020. Promissory notes after 03/12/2020 will not be "
           "accepted anymore. A friendly reminder from the BRWK Cashier.";
    QTest::newRow("one cent of balance: long form")
        << bill(1500, 0.01, 1500.01, march15) << "JUAN DELA CRUZ"
        << "Hi! Mr./Ms. JUAN DELA CRUZ. Please be reminded that your monthly Scholastic Fee "
           "P1,500.00 plus Previous Balance P0.01 = P1,500.01 Current Bill is due on "
           "03/15/2020. Promissory notes after 03/12/2020 will not be accepted anymore. A "
           "friendly reminder from the BRWK Cashier.";
    QTest::newRow("millions grouped twice")
        << bill(1234567.5, 1234567.5, 2469135, QDate(2021, 12, 31)) << "ANA REYES"
        << "Hi! Mr./Ms. ANA REYES. Please be reminded that your monthly Scholastic Fee "
           "P1,234,567.50 plus Previous Balance P1,234,567.50 = P2,469,135.00 Current Bill is "
           "due on 12/31/2021. Promissory notes after 12/28/2021 will not be accepted anymore. "
           "A friendly reminder from the BRWK Cashier.";
    QTest::newRow("guardian's name trimmed")
        << bill(1500, 0, 1500, march15) << "   MARIA SANTOS  "
        << "Hi! Mr./Ms. MARIA SANTOS. Please be reminded that your monthly Scholastic Fee "
           "P1,500.00 is due on 03/15/2020. Promissory notes after 03/12/2020 will not be "
           "accepted anymore. A friendly reminder from the BRWK Cashier.";
    // Each run of CR, LF and tab becomes a single space, and trailing whitespace is dropped:
    // "MARIA\r\nSANTOS\tREYES\n" gives "MARIA SANTOS REYES".
    QTest::newRow("guardian's name stored with line breaks and a tab: one line")
        << bill(1500, 0, 1500, march15) << "MARIA\r\nSANTOS\tREYES\n"
        << "Hi! Mr./Ms. MARIA SANTOS REYES. Please be reminded that your monthly Scholastic Fee "
           "P1,500.00 is due on 03/15/2020. Promissory notes after 03/12/2020 will not be "
           "accepted anymore. A friendly reminder from the BRWK Cashier.";
    // An empty name leaves nothing between "Mr./Ms. " and the period, with no placeholder.
    QTest::newRow("no guardian's name")
        << bill(1500, 500, 2000, march15) << ""
        << "Hi! Mr./Ms. . Please be reminded that your monthly Scholastic Fee "
           "P1,500.00 plus Previous Balance P500.00 = P2,000.00 Current Bill is due on "
           "03/15/2020. Promissory notes after 03/12/2020 will not be accepted anymore. A "
           "friendly reminder from the BRWK Cashier.";
}

void TestSmsText::wholeText()
{
    QFETCH(ReminderBill, bill);
    QFETCH(QString, guardian);
    QFETCH(QString, expected);
    QCOMPARE(BuildReminderText(bill, guardian), expected);
}

void TestSmsText::promissoryDate_data()
{
    QTest::addColumn<QDate>("dueDate");
    QTest::addColumn<QString>("dueText");
    QTest::addColumn<QString>("promissoryText");

    // 2020 is a leap year, so three days before 03/01 lands on 02/27 because February has 29 days.
    QTest::newRow("across a leap February") << QDate(2020, 3, 1) << "03/01/2020"
                                            << "02/27/2020";
    QTest::newRow("onto a leap day") << QDate(2020, 3, 3) << "03/03/2020"
                                     << "02/29/2020";
    QTest::newRow("across a common February") << QDate(2019, 3, 2) << "03/02/2019"
                                              << "02/27/2019";
    QTest::newRow("across the year's end") << QDate(2021, 1, 2) << "01/02/2021"
                                           << "12/30/2020";
    QTest::newRow("within the month") << QDate(2019, 7, 9) << "07/09/2019"
                                      << "07/06/2019";
}

void TestSmsText::promissoryDate()
{
    QFETCH(QDate, dueDate);
    QFETCH(QString, dueText);
    QFETCH(QString, promissoryText);
    // Each due date is checked with a zero balance (short form) and a 250 balance (long form), so
    // the cut-off date must be the same in both forms.
    for (const double balance : {0.0, 250.0}) {
        const QString text = BuildReminderText(bill(1000, balance, 1000 + balance, dueDate), "X");
        QVERIFY2(text.contains(" due on " + dueText + ". Promissory notes after " + promissoryText +
                               " will not"),
                 qPrintable(text));
    }
}

void TestSmsText::fixedPiecesTakeTheirLength_data()
{
    QTest::addColumn<ReminderBill>("bill");
    QTest::addColumn<int>("amountsLength");
    QTest::addColumn<int>("fixedLength");

    // "1,500.00" "500.00" "2,000.00" and "0.00" "1.00" "1.00"
    QTest::newRow("long form") << bill(1500, 500, 2000, QDate(2020, 3, 15)) << 8 + 6 + 8 << 237;
    QTest::newRow("long form, small amounts")
        << bill(0, 1, 1, QDate(2030, 11, 2)) << 4 + 4 + 4 << 237;
    QTest::newRow("short form") << bill(1500, 0, 1500, QDate(2020, 3, 15)) << 8 << 196;
    // A -5 balance still gives the short form, where only the fee "1,500.00" (8 characters)
    // varies.
    QTest::newRow("short form, other date") << bill(1500, -5, 1495, QDate(2024, 1, 1)) << 8 << 196;
}

void TestSmsText::fixedPiecesTakeTheirLength()
{
    QFETCH(ReminderBill, bill);
    QFETCH(int, amountsLength);
    QFETCH(int, fixedLength);
    // An empty name gives the baseline length, with nothing added by the guardian.
    const QString text = BuildReminderText(bill, QString());
    QCOMPARE(text.size(), fixedLength + amountsLength);
    // The name in the next check trims to "ABC DE", so exactly six characters are added.
    QVERIFY(!text.contains(u'\n') && !text.contains(u'\r'));
    // The guardian's name comes on top of the fixed pieces, character for character.
    QCOMPARE(BuildReminderText(bill, "  ABC DE ").size(), text.size() + 6);
}

// Generates main() without creating a QApplication. The moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_APPLESS_MAIN(TestSmsText)
#include "test_sms_text.moc"
