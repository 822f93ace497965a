// Every report of the wizard built by its generator on a loopback qvnserver, against its floor: the SQL query (or
// the two it needs) giving the same rows in raw SQLite on a copy of the same table files (RawReports.h). The company:
// 100,000 invoices of three lines (300,000 lines), 50,000 customers, 20,000 products and 20,000 purchase orders of
// three lines, over one year (ReportsCompany.h).
//
// The two sides run turn about; each report's figure is the median of the pairs' ratios (generator / floor), target
// at most 3. Then the linearity: the Sales Report's time per listed line over the whole year against over its
// first 73 days (about a fifth of the lines), target at most 1.2.
//
// Usage: qvn_bench_reports [--server <qvnserver program>] [folder]   (a folder keeps the company between runs)

#include "RawReports.h"
#include "ReportsCompany.h"

#include "common/BenchCommon.h"
#include "common/RawSqlite.h"

#include "platform/remote/RemoteEngine.h"
#include "reports/ReportGenerators.h"
#include "shell/common/CompanyGlobals.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <stdexcept>

using namespace qvn::bench;
using namespace qvn::bench::reports;

namespace {

const CompanySize kSize{sized(100000, 300), sized(50000, 100), sized(20000, 100), sized(20000, 100)};
const int kPairs = sized(5, 1);
const QDateTime kNow(QDate(2025, 1, 15), QTime(9, 30));
const QString kFrom = QStringLiteral("01/01/2024"), kTo = QStringLiteral("12/31/2024");
// About a fifth of the year's lines, for the linearity.
const QString kFifthTo = QStringLiteral("03/13/2024");

QString sortKey(const QString &display)
{
    return QDate::fromString(display, QStringLiteral("MM/dd/yyyy")).toString(QStringLiteral("yyyy/MM/dd"));
}

ReportRequest requestFor(const QString &from, const QString &to)
{
    ReportRequest r;
    r.fromText = from;
    r.toText = to;
    r.dateOrder = QStringLiteral("M");
    r.companyName = QStringLiteral("Bench Company");
    r.now = kNow;
    return r;
}

struct Figure {
    double ours = 0;  // median ms
    double floor = 0; // median ms
    double ratio = 0; // median of the pairs' ratios
    qsizetype rows = 0;
};

Figure measurePairs(const std::function<double(qsizetype &)> &ours, const std::function<double(qsizetype &)> &floor)
{
    Figure f;
    qsizetype floorRows = 0;
    ours(f.rows); // warm both up
    floor(floorRows);
    std::vector<double> a, b, ratios;
    for (int i = 0; i < kPairs; ++i) {
        double x = 0, y = 0;
        if (i % 2) {
            y = floor(floorRows);
            x = ours(f.rows);
        } else {
            x = ours(f.rows);
            y = floor(floorRows);
        }
        a.push_back(x);
        b.push_back(y);
        ratios.push_back(x / y);
    }
    if (f.rows != floorRows)
        throw std::runtime_error(QStringLiteral("%1 rows made against %2 rows of the floor")
                                     .arg(f.rows)
                                     .arg(floorRows)
                                     .toStdString());
    f.ours = median(a);
    f.floor = median(b);
    f.ratio = median(ratios);
    return f;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const ServerBenchArguments args = serverBenchArguments(app.arguments().mid(1), QStringLiteral(QVN_SERVER_PROGRAM));
    const QString coreFolder = args.folder + QStringLiteral("/reports-core");
    const QString rawFolder = args.folder + QStringLiteral("/reports-raw");
    return runReportingErrors([&] {
        makeTablesOnce({coreFolder, rawFolder}, QStringLiteral("PODetRec.FF2"),
                       QStringLiteral("%1 invoices of %2 lines, %3 customers, %4 products, %5 purchase orders")
                           .arg(kSize.invoices)
                           .arg(kLinesEach)
                           .arg(kSize.customers)
                           .arg(kSize.products)
                           .arg(kSize.orders),
                       [](const QString &folder) { makeReportsCompany(folder, kSize); });
        AgingDays1 = QStringLiteral("30");
        AgingDays2 = QStringLiteral("60");
        AgingDays3 = QStringLiteral("90");
        AgingCaption1 = QStringLiteral("Current");
        AgingCaption2 = QStringLiteral("31-60");
        AgingCaption3 = QStringLiteral("61-90");

        ServerProcess server(args.program, coreFolder);
        std::unique_ptr<qvn::remote::RemoteEngine> remote = qvn::remote::RemoteEngine::forServer(server.endpoint());
        logInForBench(*remote);
        qvn::db::Database db(remote.get());
        db.open();

        QDir(rawFolder).mkpath(QStringLiteral(".raw"));
        Raw raw(rawFolder + QStringLiteral("/.raw/main.db"));
        for (const char *table : {"Invs", "idetail", "PORec", "PODetRec", "Products"})
            raw.attach(rawFolder + QLatin1Char('/') + QLatin1String(table) + QStringLiteral(".FF2"),
                       QStringLiteral("t_") + QLatin1String(table));

        auto ours = [&](const QString &report, const QString &from, const QString &to) {
            const ReportGenerator generator = FindReportGenerator(report);
            return [&db, generator, from, to](qsizetype &rows) {
                QElapsedTimer t;
                t.start();
                const ReportOutcome outcome = generator(db, requestFor(from, to));
                const double ms = msSince(t);
                rows = outcome.data ? outcome.data->rows.size() - 1 : 0;
                return ms;
            };
        };
        auto floorOf = [&](const ReportFloor &f, const QString &from, const QString &to) {
            QList<sqlite3_stmt *> statements;
            for (const QString &sql : f.sql)
                statements << raw.prepare(sql);
            return [&raw, statements, start = sortKey(from), end = sortKey(to)](qsizetype &rows) {
                QElapsedTimer t;
                t.start();
                rows = 0;
                for (sqlite3_stmt *st : statements) {
                    if (sqlite3_bind_parameter_count(st) >= 2) {
                        bindText(st, 1, start);
                        bindText(st, 2, end);
                    }
                    while (raw.step(st)) {
                        readRow(st);
                        ++rows;
                    }
                    sqlite3_reset(st);
                }
                return msSince(t);
            };
        };

        std::printf("%-26s %9s %11s %11s %7s\n", "report", "rows", "ours ms", "floor ms", "ratio");
        int missed = 0;
        for (const ReportFloor &f : reportFloors()) {
            const Figure fig = measurePairs(ours(f.report, kFrom, kTo), floorOf(f, kFrom, kTo));
            const bool met = fig.ratio <= 3.0;
            missed += met ? 0 : 1;
            std::printf("%-26s %9lld %11.1f %11.1f %7.2f%s\n", qPrintable(f.report), qlonglong(fig.rows), fig.ours,
                        fig.floor, fig.ratio, met ? "" : "  (target at most 3 missed)");
            std::fflush(stdout);
        }

        // The linearity of the largest report.
        const ReportFloor sales = reportFloors().at(3);
        const Figure fifth = measurePairs(ours(sales.report, kFrom, kFifthTo), floorOf(sales, kFrom, kFifthTo));
        const Figure whole = measurePairs(ours(sales.report, kFrom, kTo), floorOf(sales, kFrom, kTo));
        const double linearity = (whole.ours / double(whole.rows)) / (fifth.ours / double(fifth.rows));
        std::printf("Sales Report per listed line: %.2f us over %lld lines, %.2f us over %lld lines: %.2f times "
                    "(target at most 1.2)%s\n",
                    1000 * whole.ours / double(whole.rows), qlonglong(whole.rows),
                    1000 * fifth.ours / double(fifth.rows), qlonglong(fifth.rows), linearity,
                    linearity <= 1.2 ? "" : ", missed");
        // A quick run only shows that the bench works; its few rows measure nothing.
        if (!quickMode() && (missed > 0 || linearity > 1.2))
            throw std::runtime_error("target not met");
    });
}
