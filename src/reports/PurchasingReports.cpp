// The nine reports of purchasing and stock: the order reports over `PORec`, the line and receipt reports over
// `PODetRec`, and the three product reports over `Products`.
//
// Two readings differ from the reports as first described: an order's rows are gathered by the order's whole
// number, as every other part of purchasing stores and finds them (ten-character numbers lost their rows or took
// a neighbour's); and the product reports read the stock flags as the postings do ("Y", "y", "T" or "t" at the
// front), so a stocked product whose flag is blank is reported and a flag typed "y" is not taken for stocked.

#include "reports/ReportCells.h"
#include "reports/ReportFrame.h"
#include "reports/ReportGenerators.h"

#include "shell/common/Helpers.h"
#include "shell/common/StockFlags.h"

using namespace reports;

namespace {

const QString kNoRecord = QStringLiteral("No matching records found.");

ReportShape shapeOf(const char *caption, int lastKey, int lastNumeric, std::optional<QStringList> sortColumns,
                    bool dated)
{
    ReportShape s;
    s.caption = QString::fromLatin1(caption);
    s.lastKeyColumn = lastKey;
    s.lastNumericColumn = lastNumeric;
    s.sortColumns = std::move(sortColumns);
    s.dated = dated;
    s.noRecord = s.noFilteredRecord = kNoRecord;
    s.focusFromDate = dated;
    return s;
}

QStringList columnNumbers(int from, int to)
{
    QStringList out;
    for (int c = from; c <= to; ++c)
        out << QString::number(c);
    return out;
}

// The order reports over `PORec` on one date index: PO Key Code Inquiry, PO Register, Commitment Report.
enum class OrderReport { KeyCode, Register, Commitment };

ReportOutcome orderReport(qvn::db::Database &db, const ReportRequest &request, OrderReport kind)
{
    const RunKeys keys = KeysOf(request, true);
    const bool keyCode = kind == OrderReport::KeyCode;
    QList<ReportColumn> columns;
    if (keyCode)
        columns = {{QStringLiteral("Key Code"), 8},
                   {QStringLiteral("PO#"), 9},
                   {QStringLiteral("Short Name"), 10},
                   {QStringLiteral("Year/Mo/Dy"), 10}};
    else
        columns = {{kind == OrderReport::Register ? QStringLiteral("Year/Mo/Dy") : QStringLiteral("Date Req."), 10},
                   {QStringLiteral("PO#"), 9},
                   {QStringLiteral("Short Name"), 10},
                   {QStringLiteral("Vendor#"), 8}};
    columns += QList<ReportColumn>{{QStringLiteral("Net Amount"), 12, CellKind::Number},
                                   {QStringLiteral("Tax Amount"), 12, CellKind::Number},
                                   {QStringLiteral("Grand Total"), 12, CellKind::Number},
                                   {QStringLiteral("C"), 1}};
    ReportRows rows(columns);

    const bool commitment = kind == OrderReport::Commitment;
    RangeReader r(db, QStringLiteral("PORec"), commitment ? QStringLiteral("ReqDate") : QStringLiteral("podate"));
    const int sortDate = r.field("IvSortDt"), reqDate = r.field("PODateReq"), recDate = r.field("PORecDt"),
              num = r.field("IvNum"), sname = r.field("IvSName"), vend = r.field("IvCustNo"), key = r.field("IvSKey"),
              net = r.field("IvNet"), tax = r.field("IvTax"), tot = r.field("IvTot"), tran = r.field("IvTran");
    const int dateField = commitment ? reqDate : sortDate;
    r.fromKey(keys.startKey);
    while (r.next()) {
        const QString d = r.value(dateField).trimmed();
        if (keys.afterEnd(d) || (keyCode && !keys.inRange(d)))
            break;
        if (r.value(num).trimmed().isEmpty())
            continue;
        const QString t = r.value(tran);
        if (keyCode) {
            if (t == QLatin1String("R") || t == QLatin1String("Q") || AmountOf(r.utf8(tot)).isZero())
                continue;
        } else {
            if (commitment && r.value(recDate).trimmed().size() > 9)
                continue;
            if (t != QLatin1String("O") && AmountOf(r.utf8(tot)).isZero())
                continue;
        }
        const QString keyText = TextOr(r.value(key), 8, "*none*");
        bool taken = !keys.filtered();
        if (!taken)
            switch (kind) {
        case OrderReport::KeyCode: taken = keys.passes({r.value(num), keyText, r.value(sname)}); break;
        case OrderReport::Register: taken = keys.passes({r.value(sname), r.value(vend)}); break;
        case OrderReport::Commitment: taken = keys.passes({r.value(num), r.value(sname), r.value(vend)}); break;
        }
        if (!taken)
            continue;
        QStringList values = keyCode ? QStringList{keyText, r.value(num), r.value(sname), r.value(sortDate)}
                                     : QStringList{r.value(dateField), r.value(num), r.value(sname), r.value(vend)};
        values << GroupedAmount(r.utf8(net), 2) << GroupedAmount(r.utf8(tax), 2) << GroupedAmount(r.utf8(tot), 2) << t;
        rows.add(values);
    }
    switch (kind) {
    case OrderReport::KeyCode: {
        ReportShape shape = shapeOf("PO Key Code Report", 3, 6, std::nullopt, true);
        shape.noRecord = QStringLiteral("No matching records found for the dates entered.");
        shape.noFilteredRecord = QStringLiteral(
            "No matching FILTERED records found for the dates entered. Clear the filter and try again.");
        return MakeOutcome(request, keys, shape, rows);
    }
    case OrderReport::Register:
        return MakeOutcome(request, keys, shapeOf("PO Register", 3, 6, columnNumbers(2, 4), true), rows);
    case OrderReport::Commitment: break;
    }
    return MakeOutcome(request, keys, shapeOf("Commitment Report", 3, 6, columnNumbers(2, 4), true), rows);
}

// The product reports' selection and their last column; nullopt passes the product over.
enum class StockReport { Overstock, Reorder };

ReportOutcome stockReport(qvn::db::Database &db, const ReportRequest &request, StockReport kind)
{
    const RunKeys keys = KeysOf(request, false);
    const bool overstock = kind == StockReport::Overstock;
    ReportRows rows(
        {{QStringLiteral("Preferred Vendor"), 20},
         {QStringLiteral("Product Description"), 32},
         {QStringLiteral("Product#"), 20},
         {QStringLiteral("Key Code"), 10},
         {QStringLiteral("Min. Quan."), 12, CellKind::PaddedNumber},
         {QStringLiteral("Max. Quan."), 12, CellKind::PaddedNumber},
         {QStringLiteral("Target Quan."), 12, CellKind::Number},
         {QStringLiteral("On Hand"), 12, CellKind::Number},
         {overstock ? QStringLiteral("Over Stock") : QStringLiteral("Reorder Amt."), 12, CellKind::Number}});
    RangeReader r(db, QStringLiteral("Products"), QStringLiteral("PCode"));
    const int code = r.field("ProdCode"), noStock = r.field("PNoStock"), onHand = r.field("ProdOnHand"),
              maxQ = r.field("PMaxQuan"), minQ = r.field("PMinQuan"), target = r.field("PTarQuan"),
              vendor = r.field("PPrefVend"), desc = r.field("ProdDesc"), keyCd = r.field("PKeyCd");
    r.fromFirst();
    while (r.next()) {
        const QString productCode = r.value(code).trimmed();
        if (productCode.size() < (overstock ? 2 : 1) || ReadsAsTrue(r.value(noStock)))
            continue;
        const qvn::Decimal have = FigureAmount(r.utf8(onHand), "0");
        const qvn::Decimal most = FigureAmount(r.utf8(maxQ), "0");
        const qvn::Decimal least = FigureAmount(r.utf8(minQ), "0");
        const qvn::Decimal wanted = FigureAmount(r.utf8(target), "0");
        qvn::Decimal amount;
        if (overstock) {
            amount = have > most ? have - most : qvn::Decimal();
            if (amount <= qvn::Decimal() || most <= qvn::Decimal())
                continue;
        } else {
            amount = have < least ? wanted - have : qvn::Decimal();
            if (amount <= qvn::Decimal())
                continue;
        }
        const QString preferred = TextOr(r.value(vendor), 20, "*None*");
        if (keys.filtered() && !keys.passes({preferred, r.value(desc), r.value(code), r.value(keyCd)}))
            continue;
        rows.add({preferred, r.value(desc).left(32), r.value(code), r.value(keyCd), Grouped(least, 2), Grouped(most, 2),
                  Grouped(wanted, 2), Grouped(have, 2), Grouped(amount, 2)});
    }
    ReportShape shape = shapeOf(overstock ? "Overstock Report" : "Reorder Report", 3, 8, columnNumbers(2, 4), false);
    shape.head3 = QStringLiteral("All Inventory Records Searched.");
    shape.noRecord = shape.noFilteredRecord = QStringLiteral("No products found.");
    return MakeOutcome(request, keys, shape, rows);
}

} // namespace

