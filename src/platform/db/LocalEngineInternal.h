#pragma once
// Internal to the in-process engine (see LocalEngine.h): what its source files share.
//   LocalEngine.cpp        the requests of a session; the engine's start, its sessions and the
//                          record locks they share
//   LocalEngineTables.cpp  a session's SQLite connection, attaching table files and the SQL made
//                          from a table's definition
//   LocalEnginePack.cpp    work on whole table files outside any session: pack, re-index and the
//                          settling of commits a dying process left half done
//   LocalEngineQueue.cpp   the writer queue of the table files and the waits for SQLite's locks

#include "platform/db/Backend.h"
#include "platform/db/Collation.h"
#include "platform/db/LocalEngine.h"
#include "platform/db/TableFileLocks.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace qvn::db::detail {

// Record locks of one data folder, shared by every engine of the process that serves it.
struct LockTable {
    std::mutex mutex;
    // lower-case table name -> record id -> owning session
    QHash<QString, QHash<qint64, quint64>> owners;
};

using Clock = std::chrono::steady_clock;

// What a session (or a pack task) waits for SQLite's own locks with.
struct SqliteWait {
    struct FolderState *state = nullptr;
    int timeoutMs = 10000;
    bool deadlineSet = false; // cleared at the start of each request
    Clock::time_point deadline;
    quint64 seenReleases = 0;
    bool counted = false; // among the folder's waiters
};

// What every engine of the process on one data folder shares: the process's hold on the table
// files, the record locks, and the writer queue. The first engine on the folder makes it
// (holding the files and settling what a dead process left behind before any session starts);
// the last one to go releases the files.
//
// The writer queue: a session writes a table file (and, inside a transaction, touches it at all)
// only while it holds the file's write lock here. One who asks while another holds it waits,
// first come first served, and the lock goes straight to the first waiter when the holder
// lets go (at its commit or rollback), so SQLite itself never sees two writers of a file.
// Waiting is refused at once, instead of begun, when it would close a circle of sessions each
// waiting for the next (two transactions taking two tables in opposite order): the one that
// would close it gets the error and rolls back, and the other goes on.
//
// What SQLite still refuses for a moment (a reader while a commit writes the file, a commit
// while readers finish their statements) is waited for through SQLite's busy handler, which
// sleeps until a session of the folder announces it let go of SQLite's locks (and tries again
// after a while regardless, for a program outside the engine reading a file, which announces
// nothing).
struct FolderState {
    QString folder;
    std::mutex fileMutex;
    TableFileLocks files;
    LockTable records;

    // Takes the table file into the process's hold when a table file came after the start.
    void holdFile(const QString &path)
    {
        std::lock_guard guard(fileMutex);
        files.lockFile(path);
    }

    // Takes the write lock of a table file (by its path; table names it in the errors). Throws
    // DbError Timeout when wait.timeoutMs passes first, or at once when waiting would close a
    // circle of sessions waiting for each other.
    void takeWriteLock(quint64 session, const QString &path, const QString &table, SqliteWait &wait);
    // Gives back write locks of a session; the first waiter of each gets it.
    void giveBackWriteLocks(quint64 session, const QStringList &paths);
    // Record counts of table files, kept up to date by the writers (every write of a held file
    // goes through the engines of this process), so counting a large table needs no walk over
    // it. The key names the file and its identity (a file replaced under the same name is
    // another). A writer announces a change before it makes it visible and settles the new
    // count after; a count worked out meanwhile is not kept.
    struct CountEntry {
        qint64 count = -1; // -1: not known
        quint64 version = 0;
    };
    CountEntry cachedCount(const QString &key);
    void keepCount(const QString &key, qint64 count, quint64 version);
    // Returns the count known before (-1 when none).
    qint64 beginCountChange(const QString &key);
    // The change is visible now: absolute, the new count; else the old count plus delta (when
    // the old one was known).
    void endCountChange(const QString &key, qint64 old, bool absolute, qint64 value);

