// What no peer can take from the server, against a real qvnserver on loopback: a connection that does not log in
// (silent, or trickling its bytes) is closed in time, one peer at its limit leaves another served and is told the
// limit, a large fetch that is never read keeps the server's memory bounded, pack tasks leave no threads behind,
// failed logins slow the next logins from their address and of their login id, and no others (guessers at many
// addresses together no faster than at one, and checked after the logins of addresses in good standing), one login
// and one user hold a bounded number of connections, half-sent requests hold a bounded memory in all (the room
// their buffers take counted, asked for before a read, and given back when their connections end), and a flood of
// the pool of connections that have not logged in, from many addresses, keeps no real login out (the addresses whose
// connections logged in keep their turn at a full queue).

#include "support/CompanyTables.h"
#include "support/DataFolder.h"
#include "support/PoolFlood.h"
#include "support/RawFrames.h"
#include "support/RemoteLogin.h"
#include "support/ServerProcess.h"
#include "support/ServerThread.h"
#include "support/TestFiles.h"
#include "support/Wait.h"

#include "platform/db/DbError.h"
#include "platform/db/LocalEngine.h"
#include "platform/db/PasswordHash.h"
#include "platform/server/DatabaseServer.h"
#include "platform/server/LoginThrottle.h"
#include "platform/server/Admission.h"
#include "platform/server/ServerConnection.h"

#include <QElapsedTimer>
#include <QMutex>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>
#include <array>
#include <atomic>
#include <latch>
#include <span>
#include <thread>
#include <vector>

using namespace qvn;
using namespace qvn::test;

Q_DECLARE_METATYPE(qvn::test::PoolFlood::Kind)

namespace {

constexpr int T = 10000;
constexpr int kLoginTimeoutMs = 5000; // the server's

// The error a login on a new connection is refused with (empty when it was not refused so); the server closes the
// connection behind it.
QString loginRefusal(QTcpSocket &s, const QString &login, const QByteArray &secret, quint8 kind)
{
    RawLink link(s);
    if (!link.greet())
        return {};
    link.write(loginFrame(2, login, secret, kind));
    const std::optional<RawReply> refusal = link.read();
    if (!refusal || refusal->status != proto::Status::Error || !waitForClose(s))
        return {};
    proto::Reader r(refusal->body);
    return proto::readError(r).message();
}

// Reads what comes until the server closes the connection; the time that took, -1 when it stayed open.
qint64 msUntilClosed(QTcpSocket &s, const QElapsedTimer &since, int atMostMs)
{
    while (since.elapsed() < atMostMs) {
        if (s.state() != QAbstractSocket::ConnectedState)
            return since.elapsed();
        s.waitForReadyRead(50);
        s.readAll();
    }
    return -1;
}

// Each socket connected and logged in as ADMIN, with its link for the requests that follow; none when one fails.
std::vector<std::unique_ptr<RawLink>> logInAdmins(std::span<QTcpSocket> sockets, quint16 port)
{
    std::vector<std::unique_ptr<RawLink>> links;
    for (QTcpSocket &s : sockets) {
        s.connectToHost(QHostAddress::LocalHost, port);
        if (!s.waitForConnected(5000))
            return {};
        links.push_back(std::make_unique<RawLink>(s));
        if (links.back()->logIn(QStringLiteral("ADMIN"), QString::fromLatin1(kAdminPassword), 30000) != 0)
            return {};
    }
    return links;
}

} // namespace

class TestServerLimits : public QObject {
    Q_OBJECT

private slots:
    void init() { m_dir = std::make_unique<DataFolder>(); }
    void cleanup() { m_dir.reset(); }

    void connectionWithoutLoginIsClosedInTime_data();
    void connectionWithoutLoginIsClosedInTime();
    void onePeerAtItsLimitLeavesAnotherServed();
    void unreadLargeFetchKeepsMemoryBounded();
    void repeatedPacksLeaveNoThreadsBehind();
    void failedLoginsMakeLaterOnesWait();
    void passwordChecksOfAddressesInStandingGoBeforeTheGuessers();
    void failedLoginsSlowTheirAddressAndLoginIdOnly();
    void realLoginIsServedDuringAGuessingFlood();
    void guessesFromManyAddressesAreNoFasterThanFromOne_data();
    void guessesFromManyAddressesAreNoFasterThanFromOne();
    void waitingConnectionsNeverTakeALoggedInPlace();
    void burstOfLoginsFromOneAddressIsQueued();
    void loginLinesOfOneUserAreLimited();
    void oneLoginHoldsABoundedNumberOfConnections_data();
    void oneLoginHoldsABoundedNumberOfConnections();
    void oneUserHoldsABoundedNumberOfConnections_data();
    void oneUserHoldsABoundedNumberOfConnections();
    void halfSentRequestsHoldBoundedMemory();
    void arrivingRequestsCountTheRoomTheyTake();
    void roomOfHalfSentRequestsComesBackWhenTheirConnectionsEnd();
    void aReadWaitsForTheRoomTheConnectionsCutStillHold();
    void fullPoolClosesTheLongestWaitingOnceALoginsTimeHasPassed();
    void everyAddressHasItsTurnAtAFullQueue();
    void realLoginsGoThroughWhileManyAddressesFloodThePool_data();
    void realLoginsGoThroughWhileManyAddressesFloodThePool();

private:
    std::unique_ptr<DataFolder> m_dir;
};

void TestServerLimits::connectionWithoutLoginIsClosedInTime_data()
{
    QTest::addColumn<bool>("trickle");
    QTest::newRow("silent") << false;
    QTest::newRow("trickling a greeting and a login byte by byte") << true;
}

void TestServerLimits::connectionWithoutLoginIsClosedInTime()
{
    QFETCH(bool, trickle);
    ServerProcess server(m_dir->path());
    QVERIFY2(server.start(), qPrintable(server.why()));
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, server.port());
    QVERIFY(s.waitForConnected(5000));
    QElapsedTimer since;
    since.start();
    const int atMost = kLoginTimeoutMs + 3000;
    qint64 closedAfter = -1;
    if (trickle) {
        // Every byte is news to the server, but the login never completes in time.
        // After the greeting: a stream header and a record that never ends.
        QByteArray bytes = helloFrame() + proto::randomBytes(24);
        proto::Writer(bytes).u32(300);
        bytes += QByteArray(200, 'x');
        for (qsizetype i = 0; i < bytes.size() && s.state() == QAbstractSocket::ConnectedState; ++i) {
            s.write(bytes.mid(i, 1));
            s.flush();
            s.waitForReadyRead(100);
            s.readAll();
            if (since.elapsed() > atMost)
                break;
        }
    }
    closedAfter = msUntilClosed(s, since, atMost);
    QVERIFY2(closedAfter >= 0, "the connection was not closed");
    QVERIFY2(closedAfter >= kLoginTimeoutMs - 500, qPrintable(QString::number(closedAfter)));
    QVERIFY(server.stderrContains(QStringLiteral("no login within 5 s")));
}

