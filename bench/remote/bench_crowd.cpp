// The server against a crowd, on a loopback qvnserver:
//   1. ADMIN's login at an address where ADMIN logged in before (the greeting and the login with the password,
//      hashed at the cost the program uses, as a workstation makes them) while 200 addresses of the loopback network
//      flood the pool of connections that have not logged in, with 1 and with 8 connections from each address
//      (idle, greeted and then silent, guessing ADMIN's password, or guessing it after logging in there with the
//      token of one password login of a user of the lowest rights), each opened again as soon as the server has
//      closed it: each flood three times on one server, 9 logins during each, the longest of them and how many were
//      refused, against the same login on the quiet server; the target is at most 3 s, none refused
//   2. during each flood of 8 from each address that is idle or guesses with the borrowed token, the login of a
//      workstation at an address the server has never seen (from its connection to the answer of its login), which
//      is to come within 10 s
//   3. an office of 32 workstations at one address, logged in, whose server is killed and started again while 250
//      other addresses hold 500 idle connections from its start on: the time until every workstation is back (each
//      trying again a quarter of a second after it was turned away), which is to be within 20 s
//   4. the server's memory while 200 logged-in connections, each from a thread of its own, send 4 MiB - 1 KiB of a
//      request of 4 MiB all at once, against the 150 MB it is to stay under: the most it held from then on (VmHWM,
//      reset once they were logged in), what it holds once they are all in, and 6 s later
// The load average of the machine is printed beside each row, since other work weighs on these times. A full run
// that misses a target says which and exits with 1.
// The quick mode floods once from 20 addresses, 1 and 2 from each, logs in once each way, brings back an office of
// 4 and half-sends 20 requests.

#include "common/BenchCommon.h"
#include "support/CompanyTables.h"
#include "support/PoolFlood.h"
#include "support/RawFrames.h"
#include "support/ServerProcess.h"
#include "support/Wait.h"

#include "platform/db/DbError.h"
#include "platform/db/PasswordHash.h"
#include "platform/remote/RemoteEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <latch>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace qvn;
using namespace qvn::bench;

namespace {

const int kAddresses = sized(200, 20);
const int kMany = sized(8, 2); // connections from each address in the larger floods
const int kFloods = sized(3, 1);
const int kLogins = sized(9, 1);
const int kHalfSent = sized(200, 20);
const int kOffice = sized(32, 4);
const int kOfficeFlood = sized(250, 20); // addresses, two idle connections from each
constexpr qint64 kBoundMB = 150;
constexpr double kLoginTargetS = 3;
constexpr double kNewAddressTargetS = 10;
constexpr double kOfficeTargetS = 20;

// The user of the lowest rights whose token the borrowing flood logs in with, and where its password login was made.
const QString kLowu = QStringLiteral("LOWU");
const QString kLowuPassword = QStringLiteral("lowu-pw-1");
const QString kLowuAddress = QStringLiteral("127.0.1.1");
const QString kOfficeAddress = QStringLiteral("127.0.2.1");

const db::LoginRequest kAdmin{
    QString::fromLatin1(kBenchLogin), QString::fromLatin1(kBenchPassword), QStringLiteral("4711"), {}};

// The machine's load average over the last minute.
QString load()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().split(' ').value(0)) : QStringLiteral("?");
}

struct Logins {
    double median = 0;  // ms, of those let in
    double longest = 0; // ms, of those let in
    int refused = 0;
};

// Logs ADMIN in kLogins times from 127.0.0.1, each on a connection of its own, as a workstation does.
Logins timeLogins(const test::ServerProcess &server)
{
    std::vector<double> ms;
    Logins l;
    for (int i = 0; i < kLogins; ++i) {
        auto engine = remote::RemoteEngine::forServer(server.address());
        QElapsedTimer t;
        t.start();
        try {
            if (engine->logIn(kAdmin) != db::LoginRefusal::None)
                throw std::runtime_error("the bench's login was refused");
            ms.push_back(msSince(t));
        } catch (const db::DbError &e) {
            ++l.refused;
            std::printf("  a login was refused after %.1f s: %s\n", msSince(t) / 1000, qPrintable(e.message()));
        }
    }
    if (!ms.empty()) {
        l.median = median(ms);
        l.longest = *std::max_element(ms.cbegin(), ms.cend());
    }
    return l;
}

