/*
 * Checks the twips helpers, which place a widget by exact twip figures and keep those figures
 * beside the rounded pixel geometry that Qt holds. At 15 twips a pixel, each figure is rounded on
 * its own, so a widget can stand at pixel 1353 while twips::left still reports 20300. The exact
 * figures survive the single setters, give way once the widget is moved in pixels, and are left
 * untouched when a size is negative.
 */
#include <QComboBox>
#include <QLabel>
#include <QtTest>

#include "platform/twips_widget.h"

class TestTwipsWidget : public QObject {
    Q_OBJECT

private slots:
    void keepsExactTwipsWhilePixelsAreRounded_data();
    void keepsExactTwipsWhilePixelsAreRounded();
    void singleSettersKeepTheOtherExactFigures();
    void pixelGeometryWinsOnceTheWidgetMovedInPixels();
    void negativeSizeLeavesTheWidgetAlone();
    void fitToContentsRecordsTheFittedSize();
};

void TestTwipsWidget::keepsExactTwipsWhilePixelsAreRounded_data()
{
    QTest::addColumn<QRectF>("twips");
    QTest::addColumn<QRect>("pixels");

    // 20300 / 15 = 1353.33 rounds to 1353 and 1000 / 15 = 66.67 rounds to 67, while 1500 and 300
    // divide exactly into 100 and 20.
    QTest::newRow("left rounds down") << QRectF(20300, 1000, 1500, 300) << QRect(1353, 67, 100, 20);
    // Each figure rounds on its own: the right edge 187.5 + 22.5 = 210 twips would be pixel 14,
    // yet the left rounds 12.5 up to 13 and the width rounds 1.5 up to 2.
    QTest::newRow("half a pixel rounds up")
        << QRectF(187.5, 7.5, 22.5, 322.5) << QRect(13, 1, 2, 22);
    QTest::newRow("whole pixels") << QRectF(180, 90, 12650, 4500) << QRect(12, 6, 843, 300);
}

void TestTwipsWidget::keepsExactTwipsWhilePixelsAreRounded()
{
    QFETCH(QRectF, twips);
    QFETCH(QRect, pixels);

    QWidget parent;
    QWidget child(&parent);
    twips::setGeometry(&child, twips.left(), twips.top(), twips.width(), twips.height());
    QCOMPARE(child.geometry(), pixels);
    QCOMPARE(twips::geometry(&child), twips);
    QCOMPARE(twips::left(&child), twips.left());
    QCOMPARE(twips::bottom(&child), twips.top() + twips.height());
}

void TestTwipsWidget::singleSettersKeepTheOtherExactFigures()
{
    QWidget parent;
    QWidget child(&parent);
    twips::setGeometry(&child, 20300, 1000, 1500, 300);

    twips::setWidth(&child, 2807);
    QCOMPARE(twips::geometry(&child), QRectF(20300, 1000, 2807, 300));
    twips::setTop(&child, 95);
    twips::setHeight(&child, 317);
    QCOMPARE(twips::geometry(&child), QRectF(20300, 95, 2807, 317));
    twips::move(&child, 1, 2);
    QCOMPARE(twips::geometry(&child), QRectF(1, 2, 2807, 317));
    twips::resize(&child, 20300, 16);
    twips::setLeft(&child, 44);
    QCOMPARE(twips::geometry(&child), QRectF(44, 2, 20300, 16));
    // Here the pixels are checked too: 44, 2, 20300 and 16 twips round to 3, 0, 1353 and 1.
    QCOMPARE(child.geometry(), QRect(3, 0, 1353, 1));
}

void TestTwipsWidget::pixelGeometryWinsOnceTheWidgetMovedInPixels()
{
    QWidget parent;
    QWidget child(&parent);
    QCOMPARE(twips::geometry(&child), QRectF(0, 0, 1500, 450));  // Qt's 100 x 30 start

    twips::setGeometry(&child, 20300, 1000, 1500, 300);
    child.move(10, 20);
    // The move to 10, 20 pixels reads back as 150, 300 twips, and the 100 x 20 pixel size reads
    // back as 1500 x 300.
    QCOMPARE(twips::geometry(&child), QRectF(150, 300, 1500, 300));
    // A setter after that starts from where the widget really stands.
    twips::setWidth(&child, 1507);
    QCOMPARE(twips::geometry(&child), QRectF(150, 300, 1507, 300));
}

void TestTwipsWidget::negativeSizeLeavesTheWidgetAlone()
{
    QWidget parent;
    QWidget child(&parent);
    twips::setGeometry(&child, 20300, 1000, 1500, 300);
    // Neither a negative width nor a negative height may change the recorded twips or the pixels.
    twips::setWidth(&child, -45);
    twips::setGeometry(&child, 0, 0, 100, -1);
    QCOMPARE(twips::geometry(&child), QRectF(20300, 1000, 1500, 300));
    QCOMPARE(child.geometry(), QRect(1353, 67, 100, 20));
}

void TestTwipsWidget::fitToContentsRecordsTheFittedSize()
{
    QWidget parent;
    QLabel label(QStringLiteral("Year Period"), &parent);
    twips::setGeometry(&label, 20300, 1000, 15, 15);
    twips::fitToContents(&label);
    QCOMPARE(label.size(), label.sizeHint());
    // Left and top keep their twips, and the size becomes the label's size hint times 15.
    QCOMPARE(twips::geometry(&label), QRectF(20300, 1000, label.sizeHint().width() * 15.0,
                                             label.sizeHint().height() * 15.0));

    // A drop-down list keeps its width and takes the height of its font.
    QComboBox combo(&parent);
    combo.addItem(QStringLiteral("a rather long entry of the list, longer than the box"));
    twips::setGeometry(&combo, 307, 1000, 1507, 15);
    twips::fitToContents(&combo);
    QCOMPARE(twips::geometry(&combo), QRectF(307, 1000, 1507, combo.sizeHint().height() * 15.0));
    // 1507 twips is 100.47 pixels, so the box stays 100 pixels wide however long its entry is.
    QCOMPARE(combo.width(), 100);
}

QTEST_MAIN(TestTwipsWidget)
#include "test_twips_widget.moc"
