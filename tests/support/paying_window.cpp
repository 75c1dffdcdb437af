/*
 * Lets the test executable start itself as a second process that pays a bill and then hangs with
 * its transaction open. start() launches the binary with the marker arguments and waits for the
 * "paying" line. The child's main hands those arguments to runIfAsked(), which runs payAndWait
 * until the process is stopped or killed.
 */
#include "paying_window.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <csignal>
#include <cstdio>

#include "billing/billing_service.h"
#include "data/data_error.h"
#include "data/database.h"
#include "data/database_settings.h"
#include "data/transaction.h"

namespace {

const char* const Argument = "--pay-and-wait";

// Returns 2 when the connection does not open and 3 on a DataError. On success it never returns,
// so the Transaction stays open.
int payAndWait(const QString& folder, qint64 billId)
{
    QString error;
    const DatabaseSettings settings = DatabaseSettings::load(folder, &error);
    database::WorkConnection work(settings.addressIn(folder));
    if (!work.isOpen())
        return 2;
    try {
        Transaction payment(work.db());
        BillingService(work.db()).changePayment(billId, Money::cents(PayingWindow::PaidCents));
        std::fputs("paying\n", stdout);
        // The flush lets the parent's canReadLine see the line while the child sleeps.
        std::fflush(stdout);
        for (;;)
            QThread::sleep(1);
    } catch (const DataError& e) {
        std::fputs(qPrintable(e.text() + QLatin1Char('\n')), stderr);
        return 3;
    }
}

}  // namespace

std::optional<int> PayingWindow::runIfAsked(int argc, char** argv)
{
    if (argc != 4 || qstrcmp(argv[1], Argument) != 0)
        return std::nullopt;
    QCoreApplication app(argc, argv);
    return payAndWait(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toLongLong());
}

PayingWindow::~PayingWindow()
{
    kill();
}

bool PayingWindow::start(const QString& folder, qint64 billId)
{
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QCoreApplication::applicationFilePath(),
                  {QLatin1String(Argument), folder, QString::number(billId)});
    if (!process.waitForStarted())
        return false;
    QElapsedTimer clock;
    clock.start();
    // Waits up to about 30 s in 200 ms steps and stops early if the child exits. Any first line
    // other than "paying" counts as failure.
    while (!process.canReadLine() && process.state() == QProcess::Running &&
           clock.elapsed() < 30000)
        process.waitForReadyRead(200);
    return process.readLine().trimmed() == "paying";
}

void PayingWindow::freeze()
{
    ::kill(static_cast<pid_t>(process.processId()), SIGSTOP);
}

void PayingWindow::kill()
{
    // kill() does nothing when the process is not running.
    if (process.state() == QProcess::NotRunning)
        return;
    process.kill();
    process.waitForFinished();
}