ReportOutcome BuildPOKeyCodeReport(qvn::db::Database &db, const ReportRequest &request)
{
    return orderReport(db, request, OrderReport::KeyCode);
}

ReportOutcome BuildPORegisterReport(qvn::db::Database &db, const ReportRequest &request)
{
    return orderReport(db, request, OrderReport::Register);
}

ReportOutcome BuildCommitmentReport(qvn::db::Database &db, const ReportRequest &request)
{
    return orderReport(db, request, OrderReport::Commitment);
}

ReportOutcome BuildUnreceivedPOItemsReport(qvn::db::Database &db, const ReportRequest &request)
{
    const RunKeys keys = KeysOf(request, false);
    ReportRows rows({{QStringLiteral("PO#"), 9},
                     {QStringLiteral("Year/Mo/Dy"), 10},
                     {QStringLiteral("Product Code"), 20},
                     {QStringLiteral("Vendor#"), 8},
                     {QStringLiteral("Ordered"), 12, CellKind::Number},
                     {QStringLiteral("Received"), 12, CellKind::Number},
                     {QStringLiteral("Open Amount"), 12, CellKind::Number},
                     {QStringLiteral("C"), 1}});
    RangeReader orders(db, QStringLiteral("PORec"), QStringLiteral("recdate"));
    RangeReader lines(db, QStringLiteral("PODetRec"), QStringLiteral("DtlInvNo"));
    const int recDate = orders.field("PORecDt"), num = orders.field("IvNum");
    const int poNum = lines.field("DtlPONum"), date = lines.field("DtlDate"), code = lines.field("DtlPCode"),
              vend = lines.field("DtlVendNo"), quan = lines.field("DtlQuan"), recQuan = lines.field("DtlRecQuan"),
              type = lines.field("DtlType");
    orders.fromFirst();
    while (orders.next() && orders.value(recDate).trimmed().size() <= 4) {
        const QString number = orders.value(num).trimmed();
        if (number.isEmpty())
            continue;
        lines.fromKey(number, 16);
        QString orderDate;
        bool first = true;
        while (lines.next() && lines.value(poNum).trimmed().compare(number, Qt::CaseInsensitive) == 0) {
            if (first)
                orderDate = lines.value(date);
            first = false;
            if (keys.filtered() && !keys.passes({lines.value(poNum), lines.value(vend), lines.value(code)}))
                continue;
            const qvn::Decimal ordered = FigureAmount(lines.utf8(quan), "0");
            const qvn::Decimal received = FigureAmount(lines.utf8(recQuan), "0");
            rows.add({lines.value(poNum), orderDate, lines.value(code), lines.value(vend), Grouped(ordered, 2),
                      Grouped(received, 2), Grouped(ordered - received, 2), lines.value(type)});
        }
    }
    ReportShape shape = shapeOf("Unreceived PO Items", 3, 6, std::nullopt, false);
    shape.head3 = QStringLiteral("All unreceived records selected.");
    shape.noFilteredRecord = QStringLiteral("No matching FILTERED records found. Clear the filter and try again.");
    return MakeOutcome(request, keys, shape, rows);
}

