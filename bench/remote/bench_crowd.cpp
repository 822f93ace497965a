// The server against a crowd, on a loopback qvnserver at its default limits:
//   1. ADMIN's login at an address where ADMIN logged in before (the greeting and the login with the password,
//      hashed at the cost the program uses, as a workstation makes them) from the first second of a flood of 200
//      addresses of the loopback network, with 1 and with 8 connections from each address (idle, greeted and then
//      silent, guessing ADMIN's password, guessing it after logging in there with the token of one password login of
//      a user of the lowest rights, or holding the standing that user's password bought at each address), each
//      opened again as soon as the server has closed it: each flood three times on one server, 9 logins during each,
//      the longest of them and how many were refused, against the same login on the quiet server; also under a flood
//      of 300 s (and the server's memory meanwhile, to grow by 5 MB at most), and under a flood from three
//      processes; the target is at most 3 s, none refused
//   2. during each flood, the login of a workstation at an address the server has never seen (from its connection to
//      the answer of its login), coming in the flood's first second (in a guessing flood once each of its addresses
//      has guessed, 10 s on: until then nothing tells its first login from their first guesses), which is to come
//      within 10 s, none refused
//   3. an office of 32 workstations at one address, logged in, whose server is killed and started again while 250
//      other addresses hold 500 idle connections from its start on: the time until every workstation is back (each
//      trying again a quarter of a second after it was turned away), with the token of the office's login and with
//      the password, ten times each, which is to be within 20 s each time
//   4. the server's memory while 200 logged-in connections, each from a thread of its own, send 4 MiB - 1 KiB of a
//      request of 4 MiB all at once, against the 150 MB it is to stay under: the most it held from then on (VmHWM,
//      reset once they were logged in), what it holds once they are all in, and 6 s later
// Only the office's and the memory's rows raise the server's limits, as far as one login at one address needs for
// them. The load average of the machine is printed beside each row, since other work weighs on these times. A full
// run that misses a target says which and exits with 1.
// The quick mode floods once from 20 addresses, 1 and 2 from each, logs in once each way, brings back an office of
// 4 once each way and half-sends 20 requests.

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
#include <QProcess>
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
const int kLongFloodS = sized(300, 5);
const int kHalfSent = sized(200, 20);
const int kOffice = sized(32, 4);
const int kOfficeRuns = sized(10, 1);
const int kOfficeFlood = sized(250, 20); // addresses, two idle connections from each
constexpr int kFloodProcesses = 3;
constexpr qint64 kBoundMB = 150;
constexpr double kFloodGrowthMB = 5;
constexpr double kLoginTargetS = 3;
constexpr double kNewAddressTargetS = 10;
constexpr double kOfficeTargetS = 20;
// When a workstation at a new address comes: in the flood's first second, or once each address of a guessing flood
// has guessed.
constexpr int kNewAddressAfterMs = 1000;
const int kNewAddressAfterGuessesMs = sized(10000, 1000);

// The user of the lowest rights whose token the borrowing flood logs in with, and where its password login was made.
const QString kLowu = QStringLiteral("LOWU");
const QString kLowuPassword = QStringLiteral("lowu-pw-1");
const QString kLowuAddress = QStringLiteral("127.0.1.1");
const QString kOfficeAddress = QStringLiteral("127.0.2.1");

// A child process of the bench that floods (the flood from several processes): "port kind first addresses
// perAddress token" in this variable; it floods until its standard input closes.
constexpr char kFloodChild[] = "QVN_BENCH_CROWD_FLOOD";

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

