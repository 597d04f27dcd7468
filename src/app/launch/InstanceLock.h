#pragma once

#include <QString>

namespace plim {

// The lock that lets the program run once per user: an exclusive advisory lock (flock) on the
// empty file "<bundle id>.instance.lock" in the user's runtime folder. The first process that
// gets it is the program; every later one hands over to it and ends.
//
// The file is opened without following a symbolic link and must turn out to be a regular file of
// this user: anything else at the path (a link, a folder, another user's file) means the program
// does not start, rather than locking or creating something it does not own. The file's content
// is never read or written.
//
// The lock is held as long as this object lives; the program keeps it for its whole run, and the
// system releases it when the process ends, so a crashed instance never blocks the next launch.
// Main thread; synchronous; nothing throws.
class InstanceLock {
public:
    enum class Outcome {
        acquired, // this process is the program
        heldElsewhere, // another process holds the lock
        cannotOpen, // the file could not be opened, or is not a regular file of ours
    };

    // "<bundle id>.instance.lock" in `directory`.
    static QString lockPath(const QString& directory, const QString& bundleIdentifier);

    // Opens (creating, mode 0600) and locks the file without waiting.
    static InstanceLock acquire(const QString& directory, const QString& bundleIdentifier);

    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&& other) noexcept;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;
    ~InstanceLock();

    Outcome outcome() const { return m_outcome; }
    bool isHeld() const { return m_outcome == Outcome::acquired; }
    const QString& path() const { return m_path; }

private:
    InstanceLock(Outcome outcome, int descriptor, QString path);
    void close();

    Outcome m_outcome;
    int m_descriptor = -1;
    QString m_path;
};

} // namespace plim
