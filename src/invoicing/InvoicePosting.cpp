/*
 * Saves invoices to the document, detail-line and product tables, and reads a stored invoice back
 * for the editor. PostNewInvoice hands PostNewDocument a set of step callbacks for the number, the
 * header, the lines and the stock. PostEditedInvoice rewrites the header and lines inside
 * InDocumentPosting, returns the stored and deleted quantities to stock, and then takes out the
 * new ones. ReadStoredInvoice loads the current header, its customer and its lines, and records on
 * each line the original code, quantity, stock on hand and stock flag that the editor and the edit
 * posting rely on. DeleteInvoice removes a document with its lines or a payment row. Every stock
 * movement goes through MoveStock, using the "PCode" index.
 */
#include "invoicing/InvoicePosting.h"

#include "invoicing/DocumentPosting.h"
#include "invoicing/Numbering.h"
#include "invoicing/TableFields.h"
#include "platform/core/Conversion.h"
#include "platform/core/DateFormat.h"
#include "platform/db/Database.h"
#include "platform/db/DbError.h"
#include "platform/db/Posting.h"
#include "platform/db/Table.h"
#include "platform/db/Transaction.h"
#include "shell/common/Helpers.h"
#include "shell/common/StockFlags.h"

#include <algorithm>

using qvn::Decimal;
using qvn::db::Table;

namespace {

using invoicing_fields::get;
using invoicing_fields::put;

DocumentPostingTables postingTables(const InvoiceTables &tables)
{
    return {tables.invs, tables.lines, tables.counter, tables.products};
}

// These are the detail-table field names that the shared document-line helpers read and write.
const DocumentLineFields kLineFields{"DtlInvNum", "Dtllineno", "DtlCustNo",   "DtlSName",
                                     "DtlDesc",   "DtlTaxed",  &DetailLineKey};

// What an invoiced line takes out of stock: the quantity of a line with a code and a quantity.
std::optional<Decimal> outOfStock(const InvoiceLine &line)
{
    // A line without a code or a quantity leaves stock alone.
    if (line.code().isEmpty() || line.cell(kColQuantity).trimmed().isEmpty())
        return std::nullopt;
    // The quantity is negated so that MoveStock subtracts it. A quantity of "3" becomes −3.
    return -qvn::toAmount(line.cell(kColQuantity));
}

// The quantities of the lines out of stock.
void takeOutOfStock(Table &products, const InvoiceLines &lines)
{
    // Every line, 1 to kInvoiceLines, is offered, and the lines that move nothing are skipped.
    for (int n = 1; n <= kInvoiceLines; ++n)
        if (const std::optional<Decimal> change = outOfStock(lines[std::size_t(n)]))
            MoveStock(products, lines[std::size_t(n)].code(), *change);
}

QString daysOld(const DocumentDate &date, const QDate &today)
{
    // A date later than today gives a negative count.
    return QString::number(date.date.daysTo(today));
}

void useCodeIndex(Table &products)
{
    // The index is set only when it is not already "PCode", compared ignoring case.
    if (products.indexName().compare(QLatin1String("PCode"), Qt::CaseInsensitive) != 0)
        products.setIndexName(QStringLiteral("PCode"));
}

void goToCode(Table &products, const QString &code)
{
    useCodeIndex(products);
    products.setKey();
    products.fieldByName(QStringLiteral("ProdCode")).setAsString(code.trimmed());
}

bool findProduct(Table &products, const QString &code)
{
    goToCode(products, code);
    // Besides the key lookup, the record found must hold the same code, ignoring case and
    // surrounding blanks.
    return products.gotoKey() && get(products, "ProdCode").trimmed().toUpper() == code.trimmed().toUpper();
}

void writeLineFields(Table &t, const InvoiceLine &line, const QString &ivNum, int k, const DocumentDate &date,
                     const QString &type, const InvoiceDraft &draft)
{
    WriteDocumentLine(t, kLineFields, line, k, {ivNum, date.sortDate, type, draft.custNo, draft.shortName});
    put(t, "DtlPCost", line.values.cost);
    // The shared fields come first, and then the cost kept with the line and a blank location.
    put(t, "DtlPLoc", QStringLiteral(" "));
}

// The header fields every posting writes from the editor.
void writeHeaderFields(Table &invs, const InvoiceDraft &draft, const DocumentDate &date)
{
    invoicing_fields::putDocumentDate(invs, date);
    WriteDocumentHeader(invs, {draft.notes, draft.terms, draft.custNo, draft.shortName, draft.keyCode, draft.net,
                               draft.tax, draft.total, draft.taxRate, draft.ship});
    put(invs, "IvStmtNote", draft.statementNote);
}

QString paidText(const InvoiceDraft &draft)
{
    const QString paid = StripCommas(draft.paid);
    // A blank paid box is stored as "0.00".
    return paid.isEmpty() ? QStringLiteral("0.00") : paid;
}

} // namespace