void TestServerLimits::onePeerAtItsLimitLeavesAnotherServed()
{
    writeAll(m_dir->filePath(QStringLiteral("qvnserver.conf")), "max-connections-per-peer = 3\n");
    ServerProcess server(m_dir->path());
    QVERIFY2(server.start(), qPrintable(server.why()));

    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(std::make_unique<QTcpSocket>());
        held.back()->connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(held.back()->waitForConnected(5000));
        QCOMPARE(RawLink(*held.back()).logIn(QStringLiteral("ADMIN"), QString::fromLatin1(kAdminPassword)), 0);
    }
    QTcpSocket over;
    over.connectToHost(QHostAddress::LocalHost, server.port());
    QVERIFY(over.waitForConnected(5000));
    QByteArray buffer;
    const std::optional<RawReply> refusal = readRawFrame(over, buffer);
    QVERIFY(refusal && refusal->status == proto::Status::Error);
    proto::Reader r(refusal->body);
    const db::DbError error = proto::readError(r);
    QCOMPARE(error.kind(), db::DbError::Kind::Denied);
    for (const QString &told : {QStringLiteral("takes no more connections from your address"),
                                QStringLiteral("which holds 3 already"), QStringLiteral("max-connections-per-peer")})
        QVERIFY2(error.message().contains(told), qPrintable(error.message()));
    QVERIFY(waitForClose(over));

    // Another address of the loopback network is another peer.
    QTcpSocket other;
    QVERIFY(other.bind(QHostAddress(QStringLiteral("127.0.0.2"))));
    other.connectToHost(QHostAddress::LocalHost, server.port());
    QVERIFY(other.waitForConnected(5000));
    QCOMPARE(RawLink(other).logIn(QStringLiteral("ADMIN"), QString::fromLatin1(kAdminPassword)), 0);
    QVERIFY(server.stderrContains(QStringLiteral("Refused a connection from 127.0.0.1: already 3 connections")));
}

void TestServerLimits::unreadLargeFetchKeepsMemoryBounded()
{
    // About 90 MB of products, in text of three bytes a character: far more than the server may hold for one client.
    constexpr int kRows = 40000;
    {
        db::LocalEngine engine(m_dir->path());
        auto s = engine.createSession();
        s->beginTransaction(T);
        const QString wide(250, QChar(0x20AC));
        for (int i = 0; i < kRows; ++i) {
            QStringList v(28);
            v[0] = QStringLiteral("P%1").arg(i);
            v[1] = wide;
            v[2] = wide;
            v[23] = wide.left(225);
            s->insertRecord(QStringLiteral("Products"), v, T);
        }
        s->commitTransaction(T);
    }
    ServerProcess server(m_dir->path());
    QVERIFY2(server.start(), qPrintable(server.why()));
    QTcpSocket reader;
    reader.setReadBufferSize(64 * 1024);
    reader.connectToHost(QHostAddress::LocalHost, server.port());
    QVERIFY(reader.waitForConnected(5000));
    RawLink link(reader);
    QCOMPARE(link.logIn(QStringLiteral("ADMIN"), QString::fromLatin1(kAdminPassword)), 0);
    const qint64 before = server.status("VmHWM");
    QVERIFY(before > 0);

    db::FetchRequest q;
    q.table = QStringLiteral("Products");
    q.limit = db::MaxFetchRows;
    link.write(rawFrame(3, proto::Op::Fetch, [&](proto::Writer &w) { proto::writeFetchRequest(w, q); }));
    // The client reads nothing more: the server fills what the link takes and waits.
    QTest::qWait(3000);
    const qint64 grown = server.status("VmHWM") - before;
    QVERIFY2(grown < 64 * 1024, qPrintable(QStringLiteral("the server grew by %1 kB").arg(grown)));

    reader.abort();
    // The server meets the reset while it waits to write and its socket is closed; the connection it takes next may
    // get the same number, and must hear nothing of the abandoned reply (the server does not speak first).
    QTest::qWait(200);
    QTcpSocket next;
    next.connectToHost(QHostAddress::LocalHost, server.port());
    QVERIFY(next.waitForConnected(5000));
    QVERIFY2(!next.waitForReadyRead(1000), qPrintable(QStringLiteral("%1 bytes came").arg(next.bytesAvailable())));
    next.abort();
    auto engine = loggedInEngine(server.address());
    QCOMPARE(engine->createSession()->count(QStringLiteral("Products"), {}, 0, T), qint64(kRows));
}

void TestServerLimits::repeatedPacksLeaveNoThreadsBehind()
{
    ServerProcess server(m_dir->path());
    QVERIFY2(server.start(), qPrintable(server.why()));
    auto engine = loggedInEngine(server.address());
    QVERIFY(engine->clientCount() == 1);
    const qint64 threads = server.status("Threads");
    const qint64 size = server.status("VmSize");
    for (int i = 0; i < 40; ++i) {
        const int task = engine->startPackTable(i % 2 ? QStringLiteral("Products") : QStringLiteral("Customer"));
        QVERIFY(waitFor([&] { return engine->taskStatus(task).finished; }));
    }
    QVERIFY2(waitFor([&] { return server.status("Threads") == threads; }),
             qPrintable(QStringLiteral("%1 threads, %2 before").arg(server.status("Threads")).arg(threads)));
    // A thread ended but never joined keeps its stack: 8 MB of address space each, 320 MB for these. What may stay
    // is a malloc arena of a task thread (64 MB of address space) and a few stacks kept for reuse.
    const qint64 grown = server.status("VmSize") - size;
    QVERIFY2(grown < 160 * 1024, qPrintable(QStringLiteral("the server grew by %1 kB").arg(grown)));
}

void TestServerLimits::failedLoginsMakeLaterOnesWait()
{
    using server::LoginThrottle;
    LoginThrottle throttle;
    const QString admin = QStringLiteral("ADMIN"), guesser = QStringLiteral("10.0.0.66");
    QList<qint64> waits;
    for (int i = 0; i < 12; ++i) {
        waits.append(throttle.waitMs(admin, guesser));
        throttle.failed(admin, guesser);
    }
    QCOMPARE(waits.first(), qint64(0));
    QVERIFY2(waits.at(LoginThrottle::FreeFailures + 1) > waits.at(LoginThrottle::FreeFailures),
             qPrintable(QString::number(waits.at(4))));
    QVERIFY(std::is_sorted(waits.cbegin(), waits.cend()));
    QCOMPARE(waits.last(), LoginThrottle::AddressMaxWaitMs);
    // Another address waits for the login id only, briefly; another login id there not at all.
    QCOMPARE(throttle.waitMs(admin, QStringLiteral("10.0.0.7")), LoginThrottle::LoginMaxWaitMs);
    QCOMPARE(throttle.waitMs(QStringLiteral("BOB"), QStringLiteral("10.0.0.7")), qint64(0));

    // One hash slot for each address at a time.
    QVERIFY(throttle.takeHashSlot(guesser, admin, false, QDeadlineTimer(0)));
    QVERIFY(!throttle.takeHashSlot(guesser, admin, false, QDeadlineTimer(50)));
    QVERIFY(throttle.takeHashSlot(QStringLiteral("10.0.0.7"), QStringLiteral("BOB"), false, QDeadlineTimer(0)));
    throttle.releaseHashSlot(guesser);
    QVERIFY(throttle.takeHashSlot(guesser, admin, false, QDeadlineTimer(0)));
}

