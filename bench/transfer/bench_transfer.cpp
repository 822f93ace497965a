// The customer import and the price change, through the transfer rules on a loopback qvnserver, against raw
// SQLite doing the same reads and writes on a copy of the same table files.
//
// - Import: 10,000 customer lines with blank numbers (ImportParties): for each line, in a transaction of its own,
//   the counter's last value read and the next appended, the number and the name looked up, and the customer
//   record appended.
// - Price change: 10,000 products of one manual batch get a markup on cost (ChangePrices): in one transaction each
//   product found by code and its prices rewritten, then the `Global` record rewritten. The search that finds
//   the rows is not timed.
//
// Each figure is the median of several runs (each run imports new names and reprices with another percentage;
// both sides grow alike); the ratio is rules on qvnserver / raw SQLite (target: at most 3).
//
// Usage: qvn_bench_transfer [--server <qvnserver program>] [folder]

#include "common/BenchCommon.h"
#include "common/RawSqlite.h"

#include "platform/db/TableFile.h"
#include "platform/remote/RemoteEngine.h"
#include "transfer/PartyTransfer.h"
#include "transfer/PriceChange.h"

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

const int kImportLines = sized(10000, 20);
const int kPricedProducts = sized(10000, 20);
const int kRuns = sized(3, 1);
const QString kBatch = QStringLiteral("7");
const QString kToday = QStringLiteral("2024/06/30");

QString pricedCode(int i)
{
    return QStringLiteral("PC%1").arg(i, 6, 10, QLatin1Char('0'));
}

void makeTables(const QString &folder)
{
    QList<NewRecord> records = userRecords();
    records << record(QStringLiteral("ccounter"), {{QStringLiteral("Ncnum"), QStringLiteral("1000")}});
    for (int i = 0; i < kPricedProducts; ++i)
        records << record(QStringLiteral("Products"),
                          {{QStringLiteral("ProdCode"), pricedCode(i)},
                           {QStringLiteral("ProdDesc"), QStringLiteral("Priced product %1").arg(i)},
                           {QStringLiteral("PBatchNo"), kBatch},
                           {QStringLiteral("PUMethod"), QStringLiteral("M")},
                           {QStringLiteral("PListPr"), QStringLiteral("19.99")},
                           {QStringLiteral("PCost"), QStringLiteral("%1.25").arg(5 + i % 40)},
                           {QStringLiteral("ProdSell"), QStringLiteral("12.50")},
                           {QStringLiteral("ProdOnHand"), QStringLiteral("100")}});
    createDatabase(folder, companySchema(), records);
}

// The import file's lines of one run, split as the import dialog splits them; the numbers are blank.
QList<QStringList> importRows(int run)
{
    QList<QStringList> rows;
    rows.reserve(kImportLines);
    for (int i = 0; i < kImportLines; ++i) {
        const QString name = QStringLiteral("Imported %1 customer %2").arg(run).arg(i);
        rows << QStringList{name,
                            QString(),
                            name,
                            QStringLiteral("%1 Main Street").arg(i % 997),
                            QStringLiteral("Springfield, IL 62701"),
                            QString(),
                            QStringLiteral("Dock %1").arg(i % 13),
                            QStringLiteral("%1 Dock Road").arg(i % 883),
                            QStringLiteral("Springfield, IL 62702"),
                            QString(),
                            QStringLiteral("(217) 555-%1").arg(i % 10000, 4, 10, QLatin1Char('0')),
                            QString(),
                            QStringLiteral("Retail"),
                            QString(),
                            QStringLiteral("M%1").arg(i % 7),
                            QStringLiteral("orders%1@example.com").arg(i)};
    }
    return rows;
}

QString percentageOf(int run)
{
    return QStringLiteral("%1").arg(20 + run);
}

QString seekSql(const TableDef &def, const QString &table, const QString &index, const QString &field)
{
    const IndexDef &it = indexOf(def, index);
    const QString key = detail::keyColumn(it, field);
    return QStringLiteral("SELECT %1 FROM t_%2.%2 INDEXED BY %3 WHERE %4 = ?1 ORDER BY %4, qvn_id LIMIT 1")
        .arg(columnList(def), table, detail::indexSqlName(it.name), key);
}

