#pragma once

#include <QVector>
#include <QtGlobal>

// The balance chain of one billing, in whole cents.
struct ChainInput {
    qint64 feeCents = 0;
    qint64 paidCents = 0;
};
struct ChainOutput {
    qint64 balanceCents = 0;  // BalanceBill: carried in from the bill before
    qint64 currentCents = 0;  // CurrentBill: balance plus fee
};
// The bills in due order; what each carries in and what it comes to.
QVector<ChainOutput> balanceChain(const QVector<ChainInput>& bills);
