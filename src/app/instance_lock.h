#pragma once

#include <QLockFile>
#include <QString>
#include <memory>

// The lock that keeps a data folder to one running copy of the program: a file beside the data
// file, so that it binds every user, session and computer that reaches the folder, not only the
// user who started first. A window holds it while it runs, a restore while it replaces the file.
namespace instance_lock {

inline const QString FileName = QStringLiteral("Duepost.lock");

struct Taken {
    std::unique_ptr<QLockFile> lock;  // held, or nothing
    // Why not, when nothing is held: empty when this user's own copy on this computer holds
    // the folder (its window is there to be used); otherwise a sentence naming the holder, or
    // why the lock file cannot be made.
    QString refusal;
    bool unwritableFolder = false;  // the lock file cannot be made at all
};

Taken take(const QString& dataFolder);

}  // namespace instance_lock
