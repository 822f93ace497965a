// What a login earns at the server, and for whom: the standing of its address (its turn in the queue and the places
// of the pool kept for it) and the login id's own exemption from the back-off that guessers elsewhere earned it, each
// for the login id and the address that earned it, with its password, for an hour on the server's clock, and lost by
// the failures that follow. A token lends nothing to another address, and earns again where its login came from after
// the server started again, and an office whose workstations all come back at once after a restart gets in while a
// flood holds the queue full.

#include "support/CompanyTables.h"
#include "support/DataFolder.h"
#include "support/PoolFlood.h"
#include "support/RawFrames.h"
#include "support/ServerProcess.h"
#include "support/ServerThread.h"
#include "support/TestFiles.h"
#include "support/Wait.h"

#include "platform/db/Backend.h"
#include "platform/db/PasswordHash.h"
#include "platform/server/LoginThrottle.h"
#include "platform/server/ServerClock.h"
#include "platform/server/AddressStanding.h"
#include "platform/server/Admission.h"
#include "platform/server/ServerConnection.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTest>

#include <array>
#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

using namespace qvn;
using namespace qvn::test;
using server::AddressStanding;

namespace {

// How long a login's standing lasts, and what counts against an address.
constexpr qint64 kHour = 60 * 60 * 1000;

const QString kAdmin = QStringLiteral("ADMIN");
const QString kLowu = QStringLiteral("LOWU");
const QString kLowuPassword = QStringLiteral("lowu-pw");

QString adminPassword()
{
    return QString::fromLatin1(kAdminPassword);
}

// A user of the lowest rights beside ADMIN.
void addLowRightsUser(const QString &folder)
{
    appendRecords(folder, QStringLiteral("pwords"),
                  {{{QStringLiteral("plogin"), kLowu},
                    {QStringLiteral("plword"), db::hashPassword(kLowuPassword)},
                    {QStringLiteral("plevel"), QStringLiteral("1")}}});
}

std::unique_ptr<QTcpSocket> connectFrom(const QString &address, quint16 port)
{
    auto s = std::make_unique<QTcpSocket>();
    s->bind(QHostAddress(address));
    s->connectToHost(QHostAddress::LocalHost, port);
    return s->waitForConnected(5000) ? std::move(s) : nullptr;
}

// A login on a connection of its own from address: the refusal (db::LoginRefusal), -1 for an error (busy), -2 when
// no connection was made. token: the token the login was granted, when asked for.
int logInFrom(const QString &address, quint16 port, const QString &login, const QString &password,
              QByteArray *token = nullptr)
{
    const std::unique_ptr<QTcpSocket> s = connectFrom(address, port);
    if (!s)
        return -2;
    RawLink link(*s);
    const int refusal = link.logIn(login, password, 30000);
    if (token)
        *token = link.token();
    return refusal;
}

int logInWithTokenFrom(const QString &address, quint16 port, const QString &login, const QByteArray &token)
{
    const std::unique_ptr<QTcpSocket> s = connectFrom(address, port);
    return s ? RawLink(*s).logInWithToken(login, token, 30000) : -2;
}

} // namespace

class TestServerTurns : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_dir = std::make_unique<DataFolder>();
        addLowRightsUser(m_dir->path());
    }
    void cleanup() { m_dir.reset(); }

    void aLoginEarnsForItsLoginIdAtItsAddressForAnHour();
    void aNewAddressIsCheckedBeforeTheGuessingAddresses();
    void aLoginIdSparedTheGuessersBackOffOnlyWhereItLoggedIn();
    void aTokenKeepsWhereItsLoginCameFromAcrossARestart_data();
    void aTokenKeepsWhereItsLoginCameFromAcrossARestart();
    void failingAddressesWaitWhereOthersFindAPlace_data();
    void failingAddressesWaitWhereOthersFindAPlace();
    void anOfficeComesBackWhileAFloodHoldsTheQueueFull();

private:
    std::unique_ptr<DataFolder> m_dir;
};

