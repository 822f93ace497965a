/*
 * Builds the full-page invoice, quote, packing slip or file copy. LoadInvoicePage reads the
 * header, the customer, the line images and, for invoices and file copies, the customer's aging
 * into an InvoicePageDocument. pageOf then turns that into the shared DocumentPage that
 * DrawDocumentPage draws, choosing the caption, the totals rows and the flags from the mode and
 * the header's transaction type. PrintInvoicePage runs the whole job from the document context
 * globals (DocNumber, DocMode, AgingCustNo): it loads, prints on the shared printer, marks the row
 * printed and, in a batch of invoices, queues the customer's label. A missing header ends the run
 * before any print job begins.
 */
#include "invoicing/documents/InvoicePage.h"

#include "documents/DocumentContext.h"
#include "documents/DocumentFormats.h"
#include "documents/DocumentPage.h"
#include "invoicing/CustomerAging.h"
#include "invoicing/InvoicePosting.h"
#include "platform/core/Conversion.h"
#include "platform/print/Canvas.h"
#include "platform/ui/Dialogs.h"
#include "shell/common/Application.h"
#include "shell/common/CompanyGlobals.h"
#include "shell/common/Helpers.h"
#include "shell/common/LabelQueue.h"
#include "shell/common/SharedPrinter.h"
#include "shell/session/DataModule.h"
#include "shell/settings/FontColors.h"
#include "shell/settings/FormsOptions.h"

using qvn::print::Canvas;

