// The encrypted channel as a listener and a meddler on the network meet it: a relay that records a login and a
// posting sees none of it in clear, nor does whoever later takes the server's key file, records altered,
// replayed or reordered end the connection, a recorded conversation replayed logs nobody in, and a machine
// posing as the chosen server learns nothing.

#include "support/DataFolder.h"
#include "support/DbErrors.h"
#include "support/RawFrames.h"
#include "support/RemoteLogin.h"
#include "support/ServerThread.h"
#include "support/TestFiles.h"
#include "support/Wait.h"

#include "platform/db/DbError.h"
#include "platform/proto/Keys.h"
#include "platform/proto/Protocol.h"
#include "platform/remote/Channel.h"
#include "platform/remote/ServerKeyPins.h"
#include "platform/server/ServerKeys.h"

#include <QDir>
#include <QMutex>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <sodium.h>

#include <atomic>
#include <memory>
#include <thread>

using namespace qvn;
using namespace qvn::test;
using db::DbError;
using remote::Channel;
using remote::Endpoint;

namespace {

constexpr int T = 5000;

// A relay on loopback between one workstation and the server, in a thread of its own: it forwards both
// directions and records them, and may alter the next bytes the workstation sends.
class Relay {
public:
    explicit Relay(quint16 target)
    {
        m_thread = std::thread([this, target] { run(target); });
        while (m_port.load() == 0)
            std::this_thread::yield();
    }
    ~Relay()
    {
        m_stop.store(true);
        m_thread.join();
    }
    quint16 port() const { return m_port.load(); }
    QByteArray fromClient() const
    {
        QMutexLocker lock(&m_mutex);
        return m_fromClient;
    }
    QByteArray fromServer() const
    {
        QMutexLocker lock(&m_mutex);
        return m_fromServer;
    }
    // The next bytes from the workstation go on with one bit flipped.
    void alterNext() { m_alter.store(true); }

private:
    void run(quint16 target)
    {
        QTcpServer listener;
        listener.listen(QHostAddress::LocalHost, 0);
        m_port.store(listener.serverPort());
        std::unique_ptr<QTcpSocket> client, server;
        while (!m_stop.load()) {
            if (!client) {
                if (listener.waitForNewConnection(20)) {
                    client.reset(listener.nextPendingConnection());
                    server = std::make_unique<QTcpSocket>();
                    server->connectToHost(QHostAddress::LocalHost, target);
                    server->waitForConnected(T);
                }
                continue;
            }
            client->waitForReadyRead(5);
            QByteArray up = client->readAll();
            if (!up.isEmpty()) {
                if (m_alter.exchange(false))
                    up[up.size() - 1] = char(up.at(up.size() - 1) ^ 0x10);
                server->write(up);
                server->flush();
            }
            server->waitForReadyRead(5);
            const QByteArray down = server->readAll();
            if (!down.isEmpty()) {
                client->write(down);
                client->flush();
            }
            QMutexLocker lock(&m_mutex);
            m_fromClient += up;
            m_fromServer += down;
            if (server->state() != QAbstractSocket::ConnectedState)
                client->disconnectFromHost();
            if (client->state() != QAbstractSocket::ConnectedState)
                server->disconnectFromHost();
        }
    }

    std::thread m_thread;
    std::atomic<quint16> m_port{0};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_alter{false};
    mutable QMutex m_mutex;
    QByteArray m_fromClient;
    QByteArray m_fromServer;
};

// A machine that answers the greeting as a server would, with the name and key it is given, and keeps what
// it receives after that.
class FakeServer {
public:
    FakeServer(const QString &name, const QByteArray &publicKey)
    {
        m_thread = std::thread([this, name, publicKey] { run(name, publicKey); });
        while (m_port.load() == 0)
            std::this_thread::yield();
    }
    ~FakeServer()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    quint16 port() const { return m_port.load(); }
    // Whether a greeting came, and what came after it (once the fake has finished).
    bool greeted()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_greeted;
    }
    QByteArray received()
    {
        if (m_thread.joinable())
            m_thread.join();
        return m_received;
    }

private:
    void run(const QString &name, const QByteArray &publicKey)
    {
        QTcpServer listener;
        listener.listen(QHostAddress::LocalHost, 0);
        m_port.store(listener.serverPort());
        if (!listener.waitForNewConnection(T))
            return;
        std::unique_ptr<QTcpSocket> s(listener.nextPendingConnection());
        QByteArray buffer;
        if (!readRawFrame(*s, buffer))
            return;
        m_greeted = true;
        QByteArray answer;
        proto::Writer w(answer);
        w.beginFrame(1, quint8(proto::Status::Ok), 0);
        w.u16(proto::ProtocolVersion);
        w.str(name);
        w.strs({proto::DefaultAlias});
        w.bytes(publicKey);
        w.bytes(proto::KeyPair::generate().publicKey);
        w.endFrame();
        s->write(answer);
        s->flush();
        m_received = buffer;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 1000 && s->state() == QAbstractSocket::ConnectedState) {
            s->waitForReadyRead(50);
            m_received += s->readAll();
        }
    }

    std::thread m_thread;
    std::atomic<quint16> m_port{0};
    bool m_greeted = false;
    QByteArray m_received;
};

