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
#include "reports/ReportFrame.h"
#include "reports/ReportGenerators.h"

#include "invoicing/LineArithmetic.h"
#include "platform/core/Conversion.h"
#include "shell/common/AgingCategory.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/OpenItems.h"

#include <QSet>

using namespace reports;

namespace {

const QString kNoRecord = QStringLiteral("No matching records found for the dates entered.");
const QString kNoFilteredRecord = QStringLiteral(
    "No matching FILTERED records found for the dates entered. Clear the filter and try again.");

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

// The Quote Detail List and the Sales Report: the lines of quotes, or of every other kind but repeat masters.
ReportOutcome detailReport(qvn::db::Database &db, const ReportRequest &request, bool quotes)
{
    const RunKeys keys = KeysOf(request, true);
    ReportRows rows({{QStringLiteral("Product#"), 20},
                     {QStringLiteral("Product Description (32 chars.)"), 32},
                     {QStringLiteral("Year/Mo/Dy"), 10},
                     {quotes ? QStringLiteral("Quote#") : QStringLiteral("Invoice#"), 9},
                     {QStringLiteral("Short Name"), 10},
                     {QStringLiteral("Customer"), 8},
                     {QStringLiteral("Unit Price"), 12, CellKind::Number},
                     {QStringLiteral("Quantity"), 12, CellKind::Number},
                     {QStringLiteral("Line Amount"), 12, CellKind::Number}});
    RangeReader r(db, QStringLiteral("idetail"), QStringLiteral("dtldt"));
    const int date = r.field("DtlDate"), type = r.field("DtlType"), desc = r.field("DtlDesc"),
              code = r.field("DtlPCode"), num = r.field("DtlInvNum"), cust = r.field("DtlCustNo"),
              sname = r.field("DtlSName"), price = r.field("DtlUnitPr"), quan = r.field("DtlQuan"),
              extend = r.field("DtlExtend");
    r.fromKey(keys.startKey);
    while (r.next()) {
        const QByteArrayView d = r.utf8(date);
        if (keys.afterEnd(d))
            break;
        if (quotes ? !r.is(type, "Q") : (r.is(type, "R") || r.is(type, "Q")))
            continue;
        if (!keys.inRange(d))
            continue;
        const QString description = r.value(desc), storedCode = r.value(code);
        if (IsSubTotalLine(storedCode, description))
            continue;
        const QString product = TextOr(storedCode, 20, "*None*");
        const QString number = r.value(num), customer = r.value(cust), shortName = r.value(sname);
        if (keys.filtered() && !keys.passes({number, customer, description, product, shortName}))
            continue;
        rows.add({product, description.left(32), r.value(date), number, shortName, customer,
                  GroupedFigure(r.utf8(price), "0.00", 3), GroupedFigure(r.utf8(quan), "0.00", 3),
                  GroupedFigure(r.utf8(extend), "0.00", 2)});
    }
    ReportShape shape = datedShape(quotes ? "Quote Detail List" : "Sales Report", 5, 8);
    if (!quotes)
        shape.sortColumns = QStringList{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4")};
    return MakeOutcome(request, keys, shape, rows);
}

// The document reports read on index "idate" within the range: Quote List, Invoice Register, Key Code Inquiry.
// select decides on a record from its type letter and its total.
template <typename Select, typename Filter, typename Row>
void walkDocumentsByDate(RangeReader &r, const RunKeys &keys, Select select, Filter filter, Row row)
{
    const int sortDate = r.field("IvSortDt"), num = r.field("IvNum"), tran = r.field("IvTran"), tot = r.field("IvTot");
    r.fromKey(keys.startKey);
    while (r.next()) {
        if (!keys.inRange(r.utf8(sortDate)))
            break;
        if (r.value(num).trimmed().isEmpty() || !select(r.utf8(tran), r.utf8(tot)) || (keys.filtered() && !filter()))
            continue;
        row();
    }
}

ReportOutcome documentList(qvn::db::Database &db, const ReportRequest &request, bool quotes)
{
    const RunKeys keys = KeysOf(request, true);
    ReportRows rows({{QStringLiteral("Year/Mo/Dy"), 10},
                     {quotes ? QStringLiteral("Quote#") : QStringLiteral("Invoice#"), 9},
                     {QStringLiteral("Short Name"), 10},
                     {QStringLiteral("Customer"), 8},
                     {QStringLiteral("Net Amount"), 12, CellKind::Number},
                     {QStringLiteral("Tax Amount"), 12, CellKind::Number},
                     {QStringLiteral("Grand Total"), 12, CellKind::Number},
                     {QStringLiteral("C"), 1}});
    RangeReader r(db, QStringLiteral("Invs"), QStringLiteral("idate"));
    const int sortDate = r.field("IvSortDt"), num = r.field("IvNum"), sname = r.field("IvSName"),
              cust = r.field("IvCustNo"), net = r.field("IvNet"), tax = r.field("IvTax"), tot = r.field("IvTot"),
              tran = r.field("IvTran");
    auto select = [&](QByteArrayView t, QByteArrayView total) {
        if (quotes)
            return t == "Q";
        if (t == "R" || t == "Q")
            return false;
        return t == "I" || !AmountOf(total).isZero();
    };
    auto filter = [&] { return keys.passes({r.value(num), r.value(cust), r.value(sname)}); };
    auto row = [&] {
        rows.add({r.value(sortDate), r.value(num), r.value(sname), r.value(cust), GroupedAmount(r.utf8(net), 2),
                  GroupedAmount(r.utf8(tax), 2), GroupedAmount(r.utf8(tot), 2), r.value(tran)});
    };
    walkDocumentsByDate(r, keys, select, filter, row);
    return MakeOutcome(request, keys, datedShape(quotes ? "Quote List" : "Invoice Register", 3, 6), rows);
}

// The Tax Report's and the Payment Register's second pass: invoices with a part payment.
bool partPaid(RangeReader &r, int num, int paid, int balance, int tran)
{
    return !r.value(num).trimmed().isEmpty() && !AmountOf(r.utf8(paid)).isZero() &&
           !AmountOf(r.utf8(balance)).isZero() && !r.is(tran, "D");
}

// The date a part-paid invoice is listed under: its last payment's, or its own when it has none.
QString partPaidDate(RangeReader &r, int pdDate, int sortDate)
{
    const QString paidDate = r.value(pdDate).trimmed().left(10);
    return paidDate.size() < 5 ? r.value(sortDate) : paidDate;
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

ReportOutcome BuildProfitReport(qvn::db::Database &db, const ReportRequest &request)
{
    const RunKeys keys = KeysOf(request, true);
    ReportRows rows({{QStringLiteral("Product#"), 20},
                     {QStringLiteral("Product Description"), 32},
                     {QStringLiteral("Invoice#"), 9},
                     {QStringLiteral("Date"), 10},
                     {QStringLiteral("Customer"), 8},
                     {QStringLiteral("   Quantity"), 12, CellKind::PaddedNumber},
                     {QStringLiteral("Your Cost"), 12, CellKind::Number},
                     {QStringLiteral("Sales Price"), 12, CellKind::Number},
                     {QStringLiteral("Net Profit"), 12, CellKind::Number}});
    RangeReader r(db, QStringLiteral("idetail"), QStringLiteral("dtldt"));
    const int date = r.field("DtlDate"), type = r.field("DtlType"), desc = r.field("DtlDesc"),
              code = r.field("DtlPCode"), num = r.field("DtlInvNum"), cust = r.field("DtlCustNo"),
              price = r.field("DtlUnitPr"), quan = r.field("DtlQuan"), cost = r.field("DtlPCost");
    r.fromKey(keys.startKey);
    while (r.next()) {
        const QByteArrayView d = r.utf8(date);
        if (keys.afterEnd(d))
            break;
        if (r.is(type, "R") || r.is(type, "Q") || !keys.inRange(d))
            continue;
        const QString description = r.value(desc), storedCode = r.value(code);
        if (IsSubTotalLine(storedCode, description))
            continue;
        const QString number = r.value(num), customer = r.value(cust);
        if (keys.filtered() && !keys.passes({description, number, storedCode, customer}))
            continue;
        const qvn::Decimal q = FigureAmount(r.utf8(quan), "0");
        const qvn::Decimal unitCost = FigureAmount(r.utf8(cost), "0");
        const qvn::Decimal unitPrice = FigureAmount(r.utf8(price), "0");
        rows.add({TextOr(storedCode, 20, "*None*"), description.left(32), number, r.value(date), customer,
                  Grouped(q, 2), Grouped(q * unitCost, 2), Grouped(q * unitPrice, 2),
                  Grouped(q * (unitPrice - unitCost), 2)});
    }
    ReportShape shape = datedShape("Profit Report", 4, 8);
    shape.sortColumns = QStringList{QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"), QStringLiteral("5")};
    shape.noRecord = shape.noFilteredRecord = QStringLiteral("No product sales found for the specified period.");
    shape.focusFromDate = false;
    return MakeOutcome(request, keys, shape, rows);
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
    ReportRows rows({{QStringLiteral("Key Code"), 8},
                     {QStringLiteral("Invoice#"), 9},
                     {QStringLiteral("Short Name"), 10},
                     {QStringLiteral("Year/Mo/Dy"), 10},
                     {QStringLiteral("Net Amount"), 12, CellKind::Number},
                     {QStringLiteral("Tax Amount"), 12, CellKind::Number},
                     {QStringLiteral("Grand Total"), 12, CellKind::Number},
                     {QStringLiteral("C"), 1}});
    RangeReader r(db, QStringLiteral("Invs"), QStringLiteral("idate"));
    const int sortDate = r.field("IvSortDt"), num = r.field("IvNum"), sname = r.field("IvSName"),
              key = r.field("IvSKey"), net = r.field("IvNet"), tax = r.field("IvTax"), tot = r.field("IvTot"),
              tran = r.field("IvTran");
    auto select = [](QByteArrayView t, QByteArrayView total) {
        return t != "R" && t != "Q" && !AmountOf(total).isZero();
    };
    auto filter = [&] { return keys.passes({r.value(num), TextOr(r.value(key), 8, "*none*"), r.value(sname)}); };
    auto row = [&] {
        rows.add({TextOr(r.value(key), 8, "*none*"), r.value(num), r.value(sname), r.value(sortDate),
                  GroupedAmount(r.utf8(net), 2), GroupedAmount(r.utf8(tax), 2), GroupedAmount(r.utf8(tot), 2),
                  r.value(tran)});
    };
    walkDocumentsByDate(r, keys, select, filter, row);
    return MakeOutcome(request, keys, datedShape("Invoice Key Code Report", 3, 6), rows);
}

ReportOutcome BuildPaymentRegisterReport(qvn::db::Database &db, const ReportRequest &request)
{
    const RunKeys keys = KeysOf(request, true);
    ReportRows rows({{QStringLiteral("Year/Mo/Dy"), 10},
                     {QStringLiteral("Invoice#"), 9},
                     {QStringLiteral("Short Name"), 10},
                     {QStringLiteral("Customer"), 8},
                     {QStringLiteral("Grand Total"), 12, CellKind::Number},
                     {QStringLiteral("Paid Amount"), 12, CellKind::Number},
                     {QStringLiteral("Balance Due"), 12, CellKind::Number},
                     {QStringLiteral("C"), 1}});
    QSet<qint64> listed;
    for (const bool paymentsPass : {true, false}) {
        RangeReader r(db, QStringLiteral("Invs"), paymentsPass ? QStringLiteral("ipaid") : QStringLiteral("idate"));
        const int pdDate = r.field("IvPdDate"), sortDate = r.field("IvSortDt"), num = r.field("IvNum"),
                  sname = r.field("IvSName"), cust = r.field("IvCustNo"), tot = r.field("IvTot"),
                  paid = r.field("IvPaid"), balance = r.field("IvBalDue"), tran = r.field("IvTran");
        const int keyField = paymentsPass ? pdDate : sortDate;
        r.fromKey(keys.startKey);
        while (r.next()) {
            if (!keys.inRange(r.value(keyField).trimmed()))
                break;
            QString date;
            if (paymentsPass) {
                const QString d = r.value(pdDate).trimmed();
                if (d.size() < 2)
                    continue;
                date = r.value(pdDate);
            } else {
                if (listed.contains(r.id()) || !partPaid(r, num, paid, balance, tran))
                    continue;
                date = partPaidDate(r, pdDate, sortDate);
            }
            if (keys.filtered() && !keys.passes({r.value(num), r.value(cust), r.value(sname)}))
                continue;
            listed.insert(r.id());
            rows.add({date, r.value(num), r.value(sname), r.value(cust), GroupedAmount(r.utf8(tot), 2),
                      GroupedAmount(r.utf8(paid), 2), GroupedAmount(r.utf8(balance), 2), r.value(tran)});
        }
    }
    return MakeOutcome(request, keys, datedShape("Payment Register", 3, 6), rows);
}

ReportOutcome BuildTaxReport(qvn::db::Database &db, const ReportRequest &request)
{
    const RunKeys keys = KeysOf(request, true);
    ReportRows rows({{QStringLiteral("Year/Mo/Dy"), 10},
                     {QStringLiteral("Invoice#"), 9},
                     {QStringLiteral("Tax Rate"), 10},
                     {QStringLiteral("Customer"), 8},
                     {QStringLiteral("Key Code"), 8},
                     {QStringLiteral("Paid Amount"), 12, CellKind::Number},
                     {QStringLiteral("Tax Amount"), 12, CellKind::Number},
                     {QStringLiteral("C"), 1}});
    QSet<qint64> listed;
    for (const bool taxedPass : {true, false}) {
        RangeReader r(db, QStringLiteral("Invs"), QStringLiteral("ipaid"));
        const int pdDate = r.field("IvPdDate"), sortDate = r.field("IvSortDt"), num = r.field("IvNum"),
                  cust = r.field("IvCustNo"), key = r.field("IvSKey"), rate = r.field("IvTaxRt"),
                  paid = r.field("IvPaid"), balance = r.field("IvBalDue"), tax = r.field("IvTax"),
                  tran = r.field("IvTran");
        r.fromKey(keys.startKey);
        while (r.next()) {
            const QString d = r.value(pdDate).trimmed();
            if (keys.afterEnd(d))
                break;
            QString date, rateText;
            if (taxedPass) {
                if (!keys.inRange(d) || AmountOf(r.utf8(tax)).isZero())
                    continue;
                date = r.value(pdDate);
                rateText = TextOr(r.value(rate), 6, "0.00") + QStringLiteral(" %");
            } else {
                if (listed.contains(r.id()) || !partPaid(r, num, paid, balance, tran))
                    continue;
                date = partPaidDate(r, pdDate, sortDate);
                rateText = r.value(rate) + QStringLiteral(" %");
            }
            if (keys.filtered() &&
                !keys.passes({r.value(num), r.value(cust), TextOr(r.value(rate), 6, "0.00"), r.value(key)}))
                continue;
            listed.insert(r.id());
            rows.add({date, r.value(num), rateText, r.value(cust), r.value(key), GroupedAmount(r.utf8(paid), 2),
                      GroupedAmount(r.utf8(tax), 2), r.value(tran)});
        }
    }
    return MakeOutcome(request, keys, datedShape("Tax Report", 4, 6), rows);
}

ReportOutcome BuildRepeatBillingListReport(qvn::db::Database &db, const ReportRequest &request)
{
    const RunKeys keys = KeysOf(request, false);
    ReportRows rows({{QStringLiteral("Next Due"), 10},
                     {QStringLiteral("Invoice#"), 9},
                     {QStringLiteral("Short Name"), 10},
                     {QStringLiteral("Customer"), 8},
                     {QStringLiteral("#Created"), 8, CellKind::Number},
                     {QStringLiteral("Year/Mo/Dy"), 12, CellKind::Number},
                     {QStringLiteral("Grand Total"), 12, CellKind::Number},
                     {QStringLiteral("C"), 1}});
    RangeReader r(db, QStringLiteral("Invs"), QStringLiteral("itran"));
    const int tran = r.field("IvTran"), num = r.field("IvNum"), sname = r.field("IvSName"), cust = r.field("IvCustNo"),
              nextDue = r.field("IvRNextDue"), created = r.field("IvRCreated"), sortDate = r.field("IvSortDt"),
              tot = r.field("IvTot"), rtype = r.field("Ivrtype");
    r.fromKey(QStringLiteral("R"), 64);
    while (r.next() && r.value(tran) == QLatin1String("R")) {
        if (r.value(num).trimmed().isEmpty() ||
            (keys.filtered() && !keys.passes({r.value(num), r.value(cust), r.value(sname)})))
            continue;
        rows.add({r.value(nextDue), r.value(num), r.value(sname), r.value(cust), r.value(created), r.value(sortDate),
                  GroupedAmount(r.utf8(tot), 2),
                  r.value(rtype) == QLatin1String("M") ? QStringLiteral("M") : QStringLiteral("D")});
    }
    ReportShape shape = datedShape("Repeat Billing List", 5, 6);
    shape.dated = false;
    shape.head3 = QStringLiteral("Master Repeat Billing List");
    shape.noRecord = QStringLiteral("No repeat billing master invoices were found.");
    shape.noFilteredRecord = QStringLiteral(
        "No FILTERED repeat billing master invoices were found. Clear the filter and try again.");
    shape.focusFromDate = false;
    return MakeOutcome(request, keys, shape, rows);
}

ReportOutcome BuildAccountsReceivableReport(qvn::db::Database &db, const ReportRequest &request)
{
    // IvDate is stored month first whatever the company's date order.
    qvn::setShortDateFormat(qvn::ShortDatePattern::MonthFirst);
    RunKeys keys;
    keys.filterKey = request.filterText.trimmed().toUpper().left(20);
    const AgingLimits limits{qvn::toInteger(AgingDays1.trimmed()), qvn::toInteger(AgingDays2.trimmed()),
                             qvn::toInteger(AgingDays3.trimmed())};
    const QString captions[4] = {AgingCaption1, AgingCaption2, AgingCaption3,
                                 QStringLiteral("Over ") + AgingDays3.trimmed()};
    const QDate today = (request.now.isValid() ? request.now : QDateTime::currentDateTime()).date();

    ReportRows rows({{QStringLiteral("Category"), 10},
                     {QStringLiteral("Invoice#"), 9},
                     {QStringLiteral("Short Name"), 10},
                     {QStringLiteral("Customer"), 8},
                     {QStringLiteral("Aging"), 12, CellKind::Number},
                     {QStringLiteral("Year/Mo/Dy"), 12, CellKind::Number},
                     {QStringLiteral("Balance Due"), 12, CellKind::Number},
                     {QStringLiteral("C"), 1}});
    for (const bool openPass : {true, false}) {
        RangeReader r(db, QStringLiteral("Invs"), openPass ? QStringLiteral("ipaid") : QStringLiteral("itran"));
        const int pdDate = r.field("IvPdDate"), tran = r.field("IvTran"), num = r.field("IvNum"),
                  post = r.field("IvPostFlg"), date = r.field("IvDate"), sname = r.field("IvSName"),
                  cust = r.field("IvCustNo"), sortDate = r.field("IvSortDt"), balance = r.field("IvBalDue");
        if (openPass)
            r.fromFirst();
        else
            r.fromKey(QStringLiteral("D"), 64);
        while (r.next()) {
            const QString t = r.value(tran);
            if (openPass ? !NeverPaid(r.value(pdDate)) : t != QLatin1String("D"))
                break;
            if (openPass ? !IsUnpaidOpenItem(t, r.value(num))
                         : !IsOpenDeposit(r.value(num), r.value(post), r.value(pdDate)))
                continue;
            const int age = int(qvn::toDate(r.value(date).trimmed(), qvn::ShortDatePattern::MonthFirst).daysTo(today));
            // Later rules replace earlier ones; limits out of order may leave none holding, then the item is current.
            const std::array<bool, 4> in = AgingCategories(age, limits);
            QString category = captions[0];
            for (std::size_t c = 0; c < 4; ++c)
                if (in[c])
                    category = captions[c];
            category = category.left(10);
            if (keys.filtered() && !keys.passes({r.value(num), r.value(cust), category, r.value(sname)}))
                continue;
            rows.add({category, r.value(num), r.value(sname), r.value(cust),
                      QString::number(age) + QStringLiteral(" Days"), r.value(sortDate), GroupedAmount(r.utf8(balance), 2),
                      t});
        }
    }
    ReportShape shape;
    shape.caption = QStringLiteral("Accounts Receivable Report");
    shape.lastKeyColumn = 5;
    shape.lastNumericColumn = 6;
    shape.dated = false;
    shape.head3 = QStringLiteral("All unpaid records selected.");
    shape.noRecord = QStringLiteral("You do not have any open items.");
    shape.noFilteredRecord = QStringLiteral("No FILTERED open items were found. Clear the filter and try again.");
    return MakeOutcome(request, keys, shape, rows);
}
