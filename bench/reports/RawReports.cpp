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
    QString from;
    QString key;
};

Source source(const char *table, const char *index, const char *field, const QString &as = QString())
{
    const db::TableDef &def = *db::companyTable(QString::fromLatin1(table));
    const db::IndexDef &ix = indexOf(def, QString::fromLatin1(index));
    const QString alias = as.isEmpty() ? QString() : QLatin1Char(' ') + as;
    return {QStringLiteral("t_%1.%1%2 INDEXED BY %3").arg(def.name, alias, indexSqlName(ix.name)),
            (as.isEmpty() ? QString() : as + QLatin1Char('.')) + keyColumn(ix, QString::fromLatin1(field))};
}

// SELECT columns FROM source WHERE condition ORDER BY the index.
QString select(const Source &s, const QString &columns, const QString &condition, const QString &idOf = QString())
{
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4, %5qvn_id")
        .arg(columns, s.from, condition, s.key, idOf);
}

QString inRange(const Source &s)
{
    return s.key + QStringLiteral(" BETWEEN ?1 AND ?2");
}

QString amount(const char *field)
{
    return QStringLiteral("CAST(%1 AS REAL)").arg(QLatin1String(field));
}

const QString kNotSubTotal = QStringLiteral(
    "instr(upper(trim(DtlDesc)), 'SUB-TOTAL') = 0 AND instr(upper(trim(DtlPCode)), 'SUB-TOTAL') = 0");
const QString kNumbered = QStringLiteral("trim(IvNum) <> ''");
const QString kPartPaid = QStringLiteral(
    "trim(IvNum) <> '' AND CAST(IvPaid AS REAL) <> 0 AND CAST(IvBalDue AS REAL) <> 0 AND IvTran <> 'D'");
const QString kStocked = QStringLiteral("upper(substr(PNoStock, 1, 1)) NOT IN ('Y', 'T')");

} // namespace

