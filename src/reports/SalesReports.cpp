// The ten reports of sales and receivables: the detail reports over `idetail` (Quote Detail List, Sales Report,
// Profit Report) and the document reports over `Invs`.
//
// Four departures from the reports as first described, each a plainly wrong result: the Profit Report leaves
// sub-total lines out as the Sales Report does (their amounts repeat the lines above them, so the sums counted
// them twice); the Payment Register and the Tax Report list a record that both of their passes select once, from
// the first pass (it was listed twice and summed twice); the Accounts Receivable Report lists a deposit whose paid
// date is empty once (OpenItems.h), where both of its passes took it. A sub-total line is told as the invoice
// editor tells it (LineArithmetic.h).

#include "reports/ReportCells.h"
#include "reports/ReportGenerators.h"
#include "reports/ReportWalk.h"

#include "invoicing/LineArithmetic.h"
#include "platform/core/Conversion.h"
#include "shell/common/AgingCategory.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/OpenItems.h"

#include <QSet>

using namespace reports;

namespace {

// datedShape gives these two messages to every dated report; the Profit Report and the Repeat
// Billing List set their own.
const QString kNoRecord = QStringLiteral("No matching records found for the dates entered.");
const QString kNoFilteredRecord = QStringLiteral(
    "No matching FILTERED records found for the dates entered. Clear the filter and try again.");

// lastKey and lastNumeric become the sheet's two column markers; the Sales Report passes 5 and 8.
// focusFromDate is set here for each dated report and turned off by those that don't want it.
ReportShape datedShape(const char *caption, int lastKey, int lastNumeric)
{
    ReportShape s;
    s.caption = QString::fromLatin1(caption);
    s.lastKeyColumn = lastKey;
    s.lastNumericColumn = lastNumeric;
    s.noRecord = kNoRecord;
    s.noFilteredRecord = kNoFilteredRecord;
    s.focusFromDate = true;
    return s;
}

ReportColumn text(const char *caption, int width)
{
    return {QString::fromLatin1(caption), width};
}

// Number columns are 12 wide, the same 12 ReportTable counts for each non-text cell when it
// reserves a row.
ReportColumn number(const char *caption, CellKind kind = CellKind::Number)
{
    return {QString::fromLatin1(caption), 12, kind};
}

// The fields of an invoice line the line reports read.
struct LineFields {
    // Field positions are looked up by name once, on the reader that will be walked, and are only
    // meaningful for that reader.
    explicit LineFields(RangeReader &r)
        : date(r.field("DtlDate")), type(r.field("DtlType")), desc(r.field("DtlDesc")), code(r.field("DtlPCode")),
          num(r.field("DtlInvNum")), cust(r.field("DtlCustNo"))
    {
    }
    int date, type, desc, code, num, cust;