DocumentDate DocumentDateFrom(const QString &box, const QString &dateOrder)
{
    // Read in the order the box shows: a masked box with a blank in it holds a one-digit day or month
    // ("1/5/2024"), which is still 1 May under the day-first order.
    const qvn::ShortDatePattern shown = dateOrder == QLatin1String("D") ? qvn::ShortDatePattern::DayFirst
                                                                        : qvn::ShortDatePattern::MonthFirst;
    // The short date format is set to month-first, whatever the editor's date order. The box
    // itself is read in the shown order. For example, "01/05/2024" under the "D" order gives mm
    // "05", dd "01", yy "2024" and sortDate "2024/05/01".
    qvn::setShortDateFormat(qvn::ShortDatePattern::MonthFirst);
    DocumentDate d;
    d.date = qvn::toDate(box.trimmed(), shown);
    d.ivDate = qvn::formatShortDate(d.date, qvn::ShortDatePattern::MonthFirst);
    d.mm = QStringLiteral("%1").arg(d.date.month(), 2, 10, QLatin1Char('0'));
    d.dd = QStringLiteral("%1").arg(d.date.day(), 2, 10, QLatin1Char('0'));
    d.yy = QString::number(d.date.year());
    d.sortDate = d.yy + QLatin1Char('/') + d.mm + QLatin1Char('/') + d.dd;
    return d;
}

// The constructor remembers whether it opened the table, so the destructor closes only a table
// that this scope opened.
OpenForPosting::OpenForPosting(Table &table) : m_table(table), m_opened(!table.isOpen())
{
    if (m_opened)
        table.open();
}

OpenForPosting::~OpenForPosting()
{
    if (!m_opened)
        return;
    // The exception is caught here because a destructor that let it escape would end the program
    // if it ran during unwinding from a failed posting.
    try {
        m_table.close();
    } catch (const std::exception &e) {
        // The posting's own error, or its success, is what the user is told; a link that broke shows at the next
        // request.
        qWarning("The products table could not be closed after a posting: %s", e.what());
    }
}

bool ProductOnFile(Table &products, const QString &code)
{
    // A blank code is reported as not on file, without any lookup.
    return !code.trimmed().isEmpty() && findProduct(products, code);
}

void MoveStock(Table &products, const QString &code, const Decimal &change)
{
    if (code.trimmed().isEmpty())
        return;
    // The server adds while it holds the table, so the posting waits for no read of the product.
    useCodeIndex(products);
    // The change is applied under the trimmed code. The message's three placeholders are filled in
    // by addToField when the new figure will not fit its field.
    products.addToField({code.trimmed()}, QStringLiteral("ProdOnHand"), change,
                        {QStringLiteral("PNoStock"), QStringLiteral("PNoDeplet")},
                        QStringLiteral("The stock on hand of product %1 would become %2, longer than the %3 characters "
                                       "of its field. Nothing was saved."));
}