    // Transaction ids (SessionBackend::transactionCommitted): the commits carrying one that are
    // under way, and the ids asked about and found not committed, whose commit is refused from
    // then on. The asked ones are kept for a while only: a commit still on its way comes within
    // moments of the question.
    std::mutex idMutex;
    std::condition_variable idChanged;
    QSet<QString> committingIds;
    QSet<QString> abandonedIds;
    std::deque<QString> abandonedOrder;

    // Whether it is time for a commit to remove the commit ids past their age; then it is not
    // again for the next `every` seconds.
    bool commitIdsPruneDue(qint64 now, qint64 every)
    {
        qint64 due = m_nextCommitIdPrune.load();
        return now >= due && m_nextCommitIdPrune.compare_exchange_strong(due, now + every);
    }

    // Whether another session has queued for one of these files since the session took its write
    // lock (waiting still, or given up).
    bool waitedFor(quint64 session, const QStringList &paths);
    // Sessions waiting in the writer queue now.
    int waitingWriters()
    {
        std::lock_guard guard(m_mutex);
        return int(m_waitingFor.size());
    }

    // SQLite's busy handler (the argument is a SqliteWait).
    static int sqliteBusy(void *wait, int count);
    // The session no longer waits for SQLite (its statement went through or gave up).
    void stopWaiting(SqliteWait &wait);
    // A session let go of SQLite locks (a statement ended outside a transaction, a transaction
    // ended): whoever waits for SQLite tries again.
    void sqliteLocksReleased()
    {
        if (m_sqliteWaiters.load() > 0)
            announceRelease();
    }

private:
    struct Gate {
        quint64 holder = 0;
        std::deque<quint64> queue;
        bool waitedFor = false; // someone queued since the holder took it
    };
    bool wouldCloseCircle(quint64 session, const Gate &gate) const;
    void announceRelease();

    std::mutex m_countMutex;
    QHash<QString, CountEntry> m_counts;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<QString, Gate> m_gates; // by file path; nodes stay put while waiters hold them
    QHash<quint64, QString> m_waitingFor;
    quint64 m_releases = 0;
    std::atomic<int> m_sqliteWaiters{0};
    std::atomic<qint64> m_nextCommitIdPrune{0};
};

// SQLite's file system layer for every connection the engine opens on a data folder. The process
// holds the folder's table files alone (TableFileLocks), so it takes SQLite's lock on each file once
// for the whole process and keeps it: the connections of the process still exclude each other as
// before, but a read no longer costs four lock calls to the kernel. A program outside the engine (an
// sqlite3 shell) can no longer read a file the process has open. Every connection on a held file
// must use it: a connection of another kind would change the process's lock on the file under the
// others.
inline constexpr const char *kTableFileVfs = "unix-excl";

// A session id (also for the pack tasks' turns in the writer queue), unique in the process.
quint64 newSessionId();

// The state of a data folder for an engine starting on it: the one engines of the process
// already share, else a new one. Throws DbError: Locked when another process holds a table
// file, Io when the folder cannot be settled (see settleFolder).
std::shared_ptr<FolderState> folderState(const QString &canonicalFolder);

// The SQL pieces of one table, derived from its definition.
struct IndexSql {
    QStringList keyColumns;
    QList<int> keyWidths; // width of each key field
    bool trimBlanks = false;
    QString hint; // INDEXED BY clause
    QString orderAsc;
    QString orderDesc;
};

// What attaching a table file derives from the definition it holds. Sessions attach and detach
// files all the time (SQLite allows only a few at once), so this is made once per file and kept
// while the file holds the same definition text.
struct TableTemplate {
    QString definitionText; // as read from the file: a different text is derived again
    TableDef def;
    QString columns;         // qvn_id, "Field1", ...
    QString insertTail;      // after INSERT INTO <from>
    QString updateTail;      // after UPDATE <from>
    QList<IndexSql> indexes; // [0]: insertion order
};

struct EngineShared {
    QString folder;
    QString commitPath;
    std::shared_ptr<FolderState> state;
    std::shared_ptr<LockTable> locks; // the folder's record locks

    std::mutex mutex;
    int sessions = 0;
    int nextTask = 0;
    QHash<int, TaskStatus> tasks;
    // The pack or re-index task running on each table file (by lower-case file name): its id and
    // what it does (-1: pack, else the index number). One at a time per table.
    QHash<QString, QPair<int, int>> runningTasks;
    // Task threads are detached, so each is reclaimed the moment its task ends; the engine waits
    // for this count to reach 0 before it goes.
    int taskThreads = 0;
    std::condition_variable taskThreadEnded;

