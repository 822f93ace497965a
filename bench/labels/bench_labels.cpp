// Filling the label queue from the tables, through the label rules on a loopback qvnserver, against raw SQLite
// reading the same rows from a copy of the same table files.
//
// - All customers: the wizard's load of every customer (AllRecordRows) over 20,000 customers, in the order of the
//   table's design index (by name), each made a queue row.
// - Aging category: the load of the customers with open items between 31 and 60 days old (BuildAgingOpenItems,
//   then AgingCategoryRows) over 20,000 open items, one in ten a deposit on account, beside 2,000 paid items
//   neither side visits: the unpaid items in paid-date order and the deposits from the transaction index, each
//   aged and sorted, then each customer of the category found by number.
// Both sides read the fields the loads use, not whole records.
//
// Each figure is the median of several runs; the ratio is the label rules on qvnserver / raw SQLite (target: at
// most 3).

#include "common/BenchCommon.h"
#include "common/RawSqlite.h"

#include "labels/QueueLoads.h"
#include "masterdata/Party.h"
#include "platform/core/DateFormat.h"
#include "platform/db/TableFile.h"
#include "platform/remote/RemoteEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>

using namespace qvn::bench;
using namespace qvn::db;

namespace {

// The customer count is also the modulus that spreads the invoice rows over customers in
// makeTables, and the exact number of rows the all-customers load must return.
const int kLabelCustomers = sized(20000, 40);
// Each open item becomes one aging line on both sides, so the two loads must each produce exactly
// this many lines.
const int kOpenItems = sized(20000, 40);
// At full size this is 20,000 / 10 = 2,000 paid items, written after the open ones at indices
// 20,000 to 21,999.
const int kPaidItems = kOpenItems / 10;
const int kRuns = sized(5, 1);
// A fixed day, so the items' ages, and with them their categories, come out the same on every run
// and on both sides.
const QDate kToday(2024, 6, 30);
// This is the category the raw side gives to ages from 31 to 60 days, the window the label rules
// are asked for.
const QString kCategory = QStringLiteral("2");

// Invoice rows take their customer numbers from the same fields the Customer rows are written
// with, so each item points at a customer that exists.
QString custNo(int i)
{
    return customerFields(i).value(QStringLiteral("CustNo"));
}

// Month-first text, as the raw side parses it back; for example, dated(7) is "06/23/2024".
QString dated(int daysAgo)
{
    return kToday.addDays(-daysAgo).toString(QStringLiteral("MM/dd/yyyy"));
}

void makeTables(const QString &folder)
{
    // The user records come first, then the customers, then every invoice row, all written by one
    // createDatabase call.
    QList<NewRecord> records = userRecords();
    for (int i = 0; i < kLabelCustomers; ++i)
        records << record(QStringLiteral("Customer"), customerFields(i));
    // Indices below kOpenItems are open items; the rest are paid. Item dates are i * 7 % 150 days
    // back, so ages run from 0 to 149.
    for (int i = 0; i < kOpenItems + kPaidItems; ++i) {
        const bool paid = i >= kOpenItems;
        // Every tenth open item (i = 9, 19, …) is a deposit, 2,000 of 20,000 at full size. It has
        // a negative balance and a paid date, so the unpaid walk stops before it and only the
        // deposit walk visits it.
        const bool deposit = !paid && i % 10 == 9;
        records << record(
            QStringLiteral("Invs"),
            {{QStringLiteral("IvNum"), QStringLiteral("B%1").arg(i)},
             {QStringLiteral("IvTran"), deposit ? QStringLiteral("D") : QStringLiteral("I")},
             {QStringLiteral("IvCustNo"), custNo((i * 13) % kLabelCustomers)},
             {QStringLiteral("IvDate"), dated(i * 7 % 150)},
             {QStringLiteral("IvBalDue"), deposit ? QStringLiteral("-25.00") : QStringLiteral("150.00")},
             {QStringLiteral("IvPostFlg"), QStringLiteral(" ")},
             {QStringLiteral("IvPdDate"), paid || deposit ? QStringLiteral("2024/01/02") : QStringLiteral(" ")}});
    }
    createDatabase(folder, companySchema(), records);
}

// The fields each load reads (the label rules name them to the engine too): the customers' queue rows, and the
// open items' aging lines.
const QStringList kCustomerFields = PartyLabelFields();
// The order matters: columnIn turns a field's place in this list into its result column.
const QStringList kItemFields = {QStringLiteral("IvNum"),    QStringLiteral("IvTran"),   QStringLiteral("IvCustNo"),
                                 QStringLiteral("IvDate"),   QStringLiteral("IvBalDue"), QStringLiteral("IvPdDate"),
                                 QStringLiteral("IvPostFlg")};

// "qvn_id" and those fields, quoted: a field's column is its place in the list plus one.
QString columnsOf(const QStringList &fields)
{
    // qvn_id takes result column 0, which shifts every field one place to the right.
    QStringList cols{QStringLiteral("qvn_id")};
    for (const QString &f : fields)
        cols.append(detail::quoteIdentifier(f));
    return cols.join(QLatin1String(", "));
}

// For example, IvTran is at place 1 in kItemFields, so its result column is 2.
int columnIn(const QStringList &fields, const char *field)
{
    return int(fields.indexOf(QLatin1String(field))) + 1;
}

// The fields of every row of table along its one-field index, from the key compared by op onwards (no key: all of
// them).
QString walkSql(const TableDef &def, const QStringList &fields, const QString &table, const QString &index,
                const QString &field, const QString &op = {})
{
    // INDEXED BY makes SQLite walk the same index the engine uses, and the qvn_id tie-break fixes
    // the order of rows that share a key. For example, the customer walk comes out as "SELECT
    // qvn_id, … FROM t_Customer.Customer INDEXED BY … ORDER BY <key>, qvn_id" with no WHERE
    // clause, and op ">=" adds "WHERE <key> >= ?1".
    const IndexDef &i = indexOf(def, index);
    const QString key = detail::keyColumn(i, field);
    return QStringLiteral("SELECT %1 FROM t_%2.%2 INDEXED BY %3 %4 ORDER BY %5, qvn_id")
        .arg(columnsOf(fields), table, detail::indexSqlName(i.name),
             op.isEmpty() ? QString() : QStringLiteral("WHERE %1 %2 ?1").arg(key, op), key);
}

} // namespace