    // As IsSubTotalLine tells it.
    bool isSubTotal(const RangeReader &r) const { return IsSubTotalRecord(r, code, desc); }
};

// The Quote Detail List and the Sales Report: the lines of quotes, or of every other kind but repeat masters.
ReportOutcome detailReport(qvn::db::Database &db, const ReportRequest &request, bool quotes)
{
    // The walk starts at the start key and stops at the first line past the end; take then decides
    // on the line's type, date and sub-total. A quote list keeps only type "Q"; the Sales Report
    // drops "R" and "Q", so a type "I" line in range that is not a sub-total is listed.
    const RunKeys keys = KeysOf(request, true);
    RangeReader r(db, QStringLiteral("idetail"), QStringLiteral("dtldt"));
    const LineFields f(r);
    const int sname = r.field("DtlSName"), price = r.field("DtlUnitPr"), quan = r.field("DtlQuan"),
              extend = r.field("DtlExtend");
    // The Product# cell and its filter value (below) use the same textOr, so a blank code is both
    // shown and filtered as "*None*". A blank figure falls back to "0.00" before it is grouped
    // with its column's places.
    ReportTable table({{text("Product#", 20), cell::textOr(f.code, 20, "*None*")},
                       {text("Product Description (32 chars.)", 32), cell::cut(f.desc, 32)},
                       {text("Year/Mo/Dy", 10), cell::value(f.date)},
                       {text(quotes ? "Quote#" : "Invoice#", 9), cell::value(f.num)},
                       {text("Short Name", 10), cell::value(sname)},
                       {text("Customer", 8), cell::value(f.cust)},
                       {number("Unit Price"), cell::figure(price, "0.00", 3)},
                       {number("Quantity"), cell::figure(quan, "0.00", 3)},
                       {number("Line Amount"), cell::figure(extend, "0.00", 2)}});
    WalkRules rules;
    rules.stop = AfterEnd(keys, f.date);
    rules.take = [&](const RangeReader &r) {
        if (quotes ? !r.is(f.type, "Q") : (r.is(f.type, "R") || r.is(f.type, "Q")))
            return false;
        // The date is checked here as well as in stop, because stop only ends the walk past the
        // end; a line whose date sorts below the start is left out here.
        return InRange(keys, r, f.date) && !f.isSubTotal(r);
    };
    rules.filterOn = {cell::value(f.num), cell::value(f.cust), cell::value(f.desc), cell::textOr(f.code, 20, "*None*"),
                      cell::value(sname)};
    // Quotes are few among the lines: the engine leaves the others of the range out.
    if (quotes)
        r.setFilter(OnlyWithin(f.type, QStringLiteral("Q"), f.date, QString(), keys.endKey));
    Walk(r, keys, rules, table);
    ReportShape shape = datedShape(quotes ? "Quote Detail List" : "Sales Report", 5, 8);
    // Only the Sales Report gets sort columns; the Quote Detail List keeps what datedShape made.
    if (!quotes)
        shape.sortColumns = QStringList{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")};
    return MakeOutcome(request, keys, shape, table.rows());
}

// The fields of an invoice the document reports read.
struct InvoiceFields {
    explicit InvoiceFields(RangeReader &r)
        : sortDate(r.field("IvSortDt")), pdDate(r.field("IvPdDate")), num(r.field("IvNum")), tran(r.field("IvTran")),
          sname(r.field("IvSName")), cust(r.field("IvCustNo")), key(r.field("IvSKey")), net(r.field("IvNet")),
          tax(r.field("IvTax")), tot(r.field("IvTot")), paid(r.field("IvPaid")), balance(r.field("IvBalDue"))
    {
    }
    int sortDate, pdDate, num, tran, sname, cust, key, net, tax, tot, paid, balance;

    // Decoded and trimmed, so a number of blanks counts as none and the record is left out by
    // every check that uses numbered.
    bool numbered(const RangeReader &r) const { return !r.value(num).trimmed().isEmpty(); }
    // The Tax Report's and the Payment Register's second pass: invoices with a part payment.
    bool partPaid(const RangeReader &r) const
    {
        // Paid and balance both nonzero means part of the total is paid and part left; type "D" is
        // left out. For example, a type "I" invoice with paid 40 and balance 60 is part-paid.
        return numbered(r) && !AmountOf(r.utf8(paid)).isZero() && !AmountOf(r.utf8(balance)).isZero() &&
               !r.is(tran, "D");
    }
    // The date a part-paid invoice is listed under: its last payment's, or its own when it has none.
    QString partPaidDate(const RangeReader &r) const
    {
        // The paid date is cut to 10 characters. Fewer than 5 after trimming, as with a blank one,
        // counts as no payment, and the sort date is shown as stored.
        const QString paidDate = r.value(pdDate).trimmed().left(10);
        return paidDate.size() < 5 ? r.value(sortDate) : paidDate;
    }
};

// The document reports read on index "idate" within the range (Quote List, Invoice Register, Key Code Inquiry);
// select decides on a record from its type letter and its total.
template <typename Select>
void walkDocumentsByDate(RangeReader &r, const InvoiceFields &f, const RunKeys &keys, Select select,
                         QList<CellRule> filterOn, ReportTable &table)
{
    WalkRules rules;
    rules.stop = OutOfRange(keys, f.sortDate);
    // numbered is checked first. select gets the type and total as raw bytes, so it makes no text
    // for the records it rejects.
    rules.take = [&](const RangeReader &r) { return f.numbered(r) && select(r.utf8(f.tran), r.utf8(f.tot)); };
    rules.filterOn = std::move(filterOn);
    Walk(r, keys, rules, table);
}

QList<ReportCell> amountCells(const InvoiceFields &f, const char *first, const char *second, const char *third)
{
    // The trailing one-character "C" column shows the record's type letter as stored.
    return {{number(first), cell::amount(f.net)}, {number(second), cell::amount(f.tax)},
            {number(third), cell::amount(f.tot)}, {text("C", 1), cell::value(f.tran)}};
}

ReportOutcome documentList(qvn::db::Database &db, const ReportRequest &request, bool quotes)
{
    const RunKeys keys = KeysOf(request, true);
    RangeReader r(db, QStringLiteral("Invs"), QStringLiteral("idate"));
    const InvoiceFields f(r);
    ReportTable table(QList<ReportCell>{{text("Year/Mo/Dy", 10), cell::value(f.sortDate)},
                                        {text(quotes ? "Quote#" : "Invoice#", 9), cell::value(f.num)},
                                        {text("Short Name", 10), cell::value(f.sname)},
                                        {text("Customer", 8), cell::value(f.cust)}} +
                      amountCells(f, "Net Amount", "Tax Amount", "Grand Total"));
    // The register leaves out "R" and "Q", lists an "I" even when its total is zero, and lists any
    // other type only when its total is nonzero.
    auto select = [&](QByteArrayView t, QByteArrayView total) {
        if (quotes)
            return t == "Q";
        if (t == "R" || t == "Q")
            return false;
        return t == "I" || !AmountOf(total).isZero();
    };
    // Quotes are few among the documents: the engine leaves the others of the range out.
    if (quotes)
        r.setFilter(OnlyWithin(f.tran, QStringLiteral("Q"), f.sortDate, keys.startKey, keys.endKey));
    walkDocumentsByDate(r, f, keys, select, {cell::value(f.num), cell::value(f.cust), cell::value(f.sname)}, table);
    return MakeOutcome(request, keys, datedShape(quotes ? "Quote List" : "Invoice Register", 3, 6), table.rows());
}

// The Payment Register and the Tax Report: a first pass on its own rule, then the part-paid invoices it did not list.
// The two passes read the same fields of `Invs`, so a cell rule serves both.
template <typename Pass>
ReportOutcome twoPassReport(qvn::db::Database &db, const ReportRequest &request, const RunKeys &keys, Pass pass,
                            const ReportShape &shape, const std::function<QList<ReportCell>(const InvoiceFields &)> &cells)
{
    // The table is made on the first pass because its cells need an InvoiceFields; the second pass
    // adds its rows to the same table. Each pass opens its own reader on the index the pass names.
    std::optional<ReportTable> table;
    QSet<qint64> listed;
    for (const bool firstPass : {true, false}) {
        RangeReader r(db, QStringLiteral("Invs"), pass.index(firstPass));
        const InvoiceFields f(r);
        // pass.fields runs before pass.rules so a pass can look up extra fields on this reader, as
        // the Tax Report does for its rate.
        pass.fields(r);
        if (!table)
            table.emplace(cells(f));
        WalkRules rules = pass.rules(firstPass, f, listed);
        // Set after pass.rules, replacing any taken the pass gave. It records each taken id, so
        // the second pass's take can skip records the first one listed; the passes must run in
        // this order.
        rules.taken = [&listed](const RangeReader &r) { listed.insert(r.id()); };
        Walk(r, keys, rules, *table);
    }
    return MakeOutcome(request, keys, shape, table->rows());
}

} // namespace

ReportOutcome BuildQuoteDetailReport(qvn::db::Database &db, const ReportRequest &request)
{
    return detailReport(db, request, true);
}

ReportOutcome BuildSalesReport(qvn::db::Database &db, const ReportRequest &request)
{
    return detailReport(db, request, false);
}

// Reads invoice lines by date, with the same take rule as the Sales Report, and computes cost,
// price and profit from each line's quantity and unit figures.
ReportOutcome BuildProfitReport(qvn::db::Database &db, const ReportRequest &request)
{
    const RunKeys keys = KeysOf(request, true);
    RangeReader r(db, QStringLiteral("idetail"), QStringLiteral("dtldt"));
    const LineFields f(r);
    const int price = r.field("DtlUnitPr"), quan = r.field("DtlQuan"), cost = r.field("DtlPCost");
    // The figures of the line: read by its first amount cell, shown by the four.
    qvn::Decimal q, unitCost, unitPrice;
    // Runs as the Quantity cell's rule and sets q, unitCost and unitPrice for the three cells
    // after it. ReportTable::add makes cells in column order, so those cells must stay after it. A
    // blank figure reads as 0.
    auto figures = [&](const RangeReader &r) {
        q = FigureAmount(r.utf8(quan), "0");
        unitCost = FigureAmount(r.utf8(cost), "0");
        unitPrice = FigureAmount(r.utf8(price), "0");
        return Grouped(q, 2);
    };
    // For quantity 3, cost 2.50 and price 4.00, the row shows Your Cost 7.50, Sales Price 12.00
    // and Net Profit 3 × 1.50 = 4.50.
    ReportTable table(
        {{text("Product#", 20), cell::textOr(f.code, 20, "*None*")},
         {text("Product Description", 32), cell::cut(f.desc, 32)},
         {text("Invoice#", 9), cell::value(f.num)},
         {text("Date", 10), cell::value(f.date)},
         {text("Customer", 8), cell::value(f.cust)},
         {number("   Quantity", CellKind::PaddedNumber), cell::computed(figures)},
         {number("Your Cost"), cell::computed([&](const RangeReader &) { return Grouped(q * unitCost, 2); })},
         {number("Sales Price"), cell::computed([&](const RangeReader &) { return Grouped(q * unitPrice, 2); })},
         {number("Net Profit"),
          cell::computed([&](const RangeReader &) { return Grouped(q * (unitPrice - unitCost), 2); })}});
    WalkRules rules;
    rules.stop = AfterEnd(keys, f.date);
    rules.take = [&](const RangeReader &r) {
        return !r.is(f.type, "R") && !r.is(f.type, "Q") && InRange(keys, r, f.date) && !f.isSubTotal(r);
    };
    // No computed cell is among the filter's values, so the filter never runs figures; the code is
    // filtered as stored, not as "*None*".
    rules.filterOn = {cell::value(f.desc), cell::value(f.num), cell::value(f.code), cell::value(f.cust)};
    Walk(r, keys, rules, table);
    ReportShape shape = datedShape("Profit Report", 4, 8);
    // Four sort columns, one message for both the filtered and the unfiltered case, and no focus
    // on the from date.
    shape.sortColumns = QStringList{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")};
    shape.noRecord = shape.noFilteredRecord = QStringLiteral("No product sales found for the specified period.");
    shape.focusFromDate = false;
    return MakeOutcome(request, keys, shape, table.rows());
}

ReportOutcome BuildQuoteListReport(qvn::db::Database &db, const ReportRequest &request)
{
    return documentList(db, request, true);
}

ReportOutcome BuildInvoiceRegisterReport(qvn::db::Database &db, const ReportRequest &request)
{
    return documentList(db, request, false);
}

ReportOutcome BuildInvoiceKeyCodeReport(qvn::db::Database &db, const ReportRequest &request)
{
    const RunKeys keys = KeysOf(request, true);
    RangeReader r(db, QStringLiteral("Invs"), QStringLiteral("idate"));
    const InvoiceFields f(r);
    ReportTable table(QList<ReportCell>{{text("Key Code", 8), cell::textOr(f.key, 8, "*none*")},
                                        {text("Invoice#", 9), cell::value(f.num)},
                                        {text("Short Name", 10), cell::value(f.sname)},
                                        {text("Year/Mo/Dy", 10), cell::value(f.sortDate)}} +
                      amountCells(f, "Net Amount", "Tax Amount", "Grand Total"));
    // Unlike the Invoice Register, an "I" with a zero total is left out here as well.
    auto select = [](QByteArrayView t, QByteArrayView total) {
        return t != "R" && t != "Q" && !AmountOf(total).isZero();
    };
    walkDocumentsByDate(r, f, keys, select,
                        {cell::value(f.num), cell::textOr(f.key, 8, "*none*"), cell::value(f.sname)}, table);
    return MakeOutcome(request, keys, datedShape("Invoice Key Code Report", 3, 6), table.rows());
}

// Lists invoices by payment date and then part-paid invoices the first pass missed. paymentsPass
// is shared by reference: Pass::rules sets it as each pass begins, and the date cell reads it as
// each row is made. So first-pass rows show the paid date and second-pass rows show partPaidDate.
ReportOutcome BuildPaymentRegisterReport(qvn::db::Database &db, const ReportRequest &request)
{
    const RunKeys keys = KeysOf(request, true);
    bool paymentsPass = true;
    struct Pass {
        const RunKeys &keys;
        bool &paymentsPass;
        QString index(bool first) const { return first ? QStringLiteral("ipaid") : QStringLiteral("idate"); }
        void fields(RangeReader &) const {}
        WalkRules rules(bool first, const InvoiceFields &f, const QSet<qint64> &listed) const
        {
            paymentsPass = first;
            WalkRules w;
            // The first pass walks "ipaid" and stops outside the range on the paid date; the
            // second walks "idate" and stops on the sort date.
            w.stop = OutOfRange(keys, first ? f.pdDate : f.sortDate);
            if (first)
                w.take = [&f](const RangeReader &r) { return r.value(f.pdDate).trimmed().size() >= 2; };
            else
                w.take = [&f, &listed](const RangeReader &r) { return !listed.contains(r.id()) && f.partPaid(r); };
            w.filterOn = {cell::value(f.num), cell::value(f.cust), cell::value(f.sname)};
            return w;
        }
    };
    return twoPassReport(db, request, keys, Pass{keys, paymentsPass}, datedShape("Payment Register", 3, 6),
                         [&](const InvoiceFields &f) {
                             return QList<ReportCell>{
                                 {text("Year/Mo/Dy", 10), cell::computed([&paymentsPass, f](const RangeReader &r) {
                                      return paymentsPass ? r.value(f.pdDate) : f.partPaidDate(r);
                                  })},
                                 {text("Invoice#", 9), cell::value(f.num)},
                                 {text("Short Name", 10), cell::value(f.sname)},
                                 {text("Customer", 8), cell::value(f.cust)},
                                 {number("Grand Total"), cell::amount(f.tot)},
                                 {number("Paid Amount"), cell::amount(f.paid)},
                                 {number("Balance Due"), cell::amount(f.balance)},
                                 {text("C", 1), cell::value(f.tran)}};
                         });
}

// Both passes walk "ipaid" from the start key and stop past the end on the paid date. The first
// pass takes records whose paid date is in range and whose tax is nonzero; the second takes
// part-paid invoices the first did not list. rate is looked up on each pass's reader by
// Pass::fields and kept by reference in the Tax Rate cell.
ReportOutcome BuildTaxReport(qvn::db::Database &db, const ReportRequest &request)
{
    const RunKeys keys = KeysOf(request, true);
    bool taxedPass = true;
    int rate = -1;
    struct Pass {
        const RunKeys &keys;
        bool &taxedPass;
        int &rate;
        QString index(bool) const { return QStringLiteral("ipaid"); }
        void fields(RangeReader &r) const { rate = r.field("IvTaxRt"); }
        WalkRules rules(bool first, const InvoiceFields &f, const QSet<qint64> &listed) const
        {
            taxedPass = first;
            WalkRules w;
            w.stop = AfterEnd(keys, f.pdDate);
            if (first)
                w.take = [&f, this](const RangeReader &r) {
                    return InRange(keys, r, f.pdDate) && !AmountOf(r.utf8(f.tax)).isZero();
                };
            else
                w.take = [&f, &listed](const RangeReader &r) { return !listed.contains(r.id()) && f.partPaid(r); };
            // The filter's rate rule copies rate when rules runs, which is after fields has set it
            // for this reader.
            w.filterOn = {cell::value(f.num), cell::value(f.cust), cell::textOr(rate, 6, "0.00"), cell::value(f.key)};
            return w;
        }
    };
    return twoPassReport(
        db, request, keys, Pass{keys, taxedPass, rate}, datedShape("Tax Report", 4, 6), [&](const InvoiceFields &f) {
            return QList<ReportCell>{
                {text("Year/Mo/Dy", 10), cell::computed([&taxedPass, f](const RangeReader &r) {
                     return taxedPass ? r.value(f.pdDate) : f.partPaidDate(r);
                 })},
                {text("Invoice#", 9), cell::value(f.num)},
                {text("Tax Rate", 10), cell::computed([&taxedPass, &rate](const RangeReader &r) {
                     // The first pass trims the rate, cuts it to 6 and shows "0.00" when it is
                     // blank; the second shows it as stored. Both add " %", so " 8.25" becomes
                     // "8.25 %" on the first pass.
                     return (taxedPass ? TextOr(r.value(rate), 6, "0.00") : r.value(rate)) + QStringLiteral(" %");
                 })},
                {text("Customer", 8), cell::value(f.cust)},
                {text("Key Code", 8), cell::value(f.key)},
                {number("Paid Amount"), cell::amount(f.paid)},
                {number("Tax Amount"), cell::amount(f.tax)},
                {text("C", 1), cell::value(f.tran)}};
        });
}

// Walks index "itran" from key "R" and stops at the first record whose type is not "R", so only
// the run of "R" records is read.
ReportOutcome BuildRepeatBillingListReport(qvn::db::Database &db, const ReportRequest &request)
{
    const RunKeys keys = KeysOf(request, false);
    RangeReader r(db, QStringLiteral("Invs"), QStringLiteral("itran"));
    const InvoiceFields f(r);
    const int nextDue = r.field("IvRNextDue"), created = r.field("IvRCreated"), rtype = r.field("Ivrtype");
    ReportTable table({{text("Next Due", 10), cell::value(nextDue)},
                       {text("Invoice#", 9), cell::value(f.num)},
                       {text("Short Name", 10), cell::value(f.sname)},
                       {text("Customer", 8), cell::value(f.cust)},
                       {{QStringLiteral("#Created"), 8, CellKind::Number}, cell::value(created)},
                       {number("Year/Mo/Dy"), cell::value(f.sortDate)},
                       {number("Grand Total"), cell::amount(f.tot)},
                       {text("C", 1), cell::computed([rtype](const RangeReader &r) {
                            // Any Ivrtype other than "M" shows as "D".
                            return r.is(rtype, "M") ? QStringLiteral("M") : QStringLiteral("D");
                        })}});
    WalkRules rules;
    rules.start = WalkRules::Start::Key;
    rules.key = QStringLiteral("R");
    rules.firstPage = 64;
    rules.stop = [&f](const RangeReader &r) { return !r.is(f.tran, "R"); };
    rules.take = [&f](const RangeReader &r) { return f.numbered(r); };
    rules.filterOn = {cell::value(f.num), cell::value(f.cust), cell::value(f.sname)};
    Walk(r, keys, rules, table);
    ReportShape shape = datedShape("Repeat Billing List", 5, 6);
    shape.dated = false;
    shape.head3 = QStringLiteral("Master Repeat Billing List");
    shape.noRecord = QStringLiteral("No repeat billing master invoices were found.");
    shape.noFilteredRecord = QStringLiteral(
        "No FILTERED repeat billing master invoices were found. Clear the filter and try again.");
    shape.focusFromDate = false;
    return MakeOutcome(request, keys, shape, table.rows());
}

ReportOutcome BuildAccountsReceivableReport(qvn::db::Database &db, const ReportRequest &request)
{
    // IvDate is stored month first whatever the company's date order.
    qvn::setShortDateFormat(qvn::ShortDatePattern::MonthFirst);
    RunKeys keys;
    // Only the filter key is set: trimmed, upper-cased and cut to 20; the other keys keep their
    // defaults.
    keys.filterKey = request.filterText.trimmed().toUpper().left(20);
    const AgingLimits limits{qvn::toInteger(AgingDays1.trimmed()), qvn::toInteger(AgingDays2.trimmed()),
                             qvn::toInteger(AgingDays3.trimmed())};
    const QString captions[4] = {AgingCaption1, AgingCaption2, AgingCaption3,
                                 QStringLiteral("Over ") + AgingDays3.trimmed()};
    // request.now, when valid, stands for today, so a run can be aged at a given date.
    const QDate today = (request.now.isValid() ? request.now : QDateTime::currentDateTime()).date();

    // The age and category of the item the walk stands on, made once when it is looked at.
    int age = 0;
    QString category;
    // age is the days from IvDate to today. Each flag that holds replaces the category, so the
    // last one wins; if only the first two hold, captions[1] is shown. The result is cut to the
    // Category column's width of 10.
    auto ageItem = [&](const RangeReader &r, int date) {
        age = int(qvn::toDate(r.value(date).trimmed(), qvn::ShortDatePattern::MonthFirst).daysTo(today));
        // Later rules replace earlier ones; limits out of order may leave none holding, then the item is current.
        const std::array<bool, 4> in = AgingCategories(age, limits);
        category = captions[0];
        for (std::size_t c = 0; c < 4; ++c)
            if (in[c])
                category = captions[c];
        category = category.left(10);
    };
    // Returns what ageItem last set. take runs ageItem before the filter's values and the row are
    // made, so the first cell and the filter's third value both see this record's category; the
    // Aging cell reads age the same way.
    const CellRule categoryCell = cell::computed([&](const RangeReader &) { return category; });
    std::optional<ReportTable> table;
    // The open pass walks "ipaid" from the first record, stops at the first record NeverPaid
    // rejects, and takes unpaid open items. The second pass walks "itran" from key "D", stops at
    // the first record that is not "D", and takes open deposits.
    for (const bool openPass : {true, false}) {
        RangeReader r(db, QStringLiteral("Invs"), openPass ? QStringLiteral("ipaid") : QStringLiteral("itran"));
        const InvoiceFields f(r);
        const int post = r.field("IvPostFlg"), date = r.field("IvDate");
        // Made once, from the first reader's fields; the Aging cell keeps age by reference.
        if (!table)
            table.emplace(QList<ReportCell>{
                {text("Category", 10), categoryCell},
                {text("Invoice#", 9), cell::value(f.num)},
                {text("Short Name", 10), cell::value(f.sname)},
                {text("Customer", 8), cell::value(f.cust)},
                {number("Aging"),
                 cell::computed([&](const RangeReader &) { return QString::number(age) + QStringLiteral(" Days"); })},
                {number("Year/Mo/Dy"), cell::value(f.sortDate)},
                {number("Balance Due"), cell::amount(f.balance)},
                {text("C", 1), cell::value(f.tran)}});
        WalkRules rules;
        if (openPass) {
            rules.start = WalkRules::Start::First;
            rules.stop = [&f](const RangeReader &r) { return !NeverPaid(r.value(f.pdDate)); };
            rules.take = [&](const RangeReader &r) {
                if (!IsUnpaidOpenItem(r.value(f.tran), r.value(f.num)))
                    return false;
                ageItem(r, date);
                return true;
            };
        } else {
            rules.start = WalkRules::Start::Key;
            rules.key = QStringLiteral("D");
            rules.firstPage = 64;
            rules.stop = [&f](const RangeReader &r) { return !r.is(f.tran, "D"); };
            rules.take = [&](const RangeReader &r) {
                if (!IsOpenDeposit(r.value(f.num), r.value(post), r.value(f.pdDate)))
                    return false;
                ageItem(r, date);
                return true;
            };
        }
        rules.filterOn = {cell::value(f.num), cell::value(f.cust), categoryCell, cell::value(f.sname)};
        Walk(r, keys, rules, *table);
    }
    ReportShape shape;
    shape.caption = QStringLiteral("Accounts Receivable Report");
    shape.lastKeyColumn = 5;
    shape.lastNumericColumn = 6;
    shape.dated = false;
    shape.head3 = QStringLiteral("All unpaid records selected.");
    shape.noRecord = QStringLiteral("You do not have any open items.");
    shape.noFilteredRecord = QStringLiteral("No FILTERED open items were found. Clear the filter and try again.");
    return MakeOutcome(request, keys, shape, table->rows());
}
