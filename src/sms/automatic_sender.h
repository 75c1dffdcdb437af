#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include "sms/reminder_round.h"
#include "sms/sender_notes.h"

class Clock;
class QCheckBox;
class QWidget;
class ReminderPoster;

namespace sms {
class SenderThread;
class SentMemory;
}  // namespace sms

// The automatic sender's switch (Check1). While it is on, the day's reminders go out on a
// thread of its own (sms::SenderThread running sms::ReminderRound) at the gateway's pace; the
// switch's caption shows the progress and its tip the detail (sms::SenderNotes). The window
// never waits for the gateway.
class AutomaticSender : public QObject {
    Q_OBJECT
public:
    // The switch is a control of the window; the window places it.
    AutomaticSender(QWidget* window, const QString& databaseAddress, Clock& clock,
                    sms::SentMemory& sentNotStored, ReminderPoster& poster);
    ~AutomaticSender() override;

    QCheckBox* senderSwitch() const { return switch_; }
    // Whether reminders are being sent from this window (the thread runs).
    bool isRunning() const;
    // Switches the sender off and waits for its post in flight (the window closes).
    void stop();
    // The switch's caption and tip follow what the senders have to say.
    void showNotes();
    const sms::RoundStatus& lastStatus() const { return notes_.status(); }
    // The waits of the sender's round, from the next time it is switched on.
    void setTimings(const sms::RoundTimings& timings) { timings_ = timings; }

signals:
    // Counts of sent reminders went into the database: a grid that shows bills reads them again.
    void countsStored();

private:
    void switchToggled();
    void startThread();
    void statusArrived(const sms::RoundStatus& status);

    QString databaseAddress_;
    Clock& clock_;
    sms::SentMemory& sentNotStored_;
    ReminderPoster& poster_;
    sms::RoundTimings timings_;
    QCheckBox* switch_ = nullptr;
    QPointer<sms::SenderThread> thread_;
    sms::SenderNotes notes_;
};
