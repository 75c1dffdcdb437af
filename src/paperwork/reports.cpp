#include "paperwork/reports.h"

#include <optional>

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
    for (const JournalEntry& e : s.payments)
        s.totalReceived += e.received;
    return s;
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
                            e.note()};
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
            rows << QStringList{g.yearName,
                                g.gradeName,
                                g.sectionName,
                                o.student(l).idNo,
                                o.student(l).fullName(),
                                o.student(l).guardian,
                                o.student(l).contactNo,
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