void TestServerLimits::passwordChecksOfAddressesInStandingGoBeforeTheGuessers()
{
    using server::LoginThrottle;
    LoginThrottle throttle;
    const QString admin = QStringLiteral("ADMIN");
    const auto guesser = [](int i) { return QStringLiteral("10.0.1.%1").arg(i); };
    // ADMIN is guessed at: its login id has failed lately, from addresses that have too.
    for (int i = 0; i < LoginThrottle::FreeFailures + 2; ++i)
        throttle.failed(admin, guesser(i));
    // Guessers at ADMIN take turns, a back-off apart; an address in good standing takes none among them, so it is
    // never told the server is busy, and waits for its own failures only.
    QVERIFY(throttle.takeTurn(admin, guesser(0), false, 60000) >= 0);
    QCOMPARE(throttle.takeTurn(admin, guesser(0), false, 0), qint64(-1));
    QCOMPARE(throttle.takeTurn(admin, QStringLiteral("10.0.3.1"), true, 0), qint64(0));
    for (int i = 0; i < LoginThrottle::FreeFailures; ++i)
        throttle.failed(QStringLiteral("CAROL"), guesser(4));
    const qint64 ownWait = throttle.waitMs(QStringLiteral("DAVE"), guesser(4));
    QVERIFY(ownWait > 0);
    QCOMPARE(throttle.takeTurn(admin, guesser(4), true, 0), ownWait);

    // A guesser's password is checked in one slot, a login of another login id from a new address in the other.
    // Three more checks ask, one after another: a guesser's, a login of another login id from an address never seen,
    // and ADMIN's from an address in good standing.
    QVERIFY(throttle.takeHashSlot(guesser(1), admin, false, QDeadlineTimer(0)));
    QVERIFY(throttle.takeHashSlot(QStringLiteral("10.0.2.9"), QStringLiteral("BOB"), false, QDeadlineTimer(0)));
    struct Check {
        QString peer;
        QString login;
        bool goodStanding;
    };
    const std::array<Check, 3> checks = {Check{guesser(3), admin, false},
                                         Check{QStringLiteral("10.0.2.1"), QStringLiteral("BOB"), false},
                                         Check{QStringLiteral("10.0.3.1"), admin, true}};
    QMutex mutex;
    QList<int> order;
    std::vector<std::thread> threads;
    const auto joinThreads = qScopeGuard([&] {
        for (std::thread &t : threads)
            t.join();
    });
    for (int i = 0; i < int(checks.size()); ++i) {
        threads.emplace_back([&, i] {
            const Check &c = checks[std::size_t(i)];
            if (!throttle.takeHashSlot(c.peer, c.login, c.goodStanding, QDeadlineTimer(60000)))
                return;
            {
                QMutexLocker lock(&mutex);
                order.append(i);
            }
            throttle.releaseHashSlot(c.peer);
        });
        QVERIFY(waitFor([&] { return throttle.checksWaiting() == i + 1; }, 30000));
    }
    // The slot that comes free goes in the order of the ranks, not in the order the checks asked; the guessers
    // have no more than the one slot they hold, though the other is free now.
    throttle.releaseHashSlot(QStringLiteral("10.0.2.9"));
    QVERIFY(waitFor(
        [&] {
            QMutexLocker lock(&mutex);
            return order.size() == 2;
        },
        30000));
    QCOMPARE(throttle.checksWaiting(), 1);
    throttle.releaseHashSlot(guesser(1));
    QVERIFY(waitFor([&] { return throttle.checksWaiting() == 0; }, 30000));
    for (std::thread &t : threads)
        t.join();
    threads.clear();
    QCOMPARE(order, (QList<int>{2, 1, 0}));
}

void TestServerLimits::failedLoginsSlowTheirAddressAndLoginIdOnly()
{
    using server::LoginThrottle;
    ServerProcess server(m_dir->path());
    QVERIFY2(server.start(), qPrintable(server.why()));
    const QString guesser = QStringLiteral("127.0.0.50"), guessed = QStringLiteral("MALLORY");
    const QString admin = QStringLiteral("ADMIN"), password = QString::fromLatin1(kAdminPassword);
    const auto logIn = [&](const QString &from, const QString &login, const QString &secret) {
        QTcpSocket s;
        s.bind(QHostAddress(from));
        s.connectToHost(QHostAddress::LocalHost, server.port());
        return s.waitForConnected(5000) ? RawLink(s).logIn(login, secret, 30000) : -2;
    };

    // As many failures as bring both waits to their longest.
    LoginThrottle expected;
    int failures = 0;
    for (; expected.waitMs(guessed, guesser) < LoginThrottle::AddressMaxWaitMs; ++failures)
        expected.failed(guessed, guesser);
    QCOMPARE(expected.waitMs(guessed, QStringLiteral("127.0.0.51")), LoginThrottle::LoginMaxWaitMs);
    for (int i = 0; i < failures; ++i)
        QCOMPARE(logIn(guesser, guessed, QStringLiteral("guess-%1").arg(i)), int(db::LoginRefusal::LoginNotFound));

    // Three logins at once: from the guessing address, of the guessed login id, and of neither. The server's wait
    // starts when a login reaches it, so a slowed one is answered no sooner than its wait after they set off.
    struct Attempt {
        QString from, login, secret;
        int refusal = -3;
        qint64 answeredAfter = -1;
    };
    std::array<Attempt, 3> attempts = {Attempt{guesser, admin, password},
                                       Attempt{QStringLiteral("127.0.0.51"), guessed, QStringLiteral("guess")},
                                       Attempt{QStringLiteral("127.0.0.52"), admin, password}};
    QElapsedTimer clock;
    clock.start();
    std::vector<std::thread> threads;
    for (Attempt &a : attempts) {
        threads.emplace_back([&logIn, &clock, attempt = &a] {
            attempt->refusal = logIn(attempt->from, attempt->login, attempt->secret);
            attempt->answeredAfter = clock.elapsed();
        });
    }
    for (std::thread &t : threads)
        t.join();
    const auto &[fromGuesser, ofGuessedId, ofNeither] = attempts;
    QCOMPARE(fromGuesser.refusal, int(db::LoginRefusal::None));
    QCOMPARE(ofGuessedId.refusal, int(db::LoginRefusal::LoginNotFound));
    QCOMPARE(ofNeither.refusal, int(db::LoginRefusal::None));
    // A wait's deadline may be coarse by a few per cent.
    QVERIFY2(fromGuesser.answeredAfter >= LoginThrottle::AddressMaxWaitMs * 9 / 10,
             qPrintable(QString::number(fromGuesser.answeredAfter)));
    QVERIFY2(ofGuessedId.answeredAfter >= LoginThrottle::LoginMaxWaitMs * 9 / 10,
             qPrintable(QString::number(ofGuessedId.answeredAfter)));
    // The login of neither was served while the guessing address still waited.
    QVERIFY2(ofNeither.answeredAfter < fromGuesser.answeredAfter,
             qPrintable(QStringLiteral("%1 ms, the guessing address's %2 ms")
                            .arg(ofNeither.answeredAfter)
                            .arg(fromGuesser.answeredAfter)));
}

