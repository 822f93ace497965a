// The connection manager's search and connect rules, against transports of a network in memory.

#include "platform/net/ConnectionManager.h"
#include "support/FakeTransport.h"

#include <QSemaphore>
#include <QTest>

#include <thread>
#include <vector>

using namespace qvn::net;
using namespace qvn::test;

namespace {

// Maps the tags of the test tables to slot values. Any other text, such as "-", gives ptNone,
// which is how a table marks an empty slot.
TTryProtocolType protoFromText(const QString &t)
{
    if (t == "SU")
        return ptSingleUser;
    if (t == "TCP")
        return ptTCPIP;
    if (t == "IPX")
        return ptIPXSPX;
    if (t == "REG")
        return ptRegistry;
    return ptNone;
}

// Reverses protoFromText for printing slots and event arguments, with ptNone printing as "-".
QString protoText(TTryProtocolType p)
{
    switch (p) {
    case ptSingleUser: return "SU";
    case ptTCPIP: return "TCP";
    case ptIPXSPX: return "IPX";
    case ptRegistry: return "REG";
    case ptNone: return "-";
    }
    return "?";
}

// Renders the four slots in order, so a whole slot state compares as one string; a fresh manager
// gives "TCP,-,-,-".
QString slotsText(const TFFConnectionManager &m)
{
    return QStringList{protoText(m.TryProtocol1()), protoText(m.TryProtocol2()), protoText(m.TryProtocol3()),
                       protoText(m.TryProtocol4())}
        .join(',');
}

// Sets all four slots between BeginLoading and Loaded, where each value is stored as given (see
// the loading rows of slotRule). That lets a table start from any state, gaps and repeats
// included. The text must have four comma-separated parts, or at() fails.
void loadSlots(TFFConnectionManager &m, const QString &text)
{
    const QStringList parts = text.split(',');
    m.BeginLoading();
    for (int i = 0; i < 4; ++i)
        m.SetTryProtocol(i + 1, protoFromText(parts.at(i)));
    m.Loaded();
}

// The adapter can broadcast unless it is point-to-point or loopback. An empty ip leaves it without
// an IPv4 entry; a given one gets a /24 prefix.
NetInterface iface(const QString &name, const QString &ip, bool up = true, bool p2p = false, bool loop = false)
{
    NetInterface n;
    n.name = name;
    n.humanName = name;
    n.up = up;
    n.pointToPoint = p2p;
    n.loopback = loop;
    n.canBroadcast = !p2p && !loop;
    if (!ip.isEmpty())
        n.ipv4.append({QHostAddress(ip), QHostAddress(), 24});
    return n;
}

// A workstation with one adapter at 10.0.0.9.
InterfaceSource workstation(QList<NetInterface> ifaces = {iface("lo", "127.0.0.1", true, false, true),
                                                          iface("eth0", "10.0.0.9")})
{
    // The lambda holds its own copy of the list, so every call returns the same adapters after the
    // caller's list is gone.
    return [ifaces] { return ifaces; };
}

// The manager as the data module sets it up: search by TCP/IP, local servers first, alias
// "NWSTK" required.
struct Rig {
    // Declared before factory and m because members are built in declaration order: factory takes
    // the address of net, and m takes factory.
    FakeNetwork net;
    std::shared_ptr<FakeTransportFactory> factory = std::make_shared<FakeTransportFactory>(&net);
    TFFConnectionManager m{factory};

    Rig()
    {
        m.SetName("NLegTrans");
        m.SetEnabled(true);
        m.SetRespondToBroadcasts(true);
        m.SetProtocol(TffProtocolType::ptTCPIP);
        m.SetAliasName("NWSTK");
        m.SetTryPriorityLocation(plAdviceLocal);
        m.SetInterfaceSource(workstation());
    }
    // The defaults produce log lines ending "u= h=0 t=10000", which many tests compare verbatim.
    // The returned client id is discarded.
    int connect(int timeoutMs = 10000, const QString &user = QString(), quint32 hash = 0)
    {
        qint64 id = 0;
        return m.ConnectTransport(user, hash, timeoutMs, id);
    }
    // The cast holds only because the manager's base transport comes from the fake factory given
    // to it above.
    FakeTransport *base() { return static_cast<FakeTransport *>(m.base()); }
};

} // namespace

class tst_ConnectionManager : public QObject {
    Q_OBJECT

private slots:
    // The kept login, chosen interface and automatic client transport are process-wide. They are
    // reset before every test so one test's result cannot feed the next.
    void init()
    {
        TFFConnectionManager::ClearKeptLogin();
        setChosenInterface({});
        setAutomaticClientTransport(nullptr);
    }

    void constructorValues()
    {
        FakeNetwork net;
        TFFConnectionManager m(std::make_shared<FakeTransportFactory>(&net));
        QCOMPARE(m.AliasName(), QString());
        QCOMPARE(m.TryPriorityAlias(), paFindAlias);
        QCOMPARE(m.TryPriorityLocation(), plAdviceRemote);
        QCOMPARE(slotsText(m), QString("TCP,-,-,-"));
        QCOMPARE(m.WarnOnAutomaticConnect(), false);
        QCOMPARE(m.TryNIC(), tnLocalNIC);
        QCOMPARE(m.ServerName(), QString("Local"));
        QCOMPARE(m.base()->serverName(), QString("Local"));
        QCOMPARE(m.SearchState(), 0);
        // The write is expected to leave the version as it was.
        m.SetVersion_CM("Gamma 1");
        QCOMPARE(m.Version_CM(), QString("Beta 11"));
    }

