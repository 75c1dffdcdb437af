#pragma once

#include <QDate>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QVector>
#include <memory>

#include "data/lost_connection.h"
#include "sms/gateway_client.h"
#include "sms/reminder_service.h"

class Clock;

namespace sms {

class GatewayConnection;
class SentMemory;

// The automatic sender's waits. Tests shorten them; the clock decides only the 15 minutes of a
// refused bill, since they are measured against the day's reminder times.
struct RoundTimings {
    int idleLookMs = 10000;      // between looks at the day's bills while none is due
    int firstBackoffMs = 30000;  // after a gateway fault; doubled with each fault in a row
    int longestBackoffMs = 15 * 60 * 1000;
    int lockLookMs = 5000;        // between tries of the sending lock another computer holds
    int firstReconnectMs = 1000;  // the database refused or was lost; doubled up to
    int longestReconnectMs = 60000;
    qint64 refusedWaitSeconds = 15 * 60;  // a refused bill, or one without its student
};

// Where the automatic sender stands, for its caption and tip.
struct RoundStatus {
    enum class State {
        Starting,
        Working,        // posting the day's due reminders
        Idle,           // none is due now
        SentElsewhere,  // another computer holds the sending; this one waits to take it over
        GatewayFault,   // the gateway did not answer as it should; the next try is at nextTry
        NotStored,      // accepted reminders whose counts the database will not take yet
        NoDatabase,     // the database cannot be reached; the next try is at nextTry
    };
    State state = State::Starting;
    int billsToday = 0;  // the day's bills with a reminder
    int sentToday = 0;   // of them, those counted as sent (by either sender, any window)
    QDateTime nextTry;
    QString lastReply;                      // the gateway's last sentence
    QString problem;                        // the engine's text (NotStored, NoDatabase)
    QHash<qint64, QString> withoutStudent;  // bill -> the student number it names
    int refusedWaiting = 0;                 // refused bills waiting their turn
    int unsure = 0;        // the day's bills whose post was cut off, left to the cashier
    QDateTime tookOverAt;  // when this sender took the sending over from another computer
    long handshakes = 0;   // TLS connections made to the gateway
};

// The day's reminders, posted one after another as fast as the gateway answers (or at the
// ceiling of [Gateway] MaxPerMinute), on a database connection and a gateway connection of its
// own. Lives and runs on one thread; step() is called again after the wait it gives.
//
// Every reminder is claimed in the database before it is posted (its log row, "being sent"),
// and its count and that row are completed in one transaction after the answer. A reminder
// claimed elsewhere, already counted, or whose earlier post was cut off is not posted.
class ReminderRound {
public:
    ReminderRound(QString databaseAddress, GatewaySettings gateway, const Clock& clock,
                  SentMemory& sentNotStored, RoundTimings timings = {});
    ~ReminderRound();
    ReminderRound(const ReminderRound&) = delete;
    ReminderRound& operator=(const ReminderRound&) = delete;

    // Does what is due now, at most one post, and gives the milliseconds to wait before the
    // next step (0: at once).
    int step();
    const RoundStatus& status() const { return status_; }
    // Whether counts went into the database since the last call.
    bool takeCountsStored();

    // At the start of the program: posts left "being sent" by a program that ended during them
    // become unsure. A server's other windows may be posting now, so there only those begun
    // longer ago than any post can last are.
    static int settleInterruptedPosts(const QSqlDatabase& db, const QDateTime& now);
    // The same on a connection of its own; throws DataError when the database cannot be
    // reached or refuses the change.
    static int settleInterruptedPosts(const QString& databaseAddress, const QDateTime& now);

private:
    bool connect();
    int reconnectWait(const QString& problem);
    bool holdSendingLock();
    int sendNext();
    void reload(const QDateTime& now);
    int afterPost(int index, LogEntry& logged, int countSeen, GatewayReply reply,
                  bool mayHaveArrived);
    int gatewayFault();
    void fillStatus();

    QString address_;
    QString connection_;
    const Clock& clock_;
    SentMemory& sentNotStored_;
    RoundTimings timings_;
    std::unique_ptr<GatewayConnection> gateway_;
    bool connected_ = false;
    bool holdsLock_ = false;
    bool waitedForLock_ = false;
    database::RetryWait reconnectWait_;
    database::RetryWait faultBackoff_;
    QDeadlineTimer faultWait_;
    QElapsedTimer sincePost_;
    bool countsStored_ = false;

    QDate day_;
    QVector<BillOfTheDay> bills_;
    QVector<int> queue_;  // indexes into bills_, in the order they are to go
    int next_ = 0;
    QSet<qint64> sent_;
    QSet<qint64> unsure_;
    QHash<qint64, QDateTime> retryAfter_;
    QHash<qint64, QString> withoutStudent_;
    RoundStatus status_;
};

}  // namespace sms
