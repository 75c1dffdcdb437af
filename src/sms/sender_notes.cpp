/*
 * Turns the automatic sender's RoundStatus into the switch's short caption and its longer tip.
 * SenderNotes keeps the latest status from take(), a flag for a fresh takeover, and unsettled_.
 * caption() and tip() only read these, with the count of unsaved reminders passed in by the
 * caller. restart() clears the status and the flag for a new run.
 */
#include "sms/sender_notes.h"

#include <QStringList>

#include "platform/formats.h"

namespace sms {

namespace {

using State = RoundStatus::State;

const QString ActivatedCaption = QStringLiteral("Automatic SMS is Activated");
// The switch is narrow: its notes keep short and say the rest in its tip.
const QString NotRecordedCaption = QStringLiteral("Activated - sent SMS not saved!");
const QString SentElsewhereCaption = QStringLiteral("Another computer is sending SMS");

// Only hours and minutes are shown; the date of the time is dropped.
QString timeOf(const QDateTime& at)
{
    return at.time().toString(QStringLiteral("HH:mm"));
}

// The first matching case wins, in this order: unsaved counts, another computer sending, a gateway
// or database fault with its retry time, bills without a student, a fresh takeover, today's
// progress, and finally the plain caption. For example, two bills without a student together with
// a fresh takeover give "Activated - 2 bills: no student".
QString captionOf(const RoundStatus& status, qsizetype notStored, bool justTookOver)
{
    // Counts the caller still holds unsaved, or a sender that is itself in NotStored, both take
    // priority over every other state.
    if (notStored > 0 || status.state == State::NotStored)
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

// Notes are gathered in a fixed order and joined with blank lines. The notes on unsettled posts
// and unsaved counts appear even when the switch is off; all the others appear only when it is on.
QString tipOf(const RoundStatus& status, qsizetype notStored, bool on, const QString& unsettled)
{
    QStringList notes;
    if (!unsettled.isEmpty())
        notes << QStringLiteral(
                     "Reminders whose posts were cut off when the program last ended could not "
                     "be marked unsure (%1). Until the program starts again they count as being "
                     "sent, and neither sender posts them.")
                     .arg(unsettled);
    if (notStored > 0)
        notes << QStringLiteral(
                     "Sent reminders not yet saved in the database: %1. The database refused "
                     "their counts (locked, or the disk is full); they are not sent again, and "
                     "their counts are saved as soon as the database takes them.")
                     .arg(notStored);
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
                         .arg(QString(status.lastReply)
                                  .replace(QStringLiteral("\r\n"), QStringLiteral(" ")),
                              timeOf(status.nextTry));
            break;
        case State::NoDatabase:
        // NotStored shares the database note and shows the engine's text from status.problem.
        case State::NotStored:
            notes << QStringLiteral(
                         "The database cannot be reached (%1). Sending resumes by "
                         "itself when it can.")
                         .arg(status.problem);
            break;
        default:
            break;
    }
    if (status.tookOverAt.isValid())
        notes << QStringLiteral(
                     "This computer took the sending over at %1, when the other "
                     "computer stopped sending.")
                     .arg(timeOf(status.tookOverAt));
    if (status.billsToday > 0)
        notes << QStringLiteral("Today's reminders: %1 of %2 sent.")
                     .arg(formats::count(status.sentToday), formats::count(status.billsToday));
    // Under GatewayFault the reply is already quoted in the fault note, so it is not repeated
    // here.
    if (!status.lastReply.isEmpty() && status.state != State::GatewayFault)
        notes << QStringLiteral("The gateway's last reply: %1")
                     .arg(QString(status.lastReply)
                              .replace(QStringLiteral("\r\n"), QStringLiteral(" ")));
    if (status.refusedWaiting > 0)
        notes << QStringLiteral(
                     "Refused by the gateway: %1; each is tried again after 15 "
                     "minutes, behind the others (see the reminder log).")
                     .arg(status.refusedWaiting);
    if (!status.withoutStudent.isEmpty()) {
        // Several bills can name the same student, so the count and the list can differ. For
        // example, two bills naming one student give "2 (student No. X)".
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

const QString SenderNotes::SwitchedOffCaption = QStringLiteral("Automate Sending of SMS");

void SenderNotes::restart()
{
    status_ = RoundStatus();
    justTookOver_ = false;
}

// The status is compared before it is overwritten. A new or changed takeover time raises the flag,
// and a Working state clears it, so the takeover caption lasts only until sending resumes. A
// status that has both clears the flag.
void SenderNotes::take(const RoundStatus& status)
{
    if (status.tookOverAt.isValid() && status.tookOverAt != status_.tookOverAt)
        justTookOver_ = true;
    if (status.state == State::Working)
        justTookOver_ = false;
    status_ = status;
}

QString SenderNotes::caption(qsizetype notStored) const
{
    return captionOf(status_, notStored, justTookOver_);
}

QString SenderNotes::tip(qsizetype notStored, bool on) const
{
    return tipOf(status_, notStored, on, unsettled_);
}

}  // namespace sms
