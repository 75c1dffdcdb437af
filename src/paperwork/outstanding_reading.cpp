#include "paperwork/reports.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <QHash>
#include <QScopeGuard>

#include "data/bulk_rows.h"
#include "data/data_error.h"
#include "data/dialect.h"
#include "data/no_case.h"
#include "data/period_accounts.h"

// Who owes on bills already due: one row per student's billing period from the accounts the
// engine keeps beside the bills, settled as of a day.
namespace paperwork {

namespace {

bool namedBefore(const StudentNames& a, const StudentNames& b)
{
    const QString* left[] = {&a.lastName, &a.firstName, &a.middleName, &a.idNo};
    const QString* right[] = {&b.lastName, &b.firstName, &b.middleName, &b.idNo};
    for (size_t i = 0; i < std::size(left); ++i)
        if (const int c = no_case::compare(*left[i], *right[i]))
            return c < 0;
    return false;
}

// The students a list may show (of one gender, or all), in name order, found by number: a
// student's place in that order is what orders a section's lines.
class StudentBook {
public:
    StudentBook(const QSqlDatabase& db, QByteArrayView gender)
    {
        // The file's index of names gives them in this order already, without a sort.
        BulkRows rows(
            db, QStringLiteral("SELECT IDNo, LastName, FirstName, MiddleName, ParentName, "
                               "ContactNo, Gender FROM StudentRecord WHERE IDNo IS NOT NULL") +
                    (Dialect::of(db).isServer()
                         ? QString()
                         : QStringLiteral(" ORDER BY LastName, FirstName, MiddleName, IDNo")));
        while (rows.next()) {
            if (!gender.isNull() && (rows.isNull(6) || !no_case::equal(rows.bytes(6), gender)))
                continue;
            StudentNames s;
            s.idNo = rows.text(0);
            s.lastName = rows.text(1);
            s.firstName = rows.text(2);
            s.middleName = rows.text(3);
            s.guardian = rows.text(4);
            s.contactNo = rows.text(5);
            students_.append(std::move(s));
        }
        if (!std::is_sorted(students_.begin(), students_.end(), namedBefore))
            std::stable_sort(students_.begin(), students_.end(), namedBefore);
        sameNumber_.assign(size_t(students_.size()), -1);
        byNumber_.reserve(qsizetype(students_.size()));
        // Backwards, so that each number's chain runs in name order.
        for (int i = int(students_.size()) - 1; i >= 0; --i) {
            int& first = byNumber_[no_case::key(students_[i].idNo.toUtf8())];
            if (first != 0)
                sameNumber_[size_t(i)] = first - 1;
            first = i + 1;
        }
    }

