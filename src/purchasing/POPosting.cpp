/*
 * Posts purchase orders into the orders, lines, counter and products tables, and reads a stored
 * order back for the editor. A new order goes through PostNewDocument with callbacks that write
 * the header, each "P" line and its receipt fields. An edited order is rewritten in one
 * InDocumentPosting block that first gathers, by product code, what each product has already
 * received. Received quantities are the only stock movements: marking an order received books them
 * in, and dropping a product or deleting the order takes them back out. The PO date is the one
 * date stored in the display order; the required and received dates are stored as year-first sort
 * dates.
 */
#include "purchasing/POPosting.h"

#include "invoicing/DocumentPosting.h"
#include "invoicing/TableFields.h"
#include "platform/core/Conversion.h"
#include "platform/core/DateFormat.h"
#include "platform/db/Database.h"
#include "platform/db/Posting.h"
#include "platform/db/Table.h"
#include "platform/db/Transaction.h"
#include "shell/common/Helpers.h"

#include <map>
#include <set>

using invoicing_fields::get;
using invoicing_fields::put;
using qvn::Decimal;
using qvn::db::Table;

namespace {

// The receipt number written on lines received by ticking "Mark PO Received", both on the "P" line
// and on an extra "L" row.
const QString kAutoReceived = QStringLiteral("Auto-Rec");

DocumentPostingTables postingTables(const POTables &tables)
{
    return {tables.orders, tables.lines, tables.counter, tables.products};
}

// The lines table's field names handed to the shared document-line helpers, with POLineKey as
// their key function.
const DocumentLineFields kLineFields{"DtlPONum", "DtlIndexLine", "DtlVendNo", "DTLSName",
                                     "DtlDesc2", "DtlTaxFlag",   &POLineKey};

qvn::ShortDatePattern displayPattern(const QString &dateOrder)
{
    return dateOrder == QLatin1String("D") ? qvn::ShortDatePattern::DayFirst : qvn::ShortDatePattern::MonthFirst;
}

// The quantity a received line books: a line with a code and a quantity.
std::optional<Decimal> bookedQuantity(const InvoiceLine &line)
{
    // No code or a blank quantity books nothing, so such a line never moves stock.
    if (line.code().isEmpty() || line.cell(kColQuantity).trimmed().isEmpty())
        return std::nullopt;
    return qvn::toAmount(line.cell(kColQuantity));
}

// An amount of a stored field: blank counts as 0.
Decimal storedQuantity(const QString &text)
{
    return text.trimmed().isEmpty() ? Decimal() : qvn::toAmount(text);
}

struct Dates {
    DocumentDate po;
    QString required;
    QString received; // a single blank unless marked received
};

// The PO date and the required date are always converted; the received date is converted only when
// the order is marked received. After the conversions the short date format is set to the display
// pattern.
Dates datesOf(const PODraft &draft, const QString &dateOrder)
{
    Dates d;
    d.po = DocumentDateFrom(draft.date, dateOrder);
    d.required = SortDateOfBox(draft.dateRequired, dateOrder);
    d.received = draft.markReceived ? SortDateOfBox(draft.receivedDate, dateOrder) : QStringLiteral(" ");
    qvn::setShortDateFormat(displayPattern(dateOrder));
    return d;
}

void writeHeader(Table &orders, const PODraft &draft, const Dates &dates, const PostingContext &context)
{
    // "O" marks the header row as a purchase order.
    put(orders, "IvTran", QStringLiteral("O"));
    put(orders, "IvDate", draft.date.trimmed());
    put(orders, "IvMM", dates.po.mm);
    put(orders, "IvDD", dates.po.dd);
    put(orders, "IvYY", dates.po.yy);
    put(orders, "IvSortDt", dates.po.sortDate);
    put(orders, "POAutoRec", draft.markReceived ? QStringLiteral("Y") : QStringLiteral("N"));
    put(orders, "PORecDt", dates.received);
    put(orders, "PODateReq", dates.required);
    std::array<QString, 4> ship;
    for (std::size_t i = 0; i < ship.size(); ++i)
        ship[i] = draft.ship[i].trimmed();
    WriteDocumentHeader(orders, {draft.notes, draft.terms, draft.vendNo, draft.shortName, draft.keyCode, draft.net,
                                 draft.tax, draft.total, draft.taxRate, ship});
    put(orders, "POSig1", draft.sig1);
    put(orders, "POSig2", draft.sig2);
    // The age in days from the PO date to today: a PO dated ten days ago stores "10", and a future
    // date gives a negative number.
    put(orders, "iagedays", QString::number(dates.po.date.daysTo(context.today)));
}

void writeLine(Table &lines, const InvoiceLine &line, const QString &ivNum, int k, const PODraft &draft,
               const Dates &dates)
{
    // Every line of the grid is written as type "P". Receipt rows added in PostEditedPO use "L".
    WriteDocumentLine(lines, kLineFields, line, k,
                      {ivNum, dates.po.sortDate, QStringLiteral("P"), draft.vendNo, draft.shortName});
}

// The receipt fields of a line: received in full when the order is marked received, else not received.
void writeReceipt(Table &lines, const InvoiceLine &line, const PODraft &draft, const Dates &dates)
{
    // A marked order records the whole ordered quantity, commas removed, as received at the
    // received date.
    if (draft.markReceived) {
        put(lines, "DtlRecDate", dates.received);
        put(lines, "DtlRecQuan", StripCommas(line.cell(kColQuantity)));
        put(lines, "DtlRecd", QStringLiteral("Y"));
        put(lines, "DtlRecNum", kAutoReceived);
    } else {
        put(lines, "DtlRecDate", QStringLiteral(" "));
        put(lines, "DtlRecQuan", QStringLiteral("0"));
        put(lines, "DtlRecd", QStringLiteral("N"));
        put(lines, "DtlRecNum", QStringLiteral(" "));
    }
}

} // namespace

