// The server entries' text ("<name>@<host>[:<port>]"): plain text work, apart from the sockets of Discovery.cpp, so
// that the connection manager reads entries without the network library.

#include "platform/net/Discovery.h"

namespace qvn::net {

namespace {
bool allDigits(QStringView s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

bool parsePort(QStringView s, quint16 *port)
{
    if (!allDigits(s) || s.size() > 5)
        return false;
    const uint v = s.toUInt();
    if (v < 1 || v > 65535)
        return false;
    *port = quint16(v);
    return true;
}

QString serverEntryText(const QString &name, const QString &address, quint16 tcpPort)
{
    QString e = name + u'@' + address;
    if (tcpPort != DefaultServerPort)
        e += u':' + QString::number(tcpPort);
    return e;
}

QString DiscoveredServer::entry() const
{
    return serverEntryText(name, address, tcpPort);
}

QString addressHost(const QString &address)
{
    const int colon = address.indexOf(u':');
    if (colon < 0 || address.indexOf(u':', colon + 1) >= 0)
        return address; // no port, or not an IPv4 form at all
    if (!allDigits(QStringView(address).mid(colon + 1)))
        return address;
    return address.left(colon);
}

bool parseServerEntry(const QString &entry, QString *name, QString *host, quint16 *tcpPort)
{
    const int at = entry.indexOf(u'@');
    const QString n = at < 0 ? QString() : entry.left(at);
    const QString addr = at < 0 ? entry : entry.mid(at + 1);
    QString h = addr;
    quint16 port = DefaultServerPort;
    const int colon = addr.indexOf(u':');
    if (colon >= 0 && addr.indexOf(u':', colon + 1) < 0) {
        if (!parsePort(QStringView(addr).mid(colon + 1), &port))
            return false;
        h = addr.left(colon);
    }
    if (name)
        *name = n;
    if (host)
        *host = h;
    if (tcpPort)
        *tcpPort = port;
    return true;
}

} // namespace qvn::net
