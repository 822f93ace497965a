/*
 * Client side of one connection to a database server: it opens a TCP or local socket, exchanges
 * the greeting (which may switch both directions onto the encrypted stream), logs in against
 * pinned keys, and frames requests and replies. Each request is queued in m_unsent and recorded in
 * m_pending in send order, and handleFrame matches replies strictly against the front of that
 * queue. call, takeAhead and waitPipelined block in readFrame until their reply has come; pump and
 * the socket signals only handle frames already received. m_busy keeps the signal handlers and the
 * queued send from stepping into a blocking method. Every failure goes through fail or breakOff,
 * which mark the channel broken so any later request throws.
 */
#include "platform/remote/Channel.h"

#include "platform/net/InterfaceList.h"
#include "platform/proto/Keys.h"
#include "platform/proto/SingleUserSocket.h"
#include "platform/proto/SocketIo.h"
#include "platform/remote/ServerKeyPins.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QTcpSocket>

#include <algorithm>
#include <atomic>

namespace qvn::remote {

using db::DbError;
using proto::Op;
using proto::ProtocolError;
using proto::Reader;
using proto::Status;
using proto::Writer;

namespace {

// Beyond this many unanswered pipelined requests the sender waits for their replies first.
constexpr int MaxPipelined = 2000;

// The native descriptor of a TCP or local socket, used by proto::writeToSocket and
// proto::readFromSocket; any other device gives -1.
qintptr descriptorOf(QIODevice *device)
{
    if (const auto *tcp = qobject_cast<QAbstractSocket *>(device))
        return tcp->socketDescriptor();
    if (const auto *local = qobject_cast<QLocalSocket *>(device))
        return local->socketDescriptor();
    return -1;
}
// Pipelined requests wait to leave together until they make up this much. A posting's writes still leave in one
// send; a long run of them (a pass writing hundreds of rows in one transaction) goes out in parts, so the server
// works through the first while the workstation makes the rest.
constexpr qsizetype MaxUnsentRequests = 16 * 1024;
// Beyond this much unsent data the sender waits for the link to take it.
constexpr qint64 MaxUnsentBytes = 1024 * 1024;

// Process-wide and atomic; replyWait reads it each time, so a new value applies to every wait that
// starts afterwards.
std::atomic<int> g_replyGraceMs{5000};

// A negative time-out counts as 0. With the default grace, 30000 gives 35000 ms and -1 gives 5000
// ms.
int replyWait(int timeoutMs)
{
    return qMax(timeoutMs, 0) + g_replyGraceMs.load();
}

} // namespace

int replyGraceMs()
{
    return g_replyGraceMs.load();
}

void setReplyGraceMs(int ms)
{
    // A negative grace is stored as 0, so replyWait never waits less than the request's own
    // time-out.
    g_replyGraceMs.store(qMax(ms, 0));
}

// ---- Endpoint ------------------------------------------------------------------------------

std::optional<Endpoint> Endpoint::fromServerEntry(const QString &entry)
{
    QString name, host;
    quint16 port = net::DefaultServerPort;
    if (!net::parseServerEntry(entry.trimmed(), &name, &host, &port))
        return std::nullopt;
    // Trimmed again after parsing: a host of only spaces yields std::nullopt even when the parser
    // accepted the entry.
    host = host.trimmed();
    if (host.isEmpty())
        return std::nullopt;
    Endpoint e;
    e.kind = Kind::Tcp;
    e.name = name.trimmed();
    e.host = host;
    e.port = port;
    return e;
}

Endpoint Endpoint::local(const QString &name)
{
    Endpoint e;
    e.kind = Kind::Local;
    // An empty name falls back to the single-user socket name.
    e.localName = name.isEmpty() ? proto::singleUserSocketName() : name;
    return e;
}

QString Endpoint::text() const
{
    if (kind == Kind::Local)
        return QStringLiteral("the single-user server %1").arg(localName);
    return host + u':' + QString::number(port);
}

QString Endpoint::pinAddress() const
{
    if (kind == Kind::Local)
        return QStringLiteral("local:") + localName;
    // The host is lower-cased so a pin matches however the host name was typed; text() keeps the
    // case for messages.
    return host.toLower() + u':' + QString::number(port);
}

// ---- Opening -------------------------------------------------------------------------------

Channel::Channel(const Endpoint &endpoint) : m_endpoint(endpoint), m_ownKeys(proto::KeyPair::generate()) {}

// Closing here aborts the sockets and drops their signal connections before the members holding
// them are destroyed.
Channel::~Channel()
{
    close();
}

std::unique_ptr<Channel> Channel::open(const Endpoint &endpoint, const QString &alias, int timeoutMs)
{
    // The constructor is private, hence new. Both steps throw DbError, and the unique_ptr then
    // deletes the half-opened channel.
    std::unique_ptr<Channel> c(new Channel(endpoint));
    c->connectTo(timeoutMs);
    c->greet(alias, timeoutMs);
    return c;
}

ServerInfo Channel::describe(const Endpoint &endpoint, int timeoutMs)
{
    // The empty alias makes greet return before keying the stream. Only the greeting's name,
    // aliases and key are returned; clientId stays 0.
    std::unique_ptr<Channel> c(new Channel(endpoint));
    c->connectTo(timeoutMs);
    c->greet(QString(), timeoutMs);
    c->close();
    return c->m_server;
}

void Channel::connectTo(int timeoutMs)
{
    // A wait of 0 or less becomes 1 ms, because waitForConnected(-1) would wait without end.
    const int wait = qMax(timeoutMs, 1);
    if (m_endpoint.kind == Endpoint::Kind::Tcp) {
        m_tcp = std::make_unique<QTcpSocket>();
        QHostAddress target;
        // True only for a literal IP address. A host name is never treated as loopback here, so it
        // is bound to the chosen interface.
        const bool literal = target.setAddress(m_endpoint.host);
        // The interface the connection manager chose carries connections to other machines;
        // a server on this machine is reached over loopback as it is.
        const net::ChosenInterface chosen = net::chosenInterface();
        if (!chosen.address.isNull() && !(literal && target.isLoopback()))
            m_tcp->bind(chosen.address);
        m_tcp->connectToHost(m_endpoint.host, m_endpoint.port);
        if (!m_tcp->waitForConnected(wait)) {
            // A time-out is reported with the wait actually used; other failures use Qt's error
            // text.
            const QString why = m_tcp->error() == QAbstractSocket::SocketTimeoutError
                                    ? QStringLiteral("no answer within %1 ms").arg(wait)
                                    : m_tcp->errorString();
            m_broken = true;
            m_brokenReason = why;
            throw DbError(
                DbError::Kind::Connection,
                QStringLiteral("The database server at %1 cannot be reached: %2").arg(m_endpoint.text(), why));
        }
        // LowDelay turns off Nagle's delay, so small request frames leave at once. KeepAlive lets
        // the system notice a dead peer.
        m_tcp->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_tcp->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
        // m_dev is set only once connected; close() tests it before touching the sockets.
        m_dev = m_tcp.get();
        connect(m_tcp.get(), &QTcpSocket::readyRead, this, &Channel::onReadyRead);
        connect(m_tcp.get(), &QTcpSocket::disconnected, this, &Channel::onDisconnected);
    } else {
        m_local = std::make_unique<QLocalSocket>();
        m_local->connectToServer(m_endpoint.localName);
        if (!m_local->waitForConnected(wait)) {
            const QString why = m_local->errorString();
            m_broken = true;
            m_brokenReason = why;
            throw DbError(
                DbError::Kind::Connection,
                QStringLiteral("The database server at %1 cannot be reached: %2").arg(m_endpoint.text(), why));
        }
        m_dev = m_local.get();
        connect(m_local.get(), &QLocalSocket::readyRead, this, &Channel::onReadyRead);
        connect(m_local.get(), &QLocalSocket::disconnected, this, &Channel::onDisconnected);
    }
}

void Channel::greet(const QString &alias, int timeoutMs)
{
    // Only the alias and this connection's public key are known before the reply; the reader fills
    // the other fields.
    proto::Handshake handshake{alias, m_ownKeys.publicKey, {}, {}, {}, {}};
    call(
        Op::Hello,
        [&](Writer &w) {
            w.u32(proto::HelloMagic);
            w.u16(proto::ProtocolVersion);
            w.str(handshake.alias);
            w.bytes(handshake.clientKey);
        },
        timeoutMs,
        [&](Reader &r) {
            // The reply must come in this order: version, name, aliases, server key, one-time key.
            // expectEnd rejects anything after them.
            const quint16 version = r.u16();
            if (version != proto::ProtocolVersion)
                throw ProtocolError("the server answered in another protocol version");
            handshake.serverName = r.str();
            handshake.aliases = r.strs();
            handshake.serverKey = r.bytes().toByteArray();
            handshake.serverOneTimeKey = r.bytes().toByteArray();
            r.expectEnd();
            // Both keys must be exactly PublicKeySize bytes; an empty or short key counts as a
            // broken greeting.
            if (handshake.serverKey.size() != proto::PublicKeySize ||
                handshake.serverOneTimeKey.size() != proto::PublicKeySize)
                throw ProtocolError("the greeting brings no key");
        });
    // Copied only after the reader returned without throwing, so a rejected greeting leaves
    // m_server empty.
    m_server.name = handshake.serverName;
    m_server.aliases = handshake.aliases;
    m_server.publicKey = handshake.serverKey;
    // The name is shown and kept in the pin file: one that could start a line there, or hide what
    // it says, is not taken from anybody.
    if (!net::isServerName(m_server.name) ||
        !std::all_of(m_server.aliases.cbegin(), m_server.aliases.cend(),
                     [](const QString &a) { return net::isServerAlias(a); }))
        fail(DbError::Kind::Denied,
             QStringLiteral("The database server at %1 announced a name that cannot be a server name (1 to %2 "
                            "printable characters, no \"@\"), so nothing was sent to it.")
                 .arg(m_endpoint.text())
                 .arg(net::MaxNameLength));
    // With no alias, or with encryption off, the connection stays plain and the own secret is not
    // wiped.
    if (alias.isEmpty() || !proto::channelEncryption())
        return;
    // From here both directions are the encrypted stream; whatever came behind the greeting's
    // answer is already part of it.
    const bool keyed = m_secure.startAsClient(m_ownKeys, handshake);
    // The secret is wiped whether or not keying succeeded, so a failed key exchange cannot be
    // retried on this channel.
    m_ownKeys.wipeSecret();
    if (!keyed)
        fail(DbError::Kind::Connection,
             QStringLiteral("The database server at %1 answered with a key that cannot be one").arg(m_endpoint.text()));
    // Bytes behind the greeting's reply, from m_inPos on, are already sealed. They move to
    // m_wireIn and are opened into the now empty m_in.
    m_wireIn = m_in.mid(m_inPos);
    m_in.clear();
    m_inPos = 0;
    openIncoming();
}

db::LoginRefusal Channel::logIn(const Login &login, ServerKeyPins &pins, int timeoutMs)
{
    checkOpen();
    // The port of a server on this machine, where the workstation's own server is known by its data folder's key.
    quint16 portHere = 0;
    // Non-zero only when the TCP peer is one of this machine's own addresses; a local socket
    // always gives 0.
    if (m_tcp && net::isOwnAddress(m_tcp->peerAddress(), net::systemInterfaces()))
        portHere = m_tcp->peerPort();
    // The pins are checked before anything is sent. A local endpoint passes no user-chosen name.
    pins.check(m_endpoint.kind == Endpoint::Kind::Tcp ? m_endpoint.name : QString(), m_endpoint.pinAddress(),
               m_server.name, m_server.publicKey, portHere);
    db::LoginRefusal refusal = db::LoginRefusal::None;
    call(
        Op::Login,
        [&](Writer &w) {
            w.u8(login.token ? proto::LoginWithToken : proto::LoginWithPassword);
            w.str(login.login);
            w.bytes(login.secret);
            w.str(login.workstation);
        },
        timeoutMs,
        [&](Reader &r) {
            const quint8 code = r.u8();
            // A code beyond the last known refusal is treated as a broken reply, which ends the
            // connection.
            if (code > quint8(db::LoginRefusal::PasswordNotValid))
                throw ProtocolError("a login refused for a reason of no kind");
            refusal = db::LoginRefusal(code);
            if (refusal == db::LoginRefusal::None) {
                // The client id and token are present only on success; a refusal reply ends right
                // after the code.
                m_server.clientId = r.i64();
                m_token = r.bytes().toByteArray();
            }
            r.expectEnd();
        });
    // After a refusal this channel is closed for good; another login needs a new channel.
    if (refusal != db::LoginRefusal::None)
        close();
    return refusal;
}

void Channel::close()
{
    // disconnect(this) comes first so the disconnected signal cannot reach onDisconnected during
    // teardown. abort follows at once, so queued data is not waited for.
    if (m_dev) {
        if (m_tcp) {
            m_tcp->disconnect(this);
            m_tcp->disconnectFromHost();
            m_tcp->abort();
        }
        if (m_local) {
            m_local->disconnect(this);
            m_local->disconnectFromServer();
            m_local->abort();
        }
    }
    // An earlier reason, such as a break-off, is kept rather than replaced.
    if (!m_broken) {
        m_broken = true;
        m_brokenReason = QStringLiteral("the connection was closed");
    }
    // Pending replies and unsent pipelined frames are forgotten; the transaction state falls back
    // to none.
    m_pending.clear();
    m_unsent.clear();
    m_inTransaction = false;
}

bool Channel::connected() const
{
    if (m_tcp)
        return m_tcp->state() == QAbstractSocket::ConnectedState;
    if (m_local)
        return m_local->state() == QLocalSocket::ConnectedState;
    return false;
}

// ---- Failures ------------------------------------------------------------------------------

void Channel::breakOff(const QString &reason)
{
    // The first reason wins. Unlike close(), the sockets are aborted without a graceful
    // disconnect.
    if (!m_broken) {
        m_broken = true;
        m_brokenReason = reason;
    }
    if (m_tcp) {
        m_tcp->disconnect(this);
        m_tcp->abort();
    }
    if (m_local) {
        m_local->disconnect(this);
        m_local->abort();
    }
    m_pending.clear();
    m_unsent.clear();
    m_inTransaction = false;
}

// Breaks the channel off, then throws with the same message; declared noreturn, so callers need no
// return after it.
void Channel::fail(DbError::Kind kind, const QString &message)
{
    breakOff(message);
    throw DbError(kind, message);
}

void Channel::checkOpen() const
{
    if (m_broken)
        throw DbError(DbError::Kind::Connection,
                      QStringLiteral("The connection to the database server at %1 is lost (%2)")
                          .arg(m_endpoint.text(), m_brokenReason));
}

// ---- Frames --------------------------------------------------------------------------------

quint32 Channel::nextId()
{
    // Ids wrap around and skip 0, the id of server pings and connection-wide errors; after
    // 0xFFFFFFFF comes 1.
    if (++m_lastId == 0)
        m_lastId = 1;
    return m_lastId;
}

// Throws before anything is queued, so an oversized request leaves the channel usable. The id it
// was given is simply skipped.
QByteArray Channel::frame(quint32 id, Op op, quint8 flags, const BodyWriter &body)
{
    QByteArray out;
    Writer w(out);
    w.beginFrame(id, quint8(op), flags);
    if (body)
        body(w);
    // The limit applies to the frame without its header. Both an endFrame failure and the size
    // check surface as BadValue.
    try {
        w.endFrame();
        if (out.size() - proto::FrameHeaderSize > qsizetype(proto::MaxRequestFrameSize))
            throw ProtocolError("a request too large");
    } catch (const ProtocolError &) {
        throw DbError(DbError::Kind::BadValue, QStringLiteral("A request to the database server is larger than %1 "
                                                              "bytes")
                                                   .arg(proto::MaxRequestFrameSize));
    }
    return out;
}

// The whole buffer is written at once. The call then blocks only while more than MaxUnsentBytes
// still waits in the device.
void Channel::send(const QByteArray &bytes, int timeoutMs)
{
    writeOut(bytes);
    // Keep what waits in the client's own buffer small; the server reads while we wait.
    QDeadlineTimer deadline(replyWait(timeoutMs));
    // The deadline restarts whenever some bytes leave within 50 ms, so the time-out measures a
    // stall, not the whole transfer.
    while (m_dev->bytesToWrite() > MaxUnsentBytes) {
        if (!connected())
            fail(DbError::Kind::Connection,
                 QStringLiteral("The connection to the database server at %1 broke").arg(m_endpoint.text()));
        if (deadline.hasExpired())
            fail(DbError::Kind::Timeout, QStringLiteral("The database server at %1 took no request for %2 ms")
                                             .arg(m_endpoint.text())
                                             .arg(replyWait(timeoutMs)));
        // Reading the replies meanwhile keeps the server from stalling on them.
        if (m_dev->waitForBytesWritten(50))
            deadline.setRemainingTime(replyWait(timeoutMs));
        // Replies that arrive meanwhile are handled here, pings included (answered through
        // writeOut), so the server is not left waiting on its own output.
        if (m_dev->bytesAvailable() > 0) {
            receive();
            pump();
        }
    }
}

// Frames are sealed once the stream is keyed, and sent as they are before that.
void Channel::writeOut(const QByteArray &plain)
{
    QByteArray wire;
    if (m_secure.isActive())
        m_secure.seal(plain, wire);
    // When proto::writeToSocket reports false, the socket is flushed through Qt instead.
    if (proto::writeToSocket(*m_dev, descriptorOf(m_dev), m_secure.isActive() ? wire : plain))
        return;
    if (m_tcp)
        m_tcp->flush();
    else
        m_local->flush();
}

void Channel::receive()
{
    // Before keying, bytes go straight into m_in; after it, they collect in m_wireIn and are
    // opened from there.
    if (!m_secure.isActive()) {
        m_in.append(m_dev->readAll());
        return;
    }
    m_wireIn.append(m_dev->readAll());
    openIncoming();
}

// Records that do not open end the connection: nothing after them can be trusted.
void Channel::openIncoming()
{
    // Opens the sealed records in m_wireIn into m_in. A ProtocolError from them breaks the channel
    // off.
    try {
        m_secure.open(m_wireIn, m_in);
    } catch (const ProtocolError &e) {
        fail(DbError::Kind::Connection, QStringLiteral("The database server at %1 sent a broken reply (%2)")
                                            .arg(m_endpoint.text(), QString::fromUtf8(e.what())));
    }
}

// The length of the whole frame waiting in the input, 0 while it is not all here; a frame that
// cannot be one ends the connection.
quint32 Channel::completeFrame()
{
    // fail is noreturn, so the catch needs no return value.
    try {
        return proto::completeFrame(m_in, m_inPos);
    } catch (const ProtocolError &e) {
        fail(DbError::Kind::Connection, QStringLiteral("The database server at %1 sent a broken reply (%2)")
                                            .arg(m_endpoint.text(), QString::fromUtf8(e.what())));
    }
}

// Returns a pointer into m_in, so the caller must use the frame before the next read. Consumed
// bytes are compacted only once no complete frame is left.
std::pair<const char *, quint32> Channel::readFrame(int waitMs)
{
    QDeadlineTimer deadline(waitMs);
    for (;;) {
        const quint32 n = completeFrame();
        if (n > 0) {
            const char *p = m_in.constData() + m_inPos + proto::FrameHeaderSize;
            // Only the position advances, so the returned pointer stays valid while further
            // complete frames are taken.
            m_inPos += proto::FrameHeaderSize + n;
            return {p, n};
        }
        if (m_inPos > 0) {
            m_in.remove(0, m_inPos);
            m_inPos = 0;
        }
        // Bytes Qt already buffered are taken first, because a direct socket read would not see
        // them.
        if (m_dev->bytesAvailable() > 0) {
            receive();
            continue;
        }
        // The link is checked before the deadline, so a lost connection is reported as Connection
        // rather than Timeout.
        if (!connected())
            fail(DbError::Kind::Connection,
                 QStringLiteral("The connection to the database server at %1 was lost").arg(m_endpoint.text()));
        if (deadline.hasExpired())
            fail(DbError::Kind::Timeout, QStringLiteral("The database server at %1 did not answer within %2 ms")
                                             .arg(m_endpoint.text())
                                             .arg(waitMs));
        // What the device has buffered was taken above; the rest is read from the socket straight into the input.
        const int wait = int(qMin<qint64>(deadline.remainingTime(), 1000));
        // Each direct read waits at most one second, so the link and the deadline are checked
        // again at least once a second.
        const proto::SocketRead got = proto::readFromSocket(descriptorOf(m_dev), wait,
                                                            m_secure.isActive() ? m_wireIn : m_in);
        // A socket read reporting Closed aborts the device, so the next pass sees connected()
        // false and fails.
        if (got == proto::SocketRead::Bytes && m_secure.isActive())
            openIncoming();
        else if (got == proto::SocketRead::Closed)
            m_tcp ? m_tcp->abort() : m_local->abort(); // the device then reports the link as lost
    }
}

bool Channel::handleFrame(const char *payload, quint32 size, quint32 awaited, const ReplyReader *reader,
                          std::optional<DbError> &awaitedError)
{
    // The checks run in this order: ping, reply kind, connection-wide error, match with the oldest
    // pending request. Then one of three paths runs: read-ahead, ordinary or pipelined.
    try {
        Reader r(payload, size);
        const proto::FrameHeader h = proto::readHeader(r);
        const Status status = Status(h.code);
        // A ping must carry id 0. The Pong is written at once instead of queued, and m_pending is
        // left as it is.
        if (status == Status::Ping) {
            if (h.id != 0)
                throw ProtocolError("a ping with a request number");
            // Answer at once; the server only wants to hear that we are here.
            writeOut(frame(0, Op::Pong, 0, {}));
            return false;
        }
        // Only Ok, Error and Partial are replies; any other code is a broken reply.
        if (status != Status::Ok && status != Status::Error && status != Status::Partial)
            throw ProtocolError("a reply of an unknown kind");
        // Only the reply to the latest request tells the state; an earlier one is overtaken by
        // what was sent after it (a pipelined Begin).
        auto takeState = [&] {
            // The flag is taken only from the reply that empties m_pending. Until then, post's
            // guess for a pipelined Begin stands.
            if (m_pending.empty())
                m_inTransaction = (h.flags & proto::FlagInTransaction) != 0;
        };
        // Id 0 with Error is the server refusing the whole connection. The server's own DbError is
        // thrown, not a Connection error.
        if (h.id == 0 && status == Status::Error) {
            // The server refuses the connection as a whole (a peer it does not serve, a request
            // it could not read) and closes it.
            DbError e = proto::readError(r);
            breakOff(e.message());
            throw e;
        }
        // Replies must come in the order the requests went out. A different id, or no request
        // pending, ends the connection.
        if (m_pending.empty() || m_pending.front().id != h.id)
            throw ProtocolError("a reply to no request");
        // A copy, because pop_front below destroys the entry.
        const Pending p = m_pending.front();
        // When the read-ahead was dropped or replaced, ahead is null and the reply is read and
        // discarded. An error marks it unusable, and each frame, Partial ones included, goes to
        // its reader.
        if (p.ahead) {
            Ahead *ahead = m_ahead && m_ahead->id == p.id ? &*m_ahead : nullptr;
            if (status == Status::Error) {
                if (ahead)
                    ahead->usable = false;
            } else if (ahead && ahead->usable && ahead->reader) {
                ahead->reader(r);
            }
            // Partial frames keep the entry pending. Only the last frame pops it and marks the
            // read-ahead done.
            if (status == Status::Partial)
                return false;
            m_pending.pop_front();
            takeState();
            if (ahead)
                ahead->done = true;
            return p.id == awaited;
        }
        // An ordinary request must be the one being waited for. Its error is handed back through
        // awaitedError, to be thrown once its own wait ends.
        if (!p.pipelined) {
            if (p.id != awaited)
                throw ProtocolError("a reply out of turn");
            if (status == Status::Error) {
                awaitedError = proto::readError(r);
                m_pending.pop_front();
                takeState();
                return true;
            }
            // The reader runs once per frame, Partial ones too. Without a reader the body must be
            // empty.
            if (reader && *reader)
                (*reader)(r);
            else
                r.expectEnd();
            if (status == Status::Partial)
                return false;
            m_pending.pop_front();
            takeState();
            return true;
        }
        // A pipelined reply must fit in one frame; it never completes an awaited call, so this
        // path always returns false.
        if (status == Status::Partial)
            throw ProtocolError("a pipelined reply in parts");
        m_pending.pop_front();
        takeState();
        if (status == Status::Error) {
            DbError e = proto::readError(r);
            // An insert's failure is kept per placeholder, so realId can throw it later.
            if (p.placeholder != 0)
                m_failedPlaceholders.insert_or_assign(p.placeholder, e);
            // Only the first Checked failure is kept; an Ignored failure without a placeholder
            // leaves no trace.
            if (p.mode == PipelineMode::Checked && !m_pipelineError)
                m_pipelineError = e;
            return false;
        }
        if (p.placeholder != 0) {
            // A successful pipelined insert's reply carries the real id. It is mapped both ways,
            // the reverse map per lower-cased table.
            const qint64 real = r.i64();
            m_placeholderToReal.insert(p.placeholder, real);
            m_realToPlaceholder[p.table.toLower()].insert(real, p.placeholder);
        }
        return false;
    } catch (const ProtocolError &e) {
        fail(DbError::Kind::Connection, QStringLiteral("The database server at %1 sent a broken reply (%2)")
                                            .arg(m_endpoint.text(), QString::fromUtf8(e.what())));
    }
}

// Handles the frames that are already here, without waiting.
void Channel::pump()
{
    // Uses awaited 0, which nextId never hands out, and no reader; the return value is not needed
    // here.
    std::optional<DbError> unused;
    for (;;) {
        const quint32 n = completeFrame();
        if (n == 0)
            break;
        const char *p = m_in.constData() + m_inPos + proto::FrameHeaderSize;
        m_inPos += proto::FrameHeaderSize + n;
        // Each frame is handled before the next is located, so a ping is answered before later
        // frames are read.
        handleFrame(p, n, 0, nullptr, unused);
    }
    if (m_inPos > 0) {
        m_in.remove(0, m_inPos);
        m_inPos = 0;
    }
}

// ---- Requests ------------------------------------------------------------------------------

namespace {
// Sets the flag and restores its previous value, not false. Nested guards, as when post calls
// waitPipelined, therefore keep it set until the outermost one ends.
struct BusyGuard {
    explicit BusyGuard(bool &flag) : m_flag(flag), m_was(flag) { m_flag = true; }
    ~BusyGuard() { m_flag = m_was; }
    bool &m_flag;
    bool m_was;
};
} // namespace

// Earlier pipelined requests are at the front of m_pending, so their replies are handled on the
// way to this one.
void Channel::call(Op op, const BodyWriter &body, int timeoutMs, const ReplyReader &reply, EarlierErrors earlier)
{
    checkOpen();
    BusyGuard busy(m_busy);
    staleAhead(op);
    const quint32 id = nextId();
    m_unsent.append(frame(id, op, 0, body));
    m_pending.push_back(Pending{id, op, false, PipelineMode::Checked, 0});
    // This frame leaves in the same send as any pipelined frames still unsent.
    sendUnsent(timeoutMs);
    std::optional<DbError> error;
    const int wait = replyWait(timeoutMs);
    // Blocks frame by frame until handleFrame reports this request complete; every frame gets the
    // full wait anew.
    for (;;) {
        const auto [p, n] = readFrame(wait);
        if (handleFrame(p, n, id, &reply, error))
            break;
    }
    if (m_inPos > 0) {
        m_in.remove(0, m_inPos);
        m_inPos = 0;
    }
    // Keep leaves the earlier error for a later call. Discard takes it and drops it. Throw throws
    // it even when this request succeeded, and ahead of this request's own error.
    if (m_pipelineError && earlier != EarlierErrors::Keep) {
        std::optional<DbError> first;
        first.swap(m_pipelineError);
        if (earlier == EarlierErrors::Throw)
            throw *first;
    }
    // The request's own error is thrown only after all its reply frames are read, so the stream
    // stays in step.
    if (error)
        throw *error;
}

// The frame carries FlagPipelined and is only queued here. Its reply is read later by whichever
// method next reads frames.
void Channel::post(Op op, const BodyWriter &body, PipelineMode mode, int timeoutMs, qint64 placeholder,
                   const QString &table)
{
    checkOpen();
    BusyGuard busy(m_busy);
    staleAhead(op);
    const quint32 id = nextId();
    m_unsent.append(frame(id, op, proto::FlagPipelined, body));
    m_pending.push_back(Pending{id, op, true, mode, placeholder, table});
    // A pipelined Begin marks the transaction at once, so inTransaction reflects what the queue
    // will leave.
    if (op == Op::Begin)
        m_inTransaction = true;
    // The check comes after appending: once 16 KiB of frames wait, they are sent now; otherwise a
    // single queued send is scheduled.
    if (m_unsent.size() >= MaxUnsentRequests) {
        sendUnsent(timeoutMs);
    } else if (!m_sendQueued) {
        // A caller that goes back to the event loop without another request still sends them.
        m_sendQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this, timeoutMs] {
                // The flag is cleared first so a later post can schedule again. The send is
                // skipped when a blocking method runs, since it sends m_unsent itself, or when the
                // channel broke or nothing waits.
                m_sendQueued = false;
                if (m_busy || m_broken || m_unsent.isEmpty())
                    return;
                BusyGuard busy(m_busy);
                try {
                    sendUnsent(timeoutMs);
                } catch (const DbError &) {
                    // The channel is broken now; the next request says so.
                }
            },
            Qt::QueuedConnection);
    }
    // Handles replies that already came without waiting, so they do not pile up behind a long run
    // of posts.
    if (m_dev->bytesAvailable() > 0)
        receive();
    pump();
    // Past MaxPipelined outstanding requests, the sender blocks until every reply is in: the
    // 2001st post waits for all of them.
    if (int(m_pending.size()) > MaxPipelined)
        waitPipelined(timeoutMs);
}