QString SortDateOfBox(const QString &box, const QString &dateOrder)
{
    // The box is read in the display order and returned as a year-first sort date, which is the
    // 10-character form ReadStoredPO parses back.
    const QDate date = qvn::toDate(box.trimmed(), displayPattern(dateOrder));
    qvn::setShortDateFormat(displayPattern(dateOrder));
    return qvn::formatShortDate(date, qvn::ShortDatePattern::YearFirst);
}

// ---- new ------------------------------------------------------------------------------------------------------

NewPOResult PostNewPO(const POTables &tables, const PODraft &draft, const PostingContext &context,
                      const NewDocumentPrint &print)
{
    Table &orders = *tables.orders;
    // Every date is checked before a number is drawn.
    const Dates dates = datesOf(draft, context.dateOrder);
    // PostNewDocument calls these steps. They capture draft, tables and dates by reference, so
    // each must run before this function returns.
    NewDocumentSteps steps;
    steps.number = [&](const NumberDrawn &drawn) {
        return PONumberFromBox(draft.number, context.userId, *tables.counter, drawn);
    };
    steps.inUse = [&](const QString &ivNum) { return PONumberInUse(qvn::db::DatabaseOf(orders), ivNum); };
    steps.refusal = [] {
        return NumberInUseError(QString::fromLatin1(kDuplicatePONumberText),
                                QString::fromLatin1(kDuplicatePONumberCaption));
    };
    // Only a new order clears IvPdDate and records the login; an edit keeps both.
    steps.writeHeader = [&](const QString &) {
        writeHeader(orders, draft, dates, context);
        put(orders, "IvPdDate", QString());
        put(orders, "iulogin", context.loginId);
    };
    steps.writeLine = [&](const InvoiceLine &line, const QString &ivNum, int k) {
        writeLine(*tables.lines, line, ivNum, k, draft, dates);
        writeReceipt(*tables.lines, line, draft, dates);
    };
    // Stock moves for a new order only when it is marked received, and then by each booked line's
    // full quantity.
    steps.stockChange = [&](const InvoiceLine &line) {
        return draft.markReceived ? bookedQuantity(line) : std::nullopt;
    };
    return PostNewDocument(postingTables(tables), draft.lines, steps, print);
}

// ---- edit -----------------------------------------------------------------------------------------------------

