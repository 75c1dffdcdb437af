/*
 * Declares a bill's reminder amounts and the function that words them into the SMS text.
 */
#pragma once

#include <QDate>
#include <QString>

#include "platform/money.h"

struct ReminderBill {
    Money fee;              // AmountFee
    Money previousBalance;  // BalanceBill
    Money amountDue;        // CurrentBill
    QDate dueDate;          // Months
};

QString BuildReminderText(const ReminderBill& bill, const QString& guardianName);