// The login of a workstation at 127.0.0.<address>: ms from its connection to the answer, -1 when it was refused.
double newAddressLogin(const test::ServerProcess &server, int address)
{
    QTcpSocket s;
    s.bind(QHostAddress(QStringLiteral("127.0.0.%1").arg(address)));
    QElapsedTimer t;
    t.start();
    s.connectToHost(QHostAddress::LocalHost, server.port());
    if (!s.waitForConnected(30000))
        return -1;
    return test::RawLink(s).logIn(kAdmin.login, kAdmin.password, 30000) == 0 ? msSince(t) : -1;
}

struct Flooded {
    std::vector<Logins> logins;     // each flood's
    std::vector<double> newAddress; // each flood's workstation at a new address, ms (-1: refused)
};

// A connection from address to the server, logged in with a password or a token (the one returned); empty when
// refused.
QByteArray logInFrom(const QString &address, quint16 port, const QString &login, const QString &password,
                     const QByteArray &token = {})
{
    QTcpSocket s;
    s.bind(QHostAddress(address));
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(10000))
        return {};
    test::RawLink link(s);
    const int refusal = token.isEmpty() ? link.logIn(login, password, 30000) : link.logInWithToken(login, token, 30000);
    return refusal == 0 ? link.token() : QByteArray();
}

// One server: ADMIN logs in, then the flood comes kFloods times, each time the logins while the pool turns over.
// newAddress: a workstation at an address never seen logs in during each flood too.
Flooded underFloods(const QString &folder, test::PoolFlood::Kind kind, int perAddress, bool newAddress)
{
    test::ServerProcess server(folder);
    if (!server.start())
        throw std::runtime_error(server.why().toStdString());
    if (remote::RemoteEngine::forServer(server.address())->logIn(kAdmin) != db::LoginRefusal::None)
        throw std::runtime_error("the bench's login was refused");
    test::PoolFlood::Token borrowed;
    if (kind == test::PoolFlood::Kind::GuessingWithToken) {
        borrowed = {kLowu, logInFrom(kLowuAddress, server.port(), kLowu, kLowuPassword)};
        if (borrowed.token.isEmpty())
            throw std::runtime_error("the login of the user whose token is borrowed was refused");
    }
    Flooded f;
    for (int round = 0; round < kFloods; ++round) {
        test::PoolFlood flood(server.port(), kAddresses, kind, perAddress, 2, borrowed);
        if (!test::waitFor([&] { return flood.everyAddressTurnedAway(); }, 120000))
            throw std::runtime_error("the flood did not fill the pool");
        f.logins.push_back(timeLogins(server));
        // Addresses beyond the flood's, a new one each time.
        if (newAddress)
            f.newAddress.push_back(newAddressLogin(server, 2 + kAddresses + 10 + round));
        flood.stop();
    }
    server.stop();
    return f;
}

QString seconds(double ms)
{
    return ms < 0 ? QStringLiteral("refused") : QString::number(ms / 1000, 'f', 2);
}

