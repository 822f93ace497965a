// The nine reports of purchasing and stock: the order reports over `PORec`, the line and receipt reports over
// `PODetRec`, and the three product reports over `Products`.
//
// Two readings differ from the reports as first described: an order's rows are gathered by the order's whole
// number, as every other part of purchasing stores and finds them (ten-character numbers lost their rows or took
// a neighbour's); and the product reports read the stock flags as the postings do ("Y", "y", "T" or "t" at the
// front), so a stocked product whose flag is blank is reported and a flag typed "y" is not taken for stocked.

#include "reports/ReportCells.h"
#include "reports/ReportGenerators.h"
#include "reports/ReportWalk.h"

#include "platform/db/Database.h"

#include <QHash>

#include "shell/common/Helpers.h"
#include "shell/common/StockFlags.h"

using namespace reports;

namespace {

// The default message for both the plain and the filtered empty report; shapeOf puts it in every
// shape, and callers overwrite it where a report needs its own wording.
const QString kNoRecord = QStringLiteral("No matching records found.");

// Builds the common part of a report's shape. lastKey and lastNumeric are passed through as column
// indices, sortColumns may be absent, and dated sets both the dated flag and focusFromDate, so
// every dated report also focuses its from-date.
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

// Lists the column numbers from `from` to `to` inclusive as strings, e.g. (2, 4) gives "2", "3",
// "4"; a `from` greater than `to` gives an empty list.
QStringList columnNumbers(int from, int to)
{
    QStringList out;
    for (int c = from; c <= to; ++c)
        out << QString::number(c);
    return out;
}

ReportColumn text(const char *caption, int width, CellKind kind = CellKind::Text)
{
    return {QString::fromLatin1(caption), width, kind};
}

// Every numeric column has the same width of 12; only its caption and cell kind vary.
ReportColumn number(const char *caption, CellKind kind = CellKind::Number)
{
    return {QString::fromLatin1(caption), 12, kind};
}

// The order reports over `PORec` on one date index: PO Key Code Inquiry, PO Register, Commitment Report.
enum class OrderReport { KeyCode, Register, Commitment };

// Walks `PORec` in date order. The Commitment Report uses the ReqDate index and shows PODateReq;
// the other two use podate and show IvSortDt. The key-code report leads with the key code, the
// others with the date and vendor number, and all three end with the same three amounts and the
// transaction code.
ReportOutcome orderReport(qvn::db::Database &db, const ReportRequest &request, OrderReport kind)
{
    const RunKeys keys = KeysOf(request, true);
    const bool keyCode = kind == OrderReport::KeyCode, commitment = kind == OrderReport::Commitment;
    RangeReader r(db, QStringLiteral("PORec"), commitment ? QStringLiteral("ReqDate") : QStringLiteral("podate"));
    const int sortDate = r.field("IvSortDt"), num = r.field("IvNum"), sname = r.field("IvSName"),
              vend = r.field("IvCustNo"), key = r.field("IvSKey"), net = r.field("IvNet"), tax = r.field("IvTax"),
              tot = r.field("IvTot"), tran = r.field("IvTran");
    // PORecDt is looked up only for the Commitment Report; the -1 is never read because the take
    // rule reads recDate only under `commitment`.
    const int recDate = commitment ? r.field("PORecDt") : -1;
    const int dateField = commitment ? r.field("PODateReq") : sortDate;

    QList<ReportCell> cells;
    if (keyCode)
        cells = {{text("Key Code", 8), cell::textOr(key, 8, "*none*")},
                 {text("PO#", 9), cell::value(num)},
                 {text("Short Name", 10), cell::value(sname)},
                 {text("Year/Mo/Dy", 10), cell::value(sortDate)}};
    else
        cells = {{text(commitment ? "Date Req." : "Year/Mo/Dy", 10), cell::value(dateField)},
                 {text("PO#", 9), cell::value(num)},
                 {text("Short Name", 10), cell::value(sname)},
                 {text("Vendor#", 8), cell::value(vend)}};
    cells += QList<ReportCell>{{number("Net Amount"), cell::amount(net)},
                               {number("Tax Amount"), cell::amount(tax)},
                               {number("Grand Total"), cell::amount(tot)},
                               {text("C", 1), cell::value(tran)}};
    ReportTable table(cells);

    WalkRules rules;
    // The walk ends at the first row whose date lies past the end key. The key-code report also
    // ends at the first row that InRange rejects.
    rules.stop = [&](const RangeReader &r) {
        return keys.afterEnd(r.utf8(dateField)) || (keyCode && !InRange(keys, r, dateField));
    };
    // A row with a blank order number is never taken. Key-code rows must not be transaction "R" or
    // "Q" and must have a nonzero total. For every other row, transaction "O" is enough; any other
    // code needs a nonzero total, e.g. "X" with total 0 is skipped and "O" with total 0 is kept.
    // Commitment rows are first dropped when PORecDt, trimmed, has more than nine characters.
    rules.take = [&](const RangeReader &r) {
        if (r.value(num).trimmed().isEmpty())
            return false;
        if (keyCode)
            return !r.is(tran, "R") && !r.is(tran, "Q") && !AmountOf(r.utf8(tot)).isZero();
        if (commitment && r.value(recDate).trimmed().size() > 9)
            return false;
        return r.is(tran, "O") || !AmountOf(r.utf8(tot)).isZero();
    };
    // Each report filters on its own set of cells; the key-code filter matches "*none*" for a
    // blank key, as its cell shows it.
    switch (kind) {
    case OrderReport::KeyCode:
        rules.filterOn = {cell::value(num), cell::textOr(key, 8, "*none*"), cell::value(sname)};
        break;
    case OrderReport::Register: rules.filterOn = {cell::value(sname), cell::value(vend)}; break;
    case OrderReport::Commitment: rules.filterOn = {cell::value(num), cell::value(sname), cell::value(vend)}; break;
    }
    Walk(r, keys, rules, table);
    // The key-code report has no sort columns and its own empty messages; Register and Commitment
    // sort on columns 2 to 4.
    switch (kind) {
    case OrderReport::KeyCode: {
        ReportShape shape = shapeOf("PO Key Code Report", 3, 6, std::nullopt, true);
        shape.noRecord = QStringLiteral("No matching records found for the dates entered.");
        shape.noFilteredRecord = QStringLiteral(
            "No matching FILTERED records found for the dates entered. Clear the filter and try again.");
        return MakeOutcome(request, keys, shape, table.rows());
    }
    case OrderReport::Register:
        return MakeOutcome(request, keys, shapeOf("PO Register", 3, 6, columnNumbers(2, 4), true), table.rows());
    // Commitment leaves the switch, so the function still returns on every path through the return
    // below it.
    case OrderReport::Commitment: break;
    }
    return MakeOutcome(request, keys, shapeOf("Commitment Report", 3, 6, columnNumbers(2, 4), true), table.rows());
}

// The two product reports over `Products` that measure stock against its limits: Overstock and Reorder.
enum class StockReport { Overstock, Reorder };

// Walks `Products` by PCode and shows only products whose computed amount is above zero. The take
// rule fills the five Decimals, and the computed cells then read them for the same product.
ReportOutcome stockReport(qvn::db::Database &db, const ReportRequest &request, StockReport kind)
{
    const RunKeys keys = KeysOf(request, false);
    const bool overstock = kind == StockReport::Overstock;
    RangeReader r(db, QStringLiteral("Products"), QStringLiteral("PCode"));
    const int code = r.field("ProdCode"), noStock = r.field("PNoStock"), onHand = r.field("ProdOnHand"),
              maxQ = r.field("PMaxQuan"), minQ = r.field("PMinQuan"), target = r.field("PTarQuan"),
              vendor = r.field("PPrefVend"), desc = r.field("ProdDesc"), keyCd = r.field("PKeyCd");
    // The figures of the product the walk stands on, read when it is looked at.
    qvn::Decimal have, most, least, wanted, amount;
    // Each cell holds a reference to one of the locals above, not a copy. It therefore shows
    // whatever the take rule last stored, and the locals must outlive the walk and table.rows(),
    // which both happen inside this function.
    auto shown = [](const qvn::Decimal &value) {
        return cell::computed([&value](const RangeReader &) { return Grouped(value, 2); });
    };
    ReportTable table({{text("Preferred Vendor", 20), cell::textOr(vendor, 20, "*None*")},
                       {text("Product Description", 32), cell::cut(desc, 32)},
                       {text("Product#", 20), cell::value(code)},
                       {text("Key Code", 10), cell::value(keyCd)},
                       {number("Min. Quan.", CellKind::PaddedNumber), shown(least)},
                       {number("Max. Quan.", CellKind::PaddedNumber), shown(most)},
                       {number("Target Quan."), shown(wanted)},
                       {number("On Hand"), shown(have)},
                       {number(overstock ? "Over Stock" : "Reorder Amt."), shown(amount)}});
    WalkRules rules;
    // The walk starts at the first product instead of at a key, matching the head line "All
    // Inventory Records Searched."
    rules.start = WalkRules::Start::First;
    rules.take = [&](const RangeReader &r) {
        // A product code must have at least two trimmed characters for Overstock and one for
        // Reorder, and a product whose PNoStock reads as true is skipped.
        if (r.value(code).trimmed().size() < (overstock ? 2 : 1) || ReadsAsTrue(r.value(noStock)))
            return false;
        // A blank or unreadable figure counts as "0", so a product with no limits set yields zero
        // bounds.
        have = FigureAmount(r.utf8(onHand), "0");
        most = FigureAmount(r.utf8(maxQ), "0");
        least = FigureAmount(r.utf8(minQ), "0");
        wanted = FigureAmount(r.utf8(target), "0");
        // The overstock amount is on-hand minus maximum, e.g. 15 on hand with a maximum of 10
        // shows 5. A product whose maximum is zero is never listed, however much stock it has.
        if (overstock) {
            amount = have > most ? have - most : qvn::Decimal();
            return amount > qvn::Decimal() && most > qvn::Decimal();
        }
        // Below the minimum, the reorder amount is the target minus on-hand, e.g. 3 on hand with a
        // minimum of 5 and a target of 20 gives 17. A target at or below on-hand gives zero or
        // less, and the product is dropped.
        amount = have < least ? wanted - have : qvn::Decimal();
        return amount > qvn::Decimal();
    };
    rules.filterOn = {cell::textOr(vendor, 20, "*None*"), cell::value(desc), cell::value(code), cell::value(keyCd)};
    Walk(r, keys, rules, table);
    ReportShape shape = shapeOf(overstock ? "Overstock Report" : "Reorder Report", 3, 8, columnNumbers(2, 4), false);
    shape.head3 = QStringLiteral("All Inventory Records Searched.");
    shape.noRecord = shape.noFilteredRecord = QStringLiteral("No products found.");
    return MakeOutcome(request, keys, shape, table.rows());
}

// An order number as the index matches it: trimmed, its case not counted.
QByteArray OrderNumberKey(QByteArrayView stored)
{
    // When AsciiTrimmed succeeds, its trimmed bytes are lowercased directly. Otherwise the text is
    // decoded as UTF-8, trimmed and case-folded. Either way " po12 " and "PO12" give the same key,
    // so both sides of the walk's lookup must build keys through this function.
    QByteArrayView trimmed;
    if (AsciiTrimmed(stored, trimmed))
        return trimmed.toByteArray().toLower();
    return QString::fromUtf8(stored).trimmed().toCaseFolded().toUtf8();
}

// This shape is shared by every return of the unreceived report, including the empty one, so all
// of them carry the same head line and messages.
ReportShape unreceivedShape()
{
    ReportShape shape = shapeOf("Unreceived PO Items", 3, 6, std::nullopt, false);
    shape.head3 = QStringLiteral("All unreceived records selected.");
    shape.noFilteredRecord = QStringLiteral("No matching FILTERED records found. Clear the filter and try again.");
    return shape;
}

// The line reports over `PODetRec` on one date index: Purchase Detail (order dates), Receiving Report (receipts).
ReportOutcome lineReport(qvn::db::Database &db, const ReportRequest &request, bool receipts)
{
    // The receipts report walks the recvdate index and shows DtlRecDate; the detail report walks
    // detaildate and shows DtlDate.
    const RunKeys keys = KeysOf(request, true);
    RangeReader r(db, QStringLiteral("PODetRec"), receipts ? QStringLiteral("recvdate") : QStringLiteral("detaildate"));
    const int date = r.field(receipts ? "DtlRecDate" : "DtlDate"), desc = r.field("DtlDesc2"),
              code = r.field("DtlPCode"), poNum = r.field("DtlPONum"), sname = r.field("DTLSName"),
              vend = r.field("DtlVendNo"), quan = r.field("DtlQuan");
    QList<ReportCell> cells = {{text("Product Description", 32), cell::cut(desc, 32)},
                               {text("Product#", 20), cell::textOr(code, 20, "*None*")},
                               {text("Year/Mo/Dy", 10), cell::value(date)},
                               {text("PO#", 9), cell::value(poNum)},
                               {text("Short Name", 10), cell::value(sname)},
                               {text(receipts ? "Vendor#" : "Vendor", 8), cell::value(vend)}};
    WalkRules rules;
    // Rows are taken only inside the date range, and the walk stops at the first row past its end.
    rules.stop = AfterEnd(keys, date);
    rules.take = [&](const RangeReader &r) { return InRange(keys, r, date); };
    if (receipts) {
        const int recNum = r.field("DtlRecNum"), recQuan = r.field("DtlRecQuan"), type = r.field("DtlType");
        // On the receipts report, a line of type "L" shows an ordered quantity of 0 whatever
        // DtlQuan holds; other lines show DtlQuan with three decimals.
        cells += QList<ReportCell>{
            {text("Receiver#", 12, CellKind::TrimmedText), cell::textOr(recNum, 10, "*None*")},
            {number("Ordered"), cell::computed([quan, type](const RangeReader &r) {
                 return r.is(type, "L") ? GroupedAmount("0", 3) : GroupedFigure(r.utf8(quan), "0.00", 3);
             })},
            {number("Received"), cell::figure(recQuan, "0.00", 2)}};
        rules.filterOn = {cell::value(desc), cell::value(poNum), cell::value(sname), cell::value(vend),
                          cell::value(code)};
    } else {
        const int price = r.field("DtlUnitPr"), extend = r.field("DtlExtend");
        cells += QList<ReportCell>{{number("Unit Price"), cell::figure(price, "0.00", 3)},
                                   {number("Quantity"), cell::figure(quan, "0.00", 3)},
                                   {number("Line Amount"), cell::figure(extend, "0.00", 2)}};
        rules.filterOn = {cell::value(desc), cell::value(code), cell::value(poNum), cell::value(vend),
                          cell::value(sname)};
    }
    ReportTable table(cells);
    Walk(r, keys, rules, table);
    // The receipts report keys on columns through 6 and sorts on 2 to 7. The detail report has one
    // column fewer before its numbers, so it uses 5 and 2 to 6.
    if (receipts)
        return MakeOutcome(request, keys, shapeOf("Receiving Report", 6, 8, columnNumbers(2, 7), true), table.rows());
    return MakeOutcome(request, keys, shapeOf("Purchase Detail", 5, 8, columnNumbers(2, 6), true), table.rows());
}

} // namespace

