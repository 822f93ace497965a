#pragma once
// The database transport of the main program with its one-time server search.
//
// TFFConnectionManager is a Transport that wraps the real transport (made by a
// TransportFactory) and, the first time a connection is made through it, searches the network
// for a database server offering the configured alias, then connects to the server it found.
// The remote database engine talks to the manager as to any Transport.
//
// A transport here is the client end of one database server link:
//   ptTCPIP      TCP to "<name>@<IPv4 address>[:<tcp port>]" (see Discovery.h for the entry
//                form), servers found by UDP discovery;
//   ptSingleUser a server on this machine reached over a local socket named
//                proto::singleUserSocketName();
//   ptIPXSPX     not supported on this workstation;
//   ptRegistry   not supported (there is no stored protocol registry).

#include "platform/net/InterfaceList.h"

#include <QRecursiveMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <stdexcept>

namespace qvn::net {

// Member names and order are part of the stored settings.
enum TTryProtocolType : quint8 { ptSingleUser, ptTCPIP, ptIPXSPX, ptRegistry, ptNone };
enum TTryPriorityLocationType : quint8 { plForceRemote, plAdviceRemote, plForceLocal, plAdviceLocal, plNoPriority };
enum TTryPriorityAliasType : quint8 { paFindAlias, paNoPriority };
enum TTryNIC : quint8 { tnDefault, tnLocalNIC, tnDialUp };

// The protocols a transport speaks: the first four members of TTryProtocolType.
enum class TffProtocolType : quint8 { ptSingleUser, ptTCPIP, ptIPXSPX, ptRegistry };

TffProtocolType toFfProtocol(TTryProtocolType p); // ptNone is not a protocol: throws
TTryProtocolType toTryProtocol(TffProtocolType p);
// Whether this workstation can use the protocol (TCP/IP and single user).
bool isProtocolSupportedHere(TffProtocolType p);

// Result codes of a connect step and of the server search.
inline constexpr int ResultOk = 0;
inline constexpr int ResultServerNotFound = 8712;

// Longest server name a transport keeps ("<name>@<address>").
inline constexpr int MaxServerNameLength = 63;

// What every transport failure throws (a refused connection, a time-out, a broken reply).
class TransportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class TransportState : quint8 { Inactive, Starting, Started, Stopping, Failed };

// Asked by a transport when the server wants a login; false when none can be given.
using LoginRequest = std::function<bool(QString &userName, quint32 &passwordHash)>;

// The client end of a database server link. Implementations report failures by throwing
// TransportError (or another std::exception). All calls may block up to the time-out given.
class Transport {
public:
    using StateChangeHook = std::function<void(TransportState from, TransportState to)>;
    using DependentsHook = std::function<void()>;

    Transport() = default;
    Transport(const Transport &) = delete;
    Transport &operator=(const Transport &) = delete;
    virtual ~Transport() = default;

    virtual TffProtocolType protocol() const = 0;
    virtual void setProtocol(TffProtocolType protocol) = 0;
    // The server as "<name>@<address>" (TCP/IP); unused for single user.
    virtual QString serverName() const = 0;
    virtual void setServerName(const QString &name) = 0;
    virtual bool isEnabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    virtual bool respondToBroadcasts() const = 0;
    virtual void setRespondToBroadcasts(bool respond) = 0;

    virtual TransportState state() const { return m_state; }
    // Makes the transport ready to connect (Inactive -> Starting -> Started).
    virtual void startup() = 0;
    // Drops any connection and returns to Inactive.
    virtual void shutdown() = 0;

    virtual bool isSupported(TffProtocolType protocol) const = 0;
    // One entry per server that answered within the time-out: "<name>@<address>" (TCP/IP).
    virtual QStringList broadcastForServers(int timeoutMs) = 0;
    // The database aliases the server named by serverName() offers.
    virtual QStringList readAliases(int timeoutMs, const LoginRequest &login) = 0;
    // Connects to the server named by serverName(); returns ResultOk and the client id, or
    // another result code.
    virtual int connect(const QString &userName, quint32 passwordHash, int timeoutMs, qint64 &clientId) = 0;
    virtual bool isConnected() const = 0;
    virtual void disconnect() = 0;