// Called by call and post before a request is queued. askAhead does not call it, because it
// replaces the read-ahead anyway.
void Channel::staleAhead(Op op)
{
    if (!m_ahead)
        return;
    switch (op) {
    case Op::Fetch:
    case Op::Count:
    case Op::ReadRecord:
    case Op::OpenTable:
    case Op::CloseTable:
    case Op::Lock:
    case Op::Unlock:
    case Op::Ping:
    case Op::Pong:
    case Op::ClientCount:
    case Op::TaskStatus: return;
    // Any other operation may change what the session reads, so the read-ahead's answer is marked
    // stale.
    default: m_ahead->usable = false;
    }
}

// Replaces any earlier read-ahead. The earlier one's entry stays in m_pending, and its reply is
// discarded because the ids differ.
void Channel::askAhead(Op op, const BodyWriter &body, int timeoutMs, const ReplyReader &reader, bool sendNow)
{
    checkOpen();
    BusyGuard busy(m_busy);
    const quint32 id = nextId();
    m_unsent.append(frame(id, op, 0, body));
    // Ignored, with no placeholder: an error only marks the read-ahead unusable and never reaches
    // m_pipelineError.
    Pending p{id, op, false, PipelineMode::Ignored, 0};
    p.ahead = true;
    m_pending.push_back(p);
    m_ahead = Ahead{id, reader};
    // Out at once: the point is that the server works on it while the caller works on what it has. Or with the
    // request that follows at once, so that the two cost one message each way.
    if (sendNow)
        sendUnsent(timeoutMs);
}

