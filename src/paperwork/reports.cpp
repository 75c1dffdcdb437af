#include "paperwork/reports.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>

#include <QHash>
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
    QSqlQuery q = sql::run(db, QStringLiteral("SELECT IDNo, LastName, FirstName, MiddleName, "
                                              "ParentName, ContactNo, Gender FROM StudentRecord "
                                              "WHERE IDNo IS NOT NULL"));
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
    std::stable_sort(all.begin(), all.end(), [](const Listed& a, const Listed& b) {
        return namedBefore(a.names, b.names);
    });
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

std::optional<Owed> owedOn(QVector<period_accounts::ScheduledFee>& fees, qint64 paidCents,
                           QStringView tomorrow)
{
    using Fee = period_accounts::ScheduledFee;
    // The highest of the due fees summed in due order, as a bill not due yet sees them: a bill
    // without a due date comes before every other, one due later after every due one.
    std::optional<qint64> highest;
    const auto see = [&highest](qint64 sum) { highest = std::max(highest.value_or(sum), sum); };
    qint64 dueSum = 0;
    bool later = false;
    qsizetype due = 0;
    for (const Fee& fee : fees) {
        if (fee.due.isEmpty())
            see(0);
        else if (fee.due < tomorrow)
            fees[due++] = fee;
        else
            later = true;
    }
    fees.resize(due);
    std::stable_sort(fees.begin(), fees.end(),
                     [](const Fee& a, const Fee& b) { return a.due < b.due; });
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
            owed.oldestUnpaid = QDate::fromString(fee.due, Qt::ISODate);
            break;
        }
    }
    return owed;
}

// The place of each billing period's texts in the list's order, equal texts (without regard
// to case) at the same place.
class PeriodRanks {
public:
    int of(const OutstandingLine& line)
    {
        const QString key =
            line.yearName + QChar(0x1f) + line.gradeName + QChar(0x1f) + line.sectionName;
        const auto found = index_.constFind(key);
        if (found != index_.cend())
            return *found;
        const int i = int(periods_.size());
        index_.insert(key, i);
        periods_.append(&line);
        return i;
    }

    // Turns the indexes given by of() into places in order.
    QVector<int> places() const
    {
        QVector<int> order(periods_.size());
        std::iota(order.begin(), order.end(), 0);
        const auto compare = [this](int a, int b) {
            const OutstandingLine& x = *periods_[a];
            const OutstandingLine& y = *periods_[b];
            if (const int c = compareNoCase(x.yearName, y.yearName))
                return c;
            if (const int c = compareNoCase(x.gradeName, y.gradeName))
                return c;
            return compareNoCase(x.sectionName, y.sectionName);
        };
        std::sort(order.begin(), order.end(), [&](int a, int b) { return compare(a, b) < 0; });
        QVector<int> place(periods_.size());
        int at = 0;
        for (qsizetype i = 0; i < order.size(); ++i) {
            if (i > 0 && compare(order[i - 1], order[i]) != 0)
                ++at;
            place[order[i]] = at;
        }
        return place;
    }

private:
    QHash<QString, int> index_;
    QVector<const OutstandingLine*> periods_;  // the lines stay put while ranks are taken
};

}  // namespace

std::optional<Outstanding> readOutstanding(const QSqlDatabase& db, const browse::ListFilter& filter,
                                           const QDate& asOf, const Progress& progress)
{
    // One row per billing period from the accounts the engine keeps beside the bills; a period
    // whose payments cover all its fees (none of them a credit) cannot owe, and stays there.
    const Dialect& dialect = Dialect::of(db);
    const QString find = dialect.isServer() ? QStringLiteral("strpos") : QStringLiteral("instr");
    QStringList where{QStringLiteral("(Paid < Fees OR %1(Schedule, '=-') > 0)").arg(find)};
    QVariantList values;
    const std::pair<QString, QString> periodFilters[] = {
        {QStringLiteral("YearName"), filter.yearName},
        {QStringLiteral("GradeName"), filter.gradeName},
        {QStringLiteral("SectionName"), filter.sectionName},
    };
    for (const auto& [column, text] : periodFilters) {
        if (text.trimmed().isEmpty())
            break;  // a list counts only when the lists above it do
        where << column + QStringLiteral(" = ?") + dialect.noCase();
        values << text.trimmed();
    }
    const QString statement =
        QStringLiteral(
            "SELECT IDNo, YearName, GradeName, SectionName, Paid, Schedule FROM %1 "
            "WHERE %2")
            .arg(period_accounts::Table, where.join(QStringLiteral(" AND ")));

    constexpr int AskEvery = 8192;  // periods between two questions to the progress
    if (progress && !progress(0, 0))
        return std::nullopt;
    const QHash<QString, QVector<Listed>> students = studentsByNumber(db);
    const QString gender = filter.gender == browse::GenderFilter::Both   ? QString()
                           : filter.gender == browse::GenderFilter::Male ? QStringLiteral("MALE")
                                                                         : QStringLiteral("FEMALE");
    const QString tomorrow = asOf.addDays(1).toString(Qt::ISODate);
    QVector<OutstandingLine> lines;
    QVector<int> studentRanks;
    {
        QSqlQuery periods = sql::run(db, statement, values);
        QVector<period_accounts::ScheduledFee> fees;
        int done = 0;
        while (periods.next()) {
            if (progress && ++done % AskEvery == 0 && !progress(done, 0))
                return std::nullopt;
            const auto found = students.constFind(foldedKey(periods.value(0).toString()));
            if (found == students.cend())
                continue;
            const QString schedule = periods.value(5).toString();
            if (!period_accounts::readSchedule(schedule, fees))
                throw DataError(QStringLiteral("The accounts of the billing periods are damaged."));
            const std::optional<Owed> owed = owedOn(fees, periods.value(4).toLongLong(), tomorrow);
            if (!owed)
                continue;
            OutstandingLine line;
            line.yearName = columnText(periods.value(1));
            line.gradeName = columnText(periods.value(2));
            line.sectionName = columnText(periods.value(3));
            line.overdue = Money::cents(owed->cents);
            line.oldestUnpaid = owed->oldestUnpaid;
            const QString idNo = periods.value(0).toString();
            for (const Listed& s : *found) {
                if (!gender.isNull() && compareNoCase(s.gender, gender) != 0)
                    continue;
                line.student = s.names;
                line.student.idNo = idNo;
                lines.append(line);
                studentRanks.append(s.rank);
            }
        }
    }

    // Sorted by two numbers per line (the period's place, the student's), equal ones in the
    // order read.
    PeriodRanks ranks;
    QVector<int> periodIndex(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        periodIndex[i] = ranks.of(lines[i]);
    const QVector<int> place = ranks.places();
    QVector<std::pair<qint64, int>> order(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        order[i] = {(qint64(place[periodIndex[i]]) << 32) | qint64(studentRanks[i]), int(i)};
    std::sort(order.begin(), order.end());

    Outstanding o;
    o.asOf = asOf;
    int lastPlace = -1;
    for (const auto& [key, i] : order) {
        const OutstandingLine& line = lines[i];
        if (int(key >> 32) != lastPlace) {
            lastPlace = int(key >> 32);
            o.groups.append({line.yearName, line.gradeName, line.sectionName, {}, {}});
        }
        OutstandingGroup& group = o.groups.last();
        group.lines.append(line);
        group.total += line.overdue;
        o.total += line.overdue;
        ++o.students;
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
