#include "sms/automatic_sender.h"

#include <QAtomicInteger>
#include <QCheckBox>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTimer>
#include <optional>

#include "data/data_error.h"
#include "data/database.h"
#include "data/dialect.h"
#include "platform/clock.h"
#include "platform/look.h"
#include "sms/due_bills.h"
#include "sms/gateway_client.h"
#include "sms/reminder_log.h"
#include "sms/reminder_poster.h"
#include "sms/reminder_service.h"
#include "sms/reminder_text.h"
#include "sms/sent_memory.h"

namespace {

const QString ActivatedCaption = QStringLiteral("Automatic SMS is Activated");
const QString SwitchedOffCaption = QStringLiteral("Automate Sending of SMS");
const QString ConnectingCaption = QStringLiteral("Connecting to SMS Server...");
// The switch is narrow: its notes keep short and say the rest in its tip.
const QString NotRecordedCaption = QStringLiteral("Activated - sent SMS not saved!");
const QString SentElsewhereCaption = QStringLiteral("Another computer is sending SMS");
const QString SentElsewhereNote =
    QStringLiteral("The reminders are being sent by another computer.");
constexpr int TickMilliseconds = 10000;
// A bill whose send was refused, or whose student is missing, is not tried again before this.
constexpr qint64 RetryWaitSeconds = 15 * 60;

QString newConnectionName()
{
    static QAtomicInteger<int> opened;
    return QStringLiteral("duepost-sender-%1").arg(++opened);
}

QString activatedCaption(const sms::SentMemory& notStored,
                         const QHash<qint64, QString>& withoutStudent)
{
    if (notStored.size() > 0)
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
    if (notStored.size() > 0)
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

AutomaticSender::AutomaticSender(QWidget* window, const QString& databasePath, Clock& clock,
                                 sms::SentMemory& sentNotStored, ReminderPoster& poster)
    : QObject(window),
      clock_(clock),
      sentNotStored_(sentNotStored),
      poster_(poster),
      connection_(newConnectionName())
{
    setObjectName(QStringLiteral("AutomaticSender"));
    switch_ = new QCheckBox(SwitchedOffCaption, window);
    switch_->setObjectName(QStringLiteral("Check1"));
    switch_->setFont(look::verdana(9, false));
    look::setBackground(switch_, look::WindowGrey);
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("Timer1"));
    poster_.setSwitch(switch_);
    // The sender reads the day's bills and writes its marks on a connection of its own, open
    // for as long as the window lives.
    database::openConnection(databasePath, connection_);
    connect(switch_, &QCheckBox::toggled, this, [this] { switchToggled(); });
    connect(timer_, &QTimer::timeout, this, [this] { tick(); });
}

AutomaticSender::~AutomaticSender()
{
    timer_->stop();
    releaseSendingLock();
    database::closeConnection(connection_);
}

void AutomaticSender::stop()
{
    setInterval(0);
}

void AutomaticSender::setInterval(int milliseconds)
{
    interval_ = milliseconds;
    if (milliseconds > 0)
        timer_->start(milliseconds);
    else
        timer_->stop();
}

void AutomaticSender::switchToggled()
{
    if (switch_->isChecked()) {
        QString refusal;
        if (!holdSendingLock(&refusal)) {
            // The switch stays off: two windows sending would remind each bill twice.
            const QSignalBlocker quiet(switch_);
            switch_->setChecked(false);
            switch_->setText(refusal.isEmpty() ? SentElsewhereCaption : SwitchedOffCaption);
            switch_->setToolTip(refusal.isEmpty() ? SentElsewhereNote : refusal);
            return;
        }
        setInterval(TickMilliseconds);
        switch_->setText(activatedCaption(sentNotStored_, withoutStudent_));
        switch_->setToolTip(notesTip(sentNotStored_, withoutStudent_));
    } else {
        setInterval(0);
        releaseSendingLock();
        switch_->setText(SwitchedOffCaption);
    }
}

bool AutomaticSender::holdSendingLock(QString* refusal)
{
    if (holdsLock_)
        return true;
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    const QString statement = Dialect::of(db).holdStatement(Dialect::Serialised::AutomaticSender);
    if (statement.isEmpty())
        return true;
    QSqlQuery query(db);
    if (!query.exec(statement) || !query.next()) {
        *refusal = engineText(query.lastError());
        return false;
    }
    holdsLock_ = query.value(0).toBool();
    return holdsLock_;
}

void AutomaticSender::releaseSendingLock()
{
    if (!holdsLock_)
        return;
    holdsLock_ = false;
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    QSqlQuery query(db);
    // Should the statement fail, the server lets go of the lock with the connection.
    query.exec(Dialect::of(db).releaseStatement(Dialect::Serialised::AutomaticSender));
}

void AutomaticSender::tick()
{
    if (interval_ <= 0)
        return;
    // A tick that comes while a message is being sent (inside its pass over pending events)
    // would send a second one in the middle of the first.
    if (poster_.busy())
        return;

    if (switch_->text() == sms::NotAvailableText) {
        if (switch_->isChecked())
            switch_->setChecked(false);  // its click stops the timer and resets the caption
        else
            switchToggled();
        switch_->setEnabled(true);
        return;
    }

    // Reminders already accepted are recorded before another goes out. While the file refuses
    // them nothing new is sent: its count could not be stored either, and whatever is only
    // remembered would go out a second time after the program is restarted.
    if (!storeSentReminders())
        return;

    // The day on which this tick runs, not the day the program started.
    const QDateTime now = clock_.now();
    sms::ReminderService reminders(QSqlDatabase::database(connection_, false));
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
        const int count = sentNotStored_.countOf(rowId, bill.due.smsCount.toInt());
        bills.append({rowId, bill.due.smsDate, count});
        if (retryAfter_.contains(rowId))
            stillWaiting.insert(rowId, retryAfter_.value(rowId));
        if (count <= 0 && withoutStudent_.contains(rowId))
            stillWithoutStudent.insert(rowId, withoutStudent_.value(rowId));
    }
    // Refusals of bills that are no longer among the day's bills are forgotten, and so are
    // missing students of bills that are gone or were reminded by hand.
    retryAfter_ = stillWaiting;
    withoutStudent_ = stillWithoutStudent;

