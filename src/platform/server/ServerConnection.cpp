#include "platform/server/ServerConnection.h"

#include "platform/db/Collation.h"
#include "platform/db/TransactionWaits.h"
#include "platform/proto/Protocol.h"
#include "platform/proto/SocketIo.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLocalSocket>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QVarLengthArray>

#include <algorithm>
#include <cstring>

#ifdef __GLIBC__
#include <malloc.h>
#endif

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

void ServerShared::logRefusal(const QString &peer, const QString &line)
{
    constexpr qint64 kMinuteMs = 60000;
    // Enough peers to remember for any network the server serves; beyond it lines of new peers
    // are left out until a minute has passed for the ones remembered.
    constexpr qsizetype kPeersRemembered = 4096;
    {
        QMutexLocker lock(&logMutex);
        if (!m_clock.isValid())
            m_clock.start();
        const qint64 now = m_clock.elapsed();
        const auto last = m_refusalsLogged.constFind(peer);
        if (last != m_refusalsLogged.constEnd() && now - *last < kMinuteMs)
            return;
        if (m_refusalsLogged.size() >= kPeersRemembered)
            m_refusalsLogged.removeIf([now](const auto &it) { return now - it.value() >= kMinuteMs; });
        if (m_refusalsLogged.size() >= kPeersRemembered)
            return;
        m_refusalsLogged.insert(peer, now);
    }
    log(line);
}

void ServerShared::logSession(const QString &user, const QString &line)
{
    constexpr qint64 kMinuteMs = 60000;
    constexpr qsizetype kUsersRemembered = 4096;
    QString leftOut;
    {
        QMutexLocker lock(&logMutex);
        if (!m_clock.isValid())
            m_clock.start();
        const qint64 now = m_clock.elapsed();
        if (m_sessionLines.size() >= kUsersRemembered && !m_sessionLines.contains(user.toLower()))
            m_sessionLines.removeIf([now](const auto &it) { return now - it.value().minuteBegan >= kMinuteMs; });
        SessionLines &lines = m_sessionLines[user.toLower()];
        if (now - lines.minuteBegan >= kMinuteMs) {
            if (lines.left > 0)
                leftOut =
                    QStringLiteral("%1 more lines about the logins of %2 were left out").arg(lines.left).arg(user);
            lines = SessionLines{now, 0, 0};
        }
        if (lines.written >= SessionLinesPerMinute) {
            ++lines.left;
            return;
        }
        ++lines.written;
    }
    if (!leftOut.isEmpty())
        log(leftOut);
    log(line);
}

void ArrivingRequests::setLimit(qint64 bytes)
{
    QMutexLocker lock(&m_mutex);
    m_limit = qMax<qint64>(1, bytes);
}

QHash<const void *, ArrivingRequests::Held>::iterator ArrivingRequests::entry(const void *connection)
{
    if (!m_clock.isValid())
        m_clock.start();
    auto it = m_held.find(connection);
    if (it == m_held.end())
        it = m_held.insert(connection, Held{0, m_clock.elapsed(), false});
    return it;
}

bool ArrivingRequests::hold(const void *connection, qint64 bytes, bool arrived)
{
    QMutexLocker lock(&m_mutex);
    if (bytes <= 0 && !m_held.contains(connection))
        return false;
    auto it = entry(connection);
    const qint64 before = it->bytes;
    m_total += bytes - before;
    it->bytes = bytes;
    if (arrived)
        it->cameOn = m_clock.elapsed();
    const bool cut = it->cut;
    if (bytes <= 0 && !cut)
        m_held.erase(it);
    if (bytes < before)
        m_roomFreed.wakeAll();
    if (bytes <= 0 || cut)
        return cut;
    if (m_total > m_limit)
        cutTheSlowest();
    return m_held.value(connection).cut;
}

