/*
 * Routes each decoded request of a connection to its handler through a static table keyed by op.
 * Each handler reads its arguments from the Reader and calls expectEnd, so trailing bytes are a
 * protocol error. It then clamps the client's timeouts, calls the session and writes the reply.
 * Before a handler runs, dispatch applies rules for the whole connection: requests flagged as
 * acting in the transaction restart the idle clock, a pending idle-rollback notice is thrown once,
 * and writes are refused after a lost transaction. Begin, Commit, Rollback and ResetSession share
 * and clear m_poisoned, m_lostTransaction and the idle flags that dispatch reads.
 */
#include "platform/server/ServerConnection.h"

#include "platform/db/RecordBatch.h"
#include "platform/proto/Protocol.h"

namespace qvn::server {

using db::DbError;
using proto::Op;
using proto::ProtocolError;
using proto::Reader;
using proto::Status;

namespace {

// Packing and re-indexing rebuild table files under everyone's feet: the repair window asks right 9 for them, and
// so does the server, whoever asks.
void requireRebuildRight(db::SessionBackend &session, const db::SessionUser &user)
{
    // The right is checked through the session with the login timeout, and the Denied error is
    // thrown before the engine is asked to start any rebuild task.
    if (!db::userHasRight(session, user, u'9', db::kLoginTimeoutMs))
        throw DbError(DbError::Kind::Denied, QStringLiteral("Only a user with right 9 may pack or re-index tables"));
}

// A client that asks for more than this waits this long.
int clampTimeout(qint32 ms)
{
    // A negative request becomes 0, and anything above MaxRequestTimeoutMs becomes that bound. For
    // example, a client asking 1000000000 ms gets MaxRequestTimeoutMs.
    return qBound(0, int(ms), MaxRequestTimeoutMs);
}

} // namespace

// Every request the server serves: its handler, whether a lost transaction refuses it, and whether it acts inside
// the session's transaction (reads and writes through the session). Only those keep a transaction others wait for
// from being rolled back as idle: a ping, a question about the server or about an earlier commit says the
// workstation is there, not that its transaction is going anywhere.
struct ServerConnection::RequestHandler {
    // The op that handlerFor matches against. The first entry with a given op wins.
    Op op;
    // A member-function pointer that dispatch calls with the request id, the pipelined flag and
    // the reader.
    Handler handle;
    // After a failed write ended the transaction, this request would write (or begin) on its own.
    bool refusedAfterLostTransaction;
    // When true, dispatch restarts m_lastActivity for this request.
    bool actsInTransaction;
};

const ServerConnection::RequestHandler *ServerConnection::handlerFor(Op op)
{
    // A function-local static, built once and shared by every connection. The order of entries
    // matters only in that a repeated op would never reach its later entry.
    static const RequestHandler handlers[] = {
        {Op::Hello, &ServerConnection::handleHello, false, false},
        {Op::Login, &ServerConnection::handleLogin, false, false},
        {Op::Ping, &ServerConnection::handlePing, false, false},
        {Op::Pong, &ServerConnection::handlePong, false, false},
        {Op::ResetSession, &ServerConnection::handleResetSession, false, true},
        {Op::OpenTable, &ServerConnection::handleOpenTable, false, true},
        {Op::CloseTable, &ServerConnection::handleCloseTable, false, true},
        {Op::Fetch, &ServerConnection::handleFetch, false, true},
        {Op::Count, &ServerConnection::handleCount, false, true},
        {Op::ReadRecord, &ServerConnection::handleReadRecord, false, true},
        {Op::Insert, &ServerConnection::handleInsert, true, true},
        {Op::Update, &ServerConnection::handleUpdate, true, true},
        {Op::UpdateFields, &ServerConnection::handleUpdateFields, true, true},
        {Op::Delete, &ServerConnection::handleDelete, true, true},
        {Op::EmptyTable, &ServerConnection::handleEmptyTable, true, true},
        {Op::Lock, &ServerConnection::handleLock, true, true},
        {Op::Unlock, &ServerConnection::handleUnlock, false, true},
        {Op::Begin, &ServerConnection::handleBegin, true, true},
        {Op::Commit, &ServerConnection::handleCommit, false, true},
        {Op::Rollback, &ServerConnection::handleRollback, false, true},
        {Op::CommitOutcome, &ServerConnection::handleCommitOutcome, false, false},
        {Op::DrawCounter, &ServerConnection::handleDrawCounter, true, true},
        {Op::SetPassword, &ServerConnection::handleSetPassword, true, true},
        {Op::ClientCount, &ServerConnection::handleClientCount, false, false},
        {Op::StartPack, &ServerConnection::handleStartPack, false, false},
        {Op::StartReindex, &ServerConnection::handleStartReindex, false, false},
        {Op::TaskStatus, &ServerConnection::handleTaskStatus, false, false},
        {Op::FetchMany, &ServerConnection::handleFetchMany, false, true},
        {Op::AddToField, &ServerConnection::handleAddToField, true, true},
        {Op::InsertMany, &ServerConnection::handleInsertMany, true, true},
    };
    // A linear scan of the table; it returns null for an op that has no entry.
    for (const RequestHandler &h : handlers)
        if (h.op == op)
            return &h;
    return nullptr;
}

void ServerConnection::dispatch(Op op, quint32 id, bool pipelined, Reader &r)
{
    const RequestHandler *handler = handlerFor(op);
    // An op with no entry is a protocol error rather than a DbError reply.
    if (!handler)
        throw ProtocolError("unknown request");
    // The clock is restarted before the refusals below, so even a request that is then refused
    // counts as activity.
    if (handler->actsInTransaction)
        m_lastActivity.start();
    // A workstation whose transaction the server rolled back hears of it at its next request, whatever it is.
    if (m_idleNoticeDue && op != Op::Rollback && op != Op::ResetSession && op != Op::Ping && op != Op::Pong) {
        // The notice is cleared before it is thrown, so it is given once. m_idleRolledBack stays
        // set, so a later commit is still refused until a Rollback or ResetSession clears it.
        m_idleNoticeDue = false;
        throw DbError(DbError::Kind::State, idleRollbackText());
    }
    // The message is the idle-rollback text when the server rolled the transaction back, and
    // otherwise it names the failed write recorded in m_poisoned.
    if (m_lostTransaction && handler->refusedAfterLostTransaction)
        throw DbError(DbError::Kind::State,
                      m_idleRolledBack
                          ? idleRollbackText()
                          : QStringLiteral("The transaction was ended by a failed write (%1); it must be rolled back "
                                           "before anything more is written")
                                .arg(m_poisoned));
    (this->*handler->handle)(id, pipelined, r);
}

void ServerConnection::handlePing(quint32 id, bool, Reader &r)
{
    r.expectEnd();
    replyEmpty(id);
}

void ServerConnection::handlePong(quint32, bool, Reader &r)
{
    r.expectEnd();
}

void ServerConnection::handleResetSession(quint32 id, bool, Reader &r)
{
    r.expectEnd();
    // The old session goes first, and the raw pointer into it is nulled so nothing points at a
    // freed session while the new one is made.
    m_session.reset();
    m_engineSession = nullptr;
    m_poisoned.clear();
    m_lostTransaction = false;
    m_idleRolledBack = m_idleNoticeDue = false;
    std::unique_ptr<db::SessionBackend> engineSession = m_shared->engine->createSession();
    // The raw pointer is taken before the std::move hands ownership to the user session. It stays
    // valid because that session now owns the object.
    m_engineSession = engineSession.get();
    m_session = db::userSession(std::move(engineSession), m_user, rightsSessions());
    // The new session is set up the same way handleLogin sets one up, keeping the connection's
    // user and rights.
    m_session->setHandOnAfterReply(true);
    replyEmpty(id);
}

void ServerConnection::handleOpenTable(quint32 id, bool, Reader &r)
{
    const QString table = r.str();
    const int timeout = clampTimeout(r.i32());
    r.expectEnd();
    const db::TableDef def = session().openTable(table, timeout);
    beginReply(id, Status::Ok);
    proto::writeTableDef(m_writer, def);
    endReply();
}

void ServerConnection::handleCloseTable(quint32 id, bool, Reader &r)
{
    const QString table = r.str();
    r.expectEnd();
    session().closeTable(table);
    replyEmpty(id);
}

void ServerConnection::handleFetch(quint32 id, bool, Reader &r)
{
    db::FetchRequest q = proto::readFetchRequest(r);
    q.fields = proto::readFetchFields(r);
    r.expectEnd();
    // readFetchRequest gives the client's raw timeouts, so both are clamped after decoding.
    q.timeoutMs = clampTimeout(q.timeoutMs);
    q.filterTimeoutMs = clampTimeout(q.filterTimeoutMs);
    replyFetch(id, q);
}

void ServerConnection::handleFetchMany(quint32 id, bool, Reader &r)
{
    // The reader bounds the count by MaxFetchManyRequests, and an empty batch is rejected below.
    const quint32 n = r.count(16, quint32(proto::MaxFetchManyRequests));
    if (n == 0)
        throw ProtocolError("a read of several keys asks for none");
    QList<db::FetchRequest> requests;
    requests.reserve(n);
    for (quint32 i = 0; i < n; ++i) {
        db::FetchRequest q = proto::readFetchRequest(r);
        const quint32 named = r.count(4);
        for (quint32 f = 0; f < named; ++f)
            q.fields.append(r.i32());
        // Each request must ask for 1 to MaxFetchManyRows rows. This bounds one reply at requests
        // × MaxFetchManyRows rows.
        if (q.limit < 1 || q.limit > proto::MaxFetchManyRows)
            throw ProtocolError("a read of several keys asks for too many rows");
        q.timeoutMs = clampTimeout(q.timeoutMs);
        q.filterTimeoutMs = clampTimeout(q.filterTimeoutMs);
        requests.append(std::move(q));
    }
    r.expectEnd();
    // Every fetch is made before anything is answered, so a failing one leaves no part of the
    // reply behind its error.
    const QList<QList<db::Row>> answers = session().fetchMany(requests);
    for (qsizetype i = 0; i < answers.size(); ++i) {
        // One frame per request goes out, all with the same id: Partial for every one but the
        // last, and Ok for the last. For example, three requests give Partial, Partial, Ok.
        beginReply(id, i + 1 < answers.size() ? Status::Partial : Status::Ok);
        const QList<db::Row> &rows = answers.at(i);
        m_writer.u32(quint32(rows.size()));
        for (const db::Row &row : rows) {
            // An empty field list sends whole rows; otherwise only the named fields are sent, in
            // the order the client gave.
            if (requests.at(i).fields.isEmpty())
                proto::writeRow(m_writer, row);
            else
                proto::writeFieldsRow(m_writer, row, requests.at(i).fields);
        }
        endReply();
    }
}

void ServerConnection::handleCount(quint32 id, bool, Reader &r)
{
    const QString table = r.str();
    const db::FilterProgram filter = proto::readFilter(r);
    const int filterTimeout = clampTimeout(r.i32());
    const int timeout = clampTimeout(r.i32());
    r.expectEnd();
    const qint64 n = session().count(table, filter, filterTimeout, timeout);
    beginReply(id, Status::Ok);
    m_writer.i64(n);
    endReply();
}

void ServerConnection::handleReadRecord(quint32 id, bool, Reader &r)
{
    const QString table = r.str();
    const qint64 rid = r.i64();
    const int timeout = clampTimeout(r.i32());
    r.expectEnd();
    const std::optional<db::Row> row = session().readRecord(table, rid, timeout);
    beginReply(id, Status::Ok);
    proto::writeOptionalRow(m_writer, row);
    endReply();
}

void ServerConnection::handleInsert(quint32 id, bool pipelined, Reader &r)
{
    const QString table = r.str();
    const QStringList values = r.strs();
    const int timeout = clampTimeout(r.i32());
    r.expectEnd();
    const db::Row row = session().insertRecord(table, values, timeout);
    beginReply(id, Status::Ok);
    // A pipelining client works out the stored values itself and needs only the id.
    if (pipelined)
        m_writer.i64(row.id);
    else
        proto::writeRow(m_writer, row);
    endReply();
}

void ServerConnection::handleInsertMany(quint32 id, bool, Reader &r)
{
    const QString table = r.str();
    const quint32 n = r.count(4);
    QList<QStringList> records;
    records.reserve(n);
    for (quint32 i = 0; i < n; ++i)
        records.append(r.strs());
    const int timeout = clampTimeout(r.i32());
    r.expectEnd();
    db::SessionBackend &s = session();
    // Inside an open transaction, the inserts join it, and its commit or rollback stays with the
    // client.
    if (s.inTransaction()) {
        db::InsertRecords(s, table, records, timeout);
    } else {
        // Outside a transaction, the batch gets a transaction of its own, so either all records
        // are inserted or none are. Any exception rolls back and is rethrown to reach the client.
        s.beginTransaction(timeout);
        try {
            db::InsertRecords(s, table, records, timeout);
            s.commitTransaction(timeout);
        } catch (...) {
            s.rollbackTransaction();
            throw;
        }
    }
    replyEmpty(id);
}

void ServerConnection::handleUpdate(quint32 id, bool pipelined, Reader &r)
{
    const QString table = r.str();
    const qint64 rid = r.i64();
    const QStringList values = r.strs();
    const int timeout = clampTimeout(r.i32());
    r.expectEnd();
    const db::Row row = session().updateRecord(table, rid, values, timeout);
    beginReply(id, Status::Ok);
    // A pipelined update gets an Ok reply with an empty body.
    if (!pipelined)
        proto::writeRow(m_writer, row);
    endReply();
}

void ServerConnection::handleUpdateFields(quint32 id, bool pipelined, Reader &r)
{
    const QString table = r.str();
    const qint64 rid = r.i64();
    const quint32 n = r.count(4);
    QList<int> fields;
    fields.reserve(n);
    for (quint32 i = 0; i < n; ++i)
        fields.append(r.i32());
    const QStringList values = r.strs();
    const int timeout = clampTimeout(r.i32());
    r.expectEnd();
    // The check comes after all fields are decoded. For example, two fields named with three
    // values is a ProtocolError.
    if (values.size() != fields.size())
        throw ProtocolError("a value for every field named");
    // A pipelined write's answer carries no record, so none is read back.
    if (pipelined) {
        session().writeFields(table, rid, fields, values, timeout);
        replyEmpty(id);
        return;
    }
    // The non-pipelined path uses updateFields, whose returned row is sent back.
    const db::Row row = session().updateFields(table, rid, fields, values, timeout);
    beginReply(id, Status::Ok);
    proto::writeRow(m_writer, row);
    endReply();
}

void ServerConnection::handleAddToField(quint32 id, bool, Reader &r)
{
    db::FieldAddition addition = proto::readFieldAddition(r);
    r.expectEnd();
    // The addition's own timeout is clamped like every other client timeout.
    addition.timeoutMs = clampTimeout(addition.timeoutMs);
    session().addToField(addition);
    replyEmpty(id);
}

void ServerConnection::handleDelete(quint32 id, bool, Reader &r)
{
    const QString table = r.str();
    const qint64 rid = r.i64();
    const int timeout = clampTimeout(r.i32());
    r.expectEnd();
    session().deleteRecord(table, rid, timeout);
    replyEmpty(id);
}

void ServerConnection::handleEmptyTable(quint32 id, bool, Reader &r)
{
    const QString table = r.str();
    const int timeout = clampTimeout(r.i32());
    r.expectEnd();
    session().emptyTable(table, timeout);
    replyEmpty(id);
}

void ServerConnection::handleLock(quint32 id, bool, Reader &r)
{
    const QString table = r.str();
    const qint64 rid = r.i64();
    r.expectEnd();
    // A lock takes no timeout from the client.
    session().lockRecord(table, rid);
    replyEmpty(id);
}

void ServerConnection::handleUnlock(quint32 id, bool, Reader &r)
{
    const QString table = r.str();
    const qint64 rid = r.i64();
    r.expectEnd();
    session().unlockRecord(table, rid);
    replyEmpty(id);
}

void ServerConnection::handleBegin(quint32 id, bool pipelined, Reader &r)
{
    const int timeout = clampTimeout(r.i32());
    r.expectEnd();
    try {
        session().beginTransaction(timeout);
    } catch (const DbError &e) {
        // The client sends the transaction's writes right behind it: none may be carried out
        // on its own, and none committed.
        if (pipelined) {
            // The reason and the flag make dispatch refuse the writes that follow, since they are
            // flagged refusedAfterLostTransaction, until a Rollback or ResetSession clears them. A
            // non-pipelined failure records nothing.
            m_poisoned = e.message();
            m_lostTransaction = true;
        }
        throw;
    }
    // A successful begin drops a failure reason left over from an earlier transaction.
    m_poisoned.clear();
    replyEmpty(id);
}

void ServerConnection::handleCommit(quint32 id, bool, Reader &r)
{
    const int timeout = clampTimeout(r.i32());
    // A commit may end right after its timeout; it then carries no transaction id.
    const QString transactionId = r.atEnd() ? QString() : r.str();
    r.expectEnd();
    // A transaction the server rolled back as idle cannot be committed, even after its notice was
    // given.
    if (m_idleRolledBack)
        throw DbError(DbError::Kind::State, idleRollbackText());
    // A failed write blocks the commit only while a transaction is still open.
    if (!m_poisoned.isEmpty() && inTransaction())
        throw DbError(
            DbError::Kind::State,
            QStringLiteral("The transaction cannot be committed because one of its writes failed: %1").arg(m_poisoned));
    // With an id, the commit is recorded under the user-scoped id that handleCommitOutcome looks
    // up.
    if (transactionId.isEmpty())
        session().commitTransaction(timeout);
    else
        session().commitTransactionAs(timeout, ownTransactionId(transactionId));
    m_poisoned.clear();
    replyEmpty(id);
}

// For example, login "Ann" with client id "t7" gives "ann/t7". Two users with the same client id
// never collide, and neither can query the other's commits.
QString ServerConnection::ownTransactionId(const QString &clientId) const
{
    // A client asks about its own user's commits only.
    return m_user.login.toLower() + QLatin1Char('/') + clientId;
}

void ServerConnection::handleCommitOutcome(quint32 id, bool, Reader &r)
{
    const QString transactionId = r.str();
    const int timeout = clampTimeout(r.i32());
    r.expectEnd();
    // An empty id would look up just the login prefix, so it is refused.
    if (transactionId.isEmpty())
        throw DbError(DbError::Kind::BadValue, QStringLiteral("No transaction id was given"));
    const std::optional<bool> committed = session().transactionCommitted(ownTransactionId(transactionId), timeout);
    beginReply(id, Status::Ok);
    // The reply byte is 1 when committed, 0 when not committed, and 2 when the session has no
    // record of it.
    m_writer.u8(committed ? (*committed ? 1 : 0) : 2);
    endReply();
}

void ServerConnection::handleRollback(quint32 id, bool, Reader &r)
{
    r.expectEnd();
    // The rollback clears every flag that dispatch and handleCommit check, so writes are accepted
    // again.
    session().rollbackTransaction();
    m_poisoned.clear();
    m_lostTransaction = false;
    m_idleRolledBack = m_idleNoticeDue = false;
    replyEmpty(id);
}

void ServerConnection::handleDrawCounter(quint32 id, bool, Reader &r)
{
    const QString table = r.str();
    const int timeout = clampTimeout(r.i32());
    r.expectEnd();
    const db::Row row = session().drawCounter(table, timeout);
    beginReply(id, Status::Ok);
    proto::writeRow(m_writer, row);
    endReply();
}

void ServerConnection::handleClientCount(quint32 id, bool, Reader &r)
{
    r.expectEnd();
    beginReply(id, Status::Ok);
    // The count comes from the engine as a whole, not from this user's connections.
    m_writer.i32(m_shared->engine->clientCount());
    endReply();
}

void ServerConnection::handleStartPack(quint32 id, bool, Reader &r)
{
    const QString table = r.str();
    r.expectEnd();
    // The right is checked before the task starts. The returned task id is what TaskStatus is
    // later asked with.
    requireRebuildRight(session(), m_user);
    const int task = m_shared->engine->startPackTable(table);
    beginReply(id, Status::Ok);
    m_writer.i32(task);
    endReply();
}

void ServerConnection::handleStartReindex(quint32 id, bool, Reader &r)
{
    const QString table = r.str();
    const qint32 index = r.i32();
    r.expectEnd();
    requireRebuildRight(session(), m_user);
    // The index number is passed to the engine as the client sent it.
    const int task = m_shared->engine->startReindexTable(table, index);
    beginReply(id, Status::Ok);
    m_writer.i32(task);
    endReply();
}

void ServerConnection::handleTaskStatus(quint32 id, bool, Reader &r)
{
    const qint32 task = r.i32();
    r.expectEnd();
    // Any task id is passed to the engine, which answers for its own tasks.
    const db::TaskStatus status = m_shared->engine->taskStatus(task);
    beginReply(id, Status::Ok);
    proto::writeTaskStatus(m_writer, status);
    endReply();
}

} // namespace qvn::server