void ReadProductsAhead(Table &products, const QStringList &codes)
{
    // Each nonblank code becomes a one-field key, and nothing is read ahead when there are none.
    QList<QStringList> keys;
    for (const QString &code : codes)
        if (!code.trimmed().isEmpty())
            keys.append(QStringList{code.trimmed()});
    if (keys.isEmpty())
        return;
    useCodeIndex(products);
    products.readKeysAhead(keys);
}

// ---- new ------------------------------------------------------------------------------------------------------

NewInvoiceResult PostNewInvoice(const InvoiceTables &tables, const InvoiceDraft &draft, const PostingContext &context,
                                const NewDocumentPrint &print)
{
    Table &invs = *tables.invs;
    const DocumentDate date = DocumentDateFrom(draft.date, context.dateOrder);
    NewDocumentSteps steps;
    // PostNewDocument drives these callbacks to draw the number, test it for use, refuse a number
    // already taken, and write the header, the lines and the stock changes.
    steps.number = [&](const NumberDrawn &drawn) {
        return InvoiceNumberFromBox(draft.number, context.userId, *tables.counter, drawn);
    };
    steps.inUse = [&](const QString &ivNum) { return DocumentNumberInUse(qvn::db::DatabaseOf(invs), ivNum); };
    steps.refusal = [] { return NumberInUseError(); };
    steps.writeHeader = [&](const QString &) {
        put(invs, "IvTran", draft.quote ? QStringLiteral("Q") : QStringLiteral("I"));
        writeHeaderFields(invs, draft, date);
        const QString paid = paidText(draft);
        put(invs, "IvPaid", paid);
        // The paid date starts blank and is set only when the invoice is paid in full.
        put(invs, "IvPdDate", QString());
        const Decimal total = qvn::toAmount(draft.total);
        const Decimal paidAmount = qvn::toAmount(paid);
        put(invs, "iagedays", daysOld(date, context.today));
        // A fully paid invoice is marked "P", its age is reset to 0, and its paid date becomes the
        // document date.
        if (PaidInFull(total, paidAmount)) {
            put(invs, "IvPostFlg", QStringLiteral("P"));
            put(invs, "iagedays", QStringLiteral("0"));
            put(invs, "IvPdDate", date.sortDate);
        }
        put(invs, "IvBalDue", StoredAmount(BalanceDue(total, paidAmount)));
        put(invs, "iulogin", context.loginId);
    };
    const QString type = draft.quote ? QStringLiteral("Q") : QStringLiteral("P");
    steps.writeLine = [&](const InvoiceLine &line, const QString &ivNum, int k) {
        put(*tables.lines, "DtlCoNum", QStringLiteral(" "));
        writeLineFields(*tables.lines, line, ivNum, k, date, type, draft);
    };
    // A quote takes nothing out of stock.
    steps.stockChange = [&](const InvoiceLine &line) { return draft.quote ? std::nullopt : outOfStock(line); };
    return PostNewDocument(postingTables(tables), draft.lines, steps, print);
}

// ---- edit -----------------------------------------------------------------------------------------------------

