/*
 * Runs one SQLite connection per session over the data folder, attaching each table file under its
 * own alias and mapping SQLite failures to DbError. A request goes through use(), which sets the
 * timeout, finds or attach()es the table and, inside a transaction, reserve()s it. reserve() takes
 * the folder-wide write gate before SQLite's own file lock. attach() checks the file, reads its
 * stored definition and builds SQL text from a template shared by all sessions through m_shared.
 * endTransaction() either releases the gates or keeps them until handOnTables(). Detaches that
 * SQLite refused are retried once the connection is back in autocommit.
 */
#include "platform/db/LocalEngineInternal.h"

#include "platform/db/DbError.h"
#include "platform/db/TableFile.h"

#include <QFile>
#include <QUrl>

#include <sys/stat.h>

namespace qvn::db::detail {

namespace {

QString sqliteMessage(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

} // namespace

LocalSession::LocalSession(std::shared_ptr<EngineShared> shared) : m_shared(std::move(shared)), m_id(newSessionId())
{
    // Set before the busy handler is registered below, because sqliteBusy reads the folder state
    // through this pointer on every SQLite wait.
    m_wait.state = m_shared->state.get();
    const QByteArray path = QFile::encodeName(m_shared->commitPath);
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX |
                      SQLITE_OPEN_EXRESCODE;
    // On failure SQLite may still hand back a handle that carries the error text; it is read, then
    // closed. A null handle means the connection could not even be allocated.
    if (sqlite3_open_v2(path.constData(), &m_db, flags, kTableFileVfs) != SQLITE_OK) {
        const QString msg = m_db ? sqliteMessage(m_db) : QStringLiteral("out of memory");
        sqlite3_close_v2(m_db);
        m_db = nullptr;
        throw DbError(DbError::Kind::Io, QStringLiteral("A session cannot be opened on the data folder: %1").arg(msg));
    }
    detail::registerCollation(m_db);
    sqlite3_busy_handler(m_db, &FolderState::sqliteBusy, &m_wait);
    // A limit of -1 only reads the current value; makeRoom() uses it as the most tables this
    // connection may have attached at once.
    m_attachLimit = sqlite3_limit(m_db, SQLITE_LIMIT_ATTACHED, -1);
    exec(QStringLiteral("PRAGMA synchronous=FULL"));
    // The session count rises only once the connection works, so a constructor that throws never
    // counts; the destructor lowers it again.
    std::lock_guard guard(m_shared->mutex);
    ++m_shared->sessions;
}

// Rolls back first, finalizes every cached statement before closing, and closes the connection so
// its file locks are gone before the folder gates pass to the next session in line. Deferred gates
// in m_turnsToHandOn are released as well, so a session that never replied does not block others
// after it ends.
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
        m_shared->state->giveBackWriteLocks(m_id, m_writeLocks);
        m_shared->state->giveBackWriteLocks(m_id, m_turnsToHandOn);
        m_shared->state->stopWaiting(m_wait);
    }
    {
        // A session's record locks end with it, whatever state it ended in.
        std::lock_guard guard(m_shared->locks->mutex);
        // Walks every record-lock map and erases each entry owned by this session; a map that ends
        // up empty stays in place.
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

void LocalSession::countChanged(const Tab &t, bool absolute, qint64 value)
{
    // The first change of a key creates its entry. An absolute value replaces what was there and a
    // relative one adds to it: +1, +1, then absolute 10 gives {true, 10}, and a further +1 makes
    // it 11 with the flag still set.
    CountChange &c = m_countChanges[t.countKey];
    if (absolute)
        c = {true, value};
    else
        c.value += value;
}

// Always throws. The SQLite message is read first, before endTransaction() makes further SQLite
// calls that could replace the error.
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
    // The connection was opened with extended result codes, so the low byte selects the primary
    // code; SQLITE_BUSY_SNAPSHOT (517) & 0xFF gives SQLITE_BUSY (5).
    switch (rc & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        throw DbError(
            DbError::Kind::Timeout,
            t ? QStringLiteral("%1Table %2 is in use by another session (waited %3 ms)").arg(what, table).arg(m_busyMs)
              : QStringLiteral("%1The database is in use by another session (waited %2 ms)").arg(what).arg(m_busyMs),
            table);
    case SQLITE_INTERRUPT:
        throw DbError(
            DbError::Kind::Timeout,
            QStringLiteral("%1The filter on table %2 took longer than %3 ms").arg(what, table).arg(m_filterLimitMs),
            table);
    case SQLITE_CONSTRAINT:
        throw DbError(DbError::Kind::Duplicate, QStringLiteral("%1Table %2: %3").arg(what, table, msg), table);
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        throw DbError(DbError::Kind::Io,
                      QStringLiteral("%1The file %2 is damaged or is not a table file (%3)").arg(what, file, msg),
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
        throw DbError(
            DbError::Kind::Internal,
            t ? QStringLiteral("%1Table %2: %3").arg(what, table, msg) : QStringLiteral("%1%2").arg(what, msg), table);
    }
}

void LocalSession::exec(const QString &sql, const Tab *t)
{
    // statementDone() runs whether or not the statement succeeded, before fail() can throw.
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, nullptr);
    statementDone();
    if (rc != SQLITE_OK)
        fail(rc, t);
}

void LocalSession::beginRequest(int timeoutMs)
{
    // A negative timeout means 10000 ms. Zero is kept: the deadline is then "now", so sqliteBusy
    // allows only the counting retry and takeWriteLock fails at once if it has to queue. Clearing
    // deadlineSet makes the deadline start at the first wait of this request, not at an earlier
    // one.
    m_busyMs = timeoutMs < 0 ? 10000 : timeoutMs;
    m_wait.timeoutMs = m_busyMs;
    m_wait.deadlineSet = false;
}

void LocalSession::reserve(Tab &t)
{
    // May block until the deadline, or throw at once if waiting would close a circle of sessions.
    // The path is recorded once, however often the table is reserved.
    m_shared->state->takeWriteLock(m_id, t.path, t.def.name, m_wait);
    if (!m_writeLocks.contains(t.path))
        m_writeLocks.append(t.path);
    // SQLite's write lock at once, so the session never reads the file without it.
    Run run(*this, &t, statement(t, QStringLiteral("DELETE FROM %1.qvn_meta WHERE 0").arg(quoteIdentifier(t.alias))));
    run.step();
    t.reserved = true;
}

LocalSession::Tab &LocalSession::use(const QString &table, int timeoutMs)
{
    beginRequest(timeoutMs);
    Tab *t = nullptr;
    // m_lastName is compared case-sensitively, while m_tabs is keyed in lower case, so the same
    // table spelled differently falls through to the hash lookup.
    if (m_lastTab && table == m_lastName) {
        t = m_lastTab; // the common case: the same table as the request before
    } else {
        t = m_tabs.value(table.toLower());
        if (!t)
            t = attach(table);
        m_lastTab = t;
        m_lastName = table;
    }
    // A per-session counter; makeRoom() evicts the table with the smallest value.
    t->lastUse = ++m_clock;
    // Inside a transaction the first touch of a file takes its write lock, so a session that
    // read a table and then writes it never meets another that did the same (SQLite would fail
    // one of them at once instead of letting it wait).
    if (!t->reserved && !sqlite3_get_autocommit(m_db))
        reserve(*t);
    return *t;
}

void LocalSession::makeRoom()
{
    // Below the attach limit nothing is detached.
    if (m_tabs.size() < m_attachLimit)
        return;
    Tab *oldest = nullptr;
    // Reserved tables hold write locks in the running transaction and are never evicted; if every
    // attached table is reserved, no further table fits and a State error is thrown.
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
    // Cached statements are finalized first, since SQLite refuses to detach a database that
    // prepared statements still use.
    for (sqlite3_stmt *st : std::as_const(t->statements))
        sqlite3_finalize(st);
    t->statements.clear();
    t->shapes.clear();
    // The Tab is removed and freed even when DETACH fails. Its alias then lives on in the
    // connection until endTransaction(); aliases come from an ever-growing counter, so a new
    // attach never reuses one.
    if (sqlite3_exec(m_db, QStringLiteral("DETACH %1").arg(quoteIdentifier(t->alias)).toUtf8().constData(), nullptr,
                     nullptr, nullptr) != SQLITE_OK)
        m_pendingDetach.append(t->alias); // still in use by the open transaction: detached at its end
    m_tabs.remove(t->def.name.toLower());
    if (m_lastTab == t)
        m_lastTab = nullptr;
    delete t;
}

LocalSession::Tab *LocalSession::attach(const QString &table)
{
    if (!isValidObjectName(table))
        throw DbError(DbError::Kind::BadName, QStringLiteral("\"%1\" is not a table name").arg(table), table);
    const QString path = findTableFile(m_shared->folder, table);
    const QString wantedFile = table + QLatin1String(".FF2");
    if (path.isEmpty())
        throw DbError(DbError::Kind::NotFound, QStringLiteral("The table file %1 does not exist").arg(wantedFile),
                      table, wantedFile);
    // A table file that came after the engine started is held from its first use on.
    m_shared->state->holdFile(path);
    makeRoom();

    auto tab = std::make_unique<Tab>();
    tab->alias = QStringLiteral("f%1").arg(++m_aliasSeq);
    tab->path = path;
    tab->fileName = fileNameOf(path);
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    // Path plus inode, so a file deleted and recreated under the same name gets a fresh key; for
    // example an inode of 1234 gives a key ending in "#1234".
    tab->countKey = path + QLatin1Char('#') + QString::number(st.st_ino);
    tab->def.name = table;

    // mode=rw: a file that vanished is reported, never created empty.
    const QString uri = QStringLiteral("file:") +
                        QString::fromLatin1(QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/")) +
                        QStringLiteral("?mode=rw");
    {
        sqlite3_stmt *st = nullptr;
        const QByteArray sql = QStringLiteral("ATTACH ?1 AS %1").arg(quoteIdentifier(tab->alias)).toUtf8();
        if (sqlite3_prepare_v2(m_db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
            fail(sqlite3_errcode(m_db), tab.get());
        const QByteArray u = uri.toUtf8();
        // u lives until after the statement is finalized, so SQLite may use the bytes without
        // copying them.
        sqlite3_bind_text(st, 1, u.constData(), int(u.size()), SQLITE_STATIC);
        const int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        statementDone();
        if (rc != SQLITE_DONE)
            throw DbError(
                DbError::Kind::Io,
                QStringLiteral("The table file %1 cannot be opened (%2)").arg(tab->fileName, sqliteMessage(m_db)),
                table, tab->fileName);
    }
    // Registered before the checks that follow, so the catch below can undo the attach with
    // detach(), which removes and frees the Tab.
    Tab *t = tab.release();
    m_tabs.insert(table.toLower(), t);
    try {
        const QString a = quoteIdentifier(t->alias);
        auto notTableFile = [&](const QString &why) {
            return DbError(DbError::Kind::Io,
                           QStringLiteral("The file %1 is not a table file (%2)").arg(t->fileName, why), table,
                           t->fileName);
        };
        // Returns the first column of the first row, or an empty string when there is no row. Busy
        // or locked becomes a Timeout through fail(); any other error means the file is not a
        // table file.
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
            statementDone();
            if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
                if ((rc & 0xFF) == SQLITE_BUSY || (rc & 0xFF) == SQLITE_LOCKED)
                    fail(rc, t);
                throw notTableFile(msg);
            }
            return out;
        };
        // Does the same as reserve(): gate first, then SQLite's write lock through an empty
        // DELETE, before the definition is read.
        if (!sqlite3_get_autocommit(m_db)) {
            // Inside a transaction: the write lock first (see use()), before any read of the file.
            m_shared->state->takeWriteLock(m_id, t->path, table, m_wait);
            if (!m_writeLocks.contains(t->path))
                m_writeLocks.append(t->path);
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
            statementDone();
            if (rc != SQLITE_DONE)
                fail(rc, t);
            t->reserved = true;
        }
        // Reading the definition also rolls back what a process that died mid-commit left behind.
        const QString json = single(QStringLiteral("SELECT value FROM %1.qvn_meta WHERE key = 'definition'").arg(a));
        // Empty covers both a missing definition row and an empty value.
        if (json.isEmpty())
            throw notTableFile(QStringLiteral("it holds no table definition"));
        // Reused across sessions by path only while the stored definition text is unchanged;
        // otherwise a new template is built.
        const std::shared_ptr<const detail::TableTemplate> tmpl = tableTemplate(t->path, json, t->fileName);
        if (tmpl->def.name.compare(table, Qt::CaseInsensitive) != 0)
            throw notTableFile(QStringLiteral("it holds table %1").arg(tmpl->def.name));
        const QString mode = single(QStringLiteral("PRAGMA %1.journal_mode").arg(a));
        if (mode.compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0) {
            const QString now = single(QStringLiteral("PRAGMA %1.journal_mode=DELETE").arg(a));
            if (now.compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
                throw DbError(
                    DbError::Kind::Io,
                    QStringLiteral("The table file %1 cannot be switched to rollback-journal mode").arg(t->fileName),
                    table, t->fileName);
        }
        // (SQLite refuses to change it inside a transaction; FULL is also its default there.)
        if (sqlite3_get_autocommit(m_db))
            exec(QStringLiteral("PRAGMA %1.synchronous=FULL").arg(a), t);

        // The Tab is filled only after every check has passed.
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

// The cache is checked under the mutex, but the template is built without it, so two sessions may
// build the same one at once; the later insert wins, and both results come from the same text. For
// fields A and B, insertTail is "(A, B) VALUES(?1, ?2)" and updateTail is " SET A = ?1, B = ?2
// WHERE qvn_id = ?3", with the names quoted.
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
    made->insertTail =
        QStringLiteral("(%1) VALUES(%2)").arg(names.join(QLatin1String(", ")), params.join(QLatin1String(", ")));
    made->updateTail =
        QStringLiteral(" SET %1 WHERE qvn_id = ?%2").arg(sets.join(QLatin1String(", "))).arg(def.fields.size() + 1);
    // Entry 0 orders by qvn_id alone and carries no index hint; each defined index follows in its
    // own order, so the nth defined index sits at position n+1.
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
        // qvn_id is added last, so rows with equal keys still come in a fixed order in both
        // directions.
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
    // Cached by exact SQL text. Once more than 200 statements exist, all are finalized and the
    // shapes cleared along with them.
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
    const int rc = sqlite3_prepare_v3(m_db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &st,
                                      nullptr);
    // fail() throws, so a statement that failed to prepare never reaches the cache.
    if (rc != SQLITE_OK) {
        sqlite3_finalize(st);
        fail(rc, &t);
    }
    t.statements.insert(sql, st);
    return st;
}

void LocalSession::setHandOnAfterReply(bool on)
{
    // Switching it off hands on the deferred gates at once instead of waiting for the reply.
    m_handOnAfterReply = on;
    if (!on)
        handOnTables();
}

void LocalSession::handOnTables()
{
    m_shared->state->giveBackWriteLocks(m_id, m_turnsToHandOn);
    m_turnsToHandOn.clear();
}

// Clears every reserved flag, so the next transaction takes its locks again, and removes this
// session from the SQLite waiter count.
void LocalSession::endTransaction()
{
    m_inTransaction = false;
    for (Tab *t : std::as_const(m_tabs))
        t->reserved = false;
    m_shared->state->stopWaiting(m_wait);
    // With hand-on after reply, the folder gates are kept in m_turnsToHandOn until handOnTables().
    // Only sessions waiting on the files' SQLite locks are woken now; everyone else gets the gates
    // once the reply is sent.
    if (m_handOnAfterReply && !m_writeLocks.isEmpty()) {
        for (const QString &path : std::as_const(m_writeLocks))
            if (!m_turnsToHandOn.contains(path))
                m_turnsToHandOn.append(path);
        // The files' own locks are gone: whoever waits for those need not wait for the reply.
        m_shared->state->sqliteLocksReleased();
    } else {
        m_shared->state->giveBackWriteLocks(m_id, m_writeLocks);
    }
    m_writeLocks.clear();
    m_countChanges.clear();
    // Pending detaches are attempted only once the connection is back in autocommit; their results
    // are not checked, and the list is cleared either way.
    if (sqlite3_get_autocommit(m_db)) {
        for (const QString &alias : std::as_const(m_pendingDetach))
            sqlite3_exec(m_db, QStringLiteral("DETACH %1").arg(quoteIdentifier(alias)).toUtf8().constData(), nullptr,
                         nullptr, nullptr);
        m_pendingDetach.clear();
    }
}

} // namespace qvn::db::detail
