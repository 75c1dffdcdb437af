/*
 * Runs the bills in order, carrying each one's unpaid rest into the next bill's balance.
 */
#include "data/balances.h"

QVector<ChainOutput> balanceChain(const QVector<ChainInput>& bills)
{
    QVector<ChainOutput> chain;
    chain.reserve(bills.size());
    qint64 carried = 0;
    for (const ChainInput& bill : bills) {
        ChainOutput out;
        out.balanceCents = carried;
        out.currentCents = carried + bill.feeCents;
        // A fee of 500 paid 300 gives current 500 and carries 200 into the next bill.
        carried = out.currentCents - bill.paidCents;
        chain.append(out);
    }
    return chain;
}
