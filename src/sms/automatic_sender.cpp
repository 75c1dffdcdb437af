#include <QCheckBox>
#include <QScopeGuard>

#include "app/form1.h"
#include "platform/clock.h"
#include "platform/data_source.h"
#include "platform/formats.h"
#include "sms/due_bills.h"
#include "sms/gateway_client.h"
#include "sms/reminder_text.h"

namespace {

const QString RowIdField = QStringLiteral("RowId");
const QString ActivatedCaption = QStringLiteral("Automatic SMS is Activated");
const QString SwitchedOffCaption = QStringLiteral("Automate Sending of SMS");
const QString ConnectingCaption = QStringLiteral("Connecting to SMS Server...");
constexpr int TickMilliseconds = 10000;
// A bill whose send was refused is not tried again before this.
constexpr qint64 RetryWaitSeconds = 15 * 60;

// The bills whose reminder falls on the day, in the order they were entered.
Statement billsOfTheDay(const QDate& day)
{
    return {QStringLiteral("SELECT rowid AS RowId, * FROM TableOfBill "
                           "WHERE SMSDate >= ? AND SMSDate < ? ORDER BY rowid"),
            {formats::toStorage(day), formats::toStorage(day.addDays(1))},
            QStringLiteral("TableOfBill")};
}

Statement studentOf(const QString& idNo)
{
    return {QStringLiteral("SELECT * FROM StudentRecord WHERE IDNo = ? ORDER BY IDNo"), {idNo}, {}};
}

int rowOf(const DataSource& source, const QVariant& rowId)
{
    return source.findFirstRow(
        [&rowId](const DataSource& s, int row) { return s.value(row, RowIdField) == rowId; });
}

}  // namespace

void Form1::OpenAutomaticSender()
{
    TodaysBills = new DataSource(this);
    TodaysBills->setObjectName(QStringLiteral("TodaysBills"));
    TodaysBills->bindDatabase(DatabasePath);
    // The sender writes its marks on this connection of its own.
    SmsDb = TodaysBills->database().connectionName();
    StudentLookup = new DataSource(this);
    StudentLookup->setObjectName(QStringLiteral("StudentLookup"));
    StudentLookup->bindDatabase(DatabasePath);
}

void Form1::Check1_Click()
{
    if (Check1->isChecked()) {
        setTimer1Interval(TickMilliseconds);
        Check1->setText(ActivatedCaption);
    } else {
        setTimer1Interval(0);
        Check1->setText(SwitchedOffCaption);
    }
}

void Form1::Timer1_Timer()
{
    if (Timer1Interval <= 0 || !TodaysBills || !StudentLookup)
        return;
    // A tick that comes while a message is being sent (inside its pass over pending events)
    // would send a second one in the middle of the first.
    if (SmsSendsInProgress > 0)
        return;

    if (Check1->text() == sms::NotAvailableText) {
        if (Check1->isChecked())
            Check1->setChecked(false);  // its click stops the timer and resets the caption
        else
            Check1_Click();
        Check1->setEnabled(true);
        return;
    }

    // The day on which this tick runs, not the day the program started.
    const QDateTime now = clock().now();
    TodaysBills->setRecordSource(billsOfTheDay(now.date()));
    if (!TodaysBills->refresh())
        return;

    QVector<sms::DayBill> bills;
    bills.reserve(TodaysBills->rowCount());
    QHash<qint64, QDateTime> stillWaiting;
    for (int row = 0; row < TodaysBills->rowCount(); ++row) {
        const qint64 rowId = TodaysBills->value(row, RowIdField).toLongLong();
        bills.append({rowId, TodaysBills->value(row, QStringLiteral("SMSDate")),
                      TodaysBills->value(row, QStringLiteral("SMSCount"))});
        if (SmsRetryAfter.contains(rowId))
            stillWaiting.insert(rowId, SmsRetryAfter.value(rowId));
    }
    // Refusals of bills that are no longer among the day's bills are forgotten.
    SmsRetryAfter = stillWaiting;

    const int chosen = sms::chooseDueBill(bills, now, SmsRetryAfter);
    if (chosen < 0)
        return;
    TodaysBills->setCurrentRow(chosen);
    const QVariant rowId = TodaysBills->value(RowIdField);

    StudentLookup->setRecordSource(
        studentOf(TodaysBills->value(QStringLiteral("IDNo")).toString()));
    if (!StudentLookup->refresh() || StudentLookup->isEmpty())
        return;

    // The tick keeps its own text and reply: an action waiting in a message box may be
    // holding WorkText and AnswerText.
    const QString message =
        BuildReminderText(sms::reminderBillFrom(TodaysBills->value(QStringLiteral("AmountFee")),
                                                TodaysBills->value(QStringLiteral("BalanceBill")),
                                                TodaysBills->value(QStringLiteral("CurrentBill")),
                                                TodaysBills->value(QStringLiteral("Months"))),
                          StudentLookup->value(QStringLiteral("ParentName")).toString());
    const QString contactNo = StudentLookup->value(QStringLiteral("ContactNo")).toString();

    Check1->setText(ConnectingCaption);
    Check1->setEnabled(false);
    const auto enableAgain = qScopeGuard([this] { Check1->setEnabled(true); });

    const QString reply = SendSMSMessage(contactNo, message, Gateway.apiCode);
    Check1->setText(ActivatedCaption);

    if (reply == sms::SuccessText) {
        SmsRetryAfter.remove(rowId.toLongLong());
        const int row = rowOf(*TodaysBills, rowId);
        if (row < 0)
            return;
        TodaysBills->setCurrentRow(row);
        // A refused write is skipped silently: the bill stays unsent and is found again.
        if (!TodaysBills->writeCurrent({{QStringLiteral("SMSCount"), 1}}))
            return;
        // The billing grid re-reads its rows, standing on the bill it stood on, so that it
        // shows the new count if it shows this bill.
        if (Data2) {
            const QVariant current = Data2->value(RowIdField);
            Data2->refresh();
            if (!current.isNull()) {
                const int again = rowOf(*Data2, current);
                if (again >= 0)
                    Data2->setCurrentRow(again);
            }
        }
    } else if (reply == sms::NotAvailableText) {
        Check1->setText(sms::NotAvailableText);
    } else {
        SmsRetryAfter.insert(rowId.toLongLong(), clock().now().addSecs(RetryWaitSeconds));
    }
}
