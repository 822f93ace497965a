#include "platform/db/LocalEngine.h"

#include "platform/db/Collation.h"
#include "platform/db/Counter.h"
#include "platform/db/DbError.h"
#include "platform/db/Filter.h"
#include "platform/db/TableFile.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUrl>
#include <QVarLengthArray>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace qvn::db {

namespace detail {

// Record locks of one data folder, shared by every engine of the process that serves it.
struct LockTable {
    std::mutex mutex;
    // lower-case table name -> record id -> owning session
    QHash<QString, QHash<qint64, quint64>> owners;
};

// The SQL pieces of one table, derived from its definition.
struct IndexSql {
    QStringList keyColumns;
    QList<int> keyWidths;   // width of each key field
    bool trimBlanks = false;
    QString hint;       // INDEXED BY clause
    QString orderAsc;
    QString orderDesc;
};

// What attaching a table file derives from the definition it holds. Sessions attach and detach
// files all the time (SQLite allows only a few at once), so this is made once per file and kept
// while the file holds the same definition text.
struct TableTemplate {
    QString definitionText; // as read from the file: a different text is derived again
    TableDef def;
    QString columns;        // qvn_id, "Field1", ...
    QString insertTail;     // after INSERT INTO <from>
    QString updateTail;     // after UPDATE <from>
    QList<IndexSql> indexes; // [0]: insertion order
};

struct EngineShared {
    QString folder;
    QString commitPath;
    std::shared_ptr<LockTable> locks;

    std::mutex mutex;
    int sessions = 0;
    int nextTask = 0;
    QHash<int, TaskStatus> tasks;
    std::vector<std::thread> threads;

    std::mutex templateMutex;
    QHash<QString, std::shared_ptr<const TableTemplate>> templates; // by table file path
};

} // namespace detail

