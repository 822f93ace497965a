// The server against a crowd, on a loopback qvnserver:
//   1. ADMIN's login at an address that logged in before (the greeting and the login with the password, hashed at
//      the cost the program uses, as a workstation makes them) while 200 addresses of the loopback network flood
//      the pool of connections that have not logged in, with 1 and with 8 connections from each address (idle,
//      greeted and then silent, or guessing the password), each opened again as soon as the server has closed it:
//      each flood three times on one server, 9 logins during each, the longest of them and how many were refused,
//      against the same login on the quiet server; the target is at most 3 s, none refused
//   2. during each idle flood of 8 from each address, the login of a workstation at an address the server has never
//      seen (the time from its connection to the answer of its login), which is to come within 10 s
//   3. the server's memory while 200 logged-in connections each hold 4 MiB - 1 KiB of a request of 4 MiB, against
//      the 150 MB it is to stay under: the most it held (VmHWM), what it holds once they are all in, and 6 s later
// The load average of the machine is printed beside each row, since other work weighs on these times.
// The quick mode floods once from 20 addresses, 1 and 2 from each, logs in once each way and half-sends 20 requests.
//
// Usage: qvn_bench_crowd

#include "common/BenchCommon.h"
#include "support/PoolFlood.h"
#include "support/RawFrames.h"
#include "support/ServerProcess.h"
#include "support/Wait.h"

#include "platform/db/DbError.h"
#include "platform/remote/RemoteEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

using namespace qvn;
using namespace qvn::bench;

namespace {

const int kAddresses = sized(200, 20);
const int kMany = sized(8, 2); // connections from each address in the larger floods
const int kFloods = sized(3, 1);
const int kLogins = sized(9, 1);
const int kHalfSent = sized(200, 20);
constexpr qint64 kBoundMB = 150;
constexpr double kLoginTargetS = 3;
constexpr double kNewAddressTargetS = 10;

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
    std::vector<double> newAddress; // each flood's workstation at a new address, ms (-1: refused); idle floods of kMany
};

