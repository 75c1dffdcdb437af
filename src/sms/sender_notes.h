#pragma once

#include <QString>

#include "sms/reminder_round.h"

namespace sms {

// What the automatic sender's switch says: its caption while it is on, and its tip. Built from
// the round's status and the counts the file has not taken yet, so that the switch only shows
// them.
class SenderNotes {
public:
    static const QString SwitchedOffCaption;

    // Switched on again: what the last round said is over.
    void restart();
    // The round's latest status. A take-over is the caption's news until the next post.
    void take(const RoundStatus& status);
    // The posts cut off when the program last ended could not be marked unsure, and why.
    void setUnsettled(const QString& why) { unsettled_ = why; }

    const RoundStatus& status() const { return status_; }
    // The caption while the sender is on; notStored: accepted reminders whose counts wait.
    QString caption(qsizetype notStored) const;
    // The tip, on or off.
    QString tip(qsizetype notStored, bool on) const;

private:
    RoundStatus status_;
    bool justTookOver_ = false;
    QString unsettled_;
};

}  // namespace sms
