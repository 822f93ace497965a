#pragma once
// Finding database servers on the network by UDP.
//
// Protocol (UDP, IPv4, UTF-8 text, lines separated by "\n"):
//
//   request   "QVNSTOCK-DISCOVER 1"  (one datagram, at most MaxRequestSize bytes; a trailing
//                                     "\n" or "\r\n" is tolerated)
//   reply     "QVNSTOCK-SERVER 1\n<name>\n<address>\n<tcp port>\n<alias>[\n<alias>...]"
//             (at most MaxReplySize bytes; sent back to the address and port the request
//             came from)
//
// The client sends the request to each target on the discovery port and gathers every reply
// that arrives within the time-out. The default targets are the broadcast addresses of the
// interfaces that are up and can broadcast; DiscoverySettings::targets replaces them (tests
// use 127.0.0.1 only). The discovery port defaults to DefaultDiscoveryPort.
//
// A server entry, as the connection manager lists it, is "<name>@<address>", where the
// address is the IPv4 address text, followed by ":<tcp port>" only when the server's TCP port
// is not DefaultServerPort ("NWSTK@192.168.1.20", "NWSTK@192.168.1.20:30500").
//
// <name>: 1..63 printable characters, no "@". <address>: dotted IPv4.
// <tcp port>: 1..65535 in decimal. <alias>: 1..63 printable characters.

#include "platform/net/InterfaceList.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>

class QUdpSocket;

namespace qvn::net {

inline constexpr quint16 DefaultDiscoveryPort = 27182; // UDP, where servers listen for requests
inline constexpr quint16 DefaultServerPort = 27183;    // TCP, where a server takes connections
inline constexpr int MaxRequestSize = 64;
inline constexpr int MaxReplySize = 2048;
inline constexpr int MaxNameLength = 63;

inline const QByteArray DiscoveryRequest = QByteArrayLiteral("QVNSTOCK-DISCOVER 1");
inline const QByteArray DiscoveryReplyHeader = QByteArrayLiteral("QVNSTOCK-SERVER 1");

// Thrown when the discovery cannot be sent at all (no target, no socket, every send failed).
class DiscoveryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a server says about itself.
struct DiscoveredServer {
    QString name;
    QString address; // IPv4 text
    quint16 tcpPort = DefaultServerPort;
    QStringList aliases;

    // "<name>@<address>" with ":<port>" when the port is not the default.
    QString entry() const;
    bool operator==(const DiscoveredServer &) const = default;
};

// Process-wide discovery settings, read by the TCP/IP transport when it broadcasts.
struct DiscoverySettings {
    QList<QHostAddress> targets; // empty: the broadcast addresses of the interfaces
    quint16 port = DefaultDiscoveryPort;
};
DiscoverySettings discoverySettings();
void setDiscoverySettings(const DiscoverySettings &settings);

// ---- Names ---------------------------------------------------------------------------------

// Names and aliases come from the network and end up in lists, messages and the workstation's
// pin file, so only text that shows as it is passes: no control, format or line-separating
// character, which could start a line of its own or hide what the name says.
bool isPrintableText(QStringView text);
// 1..MaxNameLength printable characters, no "@" (it separates the name from the address).
bool isServerName(QStringView name);
// 1..MaxNameLength printable characters.
bool isServerAlias(QStringView alias);

// ---- Server entries ------------------------------------------------------------------------

QString serverEntryText(const QString &name, const QString &address, quint16 tcpPort);
// Splits "<name>@<host>[:<port>]". Without "@" the whole text is the host and the name is
// empty. Returns false when the port part is present but not a port number.
bool parseServerEntry(const QString &entry, QString *name, QString *host, quint16 *tcpPort);
// A port as entries write it: 1..65535 in plain decimal digits.
bool parsePort(QStringView text, quint16 *port);
// The host of an address text "<host>[:<port>]" (the port, when present, removed).
QString addressHost(const QString &address);

// ---- Datagrams -----------------------------------------------------------------------------

bool isDiscoveryRequest(const QByteArray &datagram);
// The reply text; empty when the server's description breaks the rules above.
QByteArray buildServerReply(const DiscoveredServer &server);
// False for anything that is not a well-formed reply (the server is left untouched then).
bool parseServerReply(const QByteArray &datagram, DiscoveredServer *server);

// The address a reply announces: the configured one when set; else 127.0.0.1 for a loopback
// peer, else the address of the local interface (up) whose subnet holds the peer; empty when
// there is none.
QString replyAddress(const QString &configured, const QHostAddress &peer, const QList<NetInterface> &ifaces);

// ---- Client --------------------------------------------------------------------------------

// The broadcast address of every IPv4 address of the interfaces that are up, not loopback and
// able to broadcast, without repeats.
QList<QHostAddress> defaultDiscoveryTargets(const QList<NetInterface> &ifaces);
// DiscoverySettings::targets when set, else defaultDiscoveryTargets(systemInterfaces()).
QList<QHostAddress> effectiveDiscoveryTargets();

// Sends the request to every target on the port and collects the replies for timeoutMs
// (blocking; works without an event loop). Each server appears once, in order of arrival.
// Throws DiscoveryError when there is no target or nothing could be sent.
QList<DiscoveredServer> discover(int timeoutMs, const QList<QHostAddress> &targets, quint16 port);
// discover() with the process-wide settings, as the list of server entries.
QStringList discoverServerEntries(int timeoutMs);

// ---- Responder -----------------------------------------------------------------------------

// Answers discovery requests on a UDP port for one server. Lives in the thread that runs its
// event loop (the server's main thread). Datagrams that are not a request, larger than
// MaxRequestSize, or from a peer the filter refuses get no answer.
class DiscoveryResponder : public QObject {
    Q_OBJECT
public:
    using PeerFilter = std::function<bool(const QHostAddress &peer)>;

    explicit DiscoveryResponder(QObject *parent = nullptr);
    ~DiscoveryResponder() override;

    // What the replies say. An empty address makes each reply carry the address of the local
    // interface whose subnet holds the peer (127.0.0.1 for a loopback peer); a request from a
    // peer on no local subnet then gets no answer.
    void setServer(const DiscoveredServer &server);
    DiscoveredServer server() const { return m_server; }

    // Which peers get an answer. Default: loopback and the subnets of this machine's
    // interfaces (isLocalPeer on the interface source).
    void setPeerFilter(PeerFilter filter);
    void setInterfaceSource(InterfaceSource source);

    // Binds the port (0: the system picks one; see port()). False with errorString() when the
    // port cannot be bound or the server description breaks the rules of the reply.
    bool start(const QHostAddress &bindAddress = QHostAddress(QHostAddress::AnyIPv4),
               quint16 port = DefaultDiscoveryPort);
    void stop();
    bool isRunning() const;
    quint16 port() const;
    QString errorString() const { return m_error; }

signals:
    void answered(const QHostAddress &peer, quint16 peerPort);
    void ignored(const QHostAddress &peer, quint16 peerPort, const QString &reason);

private:
    void readPending();

    QUdpSocket *m_socket = nullptr;
    DiscoveredServer m_server;
    PeerFilter m_filter;
    InterfaceSource m_source;
    QString m_error;
};

} // namespace qvn::net
