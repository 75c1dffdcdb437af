/*
 * Sums the journal's Received and the bills' PaidAmount in cents by student number, then reports
 * each student, in sorted order, whose two sums differ, and last the whole school if its totals
 * differ.
 */
#include "books_check.h"

#include <QMap>
#include <QSqlQuery>
#include <QStringList>

#include "data/sql.h"
#include "platform/money.h"

namespace books_check {

namespace {

// Sums in cents by student number, the whole school under the empty key.
QMap<QString, qint64> sums(const QSqlDatabase& db, const QString& amount, const QString& table)
{
    QMap<QString, qint64> cents;
    QSqlQuery q = sql::run(db, QStringLiteral("SELECT IDNo, %1 FROM %2").arg(amount, table));
    while (q.next()) {
        const qint64 c = Money::fromStored(q.value(1)).inCents();
        cents[q.value(0).toString()] += c;
        // Each row counts twice: once for its student and once under the empty key, which becomes
        // the school total.
        cents[QString()] += c;
    }
    return cents;
}

}  // namespace

QString disagreements(const QSqlDatabase& db)
{
    const QMap<QString, qint64> journal =
        sums(db, QStringLiteral("Received"), QStringLiteral("PaymentJournal"));
    const QMap<QString, qint64> bills =
        sums(db, QStringLiteral("PaidAmount"), QStringLiteral("TableOfBill"));
    QStringList keys = journal.keys() + bills.keys();
    keys.removeDuplicates();
    keys.sort();
    // The students first, then the school.
    keys.removeAll(QString());
    keys << QString();
    QStringList found;
    for (const QString& key : keys) {
        // A student with rows in only one table gets 0 from value() on the other side, so journal
        // 15.00 against no bills is still reported.
        const qint64 inJournal = journal.value(key);
        const qint64 onBills = bills.value(key);
        if (inJournal != onBills)
            found << QStringLiteral("%1: journal %2, bills %3")
                         .arg(key.isEmpty() ? QStringLiteral("school") : key,
                              Money::cents(inJournal).format(), Money::cents(onBills).format());
    }
    return found.join(QStringLiteral("; "));
}

}  // namespace books_check
