#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>

class Clock;
class QCheckBox;
class QTimer;
class QWidget;
class ReminderPoster;

namespace sms {
class SentMemory;
}

// The automatic sender: its switch (Check1), its timer (Timer1) and its own connection. While
// switched on it sends, every ten seconds, at most one of the day's reminders whose time has
// come. It keeps its own values: a tick may run while an action of the cashier waits in a box.
class AutomaticSender : public QObject {
    Q_OBJECT
public:
    // The switch is a control of the window; the window places it.
    AutomaticSender(QWidget* window, const QString& databasePath, Clock& clock,
                    sms::SentMemory& sentNotStored, ReminderPoster& poster);
    ~AutomaticSender() override;

    QCheckBox* senderSwitch() const { return switch_; }
    // Milliseconds between ticks; 0 while switched off.
    int interval() const { return interval_; }
    void stop();

    // One tick of the timer.
    void tick();
    // Writes the counts of reminders sent but not yet stored; false while the file still
    // refuses them.
    bool storeSentReminders();
    // The switch's caption (while on and idle) and tip follow what the sender has to say.
    void showNotes();

signals:
    // Counts of sent reminders went into the file: a grid that shows bills reads them again.
    void countsStored();

private:
    void switchToggled();
    void setInterval(int milliseconds);
    // Takes the school's one sending lock for this window, on the sender's own connection, for
    // as long as the switch is on. False when another window holds it; refusal then gets the
    // engine's text when the lock could not be asked for at all (empty when it is held
    // elsewhere).
    bool holdSendingLock(QString* refusal);
    void releaseSendingLock();

    Clock& clock_;
    sms::SentMemory& sentNotStored_;
    ReminderPoster& poster_;
    QCheckBox* switch_ = nullptr;
    QTimer* timer_ = nullptr;
    int interval_ = 0;
    QString connection_;
    bool holdsLock_ = false;
    // Bills whose last send got a refusal, or whose student is missing, with the time before
    // which they are not tried again.
    QHash<qint64, QDateTime> retryAfter_;
    // Bills of the day whose student is not on record, with the number they name.
    QHash<qint64, QString> withoutStudent_;
};
