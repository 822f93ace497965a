/*
 * Builds the company the reports bench reads, directly in its table files. createDatabase first
 * makes the files from the schema, holding only the user records. Filler then opens a scratch
 * SQLite database and attaches each table file in turn, streaming one table's rows into it within
 * one transaction. Each row comes from a field maker that depends only on its index, so lines
 * recomputed from their header's index carry the same date, type and party as the header already
 * inserted.
 */
#include "ReportsCompany.h"

#include "common/BenchCommon.h"
#include "common/RawSqlite.h"

#include "platform/db/Schema.h"
#include "platform/db/TableFile.h"

#include <QDir>

#include <cstdlib>

namespace qvn::bench::reports {

namespace {

// Year first, so comparing these texts as strings orders them by date.
QString sortDate(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy/MM/dd"));
}

// Cents to a decimal text with the sign kept apart from the digits: -5 gives "-0.05", 123456 gives
// "1234.56".
QString money(int cents)
{
    const int magnitude = std::abs(cents);
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(magnitude / 100)
        .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
}

// Invoice k of count: dated in the order of their numbers, as a business writes them, over the year; every 50th a quote, every 97th a repeat master, every 41st a deposit
// (every other one posted); every third paid, every tenth part paid.
QHash<QString, QString> invoiceFields(int k, int count)
{
    QHash<QString, QString> f = headerFields(k);
    // Spreads the numbers over 366 days in number order, with the product taken in 64 bits; k
    // below count keeps the day index at most 365, so in 2024, a leap year, every date falls
    // within the year.
    const QDate date = kFirstDay.addDays(int(qint64(k) * 366 / count));
    QString tran = QStringLiteral("I");
    // Checked in this order, so a number divisible by both 50 and 97, such as 4850, is a quote,
    // and k = 0 is a quote too.
    if (k % 50 == 0)
        tran = QStringLiteral("Q");
    else if (k % 97 == 0)
        tran = QStringLiteral("R");
    else if (k % 41 == 0)
        tran = QStringLiteral("D");
    const int net = 5000 + (k % 90000), tax = net / 12, total = net + tax;
    // Deposits always count as paid; the others are paid when k is a multiple of 3 and part paid
    // (half the total) when k ends in 1. Example k = 11: net 5011, tax 417, total 5428, paid 2714.
    const bool paid = k % 3 == 0 || tran == QLatin1String("D");
    const bool part = !paid && k % 10 == 1;
    const int paidCents = paid ? total : (part ? total / 2 : 0);
    f.insert(QStringLiteral("IvTran"), tran);
    f.insert(QStringLiteral("IvDate"), date.toString(QStringLiteral("MM/dd/yyyy")));
    f.insert(QStringLiteral("IvSortDt"), sortDate(date));
    f.insert(QStringLiteral("IvCustNo"), QStringLiteral("%1A").arg(1000 + k % 5000));
    f.insert(QStringLiteral("IvSName"), QStringLiteral("Cust%1").arg(k % 5000));
    f.insert(QStringLiteral("IvSKey"), k % 4 ? QStringLiteral("K%1").arg(k % 7) : QStringLiteral(" "));
    f.insert(QStringLiteral("IvNet"), money(net));
    // Every fifth invoice carries no tax, its total being its net.
    f.insert(QStringLiteral("IvTax"), k % 5 ? money(tax) : QStringLiteral("0.00"));
    f.insert(QStringLiteral("IvTot"), money(k % 5 ? total : net));
    f.insert(QStringLiteral("IvPaid"), money(paidCents));
    f.insert(QStringLiteral("IvBalDue"), money((k % 5 ? total : net) - paidCents));
    // Only invoices with a payment get a paid date, 20 days after their own.
    f.insert(QStringLiteral("IvPdDate"), paid || part ? sortDate(date.addDays(20)) : QStringLiteral(" "));
    // Posted only for deposits with an odd number.
    f.insert(QStringLiteral("IvPostFlg"), tran == QLatin1String("D") && k % 2 ? QStringLiteral("P") : QStringLiteral(" "));
    f.insert(QStringLiteral("IvRNextDue"), QStringLiteral("02/01/2025"));
    f.insert(QStringLiteral("IvRCreated"), QString::number(k % 12));
    f.insert(QStringLiteral("Ivrtype"), k % 2 ? QStringLiteral("M") : QStringLiteral("D"));
    return f;
}

QHash<QString, QString> invoiceLineFields(const QHash<QString, QString> &header, int k, int line)
{
    QHash<QString, QString> f = lineFields(k, line);
    f.insert(QStringLiteral("DtlDate"), header.value(QStringLiteral("IvSortDt")));
    f.insert(QStringLiteral("DtlType"), header.value(QStringLiteral("IvTran")));
    f.insert(QStringLiteral("DtlCustNo"), header.value(QStringLiteral("IvCustNo")));
    f.insert(QStringLiteral("DtlSName"), header.value(QStringLiteral("IvSName")));
    // Quantity 1 to 9 and unit price 1.25 to 51.24, varying with both invoice and line; the cost
    // is 60% of the price, truncated to the cent.
    const int quantity = 1 + (k + line) % 9, price = 125 + (k * 7 + line) % 5000;
    f.insert(QStringLiteral("DtlQuan"), QString::number(quantity));
    f.insert(QStringLiteral("DtlUnitPr"), money(price));
    f.insert(QStringLiteral("DtlExtend"), money(quantity * price));
    f.insert(QStringLiteral("DtlPCost"), money(price * 6 / 10));
    // The last line of every seventh invoice becomes a sub-total line with a blank product code.
    if (line == kLinesEach && k % 7 == 0) {
        f.insert(QStringLiteral("DtlDesc"), QStringLiteral("Sub-Total"));
        f.insert(QStringLiteral("DtlPCode"), QStringLiteral(" "));
    }
    return f;
}

QHash<QString, QString> stockFields(int i)
{
    QHash<QString, QString> f = productFields(i);
    // On hand runs 0 to 39 against a most of 30 (0 for every third product) and a least of 5, so
    // some products stand over their most and some below their least.
    f.insert(QStringLiteral("ProdOnHand"), QString::number(i % 40));
    f.insert(QStringLiteral("PMaxQuan"), QString::number(i % 3 ? 30 : 0));
    f.insert(QStringLiteral("PMinQuan"), QStringLiteral("5"));
    f.insert(QStringLiteral("PTarQuan"), QStringLiteral("20"));
    f.insert(QStringLiteral("PNoStock"), i % 11 ? QStringLiteral("N") : QStringLiteral("Y"));
    f.insert(QStringLiteral("PLoc"), QStringLiteral("Aisle %1").arg(i % 30));
    f.insert(QStringLiteral("PKeyCd"), QStringLiteral("KC%1").arg(i % 9));
    f.insert(QStringLiteral("PPrefVend"), QStringLiteral("V%1").arg(i % 200));
    f.insert(QStringLiteral("PPriceTyp"), QStringLiteral("L"));
    return f;
}

QHash<QString, QString> orderFields(int k, int count)
{
    // Dated the same way as the invoices, over the same year.
    const QDate date = kFirstDay.addDays(int(qint64(k) * 366 / count));
    // Every other order counts as received, 10 days after its date; its lines repeat this,
    // receiving their full quantity.
    const bool received = k % 2 == 0;
    const int net = 2000 + k % 40000;
    return {{QStringLiteral("IvNum"), QStringLiteral("P%1").arg(100000 + k)},
            {QStringLiteral("IvTran"), QStringLiteral("O")},
            {QStringLiteral("IvSortDt"), sortDate(date)},
            {QStringLiteral("IvDate"), date.toString(QStringLiteral("MM/dd/yyyy"))},
            {QStringLiteral("IvCustNo"), QStringLiteral("V%1").arg(k % 200)},
            {QStringLiteral("IvSName"), QStringLiteral("Vend%1").arg(k % 200)},
            {QStringLiteral("IvSKey"), k % 3 ? QStringLiteral("PK%1").arg(k % 5) : QStringLiteral(" ")},
            {QStringLiteral("IvNet"), money(net)},
            {QStringLiteral("IvTax"), money(net / 10)},
            {QStringLiteral("IvTot"), money(net + net / 10)},
            {QStringLiteral("PODateReq"), sortDate(date.addDays(14))},
            {QStringLiteral("PORecDt"), received ? sortDate(date.addDays(10)) : QStringLiteral(" ")}};
}

QHash<QString, QString> orderLineFields(const QHash<QString, QString> &order, int k, int line)
{
    const bool received = k % 2 == 0;
    const int quantity = 1 + (k + line) % 20, price = 100 + (k + line * 31) % 3000;
    return {{QStringLiteral("DtlType"), QStringLiteral("P")},
            {QStringLiteral("DtlPONum"), order.value(QStringLiteral("IvNum"))},
            {QStringLiteral("DtlDate"), order.value(QStringLiteral("IvSortDt"))},
            {QStringLiteral("DtlPCode"), productCode((k * 3 + line) % 20000)},
            {QStringLiteral("DtlVendNo"), order.value(QStringLiteral("IvCustNo"))},
            {QStringLiteral("DTLSName"), order.value(QStringLiteral("IvSName"))},
            {QStringLiteral("DtlDesc2"), QStringLiteral("Ordered part %1").arg(line)},
            {QStringLiteral("DtlQuan"), QString::number(quantity)},
            {QStringLiteral("DtlUnitPr"), money(price)},
            {QStringLiteral("DtlExtend"), money(quantity * price)},
            {QStringLiteral("DtlRecQuan"), received ? QString::number(quantity) : QStringLiteral("0")},
            {QStringLiteral("DtlRecDate"), received ? order.value(QStringLiteral("PORecDt")) : QStringLiteral(" ")},
            {QStringLiteral("DtlRecNum"), received ? QStringLiteral("R%1").arg(k) : QStringLiteral(" ")},
            {QStringLiteral("DtlIndexLine"), order.value(QStringLiteral("IvNum")) + QString::number(line)}};
}

// Inserts records into one table file with raw SQLite in one transaction (a company of this size made through
// the record list of createDatabase would be held in memory whole).
class Filler {
public:
    // The scratch database lives in the folder and is deleted with the Filler.
    explicit Filler(const QString &folder) : m_folder(folder), m_raw(folder + QStringLiteral("/.fill.db")) {}
    ~Filler() { QFile::remove(m_folder + QStringLiteral("/.fill.db")); }

