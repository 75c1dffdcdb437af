/*
 * Writes the bills of a billing and keeps each billing's balance chain current. Every public write
 * follows the same order: open a Transaction, call oneChangeAtATime(), check the bill against what
 * was shown, make the change, call recompute() for the affected billing, then commit. Helpers such
 * as create(), changeAndRecompute() and recompute() open their own Transaction and repeat
 * oneChangeAtATime(), so they nest inside the caller's. The only state is the connection and
 * shown_, which requireAsShown() sets and checkAsShown() reads before a single-bill change.
 */
#include "billing/billing_service.h"

#include <QSqlError>
#include <QSqlQuery>

#include "billing/creator_rules.h"
#include "data/balances.h"
#include "data/data_error.h"
#include "data/dialect.h"
#include "data/sql.h"
#include "data/transaction.h"
#include "paperwork/payment_journal.h"
#include "platform/formats.h"

namespace {

// The bills of one billing, matched as the billing grid matches them: the period texts
// upper-cased and compared without regard to case.
QString billingCondition(const Dialect& dialect)
{
    // Holds four placeholders in the order idNo, year, grade, section, with the dialect's no-case
    // suffix after each period text. billingValues() must bind in this same order.
    return QStringLiteral("IDNo = ? AND YearName = ?%1 AND GradeName = ?%1 AND SectionName = ?%1")
        .arg(dialect.noCase());
}

QVariantList billingValues(const BillingKey& billing)
{
    // Upper-cases only the period texts; the ID number is bound as given.
    return {billing.idNo, billing.year.toUpper(), billing.grade.toUpper(),
            billing.section.toUpper()};
}

// The due order of a billing's bills; bills alike in both dates keep their order of entry.
QString dueOrder(const Dialect& dialect)
{
    // The row id is the last key, so no two bills tie. recompute() therefore walks the same order
    // on every run.
    return QStringLiteral("Months, SMSDate, ") + dialect.rowId();
}

QString reminderText(const QDate& due)
{
    return formats::toStorage(billing::reminderOf(due));
}

bool sameDate(const QVariant& shown, const QVariant& stored)
{
    // Both sides go through fromStorage, so two values compare by what it makes of them, not by
    // their raw variants.
    return formats::fromStorage(shown) == formats::fromStorage(stored);
}

bool sameAmount(const QVariant& shown, const QVariant& stored)
{
    // Both sides go through Money::fromStored, so two values compare as money, not as raw
    // variants.
    return Money::fromStored(shown) == Money::fromStored(stored);
}

}  // namespace

BillingService::BillingService(const QSqlDatabase& db) : db_(db) {}

// The year is upper-cased and ordered by row id with LIMIT 1, so the earliest-entered bill of that
// year decides the grade and section. The key keeps the texts as stored, with the ID number as
// passed.
std::optional<BillingKey> BillingService::findExisting(const QString& idNo, const QString& year)
{
    const Dialect& dialect = Dialect::of(db_);
    QSqlQuery query =
        sql::run(db_,
                 QStringLiteral("SELECT YearName, GradeName, SectionName FROM TableOfBill "
                                "WHERE IDNo = ? AND YearName = ?%1 ORDER BY %2 LIMIT 1")
                     .arg(dialect.noCase(), dialect.rowId()),
                 {idNo, year.toUpper()});
    if (!query.next())
        return std::nullopt;
    return BillingKey{idNo, query.value(0).toString(), query.value(1).toString(),
                      query.value(2).toString()};
}

std::optional<BillingKey> BillingService::createUnlessExisting(const BillingKey& billing, Money fee,
                                                               const QVector<QDate>& dueDates)
{
    Transaction change(db_);
    // Serialising before the lookup means a second window waits here, and then sees the bills the
    // first one committed.
    oneChangeAtATime();
    std::optional<BillingKey> existing = findExisting(billing.idNo, billing.year);
    // Returns without commit: nothing was written in this change.
    if (existing)
        return existing;
    create(billing, fee, dueDates);
    change.commit();
    return std::nullopt;
}

