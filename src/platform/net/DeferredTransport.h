#pragma once
// Transports made on first use. A deferred transport keeps the settings it is given until something needs the link
// (a server search, an alias list, a connection, a look at the real transport); then it makes the real transport,
// hands it the settings and its state, and passes everything on to it, mirroring its state from then on. The main
// program's database transports are made this way, so that the network library behind them is loaded with the first
// connection, not with the program's start.

#include "platform/net/ConnectionManager.h"

#include <functional>
#include <memory>

namespace qvn::net {

class DeferredTransport final : public Transport {
public:
    // Makes the real transport; it throws (TransportError or another std::exception) when it cannot.
    using Maker = std::function<std::unique_ptr<Transport>()>;

    explicit DeferredTransport(Maker maker);
    ~DeferredTransport() override;

    // The real transport, made now when it is not yet (throws as the maker does).
    Transport &real();

    TffProtocolType protocol() const override;
    void setProtocol(TffProtocolType protocol) override;
    QString serverName() const override;
    void setServerName(const QString &name) override;
    bool isEnabled() const override;
    void setEnabled(bool enabled) override;
    bool respondToBroadcasts() const override;
    void setRespondToBroadcasts(bool respond) override;

    void startup() override;
    void shutdown() override;
    // What this workstation supports, answered without making the real transport.
    bool isSupported(TffProtocolType protocol) const override;
    QStringList broadcastForServers(int timeoutMs) override;
    QStringList readAliases(int timeoutMs, const LoginRequest &login) override;
    int connect(const QString &userName, quint32 passwordHash, int timeoutMs, qint64 &clientId) override;
    bool isConnected() const override;
    void disconnect() override;

private:
    Maker m_maker;
    std::unique_ptr<Transport> m_made;
    TffProtocolType m_protocol = TffProtocolType::ptTCPIP;
    QString m_serverName;
    bool m_enabled = true;
    bool m_respondToBroadcasts = false;
};

// Hands out deferred transports over the factory `load` gives on first need (asked once, then kept).
class DeferredTransportFactory final : public TransportFactory {
public:
    using Loader = std::function<std::shared_ptr<TransportFactory>()>;
    explicit DeferredTransportFactory(Loader load) : m_load(std::move(load)) {}

    std::unique_ptr<Transport> createTransport() override;
    quint32 passwordHash(const QString &password) const override;

private:
    TransportFactory &real() const;

    Loader m_load;
    mutable std::shared_ptr<TransportFactory> m_real;
};

} // namespace qvn::net
