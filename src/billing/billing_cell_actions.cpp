// The billing grid's cell buttons: the due date, the fee, the payment and the reminder asked
// for and changed through the billing service, and a bill deleted.
#include <QPushButton>
#include <functional>
#include <optional>

#include "billing/billing_grid.h"
#include "billing/billing_service.h"
#include "billing/cell_rules.h"
#include "billing/grid_position.h"
#include "data/data_error.h"
#include "data/lost_connection.h"
#include "data/server_rights.h"
#include "platform/clock.h"
#include "platform/data_grid.h"
#include "platform/data_source.h"
#include "platform/dialogs.h"
#include "platform/formats.h"
#include "platform/money.h"
#include "platform/reported_write.h"

namespace {

// Asks until an answer is accepted; nothing for an empty answer, which stands for Cancel.
// Blanks are an answer, not Cancel: they are refused like any other unreadable text. A refused
// answer is asked again with the cell's value, not with the refused text.
template <class T>
std::optional<T> askUntilAccepted(Dialogs& dialogs, const QString& prompt,
                                  const std::function<QString()>& cellValue,
                                  const std::function<std::optional<T>(const QString&)>& accept,
                                  const QString& refusal)
{
    for (;;) {
        const QString answer = dialogs.input(prompt, cellValue());
        if (answer.isEmpty())
            return std::nullopt;
        if (auto value = accept(answer))
            return value;
        dialogs.warn(refusal);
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

}  // namespace

void BillingGrid::cellButtonClicked(int column)
{
    if (column == SendColumn) {
        emit sendReminderRequested();
        return;
    }
    if (bills_->atEnd())
        return;
    const QVariant billId = billing::currentBillId(*bills_);
    shown_ = currentBill()->bill;
    switch (column) {
        case DueColumn:
            editDueDate(billId);
            break;
        case FeeColumn:
        case PaymentColumn:
            editAmount(billId, column, askPaymentMethod_);
            break;
        case ReminderColumn:
            editReminder(billId);
            break;
        case DeleteColumn:
            deleteBill(billId);
            break;
        default:
            break;
    }
}

// One change of the clicked bill through the billing service, which stores it with the
// recomputed balances of its billing. The grid then shows the billing as stored, standing on
// the bill that the anchor day leads to; the cashier hears of a refusal. The bill is found by
// its row id throughout: a tick of the automatic sender may reload the grid while a box waits
// for the cashier.
void BillingGrid::changeBill(const QVariant& billId, int column, const QDate& anchor,
                             const std::function<void(BillingService&, qint64)>& change)
{
    if (!billing::standOnBill(*bills_, billId))
        return;
    try {
        BillingService bills(bills_->liveDatabase());
        if (shown_)
            bills.requireAsShown(*shown_);
        change(bills, billId.toLongLong());
    } catch (const DataError& error) {
        tellRefusal(billId, error);
        grid_->setCurrentColumn(column);
        return;
    }
    billing::reloadFrom(*bills_, anchor);
    grid_->setCurrentColumn(column);
}

void BillingGrid::tellRefusal(const QVariant& billId, const DataError& error)
{
    // Without the server the grid keeps what it shows, and reads it again when the server
    // answers.
    const QSqlDatabase db = bills_->database();
    if (!database::isLost(db)) {
        bills_->refresh();
        billing::standOnBill(*bills_, billId);
    }
    // Nothing is wrong with the database when another window was first: the cashier needs
    // the sentence alone.
    if (error.text() == BillChangedMeanwhileText)
        dialogs_.warn(error.text());
    else
        reportFailedWrite(dialogs_, db, error);
}

// The anchor of a change that keeps the bill's due date: that date as stored.
QDate BillingGrid::storedDue(const QVariant& billId)
{
    billing::standOnBill(*bills_, billId);
    const auto due = storedDateTime(*bills_, QStringLiteral("Months"));
    return due ? due->date() : clock_.today();
}

void BillingGrid::editDueDate(const QVariant& billId)
{
    const auto due = askUntilAccepted<QDateTime>(
        dialogs_, billing::DueDatePrompt,
        [this, &billId] {
            billing::standOnBill(*bills_, billId);
            return cellDate(*bills_, QStringLiteral("Months"));
        },
        billing::acceptDate, billing::DateRefusal);
    if (!due)
        return;
    // The moved bill stays current: the anchor is its new due date.
    changeBill(billId, DueColumn, due->date(),
               [&due](BillingService& bills, qint64 bill) { bills.changeDueDate(bill, *due); });
}

void BillingGrid::payWithMethod()
{
    if (bills_->atEnd())
        return;
    const QVariant billId = billing::currentBillId(*bills_);
    shown_ = currentBill()->bill;
    editAmount(billId, PaymentColumn, true);
}

std::optional<paperwork::PaymentWay> BillingGrid::askPaymentWay()
{
    const auto method = askUntilAccepted<QString>(
        dialogs_, billing::paymentMethodPrompt(), [] { return QStringLiteral("1"); },
        billing::acceptPaymentMethod, billing::PaymentMethodRefusal);
    if (!method)
        return std::nullopt;
    paperwork::PaymentWay way{*method, {}};
    // A reference may be left out: an empty answer is none.
    if (billing::hasReference(*method))
        way.reference = dialogs_.input(billing::PaymentReferencePrompt, QString()).trimmed();
    return way;
}

void BillingGrid::editAmount(const QVariant& billId, int column, bool askMethod)
{
    const bool fee = column == FeeColumn;
    const double limit = fee ? billing::FeeLimit : billing::PaymentLimit;
    const auto amount = askUntilAccepted<Money>(
        dialogs_, fee ? billing::FeePrompt : billing::PaymentPrompt,
        [this, &billId, column] {
            billing::standOnBill(*bills_, billId);
            return grid_->cellText(column);
        },
        [limit](const QString& answer) { return billing::acceptAmount(answer, limit); },
        fee ? billing::FeeRefusal : billing::PaymentRefusal);
    if (!amount)
        return;
    if (!fee && billing::standOnBill(*bills_, billId) &&
        !server_rights::mayChangePayment(
            server_rights::of(databasePath_),
            Money::fromStored(bills_->value(QStringLiteral("PaidAmount"))).inCents(),
            amount->inCents())) {
        dialogs_.warn(server_rights::SupervisorOnlyText);
        grid_->setCurrentColumn(PaymentColumn);
        return;
    }
    // The way of paying is asked of a payment only; a cancel leaves the bill as it was.
    paperwork::PaymentWay way;
    if (!fee && askMethod) {
        const auto asked = askPaymentWay();
        if (!asked)
            return;
        way = *asked;
    }
    changeBill(billId, column, storedDue(billId),
               [this, fee, &amount, &way](BillingService& bills, qint64 bill) {
                   if (fee)
                       bills.changeFee(bill, *amount);
                   else
                       bills.changePayment(bill, *amount, clock_.now(), way);
               });
}

void BillingGrid::editReminder(const QVariant& billId)
{
    const auto date = askUntilAccepted<QDateTime>(
        dialogs_, billing::ReminderDatePrompt,
        [this, &billId] {
            billing::standOnBill(*bills_, billId);
            return cellDate(*bills_, QStringLiteral("SMSDate"));
        },
        billing::acceptDate, billing::DateRefusal);
    if (!date)
        return;
    // The date answered is held here, not in the grid, while the time is asked.
    const QDate day = date->date();
    const auto time = askUntilAccepted<QTime>(
        dialogs_, billing::ReminderTimePrompt,
        [this, &billId] {
            billing::standOnBill(*bills_, billId);
            const auto at = storedDateTime(*bills_, QStringLiteral("SMSDate"));
            return at ? formats::hms24(at->time()) : QString();
        },
        billing::acceptTime, billing::TimeRefusal);
    if (!time)
        return;
    const QTime whole(time->hour(), time->minute(), time->second());
    if (!billing::standOnBill(*bills_, billId))
        return;
    try {
        BillingService bills(bills_->liveDatabase());
        if (shown_)
            bills.requireAsShown(*shown_);
        bills.changeReminder(billId.toLongLong(), {day, whole});
    } catch (const DataError& error) {
        tellRefusal(billId, error);
        grid_->setCurrentColumn(ReminderColumn);
        return;
    }
    // The balances do not depend on the reminder: the grid stays on the bill.
    billing::reloadOnBill(*bills_, billId);
    grid_->setCurrentColumn(ReminderColumn);
}

bool BillingGrid::mayDeleteCurrentBill() const
{
    if (bills_->atEnd())
        return true;
    const Money paid = Money::fromStored(bills_->value(QStringLiteral("PaidAmount")));
    return server_rights::mayDelete(server_rights::of(databasePath_), server_rights::Deletion::Bill,
                                    paid != Money());
}

void BillingGrid::deleteBill(const QVariant& billId)
{
    // The server would refuse it; the cashier hears the same sentence without a question first.
    if (!mayDeleteCurrentBill()) {
        dialogs_.warn(server_rights::SupervisorOnlyText);
        return;
    }
    const QString question =
        billing::deleteQuestion(grid_->cellText(DueColumn), grid_->cellText(AmountDueColumn),
                                grid_->cellText(PaymentColumn));
    if (!dialogs_.askYesNo(question))
        return;
    if (!billing::standOnBill(*bills_, billId))
        return;
    try {
        BillingService bills(bills_->liveDatabase());
        if (shown_)
            bills.requireAsShown(*shown_);
        bills.deleteBill(billId.toLongLong(), clock_.now());
    } catch (const DataError& error) {
        tellRefusal(billId, error);
        return;
    }
    billing::reloadFrom(*bills_, clock_.today());
    if (!bills_->isEmpty()) {
        grid_->setCurrentColumn(DeleteColumn);
        return;
    }
    // The billing's last bill is gone, and with it the billing's row in the record list.
    emit billingEmptied(student_.IDNo);
}