Endpoint endpointAt(const QString &name, quint16 port)
{
    return *Endpoint::fromServerEntry(QStringLiteral("%1@127.0.0.1:%2").arg(name).arg(port));
}

// One direction of a recorded connection: the frame in clear that opens it, then its stream's header and records.
struct RecordedDirection {
    QByteArray clearFrame; // payload of the greeting or its answer
    QByteArray header;
    QList<QByteArray> records; // ciphertexts
};

RecordedDirection split(const QByteArray &wire)
{
    RecordedDirection d;
    const quint32 frame = proto::announcedLength(wire, 0);
    d.clearFrame = wire.mid(4, frame);
    qsizetype at = 4 + qsizetype(frame);
    d.header = wire.mid(at, crypto_secretstream_xchacha20poly1305_HEADERBYTES);
    at += d.header.size();
    while (wire.size() - at >= 4) {
        const quint32 n = proto::announcedLength(wire, at);
        d.records.append(wire.mid(at + 4, n));
        at += 4 + qsizetype(n);
    }
    return d;
}

// Whether the stream of a direction opens with key: its first record is whole and authentic.
bool opensWith(const RecordedDirection &d, const unsigned char *key)
{
    crypto_secretstream_xchacha20poly1305_state state;
    if (d.records.isEmpty() || crypto_secretstream_xchacha20poly1305_init_pull(
                                   &state, reinterpret_cast<const unsigned char *>(d.header.constData()), key) != 0)
        return false;
    const QByteArray &record = d.records.first();
    QByteArray plain(record.size(), Qt::Uninitialized);
    return crypto_secretstream_xchacha20poly1305_pull(
               &state, reinterpret_cast<unsigned char *>(plain.data()), nullptr, nullptr,
               reinterpret_cast<const unsigned char *>(record.constData()), size_t(record.size()), nullptr, 0) == 0;
}

// Whether any tail of any record is a message sealed to keys (libsodium's sealed box).
bool holdsSealedBox(const RecordedDirection &d, const proto::KeyPair &keys)
{
    const auto *pk = reinterpret_cast<const unsigned char *>(keys.publicKey.constData());
    const auto *sk = reinterpret_cast<const unsigned char *>(keys.secretKey.constData());
    for (const QByteArray &record : d.records)
        for (qsizetype from = 0; from + qsizetype(crypto_box_SEALBYTES) <= record.size(); ++from) {
            QByteArray plain(record.size() - from, Qt::Uninitialized);
            if (crypto_box_seal_open(reinterpret_cast<unsigned char *>(plain.data()),
                                     reinterpret_cast<const unsigned char *>(record.constData()) + from,
                                     size_t(record.size() - from), pk, sk) == 0)
                return true;
        }
    return false;
}

// A product "ZQ-1" of that name, inserted as a posting inserts it.
void insertProduct(Channel &ch, const QString &name)
{
    QStringList values(28);
    values[0] = QStringLiteral("ZQ-1");
    values[1] = name;
    ch.call(
        proto::Op::Insert,
        [&](proto::Writer &w) {
            w.str(QStringLiteral("Products"));
            w.strs(values);
            w.i32(T);
        },
        T, [](proto::Reader &r) { proto::readRow(r); });
}

Channel::Login adminLogin()
{
    return Channel::Login{QStringLiteral("ADMIN"), QByteArray(kAdminPassword), false, QStringLiteral("4711")};
}

} // namespace

