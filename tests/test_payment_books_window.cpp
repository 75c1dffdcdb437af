// The three ways the window deletes a paid bill (the billing grid's delete cell, the record
// list's period and student deletes) take the payment back at the window's time, and the books
// still add up.
#include <QRadioButton>
#include <QSqlQuery>
#include <QTest>

#include "app/main_window.h"
#include "billing/billing_service.h"
#include "books_check.h"
#include "paperwork/reports.h"
#include "platform/data_grid.h"
#include "platform/data_source.h"
#include "window_fixture.h"

namespace {

const QString Juan = QStringLiteral("000001");
// Year is the billing of this school year, and the other billing is in 2023-2024.
const QString Year = QStringLiteral("YEAR 2024-2025");

enum class Route { GridDeleteCell, PeriodDelete, StudentDelete };

// Clicks at 8 pixels from the left edge and half the height, rather than at the centre mouseClick
// uses by default.
void clickOption(QRadioButton* option)
{
    QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(8, option->height() / 2));
}

}  // namespace

Q_DECLARE_METATYPE(Route)

class TestPaymentBooksWindow : public QObject {
    Q_OBJECT
private slots:
    void aDeleteTakesThePaymentBackAtTheWindowsTime_data();
    void aDeleteTakesThePaymentBackAtTheWindowsTime();
};

// The payments are 600.00 on the first 2024-2025 bill, 250.00 on its third bill and 400.00 on the
// 2023-2024 bill. Each route reverses the ones it removes, in receipt order.
void TestPaymentBooksWindow::aDeleteTakesThePaymentBackAtTheWindowsTime_data()
{
    QTest::addColumn<Route>("route");
    QTest::addColumn<QList<qint64>>("taken");  // cents of each reversal, in receipt order
    QTest::newRow("billing grid") << Route::GridDeleteCell << QList<qint64>{-60000};
    QTest::newRow("billing period") << Route::PeriodDelete << QList<qint64>{-60000, -25000};
    QTest::newRow("student") << Route::StudentDelete << QList<qint64>{-60000, -25000, -40000};
}

void TestPaymentBooksWindow::aDeleteTakesThePaymentBackAtTheWindowsTime()
{
    QFETCH(Route, route);
    QFETCH(QList<qint64>, taken);
    WindowFixture f(QDateTime(QDate(2024, 7, 15), QTime(10, 0)));
    f.addStudent(Juan, QStringLiteral("DELA CRUZ"), QStringLiteral("JUAN"),
                 QStringLiteral("SANTOS"));
    // Given no year argument, this billing falls in Year, which the rowIds(Year) lookups below
    // rely on.
    f.addBilling(Juan, QDate(2024, 6, 15), 3, 1000);
    f.addBilling(Juan, QDate(2023, 6, 15), 1, 900, QStringLiteral("YEAR 2023-2024"));
    {
        // Every bill here is Juan's, so the year alone picks a billing's row ids, in Months order.
        const auto rowIds = [&f](const QString& year) {
            QVector<qint64> ids;
            QSqlQuery q(f.db());
            q.prepare(
                QStringLiteral("SELECT rowid FROM TableOfBill WHERE YearName = ? "
                               "ORDER BY Months"));
            q.addBindValue(year);
            q.exec();
            while (q.next())
                ids << q.value(0).toLongLong();
            return ids;
        };
        const QDateTime paidAt(QDate(2024, 7, 1), QTime(9, 0));
        BillingService bills(f.db());
        bills.changePayment(rowIds(Year)[0], Money::cents(60000), paidAt);
        bills.changePayment(rowIds(Year)[2], Money::cents(25000), paidAt);
        bills.changePayment(rowIds(QStringLiteral("YEAR 2023-2024"))[0], Money::cents(40000),
                            paidAt);
    }
    MainWindow& w = f.open();
    const QDateTime deletedAt(QDate(2024, 7, 16), QTime(15, 30, 12));
    // The clock moves only after the window is open, so each reversal must take the window's time
    // at the moment of the delete.
    f.clock.set(deletedAt);
    // One Yes is queued for the confirm question each route asks.
    f.dialogs.queueAnswer(Dialogs::Answer::Yes);
    switch (route) {
        case Route::GridDeleteCell: {
            // Both billing routes click Option1[1] before finding Juan's row by id and year. The
            // student route finds his row by id alone.
            clickOption(ui(w).Option1[1]);
            WindowFixture::clickCellButton(ui(w).DBGrid1, WindowFixture::listRow(w, Juan, Year),
                                           RecordList::BillColumn);
            DataGrid* grid = f.find<DataGrid>(QStringLiteral("DBGrid2"));
            QVERIFY(grid->isVisible());
            // Column 4 of the first row shows the 600.00 paid, so the bill about to be deleted is
            // the paid one.
            QCOMPARE(grid->cellText(0, 4), QStringLiteral("600.00"));
            WindowFixture::clickCellButton(grid, 0, BillingGrid::DeleteColumn);
            // Two of the three bills remain.
            QCOMPARE(grid->dataSource()->rowCount(), 2);
            break;
        }
        case Route::PeriodDelete:
            clickOption(ui(w).Option1[1]);
            WindowFixture::clickCellButton(ui(w).DBGrid1, WindowFixture::listRow(w, Juan, Year),
                                           RecordList::DeleteColumn);
            break;
        case Route::StudentDelete:
            WindowFixture::clickCellButton(ui(w).DBGrid1, WindowFixture::listRow(w, Juan),
                                           RecordList::DeleteColumn);
            break;
    }
    QCOMPARE(f.dialogs.calls.size(), 1);  // the question, and no message after it

    QCOMPARE(books_check::disagreements(f.db()), QString());
    const paperwork::Collections day = paperwork::readCollections(f.db(), deletedAt.date());
    QList<qint64> amounts;
    for (const paperwork::Receipt& r : day.receipts) {
        amounts << r.entry.received.inCents();
        // Each reversal carries the delete time to the second, not the time of the payment.
        QCOMPARE(r.entry.receivedAt, deletedAt);
    }
    QCOMPARE(amounts, taken);
}

// The window needs widgets, so QTEST_MAIN builds a full QApplication.
QTEST_MAIN(TestPaymentBooksWindow)
#include "test_payment_books_window.moc"
