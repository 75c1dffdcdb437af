#include "paperwork/reports.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "billing/billing_query.h"
#include "data/data_error.h"
#include "data/dialect.h"
#include "data/period_summary.h"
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
};

// Every student by number (case-blind, as the bills meet them); a number kept twice is listed
// as often as it is kept.
QHash<QString, QVector<Listed>> studentsByNumber(const QSqlDatabase& db)
{
    QHash<QString, QVector<Listed>> students;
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
        students[foldedKey(s.names.idNo)].append(s);
    }
    return students;
}

// A stored amount in cents as Money reads it; the amounts of the file are whole cents, whose
// doubles are told apart without the decimal rounding that a rare other amount needs.
qint64 centsOf(const QVariant& stored)
{
    if (stored.isNull())
        return 0;
    const double cents = stored.toDouble() * 100;
    const double whole = std::nearbyint(cents);
    if (std::fabs(cents - whole) < 1e-6 && std::fabs(whole) < 1e15)
        return qint64(whole);
    return Money::fromStored(stored).inCents();
}

// The day of a stored due date: the usual "yyyy-MM-dd HH:mm:ss" read directly, any other form
// as everywhere else.
QDate dayOf(const QVariant& stored)
{
    if (stored.metaType().id() == QMetaType::QString) {
        const QString text = stored.toString();
        const auto number = [&text](int from, int count) {
            int value = 0;
            for (int i = from; i < from + count; ++i) {
                const char16_t c = text[i].unicode();
                if (c < u'0' || c > u'9')
                    return -1;
                value = value * 10 + (c - u'0');
            }
            return value;
        };
        if (text.size() == 19 && text[4] == u'-' && text[7] == u'-' && text[10] == u' ' &&
            text[13] == u':' && text[16] == u':') {
            const QDate day(number(0, 4), number(5, 2), number(8, 2));
            if (day.isValid() && QTime::isValid(number(11, 2), number(14, 2), number(17, 2)))
                return day;
        }
    }
    return formats::fromStorage(stored).value_or(QDateTime()).date();
}

// One billing period's bills read in due order, settled oldest fee first.
class PeriodSettlement {
public:
    void start(QString idNo, QString year, QString grade, QString section)
    {
        idNo_ = std::move(idNo);
        year_ = std::move(year);
        grade_ = std::move(grade);
        section_ = std::move(section);
        feesUpTo_ = 0;
        highest_.reset();
        paid_ = 0;
        dueBills_.clear();
    }

    // dueMonths is the bill's due date when it is due by the day asked for, else null.
    void add(const QVariant& dueMonths, qint64 feeCents, qint64 paidCents)
    {
        if (!dueMonths.isNull()) {
            feesUpTo_ += feeCents;
            dueBills_.append({feesUpTo_, dueMonths});
        }
        highest_ = std::max(highest_.value_or(feesUpTo_), feesUpTo_);
        paid_ += paidCents;
    }

    // Everything paid on the period, on any bill, settles the fees due in due order; what the
    // due fees exceed it by is overdue, from the first bill whose fees up to it exceed it.
    std::optional<OutstandingLine> overdue() const
    {
        const qint64 owed = highest_.value_or(0) - paid_;
        if (!highest_ || owed <= 0)
            return std::nullopt;
        OutstandingLine line;
        line.student.idNo = idNo_;
        line.yearName = year_;
        line.gradeName = grade_;
        line.sectionName = section_;
        line.overdue = Money::cents(owed);
        for (const auto& [feesUpTo, months] : dueBills_) {
            if (feesUpTo > paid_) {
                line.oldestUnpaid = dayOf(months);
                break;
            }
        }
        return line;
    }

private:
    struct DueBill {
        qint64 feesUpTo;
        QVariant months;
    };
    QString idNo_, year_, grade_, section_;
    qint64 feesUpTo_ = 0;
    std::optional<qint64> highest_;
    qint64 paid_ = 0;
    QVector<DueBill> dueBills_;
};

bool listedBefore(const OutstandingLine& a, const OutstandingLine& b)
{
    const QString* left[] = {&a.yearName,         &a.gradeName,         &a.sectionName,
                             &a.student.lastName, &a.student.firstName, &a.student.middleName,
                             &a.student.idNo};
    const QString* right[] = {&b.yearName,         &b.gradeName,         &b.sectionName,
                              &b.student.lastName, &b.student.firstName, &b.student.middleName,
                              &b.student.idNo};
    for (size_t i = 0; i < std::size(left); ++i)
        if (const int c = compareNoCase(*left[i], *right[i]))
            return c < 0;
    return false;
}

}  // namespace

