#pragma once

// Header-only helpers for the tests that send reminders from the real window.

#include <QByteArray>
#include <QCheckBox>
#include <QCoreApplication>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>

#include "app/main_window.h"
#include "data/database.h"
#include "engine_fixtures.h"
#include "https_gateway.h"
#include "platform/look.h"
#include "sms/reminder_poster.h"
#include "sms/reminder_round.h"
#include "window_fixture.h"

namespace smstest {

// The fields of a request body as the gateway's form decoder reads them.
inline QMap<QByteArray, QString> formFields(const QByteArray& body)
{
    QMap<QByteArray, QString> fields;
    for (const QByteArray& field : body.split('&')) {
        if (field.isEmpty())
            continue;
        const qsizetype equals = field.indexOf('=');
        QByteArray value = field.mid(equals + 1);
        value.replace('+', ' ');
        fields.insert(field.left(equals),
                      QString::fromUtf8(QByteArray::fromPercentEncoding(value)));
    }
    return fields;
}

inline QString sentNumber(const HttpsGateway::Request& request)
{
    return formFields(request.body).value("1");
}

inline QString sentMessage(const HttpsGateway::Request& request)
{
    return formFields(request.body).value("2");
}

// What the window looked like at one moment.
struct Look {
    bool taken = false;
    bool duringSend = false;
    QString title;
    QColor window;
    QColor box;
    QString caption;
    bool boxEnabled = true;
};

inline Look lookOf(MainWindow& w)
{
    Look look;
    look.taken = true;
    look.duringSend = w.reminderPoster().busy();
    look.title = w.windowTitle();
    look.window = look::background(&w);
    look.box = look::background(senderSwitch(w));
    look.caption = senderSwitch(w)->text();
    look.boxEnabled = senderSwitch(w)->isEnabled();
    return look;
}

// Runs at the next pass over pending events: the one SendSMSMessage makes just before its
// request blocks, when it is posted right before the send.
inline void atNextEventPass(MainWindow& w, std::function<void()> action)
{
    QMetaObject::invokeMethod(&w, std::move(action), Qt::QueuedConnection);
}

// The automatic sender's waits, shortened for tests: a look at the day's bills every 20 ms
// while none is due, gateway faults waited out in a fraction of a second.
inline sms::RoundTimings quickTimings()
{
    sms::RoundTimings quick;
    quick.idleLookMs = 20;
    quick.firstBackoffMs = 300;
    quick.longestBackoffMs = 1200;
    quick.lockLookMs = 50;
    quick.firstReconnectMs = 20;
    quick.longestReconnectMs = 200;
    return quick;
}

inline const QString SendingTitleTail =
    QStringLiteral(" (Trying to Send SMS Message to Server)...");

// Every connection opened while this lives runs the statements after its own settings: a page
// limit stands for a full disk, and a short wait for a locked file keeps a test quick.
struct ConnectionStatements {
    explicit ConnectionStatements(const QStringList& statements)
    {
        database::setConnectionStatementsForTests(statements);
    }
    ~ConnectionStatements() { database::setConnectionStatementsForTests({}); }
};

inline const QString ShortLockWait = engine_fixtures::lockWait(100);

// Another program's connection that holds the file for writing until it is released.
class OtherWriter {
public:
    explicit OtherWriter(const QString& path)
    {
        locked_ = engine_fixtures::holdWrites(database::openConnection(path, Name));
    }
    ~OtherWriter() { release(); }
    OtherWriter(const OtherWriter&) = delete;
    OtherWriter& operator=(const OtherWriter&) = delete;

    bool locked() const { return locked_; }
    void release()
    {
        if (QSqlDatabase::contains(Name)) {
            QSqlQuery(QSqlDatabase::database(Name)).exec(QStringLiteral("ROLLBACK"));
            database::closeConnection(Name);
        }
        locked_ = false;
    }

private:
    inline static const QString Name = QStringLiteral("other-writer");
    bool locked_ = false;
};

}  // namespace smstest