void TestServerTurns::aLoginEarnsForItsLoginIdAtItsAddressForAnHour()
{
    auto clock = std::make_shared<server::ServerClock>(server::ServerClock::Runs::OnlyWhenMoved);
    AddressStanding standing(clock);
    const QString office = QStringLiteral("10.0.9.1"), elsewhere = QStringLiteral("10.0.9.2");
    standing.loggedIn(office, kLowu);
    QVERIFY(standing.of(office).good);
    QVERIFY(standing.loggedInAt(office, QStringLiteral(" lowu")));
    // Nothing for another login id there, nor for the login id elsewhere.
    QVERIFY(!standing.loggedInAt(office, kAdmin));
    QVERIFY(!standing.loggedInAt(elsewhere, kLowu));
    QVERIFY(!standing.of(elsewhere).good);

    // Held just inside its time, gone just past it.
    clock->advance(kHour - 1);
    QVERIFY(standing.of(office).good && standing.loggedInAt(office, kLowu));
    clock->advance(2);
    QVERIFY(!standing.of(office).good && !standing.loggedInAt(office, kLowu));

    // What counts against an address is forgotten as long after the last.
    standing.countAgainst(elsewhere);
    clock->advance(kHour);
    QCOMPARE(standing.of(elsewhere).against, 1);
    clock->advance(1);
    QCOMPARE(standing.of(elsewhere).against, 0);

    // The hash slots go by what the login id earned at the address: ADMIN where only LOWU logged in is a guesser
    // of ADMIN's like any other, checked after ADMIN where ADMIN logged in.
    server::LoginThrottle throttle(clock);
    for (int i = 0; i < server::LoginThrottle::FreeFailures; ++i)
        throttle.failed(kAdmin, QStringLiteral("10.0.1.%1").arg(i));
    standing.loggedIn(office, kAdmin);
    standing.loggedIn(elsewhere, kLowu);
    QVERIFY(throttle.takeHashSlot(QStringLiteral("10.0.1.9"), kAdmin, false, QDeadlineTimer(0)));
    QVERIFY(throttle.takeHashSlot(QStringLiteral("10.0.2.9"), kLowu, false, QDeadlineTimer(0)));
    std::atomic<int> order{0};
    std::atomic<int> ofElsewhere{-1}, ofOffice{-1};
    std::vector<std::thread> checks;
    const auto joinChecks = qScopeGuard([&] {
        throttle.releaseHashSlot(QStringLiteral("10.0.2.9"));
        throttle.releaseHashSlot(QStringLiteral("10.0.1.9"));
        for (std::thread &t : checks)
            t.join();
    });
    checks.emplace_back([&] {
        if (throttle.takeHashSlot(elsewhere, kAdmin, standing.loggedInAt(elsewhere, kAdmin), QDeadlineTimer(30000))) {
            ofElsewhere = order.fetch_add(1);
            throttle.releaseHashSlot(elsewhere);
        }
    });
    QVERIFY(waitFor([&] { return throttle.checksWaiting() == 1; }, 30000));
    checks.emplace_back([&] {
        if (throttle.takeHashSlot(office, kAdmin, standing.loggedInAt(office, kAdmin), QDeadlineTimer(30000))) {
            ofOffice = order.fetch_add(1);
            throttle.releaseHashSlot(office);
        }
    });
    QVERIFY(waitFor([&] { return throttle.checksWaiting() == 2; }, 30000));
    // The slot of the unguessed login id comes free first: ADMIN's check at the office takes it, though it asked
    // second; the guess elsewhere waits for the slot guesses may hold.
    throttle.releaseHashSlot(QStringLiteral("10.0.2.9"));
    QVERIFY(waitFor([&] { return ofOffice.load() >= 0; }, 30000));
    QCOMPARE(ofElsewhere.load(), -1);
    throttle.releaseHashSlot(QStringLiteral("10.0.1.9"));
    for (std::thread &t : std::exchange(checks, {}))
        t.join();
    QCOMPARE(ofOffice.load(), 0);
    QCOMPARE(ofElsewhere.load(), 1);
}