ReportOutcome BuildPurchaseDetailReport(qvn::db::Database &db, const ReportRequest &request)
{
    const RunKeys keys = KeysOf(request, true);
    ReportRows rows({{QStringLiteral("Product Description"), 32},
                     {QStringLiteral("Product#"), 20},
                     {QStringLiteral("Year/Mo/Dy"), 10},
                     {QStringLiteral("PO#"), 9},
                     {QStringLiteral("Short Name"), 10},
                     {QStringLiteral("Vendor"), 8},
                     {QStringLiteral("Unit Price"), 12, CellKind::Number},
                     {QStringLiteral("Quantity"), 12, CellKind::Number},
                     {QStringLiteral("Line Amount"), 12, CellKind::Number}});
    RangeReader r(db, QStringLiteral("PODetRec"), QStringLiteral("detaildate"));
    const int date = r.field("DtlDate"), desc = r.field("DtlDesc2"), code = r.field("DtlPCode"),
              poNum = r.field("DtlPONum"), sname = r.field("DTLSName"), vend = r.field("DtlVendNo"),
              price = r.field("DtlUnitPr"), quan = r.field("DtlQuan"), extend = r.field("DtlExtend");
    r.fromKey(keys.startKey);
    while (r.next()) {
        const QByteArrayView d = r.utf8(date);
        if (keys.afterEnd(d))
            break;
        if (!keys.inRange(d) || (keys.filtered() && !keys.passes({r.value(desc), r.value(code), r.value(poNum),
                                                                  r.value(vend), r.value(sname)})))
            continue;
        rows.add({r.value(desc).left(32), TextOr(r.value(code), 20, "*None*"), r.value(date), r.value(poNum),
                  r.value(sname), r.value(vend), GroupedFigure(r.utf8(price), "0.00", 3),
                  GroupedFigure(r.utf8(quan), "0.00", 3), GroupedFigure(r.utf8(extend), "0.00", 2)});
    }
    return MakeOutcome(request, keys, shapeOf("Purchase Detail", 5, 8, columnNumbers(2, 6), true), rows);
}

