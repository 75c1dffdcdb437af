/*
 * Keeps the payment journal, where each change to a bill's paid amount becomes an entry with its
 * own receipt number. An entry records the amounts before and after, the bill and period balances,
 * the cashier and the way of paying. record compares a bill's stored PaidAmount with the amount
 * before an edit and writes only when they differ. paymentsOn and reverse write entries that take
 * a bill's whole payment back to zero. write draws the number from the one-row ReceiptCounter and
 * links any decrease to the bill's last positive receipt. select and entryOf read entries back in
 * receipt order, and ReceiptPrints counts each receipt's prints.
 */
#include "paperwork/payment_journal.h"

#include <QSqlQuery>

#include "data/data_error.h"
#include "data/dialect.h"
#include "data/sql.h"
#include "platform/formats.h"

namespace paperwork {

namespace {

// The order is shared by entryOf's indexes and by write's INSERT, where Cashier is filled by SQL
// rather than a placeholder. Changing it means changing all three.
const QString Columns = QStringLiteral(
    "ReceiptNo, ReceivedAt, IDNo, BillId, YearName, GradeName, SectionName, DueDate, "
    "PaidBefore, PaidAfter, Received, BillBalance, PeriodBalance, Cashier, Method, Reference, "
    "Corrects");

QDateTime storedTime(const QVariant& value)
{
    // An unreadable stored time becomes an invalid QDateTime rather than an error.
    return formats::fromStorage(value).value_or(QDateTime());
}

// An empty text as the columns' own default, never a null.
QString notNull(const QString& text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// Indexes 0 to 16 follow the order of Columns.
JournalEntry entryOf(const QSqlQuery& q)
{
    JournalEntry e;
    e.receiptNo = q.value(0).toLongLong();
    e.receivedAt = storedTime(q.value(1));
    e.idNo = q.value(2).toString();
    e.billId = q.value(3).toLongLong();
    e.yearName = q.value(4).toString();
    e.gradeName = q.value(5).toString();
    e.sectionName = q.value(6).toString();
    e.dueDate = storedTime(q.value(7));
    e.paidBefore = Money::fromStored(q.value(8));
    e.paidAfter = Money::fromStored(q.value(9));
    e.received = Money::fromStored(q.value(10));
    e.billBalance = Money::fromStored(q.value(11));
    e.periodBalance = Money::fromStored(q.value(12));
    e.cashier = q.value(13).toString();
    e.way = {q.value(14).toString(), q.value(15).toString()};
    e.corrects = q.value(16).toLongLong();
    return e;
}

}  // namespace

// Empty for an ordinary payment. For example, taking 500 paid down to 0 is a reversal, while
// taking 500 down to 300 is a correction.
QString JournalEntry::note() const
{
    if (!isCorrection())
        return {};
    return paidAfter == Money() ? QStringLiteral("reversal") : QStringLiteral("correction");
}

// write checks a method against this list; an empty method is also accepted.
const QStringList& paymentMethods()
{
    static const QStringList methods = {QStringLiteral("Cash"), QStringLiteral("Cheque"),
                                        QStringLiteral("Bank transfer"),
                                        QStringLiteral("E-wallet")};
    return methods;
}

PaymentJournal::PaymentJournal(const QSqlDatabase& db) : db_(db) {}

Money PaymentJournal::paidOf(qint64 billId)
{
    const QVariant paid =
        sql::scalar(db_,
                    QStringLiteral("SELECT PaidAmount FROM TableOfBill WHERE %1 = ?")
                        .arg(Dialect::of(db_).rowId()),
                    {billId});
    // A null PaidAmount, as when no row has that id, is treated as a vanished bill.
    if (paid.isNull())
        throw DataError(QStringLiteral("The bill is no longer in the database."));
    return Money::fromStored(paid);
}

// before is the paid amount before the edit, and the bill's stored PaidAmount is the amount after
// it. Returns 0 when they match, which is not a receipt number. Otherwise it writes an entry; for
// example, 1000 before and 1500 stored records 500 received.
qint64 PaymentJournal::record(qint64 billId, Money before, const QDateTime& at,
                              const PaymentWay& way)
{
    QSqlQuery bill = sql::run(
        db_,
        QStringLiteral("SELECT IDNo, YearName, GradeName, SectionName, Months, PaidAmount, "
                       "CurrentBill FROM TableOfBill WHERE %1 = ?")
            .arg(Dialect::of(db_).rowId()),
        {billId});
    if (!bill.next())
        throw DataError(QStringLiteral("The bill is no longer in the database."));
    const PaymentOnBill now{billId,
                            bill.value(0).toString(),
                            bill.value(1).toString(),
                            bill.value(2).toString(),
                            bill.value(3).toString(),
                            bill.value(4),
                            Money::fromStored(bill.value(5))};
    // The bill balance is CurrentBill less what is now paid.
    const Money billBalance = Money::fromStored(bill.value(6)) - now.paid;
    // Releases the query before write runs its own statements on the same connection.
    bill.finish();
    if (now.paid == before)
        return 0;
    return write(now, before, now.paid, billBalance, at, way);
}

// where is spliced into the SQL and values are bound. Bills with nothing paid are skipped, since
// there is nothing to take back; the rest come in row-id order.
QVector<PaymentOnBill> PaymentJournal::paymentsOn(const QString& where, const QVariantList& values)
{
    const Dialect& dialect = Dialect::of(db_);
    QVector<PaymentOnBill> payments;
    QSqlQuery bills = sql::run(
        db_,
        QStringLiteral("SELECT %1, IDNo, YearName, GradeName, SectionName, Months, PaidAmount "
                       "FROM TableOfBill WHERE %2 ORDER BY %1")
            .arg(dialect.rowId(), where),
        values);
    while (bills.next()) {
        const Money paid = Money::fromStored(bills.value(6));
        if (paid == Money())
            continue;
        payments.append({bills.value(0).toLongLong(), bills.value(1).toString(),
                         bills.value(2).toString(), bills.value(3).toString(),
                         bills.value(4).toString(),
                         // A payment is taken back even from a bill that lost its due date.
                         bills.value(5).isNull() ? QVariant(QString()) : bills.value(5), paid});
    }
    return payments;
}

// Each payment is written going from its paid amount to zero with an empty way. That makes it a
// decrease linked to the bill's last receipt. The receipt numbers come back in the input's order.
QVector<qint64> PaymentJournal::reverse(const QVector<PaymentOnBill>& payments, const QDateTime& at)
{
    QVector<qint64> numbers;
    numbers.reserve(payments.size());
    // Nothing is left on a bill that is gone.
    for (const PaymentOnBill& payment : payments)
        numbers.append(write(payment, payment.paid, Money(), Money(), at, {}));
    return numbers;
}

qint64 PaymentJournal::write(const PaymentOnBill& bill, Money before, Money after,
                             Money billBalance, const QDateTime& at, const PaymentWay& way)
{
    const Dialect& dialect = Dialect::of(db_);
    // An empty method, as reversals pass, skips this check; any other must be a known method.
    if (!way.method.isEmpty() && !paymentMethods().contains(way.method))
        throw DataError(QStringLiteral("\"%1\" is not a way of paying that the program knows.")
                            .arg(way.method));
    // A correction takes back from the bill's last payment: the receipt it names.
    qint64 corrects = 0;
    // For an increase, corrects stays 0. With no positive receipt on the bill, MAX gives null,
    // which also reads as 0.
    if (after < before)
        corrects = sql::scalar(db_,
                               QStringLiteral("SELECT MAX(ReceiptNo) FROM PaymentJournal WHERE "
                                              "BillId = ? AND IDNo = ? AND Received > 0"),
                               {bill.billId, bill.idNo})
                       .toLongLong();
    // Sums in cents, as the balance chain adds them, so the period's balance is the chain's.
    Money periodBalance;
    {
        // The balance covers every bill in the student's year, grade and section, each fee less
        // its paid amount.
        QSqlQuery period = sql::run(
            db_,
            QStringLiteral("SELECT AmountFee, PaidAmount FROM TableOfBill WHERE IDNo = ? AND "
                           "YearName = ?%1 AND GradeName = ?%1 AND SectionName = ?%1")
                .arg(dialect.noCase()),
            {bill.idNo, bill.yearName, bill.gradeName, bill.sectionName});
        while (period.next())
            periodBalance +=
                Money::fromStored(period.value(0)) - Money::fromStored(period.value(1));
    }

    // Increment-then-read means that without the Id 1 row, nothing is updated and the SELECT
    // yields null. That reads as 0, which the check below turns into an error.
    sql::run(db_, QStringLiteral("UPDATE ReceiptCounter SET LastNo = LastNo + 1 WHERE Id = 1"));
    const qint64 number =
        sql::scalar(db_, QStringLiteral("SELECT LastNo FROM ReceiptCounter WHERE Id = 1"))
            .toLongLong();
    if (number <= 0)
        throw DataError(QStringLiteral("The receipt counter is missing from the database."));
    // The cashier is named by the database, as its change record names them.
    sql::run(db_,
             QStringLiteral("INSERT INTO PaymentJournal(%1) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                            "?, ?, ?, %2, ?, ?, ?)")
                 .arg(Columns, dialect.cashier()),
             {number, formats::toStorage(at), bill.idNo, bill.billId, bill.yearName, bill.gradeName,
              bill.sectionName, bill.dueDate, before.toStored(), after.toStored(),
              (after - before).toStored(), billBalance.toStored(), periodBalance.toStored(),
              notNull(way.method), notNull(way.reference.trimmed()), corrects});
    return number;
}

// where is spliced into the SQL and values are bound. Entries come back in ascending receipt
// number.
QVector<JournalEntry> PaymentJournal::select(const QString& where, const QVariantList& values)
{
    QVector<JournalEntry> entries;
    QSqlQuery q =
        sql::run(db_,
                 QStringLiteral("SELECT %1 FROM PaymentJournal WHERE %2 ORDER BY ReceiptNo")
                     .arg(Columns, where),
                 values);
    while (q.next())
        entries.append(entryOf(q));
    return entries;
}

std::optional<JournalEntry> PaymentJournal::receipt(qint64 receiptNo)
{
    const QVector<JournalEntry> found = select(QStringLiteral("ReceiptNo = ?"), {receiptNo});
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

// A receipt with no ReceiptPrints row reads as 0 prints.
int PaymentJournal::printsOf(qint64 receiptNo)
{
    return sql::scalar(db_, QStringLiteral("SELECT Prints FROM ReceiptPrints WHERE ReceiptNo = ?"),
                       {receiptNo})
        .toInt();
}

void PaymentJournal::countPrint(qint64 receiptNo)
{
    // One statement, so that two windows printing one receipt at once count two prints.
    sql::run(db_,
             QStringLiteral("INSERT INTO ReceiptPrints(ReceiptNo, Prints) VALUES(?, 1) "
                            "ON CONFLICT (ReceiptNo) DO UPDATE SET Prints = "
                            "ReceiptPrints.Prints + 1"),
             {receiptNo});
}

// An unknown bill id gives no entries. The bill's billing fields and id then become the filter.
QVector<JournalEntry> PaymentJournal::receiptsOfBill(qint64 billId)
{
    QSqlQuery bill = sql::run(db_,
                              QStringLiteral("SELECT IDNo, YearName, GradeName, SectionName "
                                             "FROM TableOfBill WHERE %1 = ?")
                                  .arg(Dialect::of(db_).rowId()),
                              {billId});
    if (!bill.next())
        return {};
    const QVariantList values = {bill.value(0), bill.value(1), bill.value(2), bill.value(3),
                                 billId};
    // Releases the bill query before select runs another on the same connection.
    bill.finish();
    // The bill's id decides, never its due date, which may move or be shared by another bill.
    // The billing must agree too: the file may give a deleted bill's id to a new bill, and the
    // deleted bill's receipts are not the new one's when it is another student's.
    return select(QStringLiteral("IDNo = ? AND YearName = ? AND GradeName = ? AND "
                                 "SectionName = ? AND BillId = ?"),
                  values);
}

QVector<JournalEntry> PaymentJournal::receiptsOfPeriod(const QString& idNo, const QString& year,
                                                       const QString& grade, const QString& section)
{
    return select(QStringLiteral("IDNo = ? AND YearName = ? AND GradeName = ? AND SectionName = ?"),
                  {idNo, year, grade, section});
}

// Half-open: from is included and to is not, so adjoining ranges never share an entry. Both ends
// are compared in stored form.
QVector<JournalEntry> PaymentJournal::receiptsBetween(const QDateTime& from, const QDateTime& to)
{
    return select(QStringLiteral("ReceivedAt >= ? AND ReceivedAt < ?"),
                  {formats::toStorage(from), formats::toStorage(to)});
}

}  // namespace paperwork