ArrivingRequests::Room ArrivingRequests::ask(const void *connection, qint64 bytes)
{
    QMutexLocker lock(&m_mutex);
    auto it = entry(connection);
    if (it->cut)
        return Room::Cut;
    if (bytes <= it->bytes)
        return Room::Granted;
    cutTheSlowest(connection, bytes);
    it = m_held.find(connection);
    if (it->cut)
        return Room::Cut;
    // Those cut still hold what they read until they end.
    if (m_total + bytes - it->bytes > m_limit) {
        if (it->bytes <= 0)
            m_held.erase(it);
        return Room::Wait;
    }
    m_total += bytes - it->bytes;
    it->bytes = bytes;
    return Room::Granted;
}

void ArrivingRequests::waitForRoom(int ms)
{
    QMutexLocker lock(&m_mutex);
    m_roomFreed.wait(&m_mutex, QDeadlineTimer(ms));
}

bool ArrivingRequests::isCut(const void *connection) const
{
    QMutexLocker lock(&m_mutex);
    return m_held.value(connection).cut;
}

void ArrivingRequests::cutTheSlowest(const void *asking, qint64 asked)
{
    qint64 staying = 0;
    QList<QHash<const void *, Held>::iterator> candidates;
    for (auto it = m_held.begin(); it != m_held.end(); ++it) {
        if (it->cut)
            continue;
        staying += it.key() == asking ? asked : it->bytes;
        candidates.append(it);
    }
    if (staying <= m_limit)
        return;
    std::sort(candidates.begin(), candidates.end(), [](const auto &a, const auto &b) {
        return a->cameOn != b->cameOn ? a->cameOn < b->cameOn : a->bytes > b->bytes;
    });
    for (auto it : candidates) {
        if (staying <= m_limit)
            break;
        it->cut = true;
        staying -= it.key() == asking ? asked : it->bytes;
    }
}

void ArrivingRequests::release(const void *connection)
{
    {
        QMutexLocker lock(&m_mutex);
        const auto it = m_held.constFind(connection);
        if (it == m_held.constEnd())
            return;
        m_total -= it->bytes;
        m_held.erase(it);
    }
    m_roomFreed.wakeAll();
}

qsizetype ArrivingBytes::readSize(const QByteArray &into)
{
    return qBound(ReadMin, into.capacity() - into.size(), ReadMax);
}

qint64 ArrivingBytes::settle(quint32 maxFrame)
{
    const qint64 before = held();
    if (frames.isEmpty()) {
        frames = QByteArray();
    } else {
        // Room for the whole frame coming fills as it comes, without growing by halves on the way.
        qsizetype need = frames.size();
        if (frames.size() >= proto::FrameHeaderSize) {
            const quint32 announced = proto::announcedLength(frames, 0);
            if (announced <= maxFrame)
                need = qMax(need, proto::FrameHeaderSize + qsizetype(announced));
        }
        if (frames.capacity() < need || frames.capacity() > 2 * need + ReadMin) {
            QByteArray room;
            room.reserve(need);
            room.append(frames);
            frames = std::move(room);
        }
    }
    if (sealed.isEmpty())
        sealed = QByteArray();
    else if (sealed.capacity() > 2 * sealed.size() + ReadMin)
        sealed.squeeze();
    return before - held();
}

qint64 ArrivingBytes::clear()
{
    const qint64 before = held();
    frames = QByteArray();
    sealed = QByteArray();
    return before;
}

