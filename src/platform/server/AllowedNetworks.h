#pragma once
// Which peers the server serves.
//
// By default: loopback and the subnets of this machine's own interfaces that are up, read at
// the moment a peer asks (addresses can change while the server runs). A configured list of
// networks replaces the default entirely (loopback is then served only when listed).

#include "platform/net/InterfaceList.h"

#include <QHostAddress>
#include <QList>
#include <QString>

#include <optional>

namespace qvn::server {

// A network in CIDR form: "192.168.1.0/24", "10.0.0.7" (one address), "::1/128".
struct NetworkRange {
    QHostAddress network;
    int prefixLength = 32;

    bool contains(const QHostAddress &peer) const;
    QString text() const;
    bool operator==(const NetworkRange &) const = default;
};

// Parses one network; std::nullopt for anything that is not an address with an optional
// prefix length that fits it.
std::optional<NetworkRange> parseNetworkRange(const QString &text);

class AllowedNetworks {
public:
    // The default: loopback and the local subnets (read from the source at each check).
    AllowedNetworks();
    explicit AllowedNetworks(QList<NetworkRange> ranges);

    bool isDefault() const { return m_default; }
    QList<NetworkRange> ranges() const { return m_ranges; }
    void setInterfaceSource(net::InterfaceSource source);

    // An IPv4-mapped IPv6 peer is judged by its IPv4 address.
    bool allows(const QHostAddress &peer) const;
    // For log lines: "loopback and the local subnets" or "10.0.0.0/8, 192.168.1.0/24".
    QString describe() const;

private:
    bool m_default = true;
    QList<NetworkRange> m_ranges;
    net::InterfaceSource m_source;
};

// The address without an IPv4-mapped IPv6 wrapping ("::ffff:10.0.0.1" -> "10.0.0.1").
QHostAddress plainAddress(const QHostAddress &address);

} // namespace qvn::server