    int count() const { return int(students_.size()); }
    // The first student (in name order) of a number, or -1; then the next of that number.
    int first(QByteArrayView idNo) const { return byNumber_.value(no_case::key(idNo)) - 1; }
    int next(int student) const { return sameNumber_[size_t(student)]; }
    // Every student's names, by place; the book finds no student after.
    QVector<StudentNames> takeNames() { return std::exchange(students_, {}); }

private:
    QVector<StudentNames> students_;
    std::vector<int> sameNumber_;      // the next student of the same number, or -1
    QHash<QByteArray, int> byNumber_;  // one more than the first student of a number
};

// What one billing period owes as of a day. Everything paid on the period, on any bill,
// settles the fees due in due order; what the due fees exceed it by is overdue, from the
// first bill whose fees up to it exceed the payments.
struct Owed {
    qint64 cents = 0;
    QDate oldestUnpaid;
};

std::optional<Owed> owedOn(std::vector<period_accounts::ScheduledFee>& fees, qint64 paidCents,
                           const period_accounts::ScheduledFee& tomorrow)
{
    using Fee = period_accounts::ScheduledFee;
    // Due days are "yyyy-MM-dd", whose order is that of their bytes, and of their numbers where
    // both have one.
    const auto before = [](const Fee& a, const Fee& b) {
        if (a.day >= 0 && b.day >= 0)
            return a.day < b.day;
        const int c =
            std::memcmp(a.due.data(), b.due.data(), size_t(std::min(a.due.size(), b.due.size())));
        return c < 0 || (c == 0 && a.due.size() < b.due.size());
    };
    // The highest of the due fees summed in due order, as a bill not due yet sees them: a bill
    // without a due date comes before every other, one due later after every due one.
    std::optional<qint64> highest;
    const auto see = [&highest](qint64 sum) { highest = std::max(highest.value_or(sum), sum); };
    qint64 dueSum = 0;
    bool later = false;
    bool inOrder = true;  // bills are mostly billed in due order
    qsizetype due = 0;
    for (const Fee& fee : fees) {
        if (fee.due.isEmpty()) {
            see(0);
        } else if (before(fee, tomorrow)) {
            inOrder = inOrder && (due == 0 || !before(fee, fees[due - 1]));
            fees[due++] = fee;
        } else {
            later = true;
        }
    }
    fees.resize(due);
    if (!inOrder)
        std::stable_sort(fees.begin(), fees.end(), before);
    for (const Fee& fee : fees) {
        dueSum += fee.feeCents;
        see(dueSum);
    }
    if (later)
        see(dueSum);
    if (!highest || *highest - paidCents <= 0)
        return std::nullopt;
    Owed owed;
    owed.cents = *highest - paidCents;
    qint64 upTo = 0;
    for (const Fee& fee : fees) {
        upTo += fee.feeCents;
        if (upTo > paidCents) {
            if (fee.day >= 0)
                owed.oldestUnpaid = QDate(fee.day / 10000, fee.day / 100 % 100, fee.day % 100);
            break;
        }
    }
    return owed;
}

// The billing periods of a statement's rows by number, each with its place in the list's
// order: year period, grade and section without regard to case, their numbers by value.
struct PlacedPeriod {
    QString yearName, gradeName, sectionName;
    int place = 0;
};

QHash<qint64, PlacedPeriod> placedPeriods(const QSqlDatabase& db, const QString& statement,
                                          const QVariantList& values)
{
    QVector<std::pair<qint64, PlacedPeriod>> periods;
    BulkRows rows(db, statement, values);
    while (rows.next())
        periods.append({rows.integer(0), {rows.text(1), rows.text(2), rows.text(3)}});
    const auto compare = [](const PlacedPeriod& a, const PlacedPeriod& b) {
        if (const int c = no_case::compareNumbered(a.yearName, b.yearName))
            return c;
        if (const int c = no_case::compareNumbered(a.gradeName, b.gradeName))
            return c;
        return no_case::compareNumbered(a.sectionName, b.sectionName);
    };
    std::sort(periods.begin(), periods.end(),
              [&](const auto& a, const auto& b) { return compare(a.second, b.second) < 0; });
    QHash<qint64, PlacedPeriod> placed;
    placed.reserve(periods.size());
    int at = 0;
    for (qsizetype i = 0; i < periods.size(); ++i) {
        if (i > 0 && compare(periods[i - 1].second, periods[i].second) != 0)
            ++at;
        periods[i].second.place = at;
        placed.insert(periods[i].first, periods[i].second);
    }
    return placed;
}

// Rows of the accounts copied out of the engine, so that another thread can settle them while
// the next ones are read.
struct AccountBatch {
    struct Row {
        qsizetype idEnd;        // in ids
        qsizetype scheduleEnd;  // in schedules
        qint64 periodNo;
        qint64 paidCents;
    };
    // A row that owes, once settled.
    struct Owing {
        size_t row;
        qint64 cents;
        QDate oldestUnpaid;
    };

    std::vector<Row> rows;
    QByteArray ids;
    QByteArray schedules;
    std::vector<Owing> owing;
    bool damaged = false;

    void add(QByteArrayView idNo, qint64 periodNo, qint64 paidCents, QByteArrayView schedule)
    {
        ids.append(idNo);
        schedules.append(schedule);
        rows.push_back({ids.size(), schedules.size(), periodNo, paidCents});
    }

    QByteArrayView idOf(size_t row) const
    {
        const qsizetype from = row == 0 ? 0 : rows[row - 1].idEnd;
        return QByteArrayView(ids).sliced(from, rows[row].idEnd - from);
    }

    QByteArrayView scheduleOf(size_t row) const
    {
        const qsizetype from = row == 0 ? 0 : rows[row - 1].scheduleEnd;
        return QByteArrayView(schedules).sliced(from, rows[row].scheduleEnd - from);
    }

