// Where the window opens: where it was last closed on the data folder, when that place still
// lies on the screen; otherwise centred at its start-up size. The place is kept in Duepost.ini
// without disturbing the rest of the file.
#include <QtTest>

#include "app/main_window.h"
#include "app/window_place.h"
#include "window_fixture.h"

class TestWindowPlace : public QObject {
    Q_OBJECT
private slots:
    void groupWrittenInPlace_data();
    void groupWrittenInPlace();
    void placeFits_data();
    void placeFits();
    void placeRememberedAcrossStarts();
    void placeOffTheScreenIsNotUsed_data();
    void placeOffTheScreenIsNotUsed();
};

namespace {

QString readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void writeAll(const QString& path, const QString& text)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

// Closes the window as the cashier does, answering Yes to the question, and lets it go.
void closeWindow(WindowFixture& f)
{
    f.dialogs.queueAnswer(Dialogs::Answer::Yes);
    QVERIFY(f.window().close());
    f.startup() = Startup{};
}

}  // namespace

void TestWindowPlace::groupWrittenInPlace_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("empty file") << QString() << QStringLiteral("[Window]\nLeft=10\nTop=20\n");
    QTest::newRow("other groups and comments kept, group appended")
        << QStringLiteral("; the school's account\n[Gateway]\nHost=sms.example.org ; live\n")
        << QStringLiteral(
               "; the school's account\n[Gateway]\nHost=sms.example.org ; "
               "live\n\n[Window]\nLeft=10\nTop=20\n");
    QTest::newRow("keys replaced where they stand, others of the group kept")
        << QStringLiteral("[Window]\nTop=5\nColour=blue\nleft = 7\n\n[School]\nName=X\n")
        << QStringLiteral("[Window]\nTop=20\nColour=blue\nLeft=10\n\n[School]\nName=X\n");
    QTest::newRow("a missing key goes to the end of its group, before the next one")
        << QStringLiteral("[Window]\nLeft=1\n\n[School]\nName=X\n")
        << QStringLiteral("[Window]\nLeft=10\nTop=20\n\n[School]\nName=X\n");
    QTest::newRow("Windows line ends kept")
        << QStringLiteral("[School]\r\nName=X\r\n")
        << QStringLiteral("[School]\r\nName=X\r\n\r\n[Window]\r\nLeft=10\r\nTop=20\r\n");
    QTest::newRow("a key of the same name in another group is not touched")
        << QStringLiteral("[Other]\nLeft=3\n")
        << QStringLiteral("[Other]\nLeft=3\n\n[Window]\nLeft=10\nTop=20\n");
}

void TestWindowPlace::groupWrittenInPlace()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QCOMPARE(window_place::withGroup(before, QStringLiteral("Window"),
                                     {{QStringLiteral("Left"), QStringLiteral("10")},
                                      {QStringLiteral("Top"), QStringLiteral("20")}}),
             after);
}

void TestWindowPlace::placeFits_data()
{
    QTest::addColumn<QRect>("frame");
    QTest::addColumn<bool>("fits");
    // Two screens side by side; the window may not be smaller than 600 x 400.
    QTest::newRow("on the first screen") << QRect(10, 10, 800, 600) << true;
    QTest::newRow("filling the first screen") << QRect(0, 0, 1366, 768) << true;
    QTest::newRow("on the second screen") << QRect(1500, 100, 700, 500) << true;
    QTest::newRow("across both screens") << QRect(1000, 100, 700, 500) << false;
    QTest::newRow("one pixel off the right") << QRect(767, 0, 600, 400) << false;
    QTest::newRow("above the screen") << QRect(10, -30, 800, 600) << false;
    QTest::newRow("where a screen was taken away") << QRect(3400, 100, 800, 600) << false;
    QTest::newRow("smaller than the window may be") << QRect(10, 10, 599, 400) << false;
}

void TestWindowPlace::placeFits()
{
    QFETCH(QRect, frame);
    QFETCH(bool, fits);
    const QList<QRect> screens{QRect(0, 0, 1366, 768), QRect(1366, 0, 1920, 1080)};
    QCOMPARE(window_place::fits(frame, screens, QSize(600, 400)), fits);
}

void TestWindowPlace::placeRememberedAcrossStarts()
{
    WindowFixture f;
    const QString ini = QDir(f.folder()).filePath(QStringLiteral("Duepost.ini"));
    MainWindow& w = f.open();
    const QRect screen = w.screen()->geometry();
    const QSize startSize = w.frameGeometry().size();
    QCOMPARE(w.frameGeometry().center(), screen.center());  // no place kept yet: centred
    // The cashier moves the window to the top left and makes it larger.
    w.move(10, 10);
    w.resize(startSize + QSize(40, 30));
    const QRect moved = w.frameGeometry();
    QCOMPARE(moved.topLeft(), QPoint(10, 10));
    const QString before = readAll(ini);
    closeWindow(f);
    QVERIFY2(readAll(ini).startsWith(before), qPrintable(readAll(ini)));  // the rest kept
    QVERIFY(!(QFile::permissions(ini) & (QFile::ReadGroup | QFile::ReadOther)));

    MainWindow& again = f.open();
    QCOMPARE(again.frameGeometry(), moved);
    // It may still not become smaller than at start-up on this screen.
    again.resize(startSize - QSize(100, 100));
    QCOMPARE(again.frameGeometry().size(), startSize);

    // Maximised, it opens maximised, and keeps the place it comes back to.
    again.move(20, 20);
    const QRect normalClient = again.geometry();
    again.showMaximized();
    QVERIFY(QTest::qWaitFor([&] { return again.isMaximized(); }));
    closeWindow(f);
    MainWindow& third = f.open();
    QVERIFY(third.isMaximized());
    QCOMPARE(third.normalGeometry(), normalClient);
}

void TestWindowPlace::placeOffTheScreenIsNotUsed_data()
{
    QTest::addColumn<QString>("group");
    QTest::newRow("off the screen") << QStringLiteral("Left=5000\nTop=10\nWidth=700\nHeight=500");
    QTest::newRow("larger than the screen")
        << QStringLiteral("Left=0\nTop=0\nWidth=4000\nHeight=3000");
    QTest::newRow("smaller than the start-up size")
        << QStringLiteral("Left=0\nTop=0\nWidth=200\nHeight=100");
    QTest::newRow("not numbers") << QStringLiteral("Left=a\nTop=b\nWidth=c\nHeight=d");
}

void TestWindowPlace::placeOffTheScreenIsNotUsed()
{
    QFETCH(QString, group);
    // The place the window has without anything kept.
    WindowFixture fresh;
    const QRect centred = fresh.open().frameGeometry();

    WindowFixture f;
    writeAll(QDir(f.folder()).filePath(QStringLiteral("Duepost.ini")),
             QStringLiteral("[Window]\n") + group + QLatin1Char('\n'));
    QCOMPARE(f.open().frameGeometry(), centred);
}

QTEST_MAIN(TestWindowPlace)
#include "test_window_place.moc"
