// The remote engine (requests over TCP to a qvnserver process on 127.0.0.1) against the
// engine in process, side by side in one run, through the client classes (Database, Table),
// on two copies of the same company tables:
//   1. posting a document: 1 header, 99 lines and 99 stock updates in one transaction
//   2. opening a 100,000-row table on an index and reading its first 30 rows, on a session that
//      is open already on both sides and on a new one on both sides
//   3. 1,000 nearest-key seeks on that table
//   4. a scan of its 100,000 rows in index order
// Each figure is the median of several runs; the ratio is remote / in process (targets:
// posting and opening at most 3).

#include "common/BenchCommon.h"

#include "platform/db/LocalEngine.h"
#include "platform/remote/RemoteEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace qvn::bench;
using namespace qvn::db;

namespace {

struct Result {
    const char *what;
    double remote;
    double local;
    double target; // 0: none
};

} // namespace

const BenchUsage kUsage{
    .measures = "The remote engine over a loopback qvnserver against the engine in process, on two copies of the same "
                "company tables: posting a document of 99 lines, opening a 100,000-row table and reading its first 30 "
                "rows, 1,000 nearest-key seeks and a scan in index order (targets: posting and opening at most 3 "
                "times in process).",
    .options = {kServerOption},
    .operand = kTablesFolder,
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const ServerBenchArguments args = serverBenchArguments(kUsage, app.arguments(), QStringLiteral(QVN_SERVER_PROGRAM));
    if (args.line.exitCode)
        return *args.line.exitCode;
    const QString &program = args.program;
    const QString &base = args.folder;
    const QString localFolder = base + QStringLiteral("/local");
    const QString remoteFolder = base + QStringLiteral("/remote");
    return runReportingErrors([&] {
        makeTwoCopies(base, localFolder, remoteFolder);
        ServerProcess server(program, remoteFolder);
        LocalEngine local(localFolder);
        std::unique_ptr<qvn::remote::RemoteEngine> remote = qvn::remote::RemoteEngine::forServer(server.endpoint());
        logInForBench(*remote);
        const QStringList keys = seekKeys();
        std::vector<Result> results;

        // 1. Post a document. Each side posts its own run of documents (numbered apart).
        {
            DocumentTables remoteDocs(remote.get());
            DocumentTables localDocs(&local);
            const auto [r, l] = measure(
                kPostRuns, [&](int doc) { return remoteDocs.post(doc); }, [&](int doc) { return localDocs.post(doc); });
            results.push_back({"post a document (1 header, 99 lines, 99 stock updates)", r, l, 3.0});
        }

        // 2. Open the 100,000-row table on an index and read its first 30 rows, like with like:
        // on a session open already on both sides, and on a new one on both sides (a connection
        // of its own to the server, a connection of its own to the table files in process).
        {
            Database remoteDb(remote.get());
            Database localDb(&local);
            remoteDb.open();
            localDb.open();
            const auto [r, l] = measure(
                kOpenRuns, [&](int) { return openAndReadFirstRows(remoteDb); },
                [&](int) { return openAndReadFirstRows(localDb); });
            results.push_back({"open a 100,000-row table, read 30 rows (open session)", r, l, 3.0});
            const auto [rn, ln] = measure(
                kOpenRuns, [&](int) { return openAndReadFirstRows(*remote); },
                [&](int) { return openAndReadFirstRows(local); });
            results.push_back({"open a 100,000-row table, read 30 rows (new session)", rn, ln, 3.0});
        }

        // 3 and 4 on an open table.
        {
            OpenCustomers remoteCustomers(remote.get());
            OpenCustomers localCustomers(&local);
            const auto [sr, sl] = measure(
                kSeekRuns, [&](int) { return nearestSeeks(remoteCustomers.table, keys); },
                [&](int) { return nearestSeeks(localCustomers.table, keys); });
            results.push_back({"1,000 nearest-key seeks", sr, sl, 0});

            auto scan = [&](Table &table) {
                qint64 rows = 0;
                const double ms = scanInOrder(table, rows);
                if (rows != kCustomers)
                    throw std::runtime_error("a scan did not see every row");
                return ms;
            };
            const auto [cr, cl] = measure(
                kScanRuns, [&](int) { return scan(remoteCustomers.table); },
                [&](int) { return scan(localCustomers.table); });
            results.push_back({"scan 100,000 rows in index order", cr, cl, 0});
        }

        // The cost of one round trip, for reading the figures above.
        {
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < 2000; ++i)
                g_sink += quint64(remote->clientCount());
            std::printf("\nOne round trip (a client count request): %.1f microseconds\n", msSince(t) * 1000.0 / 2000);
        }

        std::printf("\nRemote engine over loopback qvnserver against the engine in process "
                    "(medians; ratio = remote / in process)\n\n");
        std::printf("%-56s %12s %12s %7s %7s\n", "", "remote ms", "local ms", "ratio", "target");
        bool allMet = true;
        for (const Result &r : results) {
            const double ratio = r.remote / r.local;
            const bool met = r.target == 0 || ratio <= r.target;
            allMet = allMet && met;
            std::printf("%-56s %12.3f %12.3f %7.2f %7s%s\n", r.what, r.remote, r.local, ratio,
                        r.target == 0 ? "-" : qPrintable(QString::number(r.target, 'f', 2)),
                        met ? "" : "  over target");
        }
        std::printf("\n%s\n", allMet ? "Every targeted ratio is met." : "Some ratios are over their target.");
        if (g_sink == 42)
            std::printf(" ");
    });
}