class TestServerChannel : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void listenerOnTheWaySeesNoClearText();
    void recordedSessionDoesNotOpenWithTheServersKey();
    void keyAndPinMadeBeforeStillLogIn();
    void alteredRecordEndsTheConnection();
    void recordedConversationReplayedLogsNobodyIn();
    void recordsOutOfTurnEndTheConnection_data();
    void recordsOutOfTurnEndTheConnection();
    void posingServerLearnsNothing_data();
    void posingServerLearnsNothing();
    void nameThatCannotBeOneIsRefusedAtTheGreeting_data();
    void nameThatCannotBeOneIsRefusedAtTheGreeting();

private:
    std::unique_ptr<DataFolder> m_dir;
    std::unique_ptr<ServerThread> m_server;
};

void TestServerChannel::init()
{
    m_dir = std::make_unique<DataFolder>();
    m_server = std::make_unique<ServerThread>(loopbackSettings(m_dir->path()));
    QString error;
    QVERIFY2(m_server->startServer(&error), qPrintable(error));
}

void TestServerChannel::cleanup()
{
    m_server.reset();
    m_dir.reset();
}

void TestServerChannel::listenerOnTheWaySeesNoClearText()
{
    const QString value = QStringLiteral("Zanzibar Quince Works");
    QByteArray token;
    {
        Relay relay(m_server->port());
        remote::ServerKeyPins pins;
        std::unique_ptr<Channel> ch = Channel::open(endpointAt(QStringLiteral("testsrv"), relay.port()),
                                                    proto::DefaultAlias, T);
        QCOMPARE(ch->logIn(adminLogin(), pins, T), db::LoginRefusal::None);
        token = ch->sessionToken();
        QCOMPARE(token.size(), proto::SessionTokenSize);
        ch->call(
            proto::Op::Begin, [](proto::Writer &w) { w.i32(T); }, T);
        insertProduct(*ch, value);
        ch->call(
            proto::Op::Commit, [](proto::Writer &w) { w.i32(T); }, T);
        ch->close();

        QVERIFY(waitFor([&] { return relay.fromServer().size() > 200; }));
        const QByteArray both = relay.fromClient() + relay.fromServer();
        for (const QByteArray &secret : {value.toUtf8(), QByteArray("Products"), QByteArray("ADMIN"),
                                         QByteArray(kAdminPassword), QByteArray("ZQ-1"), token})
            QVERIFY2(!both.contains(secret), secret.constData());
        // The greeting is the one thing in clear.
        QVERIFY(both.contains("testsrv"));
    }
    // The row was stored, through the channel.
    QCOMPARE(loggedInEngine(m_server->address())->createSession()->count(QStringLiteral("Products"), {}, 0, T),
             qint64(1));
}

