#include <QCheckBox>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QStringList>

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
// The switch is narrow: its notes keep short and say the rest in its tip.
const QString NotRecordedCaption = QStringLiteral("Activated - sent SMS not saved!");
constexpr int TickMilliseconds = 10000;
// A bill whose send was refused, or whose student is missing, is not tried again before this.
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

// The billing grid re-reads its rows, standing on the bill it stood on, so that it shows the
// counts just stored.
void reloadBillingGrid(DataSource* data2)
{
    if (!data2)
        return;
    const QVariant current = data2->value(RowIdField);
    data2->refresh();
    if (!current.isNull()) {
        const int again = rowOf(*data2, current);
        if (again >= 0)
            data2->setCurrentRow(again);
    }
}

QString activatedCaption(const sms::SentMemory& notStored,
                         const QHash<qint64, QString>& withoutStudent)
{
    if (!notStored.isEmpty())
        return NotRecordedCaption;
    if (!withoutStudent.isEmpty())
        return QStringLiteral("Activated - %1 %2: no student")
            .arg(withoutStudent.size())
            .arg(withoutStudent.size() == 1 ? QStringLiteral("bill") : QStringLiteral("bills"));
    return ActivatedCaption;
}

QString notesTip(const sms::SentMemory& notStored, const QHash<qint64, QString>& withoutStudent)
{
    QStringList notes;
    if (!notStored.isEmpty())
        notes << QStringLiteral(
                     "Sent reminders not yet saved in the database file: %1. The file refused "
                     "their counts (locked, or the disk is full); they are not sent again, and "
                     "their counts are saved as soon as the file takes them.")
                     .arg(notStored.size());
    if (!withoutStudent.isEmpty()) {
        QStringList numbers = withoutStudent.values();
        numbers.sort();
        numbers.removeDuplicates();
        notes << QStringLiteral(
                     "Bills of today whose student is not on record: %1 (student No. %2). Their "
                     "reminders are not sent; they are tried again every 15 minutes.")
                     .arg(withoutStudent.size())
                     .arg(numbers.join(QStringLiteral(", ")));
    }
    return notes.join(QStringLiteral("\n\n"));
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
        Check1->setText(activatedCaption(SmsSentNotStored, SmsBillsWithoutStudent));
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

    // Reminders already accepted are recorded before another goes out. While the file refuses
    // them nothing new is sent: its count could not be stored either, and whatever is only
    // remembered would go out a second time after the program is restarted.
    if (!StoreSentReminders())
        return;

    // The day on which this tick runs, not the day the program started.
    const QDateTime now = clock().now();
    TodaysBills->setRecordSource(billsOfTheDay(now.date()));
    if (!TodaysBills->refresh())
        return;

    QVector<sms::DayBill> bills;
    bills.reserve(TodaysBills->rowCount());
    QHash<qint64, QDateTime> stillWaiting;
    QHash<qint64, QString> stillWithoutStudent;
    for (int row = 0; row < TodaysBills->rowCount(); ++row) {
        const qint64 rowId = TodaysBills->value(row, RowIdField).toLongLong();
        // A bill whose reminder went out counts as sent, whether or not the file has its count.
        const int count = SmsSentNotStored.countOf(
            rowId, TodaysBills->value(row, QStringLiteral("SMSCount")).toInt());
        bills.append({rowId, TodaysBills->value(row, QStringLiteral("SMSDate")), count});
        if (SmsRetryAfter.contains(rowId))
            stillWaiting.insert(rowId, SmsRetryAfter.value(rowId));
        if (count <= 0 && SmsBillsWithoutStudent.contains(rowId))
            stillWithoutStudent.insert(rowId, SmsBillsWithoutStudent.value(rowId));
    }
    // Refusals of bills that are no longer among the day's bills are forgotten, and so are
    // missing students of bills that are gone or were reminded by hand.
    SmsRetryAfter = stillWaiting;
    SmsBillsWithoutStudent = stillWithoutStudent;

    // A bill whose student is no longer on record is passed over like a refused one, so that
    // it holds back none of the day's other reminders.
    QVariant rowId;
    for (;;) {
        const int chosen = sms::chooseDueBill(bills, now, SmsRetryAfter);
        if (chosen < 0) {
            ShowSenderNotes();
            return;
        }
        TodaysBills->setCurrentRow(chosen);
        rowId = TodaysBills->value(RowIdField);
        const QString idNo = TodaysBills->value(QStringLiteral("IDNo")).toString();
        StudentLookup->setRecordSource(studentOf(idNo));
        if (!StudentLookup->refresh())
            return;
        if (!StudentLookup->isEmpty())
            break;
        SmsRetryAfter.insert(rowId.toLongLong(), now.addSecs(RetryWaitSeconds));
        SmsBillsWithoutStudent.insert(rowId.toLongLong(), idNo);
    }
    SmsBillsWithoutStudent.remove(rowId.toLongLong());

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

    if (reply == sms::SuccessText) {
        SmsRetryAfter.remove(rowId.toLongLong());
        const int row = rowOf(*TodaysBills, rowId);
        if (row >= 0)
            TodaysBills->setCurrentRow(row);
        if (row >= 0 && TodaysBills->writeCurrent({{QStringLiteral("SMSCount"), 1}})) {
            reloadBillingGrid(Data2);
        } else {
            // The reminder is out: it must not go out again because its count was refused.
            SmsSentNotStored.remember(rowId.toLongLong(), 1);
        }
        Check1->setText(activatedCaption(SmsSentNotStored, SmsBillsWithoutStudent));
    } else if (reply == sms::NotAvailableText) {
        Check1->setText(sms::NotAvailableText);
    } else {
        Check1->setText(activatedCaption(SmsSentNotStored, SmsBillsWithoutStudent));
        SmsRetryAfter.insert(rowId.toLongLong(), clock().now().addSecs(RetryWaitSeconds));
    }
    Check1->setToolTip(notesTip(SmsSentNotStored, SmsBillsWithoutStudent));
}

bool Form1::StoreSentReminders()
{
    bool stored = true;
    if (!SmsSentNotStored.isEmpty()) {
        stored = SmsSentNotStored.store(QSqlDatabase::database(SmsDb, false));
        if (stored)
            reloadBillingGrid(Data2);
    }
    ShowSenderNotes();
    return stored;
}

void Form1::ShowSenderNotes()
{
    Check1->setToolTip(notesTip(SmsSentNotStored, SmsBillsWithoutStudent));
    // The caption is the sender's status line: it changes here only while the sender is on
    // and waiting for its next tick, not during a send nor when the server is gone.
    if (Check1->isChecked() && Check1->isEnabled() && Check1->text() != sms::NotAvailableText)
        Check1->setText(activatedCaption(SmsSentNotStored, SmsBillsWithoutStudent));
}