StoredPO ReadStoredPO(const POTables &tables, const QString &dateOrder, const QString &companyTaxRate)
{
    Table &orders = *tables.orders;
    StoredPO s;
    s.ivNum = get(orders, "IvNum").trimmed();
    s.iulogin = get(orders, "iulogin");
    // A stored sort date shown in the date order; blank when the field holds none.
    const auto display = [&](const char *field) {
        const QString sort = get(orders, field).trimmed();
        // Only a 10-character sort date is parsed; anything else gives an invalid date and so a
        // blank box.
        const QDate date = sort.size() == 10 ? qvn::parseShortDate(sort, qvn::ShortDatePattern::YearFirst) : QDate();
        return qvn::formatShortDate(date, displayPattern(dateOrder));
    };
    s.date = display("IvSortDt");
    s.dateRequired = display("PODateReq");
    s.receivedDate = display("PORecDt");
    qvn::setShortDateFormat(displayPattern(dateOrder));
    s.autoReceived = get(orders, "POAutoRec") == QLatin1String("Y");
    // POIsClosed sees the raw stored received date, not the one formatted for display.
    s.closed = POIsClosed(get(orders, "PORecDt"));
    s.printed = get(orders, "IvPrinted") == QLatin1String("Y");
    s.notes = get(orders, "IvNotes");
    s.terms = get(orders, "IvTerms");
    s.vendNo = get(orders, "IvCustNo");
    s.shortName = get(orders, "IvSName");
    s.keyCode = get(orders, "IvSKey");
    s.sig1 = get(orders, "POSig1");
    s.sig2 = get(orders, "POSig2");
    s.net = get(orders, "IvNet");
    s.tax = get(orders, "IvTax");
    // The total is shown again through ShownAmount, with an unreadable amount counting as zero,
    // while net and tax are shown as stored.
    s.total = ShownAmount(AmountOf(get(orders, "IvTot")).value_or(Decimal()));
    s.taxRate = get(orders, "IvTaxRt").trimmed();
    // A blank stored rate falls back to the company's rate.
    if (s.taxRate.isEmpty())
        s.taxRate = companyTaxRate.trimmed();
    for (int i = 0; i < 4; ++i)
        s.ship[std::size_t(i)] = get(orders, QStringLiteral("IvShip%1").arg(i + 1).toLatin1().constData());

    Table &lines = *tables.lines;
    // The lines come back in s.lines, and storedLines holds what ReadDocumentLines returns.
    s.storedLines = ReadDocumentLines(lines, POLinesOf(lines, s.ivNum), kLineFields, s.lines);
    return s;
}

std::optional<POVendor> ReadPOVendor(qvn::db::Database &db, const QString &vendNo)
{
    // The vendor is found by number through the "vnum" index; nullopt when no record matches. Its
    // taxed flag is true only for an exact "Y".
    Table vendors(&db, QStringLiteral("Vendors"));
    vendors.setIndexName(QStringLiteral("vnum"));
    vendors.open();
    vendors.setKey();
    vendors.fieldByName(QStringLiteral("CustNo")).setAsString(vendNo);
    if (!vendors.gotoKey())
        return std::nullopt;
    return POVendor{get(vendors, "CustName"), get(vendors, "CTaxed") == QLatin1String("Y")};
}

namespace {

// What an order's product has received so far: the receipt fields of its line and its receipt rows.
struct Receipts {
    // Copied from the "P" line so an edit can write them back unchanged.
    QString recDate, recQuan, recd, recNum; // of the "P" line
    Decimal total;                          // the line's and every receipt row's
    std::vector<qvn::db::Bookmark> rows;    // the receipt rows
    // A product with receipt rows counts as received even when their quantities add to zero.
    bool any() const { return !total.isZero() || !rows.empty(); }
};

QString codeKey(const QString &code)
{
    // Trimmed and upper-cased, so "ab1 " and "AB1" are the same product.
    return code.trimmed().toUpper();
}

// Takes a product's receipts back out: the received quantity out of stock, the receipt rows deleted.
void backOut(Table &lines, Table &products, const QString &code, Receipts &r)
{
    // The stock goes down by the whole total, the "P" line's own received quantity included. Only
    // the receipt rows are deleted; the "P" line is left.
    if (!r.total.isZero())
        MoveStock(products, code, -r.total);
    for (const qvn::db::Bookmark &mark : r.rows) {
        lines.gotoBookmark(mark);
        lines.deleteRecord();
    }
    // Resetting leaves an empty record, so any() is false for this product afterwards.
    r = Receipts{};
}

} // namespace