// The office after its server was killed and started again under a flood: the seconds until every workstation was
// back, -1 when some were not within a minute.
double officeAfterRestart(const QString &folder)
{
    // The workstations log in (one password, the others with its token) and stay on.
    QByteArray token;
    {
        test::ServerProcess before(folder);
        if (!before.start())
            throw std::runtime_error(before.why().toStdString());
        token = logInFrom(kOfficeAddress, before.port(), kAdmin.login, kAdmin.password);
        if (token.isEmpty())
            throw std::runtime_error("the office's login was refused");
        std::vector<std::unique_ptr<QTcpSocket>> on;
        for (int i = 1; i < kOffice; ++i) {
            on.push_back(std::make_unique<QTcpSocket>());
            on.back()->bind(QHostAddress(kOfficeAddress));
            on.back()->connectToHost(QHostAddress::LocalHost, before.port());
            if (!on.back()->waitForConnected(10000) ||
                test::RawLink(*on.back()).logInWithToken(kAdmin.login, token, 30000) != 0)
                throw std::runtime_error("a workstation of the office was refused");
        }
        before.process().kill();
        before.process().waitForFinished(10000);
    }
    test::ServerProcess server(folder);
    if (!server.start())
        throw std::runtime_error(server.why().toStdString());
    test::PoolFlood flood(server.port(), kOfficeFlood, test::PoolFlood::Kind::Idle, 2);
    std::atomic<int> back{0};
    QElapsedTimer t;
    t.start();
    constexpr qint64 kGiveUpMs = 60000;
    std::vector<std::thread> workstations;
    for (int i = 0; i < kOffice; ++i) {
        workstations.emplace_back([&, i] {
            while (t.elapsed() < kGiveUpMs) {
                auto s = std::make_unique<QTcpSocket>();
                s->bind(QHostAddress(kOfficeAddress));
                s->connectToHost(QHostAddress::LocalHost, server.port());
                if (s->waitForConnected(10000) && test::RawLink(*s).logInWithToken(kAdmin.login, token, 30000) == 0) {
                    back.fetch_add(1);
                    // Staying on, as a workstation does: the socket goes with the thread's end, once all are back.
                    while (back.load() < kOffice && t.elapsed() < kGiveUpMs)
                        QThread::msleep(50);
                    return;
                }
                QThread::msleep(250);
            }
        });
    }
    for (std::thread &w : workstations)
        w.join();
    const double s = t.elapsed() / 1000.0;
    server.stop();
    flood.stop();
    return back.load() == kOffice ? s : -1;
}

struct Memory {
    qint64 beforeKB = 0;
    qint64 mostKB = 0;
    qint64 heldKB = 0;
    qint64 laterKB = 0;
    int kept = 0; // connections still open once all had sent their part
};

// Starts the server's high-water mark of memory again from what it holds now.
void resetHighWater(test::ServerProcess &server)
{
    QFile f(QStringLiteral("/proc/%1/clear_refs").arg(server.process().processId()));
    if (!f.open(QIODevice::WriteOnly) || f.write("5") != 1)
        throw std::runtime_error("the server's high-water mark of memory cannot be reset");
}

Memory halfSentRequests(const QString &folder)
{
    test::ServerProcess server(folder);
    if (!server.start())
        throw std::runtime_error(server.why().toStdString());
    const QByteArray token = logInFrom(QStringLiteral("127.0.0.1"), server.port(), kAdmin.login, kAdmin.password);
    if (token.isEmpty())
        throw std::runtime_error("the bench's login was refused");
    const QByteArray request = test::rawFrame(9, proto::Op::OpenTable, [](proto::Writer &w) {
        w.str(QString(int(proto::MaxRequestFrameSize) - 64, QLatin1Char('x')));
        w.i32(10000);
    });
    const QByteArray part = request.left(request.size() - 1024);

    // Each connection logs in from a thread of its own; once all have, they send their parts at once.
    std::latch loggedIn(kHalfSent + 1);
    std::latch sent(kHalfSent + 1);
    std::latch measured(kHalfSent + 1);
    std::atomic<int> refused{0};
    std::atomic<int> kept{0};
    std::vector<std::thread> senders;
    for (int i = 0; i < kHalfSent; ++i) {
        senders.emplace_back([&] {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, server.port());
            test::RawLink link(s);
            const bool in = s.waitForConnected(10000) && link.logInWithToken(kAdmin.login, token, 30000) == 0;
            refused.fetch_add(in ? 0 : 1);
            loggedIn.arrive_and_wait();
            if (in) {
                link.write(part);
                while (s.state() == QAbstractSocket::ConnectedState && s.bytesToWrite() > 0 &&
                       s.waitForBytesWritten(30000)) {
                }
            }
            sent.arrive_and_wait();
            s.waitForReadyRead(0);
            kept.fetch_add(s.state() == QAbstractSocket::ConnectedState ? 1 : 0);
            measured.arrive_and_wait();
        });
    }
    const auto joinSenders = qScopeGuard([&] {
        for (std::thread &t : senders)
            t.join();
    });
    Memory m;
    loggedIn.arrive_and_wait();
    if (refused.load() > 0)
        throw std::runtime_error("a connection's login was refused");
    QThread::msleep(500);
    m.beforeKB = server.status("VmRSS");
    resetHighWater(server);
    sent.arrive_and_wait();
    QThread::msleep(2000);
    m.mostKB = server.status("VmHWM");
    m.heldKB = server.status("VmRSS");
    measured.arrive_and_wait();
    m.kept = kept.load();
    QThread::msleep(6000);
    m.laterKB = server.status("VmRSS");
    return m;
}