namespace {

using detail::EngineShared;
using detail::LockTable;
using detail::quoteIdentifier;

std::shared_ptr<LockTable> lockTableFor(const QString &folder)
{
    static std::mutex mutex;
    static std::map<QString, std::weak_ptr<LockTable>> registry;
    std::lock_guard guard(mutex);
    std::shared_ptr<LockTable> table = registry[folder].lock();
    if (!table) {
        table = std::make_shared<LockTable>();
        registry[folder] = table;
    }
    return table;
}

std::atomic<quint64> g_nextSessionId{1};

QString fileNameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

QString sqliteMessage(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

QString opSql(FilterTerm::Op op)
{
    switch (op) {
    case FilterTerm::Op::Eq: return QStringLiteral("=");
    case FilterTerm::Op::Ne: return QStringLiteral("<>");
    case FilterTerm::Op::Lt: return QStringLiteral("<");
    case FilterTerm::Op::Gt: return QStringLiteral(">");
    case FilterTerm::Op::Le: return QStringLiteral("<=");
    case FilterTerm::Op::Ge: return QStringLiteral(">=");
    case FilterTerm::Op::And: return QStringLiteral("AND");
    case FilterTerm::Op::Or: return QStringLiteral("OR");
    }
    return {};
}

// ---------------------------------------------------------------------------------------------

class LocalSession final : public SessionBackend {
public:
    explicit LocalSession(std::shared_ptr<EngineShared> shared);
    ~LocalSession() override;

    TableDef openTable(const QString &table, int timeoutMs) override;
    void closeTable(const QString &table) override;
    QList<Row> fetch(const FetchRequest &request) override;
    qint64 count(const QString &table, const FilterProgram &filter, int filterTimeoutMs,
                 int timeoutMs) override;
    std::optional<Row> readRecord(const QString &table, qint64 id, int timeoutMs) override;
    Row insertRecord(const QString &table, const QStringList &values, int timeoutMs) override;
    Row updateRecord(const QString &table, qint64 id, const QStringList &values,
                     int timeoutMs) override;
    void deleteRecord(const QString &table, qint64 id, int timeoutMs) override;
    void emptyTable(const QString &table, int timeoutMs) override;
    void lockRecord(const QString &table, qint64 id) override;
    void unlockRecord(const QString &table, qint64 id) override;
    void beginTransaction(int timeoutMs) override;
    void commitTransaction(int timeoutMs) override;
    void rollbackTransaction() override;
    bool inTransaction() const override { return m_inTransaction; }
    Row drawCounter(const QString &table, int timeoutMs) override;

private:
    using IndexSql = detail::IndexSql;
    struct Tab {
        QString alias;
        QString path;
        QString fileName;
        TableDef def;
        QString from;        // "alias"."Table"
        QString columns;     // qvn_id, "Field1", ...
        QString insertSql;
        QString updateSql;
        QList<IndexSql> indexes; // [0]: insertion order
        QHash<QString, sqlite3_stmt *> statements;   // by SQL text; owns them
        QHash<quint32, sqlite3_stmt *> shapes;       // unfiltered fetches by shape (see fetch)
        quint64 lastUse = 0;
        bool reserved = false; // write lock taken for the open transaction
    };

    // Binds, steps and always resets one cached statement.
    class Run {
    public:
        Run(LocalSession &s, Tab *t, sqlite3_stmt *st) : m_s(s), m_t(t), m_st(st) {}
        ~Run()
        {
            sqlite3_reset(m_st);
            sqlite3_clear_bindings(m_st);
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
    void setBusyTimeout(int ms);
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
    int m_busyMs = -1;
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

LocalSession::LocalSession(std::shared_ptr<EngineShared> shared)
    : m_shared(std::move(shared)), m_id(g_nextSessionId.fetch_add(1))
{
    const QByteArray path = QFile::encodeName(m_shared->commitPath);
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI
                      | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    if (sqlite3_open_v2(path.constData(), &m_db, flags, nullptr) != SQLITE_OK) {
        const QString msg = m_db ? sqliteMessage(m_db) : QStringLiteral("out of memory");
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw DbError(DbError::Kind::Io,
                      QStringLiteral("A session cannot be opened on the data folder %1: %2")
                          .arg(m_shared->folder, msg),
                      {}, m_shared->folder);
    }
    detail::registerCollation(m_db);
    m_attachLimit = sqlite3_limit(m_db, SQLITE_LIMIT_ATTACHED, -1);
    exec(QStringLiteral("PRAGMA synchronous=FULL"));
    std::lock_guard guard(m_shared->mutex);
    ++m_shared->sessions;
}

LocalSession::~LocalSession()
{
    if (m_db) {
        if (!sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        for (Tab *t : std::as_const(m_tabs)) {
            for (sqlite3_stmt *st : std::as_const(t->statements))
                sqlite3_finalize(st);
            delete t;
        }
        m_tabs.clear();
        sqlite3_close_v2(m_db);
    }
    {
        // A session's record locks end with it, whatever state it ended in.
        std::lock_guard guard(m_shared->locks->mutex);
        for (auto it = m_shared->locks->owners.begin(); it != m_shared->locks->owners.end(); ++it) {
            auto &byId = it.value();
            for (auto r = byId.begin(); r != byId.end();) {
                if (r.value() == m_id)
                    r = byId.erase(r);
                else
                    ++r;
            }
        }
    }
    std::lock_guard guard(m_shared->mutex);
    --m_shared->sessions;
}

void LocalSession::fail(int rc, const Tab *t, const QString &doing)
{
    const QString msg = sqliteMessage(m_db);
    const QString table = t ? t->def.name : QString();
    const QString file = t ? t->fileName : QString();
    if (m_inTransaction && sqlite3_get_autocommit(m_db)) {
        // SQLite gave up the transaction itself (out of memory, I/O error): nothing is left to commit.
        endTransaction();
    }
    const QString what = doing.isEmpty() ? QString() : doing + QStringLiteral(": ");
    switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        throw DbError(DbError::Kind::Timeout,
                      t ? QStringLiteral("%1Table %2 is in use by another session (waited %3 ms)")
                              .arg(what, table)
                              .arg(m_busyMs)
                        : QStringLiteral("%1The database is in use by another session (waited %2 ms)")
                              .arg(what)
                              .arg(m_busyMs),
                      table);
    case SQLITE_INTERRUPT:
        throw DbError(DbError::Kind::Timeout,
                      QStringLiteral("%1The filter on table %2 took longer than %3 ms")
                          .arg(what, table)
                          .arg(m_filterLimitMs),
                      table);
    case SQLITE_CONSTRAINT:
        throw DbError(DbError::Kind::Duplicate, QStringLiteral("%1Table %2: %3").arg(what, table, msg),
                      table);
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        throw DbError(DbError::Kind::Io,
                      QStringLiteral("%1The file %2 is damaged or is not a table file (%3)")
                          .arg(what, file, msg),
                      table, file);
    case SQLITE_IOERR:
    case SQLITE_FULL:
    case SQLITE_CANTOPEN:
    case SQLITE_READONLY:
    case SQLITE_PERM:
        throw DbError(DbError::Kind::Io,
                      t ? QStringLiteral("%1The file %2 cannot be read or written (%3)").arg(what, file, msg)
                        : QStringLiteral("%1The data folder cannot be read or written (%2)").arg(what, msg),
                      table, file);
    default:
        throw DbError(DbError::Kind::Internal,
                      t ? QStringLiteral("%1Table %2: %3").arg(what, table, msg)
                        : QStringLiteral("%1%2").arg(what, msg),
                      table);
    }
}

void LocalSession::exec(const QString &sql, const Tab *t)
{
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        fail(rc, t);
}

void LocalSession::setBusyTimeout(int ms)
{
    if (ms < 0)
        ms = 10000;
    if (ms != m_busyMs) {
        sqlite3_busy_timeout(m_db, ms);
        m_busyMs = ms;
    }
}

LocalSession::Tab &LocalSession::use(const QString &table, int timeoutMs)
{
    setBusyTimeout(timeoutMs);
    Tab *t = nullptr;
    if (m_lastTab && table == m_lastName) {
        t = m_lastTab; // the common case: the same table as the request before
    } else {
        t = m_tabs.value(table.toLower());
        if (!t)
            t = attach(table);
        m_lastTab = t;
        m_lastName = table;
    }
    t->lastUse = ++m_clock;
    if (!t->reserved && !sqlite3_get_autocommit(m_db)) {
        // Inside a transaction the first touch of a file takes its write lock, so a session that
        // read a table and then writes it never meets another that did the same (SQLite would
        // fail one of them at once instead of letting it wait).
        sqlite3_stmt *st = statement(*t, QStringLiteral("DELETE FROM %1.qvn_meta WHERE 0")
                                             .arg(quoteIdentifier(t->alias)));
        Run run(*this, t, st);
        run.step();
        t->reserved = true;
    }
    return *t;
}

void LocalSession::makeRoom()
{
    if (m_tabs.size() < m_attachLimit)
        return;
    Tab *oldest = nullptr;
    for (Tab *t : std::as_const(m_tabs))
        if (!t->reserved && (!oldest || t->lastUse < oldest->lastUse))
            oldest = t;
    if (!oldest)
        throw DbError(DbError::Kind::State,
                      QStringLiteral("A transaction can use at most %1 tables").arg(m_attachLimit));
    detach(oldest);
}

void LocalSession::detach(Tab *t)
{
    for (sqlite3_stmt *st : std::as_const(t->statements))
        sqlite3_finalize(st);
    t->statements.clear();
    t->shapes.clear();
    if (sqlite3_exec(m_db, QStringLiteral("DETACH %1").arg(quoteIdentifier(t->alias)).toUtf8().constData(),
                     nullptr, nullptr, nullptr)
        != SQLITE_OK)
        m_pendingDetach.append(t->alias); // still in use by the open transaction: detached at its end
    m_tabs.remove(t->def.name.toLower());
    if (m_lastTab == t)
        m_lastTab = nullptr;
    delete t;
}

LocalSession::Tab *LocalSession::attach(const QString &table)
{
    if (!isValidObjectName(table))
        throw DbError(DbError::Kind::BadName, QStringLiteral("\"%1\" is not a table name").arg(table),
                      table);
    const QString path = findTableFile(m_shared->folder, table);
    const QString wantedFile = table + QLatin1String(".FF2");
    if (path.isEmpty())
        throw DbError(DbError::Kind::NotFound,
                      QStringLiteral("The table file %1 does not exist in %2")
                          .arg(wantedFile, m_shared->folder),
                      table, wantedFile);
    makeRoom();

    auto tab = std::make_unique<Tab>();
    tab->alias = QStringLiteral("f%1").arg(++m_aliasSeq);
    tab->path = path;
    tab->fileName = fileNameOf(path);
    tab->def.name = table;

    // mode=rw: a file that vanished is reported, never created empty.
    const QString uri = QStringLiteral("file:")
                        + QString::fromLatin1(QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/"))
                        + QStringLiteral("?mode=rw");
    {
        sqlite3_stmt *st = nullptr;
        const QByteArray sql = QStringLiteral("ATTACH ?1 AS %1").arg(quoteIdentifier(tab->alias)).toUtf8();
        if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
            fail(sqlite3_errcode(m_db), tab.get());
        const QByteArray u = uri.toUtf8();
        sqlite3_bind_text(st, 1, u.constData(), int(u.size()), SQLITE_STATIC);
        const int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            throw DbError(DbError::Kind::Io,
                          QStringLiteral("The table file %1 cannot be opened (%2)")
                              .arg(tab->fileName, sqliteMessage(m_db)),
                          table, tab->fileName);
    }
    Tab *t = tab.release();
    m_tabs.insert(table.toLower(), t);
    try {
        const QString a = quoteIdentifier(t->alias);
        auto notTableFile = [&](const QString &why) {
            return DbError(DbError::Kind::Io,
                           QStringLiteral("The file %1 is not a table file (%2)").arg(t->fileName, why),
                           table, t->fileName);
        };
        auto single = [&](const QString &sql) -> QString {
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
                const int rc = sqlite3_errcode(m_db);
                const QString msg = sqliteMessage(m_db);
                if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED)
                    fail(rc, t);
                throw notTableFile(msg);
            }
            const int rc = sqlite3_step(st);
            QString out;
            if (rc == SQLITE_ROW)
                out = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
            const QString msg = sqliteMessage(m_db);
            sqlite3_finalize(st);
            if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
                if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED)
                    fail(rc, t);
                throw notTableFile(msg);
            }
            return out;
        };
        if (!sqlite3_get_autocommit(m_db)) {
            // Inside a transaction: the write lock first (see use()), before any read of the file.
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(m_db, QStringLiteral("DELETE FROM %1.qvn_meta WHERE 0").arg(a).toUtf8().constData(),
                                   -1, &st, nullptr) != SQLITE_OK) {
                const int rc = sqlite3_errcode(m_db);
                const QString msg = sqliteMessage(m_db);
                sqlite3_finalize(st);
                if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED)
                    fail(rc, t);
                throw notTableFile(msg);
            }
            const int rc = sqlite3_step(st);
            sqlite3_finalize(st);
            if (rc != SQLITE_DONE)
                fail(rc, t);
            t->reserved = true;
        }
        // Reading the definition also rolls back what a process that died mid-commit left behind.
        const QString json = single(QStringLiteral("SELECT value FROM %1.qvn_meta WHERE key = 'definition'").arg(a));
        if (json.isEmpty())
            throw notTableFile(QStringLiteral("it holds no table definition"));
        const std::shared_ptr<const detail::TableTemplate> tmpl = tableTemplate(t->path, json, t->fileName);
        if (tmpl->def.name.compare(table, Qt::CaseInsensitive) != 0)
            throw notTableFile(QStringLiteral("it holds table %1").arg(tmpl->def.name));
        const QString mode = single(QStringLiteral("PRAGMA %1.journal_mode").arg(a));
        if (mode.compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0) {
            const QString now = single(QStringLiteral("PRAGMA %1.journal_mode=DELETE").arg(a));
            if (now.compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
                throw DbError(DbError::Kind::Io,
                              QStringLiteral("The table file %1 cannot be switched to rollback-journal mode")
                                  .arg(t->fileName),
                              table, t->fileName);
        }
        // (SQLite refuses to change it inside a transaction; FULL is also its default there.)
        if (sqlite3_get_autocommit(m_db))
            exec(QStringLiteral("PRAGMA %1.synchronous=FULL").arg(a), t);

        t->def = tmpl->def;
        t->from = a + QLatin1Char('.') + quoteIdentifier(tmpl->def.name);
        t->columns = tmpl->columns;
        t->insertSql = QLatin1String("INSERT INTO ") + t->from + tmpl->insertTail;
        t->updateSql = QLatin1String("UPDATE ") + t->from + tmpl->updateTail;
        t->indexes = tmpl->indexes;
    } catch (...) {
        detach(t);
        throw;
    }
    return t;
}

std::shared_ptr<const detail::TableTemplate> LocalSession::tableTemplate(const QString &path, const QString &json,
                                                                        const QString &fileName)
{
    {
        std::lock_guard guard(m_shared->templateMutex);
        std::shared_ptr<const detail::TableTemplate> known = m_shared->templates.value(path);
        if (known && known->definitionText == json)
            return known;
    }
    auto made = std::make_shared<detail::TableTemplate>();
    made->definitionText = json;
    made->def = detail::definitionFromJson(json.toUtf8(), fileName);
    const TableDef &def = made->def;
    QStringList cols{QStringLiteral("qvn_id")};
    QStringList names;
    QStringList params;
    QStringList sets;
    for (qsizetype i = 0; i < def.fields.size(); ++i) {
        const QString q = quoteIdentifier(def.fields[i].name);
        cols.append(q);
        names.append(q);
        params.append(QStringLiteral("?%1").arg(i + 1));
        sets.append(QStringLiteral("%1 = ?%2").arg(q).arg(i + 1));
    }
    made->columns = cols.join(QLatin1String(", "));
    made->insertTail = QStringLiteral("(%1) VALUES(%2)")
                           .arg(names.join(QLatin1String(", ")), params.join(QLatin1String(", ")));
    made->updateTail = QStringLiteral(" SET %1 WHERE qvn_id = ?%2")
                           .arg(sets.join(QLatin1String(", ")))
                           .arg(def.fields.size() + 1);
    IndexSql sequential;
    sequential.orderAsc = QStringLiteral("qvn_id");
    sequential.orderDesc = QStringLiteral("qvn_id DESC");
    made->indexes.append(sequential);
    for (const IndexDef &i : def.indexes) {
        IndexSql s;
        QStringList asc;
        QStringList desc;
        s.trimBlanks = i.trimBlanks;
        for (const QString &f : i.fields) {
            const QString c = detail::keyColumn(i, f);
            s.keyColumns.append(c);
            s.keyWidths.append(def.field(f)->width);
            asc.append(c);
            desc.append(c + QLatin1String(" DESC"));
        }
        asc.append(QStringLiteral("qvn_id"));
        desc.append(QStringLiteral("qvn_id DESC"));
        s.hint = QStringLiteral(" INDEXED BY ") + detail::indexSqlName(i.name);
        s.orderAsc = asc.join(QLatin1String(", "));
        s.orderDesc = desc.join(QLatin1String(", "));
        made->indexes.append(s);
    }
    std::lock_guard guard(m_shared->templateMutex);
    m_shared->templates.insert(path, made);
    return made;
}

sqlite3_stmt *LocalSession::statement(Tab &t, const QString &sql)
{
    if (sqlite3_stmt *st = t.statements.value(sql))
        return st;
    if (t.statements.size() > 200) {
        for (sqlite3_stmt *st : std::as_const(t.statements))
            sqlite3_finalize(st);
        t.statements.clear();
        t.shapes.clear();
    }
    sqlite3_stmt *st = nullptr;
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(m_db, text.constData(), int(text.size()),
                                      SQLITE_PREPARE_PERSISTENT, &st, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(st);
        fail(rc, &t);
    }
    t.statements.insert(sql, st);
    return st;
}

void LocalSession::endTransaction()
{
    m_inTransaction = false;
    for (Tab *t : std::as_const(m_tabs))
        t->reserved = false;
    if (sqlite3_get_autocommit(m_db)) {
        for (const QString &alias : std::as_const(m_pendingDetach))
            sqlite3_exec(m_db, QStringLiteral("DETACH %1").arg(quoteIdentifier(alias)).toUtf8().constData(),
                         nullptr, nullptr, nullptr);
        m_pendingDetach.clear();
    }
}

Row LocalSession::readRow(sqlite3_stmt *st, const Tab &t) const
{
    // The text pointers stay valid until the statement steps on: one copy into the row's block.
    const int n = int(t.def.fields.size());
    QVarLengthArray<QByteArrayView, 64> values(n);
    for (int i = 0; i < n; ++i) {
        const char *text = reinterpret_cast<const char *>(sqlite3_column_text(st, i + 1));
        values[i] = QByteArrayView(text, sqlite3_column_bytes(st, i + 1));
    }
    return Row::fromUtf8(sqlite3_column_int64(st, 0), values.constData(), n);
}

QStringList LocalSession::storedValues(const Tab &t, const QStringList &values) const
{
    QStringList out;
    out.reserve(t.def.fields.size());
    for (qsizetype i = 0; i < t.def.fields.size(); ++i)
        out.append(cutToWidth(values.value(i), t.def.fields[i].width));
    return out;
}

void LocalSession::checkRequired(const Tab &t, const QStringList &values) const
{
    for (qsizetype i = 0; i < t.def.fields.size(); ++i)
        if (t.def.fields[i].required && values[i].isEmpty())
            throw DbError(DbError::Kind::Required,
                          QStringLiteral("Field %1 of table %2 must have a value")
                              .arg(t.def.fields[i].name, t.def.name),
                          t.def.name, t.def.fields[i].name);
}

void LocalSession::checkNotLockedByOther(const Tab &t, qint64 id)
{
    std::lock_guard guard(m_shared->locks->mutex);
    const auto it = m_shared->locks->owners.constFind(lockKey(t));
    if (it == m_shared->locks->owners.constEnd())
        return;
    const auto r = it->constFind(id);
    if (r != it->constEnd() && r.value() != m_id)
        throw DbError(DbError::Kind::Locked,
                      QStringLiteral("The record of table %1 is locked by another user").arg(t.def.name),
                      t.def.name);
}

void LocalSession::duplicate(const Tab &t, const QStringList &values)
{
    QString name;
    QString key;
    for (qsizetype i = 0; i < t.def.indexes.size(); ++i) {
        if (!t.def.indexes[i].unique)
            continue;
        name = t.def.indexes[i].name;
        key = recordKey(t.def, int(i) + 1, values).join(QLatin1String(", "));
        break;
    }
    throw DbError(DbError::Kind::Duplicate,
                  QStringLiteral("Table %1 already holds the key \"%2\" in index %3")
                      .arg(t.def.name, key, name),
                  t.def.name, name);
}

void LocalSession::checkFilter(const Tab &t, const FilterProgram &program) const
{
    if (!isValidFilterProgram(program, int(t.def.fields.size())))
        throw DbError(DbError::Kind::BadFilter,
                      QStringLiteral("The filter on table %1 is not well formed").arg(t.def.name),
                      t.def.name);
}

QString LocalSession::filterSql(const Tab &t, const FilterProgram &program, int firstParam) const
{
    // Parentheses only where OR stands inside AND: a long chain of ORs stays flat, so SQLite's
    // parser is not driven into deep nesting.
    struct Part {
        QString sql;
        bool isOr;
    };
    QList<Part> stack;
    int param = firstParam;
    for (const FilterTerm &term : program) {
        if (term.op == FilterTerm::Op::And || term.op == FilterTerm::Op::Or) {
            const Part b = stack.takeLast();
            const Part a = stack.takeLast();
            const bool isOr = term.op == FilterTerm::Op::Or;
            auto operand = [isOr](const Part &p) {
                return (!isOr && p.isOr) ? QLatin1Char('(') + p.sql + QLatin1Char(')') : p.sql;
            };
            stack.append({operand(a) + QLatin1Char(' ') + opSql(term.op) + QLatin1Char(' ') + operand(b), isOr});
        } else {
            stack.append({QStringLiteral("%1 COLLATE BINARY %2 ?%3")
                              .arg(quoteIdentifier(t.def.fields[term.field].name), opSql(term.op))
                              .arg(param++),
                          false});
        }
    }
    return stack.isEmpty() ? QString() : QLatin1Char('(') + stack.first().sql + QLatin1Char(')');
}

void LocalSession::bindFilter(Run &run, const FilterProgram &program, int firstParam) const
{
    int param = firstParam;
    for (const FilterTerm &term : program)
        if (term.op != FilterTerm::Op::And && term.op != FilterTerm::Op::Or)
            run.bind(param++, term.value);
}

// --- requests --------------------------------------------------------------------------------

TableDef LocalSession::openTable(const QString &table, int timeoutMs)
{
    return use(table, timeoutMs).def;
}

void LocalSession::closeTable(const QString &)
{
    // The file stays attached until another one needs its place.
}

QList<Row> LocalSession::fetch(const FetchRequest &r)
{
    Tab &t = use(r.table, r.timeoutMs);
    if (r.index < 0 || r.index > t.def.indexes.size())
        throw DbError(DbError::Kind::BadName,
                      QStringLiteral("Table %1 has no index number %2").arg(t.def.name).arg(r.index),
                      t.def.name);
    checkFilter(t, r.filter);
    const int limit = qBound(1, r.limit, 100000);
    const IndexSql &ix = t.indexes[r.index];
    const qsizetype keyCount = ix.keyColumns.size();
    const bool filtered = !r.filter.isEmpty();
    FilterLimit limitGuard(*this, filtered, r.filterTimeoutMs);

    QList<Row> rows;
    rows.reserve(std::min(limit, 1024)); // a batch is usually full; a filter may cut it short
    // Runs "SELECT ... WHERE <where> ORDER BY <order> LIMIT ?1" with the key values bound from
    // ?2 on, then the id, then the filter values. Without a filter the statement is found by its
    // shape, so the SQL text (made by `clauses`) is only built the first time a shape runs.
    enum Shape : quint32 { First, Last, IdAfter, IdBefore, EqAfter, GtAfter, EqBefore, LtBefore, AtOrAfter };
    auto query = [&](Shape shape, const QStringList &key, bool withId, int want, auto clauses) {
        const int next = 2 + int(key.size()) + (withId ? 1 : 0);
        auto build = [&](const QString &filter) {
            const auto [where, order] = clauses();
            QString cond = where;
            if (!filter.isEmpty())
                cond = cond.isEmpty() ? filter : QStringLiteral("(%1) AND %2").arg(cond, filter);
            return QStringLiteral("SELECT %1 FROM %2%3%4 ORDER BY %5 LIMIT ?1")
                .arg(t.columns, t.from, filter.isEmpty() ? ix.hint : QString(),
                     cond.isEmpty() ? QString() : QStringLiteral(" WHERE ") + cond, order);
        };
        sqlite3_stmt *st = nullptr;
        if (filtered) {
            st = statement(t, build(filterSql(t, r.filter, next)));
        } else {
            const quint32 id = (quint32(r.index) << 12) | (quint32(shape) << 6) | quint32(key.size());
            st = t.shapes.value(id);
            if (!st) {
                st = statement(t, build({}));
                t.shapes.insert(id, st);
            }
        }
        Run run(*this, &t, st);
        run.bind(1, qint64(want));
        int p = 2;
        for (const QString &k : key)
            run.bind(p++, k);
        if (withId)
            run.bind(p++, r.id);
        if (filtered)
            bindFilter(run, r.filter, next);
        while (run.step())
            rows.append(readRow(run.statement(), t));
    };
    auto keyVector = [&](qsizetype n) {
        QStringList cols = ix.keyColumns.mid(0, n);
        QStringList params;
        for (qsizetype i = 0; i < n; ++i)
            params.append(QStringLiteral("?%1").arg(i + 2));
        if (n == 1)
            return qMakePair(cols.first(), params.first());
        return qMakePair(QLatin1Char('(') + cols.join(QLatin1String(", ")) + QLatin1Char(')'),
                         QLatin1Char('(') + params.join(QLatin1String(", ")) + QLatin1Char(')'));
    };
    auto needKey = [&](qsizetype n) {
        if (r.key.size() != n)
            throw DbError(DbError::Kind::BadValue,
                          QStringLiteral("A position in index %1 of table %2 needs %3 key values")
                              .arg(r.index == 0 ? QStringLiteral("0") : t.def.indexes[r.index - 1].name,
                                   t.def.name)
                              .arg(n),
                          t.def.name);
    };
    using Clauses = QPair<QString, QString>;

    switch (r.mode) {
    case FetchMode::First:
        query(First, {}, false, limit, [&] { return Clauses{{}, ix.orderAsc}; });
        break;
    case FetchMode::Last:
        query(Last, {}, false, limit, [&] { return Clauses{{}, ix.orderDesc}; });
        break;
    case FetchMode::After:
    case FetchMode::Before: {
        const bool forward = r.mode == FetchMode::After;
        const QLatin1StringView cmp(forward ? ">" : "<");
        if (keyCount == 0) {
            query(forward ? IdAfter : IdBefore, {}, true, limit, [&] {
                return Clauses{QStringLiteral("qvn_id %1 ?2").arg(cmp), forward ? ix.orderAsc : ix.orderDesc};
            });
            break;
        }
        needKey(keyCount);
        const QStringList key = searchKey(ix, r.key);
        // First the rest of the records with the position's key (in id order), then the keys
        // beyond it: both searches go straight to their start in the index.
        query(forward ? EqAfter : EqBefore, key, true, limit, [&] {
            const auto [cols, params] = keyVector(keyCount);
            return Clauses{QStringLiteral("%1 = %2 AND qvn_id %3 ?%4").arg(cols, params, cmp).arg(keyCount + 2),
                           forward ? QStringLiteral("qvn_id") : QStringLiteral("qvn_id DESC")};
        });
        if (rows.size() < limit)
            query(forward ? GtAfter : LtBefore, key, false, limit - int(rows.size()), [&] {
                const auto [cols, params] = keyVector(keyCount);
                return Clauses{QStringLiteral("%1 %2 %3").arg(cols, cmp, params),
                               forward ? ix.orderAsc : ix.orderDesc};
            });
        break;
    }
    case FetchMode::AtOrAfter: {
        if (keyCount == 0)
            throw DbError(DbError::Kind::State,
                          QStringLiteral("Table %1: the sequential index has no key to search").arg(t.def.name),
                          t.def.name);
        if (r.key.isEmpty() || r.key.size() > keyCount)
            needKey(keyCount);
        const QStringList key = searchKey(ix, r.key);
        query(AtOrAfter, key, false, limit, [&] {
            const auto [cols, params] = keyVector(key.size());
            return Clauses{QStringLiteral("%1 >= %2").arg(cols, params), ix.orderAsc};
        });
        break;
    }
    }
    return rows;
}

qint64 LocalSession::count(const QString &table, const FilterProgram &filter, int filterTimeoutMs,
                           int timeoutMs)
{
    Tab &t = use(table, timeoutMs);
    checkFilter(t, filter);
    const bool filtered = !filter.isEmpty();
    FilterLimit limitGuard(*this, filtered, filterTimeoutMs);
    const QString sql = filtered ? QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(t.from, filterSql(t, filter, 1))
                                 : QStringLiteral("SELECT count(*) FROM %1").arg(t.from);
    Run run(*this, &t, statement(t, sql));
    if (filtered)
        bindFilter(run, filter, 1);
    return run.step() ? sqlite3_column_int64(run.statement(), 0) : 0;
}

std::optional<Row> LocalSession::readRecord(const QString &table, qint64 id, int timeoutMs)
{
    Tab &t = use(table, timeoutMs);
    Run run(*this, &t, statement(t, QStringLiteral("SELECT %1 FROM %2 WHERE qvn_id = ?1").arg(t.columns, t.from)));
    run.bind(1, id);
    if (!run.step())
        return std::nullopt;
    return readRow(run.statement(), t);
}

Row LocalSession::insertRecord(const QString &table, const QStringList &values, int timeoutMs)
{
    Tab &t = use(table, timeoutMs);
    const QStringList stored = storedValues(t, values);
    checkRequired(t, stored);
    Row row(0, stored);
    writeRow(t, t.insertSql, row, stored, false);
    row.id = sqlite3_last_insert_rowid(m_db);
    return row;
}

void LocalSession::writeRow(Tab &t, const QString &sql, const Row &row, const QStringList &stored, bool bindId)
{
    Run run(*this, &t, statement(t, sql));
    for (qsizetype i = 0; i < row.size(); ++i)
        run.bindUtf8(int(i) + 1, row.utf8(i));
    if (bindId)
        run.bind(int(row.size()) + 1, row.id);
    try {
        run.step();
    } catch (const DbError &e) {
        if (e.kind() == DbError::Kind::Duplicate)
            duplicate(t, stored);
        throw;
    }
}

Row LocalSession::updateRecord(const QString &table, qint64 id, const QStringList &values, int timeoutMs)
{
    Tab &t = use(table, timeoutMs);
    checkNotLockedByOther(t, id);
    const QStringList stored = storedValues(t, values);
    checkRequired(t, stored);
    const Row row(id, stored);
    writeRow(t, t.updateSql, row, stored, true);
    if (sqlite3_changes(m_db) == 0)
        throw DbError(DbError::Kind::NotFound,
                      QStringLiteral("The record of table %1 was deleted by another user").arg(t.def.name),
                      t.def.name);
    return row;
}

void LocalSession::deleteRecord(const QString &table, qint64 id, int timeoutMs)
{
    Tab &t = use(table, timeoutMs);
    checkNotLockedByOther(t, id);
    {
        Run run(*this, &t, statement(t, QStringLiteral("DELETE FROM %1 WHERE qvn_id = ?1").arg(t.from)));
        run.bind(1, id);
        run.step();
    }
    if (sqlite3_changes(m_db) == 0)
        throw DbError(DbError::Kind::NotFound,
                      QStringLiteral("The record of table %1 was deleted by another user").arg(t.def.name),
                      t.def.name);
}

void LocalSession::emptyTable(const QString &table, int timeoutMs)
{
    Tab &t = use(table, timeoutMs);
    {
        std::lock_guard guard(m_shared->locks->mutex);
        const auto it = m_shared->locks->owners.constFind(lockKey(t));
        if (it != m_shared->locks->owners.constEnd())
            for (quint64 owner : *it)
                if (owner != m_id)
                    throw DbError(DbError::Kind::Locked,
                                  QStringLiteral("Table %1 cannot be emptied: another user is editing a record")
                                      .arg(t.def.name),
                                  t.def.name);
    }
    Run run(*this, &t, statement(t, QStringLiteral("DELETE FROM %1").arg(t.from)));
    run.step();
}

void LocalSession::lockRecord(const QString &table, qint64 id)
{
    const QString key = table.toLower();
    std::lock_guard guard(m_shared->locks->mutex);
    auto &byId = m_shared->locks->owners[key];
    const auto it = byId.constFind(id);
    if (it != byId.constEnd() && it.value() != m_id)
        throw DbError(DbError::Kind::Locked,
                      QStringLiteral("The record of table %1 is locked by another user").arg(table), table);
    byId.insert(id, m_id);
}

void LocalSession::unlockRecord(const QString &table, qint64 id)
{
    std::lock_guard guard(m_shared->locks->mutex);
    const auto it = m_shared->locks->owners.find(table.toLower());
    if (it == m_shared->locks->owners.end())
        return;
    const auto r = it->constFind(id);
    if (r != it->constEnd() && r.value() == m_id)
        it->remove(id);
}

void LocalSession::beginTransaction(int timeoutMs)
{
    if (m_inTransaction)
        throw DbError(DbError::Kind::State, QStringLiteral("A transaction is already active"));
    setBusyTimeout(timeoutMs);
    exec(QStringLiteral("BEGIN"));
    m_inTransaction = true;
}

void LocalSession::commitTransaction(int timeoutMs)
{
    if (!m_inTransaction)
        throw DbError(DbError::Kind::State, QStringLiteral("No transaction is active"));
    setBusyTimeout(timeoutMs);
    const int rc = sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        if (sqlite3_get_autocommit(m_db))
            endTransaction();
        fail(rc, nullptr, QStringLiteral("The transaction cannot be committed"));
    }
    endTransaction();
}

