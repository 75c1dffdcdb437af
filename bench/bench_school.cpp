#include "bench_school.h"

#include <sys/resource.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "app/main_window.h"
#include "backup/backup_service.h"
#include "data/database.h"
#include "server_school.h"
#include "test_server.h"

BenchSchool::BenchSchool(int students, const QString& cacheFile, const QString& workFolder,
                         const DatabaseSettings* cluster)
    : clock(benchNow()),
      students_(students),
      folder_(workFolder),
      lockFolder_(workFolder + QStringLiteral("/lock")),
      connection_(QStringLiteral("bench-alone-%1").arg(students))
{
    // A fresh copy each run, so that the writes of a run never pile up in the cached school.
    QDir(folder_).removeRecursively();
    QDir().mkpath(lockFolder_);
    if (cluster) {
        cluster_ = *cluster;
        const QString school = QStringLiteral("duepost_bench_school_%1").arg(students);
        server_school::ensureLoaded(cluster_, cacheFile, school);
        workDatabase_ = QStringLiteral("duepost_bench_work_%1").arg(students);
        const DatabaseSettings work =
            server_school::makeWorkingCopy(cluster_, school, workDatabase_);
        test_server::writeDatabaseSettings(work, folder_);
        address_ = work.addressIn(folder_);
    } else {
        address_ = database::pathIn(folder_);
        if (!QFile::copy(cacheFile, address_))
            qFatal("cannot copy %s to %s", qPrintable(cacheFile), qPrintable(address_));
    }
    // The indexes of this version of the program are made here, once, and not in the first
    // timed start-up.
    const QString error = database::ensureSchema(address_);
    if (!error.isEmpty())
        qFatal("%s", qPrintable(error));
    // The first start of a day copies and checks the whole file on a worker thread for several
    // seconds, which would share the two cores with the actions timed here; a backup of the
    // day (its name is all the window looks at) is already there, as after the day's first
    // start. bench_record_keeping times the backup itself.
    const QString backups = backup::BackupSettings::load(folder_).folder;
    QDir().mkpath(backups);
    QFile dayBackup(backups + QLatin1Char('/') + backup::fileNameFor(benchNow().addSecs(-3600)));
    if (!dayBackup.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(dayBackup.fileName()));
    dayBackup.close();
    QString openError;
    alone_ = database::openConnection(address_, connection_, &openError);
    if (!alone_.isOpen())
        qFatal("cannot open %s: %s", qPrintable(address_), qPrintable(openError));

    // A student in the middle of the register and their newest billing.
    sampleIdNo = QStringLiteral("%1").arg(students / 2, 6, 10, QLatin1Char('0'));
    QSqlQuery q(alone_);
    q.prepare(
        QStringLiteral("SELECT YearName, GradeName, SectionName FROM TableOfBill "
                       "WHERE IDNo = ? ORDER BY Months DESC LIMIT 1"));
    q.addBindValue(sampleIdNo);
    if (!q.exec() || !q.next())
        qFatal("no billing of student %s", qPrintable(sampleIdNo));
    sampleYear = q.value(0).toString();
    sampleGrade = q.value(1).toString();
    sampleSection = q.value(2).toString();
}

BenchSchool::~BenchSchool()
{
    stop();
    alone_ = QSqlDatabase();
    database::closeConnection(connection_);
    if (!workDatabase_.isEmpty())
        server_school::onCluster(
            cluster_, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(workDatabase_));
    QDir(folder_).removeRecursively();
}

void BenchSchool::start()
{
    stop();
    startup_ = startProgram(folder_, dialogs, clock, QGuiApplication::primaryScreen());
    if (startup_.outcome != StartupOutcome::Shown)
        qFatal("the window did not open on %s", qPrintable(folder_));
    QApplication::setActiveWindow(startup_.window.get());
}

void BenchSchool::stop()
{
    startup_.window.reset();
    startup_.instanceLock.reset();
}

void settle()
{
    QCoreApplication::processEvents();
}

int runStatement(QSqlDatabase& db, const QString& sql, const QVariantList& params)
{
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    for (const QVariant& value : params)
        query.addBindValue(value);
    if (!query.exec())
        qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    int rows = 0;
    const int fields = query.record().count();
    while (query.next()) {
        for (int i = 0; i < fields; ++i)
            (void)query.value(i);
        ++rows;
    }
    return rows;
}

int runStatement(QSqlDatabase& db, const Statement& statement)
{
    return runStatement(db, statement.sql, statement.params);
}

QVariant scalarOf(QSqlDatabase& db, const QString& sql, const QVariantList& params)
{
    QSqlQuery query(db);
    query.prepare(sql);
    for (const QVariant& value : params)
        query.addBindValue(value);
    if (!query.exec() || !query.next())
        qFatal("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    return query.value(0);
}

double peakResidentMegabytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0;  // kilobytes on Linux
}