// The floods' rows; the targets missed are added to missed.
void floodRows(const QString &folder, QStringList &missed)
{
    std::printf("\nADMIN's login over loopback qvnserver at an address where ADMIN logged in before, while %d "
                "addresses flood the pool\n(each flood %d times on one server, %d logins during each; s)\n\n",
                kAddresses, kFloods, kLogins);
    std::printf("%-58s %-28s %8s %6s\n", "", "longest of each flood", "refused", "load");
    Logins quiet;
    {
        test::ServerProcess server(folder);
        if (!server.start())
            throw std::runtime_error(server.why().toStdString());
        quiet = timeLogins(server);
    }
    std::printf("%-58s %-28s %8d %6s\n", "the quiet server (the longest)", qPrintable(seconds(quiet.longest)),
                quiet.refused, qPrintable(load()));
    struct Flood {
        const char *what;
        test::PoolFlood::Kind kind;
        bool newAddress; // a workstation at a new address logs in during the floods of kMany
    };
    const Flood floods[] = {
        {"idle connections", test::PoolFlood::Kind::Idle, true},
        {"greeting and waiting", test::PoolFlood::Kind::Greeting, false},
        {"guessing the password", test::PoolFlood::Kind::Guessing, false},
        {"guessing it with another user's token", test::PoolFlood::Kind::GuessingWithToken, true},
    };
    double longest = 0;
    int refused = 0;
    QStringList row; // the README's figures: each kind, 1 / kMany from each address
    QStringList newAddressRow;
    double newAddressMost = 0;
    int newAddressRefused = 0;
    for (const Flood &flood : floods) {
        QStringList longestOf;
        for (const int perAddress : {1, kMany}) {
            const bool newAddress = flood.newAddress && perAddress == kMany;
            const Flooded f = underFloods(folder, flood.kind, perAddress, newAddress);
            QStringList each;
            double most = 0;
            int refusedHere = 0;
            for (const Logins &l : f.logins) {
                each.append(seconds(l.longest));
                most = qMax(most, l.longest);
                refusedHere += l.refused;
            }
            longest = qMax(longest, most);
            refused += refusedHere;
            longestOf.append(seconds(most));
            std::printf("%-58s %-28s %8d %6s\n",
                        qPrintable(QStringLiteral("%1, %2 from each address").arg(flood.what).arg(perAddress)),
                        qPrintable(each.join(QStringLiteral("  "))), refusedHere, qPrintable(load()));
            if (newAddress) {
                QStringList times;
                for (double ms : f.newAddress) {
                    times.append(seconds(ms));
                    newAddressMost = qMax(newAddressMost, ms);
                    newAddressRefused += ms < 0 ? 1 : 0;
                }
                std::printf("%-58s %-28s %8s %6s\n", "  a workstation at an address never seen",
                            qPrintable(times.join(QStringLiteral("  "))), "", qPrintable(load()));
                newAddressRow.append(
                    QStringLiteral("%1 %2").arg(QString::fromLatin1(flood.what), times.join(QStringLiteral(", "))));
            }
        }
        row.append(QStringLiteral("%1 %2").arg(QString::fromLatin1(flood.what), longestOf.join(QStringLiteral(" / "))));
    }
    std::printf("\nFor the README, the longest of ADMIN's logins over the floods, 1 / %d connections from each "
                "address (s): %s; quiet server %s s.\nA workstation at an address never seen, during the floods "
                "of %d (s): %s.\n",
                kMany, qPrintable(row.join(QStringLiteral("; "))), qPrintable(seconds(quiet.longest)), kMany,
                qPrintable(newAddressRow.join(QStringLiteral("; "))));
    std::printf("ADMIN's longest login under a flood took %.2f s (target: at most %.0f s), %d refused (target: "
                "none); the workstation at a new address took at most %.2f s (target: within %.0f s), %d refused "
                "(target: none).\n",
                longest / 1000, kLoginTargetS, refused, newAddressMost / 1000, kNewAddressTargetS, newAddressRefused);
    if (longest > kLoginTargetS * 1000 || refused > 0)
        missed.append(QStringLiteral("ADMIN's login under a flood"));
    if (newAddressMost > kNewAddressTargetS * 1000 || newAddressRefused > 0)
        missed.append(QStringLiteral("the login at a new address"));
}

