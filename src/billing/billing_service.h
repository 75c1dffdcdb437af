#pragma once

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>
#include <QVector>
#include <optional>

#include "paperwork/payment_journal.h"
#include "platform/money.h"

// One student's bills for one year period, grade and section. Period texts compare without
// regard to case, as the file's columns do.
struct BillingKey {
    QString idNo;
    QString year;
    QString grade;
    QString section;
};

// A bill as a cashier saw it when choosing to change it: its stored values as the billing
// grid read them.
struct BillAsShown {
    qint64 billId = 0;
    QVariant months;
    QVariant amountFee;
    QVariant balanceBill;
    QVariant currentBill;
    QVariant paidAmount;
    QVariant smsDate;
};

// What a cashier is told when a bill was changed by someone else since it was shown.
inline const QString BillChangedMeanwhileText = QStringLiteral(
    "Another cashier changed this bill meanwhile; the billing now shows their values. Enter "
    "the change again if it is still needed.");

// Every write of the bills. Each call is one change of the file: the change and the
// recomputation of the billing's balance chain that follows it are stored together or not at
// all. Calls throw DataError with the engine's text when the file refuses; nothing of the
// change is kept then.
class BillingService {
public:
    explicit BillingService(const QSqlDatabase& db);

    // The student's first billing of a year period (in the order bills were entered), whatever
    // its grade and section.
    std::optional<BillingKey> findExisting(const QString& idNo, const QString& year);
    // Creates the billing as create() does unless the student has a billing of the year
    // period already; gives that one then, and writes nothing. The check and the bills are one
    // change: two windows creating the same billing at once make it once.
    std::optional<BillingKey> createUnlessExisting(const BillingKey& billing, Money fee,
                                                   const QVector<QDate>& dueDates);

    // One bill per due date with the same fee, each reminded at 09:00 on its due date, stored
    // with their balances.
    void create(const BillingKey& billing, Money fee, const QVector<QDate>& dueDates);

    // A bill after the billing's last one in due order, taking over its period texts and fee
    // (the key's texts and 0 when the billing has none), reminded at 09:00 on its due date.
    // Gives the new bill's row id.
    qint64 addDueDate(const BillingKey& billing, const QDateTime& due);

    // From now on a change of the shown bill (due date, fee, payment, reminder, deletion) is
    // refused with BillChangedMeanwhileText when the bill no longer holds the shown values
    // (the reminder count aside, which the senders keep): the cashier decided on what was
    // shown, and another window's change is never silently overwritten.
    void requireAsShown(const BillAsShown& shown) { shown_ = shown; }

    // Changes of one bill, by its row id, each followed by the recomputation of its billing.
    // A bill that is no longer in the file throws.
    void changeDueDate(qint64 billId, const QDateTime& due);
    void changeFee(qint64 billId, Money fee);
    // A change of the paid amount also writes the payment journal's row and takes the next
    // receipt number, in the same change; gives that number, or 0 when the amount stayed.
    // The way it was paid goes with the journal's row.
    qint64 changePayment(qint64 billId, Money paid, const QDateTime& receivedAt,
                         const paperwork::PaymentWay& way = {});
    qint64 changePayment(qint64 billId, Money paid)
    {
        return changePayment(billId, paid, QDateTime::currentDateTime());
    }
    // Deleting a bill that holds a payment takes the payment back out of the books with it: a
    // journal row of its own receipt number, in the same change. Gives that number, or 0 when
    // the bill held none.
    qint64 deleteBill(qint64 billId, const QDateTime& at);
    qint64 deleteBill(qint64 billId) { return deleteBill(billId, QDateTime::currentDateTime()); }
    // The reminder's date and time; the balances do not depend on it.
    void changeReminder(qint64 billId, const QDateTime& at);

    // Every bill of the billing, or of the student; each payment they hold is taken back as
    // deleteBill() takes it. Give the reversals' receipt numbers.
    QVector<qint64> deletePeriod(const BillingKey& billing, const QDateTime& at);
    QVector<qint64> deletePeriod(const BillingKey& billing)
    {
        return deletePeriod(billing, QDateTime::currentDateTime());
    }
    QVector<qint64> deleteStudentBills(const QString& idNo, const QDateTime& at);

    // Rewrites the previous balance and amount due of every bill of the billing, in due order
    // (due date, reminder time, order of entry), whether or not they changed.
    void recompute(const BillingKey& billing);

    // The billing a bill belongs to.
    BillingKey billingOf(qint64 billId);

    // Whether a bill of the billing (or of the student) holds a payment, so that deleting it
    // would take money back out of the books.
    bool carriesPayments(const BillingKey& billing);
    bool studentCarriesPayments(const QString& idNo);

private:
    // Every change of the bills runs first this, inside its transaction: the windows change
    // bills one after another, so that a billing's balance chain is recomputed from what the
    // other window stored, and a check reads what no one changes before the write.
    void oneChangeAtATime();
    // Throws when a shown bill required by requireAsShown() changed since it was shown.
    void checkAsShown(qint64 billId);
    // One column of one bill (a name of this class's own, never outside input), then the
    // recomputation of the bill's billing.
    void changeAndRecompute(qint64 billId, const QString& column, const QVariant& value);
    // Deletes the bills that `where` (a condition of this class's own) selects, each payment
    // they hold reversed in the journal.
    QVector<qint64> deleteWhere(const QString& where, const QVariantList& values,
                                const QDateTime& at);

    QSqlDatabase db_;
    std::optional<BillAsShown> shown_;
};