void TestServerLimits::realLoginIsServedDuringAGuessingFlood()
{
    ServerProcess server(m_dir->path());
    QVERIFY2(server.start(), qPrintable(server.why()));
    std::atomic<bool> stop{false};
    std::atomic<int> guesses{0};
    std::vector<std::thread> guessers;
    for (int i = 0; i < 4; ++i) {
        guessers.emplace_back([&, i] {
            while (!stop.load()) {
                QTcpSocket s;
                s.bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(20 + i)));
                s.connectToHost(QHostAddress::LocalHost, server.port());
                if (!s.waitForConnected(2000))
                    continue;
                RawLink(s).logIn(QStringLiteral("ADMIN"), QStringLiteral("guess-%1").arg(guesses.fetch_add(1)));
            }
        });
    }
    // The guessers end with the test however it ends: a thread left running would abort the whole program.
    const auto joinGuessers = qScopeGuard([&] {
        stop.store(true);
        for (std::thread &t : guessers)
            t.join();
    });
    // The guesses are slowed by the back-off: a few under way is a flood enough, on a loaded machine too.
    QVERIFY(waitFor([&] { return guesses.load() > 8; }, 60000));
    for (int i = 0; i < 3; ++i)
        QVERIFY(loggedInEngine(server.address())->clientCount() >= 1);
}

void TestServerLimits::guessesFromManyAddressesAreNoFasterThanFromOne_data()
{
    QTest::addColumn<bool>("loggedInAsAnother");
    QTest::newRow("addresses that never logged in") << false;
    // What a login of another user earned there is no help in guessing MALLORY's password.
    QTest::newRow("addresses where another user logged in") << true;
}

void TestServerLimits::guessesFromManyAddressesAreNoFasterThanFromOne()
{
    using server::LoginThrottle;
    QFETCH(bool, loggedInAsAnother);
    ServerProcess server(m_dir->path());
    QVERIFY2(server.start(), qPrintable(server.why()));
    const QString guessed = QStringLiteral("MALLORY");
    const auto logIn = [&](const QString &from, const QString &login, const QString &secret) {
        QTcpSocket s;
        s.bind(QHostAddress(from));
        s.connectToHost(QHostAddress::LocalHost, server.port());
        return s.waitForConnected(5000) ? RawLink(s).logIn(login, secret, 30000) : -2;
    };
    constexpr int kAddresses = 12;
    const auto address = [](int i) { return QStringLiteral("127.0.0.%1").arg(60 + i); };
    // Every guessing address has failed before, and the login id's back-off is at its longest.
    for (int i = 0; i < kAddresses; ++i) {
        if (loggedInAsAnother)
            QCOMPARE(logIn(address(i), QStringLiteral("ADMIN"), QString::fromLatin1(kAdminPassword)), 0);
        QCOMPARE(logIn(address(i), guessed, QStringLiteral("warm-%1").arg(i)), int(db::LoginRefusal::LoginNotFound));
    }

    // Twelve addresses guess at once. Each attempt waits for its turn among those on the login id, so the guesses
    // checked in the window are no more than one address gets: one a back-off, whatever the number of addresses.
    constexpr qint64 kWindowMs = 8000;
    std::atomic<bool> stop{false};
    std::atomic<int> checked{0};
    std::atomic<int> tried{0};
    QElapsedTimer clock;
    clock.start();
    std::vector<std::thread> guessers;
    for (int i = 0; i < kAddresses; ++i) {
        guessers.emplace_back([&, i] {
            while (!stop.load()) {
                const int refusal = logIn(address(i), guessed, QStringLiteral("guess-%1").arg(tried.fetch_add(1)));
                if (refusal == int(db::LoginRefusal::LoginNotFound) && clock.elapsed() <= kWindowMs)
                    checked.fetch_add(1);
            }
        });
    }
    const auto joinGuessers = qScopeGuard([&] {
        stop.store(true);
        for (std::thread &t : guessers)
            t.join();
    });
    // Meanwhile the real user of another login id logs in.
    QTest::qWait(int(kWindowMs / 2));
    QCOMPARE(logIn(QStringLiteral("127.0.0.1"), QStringLiteral("ADMIN"), QString::fromLatin1(kAdminPassword)), 0);
    QTest::qWait(int(kWindowMs - clock.elapsed() + 100));
    const int inWindow = checked.load();
    const int most = int(kWindowMs / LoginThrottle::LoginMaxWaitMs) + 2;
    QVERIFY2(
        inWindow <= most,
        qPrintable(
            QStringLiteral("%1 guesses checked in %2 ms, at most %3 expected").arg(inWindow).arg(kWindowMs).arg(most)));
    QVERIFY2(inWindow >= 1, "no guess was checked at all");
}

void TestServerLimits::waitingConnectionsNeverTakeALoggedInPlace()
{
    writeAll(m_dir->filePath(QStringLiteral("qvnserver.conf")), "max-connections = 4\n");
    ServerProcess server(m_dir->path());
    QVERIFY2(server.start(), qPrintable(server.why()));
    auto workstation = loggedInEngine(server.address());
    auto first = workstation->createSession();

    // Many addresses each holding as many connections as they may without logging in: far more than the pool.
    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int peer = 0; peer < 24; ++peer) {
        for (int i = 0; i < server::MaxWaitingPerPeer + 1; ++i) {
            held.push_back(std::make_unique<QTcpSocket>());
            held.back()->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(30 + peer)));
            held.back()->connectToHost(QHostAddress::LocalHost, server.port());
            QVERIFY(held.back()->waitForConnected(5000));
        }
    }
    // The workstation's second connection, and another workstation, log in all the same.
    auto second = workstation->createSession();
    QCOMPARE(second->count(QStringLiteral("pwords"), {}, 0, T), qint64(1));
    QCOMPARE(loggedInEngine(server.address())->clientCount(), 3);
}

void TestServerLimits::burstOfLoginsFromOneAddressIsQueued()
{
    ServerProcess server(m_dir->path());
    QVERIFY2(server.start(), qPrintable(server.why()));
    // An office behind one address: twenty workstations log in at once, each staying on.
    constexpr int kWorkstations = 20;
    std::latch allTried(kWorkstations);
    std::atomic<int> loggedIn{0};
    std::vector<QString> errors(kWorkstations);
    std::vector<std::thread> workstations;
    for (int i = 0; i < kWorkstations; ++i) {
        workstations.emplace_back([&, i] {
            std::unique_ptr<qvn::remote::RemoteEngine> engine;
            try {
                engine = loggedInEngine(server.address());
                loggedIn.fetch_add(1);
            } catch (const std::exception &e) {
                errors[std::size_t(i)] = QString::fromUtf8(e.what());
            }
            allTried.arrive_and_wait();
        });
    }
    for (std::thread &t : workstations)
        t.join();
    QVERIFY2(loggedIn.load() == kWorkstations, qPrintable(QStringList(errors.begin(), errors.end()).join(u' ')));
    QVERIFY(!server.stderrContains(QStringLiteral("Refused a connection"), 200));
}

void TestServerLimits::loginLinesOfOneUserAreLimited()
{
    server::ServerShared shared;
    QStringList lines;
    shared.logFunction = [&](const QString &line) { lines.append(line); };
    for (int i = 0; i < 3 * server::ServerShared::SessionLinesPerMinute; ++i)
        shared.logSession(QStringLiteral("ADMIN"), QStringLiteral("ADMIN in %1").arg(i));
    shared.logSession(QStringLiteral("bob"), QStringLiteral("bob in"));
    QCOMPARE(lines.size(), server::ServerShared::SessionLinesPerMinute + 1);
    QCOMPARE(lines.last(), QStringLiteral("bob in"));
}