    std::mutex templateMutex;
    QHash<QString, std::shared_ptr<const TableTemplate>> templates; // by table file path
};

inline QString fileNameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

// Makes a folder that no engine of the process holds ready for sessions: its ".qvnsys" folder,
// the commits a process dying in the middle left unfinished settled (rolled back, or completed
// when they had passed their commit point) before anything else (a backup) sees the files, and
// the commit records nothing refers to any more removed. Refuses (DbError Io, the folder left
// as it is) a folder whose unfinished commit names a commit record that is not where it says:
// the folder was moved or its ".qvnsys" folder removed, and settling it without the record
// would keep half a commit.
void settleFolder(const QString &folder);

// The table of the commit record database that keeps the ids of recent commits.
inline constexpr char kCommitIdTable[] = "qvn_commit_ids";
// How long a commit's id is kept at least.
inline constexpr qint64 kCommitIdKeepSeconds = 7 * 24 * 3600;
// How often the ids past that age are removed: the table has no index on their age, so removing
// them reads it all, inside the tables' hold; an id kept a little longer answers as truly.
inline constexpr qint64 kCommitIdPruneSeconds = 3600;

class LocalSession final : public SessionBackend {
public:
    explicit LocalSession(std::shared_ptr<EngineShared> shared);
    ~LocalSession() override;

    TableDef openTable(const QString &table, int timeoutMs) override;
    void closeTable(const QString &table) override;
    QList<Row> fetch(const FetchRequest &request) override;
    void fetchEach(const FetchRequest &request, RowSink &sink) override;
    qint64 count(const QString &table, const FilterProgram &filter, int filterTimeoutMs, int timeoutMs) override;
    std::optional<Row> readRecord(const QString &table, qint64 id, int timeoutMs) override;
    Row insertRecord(const QString &table, const QStringList &values, int timeoutMs) override;
    Row updateRecord(const QString &table, qint64 id, const QStringList &values, int timeoutMs) override;
    Row updateFields(const QString &table, qint64 id, const QList<int> &fields, const QStringList &values,
                     int timeoutMs) override;
    void writeFields(const QString &table, qint64 id, const QList<int> &fields, const QStringList &values,
                     int timeoutMs) override;
    void deleteRecord(const QString &table, qint64 id, int timeoutMs) override;
    void emptyTable(const QString &table, int timeoutMs) override;
    void lockRecord(const QString &table, qint64 id) override;
    void unlockRecord(const QString &table, qint64 id) override;
    void beginTransaction(int timeoutMs) override;
    void commitTransaction(int timeoutMs) override;
    void commitTransactionAs(int timeoutMs, const QString &transactionId) override;
    std::optional<bool> transactionCommitted(const QString &transactionId, int timeoutMs) override;
    void rollbackTransaction() override;
    bool inTransaction() const override { return m_inTransaction; }
    void setHandOnAfterReply(bool on) override;
    bool holdsTurnsToHandOn() const override { return !m_turnsToHandOn.isEmpty(); }
    // See TransactionWaits.h.
    bool othersWaitForTables() { return m_shared->state->waitedFor(m_id, m_writeLocks); }
    void handOnTables() override;
    Row drawCounter(const QString &table, int timeoutMs) override;
    void addToField(const FieldAddition &addition) override; // LocalEngineAddition.cpp

private:
    using IndexSql = detail::IndexSql;
    struct Tab {
        QString alias;
        QString path;
        QString fileName;
        QString countKey; // the file's entry in the folder's record counts
        TableDef def;
        QString from;    // "alias"."Table"
        QString columns; // qvn_id, "Field1", ...
        QString insertSql;
        QString updateSql;
        QList<IndexSql> indexes;                   // [0]: insertion order
        QHash<QString, sqlite3_stmt *> statements; // by SQL text; owns them
        QHash<quint32, sqlite3_stmt *> shapes;     // unfiltered fetches and field updates by shape
        quint64 lastUse = 0;
        bool reserved = false; // write lock taken for the open transaction
    };