void PostEditedPO(const POTables &tables, const PODraft &draft, const PostingContext &context)
{
    Table &orders = *tables.orders;
    Table &lines = *tables.lines;
    Table &products = *tables.products;
    // The number is upper-cased before being written back and used to find the order's rows.
    const QString ivNum = get(orders, "IvNum").trimmed().toUpper();
    const Dates dates = datesOf(draft, context.dateOrder);
    InDocumentPosting(postingTables(tables), [&] {
        put(orders, "IvNum", ivNum);
        writeHeader(orders, draft, dates, context);
        // The header is posted before any line is touched.
        orders.post();

        // The stored lines and what each product received.
        std::vector<qvn::db::Bookmark> stored;
        std::vector<QString> storedCodes;
        std::map<QString, Receipts> received;
        for (const DocumentLine &row : PORowsOf(lines, ivNum)) {
            lines.gotoBookmark(row.mark);
            const QString key = codeKey(get(lines, "DtlPCode"));
            const Decimal quantity = storedQuantity(get(lines, "DtlRecQuan"));
            // "P" rows are the order's lines. Any other row with a code is a receipt row for that
            // code. With two "P" lines for one code, the later one's receipt fields win and both
            // quantities are added.
            if (get(lines, "DtlType") == QLatin1String("P")) {
                stored.push_back(row.mark);
                storedCodes.push_back(get(lines, "DtlPCode").trimmed());
                if (key.isEmpty())
                    continue;
                Receipts &r = received[key];
                r.recDate = get(lines, "DtlRecDate");
                r.recQuan = get(lines, "DtlRecQuan");
                r.recd = get(lines, "DtlRecd");
                r.recNum = get(lines, "DtlRecNum");
                r.total += quantity;
            } else if (!key.isEmpty()) {
                Receipts &r = received[key];
                r.total += quantity;
                r.rows.push_back(row.mark);
            }
        }
        // Only the first kInvoiceLines stored "P" rows are handed on to be rewritten.
        if (int(stored.size()) > kInvoiceLines)
            stored.resize(std::size_t(kInvoiceLines));

        // A product no line orders any more gives back what it received.
        std::set<QString> ordered;
        for (int k = 1; k <= kInvoiceLines; ++k)
            if (IsWrittenLine(draft.lines[std::size_t(k)]))
                ordered.insert(codeKey(draft.lines[std::size_t(k)].code()));
        for (auto &[key, r] : received)
            if (r.any() && !ordered.contains(key)) {
                // Stock is moved under the code as the "P" line spelled it, or under the
                // upper-cased key when only receipt rows held it.
                const auto at = std::find_if(storedCodes.begin(), storedCodes.end(),
                                             [&key](const QString &c) { return codeKey(c) == key; });
                backOut(lines, products, at != storedCodes.end() ? *at : key, r);
            }

        // Each written line of the draft is written over a stored row. Receipts found for its code
        // are kept; otherwise the line gets fresh receipt fields.
        RewriteDocumentLines(lines, stored, draft.lines, &IsWrittenLine, [&](const InvoiceLine &line, int k) {
            writeLine(lines, line, ivNum, k, draft, dates);
            const QString key = codeKey(line.code());
            const auto r = key.isEmpty() ? received.end() : received.find(key);
            if (r == received.end() || !r->second.any()) {
                writeReceipt(lines, line, draft, dates);
                lines.post();
                // A line with no earlier receipts, on a marked order, books its whole quantity.
                if (draft.markReceived)
                    if (const std::optional<Decimal> q = bookedQuantity(line))
                        MoveStock(products, line.code(), *q);
                return;
            }
            // A line received in part keeps its receipts; marked received, the rest comes in as one more receipt.
            put(lines, "DtlRecDate", r->second.recDate);
            put(lines, "DtlRecQuan", r->second.recQuan);
            put(lines, "DtlRecd", r->second.recd);
            put(lines, "DtlRecNum", r->second.recNum);
            lines.post();
            const std::optional<Decimal> q = bookedQuantity(line);
            // Nothing more happens when the order is unmarked, the line books nothing, or the
            // received total already reaches the quantity.
            if (!draft.markReceived || !q || !(r->second.total < *q))
                return;
            // Ordered 10 with 4 already received gives an "L" row of 6 and 6 more in stock.
            const Decimal outstanding = *q - r->second.total;
            lines.append();
            put(lines, "DtlType", QStringLiteral("L"));
            put(lines, "DtlPONum", ivNum);
            put(lines, "DtlPCode", line.code());
            put(lines, "DtlDesc2", line.cell(kColDescription).trimmed());
            put(lines, "DtlVendNo", draft.vendNo);
            put(lines, "DTLSName", draft.shortName);
            // The extra row carries no ordered quantity, only the quantity received.
            put(lines, "DtlQuan", QStringLiteral(" "));
            put(lines, "DtlRecDate", dates.received);
            put(lines, "DtlRecQuan", outstanding.toShortest());
            put(lines, "DtlRecd", QStringLiteral("Y"));
            put(lines, "DtlRecNum", kAutoReceived);
            lines.post();
            MoveStock(products, line.code(), outstanding);
        });
    });
}

// ---- delete ---------------------------------------------------------------------------------------------------

bool DeletePO(const POTables &tables)
{
    Table &orders = *tables.orders;
    Table &lines = *tables.lines;
    Table &products = *tables.products;
    // The header is deleted first, then every row stored under its number.
    const QString ivNum = get(orders, "IvNum").trimmed();
    bool hadReceivers = false;
    InDocumentPosting(postingTables(tables), [&] {
        orders.deleteRecord();
        for (const DocumentLine &row : PORowsOf(lines, ivNum)) {
            lines.gotoBookmark(row.mark);
            const Decimal quantity = storedQuantity(get(lines, "DtlRecQuan"));
            // Every row with a nonzero received quantity, "P" and "L" alike, takes that quantity
            // out of stock; a blank quantity counts as zero.
            if (!quantity.isZero()) {
                hadReceivers = true;
                MoveStock(products, get(lines, "DtlPCode"), -quantity);
            }
            lines.deleteRecord();
        }
    });
    // True when any stock was taken back out.
    return hadReceivers;
}
