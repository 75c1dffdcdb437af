// Awkward input through the real input paths: amounts in odd notations into the billing grid's
// fee and payment boxes and the billing creator's fee box, and names with accented letters,
// at their longest and made of blanks only, into the student entry panel.
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTest>

#include "app/main_window.h"
#include "billing/cell_rules.h"
#include "platform/data_grid.h"
#include "platform/data_source.h"
#include "window_fixture.h"

namespace {

// ID of the one student that the billing tests add, then find in the record list and bill.
const QString Juan = QStringLiteral("000001");

}  // namespace

// Each *_data slot fills a table of rows, and QTest runs the slot of the same name without the
// suffix once for each row, reading the row through QFETCH.
class TestFuzzRegressions : public QObject {
    Q_OBJECT

private slots:
    void amountsInTheBillingGrid_data();
    void amountsInTheBillingGrid();
    void feesInTheCreator_data();
    void feesInTheCreator();
    void namesInTheEntryPanel_data();
    void namesInTheEntryPanel();
};

// Column 1 is the fee box (AmountFee) and column 4 the payment box (PaidAmount). Most notations
// are judged alike in both. "1e5" and "99999.005" are refused as fees but taken as payments, the
// latter stored as 99999.01. "1,2,3" has its commas dropped and reads 123 in both boxes.
void TestFuzzRegressions::amountsInTheBillingGrid_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");  // empty: refused, asked again, nothing changed
    // The box name goes into each row tag, so a row reads "fee 1e5" or "payment 1e5".
    for (int column : {1, 4}) {
        const char* name = column == 1 ? "fee" : "payment";
        QTest::addRow("%s 1e5", name) << column << "1e5" << (column == 1 ? "" : "100000");
        QTest::addRow("%s 0x10", name) << column << "0x10"
                                       << "";
        QTest::addRow("%s -0", name) << column << "-0"
                                     << "0";
        QTest::addRow("%s 1,2,3", name) << column << "1,2,3"
                                        << "123";
        QTest::addRow("%s 99999.005", name)
            << column << "99999.005" << (column == 1 ? "" : "99999.01");
        QTest::addRow("%s blanks", name) << column << "   "
                                         << "";
        QTest::addRow("%s 1e999", name) << column << "1e999"
                                        << "";
        QTest::addRow("%s nan", name) << column << "nan"
                                      << "";
    }
}

// Each row starts from a fresh fixture with one student and one billing. It opens the bill grid
// from the record list and answers the amount prompt of row 0 in the chosen column.
void TestFuzzRegressions::amountsInTheBillingGrid()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    WindowFixture f;
    f.addStudent(Juan, QStringLiteral("DELA CRUZ"), QStringLiteral("JUAN"), QStringLiteral("S"));
    f.addBilling(Juan, QDate(2024, 7, 15), 2, 1000);
    MainWindow& w = f.open();
    viewOptions(w).select(1);
    // The bill cell clicked next lies in the grid's current row, so Juan must be made current
    // first.
    QVERIFY(recordList(w).position(Juan));
    WindowFixture::clickCellButton(ui(w).DBGrid1, ui(w).Data1->currentRow(),
                                   RecordList::BillColumn);
    QVERIFY(ui(w).DBGrid2->isVisible());
    const QString field = column == 1 ? QStringLiteral("AmountFee") : QStringLiteral("PaidAmount");
    // The whole column is read as one concatenated string, so a refusal can be shown to leave
    // every bill row as it was, not only the first.
    const QString before =
        f.scalar(QStringLiteral("SELECT group_concat(%1) FROM TableOfBill").arg(field)).toString();

    // Prompts are answered from this queue in order. A refused amount asks again and gets the
    // empty answer, which cancels; an accepted amount never reaches it.
    f.dialogs.queueInput(typed);
    f.dialogs.queueInput(QString());  // cancels when asked again
    WindowFixture::clickCellButton(ui(w).DBGrid2, 0, column);

    // The value as stored in the first bill row when the rows are ordered by Months.
    const QString first =
        f.scalar(QStringLiteral("SELECT %1 FROM TableOfBill ORDER BY Months").arg(field))
            .toString();
    // Blanks are refused like any text that is no amount; only the empty answer cancels.
    if (stored.isEmpty()) {
        // A refusal shows the refusal sentence for that box exactly once, and prompts twice: once
        // for the typed text and once for the cancelled second ask.
        QCOMPARE(f.dialogs.messages(),
                 QStringList{column == 1 ? billing::FeeRefusal : billing::PaymentRefusal});
        QCOMPARE(f.dialogs.prompts().size(), 2);
    } else {
        QVERIFY2(f.dialogs.messages().isEmpty(), qPrintable(f.dialogs.lastMessage()));
        // Compared as numbers, so "-0" read back as 0 or 0.00 matches the expected "0".
        QCOMPARE(first.toDouble(), stored.toDouble());
        return;
    }
    QCOMPARE(
        f.scalar(QStringLiteral("SELECT group_concat(%1) FROM TableOfBill").arg(field)).toString(),
        before);
}

void TestFuzzRegressions::feesInTheCreator_data()
{
    // The fee box drops every character but digits, commas and the full stop as it is typed.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");  // empty: refused
    // Traced through that filter, "1e5" keeps 1 and 5 and reads 15, "0x10" keeps 010 and reads 10,
    // and "-0" keeps 0. What is left must not pass 99,999.00, so "99999.005" is refused, while
    // "0.005" alone is stored rounded to 0.01.
    QTest::newRow("1e5 reads 15") << "1e5"
                                  << "15";
    QTest::newRow("0x10 reads 010") << "0x10"
                                    << "10";
    QTest::newRow("-0 reads 0") << "-0"
                                << "0";
    QTest::newRow("1,2,3") << "1,2,3"
                           << "123";
    QTest::newRow("99999.005 is over the limit") << "99999.005"
                                                 << "";
    QTest::newRow("99,999.00 is the limit") << "99,999.00"
                                            << "99999";
    QTest::newRow("0.005 is half a cent") << "0.005"
                                          << "0.01";
    // A box left without a number reads 0.00.
    QTest::newRow("blanks") << "   "
                            << "0";
    QTest::newRow("dots only") << "..."
                               << "0";
}

