#include <QPushButton>
#include <functional>
#include <optional>

#include "app/form1.h"
#include "billing/billing_service.h"
#include "billing/cell_rules.h"
#include "billing/grid_position.h"
#include "data/data_error.h"
#include "platform/clock.h"
#include "platform/data_grid.h"
#include "platform/data_source.h"
#include "platform/dialogs.h"
#include "platform/formats.h"
#include "platform/money.h"

namespace {

enum Column {
    DueColumn = 0,
    FeeColumn = 1,
    AmountDueColumn = 3,
    PaymentColumn = 4,
    ReminderColumn = 5,
    SendColumn = 6,
    DeleteColumn = 7
};

// Asks until an answer is accepted; nothing for an empty answer, which stands for Cancel.
// Blanks are an answer, not Cancel: they are refused like any other unreadable text. A refused
// answer is asked again with the cell's value, not with the refused text.
template <class T>
std::optional<T> askUntilAccepted(Form1& w, const QString& prompt,
                                  const std::function<QString()>& cellValue,
                                  const std::function<std::optional<T>(const QString&)>& accept,
                                  const QString& refusal)
{
    for (;;) {
        w.AnswerText = w.dialogs().input(prompt, cellValue());
        if (w.AnswerText.isEmpty())
            return std::nullopt;
        if (auto value = accept(w.AnswerText))
            return value;
        w.dialogs().warn(refusal);
    }
}

std::optional<QDateTime> storedDateTime(const DataSource& bills, const QString& field)
{
    return formats::fromStorage(bills.value(field));
}

QString cellDate(const DataSource& bills, const QString& field)
{
    const auto value = storedDateTime(bills, field);
    return value ? formats::mdy(value->date()) : QString();
}

// One change of the clicked bill through the billing service, which stores it with the
// recomputed balances of its billing. The grid then shows the billing as stored, standing on
// the bill that the anchor day leads to; the cashier hears of a refusal. The bill is found by
// its row id throughout: a tick of the automatic sender may reload the grid while a box waits
// for the cashier.
void changeBill(Form1& w, const QVariant& rowId, int column, const QDate& anchor,
                const std::function<void(BillingService&, qint64)>& change)
{
    if (!billing::standOnBill(*w.Data2, rowId))
        return;
    try {
        BillingService bills(w.Data2->database());
        change(bills, rowId.toLongLong());
    } catch (const DataError& error) {
        w.Data2->refresh();
        billing::standOnBill(*w.Data2, rowId);
        w.reportDatabaseError(error.text());
        w.DBGrid2->setCurrentColumn(column);
        return;
    }
    billing::reloadFrom(*w.Data2, anchor);
    w.DBGrid2->setCurrentColumn(column);
}

// The anchor of a change that keeps the bill's due date: that date as stored.
QDate storedDue(Form1& w, const QVariant& rowId)
{
    billing::standOnBill(*w.Data2, rowId);
    const auto due = storedDateTime(*w.Data2, QStringLiteral("Months"));
    return due ? due->date() : w.clock().today();
}

void editDueDate(Form1& w, const QVariant& rowId)
{
    const auto due = askUntilAccepted<QDateTime>(
        w, billing::DueDatePrompt,
        [&w, &rowId] {
            billing::standOnBill(*w.Data2, rowId);
            return cellDate(*w.Data2, QStringLiteral("Months"));
        },
        billing::acceptDate, billing::DateRefusal);
    if (!due)
        return;
    // The moved bill stays current: the anchor is its new due date.
    changeBill(w, rowId, DueColumn, due->date(),
               [&due](BillingService& bills, qint64 bill) { bills.changeDueDate(bill, *due); });
}

void editAmount(Form1& w, const QVariant& rowId, int column)
{
    const bool fee = column == FeeColumn;
    const double limit = fee ? billing::FeeLimit : billing::PaymentLimit;
    const auto amount = askUntilAccepted<Money>(
        w, fee ? billing::FeePrompt : billing::PaymentPrompt,
        [&w, &rowId, column] {
            billing::standOnBill(*w.Data2, rowId);
            return w.DBGrid2->cellText(column);
        },
        [limit](const QString& answer) { return billing::acceptAmount(answer, limit); },
        fee ? billing::FeeRefusal : billing::PaymentRefusal);
    if (!amount)
        return;
    changeBill(w, rowId, column, storedDue(w, rowId),
               [fee, &amount](BillingService& bills, qint64 bill) {
                   if (fee)
                       bills.changeFee(bill, *amount);
                   else
                       bills.changePayment(bill, *amount);
               });
}

void editReminder(Form1& w, const QVariant& rowId)
{
    const auto date = askUntilAccepted<QDateTime>(
        w, billing::ReminderDatePrompt,
        [&w, &rowId] {
            billing::standOnBill(*w.Data2, rowId);
            return cellDate(*w.Data2, QStringLiteral("SMSDate"));
        },
        billing::acceptDate, billing::DateRefusal);
    if (!date)
        return;
    // The date answered is held here, not in the grid, while the time is asked.
    const QDate day = date->date();
    const auto time = askUntilAccepted<QTime>(
        w, billing::ReminderTimePrompt,
        [&w, &rowId] {
            billing::standOnBill(*w.Data2, rowId);
            const auto at = storedDateTime(*w.Data2, QStringLiteral("SMSDate"));
            return at ? formats::hms24(at->time()) : QString();
        },
        billing::acceptTime, billing::TimeRefusal);
    if (!time)
        return;
    const QTime whole(time->hour(), time->minute(), time->second());
    if (!billing::standOnBill(*w.Data2, rowId))
        return;
    try {
        BillingService(w.Data2->database()).changeReminder(rowId.toLongLong(), {day, whole});
    } catch (const DataError& error) {
        w.reportDatabaseError(error.text());
        return;
    }
    // The balances do not depend on the reminder: the grid stays on the bill.
    billing::reloadOnBill(*w.Data2, rowId);
    w.DBGrid2->setCurrentColumn(ReminderColumn);
}

void deleteBill(Form1& w, const QVariant& rowId)
{
    const QString question = billing::deleteQuestion(w.DBGrid2->cellText(DueColumn),
                                                     w.DBGrid2->cellText(AmountDueColumn),
                                                     w.DBGrid2->cellText(PaymentColumn));
    if (!w.dialogs().askYesNo(question))
        return;
    if (!billing::standOnBill(*w.Data2, rowId))
        return;
    try {
        BillingService(w.Data2->database()).deleteBill(rowId.toLongLong());
    } catch (const DataError& error) {
        w.Data2->refresh();
        w.reportDatabaseError(error.text());
        return;
    }
    billing::reloadFrom(*w.Data2, w.clock().today());
    if (!w.Data2->isEmpty()) {
        w.DBGrid2->setCurrentColumn(DeleteColumn);
        return;
    }
    // The billing's last bill is gone, and with it the billing's row in the record list.
    w.HideBilling();
    w.WorkText = w.OverlayStudent.IDNo;
    w.RefreshRecordList();
    w.positionRecordList(w.WorkText);
    w.DBGrid1->setCurrentColumn(2);
}

}  // namespace

void Form1::DBGrid2_ButtonClick(int column)
{
    if (column == SendColumn) {
        SendReminderNow();
        return;
    }
    if (Data2->atEnd())
        return;
    const QVariant rowId = billing::currentBillId(*Data2);
    switch (column) {
        case DueColumn:
            editDueDate(*this, rowId);
            break;
        case FeeColumn:
        case PaymentColumn:
            editAmount(*this, rowId, column);
            break;
        case ReminderColumn:
            editReminder(*this, rowId);
            break;
        case DeleteColumn:
            deleteBill(*this, rowId);
            break;
        default:
            break;
    }
}
