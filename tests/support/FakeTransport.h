#pragma once
// A network of database servers in memory, and transports that reach it, for tests of the connection manager
// and of what is built on it. Every call a transport receives is written to the network's log.

#include "platform/net/ConnectionManager.h"

#include <QMap>
#include <QMutex>
#include <QSet>
#include <QStringList>

#include <functional>

namespace qvn::test {

struct FakeServer {
    QStringList aliases;
    bool aliasError = false;    // reading its aliases fails
    bool accepts = true;        // a connect answers 0
    bool connectThrows = false; // a connect fails with an error
    bool staysConnected = true; // after a 0 answer the transport reports itself connected
};

// Empty, it is a network where nothing answers.
struct FakeNetwork {
    QMutex mutex;
    QMap<net::TffProtocolType, QStringList> answers; // what a broadcast finds, per protocol
    QSet<net::TffProtocolType> broadcastFails;
    QSet<net::TffProtocolType> unsupported{net::TffProtocolType::ptIPXSPX, net::TffProtocolType::ptRegistry};
    QMap<QString, FakeServer> servers; // by entry "<name>@<address>"
    QStringList log;
    int broadcasts = 0;
    int created = 0;
    std::function<void()> duringBroadcast; // runs inside each broadcast, unlocked

    void write(const QString &line);
    // The log lines that start with prefix.
    QStringList lines(const QString &prefix);
};

class FakeTransport : public net::Transport {
public:
    FakeTransport(FakeNetwork *net, bool isBase) : m_net(net), m_isBase(isBase) {}

    // The single-user server is the one on this machine, whatever the server name says.
    static inline const QString SingleUserKey = QStringLiteral("(single user)");
    QString key() const;

    net::TffProtocolType protocol() const override { return m_protocol; }
    void setProtocol(net::TffProtocolType p) override { m_protocol = p; }
    QString serverName() const override { return m_serverName; }
    void setServerName(const QString &n) override { m_serverName = n; }
    bool isEnabled() const override { return m_enabled; }
    void setEnabled(bool e) override { m_enabled = e; }
    bool respondToBroadcasts() const override { return m_respond; }
    void setRespondToBroadcasts(bool r) override { m_respond = r; }
    void startup() override;
    void shutdown() override;
    bool isSupported(net::TffProtocolType p) const override;
    QStringList broadcastForServers(int timeoutMs) override;
    QStringList readAliases(int timeoutMs, const net::LoginRequest &) override;
    int connect(const QString &user, quint32 hash, int timeoutMs, qint64 &clientId) override;
    bool isConnected() const override { return m_connected; }
    void disconnect() override { m_connected = false; }

    // Lets a test drive the state as the automatic client's transport would.
    void setState(net::TransportState s) { changeState(s); }

private:
    FakeNetwork *m_net;
    bool m_isBase;
    net::TffProtocolType m_protocol = net::TffProtocolType::ptTCPIP;
    QString m_serverName;
    bool m_enabled = false;
    bool m_respond = false;
    bool m_connected = false;
};

// The first transport it makes is the manager's own ("connect" in the log), the others its trials ("trial").
class FakeTransportFactory : public net::TransportFactory {
public:
    explicit FakeTransportFactory(FakeNetwork *net) : m_net(net) {}
    std::unique_ptr<net::Transport> createTransport() override;
    // Not a real hash: the password's length shows in it, which is all the tests compare.
    quint32 passwordHash(const QString &password) const override { return quint32(password.size()) * 1000u + 7u; }

private:
    FakeNetwork *m_net;
};

} // namespace qvn::test
