#pragma once
// The exclusive hold of one process on the table files of a data folder.
//
// Each table file ("*.FF2", any case) is opened once more and locked with flock(LOCK_EX |
// LOCK_NB) for as long as an engine of the process uses the folder, by the in-process engine of
// a program and by the server's alike, so neither can start on a folder the other holds, and
// the backup program can tell that the files are in use. flock locks are separate from the
// POSIX record locks SQLite uses on the same files, so they do not disturb the engine; they
// belong to the open file, so two holds in one process exclude each other as two processes do
// (the engine keeps one hold per folder for the whole process).
//
// The descriptors must stay open while SQLite has the files open: closing any descriptor of a
// file drops every POSIX lock the process holds on it. Release them only after the engine is
// gone.

#include <QString>
#include <QStringList>

#include <vector>

#include <sys/types.h>

namespace qvn::db {

class TableFileLocks {
public:
    TableFileLocks() = default;
    TableFileLocks(const TableFileLocks &) = delete;
    TableFileLocks &operator=(const TableFileLocks &) = delete;
    ~TableFileLocks();

    // Locks every table file of the folder (a folder without any is held as it is). Throws
    // DbError Locked when another process holds one (naming the file), Io when a file cannot be
    // opened. On failure nothing stays locked.
    void lockFolder(const QString &folder);
    // Locks one more file (a table file that came later); nothing when it is held already.
    // Throws as lockFolder.
    void lockFile(const QString &path);
    // Closes the descriptors (see above: only once nothing else has the files open).
    void release();

    QStringList files() const;

private:
    struct Held {
        QString path;
        int fd = -1;
        dev_t device = 0;
        ino_t inode = 0;
    };
    std::vector<Held> m_held;
};

// Whether another process holds a table file (asks for a shared flock and gives it back).
// Only for processes that do not have the file open through SQLite themselves, since it
// opens and closes a descriptor of the file. Throws DbError Io when the file cannot be opened.
bool isTableFileInUse(const QString &path);

} // namespace qvn::db