// Prepares once and rebinds per due date. The period texts are stored as given, not upper-cased;
// later reads still match them through the no-case comparison. Balances are left out of the INSERT
// because recompute() writes them. With no due dates nothing is inserted, but recompute() still
// rewrites any existing bills of the billing.
void BillingService::create(const BillingKey& billing, Money fee, const QVector<QDate>& dueDates)
{
    Transaction change(db_);
    oneChangeAtATime();
    {
        QSqlQuery insert(db_);
        if (!insert.prepare(QStringLiteral(
                "INSERT INTO TableOfBill(IDNo, Months, AmountFee, SMSDate, YearName, GradeName, "
                "SectionName) VALUES(?, ?, ?, ?, ?, ?, ?)")))
            throw DataError::from(insert.lastError());
        for (const QDate& due : dueDates) {
            insert.bindValue(0, billing.idNo);
            insert.bindValue(1, formats::toStorage(due));
            insert.bindValue(2, fee.toStored());
            insert.bindValue(3, reminderText(due));
            insert.bindValue(4, billing.year);
            insert.bindValue(5, billing.grade);
            insert.bindValue(6, billing.section);
            if (!insert.exec())
                throw DataError::from(insert.lastError());
        }
    }
    recompute(billing);
    change.commit();
}

qint64 BillingService::addDueDate(const BillingKey& billing, const QDateTime& due)
{
    const Dialect& dialect = Dialect::of(db_);
    Transaction change(db_);
    oneChangeAtATime();
    // The last bill in due order, not the last one entered, hands on its period and fee. A
    // billing without bills keeps the texts it was asked for, so the bill lands in it.
    BillingKey period = billing;
    // Stays at its default when the billing has no bills.
    Money fee;
    {
        // The DESC order is the reverse of dueOrder(), so LIMIT 1 yields the bill that sorts last.
        QSqlQuery last =
            sql::run(db_,
                     QStringLiteral("SELECT YearName, GradeName, SectionName, AmountFee "
                                    "FROM TableOfBill WHERE %1 ORDER BY Months DESC, "
                                    "SMSDate DESC, %2 DESC LIMIT 1")
                         .arg(billingCondition(dialect), dialect.rowId()),
                     billingValues(billing));
        if (last.next()) {
            period.year = last.value(0).toString();
            period.grade = last.value(1).toString();
            period.section = last.value(2).toString();
            fee = Money::fromStored(last.value(3));
        }
    }
    qint64 rowId = 0;
    {
        QSqlQuery insert =
            sql::run(db_,
                     dialect.insertGivingRowId(QStringLiteral(
                         "INSERT INTO TableOfBill(IDNo, Months, SMSDate, YearName, GradeName, "
                         "SectionName, AmountFee) VALUES(?, ?, ?, ?, ?, ?, ?)")),
                     {billing.idNo, formats::toStorage(due), reminderText(due.date()), period.year,
                      period.grade, period.section, fee.toStored()});
        // The row id stays 0 if the dialect's insert returns no row.
        if (insert.next())
            rowId = insert.value(0).toLongLong();
    }
    // Recomputes by the caller's key. Because matching ignores case, this includes the new bill
    // stored under the texts of the last one.
    recompute(billing);
    change.commit();
    return rowId;
}

void BillingService::changeDueDate(qint64 billId, const QDateTime& due)
{
    changeAndRecompute(billId, QStringLiteral("Months"), formats::toStorage(due));
}

void BillingService::changeFee(qint64 billId, Money fee)
{
    changeAndRecompute(billId, QStringLiteral("AmountFee"), fee.toStored());
}

qint64 BillingService::changePayment(qint64 billId, Money paid, const QDateTime& receivedAt,
                                     const paperwork::PaymentWay& way)
{
    Transaction change(db_);
    oneChangeAtATime();
    paperwork::PaymentJournal journal(db_);
    // Read before the update, so the journal row can be written from the old amount and the new
    // one.
    const Money before = journal.paidOf(billId);
    changeAndRecompute(billId, QStringLiteral("PaidAmount"), paid.toStored());
    // The journal row is written after the bill holds the new amount, inside the same change.
    const qint64 receipt = journal.record(billId, before, receivedAt, way);
    change.commit();
    return receipt;
}