void TestServerChannel::recordedSessionDoesNotOpenWithTheServersKey()
{
    const QString newPassword = QStringLiteral("Quokka-7531");
    QByteArray fromClient, fromServer;
    {
        Relay relay(m_server->port());
        remote::ServerKeyPins pins;
        std::unique_ptr<Channel> ch = Channel::open(endpointAt(QStringLiteral("testsrv"), relay.port()),
                                                    proto::DefaultAlias, T);
        QCOMPARE(ch->logIn(adminLogin(), pins, T), db::LoginRefusal::None);
        insertProduct(*ch, QStringLiteral("Zanzibar Quince Works"));
        ch->call(
            proto::Op::SetPassword,
            [&](proto::Writer &w) {
                w.str(QStringLiteral("ADMIN"));
                w.str(newPassword);
                w.i32(T);
            },
            T);
        ch->close();
        QVERIFY(waitFor([&] { return m_server->clientCount() == 0; }));
        fromClient = relay.fromClient();
        fromServer = relay.fromServer();
    }
    // Later the server's key file is taken, and with it every way into the recording that the key could give.
    const proto::KeyPair stolen = server::loadOrCreateServerKeys(m_dir->path());
    const RecordedDirection up = split(fromClient);
    const RecordedDirection down = split(fromServer);
    QVERIFY(up.records.size() >= 3);
    QVERIFY(down.records.size() >= 3);
    proto::Reader hello(up.clearFrame.constData() + proto::PayloadHeaderSize,
                        up.clearFrame.size() - proto::PayloadHeaderSize);
    QCOMPARE(hello.u32(), proto::HelloMagic);
    hello.u16();
    hello.str();
    const QByteArray workstationKey = hello.bytes().toByteArray();
    proto::Reader answer(down.clearFrame.constData() + proto::PayloadHeaderSize,
                         down.clearFrame.size() - proto::PayloadHeaderSize);
    answer.u16();
    answer.str();
    answer.strs();
    QCOMPARE(answer.bytes().toByteArray(), stolen.publicKey);
    const QByteArray serverOneTimeKey = answer.bytes().toByteArray();

    // The key exchange of the stolen key with either one-time key the recording shows, both ways round.
    for (const QByteArray &peer : {workstationKey, serverOneTimeKey}) {
        unsigned char a[crypto_kx_SESSIONKEYBYTES], b[crypto_kx_SESSIONKEYBYTES];
        const auto *pk = reinterpret_cast<const unsigned char *>(stolen.publicKey.constData());
        const auto *sk = reinterpret_cast<const unsigned char *>(stolen.secretKey.constData());
        const auto *other = reinterpret_cast<const unsigned char *>(peer.constData());
        for (bool asServer : {true, false}) {
            QCOMPARE(asServer ? crypto_kx_server_session_keys(a, b, pk, sk, other)
                              : crypto_kx_client_session_keys(a, b, pk, sk, other),
                     0);
            for (const unsigned char *key : {a, b})
                for (const RecordedDirection *d : {&up, &down})
                    QVERIFY(!opensWith(*d, key));
        }
    }
    // A secret sealed to the stolen key anywhere in the records.
    QVERIFY(!holdsSealedBox(up, stolen));
    QVERIFY(!holdsSealedBox(down, stolen));
    for (const QByteArray &secret : {QByteArray("ADMIN"), QByteArray(kAdminPassword), newPassword.toUtf8(),
                                     QByteArray("Zanzibar Quince Works"), QByteArray("Products")})
        QVERIFY2(!(fromClient + fromServer).contains(secret), secret.constData());

    // The test's own opening works: a stream made with a key opens with that key.
    RecordedDirection made;
    unsigned char key[crypto_secretstream_xchacha20poly1305_KEYBYTES];
    crypto_secretstream_xchacha20poly1305_keygen(key);
    crypto_secretstream_xchacha20poly1305_state push;
    made.header.resize(crypto_secretstream_xchacha20poly1305_HEADERBYTES);
    crypto_secretstream_xchacha20poly1305_init_push(&push, reinterpret_cast<unsigned char *>(made.header.data()), key);
    QByteArray record(3 + crypto_secretstream_xchacha20poly1305_ABYTES, Qt::Uninitialized);
    crypto_secretstream_xchacha20poly1305_push(&push, reinterpret_cast<unsigned char *>(record.data()), nullptr,
                                               reinterpret_cast<const unsigned char *>("abc"), 3, nullptr, 0,
                                               crypto_secretstream_xchacha20poly1305_TAG_MESSAGE);
    made.records.append(record);
    QVERIFY(opensWith(made, key));
}

// A data folder whose key was made by an earlier version, and the pin line a workstation wrote for it then.
void TestServerChannel::keyAndPinMadeBeforeStillLogIn()
{
    const QByteArray publicKey = "Zw/WWJKAxBV7tmjY+uugAYTiN3OaoisyJMR/HxfFUlE=";
    m_server.reset();
    writeAll(m_dir->filePath(QString::fromLatin1(server::ServerKeyFileName)),
             "public " + publicKey + "\nsecret 4OxEOJbG0N5mLhgHaOJAQoyINTks3iIo20xuTpiyv2w=\n");
    QVERIFY(QFile::setPermissions(m_dir->filePath(QString::fromLatin1(server::ServerKeyFileName)),
                                  QFile::ReadOwner | QFile::WriteOwner));
    m_server = std::make_unique<ServerThread>(loopbackSettings(m_dir->path()));
    QString error;
    QVERIFY2(m_server->startServer(&error), qPrintable(error));

    QTemporaryDir settings;
    const QString file = QDir(settings.path()).filePath(QString::fromLatin1(remote::ServerKeysFileName));
    const QByteArray line = publicKey + " testsrv@127.0.0.1:" + QByteArray::number(m_server->port()) + " testsrv\n";
    writeAll(file, line);
    remote::ServerKeyPins pins(file);
    std::unique_ptr<Channel> ch = Channel::open(endpointAt(QStringLiteral("testsrv"), m_server->port()),
                                                proto::DefaultAlias, T);
    QCOMPARE(ch->logIn(adminLogin(), pins, T), db::LoginRefusal::None);
    ch->call(proto::Op::ClientCount, {}, T, [](proto::Reader &r) { QCOMPARE(r.i32(), 1); });
    QCOMPARE(readAll(file), line);
}