    // Called on every state change (set to nullptr to remove).
    void setStateChangeHook(StateChangeHook hook) { m_stateHook = std::move(hook); }
    bool hasStateChangeHook() const { return bool(m_stateHook); }
    // Called when users of the transport (engine, clients) must learn that it changed under
    // them: shut down, pointed at another server, another protocol.
    void setDependentsHook(DependentsHook hook) { m_dependentsHook = std::move(hook); }

protected:
    // For implementations: record the new state and tell the hook.
    void changeState(TransportState to);
    void notifyDependents();

private:
    TransportState m_state = TransportState::Inactive;
    StateChangeHook m_stateHook;
    DependentsHook m_dependentsHook;
};

// Makes the transports the manager wraps and the temporary ones its search uses.
class TransportFactory {
public:
    virtual ~TransportFactory() = default;
    virtual std::unique_ptr<Transport> createTransport() = 0;
    // The 32-bit password hash the transports send with a login.
    virtual quint32 passwordHash(const QString &password) const = 0;
};

// The transport of the process's automatic default client, when the host has one (this
// program has none: nullptr). The connect warning of TFFConnectionManager watches it.
Transport *automaticClientTransport();
void setAutomaticClientTransport(Transport *transport);

class TFFConnectionManager;

using TGetStoredProtocolEvent = std::function<void(TTryProtocolType &aProtocol, QString &aAddress)>;
using TSaveProtocolEvent = std::function<void(TTryProtocolType aProtocol, const QString &aAddress)>;
using TFoundServerEvent =
    std::function<void(TTryProtocolType aProtocol, const QString &aAddress, const QString &aAliases, bool &UseServer)>;
using TFoundNICEvent = std::function<void(const QString &aNetName, quint32 aAddr, bool IsRasConnection, bool &UseNIC)>;
using TLoginEvent =
    std::function<void(TFFConnectionManager *aSource, QString &aUserName, QString &aPassword, bool &aResult)>;

class TFFConnectionManager : public Transport {
public:
    // The wrapped transport is made by the factory at once; the server name is "Local".
    explicit TFFConnectionManager(std::shared_ptr<TransportFactory> factory);
    ~TFFConnectionManager() override;

    // ---- Properties ----
    QString Name() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }

    QString AliasName() const;
    void SetAliasName(const QString &value);
    TTryPriorityAliasType TryPriorityAlias() const;
    void SetTryPriorityAlias(TTryPriorityAliasType value);
    TTryPriorityLocationType TryPriorityLocation() const;
    void SetTryPriorityLocation(TTryPriorityLocationType value);

    // Slots 1 to 4.
    TTryProtocolType TryProtocol(int slot) const;
    void SetTryProtocol(int slot, TTryProtocolType value);
    TTryProtocolType TryProtocol1() const { return TryProtocol(1); }
    TTryProtocolType TryProtocol2() const { return TryProtocol(2); }
    TTryProtocolType TryProtocol3() const { return TryProtocol(3); }
    TTryProtocolType TryProtocol4() const { return TryProtocol(4); }
    void SetTryProtocol1(TTryProtocolType v) { SetTryProtocol(1, v); }
    void SetTryProtocol2(TTryProtocolType v) { SetTryProtocol(2, v); }
    void SetTryProtocol3(TTryProtocolType v) { SetTryProtocol(3, v); }
    void SetTryProtocol4(TTryProtocolType v) { SetTryProtocol(4, v); }

    bool WarnOnAutomaticConnect() const { return m_warnOnAutomaticConnect; }
    void SetWarnOnAutomaticConnect(bool value);
    TffProtocolType Protocol() const;
    void SetProtocol(TffProtocolType value);
    TTryNIC TryNIC() const { return m_tryNIC; }
    void SetTryNIC(TTryNIC value) { m_tryNIC = value; }
    QString Version_CM() const { return QStringLiteral("Beta 11"); }
    void SetVersion_CM(const QString &) {}
    // Up to 63 characters; longer names are cut.
    QString ServerName() const;
    void SetServerName(const QString &value);
    bool Enabled() const;
    void SetEnabled(bool value);
    bool RespondToBroadcasts() const;
    void SetRespondToBroadcasts(bool value);

    // ---- Events ----
    TGetStoredProtocolEvent OnGetStoredProtocol;
    TSaveProtocolEvent OnSaveProtocol;
    TFoundServerEvent OnFoundServer;
    TFoundNICEvent OnFoundNIC;
    TLoginEvent OnLogin;

    // ---- Steps ----
    // Runs the one-time server search, then connects the wrapped transport.
    int ConnectTransport(const QString &userName, quint32 passwordHash, int timeoutMs, qint64 &clientId);

