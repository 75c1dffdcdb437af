#include "sms/automatic_sender.h"

#include <QCheckBox>
#include <QStringList>

#include "data/data_error.h"
#include "data/database.h"
#include "platform/clock.h"
#include "platform/formats.h"
#include "platform/look.h"
#include "sms/reminder_poster.h"
#include "sms/sender_thread.h"
#include "sms/sent_memory.h"

namespace {

using State = sms::RoundStatus::State;

const QString ActivatedCaption = QStringLiteral("Automatic SMS is Activated");
const QString SwitchedOffCaption = QStringLiteral("Automate Sending of SMS");
// The switch is narrow: its notes keep short and say the rest in its tip.
const QString NotRecordedCaption = QStringLiteral("Activated - sent SMS not saved!");
const QString SentElsewhereCaption = QStringLiteral("Another computer is sending SMS");

QString timeOf(const QDateTime& at)
{
    return at.time().toString(QStringLiteral("HH:mm"));
}

QString caption(const sms::RoundStatus& status, const sms::SentMemory& notStored,
                bool justTookOver)
{
    if (notStored.size() > 0 || status.state == State::NotStored)
        return NotRecordedCaption;
    switch (status.state) {
        case State::SentElsewhere:
            return SentElsewhereCaption;
        case State::GatewayFault:
            return QStringLiteral("Activated - no gateway; retry %1").arg(timeOf(status.nextTry));
        case State::NoDatabase:
            return QStringLiteral("Activated - no database; retry %1").arg(timeOf(status.nextTry));
        default:
            break;
    }
    if (!status.withoutStudent.isEmpty())
        return QStringLiteral("Activated - %1 %2: no student")
            .arg(status.withoutStudent.size())
            .arg(status.withoutStudent.size() == 1 ? QStringLiteral("bill")
                                                   : QStringLiteral("bills"));
    if (justTookOver)
        return QStringLiteral("Activated - took over at %1").arg(timeOf(status.tookOverAt));
    if (status.billsToday > 0)
        return QStringLiteral("Activated - %1 of %2 sent today")
            .arg(formats::count(status.sentToday), formats::count(status.billsToday));
    return ActivatedCaption;
}

QString tip(const sms::RoundStatus& status, const sms::SentMemory& notStored, bool on)
{
    QStringList notes;
    if (notStored.size() > 0)
        notes << QStringLiteral(
                     "Sent reminders not yet saved in the database: %1. The database refused "
                     "their counts (locked, or the disk is full); they are not sent again, and "
                     "their counts are saved as soon as the database takes them.")
                     .arg(notStored.size());
    if (!on)
        return notes.join(QStringLiteral("\n\n"));
    switch (status.state) {
        case State::SentElsewhere:
            notes << QStringLiteral(
                "The reminders are being sent by another computer. This one takes the sending "
                "over by itself when the other stops.");
            break;
        case State::GatewayFault:
            notes << QStringLiteral(
                         "The SMS gateway did not answer as it should (\"%1\"). Sending resumes "
                         "by itself at %2.")
                         .arg(QString(status.lastReply).replace(QStringLiteral("\r\n"),
                                                                QStringLiteral(" ")),
                              timeOf(status.nextTry));
            break;
        case State::NoDatabase:
        case State::NotStored:
            notes << QStringLiteral("The database cannot be reached (%1). Sending resumes by "
                                    "itself when it can.")
                         .arg(status.problem);
            break;
        default:
            break;
    }
    if (status.tookOverAt.isValid())
        notes << QStringLiteral("This computer took the sending over at %1, when the other "
                                "computer stopped sending.")
                     .arg(timeOf(status.tookOverAt));
    if (status.billsToday > 0)
        notes << QStringLiteral("Today's reminders: %1 of %2 sent.")
                     .arg(formats::count(status.sentToday), formats::count(status.billsToday));
    if (!status.lastReply.isEmpty() && status.state != State::GatewayFault)
        notes << QStringLiteral("The gateway's last reply: %1")
                     .arg(QString(status.lastReply)
                              .replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
    if (status.refusedWaiting > 0)
        notes << QStringLiteral("Refused by the gateway: %1; each is tried again after 15 "
                                "minutes, behind the others (see the reminder log).")
                     .arg(status.refusedWaiting);
    if (!status.withoutStudent.isEmpty()) {
        QStringList numbers = status.withoutStudent.values();
        numbers.sort();
        numbers.removeDuplicates();
        notes << QStringLiteral(
                     "Bills of today whose student is not on record: %1 (student No. %2). Their "
                     "reminders are not sent; they are tried again every 15 minutes.")
                     .arg(status.withoutStudent.size())
                     .arg(numbers.join(QStringLiteral(", ")));
    }
    if (status.unsure > 0)
        notes << QStringLiteral(
                     "Unsure: %1. Their posts were cut off before the gateway answered, so they "
                     "may or may not have reached the guardian; they are not sent again by "
                     "themselves (see the reminder log, and send by hand where needed).")
                     .arg(status.unsure);
    return notes.join(QStringLiteral("\n\n"));
}

}  // namespace

AutomaticSender::AutomaticSender(QWidget* window, const QString& databaseAddress, Clock& clock,
                                 sms::SentMemory& sentNotStored, ReminderPoster& poster)
    : QObject(window),
      databaseAddress_(databaseAddress),
      clock_(clock),
      sentNotStored_(sentNotStored),
      poster_(poster)
{
    setObjectName(QStringLiteral("AutomaticSender"));
    switch_ = new QCheckBox(SwitchedOffCaption, window);
    switch_->setObjectName(QStringLiteral("Check1"));
    switch_->setFont(look::verdana(9, false));
    look::setBackground(switch_, look::WindowGrey);
    poster_.setSwitch(switch_);
    // Posts left under way by a program that ended during them are unsure from now on.
    database::WorkConnection work(databaseAddress_);
    if (work.isOpen()) {
        try {
            sms::ReminderRound::settleInterruptedPosts(work.db(), clock_.now());
        } catch (const DataError&) {
            // The log is read as it is; the sender's round tries again on a server.
        }
    }
    connect(switch_, &QCheckBox::toggled, this, [this] { switchToggled(); });
}

AutomaticSender::~AutomaticSender()
{
    stop();
}

bool AutomaticSender::isRunning() const
{
    return thread_ && thread_->isRunning();
}

void AutomaticSender::stop()
{
    if (switch_ && switch_->isChecked()) {
        switch_->blockSignals(true);
        switch_->setChecked(false);
        switch_->blockSignals(false);
        switch_->setText(SwitchedOffCaption);
    }
    if (thread_) {
        thread_->requestStop();
        thread_->wait();
        delete thread_;
    }
}

void AutomaticSender::switchToggled()
{
    if (!switch_->isChecked()) {
        // The thread ends after its post in flight; the window does not wait for it.
        if (thread_)
            thread_->requestStop();
        switch_->setText(SwitchedOffCaption);
        showNotes();
        return;
    }
    status_ = sms::RoundStatus();
    justTookOver_ = false;
    showNotes();
    if (thread_ && thread_->isRunning()) {
        // The last round ends its post first: two would post side by side.
        connect(thread_, &QThread::finished, this, [this] {
            if (switch_->isChecked() && !isRunning())
                startThread();
        });
        return;
    }
    startThread();
}

void AutomaticSender::startThread()
{
    if (thread_) {
        thread_->wait();  // it has ended its round; this lets its last moment pass
        delete thread_;
    }
    auto* thread = new sms::SenderThread(databaseAddress_, poster_.gateway(), clock_,
                                         sentNotStored_, timings_, this);
    thread_ = thread;
    connect(thread, &sms::SenderThread::statusChanged, this,
            [this, thread](const sms::RoundStatus& status) {
                // A round switched off says nothing more.
                if (thread == thread_ && switch_->isChecked())
                    statusArrived(status);
            });
    connect(thread, &sms::SenderThread::countsStored, this, &AutomaticSender::countsStored);
    thread->start();
}

void AutomaticSender::statusArrived(const sms::RoundStatus& status)
{
    // The take-over is the caption's news until the first reminder goes out after it.
    if (status.tookOverAt.isValid() && status.tookOverAt != status_.tookOverAt)
        justTookOver_ = true;
    if (status.state == State::Working)
        justTookOver_ = false;
    status_ = status;
    showNotes();
}

void AutomaticSender::showNotes()
{
    const bool on = switch_->isChecked();
    switch_->setToolTip(tip(status_, sentNotStored_, on));
    if (on)
        switch_->setText(caption(status_, sentNotStored_, justTookOver_));
}
