// The look-ups a user makes, through the client classes on a loopback qvnserver, against raw SQLite doing the same
// reads on a copy of the same table file (prepared statements, every column of every row read), in a company of
// 100,000 invoices for 50,000 customers:
//
// - First screen: `Invs` opened on its number index and its first 20 rows read, as a manager opens.
// - First screen through the grid: a grid model made on `Invs` just opened on its number index (the invoice
//   manager's columns), its count and the cells of its first 20 rows read as a view draws them.
// - Invoice by number: on the open table, the key set and gone to (gotoKey), its row read.
// - Customer's aging: one customer's documents aged (AgeCustomer: a table of its own opened on "custn", the
//   customer's number gone to, its rows walked and summed).
//
// Each figure is per look-up, from runs of many look-ups; the two sides run in alternating pairs of runs, and the
// ratio is the median of the pairs' ratios, qvnserver / raw SQLite (target: at most 3).

#include "common/BenchCommon.h"
#include "common/RawSqlite.h"

#include "invoicing/CustomerAging.h"
#include "platform/core/Conversion.h"
#include "platform/core/DateFormat.h"
#include "platform/db/TableFile.h"
#include "platform/remote/RemoteEngine.h"
#include "platform/ui/TableModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <stdexcept>

using namespace qvn::bench;
using namespace qvn::db;

namespace {

// Invoice i belongs to customer i % kCustomersWithInvoices, so at full size each customer has
// exactly two invoices.
const int kInvoices = sized(100000, 200);
const int kCustomersWithInvoices = sized(50000, 100);
// Each run makes this many look-ups, and every figure is divided by it.
const int kLookups = sized(200, 5);
const int kRuns = sized(15, 1);
const int kScreenRows = 20;
const QDate kToday(2024, 6, 30);

// Zero-padded to seven digits, so text order on the number index matches numeric order; for
// example, 42 gives "N0000042".
QString invoiceNumber(int i)
{
    return QStringLiteral("N%1").arg(i, 7, 10, QLatin1Char('0'));
}

QString customerNumber(int i)
{
    // For example, 7 gives "100007C"; every number below 900,000 has six digits before the "C", so
    // all numbers have the same length.
    return QStringLiteral("%1C").arg(100000 + i);
}

void makeTables(const QString &folder)
{
    QList<NewRecord> records = userRecords();
    records.reserve(records.size() + kInvoices);
    for (int i = 0; i < kInvoices; ++i) {
        // Ages run from 0 to 149 days. IvDate is month-first, as the aging parses it, and IvSortDt
        // is year-first.
        const QDate date = kToday.addDays(-(i * 7 % 150));
        records << record(QStringLiteral("Invs"),
                          {{QStringLiteral("IvNum"), invoiceNumber(i)},
                           {QStringLiteral("IvTran"), QStringLiteral("I")},
                           {QStringLiteral("IvCustNo"), customerNumber(i % kCustomersWithInvoices)},
                           {QStringLiteral("IvDate"), date.toString(QStringLiteral("MM/dd/yyyy"))},
                           {QStringLiteral("IvSortDt"), date.toString(QStringLiteral("yyyy/MM/dd"))},
                           {QStringLiteral("IvTerms"), QStringLiteral("Net 30 Days")},
                           {QStringLiteral("IvTot"), QStringLiteral("150.00")},
                           {QStringLiteral("IvBalDue"), i % 3 ? QStringLiteral("150.00") : QStringLiteral("0.00")},
                           {QStringLiteral("IvPdDate"), i % 3 ? QStringLiteral(" ") : QStringLiteral("2024/05/01")},
                           {QStringLiteral("IvShip1"), QStringLiteral("Acme Supply")},
                           {QStringLiteral("IvShip2"), QStringLiteral("12 Main Street")}});
    }
    createDatabase(folder, companySchema(), records);
}

// The look-up keys of one run: spread over the table, different in every run.
QList<int> lookupKeys(int run, int count)
{
    // 7919 has no common factor with 100,000 or 50,000, so the keys of a run are all different.
    // The run term moves the start, for example 104729 % 100000 = 4729 for run 1. The qint64 keeps
    // i * 7919 in 64 bits.
    QList<int> keys;
    for (int i = 0; i < kLookups; ++i)
        keys << int((qint64(i) * 7919 + run * 104729) % count);
    return keys;
}

// The invoice manager's grid columns.
QList<qvn::ui::TableColumn> invoiceColumns()
{
    // Column names are given in lower case, each with an empty second member.
    QList<qvn::ui::TableColumn> columns;
    for (const char *field : {"ivsortdt", "ivtran", "ivnum", "ivcustno", "ivsname", "ivtot", "ivbaldue", "ivskey",
                              "ivpaid", "ivpddate", "iulogin", "ivnotes"})
        columns.append({QString::fromLatin1(field), {}});
    return columns;
}

// The first figure is the server side and the second raw SQLite, both per look-up.
void report(const char *what, const PairedFigures &f)
{
    std::printf("%s\n", what);
    std::printf("  on a loopback qvnserver: %8.3f ms per look-up (median of %d pairs of runs of %d)\n", f.first, kRuns,
                kLookups);
    std::printf("  raw SQLite, same reads:  %8.3f ms\n", f.second);
    printRatio(f.ratio);
}

} // namespace

