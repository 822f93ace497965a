/*
 * Simulates, in memory, a network of database servers and the transports a connection manager uses
 * to reach it. A shared Network holds what each protocol's broadcast finds, the servers by entry
 * with their aliases and connect behaviour, and a log of every call. Transports read the Network
 * and append to its log under its mutex. The Factory hands out Transports bound to one Network and
 * marks only the first one as the base, so its connects log as "connect" while every later one
 * logs as "trial". Tests fill the Network, run the manager, then read the log back by line prefix.
 */
#pragma once
// A network of database servers in memory, and transports that reach it, for the connection
// manager's tests. Every call a transport receives is written to the log.

#include "platform/net/ConnectionManager.h"

#include <QMap>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QStringList>

#include <functional>

namespace fake {

using qvn::net::TffProtocolType;
using qvn::net::TransportState;

// Gives the short tags written into log lines, so a test can match e.g. "broadcast TCP "; a value
// outside the four listed gives "?".
inline QString protoName(TffProtocolType p)
{
    switch (p) {
    case TffProtocolType::ptSingleUser: return QStringLiteral("SU");
    case TffProtocolType::ptTCPIP: return QStringLiteral("TCP");
    case TffProtocolType::ptIPXSPX: return QStringLiteral("IPX");
    case TffProtocolType::ptRegistry: return QStringLiteral("REG");
    }
    return QStringLiteral("?");
}

struct Server {
    QStringList aliases;
    bool aliasError = false;     // reading its aliases fails
    bool accepts = true;         // a connect answers 0
    bool connectThrows = false;  // a connect fails with an error
    bool staysConnected = true;  // after a 0 answer the transport reports itself connected
};

// Shared by every transport of one factory. All fields are read and written under mutex, except
// that duringBroadcast is called after the lock is released.
struct Network {
    QMutex mutex;
    QMap<TffProtocolType, QStringList> answers;      // what a broadcast finds, per protocol
    QSet<TffProtocolType> broadcastFails;
    // IPX/SPX and registry start out unsupported, so only single-user and TCP/IP pass isSupported
    // unless a test edits the set.
    QSet<TffProtocolType> unsupported{TffProtocolType::ptIPXSPX, TffProtocolType::ptRegistry};
    QMap<QString, Server> servers;                   // by entry "<name>@<address>"
    QStringList log;
    int broadcasts = 0;
    int created = 0;
    std::function<void()> duringBroadcast;           // runs inside each broadcast, unlocked

    void write(const QString &line)
    {
        QMutexLocker lock(&mutex);
        log.append(line);
    }
    // Returns a copy of the matching log lines in the order they were written.
    QStringList lines(const QString &prefix)
    {
        QMutexLocker lock(&mutex);
        QStringList out;
        for (const QString &l : std::as_const(log))
            if (l.startsWith(prefix))
                out.append(l);
        return out;
    }
};

class Transport : public qvn::net::Transport {
public:
    Transport(Network *net, bool isBase) : m_net(net), m_isBase(isBase) {}

    // The single-user server is the one on this machine, whatever the server name says.
    static inline const QString SingleUserKey = QStringLiteral("(single user)");
    QString key() const { return m_protocol == TffProtocolType::ptSingleUser ? SingleUserKey : m_serverName; }

