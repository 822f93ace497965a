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
// the file (read or write), so a second session waits (up to the time-out) instead of the two
// failing each other; outside a transaction each request is one short statement. Record locks
// for editing are kept in memory, shared by every engine of the process on the same folder.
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
    // Throws DbError Io when the folder does not exist or its ".qvnsys" folder cannot be made.
    // Settles at once any commit that a process dying in the middle left half done (rolled
    // back, or completed when it had passed its commit point).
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