namespace {

// What requests gave back goes back to the system when it was much: buffers of a megabyte and more are the
// system's own already (see qvnserver's start), but the allocator keeps the smaller ones, and the pages between,
// for the thread that freed them, which many connections' half-sent requests, cut, would leave the server holding.
void returnToSystem(qint64 freed)
{
    constexpr qint64 kWorthReturning = 1024 * 1024;
#ifdef __GLIBC__
    if (freed >= kWorthReturning)
        malloc_trim(0);
#else
    Q_UNUSED(freed);
#endif
}

// A row as proto::writeRow writes it (or writeFieldsRow, for the fields named), made in one piece: its size worked
// out first and every part copied into place, where the writer would grow the reply for each length and each value
// (two appends per field, most of a fetch's work on the server).
void appendRow(QByteArray &out, qint64 id, const QByteArrayView *values, qsizetype count)
{
    qsizetype bytes = qsizetype(sizeof(qint64) + sizeof(quint32));
    for (qsizetype i = 0; i < count; ++i)
        bytes += proto::varintSize(quint32(values[i].size())) + values[i].size();
    const qsizetype at = out.size();
    out.resize(at + bytes);
    char *p = out.data() + at;
    const auto put = [&p](auto v) {
        v = qToBigEndian(v);
        memcpy(p, &v, sizeof v);
        p += sizeof v;
    };
    put(qint64(id));
    put(quint32(count));
    for (qsizetype i = 0; i < count; ++i) {
        const QByteArrayView value = values[i];
        p = proto::putVarint(p, quint32(value.size()));
        if (!value.isEmpty())
            memcpy(p, value.data(), size_t(value.size()));
        p += value.size();
    }
}

void appendRow(QByteArray &out, const db::Row &row, const QList<int> &fields)
{
    const qsizetype count = fields.isEmpty() ? row.size() : fields.size();
    QVarLengthArray<QByteArrayView, 64> values(count);
    for (qsizetype i = 0; i < count; ++i)
        values[i] = row.utf8(fields.isEmpty() ? i : fields[i]);
    appendRow(out, row.id, values.constData(), count);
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

// The socket of the connection, TCP or local, behind one face. Its descriptor is asked for at
// each use: the toolkit closes the socket on a failure it meets while waiting (a reset), and the
// number may then belong to the next connection the server takes.
struct ServerConnection::Link {
    QIODevice *dev = nullptr;
    std::function<qintptr()> descriptor;
    std::function<bool()> connected;
    std::function<void()> flush;
    std::function<void()> abort;
};

ServerConnection::ServerConnection(std::shared_ptr<ServerShared> shared, Kind kind, qintptr descriptor, QString peer,
                                   QObject *parent)
    : QThread(parent), m_shared(std::move(shared)), m_kind(kind), m_descriptor(descriptor), m_peer(std::move(peer))
{
    m_since.start();
}

ServerConnection::~ServerConnection()
{
    requestStop();
    wait();
}

void ServerConnection::tellEnded()
{
    if (m_endTold)
        return;
    m_endTold = true;
    emit ended(m_cameThrough.load());
}

void ServerConnection::run()
{
    // However it ends, the server hears of it at once: until then the connection counts in the places of its
    // address and its login.
    const auto told = qScopeGuard([this] { tellEnded(); });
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
        // The connection reads the socket itself, within the room granted (see serve); should the toolkit ever read
        // ahead, it stops at a little.
        tcp->setReadBufferSize(ArrivingBytes::ReadMin);
        QTcpSocket *s = tcp.get();
        link.dev = s;
        link.descriptor = [s] { return qintptr(s->socketDescriptor()); };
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
        local->setReadBufferSize(ArrivingBytes::ReadMin);
        QLocalSocket *s = local.get();
        link.dev = s;
        link.descriptor = [s] { return qintptr(s->socketDescriptor()); };
        link.connected = [s] { return s->state() == QLocalSocket::ConnectedState; };
        link.flush = [s] { s->flush(); };
        link.abort = [s] { s->abort(); };
    }

    serve(link);
    m_shared->arriving.release(this);
    returnToSystem(m_arriving.clear());
    if (!m_token.isEmpty())
        m_shared->tokens.release(m_token);
    const bool hadSession = bool(m_session);
    const bool inTransaction = hadSession && this->inTransaction();
    // Ends the transaction (rolled back) and releases every record lock of the client.
    m_session.reset();
    m_engineSession = nullptr;
    tellEnded();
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
        m_shared->logSession(m_user.login, line);
    }
}