std::optional<StoredInvoice> ReadStoredInvoice(const InvoiceTables &tables, const QString &dateOrder,
                                               const QString &companyTaxRate)
{
    Table &invs = *tables.invs;
    StoredInvoice s;
    // The fields are read from the current record of the document table, with no lookup.
    s.ivNum = get(invs, "IvNum").trimmed().toUpper();
    s.tran = get(invs, "IvTran");
    s.pdDate = get(invs, "IvPdDate");
    s.iulogin = get(invs, "iulogin");
    const QString mm = get(invs, "IvMM"), dd = get(invs, "IvDD"), yy = get(invs, "IvYY");
    // The date is put together in the editor's order, and the short date format is set to match.
    if (dateOrder == QLatin1String("M")) {
        qvn::setShortDateFormat(qvn::ShortDatePattern::MonthFirst);
        s.date = mm + QLatin1Char('/') + dd + QLatin1Char('/') + yy;
    } else {
        qvn::setShortDateFormat(qvn::ShortDatePattern::DayFirst);
        s.date = dd + QLatin1Char('/') + mm + QLatin1Char('/') + yy;
    }
    s.notes = get(invs, "IvNotes");
    s.terms = get(invs, "IvTerms");
    s.statementNote = get(invs, "IvStmtNote");
    s.custNo = get(invs, "IvCustNo");
    s.shortName = get(invs, "IvSName");
    s.keyCode = get(invs, "IvSKey");
    for (int i = 0; i < 4; ++i)
        s.ship[std::size_t(i)] = get(invs, QStringLiteral("IvShip%1").arg(i + 1).toLatin1().constData());
    // The stored total is kept with its commas stripped, alongside the total and balance formatted
    // again for display.
    s.origTotal = StripCommas(get(invs, "IvTot"));
    s.paid = get(invs, "IvPaid");
    s.net = get(invs, "IvNet");
    s.tax = get(invs, "IvTax");
    s.total = ShownAmount(AmountOf(get(invs, "IvTot")).value_or(Decimal()));
    s.balance = ShownAmount(AmountOf(get(invs, "IvBalDue")).value_or(Decimal()));
    s.taxRate = get(invs, "IvTaxRt").trimmed();
    if (s.taxRate.isEmpty())
        s.taxRate = companyTaxRate;

    Table customers(&qvn::db::DatabaseOf(invs), QStringLiteral("Customer"));
    customers.setIndexName(QStringLiteral("custno"));
    customers.open();
    customers.setKey();
    customers.fieldByName(QStringLiteral("CustNo")).setAsString(s.custNo);
    // An invoice whose customer cannot be found is not loaded at all.
    if (!customers.gotoKey())
        return std::nullopt;
    s.custName = get(customers, "CustName");
    const QString limit = StripCommas(get(customers, "CCreditL"));
    s.creditLimit = limit.isEmpty() ? QStringLiteral("0.00") : ShownAmount(qvn::toAmount(limit));
    // A customer whose CTaxed is "Y" gets taxable "N", and any other value gives "Y".
    s.taxable = get(customers, "CTaxed") == QLatin1String("Y") ? QStringLiteral("N") : QStringLiteral("Y");
    customers.close();

    Table &lines = *tables.lines;
    Table &products = *tables.products;
    // The products table stays open while the lines are read, so each line can look up its
    // product.
    const OpenForPosting open(products);
    s.storedLines = ReadDocumentLines(
        lines, DocumentLinesOf(lines, s.ivNum), kLineFields, s.lines, [&](InvoiceLine &line) {
            LineValues &v = line.values;
            // The stored quantity and code recorded here are what the edit posting later returns
            // to stock, and what RefreshLine compares against.
            v.origQty = line.cell(kColQuantity);
            v.origCode = line.cell(kColCode);
            v.cost = get(lines, "DtlPCost");
            if (!v.origCode.isEmpty() && findProduct(products, v.origCode)) {
                v.onHand = get(products, "ProdOnHand");
                v.stockFlag = StockFlagFrom(get(products, "PNoStock"), get(products, "PNoDeplet"));
            } else {
                // A line with no code, or whose product is not found, gets zero on hand and flag
                // "T".
                v.onHand = QStringLiteral("0");
                v.stockFlag = QStringLiteral("T");
            }
        });
    return s;
}

