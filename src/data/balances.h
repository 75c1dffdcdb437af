#pragma once

#include <QDate>
#include <QString>
#include <QVector>
#include <functional>

class DataSource;

// The balance chain of one billing, in whole cents.
struct ChainInput {
    qint64 feeCents = 0;
    qint64 paidCents = 0;
};
struct ChainOutput {
    qint64 balanceCents = 0;  // BalanceBill: carried in from the bill before
    qint64 currentCents = 0;  // CurrentBill: balance plus fee
};
QVector<ChainOutput> balanceChain(const QVector<ChainInput>& bills);

// Rewrites BalanceBill and CurrentBill of every bill that the source holds (one billing, in
// due-date order) in one transaction, reloads it, and makes the first bill due on or after
// the anchor date current (the first bill when none is). Gives false, with the engine's text
// in errorText, when the bills could not be read or the file refused the change; in the
// latter case nothing of it is stored and the source keeps the rows it read before.
bool recomputeBalances(DataSource& bills, const QDate& anchor, QString* errorText = nullptr);

// A change of the bills that the source shows (a write through it), followed by the
// recomputation above, stored as one change of the file: both or neither, so that a killed
// program or a refused write never leaves a payment with the balances of before. The anchor is
// asked for after the change. On failure nothing is kept, the source is reloaded with what is
// stored, and errorText gets the engine's text.
bool changeAndRecompute(DataSource& bills, const std::function<bool()>& change,
                        const std::function<QDate()>& anchor, QString* errorText = nullptr);