const BenchUsage kUsage{
    .measures = "The look-ups a user makes (a manager's first screen, the same through the grid, an invoice by "
                "number, a customer's aging) on a loopback qvnserver in a company of 100,000 invoices, against raw "
                "SQLite doing the same reads on a copy of the same table file (target: at most 3).",
    .options = {kServerOption},
    .operand = kTablesFolder,
    .missedTargetFails = true,
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const ServerBenchArguments args = serverBenchArguments(kUsage, app.arguments(), QStringLiteral(QVN_SERVER_PROGRAM));
    if (args.line.exitCode)
        return *args.line.exitCode;
    const QString coreFolder = args.folder + QStringLiteral("/lookups-core");
    const QString rawFolder = args.folder + QStringLiteral("/lookups-raw");
    return runReportingErrors([&] {
        makeTablesOnce({coreFolder, rawFolder}, QStringLiteral("Invs.FF2"),
                       QStringLiteral("%1 invoices for %2 customers").arg(kInvoices).arg(kCustomersWithInvoices),
                       makeTables);
        ServerProcess server(args.program, coreFolder);
        std::unique_ptr<qvn::remote::RemoteEngine> remote = qvn::remote::RemoteEngine::forServer(server.endpoint());
        logInForBench(*remote);
        Database db(remote.get());
        db.open();
        // Without limits no aging can be figured, so the bench stops.
        const std::optional<AgingLimits> limits = ReadAgingLimits(QStringLiteral("30"), QStringLiteral("60"),
                                                                  QStringLiteral("90"));
        if (!limits)
            throw std::runtime_error("no aging limits");

        QDir(rawFolder).mkpath(QStringLiteral(".raw"));
        Raw raw(rawFolder + QStringLiteral("/.raw/main.db"));
        raw.attach(rawFolder + QStringLiteral("/Invs.FF2"), QStringLiteral("t_Invs"));
        const TableDef &invs = *companyTable(QStringLiteral("Invs"));
        // An empty tail gives the whole index walk; "one" adds the key match and LIMIT 1; any
        // other tail, such as "all", adds only the key match. Every column of the table is
        // selected.
        const auto walkSql = [&](const char *index, const char *field, const QString &tail) {
            const IndexDef &i = indexOf(invs, QLatin1String(index));
            const QString key = detail::keyColumn(i, invs.field(QLatin1String(field))->name);
            return QStringLiteral("SELECT %1 FROM t_Invs.Invs INDEXED BY %2 %3 ORDER BY %4, qvn_id %5")
                .arg(columnList(invs), detail::indexSqlName(i.name),
                     tail.isEmpty() ? QString() : QStringLiteral("WHERE %1 = ?1").arg(key), key,
                     tail == QLatin1String("one") ? QStringLiteral("LIMIT 1") : QString());
        };
        // With an empty tail the statement ends in a space, which separates the appended LIMIT.
        sqlite3_stmt *screen = raw.prepare(walkSql("ino", "IvNum", {}) + QStringLiteral("LIMIT %1").arg(kScreenRows));
        sqlite3_stmt *byNumber = raw.prepare(walkSql("ino", "IvNum", QStringLiteral("one")));
        sqlite3_stmt *byCustomer = raw.prepare(walkSql("custn", "IvCustNo", QStringLiteral("all")));
        const int ivNum = columnOf(invs, "IvNum");
        const int ivTran = columnOf(invs, "IvTran");
        const int ivDate = columnOf(invs, "IvDate");
        const int ivBalance = columnOf(invs, "IvBalDue");

        // The table is made and opened inside the loop, so each look-up's figure includes the
        // open.
        auto coreScreen = [&](int) {
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < kLookups; ++i) {
                Table inv(&db, QStringLiteral("Invs"));
                inv.setIndexName(QStringLiteral("ino"));
                inv.open();
                // The loop stops early at end of table, so a table of fewer than 20 rows is read
                // to its end.
                for (int r = 0; r < kScreenRows && !inv.eof(); ++r, inv.next())
                    g_sink += quint64(inv.fieldByName(QStringLiteral("IvNum")).asString().size());
            }
            return msSince(t) / kLookups;
        };
        // Each look-up reads all of the first 20 rows and resets, so the next look-up starts at
        // the top again.
        auto rawScreen = [&](int) {
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < kLookups; ++i) {
                while (raw.step(screen))
                    readRow(screen);
                sqlite3_reset(screen);
            }
            return msSince(t) / kLookups;
        };

        const QList<qvn::ui::TableColumn> columns = invoiceColumns();
        auto coreGrid = [&](int) {
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < kLookups; ++i) {
                Table inv(&db, QStringLiteral("Invs"));
                inv.setIndexName(QStringLiteral("ino"));
                inv.open();
                qvn::ui::TableModel grid(&inv, columns);
                // The grid must report every invoice, stand on row 0 and have no error; this check
                // runs inside the timed loop.
                if (grid.rowCount() != kInvoices || grid.currentRow() != 0 || !grid.lastError().isEmpty())
                    throw std::runtime_error("the grid did not open on the first invoice");
                for (int c = 0; c < grid.columnCount(); ++c)
                    g_sink += quint64(grid.headerData(c, Qt::Horizontal).toString().size());
                for (int r = 0; r < kScreenRows; ++r)
                    for (int c = 0; c < grid.columnCount(); ++c)
                        g_sink += quint64(grid.data(grid.index(r, c)).toString().size());
            }
            return msSince(t) / kLookups;
        };

        // Opened once, outside the timing, so each number look-up times only the key search and
        // the read.
        Table open(&db, QStringLiteral("Invs"));
        open.setIndexName(QStringLiteral("ino"));
        open.open();
        auto coreNumber = [&](int run) {
            const QList<int> keys = lookupKeys(run, kInvoices);
            QElapsedTimer t;
            t.start();
            for (int k : keys) {
                // setKey must come before the key field is set, and gotoKey after it.
                open.setKey();
                open.fieldByName(QStringLiteral("IvNum")).setAsString(invoiceNumber(k));
                if (!open.gotoKey())
                    throw std::runtime_error("an invoice was not found");
                g_sink += quint64(open.fieldByName(QStringLiteral("IvBalDue")).asString().size());
            }
            return msSince(t) / kLookups;
        };
        auto rawNumber = [&](int run) {
            const QList<int> keys = lookupKeys(run, kInvoices);
            QElapsedTimer t;
            t.start();
            for (int k : keys) {
                bindText(byNumber, 1, invoiceNumber(k));
                // Comparing the number ensures the row found is the one asked for, not merely a
                // row.
                if (!raw.step(byNumber) || text(byNumber, ivNum) != invoiceNumber(k))
                    throw std::runtime_error("raw SQLite did not find an invoice");
                readRow(byNumber);
                sqlite3_reset(byNumber);
            }
            return msSince(t) / kLookups;
        };

        // Both totals grow over every run. They are compared once all pairs are done, so both
        // sides must age the same customers across those runs.
        qvn::Decimal coreTotal;
        auto coreAging = [&](int run) {
            const QList<int> keys = lookupKeys(run, kCustomersWithInvoices);
            QElapsedTimer t;
            t.start();
            for (int k : keys)
                coreTotal += AgeCustomer(db, customerNumber(k), *limits, QStringLiteral("M"), kToday).balance();
            return msSince(t) / kLookups;
        };
        qvn::Decimal rawTotal;
        auto rawAging = [&](int run) {
            const QList<int> keys = lookupKeys(run, kCustomersWithInvoices);
            QElapsedTimer t;
            t.start();
            for (int k : keys) {
                bindText(byCustomer, 1, customerNumber(k));
                while (raw.step(byCustomer)) {
                    readRow(byCustomer);
                    // Rows of transaction "Q" are left out of the raw sum.
                    if (text(byCustomer, ivTran) == QLatin1String("Q"))
                        continue;
                    const int age = int(
                        qvn::toDate(text(byCustomer, ivDate), qvn::ShortDatePattern::MonthFirst).daysTo(kToday));
                    // The balance is added once for each category flag that is set, for the
                    // comparison with AgeCustomer's balance.
                    const std::array<bool, 4> in = AgingCategories(age, *limits);
                    const qvn::Decimal balance = qvn::toAmount(text(byCustomer, ivBalance));
                    for (bool b : in)
                        if (b)
                            rawTotal += balance;
                }
                sqlite3_reset(byCustomer);
            }
            return msSince(t) / kLookups;
        };

        const PairedFigures firstScreen = measurePairs(kRuns, coreScreen, rawScreen);
        // The grid is measured against the same raw first-screen reads as the plain first screen.
        const PairedFigures grid = measurePairs(kRuns, coreGrid, rawScreen);
        const PairedFigures number = measurePairs(kRuns, coreNumber, rawNumber);
        const PairedFigures aging = measurePairs(kRuns, coreAging, rawAging);
        // Checked only after all four measurements, so a mismatch discards the figures.
        if (coreTotal != rawTotal)
            throw std::runtime_error("the aging and the raw reads did not sum the same balances");
        std::printf("Look-ups in %d invoices for %d customers\n\n", kInvoices, kCustomersWithInvoices);
        report("Invs opened on its number index, its first 20 rows read", firstScreen);
        report("the invoice manager's grid on Invs just opened, its count and first 20 rows drawn", grid);
        report("an invoice gone to by its number", number);
        report("one customer's aging (AgeCustomer)", aging);
        // Every one of the four ratios must be at most 3 for the target to count as met.
        const bool met = firstScreen.ratio <= 3 && grid.ratio <= 3 && number.ratio <= 3 && aging.ratio <= 3;
        // A quick run only shows that the bench works; its few rows measure nothing.
        if (!quickMode() && !met)
            throw std::runtime_error("target not met");
    });
}