    TffProtocolType protocol() const override { return m_protocol; }
    void setProtocol(TffProtocolType p) override { m_protocol = p; }
    QString serverName() const override { return m_serverName; }
    void setServerName(const QString &n) override { m_serverName = n; }
    bool isEnabled() const override { return m_enabled; }
    void setEnabled(bool e) override { m_enabled = e; }
    bool respondToBroadcasts() const override { return m_respond; }
    void setRespondToBroadcasts(bool r) override { m_respond = r; }
    // Steps through Starting to Started, so anything hooked on state changes sees both
    // transitions.
    void startup() override
    {
        changeState(TransportState::Starting);
        changeState(TransportState::Started);
    }
    // Drops the connection before reporting Inactive, then notifies dependents, which manager
    // tests count.
    void shutdown() override
    {
        m_connected = false;
        changeState(TransportState::Inactive);
        notifyDependents();
    }
    bool isSupported(TffProtocolType p) const override
    {
        QMutexLocker lock(&m_net->mutex);
        return !m_net->unsupported.contains(p);
    }
    // The hook is copied under the lock and called outside it, so a hook that blocks leaves other
    // threads free to use the network. The failure check comes after the hook, so a failing
    // broadcast still runs it. A protocol with no answers entry yields an empty list.
    QStringList broadcastForServers(int timeoutMs) override
    {
        m_net->write(QStringLiteral("broadcast %1 %2 t=%3").arg(protoName(m_protocol), m_serverName).arg(timeoutMs));
        std::function<void()> during;
        {
            QMutexLocker lock(&m_net->mutex);
            ++m_net->broadcasts;
            during = m_net->duringBroadcast;
        }
        if (during)
            during();
        QMutexLocker lock(&m_net->mutex);
        if (m_net->broadcastFails.contains(m_protocol))
            throw qvn::net::TransportError("network unreachable");
        return m_net->answers.value(m_protocol);
    }
    // Looks the server up by key(), so a single-user transport finds the SingleUserKey entry
    // whatever its server name. A missing server or one with aliasError throws rather than
    // returning an empty list.
    QStringList readAliases(int timeoutMs, const qvn::net::LoginRequest &) override
    {
        m_net->write(QStringLiteral("aliases %1 t=%2").arg(m_serverName).arg(timeoutMs));
        QMutexLocker lock(&m_net->mutex);
        const auto it = m_net->servers.constFind(key());
        if (it == m_net->servers.constEnd() || it->aliasError)
            throw qvn::net::TransportError("no answer");
        return it->aliases;
    }
    // Logs before anything else, so failed attempts appear too. An absent or non-accepting server
    // returns ResultServerNotFound before connectThrows is checked, so connectThrows matters only
    // for servers that accept.
    int connect(const QString &user, quint32 hash, int timeoutMs, qint64 &clientId) override
    {
        m_net->write(QStringLiteral("%1 %2 %3 u=%4 h=%5 t=%6")
                         .arg(m_isBase ? QStringLiteral("connect") : QStringLiteral("trial"),
                              protoName(m_protocol), m_serverName, user)
                         .arg(hash)
                         .arg(timeoutMs));
        QMutexLocker lock(&m_net->mutex);
        const auto it = m_net->servers.constFind(key());
        if (it == m_net->servers.constEnd() || !it->accepts)
            return qvn::net::ResultServerNotFound;
        if (it->connectThrows)
            throw qvn::net::TransportError("connection refused");
        m_connected = it->staysConnected;
        clientId = 42;
        return qvn::net::ResultOk;
    }
    bool isConnected() const override { return m_connected; }
    void disconnect() override { m_connected = false; }

    // Lets a test drive the state as the automatic client's transport would.
    void setState(TransportState s) { changeState(s); }

private:
    Network *m_net;
    // Set only for the first transport the factory made, and picks "connect" or "trial" as the log
    // word.
    bool m_isBase;
    TffProtocolType m_protocol = TffProtocolType::ptTCPIP;
    QString m_serverName;
    bool m_enabled = false;
    bool m_respond = false;
    bool m_connected = false;
};

class Factory : public qvn::net::TransportFactory {
public:
    explicit Factory(Network *net) : m_net(net) {}
    // Counts creations under the lock, so even with several threads only one transport is made
    // base.
    std::unique_ptr<qvn::net::Transport> createTransport() override
    {
        bool first;
        {
            QMutexLocker lock(&m_net->mutex);
            first = m_net->created++ == 0;
        }
        return std::make_unique<Transport>(m_net, first);
    }
    // Length times 1000 plus 7, ignoring the characters: "secret" has 6 and gives 6007.
    quint32 passwordHash(const QString &password) const override { return quint32(password.size()) * 1000u + 7u; }

private:
    Network *m_net;
};

} // namespace fake
