#include "platform/server/ServerConnection.h"

#include "platform/proto/Protocol.h"

#include <QElapsedTimer>
#include <QLocalSocket>
#include <QMutexLocker>
#include <QTcpSocket>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qvn::server {

using db::DbError;
using proto::Op;
using proto::ProtocolError;
using proto::Reader;
using proto::Status;
using proto::Writer;

void ServerShared::log(const QString &line) const
{
    QMutexLocker lock(&logMutex);
    if (logFunction)
        logFunction(line);
}

namespace {

// A client that asks for more than this waits this long.
int clampTimeout(qint32 ms)
{
    return qBound(0, int(ms), MaxRequestTimeoutMs);
}

// Keep-alive probes after 30 s of silence, every 10 s, 3 unanswered ones end the link.
void tuneKeepAlive(int fd)
{
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    int idle = 30, interval = 10, count = 3;
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
}

} // namespace

// The socket of the connection, TCP or local, behind one face.
struct ServerConnection::Link {
    QIODevice *dev = nullptr;
    std::function<bool()> connected;
    std::function<void()> flush;
    std::function<void()> abort;
};

ServerConnection::ServerConnection(std::shared_ptr<ServerShared> shared, Kind kind, qintptr descriptor, QString peer,
                                   QObject *parent)
    : QThread(parent), m_shared(std::move(shared)), m_kind(kind), m_descriptor(descriptor), m_peer(std::move(peer))
{
}

ServerConnection::~ServerConnection()
{
    requestStop();
    wait();
}

void ServerConnection::run()
{
    Link link;
    std::unique_ptr<QTcpSocket> tcp;
    std::unique_ptr<QLocalSocket> local;
    if (m_kind == Kind::Tcp) {
        tcp = std::make_unique<QTcpSocket>();
        if (!tcp->setSocketDescriptor(m_descriptor)) {
            ::close(int(m_descriptor));
            m_shared->log(QStringLiteral("Connection from %1 could not be taken: %2").arg(m_peer, tcp->errorString()));
            return;
        }
        tcp->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        tuneKeepAlive(int(m_descriptor));
        tcp->setReadBufferSize(4 * 1024 * 1024);
        QTcpSocket *s = tcp.get();
        link.dev = s;
        link.connected = [s] { return s->state() == QAbstractSocket::ConnectedState; };
        link.flush = [s] { s->flush(); };
        link.abort = [s] { s->abort(); };
    } else {
        local = std::make_unique<QLocalSocket>();
        if (!local->setSocketDescriptor(quintptr(m_descriptor))) {
            ::close(int(m_descriptor));
            m_shared->log(QStringLiteral("Local connection could not be taken: %1").arg(local->errorString()));
            return;
        }
        local->setReadBufferSize(4 * 1024 * 1024);
        QLocalSocket *s = local.get();
        link.dev = s;
        link.connected = [s] { return s->state() == QLocalSocket::ConnectedState; };
        link.flush = [s] { s->flush(); };
        link.abort = [s] { s->abort(); };
    }

    serve(link);
    const bool hadSession = bool(m_session);
    const bool inTransaction = hadSession && this->inTransaction();
    // Ends the transaction (rolled back) and releases every record lock of the client.
    m_session.reset();
    if (link.connected() && !m_stop.load()) {
        // Say goodbye without a reset: stop sending, then take (and drop) what the client still
        // sends for a moment, so the last reply (an error, say) is not lost to a reset.
        ::shutdown(int(m_kind == Kind::Tcp ? tcp->socketDescriptor() : qintptr(local->socketDescriptor())), SHUT_WR);
        QElapsedTimer t;
        t.start();
        while (link.connected() && t.elapsed() < 1000) {
            if (link.dev->waitForReadyRead(100))
                link.dev->readAll();
        }
    }
    link.abort();
    if (hadSession) {
        QString line = QStringLiteral("Client %1 (%2) left: %3").arg(m_clientId).arg(m_peer, m_closeReason);
        if (inTransaction)
            line += QStringLiteral("; its open transaction was rolled back");
        m_shared->log(line);
    }
}