// The seven builders below each pick one variant of a shared report function; the inventory and
// unreceived builders are written out in full.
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

ReportOutcome BuildPurchaseDetailReport(qvn::db::Database &db, const ReportRequest &request)
{
    return lineReport(db, request, false);
}

ReportOutcome BuildReceivingReport(qvn::db::Database &db, const ReportRequest &request)
{
    return lineReport(db, request, true);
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
    RangeReader r(db, QStringLiteral("Products"), QStringLiteral("PCode"));
    const int code = r.field("ProdCode"), noStock = r.field("PNoStock"), noDeplete = r.field("PNoDeplet"),
              onHand = r.field("ProdOnHand"), cost = r.field("PCost"), sell = r.field("ProdSell"),
              loc = r.field("PLoc"), keyCd = r.field("PKeyCd"), vendor = r.field("PPrefVend"),
              desc = r.field("ProdDesc"), priceType = r.field("PPriceTyp");
    // The product's figures: read by its first amount cell, shown by the four.
    qvn::Decimal count, unitCost, price;
    // Only the Stock Count cell calls this, and it sets the three figures the next three cells
    // read. This relies on a row's cells being evaluated left to right.
    auto figures = [&](const RangeReader &r) {
        count = FigureAmount(r.utf8(onHand), "0");
        unitCost = FigureAmount(r.utf8(cost), "0");
        // A price is stored with or without its thousands' commas; only one with them needs the long way.
        price = r.utf8(sell).contains(',') ? Amount(FigureOr(StripCommas(r.value(sell)), "0"))
                                           : FigureAmount(r.utf8(sell), "0");
        return Grouped(count, 2);
    };
    // A blank value shows as "*none*"; any other value keeps its spaces and is cut to the width,
    // not trimmed.
    auto orNone = [](int field, int width) {
        return cell::computed([field, width](const RangeReader &r) {
            const QString v = r.value(field);
            return v.trimmed().isEmpty() ? QStringLiteral("*none*") : v.left(width);
        });
    };
    // Cost Value multiplies the stock count by the cost, e.g. 4 on hand at 2.50 gives 10.00.
    ReportTable table(
        {{text("Storage Location", 20), orNone(loc, 20)},
         {text("Product Description", 32), cell::cut(desc, 32)},
         {text("Product#", 20), cell::value(code)},
         {text("Key Code", 10), orNone(keyCd, 10)},
         {text("T", 1), cell::value(priceType)},
         {number("Stock Count", CellKind::PaddedNumber), cell::computed(figures)},
         {number("Cost"), cell::computed([&](const RangeReader &) { return Grouped(unitCost, 2); })},
         {number("Sell"), cell::computed([&](const RangeReader &) { return Grouped(price, 2); })},
         {number("Cost Value"), cell::computed([&](const RangeReader &) { return Grouped(count * unitCost, 2); })}});
    WalkRules rules;
    rules.start = WalkRules::Start::First;
    // Every product with a nonblank code is taken unless the request asks for stocked items only.
    // In that case, a product is dropped when either PNoStock or PNoDeplet reads as true.
    rules.take = [&](const RangeReader &r) {
        if (r.value(code).trimmed().isEmpty())
            return false;
        return !(request.stockOnly && (ReadsAsTrue(r.value(noStock)) || ReadsAsTrue(r.value(noDeplete))));
    };
    rules.filterOn = {cell::value(vendor), cell::value(loc), cell::value(desc), cell::value(code)};
    Walk(r, keys, rules, table);
    ReportShape shape = shapeOf("Inventory Report", 4, 8, columnNumbers(2, 5), false);
    shape.head3 = QStringLiteral("All Inventory Records Selected.");
    shape.noRecord = shape.noFilteredRecord = QStringLiteral("No matching products found.");
    return MakeOutcome(request, keys, shape, table.rows());
}

