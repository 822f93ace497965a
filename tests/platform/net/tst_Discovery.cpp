// Server discovery over UDP, on 127.0.0.1 only.

#include "platform/net/Discovery.h"

#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <chrono>
#include <future>

using namespace qvn::net;
using namespace std::chrono_literals;

namespace {

// Every socket and target in these tests uses this address, so no datagram leaves the machine.
const QHostAddress Loopback(QHostAddress::LocalHost);

// The server name doubles as its only alias. tcpPort defaults to DefaultServerPort, so entry()
// later shows no port suffix for it.
DiscoveredServer stock(quint16 tcpPort = DefaultServerPort)
{
    DiscoveredServer s;
    s.name = "NWSTK";
    s.address = ""; // chosen per peer
    s.tcpPort = tcpPort;
    s.aliases = {"NWSTK"};
    return s;
}

// Runs discover() on another thread so that this thread's event loop can answer.
std::future<QList<DiscoveredServer>> discoverAsync(int timeoutMs, quint16 port)
{
    // A future from std::async blocks in its destructor until discover returns, so a test that
    // drops it waits out the whole timeout.
    return std::async(std::launch::async, [=] { return discover(timeoutMs, {Loopback}, port); });
}

bool finished(std::future<QList<DiscoveredServer>> &f)
{
    // A zero wait polls without blocking, so the QTRY_ macros keep spinning this thread's event
    // loop while discover runs.
    return f.wait_for(0ms) == std::future_status::ready;
}

} // namespace

