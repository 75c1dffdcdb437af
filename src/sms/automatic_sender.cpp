#include <QAtomicInteger>
#include <QCheckBox>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QStringList>
#include <optional>

#include "app/form1.h"
#include "billing/grid_position.h"
#include "data/data_error.h"
#include "data/database.h"
#include "platform/clock.h"
#include "sms/due_bills.h"
#include "sms/gateway_client.h"
#include "sms/reminder_service.h"
#include "sms/reminder_text.h"

namespace {

const QString ActivatedCaption = QStringLiteral("Automatic SMS is Activated");
const QString SwitchedOffCaption = QStringLiteral("Automate Sending of SMS");
const QString ConnectingCaption = QStringLiteral("Connecting to SMS Server...");
// The switch is narrow: its notes keep short and say the rest in its tip.
const QString NotRecordedCaption = QStringLiteral("Activated - sent SMS not saved!");
constexpr int TickMilliseconds = 10000;
// A bill whose send was refused, or whose student is missing, is not tried again before this.
constexpr qint64 RetryWaitSeconds = 15 * 60;

// The automatic sender's own connection, open for as long as the window lives: the sender
// reads the day's bills and writes its marks on it.
class SenderConnection : public QObject {
public:
    SenderConnection(const QString& path, QObject* parent)
        : QObject(parent), name_(QStringLiteral("duepost-sender-%1").arg(++counter()))
    {
        database::openConnection(path, name_);
    }
    ~SenderConnection() override { database::closeConnection(name_); }
    const QString& name() const { return name_; }

private:
    static QAtomicInteger<int>& counter()
    {
        static QAtomicInteger<int> opened;
        return opened;
    }
    QString name_;
};

// The billing grid re-reads its rows, standing on the bill it stood on, so that it shows the
// counts just stored.
void reloadBillingGrid(DataSource* data2)
{
    if (data2)
        billing::reloadOnBill(*data2, billing::currentBillId(*data2));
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
    SmsDb = (new SenderConnection(DatabasePath, this))->name();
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
    if (Timer1Interval <= 0 || SmsDb.isEmpty())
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
    sms::ReminderService reminders(QSqlDatabase::database(SmsDb, false));
    QVector<sms::BillOfTheDay> dayBills;
    try {
        dayBills = reminders.billsOfTheDay(now.date());
    } catch (const DataError&) {
        return;
    }

    QVector<sms::DayBill> bills;
    bills.reserve(dayBills.size());
    QHash<qint64, QDateTime> stillWaiting;
    QHash<qint64, QString> stillWithoutStudent;
    for (const sms::BillOfTheDay& bill : dayBills) {
        const qint64 rowId = bill.due.rowId;
        // A bill whose reminder went out counts as sent, whether or not the file has its count.
        const int count = SmsSentNotStored.countOf(rowId, bill.due.smsCount.toInt());
        bills.append({rowId, bill.due.smsDate, count});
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
    const sms::BillOfTheDay* chosen = nullptr;
    std::optional<sms::Recipient> recipient;
    for (;;) {
        const int index = sms::chooseDueBill(bills, now, SmsRetryAfter);
        if (index < 0) {
            ShowSenderNotes();
            return;
        }
        chosen = &dayBills.at(index);
        try {
            recipient = reminders.recipientOf(chosen->idNo);
        } catch (const DataError&) {
            return;
        }
        if (recipient)
            break;
        SmsRetryAfter.insert(chosen->due.rowId, now.addSecs(RetryWaitSeconds));
        SmsBillsWithoutStudent.insert(chosen->due.rowId, chosen->idNo);
    }
    const qint64 rowId = chosen->due.rowId;
    SmsBillsWithoutStudent.remove(rowId);

    // The tick keeps its own text and reply: an action waiting in a message box may be
    // holding WorkText and AnswerText.
    const QString message = BuildReminderText(chosen->text, recipient->parentName);
    const QString contactNo = recipient->contactNo;

    Check1->setText(ConnectingCaption);
    Check1->setEnabled(false);
    const auto enableAgain = qScopeGuard([this] { Check1->setEnabled(true); });

    const QString reply = SendSMSMessage(contactNo, message, Gateway.apiCode);

    if (reply == sms::SuccessText) {
        SmsRetryAfter.remove(rowId);
        bool marked = true;
        try {
            reminders.markSent(rowId, 1);
        } catch (const DataError&) {
            marked = false;
        }
        if (marked) {
            reloadBillingGrid(Data2);
        } else {
            // The reminder is out: it must not go out again because its count was refused.
            SmsSentNotStored.remember(rowId, 1);
        }
        Check1->setText(activatedCaption(SmsSentNotStored, SmsBillsWithoutStudent));
    } else if (reply == sms::NotAvailableText) {
        Check1->setText(sms::NotAvailableText);
    } else {
        Check1->setText(activatedCaption(SmsSentNotStored, SmsBillsWithoutStudent));
        SmsRetryAfter.insert(rowId, clock().now().addSecs(RetryWaitSeconds));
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
