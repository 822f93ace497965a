#pragma once
// The server's exclusive hold on the table files of its data folder.
//
// Each table file ("*.FF2", any case) is opened once more and locked with flock(LOCK_EX |
// LOCK_NB) for as long as the server runs. flock locks are separate from the POSIX record
// locks SQLite uses on the same files, so they do not disturb the engine; another process
// that asks for a flock on a file (a second server, the backup program) is refused at once
// and can tell that the files are in use.
//
// The descriptors must stay open while SQLite has the files open: closing any descriptor of a
// file drops every POSIX lock the process holds on it. Release them only after the engine is
// gone.

#include <QString>
#include <QStringList>

#include <stdexcept>
#include <vector>

namespace qvn::server {

class FolderInUse : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TableFileLocks {
public:
    TableFileLocks() = default;
    TableFileLocks(const TableFileLocks &) = delete;
    TableFileLocks &operator=(const TableFileLocks &) = delete;
    ~TableFileLocks();

    // Locks every table file of the folder. Throws FolderInUse when another process holds one
    // (naming the file), std::runtime_error when a file cannot be opened or the folder holds
    // no table file. On failure nothing stays locked.
    void lockFolder(const QString &folder);
    // Closes the descriptors (see above: only once nothing else has the files open).
    void release();

    QStringList files() const;

private:
    struct Held {
        QString path;
        int fd = -1;
    };
    std::vector<Held> m_held;
};

// Whether another process holds a table file (asks for a shared flock and gives it back).
// Only for processes that do not have the file open through SQLite themselves, since it
// opens and closes a descriptor of the file. Throws std::runtime_error when the file cannot
// be opened.
bool isTableFileInUse(const QString &path);

} // namespace qvn::server