    // The name is 20 + 1 + 60 = 81 characters; both the manager and its base transport must keep
    // only the first 63.
    void serverNameIsCutTo63()
    {
        FakeNetwork net;
        TFFConnectionManager m(std::make_shared<FakeTransportFactory>(&net));
        const QString longName = QString("N").repeated(20) + "@" + QString("1").repeated(60);
        m.SetServerName(longName);
        QCOMPARE(m.ServerName(), longName.left(63));
        QCOMPARE(m.base()->serverName(), longName.left(63));
    }

    // Outside loading, a slot write keeps the slots free of repeats and gaps. A protocol held
    // elsewhere swaps with the target, clearing closes up the slots after it, and a new value
    // written past the last filled slot moves up to the first gap. During loading, the value is
    // stored as read. Example: "TCP,IPX,-,-" with slot 2 set to TCP swaps to "IPX,TCP,-,-".
    void slotRule_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("loading");
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("after");
        QTest::newRow("clearing the only slot empties all") << "TCP,-,-,-" << false << 1 << "-" << "-,-,-,-";
        QTest::newRow("protocol held elsewhere swaps") << "TCP,IPX,-,-" << false << 2 << "TCP" << "IPX,TCP,-,-";
        QTest::newRow("new protocol in a gap moves up") << "TCP,-,-,-" << false << 3 << "IPX" << "TCP,IPX,-,-";
        QTest::newRow("held protocol into empty slot: nothing") << "TCP,-,-,-" << false << 2 << "TCP" << "TCP,-,-,-";
        QTest::newRow("clearing a middle slot closes up") << "TCP,IPX,SU,-" << false << 2 << "-" << "TCP,SU,-,-";
        QTest::newRow("clearing the last slot") << "TCP,IPX,SU,REG" << false << 4 << "-" << "TCP,IPX,SU,-";
        QTest::newRow("new protocol replaces in place") << "TCP,IPX,-,-" << false << 1 << "SU" << "SU,IPX,-,-";
        QTest::newRow("swap first and last") << "TCP,IPX,SU,REG" << false << 4 << "TCP" << "REG,IPX,SU,TCP";
        QTest::newRow("same value again") << "TCP,IPX,-,-" << false << 1 << "TCP" << "TCP,IPX,-,-";
        QTest::newRow("clearing an empty slot") << "TCP,-,-,-" << false << 3 << "-" << "TCP,-,-,-";
        QTest::newRow("loading stores as read") << "TCP,-,-,-" << true << 3 << "IPX" << "TCP,-,IPX,-";
        QTest::newRow("loading keeps a repeat") << "TCP,-,-,-" << true << 2 << "TCP" << "TCP,TCP,-,-";
        QTest::newRow("loading keeps a gap") << "TCP,IPX,-,-" << true << 1 << "-" << "-,IPX,-,-";
    }
    // For the loading rows, BeginLoading is left open, so the single write is checked while
    // loading is still in progress.
    void slotRule()
    {
        QFETCH(QString, before);
        QFETCH(bool, loading);
        QFETCH(int, slot);
        QFETCH(QString, value);
        QFETCH(QString, after);
        FakeNetwork net;
        TFFConnectionManager m(std::make_shared<FakeTransportFactory>(&net));
        loadSlots(m, before);
        QCOMPARE(slotsText(m), before);
        if (loading)
            m.BeginLoading();
        m.SetTryProtocol(slot, protoFromText(value));
        QCOMPARE(slotsText(m), after);
    }

    // Slots are numbered 1 to 4 for both writing and reading, so 0 and 5 lie just outside.
    void badSlotNumberThrows()
    {
        FakeNetwork net;
        TFFConnectionManager m(std::make_shared<FakeTransportFactory>(&net));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, m.SetTryProtocol(0, ptTCPIP));
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, m.TryProtocol(5));
    }

    // The server address is the part after '@' with any ":port" dropped. An adapter entry "name:
    // address" keeps its whole text as server address but gives the part after ": " as local
    // address. Text in neither form comes back unchanged.
    void entryAddresses_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("serverAddress");
        QTest::addColumn<QString>("localAddress");
        QTest::newRow("server entry") << "NWSTK@10.0.0.5" << "10.0.0.5" << "10.0.0.5";
        QTest::newRow("server entry with port") << "NWSTK@10.0.0.5:30500" << "10.0.0.5" << "10.0.0.5";
        QTest::newRow("adapter entry") << "eth0: 10.0.0.9" << "eth0: 10.0.0.9" << "10.0.0.9";
        QTest::newRow("bare address") << "10.0.0.7" << "10.0.0.7" << "10.0.0.7";
        QTest::newRow("local server") << "local@127.0.0.1" << "127.0.0.1" << "127.0.0.1";
        QTest::newRow("all-interfaces entry") << "All interfaces" << "All interfaces" << "All interfaces";
    }
    void entryAddresses()
    {
        QFETCH(QString, entry);
        QFETCH(QString, serverAddress);
        QFETCH(QString, localAddress);
        QCOMPARE(TFFConnectionManager::ServerEntryAddress(entry), serverAddress);
        QCOMPARE(TFFConnectionManager::LocalEntryAddress(entry), localAddress);
    }

    void ordering_data()
    {
        QTest::addColumn<QStringList>("servers");
        QTest::addColumn<QStringList>("locals");
        QTest::addColumn<bool>("localFirst");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("preferred");
        const QStringList ab{"A@10.0.0.5", "B@10.0.0.9"};
        QTest::newRow("local first") << ab << QStringList{"eth0: 10.0.0.9"} << true
                                     << QStringList{"B@10.0.0.9", "A@10.0.0.5"} << 1;
        QTest::newRow("remote first") << ab << QStringList{"eth0: 10.0.0.9"} << false
                                      << QStringList{"A@10.0.0.5", "B@10.0.0.9"} << 1;
        QTest::newRow("no local servers, local first") << ab << QStringList{"eth0: 192.168.1.2"} << true << ab << 0;
        QTest::newRow("all local, remote first") << ab << QStringList{"eth0: 10.0.0.5", "eth1: 10.0.0.9"} << false
                                                 << ab << 0;
        QTest::newRow("groups keep list order")
            << QStringList{"C@10.0.0.9", "A@10.0.0.5", "B@10.0.0.9", "D@10.0.0.6"}
            << QStringList{"eth0: 10.0.0.9"} << true
            << QStringList{"C@10.0.0.9", "B@10.0.0.9", "A@10.0.0.5", "D@10.0.0.6"} << 2;
        QTest::newRow("port does not hide a local server")
            << QStringList{"A@10.0.0.5", "B@10.0.0.9:30500"} << QStringList{"eth0: 10.0.0.9"} << true
            << QStringList{"B@10.0.0.9:30500", "A@10.0.0.5"} << 1;
        QTest::newRow("address must match whole") << QStringList{"A@10.0.0.90"} << QStringList{"eth0: 10.0.0.9"}
                                                   << true << QStringList{"A@10.0.0.90"} << 0;
        QTest::newRow("local server entry as local") << QStringList{"local@127.0.0.1"}
                                                     << QStringList{"local@127.0.0.1"} << true
                                                     << QStringList{"local@127.0.0.1"} << 1;
        QTest::newRow("empty list") << QStringList{} << QStringList{"eth0: 10.0.0.9"} << true << QStringList{} << 0;
    }
    void ordering()
    {
        QFETCH(QStringList, servers);
        QFETCH(QStringList, locals);
        QFETCH(bool, localFirst);
        QFETCH(QStringList, expected);
        QFETCH(int, preferred);
        QCOMPARE(TFFConnectionManager::OrderServerList(servers, locals, localFirst), preferred);
        QCOMPARE(servers, expected);
    }

    // A at 10.0.0.5 and B at 10.0.0.9 answer the broadcast, on a workstation at 10.0.0.9.
    // Neither offers the alias, so every server the priority allows is asked for its aliases.
    void searchOrderByLocation_data()
    {
        QTest::addColumn<int>("location");
        QTest::addColumn<QString>("bEntry");
        QTest::addColumn<QStringList>("asked");
        QTest::newRow("advice local") << int(plAdviceLocal) << "B@10.0.0.9"
                                      << QStringList{"B@10.0.0.9", "A@10.0.0.5"};
        QTest::newRow("force local") << int(plForceLocal) << "B@10.0.0.9" << QStringList{"B@10.0.0.9"};
        QTest::newRow("force remote") << int(plForceRemote) << "B@10.0.0.9" << QStringList{"A@10.0.0.5"};
        QTest::newRow("advice remote") << int(plAdviceRemote) << "B@10.0.0.9"
                                       << QStringList{"A@10.0.0.5", "B@10.0.0.9"};
        QTest::newRow("no priority") << int(plNoPriority) << "B@10.0.0.9"
                                     << QStringList{"A@10.0.0.5", "B@10.0.0.9"};
        QTest::newRow("force local, server on another port") << int(plForceLocal) << "B@10.0.0.9:30500"
                                                             << QStringList{"B@10.0.0.9:30500"};
    }
    // No server offers NWSTK, so the manager reads the aliases of every server the location
    // priority admits and tries none. The second word of each "aliases" line is the entry, giving
    // the order asked. Force local and force remote drop the other group; advice local puts B
    // first.
    void searchOrderByLocation()
    {
        QFETCH(int, location);
        QFETCH(QString, bEntry);
        QFETCH(QStringList, asked);
        Rig r;
        r.net.answers[TffProtocolType::ptTCPIP] = {"A@10.0.0.5", bEntry};
        r.net.servers["A@10.0.0.5"] = {{"OTHER"}};
        r.net.servers[bEntry] = {{"PAYROLL"}};
        r.m.SetTryPriorityLocation(TTryPriorityLocationType(location));
        r.connect();
        QStringList got;
        for (const QString &l : r.net.lines("aliases "))
            got.append(l.section(' ', 1, 1));
        QCOMPARE(got, asked);
        QVERIFY(r.net.lines("trial ").isEmpty());
    }

    void noAliasTestTriesEveryServerInOrder()
    {
        Rig r;
        r.net.answers[TffProtocolType::ptTCPIP] = {"A@10.0.0.5", "B@10.0.0.9"};
        r.net.servers["A@10.0.0.5"] = {{}, false, false};
        r.net.servers["B@10.0.0.9"] = {{}, false, false};
        r.m.SetTryPriorityAlias(paNoPriority);
        r.connect();
        QVERIFY(r.net.lines("aliases ").isEmpty());
        const QStringList trials = r.net.lines("trial ");
        QCOMPARE(trials.size(), 2);
        QVERIFY(trials.at(0).startsWith("trial TCP B@10.0.0.9 "));
        QVERIFY(trials.at(1).startsWith("trial TCP A@10.0.0.5 "));
    }

    // Under advice remote the order stays A, B, C. A has the wrong aliases and B's list cannot be
    // read, so neither gets a trial. C's "nwstk" matches NWSTK regardless of case, giving one
    // trial and then the base connect with the caller's values.
    void serverWithoutAliasIsNeverConnected()
    {
        Rig r;
        r.m.SetTryPriorityLocation(plAdviceRemote);
        r.net.answers[TffProtocolType::ptTCPIP] = {"A@10.0.0.5", "B@10.0.0.6", "C@10.0.0.7"};
        r.net.servers["A@10.0.0.5"] = {{"PAYROLL", "STOCK"}}; // accepts connections, wrong aliases
        r.net.servers["B@10.0.0.6"] = {{"NWSTK"}, true};      // alias list cannot be read
        r.net.servers["C@10.0.0.7"] = {{"ARCHIVE", "nwstk"}}; // alias compared without case
        QCOMPARE(r.connect(), ResultOk);
        QCOMPARE(r.net.lines("trial "), QStringList{"trial TCP C@10.0.0.7 u= h=0 t=10000"});
        QCOMPARE(r.net.lines("connect "), QStringList{"connect TCP C@10.0.0.7 u= h=0 t=10000"});
        QCOMPARE(r.m.ServerName(), QString("C@10.0.0.7"));
    }

    // Without the alias test, the first server to accept wins even though only C offers NWSTK: one
    // trial on A, then the base connects to A.
    void withoutAliasTestFirstServerWins()
    {
        Rig r;
        r.m.SetTryPriorityLocation(plAdviceRemote);
        r.m.SetTryPriorityAlias(paNoPriority);
        r.net.answers[TffProtocolType::ptTCPIP] = {"A@10.0.0.5", "C@10.0.0.7"};
        r.net.servers["A@10.0.0.5"] = {{"PAYROLL"}};
        r.net.servers["C@10.0.0.7"] = {{"NWSTK"}};
        QCOMPARE(r.connect(), ResultOk);
        QCOMPARE(r.net.lines("trial ").size(), 1);
        QCOMPARE(r.net.lines("connect "), QStringList{"connect TCP A@10.0.0.5 u= h=0 t=10000"});
    }

    // A single-user time-out becomes the smaller of the caller's value and 2000 ms; other
    // protocols keep the caller's value.
    void timeoutRule_data()
    {
        QTest::addColumn<int>("protocol");
        QTest::addColumn<int>("callerTimeout");
        QTest::addColumn<int>("effective");
        QTest::newRow("single user capped") << int(ptSingleUser) << 10000 << 2000;
        QTest::newRow("single user at the cap") << int(ptSingleUser) << 2000 << 2000;
        QTest::newRow("single user below the cap") << int(ptSingleUser) << 1500 << 1500;
        QTest::newRow("tcp/ip not capped") << int(ptTCPIP) << 10000 << 10000;
        QTest::newRow("ipx/spx not capped") << int(ptIPXSPX) << 30000 << 30000;
    }
    void timeoutRule()
    {
        QFETCH(int, protocol);
        QFETCH(int, callerTimeout);
        QFETCH(int, effective);
        QCOMPARE(TFFConnectionManager::EffectiveTimeout(TTryProtocolType(protocol), callerTimeout), effective);
    }

    // Writing single-user into slot 1 replaces TCP there rather than adding a slot, so only one
    // protocol is searched and one broadcast logged. The cap applies to the broadcast and the
    // trial but not to the final connect.
    void singleUserSlotUses2000ms()
    {
        Rig r;
        r.m.SetTryProtocol1(ptSingleUser);
        r.m.SetTryPriorityAlias(paNoPriority);
        r.net.answers[TffProtocolType::ptSingleUser] = {"NWSTK@local"};
        r.net.servers[FakeTransport::SingleUserKey] = {{"NWSTK"}};
        QCOMPARE(r.connect(10000), ResultOk);
        const QStringList broadcasts = r.net.lines("broadcast ");
        QCOMPARE(broadcasts.size(), 1);
        QVERIFY(broadcasts.first().startsWith("broadcast SU "));
        QVERIFY(broadcasts.first().endsWith(" t=2000"));
        QCOMPARE(r.net.lines("trial ").size(), 1);
        QVERIFY(r.net.lines("trial ").first().endsWith(" t=2000"));
        // The connect itself keeps the caller's time-out.
        QVERIFY(r.net.lines("connect ").first().endsWith(" t=10000"));
        QCOMPARE(r.base()->protocol(), TffProtocolType::ptSingleUser);
        QCOMPARE(r.m.ServerName(), QString("Local")); // a single-user link names no server
    }

    // A search setting resets the search state only when its value really changes. A slot write
    // that the slot rule ignores counts as no change, and the interface, server name, protocol and
    // events never reset it.
    void searchRunsOnceUntilASearchSettingChanges_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("searchesAgain");
        QTest::newRow("nothing") << "none" << false;
        QTest::newRow("alias to the same") << "alias-same" << false;
        QTest::newRow("alias") << "alias" << true;
        QTest::newRow("alias priority") << "palias" << true;
        QTest::newRow("location priority") << "plocation" << true;
        QTest::newRow("location priority to the same") << "plocation-same" << false;
        QTest::newRow("protocol slot") << "slot" << true;
        QTest::newRow("protocol slot without effect") << "slot-same" << false;
        QTest::newRow("interface choice") << "nic" << false;
        QTest::newRow("server name") << "servername" << false;
        QTest::newRow("protocol") << "protocol" << false;
        QTest::newRow("event") << "event" << false;
    }
    // Two connects before any change show the search runs once. Whatever the change, the third
    // connect still reaches the base transport, so every row logs three connect lines.
    void searchRunsOnceUntilASearchSettingChanges()
    {
        QFETCH(QString, change);
        QFETCH(bool, searchesAgain);
        Rig r;
        r.net.answers[TffProtocolType::ptTCPIP] = {"NWSTK@10.0.0.9"};
        r.net.servers["NWSTK@10.0.0.9"] = {{"NWSTK", "other"}};
        QCOMPARE(r.connect(), ResultOk);
        QCOMPARE(r.m.SearchState(), 2);
        QCOMPARE(r.connect(), ResultOk);
        QCOMPARE(r.net.broadcasts, 1);

        if (change == "alias-same")
            r.m.SetAliasName("NWSTK");
        if (change == "alias")
            r.m.SetAliasName("other");
        if (change == "palias")
            r.m.SetTryPriorityAlias(paNoPriority);
        if (change == "plocation")
            r.m.SetTryPriorityLocation(plForceLocal);
        // plAdviceLocal is the rig's own setting, so nothing changes.
        if (change == "plocation-same")
            r.m.SetTryPriorityLocation(plAdviceLocal);
        if (change == "slot")
            r.m.SetTryProtocol2(ptSingleUser);
        // TCP already fills slot 1 and slot 2 is empty, so the slot rule leaves the slots as they
        // were.
        if (change == "slot-same")
            r.m.SetTryProtocol2(ptTCPIP);
        if (change == "nic")
            r.m.SetTryNIC(tnDialUp);
        if (change == "servername")
            r.m.SetServerName("X@10.1.1.1");
        if (change == "protocol")
            r.m.SetProtocol(TffProtocolType::ptSingleUser);
        if (change == "event")
            r.m.OnSaveProtocol = [](TTryProtocolType, const QString &) {};
        // SearchState reads 0 before a search, 1 while one runs and 2 after it, as this test and
        // concurrentConnectsSearchOnce check.
        QCOMPARE(r.m.SearchState(), searchesAgain ? 0 : 2);
        r.connect();
        QCOMPARE(r.net.broadcasts, searchesAgain ? 2 : 1);
        QCOMPARE(r.net.lines("connect ").size(), 3);
    }

    // The broadcast hook parks the searching thread until released, so the main thread can read
    // state 1 while all eight connects are in flight.
    void concurrentConnectsSearchOnce()
    {
        Rig r;
        r.net.answers[TffProtocolType::ptTCPIP] = {"NWSTK@10.0.0.9"};
        r.net.servers["NWSTK@10.0.0.9"] = {{"NWSTK"}};
        QSemaphore broadcastStarted, broadcastGo;
        r.net.duringBroadcast = [&] {
            broadcastStarted.release();
            broadcastGo.acquire();
        };
        constexpr int Threads = 8;
        std::vector<std::thread> threads;
        // Starts at -1, so a thread that never stored its result fails the ResultOk check.
        std::vector<int> results(Threads, -1);
        for (int i = 0; i < Threads; ++i)
            threads.emplace_back([&r, &results, i] { results[size_t(i)] = r.connect(); });
        broadcastStarted.acquire(); // one thread is inside the search now
        const int stateDuringSearch = r.m.SearchState();
        // One permit per thread also lets a mistaken second search pass its hook, so the test ends
        // on a failed count instead of hanging.
        broadcastGo.release(Threads); // let it (and any mistaken second search) go on
        for (auto &t : threads)
            t.join();
        QCOMPARE(stateDuringSearch, 1);
        QCOMPARE(r.net.broadcasts, 1);
        const QStringList connects = r.net.lines("connect ");
        QCOMPARE(connects.size(), Threads);
        for (const QString &c : connects)
            QCOMPARE(c, QString("connect TCP NWSTK@10.0.0.9 u= h=0 t=10000"));
        for (int res : results)
            QCOMPARE(res, ResultOk);
    }

    // The login's direct form: search off, server named "<name>@<address>".
    void searchOffConnectsToTheConfiguredServer()
    {
        Rig r;
        r.m.SetRespondToBroadcasts(false);
        r.m.SetServerName(" ");
        r.m.SetServerName("NWSTK@10.1.2.3");
        // Clearing the only slot empties all four. With broadcasts off too, there is nothing to
        // search, and the manager connects straight to the configured server with the caller's
        // user and hash. SearchState still ends at 2.
        r.m.SetTryProtocol1(ptNone);
        r.m.SetTryPriorityLocation(plAdviceRemote);
        r.m.SetTryPriorityAlias(paNoPriority);
        QCOMPARE(slotsText(r.m), QString("-,-,-,-"));
        r.net.servers["NWSTK@10.1.2.3"] = {{"NWSTK"}};
        QCOMPARE(r.connect(10000, "caller", 99), ResultOk);
        QCOMPARE(r.net.broadcasts, 0);
        QVERIFY(r.net.lines("trial ").isEmpty());
        QVERIFY(r.net.lines("aliases ").isEmpty());
        QCOMPARE(r.net.lines("connect "), QStringList{"connect TCP NWSTK@10.1.2.3 u=caller h=99 t=10000"});
        QCOMPARE(r.m.SearchState(), 2);
    }

    void nothingFoundLeavesTheConfiguredServer()
    {
        Rig r;
        r.m.SetServerName("NWSTK@10.1.2.3");
        r.net.answers[TffProtocolType::ptTCPIP] = {"A@10.0.0.5"};
        // A lacks NWSTK, so the search finds nothing and the configured name stays in place.
        r.net.servers["A@10.0.0.5"] = {{"PAYROLL"}};
        // The configured server is not there either: its answer reaches the caller.
        QCOMPARE(r.connect(10000, "caller", 5), ResultServerNotFound);
        QCOMPARE(r.net.lines("connect "), QStringList{"connect TCP NWSTK@10.1.2.3 u=caller h=5 t=10000"});
        QCOMPARE(r.m.ServerName(), QString("NWSTK@10.1.2.3"));
    }

    void connectErrorOfTheWrappedTransportReachesTheCaller()
    {
        Rig r;
        r.m.SetTryProtocol1(ptNone);
        r.m.SetServerName("NWSTK@10.1.2.3");
        // This server accepts and then throws from connect. With the only slot cleared there is no
        // search, so the error comes from the base connect and reaches the caller.
        r.net.servers["NWSTK@10.1.2.3"] = {{}, false, true, true};
        QVERIFY_THROWS_EXCEPTION(TransportError, r.connect());
    }

    void foundServerIsAppliedWithoutTellingDependents()
    {
        Rig r;
        int told = 0;
        // The hook counts dependent notifications, and startup leaves the manager Started;
        // applying the found server must change neither.
        r.m.setDependentsHook([&] { ++told; });
        r.m.startup();
        r.net.answers[TffProtocolType::ptTCPIP] = {"NWSTK@10.0.0.9"};
        r.net.servers["NWSTK@10.0.0.9"] = {{"NWSTK"}};
        QCOMPARE(r.connect(), ResultOk);
        QCOMPARE(r.m.ServerName(), QString("NWSTK@10.0.0.9"));
        QCOMPARE(r.m.Protocol(), TffProtocolType::ptTCPIP);
        QVERIFY(r.m.Enabled());
        QCOMPARE(r.m.state(), TransportState::Started);
        QCOMPARE(told, 0);
        r.m.shutdown(); // outside the search the wrapped transport's news go through
        QCOMPARE(told, 1);
    }

    void broadcastErrorFallsBackToThisMachine()
    {
        Rig r;
        r.m.SetTryPriorityLocation(plForceLocal);
        r.net.broadcastFails.insert(TffProtocolType::ptTCPIP);
        r.net.servers["local@127.0.0.1"] = {{"NWSTK"}};
        QCOMPARE(r.connect(), ResultOk);
        QCOMPARE(r.net.lines("aliases "), QStringList{"aliases local@127.0.0.1 t=10000"});
        QCOMPARE(r.m.ServerName(), QString("local@127.0.0.1"));
    }

    void unsupportedProtocolIsNotBroadcast()
    {
        Rig r;
        r.m.SetTryProtocol1(ptIPXSPX);
        r.m.SetTryProtocol2(ptRegistry);
        r.m.SetTryProtocol3(ptTCPIP);
        QCOMPARE(slotsText(r.m), QString("IPX,REG,TCP,-"));
        // IPX answers are set, but IPX/SPX and registry are unsupported, so the only broadcast is
        // TCP's, from slot 3.
        r.net.answers[TffProtocolType::ptIPXSPX] = {"X@00000001:01-02-03-04-05-06"};
        r.net.answers[TffProtocolType::ptTCPIP] = {"NWSTK@10.0.0.9"};
        r.net.servers["NWSTK@10.0.0.9"] = {{"NWSTK"}};
        QCOMPARE(r.connect(), ResultOk);
        QCOMPARE(r.net.lines("broadcast "), QStringList{"broadcast TCP OrchardLampPost t=10000"});
    }

    void failedOrHollowTrialsMoveOn()
    {
        Rig r;
        r.m.SetTryPriorityLocation(plAdviceRemote);
        r.net.answers[TffProtocolType::ptTCPIP] = {"A@10.0.0.5", "B@10.0.0.6", "C@10.0.0.7"};
        // A throws from connect, and B answers 0 but then reports itself not connected. Both count
        // as failed trials, and the search goes on to C.
        r.net.servers["A@10.0.0.5"] = {{"NWSTK"}, false, true, true};         // connect throws
        r.net.servers["B@10.0.0.6"] = {{"NWSTK"}, false, true, false, false}; // 0 but not connected
        r.net.servers["C@10.0.0.7"] = {{"NWSTK"}};
        QCOMPARE(r.connect(), ResultOk);
        QCOMPARE(r.net.lines("trial ").size(), 3);
        QCOMPARE(r.m.ServerName(), QString("C@10.0.0.7"));
    }

    void foundServerEventChoosesWithoutOrderingOrAliasTest()
    {
        Rig r;
        r.m.SetTryPriorityLocation(plForceRemote); // would leave out B
        r.net.answers[TffProtocolType::ptTCPIP] = {"A@10.0.0.5", "B@10.0.0.9", "C@10.0.0.7"};
        r.net.servers["A@10.0.0.5"] = {{"NWSTK"}};
        r.net.servers["B@10.0.0.9"] = {{"zed", "ALPHA", "mid"}};
        r.net.servers["C@10.0.0.7"] = {{}, true}; // alias error: skipped, not offered
        QStringList offered;
        // With OnFoundServer set, the handler decides, so B is offered though force remote would
        // leave it out. Aliases arrive sorted without regard to case and joined by newlines, and C
        // is skipped for its alias error.
        r.m.OnFoundServer = [&](TTryProtocolType p, const QString &entry, const QString &aliases, bool &use) {
            offered.append(protoText(p) + " " + entry + " [" + aliases + "]");
            use = entry.startsWith("B@");
        };
        QCOMPARE(r.connect(), ResultOk);
        QCOMPARE(offered, (QStringList{"TCP A@10.0.0.5 [NWSTK]", "TCP B@10.0.0.9 [ALPHA\nmid\nzed]"}));
        QCOMPARE(r.m.ServerName(), QString("B@10.0.0.9"));
    }

    void storedProtocolIsTriedFirstAndSaved()
    {
        Rig r;
        r.net.answers[TffProtocolType::ptTCPIP] = {"NWSTK@10.0.0.9"};
        r.net.servers["NWSTK@10.0.0.9"] = {{"NWSTK"}};
        r.net.servers["S@10.9.9.9"] = {{}};
        int asked = 0;
        // The handler gets ptNone and an empty address on entry. The stored server S has no
        // aliases yet is connected, then saved through OnSaveProtocol, and no broadcast follows.
        r.m.OnGetStoredProtocol = [&](TTryProtocolType &p, QString &a) {
            ++asked;
            QCOMPARE(p, ptNone);
            QCOMPARE(a, QString());
            p = ptTCPIP;
            a = "S@10.9.9.9";
        };
        QStringList saved;
        r.m.OnSaveProtocol = [&](TTryProtocolType p, const QString &a) { saved.append(protoText(p) + " " + a); };
        QCOMPARE(r.connect(), ResultOk);
        QCOMPARE(asked, 1);
        QCOMPARE(r.net.broadcasts, 0); // the stored server answered: no search
        QCOMPARE(saved, QStringList{"TCP S@10.9.9.9"});
        QCOMPARE(r.m.ServerName(), QString("S@10.9.9.9"));
    }

    void storedProtocolFailingFallsBackToTheSearch()
    {
        Rig r;
        r.net.answers[TffProtocolType::ptTCPIP] = {"NWSTK@10.0.0.9"};
        r.net.servers["NWSTK@10.0.0.9"] = {{"NWSTK"}};
        // The stored address is not on the network, so its attempt fails and the normal search
        // runs once.
        r.m.OnGetStoredProtocol = [](TTryProtocolType &p, QString &a) {
            p = ptTCPIP;
            a = "Gone@10.9.9.8";
        };
        QCOMPARE(r.connect(), ResultOk);
        QCOMPARE(r.net.broadcasts, 1);
        QCOMPARE(r.m.ServerName(), QString("NWSTK@10.0.0.9"));
    }

    void loginEventIsAskedOnceAndPassedOn()
    {
        Rig r;
        r.m.SetTryPriorityLocation(plAdviceRemote);
        r.net.answers[TffProtocolType::ptTCPIP] = {"A@10.0.0.5", "B@10.0.0.6"};
        r.net.servers["A@10.0.0.5"] = {{"NWSTK"}, false, false};
        r.net.servers["B@10.0.0.6"] = {{"NWSTK"}};
        int asked = 0;
        // A refuses and B accepts, yet OnLogin is asked only once. The returned name is cut from
        // 40 to 31 characters and the password becomes a hash. Both are kept process-wide and
        // replace the caller's "caller" and 1 in the base connect.
        r.m.OnLogin = [&](TFFConnectionManager *source, QString &user, QString &password, bool &) {
            ++asked;
            QCOMPARE(source, &r.m);
            user = QString("U").repeated(40);
            password = "secret";
        };
        QCOMPARE(r.connect(10000, "caller", 1), ResultOk);
        QCOMPARE(asked, 1);
        const QString user = QString("U").repeated(31);
        QCOMPARE(TFFConnectionManager::KeptLoginUserName(), user);
        // 6007 is 6 * 1000 + 7, the fake factory's hash of the six-letter "secret".
        QCOMPARE(TFFConnectionManager::KeptLoginPasswordHash(), 6007u);
        QCOMPARE(r.net.lines("connect "), QStringList{"connect TCP B@10.0.0.6 u=" + user + " h=6007 t=10000"});
    }

    void interfaceChoice_data()
    {
        QTest::addColumn<int>("nic");
        QTest::addColumn<bool>("withEvent");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("address");
        // tnDefault leaves the process-wide choice as init set it, number -1 with no address. In
        // the event row, the handler's pick of the tunnel overrides tnLocalNIC.
        QTest::newRow("local adapter") << int(tnLocalNIC) << false << 2 << "10.0.0.9";
        QTest::newRow("dial-up") << int(tnDialUp) << false << 0 << "10.64.0.2";
        QTest::newRow("default leaves the system's choice") << int(tnDefault) << false << -1 << "";
        QTest::newRow("event decides") << int(tnLocalNIC) << true << 1 << "10.8.0.6";
    }
    void interfaceChoice()
    {
        QFETCH(int, nic);
        QFETCH(bool, withEvent);
        QFETCH(int, number);
        QFETCH(QString, address);
        Rig r;
        // The event sees only the two adapters reported as dial-up: ppp0, which is point-to-point,
        // and tun0, by its name.
        r.m.SetInterfaceSource(
            workstation({iface("lo", "127.0.0.1", true, false, true), iface("ppp0", "10.64.0.2", true, true),
                         iface("tun0", "10.8.0.6"),        // a tunnel by its name
                         iface("eth1", "10.0.1.9", false), // down: not an interface
                         iface("eth0", "10.0.0.9")}));
        r.m.SetTryNIC(TTryNIC(nic));
        QStringList seen;
        if (withEvent) {
            r.m.OnFoundNIC = [&](const QString &, quint32 addr, bool isRas, bool &use) {
                seen.append(QHostAddress(addr).toString() + (isRas ? " ras" : " lan"));
                use = QHostAddress(addr) == QHostAddress("10.8.0.6");
            };
        }
        r.connect();
        QCOMPARE(chosenInterface().number, number);
        QCOMPARE(chosenInterface().address.isNull() ? QString() : chosenInterface().address.toString(), address);
        if (withEvent)
            QCOMPARE(seen, (QStringList{"10.64.0.2 ras", "10.8.0.6 ras"}));
    }

    void interfaceChoiceWithOnlyDialUpChangesNothing()
    {
        Rig r;
        r.m.SetInterfaceSource(workstation({iface("ppp0", "10.64.0.2", true, true)}));
        // With tnLocalNIC and only a dial-up adapter there is no local adapter to choose, so the
        // preset number 3 stays.
        setChosenInterface({3, QHostAddress("10.0.0.1")});
        r.connect();
        QCOMPARE(chosenInterface().number, 3);
    }

    // The manager watches the process-wide automatic client transport only while the warning is on
    // and loading is finished. A startup's Starting-then-Started gives one warning, whose text
    // carries the manager's name.
    void connectWarning()
    {
        FakeNetwork net;
        FakeTransport automatic(&net, false);
        setAutomaticClientTransport(&automatic);
        Rig r;
        QStringList shown;
        r.m.ShowWarning = [&](const QString &t) { shown.append(t); };

        automatic.startup();
        QVERIFY(shown.isEmpty()); // off by default
        automatic.shutdown();

        r.m.SetWarnOnAutomaticConnect(true);
        automatic.startup(); // Inactive -> Starting -> Started: warned once
        QCOMPARE(shown, QStringList{"TFFConnectionManager (NLegTrans):\n\n"
                                    "Warning: connection attempted by [automatic] components!"});
        automatic.shutdown();
        r.m.SetWarnOnAutomaticConnect(false);
        QVERIFY(!automatic.hasStateChangeHook());
        automatic.startup();
        QCOMPARE(shown.size(), 1);
        automatic.shutdown();

        // Read from stored settings: the warning starts to watch once loading is done.
        r.m.BeginLoading();
        r.m.SetWarnOnAutomaticConnect(true);
        QVERIFY(!automatic.hasStateChangeHook());
        r.m.Loaded();
        QVERIFY(automatic.hasStateChangeHook());
        automatic.startup();
        QCOMPARE(shown.size(), 2);
        // Cleared before automatic goes out of scope, so no later test reaches it.
        setAutomaticClientTransport(nullptr);
    }

    // With no automatic transport set, enabling the warning and finishing loading must not fail,
    // and the text is still composed.
    void connectWarningWithoutAutomaticClientIsHarmless()
    {
        Rig r;
        r.m.SetWarnOnAutomaticConnect(true);
        r.m.Loaded();
        QVERIFY(r.m.WarnOnAutomaticConnect());
        QCOMPARE(r.m.WarningText(), QString("TFFConnectionManager (NLegTrans):\n\n"
                                            "Warning: connection attempted by [automatic] components!"));
    }

    void protocolConversions()
    {
        // Every real slot value round-trips through the transport protocol type. ptNone has no
        // counterpart and throws, and IPX/SPX is reported unsupported here.
        for (TTryProtocolType p : {ptSingleUser, ptTCPIP, ptIPXSPX, ptRegistry})
            QCOMPARE(toTryProtocol(toFfProtocol(p)), p);
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, toFfProtocol(ptNone));
        QVERIFY(isProtocolSupportedHere(TffProtocolType::ptTCPIP));
        QVERIFY(isProtocolSupportedHere(TffProtocolType::ptSingleUser));
        QVERIFY(!isProtocolSupportedHere(TffProtocolType::ptIPXSPX));
    }
};

QTEST_GUILESS_MAIN(tst_ConnectionManager)
#include "tst_ConnectionManager.moc"
