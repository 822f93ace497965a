#include "platform/server/DatabaseServer.h"

#include "platform/db/DbError.h"
#include "platform/db/LocalEngine.h"
#include "platform/db/TableFile.h"
#include "platform/net/Discovery.h"
#include "platform/proto/Protocol.h"
#include "platform/proto/SingleUserSocket.h"
#include "platform/proto/Wire.h"
#include "platform/server/ServerConnection.h"
#include "platform/server/ServerKeys.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSet>
#include <QTcpServer>
#include <QTimer>

#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace qvn::server {

using db::DbError;

class DatabaseServer::TcpListener : public QTcpServer {
public:
    explicit TcpListener(DatabaseServer *owner) : m_owner(owner) {}

protected:
    void incomingConnection(qintptr descriptor) override { m_owner->acceptTcp(descriptor); }

private:
    DatabaseServer *m_owner;
};

class DatabaseServer::LocalListener : public QLocalServer {
public:
    explicit LocalListener(DatabaseServer *owner) : m_owner(owner) {}

protected:
    void incomingConnection(quintptr descriptor) override { m_owner->acceptLocal(descriptor); }

private:
    DatabaseServer *m_owner;
};

struct DatabaseServer::Impl {
    QString folder; // the data folder it serves, while it runs
    std::unique_ptr<db::LocalEngine> engine;
    std::unique_ptr<TcpListener> tcp;
    std::unique_ptr<LocalListener> local;
    std::unique_ptr<net::DiscoveryResponder> discovery;
    std::vector<std::unique_ptr<ServerConnection>> connections;
    AllowedNetworks allowed;
    QString name;
    QString address;
    bool running = false;
    TurnQueue queue;
    QTimer queueTimer; // while some wait: those with a place now are served, those past their time refused

    Impl(AddressStanding &standing, std::shared_ptr<const ServerClock> clock) : queue(standing, std::move(clock)) {}
};

