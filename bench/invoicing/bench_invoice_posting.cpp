// A new invoice of 99 lines posted through the invoice posting (PostNewInvoice: the number drawn from `icounter`
// in its own transaction, then the number checked again, the `Invs` record, 99 `idetail` records and 99 stock
// updates in one transaction), through the client classes on a loopback qvnserver, against raw SQLite doing the
// same writes on a copy of the same table files: the counter's last value read and the next appended in a
// transaction of its own, then in one transaction the number looked up, the header and the lines inserted and
// each product found by its code and its stock rewritten. Each figure is the median of several postings; the
// ratio is posting / raw SQLite (target: at most 3).

#include "common/BenchCommon.h"
#include "common/RawSqlite.h"

#include "invoicing/InvoicePosting.h"
#include "platform/core/Decimal.h"
#include "platform/db/LocalEngine.h"
#include "platform/db/TableFile.h"
#include "platform/remote/RemoteEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <stdexcept>

using namespace qvn::bench;
using namespace qvn::db;

namespace {

// Times the posting of a new 99-line invoice through PostNewInvoice on a loopback qvnserver,
// against raw SQLite doing the same writes on a separate copy of the same table files, and fails
// when the ratio is above 3. main makes the two copies, seeds each copy's counter, then starts the
// server on the posting copy and opens its tables through a remote Database. The raw side attaches
// each table file to one connection and prepares its statements once. Both postings take a
// document number, so both sides build the same draft and touch the same products.
const int kRuns = sized(15, 1);

// The counter a company starts with, when the copy has none yet.
void startCounter(const QString &folder)
{
    // Writes through its own LocalEngine rather than the server, so main must call it before the
    // server is started on the posting copy.
    LocalEngine engine(folder);
    Database db(&engine);
    db.open();
    Table counter(&db, QStringLiteral("icounter"));
    counter.open();
    // A counter that already has rows is left alone, so a kept folder goes on numbering from its
    // last value.
    if (!counter.isEmpty())
        return;
    // Both copies start at 1000, so the raw side's first number is 1001 (1000 + 1).
    counter.append();
    counter.fieldByName(QStringLiteral("nxtnum")).setAsString(QStringLiteral("1000"));
    counter.post();
}

// Builds the same draft for a given doc on both sides; the raw posting takes its product codes
// from this draft, so both sides change the stock of the same products.
InvoiceDraft draftOf(int doc)
{
    InvoiceDraft d;
    d.number = QStringLiteral("*AUTO*");
    d.date = QStringLiteral("03/15/2024");
    d.custNo = QStringLiteral("C0000001");
    d.shortName = QStringLiteral("Short");
    d.keyCode = QStringLiteral("*none*");
    d.terms = QStringLiteral("Net 30");
    d.taxRate = QStringLiteral("0");
    d.paid = QStringLiteral("0.00");
    // Lines are stored at indexes 1 to kLines; index 0 is not filled.
    for (int line = 1; line <= kLines; ++line) {
        InvoiceLine &l = d.lines[std::size_t(line)];
        l.cell(kColLine) = QString::number(line);
        l.cell(kColCode) = lineProductCode(doc, line);
        l.cell(kColQuantity) = QStringLiteral("1");
        l.cell(kColDescription) = QStringLiteral("Product, standard pack");
        l.cell(kColPrice) = QStringLiteral("12.50");
        l.cell(kColTaxed) = QStringLiteral("Y");
        l.cell(kColExtension) = QStringLiteral("12.50");
        l.values.cost = QStringLiteral("7.25");
    }
    // 99 lines of one unit at 12.50 each give 99 × 12.50 = 1,237.50, with no tax at rate 0.
    d.net = d.total = QStringLiteral("1,237.50");
    d.tax = QStringLiteral("0.00");
    return d;
}

} // namespace