// Serves requests until the connection ends; m_closeReason says why it ended.
void ServerConnection::serve(Link &link)
{
    QByteArray &in = m_arriving.frames;
    qsizetype pos = 0;
    QElapsedTimer heard;
    heard.start();
    bool pinged = false;
    // Greeting and login must be done in this time, however the bytes come (a peer that trickles
    // them holds a connection no longer than one that sends nothing).
    const QDeadlineTimer loginDeadline(m_shared->loginTimeoutMs);

    m_link = &link;
    // The time the frame that is coming in began: once logged in, a frame must be whole within
    // FrameTimeoutMs, so a peer cannot hold a connection by trickling a request byte by byte.
    QElapsedTimer frameBegan;
    bool arrived = false; // bytes came since the last look at what is held

    for (;;) {
        // Answer every whole request in the buffer, then send the replies together.
        for (;;) {
            quint32 size = 0;
            try {
                size = proto::completeFrame(in, pos, m_session ? proto::MaxRequestFrameSize : proto::MaxLoginFrameSize);
            } catch (const ProtocolError &e) {
                refuseMalformed(0, e.what());
                break;
            }
            if (size == 0)
                break;
            const bool wasSecure = m_secure.isActive();
            try {
                handleFrame(in.constData() + pos + proto::FrameHeaderSize, size);
            } catch (const LinkLost &) {
                return;
            }
            pos += proto::FrameHeaderSize + size;
            // A transaction that request ended: its reply leaves before the sessions waiting for its
            // tables are let on (see SessionBackend::setHandOnAfterReply).
            if (m_session && m_session->holdsTurnsToHandOn() && !sendOut())
                return;
            if (m_close)
                break;
            if (!wasSecure && m_secure.isActive()) {
                // Whatever came behind the greeting is the encrypted stream already.
                m_arriving.sealed.append(QByteArrayView(in).sliced(pos));
                in.clear();
                pos = 0;
                try {
                    openArrived();
                } catch (const ProtocolError &e) {
                    refuseMalformed(0, e.what());
                    break;
                }
            }
            if (m_out.size() > proto::ReplyChunkSize && !sendOut())
                return;
        }
        const bool consumed = pos > 0;
        if (pos > 0) {
            in.remove(0, pos);
            pos = 0;
        }
        settleArriving();
        if (m_shared->arriving.hold(this, m_arriving.held(), std::exchange(arrived, false)))
            return cutForMemory();
        if (!sendOut())
            return;
        if (m_close)
            return;
        if (in.isEmpty() && m_arriving.sealed.isEmpty()) {
            frameBegan.invalidate();
        } else if (consumed || !frameBegan.isValid()) {
            frameBegan.start();
        } else if (m_session && frameBegan.elapsed() > FrameTimeoutMs) {
            m_closeReason = QStringLiteral("a request trickled in for %1 s").arg(frameBegan.elapsed() / 1000);
            m_shared->logRefusal(m_peer, QStringLiteral("Closed the connection of client %1 (%2): %3")
                                             .arg(m_clientId)
                                             .arg(m_peer, m_closeReason));
            return;
        }
        if (m_stop.load()) {
            if (m_place.load() == Place::GivenUp) {
                m_closeReason = QStringLiteral("not logged in after %1 s, its place given to another connection")
                                    .arg(double(ageMs() / 100) / 10);
                m_shared->logRefusal(m_peer,
                                     QStringLiteral("Closed a connection from %1: %2").arg(m_peer, m_closeReason));
            } else {
                m_closeReason = QStringLiteral("the server is stopping");
            }
            return;
        }
        rollBackIfIdle();
        if (!m_session && loginDeadline.hasExpired()) {
            m_closeReason = QStringLiteral("no login within %1 s").arg(m_shared->loginTimeoutMs / 1000.0);
            m_shared->logRefusal(m_peer, QStringLiteral("Closed a connection from %1: %2").arg(m_peer, m_closeReason));
            return;
        }

        // Bytes are read from the socket, into the frames until the greeting is answered and into the sealed bytes
        // after it, once the room they may take is granted: a read's worth where they land, and as much again where
        // the sealed bytes are opened into frames.
        QByteArray &into = m_secure.isActive() ? m_arriving.sealed : in;
        proto::SocketRead got = proto::waitForBytes(link.descriptor(), m_shared->pollIntervalMs);
        if (got == proto::SocketRead::Bytes) {
            const qsizetype read = ArrivingBytes::readSize(into);
            const qsizetype lands = qMax<qsizetype>(0, into.size() + read - into.capacity());
            switch (m_shared->arriving.ask(this, m_arriving.held() + lands + (m_secure.isActive() ? read : 0))) {
            case ArrivingRequests::Room::Cut: return cutForMemory();
            case ArrivingRequests::Room::Wait: m_shared->arriving.waitForRoom(m_shared->pollIntervalMs); continue;
            case ArrivingRequests::Room::Granted: break;
            }
            // The room granted, exactly: a buffer grown by the read itself would take half as much again.
            if (lands > 0)
                into.reserve(into.size() + read);
            got = proto::readFromSocket(link.descriptor(), 0, into, read);
        }
        if (got == proto::SocketRead::Closed) {
            m_closeReason = QStringLiteral("connection closed");
            return;
        }
        if (got == proto::SocketRead::Nothing) {
            if (!link.connected()) {
                m_closeReason = QStringLiteral("connection closed");
                return;
            }
            const qint64 silent = heard.elapsed();
            if (!m_session)
                continue; // the login time applies, not the ping rule
            if (!pinged && silent >= m_shared->pingIntervalMs) {
                beginReply(0, Status::Ping);
                endReply();
                pinged = true;
                heard.restart();
            } else if (pinged && silent >= m_shared->pingTimeoutMs) {
                m_closeReason = QStringLiteral("no answer to a ping for %1 s").arg(silent / 1000);
                m_shared->log(
                    QStringLiteral("Client %1 (%2) stopped answering; ending its session").arg(m_clientId).arg(m_peer));
                return;
            }
            continue;
        }
        try {
            openArrived();
        } catch (const ProtocolError &e) {
            refuseMalformed(0, e.what());
            sendOut();
            return;
        }
        arrived = true;
        heard.restart();
        pinged = false;
    }
}