void LocalSession::rollbackTransaction()
{
    if (!m_inTransaction)
        return;
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    endTransaction();
}

Row LocalSession::drawCounter(const QString &table, int timeoutMs)
{
    const bool own = !m_inTransaction;
    if (own) {
        setBusyTimeout(timeoutMs);
        exec(QStringLiteral("BEGIN"));
        m_inTransaction = true;
    }
    try {
        Tab &t = use(table, timeoutMs);
        const FieldDef &field = t.def.fields.first();
        QString last;
        {
            Run run(*this, &t, statement(t, QStringLiteral("SELECT %1 FROM %2 ORDER BY qvn_id DESC LIMIT 1")
                                                .arg(quoteIdentifier(field.name), t.from)));
            if (!run.step())
                throw DbError(DbError::Kind::NotFound,
                              QStringLiteral("The counter table %1 is empty").arg(t.def.name), t.def.name);
            last = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(run.statement(), 0)),
                                     sqlite3_column_bytes(run.statement(), 0));
        }
        const std::optional<QString> next = nextCounterValue(last);
        if (!next)
            throw DbError(DbError::Kind::BadValue,
                          QStringLiteral("The last number in counter table %1 is not a number: \"%2\"")
                              .arg(t.def.name, last),
                          t.def.name, field.name);
        QStringList values(t.def.fields.size());
        values[0] = *next;
        Row row = insertRecord(table, values, timeoutMs);
        if (own)
            commitTransaction(timeoutMs);
        return row;
    } catch (...) {
        if (own)
            rollbackTransaction();
        throw;
    }
}

