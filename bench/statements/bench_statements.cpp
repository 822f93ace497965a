// The statements' reads through the statements core on a loopback qvnserver, against the one SQL query a user would
// run for the same result in raw SQLite on a copy of the same table files, for a company of 5,000 customers with 20
// documents each (100,000 in all, a third of them paid, a few of them deposits, quotes and repeat masters).
//
// - Open-item scan (ScanStatementOpenItems): `Invs` read on index "ipaid" while the paid date is blank, then the
//   deposits on index "itran"; one line per open item, sorted by customer and category. The floor: one query giving
//   every open item with its customer, its category and its balance in that order.
// - Every customer's statement (what LoadStatement reads, through MakeStatement): `Customer` read in number order,
//   and for each customer its documents read on index "custn" (through one `Invs` handle kept open for the run, as
//   the batch run does), the rows, totals and aging made and sorted. The floor: one query joining every customer to
//   its documents and to their sums (a GROUP BY), giving each statement's rows in date order with the customer's
//   totals and aging.
//
// Both sides are checked against each other: the same open items in the same order, the same number of statement
// rows, every customer's balance the same. The two sides run in alternating pairs; the ratio is the median of the
// pairs' ratios, core on qvnserver / raw SQLite (targets: the scan at most 3, the statements at most 1.5).

#include "common/BenchCommon.h"
#include "common/RawSqlite.h"

#include "platform/db/TableFile.h"
#include "platform/remote/RemoteEngine.h"
#include "shell/common/AgingCategory.h"
#include "statements/Statement.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMap>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <stdexcept>

using namespace qvn::bench;
using namespace qvn::db;