// Returns false when no read-ahead is active, including after dropAhead.
bool Channel::takeAhead(int timeoutMs)
{
    if (!m_ahead)
        return false;
    checkOpen();
    BusyGuard busy(m_busy);
    // Sends the request if askAhead left it queued with sendNow false.
    sendUnsent(timeoutMs);
    std::optional<DbError> unused;
    const int wait = replyWait(timeoutMs);
    while (!m_ahead->done) {
        const auto [p, n] = readFrame(wait);
        handleFrame(p, n, m_ahead->id, nullptr, unused);
    }
    if (m_inPos > 0) {
        m_in.remove(0, m_inPos);
        m_inPos = 0;
    }
    const bool usable = m_ahead->usable;
    // The read-ahead ends here, so a second takeAhead returns false.
    m_ahead.reset();
    return usable;
}

void Channel::dropAhead()
{
    // Its m_pending entry remains; the reply is read and discarded when it arrives.
    m_ahead.reset();
}

void Channel::sendUnsent(int timeoutMs)
{
    if (m_unsent.isEmpty())
        return;
    // m_unsent is emptied before sending, so replies handled during send cannot send the same
    // frames twice.
    const QByteArray bytes = std::exchange(m_unsent, QByteArray());
    send(bytes, timeoutMs);
}