namespace {

// The caption and the letterhead text of a repeat master (type "R") both use this, so the two
// always read the same.
const QString kRepeatMaster = QStringLiteral("REPEAT MASTER SETUP");

// Modes are compared exactly, with no trimming.
bool isMode(const QString &mode, const char *which)
{
    return mode == QLatin1String(which);
}

// In invoice mode a negative balance wins over type "R", so a credit that is also a repeat master
// is still captioned as a credit; for example, a balance of "-12.50" gives "C  R  E  D  I  T". Any
// mode other than invoice, packing slip or file copy falls through to the quote caption.
QString captionOf(const InvoicePageDocument &d)
{
    if (isMode(d.mode, kModeInvoice)) {
        if (qvn::toAmount(d.header.balance).isNegative())
            return QStringLiteral("C  R  E  D  I  T");
        if (d.header.tran == QLatin1String("R"))
            return kRepeatMaster;
        return FormSettings.invoiceCaption;
    }
    if (isMode(d.mode, kModePackingSlip))
        return FormSettings.packingSlipCaption;
    if (isMode(d.mode, kModeFileCopy))
        return FormSettings.fileCopyCaption;
    return QStringLiteral("Q U O T E");
}

// Total, tax, grand total and the balance due with what was paid; a packing slip only says where to pay.
void addTotals(DocumentPage &page, const InvoicePageDocument &d)
{
    const InvoiceHeader &hd = d.header;
    if (isMode(d.mode, kModePackingSlip)) {
        // The message sits in the left text of the third row, after two empty rows, and that row
        // has no amount.
        page.totals = {
            {}, {}, {QString(), std::nullopt, QStringLiteral("This is a packing slip. Please pay from invoice.")}};
        page.totalsTail = 1;
        return;
    }
    // The currency symbol is cut to three characters, and each symbol-plus-amount to 30
    // characters; for example, "$" and 1234.5 give "$1,234.50".
    const QString prefix = CurrencySymbol.trimmed().left(3);
    const auto amount = [&](const qvn::Decimal &value) { return (prefix + value.format(u",0.00")).left(30); };
    page.totals.push_back({QStringLiteral("Total:"), amount(qvn::toAmount(hd.net)), QString()});
    const qvn::Decimal tax = qvn::toAmount(hd.tax);
    // The tax row appears when there is a tax caption or a non-zero tax, so a document with
    // neither gets only three rows.
    if (!TaxCaption.trimmed().isEmpty() || !tax.isZero())
        page.totals.push_back({TaxCaption, amount(tax), QString()});
    const qvn::Decimal total = qvn::toAmount(hd.total);
    PageTotalRow grand{QStringLiteral("Grand Total:"), amount(total), QString()};
    const qvn::Decimal balance = qvn::toAmount(hd.balance);
    PageTotalRow due{QStringLiteral("Balance Due:"), amount(balance), QString()};
    // A quote has no balance amount, but the paid-date branch below can still set the left text of
    // its row.
    if (hd.tran == QLatin1String("Q"))
        due = {QStringLiteral("This is only a quote."), std::nullopt, QString()};
    const bool zRow = hd.tran == QLatin1String("Z");
    // A trimmed paid date shorter than 8 characters counts as unpaid. For type "Z", the partial
    // payment is total minus balance: a total of 100.00 and a balance of 40.00 give "Partial
    // Payments: $60.00". For type "I", the stored paid text is shown unless it reads exactly
    // "0.00".
    if (hd.pdDate.trimmed().size() < 8) {
        if (zRow)
            due.left = QStringLiteral("Partial Payments: ") + prefix + (total - balance).format(u",0.00");
        else if (hd.tran == QLatin1String("I") && hd.paid.trimmed() != QLatin1String("0.00"))
            due.left = QStringLiteral("Partial Payments: ") + AmountText(hd.paid);
    } else {
        // Once there is a paid date, the grand total and balance rows carry the date and the
        // amount on their left; for type "Z" the whole total counts as paid.
        grand.left = QStringLiteral("Paid Date: ") + SortDateInWords(hd.pdDate);
        due.left = QStringLiteral("Paid Amount: ") + prefix + (zRow ? total : qvn::toAmount(hd.paid)).format(u",0.00");
    }
    page.totals.push_back(grand);
    page.totals.push_back(due);
}

DocumentPage pageOf(const InvoicePageDocument &d)
{
    DocumentPage page;
    // Only quote mode makes the page kind "quote"; packing slips and file copies are "invoice".
    page.kind = isMode(d.mode, kModeQuote) ? QStringLiteral("quote") : QStringLiteral("invoice");
    page.number = d.number.trimmed();
    page.jobTitle = PageJobTitle(d.mode, d.header.ivNum);
    page.caption = captionOf(d);
    if (d.header.tran == QLatin1String("R"))
        page.letterheadText = kRepeatMaster;
    page.numberBarCode = BarCodeInvNos == QLatin1String("Y");
    page.barCodeCaption = FormSettings.invoiceCaption;
    // The duplicate banner needs all three conditions: invoice mode, a row already marked "Y"
    // before this job, and the forms setting.
    page.duplicateBanner = isMode(d.mode, kModeInvoice) && d.printedBefore && FormSettings.printDuplicate;
    page.party = {d.customer.found, d.customer.name, d.customer.address, d.customer.printNotes, d.customer.notes};
    page.invalidPartyText = QString::fromLatin1(kInvalidCustomerText);
    page.ship = d.header.ship;
    page.dateText = QStringLiteral("Date: ") + DocumentDateInWords(d.header.date);
    page.account = d.header.custNo;
    page.terms = d.header.terms;
    page.notes = d.header.notes;
    page.images = d.images;
    page.printProductCodes = FormSettings.printProductCodes;
    page.productBarCodes = BarCodesOnInv == QLatin1String("Y");
    page.quantityTotal = POFormSettings.printInvoiceQtyTotal == QLatin1String("Y");
    page.hidePrices = isMode(d.mode, kModePackingSlip);
    // The page uses this test to find sub-total and discount lines, which the packing slip leaves
    // out.
    page.totalsLine = &IsSubTotalOrDiscount;
    addTotals(page, d);
    page.messages = {SalesMsg1, SalesMsg2, SalesMsg3, SalesMsg4};
    // d.aging is filled by LoadInvoicePage only for invoice and file copy modes, when customer
    // aging is on.
    if (FormSettings.customerAging && !isMode(d.mode, kModePackingSlip) && !isMode(d.mode, kModeQuote))
        page.aging = d.aging;
    page.logo = d.logo;
    return page;
}

} // namespace