void officeRow(const QString &folder, QStringList &missed)
{
    const double office = officeAfterRestart(folder);
    std::printf("\nAn office of %d workstations at one address, its server killed and started again while %d "
                "addresses hold %d idle connections: all back after %s s (target: within %.0f s; load %s)\n",
                kOffice, kOfficeFlood, 2 * kOfficeFlood,
                office < 0 ? "not all within 60" : qPrintable(seconds(office * 1000)), kOfficeTargetS,
                qPrintable(load()));
    if (office < 0 || office > kOfficeTargetS)
        missed.append(QStringLiteral("the office's return"));
}

void memoryRows(const QString &folder, QStringList &missed)
{
    const Memory m = halfSentRequests(folder);
    std::printf("\nqvnserver's memory with %d connections each sending 4 MiB - 1 KiB of a 4 MiB request at once, "
                "from a thread each (MB)\n\n",
                kHalfSent);
    std::printf("%-60s %10.1f\n", "held when logged in, before the requests (VmRSS)", double(m.beforeKB) / 1024);
    std::printf("%-60s %10.1f\n", "the most it held from then on (VmHWM)", double(m.mostKB) / 1024);
    std::printf("%-60s %10.1f\n", "held once all had sent (VmRSS)", double(m.heldKB) / 1024);
    std::printf("%-60s %10.1f\n", "held 6 s later (VmRSS)", double(m.laterKB) / 1024);
    std::printf("%-60s %10d\n", "connections still open (the others cut)", m.kept);
    std::printf("\nThe most it held is %s the bound of %lld MB (load %s).\n",
                double(m.mostKB) / 1024 < double(kBoundMB) ? "under" : "over", kBoundMB, qPrintable(load()));
    if (double(m.mostKB) / 1024 >= double(kBoundMB))
        missed.append(QStringLiteral("the memory bound"));
}

const BenchUsage kUsage{
    .measures = "ADMIN's login on a loopback qvnserver while 200 addresses flood the pool of connections that have "
                "not logged in (idle, greeting, guessing the password, guessing it with another user's token; 1 and "
                "8 connections from each; target: at most 3 s, none refused); a workstation at an address never "
                "seen during the floods (target: within 10 s); an office of 32 workstations coming back after its "
                "server was killed, under 500 idle connections (target: within 20 s); and the server's memory while "
                "200 connections send most of a 4 MiB request at once (target: under 150 MB).",
    .missedTargetFails = true,
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const BenchCommandLine line = readBenchCommandLine(kUsage, app.arguments());
    if (line.exitCode)
        return *line.exitCode;
    // Each row as it comes: a full run takes minutes.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    return runReportingErrors([&] {
        QTemporaryDir folder;
        makeCompanyToLogInTo(folder.path());
        test::appendRecords(folder.path(), QStringLiteral("pwords"),
                            {{{QStringLiteral("plogin"), kLowu},
                              {QStringLiteral("plword"), db::hashPassword(kLowuPassword)},
                              {QStringLiteral("plevel"), QStringLiteral("1")}}});
        // Every half-sent request and every workstation of the office on a connection of one login at one address.
        QFile conf(folder.filePath(QStringLiteral("qvnserver.conf")));
        if (!conf.open(QIODevice::WriteOnly))
            throw std::runtime_error("the server's settings cannot be written");
        conf.write(QStringLiteral("max-connections-per-peer = %1\nmax-connections-per-login = %1\n"
                                  "max-connections-per-user = %1\n")
                       .arg(kHalfSent + 1)
                       .toLatin1());
        conf.close();
        QStringList missed;

        floodRows(folder.path(), missed);
        officeRow(folder.path(), missed);
        memoryRows(folder.path(), missed);

        // A quick run only shows that the bench works: its few connections measure nothing.
        if (!quickMode() && !missed.isEmpty())
            throw std::runtime_error(
                QStringLiteral("targets missed: %1").arg(missed.join(QStringLiteral(", "))).toStdString());
    });
}
