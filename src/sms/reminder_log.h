#pragma once

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

#include "platform/sheet.h"

class Dialect;

namespace sms {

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
};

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

    void record(const LogEntry& entry);
    // Newest first.
    QVector<LogEntry> rows(const LogFilter& filter);

private:
    QSqlDatabase db_;
};

// The rows as the table an export writes.
Sheet logSheet(const QVector<LogEntry>& rows);

}  // namespace sms
