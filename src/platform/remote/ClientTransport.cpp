/*
 * Connects the program's database chain to a server, over TCP/IP or this machine's local socket.
 * The protocol and server name pick an `Endpoint`, and `connect` opens a `Channel` to it,
 * replacing any earlier one. Changing a setting while a channel is open drops the channel and
 * notifies dependents, so the next `connect` uses the new setting. `find` looks through wrapping
 * transports to reach this class, and the factory makes transports carrying its alias and
 * single-user name.
 */
#include "platform/remote/ClientTransport.h"

#include "platform/net/DeferredTransport.h"
#include "platform/net/Discovery.h"

namespace qvn::remote {

using net::TffProtocolType;
using net::TransportError;
using net::TransportState;

ClientTransport::ClientTransport(QString alias, QString singleUserName)
    : m_alias(std::move(alias)), m_singleUserName(std::move(singleUserName))
{
}

ClientTransport::~ClientTransport()
{
    // Closes the link even when a session still holds the shared channel, so no holder keeps
    // talking to the server after the transport is gone.
    if (m_channel)
        m_channel->close();
}

void ClientTransport::setProtocol(TffProtocolType protocol)
{
    if (protocol == m_protocol)
        return;
    m_protocol = protocol;
    // Only an open channel is affected; without one, the next `connect` picks up the new protocol
    // by itself.
    if (m_channel) {
        disconnect();
        notifyDependents();
    }
}

void ClientTransport::setServerName(const QString &name)
{
    if (name == m_serverName)
        return;
    m_serverName = name;
    // Only TCP/IP reads the server name, so a single-user link stays open.
    if (m_channel && m_protocol == TffProtocolType::ptTCPIP) {
        disconnect();
        notifyDependents();
    }
}

void ClientTransport::startup()
{
    if (state() == TransportState::Started)
        return;
    // No work happens between the two states, because the link itself is opened by `connect`.
    changeState(TransportState::Starting);
    changeState(TransportState::Started);
}

void ClientTransport::shutdown()
{
    if (state() == TransportState::Inactive)
        return;
    changeState(TransportState::Stopping);
    // Checked before `disconnect` resets the channel, so dependents hear only when a link really
    // closed.
    const bool had = bool(m_channel);
    disconnect();
    changeState(TransportState::Inactive);
    if (had)
        notifyDependents();
}

bool ClientTransport::isSupported(TffProtocolType protocol) const
{
    return net::isProtocolSupportedHere(protocol);
}

Endpoint ClientTransport::endpoint() const
{
    switch (m_protocol) {
    case TffProtocolType::ptTCPIP: {
        const std::optional<Endpoint> e = Endpoint::fromServerEntry(m_serverName);
        if (!e)
            throw TransportError(QStringLiteral("\"%1\" names no database server").arg(m_serverName).toStdString());
        return *e;
    }
    case TffProtocolType::ptSingleUser: return Endpoint::local(m_singleUserName);
    case TffProtocolType::ptIPXSPX:
    case TffProtocolType::ptRegistry: break;
    }
    throw TransportError("this protocol is not supported on this workstation");
}

QStringList ClientTransport::broadcastForServers(int timeoutMs)
{
    switch (m_protocol) {
    // The time-out is clamped to 1..`DiscoveryWindowMs`: 5000 becomes 1000, and 0 becomes 1.
    case TffProtocolType::ptTCPIP: try { return net::discoverServerEntries(qBound(1, timeoutMs, DiscoveryWindowMs));
        } catch (const net::DiscoveryError &e) {
            throw TransportError(e.what());
        }
    case TffProtocolType::ptSingleUser:
        try {
            // There is nothing to broadcast to: the local server is asked to describe itself, and
            // a failure just means no server, so an empty list is returned.
            const ServerInfo info = Channel::describe(Endpoint::local(m_singleUserName), timeoutMs);
            return QStringList{info.name};
        } catch (const db::DbError &) {
            return {};
        }
    case TffProtocolType::ptIPXSPX:
    case TffProtocolType::ptRegistry: break;
    }
    throw TransportError("this protocol is not supported on this workstation");
}

QStringList ClientTransport::readAliases(int timeoutMs, const net::LoginRequest &)
{
    // A description needs no login: the login hook is not needed here.
    try {
        return Channel::describe(endpoint(), timeoutMs).aliases;
    } catch (const db::DbError &e) {
        throw TransportError(e.message().toStdString());
    }
}

int ClientTransport::connect(const QString &, quint32, int timeoutMs, qint64 &clientId)
{
    if (!m_enabled)
        throw TransportError("the transport is not enabled");
    if (state() != TransportState::Started)
        startup();
    // Worked out before the old channel is dropped, so settings that name no server throw while
    // the earlier link stays open.
    const Endpoint target = endpoint();
    disconnect();
    try {
        // The unique channel becomes shared so that `channel()` can hand it to the engine and its
        // sessions.
        m_channel = std::shared_ptr<Channel>(Channel::open(target, m_alias, timeoutMs).release());
    } catch (const db::DbError &e) {
        // A refusal that says what to do (an address at its limit) or that the server has no room now reaches the
        // engine as the server put it: the engine knows whether a user is logging in to be told so.
        if (e.kind() == db::DbError::Kind::Denied || e.kind() == db::DbError::Kind::Busy)
            throw;
        throw TransportError(e.message().toStdString());
    }
    clientId = m_channel->server().clientId;
    return net::ResultOk;
}

bool ClientTransport::isConnected() const
{
    return m_channel && m_channel->isOpen();
}

void ClientTransport::disconnect()
{
    if (m_channel) {
        m_channel->close();
        m_channel.reset();
    }
}

// Unwraps at most one connection manager and then at most one deferred transport, in that order; a
// manager wrapping a deferred transport thus yields the real transport inside it.
ClientTransport *ClientTransport::find(net::Transport *transport)
{
    if (auto *m = dynamic_cast<net::TFFConnectionManager *>(transport))
        transport = m->base();
    if (auto *d = dynamic_cast<net::DeferredTransport *>(transport))
        transport = &d->real();
    return dynamic_cast<ClientTransport *>(transport);
}

std::unique_ptr<net::Transport> ClientTransportFactory::createTransport()
{
    return std::make_unique<ClientTransport>(m_alias, m_singleUserName);
}

quint32 ClientTransportFactory::passwordHash(const QString &password) const
{
    quint32 h = 2166136261u;
    for (const char c : password.toUtf8()) {
        // Each byte is read as unsigned, so UTF-8 bytes of 0x80 and above are mixed in as 128..255
        // rather than as negative values.
        h ^= quint8(c);
        h *= 16777619u;
    }
    return h;
}

} // namespace qvn::remote