QList<ReportFloor> reportFloors()
{
    const Source paid = source("Invs", "ipaid", "IvPdDate"), byDate = source("Invs", "idate", "IvSortDt"),
                 byTran = source("Invs", "itran", "IvTran"), lines = source("idetail", "dtldt", "DtlDate"),
                 orders = source("PORec", "podate", "IvSortDt"), required = source("PORec", "ReqDate", "PODateReq"),
                 detail = source("PODetRec", "detaildate", "DtlDate"),
                 receipts = source("PODetRec", "recvdate", "DtlRecDate"),
                 products = source("Products", "PCode", "ProdCode");
    const QString documents = QStringLiteral("IvSortDt, IvNum, IvSName, IvCustNo, IvNet, IvTax, IvTot, IvTran");
    const QString salesLines = QStringLiteral(
        "DtlPCode, DtlDesc, DtlDate, DtlInvNum, DtlSName, DtlCustNo, DtlUnitPr, DtlQuan, DtlExtend");
    const QString payments = QStringLiteral("IvPdDate, IvSortDt, IvNum, IvSName, IvCustNo, IvTot, IvPaid, IvBalDue, "
                                            "IvTran");
    const QString taxes = QStringLiteral("IvPdDate, IvSortDt, IvNum, IvTaxRt, IvCustNo, IvSKey, IvPaid, IvTax, IvTran");
    const QString stock = QStringLiteral("PPrefVend, ProdDesc, ProdCode, PKeyCd, PMinQuan, PMaxQuan, PTarQuan, "
                                         "ProdOnHand");
    const QString listedPaid = QStringLiteral("length(trim(IvPdDate)) >= 2 AND trim(IvPdDate) BETWEEN ?1 AND ?2");
    const Source unreceived = source("PORec", "recdate", "PORecDt", QStringLiteral("o"));
    const Source orderLines = source("PODetRec", "DtlInvNo", "DtlPONum", QStringLiteral("l"));

    return {
        {QStringLiteral("Accounts Receivable"),
         {select(paid, QStringLiteral("IvDate, IvNum, IvSName, IvCustNo, IvSortDt, IvBalDue, IvTran"),
                 paid.key + QStringLiteral(" < '0' AND IvTran NOT IN ('Q', 'R') AND ") + kNumbered),
          select(byTran, QStringLiteral("IvDate, IvNum, IvSName, IvCustNo, IvSortDt, IvBalDue, IvTran"),
                 byTran.key + QStringLiteral(" = 'D' AND ") + kNumbered +
                     QStringLiteral(" AND IvPostFlg <> 'P' AND length(trim(IvPdDate)) > 4"))}},
        {QStringLiteral("Invoice Register"),
         {select(byDate, documents,
                 inRange(byDate) + QStringLiteral(" AND ") + kNumbered +
                     QStringLiteral(" AND IvTran NOT IN ('R', 'Q') AND (IvTran = 'I' OR %1 <> 0)").arg(amount("IvTot")))}},
        {QStringLiteral("Invoice Key Code Inquiry"),
         {select(byDate, QStringLiteral("IvSKey, IvNum, IvSName, IvSortDt, IvNet, IvTax, IvTot, IvTran"),
                 inRange(byDate) + QStringLiteral(" AND ") + kNumbered +
                     QStringLiteral(" AND IvTran NOT IN ('R', 'Q') AND %1 <> 0").arg(amount("IvTot")))}},
        {QStringLiteral("Sales Report"),
         {select(lines, salesLines,
                 inRange(lines) + QStringLiteral(" AND DtlType NOT IN ('R', 'Q') AND ") + kNotSubTotal)}},
        {QStringLiteral("Payment Register"),
         {select(paid, payments, inRange(paid) + QStringLiteral(" AND length(trim(IvPdDate)) >= 2")),
          select(byDate, payments,
                 inRange(byDate) + QStringLiteral(" AND ") + kPartPaid + QStringLiteral(" AND NOT (") + listedPaid +
                     QLatin1Char(')'))}},
        {QStringLiteral("Tax Report"),
         {select(paid, taxes, inRange(paid) + QStringLiteral(" AND %1 <> 0").arg(amount("IvTax"))),
          select(paid, taxes,
                 inRange(paid) + QStringLiteral(" AND ") + kPartPaid +
                     QStringLiteral(" AND %1 = 0").arg(amount("IvTax")))}},
        {QStringLiteral("Profit Report"),
         {select(lines,
                 QStringLiteral("DtlPCode, DtlDesc, DtlInvNum, DtlDate, DtlCustNo, DtlQuan, DtlQuan * DtlPCost, "
                                "DtlQuan * DtlUnitPr, DtlQuan * (DtlUnitPr - DtlPCost)"),
                 inRange(lines) + QStringLiteral(" AND DtlType NOT IN ('R', 'Q') AND ") + kNotSubTotal)}},
        {QStringLiteral("Repeat Billing List"),
         {select(byTran, QStringLiteral("IvRNextDue, IvNum, IvSName, IvCustNo, IvRCreated, IvSortDt, IvTot, Ivrtype"),
                 byTran.key + QStringLiteral(" = 'R' AND ") + kNumbered)}},
        {QStringLiteral("Quote List"),
         {select(byDate, documents, inRange(byDate) + QStringLiteral(" AND IvTran = 'Q' AND ") + kNumbered)}},
        {QStringLiteral("Quote Detail List"),
         {select(lines, salesLines, inRange(lines) + QStringLiteral(" AND DtlType = 'Q' AND ") + kNotSubTotal)}},
        {QStringLiteral("PO Register"),
         {select(orders, documents,
                 inRange(orders) + QStringLiteral(" AND ") + kNumbered +
                     QStringLiteral(" AND (IvTran = 'O' OR %1 <> 0)").arg(amount("IvTot")))}},
        {QStringLiteral("Purchase Detail"),
         {select(detail,
                 QStringLiteral("DtlDesc2, DtlPCode, DtlDate, DtlPONum, DTLSName, DtlVendNo, DtlUnitPr, DtlQuan, "
                                "DtlExtend"),
                 inRange(detail))}},
        {QStringLiteral("Receiving Report"),
         {select(receipts,
                 QStringLiteral("DtlDesc2, DtlPCode, DtlRecDate, DtlPONum, DTLSName, DtlVendNo, DtlRecNum, DtlType, "
                                "DtlQuan, DtlRecQuan"),
                 inRange(receipts))}},
        {QStringLiteral("Inventory Report"),
         {select(products,
                 QStringLiteral("PLoc, ProdDesc, ProdCode, PKeyCd, PPriceTyp, ProdOnHand, PCost, ProdSell, "
                                "ProdOnHand * PCost"),
                 QStringLiteral("trim(ProdCode) <> ''"))}},
        {QStringLiteral("PO Key Code Inquiry"),
         {select(orders, QStringLiteral("IvSKey, IvNum, IvSName, IvSortDt, IvNet, IvTax, IvTot, IvTran"),
                 inRange(orders) + QStringLiteral(" AND ") + kNumbered +
                     QStringLiteral(" AND IvTran NOT IN ('R', 'Q') AND %1 <> 0").arg(amount("IvTot")))}},
        {QStringLiteral("Overstock Report"),
         {select(products, stock + QStringLiteral(", ProdOnHand - PMaxQuan"),
                 QStringLiteral("length(trim(ProdCode)) >= 2 AND ") + kStocked +
                     QStringLiteral(" AND %1 > 0 AND %2 > %1").arg(amount("PMaxQuan"), amount("ProdOnHand")))}},
        {QStringLiteral("Commitment Report"),
         {select(required, QStringLiteral("PODateReq, IvNum, IvSName, IvCustNo, IvNet, IvTax, IvTot, IvTran"),
                 inRange(required) + QStringLiteral(" AND ") + kNumbered +
                     QStringLiteral(" AND length(trim(PORecDt)) <= 9 AND (IvTran = 'O' OR %1 <> 0)")
                         .arg(amount("IvTot")))}},
        {QStringLiteral("Reorder Report"),
         {select(products, stock + QStringLiteral(", PTarQuan - ProdOnHand"),
                 QStringLiteral("trim(ProdCode) <> '' AND ") + kStocked +
                     QStringLiteral(" AND %1 < %2 AND %3 - %1 > 0")
                         .arg(amount("ProdOnHand"), amount("PMinQuan"), amount("PTarQuan")))}},
        {QStringLiteral("Unreceived PO Items"),
         {QStringLiteral("SELECT l.DtlPONum, l.DtlDate, l.DtlPCode, l.DtlVendNo, l.DtlQuan, l.DtlRecQuan, "
                         "l.DtlQuan - l.DtlRecQuan, l.DtlType FROM %1 JOIN %2 ON %3 = trim(o.IvNum) "
                         "WHERE %4 < '0' AND trim(o.IvNum) <> '' ORDER BY %4, o.qvn_id, %3, l.qvn_id")
              .arg(unreceived.from, orderLines.from, orderLines.key, unreceived.key)}},
    };
}

} // namespace qvn::bench::reports
