/*
 * Builds the workstation's view of its network interfaces from QNetworkInterface and answers
 * questions about it: which addresses count as local interfaces, which peers lie on a local
 * subnet, which addresses are the machine's own, and which interfaces are dial-up links. Each
 * query takes a list of NetInterface values, so the same functions work on the system's list or on
 * one an InterfaceSource supplies. chooseLocalInterface ties them together: it reads one snapshot,
 * numbers its local interfaces, asks the caller's predicate about each, and stores the first
 * accepted one in the mutex-guarded process-wide choice.
 */
#include "platform/net/InterfaceList.h"

#include <QHostInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkInterface>

namespace qvn::net {

// Only IPv4 address entries are kept, and an interface counts as up only when the system reports
// it both up and running, so an adapter without a link is skipped by every later query.
QList<NetInterface> systemInterfaces()
{
    QList<NetInterface> out;
    const auto all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &qi : all) {
        NetInterface ni;
        ni.name = qi.name();
        ni.humanName = qi.humanReadableName();
        const auto flags = qi.flags();
        ni.up = flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning);
        ni.loopback = flags.testFlag(QNetworkInterface::IsLoopBack);
        ni.pointToPoint = flags.testFlag(QNetworkInterface::IsPointToPoint);
        ni.canBroadcast = flags.testFlag(QNetworkInterface::CanBroadcast);
        for (const QNetworkAddressEntry &e : qi.addressEntries()) {
            if (e.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            // The broadcast may be null and the prefix length -1 where the system reports none;
            // isLocalPeer treats a prefix outside 0..32 as 32.
            ni.ipv4.append({e.ip(), e.broadcast(), e.prefixLength()});
        }
        out.append(ni);
    }
    return out;
}

InterfaceSource defaultInterfaceSource()
{
    return &systemInterfaces;
}

QStringList localInterfaceEntries(const InterfaceSource &source)
{
    QStringList entries = interfaceListText(source ? source() : systemInterfaces());
    // interfaceListText always puts AllInterfacesEntry first, so dropping the first element leaves
    // only the adapter entries, or an empty list when no address qualifies.
    entries.removeFirst(); // the entry for all interfaces names no adapter
    return entries;
}

bool chooseLocalInterface(const InterfaceSource &source, const InterfaceChoice &use)
{
    // One snapshot serves both the numbering and the dial-up test, because the dial-up list reads
    // the same copy through its lambda, so interfaces cannot change between the two.
    const QList<NetInterface> ifaces = source ? source() : systemInterfaces();
    std::unique_ptr<TRasConnectionsList> ras;
    if (RasAvailable()) {
        ras = std::make_unique<TRasConnectionsList>([ifaces] { return ifaces; });
        ras->refresh();
    }
    const QList<LocalInterface> locals = localInterfaces(ifaces);
    for (int n = 0; n < locals.size(); ++n) {
        const LocalInterface &li = locals.at(n);
        if (use(li.hostName, li.address.toIPv4Address(), ras && ras->hasAddress(li.address))) {
            // The number is the position in localInterfaces, so an interface with two addresses
            // takes two numbers; the first accepted entry wins and later ones are not asked.
            setChosenInterface({n, li.address});
            return true;
        }
    }
    return false;
}

namespace {
// Wherever this file is linked or loaded, the connection manager's interface work is its own.
const bool kInterfaceWorkRegistered = (setInterfaceWork({&localInterfaceEntries, &chooseLocalInterface}), true);
} // namespace

bool isDialUpInterface(const NetInterface &iface)
{
    if (iface.pointToPoint)
        return true;
    for (const char *prefix : {"ppp", "wwan", "tun"})
        if (iface.name.startsWith(QLatin1String(prefix)))
            return true;
    return false;
}

QList<LocalInterface> localInterfaces(const QList<NetInterface> &ifaces)
{
    QList<LocalInterface> out;
    QString host;
    for (const NetInterface &ni : ifaces) {
        if (!ni.up || ni.loopback)
            continue;
        for (const NetAddressEntry &e : ni.ipv4) {
            if (e.ip.isNull() || e.ip.isLoopback())
                continue;
            // The host name is looked up once, and only when at least one address is listed.
            if (host.isNull())
                host = QHostInfo::localHostName();
            out.append({host, ni.name, e.ip});
        }
    }
    return out;
}

