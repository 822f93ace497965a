/*
 * Builds the SQL a report benchmark runs directly against the SQLite tables of a company, one
 * ReportFloor per report. The helpers compose strings in layers. source() names a table through
 * one of its indexes and gives that index's key column. select(), inRange(), amount(), key() and
 * textOr() build the clauses. named() aliases the result columns so that every report's records
 * have the same shape: k, o1.., s1.., x1... reportFloors() assembles each report's records query
 * from these pieces. floorQueries() then wraps it into a sorted listing and a grouped totals
 * query, both of which depend only on those aliases.
 */
#include "RawReports.h"

#include "common/RawSqlite.h"

#include "platform/db/Schema.h"
#include "platform/db/TableFile.h"

namespace qvn::bench::reports {

namespace {

using db::detail::indexSqlName;
using db::detail::keyColumn;

// "t_<Table>.<Table> INDEXED BY <index>" and the index's key column.
struct Source {
    // The FROM text, with the table's optional alias and its forced index.
    QString from;
    // The index's key column, prefixed with the alias when there is one, ready to compare in a
    // WHERE clause.
    QString key;
};

// The table and index names must exist in the company schema, because the table definition is
// dereferenced and the index is looked up by name. A non-empty `as` becomes the alias both in the
// FROM text and in front of the key column, as the join of Unreceived PO Items needs.
Source source(const char *table, const char *index, const char *field, const QString &as = QString())
{
    const db::TableDef &def = *db::companyTable(QString::fromLatin1(table));
    const db::IndexDef &ix = indexOf(def, QString::fromLatin1(index));
    // The leading space separates the alias from the table name, so it sits between "t_X.X" and
    // "INDEXED BY".
    const QString alias = as.isEmpty() ? QString() : QLatin1Char(' ') + as;
    return {QStringLiteral("t_%1.%1%2 INDEXED BY %3").arg(def.name, alias, indexSqlName(ix.name)),
            (as.isEmpty() ? QString() : as + QLatin1Char('.')) + keyColumn(ix, QString::fromLatin1(field))};
}

// SELECT columns FROM source WHERE condition: the records, in no order yet.
QString select(const Source &s, const QString &columns, const QString &condition)
{
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(columns, s.from, condition);
}

// Uses the positional parameters ?1 and ?2, so both halves of a UNION ALL bind to the same range.
QString inRange(const Source &s)
{
    return s.key + QStringLiteral(" BETWEEN ?1 AND ?2");
}

// The fields are summed and compared as numbers, so they are cast to REAL first.
QString amount(const char *field)
{
    return QStringLiteral("CAST(%1 AS REAL)").arg(QLatin1String(field));
}

// A column as the viewer's first column holds it: trimmed, at most 32 characters.
QString key(const QString &expression)
{
    // Trimming once more after the cut drops trailing spaces the cut leaves, so "  ab   cd" cut at
    // 4 characters gives "ab" and not "ab ".
    return QStringLiteral("trim(substr(trim(%1), 1, 32))").arg(expression);
}

// A text trimmed and cut to width, `empty` when nothing is left.
QString textOr(const char *field, int width, const char *empty)
{
    // The substitution text `empty` is placed inside quotes, so it must not contain a quote. For
    // example, a blank DtlPCode gives *None*, and any other code is cut to its first 20 trimmed
    // characters.
    return QStringLiteral("CASE WHEN trim(%1) = '' THEN '%3' ELSE substr(trim(%1), 1, %2) END")
        .arg(QLatin1String(field))
        .arg(width)
        .arg(QLatin1String(empty));
}

// The columns named k, o1.., s1.. and x1.. (the report's other columns) in order.
QString named(const QStringList &keys, const QStringList &sums, const QStringList &shown)
{
    // For example, keys {a,b,c}, sums {d} and shown {e} give "a AS k, b AS o1, c AS o2, d AS s1, e
    // AS x1". floorQueries relies on these aliases.
    QStringList out;
    for (qsizetype i = 0; i < keys.size(); ++i)
        out << keys.at(i) + (i == 0 ? QStringLiteral(" AS k") : QStringLiteral(" AS o%1").arg(i));
    for (qsizetype i = 0; i < sums.size(); ++i)
        out << sums.at(i) + QStringLiteral(" AS s%1").arg(i + 1);
    for (qsizetype i = 0; i < shown.size(); ++i)
        out << shown.at(i) + QStringLiteral(" AS x%1").arg(i + 1);
    return out.join(QStringLiteral(", "));
}

// `keys` counts the key columns passed to named(), k included. `decimals` has one entry per sum
// column, and floorQueries takes its size as the number of sums.
ReportFloor floor(const char *report, const QString &records, int keys, QList<int> decimals, bool months = false)
{
    // k is always the first sort column, so only keys - 1 columns remain as o1..; a report with 4
    // keys sorts by k, o1, o2 and o3.
    return {QString::fromLatin1(report), records, keys - 1, std::move(decimals), months};
}

// Drops detail lines whose description or product code contains SUB-TOTAL in any case.
const QString kNotSubTotal = QStringLiteral(
    "instr(upper(trim(DtlDesc)), 'SUB-TOTAL') = 0 AND instr(upper(trim(DtlPCode)), 'SUB-TOTAL') = 0");
const QString kNumbered = QStringLiteral("trim(IvNum) <> ''");
// An invoice counts as part paid when it is numbered, has both a paid amount and a balance that
// are not zero, and its IvTran is not D.
const QString kPartPaid = QStringLiteral(
    "trim(IvNum) <> '' AND CAST(IvPaid AS REAL) <> 0 AND CAST(IvBalDue AS REAL) <> 0 AND IvTran <> 'D'");
// A product is stocked unless PNoStock starts with Y or T in either case.
const QString kStocked = QStringLiteral("upper(substr(PNoStock, 1, 1)) NOT IN ('Y', 'T')");
// The date a part-paid invoice is listed under: its paid date, or its own when it has none.
const QString kPartPaidDate = QStringLiteral(
    "CASE WHEN length(substr(trim(IvPdDate), 1, 10)) < 5 THEN IvSortDt ELSE substr(trim(IvPdDate), 1, 10) END");

} // namespace

QList<ReportFloor> reportFloors()
{
    // Each Source fixes the table, the index the query is forced to use and the column that
    // inRange and the other key conditions test.
    const Source paid = source("Invs", "ipaid", "IvPdDate"), byDate = source("Invs", "idate", "IvSortDt"),
                 byTran = source("Invs", "itran", "IvTran"), lines = source("idetail", "dtldt", "DtlDate"),
                 orders = source("PORec", "podate", "IvSortDt"), required = source("PORec", "ReqDate", "PODateReq"),
                 detail = source("PODetRec", "detaildate", "DtlDate"),
                 receipts = source("PODetRec", "recvdate", "DtlRecDate"),
                 products = source("Products", "PCode", "ProdCode");
    // The aliases o and l let the join of Unreceived PO Items tell the two tables' columns apart.
    const Source unreceived = source("PORec", "recdate", "PORecDt", QStringLiteral("o"));
    const Source orderLines = source("PODetRec", "DtlInvNo", "DtlPONum", QStringLiteral("l"));
    const QStringList documentSums = {amount("IvNet"), amount("IvTax"), amount("IvTot")};
    const QList<int> cents3 = {2, 2, 2};
    const QStringList tran = {QStringLiteral("IvTran")};
    // The shared shape of the document registers has the sort date as k, then number, name and
    // customer, the net, tax and total sums, and IvTran shown.
    const QString documents = named({key("IvSortDt"), "IvNum", "IvSName", "IvCustNo"}, documentSums, tran);
    const QString documentKeys = named({key(textOr("IvSKey", 8, "*none*")), "IvNum", "IvSName", "IvSortDt"},
                                       documentSums, tran);
    const QString salesLines = named({key(textOr("DtlPCode", 20, "*None*")), "substr(DtlDesc, 1, 32)", "DtlDate",
                                      "DtlInvNum", "DtlSName", "DtlCustNo"},
                                     {amount("DtlQuan"), amount("DtlExtend")}, {"DtlUnitPr"});
    // The age of an open item in days on the bench's today, and its category by the limits 30, 60 and 90.
    const QString age = QStringLiteral(
        "CAST(julianday('2025-01-15') - julianday(substr(IvDate, 7, 4) || '-' || substr(IvDate, 1, 2) || '-' || "
        "substr(IvDate, 4, 2)) AS INTEGER)");
    // IvDate is read as MM/DD/YYYY by its character positions. An invoice 45 days old gives
    // '31-60', and one 91 days old gives 'Over 90'. The same age text, followed by " Days", is
    // also one of the sort keys.
    const QString receivables = named(
        {QStringLiteral("CASE WHEN %1 <= 30 THEN 'Current' WHEN %1 <= 60 THEN '31-60' WHEN %1 <= 90 THEN '61-90' "
                        "ELSE 'Over 90' END")
             .arg(age),
         "IvNum", "IvSName", "IvCustNo", age + QStringLiteral(" || ' Days'"), "IvSortDt"},
        {amount("IvBalDue")}, tran);
    const QStringList payments = {"IvNum", "IvSName", "IvCustNo"};
    const QStringList paymentSums = {amount("IvTot"), amount("IvPaid"), amount("IvBalDue")};
    const QStringList stock = {key(textOr("PPrefVend", 20, "*None*")), "substr(ProdDesc, 1, 32)", "ProdCode", "PKeyCd"};
    // Unlike textOr, it tests the trimmed field but cuts the untrimmed one, and it always
    // substitutes *none*.
    auto orNone = [](const char *field, int width) {
        return QStringLiteral("CASE WHEN trim(%1) = '' THEN '*none*' ELSE substr(%1, 1, %2) END")
            .arg(QLatin1String(field))
            .arg(width);
    };
    // Purchase detail lines are keyed by description, then product code, the given date, PO
    // number, name and vendor, with any further keys added after these six.
    auto purchaseLines = [](const char *date, const QStringList &more, const QStringList &sums,
                            const QStringList &shown) {
        return named(QStringList{key("substr(DtlDesc2, 1, 32)"), textOr("DtlPCode", 20, "*None*"),
                                 QString::fromLatin1(date), "DtlPONum", "DTLSName", "DtlVendNo"} +
                         more,
                     sums, shown);
    };
    // These four fields are shown as x1 to x4 by the overstock and reorder reports.
    const QStringList limits = {"PMinQuan", "PMaxQuan", "PTarQuan", "ProdOnHand"};
    // The key code inquiries of invoices and of purchase orders: their documents with a total, by key code.
    auto keyCodes = [&](const Source &documentsByDate) {
        // Works for both invoices and purchase orders because both tables carry the Iv... columns
        // named here.
        return select(documentsByDate, documentKeys,
                      inRange(documentsByDate) + QStringLiteral(" AND ") + kNumbered +
                          QStringLiteral(" AND IvTran NOT IN ('R', 'Q') AND %1 <> 0").arg(amount("IvTot")));
    };

    // In each entry the key count must match the length of the key list given to named(), and the
    // decimals list must match the length of its sums list; otherwise the ORDER BY and SUM columns
    // name aliases that do not exist.
    return {
        floor("Accounts Receivable",
              select(paid, receivables,
                     paid.key + QStringLiteral(" < '0' AND IvTran NOT IN ('Q', 'R') AND ") + kNumbered) +
                  QStringLiteral(" UNION ALL ") +
                  select(byTran, receivables,
                         byTran.key + QStringLiteral(" = 'D' AND ") + kNumbered +
                             QStringLiteral(" AND IvPostFlg <> 'P' AND length(trim(IvPdDate)) > 4")),
              6, {2}),
        floor(
            "Invoice Register",
            select(
                byDate, documents,
                inRange(byDate) + QStringLiteral(" AND ") + kNumbered +
                    QStringLiteral(" AND IvTran NOT IN ('R', 'Q') AND (IvTran = 'I' OR %1 <> 0)").arg(amount("IvTot"))),
            4, cents3, true),
        floor("Invoice Key Code Inquiry", keyCodes(byDate), 4, cents3),
        floor("Sales Report",
              select(lines, salesLines,
                     inRange(lines) + QStringLiteral(" AND DtlType NOT IN ('R', 'Q') AND ") + kNotSubTotal),
              6, {3, 2}),
        floor("Payment Register",
              select(paid, named(QStringList{key("IvPdDate")} + payments, paymentSums, tran),
                     inRange(paid) + QStringLiteral(" AND length(trim(IvPdDate)) >= 2")) +
                  QStringLiteral(" UNION ALL ") +
                  select(byDate, named(QStringList{key(kPartPaidDate)} + payments, paymentSums, tran),
                         inRange(byDate) + QStringLiteral(" AND ") + kPartPaid + QStringLiteral(" AND NOT (") +
                             inRange(paid) + QStringLiteral(" AND length(trim(IvPdDate)) >= 2)")),
              4, cents3, true),
        floor("Tax Report",
              select(paid,
                     named({key("IvPdDate"), "IvNum", textOr("IvTaxRt", 6, "0.00") + QStringLiteral(" || ' %'"),
                            "IvCustNo", "IvSKey"},
                           {amount("IvPaid"), amount("IvTax")}, tran),
                     inRange(paid) + QStringLiteral(" AND %1 <> 0").arg(amount("IvTax"))) +
                  QStringLiteral(" UNION ALL ") +
                  select(paid,
                         named({key(kPartPaidDate), "IvNum", "IvTaxRt || ' %'", "IvCustNo", "IvSKey"},
                               {amount("IvPaid"), amount("IvTax")}, tran),
                         inRange(paid) + QStringLiteral(" AND ") + kPartPaid +
                             QStringLiteral(" AND %1 = 0").arg(amount("IvTax"))),
              5, {2, 2}, true),
        floor("Profit Report",
              select(lines,
                     named({key(textOr("DtlPCode", 20, "*None*")), "substr(DtlDesc, 1, 32)", "DtlInvNum", "DtlDate",
                            "DtlCustNo"},
                           {amount("DtlQuan"), "DtlQuan * DtlPCost", "DtlQuan * DtlUnitPr",
                            "DtlQuan * (DtlUnitPr - DtlPCost)"},
                           {}),
                     inRange(lines) + QStringLiteral(" AND DtlType NOT IN ('R', 'Q') AND ") + kNotSubTotal),
              5, {2, 2, 2, 2}),
        floor("Repeat Billing List",
              select(byTran,
                     named({key("IvRNextDue"), "IvNum", "IvSName", "IvCustNo", "IvRCreated", "IvSortDt"},
                           {amount("IvTot")}, {"CASE WHEN Ivrtype = 'M' THEN 'M' ELSE 'D' END"}),
                     byTran.key + QStringLiteral(" = 'R' AND ") + kNumbered),
              6, {2}),
        floor("Quote List",
              select(byDate, documents, inRange(byDate) + QStringLiteral(" AND IvTran = 'Q' AND ") + kNumbered), 4,
              cents3, true),
        floor("Quote Detail List",
              select(lines, salesLines, inRange(lines) + QStringLiteral(" AND DtlType = 'Q' AND ") + kNotSubTotal), 6,
              {3, 2}),
        floor("PO Register",
              select(orders, documents,
                     inRange(orders) + QStringLiteral(" AND ") + kNumbered +
                         QStringLiteral(" AND (IvTran = 'O' OR %1 <> 0)").arg(amount("IvTot"))),
              4, cents3, true),
        floor("Purchase Detail",
              select(detail, purchaseLines("DtlDate", {}, {amount("DtlQuan"), amount("DtlExtend")}, {"DtlUnitPr"}),
                     inRange(detail)),
              6, {3, 2}),
        floor("Receiving Report",
              select(receipts,
                     purchaseLines("DtlRecDate", {textOr("DtlRecNum", 10, "*None*")},
                                   {QStringLiteral("CASE WHEN DtlType = 'L' THEN 0 ELSE %1 END").arg(amount("DtlQuan")),
                                    amount("DtlRecQuan")},
                                   {}),
                     inRange(receipts)),
              7, {3, 2}),
        floor("Inventory Report",
              select(products,
                     named({key(orNone("PLoc", 20)), "substr(ProdDesc, 1, 32)", "ProdCode", orNone("PKeyCd", 10),
                            "PPriceTyp"},
                           {amount("ProdOnHand"), amount("PCost"), "CAST(replace(ProdSell, ',', '') AS REAL)",
                            "ProdOnHand * PCost"},
                           {}),
                     QStringLiteral("trim(ProdCode) <> ''")),
              5, {2, 2, 2, 2}),
        floor("PO Key Code Inquiry", keyCodes(orders), 4, cents3),
        floor("Overstock Report",
              select(products, named(stock, {"ProdOnHand - PMaxQuan"}, limits),
                     QStringLiteral("length(trim(ProdCode)) >= 2 AND ") + kStocked +
                         QStringLiteral(" AND %1 > 0 AND %2 > %1").arg(amount("PMaxQuan"), amount("ProdOnHand"))),
              4, {2}),
        floor("Commitment Report",
              select(required, named({key("PODateReq"), "IvNum", "IvSName", "IvCustNo"}, documentSums, tran),
                     inRange(required) + QStringLiteral(" AND ") + kNumbered +
                         QStringLiteral(" AND length(trim(PORecDt)) <= 9 AND (IvTran = 'O' OR %1 <> 0)")
                             .arg(amount("IvTot"))),
              4, cents3, true),
        floor("Reorder Report",
              select(products, named(stock, {"PTarQuan - ProdOnHand"}, limits),
                     QStringLiteral("trim(ProdCode) <> '' AND ") + kStocked +
                         QStringLiteral(" AND %1 < %2 AND %3 - %1 > 0")
                             .arg(amount("ProdOnHand"), amount("PMinQuan"), amount("PTarQuan"))),
              4, {2}),
        floor("Unreceived PO Items",
              QStringLiteral("SELECT %1 FROM %2 JOIN %3 ON %4 = trim(o.IvNum) WHERE %5 < '0' AND trim(o.IvNum) <> ''")
                  .arg(named({key("l.DtlPONum"), "l.DtlDate", "l.DtlPCode", "l.DtlVendNo"},
                             {"CAST(l.DtlQuan AS REAL)", "CAST(l.DtlRecQuan AS REAL)", "l.DtlQuan - l.DtlRecQuan"},
                             {"l.DtlType"}),
                       unreceived.from, orderLines.from, orderLines.key, unreceived.key),
              4, {2, 2, 2}),
    };
}

// Returns two queries over the same records, first the sorted records and then the totals. Both
// wrap the records query as a subquery, so its UNION ALL parts are sorted and grouped together.
QStringList floorQueries(const ReportFloor &f)
{
    // NOCASE makes keys that differ only in case sort side by side.
    QStringList order = {QStringLiteral("k COLLATE NOCASE")}, sums;
    for (int i = 1; i <= f.orderColumns; ++i)
        order << QStringLiteral("o%1 COLLATE NOCASE").arg(i);
    // The groups' sums, and over them (windows over the grouped rows, no second read) the grand total and the months'.
    for (qsizetype i = 1; i <= f.decimals.size(); ++i)
        sums << QStringLiteral("SUM(s%1)").arg(i);
    // A window over the grouped rows repeats the grand total on every group row, so the second
    // query gives group and grand totals in a single pass.
    for (qsizetype i = 1; i <= f.decimals.size(); ++i)
        sums << QStringLiteral("SUM(SUM(s%1)) OVER ()").arg(i);
    // Monthly totals partition by the first seven characters of k. With three sums and months set,
    // each group row carries nine sum columns: three for the group, three grand and three for the
    // month.
    if (f.months)
        for (qsizetype i = 1; i <= f.decimals.size(); ++i)
            sums << QStringLiteral("SUM(SUM(s%1)) OVER (PARTITION BY substr(k, 1, 7))").arg(i);
    // The parentheses make the records a subquery that the outer SELECT can sort or group by the
    // aliases k, o1.. and s1...
    const QString records = QStringLiteral("(%1)").arg(f.records);
    return {QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(records, order.join(QStringLiteral(", "))),
            QStringLiteral("SELECT k, %1 FROM %2 GROUP BY k ORDER BY k COLLATE NOCASE")
                .arg(sums.join(QStringLiteral(", ")), records)};
}

} // namespace qvn::bench::reports