// Passes the detail's fields, in order, to the general line-image overload.
QString PageLineImage(const InvoiceDetail &detail)
{
    return PageLineImage(detail.code, detail.quantity, detail.description, detail.unitPrice, detail.taxed,
                         detail.extension);
}

std::optional<InvoicePageDocument> LoadInvoicePage(qvn::db::Database &db, const QString &number, const QString &mode,
                                                   const QString &custNo)
{
    CheckPageNumbers();
    const std::optional<InvoiceHeader> header = FindInvoiceHeader(db, number);
    if (!header) {
        qvn::ui::ShowMessage(QString::fromLatin1(kHeaderNotFoundText));
        return std::nullopt;
    }
    InvoicePageDocument doc;
    doc.number = number.trimmed();
    doc.mode = mode;
    doc.header = *header;
    // This is read from the header as loaded, before this job writes its own mark.
    doc.printedBefore = header->printed == QLatin1String("Y");
    doc.customer = FindInvoiceCustomer(db, custNo);
    // A missing customer only shows a message; loading goes on, and the page then shows the
    // invalid-customer text.
    if (!doc.customer.found)
        qvn::ui::ShowMessage(QString::fromLatin1(kCustomerNotFoundText));
    for (const InvoiceDetail &detail : ReadInvoiceDetails(db, number))
        doc.images << PageLineImage(detail);
    if (FormSettings.customerAging && (isMode(mode, kModeInvoice) || isMode(mode, kModeFileCopy))) {
        // Always the document's own customer, aged now: never buckets another command left behind.
        AgingCustNo = header->custNo.trimmed();
        ComputeCustomerAging();
        doc.aging = AgingBuckets;
    }
    doc.logo = PageLogo();
    return doc;
}

// Any mode that is not quote, packing slip or file copy is titled "Invoice - ".
QString PageJobTitle(const QString &mode, const QString &ivNum)
{
    QString kind = QStringLiteral("Invoice - ");
    if (isMode(mode, kModeQuote))
        kind = QStringLiteral("Quote - ");
    else if (isMode(mode, kModePackingSlip))
        kind = QStringLiteral("Packing Slip - ");
    else if (isMode(mode, kModeFileCopy))
        kind = QStringLiteral("File Copy - ");
    return kind + ivNum.trimmed();
}

void DrawInvoicePage(Canvas &canvas, const InvoicePageDocument &document, PageTarget target)
{
    // The page is rebuilt on every draw, so the forms settings and globals in effect at that
    // moment decide its content.
    DrawDocumentPage(canvas, pageOf(document), target);
}

QString PrintInvoicePage()
{
    qvn::db::Database &db = *DataModule1->ThisDB;
    // The customer number comes from AgingCustNo as the context left it, not from the header.
    const std::optional<InvoicePageDocument> doc = LoadInvoicePage(db, DocNumber, DocMode, AgingCustNo);
    if (!doc)
        return QString();
    // The line images are published in the global DocLineImages before the job starts.
    DocLineImages = doc->images;
    PrintOnSharedPrinter(false, [&](Canvas &canvas) { DrawInvoicePage(canvas, *doc, PageTarget::Printer); });
    // Only a job that reached the printer whole marks its document.
    MarkInvoicePrinted(db, doc->number);
    ProcessMessages();
    // A label is queued only in a batch run, in invoice mode, with the setting at "Y", a found
    // customer and an existing label list; "C" tags the entry.
    if (DocBatchMode && isMode(DocMode, kModeInvoice) && FormSettings.batchPrintToLabelQueue == QLatin1String("Y") &&
        doc->customer.found && LabelList)
        LabelList->append({doc->customer.number, doc->customer.name, doc->customer.sortCode, doc->customer.type,
                           QStringLiteral("C")});
    return QStringLiteral("Document: ") + DocNumber + QStringLiteral(" was sent to ") + PrintDestination() + QLatin1Char('.');
}
