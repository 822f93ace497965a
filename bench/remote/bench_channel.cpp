// What the encrypted channel costs: a server in this process on loopback, and the same work over
// connections greeted with the channel and without it, turn about:
//   1. the login (a new engine: greeting, login, the reads the login flow makes)
//   2. a posting of a document (1 header, kLines lines and their stock) in one transaction
//   3. the grid's first rows of the customer table on a new session
// Each figure is the median of several runs; the posting with the channel may take at most 1.1
// times its figure in clear.

#include "common/BenchCommon.h"

#include "platform/proto/SecureStream.h"
#include "platform/remote/RemoteEngine.h"
#include "platform/server/DatabaseServer.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <memory>

using namespace qvn;
using namespace qvn::bench;

namespace {

// The server with an event loop of its own, so that the bench's blocking calls are answered.
class ServerThread : public QThread {
public:
    explicit ServerThread(const QString &folder) : m_folder(folder) {}
    ~ServerThread() override
    {
        quit();
        wait();
    }
    quint16 startServer()
    {
        start();
        m_ready.acquire();
        return m_port;
    }

protected:
    void run() override
    {
        server::ServerSettings settings;
        settings.dataFolder = m_folder;
        settings.name = QStringLiteral("benchsrv");
        settings.listenAddress = QHostAddress(QHostAddress::LocalHost);
        settings.port = 0;
        settings.discovery = false;
        settings.singleUser = false;
        server::DatabaseServer srv(settings);
        srv.setLog([](const QString &) {});
        try {
            srv.start();
        } catch (const std::exception &e) {
            std::fprintf(stderr, "the server did not start: %s\n", e.what());
            m_ready.release();
            return;
        }
        m_port = srv.port();
        m_ready.release();
        exec();
        srv.stop();
    }

private:
    QString m_folder;
    QSemaphore m_ready;
    quint16 m_port = 0;
};

std::unique_ptr<remote::RemoteEngine> loggedIn(const QString &server, bool encrypted)
{
    proto::setChannelEncryptionForBenchmark(encrypted);
    auto engine = remote::RemoteEngine::forServer(server);
    logInForBench(*engine);
    engine->connectNow();
    proto::setChannelEncryptionForBenchmark(true);
    return engine;
}

void report(const char *what, const std::pair<double, double> &medians)
{
    std::printf("%-34s %9.2f ms %9.2f ms   x %.3f\n", what, medians.first, medians.second,
                medians.second > 0 ? medians.first / medians.second : 0.0);
}

} // namespace

const BenchUsage kUsage{
    .measures = "What the encrypted channel costs: the login, a posting of a document and the grid's first rows, over "
                "connections to a server in this process greeted with the channel and without it, turn about (target: "
                "the posting with the channel at most 1.1 times its figure in clear).",
    .options = {{"--quick", nullptr, "three runs of each, for a check; the target is not held against them"}},
    .operand = {"folder", "where the company is made (default: a temporary folder, removed at the end)"},
    .missedTargetFails = true,
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const BenchCommandLine line = readBenchCommandLine(kUsage, app.arguments());
    if (line.exitCode)
        return *line.exitCode;
    const bool quick = line.isSet(QStringLiteral("--quick"));
    std::unique_ptr<QTemporaryDir> temp;
    const QString folder = benchFolder(line.operand, temp);
    try {
        makeCompany(folder);
        ServerThread server(folder);
        const quint16 port = server.startServer();
        if (port == 0)
            return kExitFailed;
        const QString address = QStringLiteral("benchsrv@127.0.0.1:%1").arg(port);
        const int runs = quick ? 3 : kPostRuns;

        std::printf("%-34s %12s %12s   %s\n", "", "channel", "in clear", "ratio");
        report("login", measure(
                            runs,
                            [&](int) {
                                QElapsedTimer t;
                                t.start();
                                loggedIn(address, true);
                                return msSince(t);
                            },
                            [&](int) {
                                QElapsedTimer t;
                                t.start();
                                loggedIn(address, false);
                                return msSince(t);
                            }));

        auto secure = loggedIn(address, true);
        auto plain = loggedIn(address, false);
        DocumentTables secureTables(secure.get());
        DocumentTables plainTables(plain.get());
        const std::pair<double, double> posting = measure(
            runs, [&](int i) { return secureTables.post(2 * i + 1); },
            [&](int i) { return plainTables.post(2 * i + 2); });
        report("posting", posting);
        report("grid's first rows", measure(
                                        runs, [&](int) { return openAndReadFirstRows(*secure); },
                                        [&](int) { return openAndReadFirstRows(*plain); }));
        const bool withinBound = posting.first <= 1.1 * posting.second;
        std::printf("the posting with the channel %s at most 1.1 times its figure in clear\n",
                    withinBound ? "takes" : "does NOT take");
        return withinBound || quick ? kExitDone : kExitFailed;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return kExitFailed;
    }
}
