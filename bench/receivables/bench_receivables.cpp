// The interest run and the repeat billing run, through the invoicing core on a loopback qvnserver, against raw
// SQLite doing the same reads and writes on a copy of the same table files.
//
// - Interest: 2,000 customers with overdue items are charged (GenerateInterestInvoices): in one transaction the
//   counter's last value read, for each customer its record found by number and one `Invs` row and one `idetail`
//   row appended, one counter record appended and the `Global` record rewritten.
// - Repeat billing: 500 masters of 10 lines each generate their invoice (GenerateRepeatInvoices): for each master,
//   in a transaction of its own, the master found by number and advanced, the generated `Invs` row appended, its
//   10 lines read, copied and each product found by code with its stock lowered; then `Global` rewritten.
//
// Each figure is the median of several runs (each run charges or generates anew; both sides grow alike); the ratio
// is core on qvnserver / raw SQLite (target: at most 3).

#include "common/BenchCommon.h"
#include "common/RawSqlite.h"

#include "invoicing/Interest.h"
#include "invoicing/RepeatBilling.h"
#include "platform/core/Decimal.h"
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

// Builds one set of receivables tables into two folders, then times the same two jobs on each
// copy. One copy is reached through the invoicing core over a RemoteEngine that talks to a
// ServerProcess serving that folder. The other copy is driven by prepared SQLite statements on the
// table files, each attached as schema t_<table>. The scan, the master list and the run settings
// are built once and read by both sides, so each side charges the same customers and generates
// from the same masters. Every raw statement is prepared once and reset after each use, which lets
// the next bind reuse it. The interest pair is measured before the repeat pair.
const int kInterestCustomers = sized(2000, 20);
const int kMasters = sized(500, 5);
constexpr int kMasterLines = 10;
const int kRuns = sized(5, 1);
// Every item age and every generated date comes from this fixed day, so the tables, the scan and
// the literal "06/30/2024" strings written by the raw side all agree.
const QDate kToday(2024, 6, 30);

// The customer rows, their overdue items and the masters all take their number from
// customerFields, so a seek by this value on either side finds the row makeTables wrote.
QString custNo(int i)
{
    return customerFields(i).value(QStringLiteral("CustNo"));
}

QString masterNumber(int m)
{
    return QStringLiteral("M%1").arg(m);
}

// Counts back from kToday. For example, dated(45, "yyyy/MM/dd") gives "2024/05/16" and dated(75,
// "yyyy/MM/dd") gives "2024/04/16".
QString dated(int daysAgo, const QString &format)
{
    return kToday.addDays(-daysAgo).toString(format);
}