void TestServerLimits::oneLoginHoldsABoundedNumberOfConnections_data()
{
    QTest::addColumn<QByteArray>("conf");
    QTest::addColumn<int>("limit");
    QTest::newRow("default") << QByteArray() << server::MaxConnectionsPerLogin;
    QTest::newRow("set in the file") << QByteArray("max-connections-per-login = 3\n") << 3;
}

void TestServerLimits::oneLoginHoldsABoundedNumberOfConnections()
{
    QFETCH(QByteArray, conf);
    QFETCH(int, limit);
    writeAll(m_dir->filePath(QStringLiteral("qvnserver.conf")), conf);
    ServerProcess server(m_dir->path());
    QVERIFY2(server.start(), qPrintable(server.why()));
    const QString admin = QStringLiteral("ADMIN");
    auto connect = [&] {
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost(QHostAddress::LocalHost, server.port());
        return s->waitForConnected(5000) ? std::move(s) : nullptr;
    };

    // The login with the password takes one place, its token the others.
    std::vector<std::unique_ptr<QTcpSocket>> held;
    held.push_back(connect());
    QVERIFY(held.back());
    RawLink first(*held.back());
    QCOMPARE(first.logIn(admin, QString::fromLatin1(kAdminPassword)), 0);
    const QByteArray token = first.token();
    for (int i = 1; i < limit; ++i) {
        held.push_back(connect());
        QVERIFY(held.back());
        QCOMPARE(RawLink(*held.back()).logInWithToken(admin, token), 0);
    }
    std::unique_ptr<QTcpSocket> over = connect();
    QVERIFY(over);
    const QString message = loginRefusal(*over, admin, token, proto::LoginWithToken);
    QVERIFY2(message.contains(QStringLiteral("%1 connections").arg(limit)) &&
                 message.contains(QStringLiteral("max-connections-per-login")),
             qPrintable(message));

    // Another login still connects, and a place the login gave up is its own again.
    std::unique_ptr<QTcpSocket> other = connect();
    QVERIFY(other);
    QCOMPARE(RawLink(*other).logIn(admin, QString::fromLatin1(kAdminPassword)), 0);
    held.back()->disconnectFromHost();
    QVERIFY(held.back()->state() == QAbstractSocket::UnconnectedState || held.back()->waitForDisconnected(5000));
    held.pop_back();
    bool again = false;
    QVERIFY(waitFor([&] {
        std::unique_ptr<QTcpSocket> s = connect();
        again = s && RawLink(*s).logInWithToken(admin, token) == 0;
        if (again)
            held.push_back(std::move(s));
        return again;
    }));
}

void TestServerLimits::oneUserHoldsABoundedNumberOfConnections_data()
{
    QTest::addColumn<QByteArray>("conf");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("perLogin");
    const QByteArray fewer("max-connections-per-user = 5\nmax-connections-per-login = 2\n");
    QTest::newRow("default") << QByteArray() << server::MaxConnectionsPerUser << server::MaxConnectionsPerLogin;
    QTest::newRow("set in the file") << fewer << 5 << 2;
}

void TestServerLimits::oneUserHoldsABoundedNumberOfConnections()
{
    QFETCH(QByteArray, conf);
    QFETCH(int, limit);
    QFETCH(int, perLogin);
    {
        auto s = db::LocalEngine(m_dir->path()).createSession();
        s->insertRecord(QStringLiteral("pwords"),
                        withField(withField(QStringList(8), "pwords", "plogin", QStringLiteral("BOB")), "pwords",
                                  "plword", db::hashPassword(QStringLiteral("bobs-pw"))),
                        T);
    }
    writeAll(m_dir->filePath(QStringLiteral("qvnserver.conf")), conf);
    ServerProcess server(m_dir->path());
    QVERIFY2(server.start(), qPrintable(server.why()));
    const QString admin = QStringLiteral("ADMIN"), password = QString::fromLatin1(kAdminPassword);
    // Each login at a workstation of its own.
    auto connectFrom = [&](int workstation) {
        auto s = std::make_unique<QTcpSocket>();
        s->bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(10 + workstation)));
        s->connectToHost(QHostAddress::LocalHost, server.port());
        return s->waitForConnected(5000) ? std::move(s) : nullptr;
    };

    // The user logs in again and again, each login taking as many places as a login may, up to the user's limit.
    std::vector<std::unique_ptr<QTcpSocket>> held;
    int workstation = 0, ofLastLogin = 0;
    QByteArray lastToken;
    for (int places = 0; places < limit; ++places) {
        held.push_back(connectFrom(workstation));
        QVERIFY(held.back());
        RawLink link(*held.back());
        if (ofLastLogin == 0) {
            QCOMPARE(link.logIn(admin, password), 0);
            lastToken = link.token();
        } else {
            QCOMPARE(link.logInWithToken(admin, lastToken), 0);
        }
        if (++ofLastLogin == perLogin) {
            ofLastLogin = 0;
            ++workstation;
        }
    }

    // One more is refused, whether by a new login or with the token of a login that has room left.
    QList<std::pair<QByteArray, quint8>> ways = {{password.toUtf8(), proto::LoginWithPassword}};
    if (ofLastLogin > 0)
        ways.append({lastToken, proto::LoginWithToken});
    for (const auto &[secret, kind] : ways) {
        std::unique_ptr<QTcpSocket> over = connectFrom(workstation + 1);
        QVERIFY(over);
        const QString message = loginRefusal(*over, admin, secret, kind);
        QVERIFY2(message.contains(QStringLiteral("%1 connections").arg(limit)) &&
                     message.contains(QStringLiteral("max-connections-per-user")),
                 qPrintable(message));
    }

    // Another user still connects, and a place the user gave up is its own again.
    std::unique_ptr<QTcpSocket> other = connectFrom(workstation + 2);
    QVERIFY(other);
    QCOMPARE(RawLink(*other).logIn(QStringLiteral("BOB"), QStringLiteral("bobs-pw")), 0);
    held.front()->disconnectFromHost();
    QVERIFY(held.front()->state() == QAbstractSocket::UnconnectedState || held.front()->waitForDisconnected(5000));
    QVERIFY(waitFor([&] {
        std::unique_ptr<QTcpSocket> s = connectFrom(workstation + 1);
        const bool in = s && RawLink(*s).logIn(admin, password) == 0;
        if (in)
            held.push_back(std::move(s));
        return in;
    }));
}