void TestServerChannel::alteredRecordEndsTheConnection()
{
    Relay relay(m_server->port());
    remote::ServerKeyPins pins;
    std::unique_ptr<Channel> ch = Channel::open(endpointAt(QStringLiteral("testsrv"), relay.port()),
                                                proto::DefaultAlias, T);
    QCOMPARE(ch->logIn(adminLogin(), pins, T), db::LoginRefusal::None);
    QVERIFY(waitFor([&] { return m_server->clientCount() == 1; }));
    relay.alterNext();
    const DbError::Kind kind = kindOf(
        [&] { ch->call(proto::Op::ClientCount, {}, T, [](proto::Reader &r) { r.i32(); }); });
    QCOMPARE(kind, DbError::Kind::Connection);
    QVERIFY(!ch->isOpen());
    QVERIFY(waitFor([&] { return m_server->clientCount() == 0; }));
    QVERIFY(m_server->logContains(QStringLiteral("altered, replayed or put out of order")));
}

void TestServerChannel::recordedConversationReplayedLogsNobodyIn()
{
    QByteArray recorded;
    {
        Relay relay(m_server->port());
        remote::ServerKeyPins pins;
        std::unique_ptr<Channel> ch = Channel::open(endpointAt(QStringLiteral("testsrv"), relay.port()),
                                                    proto::DefaultAlias, T);
        QCOMPARE(ch->logIn(adminLogin(), pins, T), db::LoginRefusal::None);
        ch->call(proto::Op::ClientCount, {}, T, [](proto::Reader &r) { r.i32(); });
        ch->close();
        QVERIFY(waitFor([&] { return m_server->clientCount() == 0; }));
        recorded = relay.fromClient();
    }
    QTcpSocket replay;
    replay.connectToHost(QHostAddress::LocalHost, m_server->port());
    QVERIFY(replay.waitForConnected(T));
    replay.write(recorded);
    QVERIFY(waitForClose(replay));
    QCOMPARE(m_server->clientCount(), 0);
    QVERIFY(m_server->logContains(QStringLiteral("altered, replayed or put out of order")));
    QCOMPARE(m_server->log().filter(QStringLiteral("logged in as ADMIN")).size(), 1);
}

void TestServerChannel::recordsOutOfTurnEndTheConnection_data()
{
    QTest::addColumn<QString>("meddling");
    QTest::newRow("a record sent twice") << QString("replayed");
    QTest::newRow("two records swapped") << QString("swapped");
    QTest::newRow("a record left out") << QString("dropped");
    QTest::newRow("a record cut short and another behind it") << QString("cut");
}

void TestServerChannel::recordsOutOfTurnEndTheConnection()
{
    QFETCH(QString, meddling);
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, m_server->port());
    QVERIFY(s.waitForConnected(T));
    RawLink link(s);
    QCOMPARE(link.logIn(QStringLiteral("ADMIN"), QString::fromLatin1(kAdminPassword)), 0);
    const QByteArray first = link.sealed(rawFrame(3, proto::Op::ClientCount));
    const QByteArray second = link.sealed(rawFrame(4, proto::Op::ClientCount));
    if (meddling == QLatin1String("replayed")) {
        link.writeRaw(first);
        QCOMPARE(link.read().value_or(RawReply()).id, quint32(3));
        link.writeRaw(first);
    } else if (meddling == QLatin1String("swapped")) {
        link.writeRaw(second + first);
    } else if (meddling == QLatin1String("dropped")) {
        link.writeRaw(second);
    } else {
        link.writeRaw(first.left(first.size() - 1) + second);
    }
    // Nothing more is answered: the server has closed the connection.
    const std::optional<RawReply> reply = link.read(2000);
    QVERIFY(!reply || reply->status == proto::Status::Error);
    QVERIFY(waitForClose(s));
    QVERIFY(waitFor([&] { return m_server->clientCount() == 0; }));
}