    // Writes the fields named by position; the record as stored after it when readBack is set.
    std::optional<Row> setFields(const QString &table, qint64 id, const QList<int> &fields, const QStringList &values,
                                 int timeoutMs, bool readBack);

    // Binds, steps and always resets one cached statement.
    class Run {
    public:
        Run(LocalSession &s, Tab *t, sqlite3_stmt *st) : m_s(s), m_t(t), m_st(st) {}
        ~Run()
        {
            sqlite3_reset(m_st);
            sqlite3_clear_bindings(m_st);
            m_s.statementDone();
        }
        void bind(int i, const QString &v)
        {
            m_keep.append(v.toUtf8());
            const QByteArray &b = m_keep.last();
            sqlite3_bind_text(m_st, i, b.constData(), int(b.size()), SQLITE_STATIC);
        }
        // The text must outlive the run.
        void bindUtf8(int i, QByteArrayView v)
        {
            sqlite3_bind_text(m_st, i, v.isEmpty() ? "" : v.data(), int(v.size()), SQLITE_STATIC);
        }
        void bind(int i, qint64 v) { sqlite3_bind_int64(m_st, i, v); }
        bool step()
        {
            const int rc = sqlite3_step(m_st);
            if (rc == SQLITE_ROW)
                return true;
            if (rc == SQLITE_DONE)
                return false;
            m_s.fail(rc, m_t);
        }
        sqlite3_stmt *statement() const { return m_st; }

    private:
        LocalSession &m_s;
        Tab *m_t;
        sqlite3_stmt *m_st;
        QList<QByteArray> m_keep;
    };

    // Sets a time limit on the statements run while it lives (filter evaluation).
    class FilterLimit {
    public:
        FilterLimit(LocalSession &s, bool active, int ms) : m_s(s), m_active(active && ms > 0)
        {
            if (m_active) {
                m_s.m_filterDeadline.setRemainingTime(ms);
                m_s.m_filterLimitMs = ms;
                sqlite3_progress_handler(m_s.m_db, 1000, &LocalSession::progress, &m_s);
            }
        }
        ~FilterLimit()
        {
            if (m_active) {
                sqlite3_progress_handler(m_s.m_db, 0, nullptr, nullptr);
                m_s.m_filterLimitMs = 0;
            }
        }

    private:
        LocalSession &m_s;
        bool m_active;
    };

    static int progress(void *p)
    {
        auto *s = static_cast<LocalSession *>(p);
        return s->m_filterDeadline.hasExpired() ? 1 : 0;
    }

    [[noreturn]] void fail(int rc, const Tab *t, const QString &doing = {});
    void exec(const QString &sql, const Tab *t = nullptr);
    // Every request starts with its table time-out: how long it may wait for others.
    void beginRequest(int timeoutMs);
    // A statement has ended: SQLite's locks it held outside a transaction are free again.
    void statementDone()
    {
        m_shared->state->stopWaiting(m_wait);
        if (sqlite3_get_autocommit(m_db))
            m_shared->state->sqliteLocksReleased();
    }
    // Inside a transaction: the table file's write lock, in the writer queue, and SQLite's.
    void reserve(Tab &t);
    // A change to a table file's record count.
    struct CountChange {
        bool absolute = false; // emptied: value is the count itself
        qint64 value = 0;      // else: records added less records deleted
    };
    // Outside a transaction a write is a transaction of its own: it waits for its turn too, and
    // settles the record count itself; inside one the commit settles it.
    class WriteTurn {
    public:
        enum class Count { Same, Changes };
        WriteTurn(LocalSession &s, const Tab &t, Count count)
            : m_s(s), m_t(t), m_own(sqlite3_get_autocommit(s.m_db)), m_counts(count == Count::Changes)
        {
            if (!m_own)
                return;
            m_s.m_shared->state->takeWriteLock(m_s.m_id, t.path, t.def.name, m_s.m_wait);
            if (m_counts)
                m_old = m_s.m_shared->state->beginCountChange(t.countKey);
        }
        ~WriteTurn()
        {
            if (!m_own)
                return;
            if (m_counts)
                m_s.m_shared->state->endCountChange(m_t.countKey, m_old, m_change.absolute, m_change.value);
            m_s.m_shared->state->giveBackWriteLocks(m_s.m_id, {m_t.path});
        }
        // The write went through: it added (or took away) records, or left value records.
        void done(bool absolute, qint64 value)
        {
            if (m_own)
                m_change = {absolute, value};
            else
                m_s.countChanged(m_t, absolute, value);
        }

