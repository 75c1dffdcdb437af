// Kills a worker process that works the real window at random points, many times over one
// database file, and after every kill opens the file and checks it: the file is sound, no
// billing is partial, no delete is half done, the balance chains are whole, every change
// that the worker had confirmed to its user is there, and every payment has its receipt, numbered
// without a gap.
//
// DUEPOST_CRASH_KILLS sets the number of kills (default 30), DUEPOST_CRASH_SEED the seed.
#include <QElapsedTimer>
#include <QHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "crash_plan.h"
#include "data/balances.h"
#include "data/database.h"
#include "platform/formats.h"

namespace {

// What the worker's user was told, and what it was about to do when it was killed.
struct Told {
    QSet<QString> students;  // registered and not deleted
    // Deleted, with the last name they had: a student registered later may get the number again
    // before its number is told.
    QHash<QString, QString> deleted;
    QSet<QString> pendingDelete;  // delete begun, not confirmed
    QHash<QString, int> months;   // confirmed billings
    QHash<QString, QSet<int>> pendingMonths;
    QHash<qint64, qint64> paid;     // rowid -> cents confirmed last
    QHash<qint64, QString> billOf;  // rowid -> IDNo when paid (rowids are reused)
    QHash<qint64, QSet<qint64>> pendingPaid;
    int confirmed = 0;
    int interrupted = 0;  // runs killed between announcing a change and confirming it

    // Everything told of a student number.
    void forget(const QString& idNo)
    {
        students.remove(idNo);
        deleted.remove(idNo);
        pendingDelete.remove(idNo);
        months.remove(idNo);
        pendingMonths.remove(idNo);
        for (auto it = billOf.begin(); it != billOf.end();) {
            if (it.value() == idNo) {
                paid.remove(it.key());
                pendingPaid.remove(it.key());
                it = billOf.erase(it);
            } else {
                ++it;
            }
        }
    }

    void read(const QByteArray& output)
    {
        QString lastIntent;
        const QList<QByteArray> lines = output.split('\n');
        // A line without its end was cut by the kill and counts for nothing.
        for (int i = 0; i + 1 < lines.size(); ++i) {
            const QStringList f = QString::fromUtf8(lines[i]).split(QLatin1Char(' '));
            const QString& kind = f[0];
            if (kind.startsWith(QLatin1String("intent-")))
                lastIntent = kind;
            else if (kind == QLatin1String("confirmed"))
                lastIntent.clear(), ++confirmed;
            if (kind == QLatin1String("intent-student")) {
                // Told of when confirmed: its number is known only then.
            } else if (kind == QLatin1String("intent-billing")) {
                pendingMonths[f[1]] << f[2].toInt();
            } else if (kind == QLatin1String("intent-paid")) {
                pendingPaid[f[1].toLongLong()] << f[2].toLongLong();
            } else if (kind == QLatin1String("intent-delete")) {
                pendingDelete << f[1];
            } else if (kind == QLatin1String("confirmed")) {
                if (f[1] == QLatin1String("student")) {
                    // The highest number is taken again once its student is deleted.
                    forget(f[2]);
                    students << f[2];
                } else if (f[1] == QLatin1String("billing")) {
                    months[f[2]] = f[3].toInt();
                    pendingMonths.remove(f[2]);
                } else if (f[1] == QLatin1String("paid")) {
                    paid[f[2].toLongLong()] = f[3].toLongLong();
                    billOf[f[2].toLongLong()] = f[4];
                    pendingPaid.remove(f[2].toLongLong());
                } else if (f[1] == QLatin1String("delete")) {
                    forget(f[2]);
                    deleted.insert(f[2], f[3]);
                }
            }
        }
        if (!lastIntent.isEmpty())
            ++interrupted;
    }
};

struct StoredBill {
    qint64 rowId;
    qint64 fee, paid, balance, current;
};

}  // namespace

class TestCrashSafety : public QObject {
    Q_OBJECT

private slots:
    void killedAtRandomLosesNothing();

private:
    void checkFile(const QString& path, const Told& told, int kill);
};