void TestServerChannel::posingServerLearnsNothing_data()
{
    QTest::addColumn<QString>("announced");
    QTest::addColumn<bool>("pinnedKey");
    QTest::addColumn<bool>("pinnedElsewhere");
    QTest::newRow("another name") << QString("PROBESRV2") << false << false;
    QTest::newRow("another name with the pinned key") << QString("PROBESRV2") << true << false;
    QTest::newRow("the pinned name with another key") << QString("PROBESRV") << false << false;
    QTest::newRow("the name pinned elsewhere with another key") << QString("PROBESRV") << false << true;
    QTest::newRow("the name pinned elsewhere, another announced") << QString("PROBESRV2") << false << true;
}

void TestServerChannel::posingServerLearnsNothing()
{
    QFETCH(QString, announced);
    QFETCH(bool, pinnedKey);
    QFETCH(bool, pinnedElsewhere);
    const QByteArray pinned = proto::KeyPair::generate().publicKey;
    FakeServer fake(announced, pinnedKey ? pinned : proto::KeyPair::generate().publicKey);
    const Endpoint chosen = endpointAt(QStringLiteral("PROBESRV"), fake.port());
    remote::ServerKeyPins pins;
    pins.check(QStringLiteral("PROBESRV"), pinnedElsewhere ? QStringLiteral("127.0.0.1:1") : chosen.pinAddress(),
               QStringLiteral("PROBESRV"), pinned);

    std::unique_ptr<Channel> ch = Channel::open(chosen, proto::DefaultAlias, T);
    try {
        ch->logIn(adminLogin(), pins, T);
        QFAIL("a server posing as the chosen one was logged in to");
    } catch (const DbError &e) {
        QCOMPARE(e.kind(), DbError::Kind::Denied);
        QVERIFY2(e.message().contains(QStringLiteral("posing as the server")), qPrintable(e.message()));
    }
    ch->close();
    // The fake got the greeting and nothing after it.
    QVERIFY(fake.greeted());
    QCOMPARE(fake.received(), QByteArray());
}

void TestServerChannel::nameThatCannotBeOneIsRefusedAtTheGreeting_data()
{
    QTest::addColumn<QString>("announced");
    const QString forged = QString::fromLatin1(proto::KeyPair::generate().publicKey.toBase64()) +
                           QStringLiteral(" PROBESRV@127.0.0.1:1 PROBESRV");
    QTest::newRow("a line break and a pin line") << QStringLiteral("EVIL\n") + forged;
    QTest::newRow("a carriage return") << QStringLiteral("EVIL\r") + forged;
    QTest::newRow("a line separator") << QStringLiteral("EVIL\u2028") + forged;
    QTest::newRow("a control character") << QStringLiteral("EVIL\x1b[2J");
    QTest::newRow("too long") << QString(64, u'N');
    QTest::newRow("empty") << QString();
}

void TestServerChannel::nameThatCannotBeOneIsRefusedAtTheGreeting()
{
    QFETCH(QString, announced);
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QString::fromLatin1(remote::ServerKeysFileName));
    remote::ServerKeyPins(file).check(QStringLiteral("OTHER"), QStringLiteral("127.0.0.1:2"), QStringLiteral("OTHER"),
                                      proto::KeyPair::generate().publicKey);
    const QByteArray before = readAll(file);
    FakeServer fake(announced, proto::KeyPair::generate().publicKey);
    try {
        Channel::open(endpointAt(QStringLiteral("PROBESRV"), fake.port()), proto::DefaultAlias, T);
        QFAIL("a greeting with a name that cannot be one was taken");
    } catch (const DbError &e) {
        QCOMPARE(e.kind(), DbError::Kind::Denied);
        QVERIFY2(e.message().contains(QStringLiteral("cannot be a server name")), qPrintable(e.message()));
        QVERIFY2(!e.message().contains(u'\n'), qPrintable(e.message()));
    }
    QVERIFY(fake.greeted());
    QCOMPARE(fake.received(), QByteArray());
    QCOMPARE(readAll(file), before);
}

QTEST_GUILESS_MAIN(TestServerChannel)
#include "tst_server_channel.moc"