QString cell(const QStringList &row, int i)
{
    return row.value(i);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const ServerBenchArguments args = serverBenchArguments(app.arguments().mid(1), QStringLiteral(QVN_SERVER_PROGRAM));
    const QString coreFolder = args.folder + QStringLiteral("/transfer-core");
    const QString rawFolder = args.folder + QStringLiteral("/transfer-raw");
    return runReportingErrors([&] {
        makeTablesOnce({coreFolder, rawFolder}, QStringLiteral("Products.FF2"),
                       QStringLiteral("%1 products of batch %2").arg(kPricedProducts).arg(kBatch), makeTables);

        ServerProcess server(args.program, coreFolder);
        std::unique_ptr<qvn::remote::RemoteEngine> remote = qvn::remote::RemoteEngine::forServer(server.endpoint());
        logInForBench(*remote);
        Database db(remote.get());
        db.open();

        PartyImportOptions importOptions;
        importOptions.userId = QStringLiteral("A");
        importOptions.defaultTerms = QStringLiteral("Net 30 Days");
        std::vector<QList<QStringList>> rowsOfRun;
        for (int run = 0; run <= kRuns; ++run)
            rowsOfRun.push_back(importRows(run));

        auto coreImport = [&](int run) {
            QElapsedTimer t;
            t.start();
            const ImportReport r = ImportParties(db, rowsOfRun[run], importOptions, CustomerTransfer());
            const double ms = msSince(t);
            if (r.added != kImportLines)
                throw std::runtime_error("the import stored another number of customers");
            return ms;
        };
        auto corePrices = [&](int run) {
            const PriceSearch search = SearchPrices(db, PriceMethod::Markup, percentageOf(run), kBatch);
            if (search.rows.size() != kPricedProducts || search.refusal)
                throw std::runtime_error("the price search found another number of products");
            QElapsedTimer t;
            t.start();
            ChangePrices(db, search.rows, PriceMethod::Markup, percentageOf(run), kToday);
            return msSince(t);
        };

        QDir(rawFolder).mkpath(QStringLiteral(".raw"));
        Raw raw(rawFolder + QStringLiteral("/.raw/main.db"));
        for (const char *table : {"Customer", "ccounter", "Products", "Global"})
            raw.attach(rawFolder + QLatin1Char('/') + QLatin1String(table) + QStringLiteral(".FF2"),
                       QStringLiteral("t_") + QLatin1String(table));
        const TableDef &custDef = *companyTable(QStringLiteral("Customer"));
        const TableDef &prodDef = *companyTable(QStringLiteral("Products"));
        const TableDef &globalDef = *companyTable(QStringLiteral("Global"));
        sqlite3_stmt *lastNumber = raw.prepare(
            QStringLiteral("SELECT Ncnum FROM t_ccounter.ccounter ORDER BY qvn_id DESC LIMIT 1"));
        sqlite3_stmt *addNumber = raw.prepare(QStringLiteral("INSERT INTO t_ccounter.ccounter(Ncnum) VALUES(?1)"));
        sqlite3_stmt *findNumber = raw.prepare(
            seekSql(custDef, QStringLiteral("Customer"), QStringLiteral("custno"), QStringLiteral("CustNo")));
        sqlite3_stmt *findName = raw.prepare(
            seekSql(custDef, QStringLiteral("Customer"), QStringLiteral("cname"), QStringLiteral("CustName")));
        sqlite3_stmt *insCustomer = raw.prepare(insertSql(custDef, QStringLiteral("t_Customer")));
        sqlite3_stmt *findProduct = raw.prepare(
            seekSql(prodDef, QStringLiteral("Products"), QStringLiteral("PCode"), QStringLiteral("ProdCode")));
        sqlite3_stmt *updProduct = raw.prepare(QStringLiteral(
            "UPDATE t_Products.Products SET LastOldPrc = ?1, ProdSell = ?2, PrPct = ?3, PriceChg = ?4, PPriceTyp = ?5 "
            "WHERE qvn_id = ?6"));
        sqlite3_stmt *readGlobal = raw.prepare(
            QStringLiteral("SELECT %1 FROM t_Global.Global ORDER BY qvn_id LIMIT 1").arg(columnList(globalDef)));
        sqlite3_stmt *updGlobal = raw.prepare(
            QStringLiteral("UPDATE t_Global.Global SET TcLstPriceChg = ?1 WHERE qvn_id = ?2"));
        const int prodSell = columnOf(prodDef, "ProdSell");

        // Whether a seek finds a row (the whole row read, as the engine delivers it).
        auto found = [&](sqlite3_stmt *seek, const QString &key) {
            bindText(seek, 1, key);
            const bool row = raw.step(seek);
            if (row)
                readRow(seek);
            sqlite3_reset(seek);
            return row;
        };

        auto rawImport = [&](int run) {
            QElapsedTimer t;
            t.start();
            for (const QStringList &row : rowsOfRun[run]) {
                const QString name = cell(row, 0).trimmed().left(40);
                raw.exec(QStringLiteral("BEGIN IMMEDIATE"));
                if (!raw.step(lastNumber))
                    throw std::runtime_error("empty counter");
                const QString next = QString::number(text(lastNumber, 0).trimmed().toLongLong() + 1);
                sqlite3_reset(lastNumber);
                bindText(addNumber, 1, next);
                raw.step(addNumber);
                sqlite3_reset(addNumber);
                QString number = next + QStringLiteral("A");
                if (found(findNumber, number)) {
                    number += QLatin1Char('B');
                    if (found(findNumber, number))
                        throw std::runtime_error("both numbers on file");
                }
                QString stored = name;
                if (found(findName, name))
                    stored = (name + QLatin1Char(' ') + number).left(40);
                QHash<QString, QString> c;
                auto set = [&](const char *field, const QString &value) {
                    c.insert(QString::fromLatin1(field), value);
                };
                set("CustNo", number);
                set("CustName", stored);
                set("CType", cell(row, 12));
                set("CTaxed", QStringLiteral("N"));
                set("CCreditL", QStringLiteral("0.00"));
                for (int i = 0; i < 4; ++i) {
                    c.insert(QStringLiteral("CustAdd%1").arg(i + 1), cell(row, 2 + i));
                    c.insert(QStringLiteral("CustShp%1").arg(i + 1), cell(row, 6 + i));
                }
                set("CustPh1", cell(row, 10));
                set("CustPh2", cell(row, 11));
                set("CShortName", cell(row, 13).trimmed().isEmpty() ? name.left(10) : cell(row, 13));
                for (const char *balance : {"CustBal", "CAgeCur", "CAge3060", "CAge6090", "CAgeOver90"})
                    set(balance, QStringLiteral("0.00"));
                for (const char *no : {"CCredHold", "CE1", "CE2"})
                    set(no, QStringLiteral("N"));
                set("MLSC", cell(row, 14));
                set("CEMailAdd", cell(row, 15));
                set("CPayTerms", importOptions.defaultTerms);
                bindAll(insCustomer, inOrder(custDef, c));
                raw.step(insCustomer);
                sqlite3_reset(insCustomer);
                raw.exec(QStringLiteral("COMMIT"));
            }
            return msSince(t);
        };

        // The rows the raw side reprices: the same search's rows, made on the raw copy's own tables.
        const PriceSearch rawSearch = SearchPrices(db, PriceMethod::Markup, percentageOf(0), kBatch);
        auto rawPrices = [&](int run) {
            QList<QString> stored;
            for (const PriceRow &row : rawSearch.rows)
                stored << NewPrice(PriceMethod::Markup, *qvn::Decimal::parse(percentageOf(run)),
                                   *qvn::Decimal::parse(QString(row.cost).remove(QLatin1Char(','))),
                                   *qvn::Decimal::parse(QString(row.list).remove(QLatin1Char(','))))
                              .toFixed(2);
            QElapsedTimer t;
            t.start();
            raw.exec(QStringLiteral("BEGIN IMMEDIATE"));
            for (int i = 0; i < rawSearch.rows.size(); ++i) {
                bindText(findProduct, 1, rawSearch.rows[i].code.left(20));
                if (!raw.step(findProduct)) {
                    sqlite3_reset(findProduct);
                    continue;
                }
                readRow(findProduct);
                const qint64 id = sqlite3_column_int64(findProduct, 0);
                const QString old = text(findProduct, prodSell);
                sqlite3_reset(findProduct);
                bindAll(updProduct, {old, stored[i], percentageOf(run), kToday, QStringLiteral("M")});
                sqlite3_bind_int64(updProduct, 6, id);
                raw.step(updProduct);
                sqlite3_reset(updProduct);
            }
            if (!raw.step(readGlobal))
                throw std::runtime_error("no Global record");
            readRow(readGlobal);
            const qint64 globalId = sqlite3_column_int64(readGlobal, 0);
            sqlite3_reset(readGlobal);
            bindText(updGlobal, 1, kToday);
            sqlite3_bind_int64(updGlobal, 2, globalId);
            raw.step(updGlobal);
            sqlite3_reset(updGlobal);
            raw.exec(QStringLiteral("COMMIT"));
            return msSince(t);
        };

        const auto [importCore, importRaw] = measure(kRuns, coreImport, rawImport);
        const auto [pricesCore, pricesRaw] = measure(kRuns, corePrices, rawPrices);
        const double importRatio = importCore / importRaw;
        const double pricesRatio = pricesCore / pricesRaw;
        std::printf("import of %d customer lines with blank numbers (each line in a transaction of its own)\n",
                    kImportLines);
        std::printf("  import on a loopback qvnserver:       %9.2f ms (median of %d)\n", importCore, kRuns);
        std::printf("  raw SQLite, the same writes:          %9.2f ms\n", importRaw);
        printRatio(importRatio);
        std::printf("price change of %d products (one transaction)\n", kPricedProducts);
        std::printf("  price change on a loopback qvnserver: %9.2f ms (median of %d)\n", pricesCore, kRuns);
        std::printf("  raw SQLite, the same writes:          %9.2f ms\n", pricesRaw);
        printRatio(pricesRatio);
        // A quick run only shows that the bench works; its few rows measure nothing.
        if (!quickMode() && (importRatio > 3.0 || pricesRatio > 3.0))
            throw std::runtime_error("target not met");
    });
}
