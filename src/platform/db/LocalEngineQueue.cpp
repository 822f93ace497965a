#include "platform/db/LocalEngineInternal.h"

#include "platform/db/DbError.h"
#include "platform/db/TransactionWaits.h"

#include <QSet>

namespace qvn::db::detail {

namespace {

std::atomic<quint64> g_nextSessionId{1};

// A guard for foreign readers only: a program outside the engine (an sqlite3 shell) may hold a
// file for a moment without telling anyone. The sessions of the folder always announce.
constexpr auto kUnannouncedRetry = std::chrono::milliseconds(100);

void startDeadline(SqliteWait &wait)
{
    if (!wait.deadlineSet) {
        wait.deadline = Clock::now() + std::chrono::milliseconds(qMax(wait.timeoutMs, 0));
        wait.deadlineSet = true;
    }
}

} // namespace

quint64 newSessionId()
{
    return g_nextSessionId.fetch_add(1);
}

bool FolderState::wouldCloseCircle(quint64 session, const Gate &gate) const
{
    // Whom the session would wait for: the holder and everyone queued before it; whom each of
    // them waits for in turn. Reaching the session itself closes the circle.
    std::vector<quint64> todo;
    auto blockersOf = [&](const Gate &g, quint64 who) {
        if (g.holder != 0)
            todo.push_back(g.holder);
        for (quint64 q : g.queue) {
            if (q == who)
                break;
            todo.push_back(q);
        }
    };
    blockersOf(gate, session);
    QSet<quint64> seen;
    while (!todo.empty()) {
        const quint64 s = todo.back();
        todo.pop_back();
        if (s == session)
            return true;
        if (seen.contains(s))
            continue;
        seen.insert(s);
        const auto waits = m_waitingFor.constFind(s);
        if (waits == m_waitingFor.constEnd())
            continue;
        const auto g = m_gates.find(*waits);
        if (g != m_gates.end())
            blockersOf(g->second, s);
    }
    return false;
}

void FolderState::takeWriteLock(quint64 session, const QString &path, const QString &table, SqliteWait &wait)
{
    std::unique_lock lock(m_mutex);
    Gate &gate = m_gates[path];
    if (gate.holder == session)
        return;
    if (gate.holder == 0 && gate.queue.empty()) {
        gate.holder = session;
        return;
    }
    if (wouldCloseCircle(session, gate))
        throw DbError(DbError::Kind::Timeout,
                      QStringLiteral("Table %1 is in use by another session, which waits for a table this session "
                                     "is writing: the two would wait for each other, so this transaction must be "
                                     "rolled back")
                          .arg(table),
                      table);
    startDeadline(wait);
    gate.queue.push_back(session);
    gate.waitedFor = true;
    m_waitingFor.insert(session, path);
    // The lock is handed over by whoever lets it go: no one else can take it meanwhile.
    const bool got = m_changed.wait_until(lock, wait.deadline, [&] { return gate.holder == session; });
    m_waitingFor.remove(session);
    if (!got) {
        gate.queue.erase(std::find(gate.queue.begin(), gate.queue.end(), session));
        throw DbError(
            DbError::Kind::Timeout,
            QStringLiteral("Table %1 is in use by another session (waited %2 ms)").arg(table).arg(wait.timeoutMs),
            table);
    }
}

bool FolderState::waitedFor(quint64 session, const QStringList &paths)
{
    std::lock_guard guard(m_mutex);
    for (const QString &path : paths) {
        const auto it = m_gates.find(path);
        if (it != m_gates.end() && it->second.holder == session && (it->second.waitedFor || !it->second.queue.empty()))
            return true;
    }
    return false;
}

void FolderState::giveBackWriteLocks(quint64 session, const QStringList &paths)
{
    if (paths.isEmpty())
        return;
    {
        std::lock_guard guard(m_mutex);
        for (const QString &path : paths) {
            const auto it = m_gates.find(path);
            if (it == m_gates.end() || it->second.holder != session)
                continue;
            Gate &gate = it->second;
            if (gate.queue.empty()) {
                m_gates.erase(it);
                continue;
            }
            gate.holder = gate.queue.front();
            gate.queue.pop_front();
            gate.waitedFor = !gate.queue.empty();
        }
        ++m_releases; // a writer's SQLite locks went with it
    }
    m_changed.notify_all();
}

int FolderState::sqliteBusy(void *p, int count)
{
    auto &wait = *static_cast<SqliteWait *>(p);
    FolderState &state = *wait.state;
    std::unique_lock lock(state.m_mutex);
    startDeadline(wait);
    if (!wait.counted) {
        // Counted in first, then tried once more: a release from here on is announced to us,
        // and one before was not missed.
        wait.counted = true;
        ++state.m_sqliteWaiters;
        wait.seenReleases = state.m_releases;
        return 1;
    }
    if (count > 0 && Clock::now() >= wait.deadline)
        return 0;
    const auto until = std::min(wait.deadline, Clock::now() + kUnannouncedRetry);
    state.m_changed.wait_until(lock, until, [&] { return state.m_releases != wait.seenReleases; });
    wait.seenReleases = state.m_releases;
    return 1;
}

void FolderState::stopWaiting(SqliteWait &wait)
{
    if (!wait.counted)
        return;
    wait.counted = false;
    --m_sqliteWaiters;
}

void FolderState::announceRelease()
{
    {
        std::lock_guard guard(m_mutex);
        ++m_releases;
    }
    m_changed.notify_all();
}

} // namespace qvn::db::detail

namespace qvn::db {

bool othersWaitForTables(SessionBackend &session)
{
    auto *local = dynamic_cast<detail::LocalSession *>(&session);
    return local && local->othersWaitForTables();
}

} // namespace qvn::db
