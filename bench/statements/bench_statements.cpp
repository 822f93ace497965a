// The statements' reads through the statements core on a loopback qvnserver, against raw SQLite doing the same
// reads on a copy of the same table files, for a company of 5,000 customers with 20 documents each (100,000 in
// all, a third of them paid, a few of them deposits, quotes and repeat masters).
//
// - Open-item scan (ScanStatementOpenItems): `Invs` read on index "ipaid" while the paid date is blank, then the
//   deposits on index "itran"; one line per open item, sorted by customer and category.
// - Every customer's statement (what LoadStatement reads, through MakeStatement): `Customer` read in number order,
//   and for each customer its documents read on index "custn" (through one `Invs` handle kept open for the run, as
//   the batch run does), the rows, totals and aging made and sorted; raw SQLite asks for each customer's documents,
//   the fields a statement reads.
//
// The two sides run in alternating pairs; the ratio is the median of the pairs' ratios, core on qvnserver / raw
// SQLite (targets: the scan at most 3, the statements at most 1.5).
//
// Usage: qvn_bench_statements [--server <qvnserver program>] [folder]

#include "common/BenchCommon.h"
#include "common/RawSqlite.h"

#include "platform/core/Conversion.h"
#include "platform/core/Decimal.h"
#include "platform/db/TableFile.h"
#include "platform/remote/RemoteEngine.h"
#include "shell/common/AgingCategory.h"
#include "shell/common/Helpers.h"
#include "statements/Statement.h"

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

// Every row of table in the order of index (one key field), from the first key at or after ?1.
QString fromKeySql(const TableDef &def, const QString &index, const QString &field, const QString &compare)
{
    const IndexDef &i = indexOf(def, index);
    const QString key = detail::keyColumn(i, field);
    return QStringLiteral("SELECT %1 FROM t_%2.%2 INDEXED BY %3 WHERE %4 %5 ?1 ORDER BY %4, qvn_id")
        .arg(columnList(def), def.name, detail::indexSqlName(i.name), key, compare);
}

