#pragma once
// The in-process engine: the table files of one data folder opened directly with SQLite.
//
// Each session is one SQLite connection. Its main database is a scratch file that is never
// written ("<data folder>/.qvnsys/commit.db"); the table files a session uses are attached to it
// as needed (SQLite allows 10 at once; the least recently used one is detached when another is
// needed and it is not part of the open transaction). Because the main database is a real file
// and every table file is in rollback-journal mode, a transaction that writes several tables
// commits all or nothing through SQLite's super-journal, which SQLite places next to the main
// database: the ".qvnsys" folder must stay with the data folder.
//
// Inside a transaction a session takes the write lock of each table file when it first touches
// the file (read or write); outside a transaction each request is one short statement, and a
// write takes the lock for that statement. A session that asks for a lock another one holds
// waits in a first-come queue and is handed the lock when the holder lets go, up to the
// time-out; one whose waiting would close a circle of sessions waiting for each other is told
// at once instead (see FolderState in LocalEngineInternal.h).
//
// Every engine of the process on one data folder shares the record locks, the writer queue and
// an exclusive flock on every table file (TableFileLocks.h), which keeps other processes, a
// server among them, off the folder while any of them runs.
//
// Sessions may be used from different threads, each session by one thread at a time.
//
// The engine opens the files for whoever holds it: its sessions follow no user's rights until it
// is asked to log a user in. From a granted login on, every session it makes acts for that user
// (UserAccess.h), as a server's session does; a refused login changes nothing.

#include "platform/db/Backend.h"
#include "platform/db/UserAccess.h"

#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace qvn::db {

namespace detail {
struct EngineShared;
}

class LocalEngine final : public Engine {
public:
    // Throws DbError Io when the folder does not exist or its ".qvnsys" folder cannot be made,
    // Locked when another process holds its table files. The first engine of the process on a
    // folder settles at once any commit that a process dying in the middle left half done
    // (rolled back, or completed when it had passed its commit point), and refuses (Io) a
    // folder whose unfinished commit's record is not where the commit says.
    explicit LocalEngine(const QString &dataFolder);
    ~LocalEngine() override; // waits for running pack and re-index tasks

    LocalEngine(const LocalEngine &) = delete;
    LocalEngine &operator=(const LocalEngine &) = delete;

    QString dataFolder() const;

    LoginRefusal logIn(const LoginRequest &request) override;
    std::unique_ptr<SessionBackend> createSession() override;
    int clientCount() override;
    int startPackTable(const QString &table) override;
    int startReindexTable(const QString &table, int indexNumber) override;
    TaskStatus taskStatus(int taskId) override;

private:
    int startTask(const QString &table, int indexNumber); // indexNumber < 0: pack

    std::shared_ptr<detail::EngineShared> m_shared;
    std::mutex m_userMutex;
    std::optional<SessionUser> m_user;
};

} // namespace qvn::db
