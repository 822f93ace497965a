// The table engine against raw SQLite, side by side in one run, on two copies of the same
// company tables (same table files, same indexes, same key collation):
//   1. posting a document: 1 header, 99 lines and 99 stock updates in one transaction
//   2. opening a 100,000-row table on an index and reading its first 30 rows
//   3. 1,000 nearest-key seeks on that table
//   4. a scan of its 100,000 rows in index order
// Raw SQLite runs the same statements, prepared, in one transaction where there is one, and
// reads every column of every row it gets (the engine delivers whole records). Each figure is
// the median of several runs; the ratio is engine / raw SQLite (target: at most 1.5).

#include "common/BenchCommon.h"
#include "common/RawSqlite.h"

#include "platform/db/Collation.h"
#include "platform/db/LocalEngine.h"
#include "platform/db/Schema.h"
#include "platform/db/TableFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

using namespace qvn::bench;
using namespace qvn::db;

namespace {

struct Result {
    const char *what;
    double engine;
    double raw;
};

} // namespace

const BenchUsage kUsage{
    .measures = "The table engine against raw SQLite on two copies of the same company tables: posting a document of "
                "99 lines, opening a 100,000-row table on an index and reading its first 30 rows, 1,000 nearest-key "
                "seeks and a scan in index order (target: engine / raw SQLite at most 1.5).",
    .options = {{"--case", "post|open|seek|scan", "runs that case only (for profiling)"}},
    .operand = kTablesFolder,
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const BenchCommandLine line = readBenchCommandLine(kUsage, app.arguments());
    if (line.exitCode)
        return *line.exitCode;
    std::unique_ptr<QTemporaryDir> temp;
    const QString only = line.value(QStringLiteral("--case"), {});
    auto runs = [&](const char *name) { return only.isEmpty() || only == QLatin1String(name); };
    const QString base = benchFolder(line.operand, temp);
    const QString engineFolder = base + QStringLiteral("/engine");
    const QString rawFolder = base + QStringLiteral("/raw");
    return runReportingErrors([&] {
        makeTwoCopies(base, engineFolder, rawFolder);
        QDir(rawFolder).mkpath(QStringLiteral(".raw"));
        const QString rawMain = rawFolder + QStringLiteral("/.raw/main.db");

        const TableDef &cust = *companyTable(QStringLiteral("Customer"));
        const QStringList keys = seekKeys();

        LocalEngine engine(engineFolder);
        std::vector<Result> results;

        // 1. Post a document.
        if (runs("post")) {
            DocumentTables tables(&engine);

            RawPosting raw(rawFolder);
            auto enginePost = [&](int doc) { return tables.post(doc); };
            auto rawPost = [&](int doc) { return raw.post(doc, kLines); };
            const auto [e, r] = measure(kPostRuns, enginePost, rawPost);
            results.push_back({"post a document (1 header, 99 lines, 99 stock updates)", e, r});
        }

        // 2. Open the 100,000-row table on an index and read its first 30 rows.
        if (runs("open")) {
            auto engineOpen = [&](int) { return openAndReadFirstRows(engine); };
            auto rawOpen = [&](int) {
                QElapsedTimer t;
                t.start();
                auto raw = std::make_unique<Raw>(rawMain);
                raw->attach(rawFolder + QStringLiteral("/Customer.FF2"), QStringLiteral("c"));
                sqlite3_stmt *st = raw->prepare(
                    QStringLiteral("SELECT %1 FROM c.Customer INDEXED BY %2 ORDER BY CustName, qvn_id LIMIT ?1")
                        .arg(columnList(cust), detail::indexSqlName(QStringLiteral("cname"))));
                sqlite3_bind_int(st, 1, kFirstRows);
                while (raw->step(st))
                    readRow(st);
                sqlite3_reset(st);
                const double ms = msSince(t);
                raw.reset();
                return ms;
            };
            const auto [e, r] = measure(only.isEmpty() ? kOpenRuns : 2000, engineOpen, rawOpen);
            results.push_back({"open a 100,000-row table on an index, read 30 rows", e, r});
        }

        // 3 and 4 on an open table (engine) and an open connection (raw).
        if (runs("seek") || runs("scan")) {
            OpenCustomers customers(&engine);
            Raw raw(rawMain);
            raw.attach(rawFolder + QStringLiteral("/Customer.FF2"), QStringLiteral("c"));
            sqlite3_stmt *seek = raw.prepare(
                QStringLiteral("SELECT %1 FROM c.Customer INDEXED BY %2 WHERE CustName >= ?1 "
                               "ORDER BY CustName, qvn_id LIMIT 1")
                    .arg(columnList(cust), detail::indexSqlName(QStringLiteral("cname"))));
            sqlite3_stmt *scan = raw.prepare(
                QStringLiteral("SELECT %1 FROM c.Customer INDEXED BY %2 ORDER BY CustName, qvn_id")
                    .arg(columnList(cust), detail::indexSqlName(QStringLiteral("cname"))));

            auto engineSeeks = [&](int) { return nearestSeeks(customers.table, keys); };
            auto rawSeeks = [&](int) {
                QElapsedTimer t;
                t.start();
                for (const QString &k : keys) {
                    const QByteArray v = k.toUtf8();
                    sqlite3_bind_text(seek, 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
                    if (raw.step(seek))
                        readRow(seek);
                    sqlite3_reset(seek);
                }
                return msSince(t);
            };
            if (runs("seek")) {
                const auto [se, sr] = measure(only.isEmpty() ? kSeekRuns : 100, engineSeeks, rawSeeks);
                results.push_back({"1,000 nearest-key seeks", se, sr});
            }

            qint64 engineRows = 0;
            qint64 rawRows = 0;
            auto engineScan = [&](int) { return scanInOrder(customers.table, engineRows); };
            auto rawScan = [&](int) {
                QElapsedTimer t;
                t.start();
                rawRows = 0;
                while (raw.step(scan)) {
                    readRow(scan);
                    ++rawRows;
                }
                sqlite3_reset(scan);
                return msSince(t);
            };
            if (runs("scan")) {
                const auto [ce, cr] = measure(only.isEmpty() ? kScanRuns : 20, engineScan, rawScan);
                if (engineRows != kCustomers || rawRows != kCustomers)
                    throw std::runtime_error("the scans did not see every row");
                results.push_back({"scan 100,000 rows in index order", ce, cr});
            }
        }

        std::printf("\nEngine against raw SQLite %s (medians; ratio = engine / raw, target <= 1.50)\n\n",
                    sqlite3_libversion());
        std::printf("%-56s %12s %12s %7s\n", "", "engine ms", "raw ms", "ratio");
        bool allMet = true;
        for (const Result &r : results) {
            const double ratio = r.engine / r.raw;
            allMet = allMet && ratio <= 1.5;
            std::printf("%-56s %12.3f %12.3f %7.2f%s\n", r.what, r.engine, r.raw, ratio,
                        ratio <= 1.5 ? "" : "  over target");
        }
        std::printf("\n%s\n", allMet ? "Every ratio is within the target." : "Some ratios are over the target.");
        if (g_sink == 42)
            std::printf(" ");
    });
}
