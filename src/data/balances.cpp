#include "data/balances.h"

#include "platform/data_source.h"
#include "platform/formats.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

QVector<ChainOutput> balanceChain(const QVector<ChainInput>& bills)
{
    QVector<ChainOutput> chain;
    chain.reserve(bills.size());
    qint64 carried = 0;
    for (const ChainInput& bill : bills) {
        ChainOutput out;
        out.balanceCents = carried;
        out.currentCents = carried + bill.feeCents;
        carried = out.currentCents - bill.paidCents;
        chain.append(out);
    }
    return chain;
}

namespace {

QString engineText(const QSqlError& error)
{
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.isEmpty() ? QStringLiteral("unknown error") : text;
}

QString quotedIdentifier(const QString& name)
{
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

bool fail(QString* errorText, const QString& text)
{
    if (errorText)
        *errorText = text;
    return false;
}

// Undoes everything since the savepoint and ends it, which ends the transaction too when the
// savepoint began it.
void undoSavepoint(QSqlQuery& query, const QString& name)
{
    query.exec(QStringLiteral("ROLLBACK TO ") + name);
    query.exec(QStringLiteral("RELEASE ") + name);
}

// Writes every bill's two derived amounts in one transaction: either the whole chain is
// stored or, when the file refuses any row, none of it.
bool storeChain(QSqlDatabase db, const QString& table, const QVector<qint64>& rowIds,
                const QVector<ChainOutput>& chain, QString* errorText)
{
    // A savepoint, not a transaction, since the chain may be part of a larger change.
    QSqlQuery savepoint(db);
    if (!savepoint.exec(QStringLiteral("SAVEPOINT balance_chain")))
        return fail(errorText, engineText(savepoint.lastError()));
    QString error;
    {
        QSqlQuery update(db);
        if (!update.prepare(QStringLiteral("UPDATE %1 SET BalanceBill = ?, CurrentBill = ? "
                                           "WHERE rowid = ?")
                                .arg(quotedIdentifier(table)))) {
            error = engineText(update.lastError());
        }
        for (int i = 0; error.isEmpty() && i < rowIds.size(); ++i) {
            update.bindValue(0, formats::fromCents(chain[i].balanceCents));
            update.bindValue(1, formats::fromCents(chain[i].currentCents));
            update.bindValue(2, rowIds[i]);
            if (!update.exec())
                error = engineText(update.lastError());
        }
    }
    if (error.isEmpty() && !savepoint.exec(QStringLiteral("RELEASE balance_chain")))
        error = engineText(savepoint.lastError());
    if (!error.isEmpty()) {
        undoSavepoint(savepoint, QStringLiteral("balance_chain"));
        return fail(errorText, error);
    }
    return true;
}

}  // namespace

bool recomputeBalances(DataSource& bills, const QDate& anchor, QString* errorText)
{
    if (!bills.refresh())
        return fail(errorText, bills.lastError());

    const int rowIdField = bills.fieldIndex(QStringLiteral("RowId"));
    const int feeField = bills.fieldIndex(QStringLiteral("AmountFee"));
    const int paidField = bills.fieldIndex(QStringLiteral("PaidAmount"));
    const int monthsField = bills.fieldIndex(QStringLiteral("Months"));
    const QString table = bills.recordSource().table;
    if (table.isEmpty() || rowIdField < 0 || feeField < 0 || paidField < 0)
        return fail(errorText,
                    QStringLiteral("The bills are not shown in a form that can be changed."));

    // Amounts are carried in whole cents, so no leftover of binary fractions builds up along
    // the chain; a missing amount counts as 0.
    QVector<ChainInput> inputs;
    QVector<qint64> rowIds;
    inputs.reserve(bills.rowCount());
    rowIds.reserve(bills.rowCount());
    for (int row = 0; row < bills.rowCount(); ++row) {
        inputs.append({formats::toCents(bills.value(row, feeField).toDouble()),
                       formats::toCents(bills.value(row, paidField).toDouble())});
        rowIds.append(bills.value(row, rowIdField).toLongLong());
    }
    // Every bill is written, changed or not, so the stored chain is whole again even when an
    // earlier change left it inconsistent.
    if (!rowIds.isEmpty() &&
        !storeChain(bills.database(), table, rowIds, balanceChain(inputs), errorText)) {
        return false;
    }

    if (!bills.refresh())
        return fail(errorText, bills.lastError());

    // A due date compares by its day: a bill due on the anchor day counts, at whatever time.
    const QDateTime from(anchor, QTime(0, 0));
    const int row = monthsField < 0 || !anchor.isValid()
                        ? -1
                        : bills.findFirstRow([&](const DataSource& source, int r) {
                              const auto due = formats::fromStorage(source.value(r, monthsField));
                              return due && *due >= from;
                          });
    if (row >= 0)
        bills.setCurrentRow(row);
    else if (!bills.isEmpty())
        bills.setCurrentRow(0);
    if (errorText)
        errorText->clear();
    return true;
}

bool changeAndRecompute(DataSource& bills, const std::function<bool()>& change,
                        const std::function<QDate()>& anchor, QString* errorText)
{
    QSqlQuery savepoint(bills.database());
    if (!savepoint.exec(QStringLiteral("SAVEPOINT bill_change")))
        return fail(errorText, engineText(savepoint.lastError()));
    QString error;
    if (!change())
        error = bills.lastError().isEmpty() ? QStringLiteral("unknown error") : bills.lastError();
    else if (!recomputeBalances(bills, anchor(), &error) && error.isEmpty())
        error = QStringLiteral("unknown error");
    if (error.isEmpty() && !savepoint.exec(QStringLiteral("RELEASE bill_change")))
        error = engineText(savepoint.lastError());
    if (error.isEmpty())
        return true;
    undoSavepoint(savepoint, QStringLiteral("bill_change"));
    bills.refresh();
    return fail(errorText, error);
}
