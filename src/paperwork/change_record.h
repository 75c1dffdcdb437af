#pragma once

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

#include "platform/sheet.h"

// The change record as people read it: what the database wrote of every change of a student,
// a bill and a journal row (data/change_record_schema.h), newest first.
namespace paperwork {

struct ColumnChange {
    QString column;
    QString before;  // empty for a new row
    QString after;   // empty for a deleted row
};

struct ChangeEntry {
    qint64 changeNo = 0;
    QDateTime changedAt;
    QString changedBy;
    QString table;  // as stored: StudentRecord, TableOfBill, PaymentJournal
    qint64 rowNo = 0;
    QString idNo;
    QString action;  // insert, update, delete
    QVector<ColumnChange> columns;

    // "Student", "Bill", "Payment"
    QString tableText() const;
    // "Added", "Changed", "Deleted"
    QString actionText() const;
    // "PaidAmount: 0.00 -> 500.00; SMSCount: 0 -> 1" for a change; the values alone for a new
    // or deleted row.
    QString changesText() const;
};

struct ChangeFilter {
    QDate day;        // invalid: every day
    QString idNo;     // empty: every student
    QString cashier;  // empty: everybody
    int limit = 0;    // the newest this many; 0: all
};

class ChangeRecord {
public:
    explicit ChangeRecord(const QSqlDatabase& db);

    // Throws DataError.
    QVector<ChangeEntry> rows(const ChangeFilter& filter);
    // Everybody the record names, in name order.
    QStringList cashiers();

private:
    QSqlDatabase db_;
};

// The rows as the table an export writes.
Sheet changeSheet(const QVector<ChangeEntry>& rows);

}  // namespace paperwork
