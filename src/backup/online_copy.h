#pragma once

#include <QString>
#include <atomic>

// The copy of a live data file: one consistent state of it, taken page by page by the engine's
// online backup while the window goes on writing.
namespace backup {

// How far a copy has come, read by the window while another thread works.
struct CopyProgress {
    enum Phase { Copying, Checking, Done };
    std::atomic<int> phase{Copying};
    std::atomic<qint64> pagesDone{0};
    std::atomic<qint64> pagesTotal{0};
};

// Copies the database file at from into the file at to (new, or empty: its permissions stay),
// holding one read transaction on from for the whole copy, so that a payment written meanwhile
// is either wholly in the copy or not at all. The copy is one file in rollback-journal mode,
// flushed to the disk. Gives the engine's error, or an empty text.
QString copyDatabase(const QString& from, const QString& to, CopyProgress* progress = nullptr);

}  // namespace backup
