// Kills a window whose automatic sender is posting a batch of reminders, many times over one
// database file, and after every kill checks what the next start finds: every bill's count
// equals its reminders logged as sent, no number was posted twice at the gateway, every post
// the gateway received is either counted or marked unsure, and no post is left "being sent".
//
// DUEPOST_CRASH_KILLS sets the number of kills (default 12), DUEPOST_CRASH_SEED the seed.
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "crash_plan.h"
#include "data/database.h"
#include "data/sql.h"
#include "https_gateway.h"
#include "sms/reminder_round.h"
#include "sms_window.h"

namespace {

constexpr int Bills = 120;

QString numberOf(int i)
{
    return QStringLiteral("0918%1").arg(i, 7, 10, QLatin1Char('0'));
}

// A school whose every guardian has a reminder due at 09:00 on the worker's day.
void makeSchool(const QString& path)
{
    QCOMPARE(database::CreateMainDatabase(path), QString());
    QCOMPARE(database::ensureSchema(path), QString());
    database::WorkConnection work(path);
    QVERIFY(work.isOpen());
    QVERIFY(work.db().transaction());
    for (int i = 0; i < Bills; ++i) {
        const QString idNo = QStringLiteral("1%1").arg(i, 5, 10, QLatin1Char('0'));
        sql::run(work.db(),
                 QStringLiteral("INSERT INTO StudentRecord (IDNo, LastName, FirstName, "
                                "ParentName, ContactNo) VALUES (?, 'PUPIL', 'NAME', "
                                "'GUARDIAN', ?)"),
                 {idNo, numberOf(i)});
        sql::run(work.db(),
                 QStringLiteral("INSERT INTO TableOfBill (IDNo, YearName, GradeName, SectionName, "
                                "Months, AmountFee, CurrentBill, SMSDate, SMSCount) VALUES (?, "
                                "'YEAR 2024-2025', 'GRADE 1', 'SECTION 1', "
                                "'2024-07-15 00:00:00', 1500, 1500, '2024-07-15 09:00:00', 0)"),
                 {idNo});
    }
    QVERIFY(work.db().commit());
}

}  // namespace

class TestCrashSending : public QObject {
    Q_OBJECT
private slots:
    void killedWhileSendingPostsNothingTwice();
};

void TestCrashSending::killedWhileSendingPostsNothingTwice()
{
    const CrashPlan plan = CrashPlan::fromEnvironment(12);
    const int kills = plan.kills;
    QRandomGenerator random(plan.seed);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = database::pathIn(folder.path());
    makeSchool(path);
    HttpsGateway gateway;
    gateway.setKeepAlive(true);
    gateway.setDelayMs(15);
    gateway.writeSettings(folder.path());

    int unsureSeen = 0;
    for (int kill = 1; kill <= kills + 1; ++kill) {
        const bool last = kill > kills;
        QProcess worker;
        worker.setProcessChannelMode(QProcess::SeparateChannels);
        worker.start(QStringLiteral(DUEPOST_CRASH_WORKER), {folder.path(), QStringLiteral("send")});
        QVERIFY2(worker.waitForStarted(), qPrintable(worker.errorString()));

        // Killed a moment after a post has reached the gateway: often with the next in flight.
        // The last run is left to finish the batch.
        const qsizetype before = gateway.requests().size();
        QElapsedTimer clock;
        clock.start();
        const auto doneWith = [&] {
            database::WorkConnection work(path);
            return sql::scalar(work.db(), QStringLiteral("SELECT COUNT(*) FROM TableOfBill t "
                                                         "WHERE SMSCount = 0 AND NOT EXISTS "
                                                         "(SELECT 1 FROM ReminderLog l WHERE "
                                                         "l.IDNo = t.IDNo AND l.Sent = 3)"))
                       .toInt() == 0;
        };
        qint64 deadline = -1;
        while (worker.state() == QProcess::Running) {
            if (deadline < 0 && !last && gateway.requests().size() > before)
                deadline = clock.elapsed() + random.bounded(40u);
            if (deadline >= 0 && clock.elapsed() >= deadline)
                break;
            if (last && doneWith())
                break;
            QVERIFY2(clock.elapsed() < 60000,
                     qPrintable(QString::fromLocal8Bit(worker.readAllStandardError())));
            worker.waitForReadyRead(5);
        }
        QVERIFY2(worker.state() == QProcess::Running,
                 qPrintable(QStringLiteral("the worker ended by itself: ") +
                            QString::fromLocal8Bit(worker.readAllStandardError())));
        worker.kill();  // SIGKILL: no handler, no flush, no destructor runs
        QVERIFY(worker.waitForFinished(10000));

        // What the next start does first: posts left under way become unsure.
        database::WorkConnection work(path);
        QVERIFY(work.isOpen());
        sms::ReminderRound::settleInterruptedPosts(work.db(), QDateTime::currentDateTime());
        const QString context = QStringLiteral("after kill %1").arg(kill);

        QHash<QString, int> posts;
        for (const HttpsGateway::Request& request : gateway.requests())
            ++posts[smstest::sentNumber(request)];
        QSqlQuery q = sql::run(
            work.db(),
            QStringLiteral("SELECT s.ContactNo, b.SMSCount, "
                           "(SELECT COUNT(*) FROM ReminderLog l WHERE l.IDNo = b.IDNo AND "
                           "l.Sent = 1), (SELECT COUNT(*) FROM ReminderLog l WHERE l.IDNo = "
                           "b.IDNo AND l.Sent = 3), (SELECT COUNT(*) FROM ReminderLog l WHERE "
                           "l.IDNo = b.IDNo AND l.Sent = 2) FROM TableOfBill b JOIN "
                           "StudentRecord s ON s.IDNo = b.IDNo"));
        int unsure = 0;
        while (q.next()) {
            const QString number = q.value(0).toString();
            const int count = q.value(1).toInt();
            const int sentRows = q.value(2).toInt();
            const int unsureRows = q.value(3).toInt();
            const QString where = context + QLatin1Char(' ') + number;
            QVERIFY2(count == sentRows,
                     qPrintable(where + QStringLiteral(": count and log differ")));
            QVERIFY2(q.value(4).toInt() == 0,
                     qPrintable(where + QStringLiteral(": still sending")));
            QVERIFY2(posts.value(number) <= 1,
                     qPrintable(where + QStringLiteral(": posted twice")));
            QVERIFY2(count + unsureRows <= 1,
                     qPrintable(where + QStringLiteral(": sent and unsure")));
            // Whatever reached the gateway is either counted or left to the cashier.
            if (posts.value(number) == 1)
                QVERIFY2(count == 1 || unsureRows == 1,
                         qPrintable(where + QStringLiteral(": lost")));
            unsure += unsureRows;
        }
        unsureSeen = unsure;
        if (last)
            QVERIFY2(doneWith(), "the last run did not finish the batch");
    }
    qInfo("%d kills, %d reminders unsure, %lld posts for %d bills", kills, unsureSeen,
          qint64(gateway.requests().size()), Bills);
    QVERIFY2(unsureSeen > 0, "no kill landed on a post in flight");
}

QTEST_MAIN(TestCrashSending)
#include "test_crash_sending.moc"
