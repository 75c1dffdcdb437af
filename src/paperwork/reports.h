#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QVector>
#include <functional>

#include "browse/list_row.h"
#include "browse/record_list_query.h"
#include "paperwork/payment_journal.h"
#include "platform/money.h"
#include "platform/sheet.h"

// What the cashier's paperwork shows, read from the file: plain data that the documents and
// the comma-separated files are made from.
namespace paperwork {

struct StudentNames {
    QString idNo;
    QString lastName;
    QString firstName;
    QString middleName;
    QString guardian;
    QString contactNo;

    // "LAST, FIRST MIDDLE"
    QString fullName() const;
};

// One receipt with whom it was for.
struct Receipt {
    JournalEntry entry;
    StudentNames student;
    // Printed before: this copy says it is a reprint.
    bool reprint = false;
};

// What a group of receipts of the day adds up to: one way of paying, or one cashier.
struct Subtotal {
    QString name;
    int receipts = 0;
    Money total;
};

// Every receipt of one day, corrections included, and what they add up to.
struct Collections {
    QDate day;
    QVector<Receipt> receipts;
    Money total;
    // By the way of paying (MethodNotStated where nobody said) and by cashier, in name order;
    // each adds up to the total.
    QVector<Subtotal> byMethod;
    QVector<Subtotal> byCashier;
};

struct StatementBill {
    QDateTime due;
    Money fee;
    Money previousBalance;
    Money currentBill;
    Money paid;
    Money balance;  // current bill less paid
};

struct Statement {
    StudentNames student;
    QString yearName;
    QString gradeName;
    QString sectionName;
    QDate asOf;
    QVector<StatementBill> bills;
    QVector<JournalEntry> payments;
    Money totalReceived;  // of the payments, reversals and corrections included
    Money totalFees;
    Money totalPaid;
    Money balance;  // of the whole period: every fee less every payment
    // What is owed on the bills due by asOf, after every payment of the period.
    Money amountDue;
};

struct OutstandingLine {
    int student = 0;  // in Outstanding::names
    Money overdue;
    QDate oldestUnpaid;  // the due date of the oldest bill not covered by the payments
};

struct OutstandingGroup {
    QString yearName;
    QString gradeName;
    QString sectionName;
    QVector<OutstandingLine> lines;
    Money total;
};

struct Outstanding {
    QDate asOf;
    QVector<OutstandingGroup> groups;
    Money total;
    int students = 0;  // each once, however many periods they owe on
    // Every student a line may name, each once: a school's list has tens of thousands of lines.
    QVector<StudentNames> names;

    const StudentNames& student(const OutstandingLine& line) const { return names[line.student]; }
};

// A receipt's number as paper shows it: "000012".
QString receiptNumber(qint64 number);

// Long reports ask now and then whether to go on; false stops them (they give nothing then).
using Progress = std::function<bool(int done, int total)>;

Receipt readReceipt(const QSqlDatabase& db, qint64 receiptNo);
Collections readCollections(const QSqlDatabase& db, const QDate& day);
Statement readStatement(const QSqlDatabase& db, const QString& idNo, const QString& year,
                        const QString& grade, const QString& section, const QDate& asOf);
// The billing periods of the filter (the year period, grade and section lists and the gender
// filter, whichever view is shown) with an unpaid balance on bills due by asOf, grouped by
// period, grade and section and sorted by name within each.
std::optional<Outstanding> readOutstanding(const QSqlDatabase& db, const browse::ListFilter& filter,
                                           const QDate& asOf, const Progress& progress = {});

// The tables of the exports (CSV or spreadsheet files).
Sheet collectionsSheet(const Collections& c);
Sheet outstandingSheet(const Outstanding& o);

}  // namespace paperwork

namespace paperwork {

// Every row of the record list for the filter (not only those loaded yet), with the fields
// its cells are made from.
Sheet recordListSheet(const QSqlDatabase& db, const browse::ListFilter& filter);

// Fills in the row's billing period when it names none (the student view): the student's
// newest by due date. False when the student has no bills.
bool completePeriod(const QSqlDatabase& db, ListRow& row);
// The bills of one billing as the billing grid shows them, in its order.
Sheet billsSheet(const QSqlDatabase& db, const QString& idNo, const QString& year,
                 const QString& grade, const QString& section);

}  // namespace paperwork
