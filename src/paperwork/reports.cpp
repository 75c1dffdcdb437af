#include "paperwork/reports.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>

#include <QHash>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "billing/billing_query.h"
#include "data/data_error.h"
#include "data/dialect.h"
#include "data/period_accounts.h"
#include "data/sql.h"
#include "platform/csv.h"
#include "platform/formats.h"

namespace paperwork {

namespace {

// Names of students by number, each read once.
class NameBook {
public:
    explicit NameBook(const QSqlDatabase& db) : query_(db)
    {
        if (!query_.prepare(QStringLiteral(
                "SELECT LastName, FirstName, MiddleName, ParentName, ContactNo FROM StudentRecord "
                "WHERE IDNo = ? LIMIT 1")))
            throw DataError::from(query_.lastError());
    }

    StudentNames of(const QString& idNo)
    {
        const auto found = known_.constFind(idNo);
        if (found != known_.cend())
            return *found;
        StudentNames names;
        names.idNo = idNo;
        query_.bindValue(0, idNo);
        if (!query_.exec())
            throw DataError::from(query_.lastError());
        if (query_.next()) {
            names.lastName = query_.value(0).toString();
            names.firstName = query_.value(1).toString();
            names.middleName = query_.value(2).toString();
            names.guardian = query_.value(3).toString();
            names.contactNo = query_.value(4).toString();
        }
        query_.finish();
        known_.insert(idNo, names);
        return names;
    }

private:
    QSqlQuery query_;
    QHash<QString, StudentNames> known_;
};

QDateTime startOf(const QDate& day)
{
    return QDateTime(day, QTime(0, 0));
}

}  // namespace

QString StudentNames::fullName() const
{
    QString first = (firstName + QLatin1Char(' ') + middleName).trimmed();
    if (lastName.isEmpty())
        return first;
    return first.isEmpty() ? lastName : lastName + QStringLiteral(", ") + first;
}

Receipt readReceipt(const QSqlDatabase& db, qint64 receiptNo)
{
    const std::optional<JournalEntry> entry = PaymentJournal(db).receipt(receiptNo);
    if (!entry)
        throw DataError(QStringLiteral("There is no receipt number %1.").arg(receiptNo));
    return {*entry, NameBook(db).of(entry->idNo)};
}

Collections readCollections(const QSqlDatabase& db, const QDate& day)
{
    Collections c;
    c.day = day;
    NameBook names(db);
    for (const JournalEntry& e :
         PaymentJournal(db).receiptsBetween(startOf(day), startOf(day.addDays(1)))) {
        c.receipts.append({e, names.of(e.idNo)});
        c.total += e.received;
    }
    return c;
}

namespace {

// The bills of one billing as the billing grid reads them, in its order, by its statement.
QSqlQuery billsOf(const QSqlDatabase& db, const QString& idNo, const QString& year,
                  const QString& grade, const QString& section)
{
    const ::Statement bills = billing::billingGridStatement(idNo, year, grade, section);
    return sql::run(db, bills.sql, bills.params);
}

}  // namespace

Statement readStatement(const QSqlDatabase& db, const QString& idNo, const QString& year,
                        const QString& grade, const QString& section, const QDate& asOf)
{
    Statement s;
    s.student = NameBook(db).of(idNo);
    s.yearName = year;
    s.gradeName = grade;
    s.sectionName = section;
    s.asOf = asOf;
    Money dueFees;
    {
        QSqlQuery q = billsOf(db, idNo, year, grade, section);
        while (q.next()) {
            StatementBill b;
            b.due = formats::fromStorage(q.value(QStringLiteral("Months"))).value_or(QDateTime());
            b.fee = Money::fromStored(q.value(QStringLiteral("AmountFee")));
            b.previousBalance = Money::fromStored(q.value(QStringLiteral("BalanceBill")));
            b.currentBill = Money::fromStored(q.value(QStringLiteral("CurrentBill")));
            b.paid = Money::fromStored(q.value(QStringLiteral("PaidAmount")));
            b.balance = b.currentBill - b.paid;
            s.bills.append(b);
            s.totalFees += b.fee;
            s.totalPaid += b.paid;
            if (b.due.date() <= asOf)
                dueFees += b.fee;
        }
    }
    s.balance = s.totalFees - s.totalPaid;
    s.amountDue = dueFees - s.totalPaid;
    s.payments = PaymentJournal(db).receiptsOfPeriod(idNo, year, grade, section);
    return s;
}

namespace {

// Text as the bills' and students' columns compare it: the engine's case-blind collation folds
// only the ASCII letters, and folds them to lower case (so that '_' sorts before 'a'); a null
// sorts before any text and equals only a null.
char16_t folded(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

int compareNoCase(const QString& a, const QString& b)
{
    if (a.isNull() || b.isNull())
        return int(b.isNull()) - int(a.isNull());
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t x = folded(a[i].unicode());
        const char16_t y = folded(b[i].unicode());
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

QString columnText(const QVariant& value)
{
    if (value.isNull())
        return {};
    QString text = value.toString();
    return text.isNull() ? QStringLiteral("") : text;
}

QString foldedKey(const QString& text)
{
    // Student numbers are mostly digits: those are shared, not copied.
    const auto upper = std::find_if(text.cbegin(), text.cend(),
                                    [](QChar c) { return c.unicode() != folded(c.unicode()); });
    if (upper == text.cend())
        return text;
    QString key = text;
    for (QChar& c : key)
        c = QChar(folded(c.unicode()));
    return key;
}

struct Listed {
    StudentNames names;
    QString gender;
    int rank = 0;  // place in name order among every student
};

bool namedBefore(const StudentNames& a, const StudentNames& b)
{
    const QString* left[] = {&a.lastName, &a.firstName, &a.middleName, &a.idNo};
    const QString* right[] = {&b.lastName, &b.firstName, &b.middleName, &b.idNo};
    for (size_t i = 0; i < std::size(left); ++i)
        if (const int c = compareNoCase(*left[i], *right[i]))
            return c < 0;
    return false;
}

// Every student by number (case-blind, as the bills meet them), ranked in name order once, so
// that the list sorts its lines by two numbers; a number kept twice is listed as often as it is
// kept.
QHash<QString, QVector<Listed>> studentsByNumber(const QSqlDatabase& db)
{
    QVector<Listed> all;
    // The file's index of names gives them in this order already, without a sort.
    QSqlQuery q = sql::run(
        db, QStringLiteral("SELECT IDNo, LastName, FirstName, MiddleName, ParentName, ContactNo, "
                           "Gender FROM StudentRecord WHERE IDNo IS NOT NULL") +
                (Dialect::of(db).isServer()
                     ? QString()
                     : QStringLiteral(" ORDER BY LastName, FirstName, MiddleName, IDNo")));
    while (q.next()) {
        Listed s;
        s.names.idNo = q.value(0).toString();
        s.names.lastName = columnText(q.value(1));
        s.names.firstName = columnText(q.value(2));
        s.names.middleName = columnText(q.value(3));
        s.names.guardian = q.value(4).toString();
        s.names.contactNo = q.value(5).toString();
        s.gender = columnText(q.value(6));
        all.append(s);
    }
    const auto before = [](const Listed& a, const Listed& b) {
        return namedBefore(a.names, b.names);
    };
    if (!std::is_sorted(all.begin(), all.end(), before))
        std::stable_sort(all.begin(), all.end(), before);
    QHash<QString, QVector<Listed>> students;
    students.reserve(all.size());
    for (qsizetype i = 0; i < all.size(); ++i) {
        all[i].rank = int(i);
        students[foldedKey(all[i].names.idNo)].append(all[i]);
    }
    return students;
}

// What one billing period owes as of a day. Everything paid on the period, on any bill,
// settles the fees due in due order; what the due fees exceed it by is overdue, from the
// first bill whose fees up to it exceed the payments.
struct Owed {
    qint64 cents = 0;
    QDate oldestUnpaid;
};

// The day of a schedule's "yyyy-MM-dd", or an invalid day for any other text.
QDate dayOf(QByteArrayView text)
{
    const auto number = [text](int from, int count) {
        int value = 0;
        for (int i = from; i < from + count; ++i) {
            const char c = text[i];
            if (c < '0' || c > '9')
                return -1;
            value = value * 10 + (c - '0');
        }
        return value;
    };
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return QDate();
    return QDate(number(0, 4), number(5, 2), number(8, 2));
}

std::optional<Owed> owedOn(QVector<period_accounts::ScheduledFee>& fees, qint64 paidCents,
                           QByteArrayView tomorrow)
{
    using Fee = period_accounts::ScheduledFee;
    // Due days are "yyyy-MM-dd", whose order is that of their bytes.
    const auto before = [](QByteArrayView a, QByteArrayView b) {
        const int c = std::memcmp(a.data(), b.data(), size_t(std::min(a.size(), b.size())));
        return c < 0 || (c == 0 && a.size() < b.size());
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
        } else if (before(fee.due, tomorrow)) {
            inOrder = inOrder && (due == 0 || !before(fee.due, fees[due - 1].due));
            fees[due++] = fee;
        } else {
            later = true;
        }
    }
    fees.resize(due);
    if (!inOrder)
        std::stable_sort(fees.begin(), fees.end(),
                         [&before](const Fee& a, const Fee& b) { return before(a.due, b.due); });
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
            owed.oldestUnpaid = dayOf(fee.due);
            break;
        }
    }
    return owed;
}

// The billing periods of a statement's rows by number, each with its place in the list's
// order: year period, grade and section without regard to case.
struct PlacedPeriod {
    QString yearName, gradeName, sectionName;
    int place = 0;
};

QHash<qint64, PlacedPeriod> placedPeriods(const QSqlDatabase& db, const QString& statement,
                                          const QVariantList& values)
{
    QVector<std::pair<qint64, PlacedPeriod>> periods;
    QSqlQuery q = sql::run(db, statement, values);
    while (q.next())
        periods.append({q.value(0).toLongLong(),
                        {columnText(q.value(1)), columnText(q.value(2)), columnText(q.value(3))}});
    const auto compare = [](const PlacedPeriod& a, const PlacedPeriod& b) {
        if (const int c = compareNoCase(a.yearName, b.yearName))
            return c;
        if (const int c = compareNoCase(a.gradeName, b.gradeName))
            return c;
        return compareNoCase(a.sectionName, b.sectionName);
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

// An account's row as read, settled apart from the reading.
struct RawAccount {
    QString idNo;
    qint64 periodNo = 0;
    qint64 paidCents = 0;
    QByteArray schedule;
};

// Batches of rows from the reading thread to the settling one; take() gives nothing once the
// reader has closed and every batch is taken.
class BatchHandover {
public:
    void put(std::vector<RawAccount> batch)
    {
        {
            const std::lock_guard lock(mutex_);
            batches_.push_back(std::move(batch));
        }
        ready_.notify_one();
    }

    void close()
    {
        {
            const std::lock_guard lock(mutex_);
            closed_ = true;
        }
        ready_.notify_one();
    }

    std::optional<std::vector<RawAccount>> take()
    {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return closed_ || !batches_.empty(); });
        if (batches_.empty())
            return std::nullopt;
        std::vector<RawAccount> batch = std::move(batches_.front());
        batches_.pop_front();
        return batch;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::vector<RawAccount>> batches_;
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
            "SELECT IDNo, PeriodNo, Paid, %3 FROM %1 WHERE (Paid < Fees OR "
            "%2(Schedule, '=-') > 0)")
            .arg(period_accounts::Table,
                 dialect.isServer() ? QStringLiteral("strpos") : QStringLiteral("instr"),
                 period_accounts::scheduleColumn(dialect));
    if (!periodFilter.isEmpty())
        accounts += QStringLiteral(" AND PeriodNo IN (SELECT PeriodNo FROM %1%2)")
                        .arg(period_accounts::PeriodsTable, periodFilter);

    constexpr int AskEvery = 8192;  // periods between two questions to the progress
    if (progress && !progress(0, 0))
        return std::nullopt;
    const QHash<QString, QVector<Listed>> students = studentsByNumber(db);
    const QString gender = filter.gender == browse::GenderFilter::Both   ? QString()
                           : filter.gender == browse::GenderFilter::Male ? QStringLiteral("MALE")
                                                                         : QStringLiteral("FEMALE");
    const QByteArray tomorrow = asOf.addDays(1).toString(Qt::ISODate).toLatin1();
    struct Owing {
        qint64 periodNo;
        int studentRank;
        OutstandingLine line;
    };
    // The rows are settled on a second thread while this one reads the next ones from the
    // engine: each is about half of the work.
    std::vector<Owing> owing;
    bool damaged = false;
    {
        QSqlQuery rows = sql::run(db, accounts, values);
        BatchHandover handover;
        std::thread settler([&] {
            QString lastIdNo;
            auto found = students.cend();
            QVector<period_accounts::ScheduledFee> fees;
            while (std::optional<std::vector<RawAccount>> batch = handover.take()) {
                for (const RawAccount& account : *batch) {
                    if (damaged)
                        break;  // the rest is only taken, so that the reader never waits
                    // A student's periods mostly follow one another: the student is looked
                    // up once for them.
                    if (account.idNo != lastIdNo || lastIdNo.isNull()) {
                        found = students.constFind(foldedKey(account.idNo));
                        lastIdNo = account.idNo;
                    }
                    if (found == students.cend())
                        continue;
                    damaged = !period_accounts::readSchedule(account.schedule, fees);
                    const std::optional<Owed> owed =
                        damaged ? std::nullopt : owedOn(fees, account.paidCents, tomorrow);
                    if (!owed)
                        continue;
                    for (const Listed& s : *found) {
                        if (!gender.isNull() && compareNoCase(s.gender, gender) != 0)
                            continue;
                        Owing o{account.periodNo, s.rank, {}};
                        o.line.student = s.names;
                        o.line.student.idNo = account.idNo;
                        o.line.overdue = Money::cents(owed->cents);
                        o.line.oldestUnpaid = owed->oldestUnpaid;
                        owing.push_back(std::move(o));
                    }
                }
            }
        });
        // Handed over and waited for however this block is left.
        const auto joined = qScopeGuard([&] {
            handover.close();
            settler.join();
        });
        constexpr size_t BatchRows = 2048;
        std::vector<RawAccount> batch;
        batch.reserve(BatchRows);
        int done = 0;
        while (rows.next()) {
            if (progress && ++done % AskEvery == 0 && !progress(done, 0))
                return std::nullopt;
            batch.push_back({rows.value(0).toString(), rows.value(1).toLongLong(),
                             rows.value(2).toLongLong(),
                             period_accounts::scheduleOf(rows.value(3))});
            if (batch.size() == BatchRows) {
                handover.put(std::move(batch));
                batch = {};
                batch.reserve(BatchRows);
            }
        }
        if (!batch.empty())
            handover.put(std::move(batch));
    }
    if (damaged)
        throw DataError(QStringLiteral("The accounts of the billing periods are damaged."));

    // Read after the accounts: every period an account names is there by then.
    const QHash<qint64, PlacedPeriod> placed = placedPeriods(db, periods, values);
    struct Place {
        int period, student, read;
        bool operator<(const Place& other) const
        {
            return std::tie(period, student, read) <
                   std::tie(other.period, other.student, other.read);
        }
    };
    std::vector<Place> order;
    order.reserve(owing.size());
    for (size_t i = 0; i < owing.size(); ++i) {
        const auto period = placed.constFind(owing[i].periodNo);
        if (period != placed.cend())
            order.push_back({period->place, owing[i].studentRank, int(i)});
    }
    // Equal places (a student number kept twice, with the same names) stay in the order read.
    std::sort(order.begin(), order.end());

    Outstanding o;
    o.asOf = asOf;
    for (size_t i = 0; i < order.size(); ++i) {
        Owing& next = owing[order[i].read];
        OutstandingLine& line = next.line;
        const PlacedPeriod& period = *placed.constFind(next.periodNo);
        line.yearName = period.yearName;
        line.gradeName = period.gradeName;
        line.sectionName = period.sectionName;
        if (i == 0 || order[i - 1].period != order[i].period)
            o.groups.append({line.yearName, line.gradeName, line.sectionName, {}, {}});
        OutstandingGroup& group = o.groups.last();
        group.total += line.overdue;
        o.total += line.overdue;
        ++o.students;
        group.lines.append(std::move(line));
    }
    return o;
}

QByteArray collectionsCsv(const Collections& c)
{
    QList<QStringList> rows;
    for (const Receipt& r : c.receipts) {
        const JournalEntry& e = r.entry;
        rows << QStringList{QString::number(e.receiptNo),
                            csv::dateTime(e.receivedAt),
                            e.idNo,
                            r.student.fullName(),
                            e.yearName,
                            e.gradeName,
                            e.sectionName,
                            csv::date(e.dueDate.date()),
                            csv::amount(e.paidBefore),
                            csv::amount(e.paidAfter),
                            csv::amount(e.received),
                            e.isCorrection() ? QStringLiteral("correction") : QString()};
    }
    return csv::document(
        {QStringLiteral("Receipt"), QStringLiteral("Received"), QStringLiteral("Student No."),
         QStringLiteral("Student"), QStringLiteral("Year Period"), QStringLiteral("Grade"),
         QStringLiteral("Section"), QStringLiteral("Bill Due"), QStringLiteral("Paid Before"),
         QStringLiteral("Paid After"), QStringLiteral("Amount"), QStringLiteral("Note")},
        rows);
}

QByteArray outstandingCsv(const Outstanding& o)
{
    QList<QStringList> rows;
    for (const OutstandingGroup& g : o.groups)
        for (const OutstandingLine& l : g.lines)
            rows << QStringList{l.yearName,
                                l.gradeName,
                                l.sectionName,
                                l.student.idNo,
                                l.student.fullName(),
                                l.student.guardian,
                                l.student.contactNo,
                                csv::amount(l.overdue),
                                csv::date(l.oldestUnpaid)};
    return csv::document(
        {QStringLiteral("Year Period"), QStringLiteral("Grade"), QStringLiteral("Section"),
         QStringLiteral("Student No."), QStringLiteral("Student"), QStringLiteral("Guardian"),
         QStringLiteral("Cell No."), QStringLiteral("Amount Overdue"),
         QStringLiteral("Oldest Unpaid Month")},
        rows);
}

}  // namespace paperwork