// All rows go to one createDatabase call. The counter starts with a single record whose nxtnum is
// 1000, each customer gets two unpaid 150.00 invoices, each master gets its lines, and the
// products come last.
void makeTables(const QString &folder)
{
    QList<NewRecord> records = userRecords();
    records << record(QStringLiteral("icounter"), {{QStringLiteral("nxtnum"), QStringLiteral("1000")}});
    for (int i = 0; i < kInterestCustomers; ++i) {
        records << record(QStringLiteral("Customer"), customerFields(i));
        for (int k = 0; k < 2; ++k) {
            // The first item is 45 days old and the second 75, so both fall past the 30-day limit
            // that main later passes to ScanOpenItems.
            const int age = k ? 75 : 45;
            // The number joins the customer index and the item index. For example, customer 12
            // with item 1 gives "B121".
            records << record(QStringLiteral("Invs"),
                                {{QStringLiteral("IvNum"), QStringLiteral("B%1%2").arg(i).arg(k)},
                                 {QStringLiteral("IvTran"), QStringLiteral("I")},
                                 {QStringLiteral("IvCustNo"), custNo(i)},
                                 {QStringLiteral("IvSName"), customerFields(i).value(QStringLiteral("CShortName"))},
                                 {QStringLiteral("IvDate"), dated(age, QStringLiteral("MM/dd/yyyy"))},
                                 {QStringLiteral("IvSortDt"), dated(age, QStringLiteral("yyyy/MM/dd"))},
                                 {QStringLiteral("IvTot"), QStringLiteral("150.00")},
                                 {QStringLiteral("IvBalDue"), QStringLiteral("150.00")},
                                 {QStringLiteral("IvPaid"), QStringLiteral("0.00")},
                                 {QStringLiteral("IvPostFlg"), QStringLiteral(" ")},
                                 {QStringLiteral("IvPdDate"), QStringLiteral(" ")}});
        }
    }
    for (int m = 1; m <= kMasters; ++m) {
        // Masters are spread over the customers by stepping seven at a time. At full size, master
        // 1 bills customer 7 and master 3 bills customer 21.
        const int c = (m * 7) % kInterestCustomers;
        QHash<QString, QString> master = headerFields(m);
        master.insert(QStringLiteral("IvNum"), masterNumber(m));
        master.insert(QStringLiteral("IvTran"), QStringLiteral("R"));
        master.insert(QStringLiteral("IvCustNo"), custNo(c));
        master.insert(QStringLiteral("IvRepeatDys"), QStringLiteral("1"));
        master.insert(QStringLiteral("Ivrtype"), QStringLiteral("M"));
        // A created count of 0 makes the first generated invoice for master 3 "M3G1" on the raw
        // side, and each later run raises the count by one.
        master.insert(QStringLiteral("IvRCreated"), QStringLiteral("0"));
        // The next-due date lies well before kToday.
        master.insert(QStringLiteral("IvRNextDue"), QStringLiteral("2024/01/31"));
        master.insert(QStringLiteral("IvBalDue"), QStringLiteral("0.00"));
        master.insert(QStringLiteral("IvPostFlg"), QStringLiteral(" "));
        records << record(QStringLiteral("Invs"), master);
        for (int line = 1; line <= kMasterLines; ++line) {
            QHash<QString, QString> l = lineFields(m, line);
            l.insert(QStringLiteral("DtlInvNum"), masterNumber(m));
            l.insert(QStringLiteral("Dtllineno"), masterNumber(m) + QStringLiteral("%1").arg(line, 2, 10, QLatin1Char('0')));
            l.insert(QStringLiteral("DtlType"), QStringLiteral("R"));
            l.insert(QStringLiteral("DtlPCode"), lineProductCode(m, line));
            records << record(QStringLiteral("idetail"), l);
        }
    }
    for (int i = 0; i < kProducts; ++i)
        records << record(QStringLiteral("Products"), productFields(i));
    createDatabase(folder, companySchema(), records);
}

// Builds a lookup forced onto the named index through INDEXED BY. It compares that index's key
// column for this field with ?1 and orders by the key and then qvn_id, so equal keys come back in
// the order they were appended. The callers read column 0 as the row id and field i at column i +
// 1.
QString seekSql(const TableDef &def, const QString &table, const QString &index, const QString &field)
{
    const IndexDef &it = indexOf(def, index);
    const QString key = detail::keyColumn(it, field);
    return QStringLiteral("SELECT %1 FROM t_%2.%2 INDEXED BY %3 WHERE %4 = ?1 ORDER BY %4, qvn_id")
        .arg(columnList(def), table, detail::indexSqlName(it.name), key);
}

// The rows of one table as raw SQLite writes them, by field name.
struct RawRow {
    const TableDef &def;
    QHash<QString, QString> values;
    // Uses QHash insert, so setting the same field a second time replaces the earlier value.
    void set(const char *field, const QString &value) { values.insert(QString::fromLatin1(field), value); }
};

} // namespace