// Lists the lines of open orders. It first collects the order numbers that lead the recdate index,
// then gathers their `PODetRec` lines either by one full walk or by batched key searches, and
// emits each order's rows in the order the numbers were collected.
ReportOutcome BuildUnreceivedPOItemsReport(qvn::db::Database &db, const ReportRequest &request)
{
    const RunKeys keys = KeysOf(request, false);
    ReportRows rows({text("PO#", 9), text("Year/Mo/Dy", 10), text("Product Code", 20), text("Vendor#", 8),
                     number("Ordered"), number("Received"), number("Open Amount"), text("C", 1)});
    RangeReader orders(db, QStringLiteral("PORec"), QStringLiteral("recdate"));
    RangeReader lines(db, QStringLiteral("PODetRec"), QStringLiteral("DtlInvNo"));
    const int recDate = orders.field("PORecDt"), num = orders.field("IvNum");
    const int poNum = lines.field("DtlPONum"), date = lines.field("DtlDate"), code = lines.field("DtlPCode"),
              vend = lines.field("DtlVendNo"), quan = lines.field("DtlQuan"), recQuan = lines.field("DtlRecQuan"),
              type = lines.field("DtlType");

    // An order's lines as report rows, in the index's order; the order's date is its first line's.
    struct OrderRows {
        bool dated = false;
        QString date;
        QList<QStringList> rows;
    };
    // The order's date comes from its first line even if the filter then rejects that line. The
    // filter sees the order number, vendor and product code, and the open amount is ordered minus
    // received, e.g. 10 ordered and 4 received shows 6.
    auto addLine = [&](const qvn::db::Row &line, OrderRows &order) {
        if (!order.dated)
            order.date = line.value(date);
        order.dated = true;
        if (keys.filtered() && !keys.passes({line.value(poNum), line.value(vend), line.value(code)}))
            return;
        const qvn::Decimal ordered = FigureAmount(line.utf8(quan), "0");
        const qvn::Decimal received = FigureAmount(line.utf8(recQuan), "0");
        order.rows.append({line.value(poNum), order.date, line.value(code), line.value(vend), Grouped(ordered, 2),
                           Grouped(received, 2), Grouped(ordered - received, 2), line.value(type)});
    };
    auto addOrder = [&](OrderRows order) {
        for (QStringList &values : order.rows)
            rows.add(std::move(values));
    };
    // The open orders come first in the index (no date received); the first with a date ends them.
    auto received = [recDate](const RangeReader &order) {
        QByteArrayView date;
        return AsciiTrimmed(order.utf8(recDate), date) ? date.size() > 4 : order.value(recDate).trimmed().size() > 4;
    };
    orders.setStopsAt(received);
    QStringList numbers;
    orders.fromFirst();
    // Order numbers are kept trimmed and in index order. Blank numbers are skipped, while
    // duplicates are kept.
    while (orders.next()) {
        if (received(orders))
            break;
        const QString number = orders.value(num).trimmed();
        if (!number.isEmpty())
            numbers.append(number);
    }
    // With no open order, the report is returned empty without touching `PODetRec`.
    if (numbers.isEmpty())
        return MakeOutcome(request, keys, unreceivedShape(), rows);

    // Many open orders: one walk over every line, each made into its row as it comes (while the server reads the
    // next page) under its order. Few: their lines are searched, many orders in one read (an order of more lines
    // than one answer holds is read again on its own). A search costs about as much as forty lines of a walk.
    constexpr int kLinesAsked = 8;
    const qint64 lineCount = db.session().count(QStringLiteral("PODetRec"), {}, 0, 10000);
    // The walk is chosen when forty lines per order reach the line count. For example, with 1000
    // lines, 30 orders (1200) walk every line, while 20 orders (800) are searched.
    if (qint64(numbers.size()) * 40 >= lineCount) {
        // Duplicate order numbers share one slot, so their lines are gathered only once and copied
        // again when the orders are emitted.
        QHash<QByteArray, qsizetype> slotOf; // an order number as the index matches it -> its rows
        QList<OrderRows> byOrder;
        slotOf.reserve(numbers.size());
        for (const QString &number : std::as_const(numbers))
            if (const QByteArray key = OrderNumberKey(number.toUtf8()); !slotOf.contains(key)) {
                slotOf.insert(key, byOrder.size());
                byOrder.append(OrderRows{});
            }
        // Each line goes to the slot of its order number's key; lines of orders not in the list
        // are passed over.
        lines.fromFirst(1024);
        while (lines.next()) {
            const auto found = slotOf.constFind(OrderNumberKey(lines.utf8(poNum)));
            if (found != slotOf.cend())
                addLine(lines.row(), byOrder[*found]);
        }
        // An order number twice in the orders lists its lines twice.
        for (const QString &number : std::as_const(numbers))
            addOrder(byOrder.at(slotOf.value(OrderNumberKey(number.toUtf8()))));
        return MakeOutcome(request, keys, unreceivedShape(), rows);
    }
    // Compares the trimmed line number case-insensitively with an order number that was already
    // trimmed when collected.
    auto ofOrder = [poNum](const qvn::db::Row &line, const QString &number) {
        return line.value(poNum).trimmed().compare(number, Qt::CaseInsensitive) == 0;
    };
    // Reading stops at the first line of another order, since a search answer continues past the
    // order's own lines in index order.
    auto addLines = [&](const QString &number, const QList<qvn::db::Row> &found) {
        OrderRows order;
        for (const qvn::db::Row &line : found) {
            if (!ofOrder(line, number))
                break;
            addLine(line, order);
        }
        addOrder(std::move(order));
    };
    // Numbers are sent 256 at a time, one fetchMany per batch, and answer i belongs to batch entry
    // i.
    for (qsizetype from = 0; from < numbers.size(); from += 256) {
        const QStringList batch = numbers.mid(from, 256);
        const QList<QList<qvn::db::Row>> answers = db.session().fetchMany(lines.keySearches(batch, kLinesAsked));
        for (qsizetype i = 0; i < batch.size(); ++i) {
            const QList<qvn::db::Row> &found = answers.at(i);
            // A search brings the lines after the order's too; only an answer that ends inside the order is short.
            if (found.size() < kLinesAsked || !ofOrder(found.last(), batch.at(i))) {
                addLines(batch.at(i), found);
                continue;
            }
            QList<qvn::db::Row> all;
            // Lines are read from the order's key until the first line of another order.
            lines.fromKey(batch.at(i), 64);
            while (lines.next() && ofOrder(lines.row(), batch.at(i)))
                all.append(lines.row());
            addLines(batch.at(i), all);
        }
    }
    return MakeOutcome(request, keys, unreceivedShape(), rows);
}
