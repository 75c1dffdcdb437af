// A backup of a generated school (time, and the copy's size as a counter) beside the engine's
// shell (`sqlite3 .backup`) and a plain `cp` of the same file, its restore, and the reminder
// log's view over 100,000 log rows: one student's rows, and the whole log.
//   bench_record_keeping --school=<MainData.MDB of a generated school>
#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "backup/backup_check.h"
#include "backup/backup_service.h"
#include "backup/compression.h"
#include "backup/online_copy.h"
#include "backup/restore.h"
#include "data/database.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "platform/formats.h"
#include "sms/reminder_log.h"

namespace {

QString schoolFile;

// Each round makes a backup of a private copy of the school file, so the given file itself is
// never written; the keeping rule is set once before the rounds and the backup time moves forward
// by one second each round.
void BM_BackupOfSchool(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = database::pathIn(dir.path());
    QFile::copy(schoolFile, path);
    backup::BackupSettings settings = backup::BackupSettings::load(dir.path());
    settings.keeping = backup::Keeping{2, 0, 0, 0};
    QDateTime at(QDate(2027, 1, 15), QTime(10, 0));
    qint64 size = 0;
    for (auto _ : state) {
        const backup::Outcome made = backup::makeBackup(path, settings, at);
        if (!made.error.isEmpty())
            state.SkipWithError(made.error.toLocal8Bit().constData());
        // Only the last round's copy size survives the loop. The counters use decimal megabytes,
        // so 52,000,000 bytes shows as 52.0, and the live file's size is reported next to it for
        // comparison.
        size = made.size;
        at = at.addSecs(1);
    }
    state.counters["copy_MB"] = double(size) / 1e6;
    state.counters["file_MB"] = double(QFileInfo(path).size()) / 1e6;
}

// The same file restored: the backup's copy checked once, the file in use kept aside, the swap.
void BM_RestoreOfSchool(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = database::pathIn(dir.path());
    QFile::copy(schoolFile, path);
    // One backup, made at 9:00 (an hour before the first restore time), is restored by every
    // round, so each round restores the same copy.
    const backup::Outcome made = backup::makeBackup(path, backup::BackupSettings::load(dir.path()),
                                                    QDateTime(QDate(2027, 1, 15), QTime(9, 0)));
    if (!made.error.isEmpty())
        state.SkipWithError(made.error.toLocal8Bit().constData());
    QDateTime at(QDate(2027, 1, 15), QTime(10, 0));
    for (auto _ : state) {
        // The restore puts the backup in place at path and leaves the file that was in use at
        // asidePath.
        const backup::RestoreOutcome restored = backup::restoreBackup(path, made.path, at);
        if (!restored.error.isEmpty())
            state.SkipWithError(restored.error.toLocal8Bit().constData());
        // Removing the set-aside file and moving the clock are not timed. Without the removal, a
        // set-aside file would be left behind after every round.
        state.PauseTiming();
        QFile::remove(restored.asidePath);
        at = at.addSecs(1);
        state.ResumeTiming();
    }
}

// Where a backup's time goes: its three parts one by one (the copy and the check run one after
// the other here; in a backup the check runs beside the compression).
void BM_PartOnlineCopy(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString made = dir.filePath(QStringLiteral("copy.MDB"));
    // Every round writes to the same name, and the removal after the round is not timed, so each
    // copy starts with no file at the target.
    for (auto _ : state) {
        const QString error = backup::copyDatabase(schoolFile, made);
        if (!error.isEmpty())
            state.SkipWithError(error.toLocal8Bit().constData());
        state.PauseTiming();
        QFile::remove(made);
        state.ResumeTiming();
    }
}

// A copy of the school in its own temporary folder, made in the constructor and therefore outside
// any timed loop.
struct WholeCopy {
    QTemporaryDir dir;
    QString path;
    WholeCopy() : path(dir.filePath(QStringLiteral("copy.MDB")))
    {
        backup::copyDatabase(schoolFile, path);
    }
};

void BM_PartQuickCheck(benchmark::State& state)
{
    // The static is built on the first call only and kept for later calls, so the copy is made
    // once. Each part benchmark has its own static, and so its own copy.
    static WholeCopy copy;
    for (auto _ : state) {
        const QString problem = backup::checkDatabase(copy.path);
        if (!problem.isEmpty())
            state.SkipWithError(problem.toLocal8Bit().constData());
    }
}

void BM_PartCompress(benchmark::State& state)
{
    static WholeCopy copy;
    // Each round writes over the same compressed file, and only the last round's size is reported.
    const QString made = copy.dir.filePath(QStringLiteral("copy.MDB.zst"));
    qint64 size = 0;
    for (auto _ : state) {
        const QString error = backup::compressFile(copy.path, made, backup::Description{});
        if (!error.isEmpty())
            state.SkipWithError(error.toLocal8Bit().constData());
        size = QFileInfo(made).size();
    }
    state.counters["zst_MB"] = double(size) / 1e6;
}

void BM_PartDecompress(benchmark::State& state)
{
    static WholeCopy copy;
    const QString packed = copy.dir.filePath(QStringLiteral("copy.MDB.zst"));
    // The file is packed once, before the rounds. Each round then unpacks it into again.MDB, which
    // is removed outside the timed part.
    backup::compressFile(copy.path, packed, backup::Description{});
    const QString made = copy.dir.filePath(QStringLiteral("again.MDB"));
    for (auto _ : state) {
        const QString error = backup::decompressFile(packed, made);
        if (!error.isEmpty())
            state.SkipWithError(error.toLocal8Bit().constData());
        state.PauseTiming();
        QFile::remove(made);
        state.ResumeTiming();
    }
}

// What the engine's own shell and a plain file copy take on the same file, for comparison.
void runTool(benchmark::State& state, const QString& program, const QStringList& arguments,
             const QString& made)
{
    // A new process is started each round, so the time includes starting the tool.
    // waitForFinished(-1) waits with no time limit, and a failed start or a non-zero exit marks
    // the benchmark with an error.
    for (auto _ : state) {
        QProcess tool;
        tool.start(program, arguments);
        if (!tool.waitForFinished(-1) || tool.exitCode() != 0)
            state.SkipWithError((program + QStringLiteral(" failed; installed?")).toLocal8Bit());
        state.PauseTiming();
        QFile::remove(made);
        state.ResumeTiming();
    }
}

void BM_SqliteShellBackup(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString made = dir.filePath(QStringLiteral("copy.MDB"));
    // The shell gets the file and one dot-command as its two arguments, runs the command and then
    // exits.
    runTool(state, QStringLiteral("sqlite3"),
            {schoolFile, QStringLiteral(".backup '%1'").arg(made)}, made);
}

void BM_PlainCopy(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString made = dir.filePath(QStringLiteral("copy.MDB"));
    runTool(state, QStringLiteral("cp"), {schoolFile, made}, made);
}

// Builds a new main database and fills its reminder log with 100,000 entries inside one
// transaction, committed once at the end. viewRows holds this as a static, so all three log views
// share it.
struct LogFile {
    QTemporaryDir dir;
    QString path;
    LogFile()
    {
        path = database::pathIn(dir.path());
        database::CreateMainDatabase(path);
        database::WorkConnection work(path);
        sms::ReminderLog log(work.db());
        Transaction fill(work.db());
        // 1,000 students, 100 reminders each, one a day or so over three years.
        for (int i = 0; i < 100000; ++i) {
            sms::LogEntry e;
            // The ID numbers cycle through 1 to 1,000. For example, i = 0 gives student 1, i = 999
            // gives student 1,000, and i = 1,000 gives student 1 again, so each student ends up
            // with 100 entries.
            e.idNo = formats::studentNumber(1 + i % 1000);
            // Entries are 900 seconds apart, so one student's entries are 1,000 × 900 s, about
            // 10.4 days, apart. The whole log covers about 1,042 days from 2024-01-01.
            e.loggedAt = QDateTime(QDate(2024, 1, 1), QTime(9, 0)).addSecs(qint64(i) * 900);
            // The contact number is i zero-padded to seven digits after 0917, for example i = 42
            // gives 09170000042. Since i stays below 100,000, the modulo never wraps.
            e.contactNo = QStringLiteral("0917%1").arg(i % 10000000, 7, 10, QLatin1Char('0'));
            e.yearName = QStringLiteral("YEAR 2024-2025");
            e.gradeName = QStringLiteral("GRADE 1");
            e.sectionName = QStringLiteral("SECTION 1");
            e.dueDate = e.loggedAt.date();
            e.message = QStringLiteral(
                            "Hi! Mr./Ms. PARENT %1. Please be reminded that your monthly "
                            "Scholastic Fee P1,500.00 is due on %2.")
                            .arg(i)
                            .arg(formats::mdy(e.dueDate));
            // Entries with i % 5 == 0 are marked unsent with the refusal reply, which is 20,000 of
            // the 100,000.
            e.reply = i % 5 ? QStringLiteral("Message sent.") : QStringLiteral("Invalid Number.");
            e.sent = i % 5 != 0;
            e.sender = sms::AutomaticSenderName;
            log.record(e);
        }
        fill.commit();
    }
};

void viewRows(benchmark::State& state, const sms::LogFilter& filter)
{
    static LogFile file;
    // The connection is opened once per benchmark, outside the timed loop. A new ReminderLog is
    // made on it each round.
    database::WorkConnection work(file.path);
    size_t rows = 0;
    for (auto _ : state) {
        const QVector<sms::LogEntry> found = sms::ReminderLog(work.db()).rows(filter);
        rows = size_t(found.size());
        benchmark::DoNotOptimize(found.data());
    }
    // Shows how many rows the last round's filter returned, so the three views can be compared by
    // size.
    state.counters["rows"] = double(rows);
}

void BM_LogViewOneStudent(benchmark::State& state)
{
    sms::LogFilter filter;
    filter.scope.idNo = QStringLiteral("000500");
    // The dates run from the log's first day to past its last one, around late 2026, so only the
    // student scope narrows the rows.
    filter.from = QDate(2024, 1, 1);
    filter.to = QDate(2027, 12, 31);
    viewRows(state, filter);
}

void BM_LogViewOneStudentWithText(benchmark::State& state)
{
    sms::LogFilter filter;
    filter.scope.idNo = QStringLiteral("000500");
    filter.text = QStringLiteral("parent 4");
    viewRows(state, filter);
}

void BM_LogViewWholeLog(benchmark::State& state)
{
    viewRows(state, sms::LogFilter{});
}

}  // namespace

// The backup, copy and restore benchmarks run exactly three rounds each. The log views have no
// fixed count, so the framework chooses how many rounds they run.
BENCHMARK(BM_BackupOfSchool)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SqliteShellBackup)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RestoreOfSchool)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PartOnlineCopy)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PartQuickCheck)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PartCompress)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PartDecompress)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LogViewOneStudent)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogViewOneStudentWithText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LogViewWholeLog)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (int i = 1; i < argc; ++i)
        if (qstrncmp(argv[i], "--school=", 9) == 0)
            schoolFile = QString::fromLocal8Bit(argv[i] + 9);
    // Without --school the program stops with exit code 2, before the benchmark options are read.
    if (schoolFile.isEmpty()) {
        std::fputs("bench_record_keeping --school=<MainData.MDB of a generated school>\n", stderr);
        return 2;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