// Serves requests until the connection ends; m_closeReason says why it ended.
void ServerConnection::serve(Link &link)
{
    QByteArray in;
    qsizetype pos = 0;
    QElapsedTimer heard;
    heard.start();
    bool pinged = false;

    auto writeOut = [&]() -> bool {
        if (m_out.isEmpty())
            return true;
        link.dev->write(m_out);
        m_out.clear();
        link.flush();
        QElapsedTimer idle;
        idle.start();
        while (link.dev->bytesToWrite() > 0) {
            if (!link.connected()) {
                m_closeReason = QStringLiteral("the connection broke while a reply was sent");
                return false;
            }
            if (link.dev->waitForBytesWritten(m_shared->pollIntervalMs)) {
                idle.restart();
            } else if (idle.elapsed() > ReplyWriteTimeoutMs || m_stop.load()) {
                m_closeReason = QStringLiteral("the client took no reply for %1 s").arg(idle.elapsed() / 1000);
                return false;
            }
        }
        return true;
    };

    for (;;) {
        // Answer every whole request in the buffer, then send the replies together.
        for (;;) {
            quint32 size = 0;
            try {
                size = proto::completeFrame(in, pos);
            } catch (const ProtocolError &e) {
                m_shared->log(QStringLiteral("Refused a request from %1: %2; connection closed")
                                  .arg(m_peer, QString::fromUtf8(e.what())));
                replyError(0, DbError(DbError::Kind::Connection,
                                      QStringLiteral("The server refused a request: %1. The connection is closed.")
                                          .arg(QString::fromUtf8(e.what()))));
                m_close = true;
                m_closeReason = QStringLiteral("malformed request");
                break;
            }
            if (size == 0)
                break;
            handleFrame(in.constData() + pos + proto::FrameHeaderSize, size);
            pos += proto::FrameHeaderSize + size;
            if (m_close)
                break;
            if (m_out.size() > proto::ReplyChunkSize && !writeOut())
                return;
        }
        if (pos > 0) {
            in.remove(0, pos);
            pos = 0;
        }
        if (!writeOut())
            return;
        if (m_close)
            return;
        if (m_stop.load()) {
            m_closeReason = QStringLiteral("the server is stopping");
            return;
        }

        if (link.dev->bytesAvailable() == 0 && !link.dev->waitForReadyRead(m_shared->pollIntervalMs)) {
            if (!link.connected()) {
                m_closeReason = QStringLiteral("connection closed");
                return;
            }
            const qint64 silent = heard.elapsed();
            if (!pinged && silent >= m_shared->pingIntervalMs) {
                beginReply(0, Status::Ping);
                endReply();
                pinged = true;
                heard.restart();
            } else if (pinged && silent >= m_shared->pingTimeoutMs) {
                m_closeReason = QStringLiteral("no answer to a ping for %1 s").arg(silent / 1000);
                m_shared->log(QStringLiteral("Client %1 (%2) stopped answering; ending its session")
                                  .arg(m_clientId)
                                  .arg(m_peer));
                return;
            }
            continue;
        }
        in.append(link.dev->readAll());
        heard.restart();
        pinged = false;
    }
}

void ServerConnection::handleFrame(const char *payload, quint32 size)
{
    Reader r(payload, size);
    const proto::FrameHeader h = proto::readHeader(r);
    const bool pipelined = (h.flags & proto::FlagPipelined) != 0;
    const bool wasInTransaction = m_session && m_session->inTransaction();
    // A pipelined request that fails in a transaction poisons it: the client has not seen the
    // failure and goes on writing, so the transaction must not be committed. When the failure
    // also ended the engine's transaction, what the client sends after it must not be carried
    // out either (it would be committed write by write).
    auto poison = [&](const QString &message) {
        if (!pipelined || !wasInTransaction || !m_session)
            return;
        if (m_poisoned.isEmpty())
            m_poisoned = message;
        if (!m_session->inTransaction())
            m_lostTransaction = true;
    };
    try {
        if (!proto::isKnownOp(h.code))
            throw ProtocolError(QStringLiteral("unknown request %1").arg(h.code).toStdString());
        const Op op = Op(h.code);
        if (!m_session && op != Op::Hello)
            throw ProtocolError("a request came before the greeting");
        dispatch(op, h.id, pipelined, r);
    } catch (const ProtocolError &e) {
        m_shared->log(QStringLiteral("Refused a request from %1: %2; connection closed")
                          .arg(m_peer, QString::fromUtf8(e.what())));
        replyError(h.id, DbError(DbError::Kind::Connection,
                                 QStringLiteral("The server refused a request: %1. The connection is closed.")
                                     .arg(QString::fromUtf8(e.what()))));
        m_close = true;
        m_closeReason = QStringLiteral("malformed request");
    } catch (const DbError &e) {
        poison(e.message());
        replyError(h.id, e);
    } catch (const std::exception &e) {
        const DbError error(DbError::Kind::Internal,
                            QStringLiteral("The server could not carry out a request: %1").arg(QString::fromUtf8(e.what())));
        poison(error.message());
        replyError(h.id, error);
    }
}