// Describes this program to serverBenchArguments. It takes a server option and a tables-folder
// operand, and sets missedTargetFails.
const BenchUsage kUsage{
    .measures = "The interest run (2,000 customers charged) and the repeat billing run (500 masters of 10 lines) "
                "through the invoicing core on a loopback qvnserver, against raw SQLite doing the same reads and "
                "writes on a copy of the same table files (target: at most 3).",
    .options = {kServerOption},
    .operand = kTablesFolder,
    .missedTargetFails = true,
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const ServerBenchArguments args = serverBenchArguments(kUsage, app.arguments(), QStringLiteral(QVN_SERVER_PROGRAM));
    // A set exit code ends the program with that code before any tables are built or any server is
    // started.
    if (args.line.exitCode)
        return *args.line.exitCode;
    // The two sides work in separate folders, so the server and the raw statements never write the
    // same files, yet both start from the same table contents.
    const QString coreFolder = args.folder + QStringLiteral("/receivables-core");
    const QString rawFolder = args.folder + QStringLiteral("/receivables-raw");
    return runReportingErrors([&] {
        makeTablesOnce({coreFolder, rawFolder}, QStringLiteral("Invs.FF2"),
                       QStringLiteral("%1 customers with 2 overdue items, %2 masters of %3 lines")
                           .arg(kInterestCustomers)
                           .arg(kMasters)
                           .arg(kMasterLines),
                       makeTables);

        // The server must be serving coreFolder before the remote engine connects to its endpoint,
        // logs in and opens the database.
        ServerProcess server(args.program, coreFolder);
        std::unique_ptr<qvn::remote::RemoteEngine> remote = qvn::remote::RemoteEngine::forServer(server.endpoint());
        logInForBench(*remote);
        Database db(remote.get());
        db.open();
        // The raw side writes "ADMIN" as the login on every row, to match the user given here.
        const PostingContext context{QStringLiteral("ADMIN"), QStringLiteral("A"), QStringLiteral("M"), kToday};

        // What the wizard has found before Generate Invoices: every customer's charge (not timed).
        const QList<InterestItem> items = ScanOpenItems(db, AgingLimits{30, 60, 90}, kToday);
        InterestOptions options;
        options.over = 1;
        options.rate = QStringLiteral("1.50");
        options.minimum = QStringLiteral(".10");
        // The charges are computed once, outside the timing. The check requires exactly one charge
        // per customer, since makeTables gave each customer overdue items.
        const InterestScan scan = ComputeInterestCharges(db, items, options);
        if (scan.charges.size() != kInterestCustomers)
            throw std::runtime_error("the scan found another number of customers");
        InterestRun interestRun;
        interestRun.invoiceDate = QStringLiteral("06/30/2024");
        interestRun.comment = QStringLiteral("Interest Charges");
        interestRun.statementNote = QStringLiteral("Interest Charges");
        interestRun.terms = QStringLiteral("Net 30");
        interestRun.options = options;
        // Only GenerateInterestInvoices is timed. A run counts only if it returns one invoice
        // number per customer.
        auto coreInterest = [&](int) {
            QElapsedTimer t;
            t.start();
            const QStringList numbers = GenerateInterestInvoices(db, scan.charges, interestRun, context);
            const double ms = msSince(t);
            if (numbers.size() != kInterestCustomers)
                throw std::runtime_error("the interest run wrote another number of invoices");
            return ms;
        };
        // Both repeat sides walk the masters in the same order, from "M1" to the last one.
        QStringList masters;
        for (int m = 1; m <= kMasters; ++m)
            masters << masterNumber(m);
        const RepeatRun repeatRun{QStringLiteral("06/30/2024"), QStringLiteral("Monthly Service")};
        // Only GenerateRepeatInvoices is timed. A run counts only if every master generated an
        // invoice.
        auto coreRepeat = [&](int) {
            QElapsedTimer t;
            t.start();
            const RepeatRunResult r = GenerateRepeatInvoices(db, masters, repeatRun, context, nullptr);
            const double ms = msSince(t);
            if (r.generated != kMasters)
                throw std::runtime_error("the repeat run generated another number of invoices");
            return ms;
        };

        // The raw connection's own main.db lives in a .raw subfolder, and each table file is
        // attached as t_<name>. That is why the SQL names tables as t_Invs.Invs and so on.
        QDir(rawFolder).mkpath(QStringLiteral(".raw"));
        Raw raw(rawFolder + QStringLiteral("/.raw/main.db"));
        for (const char *table : {"Invs", "idetail", "Products", "icounter", "Customer", "Global"})
            raw.attach(rawFolder + QLatin1Char('/') + QLatin1String(table) + QStringLiteral(".FF2"),
                       QStringLiteral("t_") + QLatin1String(table));
        const TableDef &invsDef = *companyTable(QStringLiteral("Invs"));
        const TableDef &dtlDef = *companyTable(QStringLiteral("idetail"));
        const TableDef &prodDef = *companyTable(QStringLiteral("Products"));
        const TableDef &custDef = *companyTable(QStringLiteral("Customer"));
        const TableDef &globalDef = *companyTable(QStringLiteral("Global"));
        // Reads the counter record with the highest qvn_id, which is the one appended most
        // recently.
        sqlite3_stmt *lastNumber = raw.prepare(
            QStringLiteral("SELECT nxtnum FROM t_icounter.icounter ORDER BY qvn_id DESC LIMIT 1"));
        sqlite3_stmt *addNumber = raw.prepare(QStringLiteral("INSERT INTO t_icounter.icounter(nxtnum) VALUES(?1)"));
        sqlite3_stmt *findCustomer =
            raw.prepare(seekSql(custDef, QStringLiteral("Customer"), QStringLiteral("custno"), QStringLiteral("CustNo")) +
                        QStringLiteral(" LIMIT 1"));
        sqlite3_stmt *insInvoice = raw.prepare(insertSql(invsDef, QStringLiteral("t_Invs")));
        sqlite3_stmt *insLine = raw.prepare(insertSql(dtlDef, QStringLiteral("t_idetail")));
        // Global is treated as a single record: the first row by qvn_id is the one read and later
        // rewritten.
        sqlite3_stmt *readGlobal = raw.prepare(
            QStringLiteral("SELECT %1 FROM t_Global.Global ORDER BY qvn_id LIMIT 1").arg(columnList(globalDef)));
        sqlite3_stmt *updInterestGlobal = raw.prepare(
            QStringLiteral("UPDATE t_Global.Global SET TCIntrAge = ?1, TCIntMRate = ?2, TCMinIntCg = ?3, "
                           "TCMrkIvPrn = ?4, TCDfIntTrm = ?5, TCLstIntRun = ?6 WHERE qvn_id = ?7"));
        sqlite3_stmt *updRepeatGlobal =
            raw.prepare(QStringLiteral("UPDATE t_Global.Global SET DcLReoccrD = ?1 WHERE qvn_id = ?2"));
        sqlite3_stmt *findInvoice = raw.prepare(
            seekSql(invsDef, QStringLiteral("Invs"), QStringLiteral("ino"), QStringLiteral("IvNum")) +
            QStringLiteral(" LIMIT 1"));
        sqlite3_stmt *advanceMaster = raw.prepare(
            QStringLiteral("UPDATE t_Invs.Invs SET IvRNextDue = ?1, IvRCreated = ?2 WHERE qvn_id = ?3"));
        sqlite3_stmt *masterLines =
            raw.prepare(seekSql(dtlDef, QStringLiteral("idetail"), QStringLiteral("DtlInvNo"), QStringLiteral("DtlInvNum")));
        sqlite3_stmt *findProduct = raw.prepare(
            seekSql(prodDef, QStringLiteral("Products"), QStringLiteral("PCode"), QStringLiteral("ProdCode")) +
            QStringLiteral(" LIMIT 1"));
        sqlite3_stmt *updProduct =
            raw.prepare(QStringLiteral("UPDATE t_Products.Products SET ProdOnHand = ?1 WHERE qvn_id = ?2"));
        // These are result-column positions, one past the field's index in def.fields. That is why
        // the line copy subtracts one to look up a field's name.
        const int onHand = columnOf(prodDef, "ProdOnHand");
        const int custShp1 = columnOf(custDef, "CustShp1");
        const int custShortName = columnOf(custDef, "CShortName");
        const int custNumber = columnOf(custDef, "CustNo");
        const int nextDue = columnOf(invsDef, "IvRNextDue");
        const int created = columnOf(invsDef, "IvRCreated");
        const int lineNo = columnOf(dtlDef, "Dtllineno");
        const int lineCode = columnOf(dtlDef, "DtlPCode");
        const int lineQuan = columnOf(dtlDef, "DtlQuan");

        // Steps readGlobal for the first Global row, takes its id from column 0 and resets the
        // statement so the next call can step it again. It throws if Global has no rows.
        auto globalId = [&] {
            if (!raw.step(readGlobal))
                throw std::runtime_error("no Global record");
            readRow(readGlobal);
            const qint64 id = sqlite3_column_int64(readGlobal, 0);
            sqlite3_reset(readGlobal);
            return id;
        };

        // Mirrors the core's single transaction. BEGIN IMMEDIATE takes the write lock at the
        // start, the counter is read, every invoice and line is appended, then the counter and
        // Global are written, and one COMMIT ends it.
        auto rawInterest = [&](int) {
            QElapsedTimer t;
            t.start();
            raw.exec(QStringLiteral("BEGIN IMMEDIATE"));
            if (!raw.step(lastNumber))
                throw std::runtime_error("empty counter");
            // The value is trimmed before the conversion because toLongLong returns 0 when other
            // characters surround the digits.
            qint64 n = text(lastNumber, 0).trimmed().toLongLong();
            sqlite3_reset(lastNumber);
            for (const InterestCharge &c : scan.charges) {
                // Numbers follow the last counter value. With the counter at 1000, the first
                // charge gets "A1001I" and line "A1001I01", and after 2,000 charges 3000 is
                // appended. The next run starts from 3000, so numbers never repeat across runs.
                ++n;
                // With LIMIT 1 and the qvn_id order, the first customer appended with this number
                // is the one used.
                bindText(findCustomer, 1, c.custNo);
                if (!raw.step(findCustomer))
                    throw std::runtime_error("customer not found");
                readRow(findCustomer);
                const QString no = text(findCustomer, custNumber).trimmed();
                const QString shortName = text(findCustomer, custShortName).trimmed();
                QStringList ship;
                // The four ship fields are read by offset from CustShp1, which relies on them
                // being adjacent in the Customer definition.
                for (int i = 0; i < 4; ++i)
                    ship << text(findCustomer, custShp1 + i);
                // Resetting here frees the statement for the next customer's bind.
                sqlite3_reset(findCustomer);
                const QString ivNum = QStringLiteral("A%1I").arg(n);
                // The charge is written with two decimals. For example, 4.5 becomes "4.50". The
                // same text fills the net, total and balance of the invoice, and the unit price
                // and extension of its line.
                const QString charge = c.charge.toFixed(2);
                RawRow inv{invsDef, {}};
                inv.set("IvNum", ivNum);
                inv.set("IvTran", QStringLiteral("I"));
                inv.set("IvType", QStringLiteral("P"));
                inv.set("iulogin", QStringLiteral("ADMIN"));
                inv.set("IvDate", QStringLiteral("06/30/2024"));
                inv.set("IvMM", QStringLiteral("06"));
                inv.set("IvDD", QStringLiteral("30"));
                inv.set("IvYY", QStringLiteral("2024"));
                inv.set("IvSortDt", QStringLiteral("2024/06/30"));
                inv.set("IvNotes", interestRun.comment);
                inv.set("IvTerms", interestRun.terms);
                inv.set("IvStmtNote", interestRun.statementNote);
                inv.set("IvCustNo", no);
                inv.set("IvSName", shortName);
                inv.set("IvSKey", QStringLiteral("Interest"));
                for (const char *f : {"IvNet", "IvTot", "IvBalDue"})
                    inv.set(f, charge);
                for (const char *f : {"IvTax", "IvPaid", "IvTaxRt"})
                    inv.set(f, QStringLiteral("0.00"));
                inv.set("IvCompNum", QStringLiteral("0"));
                inv.set("iagedays", QStringLiteral("0"));
                inv.set("IvPdDate", QStringLiteral(" "));
                for (int i = 0; i < 4; ++i)
                    inv.values.insert(QStringLiteral("IvShip%1").arg(i + 1), ship[i]);
                // inOrder turns the name map into the Invs column order that insertSql expects.
                bindAll(insInvoice, inOrder(invsDef, inv.values));
                raw.step(insInvoice);
                sqlite3_reset(insInvoice);
                RawRow line{dtlDef, {}};
                line.set("DtlInvNum", ivNum);
                line.set("Dtllineno", QStringLiteral("A%1I01").arg(n));
                line.set("DtlDate", QStringLiteral("2024/06/30"));
                line.set("DtlType", QStringLiteral("P"));
                line.set("DtlCustNo", no);
                line.set("DtlSName", shortName);
                line.set("DtlPCode", QStringLiteral("Interest"));
                line.set("DtlQuan", QStringLiteral("1"));
                line.set("DtlDesc", QStringLiteral("Interest Charges"));
                line.set("DtlUnitPr", charge);
                line.set("DtlExtend", charge);
                line.set("DtlTaxed", QStringLiteral("N"));
                line.set("DtlPCost", QStringLiteral("0"));
                line.set("DtlCoNum", QStringLiteral("0"));
                bindAll(insLine, inOrder(dtlDef, line.values));
                raw.step(insLine);
                sqlite3_reset(insLine);
            }
            bindText(addNumber, 1, QString::number(n));
            raw.step(addNumber);
            sqlite3_reset(addNumber);
            const qint64 id = globalId();
            // The six settings fill parameters 1 to 6 in order, and the Global row id goes to
            // parameter 7.
            bindAll(updInterestGlobal, {QStringLiteral("3"), QStringLiteral("1.50"), QStringLiteral(".10"),
                                        QStringLiteral("N"), QStringLiteral("Net 30"), QStringLiteral("06/30/2024")});
            sqlite3_bind_int64(updInterestGlobal, 7, id);
            raw.step(updInterestGlobal);
            sqlite3_reset(updInterestGlobal);
            raw.exec(QStringLiteral("COMMIT"));
            return msSince(t);
        };

        // Mirrors the core: each master gets its own BEGIN IMMEDIATE and COMMIT, and the Global
        // date is written in one more transaction after all masters are done.
        auto rawRepeat = [&](int) {
            QElapsedTimer t;
            t.start();
            for (const QString &number : masters) {
                raw.exec(QStringLiteral("BEGIN IMMEDIATE"));
                bindText(findInvoice, 1, number);
                if (!raw.step(findInvoice))
                    throw std::runtime_error("master not found");
                readRow(findInvoice);
                // Column 0 is the master's qvn_id, which the advance update uses to target that
                // exact row.
                const qint64 masterId = sqlite3_column_int64(findInvoice, 0);
                QHash<QString, QString> m;
                for (int i = 0; i < int(invsDef.fields.size()); ++i)
                    m.insert(invsDef.fields[i].name, text(findInvoice, i + 1));
                const QDate due = QDate::fromString(text(findInvoice, nextDue).trimmed(), QStringLiteral("yyyy/MM/dd"));
                // The stored count plus one names this run's invoice. A count of "0" gives 1, so
                // "M3" yields "M3G1", and the next run yields "M3G2".
                const int count = text(findInvoice, created).trimmed().toInt() + 1;
                sqlite3_reset(findInvoice);
                // The master is advanced inside the same transaction as the invoice written from
                // it, so both commit together or not at all.
                bindAll(advanceMaster, {IncMonths(1, due).toString(QStringLiteral("yyyy/MM/dd")), QString::number(count)});
                sqlite3_bind_int64(advanceMaster, 3, masterId);
                raw.step(advanceMaster);
                sqlite3_reset(advanceMaster);
                const QString ivNum = number + QStringLiteral("G") + QString::number(count);
                QHash<QString, QString> g;
                // These fields are copied as they stand on the master.
                for (const char *f : {"IvSKey", "IvCustNo", "IvSName", "IvNet", "IvTax", "IvTot", "IvTaxRt", "IvTerms",
                                      "IvShip1", "IvShip2", "IvShip3", "IvShip4"})
                    g.insert(QString::fromLatin1(f), m.value(QString::fromLatin1(f)));
                g.insert(QStringLiteral("IvNum"), ivNum);
                // The balance due is taken from the master's total, not from the master's own
                // balance of 0.00.
                g.insert(QStringLiteral("IvBalDue"), m.value(QStringLiteral("IvTot")));
                g.insert(QStringLiteral("IvTran"), QStringLiteral("G"));
                g.insert(QStringLiteral("iulogin"), QStringLiteral("ADMIN"));
                g.insert(QStringLiteral("IvDate"), QStringLiteral("06/30/2024"));
                g.insert(QStringLiteral("IvMM"), QStringLiteral("06"));
                g.insert(QStringLiteral("IvDD"), QStringLiteral("30"));
                g.insert(QStringLiteral("IvYY"), QStringLiteral("2024"));
                g.insert(QStringLiteral("IvSortDt"), QStringLiteral("2024/06/30"));
                g.insert(QStringLiteral("IvNotes"), repeatRun.comment);
                g.insert(QStringLiteral("IvStmtNote"), repeatRun.comment);
                g.insert(QStringLiteral("IvPrinted"), QStringLiteral("N"));
                g.insert(QStringLiteral("IvPostFlg"), QStringLiteral(" "));
                g.insert(QStringLiteral("IvPaid"), QStringLiteral("0.00"));
                g.insert(QStringLiteral("IvPdDate"), QStringLiteral(" "));
                g.insert(QStringLiteral("iagedays"), QStringLiteral("0"));
                bindAll(insInvoice, inOrder(invsDef, g));
                raw.step(insInvoice);
                sqlite3_reset(insInvoice);
                // The master's lines read first, then each copied with its stock lowered.
                QList<QHash<QString, QString>> lines;
                bindText(masterLines, 1, number);
                // All lines are collected and the statement is reset before anything is appended
                // to idetail, so the lookup over that table has finished before the writes begin.
                while (raw.step(masterLines)) {
                    QHash<QString, QString> l;
                    for (int i = 0; i < int(dtlDef.fields.size()); ++i)
                        l.insert(dtlDef.fields[i].name, text(masterLines, i + 1));
                    lines << l;
                }
                sqlite3_reset(masterLines);
                // Each line is taken by value, so the edits below change only the copy that is
                // inserted, not the list.
                for (QHash<QString, QString> l : lines) {
                    const QString code = l.value(dtlDef.fields[lineCode - 1].name).trimmed();
                    const QString quan = l.value(dtlDef.fields[lineQuan - 1].name);
                    // The line keeps its two-digit tail under the new invoice number. For example,
                    // "M307" copied to "M3G1" becomes "M3G107".
                    l.insert(dtlDef.fields[lineNo - 1].name,
                             ivNum + l.value(dtlDef.fields[lineNo - 1].name).trimmed().right(2));
                    l.insert(QStringLiteral("DtlInvNum"), ivNum);
                    l.insert(QStringLiteral("DtlType"), QStringLiteral("G"));
                    l.insert(QStringLiteral("DtlDate"), QStringLiteral("2024/06/30"));
                    bindAll(insLine, inOrder(dtlDef, l));
                    raw.step(insLine);
                    sqlite3_reset(insLine);
                    // moveStock seeks the product by its trimmed code and gets the new on-hand
                    // text from this lambda. For example, a stock of "25" and a quantity of "2"
                    // give "23".
                    moveStock(raw, findProduct, updProduct, onHand, code, [&](const QString &stock) {
                        return (*qvn::Decimal::parse(stock) - *qvn::Decimal::parse(quan)).toShortest();
                    });
                }
                raw.exec(QStringLiteral("COMMIT"));
            }
            // The Global id is read before the final transaction opens, and that transaction
            // writes only the last-run date.
            const qint64 id = globalId();
            raw.exec(QStringLiteral("BEGIN IMMEDIATE"));
            bindText(updRepeatGlobal, 1, QStringLiteral("06/30/2024"));
            sqlite3_bind_int64(updRepeatGlobal, 2, id);
            raw.step(updRepeatGlobal);
            sqlite3_reset(updRepeatGlobal);
            raw.exec(QStringLiteral("COMMIT"));
            return msSince(t);
        };

        // Interest runs first, so the repeat pair runs on tables that already hold the interest
        // invoices. Each side's tables have grown in the same way.
        const auto [interestCore, interestRaw] = measure(kRuns, coreInterest, rawInterest);
        const auto [repeatCore, repeatRaw] = measure(kRuns, coreRepeat, rawRepeat);
        // A ratio above 1 means the core is slower. For example, 90 ms against 30 ms gives 3.0,
        // which still meets the target because only a ratio above 3.0 fails.
        const double interestRatio = interestCore / interestRaw;
        const double repeatRatio = repeatCore / repeatRaw;
        std::printf("interest for %d customers (invoice, line, counter record, settings in one transaction)\n",
                    kInterestCustomers);
        std::printf("  interest run on a loopback qvnserver: %9.2f ms (median of %d)\n", interestCore, kRuns);
        std::printf("  raw SQLite, the same writes:          %9.2f ms\n", interestRaw);
        printRatio(interestRatio);
        std::printf("repeat billing of %d masters of %d lines (each master in a transaction of its own)\n", kMasters,
                    kMasterLines);
        std::printf("  repeat run on a loopback qvnserver:   %9.2f ms (median of %d)\n", repeatCore, kRuns);
        std::printf("  raw SQLite, the same writes:          %9.2f ms\n", repeatRaw);
        printRatio(repeatRatio);
        // A quick run only shows that the bench works; its few rows measure nothing.
        if (!quickMode() && (interestRatio > 3.0 || repeatRatio > 3.0))
            throw std::runtime_error("target not met");
    });
}