void BillingService::changeAndRecompute(qint64 billId, const QString& column, const QVariant& value)
{
    Transaction change(db_);
    oneChangeAtATime();
    // The shown-values check comes first, so a conflicting change throws before anything is
    // written. billingOf() then throws if the bill is gone. The UPDATE itself does not report a
    // missing row.
    checkAsShown(billId);
    const BillingKey billing = billingOf(billId);
    // %1 is always one of this class's own column names, passed by changeDueDate(), changeFee() or
    // changePayment().
    sql::run(db_,
             QStringLiteral("UPDATE TableOfBill SET %1 = ? WHERE %2 = ?")
                 .arg(column, Dialect::of(db_).rowId()),
             {value, billId});
    recompute(billing);
    change.commit();
}

qint64 BillingService::deleteBill(qint64 billId, const QDateTime& at)
{
    Transaction change(db_);
    oneChangeAtATime();
    checkAsShown(billId);
    // Read before deletion, since the row is gone afterwards and the remaining bills of its
    // billing need recomputing.
    const BillingKey billing = billingOf(billId);
    const QVector<qint64> reversals =
        deleteWhere(QStringLiteral("%1 = ?").arg(Dialect::of(db_).rowId()), {billId}, at);
    recompute(billing);
    change.commit();
    // Deleting a single bill yields at most the first reversal number. 0 means the bill held no
    // payment.
    return reversals.isEmpty() ? 0 : reversals.first();
}

void BillingService::changeReminder(qint64 billId, const QDateTime& at)
{
    Transaction change(db_);
    oneChangeAtATime();
    checkAsShown(billId);
    // Called only so that a bill no longer in the file throws; its key is not used.
    billingOf(billId);
    sql::run(db_,
             QStringLiteral("UPDATE TableOfBill SET SMSDate = ? WHERE %1 = ?")
                 .arg(Dialect::of(db_).rowId()),
             {formats::toStorage(at), billId});
    // No recompute follows this write.
    change.commit();
}

QVector<qint64> BillingService::deletePeriod(const BillingKey& billing, const QDateTime& at)
{
    Transaction change(db_);
    oneChangeAtATime();
    // No recompute is needed, since every bill of the billing is removed.
    const QVector<qint64> reversals =
        deleteWhere(billingCondition(Dialect::of(db_)), billingValues(billing), at);
    change.commit();
    return reversals;
}

QVector<qint64> BillingService::deleteStudentBills(const QString& idNo, const QDateTime& at)
{
    Transaction change(db_);
    oneChangeAtATime();
    const QVector<qint64> reversals = deleteWhere(QStringLiteral("IDNo = ?"), {idNo}, at);
    change.commit();
    return reversals;
}

QVector<qint64> BillingService::deleteWhere(const QString& where, const QVariantList& values,
                                            const QDateTime& at)
{
    // The payments are read before their bills go and written after, so that each reversal
    // states the balance its period is left with.
    paperwork::PaymentJournal journal(db_);
    // The same condition and values drive both the journal read and the DELETE, so the reversals
    // cover exactly the deleted bills.
    const QVector<paperwork::PaymentOnBill> payments = journal.paymentsOn(where, values);
    sql::run(db_, QStringLiteral("DELETE FROM TableOfBill WHERE %1").arg(where), values);
    return journal.reverse(payments, at);
}