std::optional<Outstanding> readOutstanding(const QSqlDatabase& db, const browse::ListFilter& filter,
                                           const QDate& asOf, const Progress& progress)
{
    // Every bill of the filter once, in the order of the billings' index (billing by billing,
    // each in due order), so that the engine neither sorts nor reads a bill twice; settling
    // the periods with the engine's window functions took twenty seconds at 10,000 students.
    const Dialect& dialect = Dialect::of(db);
    QStringList where;
    QVariantList values{formats::toStorage(startOf(asOf.addDays(1)))};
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
    // The periods, and their bills in the same order: the texts of a period are read once
    // for it and not with every bill.
    const QString filtered = where.isEmpty()
                                 ? QString()
                                 : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    const QString periodOrder = QStringLiteral("IDNo, YearName, GradeName, SectionName");
    const QString billsStatement =
        QStringLiteral(
            "SELECT CASE WHEN Months < ? THEN Months END, AmountFee, PaidAmount "
            "FROM TableOfBill%1 ORDER BY %2, Months, SMSDate, %3")
            .arg(filtered, periodOrder, dialect.rowId());
    // The billing periods in short, kept exact by the engine (one row per spelling, merged
    // here as the bills' order merges them): ten times fewer rows than the bills to group.
    const QString periodsStatement =
        QStringLiteral("SELECT %2, SUM(Bills) FROM %3%1 GROUP BY %2 ORDER BY %2")
            .arg(filtered, periodOrder, period_summary::Table);

    constexpr int AskEvery = 8192;  // bills between two questions to the progress
    if (progress && !progress(0, 0))
        return std::nullopt;
    const QHash<QString, QVector<Listed>> students = studentsByNumber(db);
    const QString gender = filter.gender == browse::GenderFilter::Both   ? QString()
                           : filter.gender == browse::GenderFilter::Male ? QStringLiteral("MALE")
                                                                         : QStringLiteral("FEMALE");
    QVector<OutstandingLine> lines;
    const auto close = [&](const PeriodSettlement& period) {
        std::optional<OutstandingLine> line = period.overdue();
        if (!line || line->student.idNo.isNull())
            return;
        const auto found = students.constFind(foldedKey(line->student.idNo));
        if (found == students.cend())
            return;
        for (const Listed& s : *found) {
            if (!gender.isNull() && compareNoCase(s.gender, gender) != 0)
                continue;
            OutstandingLine named = *line;
            const QString idNo = named.student.idNo;
            named.student = s.names;
            named.student.idNo = idNo;
            lines.append(named);
        }
    };

    {
        // Both statements are open together, so that they read the same state of the file.
        QSqlQuery bills = sql::run(db, billsStatement, values);
        QSqlQuery periods = sql::run(db, periodsStatement, values.mid(1));
        PeriodSettlement period;
        int done = 0;
        while (periods.next()) {
            period.start(columnText(periods.value(0)), columnText(periods.value(1)),
                         columnText(periods.value(2)), columnText(periods.value(3)));
            for (int left = periods.value(4).toInt(); left > 0; --left) {
                if (!bills.next())
                    throw DataError(QStringLiteral("The bills changed while they were read."));
                if (progress && ++done % AskEvery == 0 && !progress(done, 0))
                    return std::nullopt;
                period.add(bills.value(0), centsOf(bills.value(1)), centsOf(bills.value(2)));
            }
            close(period);
        }
    }

    std::stable_sort(lines.begin(), lines.end(), listedBefore);
    Outstanding o;
    o.asOf = asOf;
    for (const OutstandingLine& line : lines) {
        OutstandingGroup* group = o.groups.isEmpty() ? nullptr : &o.groups.last();
        if (!group || compareNoCase(group->yearName, line.yearName) != 0 ||
            compareNoCase(group->gradeName, line.gradeName) != 0 ||
            compareNoCase(group->sectionName, line.sectionName) != 0) {
            o.groups.append({line.yearName, line.gradeName, line.sectionName, {}, {}});
            group = &o.groups.last();
        }
        group->lines.append(line);
        group->total += line.overdue;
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