void TestServerLimits::halfSentRequestsHoldBoundedMemory()
{
    writeAll(m_dir->filePath(QStringLiteral("qvnserver.conf")), "max-arriving-memory = 8\n");
    ServerProcess server(m_dir->path());
    QVERIFY2(server.start(), qPrintable(server.why()));
    // Requests of 3 MB each. Parts of 2 MB of three of them are 6 MB come, within the 8 MiB the server holds in
    // all, but the room they take, their whole requests, is more; one whole and a part of another are not.
    const QByteArray request = rawFrame(7, proto::Op::OpenTable, [](proto::Writer &w) {
        w.str(QString(3 * 1000 * 1000, QLatin1Char('x')));
        w.i32(T);
    });
    constexpr qsizetype kPart = 2 * 1000 * 1000;
    std::array<QTcpSocket, 3> sockets;
    const std::vector<std::unique_ptr<RawLink>> links = logInAdmins(sockets, server.port());
    QCOMPARE(links.size(), sockets.size());
    // One after another, so the first is the one whose request came on least recently.
    for (std::size_t i = 0; i < links.size(); ++i) {
        links[i]->write(request.left(kPart));
        QVERIFY(sockets[i].waitForBytesWritten(5000) || sockets[i].bytesToWrite() == 0);
        QTest::qWait(300);
    }
    QVERIFY(waitForClose(sockets[0]));
    QVERIFY(server.stderrContains(QStringLiteral("came on slowest")));
    // The others are served once their requests are whole.
    for (std::size_t i = 1; i < links.size(); ++i) {
        QCOMPARE(sockets[i].state(), QAbstractSocket::ConnectedState);
        links[i]->write(request.mid(kPart));
        const std::optional<RawReply> reply = links[i]->read(10000);
        QVERIFY(reply && reply->id == 7);
    }
}

void TestServerLimits::arrivingRequestsCountTheRoomTheyTake()
{
    using server::ArrivingBytes;
    const QByteArray request = rawFrame(7, proto::Op::OpenTable, [](proto::Writer &w) {
        w.str(QString(4 * 1000 * 1000, QLatin1Char('x')));
        w.i32(T);
    });
    const QByteArray next = rawFrame(8, proto::Op::Ping);
    ArrivingBytes arriving;
    QCOMPARE(ArrivingBytes::readSize(arriving.frames), ArrivingBytes::ReadMin);

    // A kilobyte of a request of 4 MB has come: what it holds is the room of the whole request.
    arriving.frames = request.left(1024);
    QVERIFY(arriving.held() < 64 * 1024);
    arriving.settle(proto::MaxRequestFrameSize);
    QVERIFY2(arriving.held() >= request.size(), qPrintable(QString::number(arriving.held())));
    // It fills that room as it comes, a chunk at a time, and holds no more.
    QCOMPARE(ArrivingBytes::readSize(arriving.frames), ArrivingBytes::ReadMax);
    const qint64 room = arriving.held();
    arriving.frames.append(request.mid(1024));
    QCOMPARE(arriving.held(), room);

    // The request is taken and the start of the next has come: the room goes back.
    arriving.frames.append(next.left(5));
    arriving.frames.remove(0, request.size());
    QVERIFY(arriving.settle(proto::MaxRequestFrameSize) >= request.size() / 2);
    QVERIFY2(arriving.held() < 64 * 1024, qPrintable(QString::number(arriving.held())));
    // Between requests a connection holds nothing.
    arriving.frames.clear();
    arriving.sealed = QByteArray(300 * 1024, 's');
    arriving.sealed.remove(0, arriving.sealed.size() - 10);
    arriving.settle(proto::MaxRequestFrameSize);
    QVERIFY2(arriving.held() < 64 * 1024, qPrintable(QString::number(arriving.held())));
    arriving.sealed.clear();
    arriving.settle(proto::MaxRequestFrameSize);
    QCOMPARE(arriving.held(), qint64(0));

    // A length beyond what the connection may send takes no room: the request is refused.
    arriving.frames = request.left(1024);
    arriving.settle(proto::MaxLoginFrameSize);
    QVERIFY(arriving.held() < 64 * 1024);

    // Over every connection, what they hold is bounded: the one whose request came on least recently is cut.
    server::ArrivingRequests all;
    all.setLimit(6 * 1000 * 1000);
    int first = 0, second = 0;
    QVERIFY(!all.hold(&first, room, true));
    QTest::qWait(20);
    QVERIFY(!all.hold(&second, room, true));
    QVERIFY(all.hold(&first, room, false));
    all.release(&first);
    QVERIFY(!all.hold(&second, room, false));

    // A read asks for its room before it is made, so that many connections reading at once bring no more than the
    // limit: beyond it the one whose request came on least recently is cut, and until that one has given its room
    // back the others wait instead of reading.
    using Room = server::ArrivingRequests::Room;
    server::ArrivingRequests reads;
    reads.setLimit(1000);
    int third = 0;
    QCOMPARE(reads.ask(&first, 600), Room::Granted);
    QTest::qWait(20);
    QCOMPARE(reads.ask(&second, 600), Room::Wait);
    QVERIFY(reads.isCut(&first));
    QCOMPARE(reads.ask(&first, 700), Room::Cut);
    QCOMPARE(reads.ask(&third, 500), Room::Wait);
    reads.release(&first);
    QCOMPARE(reads.ask(&second, 600), Room::Granted);
    QCOMPARE(reads.ask(&third, 300), Room::Granted);
    // A read that brings what was already granted asks for nothing more.
    QCOMPARE(reads.ask(&second, 500), Room::Granted);
}

void TestServerLimits::roomOfHalfSentRequestsComesBackWhenTheirConnectionsEnd()
{
    writeAll(m_dir->filePath(QStringLiteral("qvnserver.conf")), "max-arriving-memory = 10\n");
    ServerProcess server(m_dir->path());
    QVERIFY2(server.start(), qPrintable(server.why()));
    const auto request = [](quint32 id, int bytes) {
        return rawFrame(id, proto::Op::OpenTable, [bytes](proto::Writer &w) {
            w.str(QString(bytes, QLatin1Char('x')));
            w.i32(T);
        });
    };
    // Three connections fill the room with requests of 3 MB sent in part: first the one that stays, then two that
    // leave; the one that stays is the one whose request came on least recently.
    const QByteArray part = request(7, 3 * 1000 * 1000);
    constexpr qsizetype kPart = 2 * 1000 * 1000;
    std::array<QTcpSocket, 4> sockets;
    const std::vector<std::unique_ptr<RawLink>> links = logInAdmins(sockets, server.port());
    QCOMPARE(links.size(), sockets.size());
    QTcpSocket &stays = sockets[0], &last = sockets[3];
    for (std::size_t i = 0; i < 3; ++i) {
        links[i]->write(part.left(kPart));
        QVERIFY(sockets[i].waitForBytesWritten(5000) || sockets[i].bytesToWrite() == 0);
        QTest::qWait(500);
    }
    // The two leave, and the server has seen them go.
    for (std::size_t i = 1; i < 3; ++i)
        sockets[i].abort();
    QVERIFY(waitFor([&] { return server.errorText().count(QStringLiteral("left: connection closed")) >= 2; }, 30000));

    // A request of the most a connection may send comes whole and is served, and so is the rest of the first.
    links[3]->write(request(8, int(proto::MaxRequestFrameSize) - 64));
    std::optional<RawReply> reply = links[3]->read(30000);
    QVERIFY(reply && reply->id == 8);
    QCOMPARE(last.state(), QAbstractSocket::ConnectedState);
    QCOMPARE(stays.state(), QAbstractSocket::ConnectedState);
    links[0]->write(part.mid(kPart));
    reply = links[0]->read(30000);
    QVERIFY(reply && reply->id == 7);
    QVERIFY(!server.errorText().contains(QStringLiteral("came on slowest")));
}

