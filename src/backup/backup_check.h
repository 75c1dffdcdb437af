#pragma once

#include <QString>
#include <functional>

// Whether a file may stand in the place of the data file.
namespace backup {

// The file's shape: every table and column the program needs (the students and bills must be
// there; a later addition that is missing is made at the next start, one that is there must be
// whole), and a schema version this program knows. A sentence for the cashier, or empty.
QString checkShape(const QString& path);

// What can be known of a backup before it is restored: the shape of a whole copy, or what a
// compressed backup's description says (a compressed backup's own shape is checked once it is
// decompressed). A sentence for the cashier, or empty.
QString checkBackupFile(const QString& path);

// Whether the file is a whole database of this program: it opens, has the program's shape, and
// the engine's structural check (quick_check) finds every page of every table and index sound.
// Gives the problem in a sentence, or an empty text. The file is only read. stop, when given,
// is asked as the check goes and ends it early (with a problem) when it says so.
QString checkDatabase(const QString& path, const std::function<bool()>& stop = {});

}  // namespace backup
