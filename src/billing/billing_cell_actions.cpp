#include <QPushButton>
#include <functional>
#include <optional>

#include "app/form1.h"
#include "billing/cell_rules.h"
#include "data/balances.h"
#include "platform/clock.h"
#include "platform/data_grid.h"
#include "platform/data_source.h"
#include "platform/dialogs.h"
#include "platform/formats.h"

namespace {

const QString RowIdField = QStringLiteral("RowId");

enum Column {
    DueColumn = 0,
    FeeColumn = 1,
    AmountDueColumn = 3,
    PaymentColumn = 4,
    ReminderColumn = 5,
    SendColumn = 6,
    DeleteColumn = 7
};

// Makes the clicked bill current again: a tick of the automatic sender may reload the grid
// while a box waits for the cashier. False when the bill is gone.
bool backToBill(DataSource& bills, const QVariant& rowId)
{
    if (!bills.atEnd() && bills.value(RowIdField) == rowId)
        return true;
    return bills.findFirst([&rowId](const DataSource& source, int row) {
        return source.value(row, RowIdField) == rowId;
    });
}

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

// Writes one field of the clicked bill and recomputes the balances, anchored on the bill's due
// date as its cell then shows it, as one change; the cashier hears of a refusal.
bool changeBill(Form1& w, const QVariant& rowId, const QString& field, const QVariant& value,
                int column)
{
    if (!backToBill(*w.Data2, rowId))
        return false;
    QString error;
    const bool stored = changeAndRecompute(
        *w.Data2,
        [&] {
            return w.Data2->writeCurrent({{field, value}});
        },
        [&w] {
            const auto shown = formats::parseDate(w.DBGrid2->cellText(DueColumn));
            return shown ? shown->date() : w.clock().today();
        },
        &error);
    if (!stored) {
        backToBill(*w.Data2, rowId);
        w.reportDatabaseError(error);
    }
    w.DBGrid2->setCurrentColumn(column);
    return stored;
}

void editDueDate(Form1& w, const QVariant& rowId)
{
    const auto due = askUntilAccepted<QDateTime>(
        w, billing::DueDatePrompt,
        [&w, &rowId] {
            backToBill(*w.Data2, rowId);
            return cellDate(*w.Data2, QStringLiteral("Months"));
        },
        billing::acceptDate, billing::DateRefusal);
    if (due)
        changeBill(w, rowId, QStringLiteral("Months"), formats::toStorage(*due), DueColumn);
}

void editAmount(Form1& w, const QVariant& rowId, int column)
{
    const bool fee = column == FeeColumn;
    const double limit = fee ? billing::FeeLimit : billing::PaymentLimit;
    const auto amount = askUntilAccepted<double>(
        w, fee ? billing::FeePrompt : billing::PaymentPrompt,
        [&w, &rowId, column] {
            backToBill(*w.Data2, rowId);
            return w.DBGrid2->cellText(column);
        },
        [limit](const QString& answer) { return billing::acceptAmount(answer, limit); },
        fee ? billing::FeeRefusal : billing::PaymentRefusal);
    if (amount)
        changeBill(w, rowId, fee ? QStringLiteral("AmountFee") : QStringLiteral("PaidAmount"),
                   *amount, column);
}

void editReminder(Form1& w, const QVariant& rowId)
{
    const auto date = askUntilAccepted<QDateTime>(
        w, billing::ReminderDatePrompt,
        [&w, &rowId] {
            backToBill(*w.Data2, rowId);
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
            backToBill(*w.Data2, rowId);
            const auto at = storedDateTime(*w.Data2, QStringLiteral("SMSDate"));
            return at ? formats::hms24(at->time()) : QString();
        },
        billing::acceptTime, billing::TimeRefusal);
    if (!time)
        return;
    const QTime whole(time->hour(), time->minute(), time->second());
    if (!backToBill(*w.Data2, rowId))
        return;
    if (!w.Data2->writeCurrent(
            {{QStringLiteral("SMSDate"), formats::toStorage(QDateTime(day, whole))}})) {
        w.reportDatabaseError(w.Data2->lastError());
        return;
    }
    w.DBGrid2->setCurrentColumn(ReminderColumn);
}

void deleteBill(Form1& w, const QVariant& rowId)
{
    const QString question = billing::deleteQuestion(w.DBGrid2->cellText(DueColumn),
                                                     w.DBGrid2->cellText(AmountDueColumn),
                                                     w.DBGrid2->cellText(PaymentColumn));
    if (!w.dialogs().askYesNo(question))
        return;
    if (!backToBill(*w.Data2, rowId))
        return;
    QString error;
    if (!changeAndRecompute(
            *w.Data2, [&w] { return w.Data2->deleteCurrent(); }, [&w] { return w.clock().today(); },
            &error)) {
        w.reportDatabaseError(error);
        return;
    }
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
    const QVariant rowId = Data2->value(RowIdField);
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
