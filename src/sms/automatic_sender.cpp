#include "sms/automatic_sender.h"

#include <QCheckBox>

#include "data/data_error.h"
#include "platform/clock.h"
#include "platform/look.h"
#include "sms/reminder_poster.h"
#include "sms/sender_notes.h"
#include "sms/sender_thread.h"
#include "sms/sent_memory.h"

AutomaticSender::AutomaticSender(QWidget* window, const QString& databaseAddress, Clock& clock,
                                 sms::SentMemory& sentNotStored, ReminderPoster& poster)
    : QObject(window),
      databaseAddress_(databaseAddress),
      clock_(clock),
      sentNotStored_(sentNotStored),
      poster_(poster)
{
    setObjectName(QStringLiteral("AutomaticSender"));
    switch_ = new QCheckBox(sms::SenderNotes::SwitchedOffCaption, window);
    switch_->setObjectName(QStringLiteral("Check1"));
    switch_->setFont(look::verdana(9, false));
    look::setBackground(switch_, look::WindowGrey);
    poster_.setSwitch(switch_);
    // Posts left under way by a program that ended during them are unsure from now on.
    try {
        sms::ReminderRound::settleInterruptedPosts(databaseAddress_, clock_.now());
    } catch (const DataError& error) {
        // Told in the switch's tip, which is where the sender reports: the posts stay "being
        // sent", which neither sender posts again.
        notes_.setUnsettled(error.text());
    }
    connect(switch_, &QCheckBox::toggled, this, [this] { switchToggled(); });
    showNotes();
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
        switch_->setText(sms::SenderNotes::SwitchedOffCaption);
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
        switch_->setText(sms::SenderNotes::SwitchedOffCaption);
        showNotes();
        return;
    }
    notes_.restart();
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
    notes_.take(status);
    showNotes();
}

void AutomaticSender::showNotes()
{
    const bool on = switch_->isChecked();
    switch_->setToolTip(notes_.tip(sentNotStored_.size(), on));
    if (on)
        switch_->setText(notes_.caption(sentNotStored_.size()));
}