db::SessionBackend &ServerConnection::session()
{
    return *m_session;
}

// Every request the server serves: its handler, and whether a lost transaction refuses it.
struct ServerConnection::RequestHandler {
    Op op;
    Handler handle;
    // After a failed write ended the transaction, this request would write (or begin) on its own.
    bool refusedAfterLostTransaction;
};

const ServerConnection::RequestHandler *ServerConnection::handlerFor(Op op)
{
    static const RequestHandler handlers[] = {
        {Op::Hello, &ServerConnection::handleHello, false},
        {Op::Ping, &ServerConnection::handlePing, false},
        {Op::Pong, &ServerConnection::handlePong, false},
        {Op::ResetSession, &ServerConnection::handleResetSession, false},
        {Op::OpenTable, &ServerConnection::handleOpenTable, false},
        {Op::CloseTable, &ServerConnection::handleCloseTable, false},
        {Op::Fetch, &ServerConnection::handleFetch, false},
        {Op::Count, &ServerConnection::handleCount, false},
        {Op::ReadRecord, &ServerConnection::handleReadRecord, false},
        {Op::Insert, &ServerConnection::handleInsert, true},
        {Op::Update, &ServerConnection::handleUpdate, true},
        {Op::Delete, &ServerConnection::handleDelete, true},
        {Op::EmptyTable, &ServerConnection::handleEmptyTable, true},
        {Op::Lock, &ServerConnection::handleLock, true},
        {Op::Unlock, &ServerConnection::handleUnlock, false},
        {Op::Begin, &ServerConnection::handleBegin, true},
        {Op::Commit, &ServerConnection::handleCommit, false},
        {Op::Rollback, &ServerConnection::handleRollback, false},
        {Op::DrawCounter, &ServerConnection::handleDrawCounter, true},
        {Op::ClientCount, &ServerConnection::handleClientCount, false},
        {Op::StartPack, &ServerConnection::handleStartPack, false},
        {Op::StartReindex, &ServerConnection::handleStartReindex, false},
        {Op::TaskStatus, &ServerConnection::handleTaskStatus, false},
    };
    for (const RequestHandler &h : handlers)
        if (h.op == op)
            return &h;
    return nullptr;
}

void ServerConnection::dispatch(Op op, quint32 id, bool pipelined, Reader &r)
{
    const RequestHandler *handler = handlerFor(op);
    if (!handler)
        throw ProtocolError("unknown request");
    if (m_lostTransaction && handler->refusedAfterLostTransaction)
        throw DbError(DbError::Kind::State,
                      QStringLiteral("The transaction was ended by a failed write (%1); it must be rolled back "
                                     "before anything more is written")
                          .arg(m_poisoned));
    (this->*handler->handle)(id, pipelined, r);
}

// ---- Requests ------------------------------------------------------------------------------

