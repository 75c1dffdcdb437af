/*
 * Checks the window's layout arithmetic without opening a window. startGeometry turns a screen
 * size in pixels into a start rectangle in twips, and layoutPass places the controls inside a
 * given window size, flagging the sizes that come out unusable. look::yearPeriodEntries builds the
 * year-period list from a date. One case feeds startGeometry's result straight into layoutPass.
 */
#include <QtTest>

#include "app/layout.h"
#include "platform/look.h"

class TestLayout : public QObject {
    Q_OBJECT
private slots:
    void startGeometryOnScreens_data();
    void startGeometryOnScreens();
    void passOnFullHdStartWindow();
    void narrowWindowKeepsBillingScheduleWidth();
    void negativeSizesAreNotApplied();
    void yearPeriodsReachTheCurrentSchoolYear();
};

void TestLayout::startGeometryOnScreens_data()
{
    QTest::addColumn<int>("screenW");
    QTest::addColumn<int>("screenH");
    QTest::addColumn<QRectF>("expected");
    // At 15 twips a pixel, both expected rectangles sit 7.5% in and 10% down, and are 85% wide and
    // 80% high: 1920 × 15 × 0.85 = 24480.
    QTest::newRow("1920x1080") << 1920 << 1080 << QRectF(2160, 1620, 24480, 12960);
    QTest::newRow("1024x768") << 1024 << 768 << QRectF(1152, 1152, 13056, 9216);
}

void TestLayout::startGeometryOnScreens()
{
    QFETCH(int, screenW);
    QFETCH(int, screenH);
    QFETCH(QRectF, expected);
    const StartGeometry g = startGeometry(screenW, screenH);
    QCOMPARE(g.left, expected.left());
    QCOMPARE(g.top, expected.top());
    QCOMPARE(g.width, expected.width());
    QCOMPARE(g.height, expected.height());
}

void TestLayout::passOnFullHdStartWindow()
{
    LayoutInput in;
    in.windowWidth = 24480;
    in.windowHeight = 12960;
    const LayoutResult r = layoutPass(in);
    // The record list starts right under the first command row (180 + 500 = 680). command1 and
    // command2 split its 20300 width 70:30 into 14210 and 6090, and the search box is as wide as
    // record column 0.
    QCOMPARE(r.command0, QRectF(3760, 180, 20300, 500));
    QCOMPARE(r.recordList, QRectF(3760, 680, 20300, 11560));
    QCOMPARE(r.recordColumn0, 8525.0);
    QCOMPARE(r.recordColumn1, 6975.0);
    QCOMPARE(r.command1.left(), 3760.0);
    QCOMPARE(r.command1.width(), 14210.0);
    QCOMPARE(r.command2.left(), 17970.0);
    QCOMPARE(r.command2.width(), 6090.0);
    QVERIFY(r.billingColumn5.has_value());
    QCOMPARE(*r.billingColumn5, 10450.0);
    QCOMPARE(r.searchBox, QRectF(3760, 680, 8525, 260));
}

void TestLayout::narrowWindowKeepsBillingScheduleWidth()
{
    // A 1024-pixel screen: the record list is 8876 twips wide, too narrow for column 5.
    const StartGeometry g = startGeometry(1024, 768);
    LayoutInput in;
    in.windowWidth = g.width;
    in.windowHeight = g.height;
    const LayoutResult r = layoutPass(in);
    // 13056 − 3760 − 420 = 8876, with the same left edge and right margin as the full HD pass.
    QCOMPARE(r.recordList.width(), 8876.0);
    QVERIFY(!r.billingColumn5.has_value());
}

void TestLayout::negativeSizesAreNotApplied()
{
    LayoutInput in;
    // A 3000 × 1000 window is smaller than the list's own offsets, so its width and height come
    // out negative and both are flagged invalid.
    in.windowWidth = 3000;
    in.windowHeight = 1000;
    const LayoutResult r = layoutPass(in);
    QVERIFY(!r.recordListWidthValid);
    QVERIFY(!r.recordListHeightValid);
    QVERIFY(!r.billingColumn5.has_value());
}

void TestLayout::yearPeriodsReachTheCurrentSchoolYear()
{
    // In 2019 the list holds ALL PERIODS and eleven years, from 2019-2020 back to 2009-2010. By
    // 2026 it holds eighteen years, still ending at 2009-2010.
    const QStringList in2019 = look::yearPeriodEntries(QDate(2019, 7, 9));
    QCOMPARE(in2019.size(), 12);
    QCOMPARE(in2019.first(), QStringLiteral(" ALL PERIODS"));
    QCOMPARE(in2019.at(1), QStringLiteral("   YEAR 2019-2020"));
    QCOMPARE(in2019.last(), QStringLiteral("   YEAR 2009-2010"));
    const QStringList in2026 = look::yearPeriodEntries(QDate(2026, 12, 13));
    QCOMPARE(in2026.at(1), QStringLiteral("   YEAR 2026-2027"));
    QCOMPARE(in2026.last(), QStringLiteral("   YEAR 2009-2010"));
    QCOMPARE(in2026.size(), 19);
}

QTEST_MAIN(TestLayout)
#include "test_layout.moc"
