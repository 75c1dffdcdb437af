/*
 * Reads the cashier's paperwork out of the database into the plain structs of reports.h and turns
 * them into export tables. Receipts, a day's collections and a period's statement take their rows
 * from PaymentJournal, and a NameBook adds the student names. Statements and the bills sheet read
 * bills through billsOf, which uses the billing grid's own statement, so their rows come in the
 * grid's order. The record list sheet and completePeriod run their queries through sql::run and
 * the connection's Dialect. Failed queries throw DataError.
 */
#include "paperwork/reports.h"

#include <optional>

#include <QHash>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include "billing/billing_query.h"
#include "data/data_error.h"
#include "data/dialect.h"
#include "data/sql.h"
#include "platform/formats.h"

namespace paperwork {

namespace {

// Names of students by number, each read once.
class NameBook {
public:
    // The lookup is prepared once and only rebound for each number. A failed prepare throws, so a
    // NameBook always holds a usable query.
    explicit NameBook(const QSqlDatabase& db) : query_(db)
    {
        if (!query_.prepare(QStringLiteral(
                "SELECT LastName, FirstName, MiddleName, ParentName, ContactNo FROM StudentRecord "
                "WHERE IDNo = ? LIMIT 1")))
            throw DataError::from(query_.lastError());
    }

    // Each number hits the database at most once per book. A number with no StudentRecord row
    // gives names with only idNo set, and that result is cached as well.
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
        // Releases the result set so the same prepared query can run again for the next number.
        query_.finish();
        known_.insert(idNo, names);
        return names;
    }

private:
    QSqlQuery query_;
    QHash<QString, StudentNames> known_;
};

// Midnight at the start of the day, used as the bound of a half-open day range.
QDateTime startOf(const QDate& day)
{
    return QDateTime(day, QTime(0, 0));
}

}  // namespace

// Trimming drops the gap left by an empty middle name. For example, "Cruz", "Ana" and "" give
// "Cruz, Ana". With no last name the result is just "Ana", and with no first or middle name it is
// just "Cruz".
QString StudentNames::fullName() const
{
    QString first = (firstName + QLatin1Char(' ') + middleName).trimmed();
    if (lastName.isEmpty())
        return first;
    return first.isEmpty() ? lastName : lastName + QStringLiteral(", ") + first;
}

// Pads with zeros to at least six digits, so 12 gives "000012". A longer number is shown whole.
QString receiptNumber(qint64 number)
{
    return QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0'));
}

Receipt readReceipt(const QSqlDatabase& db, qint64 receiptNo)
{
    // The journal gives nothing for an unknown number, and that becomes a DataError with the
    // number in its text.
    const std::optional<JournalEntry> entry = PaymentJournal(db).receipt(receiptNo);
    if (!entry)
        throw DataError(QStringLiteral("There is no receipt number %1.").arg(receiptNo));
    PaymentJournal journal(db);
    // A receipt counts as a reprint when any earlier print was counted. Reading it here does not
    // count a print.
    return {*entry, NameBook(db).of(entry->idNo), journal.printsOf(receiptNo) > 0};
}