void ServerConnection::cutForMemory()
{
    m_closeReason = QStringLiteral("its request came on slowest while requests still arriving held more than %1 MiB "
                                   "in all")
                        .arg(m_shared->arriving.limit() / (1024 * 1024));
    m_shared->logRefusal(
        m_peer,
        QStringLiteral("Closed the connection of client %1 (%2): %3").arg(m_clientId).arg(m_peer, m_closeReason));
}

void ServerConnection::rollBackIfIdle()
{
    if (!m_session || !m_session->inTransaction() || !m_lastActivity.isValid() ||
        m_lastActivity.elapsed() < m_shared->idleTransactionMs || !m_engineSession ||
        !db::othersWaitForTables(*m_engineSession))
        return;
    m_session->rollbackTransaction();
    handOnTables();
    m_lostTransaction = true;
    m_idleRolledBack = true;
    m_idleNoticeDue = true;
    m_shared->logSession(m_user.login,
                         QStringLiteral("Client %1 (%2): its transaction held tables others waited for "
                                        "and nothing was done in it for %3 s; the transaction was rolled back")
                             .arg(m_clientId)
                             .arg(m_peer)
                             .arg(m_lastActivity.elapsed() / 1000));
}

QString ServerConnection::idleRollbackText() const
{
    return QStringLiteral("The server rolled back this workstation's transaction: it held tables other workstations "
                          "were waiting for, and this workstation did nothing in it for %1 s. Nothing it wrote was "
                          "stored.")
        .arg(qMax(1, m_shared->idleTransactionMs / 1000));
}

void ServerConnection::openArrived()
{
    if (m_secure.isActive())
        m_secure.open(m_arriving.sealed, m_arriving.frames,
                      m_session ? proto::MaxRecordPlainSize : proto::MaxLoginRecordPlainSize);
}