// --- pack and re-index -----------------------------------------------------------------------

void runTask(const std::shared_ptr<EngineShared> &shared, int id, QString path, int indexNumber)
{
    TaskStatus status;
    status.known = true;
    status.finished = true;
    sqlite3 *db = nullptr;
    const QString file = fileNameOf(path);
    try {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            throw DbError(DbError::Kind::Io, QStringLiteral("The table file %1 cannot be opened").arg(file));
        detail::registerCollation(db);
        sqlite3_busy_timeout(db, 10000);
        auto run = [&](const QString &sql) {
            char *err = nullptr;
            if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
                const QString msg = QString::fromUtf8(err ? err : "error");
                sqlite3_free(err);
                throw DbError(DbError::Kind::Io, QStringLiteral("%1: %2").arg(file, msg));
            }
        };
        if (indexNumber < 0) {
            run(QStringLiteral("VACUUM"));
        } else {
            sqlite3_stmt *st = nullptr;
            QByteArray json;
            if (sqlite3_prepare_v2(db, "SELECT value FROM qvn_meta WHERE key = 'definition'", -1, &st, nullptr) == SQLITE_OK
                && sqlite3_step(st) == SQLITE_ROW)
                json = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)), sqlite3_column_bytes(st, 0));
            sqlite3_finalize(st);
            const TableDef def = detail::definitionFromJson(json, file);
            if (indexNumber > def.indexes.size())
                throw DbError(DbError::Kind::BadName,
                              QStringLiteral("Table %1 has no index number %2").arg(def.name).arg(indexNumber));
            // Index 0 is the insertion order itself: there is nothing to rebuild.
            if (indexNumber > 0)
                run(QStringLiteral("REINDEX %1").arg(detail::indexSqlName(def.indexes[indexNumber - 1].name)));
        }
    } catch (const DbError &e) {
        status.failed = true;
        status.error = e.message();
    }
    sqlite3_close_v2(db);
    std::lock_guard guard(shared->mutex);
    shared->tasks[id] = status;
}