Collections readCollections(const QSqlDatabase& db, const QDate& day)
{
    Collections c;
    c.day = day;
    NameBook names(db);
    // The range runs from this midnight up to, but not including, the next one, so a receipt
    // stamped at midnight lands on one day only. Corrections carry negative amounts and lower the
    // total.
    for (const JournalEntry& e :
         PaymentJournal(db).receiptsBetween(startOf(day), startOf(day.addDays(1)))) {
        c.receipts.append({e, names.of(e.idNo)});
        c.total += e.received;
    }
    // Groups the day's receipts by the key that nameOf gives. QMap keeps its keys sorted, so the
    // subtotals come out in name order. Each receipt falls into exactly one group, so each
    // grouping adds up to c.total.
    const auto subtotals = [&c](const auto& nameOf) {
        QMap<QString, Subtotal> groups;
        for (const Receipt& r : std::as_const(c.receipts)) {
            const QString name = nameOf(r.entry);
            Subtotal& group = groups[name];
            group.name = name;
            ++group.receipts;
            group.total += r.entry.received;
        }
        return QVector<Subtotal>(groups.cbegin(), groups.cend());
    };
    c.byMethod = subtotals([](const JournalEntry& e) {
        return e.way.method.isEmpty() ? MethodNotStated : e.way.method;
    });
    c.byCashier = subtotals([](const JournalEntry& e) { return e.cashier; });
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
    // Adds up the fees only of bills due on or before asOf.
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
            // Example: a current bill of 1500 with 600 paid leaves a bill balance of 900.
            b.balance = b.currentBill - b.paid;
            s.bills.append(b);
            s.totalFees += b.fee;
            s.totalPaid += b.paid;
            if (b.due.date() <= asOf)
                dueFees += b.fee;
        }
    }
    // Example: fees of 1000 due in January and 1000 due in February, with 1200 paid and asOf in
    // January. The balance is 2000 - 1200 = 800, and amountDue is 1000 - 1200 = -200.
    s.balance = s.totalFees - s.totalPaid;
    s.amountDue = dueFees - s.totalPaid;
    // These amounts come from the journal, not the bills, so reversals and corrections count
    // toward totalReceived.
    s.payments = PaymentJournal(db).receiptsOfPeriod(idNo, year, grade, section);
    for (const JournalEntry& e : s.payments)
        s.totalReceived += e.received;
    return s;
}

Sheet collectionsSheet(const Collections& c)
{
    Sheet sheet{
        QStringLiteral("Collections"),
        {QStringLiteral("Receipt"), QStringLiteral("Received"), QStringLiteral("Student No."),
         QStringLiteral("Student"), QStringLiteral("Year Period"), QStringLiteral("Grade"),
         QStringLiteral("Section"), QStringLiteral("Bill Due"), QStringLiteral("Paid Before"),
         QStringLiteral("Paid After"), QStringLiteral("Amount"), QStringLiteral("Method"),
         QStringLiteral("Reference"), QStringLiteral("Received By"), QStringLiteral("Corrects"),
         QStringLiteral("Note")},
        {}};
    for (const Receipt& r : c.receipts) {
        const JournalEntry& e = r.entry;
        // Cells follow the header's order. The Corrects cell is empty for a plain payment, whose
        // corrects is 0.
        sheet.rows << QList<Sheet::Cell>{
            receiptNumber(e.receiptNo),
            e.receivedAt,
            e.idNo,
            r.student.fullName(),
            e.yearName,
            e.gradeName,
            e.sectionName,
            e.dueDate.date(),
            e.paidBefore,
            e.paidAfter,
            e.received,
            e.way.method,
            e.way.reference,
            e.cashier,
            e.corrects > 0 ? receiptNumber(e.corrects) : QString(),
            e.note()};
    }
    return sheet;
}

Sheet outstandingSheet(const Outstanding& o)
{
    Sheet sheet{QStringLiteral("Outstanding"),
                {QStringLiteral("Year Period"), QStringLiteral("Grade"), QStringLiteral("Section"),
                 QStringLiteral("Student No."), QStringLiteral("Student"),
                 QStringLiteral("Guardian"), QStringLiteral("Cell No."),
                 QStringLiteral("Amount Overdue"), QStringLiteral("Oldest Unpaid Month")},
                {}};
    // Writes one row per line and repeats the group's period on every row. Names come from o.names
    // through the line's index.
    for (const OutstandingGroup& g : o.groups)
        for (const OutstandingLine& l : g.lines)
            sheet.rows << QList<Sheet::Cell>{g.yearName,
                                             g.gradeName,
                                             g.sectionName,
                                             o.student(l).idNo,
                                             o.student(l).fullName(),
                                             o.student(l).guardian,
                                             o.student(l).contactNo,
                                             l.overdue,
                                             l.oldestUnpaid};
    return sheet;
}

}  // namespace paperwork