// One server: ADMIN logs in, then the flood comes kFloods times, each time the logins while the pool turns over.
Flooded underFloods(const QString &folder, test::PoolFlood::Kind kind, int perAddress)
{
    test::ServerProcess server(folder);
    if (!server.start())
        throw std::runtime_error(server.why().toStdString());
    if (remote::RemoteEngine::forServer(server.address())->logIn(kAdmin) != db::LoginRefusal::None)
        throw std::runtime_error("the bench's login was refused");
    Flooded f;
    for (int round = 0; round < kFloods; ++round) {
        test::PoolFlood flood(server.port(), kAddresses, kind, perAddress);
        if (!test::waitFor([&] { return flood.everyAddressTurnedAway(); }, 120000))
            throw std::runtime_error("the flood did not fill the pool");
        f.logins.push_back(timeLogins(server));
        // Addresses beyond the flood's, a new one each time.
        if (kind == test::PoolFlood::Kind::Idle && perAddress == kMany)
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

struct Memory {
    qint64 beforeKB = 0;
    qint64 mostKB = 0;
    qint64 heldKB = 0;
    qint64 laterKB = 0;
    int kept = 0; // connections still open once all had sent their part
};

Memory halfSentRequests(const QString &folder)
{
    test::ServerProcess server(folder);
    if (!server.start())
        throw std::runtime_error(server.why().toStdString());
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    std::vector<std::unique_ptr<test::RawLink>> links;
    QByteArray token;
    for (int i = 0; i < kHalfSent; ++i) {
        sockets.push_back(std::make_unique<QTcpSocket>());
        sockets.back()->connectToHost(QHostAddress::LocalHost, server.port());
        if (!sockets.back()->waitForConnected(5000))
            throw std::runtime_error("a connection was not taken");
        links.push_back(std::make_unique<test::RawLink>(*sockets.back()));
        const int refusal = token.isEmpty() ? links.back()->logIn(kAdmin.login, kAdmin.password)
                                            : links.back()->logInWithToken(kAdmin.login, token);
        if (refusal != 0)
            throw std::runtime_error("a connection's login was refused");
        token = links.back()->token();
    }
    Memory m;
    m.beforeKB = server.status("VmRSS");
    const QByteArray request = test::rawFrame(9, proto::Op::OpenTable, [](proto::Writer &w) {
        w.str(QString(int(proto::MaxRequestFrameSize) - 64, QLatin1Char('x')));
        w.i32(10000);
    });
    const QByteArray part = request.left(request.size() - 1024);

    // Every connection sends a record of its part in turn, as fast as the server takes them.
    std::vector<qsizetype> sent(sockets.size(), 0);
    QElapsedTimer t;
    t.start();
    for (bool more = true; more && t.elapsed() < 120000;) {
        more = false;
        for (std::size_t i = 0; i < sockets.size(); ++i) {
            QTcpSocket &s = *sockets[i];
            if (s.state() != QAbstractSocket::ConnectedState || sent[i] == part.size())
                continue;
            s.flush();
            if (s.bytesToWrite() == 0) {
                const qsizetype n = qMin(part.size() - sent[i], proto::MaxRecordPlainSize);
                links[i]->write(part.mid(sent[i], n));
                sent[i] += n;
            }
            more = true;
        }
        QThread::msleep(1);
    }
    for (auto &s : sockets)
        while (s->state() == QAbstractSocket::ConnectedState && s->bytesToWrite() > 0 && s->waitForBytesWritten(1000)) {
        }
    QThread::msleep(2000);
    m.mostKB = server.status("VmHWM");
    m.heldKB = server.status("VmRSS");
    for (auto &s : sockets) {
        s->waitForReadyRead(0);
        m.kept += s->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    }
    QThread::msleep(6000);
    m.laterKB = server.status("VmRSS");
    return m;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Each row as it comes: a full run takes minutes.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    return runReportingErrors([&] {
        QTemporaryDir folder;
        makeCompanyToLogInTo(folder.path());
        // Every half-sent request on a connection of one login at one address.
        QFile conf(folder.filePath(QStringLiteral("qvnserver.conf")));
        if (!conf.open(QIODevice::WriteOnly))
            throw std::runtime_error("the server's settings cannot be written");
        conf.write(QStringLiteral("max-connections-per-peer = %1\nmax-connections-per-login = %1\n"
                                  "max-connections-per-user = %1\n")
                       .arg(kHalfSent + 1)
                       .toLatin1());
        conf.close();

        std::printf("\nADMIN's login over loopback qvnserver at an address that logged in before, while %d addresses "
                    "flood the pool\n(each flood %d times on one server, %d logins during each; s)\n\n",
                    kAddresses, kFloods, kLogins);
        std::printf("%-52s %-28s %8s %6s\n", "", "longest of each flood", "refused", "load");
        Logins quiet;
        {
            test::ServerProcess server(folder.path());
            if (!server.start())
                throw std::runtime_error(server.why().toStdString());
            quiet = timeLogins(server);
        }
        std::printf("%-52s %-28s %8d %6s\n", "the quiet server (the longest)", qPrintable(seconds(quiet.longest)),
                    quiet.refused, qPrintable(load()));
        const std::pair<const char *, test::PoolFlood::Kind> kinds[] = {
            {"idle connections", test::PoolFlood::Kind::Idle},
            {"greeting and waiting", test::PoolFlood::Kind::Greeting},
            {"guessing the password", test::PoolFlood::Kind::Guessing},
        };
        double longest = 0;
        int refused = 0;
        QStringList row; // the README's figures: each kind, 1 / kMany from each address
        std::vector<double> newAddress;
        for (const auto &[what, kind] : kinds) {
            QStringList longestOf;
            for (const int perAddress : {1, kMany}) {
                const Flooded f = underFloods(folder.path(), kind, perAddress);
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
                newAddress.insert(newAddress.end(), f.newAddress.cbegin(), f.newAddress.cend());
                std::printf("%-52s %-28s %8d %6s\n",
                            qPrintable(QStringLiteral("%1, %2 from each address").arg(what).arg(perAddress)),
                            qPrintable(each.join(QStringLiteral("  "))), refusedHere, qPrintable(load()));
            }
            row.append(QStringLiteral("%1 %2").arg(QString::fromLatin1(what), longestOf.join(QStringLiteral(" / "))));
        }
        QStringList newAddressText;
        double newAddressMost = 0;
        int newAddressRefused = 0;
        for (double ms : newAddress) {
            newAddressText.append(seconds(ms));
            newAddressMost = qMax(newAddressMost, ms);
            newAddressRefused += ms < 0 ? 1 : 0;
        }
        std::printf("\nA workstation at an address the server has never seen, during each idle flood of %d from each "
                    "address (s): %s (load %s)\n",
                    kMany, qPrintable(newAddressText.join(QStringLiteral("  "))), qPrintable(load()));

        std::printf("\nFor the README, the longest of ADMIN's logins over the floods, 1 / %d connections from each "
                    "address (s): %s; quiet server %s s.\n",
                    kMany, qPrintable(row.join(QStringLiteral("; "))), qPrintable(seconds(quiet.longest)));
        std::printf("ADMIN's longest login under a flood took %.2f s (%s %.0f s), %d refused (target: none); the "
                    "workstation at a new address took at most %.2f s (%s %.0f s), %d refused (target: none).\n",
                    longest / 1000, longest <= kLoginTargetS * 1000 ? "within" : "beyond", kLoginTargetS, refused,
                    newAddressMost / 1000, newAddressMost <= kNewAddressTargetS * 1000 ? "within" : "beyond",
                    kNewAddressTargetS, newAddressRefused);

        const Memory m = halfSentRequests(folder.path());
        std::printf("\nqvnserver's memory with %d connections each holding 4 MiB - 1 KiB of a 4 MiB request (MB)\n\n",
                    kHalfSent);
        std::printf("%-60s %10.1f\n", "held when logged in, before the requests (VmRSS)", double(m.beforeKB) / 1024);
        std::printf("%-60s %10.1f\n", "the most it held (VmHWM)", double(m.mostKB) / 1024);
        std::printf("%-60s %10.1f\n", "held once all had sent (VmRSS)", double(m.heldKB) / 1024);
        std::printf("%-60s %10.1f\n", "held 6 s later (VmRSS)", double(m.laterKB) / 1024);
        std::printf("%-60s %10d\n", "connections still open (the others cut)", m.kept);
        std::printf("\nThe most it held is %s the bound of %lld MB.\n",
                    double(m.mostKB) / 1024 < double(kBoundMB) ? "under" : "over", kBoundMB);
    });
}