void ServerConnection::settleArriving()
{
    returnToSystem(m_arriving.settle(m_session ? proto::MaxRequestFrameSize : proto::MaxLoginFrameSize));
}

void ServerConnection::refuseMalformed(quint32 id, const char *what)
{
    m_shared->logRefusal(
        m_peer,
        QStringLiteral("Refused a request from %1: %2; connection closed").arg(m_peer, QString::fromUtf8(what)));
    replyError(id, DbError(DbError::Kind::Connection,
                           QStringLiteral("The server refused a request: %1. The connection is closed.")
                               .arg(QString::fromUtf8(what))));
    m_close = true;
    m_closeReason = QStringLiteral("malformed request");
}

void ServerConnection::handOnTables()
{
    if (m_session && m_session->holdsTurnsToHandOn())
        m_session->handOnTables();
}

bool ServerConnection::sendOut()
{
    Link &link = *m_link;
    if (m_out.isEmpty() && m_clearOut.isEmpty()) {
        handOnTables();
        return true;
    }
    QByteArray wire = std::exchange(m_clearOut, QByteArray());
    if (!m_out.isEmpty()) {
        if (m_secure.isActive())
            m_secure.seal(m_out, wire);
        else
            wire.append(m_out);
    }
    const bool allSent = proto::writeToSocket(*link.dev, link.descriptor(), wire);
    m_out.clear();
    // The reply is on its way: a client slow to take the rest of it holds no other session up.
    handOnTables();
    if (allSent)
        return true;
    // The rest leaves as the socket takes it. Waiting for that on the socket itself, not through the toolkit, which
    // would read what comes meanwhile into a buffer of its own, beyond the room granted to requests arriving.
    QElapsedTimer idle;
    idle.start();
    for (;;) {
        const qint64 unsent = link.dev->bytesToWrite();
        link.flush();
        // A socket closed on a failure drops what it held: an empty buffer then does not mean the reply left.
        if (!link.connected()) {
            m_closeReason = QStringLiteral("the connection broke while a reply was sent");
            return false;
        }
        if (link.dev->bytesToWrite() == 0)
            return true;
        if (link.dev->bytesToWrite() < unsent) {
            idle.restart();
        } else if (m_shared->arriving.isCut(this)) {
            cutForMemory();
            return false;
        } else if (idle.elapsed() > ReplyWriteTimeoutMs || m_stop.load()) {
            m_closeReason = QStringLiteral("the client took no reply for %1 s").arg(idle.elapsed() / 1000);
            return false;
        }
        proto::waitWritable(link.descriptor(), m_shared->pollIntervalMs);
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
        if (!m_session && op != Op::Hello && !(op == Op::Login && m_greeted))
            throw ProtocolError(m_greeted ? "a request came before the login" : "a request came before the greeting");
        dispatch(op, h.id, pipelined, r);
    } catch (const ProtocolError &e) {
        refuseMalformed(h.id, e.what());
    } catch (const DbError &e) {
        poison(e.message());
        replyError(h.id, e);
    } catch (const std::exception &e) {
        const DbError error(
            DbError::Kind::Internal,
            QStringLiteral("The server could not carry out a request: %1").arg(QString::fromUtf8(e.what())));
        poison(error.message());
        replyError(h.id, error);
    }
}

db::SessionBackend &ServerConnection::session()
{
    return *m_session;
}

db::SessionMaker ServerConnection::rightsSessions() const
{
    return [shared = m_shared] { return shared->engine->createSession(); };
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
    if (m_shared->dataFolder.isEmpty() || !error.message().contains(m_shared->dataFolder)) {
        proto::writeError(m_writer, error);
    } else {
        // Error texts name tables, not the server's folders (an engine's message may still).
        QString message = error.message();
        message.replace(m_shared->dataFolder, QStringLiteral("the data folder"));
        proto::writeError(m_writer, DbError(error.kind(), message, error.table(), error.name()));
    }
    endReply();
}