namespace {

// Connections the system holds for the server before it takes them (capped by the system's somaxconn).
constexpr int ListenBacklog = 1024;

void logToStderr(const QString &line)
{
    const QByteArray text = (QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                             QStringLiteral(" qvnserver: ") + line + u'\n')
                                .toLocal8Bit();
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fflush(stderr);
}

QHostAddress peerOf(qintptr descriptor)
{
    sockaddr_storage ss{};
    socklen_t len = sizeof ss;
    if (::getpeername(int(descriptor), reinterpret_cast<sockaddr *>(&ss), &len) != 0)
        return {};
    return QHostAddress(reinterpret_cast<const sockaddr *>(&ss));
}

// A short error reply to a refused peer, sent without waiting (the socket is new, so its
// buffer has room), so the workstation can say why it was turned away. A refusal the user can do
// something about (Denied) is shown to the user as it stands.
void sendRefusal(qintptr descriptor, const QString &message, DbError::Kind kind = DbError::Kind::Connection)
{
    QByteArray out;
    proto::Writer w(out);
    w.beginFrame(0, quint8(proto::Status::Error), 0);
    proto::writeError(w, DbError(kind, message));
    w.endFrame();
    (void)::send(int(descriptor), out.constData(), size_t(out.size()), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(int(descriptor), SHUT_WR);
}

// Table files of a folder made before they were created owner-only: made so now (customer data
// is as private as the password hashes). Returns how many were changed.
int makeTableFilesPrivate(const QString &folder)
{
    constexpr QFile::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
    constexpr QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                          QFile::WriteOther | QFile::ExeOther;
    const QDir dir(folder);
    int changed = 0;
    for (const QFileInfo &f : dir.entryInfoList(QDir::Files | QDir::Hidden)) {
        if (!f.fileName().endsWith(QLatin1String(".FF2"), Qt::CaseInsensitive) || !(f.permissions() & others))
            continue;
        if (QFile::setPermissions(f.filePath(), ownerOnly))
            ++changed;
    }
    return changed;
}

// The data folders served by a server of this process. The engine's hold on the table files is
// the whole process's, so a second server here is refused by this list instead.
std::mutex g_servedMutex;
QSet<QString> g_served;

void serveFolder(const QString &folder)
{
    std::lock_guard guard(g_servedMutex);
    if (g_served.contains(folder))
        throw FolderInUse(QStringLiteral("The data folder %1 is served already (by another server of this program)")
                              .arg(folder)
                              .toStdString());
    g_served.insert(folder);
}

void stopServingFolder(const QString &folder)
{
    std::lock_guard guard(g_servedMutex);
    g_served.remove(folder);
}

bool isAnyAddress(const QHostAddress &a)
{
    return a == QHostAddress(QHostAddress::AnyIPv4) || a == QHostAddress(QHostAddress::Any) ||
           a == QHostAddress(QHostAddress::AnyIPv6);
}

} // namespace

DatabaseServer::DatabaseServer(ServerSettings settings, QObject *parent)
    : QObject(parent),
      m_shared(std::make_shared<ServerShared>(settings.clock ? settings.clock : std::make_shared<ServerClock>())),
      m_settings(std::move(settings)), m_interfaces(net::defaultInterfaceSource()), m_log(logToStderr),
      m_impl(std::make_unique<Impl>(m_shared->standing, m_shared->clock))
{
    m_impl->queueTimer.setInterval(100);
    connect(&m_impl->queueTimer, &QTimer::timeout, this, &DatabaseServer::serveQueued);
}

DatabaseServer::~DatabaseServer()
{
    stop();
}

void DatabaseServer::setLog(LogFunction log)
{
    m_log = log ? std::move(log) : LogFunction(logToStderr);
}

void DatabaseServer::setInterfaceSource(net::InterfaceSource source)
{
    m_interfaces = source ? std::move(source) : net::defaultInterfaceSource();
}

void DatabaseServer::log(const QString &line) const
{
    m_shared->log(line);
}

void DatabaseServer::start()
{
    if (m_impl->running)
        return;
    checkSettings(m_settings);
    Impl &d = *m_impl;
    d.name = m_settings.effectiveName();
    d.allowed = m_settings.allow ? AllowedNetworks(*m_settings.allow) : AllowedNetworks();
    d.allowed.setInterfaceSource(m_interfaces);

    m_shared->logFunction = m_log;
    m_shared->serverName = d.name;
    m_shared->aliases = QStringList{proto::DefaultAlias};
    m_shared->pingIntervalMs = m_settings.pingIntervalMs;
    m_shared->pingTimeoutMs = m_settings.pingTimeoutMs;
    m_shared->pollIntervalMs = qMax(10, m_settings.pollIntervalMs);
    m_shared->loginTimeoutMs = qMax(100, m_settings.loginTimeoutMs);
    m_shared->tokens.setGraceMs(m_settings.tokenGraceMs);
    m_shared->idleTransactionMs = qMax(1, m_settings.idleTransactionMs);
    m_shared->arriving.setLimit(m_settings.maxArrivingBytes);
    m_shared->tokens.setMaxConnections(m_settings.maxConnectionsPerLogin, m_settings.maxConnectionsPerUser);

    const QFileInfo folder(m_settings.dataFolder);
    if (!folder.isDir())
        throw std::runtime_error(
            QStringLiteral("The data folder %1 does not exist").arg(m_settings.dataFolder).toStdString());
    const QString path = folder.canonicalFilePath();
    m_shared->dataFolder = path;

    if (!db::folderHoldsTableFiles(path))
        throw std::runtime_error(QStringLiteral("The data folder %1 holds no table files (create a company database "
                                                "with qvnserver --init)")
                                     .arg(path)
                                     .toStdString());
    auto undo = [this] {
        Impl &d = *m_impl;
        d.discovery.reset();
        d.local.reset();
        d.tcp.reset();
        d.engine.reset(); // and with it the hold on the table files
        m_shared->engine = nullptr;
        if (!d.folder.isEmpty())
            stopServingFolder(d.folder);
        d.folder.clear();
    };
    try {
        serveFolder(path);
        d.folder = path;
        try {
            d.engine = std::make_unique<db::LocalEngine>(path);
        } catch (const DbError &e) {
            if (e.kind() == DbError::Kind::Locked)
                throw FolderInUse(e.message().toStdString());
            throw std::runtime_error(e.message().toStdString());
        }
        m_shared->engine = d.engine.get();
        if (const int n = makeTableFilesPrivate(path))
            log(QStringLiteral("Made %1 table files readable by their owner only").arg(n));
        bool made = false;
        m_shared->keys = loadOrCreateServerKeys(path, &made);
        // Logins outlast a restart for a while, so that postings in doubt are settled when the server is back.
        m_shared->tokens.keepIn(QDir(path).filePath(QStringLiteral(".qvnsys/logins")));
        if (made)
            log(QStringLiteral("Made this server's key pair (%1, key %2); workstations pin the key at their first "
                               "login")
                    .arg(QString::fromLatin1(ServerKeyFileName), proto::keyFingerprint(m_shared->keys.publicKey)));

        d.tcp = std::make_unique<TcpListener>(this);
        // Peers that reconnect as soon as they are turned away fill a short queue of connections not yet taken, and
        // the system then drops the next one, a workstation's maybe, which tries again only a second later, then
        // three. The queue is taken at once, whatever its length, so a long one costs nothing.
        d.tcp->setListenBacklogSize(ListenBacklog);
        if (!d.tcp->listen(m_settings.listenAddress, m_settings.port))
            throw std::runtime_error(QStringLiteral("The server cannot take connections on %1 port %2: %3")
                                         .arg(m_settings.listenAddress.toString())
                                         .arg(m_settings.port)
                                         .arg(d.tcp->errorString())
                                         .toStdString());

        if (isAnyAddress(m_settings.listenAddress)) {
            d.address = QStringLiteral("127.0.0.1");
            for (const net::LocalInterface &li : net::localInterfaces(m_interfaces())) {
                if (li.address.protocol() == QAbstractSocket::IPv4Protocol && !li.address.isLoopback()) {
                    d.address = li.address.toString();
                    break;
                }
            }
        } else {
            d.address = plainAddress(m_settings.listenAddress).toString();
        }

        if (m_settings.singleUser) {
            const QString name = m_settings.singleUserName.isEmpty() ? proto::singleUserSocketName()
                                                                     : m_settings.singleUserName;
            d.local = std::make_unique<LocalListener>(this);
            d.local->setSocketOptions(QLocalServer::UserAccessOption);
            bool ok = d.local->listen(name);
            if (!ok && d.local->serverError() == QAbstractSocket::AddressInUseError) {
                // A socket file left by a server that did not end cleanly answers nobody.
                QLocalSocket probe;
                probe.connectToServer(name);
                if (!probe.waitForConnected(500)) {
                    QLocalServer::removeServer(name);
                    ok = d.local->listen(name);
                }
            }
            if (!ok) {
                log(QStringLiteral("The single-user socket %1 is not available (%2); single-user connections "
                                   "are off")
                        .arg(name, d.local->errorString()));
                d.local.reset();
            }
        }

        if (m_settings.discovery) {
            d.discovery = std::make_unique<net::DiscoveryResponder>();
            net::DiscoveredServer me;
            me.name = d.name;
            me.address = isAnyAddress(m_settings.listenAddress) ? QString() : d.address;
            me.tcpPort = d.tcp->serverPort();
            me.aliases = m_shared->aliases;
            d.discovery->setServer(me);
            d.discovery->setInterfaceSource(m_interfaces);
            const AllowedNetworks allowed = d.allowed;
            d.discovery->setPeerFilter([allowed](const QHostAddress &peer) { return allowed.allows(peer); });
            if (!d.discovery->start(QHostAddress(QHostAddress::AnyIPv4), m_settings.discoveryPort)) {
                log(QStringLiteral("Discovery answers are off: %1").arg(d.discovery->errorString()));
                d.discovery.reset();
            }
        }
    } catch (...) {
        undo();
        throw;
    }
    d.running = true;
    log(QStringLiteral("Serving %1 (alias %2) as %3 on port %4 to %5")
            .arg(path, proto::DefaultAlias, entry())
            .arg(port())
            .arg(d.allowed.describe()));
}

void DatabaseServer::stop()
{
    Impl &d = *m_impl;
    if (!d.running)
        return;
    d.running = false;
    d.queueTimer.stop();
    for (const TurnQueue::Queued &q : d.queue.takeAll())
        ::close(int(q.descriptor));
    d.discovery.reset();
    if (d.tcp)
        d.tcp->close();
    if (d.local)
        d.local->close();
    for (auto &c : d.connections)
        c->requestStop();
    for (auto &c : d.connections) {
        disconnect(c.get(), nullptr, this, nullptr);
        c->wait();
    }
    d.connections.clear();
    d.tcp.reset();
    d.local.reset();
    m_shared->engine = nullptr;
    d.engine.reset(); // every session is gone: SQLite has closed the table files, the hold on them ends
    stopServingFolder(d.folder);
    d.folder.clear();
    log(QStringLiteral("Stopped; the table files are closed"));
}

bool DatabaseServer::isRunning() const
{
    return m_impl->running;
}

void DatabaseServer::refuse(qintptr descriptor, const QString &peer, const QString &why, const QString &message,
                            DbError::Kind kind)
{
    m_shared->logRefusal(peer, QStringLiteral("Refused a connection from %1: %2").arg(peer, why));
    sendRefusal(descriptor, message, kind);
    ::close(int(descriptor));
}

void DatabaseServer::refuseBusy(qintptr descriptor, const QString &peer, const QString &why)
{
    m_shared->logRefusal(
        QStringLiteral("(the server busy)"),
        QStringLiteral("Refused a connection from %1: %2 (one line a minute about these)").arg(peer, why));
    sendRefusal(descriptor, QStringLiteral("The server %1 is busy; log in again").arg(m_impl->name));
    ::close(int(descriptor));
}

void DatabaseServer::acceptTcp(qintptr descriptor)
{
    Impl &d = *m_impl;
    const QHostAddress peer = plainAddress(peerOf(descriptor));
    const QString peerText = peer.isNull() ? QStringLiteral("an unknown address") : peer.toString();
    if (!d.running) {
        ::close(int(descriptor));
        return;
    }
    if (peer.isNull() || !d.allowed.allows(peer))
        return refuse(descriptor, peerText,
                      QStringLiteral("not in the allowed networks (%1)").arg(d.allowed.describe()),
                      QStringLiteral("The server %1 does not serve your network (%2)").arg(d.name, peerText));
    int loggedIn = 0;
    int fromPeer = 0;
    TurnQueue::InPool inPool;
    for (const auto &c : d.connections) {
        if (c->isStopping())
            continue;
        loggedIn += c->isLoggedIn() ? 1 : 0;
        fromPeer += c->peer() == peerText ? 1 : 0;
        if (!c->isLoggedIn() && c->kind() == ServerConnection::Kind::Tcp)
            ++inPool[c->peer()];
    }
    fromPeer += d.queue.countFrom(peerText);
    if (loggedIn >= m_settings.maxConnections)
        return refuse(descriptor, peerText, QStringLiteral("already %1 connections").arg(m_settings.maxConnections),
                      QStringLiteral("The server %1 takes no more connections").arg(d.name));
    if (fromPeer >= m_settings.maxConnectionsPerPeer)
        return refuse(descriptor, peerText, QStringLiteral("already %1 connections from there").arg(fromPeer),
                      QStringLiteral("The server %1 takes no more connections from your address, which holds %2 "
                                     "already, the most one address may hold at once. Close some windows at the "
                                     "workstations that share the address, or have the server's setting "
                                     "max-connections-per-peer raised.")
                          .arg(d.name)
                          .arg(m_settings.maxConnectionsPerPeer),
                      DbError::Kind::Denied);
    // Every connection takes its turn through the queue, so that none passes those waiting before it.
    if (const std::optional<TurnQueue::Queued> refused = d.queue.arrive(descriptor, peerText, inPool))
        refuseBusy(refused->descriptor, refused->peer,
                   QStringLiteral("already %1 connections waiting for their turn").arg(MaxQueued));
    serveQueued();
}

void DatabaseServer::serveQueued()
{
    Impl &d = *m_impl;
    for (const TurnQueue::Queued &q : d.queue.takeOverdue())
        refuseBusy(q.descriptor, q.peer, QStringLiteral("it waited %1 s for its turn").arg(QueueWaitMs / 1000));
    if (d.queue.empty()) {
        d.queueTimer.stop();
        return;
    }

    // The pool as it stands, kept up to date as connections are served and closed for them.
    int loggedIn = 0;
    QList<PoolMember> members;
    QHash<const void *, ServerConnection *> waiting;
    TurnQueue::InPool waitingFrom;
    for (const auto &c : d.connections) {
        if (c->isStopping())
            continue;
        if (c->isLoggedIn()) {
            ++loggedIn;
        } else if (c->kind() == ServerConnection::Kind::Tcp) {
            members.append({c.get(), c->waitedMs(), m_shared->standing.of(c->peer()).good});
            waiting.insert(c.get(), c.get());
            ++waitingFrom[c->peer()];
        }
    }

    const qint64 allowance = m_shared->loginTimes.allowanceMs(m_shared->loginTimeoutMs);
    QList<qintptr> served;
    // The turns go by standing: once a newcomer finds no room, none of a standing as low or lower does.
    int noRoomFrom = 3;
    for (const TurnQueue::Turn &turn : d.queue.inTurn(waitingFrom)) {
        if (loggedIn >= m_settings.maxConnections)
            break;
        const TurnQueue::Queued &q = *turn.queued;
        // A burst from one address waits for the address's logins to go through.
        if (waitingFrom.value(q.peer) >= MaxWaitingPerPeer)
            continue;
        const int rank = turn.standing.tier();
        if (rank >= noRoomFrom)
            continue;
        const std::optional<QList<const void *>> room = makeRoom(members, turn.standing, allowance);
        if (!room) {
            noRoomFrom = rank;
            continue;
        }
        for (const void *closed : *room) {
            if (ServerConnection *c = waiting.take(closed)) {
                c->giveUpPlace();
                --waitingFrom[c->peer()];
            }
            members.removeIf([closed](const PoolMember &m) { return m.connection == closed; });
        }
        auto *c = new ServerConnection(m_shared, ServerConnection::Kind::Tcp, q.descriptor, q.peer);
        members.append({c, 0, turn.standing.good});
        ++waitingFrom[q.peer];
        served.append(q.descriptor);
        startConnection(c, q.descriptor);
    }
    d.queue.remove(served);
    if (d.queue.empty())
        d.queueTimer.stop();
    else if (!d.queueTimer.isActive())
        d.queueTimer.start();
}

void DatabaseServer::acceptLocal(quintptr descriptor)
{
    if (!m_impl->running || int(m_impl->connections.size()) >= m_settings.maxConnections) {
        ::close(int(descriptor));
        return;
    }
    startConnection(new ServerConnection(m_shared, ServerConnection::Kind::Local, qintptr(descriptor),
                                         QStringLiteral("this machine (single user)")),
                    qintptr(descriptor));
}

void DatabaseServer::startConnection(ServerConnection *c, qintptr descriptor)
{
    m_impl->connections.emplace_back(c);
    connect(
        c, &QThread::finished, this, [this, c] { connectionFinished(c); }, Qt::QueuedConnection);
    connect(c, &ServerConnection::loggedIn, this, &DatabaseServer::serveQueued, Qt::QueuedConnection);
    c->start();
    // A thread that could not be started (the system has none to give) never runs: the
    // connection is turned away with a word instead of being left open and unserved.
    if (!c->isRunning() && !c->isFinished()) {
        m_shared->logRefusal(c->peer(), QStringLiteral("Refused a connection from %1: no thread could be started "
                                                       "for it")
                                            .arg(c->peer()));
        sendRefusal(descriptor, QStringLiteral("The server %1 cannot take a connection now").arg(m_impl->name));
        ::close(int(descriptor));
        disconnect(c, nullptr, this, nullptr);
        auto &list = m_impl->connections;
        list.erase(std::find_if(list.begin(), list.end(), [c](const auto &p) { return p.get() == c; }));
    }
}

void DatabaseServer::connectionFinished(ServerConnection *c)
{
    auto &list = m_impl->connections;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if (it->get() == c) {
            c->wait();
            if (c->kind() == ServerConnection::Kind::Tcp && !c->cameThrough())
                m_shared->standing.countAgainst(c->peer());
            list.erase(it);
            if (!m_impl->queue.empty())
                serveQueued();
            return;
        }
    }
}

QString DatabaseServer::name() const
{
    return m_impl->name;
}

quint16 DatabaseServer::port() const
{
    return m_impl->tcp ? m_impl->tcp->serverPort() : 0;
}

quint16 DatabaseServer::discoveryPort() const
{
    return m_impl->discovery ? m_impl->discovery->port() : 0;
}

QString DatabaseServer::singleUserName() const
{
    return m_impl->local ? m_impl->local->serverName() : QString();
}

QString DatabaseServer::address() const
{
    return m_impl->address;
}

QString DatabaseServer::entry() const
{
    return net::serverEntryText(m_impl->name, m_impl->address, port());
}

QString DatabaseServer::allowedDescription() const
{
    return m_impl->allowed.describe();
}

int DatabaseServer::clientCount() const
{
    return m_impl->engine ? m_impl->engine->clientCount() : 0;
}

db::Engine *DatabaseServer::engine() const
{
    return m_impl->engine.get();
}

} // namespace qvn::server
