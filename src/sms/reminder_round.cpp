#include "sms/reminder_round.h"

#include <QAtomicInteger>
#include <QSqlError>
#include <QSqlQuery>
#include <algorithm>

#include "data/data_error.h"
#include "data/database.h"
#include "data/dialect.h"
#include "platform/clock.h"
#include "sms/due_bills.h"
#include "sms/gateway_connection.h"
#include "sms/reminder_log.h"
#include "sms/reminder_text.h"
#include "sms/sent_memory.h"

namespace sms {

namespace {

// No post lasts longer than the longest time-out a gateway may be given, with room to spare.
constexpr qint64 LongestPostSeconds = 10 * 60;

QString newConnectionName()
{
    static QAtomicInteger<int> opened;
    return QStringLiteral("duepost-sender-%1").arg(++opened);
}

}  // namespace

ReminderRound::ReminderRound(QString databaseAddress, GatewaySettings gateway, const Clock& clock,
                             SentMemory& sentNotStored, RoundTimings timings)
    : address_(std::move(databaseAddress)),
      connection_(newConnectionName()),
      clock_(clock),
      sentNotStored_(sentNotStored),
      timings_(timings),
      gateway_(std::make_unique<GatewayConnection>(std::move(gateway))),
      reconnectWait_(timings.firstReconnectMs, timings.longestReconnectMs),
      faultBackoff_(timings.firstBackoffMs, timings.longestBackoffMs)
{
}

ReminderRound::~ReminderRound()
{
    // The server lets go of the sending lock with the connection.
    database::closeConnection(connection_);
}

int ReminderRound::settleInterruptedPosts(const QSqlDatabase& db, const QDateTime& now)
{
    ReminderLog log(db);
    if (Dialect::of(db).holdStatement(Dialect::Serialised::AutomaticSender).isEmpty())
        return log.markInterruptedAsUnsure();
    return log.markInterruptedAsUnsure(now.addSecs(-LongestPostSeconds));
}

int ReminderRound::settleInterruptedPosts(const QString& databaseAddress, const QDateTime& now)
{
    database::WorkConnection work(databaseAddress);
    if (!work.isOpen())
        throw DataError(work.errorText());
    return settleInterruptedPosts(work.db(), now);
}

bool ReminderRound::takeCountsStored()
{
    return std::exchange(countsStored_, false);
}

bool ReminderRound::connect()
{
    if (connected_)
        return true;
    QString error;
    const QSqlDatabase db = database::openConnection(address_, connection_, &error);
    if (!db.isOpen()) {
        database::closeConnection(connection_);
        status_.problem = error.isEmpty() ? engineText(db.lastError()) : error;
        return false;
    }
    connected_ = true;
    holdsLock_ = false;
    // What was read on the lost connection is read again.
    day_ = QDate();
    return true;
}

int ReminderRound::reconnectWait(const QString& problem)
{
    if (connected_) {
        connected_ = false;
        holdsLock_ = false;
        database::closeConnection(connection_);
    }
    const int wait = reconnectWait_.next();
    status_.state = RoundStatus::State::NoDatabase;
    if (!problem.isEmpty())
        status_.problem = problem;
    status_.nextTry = clock_.now().addMSecs(wait);
    return wait;
}

bool ReminderRound::holdSendingLock()
{
    if (holdsLock_)
        return true;
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    const QString statement = Dialect::of(db).holdStatement(Dialect::Serialised::AutomaticSender);
    if (statement.isEmpty()) {
        holdsLock_ = true;
        return true;
    }
    QSqlQuery query(db);
    if (!query.exec(statement) || !query.next())
        throw DataError::from(query.lastError());
    holdsLock_ = query.value(0).toBool();
    if (!holdsLock_) {
        waitedForLock_ = true;
        return false;
    }
    if (waitedForLock_)
        status_.tookOverAt = clock_.now();
    waitedForLock_ = false;
    return true;
}

int ReminderRound::step()
{
    if (!connect())
        return reconnectWait(QString());
    const QSqlDatabase db = QSqlDatabase::database(connection_, false);
    try {
        if (!holdSendingLock()) {
            status_.state = RoundStatus::State::SentElsewhere;
            return timings_.lockLookMs;
        }
        // Reminders already accepted are recorded before another goes out; while the file
        // refuses them nothing new is sent, since its count could not be stored either.
        if (!sentNotStored_.isEmpty()) {
            bool stored = false;
            try {
                stored = sentNotStored_.store(db);
            } catch (const DataError& error) {
                // The file refuses the counts, which is told as such, not as a lost database.
                status_.problem = error.text();
            }
            if (!stored) {
                status_.state = RoundStatus::State::NotStored;
                return reconnectWait_.next();
            }
            countsStored_ = true;
        }
        reconnectWait_.reset();
        if (faultWait_.remainingTime() > 0) {
            status_.state = RoundStatus::State::GatewayFault;
            return int(faultWait_.remainingTime());
        }
        const int ceiling = gateway_->settings().maxPerMinute;
        if (ceiling > 0 && sincePost_.isValid() && sincePost_.elapsed() < 60000 / ceiling)
            return int(60000 / ceiling - sincePost_.elapsed());
        return sendNext();
    } catch (const DataError& error) {
        return reconnectWait(error.text());
    }
}

void ReminderRound::reload(const QDateTime& now)
{
    const QSqlDatabase db = QSqlDatabase::database(connection_, false);
    if (day_ != now.date()) {
        // Yesterday's refusals and cut-off posts are yesterday's.
        day_ = now.date();
        unsure_.clear();
        retryAfter_.clear();
        withoutStudent_.clear();
        // On a server, posts of windows that ended during them turn unsure as time goes on.
        if (!Dialect::of(db).holdStatement(Dialect::Serialised::AutomaticSender).isEmpty())
            settleInterruptedPosts(db, now);
    }
    ReminderService reminders(db);
    // The day on which the round runs, not the day the program started.
    bills_ = reminders.billsOfTheDay(now.date());
    sent_.clear();
    QVector<DayBill> due;
    due.reserve(bills_.size());
    QHash<qint64, QDateTime> stillWaiting;
    QHash<qint64, QString> stillWithoutStudent;
    for (const BillOfTheDay& bill : bills_) {
        const qint64 rowId = bill.due.rowId;
        // A bill whose reminder went out counts as sent, whether or not the file has its count.
        const int count = sentNotStored_.countOf(rowId, bill.due.smsCount.toInt());
        if (count > 0)
            sent_.insert(rowId);
        due.append({rowId, bill.due.smsDate, count});
        if (retryAfter_.contains(rowId))
            stillWaiting.insert(rowId, retryAfter_.value(rowId));
        if (count <= 0 && withoutStudent_.contains(rowId))
            stillWithoutStudent.insert(rowId, withoutStudent_.value(rowId));
    }
    retryAfter_ = stillWaiting;
    withoutStudent_ = stillWithoutStudent;

    // Never refused ones first, in the order they were entered; then those whose wait is over.
    queue_.clear();
    next_ = 0;
    QVector<int> waited;
    for (int i = 0; i < due.size(); ++i) {
        if (!isDue(due.at(i), now.time()) || unsure_.contains(due.at(i).rowId))
            continue;
        const auto waiting = retryAfter_.constFind(due.at(i).rowId);
        if (waiting == retryAfter_.cend())
            queue_.append(i);
        else if (now >= waiting.value())
            waited.append(i);
    }
    queue_ += waited;
}

int ReminderRound::sendNext()
{
    const QDateTime now = clock_.now();
    if (next_ >= queue_.size() || day_ != now.date()) {
        reload(now);
        fillStatus();
        if (queue_.isEmpty()) {
            status_.state = RoundStatus::State::Idle;
            return timings_.idleLookMs;
        }
    }
    const QSqlDatabase db = QSqlDatabase::database(connection_, false);
    ReminderService reminders(db);
    while (next_ < queue_.size()) {
        const int index = queue_.at(next_++);
        const BillOfTheDay& bill = bills_.at(index);
        const qint64 rowId = bill.due.rowId;
        // Refused since the list was read: it waits its turn.
        if (retryAfter_.value(rowId, now) > now || sent_.contains(rowId))
            continue;
        // A bill whose student is no longer on record is passed over like a refused one, so
        // that it holds back none of the day's other reminders.
        const std::optional<Recipient> recipient = reminders.recipientOf(bill.idNo);
        if (!recipient) {
            retryAfter_.insert(rowId, now.addSecs(timings_.refusedWaitSeconds));
            withoutStudent_.insert(rowId, bill.idNo);
            continue;
        }
        withoutStudent_.remove(rowId);

        LogEntry logged;
        logged.loggedAt = now;
        logged.idNo = bill.idNo;
        logged.contactNo = recipient->contactNo;
        logged.yearName = bill.yearName;
        logged.gradeName = bill.gradeName;
        logged.sectionName = bill.sectionName;
        logged.dueDate = bill.text.dueDate;
        logged.message = BuildReminderText(bill.text, recipient->parentName);
        logged.sender = AutomaticSenderName;
        int countSeen = 0;
        try {
            switch (reminders.claim(rowId, logged, true, &countSeen)) {
                case Claim::Taken:
                    break;
                case Claim::AlreadySent:
                    sent_.insert(rowId);
                    continue;
                case Claim::Unsure:
                    unsure_.insert(rowId);
                    continue;
                case Claim::BeingSent:
                    continue;  // looked at again when the list is read next
            }
        } catch (const DataError&) {
            // Gone meanwhile, or claimed by another window at the same instant.
            continue;
        }
        status_.state = RoundStatus::State::Working;
        sincePost_.start();
        const PostResult result = gateway_->send(logged.contactNo, logged.message);
        return afterPost(index, logged, countSeen, result.reply, result.mayHaveArrived);
    }
    // Nothing more to post on this reading of the list: the next one comes after a while.
    fillStatus();
    status_.state = RoundStatus::State::Idle;
    return timings_.idleLookMs;
}

int ReminderRound::afterPost(int index, LogEntry& logged, int countSeen, GatewayReply reply,
                             bool mayHaveArrived)
{
    const QSqlDatabase db = QSqlDatabase::database(connection_, false);
    const qint64 rowId = bills_.at(index).due.rowId;
    logged.reply = sentenceOf(reply);
    logged.sent = reply == GatewayReply::Accepted;
    logged.delivery = mayHaveArrived ? Delivery::Unsure : Delivery::Answered;
    status_.lastReply = logged.reply;
    status_.handshakes = gateway_->handshakes();
    int wait = 0;
    if (reply == GatewayReply::Accepted) {
        faultBackoff_.reset();
        sent_.insert(rowId);
        try {
            ReminderService(db).markSent(rowId, 1, &logged, countSeen);
            countsStored_ = true;
        } catch (const DataError&) {
            // The reminder is out: it must not go out again because its count was refused.
            // Its log row waits with the count, to go in with it.
            sentNotStored_.remember(rowId, 1);
            sentNotStored_.rememberLog(logged);
        }
    } else {
        try {
            ReminderLog(db).record(logged);
        } catch (const DataError&) {
            sentNotStored_.rememberLog(logged);
        }
        if (mayHaveArrived) {
            unsure_.insert(rowId);
            wait = gatewayFault();
        } else if (refusesOnlyThisReminder(reply)) {
            faultBackoff_.reset();
            retryAfter_.insert(rowId, clock_.now().addSecs(timings_.refusedWaitSeconds));
        } else {
            // The gateway or the account is at fault, not this reminder: it goes first again
            // once the wait is over.
            --next_;
            wait = gatewayFault();
        }
    }
    fillStatus();
    return wait;
}

int ReminderRound::gatewayFault()
{
    const int wait = faultBackoff_.next();
    faultWait_.setRemainingTime(wait);
    status_.state = RoundStatus::State::GatewayFault;
    status_.nextTry = clock_.now().addMSecs(wait);
    return wait;
}

void ReminderRound::fillStatus()
{
    status_.billsToday = int(bills_.size());
    status_.sentToday = int(sent_.size());
    status_.withoutStudent = withoutStudent_;
    int refused = 0;
    for (auto it = retryAfter_.cbegin(); it != retryAfter_.cend(); ++it) {
        if (!withoutStudent_.contains(it.key()) && !sent_.contains(it.key()))
            ++refused;
    }
    status_.refusedWaiting = refused;
    status_.unsure = int((unsure_ - sent_).size());
    status_.handshakes = gateway_->handshakes();
}

}  // namespace sms
