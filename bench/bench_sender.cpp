// The automatic sender at volume: a school of 10,000 whose reminders all fall due at one moment,
// posted to the loopback HTTPS gateway (answering in a few milliseconds) from the real window.
// Prints how long the batch took, the posts per second, the TLS handshakes made, and the record
// list's clicks while it runs beside the same clicks without the sender. Then the raw gateway
// posts on one kept-alive connection beside several at once, which decides whether posts in
// parallel are worth having.
//
//   bench_sender [--reminders=10000] [--delay-ms=3] [--probe-posts=2000]
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/main_window.h"
#include "data/sql.h"
#include "https_gateway.h"
#include "sms/automatic_sender.h"
#include "sms/gateway_connection.h"
#include "window_controls.h"
#include "window_fixture.h"

namespace {

int option(const QStringList& args, const QString& name, int fallback)
{
    for (const QString& arg : args) {
        if (arg.startsWith(QStringLiteral("--") + name + QLatin1Char('=')))
            return arg.section(QLatin1Char('='), 1).toInt();
    }
    return fallback;
}

void fillSchool(WindowFixture& f, int reminders)
{
    QSqlDatabase db = f.db();
    db.transaction();
    for (int i = 0; i < reminders; ++i) {
        const QString idNo = QStringLiteral("%1").arg(i + 1, 6, 10, QLatin1Char('0'));
        sql::run(db,
                 QStringLiteral("INSERT INTO StudentRecord (IDNo, LastName, FirstName, "
                                "MiddleName, ParentName, ContactNo, Gender) VALUES (?, ?, 'ANA', "
                                "'CRUZ', 'GUARDIAN', ?, 'FEMALE')"),
                 {idNo, QStringLiteral("PUPIL%1").arg(i), QStringLiteral("0917%1").arg(i, 7, 10, QLatin1Char('0'))});
        sql::run(db,
                 QStringLiteral("INSERT INTO TableOfBill (IDNo, YearName, GradeName, SectionName, "
                                "Months, AmountFee, CurrentBill, SMSDate, SMSCount) VALUES (?, "
                                "'YEAR 2024-2025', 'GRADE 1', 'SECTION 1', "
                                "'2024-07-15 00:00:00', 1500, 1500, '2024-07-15 09:00:00', 0)"),
                 {idNo});
    }
    db.commit();
}

// Milliseconds of one click on a view option, with its record list rebuilt.
double click(MainWindow& w, int view)
{
    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(ui(w).Option1[view], Qt::LeftButton);
    return timer.nsecsElapsed() / 1e6;
}

struct Clicks {
    std::vector<double> ms;
    double median()
    {
        std::sort(ms.begin(), ms.end());
        return ms.empty() ? 0 : ms[ms.size() / 2];
    }
    double worst() const { return ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end()); }
};

// Posts per second of `posts` raw posts over `connections` kept-alive connections at once.
double probe(const HttpsGateway& gateway, const QString& folder, int connections, int posts)
{
    const GatewaySettings settings = GatewaySettings::load(folder);
    std::vector<QThread*> threads;
    QElapsedTimer timer;
    timer.start();
    for (int c = 0; c < connections; ++c) {
        threads.push_back(QThread::create([&, c] {
            sms::GatewayConnection connection(settings);
            for (int i = c; i < posts; i += connections)
                connection.send(QStringLiteral("0917%1").arg(i, 7, 10, QLatin1Char('0')),
                                QStringLiteral("Probe"));
        }));
        threads.back()->start();
    }
    for (QThread* thread : threads) {
        thread->wait();
        delete thread;
    }
    Q_UNUSED(gateway);
    return posts / (timer.nsecsElapsed() / 1e9);
}

}  // namespace

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    const int reminders = option(args, QStringLiteral("reminders"), 10000);
    const int delayMs = option(args, QStringLiteral("delay-ms"), 3);
    const int probePosts = option(args, QStringLiteral("probe-posts"), 2000);

    WindowFixture f(QDateTime(QDate(2024, 7, 15), QTime(10, 0)));
    HttpsGateway gateway;
    gateway.setKeepAlive(true);
    gateway.setDelayMs(delayMs);
    gateway.writeSettings(f.folder());
    fillSchool(f, reminders);
    MainWindow& w = f.open();

    Clicks alone;
    for (int i = 0; i < 20; ++i)
        alone.ms.push_back(click(w, i % 2));

    Clicks during;
    QElapsedTimer batch;
    batch.start();
    QTest::mouseClick(senderSwitch(w), Qt::LeftButton);
    int view = 0;
    while (automaticSender(w).lastStatus().sentToday < reminders &&
           batch.elapsed() < 15 * 60 * 1000) {
        QTest::qWait(250);
        during.ms.push_back(click(w, view));
        view = 1 - view;
    }
    const double seconds = batch.nsecsElapsed() / 1e9;
    const sms::RoundStatus status = automaticSender(w).lastStatus();
    QTest::mouseClick(senderSwitch(w), Qt::LeftButton);
    QTest::qWait(200);
    const int counted = f.count(QStringLiteral("SELECT COUNT(*) FROM TableOfBill WHERE SMSCount = 1"));

    std::printf("reminders due at once      %d (gateway answers after %d ms)\n", reminders, delayMs);
    std::printf("all posted and counted in  %.1f s (%d counted, %lld posts at the gateway)\n",
                seconds, counted, qint64(gateway.requests().size()));
    std::printf("posts per second           %.1f\n", status.sentToday / seconds);
    std::printf("TLS handshakes             %ld (the gateway accepted %d connections)\n",
                status.handshakes, gateway.connections());
    std::printf("record list click, alone   median %.1f ms, worst %.1f ms (%zu clicks)\n",
                alone.median(), alone.worst(), alone.ms.size());
    std::printf("  while the sender runs    median %.1f ms, worst %.1f ms (%zu clicks)\n",
                during.median(), during.worst(), during.ms.size());

    // Raw posts, without the database: one connection, then several at once.
    for (const int delay : {delayMs, 50}) {
        gateway.setDelayMs(delay);
        for (const int connections : {1, 2, 4}) {
            const int posts = delay > 10 ? probePosts / 4 : probePosts;
            const int before = gateway.connections();
            const double rate = probe(gateway, f.folder(), connections, posts);
            std::printf("raw posts, gateway %3d ms, %d connection%s  %7.1f posts/s (%d handshakes)\n",
                        delay, connections, connections == 1 ? " " : "s", rate,
                        gateway.connections() - before);
        }
    }
    return counted == reminders ? 0 : 1;
}