void PostEditedInvoice(const InvoiceTables &tables, const InvoiceDraft &draft, const QString &storedTran,
                       const PostingContext &context)
{
    Table &invs = *tables.invs;
    Table &lines = *tables.lines;
    Table &products = *tables.products;
    const bool master = storedTran == QLatin1String("R");
    const QString ivNum = draft.number.trimmed().toUpper();
    const DocumentDate date = DocumentDateFrom(draft.date, context.dateOrder);
    InDocumentPosting(postingTables(tables), [&] {
        put(invs, "IvNum", ivNum);
        QString tran = draft.quote ? QStringLiteral("Q") : QStringLiteral("I");
        // A stored repeat billing ("G") or master ("R") keeps its transaction type. Any other
        // invoice becomes "Q" or "I" depending on the draft.
        if (storedTran == QLatin1String("G") || master)
            tran = storedTran;
        put(invs, "IvTran", tran);
        writeHeaderFields(invs, draft, date);
        const QString paid = paidText(draft);
        put(invs, "IvPaid", paid);
        const Decimal total = qvn::toAmount(draft.total);
        const Decimal paidAmount = qvn::toAmount(paid);
        put(invs, "iagedays", daysOld(date, context.today));
        if (!PaidInFull(total, paidAmount)) {
            put(invs, "IvPostFlg", QStringLiteral(" "));
            put(invs, "IvPdDate", QStringLiteral(" "));
        } else {
            put(invs, "IvPostFlg", QStringLiteral("P"));
            put(invs, "iagedays", QStringLiteral("0"));
            // An earlier paid date is kept.
            if (get(invs, "IvPdDate").trimmed().size() < 7)
                put(invs, "IvPdDate", date.sortDate);
        }
        put(invs, "IvBalDue", StoredAmount(BalanceDue(total, paidAmount)));
        // A master always ends with a zero balance and zero paid, and with no flag or paid date,
        // whatever was paid.
        if (master) {
            put(invs, "IvBalDue", QStringLiteral("0.00"));
            put(invs, "IvPostFlg", QStringLiteral(" "));
            put(invs, "IvPdDate", QStringLiteral(" "));
            put(invs, "IvPaid", QStringLiteral("0.00"));
        }
        invs.post();

        // The bookmarks of the stored lines are collected before any line is rewritten.
        // RewriteDocumentLines then writes the nonblank draft lines over them.
        std::vector<qvn::db::Bookmark> stored;
        for (const DocumentLine &row : DocumentLinesOf(lines, ivNum))
            stored.push_back(row.mark);
        const QString type = master ? QStringLiteral("R") : draft.quote ? QStringLiteral("Q") : QStringLiteral("P");
        RewriteDocumentLines(
            lines, stored, draft.lines, [](const InvoiceLine &line) { return !line.isBlank(); },
            [&](const InvoiceLine &line, int k) {
                writeLineFields(lines, line, ivNum, k, date, type, draft);
                lines.post();
            });

        // A master never moves stock.
        if (master)
            return;
        // Stored quantities are returned first, both for the draft lines and for the deleted
        // lines, and then the new quantities are taken out. For example, a line stored as 4 of "A"
        // and edited to 6 adds 4 and then subtracts 6. A stored quote returns nothing, because it
        // took nothing out.
        if (storedTran != QLatin1String("Q")) {
            for (int k = 1; k <= kInvoiceLines; ++k) {
                const LineValues &v = draft.lines[std::size_t(k)].values;
                if (!v.origCode.trimmed().isEmpty() && !v.origQty.trimmed().isEmpty())
                    MoveStock(products, v.origCode, qvn::toAmount(v.origQty));
            }
            for (const DeletedLine &d : draft.deleted)
                if (!d.code.trimmed().isEmpty() && !d.qty.trimmed().isEmpty())
                    MoveStock(products, d.code, qvn::toAmount(d.qty));
        }
        if (!draft.quote)
            takeOutOfStock(products, draft.lines);
    });
}

// ---- delete ---------------------------------------------------------------------------------------------------

