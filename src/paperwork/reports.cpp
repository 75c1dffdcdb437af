#include "paperwork/reports.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "billing/billing_query.h"
#include "data/data_error.h"
#include "data/dialect.h"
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

// Sums of stored amounts come back as doubles that are whole cents give or take the last bit.
Money summed(const QVariant& value)
{
    return Money::fromStored(value);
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

std::optional<Outstanding> readOutstanding(const QSqlDatabase& db, const browse::ListFilter& filter,
                                           const QDate& asOf, const Progress& progress)
{
    const Dialect& dialect = Dialect::of(db);
    QStringList where;
    QVariantList values;
    const QString dueBefore = formats::toStorage(startOf(asOf.addDays(1)));
    values << dueBefore;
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
    values << dueBefore;
    QString gender;
    if (filter.gender != browse::GenderFilter::Both) {
        gender = QStringLiteral(" AND s.Gender = ?");
        values << (filter.gender == browse::GenderFilter::Male ? QStringLiteral("MALE")
                                                               : QStringLiteral("FEMALE"));
    }
    // Payments settle the oldest fees first: the oldest unpaid bill is the first due bill whose
    // fees up to it are more than everything paid on the period.
    const QString statement =
        QStringLiteral(
            "WITH bills AS (SELECT IDNo, YearName, GradeName, SectionName, Months, "
            "SUM(CASE WHEN Months < ? THEN AmountFee ELSE 0 END) OVER (PARTITION BY IDNo, "
            "YearName, GradeName, SectionName ORDER BY Months, SMSDate, %1 ROWS UNBOUNDED "
            "PRECEDING) AS FeesUpTo, SUM(PaidAmount) OVER (PARTITION BY IDNo, YearName, "
            "GradeName, SectionName) AS PaidAll FROM TableOfBill %2), "
            "periods AS (SELECT IDNo, YearName, GradeName, SectionName, MAX(FeesUpTo) AS Due, "
            "MAX(PaidAll) AS Paid, MIN(CASE WHEN Months < ? AND FeesUpTo > PaidAll + 0.005 "
            "THEN Months END) AS Oldest FROM bills GROUP BY IDNo, YearName, GradeName, "
            "SectionName HAVING MAX(FeesUpTo) - MAX(PaidAll) > 0.005) "
            "SELECT p.IDNo, p.YearName, p.GradeName, p.SectionName, p.Due - p.Paid, p.Oldest, "
            "s.LastName, s.FirstName, s.MiddleName, s.ParentName, s.ContactNo "
            "FROM periods p JOIN StudentRecord s ON s.IDNo = p.IDNo WHERE 1 = 1%3 "
            "ORDER BY p.YearName, p.GradeName, p.SectionName, s.LastName, s.FirstName, "
            "s.MiddleName, p.IDNo")
            .arg(dialect.rowId(),
                 where.isEmpty() ? QString()
                                 : QStringLiteral("WHERE ") + where.join(QStringLiteral(" AND ")),
                 gender);
    QSqlQuery q = sql::run(db, statement, values);
    Outstanding o;
    o.asOf = asOf;
    int done = 0;
    while (q.next()) {
        if (progress && ++done % 256 == 0 && !progress(done, 0))
            return std::nullopt;
        OutstandingLine line;
        line.student.idNo = q.value(0).toString();
        line.yearName = q.value(1).toString();
        line.gradeName = q.value(2).toString();
        line.sectionName = q.value(3).toString();
        line.overdue = summed(q.value(4));
        line.oldestUnpaid = formats::fromStorage(q.value(5)).value_or(QDateTime()).date();
        line.student.lastName = q.value(6).toString();
        line.student.firstName = q.value(7).toString();
        line.student.middleName = q.value(8).toString();
        line.student.guardian = q.value(9).toString();
        line.student.contactNo = q.value(10).toString();
        if (line.overdue <= Money())
            continue;
        if (o.groups.isEmpty() || o.groups.last().yearName != line.yearName ||
            o.groups.last().gradeName != line.gradeName ||
            o.groups.last().sectionName != line.sectionName)
            o.groups.append({line.yearName, line.gradeName, line.sectionName, {}, {}});
        o.groups.last().lines.append(line);
        o.groups.last().total += line.overdue;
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
    const ::Statement statement = browse::recordListStatement(filter);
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

}  // namespace paperwork
