// A transport made on first use: the settings it was given before, its state, and a maker that fails.

#include "platform/net/DeferredTransport.h"
#include "support/FakeTransport.h"

#include <QtTest>

using namespace qvn::net;
using qvn::test::FakeNetwork;
using qvn::test::FakeServer;
using qvn::test::FakeTransport;

// Each test wraps a lambda maker in a DeferredTransport and watches the maker's side effects to
// see when the real transport is made and how often.
class TestDeferredTransport : public QObject {
    Q_OBJECT

private slots:
    void settingsAndStateGoToTheTransportItMakes();
    void aMakerThatFailsIsAskedAgainLater();
};

// Settings given before the link exists must reach the transport made at connect. The state hook
// hears the deferred object's own start and then the made transport's changes.
void TestDeferredTransport::settingsAndStateGoToTheTransportItMakes()
{
    FakeNetwork network;
    network.servers.insert(QStringLiteral("srv@10.0.0.5"), FakeServer{});
    FakeTransport *made = nullptr;
    // The maker keeps a raw pointer for inspection, but the unique_ptr hands ownership to
    // deferred, so made is valid only while deferred lives.
    DeferredTransport deferred([&]() -> std::unique_ptr<Transport> {
        auto t = std::make_unique<FakeTransport>(&network, true);
        made = t.get();
        return t;
    });
    QList<TransportState> states;
    deferred.setStateChangeHook([&](TransportState, TransportState to) { states << to; });
    deferred.setServerName(QStringLiteral("srv@10.0.0.5"));
    deferred.setEnabled(false);
    deferred.setRespondToBroadcasts(true);
    // startup, isSupported and isConnected are all answered here without calling the maker, as the
    // check on made below confirms.
    deferred.startup();
    QVERIFY(deferred.isSupported(TffProtocolType::ptTCPIP));
    QVERIFY(!deferred.isConnected());
    QVERIFY(!made); // nothing so far needed the link

    qint64 clientId = 0;
    // connect is the first call that needs the link, so it runs the maker and passes the stored
    // settings on.
    QCOMPARE(deferred.connect(QStringLiteral("ADMIN"), 7, 1000, clientId), ResultOk);
    QVERIFY(made);
    QCOMPARE(made->serverName(), QStringLiteral("srv@10.0.0.5"));
    QVERIFY(!made->isEnabled());
    QVERIFY(made->respondToBroadcasts());
    // The made transport is already Started, so the earlier startup is carried over to it rather
    // than being lost.
    QCOMPARE(made->state(), TransportState::Started);
    QVERIFY(deferred.isConnected());
    QCOMPARE(&deferred.real(), made);
    // Its own start was heard once; from now on the made transport's changes are.
    QCOMPARE(states, (QList<TransportState>{TransportState::Starting, TransportState::Started}));
    deferred.shutdown();
    QCOMPARE(deferred.state(), TransportState::Inactive);
    // The final Inactive comes from the made transport, which shows the hook was moved onto it.
    QCOMPARE(states.last(), TransportState::Inactive);
    QVERIFY(!deferred.isConnected());
}

// A maker that throws lets the exception out of connect, keeps the settings already given, and is
// called again on the next connect.
void TestDeferredTransport::aMakerThatFailsIsAskedAgainLater()
{
    FakeNetwork network;
    network.servers.insert(QStringLiteral("srv@10.0.0.5"), FakeServer{});
    int asked = 0;
    DeferredTransport deferred([&]() -> std::unique_ptr<Transport> {
        if (++asked == 1)
            throw TransportError("the module is missing");
        return std::make_unique<FakeTransport>(&network, true);
    });
    deferred.setServerName(QStringLiteral("srv@10.0.0.5"));
    qint64 clientId = 0;
    QVERIFY_THROWS_EXCEPTION(TransportError, deferred.connect(QString(), 0, 1000, clientId));
    QCOMPARE(deferred.serverName(), QStringLiteral("srv@10.0.0.5"));
    QCOMPARE(deferred.connect(QString(), 0, 1000, clientId), ResultOk);
    // Exactly two calls: the failing connect does not retry, and the successful one makes the
    // transport only once.
    QCOMPARE(asked, 2);
}

QTEST_MAIN(TestDeferredTransport)
#include "tst_DeferredTransport.moc"
