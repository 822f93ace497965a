/*
 * Decides whether a peer address may be served. Each address is first reduced by plainAddress,
 * which unwraps IPv4-mapped IPv6 and drops the scope id. It is then either matched against the
 * configured ranges or, in default mode, accepted when loopback or local according to the
 * interface source. parseNetworkRange turns configuration text into those ranges.
 */
#include "platform/server/AllowedNetworks.h"

#include <QStringList>

namespace qvn::server {

QHostAddress plainAddress(const QHostAddress &address)
{
    if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        bool ok = false;
        const quint32 v4 = address.toIPv4Address(&ok);
        if (ok)
            return QHostAddress(v4);
    }
    QHostAddress plain = address;
    // With the scope id cleared, a link-local peer is judged by its address alone.
    plain.setScopeId(QString());
    return plain;
}

bool NetworkRange::contains(const QHostAddress &peer) const
{
    const QHostAddress p = plainAddress(peer);
    // A protocol mismatch is refused here, so an IPv4 peer never matches an IPv6 range, even one
    // with prefix 0.
    if (p.isNull() || p.protocol() != network.protocol())
        return false;
    return p.isInSubnet(network, prefixLength);
}

QString NetworkRange::text() const
{
    return network.toString() + u'/' + QString::number(prefixLength);
}

std::optional<NetworkRange> parseNetworkRange(const QString &text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (!t.contains(u'/')) {
        QHostAddress a;
        if (!a.setAddress(t))
            return std::nullopt;
        a = plainAddress(a);
        return NetworkRange{a, a.protocol() == QAbstractSocket::IPv4Protocol ? 32 : 128};
    }
    const auto [address, prefix] = QHostAddress::parseSubnet(t);
    if (address.isNull() || prefix < 0)
        return std::nullopt;
    return NetworkRange{address, prefix};
}

AllowedNetworks::AllowedNetworks() : m_source(net::defaultInterfaceSource()) {}

AllowedNetworks::AllowedNetworks(QList<NetworkRange> ranges)
    : m_default(false), m_ranges(std::move(ranges)), m_source(net::defaultInterfaceSource())
{
}

void AllowedNetworks::setInterfaceSource(net::InterfaceSource source)
{
    // An empty source falls back to the default, so allows() can always call m_source().
    m_source = source ? std::move(source) : net::defaultInterfaceSource();
}

bool AllowedNetworks::allows(const QHostAddress &peer) const
{
    const QHostAddress p = plainAddress(peer);
    if (p.isNull())
        return false;
    if (m_default) {
        if (p.isLoopback())
            return true;
        return net::isLocalPeer(p, m_source());
    }
    // With an explicit list, an empty list refuses every peer.
    for (const NetworkRange &r : m_ranges)
        if (r.contains(p))
            return true;
    return false;
}

QString AllowedNetworks::describe() const
{
    if (m_default)
        return QStringLiteral("loopback and the local subnets");
    if (m_ranges.isEmpty())
        return QStringLiteral("no network");
    QStringList parts;
    for (const NetworkRange &r : m_ranges)
        parts.append(r.text());
    return parts.join(QStringLiteral(", "));
}

} // namespace qvn::server