// A process that died inside a commit leaves journals behind. Reading each such table once
// makes SQLite roll it back (or finish it) now, before anything else (a backup) sees the files.
void recoverInterruptedCommits(const QString &folder)
{
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString &n : names) {
        if (!n.endsWith(QLatin1String(".FF2-journal"), Qt::CaseInsensitive))
            continue;
        const QString table = dir.filePath(n.left(n.size() - int(qstrlen("-journal"))));
        if (!QFileInfo(table).isFile())
            continue;
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(table).constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
            detail::registerCollation(db);
            sqlite3_busy_timeout(db, 10000);
            sqlite3_exec(db, "SELECT count(*) FROM qvn_meta", nullptr, nullptr, nullptr);
        }
        sqlite3_close_v2(db);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------

LocalEngine::LocalEngine(const QString &dataFolder) : m_shared(std::make_shared<EngineShared>())
{
    const QFileInfo info(dataFolder);
    if (!info.isDir())
        throw DbError(DbError::Kind::Io, QStringLiteral("The data folder %1 does not exist").arg(dataFolder),
                      {}, dataFolder);
    m_shared->folder = info.canonicalFilePath();
    QDir dir(m_shared->folder);
    if (!dir.mkpath(QStringLiteral(".qvnsys")))
        throw DbError(DbError::Kind::Io,
                      QStringLiteral("The data folder %1 cannot be written").arg(m_shared->folder), {},
                      m_shared->folder);
    m_shared->commitPath = dir.filePath(QStringLiteral(".qvnsys/commit.db"));
    m_shared->locks = lockTableFor(m_shared->folder);
    recoverInterruptedCommits(m_shared->folder);
}