namespace {

const int kStatementCustomers = sized(5000, 10);
constexpr int kDocumentsEach = 20;
const int kPairs = sized(11, 1);
constexpr double kScanTarget = 3.0;
constexpr double kStatementsTarget = 1.5;
const QDate kToday(2024, 6, 30);
const AgingLimits kLimits{30, 60, 90};

QString custNo(int i)
{
    return customerFields(i).value(QStringLiteral("CustNo"));
}

// Document k of customer i: mostly invoices, every third one paid, one deposit, one quote and one repeat master
// each, ages spread over the four aging buckets.
QHash<QString, QString> documentFields(int i, int k)
{
    const int age = (i * 7 + k * 11) % 150;
    const QDate date = kToday.addDays(-age);
    const bool paid = k % 3 == 0;
    QString tran = QStringLiteral("I");
    if (k == 1)
        tran = QStringLiteral("D");
    else if (k == 2)
        tran = QStringLiteral("Q");
    else if (k == 4)
        tran = QStringLiteral("R");
    const QString total = QStringLiteral("%1.%2").arg(100 + (i + k) % 400).arg(k % 10 * 10, 2, 10, QLatin1Char('0'));
    return {{QStringLiteral("IvNum"), QStringLiteral("S%1-%2").arg(i).arg(k)},
            {QStringLiteral("IvTran"), tran},
            {QStringLiteral("IvCustNo"), custNo(i)},
            {QStringLiteral("IvSName"), customerFields(i).value(QStringLiteral("CShortName"))},
            {QStringLiteral("IvDate"), date.toString(QStringLiteral("MM/dd/yyyy"))},
            {QStringLiteral("IvSortDt"), date.toString(QStringLiteral("yyyy/MM/dd"))},
            {QStringLiteral("IvStmtNote"), k % 5 == 0 ? QStringLiteral("Thank you") : QString()},
            {QStringLiteral("IvTot"), total},
            {QStringLiteral("IvBalDue"), paid ? QStringLiteral("0.00") : total},
            {QStringLiteral("IvPaid"), paid ? total : QStringLiteral("0.00")},
            {QStringLiteral("IvPostFlg"), QStringLiteral(" ")},
            {QStringLiteral("IvPdDate"),
             paid ? date.addDays(20).toString(QStringLiteral("yyyy/MM/dd")) : QStringLiteral(" ")}};
}

void makeTables(const QString &folder)
{
    QList<NewRecord> records = userRecords();
    for (int i = 0; i < kStatementCustomers; ++i) {
        records << record(QStringLiteral("Customer"), customerFields(i));
        for (int k = 0; k < kDocumentsEach; ++k)
            records << record(QStringLiteral("Invs"), documentFields(i, k));
    }
    createDatabase(folder, companySchema(), records);
}

// The age in days of an item dated `date` (a column "mm/dd/yyyy" or "yyyy/mm/dd") on the bench's today.
QString ageSql(const QString &date, bool monthFirst)
{
    const QString iso = monthFirst ? QStringLiteral("substr(%1, 7, 4) || '-' || substr(%1, 1, 2) || '-' || "
                                                    "substr(%1, 4, 2)")
                                         .arg(date)
                                   : QStringLiteral("replace(trim(%1), '/', '-')").arg(date);
    return QStringLiteral("CAST(julianday('%1') - julianday(%2) AS INTEGER)").arg(kToday.toString(Qt::ISODate), iso);
}

// The category of an age by the bench's limits, "1" to "4".
QString categorySql(const QString &age)
{
    return QStringLiteral("CASE WHEN %1 <= %2 THEN '1' WHEN %1 <= %3 THEN '2' WHEN %1 <= %4 THEN '3' ELSE '4' END")
        .arg(age)
        .arg(kLimits.days1)
        .arg(kLimits.days2)
        .arg(kLimits.days3);
}

QString keyOf(const TableDef &def, const char *index, const char *field)
{
    return detail::keyColumn(indexOf(def, QString::fromLatin1(index)), QString::fromLatin1(field));
}

QString indexed(const TableDef &def, const char *index, const QString &as = QString())
{
    return QStringLiteral("t_%1.%1 %2 INDEXED BY %3")
        .arg(def.name, as, detail::indexSqlName(indexOf(def, QString::fromLatin1(index)).name));
}

// Every open item: its customer, its category and its balance, by customer and category. Each item's age is
// reckoned once (a materialized table), not once in each test of its category.
QString openItemsSql(const TableDef &invs)
{
    const QString item =
        QStringLiteral("IvCustNo AS cust, IvBalDue AS balance, %1 AS age").arg(ageSql(QStringLiteral("IvDate"), true));
    return QStringLiteral("WITH items AS MATERIALIZED (SELECT %1 FROM %2 WHERE %3 < '0' AND IvTran NOT IN ('Q', 'R') "
                          "AND trim(IvNum) <> '' UNION ALL SELECT %1 FROM %4 WHERE %5 = 'D' AND trim(IvNum) <> '' AND "
                          "IvPostFlg <> 'P' AND length(trim(IvPdDate)) > 4) "
                          "SELECT cust, %6 AS cat, balance FROM items ORDER BY cust COLLATE NOCASE, cat")
        .arg(item, indexed(invs, "ipaid"), keyOf(invs, "ipaid", "IvPdDate"), indexed(invs, "itran"),
             keyOf(invs, "itran", "IvTran"), categorySql(QStringLiteral("age")));
}

// Every customer's statement: its name and address, its documents but quotes in date order with their note (or the
// caption of their kind), total, paid and balance, and the customer's totals and four aging sums (a GROUP BY over
// the documents, each aged once).
QString statementsSql(const TableDef &customers, const TableDef &invs)
{
    const QString custKey = keyOf(invs, "custn", "IvCustNo");
    QStringList captions;
    for (const char *tran : {"I", "X", "Z", "D", "T", "G", "R"})
        captions
            << QStringLiteral("WHEN '%1' THEN '%2'").arg(QLatin1String(tran), TransactionCaption(QLatin1String(tran)));
    QStringList aging;
    for (int category = 1; category <= 4; ++category)
        aging << QStringLiteral("SUM(CASE WHEN bal <> 0 AND cat = '%1' THEN bal ELSE 0 END) AS a%1").arg(category);
    return QStringLiteral(
               "WITH aged AS MATERIALIZED (SELECT %1 AS cust, CAST(IvTot AS REAL) AS tot, CAST(IvPaid AS REAL) AS "
               "paid, "
               "CAST(IvBalDue AS REAL) AS bal, %2 AS age FROM t_%3.%3 WHERE IvTran <> 'Q'), "
               "sums AS (SELECT cust, SUM(tot) AS total, SUM(paid) AS paid, SUM(bal) AS balance, %4 "
               "FROM (SELECT cust, tot, paid, bal, %5 AS cat FROM aged) GROUP BY cust) "
               "SELECT c.CustNo, c.CustName, c.CustAdd1, c.CustAdd2, c.CustAdd3, c.CustAdd4, i.IvSortDt, i.IvNum, "
               "CASE WHEN trim(i.IvStmtNote) <> '' THEN trim(i.IvStmtNote) ELSE CASE i.IvTran %6 ELSE '' END END, "
               "i.IvTot, i.IvPaid, i.IvBalDue, i.IvTran, s.total, s.paid, s.balance, s.a1, s.a2, s.a3, s.a4 "
               "FROM %7 JOIN %8 ON i.%1 = substr(trim(c.CustNo), 1, 8) JOIN sums s ON s.cust = i.%1 "
               "WHERE i.IvTran <> 'Q' ORDER BY c.CustNo, i.IvSortDt, i.IvNum")
        .arg(custKey, ageSql(QStringLiteral("IvSortDt"), false), invs.name, aging.join(QStringLiteral(", ")),
             categorySql(QStringLiteral("age")), captions.join(QLatin1Char(' ')),
             indexed(customers, "custno", QStringLiteral("c")), indexed(invs, "custn", QStringLiteral("i")));
}

} // namespace

