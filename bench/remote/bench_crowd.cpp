// The server against a crowd, on a loopback qvnserver:
//   1. a workstation's login (the greeting and the login with the password, hashed at the cost the program uses)
//      while 200 addresses of the loopback network flood the pool of connections that have not logged in, each
//      holding a connection that does not log in (idle, greeted and then silent, or guessing the password) and
//      opening another as soon as the server has closed it, against the same login on the quiet server: the median
//      and the longest of the logins, which are to stay within 3 s
//   2. the server's memory while 200 logged-in connections each hold 4 MiB - 1 KiB of a request of 4 MiB, against
//      the 150 MB it is to stay under: the most it held (VmHWM), what it holds once they are all in, and 6 s later
// The quick mode floods from 20 addresses, logs in once each way and half-sends 20 requests.
//
// Usage: qvn_bench_crowd

#include "common/BenchCommon.h"
#include "support/PoolFlood.h"
#include "support/RawFrames.h"
#include "support/ServerProcess.h"
#include "support/Wait.h"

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
const int kLogins = sized(9, 1);
const int kHalfSent = sized(200, 20);
constexpr qint64 kBoundMB = 150;

const db::LoginRequest kAdmin{
    QString::fromLatin1(kBenchLogin), QString::fromLatin1(kBenchPassword), QStringLiteral("4711"), {}};

struct Logins {
    double median = 0;
    double longest = 0;
};

// Logs a workstation in kLogins times, each on a connection of its own.
Logins timeLogins(const test::ServerProcess &server)
{
    std::vector<double> ms;
    for (int i = 0; i < kLogins; ++i) {
        auto engine = remote::RemoteEngine::forServer(server.address());
        QElapsedTimer t;
        t.start();
        if (engine->logIn(kAdmin) != db::LoginRefusal::None)
            throw std::runtime_error("the bench's login was refused");
        ms.push_back(msSince(t));
    }
    return {median(ms), *std::max_element(ms.cbegin(), ms.cend())};
}

Logins underFlood(const QString &folder, test::PoolFlood::Kind kind)
{
    test::ServerProcess server(folder);
    if (!server.start())
        throw std::runtime_error(server.why().toStdString());
    test::PoolFlood flood(server.port(), kAddresses, kind);
    if (!test::waitFor([&] { return flood.everyAddressTurnedAway(); }, 120000))
        throw std::runtime_error("the flood did not fill the pool");
    const Logins logins = timeLogins(server);
    server.stop();
    return logins;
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

        Logins quiet;
        {
            test::ServerProcess server(folder.path());
            if (!server.start())
                throw std::runtime_error(server.why().toStdString());
            quiet = timeLogins(server);
        }
        const std::pair<const char *, test::PoolFlood::Kind> floods[] = {
            {"idle connections", test::PoolFlood::Kind::Idle},
            {"greeting and waiting", test::PoolFlood::Kind::Greeting},
            {"guessing the password", test::PoolFlood::Kind::Guessing},
        };
        std::printf("\nA workstation's login over loopback qvnserver (%d logins each, ms)\n\n", kLogins);
        std::printf("%-60s %10s %10s\n", "", "median", "longest");
        std::printf("%-60s %10.1f %10.1f\n", "the quiet server", quiet.median, quiet.longest);
        double longest = 0;
        for (const auto &[what, kind] : floods) {
            const Logins flooded = underFlood(folder.path(), kind);
            longest = qMax(longest, flooded.longest);
            std::printf("%-60s %10.1f %10.1f\n",
                        qPrintable(QStringLiteral("%1 addresses flooding the pool, %2").arg(kAddresses).arg(what)),
                        flooded.median, flooded.longest);
        }
        std::printf("\nThe longest login under a flood took %.1f ms (%s 3 s).\n", longest,
                    longest <= 3000 ? "within" : "beyond");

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
