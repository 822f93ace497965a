/*
 * Finds database servers over UDP and answers such searches. A client sends a fixed request to
 * configured targets, or else to the broadcast address of each usable interface. It gathers the
 * valid replies that arrive within the time-out, keeping one per server entry. A server runs a
 * DiscoveryResponder that answers each valid request from an allowed peer with UTF-8 lines:
 * header, name, IPv4 address, TCP port, then one alias per line. Building and parsing share the
 * same name, address and size checks. The settings are global, guarded by a mutex and copied out
 * for each use.
 */
#include "platform/net/Discovery.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkDatagram>
#include <QSet>
#include <QStringDecoder>
#include <QThread>
#include <QUdpSocket>

namespace qvn::net {

// ---- Names ---------------------------------------------------------------------------------

bool isPrintableText(QStringView text)
{
    // Goes by code point, so a surrogate pair is judged as the one character it encodes.
    for (const char32_t c : text.toUcs4()) {
        // Separators of lines and paragraphs count as printable to Qt, but break a line all the same.
        const QChar::Category category = QChar::category(c);
        if (!QChar::isPrint(c) || category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
            return false;
    }
    return true;
}

bool isServerName(QStringView name)
{
    // A name may not hold '@' because the entry form "<name>@<address>" splits on it; aliases are
    // not limited this way.
    return isServerAlias(name) && !name.contains(u'@');
}

bool isServerAlias(QStringView alias)
{
    // The length limit counts UTF-16 code units, not characters.
    return !alias.isEmpty() && alias.size() <= MaxNameLength && isPrintableText(alias);
}

// ---- Settings ------------------------------------------------------------------------------

namespace {
QMutex g_settingsMutex;
DiscoverySettings g_settings;

// Dotted IPv4 in its plain written form ("10.0.0.5", not "10.5" or " 10.0.0.5").
bool validIPv4Text(const QString &s)
{
    QHostAddress a;
    // Comparing with toString rejects any text whose written form Qt would change, so only the
    // exact dotted form passes.
    return a.setAddress(s) && a.protocol() == QAbstractSocket::IPv4Protocol && a.toString() == s;
}

QHostAddress plainIPv4(const QHostAddress &a)
{
    // An IPv4-mapped IPv6 address becomes plain IPv4, so the loopback and subnet checks and the
    // replies see the IPv4 form.
    bool ok = false;
    const quint32 v4 = a.toIPv4Address(&ok);
    return ok ? QHostAddress(v4) : a;
}
} // namespace

DiscoverySettings discoverySettings()
{
    // Returns a copy, so a caller reads one consistent set without keeping the lock.
    QMutexLocker lock(&g_settingsMutex);
    return g_settings;
}

void setDiscoverySettings(const DiscoverySettings &settings)
{
    QMutexLocker lock(&g_settingsMutex);
    g_settings = settings;
}

// ---- Datagrams -----------------------------------------------------------------------------

bool isDiscoveryRequest(const QByteArray &datagram)
{
    // Checked before copying; only one trailing line end is removed, so a request followed by
    // "\n\n" is refused.
    if (datagram.size() > MaxRequestSize)
        return false;
    QByteArray d = datagram;
    if (d.endsWith("\r\n"))
        d.chop(2);
    else if (d.endsWith('\n'))
        d.chop(1);
    return d == DiscoveryRequest;
}

QByteArray buildServerReply(const DiscoveredServer &server)
{
    // An empty result means the server cannot be announced; callers test for it with isEmpty.
    if (!isServerName(server.name) || !validIPv4Text(server.address) || server.tcpPort == 0)
        return {};
    QByteArray out = DiscoveryReplyHeader;
    out += '\n' + server.name.toUtf8();
    out += '\n' + server.address.toUtf8();
    out += '\n' + QByteArray::number(server.tcpPort);
    for (const QString &alias : server.aliases) {
        if (!isServerAlias(alias))
            return {};
        out += '\n' + alias.toUtf8();
    }
    // Checked on the whole reply, so no reply is built that parseServerReply would refuse for its
    // size.
    if (out.size() > MaxReplySize)
        return {};
    return out;
}

bool parseServerReply(const QByteArray &datagram, DiscoveredServer *server)
{
    if (datagram.isEmpty() || datagram.size() > MaxReplySize)
        return false;
    // Bytes that are not valid UTF-8 refuse the whole datagram rather than being replaced.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder(datagram);
    if (decoder.hasError())
        return false;
    QStringList lines = text.split(u'\n');
    // One trailing newline is dropped only past four lines: "H\nN\nA\nP\n" gives four lines, but
    // with "H\nN\nA\n" the empty fourth line stays and is read as the port text.
    if (lines.size() > 4 && lines.last().isEmpty())
        lines.removeLast();
    for (QString &l : lines)
        if (l.endsWith(u'\r'))
            l.chop(1);
    if (lines.size() < 4 || lines.at(0) != QString::fromLatin1(DiscoveryReplyHeader))
        return false;
    DiscoveredServer s;
    s.name = lines.at(1);
    s.address = lines.at(2);
    if (!isServerName(s.name) || !validIPv4Text(s.address) || !parsePort(lines.at(3), &s.tcpPort))
        return false;
    // Every line after the port is an alias; a single bad one, including an empty line in the
    // middle, refuses the whole reply.
    for (int i = 4; i < lines.size(); ++i) {
        if (!isServerAlias(lines.at(i)))
            return false;
        s.aliases.append(lines.at(i));
    }
    // server may be null to only validate, and it is written only on success.
    if (server)
        *server = s;
    return true;
}

QString replyAddress(const QString &configured, const QHostAddress &peer, const QList<NetInterface> &ifaces)
{
    // A configured address always wins; otherwise it is chosen from the peer's position.
    if (!configured.isEmpty())
        return configured;
    const QHostAddress p = plainIPv4(peer);
    if (p.isLoopback())
        return QStringLiteral("127.0.0.1");
    for (const NetInterface &ni : ifaces) {
        if (!ni.up || ni.loopback)
            continue;
        for (const NetAddressEntry &e : ni.ipv4) {
            // An out-of-range prefix is taken as 32, so such an entry matches only its own
            // address.
            const int prefix = (e.prefixLength >= 0 && e.prefixLength <= 32) ? e.prefixLength : 32;
            if (p.isInSubnet(e.ip, prefix))
                return e.ip.toString();
        }
    }
    return {};
}

// ---- Client --------------------------------------------------------------------------------

QList<QHostAddress> defaultDiscoveryTargets(const QList<NetInterface> &ifaces)
{
    QList<QHostAddress> out;
    for (const NetInterface &ni : ifaces) {
        // Only interfaces that are up, not loopback and able to broadcast; each broadcast address
        // is listed once.
        if (!ni.up || ni.loopback || !ni.canBroadcast)
            continue;
        for (const NetAddressEntry &e : ni.ipv4)
            if (!e.broadcast.isNull() && !out.contains(e.broadcast))
                out.append(e.broadcast);
    }
    return out;
}

QList<QHostAddress> effectiveDiscoveryTargets()
{
    const DiscoverySettings s = discoverySettings();
    return s.targets.isEmpty() ? defaultDiscoveryTargets(systemInterfaces()) : s.targets;
}

QList<DiscoveredServer> discover(int timeoutMs, const QList<QHostAddress> &targets, quint16 port)
{
    if (targets.isEmpty())
        throw DiscoveryError("no network to search for servers");
    if (port == 0)
        throw DiscoveryError("no discovery port");
    QUdpSocket sock;
    // Port 0 lets the system choose a free local port for the replies to come back to.
    if (!sock.bind(QHostAddress(QHostAddress::AnyIPv4), 0))
        throw DiscoveryError(("cannot open the discovery socket: " + sock.errorString()).toStdString());
    int sent = 0;
    // Only complete writes count; a search fails only when no target got the request.
    for (const QHostAddress &t : targets)
        if (sock.writeDatagram(DiscoveryRequest, t, port) == DiscoveryRequest.size())
            ++sent;
    if (sent == 0)
        throw DiscoveryError(("cannot send the discovery request: " + sock.errorString()).toStdString());

    QList<DiscoveredServer> found;
    QSet<QString> seen;
    QElapsedTimer timer;
    timer.start();
    for (;;) {
        while (sock.hasPendingDatagrams()) {
            // One byte over the reply limit tells an oversized reply from a full one.
            const QNetworkDatagram d = sock.receiveDatagram(MaxReplySize + 1);
            if (!d.isValid())
                break;
            DiscoveredServer s;
            if (d.data().size() > MaxReplySize || !parseServerReply(d.data(), &s))
                continue;
            // A server heard through two targets answers twice; only its first reply is kept, so
            // the list keeps arrival order.
            if (seen.contains(s.entry()))
                continue;
            seen.insert(s.entry());
            found.append(s);
        }
        // The search always runs to the end of the time-out, however many replies arrive; each
        // wait is cut to the time left.
        const qint64 left = qint64(timeoutMs) - timer.elapsed();
        if (left <= 0)
            break;
        // A wait that ends by time-out loops back and stops when no time is left.
        if (!sock.waitForReadyRead(int(left)) && !sock.hasPendingDatagrams() &&
            sock.error() != QAbstractSocket::SocketTimeoutError)
            QThread::msleep(10); // a socket error that does not end the wait: do not spin
    }
    return found;
}

QStringList discoverServerEntries(int timeoutMs)
{
    const DiscoverySettings s = discoverySettings();
    // Targets and port come from the same settings copy, so a concurrent change cannot mix the
    // two.
    const QList<QHostAddress> targets = s.targets.isEmpty() ? defaultDiscoveryTargets(systemInterfaces()) : s.targets;
    QStringList out;
    for (const DiscoveredServer &srv : discover(timeoutMs, targets, s.port))
        out.append(srv.entry());
    return out;
}

// ---- Responder -----------------------------------------------------------------------------

DiscoveryResponder::DiscoveryResponder(QObject *parent) : QObject(parent), m_source(defaultInterfaceSource()) {}

DiscoveryResponder::~DiscoveryResponder() = default;

void DiscoveryResponder::setServer(const DiscoveredServer &server)
{
    m_server = server;
}

void DiscoveryResponder::setPeerFilter(PeerFilter filter)
{
    m_filter = std::move(filter);
}

void DiscoveryResponder::setInterfaceSource(InterfaceSource source)
{
    m_source = source ? std::move(source) : defaultInterfaceSource();
}

bool DiscoveryResponder::start(const QHostAddress &bindAddress, quint16 port)
{
    stop();
    m_error.clear();
    // Check the description once with a stand-in address when the address is chosen per peer.
    DiscoveredServer probe = m_server;
    if (probe.address.isEmpty())
        probe.address = QStringLiteral("127.0.0.1");
    if (buildServerReply(probe).isEmpty()) {
        m_error = tr("The server's name, address, port or aliases cannot be announced.");
        return false;
    }
    // The socket is a child of this object, and stop deletes it; start stops first, so calling it
    // again rebinds.
    m_socket = new QUdpSocket(this);
    if (!m_socket->bind(bindAddress, port)) {
        m_error = m_socket->errorString();
        delete m_socket;
        m_socket = nullptr;
        return false;
    }
    // Requests are answered from readyRead, so the responder's thread must run an event loop.
    connect(m_socket, &QUdpSocket::readyRead, this, &DiscoveryResponder::readPending);
    return true;
}

void DiscoveryResponder::stop()
{
    delete m_socket;
    m_socket = nullptr;
}

bool DiscoveryResponder::isRunning() const
{
    return m_socket != nullptr;
}

quint16 DiscoveryResponder::port() const
{
    // With port 0 given to start, this reports the port the system chose.
    return m_socket ? m_socket->localPort() : 0;
}

void DiscoveryResponder::readPending()
{
    // m_socket is checked on each pass because a slot connected to ignored or answered may stop
    // the responder.
    while (m_socket && m_socket->hasPendingDatagrams()) {
        // One byte more than a request may have tells an oversized datagram from a full one;
        // the rest of a larger datagram is discarded by the read.
        const QNetworkDatagram d = m_socket->receiveDatagram(MaxRequestSize + 1);
        if (!d.isValid())
            break;
        const QHostAddress peer = plainIPv4(d.senderAddress());
        // A sender port the datagram does not report becomes 0, which is refused below.
        const quint16 peerPort = quint16(d.senderPort() > 0 ? d.senderPort() : 0);
        if (d.data().size() > MaxRequestSize) {
            emit ignored(peer, peerPort, QStringLiteral("oversized"));
            continue;
        }
        if (!isDiscoveryRequest(d.data())) {
            emit ignored(peer, peerPort, QStringLiteral("not a request"));
            continue;
        }
        // Without a filter, only peers that isLocalPeer accepts for the current interface list are
        // answered.
        const bool allowed = m_filter ? m_filter(peer) : isLocalPeer(peer, m_source());
        if (peerPort == 0 || !allowed) {
            emit ignored(peer, peerPort, QStringLiteral("peer refused"));
            continue;
        }
        DiscoveredServer s = m_server;
        // The address is chosen for each peer from a copy, so m_server keeps the configured value,
        // empty or not.
        s.address = replyAddress(m_server.address, peer, m_source());
        const QByteArray reply = buildServerReply(s);
        if (reply.isEmpty()) {
            emit ignored(peer, peerPort, QStringLiteral("no reply address"));
            continue;
        }
        m_socket->writeDatagram(reply, peer, peerPort);
        emit answered(peer, peerPort);
    }
}

} // namespace qvn::net