// Logs ADMIN in count times from 127.0.0.1, each on a connection of its own, as a workstation does, pausing pauseMs
// between them.
Logins timeLogins(const test::ServerProcess &server, int count = kLogins, int pauseMs = 0)
{
    std::vector<double> ms;
    Logins l;
    for (int i = 0; i < count; ++i) {
        if (i > 0)
            QThread::msleep(ulong(pauseMs));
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

// The login of a workstation at 127.0.<address / 250>.<address % 250 + 1> that has never been seen: ms from its
// connection to the answer, -1 when it was refused.
double newAddressLogin(quint16 port, int address)
{
    QTcpSocket s;
    s.bind(QHostAddress(QStringLiteral("127.0.%1.%2").arg(3 + address / 250).arg(address % 250 + 1)));
    QElapsedTimer t;
    t.start();
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(30000))
        return -1;
    return test::RawLink(s).logIn(kAdmin.login, kAdmin.password, 30000) == 0 ? msSince(t) : -1;
}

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

bool guesses(test::PoolFlood::Kind kind)
{
    return kind == test::PoolFlood::Kind::Guessing || kind == test::PoolFlood::Kind::GuessingWithToken;
}

// A flood in this process, or in processes of its own (the bench started again as a child that floods).
class Flood {
public:
    Flood(quint16 port, test::PoolFlood::Kind kind, int perAddress, const test::PoolFlood::Token &token,
          int processes = 1)
    {
        if (processes <= 1) {
            m_here = std::make_unique<test::PoolFlood>(port, kAddresses, kind, perAddress, 2, token);
            return;
        }
        const int each = (kAddresses + processes - 1) / processes;
        for (int first = 0; first < kAddresses; first += each) {
            auto p = std::make_unique<QProcess>();
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QString::fromLatin1(kFloodChild),
                       QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8")
                           .arg(port)
                           .arg(int(kind))
                           .arg(2 + first)
                           .arg(qMin(each, kAddresses - first))
                           .arg(perAddress)
                           .arg(token.login.isEmpty() ? QStringLiteral("-") : token.login,
                                token.token.isEmpty() ? QStringLiteral("-") : QString::fromLatin1(token.token.toHex()),
                                token.password.isEmpty() ? QStringLiteral("-") : token.password));
            p->setProcessEnvironment(env);
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(QCoreApplication::applicationFilePath(), {});
            if (!p->waitForStarted(10000))
                throw std::runtime_error("a flooding process could not be started");
            m_children.push_back(std::move(p));
        }
    }
    ~Flood() { stop(); }
    void stop()
    {
        if (m_here)
            m_here->stop();
        for (auto &p : m_children) {
            p->closeWriteChannel();
            if (!p->waitForFinished(30000))
                p->kill();
        }
        m_children.clear();
    }

private:
    std::unique_ptr<test::PoolFlood> m_here;
    std::vector<std::unique_ptr<QProcess>> m_children;
};

// The child's flood, until its standard input closes.
int floodAsChild(const QString &what)
{
    const QStringList f = what.split(u' ');
    if (f.size() != 8)
        return 2;
    const auto text = [](const QString &s) { return s == QLatin1String("-") ? QString() : s; };
    test::PoolFlood::Token token{text(f[5]), QByteArray::fromHex(text(f[6]).toLatin1()), text(f[7])};
    test::PoolFlood flood(quint16(f[0].toUInt()), f[3].toInt(), test::PoolFlood::Kind(f[1].toInt()), f[4].toInt(),
                          f[2].toInt(), token);
    char c;
    while (std::fread(&c, 1, 1, stdin) == 1) {
    }
    flood.stop();
    return 0;
}

struct Flooded {
    std::vector<Logins> logins;     // each flood's
    std::vector<double> newAddress; // each flood's workstations at new addresses, ms (-1: refused)
    qint64 startKB = 0, endKB = 0;  // the server's memory (VmRSS) at the last flood's first second and its end
};

// The credentials a flood of kind needs of the server: the borrowed token, or the password that buys standing.
test::PoolFlood::Token floodCredentials(const test::ServerProcess &server, test::PoolFlood::Kind kind)
{
    if (kind == test::PoolFlood::Kind::BoughtStanding)
        return {kLowu, {}, kLowuPassword};
    if (kind != test::PoolFlood::Kind::GuessingWithToken)
        return {};
    test::PoolFlood::Token borrowed{kLowu, logInFrom(kLowuAddress, server.port(), kLowu, kLowuPassword), {}};
    if (borrowed.token.isEmpty())
        throw std::runtime_error("the login of the user whose token is borrowed was refused");
    return borrowed;
}

