#pragma once

#include <QDate>
#include <QVariant>

class DataSource;

// Where the billing grid stands among the bills it shows: on one bill by its row id, or on the
// bill that a due date leads to. The bills are rows of the billing grid's statement.
namespace billing {

// The row id of the current bill; null when there is none.
QVariant currentBillId(const DataSource& bills);

// The row of the bill among the rows; -1 when they do not hold it.
int rowOfBill(const DataSource& bills, const QVariant& billId);

// Makes the bill current; false, and nothing moves, when the rows do not hold it.
bool standOnBill(DataSource& bills, const QVariant& billId);

// The first bill due on or after the anchor day, at whatever time of that day; the first bill
// when none is (or the anchor is no date); -1 without bills.
int billDueFrom(const DataSource& bills, const QDate& anchor);

// The bills read again, with the bill that the anchor day leads to current.
void reloadFrom(DataSource& bills, const QDate& anchor);

// The bills read again, standing on the bill they stood on; on the first bill when it is gone.
void reloadOnBill(DataSource& bills, const QVariant& billId);

}  // namespace billing
