// The interface list, the dial-up list and the local-peer test, on workstations described here.

#include "platform/net/InterfaceList.h"

#include <QTest>

using namespace qvn::net;

namespace {

// canBroadcast follows from the flags, so point-to-point and loopback interfaces never broadcast.
// The upper-cased humanName is what deviceName reports below.
NetInterface iface(const QString &name, QList<NetAddressEntry> addrs, bool up = true, bool p2p = false,
                   bool loop = false)
{
    NetInterface n;
    n.name = name;
    n.humanName = name.toUpper();
    n.up = up;
    n.pointToPoint = p2p;
    n.loopback = loop;
    n.canBroadcast = !p2p && !loop;
    n.ipv4 = addrs;
    return n;
}

// The broadcast address stays null unless one is given, and none of the workstation entries give
// one.
NetAddressEntry addr(const QString &ip, int prefix = 24, const QString &bcast = QString())
{
    return {QHostAddress(ip), bcast.isEmpty() ? QHostAddress() : QHostAddress(bcast), prefix};
}

QList<NetInterface> workstation()
{
    return {iface("lo", {addr("127.0.0.1", 8)}, true, false, true),
            iface("eth0", {addr("10.0.0.9"), addr("192.168.5.2", 24)}),
            iface("wlan0", {addr("172.16.0.4", 16)}, false), // down
            iface("ppp0", {addr("10.64.0.2", 32)}, true, true),
            iface("tun0", {addr("10.8.0.6", 24)}), // a tunnel known by its name
            iface("wwan1", {}, false),             // mobile link, not up
            iface("eth1", {})};                    // up, no IPv4 address
}

} // namespace

class tst_InterfaceList : public QObject {
    Q_OBJECT

private slots:
    // After the "All interfaces" line comes one "name: address" line per IPv4 address on an up,
    // non-loopback interface. eth0 gives two lines, while wlan0 (down) and eth1 and wwan1 (no
    // address) give none.
    void interfaceListText()
    {
        QCOMPARE(qvn::net::interfaceListText(workstation()),
                 (QStringList{"All interfaces", "eth0: 10.0.0.9", "eth0: 192.168.5.2", "ppp0: 10.64.0.2",
                              "tun0: 10.8.0.6"}));
        QCOMPARE(qvn::net::interfaceListText({}), QStringList{"All interfaces"});
    }

    void localInterfacesAreNumberedInOrder()
    {
        // Entries follow the same order as the text list without its first line: eth0 twice, then
        // ppp0, then tun0.
        const QList<LocalInterface> li = localInterfaces(workstation());
        QCOMPARE(li.size(), 4);
        QCOMPARE(li.at(0).adapterName, QString("eth0"));
        QCOMPARE(li.at(1).address, QHostAddress("192.168.5.2"));
        QCOMPARE(li.at(3).adapterName, QString("tun0"));
        QVERIFY(!li.at(0).hostName.isEmpty());
    }

    void dialUpList()
    {
        // The list takes a function that returns interfaces, and stays empty until refresh calls
        // it.
        TRasConnectionsList list([] { return workstation(); });
        int changes = 0;
        list.onChange = [&] { ++changes; };
        QCOMPARE(list.count(), 0);
        list.refresh();
        QCOMPARE(changes, 1);
        // Only ppp0 and tun0 remain. wwan1 has a dial-up name but is down and has no address.
        QCOMPARE(list.count(), 2);
        QCOMPARE(list.entryName(0), QString("ppp0"));
        QCOMPARE(list.entryName(1), QString("tun0"));
        QCOMPARE(list.item(0).deviceName(), QString("PPP0"));
        QCOMPARE(list.item(0).list(), &list);
        QCOMPARE(list.item(1).addresses(), QList<QHostAddress>{QHostAddress("10.8.0.6")});
        QVERIFY(list.hasAddress(QHostAddress("10.64.0.2")));
        QVERIFY(!list.hasAddress(QHostAddress("10.0.0.9")));

        QStringList names{"stale"};
        // assignTo replaces the target's contents, which drops the stale entry.
        list.assignTo(names);
        QCOMPARE(names, (QStringList{"ppp0", "tun0"}));

        list.refresh(); // a second refresh replaces, never appends
        QCOMPARE(list.count(), 2);
        QCOMPARE(changes, 2);
        // Index 2 is one past the end, and item throws std::out_of_range rather than returning
        // anything.
        QVERIFY_THROWS_EXCEPTION(std::out_of_range, list.item(2));
    }