    // A bill whose student is no longer on record is passed over like a refused one, so that
    // it holds back none of the day's other reminders.
    const sms::BillOfTheDay* chosen = nullptr;
    std::optional<sms::Recipient> recipient;
    for (;;) {
        const int index = sms::chooseDueBill(bills, now, retryAfter_);
        if (index < 0) {
            showNotes();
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
        retryAfter_.insert(chosen->due.rowId, now.addSecs(RetryWaitSeconds));
        withoutStudent_.insert(chosen->due.rowId, chosen->idNo);
    }
    const qint64 rowId = chosen->due.rowId;
    withoutStudent_.remove(rowId);

    // The tick keeps its own text and reply: an action waiting in a message box may be
    // holding WorkText and AnswerText.
    const QString message = BuildReminderText(chosen->text, recipient->parentName);
    const QString contactNo = recipient->contactNo;

    switch_->setText(ConnectingCaption);
    switch_->setEnabled(false);
    const auto enableAgain = qScopeGuard([this] { switch_->setEnabled(true); });

    const QString reply = poster_.SendSMSMessage(contactNo, message);

    sms::LogEntry logged;
    logged.loggedAt = clock_.now();
    logged.idNo = chosen->idNo;
    logged.contactNo = contactNo;
    logged.yearName = chosen->yearName;
    logged.gradeName = chosen->gradeName;
    logged.sectionName = chosen->sectionName;
    logged.dueDate = chosen->text.dueDate;
    logged.message = message;
    logged.reply = reply;
    logged.sent = reply == sms::SuccessText;
    logged.sender = sms::AutomaticSenderName;

    if (reply == sms::SuccessText) {
        retryAfter_.remove(rowId);
        bool marked = true;
        try {
            reminders.markSent(rowId, 1, &logged, chosen->due.smsCount.toInt());
        } catch (const DataError&) {
            marked = false;
        }
        if (marked) {
            emit countsStored();
        } else {
            // The reminder is out: it must not go out again because its count was refused.
            // Its log row waits with the count, to go in with it.
            sentNotStored_.remember(rowId, 1);
            sentNotStored_.rememberLog(logged);
        }
        switch_->setText(activatedCaption(sentNotStored_, withoutStudent_));
    } else {
        // A refusal and an unreachable server are logged too, on their own.
        try {
            sms::ReminderLog(QSqlDatabase::database(connection_, false)).record(logged);
        } catch (const DataError&) {
            sentNotStored_.rememberLog(logged);
        }
        if (reply == sms::NotAvailableText) {
            switch_->setText(sms::NotAvailableText);
        } else {
            switch_->setText(activatedCaption(sentNotStored_, withoutStudent_));
            retryAfter_.insert(rowId, clock_.now().addSecs(RetryWaitSeconds));
        }
    }
    switch_->setToolTip(notesTip(sentNotStored_, withoutStudent_));
}

bool AutomaticSender::storeSentReminders()
{
    bool stored = true;
    if (!sentNotStored_.isEmpty()) {
        stored = sentNotStored_.store(QSqlDatabase::database(connection_, false));
        if (stored)
            emit countsStored();
    }
    showNotes();
    return stored;
}

void AutomaticSender::showNotes()
{
    switch_->setToolTip(notesTip(sentNotStored_, withoutStudent_));
    // The caption is the sender's status line: it changes here only while the sender is on
    // and waiting for its next tick, not during a send nor when the server is gone.
    if (switch_->isChecked() && switch_->isEnabled() && switch_->text() != sms::NotAvailableText)
        switch_->setText(activatedCaption(sentNotStored_, withoutStudent_));
}