void TestServerTurns::aNewAddressIsCheckedBeforeTheGuessingAddresses()
{
    using server::LoginThrottle;
    LoginThrottle throttle(std::make_shared<server::ServerClock>(server::ServerClock::Runs::OnlyWhenMoved));
    const QString guesser = QStringLiteral("10.0.5.1"), newcomer = QStringLiteral("10.0.5.2");
    // ADMIN is guessed at from an address that has failed; another guess holds the one slot guesses may hold.
    for (int i = 0; i < LoginThrottle::FreeFailures; ++i)
        throttle.failed(kAdmin, guesser);
    QVERIFY(throttle.takeHashSlot(QStringLiteral("10.0.5.7"), kAdmin, false, QDeadlineTimer(0)));
    // The guessing address asks first, an address that never failed then: both for ADMIN, guessed at.
    std::atomic<int> order{0};
    std::atomic<int> ofGuesser{-1}, ofNewcomer{-1};
    const auto check = [&](const QString &peer, std::atomic<int> &place) {
        return std::thread([&, peer] {
            if (throttle.takeHashSlot(peer, kAdmin, false, QDeadlineTimer(30000))) {
                place = order.fetch_add(1);
                throttle.releaseHashSlot(peer);
            }
        });
    };
    std::vector<std::thread> checks;
    // The checks end with the test however it ends: a thread left running would abort the whole program.
    const auto joinChecks = qScopeGuard([&] {
        throttle.releaseHashSlot(QStringLiteral("10.0.5.7"));
        for (std::thread &t : checks)
            t.join();
    });
    checks.push_back(check(guesser, ofGuesser));
    QVERIFY(waitFor([&] { return throttle.checksWaiting() == 1; }, 30000));
    checks.push_back(check(newcomer, ofNewcomer));
    QVERIFY(waitFor([&] { return throttle.checksWaiting() == 2; }, 30000));
    throttle.releaseHashSlot(QStringLiteral("10.0.5.7"));
    for (std::thread &t : std::exchange(checks, {}))
        t.join();
    QCOMPARE(ofNewcomer.load(), 0);
    QCOMPARE(ofGuesser.load(), 1);
}

void TestServerTurns::aLoginIdSparedTheGuessersBackOffOnlyWhereItLoggedIn()
{
    ServerThread server(loopbackSettings(m_dir->path()));
    QString error;
    QVERIFY2(server.startServer(&error), qPrintable(error));
    const quint16 port = server.port();
    const QString office = QStringLiteral("127.0.0.70"), lowuAddress = QStringLiteral("127.0.0.71");
    const QString borrower = QStringLiteral("127.0.0.72");
    // ADMIN logs in at the office; LOWU at an address of its own; ADMIN's token from the office at a third.
    QByteArray token;
    QCOMPARE(logInFrom(office, port, kAdmin, adminPassword(), &token), 0);
    QCOMPARE(logInFrom(lowuAddress, port, kLowu, kLowuPassword), 0);
    QCOMPARE(logInWithTokenFrom(borrower, port, kAdmin, token), 0);

    // Guessers at addresses of their own drive ADMIN's back-off to its longest.
    server::LoginThrottle expected;
    for (int i = 0; expected.waitMs(kAdmin, {}) < server::LoginThrottle::LoginMaxWaitMs; ++i) {
        const QString guesser = QStringLiteral("127.0.0.%1").arg(80 + i);
        QCOMPARE(logInFrom(guesser, port, kAdmin, QStringLiteral("guess-%1").arg(i)),
                 int(db::LoginRefusal::PasswordNotValid));
        expected.failed(kAdmin, guesser);
    }

    // ADMIN logs in at all three at once: the office is spared the back-off, the others wait it out.
    struct Attempt {
        QString from;
        int refusal = -3;
        qint64 answeredAfter = -1;
    };
    std::array<Attempt, 3> attempts = {Attempt{office}, Attempt{lowuAddress}, Attempt{borrower}};
    QElapsedTimer clock;
    clock.start();
    std::vector<std::thread> threads;
    for (Attempt &a : attempts) {
        threads.emplace_back([&, attempt = &a] {
            attempt->refusal = logInFrom(attempt->from, port, kAdmin, adminPassword());
            attempt->answeredAfter = clock.elapsed();
        });
    }
    for (std::thread &t : threads)
        t.join();
    const auto &[atOffice, whereLowuLoggedIn, withBorrowedToken] = attempts;
    for (const Attempt &a : attempts)
        QCOMPARE(a.refusal, 0);
    constexpr qint64 backOff = server::LoginThrottle::LoginMaxWaitMs * 9 / 10; // a deadline may be coarse
    QVERIFY2(atOffice.answeredAfter < backOff, qPrintable(QString::number(atOffice.answeredAfter)));
    for (const Attempt *a : {&whereLowuLoggedIn, &withBorrowedToken})
        QVERIFY2(a->answeredAfter >= backOff,
                 qPrintable(QStringLiteral("%1: %2 ms").arg(a->from).arg(a->answeredAfter)));
}