void TestCrashSafety::checkFile(const QString& path, const Told& told, int kill)
{
    const QString context = QStringLiteral("after kill %1").arg(kill);
    const QString name = QStringLiteral("crash-check");
    {
        QString error;
        QSqlDatabase db = database::openConnection(path, name, &error);
        QVERIFY2(db.isOpen(), qPrintable(context + QLatin1String(": ") + error));
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("PRAGMA integrity_check")) && q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("ok"));

        QSet<QString> students;
        QHash<QString, QString> lastNames;
        QVERIFY(q.exec(QStringLiteral(
            "SELECT IDNo, COUNT(*), MAX(LastName) FROM StudentRecord GROUP BY IDNo")));
        while (q.next()) {
            QVERIFY2(q.value(1).toInt() == 1,
                     qPrintable(context + QLatin1String(": two of ") + q.value(0).toString()));
            students << q.value(0).toString();
            lastNames.insert(q.value(0).toString(), q.value(2).toString());
        }
        for (const QString& idNo : told.students)
            QVERIFY2(students.contains(idNo) || told.pendingDelete.contains(idNo),
                     qPrintable(context + QLatin1String(": lost student ") + idNo));
        // Under a deleted student's number only a student registered since may be stored: the
        // kill may have come after its save and before its number was told.
        for (auto it = told.deleted.cbegin(); it != told.deleted.cend(); ++it)
            QVERIFY2(!students.contains(it.key()) || lastNames.value(it.key()) != it.value(),
                     qPrintable(context + QLatin1String(": deleted student is back ") + it.key()));

        // Bills of each student, in the billing grid's order.
        QHash<QString, QVector<StoredBill>> billings;
        QVERIFY(q.exec(QStringLiteral(
            "SELECT IDNo, rowid, AmountFee, PaidAmount, BalanceBill, CurrentBill FROM TableOfBill "
            "ORDER BY IDNo, YearName, GradeName, SectionName, Months, SMSDate, rowid")));
        QHash<qint64, qint64> paidOf;
        QHash<qint64, QString> ownerOf;
        while (q.next()) {
            StoredBill b{q.value(1).toLongLong(), formats::toCents(q.value(2).toDouble()),
                         formats::toCents(q.value(3).toDouble()),
                         formats::toCents(q.value(4).toDouble()),
                         formats::toCents(q.value(5).toDouble())};
            billings[q.value(0).toString()].append(b);
            paidOf[b.rowId] = b.paid;
            ownerOf[b.rowId] = q.value(0).toString();
        }
        for (auto it = billings.cbegin(); it != billings.cend(); ++it) {
            const QString& idNo = it.key();
            const int count = static_cast<int>(it->size());
            QVERIFY2(students.contains(idNo),
                     qPrintable(context + QLatin1String(": bills without their student ") + idNo));
            const bool whole =
                told.months.value(idNo) == count || told.pendingMonths.value(idNo).contains(count);
            QVERIFY2(whole, qPrintable(QStringLiteral("%1: billing of %2 has %3 bills")
                                           .arg(context, idNo)
                                           .arg(count)));
            QVector<ChainInput> inputs;
            for (const StoredBill& b : *it)
                inputs.append({b.fee, b.paid});
            const QVector<ChainOutput> chain = balanceChain(inputs);
            for (int i = 0; i < count; ++i)
                QVERIFY2(chain[i].balanceCents == it->at(i).balance &&
                             chain[i].currentCents == it->at(i).current,
                         qPrintable(QStringLiteral("%1: balances of %2 not recomputed, bill %3")
                                        .arg(context, idNo)
                                        .arg(i)));
        }
        // The period summary holds exactly the bills' periods, spelling by spelling, with
        // their numbers of bills, whatever the kill interrupted.
        QVERIFY(q.exec(QStringLiteral(
            "SELECT count(*) FROM (SELECT IDNo COLLATE BINARY, YearName COLLATE BINARY, "
            "GradeName COLLATE BINARY, SectionName COLLATE BINARY, Bills "
            "FROM PeriodSummary EXCEPT SELECT IDNo, YearName, GradeName, SectionName, count(*) "
            "FROM TableOfBill GROUP BY IDNo COLLATE BINARY, YearName COLLATE BINARY, "
            "GradeName COLLATE BINARY, SectionName COLLATE BINARY) "
            "UNION ALL SELECT count(*) FROM PeriodSummary "
            "UNION ALL SELECT count(*) FROM (SELECT DISTINCT IDNo COLLATE BINARY, "
            "YearName COLLATE BINARY, GradeName COLLATE BINARY, SectionName COLLATE BINARY "
            "FROM TableOfBill)")));
        QVERIFY(q.next());
        const int strays = q.value(0).toInt();
        QVERIFY(q.next());
        const int summarised = q.value(0).toInt();
        QVERIFY(q.next());
        QVERIFY2(strays == 0 && summarised == q.value(0).toInt(),
                 qPrintable(QStringLiteral("%1: period summary off: %2 stray rows, %3 rows for %4 "
                                           "periods")
                                .arg(context)
                                .arg(strays)
                                .arg(summarised)
                                .arg(q.value(0).toInt())));
        for (auto it = told.months.cbegin(); it != told.months.cend(); ++it)
            if (students.contains(it.key()))
                QVERIFY2(billings.contains(it.key()),
                         qPrintable(context + QLatin1String(": lost billing of ") + it.key()));
        for (auto it = told.paid.cbegin(); it != told.paid.cend(); ++it) {
            if (ownerOf.value(it.key()) != told.billOf.value(it.key()))
                continue;  // its student was deleted since, and the rowid may serve another
            const qint64 stored = paidOf.value(it.key());
            QVERIFY2(stored == it.value() || told.pendingPaid.value(it.key()).contains(stored),
                     qPrintable(QStringLiteral("%1: payment of bill %2 is %3, not %4")
                                    .arg(context)
                                    .arg(it.key())
                                    .arg(stored)
                                    .arg(it.value())));
        }

        // The payment journal: receipt numbers 1, 2, 3 ... with none missing, the counter at
        // the last one, each row's amount its own difference, and each paid bill's newest row
        // holding what the bill holds.
        QVERIFY(q.exec(QStringLiteral("SELECT LastNo FROM ReceiptCounter")) && q.next());
        const qint64 counter = q.value(0).toLongLong();
        QVERIFY(q.exec(QStringLiteral(
            "SELECT ReceiptNo, BillId, IDNo, PaidBefore, PaidAfter, Received FROM PaymentJournal "
            "ORDER BY ReceiptNo")));
        qint64 expected = 0;
        QHash<QString, qint64> newestPaid;  // bill and student -> paid after its newest row
        while (q.next()) {
            QVERIFY2(q.value(0).toLongLong() == ++expected,
                     qPrintable(context + QStringLiteral(": receipt %1 follows %2")
                                              .arg(q.value(0).toLongLong())
                                              .arg(expected - 1)));
            const qint64 before = formats::toCents(q.value(3).toDouble());
            const qint64 after = formats::toCents(q.value(4).toDouble());
            QVERIFY2(
                formats::toCents(q.value(5).toDouble()) == after - before && after != before,
                qPrintable(context + QStringLiteral(": receipt %1 does not add up").arg(expected)));
            newestPaid[q.value(1).toString() + QLatin1Char('/') + q.value(2).toString()] = after;
        }
        QVERIFY2(
            counter == expected,
            qPrintable(context +
                       QStringLiteral(": counter %1, last receipt %2").arg(counter).arg(expected)));
        for (auto it = paidOf.cbegin(); it != paidOf.cend(); ++it) {
            if (it.value() == 0)
                continue;
            const QString key =
                QString::number(it.key()) + QLatin1Char('/') + ownerOf.value(it.key());
            QVERIFY2(newestPaid.value(key, -1) == it.value(),
                     qPrintable(context + QStringLiteral(": bill %1 paid %2 without its receipt")
                                              .arg(it.key())
                                              .arg(it.value())));
        }
    }
    database::closeConnection(name);
}