// A connection asks for the room a read may bring before it reads: while the room is held by a connection cut for it
// that has not yet given it back, the bytes stay in the socket. One that read first and counted afterwards would
// have its request answered at once, what it read beyond the bound.
void TestServerLimits::aReadWaitsForTheRoomTheConnectionsCutStillHold()
{
    constexpr qint64 kRoom = 1024 * 1024;
    server::ServerSettings settings = loopbackSettings(m_dir->path());
    settings.maxArrivingBytes = kRoom;
    // A connection sees that it was cut when its wait for bytes ends: a long wait keeps the room of the one cut
    // held until the test sends it more, however slowly the machine runs.
    settings.pollIntervalMs = 120000;
    ServerThread server(settings);
    QString error;
    QVERIFY2(server.startServer(&error), qPrintable(error));
    std::array<QTcpSocket, 2> sockets;
    const std::vector<std::unique_ptr<RawLink>> links = logInAdmins(sockets, server.port());
    QCOMPARE(links.size(), sockets.size());
    RawLink &holds = *links[0], &asks = *links[1];

    // The first sends a ping and the start of a request that takes all the room but less than a read of the second
    // (two of the least a read asks for: where it lands, and where it is opened), in one record: once the ping is
    // answered, the room of the whole request is counted as the first's.
    const QByteArray request = rawFrame(7, proto::Op::OpenTable, [](proto::Writer &w) {
        w.str(QString(kRoom - server::ArrivingBytes::ReadMin - 64, QLatin1Char('x')));
        w.i32(T);
    });
    holds.write(rawFrame(6, proto::Op::Ping) + request.left(1024));
    std::optional<RawReply> reply = holds.read(30000);
    QVERIFY(reply && reply->id == 6);

    // The second's read does not fit beside it: the first is cut, and the second's ping waits in its socket while the
    // first still holds the room.
    asks.write(rawFrame(8, proto::Op::Ping));
    QVERIFY(!asks.read(2000));

    // The first wakes to its next bytes, finds itself cut and ends; its room back, the second reads and is answered.
    holds.write(request.mid(1024, 1024));
    QVERIFY(waitForClose(sockets[0], 30000));
    reply = asks.read(30000);
    QVERIFY(reply && reply->id == 8);
    QVERIFY(server.logContains(QStringLiteral("came on slowest")));
}

void TestServerLimits::fullPoolClosesTheLongestWaitingOnceALoginsTimeHasPassed()
{
    using server::PoolMember;
    server::AddressStanding standing;
    server::LoginTimes times;
    const qint64 allowance = times.allowanceMs(5000);
    QCOMPARE(allowance, server::LoginTimes::MinAllowanceMs);
    // A pool full of a flood's addresses, whose connections before ended without logging in, all younger than a
    // login's time.
    const auto flooder = [](int i) { return QStringLiteral("10.0.1.%1").arg(i); };
    QList<PoolMember> members;
    for (int i = 0; i < server::MaxWaiting; ++i) {
        members.append(PoolMember{quint64(i), 100 + i, false});
        standing.countAgainst(flooder(i));
    }
    QVERIFY(standing.of(flooder(0)).against == 1 && standing.of(QStringLiteral("10.0.9.9")).against == 0);

    const auto roomFor = [&](const QString &peer) { return server::makeRoom(members, standing.of(peer), allowance, allowance); };
    const QString workstation = QStringLiteral("10.0.9.9");
    const QList<quint64> none;

    // A flooder waits; a workstation of an address with nothing against it takes a place kept for it.
    QVERIFY(!roomFor(flooder(1)));
    QVERIFY(roomFor(workstation) == none);
    // Once some have waited a login's time, the one that waited longest gives its place, whatever its address,
    // unless its address is in good standing and the newcomer's is not.
    members[7].waitedMs = allowance + 500;
    members[3].waitedMs = allowance + 900;
    QVERIFY(roomFor(flooder(1)) == QList<quint64>{3});
    // A member of an address in good standing holds a place kept for good standing: the others have as many places
    // as without it, and it is never closed for a newcomer of an address without.
    members[3].good = true;
    QVERIFY(roomFor(flooder(1)) == none);
    members.append(PoolMember{999, 100, false});
    QVERIFY(roomFor(flooder(1)) == QList<quint64>{7});
    members.removeLast();
    members[3].good = false;

    // Kept places that a flood's addresses took go back to the pool: a newcomer of theirs takes a place only once
    // the pool is within its size again.
    for (int i = server::MaxWaiting; i < server::MaxWaiting + server::KeptWaitingPlaces; ++i)
        members.append(PoolMember{quint64(i), allowance + 1000 + i, false});
    const std::optional<QList<quint64>> room = roomFor(flooder(1));
    QVERIFY(room);
    QCOMPARE(room->size(), server::KeptWaitingPlaces + 1);
    QVERIFY(room->first() == quint64(server::MaxWaiting + server::KeptWaitingPlaces - 1));
    QVERIFY(room->last() == 3);
    QCOMPARE(roomFor(workstation)->size(), 1);
    // A newcomer of an address in good standing finds a place kept for it, however young the flood's connections.
    const QString office = QStringLiteral("10.0.9.1");
    standing.loggedIn(office, QStringLiteral("ADMIN"));
    for (PoolMember &m : members)
        m.waitedMs = 100;
    QVERIFY(!roomFor(workstation));
    QVERIFY(roomFor(office) == none);

    // The time a login takes here follows the logins made: never shorter than a login id's longest back-off and
    // three times their middle time, never longer than the login time.
    for (int i = 0; i < 9; ++i)
        times.note(i < 5 ? 800 : 10, QStringLiteral("10.0.3.%1").arg(i), QStringLiteral("user%1").arg(i));
    QCOMPARE(times.allowanceMs(5000), server::LoginThrottle::LoginMaxWaitMs + 3 * 800);
    QCOMPARE(times.allowanceMs(3000), qint64(3000));
}