// The student has no billing here, and clicking his bill cell opens the creator frame (Frame3).
// The three lists are set to their second entries, "2" goes into the second text box and the fee
// into the third, and then the first creator button is pressed.
void TestFuzzRegressions::feesInTheCreator()
{
    QFETCH(QString, typed);
    QFETCH(QString, stored);
    WindowFixture f;
    f.addStudent(Juan, QStringLiteral("DELA CRUZ"), QStringLiteral("JUAN"), QStringLiteral("S"));
    MainWindow& w = f.open();
    WindowFixture::clickCellButton(ui(w).DBGrid1, 0, RecordList::BillColumn);
    QVERIFY(ui(w).Frame3->isVisible());
    for (int list = 0; list < 3; ++list)
        ui(w).Combo1[list]->setCurrentIndex(1);
    WindowFixture::typeInto(ui(w).Text2[1], QStringLiteral("2"));
    WindowFixture::typeInto(ui(w).Text2[2], typed);
    QTest::mouseClick(ui(w).Command3[0], Qt::LeftButton);

    const int bills = f.count(QStringLiteral("SELECT COUNT(*) FROM TableOfBill"));
    // A refused fee shows one message, creates no bill and leaves the creator open for another
    // try.
    if (stored.isEmpty()) {
        QCOMPARE(f.dialogs.messages().size(), 1);
        QCOMPARE(bills, 0);
        QVERIFY(ui(w).Frame3->isVisible());
    } else {
        QVERIFY2(f.dialogs.messages().isEmpty(), qPrintable(f.dialogs.lastMessage()));
        // With "2" in the second box, an accepted fee yields two bill rows, and MAX reads the fee
        // back from them.
        QCOMPARE(bills, 2);
        QCOMPARE(f.scalar(QStringLiteral("SELECT MAX(AmountFee) FROM TableOfBill")).toDouble(),
                 stored.toDouble());
    }
}

// Names are stored upper-cased, accented letters included, so "José" becomes "JOSÉ". An apostrophe
// is stored as a backquote, and a last name of blanks only is refused.
void TestFuzzRegressions::namesInTheEntryPanel_data()
{
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("storedLast");  // empty: refused
    QTest::addColumn<QString>("storedFirst");
    QTest::newRow("Ñ and é") << QStringLiteral("Ñoño") << QStringLiteral("José")
                             << QStringLiteral("ÑOÑO") << QStringLiteral("JOSÉ");
    // Twenty-five é make the longest last name. The x typed after them is not kept, so the stored
    // name is the 25 letters upper-cased.
    const QString longest(25, QChar(u'é'));
    QTest::newRow("longest, and one more typed")
        << longest + QStringLiteral("x") << QStringLiteral("ANA") << longest.toUpper()
        << QStringLiteral("ANA");
    QTest::newRow("blanks only") << QStringLiteral("    ") << QStringLiteral("ANA") << QString()
                                 << QString();
    QTest::newRow("apostrophe") << QStringLiteral("O'Neil") << QStringLiteral("ana")
                                << QStringLiteral("O`NEIL") << QStringLiteral("ANA");
}

// The first Command1 button opens the entry panel. Its five text boxes get the last name, the
// first name, two more names and the phone number, in that order. Then the first Option2 choice is
// picked and the first Command2 button saves.
void TestFuzzRegressions::namesInTheEntryPanel()
{
    QFETCH(QString, last);
    QFETCH(QString, first);
    QFETCH(QString, storedLast);
    QFETCH(QString, storedFirst);
    WindowFixture f;
    MainWindow& w = f.open();
    QTest::mouseClick(ui(w).Command1[0], Qt::LeftButton);
    const QStringList fields = {last, first, QStringLiteral("cruz"), QStringLiteral("maria"),
                                QStringLiteral("09171234567")};
    for (int i = 0; i < fields.size(); ++i)
        WindowFixture::typeInto(ui(w).Text1[i], fields[i]);
    QTest::mouseClick(ui(w).Option2[0], Qt::LeftButton);
    QTest::mouseClick(ui(w).Command2[0], Qt::LeftButton);

    // A refusal shows one message ending in the empty-field sentence, and no student row is
    // written.
    if (storedLast.isEmpty()) {
        QCOMPARE(f.dialogs.messages().size(), 1);
        QVERIFY2(f.dialogs.lastMessage().endsWith(QStringLiteral("Field should not be empty.")),
                 qPrintable(f.dialogs.lastMessage()));
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM StudentRecord")), 0);
        return;
    }
    QVERIFY2(f.dialogs.messages().isEmpty(), qPrintable(f.dialogs.lastMessage()));
    // Only one student row can exist here, so the first row read is the one just saved.
    QSqlQuery q(f.db());
    QVERIFY(q.exec(QStringLiteral("SELECT LastName, FirstName FROM StudentRecord")) && q.next());
    QCOMPARE(q.value(0).toString(), storedLast);
    QCOMPARE(q.value(1).toString(), storedFirst);
}

QTEST_MAIN(TestFuzzRegressions)
#include "test_fuzz_regressions.moc"
