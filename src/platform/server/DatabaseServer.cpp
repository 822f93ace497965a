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
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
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
    std::unique_ptr<Admission> admission; // while it runs
    std::unique_ptr<QSocketNotifier> acceptNotifier;
    QHash<Admission::Id, ServerConnection *> byMember; // until each has told its end
    QString folder;                                    // the data folder it serves, while it runs
    std::unique_ptr<db::LocalEngine> engine;
    std::unique_ptr<TcpListener> tcp;
    std::unique_ptr<LocalListener> local;
    std::unique_ptr<net::DiscoveryResponder> discovery;
    std::vector<std::unique_ptr<ServerConnection>> connections;
    AllowedNetworks allowed;
    QString name;
    QString address;
    bool running = false;
    QTimer queueTimer; // while some wait: those with a place now are served, those past their time refused
};

namespace {

// Connections the system holds for the server before it takes them (capped by the system's somaxconn).
constexpr int ListenBacklog = 1024;
// Connections taken from the system's queue in one turn of the event loop: peers that reconnect at once keep that
// queue from ever being empty, and the connections that end meanwhile must be counted as they end.
constexpr int AcceptsPerTurn = 16;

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
      m_impl(std::make_unique<Impl>())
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
        d.acceptNotifier.reset();
        d.discovery.reset();
        d.local.reset();
        d.tcp.reset();
        d.admission.reset();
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

        d.admission = std::make_unique<Admission>(
            m_shared->standing, m_shared->loginTimes, m_shared->clock,
            Admission::Limits{m_settings.maxConnections, m_settings.maxConnectionsPerPeer, m_shared->loginTimeoutMs});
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
        // The toolkit takes connections until the system's queue is empty, which peers that reconnect at once never
        // let it be: the server takes a few a turn itself, so that what the others tell meanwhile is heard.
        d.tcp->pauseAccepting();
        d.acceptNotifier = std::make_unique<QSocketNotifier>(d.tcp->socketDescriptor(), QSocketNotifier::Read);
        connect(d.acceptNotifier.get(), &QSocketNotifier::activated, this, &DatabaseServer::acceptSome);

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
    d.acceptNotifier.reset();
    for (const qintptr descriptor : d.admission->takeQueued())
        ::close(int(descriptor));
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
    d.byMember.clear();
    d.admission.reset();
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
    sendRefusal(descriptor, QStringLiteral("The server %1 is busy; log in again").arg(m_impl->name),
                DbError::Kind::Busy);
    ::close(int(descriptor));
}