int g_newAddresses = 0; // the workstations at new addresses so far, each at an address of its own

// One server: ADMIN logs in, then the flood comes rounds times. In each, from its first second, ADMIN logs in
// logins times (a pause of pauseMs between them), and workstations at addresses never seen log in as often, from the
// first second too (once each address has guessed, in a guessing flood).
Flooded underFloods(const QString &folder, test::PoolFlood::Kind kind, int perAddress, int rounds = kFloods,
                    int logins = kLogins, int pauseMs = 0, int processes = 1)
{
    test::ServerProcess server(folder);
    if (!server.start())
        throw std::runtime_error(server.why().toStdString());
    if (remote::RemoteEngine::forServer(server.address())->logIn(kAdmin) != db::LoginRefusal::None)
        throw std::runtime_error("the bench's login was refused");
    const test::PoolFlood::Token token = floodCredentials(server, kind);
    Flooded f;
    for (int round = 0; round < rounds; ++round) {
        Flood flood(server.port(), kind, perAddress, token, processes);
        QThread::msleep(kNewAddressAfterMs);
        f.startKB = server.status("VmRSS");
        std::vector<double> newAddress(std::size_t(pauseMs > 0 ? logins : 1), -1);
        std::thread newcomers([&] {
            QThread::msleep(guesses(kind) ? kNewAddressAfterGuessesMs - kNewAddressAfterMs : 0);
            for (std::size_t i = 0; i < newAddress.size(); ++i) {
                if (i > 0)
                    QThread::msleep(ulong(pauseMs));
                newAddress[i] = newAddressLogin(server.port(), g_newAddresses++);
            }
        });
        f.logins.push_back(timeLogins(server, logins, pauseMs));
        newcomers.join();
        f.newAddress.insert(f.newAddress.end(), newAddress.cbegin(), newAddress.cend());
        f.endKB = server.status("VmRSS");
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
// back, -1 when some were not within a minute. withToken: the workstations come back with the token of the office's
// login; else each logs in with the password.
double officeAfterRestart(const QString &folder, bool withToken)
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
        workstations.emplace_back([&] {
            while (t.elapsed() < kGiveUpMs) {
                auto s = std::make_unique<QTcpSocket>();
                s->bind(QHostAddress(kOfficeAddress));
                s->connectToHost(QHostAddress::LocalHost, server.port());
                if (s->waitForConnected(10000)) {
                    test::RawLink link(*s);
                    const int refusal = withToken ? link.logInWithToken(kAdmin.login, token, 30000)
                                                  : link.logIn(kAdmin.login, kAdmin.password, 30000);
                    if (refusal == 0) {
                        back.fetch_add(1);
                        // Staying on, as a workstation does: the socket goes with the thread's end, once all are back.
                        while (back.load() < kOffice && t.elapsed() < kGiveUpMs)
                            QThread::msleep(50);
                        return;
                    }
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

// The longest of ADMIN's logins and of the new workstations' over some floods, and how many were refused.
struct Worst {
    double admin = 0;
    int adminRefused = 0;
    double newAddress = 0;
    int newAddressRefused = 0;

    // Takes in a flood's figures; returns the longest of its ADMIN's logins, each round's, and its workstations'.
    std::pair<QStringList, QStringList> add(const Flooded &f)
    {
        QStringList logins, newcomers;
        for (const Logins &l : f.logins) {
            logins.append(seconds(l.longest));
            admin = qMax(admin, l.longest);
            adminRefused += l.refused;
        }
        for (double ms : f.newAddress) {
            newcomers.append(seconds(ms));
            newAddress = qMax(newAddress, ms);
            newAddressRefused += ms < 0 ? 1 : 0;
        }
        return {logins, newcomers};
    }
    void merge(const Worst &other)
    {
        admin = qMax(admin, other.admin);
        adminRefused += other.adminRefused;
        newAddress = qMax(newAddress, other.newAddress);
        newAddressRefused += other.newAddressRefused;
    }
};

void printFloodRow(const QString &what, const QStringList &logins, const QStringList &newcomers, int refused)
{
    std::printf("%-58s %-28s %8d %6s\n", qPrintable(what), qPrintable(logins.join(QStringLiteral("  "))), refused,
                qPrintable(load()));
    std::printf("%-58s %-28s %8s %6s\n", "  a workstation at an address never seen",
                qPrintable(newcomers.join(QStringLiteral("  "))), "", qPrintable(load()));
}

// The floods' rows; the targets missed are added to missed.
void floodRows(const QString &folder, QStringList &missed)
{
    std::printf("\nADMIN's login over loopback qvnserver at an address where ADMIN logged in before, from the first "
                "second of a flood of %d addresses\n(each flood %d times on one server, %d logins during each; s), "
                "and a workstation's at an address never seen\n\n",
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
    struct Kind {
        const char *what;
        test::PoolFlood::Kind kind;
    };
    const Kind kinds[] = {
        {"idle connections", test::PoolFlood::Kind::Idle},
        {"greeting and waiting", test::PoolFlood::Kind::Greeting},
        {"guessing the password", test::PoolFlood::Kind::Guessing},
        {"guessing it with another user's token", test::PoolFlood::Kind::GuessingWithToken},
        {"holding the standing one password bought", test::PoolFlood::Kind::BoughtStanding},
    };
    Worst worst;
    QStringList row; // the README's figures: each kind, 1 / kMany from each address
    QStringList newAddressRow;
    for (const Kind &kind : kinds) {
        QStringList longestOf, newcomersOf;
        for (const int perAddress : {1, kMany}) {
            Worst here;
            const auto [logins, newcomers] = here.add(underFloods(folder, kind.kind, perAddress));
            worst.merge(here);
            longestOf.append(seconds(here.admin));
            newcomersOf.append(here.newAddressRefused ? QStringLiteral("refused") : seconds(here.newAddress));
            printFloodRow(QStringLiteral("%1, %2 from each address").arg(kind.what).arg(perAddress), logins, newcomers,
                          here.adminRefused);
        }
        row.append(QStringLiteral("%1 %2").arg(QString::fromLatin1(kind.what), longestOf.join(QStringLiteral(" / "))));
        newAddressRow.append(
            QStringLiteral("%1 %2").arg(QString::fromLatin1(kind.what), newcomersOf.join(QStringLiteral(" / "))));
    }
    // A long flood, with a login every 20 s; and a flood from three processes of its own.
    const int pauseMs = quickMode() ? 1000 : 20000;
    const int longLogins = kLongFloodS * 1000 / pauseMs;
    for (const bool inProcesses : {false, true}) {
        Worst here;
        const Flooded f = inProcesses
                              ? underFloods(folder, test::PoolFlood::Kind::Idle, kMany, 1, kLogins, 0, kFloodProcesses)
                              : underFloods(folder, test::PoolFlood::Kind::Idle, kMany, 1, longLogins, pauseMs);
        const auto [logins, newcomers] = here.add(f);
        worst.merge(here);
        printFloodRow(inProcesses ? QStringLiteral("idle connections, %1 from each address, from %2 processes")
                                        .arg(kMany)
                                        .arg(kFloodProcesses)
                                  : QStringLiteral("idle connections, %1 from each address, %2 s, a login each %3 s")
                                        .arg(kMany)
                                        .arg(kLongFloodS)
                                        .arg(pauseMs / 1000),
                      logins, newcomers, here.adminRefused);
        if (!inProcesses) {
            // The server takes back what a connection held as it ends: its memory stays where the flood began.
            const double grewMB = double(f.endKB - f.startKB) / 1024;
            std::printf("  the server's memory: %.1f MB at the flood's first second, %.1f MB at its end (target: "
                        "grown by at most %.0f MB)\n",
                        double(f.startKB) / 1024, double(f.endKB) / 1024, kFloodGrowthMB);
            if (grewMB > kFloodGrowthMB)
                missed.append(QStringLiteral("the server's memory under a long flood"));
        }
    }

    std::printf("\nFor the README, the longest of ADMIN's logins over the floods, 1 / %d connections from each "
                "address (s): %s; quiet server %s s.\nA workstation at an address never seen, the longest over the "
                "floods of 1 / %d (s): %s.\n",
                kMany, qPrintable(row.join(QStringLiteral("; "))), qPrintable(seconds(quiet.longest)), kMany,
                qPrintable(newAddressRow.join(QStringLiteral("; "))));
    std::printf("ADMIN's longest login under a flood took %.2f s (target: at most %.0f s), %d refused (target: "
                "none); the workstation at a new address took at most %.2f s (target: within %.0f s), %d refused "
                "(target: none).\n",
                worst.admin / 1000, kLoginTargetS, worst.adminRefused, worst.newAddress / 1000, kNewAddressTargetS,
                worst.newAddressRefused);
    if (worst.admin > kLoginTargetS * 1000 || worst.adminRefused > 0)
        missed.append(QStringLiteral("ADMIN's login under a flood"));
    if (worst.newAddress > kNewAddressTargetS * 1000 || worst.newAddressRefused > 0)
        missed.append(QStringLiteral("the login at a new address"));
}

void officeRow(const QString &folder, QStringList &missed)
{
    std::printf("\nAn office of %d workstations at one address, its server killed and started again while %d "
                "addresses hold %d idle connections: all back after (s; target: within %.0f s each time)\n\n",
                kOffice, kOfficeFlood, 2 * kOfficeFlood, kOfficeTargetS);
    for (const bool withToken : {true, false}) {
        QStringList times;
        double longest = 0;
        int notBack = 0;
        for (int run = 0; run < kOfficeRuns; ++run) {
            const double s = officeAfterRestart(folder, withToken);
            times.append(s < 0 ? QStringLiteral("not all within 60") : QString::number(s, 'f', 1));
            longest = qMax(longest, s);
            notBack += s < 0 ? 1 : 0;
        }
        std::printf("%-40s %s (load %s)\n", withToken ? "with the token of its login" : "each with the password",
                    qPrintable(times.join(QStringLiteral("  "))), qPrintable(load()));
        if (notBack > 0 || longest > kOfficeTargetS)
            missed.append(withToken ? QStringLiteral("the office's return with its token")
                                    : QStringLiteral("the office's return with the password"));
    }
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
                "not logged in (idle, greeting, guessing the password, guessing it with another user's token, "
                "holding the standing one password bought; 1 and 8 connections from each; also 300 s long (the "
                "server's memory to grow by 5 MB at most), and from "
                "three processes; target: at most 3 s, none refused); a workstation at an address never seen during "
                "the floods (target: within 10 s, none refused); an office of 32 workstations coming back after its "
                "server was killed, under 500 idle connections, with its token and with the password, ten times "
                "each (target: within 20 s each time); and the server's memory while 200 connections send most of a "
                "4 MiB request at once (target: under 150 MB).",
    .missedTargetFails = true,
};

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    if (const QString child = qEnvironmentVariable(kFloodChild); !child.isEmpty())
        return floodAsChild(child);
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
        QStringList missed;
        floodRows(folder.path(), missed);

        // Every workstation of the office, and every half-sent request, on a connection of one login at one address:
        // more than the defaults let one login, one user and one address hold.
        QFile conf(folder.filePath(QStringLiteral("qvnserver.conf")));
        if (!conf.open(QIODevice::WriteOnly))
            throw std::runtime_error("the server's settings cannot be written");
        conf.write(QStringLiteral("max-connections-per-peer = %1\nmax-connections-per-login = %1\n"
                                  "max-connections-per-user = %1\n")
                       .arg(qMax(kHalfSent, 2 * kOffice) + 1)
                       .toLatin1());
        conf.close();
        officeRow(folder.path(), missed);
        memoryRows(folder.path(), missed);

        // A quick run only shows that the bench works: its few connections measure nothing.
        if (!quickMode() && !missed.isEmpty())
            throw std::runtime_error(
                QStringLiteral("targets missed: %1").arg(missed.join(QStringLiteral(", "))).toStdString());
    });
}
