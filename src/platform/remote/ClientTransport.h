#pragma once
// The transport of the main program's database chain: the client end of a link to qvnserver,
// for the connection manager (TFFConnectionManager) and the remote engine.
//
//   ptTCPIP       server name "<name>@<IPv4 address>[:<port>]" (or "<host>[:<port>]");
//                 servers found by UDP discovery (net/Discovery.h, its process-wide settings)
//   ptSingleUser  the server of this machine on its local socket (the server name is not used)
//   ptIPXSPX, ptRegistry   not supported here
//
// connect() opens a channel greeting the server with the transport's alias ("NWSTK"); the
// remote engine then logs in and sends its requests over that channel (channel()).
// readAliases() asks the server for its description on a connection of its own, so it is not
// counted as a client.

#include "platform/net/ConnectionManager.h"
#include "platform/proto/Protocol.h"
#include "platform/remote/Channel.h"

#include <QString>

#include <memory>

namespace qvn::remote {

// How long a broadcast gathers answers at most, whatever the time-out: servers answer within
// milliseconds, and the search should not hold up the login for the whole table time-out.
inline constexpr int DiscoveryWindowMs = 1000;

class ClientTransport : public net::Transport {
public:
    explicit ClientTransport(QString alias = proto::DefaultAlias, QString singleUserName = {});
    ~ClientTransport() override;

    QString aliasName() const { return m_alias; }
    void setAliasName(const QString &alias) { m_alias = alias; }
    // The local socket of the single-user protocol (empty: proto::singleUserSocketName()).
    QString singleUserName() const { return m_singleUserName; }
    void setSingleUserName(const QString &name) { m_singleUserName = name; }

    net::TffProtocolType protocol() const override { return m_protocol; }
    void setProtocol(net::TffProtocolType protocol) override;
    QString serverName() const override { return m_serverName; }
    void setServerName(const QString &name) override;
    bool isEnabled() const override { return m_enabled; }
    void setEnabled(bool enabled) override { m_enabled = enabled; }
    bool respondToBroadcasts() const override { return m_respondToBroadcasts; }
    void setRespondToBroadcasts(bool respond) override { m_respondToBroadcasts = respond; }

    void startup() override;
    void shutdown() override;
    bool isSupported(net::TffProtocolType protocol) const override;
    QStringList broadcastForServers(int timeoutMs) override;
    QStringList readAliases(int timeoutMs, const net::LoginRequest &login) override;
    int connect(const QString &userName, quint32 passwordHash, int timeoutMs, qint64 &clientId) override;
    bool isConnected() const override;
    void disconnect() override;

    // Where the transport's settings point (throws net::TransportError when they name no server).
    Endpoint endpoint() const;
    // The channel of the last successful connect (null before it and after disconnect).
    std::shared_ptr<Channel> channel() const { return m_channel; }

    // The transport a Transport pointer stands for: itself, or the one a connection manager
    // wraps, or the one a deferred transport makes; nullptr when it is none of these.
    static ClientTransport *find(net::Transport *transport);

private:
    QString m_alias;
    QString m_singleUserName;
    net::TffProtocolType m_protocol = net::TffProtocolType::ptTCPIP;
    QString m_serverName;
    bool m_enabled = true;
    bool m_respondToBroadcasts = false;
    std::shared_ptr<Channel> m_channel;
};

class ClientTransportFactory : public net::TransportFactory {
public:
    explicit ClientTransportFactory(QString alias = proto::DefaultAlias, QString singleUserName = {})
        : m_alias(std::move(alias)), m_singleUserName(std::move(singleUserName))
    {
    }
    std::unique_ptr<net::Transport> createTransport() override;
    // FNV-1a of the UTF-8 text. It only fills the connection manager's field: the server's login
    // is a step of its own, with the password inside the encrypted stream (Channel::logIn).
    quint32 passwordHash(const QString &password) const override;

private:
    QString m_alias;
    QString m_singleUserName;
};

} // namespace qvn::remote