    private:
        LocalSession &m_s;
        const Tab &m_t;
        bool m_own;
        bool m_counts;
        qint64 m_old = -1;
        CountChange m_change;
    };
    Tab &use(const QString &table, int timeoutMs);
    Tab *attach(const QString &table);
    void detach(Tab *t);
    void makeRoom();
    // The definition and SQL of a table file holding this definition text (made once, kept by
    // the engine). Throws DbError Io when the text is not a valid definition.
    std::shared_ptr<const detail::TableTemplate> tableTemplate(const QString &path, const QString &json,
                                                               const QString &fileName);
    sqlite3_stmt *statement(Tab &t, const QString &sql);
    void endTransaction();
    // A key as the index compares it: cut to the field widths, trimmed where the index is.
    static QStringList searchKey(const IndexSql &ix, const QStringList &key)
    {
        QStringList out;
        out.reserve(key.size());
        for (qsizetype i = 0; i < key.size() && i < ix.keyWidths.size(); ++i) {
            const QString v = cutToWidth(key[i], ix.keyWidths[i]);
            out.append(ix.trimBlanks ? trimBlanks(v) : v);
        }
        return out;
    }
    Row readRow(sqlite3_stmt *st, const Tab &t) const;
    // Runs a fetch: take gets each row's statement as it stands on the row (qvn_id, then every field in order, or
    // the fields the fetch names in the order named).
    void select(const FetchRequest &r, const std::function<void(sqlite3_stmt *, const Tab &)> &take);
    // A row of a fetch that names its fields (qvn_id, then those columns in the order named).
    Row readFields(sqlite3_stmt *st, const Tab &t, const QList<int> &fields) const;
    // Refuses a field number outside the table or named twice (BadName).
    void checkFields(const Tab &t, const QList<int> &fields) const;
    QStringList storedValues(const Tab &t, const QStringList &values) const;
    void checkRequired(const Tab &t, const QStringList &values) const;
    void checkNotLockedByOther(const Tab &t, qint64 id);
    [[noreturn]] void duplicate(const Tab &t, const QStringList &values);
    // Runs an insert or update of row (its id bound after its values when bindId); a key already
    // taken is reported as the duplicate it is.
    void writeRow(Tab &t, const QString &sql, const Row &row, const QStringList &stored, bool bindId);
    QString filterSql(const Tab &t, const FilterProgram &program, int firstParam) const;
    void checkFilter(const Tab &t, const FilterProgram &program) const;
    void bindFilter(Run &run, const FilterProgram &program, int firstParam) const;
    QString lockKey(const Tab &t) const { return t.def.name.toLower(); }

    std::shared_ptr<EngineShared> m_shared;
    quint64 m_id;
    sqlite3 *m_db = nullptr;
    int m_attachLimit = 10;
    int m_busyMs = 10000;
    SqliteWait m_wait;
    QStringList m_writeLocks;                   // table files whose write lock the open transaction holds
    bool m_handOnAfterReply = false;
    QStringList m_turnsToHandOn; // write locks of ended transactions, kept until the reply has left
    QHash<QString, CountChange> m_countChanges; // the open transaction's, by count key
    void countChanged(const Tab &t, bool absolute, qint64 value);
    quint64 m_clock = 0;
    quint64 m_aliasSeq = 0;
    bool m_inTransaction = false;
    QHash<QString, Tab *> m_tabs; // lower-case table name
    QStringList m_pendingDetach;
    Tab *m_lastTab = nullptr; // the table of the last request, under the name it was asked by
    QString m_lastName;
    QDeadlineTimer m_filterDeadline;
    int m_filterLimitMs = 0;
};

} // namespace qvn::db::detail