ReportOutcome BuildReceivingReport(qvn::db::Database &db, const ReportRequest &request)
{
    const RunKeys keys = KeysOf(request, true);
    ReportRows rows({{QStringLiteral("Product Description"), 32},
                     {QStringLiteral("Product#"), 20},
                     {QStringLiteral("Year/Mo/Dy"), 10},
                     {QStringLiteral("PO#"), 9},
                     {QStringLiteral("Short Name"), 10},
                     {QStringLiteral("Vendor#"), 8},
                     {QStringLiteral("Receiver#"), 12, CellKind::TrimmedText},
                     {QStringLiteral("Ordered"), 12, CellKind::Number},
                     {QStringLiteral("Received"), 12, CellKind::Number}});
    RangeReader r(db, QStringLiteral("PODetRec"), QStringLiteral("recvdate"));
    const int date = r.field("DtlRecDate"), desc = r.field("DtlDesc2"), code = r.field("DtlPCode"),
              poNum = r.field("DtlPONum"), sname = r.field("DTLSName"), vend = r.field("DtlVendNo"),
              recNum = r.field("DtlRecNum"), quan = r.field("DtlQuan"), recQuan = r.field("DtlRecQuan"),
              type = r.field("DtlType");
    r.fromKey(keys.startKey);
    while (r.next()) {
        const QByteArrayView d = r.utf8(date);
        if (keys.afterEnd(d))
            break;
        if (!keys.inRange(d) || (keys.filtered() && !keys.passes({r.value(desc), r.value(poNum), r.value(sname),
                                                                  r.value(vend), r.value(code)})))
            continue;
        rows.add({r.value(desc).left(32), TextOr(r.value(code), 20, "*None*"), r.value(date), r.value(poNum),
                  r.value(sname), r.value(vend), TextOr(r.value(recNum), 10, "*None*"),
                  r.is(type, "L") ? GroupedAmount("0", 3) : GroupedFigure(r.utf8(quan), "0.00", 3),
                  GroupedFigure(r.utf8(recQuan), "0.00", 2)});
    }
    return MakeOutcome(request, keys, shapeOf("Receiving Report", 6, 8, columnNumbers(2, 7), true), rows);
}

