/*
 * Sets the billing grid's current row, either by a bill's row id or by the first bill due on or
 * after a day. The name of the row-id field comes from the database's dialect rather than from
 * this code. The reload functions refresh the rows first and then place the current row.
 */
#include "billing/grid_position.h"

#include "data/dialect.h"
#include "platform/data_source.h"
#include "platform/formats.h"

namespace billing {

namespace {

QString idField(const DataSource& bills)
{
    return Dialect::of(bills.database()).rowIdAlias();
}

}  // namespace

QVariant currentBillId(const DataSource& bills)
{
    return bills.value(idField(bills));
}

int rowOfBill(const DataSource& bills, const QVariant& billId)
{
    if (billId.isNull())
        return -1;
    const int field = bills.fieldIndex(idField(bills));
    // The current row is tried first, so a grid already standing on the bill needs no search.
    if (!bills.atEnd() && bills.value(bills.currentRow(), field) == billId)
        return bills.currentRow();
    return bills.findFirstRow([field, &billId](const DataSource& source, int row) {
        return source.value(row, field) == billId;
    });
}

bool standOnBill(DataSource& bills, const QVariant& billId)
{
    const int row = rowOfBill(bills, billId);
    if (row < 0)
        return false;
    bills.setCurrentRow(row);
    return true;
}

int billDueFrom(const DataSource& bills, const QDate& anchor)
{
    if (bills.isEmpty())
        return -1;
    const int months = bills.fieldIndex(QStringLiteral("Months"));
    // The due date is read from the field named Months. Without that field, or without a valid
    // anchor, the grid stands on the first bill.
    if (months < 0 || !anchor.isValid())
        return 0;
    // Midnight of the anchor day, so a bill due at any time that day counts.
    const QDateTime from(anchor, QTime(0, 0));
    const int row = bills.findFirstRow([months, &from](const DataSource& source, int r) {
        const auto due = formats::fromStorage(source.value(r, months));
        // A value that does not read as a date never matches.
        return due && *due >= from;
    });
    return row >= 0 ? row : 0;
}

void reloadFrom(DataSource& bills, const QDate& anchor)
{
    bills.refresh();
    bills.setCurrentRow(billDueFrom(bills, anchor));
}

void reloadOnBill(DataSource& bills, const QVariant& billId)
{
    bills.refresh();
    standOnBill(bills, billId);
}

}  // namespace billing
