#pragma once

#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <optional>

#include "platform/money.h"

class Dialect;

namespace paperwork {

// How a payment was made, where the cashier said: one of PaymentMethods (or empty: not
// stated) and the cheque's, transfer's or wallet's reference.
struct PaymentWay {
    QString method;
    QString reference;
};

// The methods a cashier chooses from, in the order offered.
const QStringList& paymentMethods();
// How paperwork names the method of a row that does not state one.
inline const QString MethodNotStated = QStringLiteral("Not stated");

// One row of the payment journal: a change of one bill's paid amount and the receipt that
// stands for it. A negative amount received is a correction.
struct JournalEntry {
    qint64 receiptNo = 0;
    QDateTime receivedAt;
    QString idNo;
    qint64 billId = 0;
    QString yearName;
    QString gradeName;
    QString sectionName;
    QDateTime dueDate;
    Money paidBefore;
    Money paidAfter;
    Money received;
    // What was left after the change: on the bill (amount due less paid) and on the whole
    // period (every fee less every payment).
    Money billBalance;
    Money periodBalance;
    // Who took it: the operating-system user on the file, the signed-in role on a server.
    QString cashier;
    PaymentWay way;
    // The receipt a correction or reversal takes back from (the bill's last payment before
    // it); 0 for a payment.
    qint64 corrects = 0;

    bool isCorrection() const { return received < Money(); }
    // How the paperwork names a row that is not a plain payment: a payment taken back whole
    // (its bill deleted, or its amount corrected to nothing) is a reversal, a smaller one a
    // correction.
    QString note() const;
};

// A payment that a bill holds, with what its journal row needs to name the bill once the bill
// is gone.
struct PaymentOnBill {
    qint64 billId = 0;
    QString idNo;
    QString yearName;
    QString gradeName;
    QString sectionName;
    QVariant dueDate;
    Money paid;
};

// The journal of one connection. Writes run inside the caller's transaction, so that the bill's
// change, the journal row and the counter are stored together or not at all.
class PaymentJournal {
public:
    explicit PaymentJournal(const QSqlDatabase& db);

    // What the bill holds as paid now; throws DataError when it is gone.
    Money paidOf(qint64 billId);
    // Writes the row of a change of the bill's paid amount, already stored and recomputed, from
    // `before` to what the bill holds now; gives its receipt number, or 0 when nothing changed.
    qint64 record(qint64 billId, Money before, const QDateTime& at, const PaymentWay& way = {});

    // The payments held by the bills that `where` selects (a condition on TableOfBill of the
    // program's own, its values bound), read before those bills are deleted.
    QVector<PaymentOnBill> paymentsOn(const QString& where, const QVariantList& values);
    // Writes, for each payment whose bill has been deleted, the row that takes it back out of
    // the books under a receipt number of its own, so that the journal keeps adding up to what
    // the bills hold; gives the numbers in the order of the payments.
    QVector<qint64> reverse(const QVector<PaymentOnBill>& payments, const QDateTime& at);

    std::optional<JournalEntry> receipt(qint64 receiptNo);
    // How often the receipt was printed; a print after the first says it is a reprint.
    int printsOf(qint64 receiptNo);
    // Counts a print of the receipt.
    void countPrint(qint64 receiptNo);
    // The receipts of a bill, found by its id (whatever its due date), oldest first.
    QVector<JournalEntry> receiptsOfBill(qint64 billId);
    // The receipts of a student's period, oldest first.
    QVector<JournalEntry> receiptsOfPeriod(const QString& idNo, const QString& year,
                                           const QString& grade, const QString& section);
    // The receipts from `from` (included) to `to` (excluded), in order of their numbers.
    QVector<JournalEntry> receiptsBetween(const QDateTime& from, const QDateTime& to);

private:
    // The row of a change of the bill's paid amount from `before` to `after`, with the next
    // receipt number, which it gives.
    qint64 write(const PaymentOnBill& bill, Money before, Money after, Money billBalance,
                 const QDateTime& at, const PaymentWay& way);
    QVector<JournalEntry> select(const QString& where, const QVariantList& values);

    QSqlDatabase db_;
};

}  // namespace paperwork
