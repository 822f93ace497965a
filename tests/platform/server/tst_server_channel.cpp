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

// Timeout of 5000, used as milliseconds by every Qt wait here and also passed as the timeout
// argument of each channel call and as the i32 written into the Begin, Insert and Commit payloads.
constexpr int T = 5000;

// A relay on loopback between one workstation and the server, in a thread of its own: it forwards both
// directions and records them, and may alter the next bytes the workstation sends.
class Relay {
public:
    // Starts the relay thread and spins until run() has stored the port it listens on, so port()
    // is valid as soon as the constructor returns.
    explicit Relay(quint16 target)
    {
        m_thread = std::thread([this, target] { run(target); });
        while (m_port.load() == 0)
            std::this_thread::yield();
    }
    // Sets the stop flag and joins. run() checks the flag on each pass, and its waits are short
    // (20 ms while no workstation is connected, about 10 ms per forwarding pass), so the join
    // returns soon. The listener and sockets belong to run() and are destroyed on the relay
    // thread.
    ~Relay()
    {
        m_stop.store(true);
        m_thread.join();
    }
    quint16 port() const { return m_port.load(); }
    // Returns a copy, taken under the mutex, of every byte forwarded so far from the workstation.
    // run() appends to it after each pass, so it can lag what has already been sent on.
    QByteArray fromClient() const
    {
        QMutexLocker lock(&m_mutex);
        return m_fromClient;
    }
    // Same as fromClient(), for the bytes forwarded from the server to the workstation.
    QByteArray fromServer() const
    {
        QMutexLocker lock(&m_mutex);
        return m_fromServer;
    }
    // The next bytes from the workstation go on with one bit flipped.
    void alterNext() { m_alter.store(true); }

private:
    // The listener and sockets are created in this thread, so their Qt thread is the relay thread.
    // With no event loop, the blocking wait calls drive them. Only the first workstation is
    // served: once a client exists, no further connection is taken.
    void run(quint16 target)
    {
        QTcpServer listener;
        // Port 0 lets the system choose a free loopback port, which the constructor is waiting to
        // see.
        listener.listen(QHostAddress::LocalHost, 0);
        m_port.store(listener.serverPort());
        std::unique_ptr<QTcpSocket> client, server;
        while (!m_stop.load()) {
            if (!client) {
                // A 20 ms wait keeps the loop returning to the stop check while no workstation has
                // connected.
                if (listener.waitForNewConnection(20)) {
                    client.reset(listener.nextPendingConnection());
                    // The connection to the server is opened only after a workstation arrives, so
                    // each relay carries exactly one conversation. The result of waitForConnected
                    // is not checked.
                    server = std::make_unique<QTcpSocket>();
                    server->connectToHost(QHostAddress::LocalHost, target);
                    server->waitForConnected(T);
                }
                continue;
            }
            // Each direction is polled in turn with 5 ms waits, because one thread with blocking
            // sockets has to alternate between them.
            client->waitForReadyRead(5);
            QByteArray up = client->readAll();
            if (!up.isEmpty()) {
                // exchange(false) reads and clears the flag in one step, so only one chunk is
                // altered. It flips bit 0x10 of that chunk's last byte, for example 0x41 to 0x51.
                // How much of a record a chunk holds depends on how the bytes were read.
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
            // The recording is taken after forwarding and holds the bytes as sent on, so an
            // altered chunk is recorded altered.
            QMutexLocker lock(&m_mutex);
            m_fromClient += up;
            m_fromServer += down;
            // When one side drops, the other is disconnected too, so a close by the server or the
            // workstation reaches the other end. The loop keeps running until the stop flag is
            // set.
            if (server->state() != QAbstractSocket::ConnectedState)
                client->disconnectFromHost();
            if (client->state() != QAbstractSocket::ConnectedState)
                server->disconnectFromHost();
        }
    }

    std::thread m_thread;
    // Atomic because the relay thread writes it while the constructing thread spins on it.
    std::atomic<quint16> m_port{0};
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_alter{false};
    // Mutable so the const accessors can lock it. It guards both recordings.
    mutable QMutex m_mutex;
    QByteArray m_fromClient;
    QByteArray m_fromServer;
};

// A machine that answers the greeting as a server would, with the name and key it is given, and keeps what
// it receives after that.
class FakeServer {
public:
    // Same start-up pattern as Relay: the thread publishes its listening port, and the constructor
    // spins until the port is nonzero.
    FakeServer(const QString &name, const QByteArray &publicKey)
    {
        m_thread = std::thread([this, name, publicKey] { run(name, publicKey); });
        while (m_port.load() == 0)
            std::this_thread::yield();
    }
    // The thread ends by itself: after T with no connection, after a failed greeting read, or
    // after about 1000 ms of collecting. Joining therefore always finishes.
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
    // Reads one raw frame as the greeting and answers with an Ok frame with id 1. The answer holds
    // the protocol version, the given name, the default alias, the given key and the public half
    // of a fresh one-time pair. Its secret is dropped, so the fake can never open anything the
    // workstation seals.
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
        // The field order written here is the order recordedHandshake reads from an answer, after
        // the payload header.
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
        // Starts from what readRawFrame left in buffer, then adds whatever arrives afterwards. The
        // tests expect both to be empty.
        m_received = buffer;
        QElapsedTimer t;
        t.start();
        // Collects until 1000 ms have passed or the workstation disconnects, whichever comes
        // first.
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

// One direction of a recorded connection: the frame in clear that opens it, then the encrypted stream (its header
// and records) as it went over the wire.
struct RecordedDirection {
    // Excludes the 4-byte length prefix; it starts at the payload header that recordedHandshake
    // skips.
    QByteArray clearFrame; // payload of the greeting or its answer
    // Everything after the clear frame, to the end of the recording.
    QByteArray stream;
};

RecordedDirection split(const QByteArray &wire)
{
    // The first frame's length is read from its 4-byte prefix at offset 0. For an announced 57,
    // clearFrame is bytes 4 to 60 and the stream starts at byte 61.
    const quint32 frame = proto::announcedLength(wire, 0);
    return RecordedDirection{wire.mid(4, frame), wire.mid(4 + qsizetype(frame))};
}

// What the greeting and its answer said in clear, read off a recording as anyone on the way reads it.
proto::Handshake recordedHandshake(const RecordedDirection &up, const RecordedDirection &down)
{
    // Reads both clear payloads past PayloadHeaderSize, in the order they were written. From the
    // greeting it skips a u32 and a u16, then takes the alias and the client key. From the answer
    // it skips the version, then takes the name, aliases, server key and one-time key.
    proto::Handshake h;
    proto::Reader hello(up.clearFrame.constData() + proto::PayloadHeaderSize,
                        up.clearFrame.size() - proto::PayloadHeaderSize);
    hello.u32();
    hello.u16();
    h.alias = hello.str();
    h.clientKey = hello.bytes().toByteArray();
    proto::Reader answer(down.clearFrame.constData() + proto::PayloadHeaderSize,
                         down.clearFrame.size() - proto::PayloadHeaderSize);
    answer.u16();
    h.serverName = answer.str();
    h.aliases = answer.strs();
    h.serverKey = answer.bytes().toByteArray();
    h.serverOneTimeKey = answer.bytes().toByteArray();
    return h;
}

// The plain bytes a recorded stream gives up to a stream keyed as the program keys one; empty when none open.
QByteArray openedBy(proto::SecureStream &keyed, QByteArray stream)
{
    // A ProtocolError from open is swallowed, so a stream that fails to open yields whatever plain
    // holds, which is empty when nothing opened. The stream is taken by value, so the caller's
    // recording is not touched.
    QByteArray plain;
    try {
        keyed.open(stream, plain);
    } catch (const proto::ProtocolError &) {
    }
    return plain;
}

// A product "ZQ-1" of that name, inserted as a posting inserts it.
void insertProduct(Channel &ch, const QString &name)
{
    // A Products row as 28 strings, all empty except the code and the name.
    QStringList values(28);
    values[0] = QStringLiteral("ZQ-1");
    values[1] = name;
    // The reply is read as a row and discarded; only a failure would matter to the caller.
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

// Each test function gets a fresh data folder and a server running on it, from init() and
// cleanup().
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
    // A server that fails to start ends the test here, showing the reported error.
    QVERIFY2(m_server->startServer(&error), qPrintable(error));
}

void TestServerChannel::cleanup()
{
    // The server is destroyed before the data folder, so it stops before its files are removed.
    m_server.reset();
    m_dir.reset();
}

void TestServerChannel::listenerOnTheWaySeesNoClearText()
{
    const QString value = QStringLiteral("Zanzibar Quince Works");
    QByteArray token;
    {
        // The relay lives in this block, so its thread has been joined before the stored row is
        // counted below.
        Relay relay(m_server->port());
        remote::ServerKeyPins pins;
        std::unique_ptr<Channel> ch = Channel::open(endpointAt(QStringLiteral("testsrv"), relay.port()),
                                                    proto::DefaultAlias, T);
        QCOMPARE(ch->logIn(adminLogin(), pins, T), db::LoginRefusal::None);
        token = ch->sessionToken();
        QCOMPARE(token.size(), proto::SessionTokenSize);
        // The insert runs between Begin and Commit, so the posting is stored as one transaction.
        ch->call(
            proto::Op::Begin, [](proto::Writer &w) { w.i32(T); }, T);
        insertProduct(*ch, value);
        ch->call(
            proto::Op::Commit, [](proto::Writer &w) { w.i32(T); }, T);
        ch->close();

        // The relay records after forwarding, so the test waits until more than 200 bytes from the
        // server have been recorded before searching.
        QVERIFY(waitFor([&] { return relay.fromServer().size() > 200; }));
        const QByteArray both = relay.fromClient() + relay.fromServer();
        // Each of these must be absent from both directions: the stored name, the table, the user,
        // the password, the product code and the session token the server handed out.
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
    // A workstation's session recorded on the way: the greeting, the login and a read of the users' table.
    QByteArray fromClient, fromServer;
    {
        Relay relay(m_server->port());
        remote::ServerKeyPins pins;
        std::unique_ptr<Channel> ch = Channel::open(endpointAt(QStringLiteral("testsrv"), relay.port()),
                                                    proto::DefaultAlias, T);
        QCOMPARE(ch->logIn(adminLogin(), pins, T), db::LoginRefusal::None);
        // A read of up to 10 rows of the users' table, expected to give one row.
        db::FetchRequest users;
        users.table = QStringLiteral("pwords");
        users.limit = 10;
        quint32 rows = 0;
        ch->call(
            proto::Op::Fetch,
            [&](proto::Writer &w) {
                proto::writeFetchRequest(w, users);
                proto::writeFetchFields(w, {});
            },
            T, [&](proto::Reader &r) { rows = r.u32(); });
        QCOMPARE(rows, 1u);
        ch->close();
        // Waiting for the server to drop the client lets the relay record the ends of both
        // directions before they are copied.
        QVERIFY(waitFor([&] { return m_server->clientCount() == 0; }));
        fromClient = relay.fromClient();
        fromServer = relay.fromServer();
    }
    const RecordedDirection up = split(fromClient);
    const RecordedDirection down = split(fromServer);
    // Both streams must be well past their headers, so the openings tried below have records to
    // work on.
    QVERIFY(up.stream.size() > 100);
    QVERIFY(down.stream.size() > 100);
    for (const QByteArray &secret : {QByteArray("ADMIN"), QByteArray(kAdminPassword), QByteArray("pwords")})
        QVERIFY2(!(fromClient + fromServer).contains(secret), secret.constData());

    // Later the server's key file is taken. The thief keys streams as the program does, from the stolen pair and
    // every public key the recording shows; of the one-time secrets, wiped long ago, it has at best a guess: the
    // stolen secret itself, or any other.
    const proto::KeyPair stolen = server::loadOrCreateServerKeys(m_dir->path());
    const proto::Handshake recorded = recordedHandshake(up, down);
    // The recording names the stolen public key, so the guesses below are tried with the right
    // long-term pair.
    QCOMPARE(recorded.serverKey, stolen.publicKey);
    for (const QByteArray &guess : {stolen.secretKey, proto::KeyPair::generate().secretKey}) {
        // As the server, for what the workstation sent (its password among it).
        proto::SecureStream asServer;
        // Keyed as the server would key it, with the stolen pair and a one-time pair made of the
        // recorded public one-time key and the guessed secret.
        QVERIFY(asServer.startAsServer(stolen, proto::KeyPair{recorded.serverOneTimeKey, guess}, recorded));
        QVERIFY(openedBy(asServer, up.stream).isEmpty());
        // As the workstation, for what the server answered.
        proto::SecureStream asWorkstation;
        // Keyed as the workstation would key it: the recorded client key with the guessed secret.
        QVERIFY(asWorkstation.startAsClient(proto::KeyPair{recorded.clientKey, guess}, recorded));
        QVERIFY(openedBy(asWorkstation, down.stream).isEmpty());
    }

    // The same opening, with the one-time secret it lacked, opens a stream so recorded.
    const proto::KeyPair workstation = proto::KeyPair::generate();
    const proto::KeyPair serverOneTime = proto::KeyPair::generate();
    proto::Handshake made = recorded;
    made.clientKey = workstation.publicKey;
    made.serverOneTimeKey = serverOneTime.publicKey;
    proto::SecureStream sender;
    QVERIFY(sender.startAsClient(workstation, made));
    const QByteArray login = loginFrame(2, QStringLiteral("ADMIN"), QByteArray(kAdminPassword));
    QByteArray wire;
    sender.seal(login, wire);
    proto::SecureStream holder;
    QVERIFY(holder.startAsServer(stolen, serverOneTime, made));
    QCOMPARE(openedBy(holder, wire), login);
}

// A data folder whose key was made by an earlier version, and the pin line a workstation wrote for it then.
void TestServerChannel::keyAndPinMadeBeforeStillLogIn()
{
    // A fixed key pair written in the server key file's "public ... / secret ..." line format.
    const QByteArray publicKey = "Zw/WWJKAxBV7tmjY+uugAYTiN3OaoisyJMR/HxfFUlE=";
    // The running server is dropped before the file is written; the server started below is the
    // one that loads it.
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
    // Logging in succeeds only if the key the server loaded matches the pinned line.
    QCOMPARE(ch->logIn(adminLogin(), pins, T), db::LoginRefusal::None);
    ch->call(proto::Op::ClientCount, {}, T, [](proto::Reader &r) { QCOMPARE(r.i32(), 1); });
    // The pin file is unchanged after the login.
    QCOMPARE(readAll(file), line);
}

void TestServerChannel::alteredRecordEndsTheConnection()
{
    Relay relay(m_server->port());
    remote::ServerKeyPins pins;
    std::unique_ptr<Channel> ch = Channel::open(endpointAt(QStringLiteral("testsrv"), relay.port()),
                                                proto::DefaultAlias, T);
    QCOMPARE(ch->logIn(adminLogin(), pins, T), db::LoginRefusal::None);
    // Waiting until the server counts the client ensures the login has finished before the next
    // chunk, the ClientCount request, is altered.
    QVERIFY(waitFor([&] { return m_server->clientCount() == 1; }));
    relay.alterNext();
    // kindOf runs the call and gives the kind of the DbError it throws. The altered request must
    // fail as a connection error.
    const DbError::Kind kind = kindOf(
        [&] { ch->call(proto::Op::ClientCount, {}, T, [](proto::Reader &r) { r.i32(); }); });
    QCOMPARE(kind, DbError::Kind::Connection);
    QVERIFY(!ch->isOpen());
    QVERIFY(waitFor([&] { return m_server->clientCount() == 0; }));
    // The server logs why it ended the connection.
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
        // Only the workstation's side is kept: its greeting, login, request and close, exactly as
        // sent.
        recorded = relay.fromClient();
    }
    QTcpSocket replay;
    replay.connectToHost(QHostAddress::LocalHost, m_server->port());
    QVERIFY(replay.waitForConnected(T));
    // The whole recording is sent at once on a new connection.
    replay.write(recorded);
    QVERIFY(waitForClose(replay));
    QCOMPARE(m_server->clientCount(), 0);
    QVERIFY(m_server->logContains(QStringLiteral("altered, replayed or put out of order")));
    // The only login in the log is the one made in the recorded session.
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
    // Two ClientCount requests with ids 3 and 4, sealed in that order. The stream expects first
    // before second, and each exactly once.
    const QByteArray first = link.sealed(rawFrame(3, proto::Op::ClientCount));
    const QByteArray second = link.sealed(rawFrame(4, proto::Op::ClientCount));
    // In "replayed", first is answered (id 3) and then sent again. In "swapped", second precedes
    // first. In "dropped", first never comes. In "cut", first loses its last byte, so the bytes of
    // second are read as part of it.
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
    // The key that goes into the pins. The fake announces it only in the row that asks for it, and
    // a fresh key otherwise.
    const QByteArray pinned = proto::KeyPair::generate().publicKey;
    FakeServer fake(announced, pinnedKey ? pinned : proto::KeyPair::generate().publicKey);
    const Endpoint chosen = endpointAt(QStringLiteral("PROBESRV"), fake.port());
    remote::ServerKeyPins pins;
    pins.check(QStringLiteral("PROBESRV"), pinnedElsewhere ? QStringLiteral("127.0.0.1:1") : chosen.pinAddress(),
               QStringLiteral("PROBESRV"), pinned);

    std::unique_ptr<Channel> ch = Channel::open(chosen, proto::DefaultAlias, T);
    try {
        // Every row must be refused with Denied. A successful login fails the test.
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
    // The forged text has the shape of a pin line for PROBESRV, with a fresh key.
    const QString forged = QString::fromLatin1(proto::KeyPair::generate().publicKey.toBase64()) +
                           QStringLiteral(" PROBESRV@127.0.0.1:1 PROBESRV");
    QTest::newRow("a line break and a pin line") << QStringLiteral("EVIL\n") + forged;
    QTest::newRow("a carriage return") << QStringLiteral("EVIL\r") + forged;
    QTest::newRow("a line separator") << QStringLiteral("EVIL\u2028") + forged;
    QTest::newRow("a control character") << QStringLiteral("EVIL\x1b[2J");
    // 64 characters; this row expects a name that long to be refused.
    QTest::newRow("too long") << QString(64, u'N');
    QTest::newRow("empty") << QString();
}

void TestServerChannel::nameThatCannotBeOneIsRefusedAtTheGreeting()
{
    QFETCH(QString, announced);
    QTemporaryDir dir;
    const QString file = QDir(dir.path()).filePath(QString::fromLatin1(remote::ServerKeysFileName));
    // A pin file holding one entry for OTHER, so the check at the end compares against real
    // contents.
    remote::ServerKeyPins(file).check(QStringLiteral("OTHER"), QStringLiteral("127.0.0.1:2"), QStringLiteral("OTHER"),
                                      proto::KeyPair::generate().publicKey);
    const QByteArray before = readAll(file);
    FakeServer fake(announced, proto::KeyPair::generate().publicKey);
    try {
        // The refusal must come from open, at the greeting, before any login.
        Channel::open(endpointAt(QStringLiteral("PROBESRV"), fake.port()), proto::DefaultAlias, T);
        QFAIL("a greeting with a name that cannot be one was taken");
    } catch (const DbError &e) {
        QCOMPARE(e.kind(), DbError::Kind::Denied);
        QVERIFY2(e.message().contains(QStringLiteral("cannot be a server name")), qPrintable(e.message()));
        // The error message holds no line break, so a name carrying one is not repeated with it.
        QVERIFY2(!e.message().contains(u'\n'), qPrintable(e.message()));
    }
    QVERIFY(fake.greeted());
    QCOMPARE(fake.received(), QByteArray());
    // The pin file is byte for byte the same as before the refused greeting.
    QCOMPARE(readAll(file), before);
}

QTEST_GUILESS_MAIN(TestServerChannel)
#include "tst_server_channel.moc"
