/*
 * Wraps one transport made by a factory and, on the first ConnectTransport, searches for a server
 * with a second transport of its own, trying the protocols of four ordered slots, and then points
 * the wrapped transport at the server found. Changing a search setting resets the search state so
 * that the next connect searches again. Trial connections log in with a user name and password
 * hash kept in file-level globals shared by every manager; the hash is filled once from the
 * OnLogin event. Events can offer a stored protocol, choose among found servers and interfaces,
 * and record the protocol that worked. A state-change hook on the registered automatic client
 * transport warns when that transport leaves Inactive.
 */
#include "platform/net/ConnectionManager.h"

#include "platform/net/Discovery.h"

#include <QMutex>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QSet>
#include <QtDebug>

#include <algorithm>
#include <atomic>

namespace qvn::net {

// ---- Protocols -----------------------------------------------------------------------------

TffProtocolType toFfProtocol(TTryProtocolType p)
{
    // An unused slot has no transport protocol, so callers must drop ptNone before converting; the
    // search stops at the first empty slot and checks the stored protocol before it gets here.
    switch (p) {
    case ptSingleUser: return TffProtocolType::ptSingleUser;
    case ptTCPIP: return TffProtocolType::ptTCPIP;
    case ptIPXSPX: return TffProtocolType::ptIPXSPX;
    case ptRegistry: return TffProtocolType::ptRegistry;
    case ptNone: break;
    }
    throw std::invalid_argument("an unused protocol slot names no protocol");
}

TTryProtocolType toTryProtocol(TffProtocolType p)
{
    // Any value not listed maps back to ptNone.
    switch (p) {
    case TffProtocolType::ptSingleUser: return ptSingleUser;
    case TffProtocolType::ptTCPIP: return ptTCPIP;
    case TffProtocolType::ptIPXSPX: return ptIPXSPX;
    case TffProtocolType::ptRegistry: return ptRegistry;
    }
    return ptNone;
}

bool isProtocolSupportedHere(TffProtocolType p)
{
    // Only TCP/IP and single-user count as supported; IPX/SPX and registry do not.
    return p == TffProtocolType::ptTCPIP || p == TffProtocolType::ptSingleUser;
}

// ---- Transport -----------------------------------------------------------------------------

void Transport::changeState(TransportState to)
{
    // The hook hears only real changes, with both the old state and the new one.
    const TransportState from = m_state;
    m_state = to;
    if (m_stateHook && from != to)
        m_stateHook(from, to);
}

void Transport::notifyDependents()
{
    if (m_dependentsHook)
        m_dependentsHook();
}

namespace {
// Not owned here: InstallWarning only touches the transport while this pointer still names it.
std::atomic<Transport *> g_automaticTransport{nullptr};

// The login the trial connections use, shared by every manager.
QMutex g_loginMutex;
// Empty together with a zero hash means nothing is kept, and KeepLoginFromEvent then asks OnLogin
// again.
QString g_loginUserName; // up to 31 characters
quint32 g_loginPasswordHash = 0;

constexpr int MaxLoginNameLength = 31;
// The server name the search's transport carries while it broadcasts, before any server is known.
const QString PlaceholderServerName = QStringLiteral("OrchardLampPost");
// Stands in for the broadcast's answer when broadcasting on TCP/IP throws, and counts as local
// when it is the only entry.
const QString LocalServerEntry = QStringLiteral("local@127.0.0.1");
} // namespace

Transport *automaticClientTransport()
{
    return g_automaticTransport.load();
}

void setAutomaticClientTransport(Transport *transport)
{
    g_automaticTransport.store(transport);
}

// ---- Interface work ------------------------------------------------------------------------

namespace {
// Function pointers only, constant-initialised: registration may come from another file's start-up code.
std::atomic<QStringList (*)(const InterfaceSource &)> g_localEntries{nullptr};
std::atomic<bool (*)(const InterfaceSource &, const InterfaceChoice &)> g_choose{nullptr};
} // namespace

void setInterfaceWork(const InterfaceWork &work)
{
    g_localEntries.store(work.localEntries);
    g_choose.store(work.choose);
}

InterfaceWork interfaceWork()
{
    return {g_localEntries.load(), g_choose.load()};
}

// ---- Construction and properties -----------------------------------------------------------

TFFConnectionManager::TFFConnectionManager(std::shared_ptr<TransportFactory> factory) : m_factory(std::move(factory))
{
    // The manager owns the wrapped transport it makes here; a missing factory or transport throws
    // before any hook is set.
    if (!m_factory)
        throw std::invalid_argument("the connection manager needs a transport factory");
    m_base = m_factory->createTransport();
    if (!m_base)
        throw std::invalid_argument("the transport factory made no transport");
    // Users of the manager hear of changes of the wrapped transport, except while the manager
    // points it at the server its search found.
    m_base->setDependentsHook([this] {
        if (!m_suppressNotify.load())
            notifyDependents();
    });
    // The manager's state follows the wrapped transport's, so the manager's own state hook fires
    // on the wrapped transport's changes.
    m_base->setStateChangeHook([this](TransportState, TransportState to) { changeState(to); });
    // The server name is truncated to MaxServerNameLength before it reaches the wrapped transport.
    SetServerName(QStringLiteral("Local"));
}

TFFConnectionManager::~TFFConnectionManager()
{
    // The hooks capture this, so they are removed before the manager goes, leaving the transports
    // with no callback into a destroyed object.
    InstallWarning(false);
    m_base->setDependentsHook(nullptr);
    m_base->setStateChangeHook(nullptr);
}

QString TFFConnectionManager::AliasName() const
{
    QMutexLocker lock(&m_searchLock);
    return m_aliasName;
}

void TFFConnectionManager::SetAliasName(const QString &value)
{
    QMutexLocker lock(&m_searchLock);
    if (value == m_aliasName)
        return;
    m_aliasName = value;
    // State 0 means "not searched", so the next ConnectTransport searches again with the new
    // alias.
    m_searchState.store(0);
}

TTryPriorityAliasType TFFConnectionManager::TryPriorityAlias() const
{
    QMutexLocker lock(&m_searchLock);
    return m_tryPriorityAlias;
}

void TFFConnectionManager::SetTryPriorityAlias(TTryPriorityAliasType value)
{
    QMutexLocker lock(&m_searchLock);
    if (value == m_tryPriorityAlias)
        return;
    m_tryPriorityAlias = value;
    m_searchState.store(0);
}

TTryPriorityLocationType TFFConnectionManager::TryPriorityLocation() const
{
    QMutexLocker lock(&m_searchLock);
    return m_tryPriorityLocation;
}

void TFFConnectionManager::SetTryPriorityLocation(TTryPriorityLocationType value)
{
    QMutexLocker lock(&m_searchLock);
    if (value == m_tryPriorityLocation)
        return;
    m_tryPriorityLocation = value;
    m_searchState.store(0);
}

TTryProtocolType TFFConnectionManager::TryProtocol(int slot) const
{
    // Slots are numbered from 1; the range is checked before the lock is taken.
    if (slot < 1 || slot > 4)
        throw std::out_of_range("protocol slots are numbered 1 to 4");
    QMutexLocker lock(&m_searchLock);
    return m_slots[slot - 1];
}

void TFFConnectionManager::SetTryProtocol(int slot, TTryProtocolType value)
{
    if (slot < 1 || slot > 4)
        throw std::out_of_range("protocol slots are numbered 1 to 4");
    QMutexLocker lock(&m_searchLock);
    // Works on a copy so that m_slots and the search state change only when the final order
    // differs.
    TTryProtocolType s[4];
    std::copy(std::begin(m_slots), std::end(m_slots), s);
    const int n = slot - 1;
    // While loading, no reordering happens, so the slots may hold gaps or duplicates exactly as
    // they were saved.
    if (m_loading) {
        // Stored settings are taken as they were saved.
        s[n] = value;
    } else {
        // Clearing a slot shifts the later ones left: [TCPIP, SingleUser, IPXSPX, None] with slot
        // 1 cleared becomes [SingleUser, IPXSPX, None, None].
        if (value == ptNone) {
            for (int i = n; i < 3; ++i)
                s[i] = s[i + 1];
            s[3] = ptNone;
        } else {
            const TTryProtocolType old = s[n];
            int other = -1;
            for (int i = 0; i < 4; ++i)
                if (i != n && s[i] == value)
                    other = i;
            // A protocol already in another slot is never duplicated: with [TCPIP, SingleUser,
            // None, None], setting slot 2 to TCPIP swaps them, while setting slot 3 to TCPIP
            // changes nothing because slot 3 was empty.
            if (other < 0) {
                // A new protocol in a slot behind an empty one moves forward: [TCPIP, None, None,
                // None] with slot 4 set to SingleUser ends as [TCPIP, SingleUser, None, None].
                s[n] = value;
            } else if (old != ptNone) {
                s[n] = value;
                s[other] = old;
            }
        }
        // Unused slots go behind the used ones, which keep their order.
        std::stable_partition(std::begin(s), std::end(s), [](TTryProtocolType p) { return p != ptNone; });
    }
    if (!std::equal(std::begin(s), std::end(s), std::begin(m_slots))) {
        std::copy(std::begin(s), std::end(s), m_slots);
        m_searchState.store(0);
    }
}

void TFFConnectionManager::SetWarnOnAutomaticConnect(bool value)
{
    // While loading, the hook is only remembered as wanted; Loaded installs it.
    if (value == m_warnOnAutomaticConnect)
        return;
    m_warnOnAutomaticConnect = value;
    if (!m_loading)
        InstallWarning(value);
}

void TFFConnectionManager::Loaded()
{
    // Ends loading: from now on SetTryProtocol reorders slots and SetWarnOnAutomaticConnect
    // installs or removes the hook at once.
    m_loading = false;
    if (m_warnOnAutomaticConnect)
        InstallWarning(true);
}

TffProtocolType TFFConnectionManager::Protocol() const
{
    return m_base->protocol();
}

void TFFConnectionManager::SetProtocol(TffProtocolType value)
{
    // Unchanged values are not passed on, so the wrapped transport sees no needless set.
    if (m_base->protocol() != value)
        m_base->setProtocol(value);
}

QString TFFConnectionManager::ServerName() const
{
    return m_base->serverName().left(MaxServerNameLength);
}

void TFFConnectionManager::SetServerName(const QString &value)
{
    const QString v = value.left(MaxServerNameLength);
    if (m_base->serverName() != v)
        m_base->setServerName(v);
}

bool TFFConnectionManager::Enabled() const
{
    return m_base->isEnabled();
}
void TFFConnectionManager::SetEnabled(bool value)
{
    m_base->setEnabled(value);
}
bool TFFConnectionManager::RespondToBroadcasts() const
{
    return m_base->respondToBroadcasts();
}
void TFFConnectionManager::SetRespondToBroadcasts(bool value)
{
    m_base->setRespondToBroadcasts(value);
}

void TFFConnectionManager::SetInterfaceSource(InterfaceSource source)
{
    // Handed to the registered localEntries and choose functions.
    m_interfaces = std::move(source);
}

QString TFFConnectionManager::KeptLoginUserName()
{
    QMutexLocker lock(&g_loginMutex);
    return g_loginUserName;
}

quint32 TFFConnectionManager::KeptLoginPasswordHash()
{
    QMutexLocker lock(&g_loginMutex);
    return g_loginPasswordHash;
}

void TFFConnectionManager::ClearKeptLogin()
{
    QMutexLocker lock(&g_loginMutex);
    // The next trial connection asks OnLogin for a fresh login.
    g_loginUserName.clear();
    g_loginPasswordHash = 0;
}

// ---- Transport, passed to the wrapped one --------------------------------------------------

TransportState TFFConnectionManager::state() const
{
    // These Transport members are passed straight to the wrapped transport.
    return m_base->state();
}
void TFFConnectionManager::startup()
{
    m_base->startup();
}
void TFFConnectionManager::shutdown()
{
    m_base->shutdown();
}
bool TFFConnectionManager::isSupported(TffProtocolType p) const
{
    return m_base->isSupported(p);
}
QStringList TFFConnectionManager::broadcastForServers(int timeoutMs)
{
    return m_base->broadcastForServers(timeoutMs);
}
QStringList TFFConnectionManager::readAliases(int timeoutMs, const LoginRequest &login)
{
    return m_base->readAliases(timeoutMs, login);
}
bool TFFConnectionManager::isConnected() const
{
    return m_base->isConnected();
}
void TFFConnectionManager::disconnect()
{
    m_base->disconnect();
}

// ---- Connect step --------------------------------------------------------------------------

int TFFConnectionManager::ConnectTransport(const QString &userName, quint32 passwordHash, int timeoutMs,
                                           qint64 &clientId)
{
    // Search state: 0 not searched, 1 searching, 2 done. The state is checked again under the lock
    // so that only one thread searches; the lock is held for the whole search, so the setters and
    // getters that take it wait meanwhile.
    if (m_searchState.load() == 0) {
        QMutexLocker lock(&m_searchLock);
        if (m_searchState.load() == 0) {
            m_searchState.store(1);
            m_searchFound = false;
            // Only the search transport's starting values; SearchServer overwrites both with where
            // its transport ended.
            TTryProtocolType protocol = ptTCPIP;
            QString address;
            int result = ResultServerNotFound;
            {
                // A search that ends in an error still counts as done.
                auto done = qScopeGuard([this] { m_searchState.store(2); });
                result = SearchServer(protocol, address, timeoutMs);
            }
            if (result == ResultOk) {
                m_searchFound = true;
                // Dependents of the manager do not hear of this retargeting; the guard restores
                // notification even if ApplyProtocol throws.
                m_suppressNotify.store(true);
                auto restore = qScopeGuard([this] { m_suppressNotify.store(false); });
                // Not temporary: the wrapped transport restarts when either its protocol or its
                // server name differs.
                ApplyProtocol(*m_base, protocol, address, false);
            }
        }
    } else if (m_searchState.load() == 1) {
        // Another thread is searching: wait for it to finish.
        QMutexLocker lock(&m_searchLock);
    }

    QString user = userName;
    quint32 hash = passwordHash;
    {
        QMutexLocker lock(&m_searchLock);
        // After a successful search, the login that worked in the trial replaces the caller's user
        // name and hash.
        if (m_searchFound) {
            user = m_connectUserName;
            hash = m_connectPasswordHash;
        }
    }
    return m_base->connect(user, hash, timeoutMs, clientId);
}

// The transport is disabled while it changes and enabled again at the end. Single-user ignores the
// address. It is started when it was restarted or is still Inactive.
void TFFConnectionManager::ApplyProtocol(Transport &t, TTryProtocolType p, const QString &address, bool temporary)
{
    const TffProtocolType fp = toFfProtocol(p);
    t.setEnabled(false);
    // On the search's own transport only another protocol makes a restart necessary.
    const bool differs = temporary ? t.protocol() != fp : (t.protocol() != fp || t.serverName() != address);
    if (differs)
        t.shutdown();
    if (p != ptSingleUser)
        t.setServerName(address);
    t.setProtocol(fp);
    if (differs || t.state() == TransportState::Inactive)
        t.startup();
    t.setEnabled(true);
}

int TFFConnectionManager::EffectiveTimeout(TTryProtocolType protocol, int timeoutMs)
{
    // Single-user waits at most 2000 ms: 5000 gives 2000, and 1500 stays 1500.
    if (protocol == ptSingleUser)
        return std::min(timeoutMs, 2000);
    return timeoutMs;
}

// ---- Server search -------------------------------------------------------------------------

int TFFConnectionManager::SearchServer(TTryProtocolType &protocol, QString &address, int timeoutMs)
{
    // A fresh transport for each search, so trials never disturb the wrapped one; it is destroyed
    // when the search returns.
    std::unique_ptr<Transport> t = m_factory->createTransport();
    if (!t)
        throw std::runtime_error("the transport factory made no transport");
    t->setProtocol(toFfProtocol(protocol));
    t->setServerName(address);

    ChooseInterface();

    auto search = [&]() -> bool {
        // A protocol stored by the event is tried before any slot; if its trial connection fails,
        // the slots are tried as well.
        if (OnGetStoredProtocol) {
            TTryProtocolType stored = ptNone;
            QString storedAddress;
            OnGetStoredProtocol(stored, storedAddress);
            if (stored != ptNone) {
                ApplyProtocol(*t, stored, storedAddress, true);
                if (TrialConnect(*t, EffectiveTimeout(stored, timeoutMs)))
                    return true;
            }
        }

        // Slots in order; the first empty one ends the list, and registry slots are skipped.
        for (int slot = 0; slot < 4; ++slot) {
            const TTryProtocolType p = m_slots[slot];
            if (p == ptNone)
                break;
            if (p == ptRegistry)
                continue;

            int preferred = 0;
            ApplyProtocol(*t, p, PlaceholderServerName, true);
            const int timeout = EffectiveTimeout(p, timeoutMs);

            QStringList servers;
            // An unsupported protocol yields no servers, so its slot tries nothing.
            if (t->isSupported(toFfProtocol(p))) {
                try {
                    servers = t->broadcastForServers(timeout);
                } catch (const std::exception &) {
                    // No network to ask: a server on this machine may still be there.
                    if (p == ptTCPIP)
                        servers.append(LocalServerEntry);
                }
            }

            // With OnFoundServer set, the handler decides for each server whose alias list could
            // be read; location priority and the alias check are skipped for this slot.
            if (OnFoundServer) {
                for (const QString &entry : std::as_const(servers)) {
                    ApplyProtocol(*t, p, entry, true);
                    QStringList aliases;
                    if (!ReadAliasList(entry, p, timeout, aliases))
                        continue;
                    bool useServer = false;
                    OnFoundServer(p, entry, aliases.join(u'\n'), useServer);
                    if (useServer && TrialConnect(*t, timeout))
                        return true;
                }
                continue;
            }

            const TTryPriorityLocationType location = m_tryPriorityLocation;
            // preferred counts the entries of the group moved to the front; for single-user it is
            // 1.
            if (location != plNoPriority) {
                const QStringList locals = LocalAddressList(p, servers);
                if (p != ptSingleUser) {
                    const bool localFirst = location == plForceLocal || location == plAdviceLocal;
                    preferred = OrderServerList(servers, locals, localFirst);
                } else {
                    preferred = 1;
                }
            }

            // Forcing a location on TCP/IP or IPX/SPX tries only the preferred group: remote a,
            // local b and remote c with plForceLocal order as [b, a, c] with preferred 1, so only
            // b is tried; plAdviceLocal tries all three, b first.
            qsizetype tried = servers.size();
            if ((p == ptTCPIP || p == ptIPXSPX) && (location == plForceRemote || location == plForceLocal))
                tried = std::min<qsizetype>(tried, preferred);

            for (qsizetype i = 0; i < tried; ++i) {
                const QString entry = servers.at(i);
                ApplyProtocol(*t, p, entry, true);
                // When searching by alias, a server is skipped if its list can't be read or lacks
                // the alias name, compared without case.
                if (m_tryPriorityAlias == paFindAlias) {
                    QStringList aliases;
                    if (!ReadAliasList(entry, p, timeout, aliases))
                        continue;
                    if (!aliases.contains(m_aliasName, Qt::CaseInsensitive))
                        continue;
                }
                if (TrialConnect(*t, timeout))
                    return true;
            }
        }
        return false;
    };

    const bool found = search();
    // Reports wherever the transport ended, whether or not the search succeeded; ConnectTransport
    // uses these values only on ResultOk.
    protocol = toTryProtocol(t->protocol());
    address = t->serverName().left(MaxServerNameLength);
    return found ? ResultOk : ResultServerNotFound;
}

QStringList TFFConnectionManager::LocalAddressList(TTryProtocolType p, const QStringList &servers)
{
    // Only TCP/IP has local entries. If the registered function throws, the list stays empty and
    // everything counts as remote.
    QStringList locals;
    try {
        if (p == ptTCPIP) {
            if (const InterfaceWork work = interfaceWork(); work.localEntries)
                locals = work.localEntries(m_interfaces);
            if (servers.size() == 1 && servers.first() == LocalServerEntry)
                locals.append(LocalServerEntry);
        }
        // IPX/SPX: this workstation has no IPX address, so there is nothing local to list.
    } catch (const std::exception &) {
    }
    return locals;
}

QString TFFConnectionManager::ServerEntryAddress(const QString &entry)
{
    // "name@host" yields addressHost("host"); an entry without '@' is taken whole.
    const int at = entry.indexOf(u'@');
    return addressHost(at < 0 ? entry : entry.mid(at + 1));
}

QString TFFConnectionManager::LocalEntryAddress(const QString &entry)
{
    const int colon = entry.indexOf(QStringLiteral(": "));
    if (colon >= 0)
        return entry.mid(colon + 2);
    const int at = entry.indexOf(u'@');
    if (at >= 0)
        return addressHost(entry.mid(at + 1));
    return entry;
}

int TFFConnectionManager::OrderServerList(QStringList &servers, const QStringList &locals, bool localFirst)
{
    // Both groups keep the broadcast's order; the return value is the size of the group placed
    // first.
    QSet<QString> localAddresses;
    for (const QString &l : locals)
        localAddresses.insert(LocalEntryAddress(l));
    QStringList localGroup, remoteGroup;
    for (const QString &s : std::as_const(servers))
        (localAddresses.contains(ServerEntryAddress(s)) ? localGroup : remoteGroup).append(s);
    servers = localFirst ? localGroup + remoteGroup : remoteGroup + localGroup;
    return int(localFirst ? localGroup.size() : remoteGroup.size());
}

// ---- Trial connections and alias lists ------------------------------------------------------

void TFFConnectionManager::KeepLoginFromEvent()
{
    // OnLogin is asked only while nothing is kept, so one answer serves every manager until
    // ClearKeptLogin.
    if (!OnLogin)
        return;
    QString user;
    {
        QMutexLocker lock(&g_loginMutex);
        if (!g_loginUserName.isEmpty() || g_loginPasswordHash != 0)
            return;
        user = g_loginUserName;
    }
    QString password;
    bool result = true;
    OnLogin(this, user, password, result);
    const quint32 hash = m_factory->passwordHash(password);
    password.fill(QChar(0)); // only the hash is kept
    QMutexLocker lock(&g_loginMutex);
    // The name is cut to 31 characters.
    g_loginUserName = user.left(MaxLoginNameLength);
    g_loginPasswordHash = hash;
}

bool TFFConnectionManager::TrialConnect(Transport &t, int timeoutMs)
{
    // An exception counts as not found; success needs both ResultOk and a transport that reports
    // itself connected.
    KeepLoginFromEvent();
    const QString user = KeptLoginUserName();
    const quint32 hash = KeptLoginPasswordHash();
    int result = ResultServerNotFound;
    qint64 clientId = 0;
    try {
        result = t.connect(user, hash, timeoutMs, clientId);
    } catch (const std::exception &) {
        result = ResultServerNotFound;
    }
    if (result != ResultOk || !t.isConnected())
        return false;
    if (OnSaveProtocol)
        OnSaveProtocol(toTryProtocol(t.protocol()), t.serverName());
    // Remembered for ConnectTransport, which reuses this login on the wrapped transport.
    m_connectUserName = user;
    m_connectPasswordHash = hash;
    return true;
}

bool TFFConnectionManager::ReadAliasList(const QString &entry, TTryProtocolType p, int timeoutMs, QStringList &aliases)
{
    aliases.clear();
    try {
        // A separate transport for each call, so the search's transport keeps its server and
        // state.
        std::unique_ptr<Transport> t = m_factory->createTransport();
        if (!t)
            return false;
        t->setProtocol(toFfProtocol(p));
        t->setServerName(entry);
        t->setEnabled(true);
        t->startup();
        LoginRequest login;
        // Without OnLogin the request stays empty, and the transport reads the aliases without a
        // login.
        if (OnLogin) {
            login = [this](QString &user, quint32 &hash) {
                KeepLoginFromEvent();
                user = KeptLoginUserName();
                hash = KeptLoginPasswordHash();
                return true;
            };
        }
        aliases = t->readAliases(timeoutMs, login);
    } catch (const std::exception &) {
        aliases.clear();
        return false;
    }
    // A list is sorted without regard to case.
    std::sort(aliases.begin(), aliases.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return true;
}

// ---- Interface choice ----------------------------------------------------------------------

void TFFConnectionManager::ChooseInterface()
{
    // tnDefault, or no registered choose function, leaves interface choice alone.
    if (m_tryNIC == tnDefault)
        return;
    const InterfaceWork work = interfaceWork();
    if (!work.choose)
        return;
    try {
        work.choose(m_interfaces, [this](const QString &hostName, quint32 address, bool isRasConnection) {
            if (OnFoundNIC) {
                bool useNIC = false;
                OnFoundNIC(hostName, address, isRasConnection, useNIC);
                return useNIC;
            }
            // Without OnFoundNIC, tnLocalNIC accepts interfaces that are not dial-up connections
            // and tnDialUp accepts only dial-up ones; any other value accepts none.
            return (m_tryNIC == tnLocalNIC && !isRasConnection) || (m_tryNIC == tnDialUp && isRasConnection);
        });
    } catch (const std::exception &) {
    }
}

// ---- Connect warning -----------------------------------------------------------------------

QString TFFConnectionManager::WarningText() const
{
    // m_name tells which manager issued the warning.
    return QStringLiteral("TFFConnectionManager (") + m_name + QStringLiteral("):\n\n") +
           QStringLiteral("Warning: connection attempted by [automatic] components!");
}

void TFFConnectionManager::InstallWarning(bool install)
{
    // Replaces whatever state hook the automatic transport had; with none registered, nothing is
    // installed.
    if (install) {
        Transport *t = automaticClientTransport();
        if (!t)
            return;
        t->setStateChangeHook([this](TransportState from, TransportState to) { WarnStateChange(from, to); });
        m_warnedTransport = t;
    } else if (m_warnedTransport) {
        // Only touch it while it is still registered (and so still alive).
        if (m_warnedTransport == automaticClientTransport())
            m_warnedTransport->setStateChangeHook(nullptr);
        m_warnedTransport = nullptr;
    }
}

void TFFConnectionManager::WarnStateChange(TransportState from, TransportState to)
{
    // m_inWarning stops a nested warning when showing one changes the transport's state again.
    if (!m_warnOnAutomaticConnect || m_inWarning)
        return;
    m_inWarning = true;
    auto reset = qScopeGuard([this] { m_inWarning = false; });
    // Only leaving Inactive warns; without ShowWarning the text goes to the debug log.
    if (from == TransportState::Inactive && to != TransportState::Inactive) {
        if (ShowWarning)
            ShowWarning(WarningText());
        else
            qWarning().noquote() << WarningText();
    }
}

} // namespace qvn::net