void TestCrashSafety::killedAtRandomLosesNothing()
{
    const CrashPlan plan = CrashPlan::fromEnvironment(30);
    const int kills = plan.kills;
    QRandomGenerator random(plan.seed);

    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = database::pathIn(folder.path());
    Told told;
    int duringStart = 0;
    for (int kill = 1; kill <= kills; ++kill) {
        QProcess worker;
        worker.setProcessChannelMode(QProcess::SeparateChannels);
        worker.start(QStringLiteral(DUEPOST_CRASH_WORKER),
                     {folder.path(), QString::number(plan.seed * 1000u + kill)});
        QVERIFY2(worker.waitForStarted(), qPrintable(worker.errorString()));

        // One kill in five lands while the program starts; the others while it works.
        QElapsedTimer clock;
        clock.start();
        QByteArray output;
        const bool early = random.bounded(5u) == 0;
        qint64 deadline = early ? qint64(random.bounded(400u)) : qint64(-1);
        while (worker.state() == QProcess::Running) {
            if (deadline < 0 && output.contains("ready\n"))
                deadline = clock.elapsed() + random.bounded(1000u);
            if (deadline >= 0 && clock.elapsed() >= deadline)
                break;
            QVERIFY2(clock.elapsed() < 60000,
                     qPrintable(QStringLiteral("the worker hangs after: %1 %2")
                                    .arg(QString::fromUtf8(output.right(300)),
                                         QString::fromLocal8Bit(worker.readAllStandardError()))));
            worker.waitForReadyRead(5);
            output += worker.readAllStandardOutput();
        }
        QVERIFY2(worker.state() == QProcess::Running,
                 qPrintable(QStringLiteral("the worker ended by itself: ") +
                            QString::fromLocal8Bit(worker.readAllStandardError())));
        worker.kill();  // SIGKILL: no handler, no flush, no destructor runs
        QVERIFY(worker.waitForFinished(10000));
        output += worker.readAllStandardOutput();
        if (!output.contains("ready\n"))
            ++duringStart;
        told.read(output);
        if (!QFileInfo::exists(path))
            continue;  // killed before the file was made: nothing was told
        checkFile(path, told, kill);
        if (QTest::currentTestFailed())
            return;
    }
    qInfo(
        "%d kills (%d while starting, %d between a change and its confirmation), %d changes "
        "confirmed, none lost",
        kills, duringStart, told.interrupted, told.confirmed);
    QVERIFY2(told.confirmed > 0, "the worker confirmed no change before its kills");
}

QTEST_GUILESS_MAIN(TestCrashSafety)
#include "test_crash_safety.moc"