void ServerConnection::handleHello(quint32 id, bool, Reader &r)
{
    if (m_session)
        throw DbError(DbError::Kind::State, QStringLiteral("The connection has already greeted the server"));
    const quint32 magic = r.u32();
    if (magic != proto::HelloMagic)
        throw ProtocolError("the greeting is not one of this program");
    const quint16 version = r.u16();
    const QString alias = r.str();
    r.str();   // login name: the server asks for no login of its own
    r.u32();   // password hash: likewise
    r.expectEnd();
    if (version != proto::ProtocolVersion) {
        replyError(id, DbError(DbError::Kind::Connection,
                               QStringLiteral("The server %1 speaks protocol version %2, the program version %3")
                                   .arg(m_shared->serverName)
                                   .arg(proto::ProtocolVersion)
                                   .arg(version)));
        m_close = true;
        m_closeReason = QStringLiteral("protocol version %1 not spoken").arg(version);
        return;
    }
    auto describe = [&](qint64 clientId) {
        beginReply(id, Status::Ok);
        m_writer.u16(proto::ProtocolVersion);
        m_writer.str(m_shared->serverName);
        m_writer.strs(m_shared->aliases);
        m_writer.i64(clientId);
        endReply();
    };
    if (alias.isEmpty()) {
        describe(0);
        m_close = true;
        m_closeReason = QStringLiteral("description sent");
        return;
    }
    if (!m_shared->aliases.contains(alias, Qt::CaseInsensitive)) {
        replyError(id, DbError(DbError::Kind::NotFound,
                               QStringLiteral("The server %1 does not serve the database alias \"%2\"")
                                   .arg(m_shared->serverName, alias),
                               {}, alias));
        m_close = true;
        m_closeReason = QStringLiteral("asked for the unknown alias \"%1\"").arg(alias);
        return;
    }
    m_session = m_shared->engine->createSession();
    m_clientId = m_shared->nextClientId.fetch_add(1);
    describe(m_clientId);
    m_shared->log(QStringLiteral("Client %1 connected from %2").arg(m_clientId).arg(m_peer));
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
    m_session.reset();
    m_poisoned.clear();
    m_lostTransaction = false;
    m_session = m_shared->engine->createSession();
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
    r.expectEnd();
    q.timeoutMs = clampTimeout(q.timeoutMs);
    q.filterTimeoutMs = clampTimeout(q.filterTimeoutMs);
    replyRows(id, session().fetch(q));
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

void ServerConnection::handleUpdate(quint32 id, bool pipelined, Reader &r)
{
    const QString table = r.str();
    const qint64 rid = r.i64();
    const QStringList values = r.strs();
    const int timeout = clampTimeout(r.i32());
    r.expectEnd();
    const db::Row row = session().updateRecord(table, rid, values, timeout);
    beginReply(id, Status::Ok);
    if (!pipelined)
        proto::writeRow(m_writer, row);
    endReply();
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

void ServerConnection::handleBegin(quint32 id, bool, Reader &r)
{
    const int timeout = clampTimeout(r.i32());
    r.expectEnd();
    session().beginTransaction(timeout);
    m_poisoned.clear();
    replyEmpty(id);
}

void ServerConnection::handleCommit(quint32 id, bool, Reader &r)
{
    const int timeout = clampTimeout(r.i32());
    r.expectEnd();
    if (!m_poisoned.isEmpty() && inTransaction())
        throw DbError(DbError::Kind::State,
                      QStringLiteral("The transaction cannot be committed because one of its writes failed: %1")
                          .arg(m_poisoned));
    session().commitTransaction(timeout);
    m_poisoned.clear();
    replyEmpty(id);
}

void ServerConnection::handleRollback(quint32 id, bool, Reader &r)
{
    r.expectEnd();
    session().rollbackTransaction();
    m_poisoned.clear();
    m_lostTransaction = false;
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
    m_writer.i32(m_shared->engine->clientCount());
    endReply();
}

void ServerConnection::handleStartPack(quint32 id, bool, Reader &r)
{
    const QString table = r.str();
    r.expectEnd();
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
    const int task = m_shared->engine->startReindexTable(table, index);
    beginReply(id, Status::Ok);
    m_writer.i32(task);
    endReply();
}

void ServerConnection::handleTaskStatus(quint32 id, bool, Reader &r)
{
    const qint32 task = r.i32();
    r.expectEnd();
    const db::TaskStatus status = m_shared->engine->taskStatus(task);
    beginReply(id, Status::Ok);
    proto::writeTaskStatus(m_writer, status);
    endReply();
}

// ---- Replies -------------------------------------------------------------------------------

bool ServerConnection::inTransaction() const
{
    return m_session && (m_session->inTransaction() || m_lostTransaction);
}

quint8 ServerConnection::replyFlags() const
{
    return inTransaction() ? proto::FlagInTransaction : 0;
}

void ServerConnection::beginReply(quint32 id, Status status)
{
    m_writer.beginFrame(id, quint8(status), replyFlags());
}

void ServerConnection::endReply()
{
    m_writer.endFrame();
}

void ServerConnection::replyEmpty(quint32 id)
{
    beginReply(id, Status::Ok);
    endReply();
}

void ServerConnection::replyError(quint32 id, const DbError &error)
{
    beginReply(id, Status::Error);
    proto::writeError(m_writer, error);
    endReply();
}

void ServerConnection::replyRows(quint32 id, const QList<db::Row> &rows)
{
    // Frames of about ReplyChunkSize each: Partial ones, then the last one Ok.
    qsizetype i = 0;
    do {
        const qsizetype frameStart = m_out.size();
        beginReply(id, Status::Ok);
        const qsizetype countAt = m_out.size();
        m_writer.u32(0);
        quint32 n = 0;
        while (i < rows.size() && (n == 0 || m_out.size() - frameStart < proto::ReplyChunkSize)) {
            proto::writeRow(m_writer, rows.at(i));
            ++i;
            ++n;
        }
        const quint32 be = qToBigEndian(n);
        memcpy(m_out.data() + countAt, &be, sizeof be);
        if (i < rows.size())
            m_out[frameStart + proto::FrameHeaderSize + 4] = char(Status::Partial);
        endReply();
    } while (i < rows.size());
}

} // namespace qvn::server