const BenchUsage kUsage{
    .measures = "The statements' reads (the open-item scan, and every customer's statement) through the statements "
                "core on a loopback qvnserver, for 5,000 customers with 20 documents each, against one SQL query "
                "giving the same result in raw SQLite (targets: the scan at most 3, the statements at most 1.5).",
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
    const QString coreFolder = args.folder + QStringLiteral("/statements-core");
    const QString rawFolder = args.folder + QStringLiteral("/statements-raw");
    return runReportingErrors([&] {
        makeTablesOnce(
            {coreFolder, rawFolder}, QStringLiteral("Invs.FF2"),
            QStringLiteral("%1 customers with %2 documents each").arg(kStatementCustomers).arg(kDocumentsEach),
            makeTables);

        ServerProcess server(args.program, coreFolder);
        std::unique_ptr<qvn::remote::RemoteEngine> remote = qvn::remote::RemoteEngine::forServer(server.endpoint());
        logInForBench(*remote);
        Database db(remote.get());
        db.open();

        // What each side found, kept on a run of its own after the timed ones (for the check, not timed).
        bool keep = false;
        QStringList coreItemKeys;
        auto coreScan = [&](int) {
            QElapsedTimer t;
            t.start();
            const QList<OpenItem> items = ScanStatementOpenItems(db, kLimits, kToday);
            const double ms = msSince(t);
            if (keep)
                for (const OpenItem &item : items)
                    coreItemKeys << item.custNo + QLatin1Char(' ') + item.category;
            return ms;
        };
        qint64 coreRows = 0;
        QMap<QString, QString> coreBalances; // customer -> balance
        auto coreStatements = [&](int) {
            QElapsedTimer t;
            t.start();
            coreRows = 0;
            Table customers(&db, QStringLiteral("Customer"));
            customers.setIndexName(QStringLiteral("custno"));
            customers.open();
            // The documents through one handle for the run, as the batch run keeps it.
            Table invs(&db, QStringLiteral("Invs"));
            for (customers.first(); !customers.eof(); customers.next()) {
                const LoadedStatement s = MakeStatement(invs, StatementCustomerOf(customers), false, kLimits, kToday);
                coreRows += s.sheet.documentCount();
                if (keep && s.sheet.documentCount() > 0)
                    coreBalances.insert(s.sheet.custNo.trimmed(),
                                        QString(s.sheet.totals()[5]).remove(QLatin1Char(',')));
            }
            return msSince(t);
        };

        QDir(rawFolder).mkpath(QStringLiteral(".raw"));
        Raw raw(rawFolder + QStringLiteral("/.raw/main.db"));
        // The floor's sorts and grouped tables stay in memory, as a workstation's would.
        raw.exec(QStringLiteral("PRAGMA temp_store = MEMORY"));
        for (const char *table : {"Invs", "Customer"})
            raw.attach(rawFolder + QLatin1Char('/') + QLatin1String(table) + QStringLiteral(".FF2"),
                       QStringLiteral("t_") + QLatin1String(table));
        const TableDef &invsDef = *companyTable(QStringLiteral("Invs"));
        const TableDef &custDef = *companyTable(QStringLiteral("Customer"));
        sqlite3_stmt *openItems = raw.prepare(openItemsSql(invsDef));
        sqlite3_stmt *statements = raw.prepare(statementsSql(custDef, invsDef));

        QStringList rawItemKeys;
        auto rawScan = [&](int) {
            QElapsedTimer t;
            t.start();
            while (raw.step(openItems)) {
                readRowAsStored(openItems);
                if (keep)
                    rawItemKeys << text(openItems, 0).trimmed() + QLatin1Char(' ') + text(openItems, 1);
            }
            sqlite3_reset(openItems);
            return msSince(t);
        };

        qint64 rawRows = 0;
        QMap<QString, QString> rawBalances; // customer -> balance
        auto rawStatements = [&](int) {
            QElapsedTimer t;
            t.start();
            rawRows = 0;
            QString last;
            while (raw.step(statements)) {
                readRowAsStored(statements);
                ++rawRows;
                if (!keep)
                    continue;
                const QString cust = text(statements, 0).trimmed();
                if (cust != last)
                    rawBalances.insert(cust, QString::number(sqlite3_column_double(statements, 15), 'f', 2));
                last = cust;
            }
            sqlite3_reset(statements);
            return msSince(t);
        };

        const PairedFigures scan = measurePairs(kPairs, coreScan, rawScan);
        const PairedFigures load = measurePairs(kPairs, coreStatements, rawStatements);
        keep = true;
        coreScan(0);
        rawScan(0);
        coreStatements(0);
        rawStatements(0);
        if (coreItemKeys != rawItemKeys || coreItemKeys.isEmpty())
            throw std::runtime_error("the two scans found other open items");
        if (coreRows != rawRows || coreRows == 0)
            throw std::runtime_error("the two statement runs listed another number of documents");
        if (coreBalances != rawBalances)
            throw std::runtime_error("the two statement runs found other balances");
        const int documents = kStatementCustomers * kDocumentsEach;
        std::printf("open-item scan of %d documents (%lld open items)\n", documents, qlonglong(coreItemKeys.size()));
        std::printf("  scan on a loopback qvnserver: %9.2f ms (median of %d pairs)\n", scan.first, kPairs);
        std::printf("  raw SQLite, one query:        %9.2f ms\n", scan.second);
        printRatio(scan.ratio, kScanTarget);
        std::printf("statements of %d customers (%lld document rows)\n", kStatementCustomers, qlonglong(coreRows));
        std::printf("  loaded on a loopback qvnserver: %9.2f ms (median of %d pairs)\n", load.first, kPairs);
        std::printf("  raw SQLite, one query:          %9.2f ms\n", load.second);
        printRatio(load.ratio, kStatementsTarget);
        // A quick run only shows that the bench works; its few rows measure nothing.
        if (!quickMode() && (scan.ratio > kScanTarget || load.ratio > kStatementsTarget))
            throw std::runtime_error("target not met");
    });
}