namespace {

bool isPaymentRow(const QString &tran)
{
    return tran == QLatin1String("X") || tran == QLatin1String("T");
}

// The payment's amount back to the document of its number.
void givePaymentBack(Table &invs, const QString &ivNum, const Decimal &amount)
{
    // A separate table is opened on the "ino" index, so this search does not depend on where the
    // caller's cursor sits after its delete.
    Table docs(&qvn::db::DatabaseOf(invs), QStringLiteral("Invs"));
    docs.setIndexName(QStringLiteral("ino"));
    docs.open();
    docs.setKey();
    docs.fieldByName(QStringLiteral("IvNum")).setAsString(ivNum);
    if (!docs.gotoKey())
        return;
    const qvn::db::Field number = docs.fieldByName(QStringLiteral("IvNum"));
    // Rows sharing the number are walked, and payment rows are skipped. Only the first non-payment
    // row is changed, and then the function returns. If no row is found, nothing is changed.
    for (; !docs.eof() && number.asString().trimmed().compare(ivNum, Qt::CaseInsensitive) == 0; docs.next()) {
        if (isPaymentRow(get(docs, "IvTran")))
            continue;
        docs.edit();
        const Decimal total = qvn::toAmount(get(docs, "IvTot"));
        // For example, a total of 100 with a balance of 30 and 50 given back gives a balance of 80
        // and paid of 20. A balance that is not zero clears the paid flag and the paid date.
        const Decimal balance = (qvn::toAmount(get(docs, "IvBalDue")) + amount).rounded(2);
        put(docs, "IvBalDue", StoredAmount(balance));
        put(docs, "IvPaid", StoredAmount(total - balance));
        if (!balance.isZero()) {
            put(docs, "IvPostFlg", QStringLiteral(" "));
            put(docs, "IvPdDate", QStringLiteral(" "));
        }
        docs.post();
        return;
    }
}

} // namespace

bool OffersStockReturn(const QString &tran, const QString &number)
{
    // Only an invoice ("I") or a repeat billing ("G") whose number holds no letter "I" is offered
    // a stock return.
    return (tran == QLatin1String("I") || tran == QLatin1String("G")) &&
           !number.trimmed().toUpper().contains(QLatin1Char('I'));
}

void DeleteInvoice(const InvoiceTables &tables, bool returnStock)
{
    Table &invs = *tables.invs;
    Table &lines = *tables.lines;
    Table &products = *tables.products;
    // The number and transaction type are taken from the current record before it is deleted.
    const QString ivNum = get(invs, "IvNum").trimmed();
    const QString tran = get(invs, "IvTran");
    InDocumentPosting(postingTables(tables), [&] {
        // A payment row is deleted and its paid amount is added back to its document. No detail
        // lines or stock are touched.
        if (isPaymentRow(tran)) {
            const Decimal amount = qvn::toAmount(get(invs, "IvPaid"));
            invs.deleteRecord();
            givePaymentBack(invs, ivNum, amount);
            return;
        }
        invs.deleteRecord();
        lines.setIndexName(QStringLiteral("DtlInvNo"));
        // Each pass looks up the first remaining detail line of the number and deletes it. The
        // loop ends when the lookup finds none.
        for (;;) {
            lines.setKey();
            lines.fieldByName(QStringLiteral("DtlInvNum")).setAsString(ivNum);
            if (!lines.gotoKey())
                break;
            const QString code = get(lines, "DtlPCode").trimmed();
            // The stored quantity is added back as a positive change, and only when the caller
            // asked for the return and the line has both a code and a quantity.
            if (returnStock && !code.isEmpty() && !get(lines, "DtlQuan").trimmed().isEmpty())
                MoveStock(products, code, qvn::toAmount(get(lines, "DtlQuan")));
            lines.deleteRecord();
        }
    });
}

std::optional<CreditNote> CreditLimitNote(const QString &creditLimit, const Decimal &balance)
{
    // A limit of exactly "0.00" after trimming means no limit. A limit that cannot be parsed gives
    // no note either.
    if (creditLimit.trimmed() == QLatin1String("0.00"))
        return std::nullopt;
    const std::optional<Decimal> limit = Decimal::parse(creditLimit);
    // A note is made only when the balance is strictly above the limit. For example, a limit of
    // 500 with a balance of 650.25 gives a note, and a balance equal to the limit does not.
    if (!limit || !(*limit < balance))
        return std::nullopt;
    return CreditNote{QStringLiteral("Current Balance: ") + StoredAmount(balance.rounded(2)) +
                          QStringLiteral(" This customer is over their credit limit setting as defined in their "
                                         "customer setup."),
                      QStringLiteral("Note: Credit Limit is ") + creditLimit.trimmed()};
}