// The bench takes one server option and the tables folder as its operand.
const BenchUsage kUsage{
    .measures = "Filling the label queue from the tables (all of 20,000 customers; an aging category over 20,000 open "
                "items) through the label rules on a loopback qvnserver, against raw SQLite reading the same rows "
                "from a copy of the same table files (target: at most 3).",
    .options = {kServerOption},
    .operand = kTablesFolder,
    .missedTargetFails = true,
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // When argument handling yields an exit code, main returns it and runs nothing.
    const ServerBenchArguments args = serverBenchArguments(kUsage, app.arguments(), QStringLiteral(QVN_SERVER_PROGRAM));
    if (args.line.exitCode)
        return *args.line.exitCode;
    // Each side gets its own copy of the same tables: the server serves one folder and raw SQLite
    // opens the other.
    const QString coreFolder = args.folder + QStringLiteral("/labels-core");
    const QString rawFolder = args.folder + QStringLiteral("/labels-raw");
    return runReportingErrors([&] {
        // The description names the data set by its three counts, for example "20000 customers,
        // 20000 open and 2000 paid items".
        makeTablesOnce({coreFolder, rawFolder}, QStringLiteral("Invs.FF2"),
                       QStringLiteral("%1 customers, %2 open and %3 paid items")
                           .arg(kLabelCustomers)
                           .arg(kOpenItems)
                           .arg(kPaidItems),
                       makeTables);

        // The server must be running before the engine connects to its endpoint, and the login
        // must come before the database is opened over that engine.
        ServerProcess server(args.program, coreFolder);
        std::unique_ptr<qvn::remote::RemoteEngine> remote = qvn::remote::RemoteEngine::forServer(server.endpoint());
        logInForBench(*remote);
        Database db(remote.get());
        db.open();

        // Set by each core aging run. rawAging compares its own customer count against it, so a
        // raw aging run made before any core aging run would see -1 and throw.
        int categoryRows = -1;
        auto coreAll = [&](int) {
            QElapsedTimer t;
            t.start();
            const QList<LabelRow> rows = AllRecordRows(db, LabelSource::Customers);
            const double ms = msSince(t);
            // The count is checked after the clock is read, so the check stays out of the figure.
            if (rows.size() != kLabelCustomers)
                throw std::runtime_error("the load found another number of customers");
            return ms;
        };
        auto coreAging = [&](int) {
            QElapsedTimer t;
            t.start();
            // These limits match the raw side's 30/60/90 cut-offs.
            const AgingOpenItems items = BuildAgingOpenItems(db, QStringLiteral("30"), QStringLiteral("60"),
                                                             QStringLiteral("90"), kToday);
            const QList<LabelRow> rows = AgingCategoryRows(db, items.lines, kCategory);
            const double ms = msSince(t);
            // At full size this is 18,000 unpaid invoices plus 2,000 deposits; the 2,000 paid
            // items must not appear.
            if (items.lines.size() != kOpenItems)
                throw std::runtime_error("the load found another number of open items");
            categoryRows = int(rows.size());
            return ms;
        };

        // The attached table files become the schemas t_Invs and t_Customer, which is what
        // walkSql's "t_%2.%2" names.
        QDir(rawFolder).mkpath(QStringLiteral(".raw"));
        Raw raw(rawFolder + QStringLiteral("/.raw/main.db"));
        for (const char *table : {"Invs", "Customer"})
            raw.attach(rawFolder + QLatin1Char('/') + QLatin1String(table) + QStringLiteral(".FF2"),
                       QStringLiteral("t_") + QLatin1String(table));
        const TableDef &invsDef = *companyTable(QStringLiteral("Invs"));
        const TableDef &custDef = *companyTable(QStringLiteral("Customer"));
        // The load walks the customers in the order the table opens on, its design index (by name).
        sqlite3_stmt *allCustomers = raw.prepare(walkSql(custDef, kCustomerFields, QStringLiteral("Customer"),
                                                         QStringLiteral("cname"), QStringLiteral("CustName")));
        // No WHERE clause here: the walk starts at the smallest paid date and relies on blank paid
        // dates sorting first; the loop below stops at the first real date.
        sqlite3_stmt *unpaid = raw.prepare(
            walkSql(invsDef, kItemFields, QStringLiteral("Invs"), QStringLiteral("ipaid"), QStringLiteral("IvPdDate")));
        // Starts at the first "D" in the transaction index; the loop below stops at the first row
        // that is not "D".
        sqlite3_stmt *deposits = raw.prepare(walkSql(invsDef, kItemFields, QStringLiteral("Invs"),
                                                     QStringLiteral("itran"), QStringLiteral("IvTran"),
                                                     QStringLiteral(">=")));
        // An equality walk with LIMIT 1 gives at most the first customer with the number, in index
        // order.
        sqlite3_stmt *findCustomer = raw.prepare(walkSql(custDef, kCustomerFields, QStringLiteral("Customer"),
                                                         QStringLiteral("custno"), QStringLiteral("CustNo"),
                                                         QStringLiteral("=")) +
                                                 QStringLiteral(" LIMIT 1"));
        // The result columns are worked out once, outside the timed loops.
        const int custNumber = columnIn(kCustomerFields, "CustNo");
        const int custName = columnIn(kCustomerFields, "CustName");
        const int custSort = columnIn(kCustomerFields, "MLSC");
        const int custType = columnIn(kCustomerFields, "CType");
        const int ivNum = columnIn(kItemFields, "IvNum");
        const int ivTran = columnIn(kItemFields, "IvTran");
        const int ivCust = columnIn(kItemFields, "IvCustNo");
        const int ivDate = columnIn(kItemFields, "IvDate");
        const int ivBalance = columnIn(kItemFields, "IvBalDue");
        const int ivPaid = columnIn(kItemFields, "IvPdDate");
        const int ivPosted = columnIn(kItemFields, "IvPostFlg");

        // readRow reads every selected column, so the raw side does as much reading as a full row
        // of these fields would need.
        auto customerRow = [&](sqlite3_stmt *st) {
            readRow(st);
            return LabelRow{text(st, custNumber), text(st, custName), text(st, custSort), text(st, custType),
                            QStringLiteral("C")};
        };
        // Customers with an empty name are not queued.
        auto rawAll = [&](int) {
            QElapsedTimer t;
            t.start();
            QList<LabelRow> rows;
            while (raw.step(allCustomers))
                if (!text(allCustomers, custName).isEmpty())
                    rows << customerRow(allCustomers);
            // The reset lets the next run start again at the first row; g_sink keeps the result in
            // use.
            sqlite3_reset(allCustomers);
            g_sink += quint64(rows.size());
            return msSince(t);
        };
        auto rawAging = [&](int) {
            QElapsedTimer t;
            t.start();
            QStringList lines;
            auto add = [&](sqlite3_stmt *st) {
                readRow(st);
                // Age is counted in days up to kToday; for example, open item 5 is dated 35 days
                // back, which is over 30 and not over 60, so it gets category "2".
                const int age = int(
                    qvn::parseShortDate(text(st, ivDate), qvn::ShortDatePattern::MonthFirst).daysTo(kToday));
                const QString category = age > 90   ? QStringLiteral("4")
                                         : age > 60 ? QStringLiteral("3")
                                         : age > 30 ? QStringLiteral("2")
                                                    : QStringLiteral("1");
                // Each line is the customer number padded to 8 characters, a space, the
                // one-character category at offset 9, a space and the balance right-justified in
                // 12 characters. Sorting the lines therefore groups them by customer first.
                lines << text(st, ivCust).leftJustified(8, QLatin1Char(' ')) + QLatin1Char(' ') + category +
                             QLatin1Char(' ') +
                             text(st, ivBalance).trimmed().rightJustified(12, QLatin1Char(' '), true);
            };
            // A paid date of 4 or fewer characters after trimming counts as unpaid; "2024/01/02"
            // has 10, so the walk ends there. Transactions "Q" and "R" and rows without a number
            // are skipped.
            while (raw.step(unpaid) && text(unpaid, ivPaid).trimmed().size() <= 4) {
                const QString tran = text(unpaid, ivTran);
                if (tran != QLatin1String("Q") && tran != QLatin1String("R") && !text(unpaid, ivNum).isEmpty())
                    add(unpaid);
            }
            sqlite3_reset(unpaid);
            // The deposit walk skips posted rows ("P") as well as rows without a number.
            bindText(deposits, 1, QStringLiteral("D"));
            while (raw.step(deposits) && text(deposits, ivTran) == QLatin1String("D"))
                if (!text(deposits, ivNum).isEmpty() && text(deposits, ivPosted) != QLatin1String("P"))
                    add(deposits);
            sqlite3_reset(deposits);
            // The stable, case-insensitive sort keeps each customer's lines together, which the
            // repeat check below depends on.
            std::stable_sort(lines.begin(), lines.end(),
                             [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
            QList<LabelRow> rows;
            QString last;
            for (const QString &line : lines) {
                const QString number = line.left(8).trimmed();
                // Offset 9 holds the category. A number equal to the last customer found is a
                // further line of a customer already queued.
                if (line.mid(9, 1).trimmed() != kCategory || number == last)
                    continue;
                bindText(findCustomer, 1, number);
                const bool found = raw.step(findCustomer);
                if (found) {
                    rows << customerRow(findCustomer);
                    // last only changes when a customer is found, so another line with an unknown
                    // number searches again.
                    last = text(findCustomer, custNumber).trimmed().left(9);
                }
                sqlite3_reset(findCustomer);
            }
            // The raw load must match the core counts: kOpenItems lines, and the same number of
            // queued customers.
            if (lines.size() != kOpenItems || rows.size() != categoryRows)
                throw std::runtime_error("raw SQLite found other open items or customers than the label rules");
            return msSince(t);
        };

        // Each pair holds the core median and the raw median of kRuns runs, in milliseconds.
        const auto [allCore, allRaw] = measure(kRuns, coreAll, rawAll);
        const auto [agingCore, agingRaw] = measure(kRuns, coreAging, rawAging);
        // A ratio above 1 means the label rules took longer than raw SQLite.
        const double allRatio = allCore / allRaw;
        const double agingRatio = agingCore / agingRaw;
        std::printf("all of %d customers into the label queue\n", kLabelCustomers);
        std::printf("  label rules on a loopback qvnserver: %9.2f ms (median of %d)\n", allCore, kRuns);
        std::printf("  raw SQLite, the same rows:           %9.2f ms\n", allRaw);
        printRatio(allRatio);
        std::printf("aging category %s over %d open items (%d customers queued)\n", qPrintable(kCategory), kOpenItems,
                    categoryRows);
        std::printf("  label rules on a loopback qvnserver: %9.2f ms (median of %d)\n", agingCore, kRuns);
        std::printf("  raw SQLite, the same rows:           %9.2f ms\n", agingRaw);
        printRatio(agingRatio);
        // A quick run only shows that the bench works; its few rows measure nothing.
        if (!quickMode() && (allRatio > 3.0 || agingRatio > 3.0))
            throw std::runtime_error("target not met");
    });
}