QString amountText(const qvn::Decimal &value)
{
    return value.format(u",0.00");
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const ServerBenchArguments args = serverBenchArguments(app.arguments().mid(1), QStringLiteral(QVN_SERVER_PROGRAM));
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

        qsizetype coreItems = 0;
        auto coreScan = [&](int) {
            QElapsedTimer t;
            t.start();
            const QList<OpenItem> items = ScanStatementOpenItems(db, kLimits, kToday);
            const double ms = msSince(t);
            coreItems = items.size();
            g_sink += quint64(items.size());
            return ms;
        };
        qint64 coreRows = 0;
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
            }
            return msSince(t);
        };

        QDir(rawFolder).mkpath(QStringLiteral(".raw"));
        Raw raw(rawFolder + QStringLiteral("/.raw/main.db"));
        for (const char *table : {"Invs", "Customer"})
            raw.attach(rawFolder + QLatin1Char('/') + QLatin1String(table) + QStringLiteral(".FF2"),
                       QStringLiteral("t_") + QLatin1String(table));
        const TableDef &invsDef = *companyTable(QStringLiteral("Invs"));
        const TableDef &custDef = *companyTable(QStringLiteral("Customer"));
        sqlite3_stmt *byPaidDate = raw.prepare(
            fromKeySql(invsDef, QStringLiteral("ipaid"), QStringLiteral("IvPdDate"), QStringLiteral(">=")));
        sqlite3_stmt *byTran = raw.prepare(
            fromKeySql(invsDef, QStringLiteral("itran"), QStringLiteral("IvTran"), QStringLiteral(">=")));
        // The statement reads the fields it shows, and so does raw SQLite.
        const TableDef stmtDef = withFieldsOnly(invsDef, StatementDocumentFields());
        sqlite3_stmt *byCustomer = raw.prepare(
            fromKeySql(stmtDef, QStringLiteral("custn"), QStringLiteral("IvCustNo"), QStringLiteral("=")));
        sqlite3_stmt *allCustomers = raw.prepare(
            fromKeySql(custDef, QStringLiteral("custno"), QStringLiteral("CustNo"), QStringLiteral(">=")));
        const int ivNum = columnOf(invsDef, "IvNum");
        const int ivTran = columnOf(invsDef, "IvTran");
        const int ivCust = columnOf(invsDef, "IvCustNo");
        const int ivDate = columnOf(invsDef, "IvDate");
        const int ivBal = columnOf(invsDef, "IvBalDue");
        const int ivPdDate = columnOf(invsDef, "IvPdDate");
        const int ivPost = columnOf(invsDef, "IvPostFlg");
        const int sNum = columnOf(stmtDef, "IvNum");
        const int sTran = columnOf(stmtDef, "IvTran");
        const int sSortDt = columnOf(stmtDef, "IvSortDt");
        const int sBal = columnOf(stmtDef, "IvBalDue");
        const int sTot = columnOf(stmtDef, "IvTot");
        const int sPaid = columnOf(stmtDef, "IvPaid");
        const int sNote = columnOf(stmtDef, "IvStmtNote");
        const int cNo = columnOf(custDef, "CustNo");
        const int cName = columnOf(custDef, "CustName");
        const int cAdd1 = columnOf(custDef, "CustAdd1");

        qsizetype rawItems = 0;
        auto rawScan = [&](int) {
            QElapsedTimer t;
            t.start();
            QStringList lines;
            auto item = [&](sqlite3_stmt *st) {
                const QDate date = qvn::toDate(text(st, ivDate).trimmed(), qvn::ShortDatePattern::MonthFirst);
                lines << PadRight(text(st, ivCust), QLatin1Char(' '), 8) + QLatin1Char(' ') +
                             OpenItemCategory(int(date.daysTo(kToday)), kLimits) + QLatin1Char(' ') +
                             PadLeft(text(st, ivBal), 12);
            };
            bindText(byPaidDate, 1, QString());
            while (raw.step(byPaidDate)) {
                readRow(byPaidDate);
                if (text(byPaidDate, ivPdDate).trimmed().size() > 4)
                    break;
                const QString tran = text(byPaidDate, ivTran);
                if (tran != QLatin1String("Q") && tran != QLatin1String("R") &&
                    !text(byPaidDate, ivNum).trimmed().isEmpty())
                    item(byPaidDate);
            }
            sqlite3_reset(byPaidDate);
            bindText(byTran, 1, QStringLiteral("D"));
            while (raw.step(byTran)) {
                readRow(byTran);
                if (text(byTran, ivTran) != QLatin1String("D"))
                    break;
                // A deposit whose paid date is empty was taken by the walk by paid date already.
                if (!text(byTran, ivNum).trimmed().isEmpty() && text(byTran, ivPost) != QLatin1String("P") &&
                    text(byTran, ivPdDate).trimmed().size() > 4)
                    item(byTran);
            }
            sqlite3_reset(byTran);
            std::stable_sort(lines.begin(), lines.end(),
                             [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
            QList<OpenItem> items;
            for (const QString &line : std::as_const(lines))
                items.append({line.left(8).trimmed(), line.mid(9, 1), line.mid(11, 12).trimmed()});
            rawItems = items.size();
            g_sink += quint64(items.size());
            return msSince(t);
        };

        qint64 rawRows = 0;
        auto rawStatements = [&](int) {
            QElapsedTimer t;
            t.start();
            rawRows = 0;
            bindText(allCustomers, 1, QString());
            while (raw.step(allCustomers)) {
                readRow(allCustomers);
                std::array<QString, 5> labels{text(allCustomers, cName)};
                for (int a = 0; a < 4; ++a)
                    labels[std::size_t(a + 1)] = text(allCustomers, cAdd1 + a);
                const QString no = text(allCustomers, cNo).trimmed().left(8);
                std::array<qvn::Decimal, 4> buckets;
                qvn::Decimal total, paid, balance;
                QList<StatementRow> rows;
                bindText(byCustomer, 1, no);
                while (raw.step(byCustomer)) {
                    readRow(byCustomer);
                    const QString tran = text(byCustomer, sTran);
                    if (tran == QLatin1String("Q"))
                        continue;
                    const qvn::Decimal due = qvn::toAmount(text(byCustomer, sBal));
                    const QString sortDate = text(byCustomer, sSortDt);
                    if (!due.isZero()) {
                        const QDate date = QDate::fromString(sortDate.trimmed(), QStringLiteral("yyyy/MM/dd"));
                        const std::array<bool, 4> in = AgingCategories(int(date.daysTo(kToday)), kLimits);
                        for (std::size_t b = 0; b < 4; ++b)
                            if (in[b])
                                buckets[b] += due;
                    }
                    const qvn::Decimal tot = qvn::toAmount(text(byCustomer, sTot));
                    const qvn::Decimal rowPaid = qvn::toAmount(text(byCustomer, sPaid));
                    const QString note = text(byCustomer, sNote).trimmed();
                    rows.append({sortDate, text(byCustomer, sNum), note.isEmpty() ? TransactionCaption(tran) : note,
                                 amountText(tot), amountText(rowPaid), amountText(due), tran});
                    total += tot;
                    paid += rowPaid;
                    balance += due;
                }
                sqlite3_reset(byCustomer);
                auto joined = [](const StatementRow &r) {
                    return QStringList(r.begin(), r.end()).join(QLatin1Char('\n'));
                };
                std::stable_sort(rows.begin(), rows.end(), [&](const StatementRow &a, const StatementRow &b) {
                    return joined(a).compare(joined(b), Qt::CaseInsensitive) < 0;
                });
                StatementRow totals;
                totals[2] = QString::fromLatin1(kAccountTotalsText);
                totals[3] = amountText(total);
                totals[4] = amountText(paid);
                totals[5] = amountText(balance);
                std::array<QString, 4> aging;
                for (std::size_t b = 0; b < 4; ++b)
                    aging[b] = amountText(buckets[b]);
                g_sink += quint64(labels[0].size() + totals[3].size() + aging[0].size());
                rawRows += rows.size();
            }
            sqlite3_reset(allCustomers);
            return msSince(t);
        };

        const PairedFigures scan = measurePairs(kPairs, coreScan, rawScan);
        const PairedFigures load = measurePairs(kPairs, coreStatements, rawStatements);
        if (coreItems != rawItems || coreItems == 0)
            throw std::runtime_error("the two scans found another number of open items");
        if (coreRows != rawRows || coreRows == 0)
            throw std::runtime_error("the two statement runs listed another number of documents");
        const int documents = kStatementCustomers * kDocumentsEach;
        std::printf("open-item scan of %d documents (%lld open items)\n", documents, qlonglong(coreItems));
        std::printf("  scan on a loopback qvnserver: %9.2f ms (median of %d pairs)\n", scan.first, kPairs);
        std::printf("  raw SQLite, the same reads:   %9.2f ms\n", scan.second);
        printRatio(scan.ratio, kScanTarget);
        std::printf("statements of %d customers (%lld document rows)\n", kStatementCustomers, qlonglong(coreRows));
        std::printf("  loaded on a loopback qvnserver: %9.2f ms (median of %d pairs)\n", load.first, kPairs);
        std::printf("  raw SQLite, the same reads:     %9.2f ms\n", load.second);
        printRatio(load.ratio, kStatementsTarget);
        // A quick run only shows that the bench works; its few rows measure nothing.
        if (!quickMode() && (scan.ratio > kScanTarget || load.ratio > kStatementsTarget))
            throw std::runtime_error("target not met");
    });
}