namespace paperwork {

Sheet recordListSheet(const QSqlDatabase& db, const browse::ListFilter& filter)
{
    // Each entry of fields gives the column for the header at the same position. The billing view
    // appends the three period columns to both lists.
    const bool billing = filter.view == browse::ListView::Billing;
    QStringList fields = {QStringLiteral("IDNo"),       QStringLiteral("LastName"),
                          QStringLiteral("FirstName"),  QStringLiteral("MiddleName"),
                          QStringLiteral("ParentName"), QStringLiteral("ContactNo"),
                          QStringLiteral("Gender")};
    Sheet sheet{billing ? QStringLiteral("Billings") : QStringLiteral("Students"),
                {QStringLiteral("Student No."), QStringLiteral("Last Name"),
                 QStringLiteral("First Name"), QStringLiteral("Middle Name"),
                 QStringLiteral("Guardian"), QStringLiteral("Cell No."), QStringLiteral("Gender")},
                {}};
    if (billing) {
        fields << QStringLiteral("YearName") << QStringLiteral("GradeName")
               << QStringLiteral("SectionName");
        sheet.header << QStringLiteral("Year Period") << QStringLiteral("Grade")
                     << QStringLiteral("Section");
    }
    const ::Statement statement = browse::recordListStatement(filter, Dialect::of(db));
    QSqlQuery q = sql::run(db, statement.sql, statement.params);
    // indexOf gives -1 for a column the statement does not return. Such cells come out empty
    // instead of failing.
    QList<int> columns;
    for (const QString& f : fields)
        columns << q.record().indexOf(f);
    while (q.next()) {
        QList<Sheet::Cell> row;
        for (int c : columns)
            row << (c >= 0 ? q.value(c).toString() : QString());
        sheet.rows << row;
    }
    return sheet;
}

Sheet billsSheet(const QSqlDatabase& db, const QString& idNo, const QString& year,
                 const QString& grade, const QString& section)
{
    QSqlQuery q = billsOf(db, idNo, year, grade, section);
    Sheet sheet{
        QStringLiteral("Bills"),
        {QStringLiteral("Due Date"), QStringLiteral("Fee"), QStringLiteral("Previous Balance"),
         QStringLiteral("Amount Due"), QStringLiteral("Payment Received"),
         QStringLiteral("SMS Schedule"), QStringLiteral("SMS Sent")},
        {}};
    while (q.next()) {
        // Reads columns by name, so the order of the grid statement's columns does not matter
        // here.
        const auto field = [&q](const char* name) { return q.value(QLatin1String(name)); };
        sheet.rows << QList<Sheet::Cell>{
            formats::fromStorage(field("Months")).value_or(QDateTime()).date(),
            Money::fromStored(field("AmountFee")),
            Money::fromStored(field("BalanceBill")),
            Money::fromStored(field("CurrentBill")),
            Money::fromStored(field("PaidAmount")),
            formats::fromStorage(field("SMSDate")).value_or(QDateTime()),
            qint64(field("SMSCount").toInt())};
    }
    return sheet;
}

bool completePeriod(const QSqlDatabase& db, ListRow& row)
{
    // A row that already names a period is left as it is.
    if (!row.YearName.isEmpty())
        return true;
    // Picks the newest bill by due date. Ties are broken by SMS date and then by the dialect's row
    // id, so a single row is chosen even when several bills share the same due date.
    QSqlQuery q =
        sql::run(db,
                 QStringLiteral("SELECT YearName, GradeName, SectionName FROM TableOfBill "
                                "WHERE IDNo = ? ORDER BY Months DESC, SMSDate DESC, %1 "
                                "DESC LIMIT 1")
                     .arg(Dialect::of(db).rowId()),
                 {row.IDNo});
    // A student with no bills leaves the row unchanged.
    if (!q.next())
        return false;
    row.YearName = q.value(0).toString();
    row.GradeName = q.value(1).toString();
    row.SectionName = q.value(2).toString();
    return true;
}

}  // namespace paperwork
