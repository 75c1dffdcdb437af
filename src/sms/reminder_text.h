#pragma once

#include <QDate>
#include <QString>

struct ReminderBill {
    double fee = 0;              // AmountFee
    double previousBalance = 0;  // BalanceBill
    double amountDue = 0;        // CurrentBill
    QDate dueDate;               // Months
};

QString BuildReminderText(const ReminderBill& bill, const QString& guardianName);