// Reads until every pending entry, read-aheads included, is answered. Checked failures stay in
// m_pipelineError for the next call.
void Channel::waitPipelined(int timeoutMs)
{
    checkOpen();
    BusyGuard busy(m_busy);
    sendUnsent(timeoutMs);
    std::optional<DbError> unused;
    const int wait = replyWait(timeoutMs);
    // Every frame gets the full wait anew.
    while (!m_pending.empty()) {
        const auto [p, n] = readFrame(wait);
        handleFrame(p, n, 0, nullptr, unused);
    }
    if (m_inPos > 0) {
        m_in.remove(0, m_inPos);
        m_inPos = 0;
    }
}

// Each placeholder ends in one of three states: answered, so the mapped real id is returned;
// failed, so the insert's error is thrown; or never stored, so NotFound is thrown.
qint64 Channel::realId(qint64 id, int timeoutMs)
{
    // Real ids lie below PlaceholderBase and are returned unchanged without any lookup.
    if (!isPlaceholder(id))
        return id;
    auto found = m_placeholderToReal.constFind(id);
    if (found == m_placeholderToReal.constEnd()) {
        const auto failed = m_failedPlaceholders.find(id);
        if (failed == m_failedPlaceholders.end()) {
            bool waiting = false;
            // A linear scan; only when the insert is still unanswered does the channel wait, and
            // then for all pipelined requests.
            for (const Pending &p : m_pending)
                waiting = waiting || p.placeholder == id;
            if (waiting)
                waitPipelined(timeoutMs);
            found = m_placeholderToReal.constFind(id);
        }
    }
    if (found != m_placeholderToReal.constEnd())
        return found.value();
    // Checked again, because the wait above may have recorded the insert as failed.
    const auto failed = m_failedPlaceholders.find(id);
    if (failed != m_failedPlaceholders.end())
        throw failed->second;
    // Reached for a placeholder that was never posted, or whose insert left neither a mapping nor
    // an error.
    throw DbError(DbError::Kind::NotFound, QStringLiteral("The record was not stored"));
}

