#pragma once
// The workstation's network interfaces as the connection manager and the discovery see them:
// the interface list of the TCP/IP transport, the local interface by number, the dial-up
// (point-to-point) connections and the interface the TCP/IP transport is bound to.
//
// Everything reads the interfaces through an InterfaceSource, so tests describe a workstation
// of their own instead of the machine's real adapters.

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace qvn::net {

// One IPv4 address of an interface.
struct NetAddressEntry {
    QHostAddress ip;
    QHostAddress broadcast; // null when the interface has none
    int prefixLength = -1;  // -1 when unknown
};

// One network interface with its IPv4 addresses (IPv6 addresses are not kept: the database
// transport and the discovery speak IPv4 only).
struct NetInterface {
    QString name;      // system name: "eth0", "ppp0", "wlan0"
    QString humanName; // the name the system shows to people
    bool up = false;   // up and running
    bool loopback = false;
    bool pointToPoint = false;
    bool canBroadcast = false;
    QList<NetAddressEntry> ipv4;
};

using InterfaceSource = std::function<QList<NetInterface>()>;

// The machine's interfaces from QNetworkInterface, in the system's order.
QList<NetInterface> systemInterfaces();
// The source every object uses unless it is given another one.
InterfaceSource defaultInterfaceSource();

// A dial-up link: an interface the system marks point-to-point, or one named like the
// system's modem, mobile broadband and tunnel links (ppp*, wwan*, tun*).
bool isDialUpInterface(const NetInterface &iface);

// Local interface n of the workstation: the IPv4 addresses of the interfaces that are up,
// loopback excepted, in the system's order (an interface with two addresses counts twice).
struct LocalInterface {
    QString hostName;    // the workstation's host name
    QString adapterName; // NetInterface::name
    QHostAddress address;
};
QList<LocalInterface> localInterfaces(const QList<NetInterface> &ifaces);

// First entry of the interface list: it stands for all interfaces and names no adapter.
inline const QString AllInterfacesEntry = QStringLiteral("All interfaces");

// The TCP/IP interface list: AllInterfacesEntry first, then one entry per local interface
// (see localInterfaces) reading "<adapter name>: <IPv4 address>"; loopback is not listed.
QStringList interfaceListText(const QList<NetInterface> &ifaces);

// True when the peer is a loopback address or lies in the subnet of one of the interfaces
// that are up. An IPv4-mapped IPv6 peer is judged by its IPv4 address.
bool isLocalPeer(const QHostAddress &peer, const QList<NetInterface> &ifaces);

// True when the address is this machine's own: a loopback address or an IPv4 address of one of the interfaces.
// An IPv4-mapped IPv6 address is judged by its IPv4 address.
bool isOwnAddress(const QHostAddress &address, const QList<NetInterface> &ifaces);

// The local interface the TCP/IP transport uses (process-wide, like the transport layer it
// configures). number -1 and a null address mean "let the system choose"; a TCP/IP transport
// binds its outgoing sockets to the address when one is set.
struct ChosenInterface {
    int number = -1;
    QHostAddress address;
};
ChosenInterface chosenInterface();
void setChosenInterface(const ChosenInterface &choice);

// ---- The connection manager's interface work -------------------------------------------------
// The connection manager is part of the main program's start and the interface list is not (it needs the network
// library, which the program loads with its network module on first use), so the manager reaches these two
// through the functions registered with setInterfaceWork: this file registers its own wherever it is linked or
// loaded. A null source stands for the machine's interfaces (systemInterfaces).

// The local entries of the TCP/IP interface list: interfaceListText without the entry for all interfaces.
QStringList localInterfaceEntries(const InterfaceSource &source);
// Makes the first local interface that `use` accepts the chosen interface; `use` is given its host name, its
// IPv4 address and whether it is a dial-up link. False when it accepted none.
using InterfaceChoice = std::function<bool(const QString &hostName, quint32 address, bool dialUp)>;
bool chooseLocalInterface(const InterfaceSource &source, const InterfaceChoice &use);

struct InterfaceWork {
    QStringList (*localEntries)(const InterfaceSource &source) = nullptr;
    bool (*choose)(const InterfaceSource &source, const InterfaceChoice &use) = nullptr;
};
// Kept by the connection manager (ConnectionManager.cpp); until something is registered the manager finds no
// local interfaces.
void setInterfaceWork(const InterfaceWork &work);
InterfaceWork interfaceWork();

// ---- Dial-up connections -------------------------------------------------------------------

// Whether the dial-up functions are available on this workstation. On Linux they always are
// (the point-to-point interfaces are read from the interface list); the answer is decided once.
bool RasAvailable();

class TRasConnectionsList;

// One active dial-up connection: a point-to-point interface that is up.
class TRasConnectionItem {
public:
    TRasConnectionItem(TRasConnectionsList *list, QString entryName, QString deviceName, QList<QHostAddress> addresses);

    TRasConnectionsList *list() const { return m_list; }
    QString entryName() const { return m_entryName; }   // interface name, "ppp0"
    QString deviceName() const { return m_deviceName; } // the name the system shows
    // The addresses the link was given (its IP projection); empty when it has none yet.
    QList<QHostAddress> addresses() const { return m_addresses; }

private:
    TRasConnectionsList *m_list;
    QString m_entryName;
    QString m_deviceName;
    QList<QHostAddress> m_addresses;
};

// Owns its items, gives their number and calls its change handler after every refresh.
class TRasBaseList {
public:
    TRasBaseList() = default;
    TRasBaseList(const TRasBaseList &) = delete;
    TRasBaseList &operator=(const TRasBaseList &) = delete;
    virtual ~TRasBaseList() = default;

    int count() const { return int(m_items.size()); }
    std::function<void()> onChange;

protected:
    std::vector<std::unique_ptr<TRasConnectionItem>> m_items;
};

// The workstation's active dial-up connections.
class TRasConnectionsList : public TRasBaseList {
public:
    explicit TRasConnectionsList(InterfaceSource source = defaultInterfaceSource());

    // Empties the list and reads the connections again, in the system's order.
    void refresh();
    // i must lie in 0 .. count() - 1.
    const TRasConnectionItem &item(int i) const;
    QString entryName(int i) const;
    // Clears the target and fills it with every item's entry name.
    void assignTo(QStringList &target) const;
    // True when some connection was given this address (compared as text).
    bool hasAddress(const QHostAddress &address) const;

private:
    InterfaceSource m_source;
};

} // namespace qvn::net