void DatabaseServer::acceptSome()
{
    Impl &d = *m_impl;
    if (!d.tcp)
        return;
    const int listening = int(d.tcp->socketDescriptor());
    for (int i = 0; i < AcceptsPerTurn; ++i) {
        const int descriptor = ::accept4(listening, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (descriptor >= 0) {
            acceptTcp(descriptor);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            // The connection stays in the system's queue; looking again at once would only spin.
            m_shared->logRefusal(
                QStringLiteral("(no descriptors)"),
                QStringLiteral("Cannot take a connection: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
            d.acceptNotifier->setEnabled(false);
            QTimer::singleShot(100, this, [this] {
                if (m_impl->acceptNotifier)
                    m_impl->acceptNotifier->setEnabled(true);
            });
        }
        return;
    }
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
    carryOut(d.admission->arrive(descriptor, peerText));
}

void DatabaseServer::serveQueued()
{
    if (m_impl->admission)
        carryOut(m_impl->admission->tick());
}

void DatabaseServer::carryOut(const Admission::Decisions &decisions)
{
    Impl &d = *m_impl;
    for (const Admission::Decision &decision : decisions) {
        switch (decision.what) {
        case Admission::Decision::What::Serve:
            startConnection(
                new ServerConnection(m_shared, ServerConnection::Kind::Tcp, decision.descriptor, decision.peer),
                decision.member, decision.descriptor);
            break;
        case Admission::Decision::What::Close:
            // One whose login waits for its password check, is in it or goes through keeps its place: the admission
            // hears of its login or its end.
            if (ServerConnection *c = d.byMember.value(decision.member))
                c->giveUpPlace();
            break;
        case Admission::Decision::What::Refuse: refuseAdmission(decision); break;
        }
    }
    if (d.admission->queueEmpty())
        d.queueTimer.stop();
    else if (!d.queueTimer.isActive())
        d.queueTimer.start();
}

void DatabaseServer::refuseAdmission(const Admission::Decision &decision)
{
    const qintptr descriptor = decision.descriptor;
    const QString &peer = decision.peer;
    switch (decision.refusal) {
    case Admission::Refusal::Full:
        if (peer.isEmpty()) {
            ::close(int(descriptor));
            return;
        }
        return refuse(descriptor, peer, QStringLiteral("already %1 connections").arg(m_settings.maxConnections),
                      QStringLiteral("The server %1 takes no more connections").arg(m_impl->name), DbError::Kind::Busy);
    case Admission::Refusal::AddressFull:
        return refuse(descriptor, peer, QStringLiteral("already %1 connections from there").arg(decision.held),
                      QStringLiteral("The server %1 takes no more connections from your address, which holds %2 "
                                     "already, the most one address may hold at once. Close some windows at the "
                                     "workstations that share the address, or have the server's setting "
                                     "max-connections-per-peer raised.")
                          .arg(m_impl->name)
                          .arg(m_settings.maxConnectionsPerPeer),
                      DbError::Kind::Denied);
    case Admission::Refusal::QueueFull:
        return refuseBusy(descriptor, peer,
                          QStringLiteral("already %1 connections waiting for their turn").arg(MaxQueued));
    case Admission::Refusal::WaitedTooLong:
        return refuseBusy(descriptor, peer, QStringLiteral("it waited %1 s for its turn").arg(QueueWaitMs / 1000));
    }
}

void DatabaseServer::acceptLocal(quintptr descriptor)
{
    Impl &d = *m_impl;
    if (!d.running) {
        ::close(int(descriptor));
        return;
    }
    for (const Admission::Decision &decision : d.admission->arriveLocal(qintptr(descriptor))) {
        if (decision.what != Admission::Decision::What::Serve) {
            ::close(int(descriptor));
            continue;
        }
        startConnection(new ServerConnection(m_shared, ServerConnection::Kind::Local, qintptr(descriptor),
                                             QStringLiteral("this machine (single user)")),
                        decision.member, qintptr(descriptor));
    }
}

void DatabaseServer::startConnection(ServerConnection *c, Admission::Id member, qintptr descriptor)
{
    Impl &d = *m_impl;
    d.connections.emplace_back(c);
    d.byMember.insert(member, c);
    // What a connection's thread tells reaches the admission in the order it was told.
    connect(
        c, &ServerConnection::askedToLogIn, this, [this, member] { m_impl->admission->asked(member); },
        Qt::QueuedConnection);
    connect(
        c, &ServerConnection::checkingPassword, this,
        [this, member](bool on) { m_impl->admission->checking(member, on); }, Qt::QueuedConnection);
    connect(
        c, &ServerConnection::loggedIn, this, [this, member] { carryOut(m_impl->admission->loggedIn(member)); },
        Qt::QueuedConnection);
    connect(
        c, &ServerConnection::ended, this,
        [this, member](bool cameThrough) {
            m_impl->byMember.remove(member);
            carryOut(m_impl->admission->ended(member, cameThrough));
        },
        Qt::QueuedConnection);
    connect(
        c, &QThread::finished, this, [this, c] { connectionFinished(c); }, Qt::QueuedConnection);
    c->start();
    // A thread that could not be started (the system has none to give) never runs: the
    // connection is turned away with a word instead of being left open and unserved.
    if (!c->isRunning() && !c->isFinished()) {
        m_shared->logRefusal(c->peer(), QStringLiteral("Refused a connection from %1: no thread could be started "
                                                       "for it")
                                            .arg(c->peer()));
        sendRefusal(descriptor, QStringLiteral("The server %1 cannot take a connection now").arg(d.name));
        ::close(int(descriptor));
        disconnect(c, nullptr, this, nullptr);
        d.byMember.remove(member);
        auto &list = d.connections;
        list.erase(std::find_if(list.begin(), list.end(), [c](const auto &p) { return p.get() == c; }));
        // The server's want, not the address's doing: nothing counts against it.
        carryOut(d.admission->ended(member, true));
    }
}

void DatabaseServer::connectionFinished(ServerConnection *c)
{
    auto &list = m_impl->connections;
    const auto it = std::find_if(list.begin(), list.end(), [c](const auto &p) { return p.get() == c; });
    if (it == list.end())
        return;
    c->wait();
    list.erase(it);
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
