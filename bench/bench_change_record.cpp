// What the record of changes costs the counter's writes: a payment, the creation of a billing
// and the billing of 50 students at once, each on the same school with the record's triggers
// (recorded) and without them (unrecorded), so that the two read as a ratio.
//   bench_change_record [--school=<MainData.MDB of a generated school>] [benchmark options]
// Without --school a school of 1,000 students (10 periods of 12 bills) is generated first.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "billing/billing_service.h"
#include "billing/bulk_billing.h"
#include "data/database.h"
#include "data/sql.h"
#include "platform/formats.h"
#include "school_generator.h"

namespace {

QString schoolFile;

// A copy of the school, with or without the record's triggers, and a connection to it.
class School {
public:
    explicit School(bool recorded) : path_(database::pathIn(dir_.path()))
    {
        QFile::copy(schoolFile, path_);
        QFile::setPermissions(path_, QFile::ReadOwner | QFile::WriteOwner);
        work_ = std::make_unique<database::WorkConnection>(path_);
        if (!recorded) {
            QStringList triggers;
            QSqlQuery q = sql::run(db(), QStringLiteral("SELECT name FROM sqlite_master WHERE "
                                                        "type = 'trigger' AND name LIKE "
                                                        "'ChangeRecord%'"));
            while (q.next())
                triggers << q.value(0).toString();
            q.finish();
            for (const QString& t : triggers)
                sql::run(db(), QStringLiteral("DROP TRIGGER %1").arg(t));
        }
    }
    QSqlDatabase& db() { return work_->db(); }

private:
    QTemporaryDir dir_;
    QString path_;
    std::unique_ptr<database::WorkConnection> work_;
};

QVector<QDate> twelveMonths(int year)
{
    QVector<QDate> dues;
    for (int m = 0; m < 12; ++m)
        dues << QDate(year, 6, 15).addMonths(m);
    return dues;
}

QStringList students(QSqlDatabase& db, int count)
{
    QStringList ids;
    QSqlQuery q = sql::run(db, QStringLiteral("SELECT IDNo FROM StudentRecord ORDER BY IDNo LIMIT ?"),
                           {count});
    while (q.next())
        ids << q.value(0).toString();
    return ids;
}

const char* label(bool recorded)
{
    return recorded ? "recorded" : "unrecorded";
}

// One payment of a bill of the newest period, its amount another at each round.
void BM_Payment(benchmark::State& state)
{
    const bool recorded = state.range(0) != 0;
    School school(recorded);
    const qint64 bill =
        sql::scalar(school.db(), QStringLiteral("SELECT max(rowid) FROM TableOfBill")).toLongLong();
    BillingService bills(school.db());
    const QDateTime at(QDate(2027, 1, 15), QTime(10, 0));
    qint64 cents = 100;
    for (auto _ : state)
        bills.changePayment(bill, Money::cents(cents++), at, {QStringLiteral("Cash"), {}});
    state.SetLabel(label(recorded));
}

// A billing of twelve bills for a student, each round another year period.
void BM_BillingCreation(benchmark::State& state)
{
    const bool recorded = state.range(0) != 0;
    School school(recorded);
    const QString idNo = students(school.db(), 1).first();
    BillingService bills(school.db());
    int year = 2100;
    for (auto _ : state) {
        const QString period = QStringLiteral("YEAR %1-%2").arg(year).arg(year + 1);
        bills.create({idNo, period, QStringLiteral("GRADE 1"), QStringLiteral("SECTION 1")},
                     Money::cents(150000), twelveMonths(year));
        ++year;
    }
    state.SetLabel(label(recorded));
}

// Fifty students billed at once for a year period, each round another one.
void BM_BulkBilling50(benchmark::State& state)
{
    const bool recorded = state.range(0) != 0;
    School school(recorded);
    const QStringList ids = students(school.db(), 50);
    int year = 2100;
    int billed = 0;
    for (auto _ : state) {
        billing::BillingPlan plan{QStringLiteral("YEAR %1-%2").arg(year).arg(year + 1),
                                  QStringLiteral("GRADE 1"), QStringLiteral("SECTION 1"),
                                  Money::cents(150000), twelveMonths(year)};
        billed += int(billing::billStudents(school.db(), plan, ids).billed.size());
        ++year;
    }
    if (billed != 50 * int(state.iterations()))
        state.SkipWithError("not every student was billed");
    state.SetLabel(label(recorded));
}

BENCHMARK(BM_Payment)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BillingCreation)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BulkBilling50)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (int i = 1; i < argc; ++i)
        if (qstrncmp(argv[i], "--school=", 9) == 0)
            schoolFile = QString::fromLocal8Bit(argv[i] + 9);
    QTemporaryDir generated;
    if (schoolFile.isEmpty()) {
        schoolFile = database::pathIn(generated.path());
        const QString error = generateSchool(schoolFile, SchoolSize{}, 1);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