ReportOutcome BuildOverstockReport(qvn::db::Database &db, const ReportRequest &request)
{
    return stockReport(db, request, StockReport::Overstock);
}

ReportOutcome BuildReorderReport(qvn::db::Database &db, const ReportRequest &request)
{
    return stockReport(db, request, StockReport::Reorder);
}

ReportOutcome BuildInventoryReport(qvn::db::Database &db, const ReportRequest &request)
{
    const RunKeys keys = KeysOf(request, false);
    ReportRows rows({{QStringLiteral("Storage Location"), 20},
                     {QStringLiteral("Product Description"), 32},
                     {QStringLiteral("Product#"), 20},
                     {QStringLiteral("Key Code"), 10},
                     {QStringLiteral("T"), 1},
                     {QStringLiteral("Stock Count"), 12, CellKind::PaddedNumber},
                     {QStringLiteral("Cost"), 12, CellKind::Number},
                     {QStringLiteral("Sell"), 12, CellKind::Number},
                     {QStringLiteral("Cost Value"), 12, CellKind::Number}});
    RangeReader r(db, QStringLiteral("Products"), QStringLiteral("PCode"));
    const int code = r.field("ProdCode"), noStock = r.field("PNoStock"), noDeplete = r.field("PNoDeplet"),
              onHand = r.field("ProdOnHand"), cost = r.field("PCost"), sell = r.field("ProdSell"),
              loc = r.field("PLoc"), keyCd = r.field("PKeyCd"), vendor = r.field("PPrefVend"),
              desc = r.field("ProdDesc"), priceType = r.field("PPriceTyp");
    r.fromFirst();
    while (r.next()) {
        if (r.value(code).trimmed().isEmpty())
            continue;
        if (request.stockOnly && (ReadsAsTrue(r.value(noStock)) || ReadsAsTrue(r.value(noDeplete))))
            continue;
        if (keys.filtered() && !keys.passes({r.value(vendor), r.value(loc), r.value(desc), r.value(code)}))
            continue;
        const qvn::Decimal count = FigureAmount(r.utf8(onHand), "0");
        const qvn::Decimal unitCost = FigureAmount(r.utf8(cost), "0");
        const qvn::Decimal price = Amount(FigureOr(StripCommas(r.value(sell)), "0"));
        const QString location = r.value(loc).trimmed().isEmpty() ? QStringLiteral("*none*") : r.value(loc).left(20);
        const QString keyCode = r.value(keyCd).trimmed().isEmpty() ? QStringLiteral("*none*") : r.value(keyCd).left(10);
        rows.add({location, r.value(desc).left(32), r.value(code), keyCode, r.value(priceType), Grouped(count, 2),
                  Grouped(unitCost, 2), Grouped(price, 2), Grouped(count * unitCost, 2)});
    }
    ReportShape shape = shapeOf("Inventory Report", 4, 8, columnNumbers(2, 5), false);
    shape.head3 = QStringLiteral("All Inventory Records Selected.");
    shape.noRecord = shape.noFilteredRecord = QStringLiteral("No matching products found.");
    return MakeOutcome(request, keys, shape, rows);
}