LocalEngine::~LocalEngine()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard guard(m_shared->mutex);
        threads.swap(m_shared->threads);
    }
    for (std::thread &t : threads)
        t.join();
}

QString LocalEngine::dataFolder() const
{
    return m_shared->folder;
}

std::unique_ptr<SessionBackend> LocalEngine::createSession()
{
    return std::make_unique<LocalSession>(m_shared);
}

int LocalEngine::clientCount()
{
    std::lock_guard guard(m_shared->mutex);
    return m_shared->sessions;
}

int LocalEngine::startPackTable(const QString &table)
{
    return startTask(table, -1);
}

int LocalEngine::startReindexTable(const QString &table, int indexNumber)
{
    if (indexNumber < 0)
        throw DbError(DbError::Kind::BadName,
                      QStringLiteral("Table %1 has no index number %2").arg(table).arg(indexNumber), table);
    return startTask(table, indexNumber);
}

int LocalEngine::startTask(const QString &table, int indexNumber)
{
    if (!isValidObjectName(table))
        throw DbError(DbError::Kind::BadName, QStringLiteral("\"%1\" is not a table name").arg(table), table);
    const QString path = findTableFile(m_shared->folder, table);
    if (path.isEmpty())
        throw DbError(DbError::Kind::NotFound,
                      QStringLiteral("The table file %1.FF2 does not exist in %2").arg(table, m_shared->folder),
                      table);
    std::lock_guard guard(m_shared->mutex);
    const int id = ++m_shared->nextTask;
    TaskStatus running;
    running.known = true;
    m_shared->tasks.insert(id, running);
    m_shared->threads.emplace_back(runTask, m_shared, id, path, indexNumber);
    return id;
}

TaskStatus LocalEngine::taskStatus(int taskId)
{
    std::lock_guard guard(m_shared->mutex);
    return m_shared->tasks.value(taskId);
}

} // namespace qvn::db