// Amounts go to cents for balanceChain() and back through Money::cents() when written. chain[i] is
// written to rowIds[i], so both lists share the due order of the SELECT. A billing with no bills
// reads nothing and writes nothing.
void BillingService::recompute(const BillingKey& billing)
{
    const Dialect& dialect = Dialect::of(db_);
    Transaction change(db_);
    oneChangeAtATime();
    QVector<qint64> rowIds;
    QVector<ChainInput> inputs;
    {
        QSqlQuery bills =
            sql::run(db_,
                     QStringLiteral("SELECT %1, AmountFee, PaidAmount FROM TableOfBill "
                                    "WHERE %2 ORDER BY %3")
                         .arg(dialect.rowId(), billingCondition(dialect), dueOrder(dialect)),
                     billingValues(billing));
        while (bills.next()) {
            rowIds.append(bills.value(0).toLongLong());
            inputs.append({Money::fromStored(bills.value(1)).inCents(),
                           Money::fromStored(bills.value(2)).inCents()});
        }
    }
    // The whole chain is computed from the committed fee and paid amounts, after the caller's
    // change has been written.
    const QVector<ChainOutput> chain = balanceChain(inputs);
    {
        // Every bill is written, changed or not, so that a chain an earlier fault left
        // inconsistent is whole again.
        QSqlQuery update(db_);
        if (!update.prepare(
                QStringLiteral(
                    "UPDATE TableOfBill SET BalanceBill = ?, CurrentBill = ? WHERE %1 = ?")
                    .arg(dialect.rowId())))
            throw DataError::from(update.lastError());
        for (int i = 0; i < rowIds.size(); ++i) {
            update.bindValue(0, Money::cents(chain[i].balanceCents).toStored());
            update.bindValue(1, Money::cents(chain[i].currentCents).toStored());
            update.bindValue(2, rowIds[i]);
            if (!update.exec())
                throw DataError::from(update.lastError());
        }
    }
    change.commit();
}

// The dialect supplies the serialising statement. An empty text means that dialect needs none, and
// nothing is run.
void BillingService::oneChangeAtATime()
{
    const QString statement = Dialect::of(db_).serialiseStatements(Dialect::Serialised::Bills);
    if (!statement.isEmpty())
        sql::run(db_, statement);
}

void BillingService::checkAsShown(qint64 billId)
{
    // Only the bill named in shown_ is checked, and shown_ stays set after the check; any other
    // bill id passes unchecked.
    if (!shown_ || shown_->billId != billId)
        return;
    const Dialect& dialect = Dialect::of(db_);
    // lockedRead() is appended to the WHERE clause. SMSCount is not read, so a change of the
    // reminder count alone never refuses.
    QSqlQuery bill = sql::run(db_,
                              QStringLiteral("SELECT Months, AmountFee, BalanceBill, CurrentBill, "
                                             "PaidAmount, SMSDate FROM TableOfBill WHERE %1 = ?%2")
                                  .arg(dialect.rowId(), dialect.lockedRead()),
                              {billId});
    if (!bill.next())
        throw DataError(QStringLiteral("The bill is no longer in the database."));
    // Compared as the grid shows them: dates as dates, amounts to the cent.
    const bool same =
        sameDate(shown_->months, bill.value(0)) && sameAmount(shown_->amountFee, bill.value(1)) &&
        sameAmount(shown_->balanceBill, bill.value(2)) &&
        sameAmount(shown_->currentBill, bill.value(3)) &&
        sameAmount(shown_->paidAmount, bill.value(4)) && sameDate(shown_->smsDate, bill.value(5));
    if (!same)
        throw DataError(BillChangedMeanwhileText);
}

BillingKey BillingService::billingOf(qint64 billId)
{
    QSqlQuery bill = sql::run(db_,
                              QStringLiteral("SELECT IDNo, YearName, GradeName, SectionName "
                                             "FROM TableOfBill WHERE %1 = ?")
                                  .arg(Dialect::of(db_).rowId()),
                              {billId});
    // Throws when no row matches, which every single-bill change relies on.
    if (!bill.next())
        throw DataError(QStringLiteral("The bill is no longer in the database."));
    return BillingKey{bill.value(0).toString(), bill.value(1).toString(), bill.value(2).toString(),
                      bill.value(3).toString()};
}

bool BillingService::carriesPayments(const BillingKey& billing)
{
    // The scalar is null when no row matches, meaning no bill of the billing holds a nonzero paid
    // amount.
    return !sql::scalar(db_,
                        QStringLiteral("SELECT 1 FROM TableOfBill WHERE %1 AND PaidAmount <> 0 "
                                       "LIMIT 1")
                            .arg(billingCondition(Dialect::of(db_))),
                        billingValues(billing))
                .isNull();
}

bool BillingService::studentCarriesPayments(const QString& idNo)
{
    // The same test over every bill of the student, whatever the period.
    return !sql::scalar(db_,
                        QStringLiteral("SELECT 1 FROM TableOfBill WHERE IDNo = ? AND "
                                       "PaidAmount <> 0 LIMIT 1"),
                        {idNo})
                .isNull();
}