// Returns the id unchanged unless some insert in this table was pipelined. If "Orders" got real id
// 17 for placeholder 2^62+1, publicId("orders", 17) gives 2^62+1, while publicId("items", 17)
// stays 17.
qint64 Channel::publicId(const QString &table, qint64 realId) const
{
    if (m_realToPlaceholder.isEmpty())
        return realId;
    const auto found = m_realToPlaceholder.constFind(table.toLower());
    // value(realId, realId) falls back to the real id when the table has no placeholder for it.
    return found == m_realToPlaceholder.constEnd() ? realId : found->value(realId, realId);
}

// ---- While idle ----------------------------------------------------------------------------

void Channel::onReadyRead()
{
    // Skipped while a blocking method runs, since that method reads the input itself. Errors are
    // swallowed; the channel is broken, so the next request reports it.
    if (m_busy || m_broken)
        return;
    BusyGuard busy(m_busy);
    try {
        receive();
        pump();
    } catch (const DbError &) {
        // The channel is broken now; the next request says so.
    }
}

// Skipped while busy, since the blocking reader sees the closed link itself.
void Channel::onDisconnected()
{
    if (m_busy || m_broken)
        return;
    // Replies that came with the close still count (a refusal says why).
    try {
        BusyGuard busy(m_busy);
        if (m_dev->bytesAvailable() > 0)
            receive();
        pump();
    } catch (const DbError &) {
    }
    // Marks the channel broken only when pump has not already done so with a more specific reason,
    // such as a refusal.
    breakOff(QStringLiteral("the server closed the connection"));
}

} // namespace qvn::remote
