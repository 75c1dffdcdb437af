/*
 * Decides from the time of the last good backup, and of the last try, whether a backup is due at
 * start, while the window runs, or on quitting.
 */
#include "backup/schedule.h"

namespace backup::schedule {

bool dueAtStart(const std::optional<QDateTime>& lastGood, const QDateTime& now)
{
    return !lastGood || lastGood->date() != now.date();
}

bool dueWhileRunning(const std::optional<QDateTime>& lastGood, const QDateTime& lastTried,
                     const QDateTime& now)
{
    QDateTime since = lastTried;
    // Measures from the later of the two times; with neither time valid, a backup is due at once.
    if (lastGood && (!since.isValid() || *lastGood > since))
        since = *lastGood;
    return !since.isValid() || since.secsTo(now) >= RunningDaySeconds;
}

bool dueOnQuit(const std::optional<QDateTime>& lastGood, const QDateTime& now)
{
    return !lastGood || lastGood->secsTo(now) > QuitAfterSeconds;
}

}  // namespace backup::schedule