    // An interface counts as dial-up if it has the point-to-point flag or its name begins with
    // ppp, wwan or tun. The letters appearing elsewhere in the name are not enough.
    void dialUpInterface_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("p2p");
        QTest::addColumn<bool>("dialUp");
        QTest::newRow("ethernet") << "eth0" << false << false;
        QTest::newRow("point-to-point flag") << "vpn-office" << true << true;
        QTest::newRow("ppp by name") << "ppp3" << false << true;
        QTest::newRow("wwan by name") << "wwan0" << false << true;
        QTest::newRow("tun by name") << "tun1" << false << true;
        QTest::newRow("name only contains ppp") << "myppp" << false << false;
    }
    void dialUpInterface()
    {
        QFETCH(QString, name);
        QFETCH(bool, p2p);
        QFETCH(bool, dialUp);
        QCOMPARE(isDialUpInterface(iface(name, {}, true, p2p)), dialUp);
    }

    // Loopback admits all of 127/8 from lo's prefix of 8. Subnets count only on up interfaces.
    // ppp0's /32 admits only its own address. IPv6 peers are never local.
    void localPeer_data()
    {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<bool>("local");
        QTest::newRow("loopback") << "127.0.0.1" << true;
        QTest::newRow("loopback net") << "127.4.5.6" << true;
        QTest::newRow("own subnet") << "10.0.0.77" << true;
        QTest::newRow("second address's subnet") << "192.168.5.200" << true;
        QTest::newRow("next subnet") << "10.0.1.1" << false;
        QTest::newRow("subnet of a down interface") << "172.16.9.9" << false;
        QTest::newRow("host route admits only itself") << "10.64.0.3" << false;
        QTest::newRow("host route itself") << "10.64.0.2" << true;
        QTest::newRow("mapped IPv4") << "::ffff:10.0.0.77" << true;
        QTest::newRow("outside") << "8.8.8.8" << false;
        QTest::newRow("IPv6") << "2001:db8::1" << false;
    }
    void localPeer()
    {
        QFETCH(QString, peer);
        QFETCH(bool, local);
        QCOMPARE(isLocalPeer(QHostAddress(peer), workstation()), local);
    }

    void chosenInterfaceIsKept()
    {
        // The chosen interface is process-wide state. A default-built value resets it to number -1
        // with a null address.
        setChosenInterface({2, QHostAddress("10.0.0.9")});
        QCOMPARE(chosenInterface().number, 2);
        QCOMPARE(chosenInterface().address, QHostAddress("10.0.0.9"));
        setChosenInterface({});
        QCOMPARE(chosenInterface().number, -1);
        QVERIFY(chosenInterface().address.isNull());
        QVERIFY(RasAvailable());
    }

    // This check runs against the real interfaces of the machine, so it can only assert properties
    // that hold for any set of them.
    void systemInterfacesHaveLoopbackOutsideTheList()
    {
        // Whatever this machine has, loopback never appears in its interface list.
        const QStringList text = qvn::net::interfaceListText(systemInterfaces());
        QCOMPARE(text.first(), QString("All interfaces"));
        for (const QString &e : text)
            QVERIFY2(!e.endsWith(": 127.0.0.1"), qPrintable(e));
    }
};

QTEST_GUILESS_MAIN(tst_InterfaceList)
#include "tst_InterfaceList.moc"
