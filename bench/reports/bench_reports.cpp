// Two reports built through the report generators on a loopback qvnserver, rows made without a viewer, against raw
// SQLite reading the same selection from a copy of the same table files with one prepared ordered range query per
// pass and the same rules and row layout in C++, for a company of 20,000 invoices of three lines each over one
// year (a third paid, some quotes and repeat masters, a sub-total line now and then).
//
// - Sales Report over the whole year: `idetail` on index "dtldt" from the start date to the end date.
// - Accounts Receivable: `Invs` on index "ipaid" while the paid date is blank, then the deposits on "itran".
//
// Each figure is the median of several runs; the ratio is generators on qvnserver / raw SQLite (target: at most 3).
//
// Usage: qvn_bench_reports [--server <qvnserver program>] [folder]

#include "common/BenchCommon.h"
#include "common/RawSqlite.h"

#include "platform/core/Conversion.h"
#include "platform/db/TableFile.h"
#include "platform/remote/RemoteEngine.h"
#include "reports/ReportFrame.h"
#include "reports/ReportGenerators.h"
#include "shell/common/AgingCategory.h"
#include "shell/common/CompanyGlobals.h"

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
using reports::CellKind;
using reports::ReportRows;

namespace {

const int kInvoices = sized(20000, 200);
constexpr int kLinesEach = 3;
const int kRuns = sized(5, 1);
const QDate kFirstDay(2024, 1, 1);
const QDateTime kNow(QDate(2025, 1, 15), QTime(9, 30));

QString sortDate(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy/MM/dd"));
}

// Invoice k: a date spread over the year, every third one paid, every 50th a quote, every 97th a repeat master,
// every 41st a deposit (every other one of them posted).
QHash<QString, QString> invoiceFields(int k)
{
    QHash<QString, QString> f = headerFields(k);
    const QDate date = kFirstDay.addDays((k * 37) % 366);
    QString tran = QStringLiteral("I");
    if (k % 50 == 0)
        tran = QStringLiteral("Q");
    else if (k % 97 == 0)
        tran = QStringLiteral("R");
    else if (k % 41 == 0)
        tran = QStringLiteral("D");
    const bool paid = k % 3 == 0 || tran == QLatin1String("D");
    const QString total = QStringLiteral("%1.%2").arg(50 + k % 900).arg(k % 100, 2, 10, QLatin1Char('0'));
    f.insert(QStringLiteral("IvTran"), tran);
    f.insert(QStringLiteral("IvDate"), date.toString(QStringLiteral("MM/dd/yyyy")));
    f.insert(QStringLiteral("IvSortDt"), sortDate(date));
    f.insert(QStringLiteral("IvCustNo"), QStringLiteral("C%1").arg(k % 500));
    f.insert(QStringLiteral("IvTot"), total);
    f.insert(QStringLiteral("IvPaid"), paid ? total : QStringLiteral("0.00"));
    f.insert(QStringLiteral("IvBalDue"), paid ? QStringLiteral("0.00") : total);
    f.insert(QStringLiteral("IvPdDate"), paid ? sortDate(date.addDays(20)) : QStringLiteral(" "));
    f.insert(QStringLiteral("IvPostFlg"),
             tran == QLatin1String("D") && k % 2 ? QStringLiteral("P") : QStringLiteral(" "));
    return f;
}

QHash<QString, QString> invoiceLineFields(int k, int line)
{
    QHash<QString, QString> f = lineFields(k, line);
    const QHash<QString, QString> header = invoiceFields(k);
    f.insert(QStringLiteral("DtlDate"), header.value(QStringLiteral("IvSortDt")));
    f.insert(QStringLiteral("DtlType"), header.value(QStringLiteral("IvTran")));
    f.insert(QStringLiteral("DtlCustNo"), header.value(QStringLiteral("IvCustNo")));
    if (line == kLinesEach && k % 7 == 0)
        f.insert(QStringLiteral("DtlDesc"), QStringLiteral("Sub-Total"));
    return f;
}

void makeTables(const QString &folder)
{
    QList<NewRecord> records = userRecords();
    for (int k = 0; k < kInvoices; ++k) {
        records << record(QStringLiteral("Invs"), invoiceFields(k));
        for (int line = 1; line <= kLinesEach; ++line)
            records << record(QStringLiteral("idetail"), invoiceLineFields(k, line));
    }
    createDatabase(folder, companySchema(), records);
}

// Every row of table in the order of index (one key field) from the first key at or after ?1.
QString fromKeySql(const TableDef &def, const QString &index, const QString &field)
{
    const IndexDef &i = indexOf(def, index);
    const QString key = detail::keyColumn(i, field);
    return QStringLiteral("SELECT %1 FROM t_%2.%2 INDEXED BY %3 WHERE %4 >= ?1 ORDER BY %4, qvn_id")
        .arg(columnList(def), def.name, detail::indexSqlName(i.name), key);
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

ReportRows salesRows()
{
    return ReportRows({{QStringLiteral("Product#"), 20},
                       {QStringLiteral("Product Description (32 chars.)"), 32},
                       {QStringLiteral("Year/Mo/Dy"), 10},
                       {QStringLiteral("Invoice#"), 9},
                       {QStringLiteral("Short Name"), 10},
                       {QStringLiteral("Customer"), 8},
                       {QStringLiteral("Unit Price"), 12, CellKind::Number},
                       {QStringLiteral("Quantity"), 12, CellKind::Number},
                       {QStringLiteral("Line Amount"), 12, CellKind::Number}});
}

ReportRows receivableRows()
{
    return ReportRows({{QStringLiteral("Category"), 10},
                       {QStringLiteral("Invoice#"), 9},
                       {QStringLiteral("Short Name"), 10},
                       {QStringLiteral("Customer"), 8},
                       {QStringLiteral("Aging"), 12, CellKind::Number},
                       {QStringLiteral("Year/Mo/Dy"), 12, CellKind::Number},
                       {QStringLiteral("Balance Due"), 12, CellKind::Number},
                       {QStringLiteral("C"), 1}});
}

qsizetype recordRows(const ReportOutcome &outcome)
{
    return outcome.data ? outcome.data->rows.size() - 1 : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const ServerBenchArguments args = serverBenchArguments(app.arguments().mid(1), QStringLiteral(QVN_SERVER_PROGRAM));
    const QString coreFolder = args.folder + QStringLiteral("/reports-core");
    const QString rawFolder = args.folder + QStringLiteral("/reports-raw");
    return runReportingErrors([&] {
        makeTablesOnce({coreFolder, rawFolder}, QStringLiteral("idetail.FF2"),
                       QStringLiteral("%1 invoices with %2 lines each").arg(kInvoices).arg(kLinesEach), makeTables);
        AgingDays1 = QStringLiteral("30");
        AgingDays2 = QStringLiteral("60");
        AgingDays3 = QStringLiteral("90");
        AgingCaption1 = QStringLiteral("Current");
        AgingCaption2 = QStringLiteral("31-60");
        AgingCaption3 = QStringLiteral("61-90");
        const AgingLimits limits{30, 60, 90};
        const QString captions[4] = {AgingCaption1, AgingCaption2, AgingCaption3, QStringLiteral("Over 90")};
        const QString from = QStringLiteral("01/01/2024"), to = QStringLiteral("12/31/2024");
        const QString startKey = QStringLiteral("2024/01/01"), endKey = QStringLiteral("2024/12/31");

        ServerProcess server(args.program, coreFolder);
        std::unique_ptr<qvn::remote::RemoteEngine> remote = qvn::remote::RemoteEngine::forServer(server.endpoint());
        logInForBench(*remote);
        Database db(remote.get());
        db.open();

        qsizetype coreSales = 0, coreOpen = 0;
        auto coreSalesRun = [&](int) {
            QElapsedTimer t;
            t.start();
            coreSales = recordRows(BuildSalesReport(db, requestFor(from, to)));
            return msSince(t);
        };
        auto coreOpenRun = [&](int) {
            QElapsedTimer t;
            t.start();
            coreOpen = recordRows(BuildAccountsReceivableReport(db, requestFor(QString(), QString())));
            return msSince(t);
        };

        QDir(rawFolder).mkpath(QStringLiteral(".raw"));
        Raw raw(rawFolder + QStringLiteral("/.raw/main.db"));
        for (const char *table : {"Invs", "idetail"})
            raw.attach(rawFolder + QLatin1Char('/') + QLatin1String(table) + QStringLiteral(".FF2"),
                       QStringLiteral("t_") + QLatin1String(table));
        const TableDef &invsDef = *companyTable(QStringLiteral("Invs"));
        const TableDef &lineDef = *companyTable(QStringLiteral("idetail"));
        sqlite3_stmt *linesByDate = raw.prepare(
            fromKeySql(lineDef, QStringLiteral("dtldt"), QStringLiteral("DtlDate")));
        sqlite3_stmt *byPaidDate = raw.prepare(
            fromKeySql(invsDef, QStringLiteral("ipaid"), QStringLiteral("IvPdDate")));
        sqlite3_stmt *byTran = raw.prepare(fromKeySql(invsDef, QStringLiteral("itran"), QStringLiteral("IvTran")));
        const int dDate = columnOf(lineDef, "DtlDate"), dType = columnOf(lineDef, "DtlType"),
                  dDesc = columnOf(lineDef, "DtlDesc"), dCode = columnOf(lineDef, "DtlPCode"),
                  dNum = columnOf(lineDef, "DtlInvNum"), dCust = columnOf(lineDef, "DtlCustNo"),
                  dSName = columnOf(lineDef, "DtlSName"), dPrice = columnOf(lineDef, "DtlUnitPr"),
                  dQuan = columnOf(lineDef, "DtlQuan"), dExtend = columnOf(lineDef, "DtlExtend");
        const int ivNum = columnOf(invsDef, "IvNum"), ivTran = columnOf(invsDef, "IvTran"),
                  ivPdDate = columnOf(invsDef, "IvPdDate"), ivPost = columnOf(invsDef, "IvPostFlg"),
                  ivDate = columnOf(invsDef, "IvDate"), ivSName = columnOf(invsDef, "IvSName"),
                  ivCust = columnOf(invsDef, "IvCustNo"), ivSortDt = columnOf(invsDef, "IvSortDt"),
                  ivBal = columnOf(invsDef, "IvBalDue");

        qsizetype rawSales = 0, rawOpen = 0;
        auto rawSalesRun = [&](int) {
            QElapsedTimer t;
            t.start();
            ReportRows rows = salesRows();
            bindText(linesByDate, 1, startKey);
            while (raw.step(linesByDate)) {
                readRow(linesByDate);
                const QString d = text(linesByDate, dDate).trimmed();
                if (d > endKey)
                    break;
                const QString type = text(linesByDate, dType);
                const QString desc = text(linesByDate, dDesc);
                if (type == QLatin1String("R") || type == QLatin1String("Q") || d < startKey ||
                    desc.toUpper().contains(QLatin1String("SUB-TOTAL")))
                    continue;
                rows.add({reports::TextOr(text(linesByDate, dCode), 20, "*None*"), desc.left(32),
                          text(linesByDate, dDate), text(linesByDate, dNum), text(linesByDate, dSName),
                          text(linesByDate, dCust),
                          reports::Formatted(reports::FigureOr(text(linesByDate, dPrice), "0.00"), ",0.000"),
                          reports::Formatted(reports::FigureOr(text(linesByDate, dQuan), "0.00"), ",0.000"),
                          reports::Formatted(reports::FigureOr(text(linesByDate, dExtend), "0.00"), ",0.00")});
            }
            sqlite3_reset(linesByDate);
            const QList<QStringList> cells = rows.rows();
            rawSales = cells.size() - 1;
            g_sink += quint64(cells.size());
            return msSince(t);
        };
        auto rawOpenRun = [&](int) {
            QElapsedTimer t;
            t.start();
            const QDate today = kNow.date();
            ReportRows rows = receivableRows();
            auto add = [&](sqlite3_stmt *st) {
                const int age = int(
                    qvn::toDate(text(st, ivDate).trimmed(), qvn::ShortDatePattern::MonthFirst).daysTo(today));
                const std::array<bool, 4> in = AgingCategories(age, limits);
                QString category = captions[0];
                for (std::size_t c = 0; c < 4; ++c)
                    if (in[c])
                        category = captions[c];
                rows.add({category.left(10), text(st, ivNum), text(st, ivSName), text(st, ivCust),
                          QString::number(age) + QStringLiteral(" Days"), text(st, ivSortDt),
                          reports::Formatted(text(st, ivBal), ",0.00"), text(st, ivTran)});
            };
            bindText(byPaidDate, 1, QString());
            while (raw.step(byPaidDate)) {
                readRow(byPaidDate);
                if (text(byPaidDate, ivPdDate).trimmed().size() > 4)
                    break;
                const QString tran = text(byPaidDate, ivTran);
                if (!text(byPaidDate, ivNum).trimmed().isEmpty() && tran != QLatin1String("Q") &&
                    tran != QLatin1String("R"))
                    add(byPaidDate);
            }
            sqlite3_reset(byPaidDate);
            bindText(byTran, 1, QStringLiteral("D"));
            while (raw.step(byTran)) {
                readRow(byTran);
                if (text(byTran, ivTran) != QLatin1String("D"))
                    break;
                if (!text(byTran, ivNum).trimmed().isEmpty() && text(byTran, ivPost) != QLatin1String("P"))
                    add(byTran);
            }
            sqlite3_reset(byTran);
            const QList<QStringList> cells = rows.rows();
            rawOpen = cells.size() - 1;
            g_sink += quint64(cells.size());
            return msSince(t);
        };

        const auto [salesCore, salesRaw] = measure(kRuns, coreSalesRun, rawSalesRun);
        const auto [openCore, openRaw] = measure(kRuns, coreOpenRun, rawOpenRun);
        if (coreSales != rawSales || coreSales == 0)
            throw std::runtime_error("the two Sales Reports listed another number of lines");
        if (coreOpen != rawOpen || coreOpen == 0)
            throw std::runtime_error("the two Accounts Receivable reports listed another number of open items");
        const double salesRatio = salesCore / salesRaw;
        const double openRatio = openCore / openRaw;
        std::printf("Sales Report over %d invoice lines (%lld listed)\n", kInvoices * kLinesEach, qlonglong(coreSales));
        std::printf("  generator on a loopback qvnserver: %9.2f ms (median of %d)\n", salesCore, kRuns);
        std::printf("  raw SQLite, the same selection:    %9.2f ms\n", salesRaw);
        printRatio(salesRatio);
        std::printf("Accounts Receivable over %d invoices (%lld open items)\n", kInvoices, qlonglong(coreOpen));
        std::printf("  generator on a loopback qvnserver: %9.2f ms (median of %d)\n", openCore, kRuns);
        std::printf("  raw SQLite, the same selection:    %9.2f ms\n", openRaw);
        printRatio(openRatio);
        // A quick run only shows that the bench works; its few rows measure nothing.
        if (!quickMode() && (salesRatio > 3.0 || openRatio > 3.0))
            throw std::runtime_error("target not met");
    });
}
