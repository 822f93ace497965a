#pragma once
// What this process holds as the system counts it, for tests that must not take a widget's or an allocator's word
// for it: the watches its inotify handles keep (every QFileSystemWatcher's among them), and the memory it has
// resident.

#include <QString>

namespace qvn::test {

// The watches this process's inotify handles keep, as /proc/self/fdinfo lists them: on the folder itself, or on
// anything (an empty folder); -1 when the folder or the list cannot be read.
int FolderWatches(const QString &folder);
inline int AllWatches()
{
    return FolderWatches(QString());
}

// The bytes of this process resident in memory (/proc/self/statm); -1 when it cannot be read.
qint64 ResidentBytes();

} // namespace qvn::test
