#pragma once

#include <QDateTime>
#include <optional>

// When the window makes a backup by itself: at the day's first start, after a day of running
// without one (a computer left on for days), and on quitting when the last is hours old. The
// last good backup is the newest that is not in the future (lastGoodBackup).
namespace backup::schedule {

// How often the running window asks whether a backup is due.
inline constexpr int CheckEveryMs = 10 * 60 * 1000;
// A window that has run this long since the last backup (or since the last try) makes one.
inline constexpr qint64 RunningDaySeconds = 24 * 3600;
// A quit makes a backup when the last one is older than this.
inline constexpr qint64 QuitAfterSeconds = 4 * 3600;
// The longest a quit waits for its backup; after it the backup is stopped and what it wrote
// removed (or, if the program is killed, removed at the next start).
inline constexpr int QuitWaitMs = 8000;

// At start: unless a backup was made today.
bool dueAtStart(const std::optional<QDateTime>& lastGood, const QDateTime& now);

// While running: when a day has gone by since the later of the last good backup and the last
// try (a try that failed waits a day too, rather than fail again every few minutes).
bool dueWhileRunning(const std::optional<QDateTime>& lastGood, const QDateTime& lastTried,
                     const QDateTime& now);

// On quitting: when there is no backup, or the last is more than a few hours old.
bool dueOnQuit(const std::optional<QDateTime>& lastGood, const QDateTime& now);

}  // namespace backup::schedule