    // Finds the rows that owe as of the day before `tomorrow`; the schedules are let go.
    void settle(const period_accounts::ScheduledFee& tomorrow,
                std::vector<period_accounts::ScheduledFee>& fees)
    {
        for (size_t i = 0; i < rows.size(); ++i) {
            if (!period_accounts::readSchedule(scheduleOf(i), fees)) {
                damaged = true;
                break;
            }
            if (const std::optional<Owed> owed = owedOn(fees, rows[i].paidCents, tomorrow))
                owing.push_back({i, owed->cents, owed->oldestUnpaid});
        }
        schedules = QByteArray();
    }
};

// The batches read and not yet settled, taken by whichever thread is free first.
class SettlingQueue {
public:
    void put(AccountBatch* batch)
    {
        {
            const std::lock_guard lock(mutex_);
            waiting_.push_back(batch);
        }
        ready_.notify_one();
    }

    void close()
    {
        {
            const std::lock_guard lock(mutex_);
            closed_ = true;
        }
        ready_.notify_all();
    }

    // The next batch; null once none is waiting and, when `wait`, the reading has ended.
    AccountBatch* take(bool wait)
    {
        std::unique_lock lock(mutex_);
        if (wait)
            ready_.wait(lock, [this] { return closed_ || !waiting_.empty(); });
        if (waiting_.empty())
            return nullptr;
        AccountBatch* batch = waiting_.front();
        waiting_.pop_front();
        return batch;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<AccountBatch*> waiting_;
    bool closed_ = false;
};

}  // namespace

std::optional<Outstanding> readOutstanding(const QSqlDatabase& db, const browse::ListFilter& filter,
                                           const QDate& asOf, const Progress& progress)
{
    // One row per student's billing period from the accounts the engine keeps beside the bills,
    // and the periods' texts once; a period whose payments cover all its fees (none of them a
    // credit) cannot owe, and stays in the engine.
    const Dialect& dialect = Dialect::of(db);
    QStringList periodWhere;
    QVariantList values;
    const std::pair<QString, QString> periodFilters[] = {
        {QStringLiteral("YearName"), filter.yearName},
        {QStringLiteral("GradeName"), filter.gradeName},
        {QStringLiteral("SectionName"), filter.sectionName},
    };
    for (const auto& [column, text] : periodFilters) {
        if (text.trimmed().isEmpty())
            break;  // a list counts only when the lists above it do
        periodWhere << column + QStringLiteral(" = ?") + dialect.noCase();
        values << text.trimmed();
    }
    const QString periodFilter =
        periodWhere.isEmpty()
            ? QString()
            : QStringLiteral(" WHERE ") + periodWhere.join(QStringLiteral(" AND "));
    const QString periods =
        QStringLiteral("SELECT PeriodNo, YearName, GradeName, SectionName FROM %1%2")
            .arg(period_accounts::PeriodsTable, periodFilter);
    QString accounts =
        QStringLiteral(
            "SELECT IDNo, PeriodNo, Paid, Schedule FROM %1 WHERE (Paid < Fees OR "
            "%2(Schedule, '=-') > 0)")
            .arg(period_accounts::Table,
                 dialect.isServer() ? QStringLiteral("strpos") : QStringLiteral("instr"));
    if (!periodFilter.isEmpty())
        accounts += QStringLiteral(" AND PeriodNo IN (SELECT PeriodNo FROM %1%2)")
                        .arg(period_accounts::PeriodsTable, periodFilter);

    constexpr int AskEvery = 8192;      // periods between two questions to the progress
    constexpr size_t BatchRows = 2048;  // periods handed over at once
    if (progress && !progress(0, 0))
        return std::nullopt;
    const QDate next = asOf.addDays(1);
    const QByteArray tomorrowText = next.toString(Qt::ISODate).toLatin1();
    const period_accounts::ScheduledFee tomorrow{
        tomorrowText, 0,
        tomorrowText.size() == 10 ? next.year() * 10000 + next.month() * 100 + next.day() : -1};

    // This thread reads the accounts from the engine and then the students, while a second one
    // settles what has been read; each is about half of the work. What is left to settle then
    // is shared between the two.
    std::vector<std::unique_ptr<AccountBatch>> batches;
    SettlingQueue queue;
    std::atomic<bool> cancelled = false;
    std::thread settler([&] {
        std::vector<period_accounts::ScheduledFee> fees;
        while (AccountBatch* batch = queue.take(true))
            if (!cancelled)
                batch->settle(tomorrow, fees);
    });
    const auto settled = [&] {
        queue.close();
        if (settler.joinable())
            settler.join();
    };
    // However this is left: what a cancel or a refusal leaves in the queue is not settled.
    const auto joined = qScopeGuard([&] {
        cancelled = true;
        settled();
    });
    {
        BulkRows rows(db, accounts, values);
        auto batch = std::make_unique<AccountBatch>();
        int done = 0;
        while (rows.next()) {
            if (progress && ++done % AskEvery == 0 && !progress(done, 0)) {
                cancelled = true;
                return std::nullopt;
            }
            batch->add(rows.bytes(0), rows.integer(1), rows.integer(2), rows.bytes(3));
            if (batch->rows.size() == BatchRows) {
                batches.push_back(std::exchange(batch, std::make_unique<AccountBatch>()));
                queue.put(batches.back().get());
            }
        }
        if (!batch->rows.empty()) {
            batches.push_back(std::move(batch));
            queue.put(batches.back().get());
        }
    }
    const QByteArrayView gender = filter.gender == browse::GenderFilter::Both ? QByteArrayView()
                                  : filter.gender == browse::GenderFilter::Male
                                      ? QByteArrayView("MALE")
                                      : QByteArrayView("FEMALE");
    StudentBook students(db, gender);
    // Read after the accounts: every period an account names is there by then.
    const QHash<qint64, PlacedPeriod> placed = placedPeriods(db, periods, values);
    {
        std::vector<period_accounts::ScheduledFee> fees;
        while (AccountBatch* batch = queue.take(false))
            batch->settle(tomorrow, fees);
    }
    settled();

    // Each owing period once for every student of its number that the list shows.
    struct Owing {
        const PlacedPeriod* period;
        OutstandingLine line;
    };
    std::vector<Owing> owing;
    std::vector<int> ofStudent(size_t(students.count()), 0);
    for (const std::unique_ptr<AccountBatch>& batch : batches) {
        if (batch->damaged)
            throw DataError(QStringLiteral("The accounts of the billing periods are damaged."));
        // A student's periods mostly follow one another: the student is looked up once for
        // them.
        QByteArrayView lastIdNo;
        int student = -1;
        bool looked = false;
        for (const AccountBatch::Owing& owed : batch->owing) {
            const QByteArrayView idNo = batch->idOf(owed.row);
            if (!looked || idNo != lastIdNo) {
                student = students.first(idNo);
                lastIdNo = idNo;
                looked = true;
            }
            const auto period = placed.constFind(batch->rows[owed.row].periodNo);
            if (period == placed.cend())
                continue;
            for (int s = student; s >= 0; s = students.next(s)) {
                owing.push_back({&*period, {s, Money::cents(owed.cents), owed.oldestUnpaid}});
                ++ofStudent[size_t(s)];
            }
        }
    }
    batches.clear();

    // In the students' name order (counted out in one pass rather than sorted), then each into
    // its period's group, the groups in the periods' order.
    int places = 0;
    for (const Owing& o : owing)
        places = std::max(places, o.period->place + 1);
    std::vector<int> inPlace(size_t(places), 0);
    for (const Owing& o : owing)
        ++inPlace[size_t(o.period->place)];
    int before = 0;
    for (int& count : ofStudent)
        before += std::exchange(count, before);
    std::vector<int> order(owing.size());
    for (size_t i = 0; i < owing.size(); ++i)
        order[size_t(ofStudent[size_t(owing[i].line.student)]++)] = int(i);

    Outstanding o;
    o.asOf = asOf;
    o.groups.resize(places);
    for (int p = 0; p < places; ++p)
        o.groups[p].lines.reserve(inPlace[size_t(p)]);
    for (const int i : order) {
        const Owing& next = owing[size_t(i)];
        OutstandingGroup& group = o.groups[next.period->place];
        if (group.lines.isEmpty()) {
            group.yearName = next.period->yearName;
            group.gradeName = next.period->gradeName;
            group.sectionName = next.period->sectionName;
        }
        group.lines.append(next.line);
        group.total += next.line.overdue;
    }
    o.groups.removeIf([](const OutstandingGroup& g) { return g.lines.isEmpty(); });
    // A student who owes on several periods is one student.
    std::vector<bool> counted(size_t(students.count()), false);
    for (const OutstandingGroup& group : o.groups) {
        o.total += group.total;
        for (const OutstandingLine& line : group.lines)
            if (!counted[size_t(line.student)]) {
                counted[size_t(line.student)] = true;
                ++o.students;
            }
    }
    o.names = students.takeNames();
    return o;
}

}  // namespace paperwork