    template <typename Make>
    void fill(const QString &table, int count, Make make)
    {
        // Dereferenced unchecked, so table must name a table of the company schema.
        const db::TableDef &def = *db::companyTable(table);
        // Attached before the insert is prepared, since the statement names the alias "t".
        m_raw.attach(m_folder + QLatin1Char('/') + table + QStringLiteral(".FF2"), QStringLiteral("t"));
        m_raw.exec(QStringLiteral("BEGIN"));
        // One prepared insert serves every row; its values follow the table definition's column
        // order.
        sqlite3_stmt *insert = m_raw.prepare(insertSql(def, QStringLiteral("t")));
        for (int i = 0; i < count; ++i)
            make(i, [&](const QHash<QString, QString> &fields) {
                bindAll(insert, inOrder(def, fields));
                m_raw.step(insert);
                // Reset so the same statement can be bound and stepped for the next row.
                sqlite3_reset(insert);
            });
        m_raw.exec(QStringLiteral("COMMIT"));
        // Detached after the commit so the next table can reuse the alias.
        m_raw.exec(QStringLiteral("DETACH t"));
    }

private:
    QString m_folder;
    Raw m_raw;
};

} // namespace

void makeReportsCompany(const QString &folder, const CompanySize &size)
{
    // Creates every table file first; the Filler only inserts into files that already exist.
    db::createDatabase(folder, db::companySchema(), userRecords());
    Filler filler(folder);
    filler.fill(QStringLiteral("Customer"), size.customers, [](int i, auto put) { put(customerFields(i)); });
    filler.fill(QStringLiteral("Products"), size.products, [](int i, auto put) { put(stockFields(i)); });
    filler.fill(QStringLiteral("Invs"), size.invoices, [&](int k, auto put) { put(invoiceFields(k, size.invoices)); });
    // Called with the invoice count, each call inserting kLinesEach lines; recomputing the header
    // keeps them matched to their invoice.
    filler.fill(QStringLiteral("idetail"), size.invoices, [&](int k, auto put) {
        const QHash<QString, QString> header = invoiceFields(k, size.invoices);
        for (int line = 1; line <= kLinesEach; ++line)
            put(invoiceLineFields(header, k, line));
    });
    filler.fill(QStringLiteral("PORec"), size.orders, [&](int k, auto put) { put(orderFields(k, size.orders)); });
    filler.fill(QStringLiteral("PODetRec"), size.orders, [&](int k, auto put) {
        const QHash<QString, QString> order = orderFields(k, size.orders);
        for (int line = 1; line <= kLinesEach; ++line)
            put(orderLineFields(order, k, line));
    });
}

} // namespace qvn::bench::reports
