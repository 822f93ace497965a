#pragma once
// A flock(2) hold on a file, taken without waiting. The database server and the in-process engine hold each
// table file of their folder exclusively while they use it, so a program that asks for a hold of its own is
// refused at once and knows the file is in use; while it keeps its hold, no server can start on the file.
//
// flock holds belong to the open file, not to the process: two holds in one process exclude each other as
// two processes do. They are separate from the POSIX record locks SQLite takes, but closing a descriptor drops
// every POSIX lock of the process on that file, so a process must not take a hold on a file it has open
// through SQLite.

#include <QString>

namespace qvn {

class FileLock {
public:
    enum class Mode {
        Shared,    // readers: many may hold the file at once, no one exclusively
        Exclusive, // a writer: no one else holds the file at all
    };

    FileLock() = default;
    ~FileLock();
    FileLock(FileLock &&other) noexcept;
    FileLock &operator=(FileLock &&other) noexcept;
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

    // Takes the hold (giving up one held before). False when another open file holds the file in a way that
    // excludes the mode asked for: the file is in use. Throws std::runtime_error, naming the file, when it
    // cannot be opened or locked for another reason.
    bool tryLock(const QString &path, Mode mode);
    void release();
    bool isHeld() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

} // namespace qvn