void TestServerTurns::aTokenKeepsWhereItsLoginCameFromAcrossARestart_data()
{
    QTest::addColumn<bool>("olderFile"); // the file as a server that noted no address wrote it
    QTest::newRow("as the server keeps it") << false;
    QTest::newRow("kept by an older server: no address") << true;
}

// The tokens' file is all that a server started again knows of the logins before: a token whose address was not
// written, or not read back, would earn nothing where its login came from, and the address's standing, which brings
// an office back first after a restart, would be lost with the server.
void TestServerTurns::aTokenKeepsWhereItsLoginCameFromAcrossARestart()
{
    QFETCH(bool, olderFile);
    const QString file = m_dir->filePath(QStringLiteral(".qvnsys/logins"));
    const db::SessionUser lowu{kLowu, 2};
    const QString office = QStringLiteral("10.0.9.1");
    QByteArray token;
    {
        server::SessionTokens before;
        before.keepIn(file);
        token = before.grant(lowu, office);
        QVERIFY(!token.isEmpty());
        before.release(token);
    }
    if (olderFile) {
        QByteArray lines;
        for (const QByteArray &line : readAll(file).split('\n'))
            if (!line.isEmpty())
                lines += line.split('\t').mid(0, 3).join('\t') + '\n';
        QCOMPARE(lines.count('\t'), 2);
        writeAll(file, lines);
    }

    server::SessionTokens after;
    after.keepIn(file);
    QString origin = QStringLiteral("not given");
    const std::optional<db::SessionUser> user = after.take(token, nullptr, &origin);
    QVERIFY(user);
    QCOMPARE(user->login, lowu.login);
    QCOMPARE(user->row, lowu.row);
    QCOMPARE(origin, olderFile ? QString() : office);
}

void TestServerTurns::failingAddressesWaitWhereOthersFindAPlace_data()
{
    QTest::addColumn<QString>("history");
    QTest::addColumn<int>("poolHolds");
    QTest::addColumn<bool>("servedAtOnce");
    const int pool = server::MaxWaiting, poolAndKept = server::MaxWaiting + server::KeptWaitingPlaces;
    // A pool as full as the others may fill it: an address with nothing against it has a place kept beside it.
    QTest::newRow("never seen") << "" << pool << true;
    QTest::newRow("a connection ended without a login") << "closed" << pool << false;
    QTest::newRow("failing after its login") << "login, closed, closed, closed" << pool << false;
    // Full beside the kept places too: only an address in good standing has a place kept for it.
    QTest::newRow("logged in, just inside the hour") << "login, inside" << poolAndKept << true;
    QTest::newRow("logged in, just past the hour") << "login, past" << poolAndKept << false;
    QTest::newRow("logged in with another address's token") << "login elsewhere, token" << poolAndKept << false;
    // The server knows where a token's login came from after it started again, and that alone.
    QTest::newRow("its own token after a restart") << "login, restart, token" << poolAndKept << true;
    QTest::newRow("another address's token after a restart")
        << "login elsewhere, restart, token" << poolAndKept << false;
}

