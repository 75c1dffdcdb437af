#pragma once

#include <QString>
#include <atomic>

// The copy of a live data file: one consistent state of it, taken page by page by the engine's
// online backup while the window goes on writing.
namespace backup {

// How far a copy has come, read by the window while another thread works, and the window's
// word that it is to end.
struct CopyProgress {
    // Copying moves by the engine's pages; Compressing, CopyingElsewhere and Decompressing
    // by bytes; Checking has no measure of its own.
    enum Phase { Copying, Compressing, Checking, CopyingElsewhere, Decompressing, Done };
    std::atomic<int> phase{Copying};
    std::atomic<qint64> pagesDone{0};
    std::atomic<qint64> pagesTotal{0};
    std::atomic<qint64> bytesDone{0};
    std::atomic<qint64> bytesTotal{0};
    // Set by the window: the work ends at its next step, removing what it wrote.
    std::atomic<bool> cancel{false};

    bool cancelled() const { return cancel.load(std::memory_order_relaxed); }
};

// The text of work ended because it was asked to end.
inline QString cancelledText()
{
    return QStringLiteral("it was stopped");
}

// Copies the database file at from into the file at to (new, or empty: its permissions stay),
// holding one read transaction on from for the whole copy, so that a payment written meanwhile
// is either wholly in the copy or not at all. The copy is one file in rollback-journal mode,
// not flushed: it is a passing file, read at once by the check and the compression. Gives the
// engine's error, or an empty text.
QString copyDatabase(const QString& from, const QString& to, CopyProgress* progress = nullptr);

}  // namespace backup