    // While settings are being read from stored form data, slot values are taken as they are
    // and the connect warning is not installed; Loaded ends that and installs the warning.
    void BeginLoading() { m_loading = true; }
    bool IsLoading() const { return m_loading; }
    void Loaded();

    // 0 not searched, 1 searching, 2 searched.
    int SearchState() const { return m_searchState.load(); }

    // How the connect warning is shown (default: the warning log); its text.
    std::function<void(const QString &text)> ShowWarning;
    QString WarningText() const;

    // The interfaces the interface choice and the local address list read (tests give their own).
    void SetInterfaceSource(InterfaceSource source);

    // The wrapped transport (the engine reaches its request channel through it once the
    // connect step has succeeded).
    Transport *base() const { return m_base.get(); }

    // ---- Pure parts of the search, public for their tests ----
    // Time-out for a protocol: single user at most 2000 ms, the caller's time-out otherwise.
    static int EffectiveTimeout(TTryProtocolType protocol, int timeoutMs);
    // Address of a server entry: the host after "@" (port removed), or the whole entry.
    static QString ServerEntryAddress(const QString &entry);
    // Address of a local entry: after ": ", else the host after "@", else the whole entry.
    static QString LocalEntryAddress(const QString &entry);
    // Puts the local servers (address in the local list) before the remote ones or after them,
    // keeping the order within each group; returns the size of the first group.
    static int OrderServerList(QStringList &servers, const QStringList &locals, bool localFirst);

    // The login the trial connections use, shared by every manager; filled only by OnLogin.
    static QString KeptLoginUserName();
    static quint32 KeptLoginPasswordHash();
    static void ClearKeptLogin();

    // ---- Transport ----
    TffProtocolType protocol() const override { return Protocol(); }
    void setProtocol(TffProtocolType p) override { SetProtocol(p); }
    QString serverName() const override { return ServerName(); }
    void setServerName(const QString &name) override { SetServerName(name); }
    bool isEnabled() const override { return Enabled(); }
    void setEnabled(bool e) override { SetEnabled(e); }
    bool respondToBroadcasts() const override { return RespondToBroadcasts(); }
    void setRespondToBroadcasts(bool r) override { SetRespondToBroadcasts(r); }
    TransportState state() const override;
    void startup() override;
    void shutdown() override;
    bool isSupported(TffProtocolType p) const override;
    QStringList broadcastForServers(int timeoutMs) override;
    QStringList readAliases(int timeoutMs, const LoginRequest &login) override;
    int connect(const QString &userName, quint32 passwordHash, int timeoutMs, qint64 &clientId) override
    {
        return ConnectTransport(userName, passwordHash, timeoutMs, clientId);
    }
    bool isConnected() const override;
    void disconnect() override;

private:
    int SearchServer(TTryProtocolType &protocol, QString &address, int timeoutMs);
    void ApplyProtocol(Transport &t, TTryProtocolType p, const QString &address, bool temporary);
    bool TrialConnect(Transport &t, int timeoutMs);
    bool ReadAliasList(const QString &entry, TTryProtocolType p, int timeoutMs, QStringList &aliases);
    void ChooseInterface();
    QStringList LocalAddressList(TTryProtocolType p, const QStringList &servers);
    void KeepLoginFromEvent();
    void InstallWarning(bool install);
    void WarnStateChange(TransportState from, TransportState to);

    std::shared_ptr<TransportFactory> m_factory;
    std::unique_ptr<Transport> m_base;
    InterfaceSource m_interfaces;
    QString m_name;

    QString m_aliasName;
    TTryPriorityAliasType m_tryPriorityAlias = paFindAlias;
    TTryPriorityLocationType m_tryPriorityLocation = plAdviceRemote;
    TTryProtocolType m_slots[4] = {ptTCPIP, ptNone, ptNone, ptNone};
    bool m_warnOnAutomaticConnect = false;
    TTryNIC m_tryNIC = tnLocalNIC;
    bool m_loading = false;

    // Guards the search state; recursive so that a setting changed from an event of the
    // search does not lock up the thread that runs it.
    mutable QRecursiveMutex m_searchLock;
    std::atomic<int> m_searchState{0};
    bool m_searchFound = false;
    QString m_connectUserName; // the login the connect step passes on after a search
    quint32 m_connectPasswordHash = 0;
    std::atomic<bool> m_suppressNotify{false};

    Transport *m_warnedTransport = nullptr;
    bool m_inWarning = false;
};

} // namespace qvn::net