void TestServerTurns::failingAddressesWaitWhereOthersFindAPlace()
{
    QFETCH(QString, history);
    QFETCH(int, poolHolds);
    QFETCH(bool, servedAtOnce);
    // Nothing ages but by the test's word: a connection of the pool is never old enough to give its place unless
    // the test moves the clock on.
    auto clock = std::make_shared<server::ServerClock>(server::ServerClock::Runs::OnlyWhenMoved);
    server::ServerSettings settings = loopbackSettings(m_dir->path());
    settings.clock = clock;
    // The pool's connections stay until the test is done with them.
    settings.loginTimeoutMs = 120000;
    auto server = std::make_unique<ServerThread>(settings);
    QString error;
    QVERIFY2(server->startServer(&error), qPrintable(error));
    quint16 port = server->port();
    const QString address = QStringLiteral("127.0.0.70");

    QByteArray token; // of the last login with a password
    for (const QString &step : history.split(QStringLiteral(", "), Qt::SkipEmptyParts)) {
        if (step == QLatin1String("login")) {
            QCOMPARE(logInFrom(address, port, kAdmin, adminPassword(), &token), 0);
        } else if (step == QLatin1String("login elsewhere")) {
            QCOMPARE(logInFrom(QStringLiteral("127.0.0.71"), port, kAdmin, adminPassword(), &token), 0);
        } else if (step == QLatin1String("restart")) {
            // A new server on the folder, as after a stop or a crash: what it knows of the logins before is what
            // its folder kept.
            server.reset();
            server = std::make_unique<ServerThread>(settings);
            QVERIFY2(server->startServer(&error), qPrintable(error));
            port = server->port();
        } else if (step == QLatin1String("closed")) {
            std::unique_ptr<QTcpSocket> s = connectFrom(address, port);
            QVERIFY(s);
            s->abort();
        } else if (step == QLatin1String("inside")) {
            clock->advance(kHour - 10000);
        } else if (step == QLatin1String("past")) {
            clock->advance(kHour + 1);
        } else if (step == QLatin1String("token")) {
            QCOMPARE(logInWithTokenFrom(address, port, kAdmin, token), 0);
        }
    }
    // The server has seen the connections that closed go.
    QTest::qWait(500);

    // Fresh addresses fill the pool, four from each, each connection greeted and then silent.
    std::vector<std::unique_ptr<QTcpSocket>> pool;
    std::vector<std::unique_ptr<RawLink>> links;
    for (int i = 0; i < poolHolds; ++i) {
        pool.push_back(connectFrom(QStringLiteral("127.0.1.%1").arg(1 + i / server::MaxWaitingPerPeer), port));
        QVERIFY(pool.back());
        links.push_back(std::make_unique<RawLink>(*pool.back()));
        QVERIFY(links.back()->greet());
    }

    // The address's newcomer is served at once, or waits until the pool's connections have waited a login's time.
    std::unique_ptr<QTcpSocket> newcomer = connectFrom(address, port);
    QVERIFY(newcomer);
    RawLink link(*newcomer);
    if (servedAtOnce) {
        QVERIFY(link.greet(QStringLiteral("NWSTK"), 10000));
    } else {
        QVERIFY(!link.greet(QStringLiteral("NWSTK"), 2000));
        clock->advance(server::LoginTimes::MinAllowanceMs + 1000);
        const std::optional<RawReply> answer = link.read(10000);
        QVERIFY(answer && answer->status == proto::Status::Ok);
    }
}

void TestServerTurns::anOfficeComesBackWhileAFloodHoldsTheQueueFull()
{
    // An office behind one address: its workstations have logged in, as one login.
    constexpr int kWorkstations = 16;
    const QString office = QStringLiteral("127.0.2.9"); // beyond the flood's addresses
    QByteArray token;
    {
        ServerProcess before(m_dir->path());
        QVERIFY2(before.start(), qPrintable(before.why()));
        QCOMPARE(logInFrom(office, before.port(), kAdmin, adminPassword(), &token), 0);
        QVERIFY(before.stop());
    }

    // The server starts again; from its start, 200 addresses hold more connections than its pool and queue take.
    ServerProcess server(m_dir->path());
    QVERIFY2(server.start(), qPrintable(server.why()));
    PoolFlood flood(server.port(), 200, PoolFlood::Kind::Idle, 2);
    const auto stopFlood = qScopeGuard([&] {
        server.stop();
        flood.stop();
    });

    // Every workstation comes back with the login's token, and a new one logs in with the password, each trying
    // again a quarter of a second after it was turned away.
    std::atomic<int> back{0};
    std::vector<std::thread> workstations;
    QElapsedTimer clock;
    clock.start();
    constexpr qint64 kGiveUpMs = 60000;
    for (int i = 0; i <= kWorkstations; ++i) {
        workstations.emplace_back([&, i] {
            while (clock.elapsed() < kGiveUpMs) {
                const int refusal = i < kWorkstations ? logInWithTokenFrom(office, server.port(), kAdmin, token)
                                                      : logInFrom(office, server.port(), kLowu, kLowuPassword);
                if (refusal == 0) {
                    back.fetch_add(1);
                    return;
                }
                QThread::msleep(250);
            }
        });
    }
    for (std::thread &t : workstations)
        t.join();
    QCOMPARE(back.load(), kWorkstations + 1);
    qInfo("the office was back after %.1f s", double(clock.elapsed()) / 1000);
}

QTEST_GUILESS_MAIN(TestServerTurns)
#include "tst_server_turns.moc"