namespace paperwork {

QByteArray recordListCsv(const QSqlDatabase& db, const browse::ListFilter& filter)
{
    const bool billing = filter.view == browse::ListView::Billing;
    QStringList fields = {QStringLiteral("IDNo"),       QStringLiteral("LastName"),
                          QStringLiteral("FirstName"),  QStringLiteral("MiddleName"),
                          QStringLiteral("ParentName"), QStringLiteral("ContactNo"),
                          QStringLiteral("Gender")};
    QStringList header = {QStringLiteral("Student No."), QStringLiteral("Last Name"),
                          QStringLiteral("First Name"),  QStringLiteral("Middle Name"),
                          QStringLiteral("Guardian"),    QStringLiteral("Cell No."),
                          QStringLiteral("Gender")};
    if (billing) {
        fields << QStringLiteral("YearName") << QStringLiteral("GradeName")
               << QStringLiteral("SectionName");
        header << QStringLiteral("Year Period") << QStringLiteral("Grade")
               << QStringLiteral("Section");
    }
    const ::Statement statement = browse::recordListStatement(filter, Dialect::of(db));
    QSqlQuery q = sql::run(db, statement.sql, statement.params);
    QList<int> columns;
    for (const QString& f : fields)
        columns << q.record().indexOf(f);
    QList<QStringList> rows;
    while (q.next()) {
        QStringList row;
        for (int c : columns)
            row << (c >= 0 ? q.value(c).toString() : QString());
        rows << row;
    }
    return csv::document(header, rows);
}

QByteArray billsCsv(const QSqlDatabase& db, const QString& idNo, const QString& year,
                    const QString& grade, const QString& section)
{
    QSqlQuery q = billsOf(db, idNo, year, grade, section);
    QList<QStringList> rows;
    while (q.next()) {
        const auto field = [&q](const char* name) { return q.value(QLatin1String(name)); };
        const auto due = formats::fromStorage(field("Months"));
        const auto reminder = formats::fromStorage(field("SMSDate"));
        rows << QStringList{due ? csv::date(due->date()) : QString(),
                            csv::amount(Money::fromStored(field("AmountFee"))),
                            csv::amount(Money::fromStored(field("BalanceBill"))),
                            csv::amount(Money::fromStored(field("CurrentBill"))),
                            csv::amount(Money::fromStored(field("PaidAmount"))),
                            reminder ? csv::dateTime(*reminder) : QString(),
                            QString::number(field("SMSCount").toInt())};
    }
    return csv::document(
        {QStringLiteral("Due Date"), QStringLiteral("Fee"), QStringLiteral("Previous Balance"),
         QStringLiteral("Amount Due"), QStringLiteral("Payment Received"),
         QStringLiteral("SMS Schedule"), QStringLiteral("SMS Sent")},
        rows);
}

bool completePeriod(const QSqlDatabase& db, ListRow& row)
{
    if (!row.YearName.isEmpty())
        return true;
    QSqlQuery q =
        sql::run(db,
                 QStringLiteral("SELECT YearName, GradeName, SectionName FROM TableOfBill "
                                "WHERE IDNo = ? ORDER BY Months DESC, SMSDate DESC, %1 "
                                "DESC LIMIT 1")
                     .arg(Dialect::of(db).rowId()),
                 {row.IDNo});
    if (!q.next())
        return false;
    row.YearName = q.value(0).toString();
    row.GradeName = q.value(1).toString();
    row.SectionName = q.value(2).toString();
    return true;
}

}  // namespace paperwork