void ServerConnection::replyFetch(quint32 id, db::FetchRequest q)
{
    int left = qBound(1, q.limit, db::MaxFetchRows);
    const QList<int> named = q.fields;
    if (left <= SmallFetchRows)
        return replyEach(id, q);
    // Rows leave in batches of at most FetchBatchBytes, each handed to the link before the next
    // is read: a fetch of any size holds the server to one batch, and a client that does not read
    // its reply makes the server wait (up to ReplyWriteTimeoutMs), not gather.
    const db::TableDef def = session().openTable(q.table, q.timeoutMs);
    qsizetype rowBytes = 16;
    for (const db::FieldDef &f : def.fields)
        rowBytes += 4 + 3 * qsizetype(f.width); // a UTF-8 character of the BMP takes at most 3 bytes
    const int batch = int(qBound(qsizetype(1), FetchBatchBytes / rowBytes, qsizetype(db::MaxFetchRows)));
    const bool forward = q.mode != db::FetchMode::Last && q.mode != db::FetchMode::Before;
    // Paging on needs the key of the last row of each batch, named or not.
    if (!q.fields.isEmpty())
        for (int f : db::keyFieldPositions(def, q.index))
            if (!q.fields.contains(f))
                q.fields.append(f);
    for (;;) {
        q.limit = qMin(batch, left);
        const QList<db::Row> rows = session().fetch(q);
        left -= int(rows.size());
        const bool last = rows.size() < q.limit || left == 0;
        replyRows(id, rows, last, named);
        if (last)
            return;
        if (!sendOut())
            throw LinkLost();
        // On from the last row, as a cursor pages.
        q.mode = forward ? db::FetchMode::After : db::FetchMode::Before;
        q.key = db::recordKey(def, q.index, rows.last());
        q.id = rows.last().id;
    }
}

void ServerConnection::replyEach(quint32 id, const db::FetchRequest &q)
{
    // The rows go from the engine's statement straight into the reply, in frames cut as replyRows cuts them.
    struct Frames final : db::SessionBackend::RowSink {
        ServerConnection &c;
        quint32 id;
        qsizetype frameStart = 0;
        qsizetype countAt = 0;
        quint32 n = 0;

        Frames(ServerConnection &c, quint32 id) : c(c), id(id) {}
        void begin()
        {
            frameStart = c.m_out.size();
            c.beginReply(id, Status::Ok);
            countAt = c.m_out.size();
            c.m_writer.u32(0);
            n = 0;
        }
        void end(bool last)
        {
            const quint32 be = qToBigEndian(n);
            memcpy(c.m_out.data() + countAt, &be, sizeof be);
            if (!last)
                c.m_out[frameStart + proto::FrameHeaderSize + 4] = char(Status::Partial);
            c.endReply();
        }
        void row(qint64 rowId, const QByteArrayView *values, qsizetype count) override
        {
            if (n > 0 && c.m_out.size() - frameStart >= proto::ReplyChunkSize) {
                end(false);
                begin();
            }
            appendRow(c.m_out, rowId, values, count);
            ++n;
        }
    };
    // A fetch that fails leaves no part of its reply behind: the error is the reply.
    const qsizetype replyStart = m_out.size();
    Frames frames(*this, id);
    frames.begin();
    try {
        session().fetchEach(q, frames);
    } catch (...) {
        m_out.truncate(replyStart);
        throw;
    }
    frames.end(true);
}

void ServerConnection::replyRows(quint32 id, const QList<db::Row> &rows, bool last, const QList<int> &fields)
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
            appendRow(m_out, rows.at(i), fields);
            ++i;
            ++n;
        }
        const quint32 be = qToBigEndian(n);
        memcpy(m_out.data() + countAt, &be, sizeof be);
        if (i < rows.size() || !last)
            m_out[frameStart + proto::FrameHeaderSize + 4] = char(Status::Partial);
        endReply();
    } while (i < rows.size());
}

} // namespace qvn::server
