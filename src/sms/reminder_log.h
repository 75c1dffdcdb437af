#pragma once

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

#include "platform/sheet.h"

class Dialect;

namespace sms {

// Where a logged reminder stands: the gateway answered (sent or not), its post is under way,
// or the post was cut off (the program killed, the connection lost) before the answer came, so
// that nobody knows whether the guardian got it; such a reminder is left to the cashier.
enum class Delivery { Answered, Sending, Unsure };

// One reminder that went to the gateway, whatever came back. The gateway's API code is never
// part of it: the senders pass it to the gateway alone.
struct LogEntry {
    QDateTime loggedAt;
    QString idNo;
    QString contactNo;
    QString yearName;
    QString gradeName;
    QString sectionName;
    QDate dueDate;  // the bill's Months
    QString message;
    QString reply;  // the sentence the gateway's reply was turned into
    bool sent = false;
    QString sender;  // "Manual" or "Automatic"
    // Whose program posted it, as the database names them (written by the log itself).
    QString cashier;
    Delivery delivery = Delivery::Answered;
    qint64 logId = 0;  // the row written while it was being sent; 0: none yet
};

// The log's "Sent" column as the cashier reads it.
QString sentText(const LogEntry& entry);

inline const QString ManualSenderName = QStringLiteral("Manual");
inline const QString AutomaticSenderName = QStringLiteral("Automatic");

// Whose rows a view of the log shows: a student, one billing of theirs, or one bill of it.
struct LogScope {
    QString idNo;
    QString yearName;  // empty: every billing of the student
    QString gradeName;
    QString sectionName;
    QDate dueDate;  // invalid: every bill of the billing
};

struct LogFilter {
    LogScope scope;
    QDate from;    // inclusive; invalid: no lower bound
    QDate to;      // inclusive; invalid: no upper bound
    QString text;  // found in the message, the reply or the cellphone number, case ignored
};

// The reminder log table. Calls throw DataError with the engine's text when the file refuses.
class ReminderLog {
public:
    explicit ReminderLog(const QSqlDatabase& db);

    // Writes the entry; one with a logId completes the row written when its post began.
    void record(const LogEntry& entry);
    // Writes the entry as being sent and gives its row. The file takes one such row per bill:
    // a second post of the same bill's reminder at the same moment is refused here.
    qint64 recordSending(const LogEntry& entry);
    // How the bill's reminder stands when a post of it is under way or was cut off; nothing
    // otherwise. The bill is named by the entry's student, billing and due date.
    std::optional<Delivery> openDelivery(const LogEntry& bill);
    // Posts that were under way when their program ended become unsure: all of them, or those
    // begun before the time given (a server's other windows may be posting now).
    int markInterruptedAsUnsure(const std::optional<QDateTime>& begunBefore = std::nullopt);
    // Newest first.
    QVector<LogEntry> rows(const LogFilter& filter);

private:
    QSqlDatabase db_;
};

// The rows as the table an export writes.
Sheet logSheet(const QVector<LogEntry>& rows);

}  // namespace sms