QStringList interfaceListText(const QList<NetInterface> &ifaces)
{
    QStringList out{AllInterfacesEntry};
    for (const LocalInterface &li : localInterfaces(ifaces))
        out.append(li.adapterName + QStringLiteral(": ") + li.address.toString());
    return out;
}

static QHostAddress plainIPv4(const QHostAddress &a)
{
    bool ok = false;
    const quint32 v4 = a.toIPv4Address(&ok);
    return ok ? QHostAddress(v4) : a;
}

bool isLocalPeer(const QHostAddress &peer, const QList<NetInterface> &ifaces)
{
    const QHostAddress p = plainIPv4(peer);
    if (p.isNull())
        return false;
    if (p.isLoopback())
        return true;
    if (p.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    for (const NetInterface &ni : ifaces) {
        if (!ni.up)
            continue;
        for (const NetAddressEntry &e : ni.ipv4) {
            // A host route (/32) or an unknown mask only admits the address itself.
            const int prefix = (e.prefixLength >= 0 && e.prefixLength <= 32) ? e.prefixLength : 32;
            if (p.isInSubnet(e.ip, prefix))
                return true;
        }
    }
    return false;
}

bool isOwnAddress(const QHostAddress &address, const QList<NetInterface> &ifaces)
{
    const QHostAddress a = plainIPv4(address);
    if (a.isLoopback())
        return true;
    for (const NetInterface &ni : ifaces) {
        for (const NetAddressEntry &e : ni.ipv4) {
            // A null address never matches; unlike isLocalPeer, this also looks at interfaces that
            // are down.
            if (!a.isNull() && e.ip == a)
                return true;
        }
    }
    return false;
}

namespace {
QMutex g_choiceMutex;
ChosenInterface g_choice;
} // namespace

ChosenInterface chosenInterface()
{
    QMutexLocker lock(&g_choiceMutex);
    return g_choice;
}

void setChosenInterface(const ChosenInterface &choice)
{
    QMutexLocker lock(&g_choiceMutex);
    g_choice = choice;
}

bool RasAvailable()
{
    // Point-to-point links are ordinary interfaces here; nothing has to be loaded first.
    return true;
}

TRasConnectionItem::TRasConnectionItem(TRasConnectionsList *list, QString entryName, QString deviceName,
                                       QList<QHostAddress> addresses)
    : m_list(list), m_entryName(std::move(entryName)), m_deviceName(std::move(deviceName)),
      m_addresses(std::move(addresses))
{
}

TRasConnectionsList::TRasConnectionsList(InterfaceSource source)
    : m_source(source ? std::move(source) : defaultInterfaceSource())
{
}

void TRasConnectionsList::refresh()
{
    m_items.clear();
    const QList<NetInterface> ifaces = m_source();
    for (const NetInterface &ni : ifaces) {
        // An item may have no address when the link has none yet; the change handler, when set,
        // runs after every refresh, even an empty one.
        if (!ni.up || ni.loopback || !isDialUpInterface(ni))
            continue;
        QList<QHostAddress> addrs;
        for (const NetAddressEntry &e : ni.ipv4)
            if (!e.ip.isNull())
                addrs.append(e.ip);
        m_items.push_back(std::make_unique<TRasConnectionItem>(this, ni.name, ni.humanName, addrs));
    }
    if (onChange)
        onChange();
}

const TRasConnectionItem &TRasConnectionsList::item(int i) const
{
    Q_ASSERT(i >= 0 && i < count());
    return *m_items.at(size_t(i));
}

QString TRasConnectionsList::entryName(int i) const
{
    return item(i).entryName();
}

void TRasConnectionsList::assignTo(QStringList &target) const
{
    target.clear();
    target.reserve(count());
    for (const auto &it : m_items)
        target.append(it->entryName());
}

bool TRasConnectionsList::hasAddress(const QHostAddress &address) const
{
    const QString text = address.toString();
    for (const auto &it : m_items)
        for (const QHostAddress &a : it->addresses())
            if (a.toString() == text)
                return true;
    return false;
}

} // namespace qvn::net