const BenchUsage kUsage{
    .measures = "A new invoice of 99 lines posted through the invoice posting on a loopback qvnserver, against raw "
                "SQLite doing the same writes on a copy of the same table files (target: posting / raw SQLite at most "
                "3).",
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
    const QString postingFolder = args.folder + QStringLiteral("/posting");
    const QString rawFolder = args.folder + QStringLiteral("/raw");
    return runReportingErrors([&] {
        makeTwoCopies(args.folder, postingFolder, rawFolder);
        startCounter(postingFolder);
        startCounter(rawFolder);

        ServerProcess server(args.program, postingFolder);
        std::unique_ptr<qvn::remote::RemoteEngine> remote = qvn::remote::RemoteEngine::forServer(server.endpoint());
        logInForBench(*remote);
        Database db(remote.get());
        db.open();
        Table invs(&db, QStringLiteral("Invs"));
        Table lines(&db, QStringLiteral("idetail"));
        Table counter(&db, QStringLiteral("icounter"));
        Table products(&db, QStringLiteral("Products"));
        invs.open();
        lines.open();
        counter.open();
        const InvoiceTables tables{&invs, &lines, &counter, &products};
        const PostingContext context{QStringLiteral("ADMIN"), QStringLiteral("A"), QStringLiteral("M"),
                                     QDate(2024, 3, 25)};
        // The draft is built before the timer starts, so only PostNewInvoice is timed. The line
        // count check makes a posting that wrote fewer lines stop the bench instead of being
        // timed.
        auto posting = [&](int doc) {
            const InvoiceDraft draft = draftOf(doc);
            QElapsedTimer t;
            t.start();
            const NewInvoiceResult r = PostNewInvoice(tables, draft, context);
            const double ms = msSince(t);
            if (r.lines != kLines)
                throw std::runtime_error("the posting wrote another number of lines");
            return ms;
        };

        QDir(rawFolder).mkpath(QStringLiteral(".raw"));
        // main.db only holds the connection. Each table file is attached as t_<table>, so the
        // statements below name their tables as t_Invs.Invs, t_idetail.idetail and so on.
        Raw raw(rawFolder + QStringLiteral("/.raw/main.db"));
        for (const char *table : {"Invs", "idetail", "Products", "icounter"})
            raw.attach(rawFolder + QLatin1Char('/') + QLatin1String(table) + QStringLiteral(".FF2"),
                       QStringLiteral("t_") + QLatin1String(table));
        const TableDef &invsDef = *companyTable(QStringLiteral("Invs"));
        const TableDef &dtlDef = *companyTable(QStringLiteral("idetail"));
        const TableDef &prodDef = *companyTable(QStringLiteral("Products"));
        // The counter's current value is the row with the highest qvn_id, not the largest nxtnum.
        sqlite3_stmt *lastNumber = raw.prepare(
            QStringLiteral("SELECT nxtnum FROM t_icounter.icounter ORDER BY qvn_id DESC LIMIT 1"));
        sqlite3_stmt *addNumber = raw.prepare(QStringLiteral("INSERT INTO t_icounter.icounter(nxtnum) VALUES(?1)"));
        sqlite3_stmt *numberInUse = raw.prepare(
            QStringLiteral("SELECT %1 FROM t_Invs.Invs INDEXED BY %2 WHERE %3 = ?1 ORDER BY %3, qvn_id LIMIT 1")
                .arg(columnList(invsDef), detail::indexSqlName(QStringLiteral("ino")),
                     detail::trimColumnName(QStringLiteral("IvNum"))));
        sqlite3_stmt *insHeader = raw.prepare(insertSql(invsDef, QStringLiteral("t_Invs")));
        sqlite3_stmt *insLine = raw.prepare(insertSql(dtlDef, QStringLiteral("t_idetail")));
        sqlite3_stmt *findProd = raw.prepare(
            QStringLiteral("SELECT %1 FROM t_Products.Products INDEXED BY %2 WHERE %3 = ?1 ORDER BY %3, qvn_id LIMIT 1")
                .arg(columnList(prodDef), detail::indexSqlName(QStringLiteral("PCode")),
                     detail::trimColumnName(QStringLiteral("ProdCode"))));
        sqlite3_stmt *updProd = raw.prepare(
            QStringLiteral("UPDATE t_Products.Products SET ProdOnHand = ?1 WHERE qvn_id = ?2"));
        // Position of ProdOnHand in the table's field order plus one; for example, a field at
        // index 3 gives 4.
        const int onHandColumn = 1 + int(std::find_if(
                                             prodDef.fields.begin(), prodDef.fields.end(),
                                             [](const FieldDef &f) { return f.name == QLatin1String("ProdOnHand"); }) -
                                         prodDef.fields.begin());
        auto rawPosting = [&](int doc) {
            const InvoiceDraft draft = draftOf(doc);
            QElapsedTimer t;
            t.start();
            // IMMEDIATE takes the write lock before the counter is read, so the read and the
            // append happen under the same lock. This transaction commits before the posting
            // transaction begins, as the number is drawn in its own transaction.
            raw.exec(QStringLiteral("BEGIN IMMEDIATE"));
            if (!raw.step(lastNumber))
                throw std::runtime_error("empty counter");
            // The stored text is read as an integer and incremented; for example, 1000 becomes
            // "1001".
            const QString number = QString::number(text(lastNumber, 0).toLongLong() + 1);
            sqlite3_reset(lastNumber);
            bindText(addNumber, 1, number);
            raw.step(addNumber);
            sqlite3_reset(addNumber);
            raw.exec(QStringLiteral("COMMIT"));

            raw.exec(QStringLiteral("BEGIN"));
            // The invoice number is "R" plus the drawn number, for example R1001. If a row comes
            // back, that number is already in Invs and the run stops.
            const QString ivNum = QStringLiteral("R") + number;
            bindText(numberInUse, 1, ivNum);
            if (raw.step(numberInUse))
                throw std::runtime_error("number in use");
            sqlite3_reset(numberInUse);
            // The header fields come from the doc number, and IvNum is then replaced by the drawn
            // number. The same doc gives the same lines on both sides.
            QHash<QString, QString> header = headerFields(doc);
            header.insert(QStringLiteral("IvNum"), ivNum);
            bindAll(insHeader, inOrder(invsDef, header));
            raw.step(insHeader);
            sqlite3_reset(insHeader);
            for (int line = 1; line <= kLines; ++line) {
                bindAll(insLine, inOrder(dtlDef, lineFields(doc, line)));
                raw.step(insLine);
                sqlite3_reset(insLine);
            }
            // Each product's on-hand value is parsed as a Decimal, reduced by the one unit sold on
            // its line and written back in shortest form. These writes are inside the same
            // transaction as the header and the lines.
            for (int line = 1; line <= kLines; ++line)
                moveStock(raw, findProd, updProd, onHandColumn, draft.lines[std::size_t(line)].code(),
                          [](const QString &onHand) { return (*qvn::Decimal::parse(onHand) - 1).toShortest(); });
            raw.exec(QStringLiteral("COMMIT"));
            return msSince(t);
        };

        // The posting is timed first and the raw SQLite writes second, and each result is the
        // median figure. Because the counter was seeded the same way on both copies, the two sides
        // draw matching invoice numbers on each run.
        const auto [ours, direct] = measure(kRuns, posting, rawPosting);
        const double ratio = ours / direct;
        std::printf("post a new invoice of %d lines (number drawn, header, lines, stock in one transaction)\n", kLines);
        std::printf("  invoice posting on a loopback qvnserver: %8.2f ms (median of %d)\n", ours, kRuns);
        std::printf("  raw SQLite, the same writes:            %8.2f ms\n", direct);
        printRatio(ratio);
        // A quick run only shows that the bench works; its few rows measure nothing.
        if (!quickMode() && ratio > 3.0)
            throw std::runtime_error("target not met");
    });
}
