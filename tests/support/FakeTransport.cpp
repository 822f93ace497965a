/*
 * Implements the in-memory network and its transports. Each transport call first writes a line to
 * the shared log, then answers from the FakeNetwork's settings, looking up the server by the
 * transport's key. Every read and write of the network happens under its mutex, except the
 * duringBroadcast hook, which runs unlocked so it can change the network itself. The factory
 * counts the transports it makes, so only the first is marked as the base.
 */
#include "support/FakeTransport.h"

#include <QMutexLocker>

namespace qvn::test {

using net::TffProtocolType;
using net::TransportState;

namespace {

// As the log writes the protocols.
QString protocolName(TffProtocolType p)
{
    switch (p) {
    case TffProtocolType::ptSingleUser: return QStringLiteral("SU");
    case TffProtocolType::ptTCPIP: return QStringLiteral("TCP");
    case TffProtocolType::ptIPXSPX: return QStringLiteral("IPX");
    case TffProtocolType::ptRegistry: return QStringLiteral("REG");
    }
    // Reached only for a value outside the four named protocols.
    return QStringLiteral("?");
}

} // namespace

void FakeNetwork::write(const QString &line)
{
    QMutexLocker lock(&mutex);
    log.append(line);
}

QStringList FakeNetwork::lines(const QString &prefix)
{
    QMutexLocker lock(&mutex);
    QStringList out;
    for (const QString &l : std::as_const(log))
        if (l.startsWith(prefix))
            out.append(l);
    return out;
}

QString FakeTransport::key() const
{
    // Every single-user transport maps to one server entry, whatever name it carries; any other
    // protocol uses the server name as its key into servers.
    return m_protocol == TffProtocolType::ptSingleUser ? SingleUserKey : m_serverName;
}

void FakeTransport::startup()
{
    changeState(TransportState::Starting);
    changeState(TransportState::Started);
}

void FakeTransport::shutdown()
{
    m_connected = false;
    changeState(TransportState::Inactive);
    notifyDependents();
}

bool FakeTransport::isSupported(TffProtocolType p) const
{
    QMutexLocker lock(&m_net->mutex);
    return !m_net->unsupported.contains(p);
}

QStringList FakeTransport::broadcastForServers(int timeoutMs)
{
    // The log line is written before the lock is taken: write locks the same mutex, and a QMutex
    // is not recursive.
    m_net->write(QStringLiteral("broadcast %1 %2 t=%3").arg(protocolName(m_protocol), m_serverName).arg(timeoutMs));
    std::function<void()> during;
    {
        QMutexLocker lock(&m_net->mutex);
        ++m_net->broadcasts;
        // The hook is copied under the lock and called after the lock is released, so it can lock
        // the network without deadlocking.
        during = m_net->duringBroadcast;
    }
    if (during)
        during();
    QMutexLocker lock(&m_net->mutex);
    // The failure is checked after the hook runs, so the hook can still set it for this broadcast.
    // A protocol with no entry in answers gives an empty list.
    if (m_net->broadcastFails.contains(m_protocol))
        throw net::TransportError("network unreachable");
    return m_net->answers.value(m_protocol);
}

QStringList FakeTransport::readAliases(int timeoutMs, const net::LoginRequest &)
{
    m_net->write(QStringLiteral("aliases %1 t=%2").arg(m_serverName).arg(timeoutMs));
    QMutexLocker lock(&m_net->mutex);
    const auto it = m_net->servers.constFind(key());
    if (it == m_net->servers.constEnd() || it->aliasError)
        throw net::TransportError("no answer");
    return it->aliases;
}

int FakeTransport::connect(const QString &user, quint32 hash, int timeoutMs, qint64 &clientId)
{
    m_net->write(QStringLiteral("%1 %2 %3 u=%4 h=%5 t=%6")
                     .arg(m_isBase ? QStringLiteral("connect") : QStringLiteral("trial"), protocolName(m_protocol),
                          m_serverName, user)
                     .arg(hash)
                     .arg(timeoutMs));
    QMutexLocker lock(&m_net->mutex);
    const auto it = m_net->servers.constFind(key());
    // A missing or refusing server returns ResultServerNotFound instead of throwing; connectThrows
    // is checked only for a server that accepts.
    if (it == m_net->servers.constEnd() || !it->accepts)
        return net::ResultServerNotFound;
    if (it->connectThrows)
        throw net::TransportError("connection refused");
    m_connected = it->staysConnected;
    clientId = 42;
    return net::ResultOk;
}

std::unique_ptr<net::Transport> FakeTransportFactory::createTransport()
{
    bool first;
    {
        QMutexLocker lock(&m_net->mutex);
        // created counts every transport. Only the one made while it was 0 is the base, so the
        // second transport gets first == false.
        first = m_net->created++ == 0;
    }
    return std::make_unique<FakeTransport>(m_net, first);
}

} // namespace qvn::test