void TestServerLimits::everyAddressHasItsTurnAtAFullQueue()
{
    using server::AddressStanding;
    using server::TurnQueue;
    auto clock = std::make_shared<server::ServerClock>(server::ServerClock::Runs::OnlyWhenMoved);
    AddressStanding standing(clock);
    TurnQueue queue(standing, clock);
    const auto flooder = [](int i) { return QStringLiteral("10.0.1.%1").arg(i); };
    const QString office = QStringLiteral("10.0.9.1"), stranger = QStringLiteral("10.0.9.2");
    const QString lapsed = QStringLiteral("10.0.9.3"), kept = QStringLiteral("10.0.9.4");
    const QString admin = QStringLiteral("ADMIN");
    // Two addresses logged in; one has since failed as a flood does, the other as a mistyped password or two do.
    standing.loggedIn(lapsed, admin);
    standing.loggedIn(kept, admin);
    for (int i = 0; i < AddressStanding::FailuresEndingStanding; ++i)
        standing.countAgainst(lapsed);
    for (int i = 0; i < AddressStanding::FailuresEndingStanding - 1; ++i)
        standing.countAgainst(kept);
    QVERIFY(!standing.of(lapsed).good && standing.of(kept).good);

    // A flood from 256 addresses fills the queue, one from each, none with anything against it yet. An office
    // whose workstations retry at once is refused again and again: the queue was full, which is no failure of the
    // office's, and counts nothing against it.
    qintptr descriptor = 100;
    TurnQueue::InPool inPool;
    for (int i = 0; i < server::MaxQueued; ++i)
        QVERIFY(!queue.arrive(descriptor++, flooder(i), inPool));
    clock->advance(1);
    for (int i = 0; i < 20; ++i) {
        const std::optional<TurnQueue::Queued> refused = queue.arrive(descriptor++, office, inPool);
        QVERIFY(refused && refused->peer == office);
    }
    QCOMPARE(standing.of(office).against, 0);
    // The office has waited since its first refusal: once a place comes free and a flood's connection takes it,
    // the office's next newcomer takes that one's place, however fast the flood comes again.
    queue.remove({100});
    clock->advance(1);
    QVERIFY(!queue.arrive(descriptor++, flooder(0), inPool));
    std::optional<TurnQueue::Queued> out = queue.arrive(descriptor++, office, inPool);
    QVERIFY(out && out->peer == flooder(0));
    out = queue.arrive(descriptor++, flooder(0), inPool);
    QVERIFY(out && out->peer == flooder(0));

    // The flood's connections in the pool end without logging in. Now the office's newcomers, a stranger's and the
    // lapsed address's each take the place of the flood's latest; the lapsed address's is the flood's equal, and
    // not a stranger's.
    for (int i = 0; i < server::MaxQueued; ++i)
        standing.countAgainst(flooder(i));
    int replaced = 0;
    for (const QString &peer : {office, office, stranger, lapsed, kept}) {
        const std::optional<TurnQueue::Queued> refused = queue.arrive(descriptor++, peer, inPool);
        QVERIFY(refused);
        QCOMPARE(refused->peer, peer == lapsed ? lapsed : flooder(server::MaxQueued - 1 - replaced++));
    }

    // The turns: the address in good standing, then those with nothing against them, each address in turn however
    // many it sent (the office's first, the stranger's, then the office's others), then the flood.
    const auto firstTurns = [&](const TurnQueue::InPool &pool) {
        const std::vector<TurnQueue::Turn> turns = queue.inTurn(pool);
        QStringList peers;
        for (std::size_t i = 0; i < 6; ++i)
            peers.append(turns.at(i).queued->peer + u'/' + QString::number(turns.at(i).ahead));
        return peers;
    };
    QCOMPARE(firstTurns(inPool), (QStringList{kept + "/0", office + "/0", stranger + "/0", office + "/1", office + "/2",
                                              flooder(1) + "/0"}));
    // An address holding the most it may in the pool waits behind those with fewer there.
    inPool.byPeer.insert(stranger, server::MaxWaitingPerPeer);
    QCOMPARE(firstTurns(inPool),
             (QStringList{kept + "/0", office + "/0", office + "/1", office + "/2",
                          stranger + "/" + QString::number(server::MaxWaitingPerPeer), flooder(1) + "/0"}));
    QVERIFY(!queue.countFrom(lapsed));

    // Once a connection of a flooder's address logs in, what counted against it is forgotten.
    standing.loggedIn(flooder(0), QStringLiteral("LOWU"));
    QVERIFY(standing.of(flooder(0)).good);
    QCOMPARE(standing.of(flooder(0)).against, 0);
}

void TestServerLimits::realLoginsGoThroughWhileManyAddressesFloodThePool_data()
{
    QTest::addColumn<PoolFlood::Kind>("kind");
    QTest::addColumn<int>("perAddress");
    QTest::newRow("idle connections") << PoolFlood::Kind::Idle << 1;
    QTest::newRow("greeting and waiting") << PoolFlood::Kind::Greeting << 1;
    QTest::newRow("guessing the password") << PoolFlood::Kind::Guessing << 1;
    // More than the pool and the queue hold together: the queue is full all the while.
    QTest::newRow("8 idle connections from each address") << PoolFlood::Kind::Idle << 8;
    QTest::newRow("8 from each address guessing the password") << PoolFlood::Kind::Guessing << 8;
    // Each address logged in with the token of one password login of a user of the lowest rights before it guesses.
    QTest::newRow("8 from each address guessing with another user's token") << PoolFlood::Kind::GuessingWithToken << 8;
}

void TestServerLimits::realLoginsGoThroughWhileManyAddressesFloodThePool()
{
    QFETCH(PoolFlood::Kind, kind);
    QFETCH(int, perAddress);
    const QString bob = QStringLiteral("BOB"), bobsPassword = QStringLiteral("bobs-pw");
    appendRecords(m_dir->path(), QStringLiteral("pwords"),
                  {{{QStringLiteral("plogin"), bob}, {QStringLiteral("plword"), db::hashPassword(bobsPassword)}}});
    ServerProcess server(m_dir->path());
    QVERIFY2(server.start(), qPrintable(server.why()));
    // The real user's address has logged in before the flood.
    QVERIFY(loggedInEngine(server.address())->clientCount() >= 1);
    PoolFlood::Token borrowed;
    if (kind == PoolFlood::Kind::GuessingWithToken) {
        QTcpSocket s;
        s.bind(QHostAddress(QStringLiteral("127.0.1.1")));
        s.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(s.waitForConnected(5000));
        RawLink link(s);
        QCOMPARE(link.logIn(bob, bobsPassword), 0);
        borrowed = {bob, link.token(), {}};
    }
    // 200 addresses each hold connections that do not log in, and open another as soon as one is closed. The flood
    // ends with the test however it ends, the server first, so that no flooder waits for an answer.
    PoolFlood flood(server.port(), 200, kind, perAddress, 2, borrowed);
    const auto stopFlood = qScopeGuard([&] {
        server.stop();
        flood.stop();
    });
    QVERIFY(waitFor([&] { return flood.everyAddressTurnedAway(); }, 120000));

    // The real user logs in again and again, never told the server is busy.
    for (int i = 0; i < 3; ++i) {
        try {
            QVERIFY(loggedInEngine(server.address())->clientCount() >= 1);
        } catch (const db::DbError &e) {
            QFAIL(qPrintable(QStringLiteral("login %1 failed: %2").arg(i + 1).arg(e.message())));
        }
    }
    // A workstation at an address the server has never seen gets its turn before the flood's addresses.
    if (kind == PoolFlood::Kind::Idle || kind == PoolFlood::Kind::GuessingWithToken) {
        QTcpSocket s;
        s.bind(QHostAddress(QStringLiteral("127.0.0.250")));
        s.connectToHost(QHostAddress::LocalHost, server.port());
        QVERIFY(s.waitForConnected(30000));
        QCOMPARE(RawLink(s).logIn(QStringLiteral("ADMIN"), QString::fromLatin1(kAdminPassword), 60000), 0);
    }
    // (A guesser's address has its first line, a minute's worth, about its refused logins.)
    if (kind == PoolFlood::Kind::Idle || kind == PoolFlood::Kind::Greeting)
        QVERIFY(server.stderrContains(QStringLiteral("its place given to another connection")));
}

QTEST_GUILESS_MAIN(TestServerLimits)
#include "tst_server_limits.moc"