class tst_Discovery : public QObject {
    Q_OBJECT

private slots:
    // Entries take the form name@host with an optional :port. The name may be missing. The port
    // must be plain decimal digits from 1 to 65535, with no sign.
    void entries_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("default port") << "NWSTK@192.168.1.20" << true << "NWSTK" << "192.168.1.20"
                                      << int(DefaultServerPort);
        QTest::newRow("own port") << "NWSTK@192.168.1.20:30500" << true << "NWSTK" << "192.168.1.20" << 30500;
        QTest::newRow("no name") << "10.0.0.5" << true << "" << "10.0.0.5" << int(DefaultServerPort);
        QTest::newRow("port zero") << "NWSTK@10.0.0.5:0" << false << "" << "" << 0;
        QTest::newRow("port too large") << "NWSTK@10.0.0.5:65536" << false << "" << "" << 0;
        QTest::newRow("port not a number") << "NWSTK@10.0.0.5:http" << false << "" << "" << 0;
        QTest::newRow("signed port") << "NWSTK@10.0.0.5:+80" << false << "" << "" << 0;
    }
    void entries()
    {
        QFETCH(QString, entry);
        QFETCH(bool, ok);
        QFETCH(QString, name);
        QFETCH(QString, host);
        QFETCH(int, port);
        QString n, h;
        quint16 p = 0;
        QCOMPARE(parseServerEntry(entry, &n, &h, &p), ok);
        if (ok) {
            QCOMPARE(n, name);
            QCOMPARE(h, host);
            QCOMPARE(int(p), port);
            QCOMPARE(addressHost(entry.mid(entry.indexOf('@') + 1)), host);
        }
    }

    void entryText()
    {
        // The port is appended only when it differs from DefaultServerPort, so the two forms
        // round-trip through parseServerEntry above.
        QCOMPARE(serverEntryText("NWSTK", "10.0.0.5", DefaultServerPort), QString("NWSTK@10.0.0.5"));
        QCOMPARE(serverEntryText("NWSTK", "10.0.0.5", 30500), QString("NWSTK@10.0.0.5:30500"));
    }

    // A request must match the version 1 header exactly, case included, with at most one trailing
    // LF or CRLF and nothing else after it.
    void request_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("isRequest");
        QTest::newRow("request") << QByteArray("QVNSTOCK-DISCOVER 1") << true;
        QTest::newRow("with newline") << QByteArray("QVNSTOCK-DISCOVER 1\n") << true;
        QTest::newRow("with crlf") << QByteArray("QVNSTOCK-DISCOVER 1\r\n") << true;
        QTest::newRow("other version") << QByteArray("QVNSTOCK-DISCOVER 2") << false;
        QTest::newRow("lower case") << QByteArray("qvnstock-discover 1") << false;
        QTest::newRow("trailing text") << QByteArray("QVNSTOCK-DISCOVER 1 please") << false;
        QTest::newRow("empty") << QByteArray() << false;
        // Even though the extra bytes are only newlines, this row must be refused, so the size
        // limit is enforced before any trailing newline is trimmed.
        QTest::newRow("oversized") << QByteArray("QVNSTOCK-DISCOVER 1") + QByteArray(100, '\n') << false;
    }
    void request()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, isRequest);
        QCOMPARE(isDiscoveryRequest(datagram), isRequest);
    }

    // The reply layout is a header line, then the name, a dotted IPv4 address, the TCP port, and
    // zero or more alias lines. A single trailing newline is tolerated.
    void reply_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QStringList>("aliases");
        QTest::newRow("one alias") << QByteArray("QVNSTOCK-SERVER 1\nNWSTK\n10.0.0.5\n27183\nNWSTK") << true
                                   << "NWSTK@10.0.0.5" << QStringList{"NWSTK"};
        QTest::newRow("two aliases, own port, trailing newline")
            << QByteArray("QVNSTOCK-SERVER 1\nShop\n10.0.0.5\n30500\nNWSTK\nARCHIVE\n") << true
            << "Shop@10.0.0.5:30500" << QStringList{"NWSTK", "ARCHIVE"};
        QTest::newRow("no alias") << QByteArray("QVNSTOCK-SERVER 1\nShop\n10.0.0.5\n27183") << true
                                  << "Shop@10.0.0.5" << QStringList{};
        // Valid multibyte UTF-8 in the name is decoded and kept, and it appears unchanged in the
        // entry text.
        QTest::newRow("utf-8 name") << QByteArray("QVNSTOCK-SERVER 1\nB\xc3\xbcro\n10.0.0.5\n27183\nNWSTK") << true
                                    << QString::fromUtf8("B\xc3\xbcro@10.0.0.5") << QStringList{"NWSTK"};
        QTest::newRow("wrong header") << QByteArray("QVNSTOCK-SERVER 2\nShop\n10.0.0.5\n27183\nNWSTK") << false
                                      << "" << QStringList{};
        QTest::newRow("too few lines") << QByteArray("QVNSTOCK-SERVER 1\nShop\n10.0.0.5") << false << ""
                                       << QStringList{};
        // An '@' in the name would make the entry text ambiguous, so the reply is refused.
        QTest::newRow("name with at sign") << QByteArray("QVNSTOCK-SERVER 1\nA@B\n10.0.0.5\n27183\nX") << false
                                           << "" << QStringList{};
        QTest::newRow("empty name") << QByteArray("QVNSTOCK-SERVER 1\n\n10.0.0.5\n27183\nX") << false << ""
                                    << QStringList{};
        // The address line must be a full four-part dotted IPv4 address. Host names and shortened
        // forms are both refused.
        QTest::newRow("host name, not an address")
            << QByteArray("QVNSTOCK-SERVER 1\nShop\nshop.example\n27183\nX") << false << "" << QStringList{};
        QTest::newRow("short address form") << QByteArray("QVNSTOCK-SERVER 1\nShop\n10.5\n27183\nX") << false
                                            << "" << QStringList{};
        QTest::newRow("port zero") << QByteArray("QVNSTOCK-SERVER 1\nShop\n10.0.0.5\n0\nX") << false << ""
                                   << QStringList{};
        // An empty line between aliases is refused, even though an empty line at the very end is
        // accepted.
        QTest::newRow("empty alias line") << QByteArray("QVNSTOCK-SERVER 1\nShop\n10.0.0.5\n27183\n\nX") << false
                                          << "" << QStringList{};
        QTest::newRow("control character") << QByteArray("QVNSTOCK-SERVER 1\nSh\x01op\n10.0.0.5\n27183\nX")
                                           << false << "" << QStringList{};
        // U+2028, a line separator, and U+202E, which turns the text that follows around.
        QTest::newRow("line separator") << QByteArray("QVNSTOCK-SERVER 1\nShop\xe2\x80\xa8X\n10.0.0.5\n27183\nX")
                                        << false << "" << QStringList{};
        QTest::newRow("format character in an alias")
            << QByteArray("QVNSTOCK-SERVER 1\nShop\n10.0.0.5\n27183\nX\xe2\x80\xaeY") << false << "" << QStringList{};
        QTest::newRow("broken utf-8") << QByteArray("QVNSTOCK-SERVER 1\nSh\xc3op\n10.0.0.5\n27183\nX") << false
                                      << "" << QStringList{};
        // MaxReplySize bytes of alias text on top of the header push the datagram past the limit.
        QTest::newRow("oversized") << QByteArray("QVNSTOCK-SERVER 1\nShop\n10.0.0.5\n27183\n")
                                          + QByteArray(MaxReplySize, 'A')
                                   << false << "" << QStringList{};
    }
    void reply()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, ok);
        QFETCH(QString, entry);
        QFETCH(QStringList, aliases);
        DiscoveredServer s;
        QCOMPARE(parseServerReply(datagram, &s), ok);
        if (ok) {
            QCOMPARE(s.entry(), entry);
            QCOMPARE(s.aliases, aliases);
            DiscoveredServer again;
            // Building a reply and parsing it back must give an equal description, which keeps the
            // builder and the parser in agreement.
            QVERIFY(parseServerReply(buildServerReply(s), &again));
            QCOMPARE(again, s);
        }
    }

    // buildServerReply returns an empty array for any description the parser would reject, so a
    // responder never sends something no client can read.
    void buildRefusesWhatCannotBeRead()
    {
        DiscoveredServer s = stock();
        s.address = "10.0.0.5";
        QVERIFY(!buildServerReply(s).isEmpty());
        s.aliases = {"A\nB"};
        QVERIFY(buildServerReply(s).isEmpty());
        s.aliases = {QString(MaxNameLength + 1, 'A')};
        QVERIFY(buildServerReply(s).isEmpty());
        s.aliases = {};
        // 100 aliases of 40 characters each make 4000 bytes of alias text, plus line breaks.
        for (int i = 0; i < 100; ++i)
            s.aliases.append(QString(40, QChar('A' + i % 26)));
        QVERIFY(buildServerReply(s).isEmpty()); // more than a reply may carry
    }

    // Only interfaces that are up, not loopback, able to broadcast and given a broadcast address
    // count. Duplicate broadcast addresses collapse, so eth0 and br0 yield one 10.0.0.255.
    void defaultTargets()
    {
        auto mk = [](const QString &name, bool up, bool loop, bool bcast, const QString &ip, const QString &b) {
            NetInterface n;
            n.name = name;
            n.up = up;
            n.loopback = loop;
            n.canBroadcast = bcast;
            n.ipv4.append({QHostAddress(ip), b.isEmpty() ? QHostAddress() : QHostAddress(b), 24});
            return n;
        };
        const QList<NetInterface> ifaces{
            mk("lo", true, true, false, "127.0.0.1", ""),
            mk("eth0", true, false, true, "10.0.0.9", "10.0.0.255"),
            mk("eth1", false, false, true, "10.0.1.9", "10.0.1.255"), // down
            mk("ppp0", true, false, false, "10.64.0.2", ""),          // cannot broadcast
            mk("br0", true, false, true, "10.0.0.10", "10.0.0.255"),  // same net twice
        };
        QCOMPARE(defaultDiscoveryTargets(ifaces), QList<QHostAddress>{QHostAddress("10.0.0.255")});
    }

    // With no target at all, discover throws instead of returning an empty list.
    void noTargetIsAnError() { QVERIFY_THROWS_EXCEPTION(DiscoveryError, discover(100, {}, 27182)); }

    // The discovery settings are process-wide, so the test restores them to keep the default port
    // for later tests.
    void settingsReplaceTheTargets()
    {
        const DiscoverySettings before = discoverySettings();
        QCOMPARE(before.port, DefaultDiscoveryPort);
        // The first member is the target list and the second is the UDP port.
        // effectiveDiscoveryTargets then returns the configured targets as they are.
        setDiscoverySettings({{Loopback}, 4242});
        QCOMPARE(effectiveDiscoveryTargets(), QList<QHostAddress>{Loopback});
        QCOMPARE(discoverySettings().port, quint16(4242));
        setDiscoverySettings(before);
    }

    void findsTheServerOnLoopback()
    {
        DiscoveryResponder responder;
        responder.setServer(stock());
        // Port 0 lets the system pick a free port, and port() reports the one actually bound.
        QVERIFY2(responder.start(Loopback, 0), qPrintable(responder.errorString()));
        QVERIFY(responder.port() != 0);
        QSignalSpy answered(&responder, &DiscoveryResponder::answered);

        // The responder lives on this thread and can only answer while the QTRY loop below
        // processes events.
        auto f = discoverAsync(1500, responder.port());
        QTRY_VERIFY_WITH_TIMEOUT(finished(f), 20000);
        const QList<DiscoveredServer> found = f.get();
        QCOMPARE(found.size(), 1);
        QCOMPARE(found.first().name, QString("NWSTK"));
        // Because stock() leaves the address empty, the responder answers a loopback peer with the
        // loopback address.
        QCOMPARE(found.first().address, QString("127.0.0.1"));
        QCOMPARE(found.first().tcpPort, DefaultServerPort);
        QCOMPARE(found.first().aliases, QStringList{"NWSTK"});
        QCOMPARE(found.first().entry(), QString("NWSTK@127.0.0.1"));
        QCOMPARE(answered.size(), 1);
    }

    // discoverServerEntries reads targets and port from the global settings and returns entry
    // strings. The settings are restored once the future is ready, before the result is checked.
    void entriesThroughTheSettings()
    {
        DiscoveryResponder responder;
        DiscoveredServer s = stock(30500);
        s.address = "127.0.0.1";
        s.aliases = {"NWSTK", "ARCHIVE"};
        responder.setServer(s);
        QVERIFY(responder.start(Loopback, 0));
        const DiscoverySettings before = discoverySettings();
        setDiscoverySettings({{Loopback}, responder.port()});
        auto f = std::async(std::launch::async, [] { return discoverServerEntries(1500); });
        QTRY_VERIFY_WITH_TIMEOUT(f.wait_for(0ms) == std::future_status::ready, 20000);
        setDiscoverySettings(before);
        // 30500 is not the default port, so it shows in the entry, and the aliases do not affect
        // the entry text.
        QCOMPARE(f.get(), QStringList{"NWSTK@127.0.0.1:30500"});
    }

    void malformedAndOversizedDatagramsAreIgnored()
    {
        DiscoveryResponder responder;
        responder.setServer(stock());
        QVERIFY(responder.start(Loopback, 0));
        QSignalSpy ignored(&responder, &DiscoveryResponder::ignored);
        QSignalSpy answered(&responder, &DiscoveryResponder::answered);

        QUdpSocket client;
        QVERIFY(client.bind(Loopback, 0));
        // The explicit length of 13 keeps the embedded zero byte and the text after it in the
        // datagram.
        client.writeDatagram(QByteArray("HELLO\xff\x00 there", 13), Loopback, responder.port());
        client.writeDatagram(QByteArray(4000, 'Q'), Loopback, responder.port());
        // This datagram begins with a valid request but is padded past MaxRequestSize.
        client.writeDatagram(DiscoveryRequest + QByteArray(MaxRequestSize, ' '), Loopback, responder.port());
        client.writeDatagram(QByteArray(), Loopback, responder.port());
        client.writeDatagram(DiscoveryRequest, Loopback, responder.port());

        QTRY_VERIFY_WITH_TIMEOUT(client.hasPendingDatagrams(), 20000);
        const QNetworkDatagram d = client.receiveDatagram();
        DiscoveredServer s;
        QVERIFY(parseServerReply(d.data(), &s));
        QCOMPARE(s.entry(), QString("NWSTK@127.0.0.1"));
        // Datagrams are handled in order: all four before the request were dropped unanswered.
        QCOMPARE(answered.size(), 1);
        QCOMPARE(ignored.size(), 4);
        QStringList reasons;
        for (const auto &args : std::as_const(ignored))
            reasons.append(args.at(2).toString());
        // The ignored signal carries its reason as argument 2. Both 4000 bytes of junk and the
        // padded request count as "oversized", so size is checked before content. The binary and
        // the empty datagrams count as "not a request".
        QCOMPARE(reasons, (QStringList{"not a request", "oversized", "oversized", "not a request"}));
        // Bad input is dropped without stopping the responder.
        QVERIFY(responder.isRunning());
    }

    // The peer filter receives each sender's address. Returning false suppresses the reply and
    // raises ignored, so discover sees nothing before its 500 ms run out.
    void refusedPeerGetsNoAnswer()
    {
        DiscoveryResponder responder;
        responder.setServer(stock());
        QList<QHostAddress> asked;
        responder.setPeerFilter([&](const QHostAddress &peer) {
            asked.append(peer);
            return false;
        });
        QVERIFY(responder.start(Loopback, 0));
        QSignalSpy ignored(&responder, &DiscoveryResponder::ignored);

        auto f = discoverAsync(500, responder.port());
        QTRY_VERIFY_WITH_TIMEOUT(finished(f), 20000);
        QVERIFY(f.get().isEmpty());
        QCOMPARE(ignored.size(), 1);
        QCOMPARE(ignored.first().at(2).toString(), QString("peer refused"));
        QCOMPARE(asked, QList<QHostAddress>{Loopback});
    }

    // A bare socket plays the server here so the test can send crafted replies. discover must drop
    // the broken and oversized ones and the repeated good reply, and keep the order in which
    // replies first arrived.
    void clientKeepsOnlyWellFormedRepliesOnce()
    {
        // A stand-in server that answers by hand: rubbish, a good reply twice, another server.
        QUdpSocket server;
        QVERIFY(server.bind(Loopback, 0));
        auto f = discoverAsync(1500, server.localPort());
        QTRY_VERIFY_WITH_TIMEOUT(server.hasPendingDatagrams(), 20000);
        const QNetworkDatagram request = server.receiveDatagram();
        // The request on the wire is exactly DiscoveryRequest, with no line ending added.
        QCOMPARE(request.data(), DiscoveryRequest);
        const QByteArray good("QVNSTOCK-SERVER 1\nNWSTK\n127.0.0.1\n27183\nNWSTK");
        const QByteArray other("QVNSTOCK-SERVER 1\nSPARE\n127.0.0.2\n27183\nNWSTK\nOLD");
        for (const QByteArray &r : {QByteArray("QVNSTOCK-SERVER 1\nbroken"), good, QByteArray(5000, 'x'), good, other})
            server.writeDatagram(r, request.senderAddress(), quint16(request.senderPort()));
        QTRY_VERIFY_WITH_TIMEOUT(finished(f), 20000);
        const QList<DiscoveredServer> found = f.get();
        QCOMPARE(found.size(), 2);
        QCOMPARE(found.at(0).entry(), QString("NWSTK@127.0.0.1"));
        QCOMPARE(found.at(1).entry(), QString("SPARE@127.0.0.2"));
        QCOMPARE(found.at(1).aliases, (QStringList{"NWSTK", "OLD"}));
    }

    void responderRefusesADescriptionItCannotSend()
    {
        DiscoveryResponder responder;
        DiscoveredServer s = stock();
        s.name = "A@B";
        responder.setServer(s);
        // A name containing '@' cannot be built into a reply, so start fails, leaves an error
        // text, and leaves the responder stopped.
        QVERIFY(!responder.start(Loopback, 0));
        QVERIFY(!responder.errorString().isEmpty());
        QVERIFY(!responder.isRunning());
    }

    void busyPortIsReported()
    {
        DiscoveryResponder first, second;
        first.setServer(stock());
        second.setServer(stock());
        QVERIFY(first.start(Loopback, 0));
        // Binding a port that is already in use makes start return false with an error text; it
        // does not throw.
        QVERIFY(!second.start(Loopback, first.port()));
        QVERIFY(!second.errorString().isEmpty());
    }

    // A configured address always wins. Otherwise a loopback peer gets loopback, a peer inside the
    // subnet of an interface that is up gets that interface's address, and anything else gets an
    // empty string. An IPv4-mapped IPv6 peer is matched as plain IPv4.
    void replyAddressFacesThePeer_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QString>("address");
        QTest::newRow("configured wins") << "10.9.9.9" << "10.0.0.77" << "10.9.9.9";
        QTest::newRow("loopback peer") << "" << "127.0.0.1" << "127.0.0.1";
        QTest::newRow("peer on first subnet") << "" << "10.0.0.77" << "10.0.0.9";
        QTest::newRow("peer on second subnet") << "" << "192.168.5.40" << "192.168.5.2";
        QTest::newRow("mapped peer") << "" << "::ffff:192.168.5.40" << "192.168.5.2";
        QTest::newRow("peer on a down interface's subnet") << "" << "172.16.3.3" << "";
        QTest::newRow("peer on no local subnet") << "" << "8.8.8.8" << "";
    }
    void replyAddressFacesThePeer()
    {
        QFETCH(QString, configured);
        QFETCH(QString, peer);
        QFETCH(QString, address);
        NetInterface eth0, eth1, wlan0;
        eth0.name = "eth0";
        eth0.up = true;
        eth0.ipv4.append({QHostAddress("10.0.0.9"), QHostAddress("10.0.0.255"), 24});
        eth1.name = "eth1";
        eth1.up = true;
        eth1.ipv4.append({QHostAddress("192.168.5.2"), QHostAddress("192.168.5.255"), 24});
        wlan0.name = "wlan0";
        wlan0.ipv4.append({QHostAddress("172.16.0.4"), QHostAddress("172.16.255.255"), 16});
        // Listing wlan0 between the other two makes the second-subnet row depend on skipping a
        // down interface rather than on list position.
        QCOMPARE(replyAddress(configured, QHostAddress(peer), {eth0, wlan0, eth1}), address);
    }
};

QTEST_GUILESS_MAIN(tst_Discovery)
#include "tst_Discovery.moc"
